// The View Manager.
#include "view_manager.h"

#include <string.h>

#include <string>
#include <vector>

#include "model_manager.h"
#include "notice.h"
#include "tools.h"
#include "viewer_state.h"

namespace {

// Runs one dialog over the linked list of loaded views. A control's use reaches
// gui_view_manager_use, which acts on the managed view and the current pane; the handlers that
// change something then call refresh to fill the controls again. The managed view is a bare
// pointer into a list that other code also changes, so it is checked with loaded before it is
// read. gui_create_view_manager has to run first: until then showing and refreshing do nothing. It
// also installs the hook through which the view model asks for a refresh.
G_UI_object g_vm[TESK_VM_COUNT];
// Set on showing, cleared by Dismiss and by the window's own close; while it is 0 the view model's
// refresh hook does nothing.
int g_open = 0;
TESK_VIEW *g_managed = nullptr;
// Never null: gui_set_view_file_procs puts the default back for a null argument, so load and save
// call through these without a check.
int (*g_load)(TESK_SCREEN *pane) = gui_shell_load_view;
int (*g_save)(TESK_VIEW *view) = gui_shell_save_view;

// The list is left as it is from this many views on.
const int kMaxListed = 256;

TESK_SCREEN *current_pane()
{
  TESK_GUI *g = gui_state();
  return g ? g->current_pane : nullptr;
}

// The view is still loaded (a managed view may have gone meanwhile).
bool loaded(const TESK_VIEW *view)
{
  // Compares addresses only and never reads through the argument, so a pointer to a view that is
  // already gone can be passed. Null gives false.
  for (TESK_VIEW *v = gui_first_view(); v; v = v->next)
    if (v == view) return true;
  return false;
}

// Rows count along the same list, in the same order, as refresh fills the control: row 2 is two
// steps from the first view. A row past the end gives null.
TESK_VIEW *view_at(int row)
{
  TESK_VIEW *v = gui_first_view();
  for (int i = 0; v && i < row; ++i) v = v->next;
  return v;
}

// The name field and the toggle show the managed view.
void show_managed()
{
  // A stale pointer has to be dropped before the next line reads the name through it.
  if (!loaded(g_managed)) g_managed = nullptr;
  G_UI_set_input_string(g_vm[TESK_VM_NAME], g_managed && g_managed->name ? g_managed->name : "");
  G_UI_set_button_state(g_vm[TESK_VM_SYNC], g_managed ? g_managed->sync_zoom != 0 : 0);
}

void refresh()
{
  TESK_SCREEN *pane = current_pane();
  // The pane's view replaces the managed one, so a row picked in the list stays managed only until
  // the next refresh. Without a pane or a view in it the earlier choice stays.
  if (pane && pane->view) g_managed = pane->view;
  if (gui_count_views() < kMaxListed) {
    std::vector<const char *> names;
    int selected = -1;
    for (TESK_VIEW *v = gui_first_view(); v; v = v->next) {
      // Taken before the push, so the size is this view's own row: 2 for the third view.
      if (v == g_managed) selected = static_cast<int>(names.size());
      // An unnamed view still gets a row, else the rows below it would no longer match view_at.
      names.push_back(v->name ? v->name : "");
    }
    G_UI_new_list_items(g_vm[TESK_VM_LIST], static_cast<int>(names.size()), names.data());
    if (selected >= 0) G_UI_set_list_items(g_vm[TESK_VM_LIST], 1, &selected);
  }
  show_managed();
}

// Shows view in the current pane (when it shows another) and redraws it.
void show_in_pane(TESK_VIEW *view)
{
  TESK_SCREEN *pane = current_pane();
  if (!pane || !view) return;
  // A view the pane already shows is not opened again, only redrawn; when opening fails, the
  // redraw is skipped too.
  if (pane->view != view && !gui_open_view(view, pane)) return;
  gui_redraw_pane(pane);
}

void list_click()
{
  int n = 0;
  // Asks for the count alone first: the second call writes into a single int, so exactly one row
  // may be selected.
  G_UI_get_list_items(g_vm[TESK_VM_LIST], &n, nullptr);
  if (n != 1) return;
  int row = -1;
  G_UI_get_list_items(g_vm[TESK_VM_LIST], &n, &row);
  if (TESK_VIEW *v = view_at(row)) g_managed = v;
  show_managed();
}

void unload()
{
  if (!loaded(g_managed)) return;
  if (gui_count_views() < 2) {
    gui_error_box("The only view cannot be unloaded.", nullptr, nullptr);
    return;
  }
  if (!gui_question_box("Unload view", g_managed->name, "Are you sure?")) return;
  // Null means the unload did not happen, and the managed view stays; otherwise the result takes
  // its place.
  TESK_VIEW *next = gui_unload_view(g_managed, current_pane());
  if (!next) return;
  g_managed = next;
  TESK_GUI *g = gui_state();
  // Read after the unload, so the menus follow the view that is current now.
  if (g) gui_shell_apply_view_menus(g->current_view);
  refresh();
}

void load()
{
  TESK_SCREEN *pane = current_pane();
  if (!pane) return;
  if (!g_load(pane)) return;
  g_managed = pane->view;
  refresh();
}

void save()
{
  if (!loaded(g_managed)) return;
  g_save(g_managed);
  refresh();
}

// Enter in the name field: another view of that name is shown, else the
// managed view takes the name.
void name_entered()
{
  // With nothing to rename, the typed text is dropped and the field goes blank.
  if (!loaded(g_managed)) {
    show_managed();
    return;
  }
  const std::string name = G_UI_get_input_string(g_vm[TESK_VM_NAME]);
  if (name.empty()) {
    gui_ask_string_again();
    show_managed();
    return;
  }
  if (TESK_VIEW *other = gui_find_view(name.c_str())) {
    // Retyping the managed view's own name finds that view itself and changes nothing. After
    // another view is shown, the refresh below makes it the managed one.
    if (other != g_managed) show_in_pane(other);
  } else {
    gui_set_view_name(g_managed, name.c_str());
  }
  refresh();
}

void on_control(G_UI_object, void *data)
{
  gui_view_manager_use((int)(long)data);
}

void on_dialog(G_UI_object object, void *)
{
  if (G_UI_get_reason(object) == G_UI_REASON_CLOSE) g_open = 0;
}

// The index is both the slot in g_vm and the callback data, so on_control serves all these
// controls and casts the pointer back to the number.
G_UI_object add(int which, G_UI_object object, const char *help)
{
  g_vm[which] = object;
  G_UI_set_callback(object, on_control, (void *)(long)which);
  if (help) gui_set_control_help(object, help);
  return object;
}

}  // namespace

