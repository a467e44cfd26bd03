// The Protect View dialog and the password dialog.
#include "protect_dialog.h"

#include <string.h>

#include <string>
#include <vector>

#include "notice.h"
#include "tools.h"
#include "viewer_state.h"
#include "viewmodel.h"

namespace {

// Runs two dialogs that share one table of controls, one view and one pending password.
// gui_protect_view takes the current view and opens the Protect dialog, or the password dialog
// first when the view is protected; the right password then leads on to the Protect dialog. Enter
// in the Protect dialog's password field opens the password dialog to confirm, and a match makes
// the typed text the pending password. finish_protect gives password and menu mask to the view and
// clears the shared state.
G_UI_object g_pv[TESK_PV_COUNT];
int g_protect_open = 0;
int g_password_open = 0;
int g_confirming = 0;        // 1: the password dialog confirms, 0: it unlocks
TESK_VIEW *g_view = nullptr;  // the view being protected
std::string g_pending;        // the password Ok will set

// The mask every protected view starts from: File, Print, Options, Protect
// and About stay; the rest only when chosen.
const char kBaseMask[] = "oxxxoxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxo";

bool loaded(const TESK_VIEW *view)
{
  // Compares addresses without reading through the argument, so it can be asked about a view that
  // has since been removed. Null is not found either.
  for (TESK_VIEW *v = gui_first_view(); v; v = v->next)
    if (v == view) return true;
  return false;
}

// Overwrites a password before its memory is given back.
void forget(std::string &secret)
{
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

void clear_field(int which)
{
  G_UI_set_input_string(g_pv[which], "");
}

void open_protect_dialog()
{
  // Select the rows of the items the view's mask enables (all without one).
  const char *mask = gui_view_menus(g_view);
  std::vector<int> rows;
  // A mask shorter than the menu leaves the remaining rows unselected. The mask oxo selects rows 0
  // and 2.
  for (int i = 0; i < TESK_MENU_ITEMS; ++i)
    if (!mask || (i < (int)strlen(mask) && mask[i] == 'o')) rows.push_back(i);
  G_UI_set_list_items(g_pv[TESK_PV_LIST], (int)rows.size(), rows.data());
  // After an unlock this is the password just typed; otherwise it is empty, because
  // gui_protect_view cleared g_pending.
  G_UI_set_input_string(g_pv[TESK_PV_PASSWORD], g_pending.c_str());
  g_protect_open = 1;
  G_UI_open_dialog(g_pv[TESK_PV_DIALOG], 1);
}

void open_password_dialog(int confirming)
{
  g_confirming = confirming;
  clear_field(TESK_PW_FIELD);
  G_UI_set_title(g_pv[TESK_PW_DIALOG], confirming ? "TESK: Confirm Password" : "TESK: Unprotect view");
  g_password_open = 1;
  G_UI_open_dialog(g_pv[TESK_PW_DIALOG], 0);
}

void close_password_dialog()
{
  clear_field(TESK_PW_FIELD);
  // Cleared before the dialog is closed, as on_password_window acts on a close while the flag is
  // set.
  g_password_open = 0;
  G_UI_close_dialog(g_pv[TESK_PW_DIALOG]);
}

void password_ok()
{
  std::string typed = G_UI_get_input_string(g_pv[TESK_PW_FIELD]);
  if (g_confirming) {
    std::string first = G_UI_get_input_string(g_pv[TESK_PV_PASSWORD]);
    // A mismatch leaves the password dialog open and g_pending as it was, so an unconfirmed
    // password is not the one Ok sets.
    if (typed == first) {
      g_pending = typed;
      G_UI_set_input_string(g_pv[TESK_PV_PASSWORD], g_pending.c_str());
      close_password_dialog();
    } else {
      gui_message_box("", "The password confirmation does not match", nullptr);
    }
    forget(first);
  } else if (loaded(g_view) && gui_check_view_password(g_view, typed.c_str())) {
    // Unlocked: Ok in the Protect dialog keeps the protection unless a new
    // password is confirmed.
    g_pending = typed;
    close_password_dialog();
    open_protect_dialog();
  }
  // Reached on both branches and also after a wrong unlocking password, which leaves the dialog
  // open without a message.
  forget(typed);
}

// Ok and Cancel alike set the view's menus from the selected rows; Ok also
// sets the password (an empty one clears the protection).
void finish_protect(bool ok)
{
  // The Protect dialog is not modal, so the view may be gone by now; then its state is just
  // cleared and the dialog closed.
  if (loaded(g_view)) {
    // A failure is reported, but the menus are still set below.
    if (ok && !gui_set_view_password(g_view, g_pending.c_str()))
      gui_error_box("Error: the view could not be protected.", "Its password is unchanged.", nullptr);
    char mask[TESK_MENU_ITEMS + 1];
    // The copy takes TESK_MENU_ITEMS + 1 bytes, ending zero included, so kBaseMask needs one
    // letter for each menu item and must change with the menu.
    memcpy(mask, kBaseMask, sizeof mask);
    int n = 0;
    // This call fetches the count, the next one the rows. The vector has at least one element, so
    // data() is not null when nothing is selected.
    G_UI_get_list_items(g_pv[TESK_PV_LIST], &n, nullptr);
    std::vector<int> rows(n > 0 ? n : 1);
    G_UI_get_list_items(g_pv[TESK_PV_LIST], &n, rows.data());
    // Rows can only add to the base mask: choosing row 2 turns a leading oxxxo into oxoxo, while
    // deselecting row 0 leaves its o in place.
    for (int i = 0; i < n; ++i)
      if (rows[i] >= 0 && rows[i] < TESK_MENU_ITEMS) mask[rows[i]] = 'o';
    gui_set_view_menus(g_view, mask);
    gui_shell_apply_view_menus(g_view);
  }
  forget(g_pending);
  clear_field(TESK_PV_PASSWORD);
  g_view = nullptr;
  // Cleared before closing, so that on_protect_window does not run this a second time.
  g_protect_open = 0;
  G_UI_close_dialog(g_pv[TESK_PV_DIALOG]);
}

void on_control(G_UI_object, void *data)
{
  gui_protect_dialog_use((int)(long)data);
}

void on_protect_window(G_UI_object object, void *)
{
  if (G_UI_get_reason(object) == G_UI_REASON_CLOSE && g_protect_open) finish_protect(false);
}

void on_password_window(G_UI_object object, void *)
{
  if (G_UI_get_reason(object) == G_UI_REASON_CLOSE && g_password_open) close_password_dialog();
}

G_UI_object add(int which, G_UI_object object)
{
  g_pv[which] = object;
  G_UI_set_callback(object, on_control, (void *)(long)which);
  return object;
}

}  // namespace

void gui_create_protect_dialogs(void)
{
  if (g_pv[TESK_PV_DIALOG]) return;
  G_UI_object d = G_UI_bgn_dialog(250, 300);
  g_pv[TESK_PV_DIALOG] = d;
  G_UI_set_title(d, "TESK: Protect View");
  G_UI_set_icon_name(d, "TESK: Protect View");
  G_UI_set_callback(d, on_protect_window, nullptr);
  add(TESK_PV_LIST, G_UI_add_list(10, 10, 230, 200));
  G_UI_set_list_policy(g_pv[TESK_PV_LIST], G_UI_LIST_MULTIPLE);
  std::vector<std::string> rows;
  for (int i = 0; i < TESK_MENU_ITEMS; ++i) {
    const TESK_MENU_ITEM *m = gui_shell_menu_item(i);
    // Row i stands for letter i of the mask, so a missing menu item still gets a row; leaving it
    // out would shift those after it.
    rows.push_back(std::string(m && m->title ? "-" : " ") + (m && m->name ? m->name : ""));
  }
  // Collected once rows is complete, because a growing vector moves its strings and would leave
  // earlier pointers dangling.
  std::vector<const char *> texts;
  for (const std::string &r : rows) texts.push_back(r.c_str());
  G_UI_new_list_items(g_pv[TESK_PV_LIST], (int)texts.size(), texts.data());
  G_UI_add_label(10, 227, 70, 20, "Password");
  add(TESK_PV_PASSWORD, G_UI_add_input(85, 225, 155, 24, 10));
  G_UI_set_input_masked(g_pv[TESK_PV_PASSWORD], 1);
  add(TESK_PV_CANCEL, G_UI_add_push_button(10, 265, 100, 26, "Cancel"));
  add(TESK_PV_OK, G_UI_add_push_button(140, 265, 100, 26, "Ok"));
  G_UI_end_dialog();

  G_UI_object p = G_UI_bgn_dialog(250, 80);
  g_pv[TESK_PW_DIALOG] = p;
  G_UI_set_title(p, "TESK: Confirm Password");
  G_UI_set_callback(p, on_password_window, nullptr);
  G_UI_add_label(10, 12, 75, 20, "Password:");
  add(TESK_PW_FIELD, G_UI_add_input(90, 10, 150, 24, 10));
  G_UI_set_input_masked(g_pv[TESK_PW_FIELD], 1);
  add(TESK_PW_CANCEL, G_UI_add_push_button(10, 45, 100, 26, "Cancel"));
  add(TESK_PW_OK, G_UI_add_push_button(140, 45, 100, 26, "Ok"));
  G_UI_end_dialog();
}

void gui_protect_view(void)
{
  TESK_GUI *g = gui_state();
  TESK_VIEW *view = g ? g->current_view : nullptr;
  // Both flags are tested because the dialogs share g_view and g_pending; a second start would
  // swap the view under an open dialog.
  if (!view || !g_pv[TESK_PV_DIALOG] || g_protect_open || g_password_open) return;
  g_view = view;
  forget(g_pending);
  if (gui_view_protected(view))
    open_password_dialog(0);
  else
    open_protect_dialog();
}

int gui_protect_dialog_is_open(void) { return g_protect_open; }
int gui_password_dialog_is_open(void) { return g_password_open; }

G_UI_object gui_protect_dialog_object(int which)
{
  return which >= 0 && which < TESK_PV_COUNT ? g_pv[which] : nullptr;
}

void gui_protect_dialog_use(int which)
{
  switch (which) {
  case TESK_PV_PASSWORD:
    if (g_protect_open) open_password_dialog(1);
    break;
  case TESK_PV_OK: finish_protect(true); break;
  case TESK_PV_CANCEL: finish_protect(false); break;
  case TESK_PW_FIELD:
  case TESK_PW_OK: password_ok(); break;
  case TESK_PW_CANCEL: close_password_dialog(); break;
  default: break;
  }
}