void gui_create_view_manager(void)
{
  if (g_vm[TESK_VM_DIALOG]) return;
  G_UI_object d = G_UI_bgn_dialog(250, 220);
  g_vm[TESK_VM_DIALOG] = d;
  G_UI_set_title(d, "TESK: View Manager");
  G_UI_set_icon_name(d, "View Manager");
  G_UI_set_callback(d, on_dialog, nullptr);
  gui_set_control_help(d, "view manager/");
  G_UI_object panel = G_UI_bgn_panel(0, 0, 250, 220);
  gui_set_control_help(panel, "view manager/");
  add(TESK_VM_LIST, G_UI_add_list(10, 10, 150, 140), "View Manager/selecting a view");
  G_UI_set_list_policy(g_vm[TESK_VM_LIST], G_UI_LIST_SINGLE);
  const struct {
    int which;
    const char *label, *help;
  } buttons[] = {{TESK_VM_SELECT, "Select", "View Manager/selecting a view"},
                 {TESK_VM_UNLOAD, "Unload", "View Manager/deleting a view"},
                 {TESK_VM_LOAD, "Load...", "View Manager/loading a view"},
                 {TESK_VM_SAVE, "Save...", "View Manager/saving a view"},
                 {TESK_VM_DISMISS, "Dismiss", "View Manager/closing the view manager"}};
  // The five buttons start at 10, 40, 70, 100 and 130; the last ends at 156, just short of the
  // name field at 160.
  int y = 10;
  for (const auto &b : buttons) {
    add(b.which, G_UI_add_push_button(170, y, 70, 26, b.label), b.help);
    y += 30;
  }
  gui_set_control_help(G_UI_add_label(10, 162, 40, 20, "View"), "View Manager/changing a view name");
  add(TESK_VM_NAME, G_UI_add_input(55, 160, 185, 24, 256), "View Manager/changing a view name");
  add(TESK_VM_SYNC, G_UI_add_toggle_button(10, 190, 120, 24, "Sync Zoom"), nullptr);
  G_UI_end_panel();
  G_UI_end_dialog();
  gui_viewmodel_hooks()->refresh_view_manager = gui_refresh_view_manager;
}

void gui_show_view_manager(void)
{
  TESK_SCREEN *pane = current_pane();
  if (!g_vm[TESK_VM_DIALOG] || !pane) return;
  // Assigned even when the pane has no view: refresh would keep the earlier choice in that case.
  g_managed = pane->view;
  g_open = 1;
  refresh();
  G_UI_open_dialog(g_vm[TESK_VM_DIALOG], 1);
}

void gui_refresh_view_manager(void)
{
  if (g_open && g_vm[TESK_VM_DIALOG]) refresh();
}

int gui_view_manager_is_open(void) { return g_open; }

TESK_VIEW *gui_managed_view(void) { return loaded(g_managed) ? g_managed : nullptr; }

G_UI_object gui_view_manager_object(int which)
{
  return which >= 0 && which < TESK_VM_COUNT ? g_vm[which] : nullptr;
}

void gui_set_view_file_procs(int (*load_proc)(TESK_SCREEN *pane), int (*save_proc)(TESK_VIEW *view))
{
  g_load = load_proc ? load_proc : gui_shell_load_view;
  g_save = save_proc ? save_proc : gui_shell_save_view;
}

void gui_view_manager_use(int which)
{
  switch (which) {
  case TESK_VM_LIST: list_click(); break;
  case TESK_VM_SELECT:
    if (loaded(g_managed)) show_in_pane(g_managed);
    break;
  case TESK_VM_UNLOAD: unload(); break;
  case TESK_VM_LOAD: load(); break;
  case TESK_VM_SAVE: save(); break;
  case TESK_VM_NAME: name_entered(); break;
  case TESK_VM_SYNC:
    // The toggle writes straight into the view; there is no separate apply step.
    if (loaded(g_managed)) g_managed->sync_zoom = G_UI_get_button_state(g_vm[TESK_VM_SYNC]);
    break;
  case TESK_VM_DISMISS:
    g_open = 0;
    G_UI_close_dialog(g_vm[TESK_VM_DIALOG]);
    break;
  default: break;
  }
}
