// The menu item table, the menu bar built from it, enabling and masks, and
// the dispatchers the menu items call.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "designer.h"
#include "hypertext.h"
#include "mainwin.h"
#include "model_link.h"
#include "notice.h"
#include "options.h"
#include "tools.h"
#include "viewfiles.h"
#include "viewmodel.h"
#include "window_adapter.h"

namespace {

// A row's position is its identity: kDispatch, kTitles, kModelItems, separator_after, the extras'
// `after` values and the masks all refer to it by number, so inserting or moving a row means
// changing them together. A 1 in the fourth column starts a new pulldown, and the rows up to the
// next such 1 become its items.
TESK_MENU_ITEM g_items[TESK_MENU_ITEMS] = {
    {"File", "&File", nullptr, 1, 1, nullptr},
    {"Open Model", "&Open Model...\tCtrl+O", nullptr, 0, 1, nullptr},
    {"Print", "&Print", nullptr, 0, 1, nullptr},
    {"Print Setup", "P&rint...\tCtrl+P", nullptr, 0, 1, nullptr},
    {"Exit", "E&xit\tAlt+F4", "&Exit", 0, 1, nullptr},
    {"Mode", "&Mode", nullptr, 1, 1, nullptr},
    {"Design", "&Design\tCtrl+D", nullptr, 0, 0, nullptr},
    {"Use", "&Use\tCtrl+U", nullptr, 0, 1, nullptr},
    {"New", "&New", nullptr, 1, 0, nullptr},
    {"Container", "&Container", nullptr, 0, 0, nullptr},
    {"Variable", "&Variable...\tCtrl+N", nullptr, 0, 0, nullptr},
    {"Selector", "&Selector", nullptr, 0, 0, nullptr},
    {"Edit", "&Edit", nullptr, 1, 0, nullptr},
    {"Layout", "&Layout...\tCtrl+L", nullptr, 0, 0, nullptr},
    {"Domain", "Dom&ain...\tCtrl+A", nullptr, 0, 1, nullptr},
    {"Dimension", "D&imension...\tCtrl+I", nullptr, 0, 1, nullptr},
    {"Range", "&Range...\tCtrl+R", nullptr, 0, 1, nullptr},
    {"Widget", "&Widget...\tCtrl+W", nullptr, 0, 1, nullptr},
    {"Table", "&Table...", nullptr, 0, 1, nullptr},
    {"Copy", "&Copy...\tCtrl+C", nullptr, 0, 0, nullptr},
    {"Paste", "&Paste...\tCtrl+V", nullptr, 0, 0, nullptr},
    {"Delete", "&Delete\tCtrl+X", nullptr, 0, 0, nullptr},
    {"Tools", "&Tools", nullptr, 1, 1, nullptr},
    {"View Manager", "&View Manager...\tCtrl+Y", nullptr, 0, 1, nullptr},
    {"Scenario Manager", "&Scenario Manager...\tCtrl+S", nullptr, 0, 1, nullptr},
    {"Time Manager", "&Time Manager...\tCtrl+T", nullptr, 0, 1, nullptr},
    {"Options", "&Options", nullptr, 1, 1, nullptr},
    {"Model Options", "&Model...\tCtrl+M", nullptr, 0, 1, nullptr},
    {"Viewer Options", "V&iewer...\tCtrl+G", nullptr, 0, 1, nullptr},
    {"Save", "&Save", nullptr, 0, 1, nullptr},
    {"Protect", "&Protect...", nullptr, 0, 1, nullptr},
    {"Window", "&Window", nullptr, 1, 1, nullptr},
    {"Horizontal Split", "&Horizontal Split", nullptr, 0, 1, nullptr},
    {"Vertical Split", "&Vertical Split", nullptr, 0, 1, nullptr},
    {"Tile", "&Tile", nullptr, 0, 1, nullptr},
    {"Help", "&Help", nullptr, 1, 1, nullptr},
    {"Model", "&Model\tF1", nullptr, 0, 1, nullptr},
    {"Viewer", "&Viewer", nullptr, 0, 1, nullptr},
    {"Language", "&Language", nullptr, 0, 1, nullptr},
    {"About", "&About", nullptr, 0, 1, nullptr},
};

// Items that need a loaded model (the tool and edit items stay as the
// masks set them).
const int kModelItems[] = {2, 3, 24, 25, 27};

// Titles a menu mask switches off before it is read. The Tools (22) and Options (26) pulldowns are
// not among them, so a mask that ends before those rows leaves them as they were.
const int kTitles[] = {0, 5, 8, 12, 31, 35};

// What a row runs: the callback and the small number it gets as client data, which lets one
// callback serve several rows.
struct Dispatch {
  G_UI_callback_proc proc;
  intptr_t data;
};

// Carries a plain number in the toolkit's client data pointer; arg() turns it back. The result is
// not an address and must not be dereferenced.
void *data_of(intptr_t v)
{
  return (void *)v;
}

intptr_t arg(void *data)
{
  return (intptr_t)data;
}

void on_open_model(G_UI_object, void *)
{
  // Each entry is a label and its patterns, both ended by a zero. The literal's own terminator
  // adds the second zero that closes the list, so this has to stay a char array; copying it as an
  // ordinary C string would stop after the label.
  const char filter[] = "TESK Models and FMUs (*.mdl *.fmu)\0*.mdl;*.fmu\0";
  const char *path = G_UI_show_fileselector(nullptr, "Open Model", ".", filter, "");
  if (path && *path) shell_open_model(path);
}

// The interface file the layout was read from or last saved to ("" when
// none), and the digest of the views as they were then.
std::string g_interface_path;
// Compared with a fresh digest to detect changes; it stays 0 until gui_mark_interface_saved first
// runs.
unsigned long long g_saved_digest = 0;

void on_save_interface(G_UI_object, void *data)
{
  if (arg(data) == 1) gui_save_interface_as();
  else gui_save_current_interface();
}

void on_model_page(G_UI_object, void *) { gui_help_model_page(); }

// Menu items beside the table's rows (no menu mask governs them): after
// row `after`, with a model loaded only.
struct ExtraItem {
  int after;
  const char *label;
  G_UI_callback_proc proc;
  intptr_t data;
  // Null until shell_build_menu_bar creates the item. No enabled flag is kept beside it, so the
  // state lives in the toolkit object alone.
  G_UI_object object;
};
// The order here is both the order in the menu, among entries with the same `after`, and the
// number gui_extra_menu_item takes.
ExtraItem g_extras[] = {
    {1, "&Save Interface", on_save_interface, 0, nullptr},
    {1, "Save Interface &As...", on_save_interface, 1, nullptr},
    {36, "Model &page", on_model_page, 0, nullptr},
};

void on_print(G_UI_object, void *data)
{
  if (arg(data) == 1) {
    gui_open_print_dialog();
    return;
  }
  gui_print_now();
}

void on_exit(G_UI_object, void *)
{
  // The result can be ignored, since a confirmed exit ends the viewer from within the call.
  gui_ask_exit();
}

void on_mode(G_UI_object, void *data)
{
  gui_set_mode(arg(data) == 1 ? TESK_MODE_DESIGN : TESK_MODE_USE);
}

// Serves the New menu (1 to 3) and the Copy, Delete and Paste rows of the Edit menu (4 to 6).
// Container and Selector only record the kind and the submode in the shared state; Variable also
// opens the adder, after that state is set.
void on_new(G_UI_object, void *data)
{
  TESK_GUI *g = gui_state();
  switch (arg(data)) {
  case 1:
    g->new_item_kind = 1;
    g->designer_submode = 1;
    break;
  case 2:
    g->designer_submode = 1;
    g->new_item_kind = 2;
    gui_open_widget_adder();
    break;
  case 3:
    g->designer_submode = 1;
    g->new_item_kind = 3;
    break;
  case 4: gui_designer_copy(); break;
  case 5: gui_designer_delete(); break;
  case 6: gui_designer_paste(); break;
  default: break;
  }
}

// Edit menu: 1 Domain, 2 Dimension, 3 Layout, 4 Range, 5 Widget, 6 Table.
void on_edit(G_UI_object, void *data)
{
  int which = (int)arg(data);
  if (which == 6) gui_open_table_editor();
  else gui_open_gizmo(which);
  // With the single gizmo option on, the chosen editor stays and the other five are closed. The
  // table editor is not one of the numbered gizmos, so it is opened and closed through its own
  // calls.
  if (gui_options()->singlegizmo != 1) return;
  for (int other = 1; other <= 5; other++)
    if (other != which) gui_close_gizmo(other);
  if (which != 6) gui_close_table_editor();
}

void on_view_manager(G_UI_object, void *) { gui_open_view_manager(); }
void on_scenario_manager(G_UI_object, void *) { gui_open_scenario_manager(); }
void on_time_manager(G_UI_object, void *) { gui_open_time_control(); }
void on_model_manager(G_UI_object, void *) { gui_open_model_manager(); }
void on_option_dialog(G_UI_object, void *) { gui_open_option_dialog(); }
void on_protect(G_UI_object, void *) { gui_open_protect_dialog(); }

void on_save_options(G_UI_object, void *)
{
  // Without a model the empty name is passed on, and the error box then names teskvora.mop. The
  // path built below serves only that message.
  const char *name = shell_model_loaded() ? shell_model_name() : "";
  if (!gui_write_options(name)) {
    char path[4200];
    snprintf(path, sizeof path, "%s.mop", *name ? name : "teskvora");
    gui_error_box("Error: could not write the options file", path, nullptr);
  }
}

// Window menu: 1 Vertical Split, 2 Horizontal Split, 3 Tile.
void on_window(G_UI_object, void *data)
{
  TESK_GUI *g = gui_state();
  TESK_SCREEN *pane = g ? g->current_pane : nullptr;
  if (!pane) return;
  switch (arg(data)) {
  // Splits at the middle of the pane: with x0 = 0.2 and x1 = 0.6 the border lands at 0.2 + 0.4 *
  // 0.5 = 0.4.
  case 1: gui_split_pane(pane, 1, *pane->x0 + (*pane->x1 - *pane->x0) * 0.5f); break;
  case 2: gui_split_pane(pane, 2, *pane->y0 + (*pane->y1 - *pane->y0) * 0.5f); break;
  case 3:
    // Tiling works on the whole pane tree, not just the current pane, though a current pane is
    // still required to get here.
    if (g->display) gui_tile(g->display->root);
    break;
  default: break;
  }
  gui_redraw_all();
}

void on_help(G_UI_object, void *data)
{
  switch (arg(data)) {
  case 0: gui_help_model(); break;
  case 1: gui_show_document("TESK_DOCROOT", "vora/vorafront.htm", nullptr); break;
  case 2: gui_show_document("TESK_DOCROOT", "langref/reffront.htm", nullptr); break;
  case 3: gui_show_about_box(); break;
  default: break;
  }
}


// Runs parallel to g_items, row for row; titles have a null callback. The numbers follow the
// callbacks' own codes, not the menu order: Layout is row 13 but passes 3 to on_edit, while Domain
// in row 14 passes 1.
const Dispatch kDispatch[TESK_MENU_ITEMS] = {
    {nullptr, 0},           {on_open_model, 0},     {on_print, 0},          {on_print, 1},
    {on_exit, 0},           {nullptr, 0},           {on_mode, 1},           {on_mode, 0},
    {nullptr, 0},           {on_new, 1},            {on_new, 2},            {on_new, 3},
    {nullptr, 0},           {on_edit, 3},           {on_edit, 1},           {on_edit, 2},
    {on_edit, 4},           {on_edit, 5},           {on_edit, 6},           {on_new, 4},
    {on_new, 6},            {on_new, 5},            {nullptr, 0},           {on_view_manager, 0},
    {on_scenario_manager, 0}, {on_time_manager, 0}, {nullptr, 0},           {on_model_manager, 0},
    {on_option_dialog, 0},  {on_save_options, 0},   {on_protect, 0},        {nullptr, 0},
    {on_window, 2},         {on_window, 1},         {on_window, 3},         {nullptr, 0},
    {on_help, 0},           {on_help, 1},           {on_help, 2},           {on_help, 3},
};

// Takes table row numbers. The extras of a row are added before its separator, so the line after
// row 1 falls below Save Interface As.
bool separator_after(int index)
{
  return index == 1 || index == 3 || index == 18 || index == 29 || index == 38;
}

void set_object_enabled(G_UI_object object, int enabled)
{
  // Flags may be set before the menu bar exists; the stored value is then applied when
  // shell_build_menu_bar creates the object.
  if (!object) return;
  if (enabled) G_UI_enable_object(object);
  else G_UI_disable_object(object);
}

}  // namespace

TESK_MENU_ITEM *gui_menu_item(int index)
{
  return (index >= 0 && index < TESK_MENU_ITEMS) ? &g_items[index] : nullptr;
}

// Builds the eight pulldowns of the menu bar (called by the main window).
void shell_build_menu_bar(G_UI_object main_window)
{
  // The outer loop steps from title to title and the inner one consumes the items between. For
  // File, i is 0 and j runs over 1 to 4, stops at the title in row 5, and i continues there. Row 0
  // must therefore be a title.
  for (int i = 0; i < TESK_MENU_ITEMS;) {
    TESK_MENU_ITEM *title = &g_items[i];
    title->object = G_UI_bgn_pulldown(main_window, title->label);
    int j = i + 1;
    for (; j < TESK_MENU_ITEMS && !g_items[j].title; j++) {
      TESK_MENU_ITEM *it = &g_items[j];
      bool toggle = j == 6 || j == 7;
      it->object = toggle ? G_UI_add_menu_toggle(it->label) : G_UI_add_menu_item(it->label);
      if (kDispatch[j].proc) G_UI_set_callback(it->object, kDispatch[j].proc, data_of(kDispatch[j].data));
      set_object_enabled(it->object, it->enabled);
      for (ExtraItem &e : g_extras) {
        if (e.after != j) continue;
        e.object = G_UI_add_menu_item(e.label);
        G_UI_set_callback(e.object, e.proc, data_of(e.data));
        // Starts disabled whatever happened before; a gui_enable_model_menus call made before the
        // bar was built has no effect on these items, so it has to come afterwards.
        set_object_enabled(e.object, 0);
      }
      if (separator_after(j)) G_UI_add_menu_separator();
    }
    G_UI_end_pulldown();
    set_object_enabled(title->object, title->enabled);
    i = j;
  }
}

void gui_set_menu_item(int index, int enabled)
{
  if (index < 0 || index >= TESK_MENU_ITEMS || index == TESK_MENU_PROTECT) return;
  g_items[index].enabled = enabled ? 1 : 0;
  set_object_enabled(g_items[index].object, g_items[index].enabled);
}

int gui_menu_item_enabled(int index)
{
  return (index >= 0 && index < TESK_MENU_ITEMS) ? g_items[index].enabled : 0;
}

// Writes flags directly instead of through gui_set_menu_item, so this mask does reach Protect
// (30). With the mask "oo", File and Open Model are enabled, the titles 5, 8, 12, 31 and 35 end up
// disabled, and the other rows keep their state.
void gui_apply_menu_mask(const char *mask)
{
  if (!mask) return;
  for (int t : kTitles) {
    g_items[t].enabled = 0;
    set_object_enabled(g_items[t].object, 0);
  }
  for (int i = 0; i < TESK_MENU_ITEMS && mask[i]; i++) {
    g_items[i].enabled = mask[i] == 'o';
    set_object_enabled(g_items[i].object, g_items[i].enabled);
  }
}

void gui_apply_view_menus(TESK_VIEW *view)
{
  // A view without a mask of its own leaves the menus alone even in design mode, where that mask
  // would not be used.
  if (!view || !view->menus) return;
  const char *mask = gui_get_mode() == TESK_MODE_DESIGN ? TESK_DESIGN_MASK : view->menus;
  for (int i = 0; i < TESK_MENU_ITEMS && mask[i]; i++) gui_set_menu_item(i, mask[i] == 'o');
}

// Overwrites the same flags the masks set, so for the table rows the later call wins. The extras
// follow this call only.
void gui_enable_model_menus(int enabled)
{
  for (int i : kModelItems) gui_set_menu_item(i, enabled);
  for (ExtraItem &e : g_extras) set_object_enabled(e.object, enabled);
  gui_enable_model_tools(enabled);
}

int gui_menu_command(int index)
{
  if (index < 0 || index >= TESK_MENU_ITEMS || g_items[index].title) return 0;
  if (!g_items[index].enabled || !kDispatch[index].proc) return 0;
  // Runs the callback directly, with the same arguments the toolkit was given; the 1 returned says
  // that it ran, not that its work succeeded.
  kDispatch[index].proc(g_items[index].object, data_of(kDispatch[index].data));
  return 1;
}

G_UI_object gui_extra_menu_item(int which)
{
  const int n = (int)(sizeof g_extras / sizeof g_extras[0]);
  return which >= 0 && which < n ? g_extras[which].object : nullptr;
}

// Call this only once the views match the file, after a successful read or save, because the
// digest is taken from the views as they are now.
void gui_mark_interface_saved(const char *path)
{
  if (path) g_interface_path = path;
  g_saved_digest = gui_interface_digest();
}

const char *gui_interface_path(void)
{
  // The pointer belongs to g_interface_path and may become invalid when another path is
  // remembered; copy the text to keep it.
  return g_interface_path.c_str();
}

int gui_interface_changed(void)
{
  return gui_interface_digest() != g_saved_digest;
}

int gui_save_interface_to(const char *path_given)
{
  if (!path_given || !*path_given) return 0;
  std::string path = path_given;
  // The length test keeps size() - 4 from wrapping on short names. The comparison is
  // case-sensitive: "plant" becomes "plant.idf", and "plant.IDF" becomes "plant.IDF.idf".
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".idf") != 0) path += ".idf";
  struct stat st;
  // Asks after the ending is added, so the question concerns the file really written. The
  // remembered file is replaced without asking.
  if (path != g_interface_path && stat(path.c_str(), &st) == 0 &&
      !gui_question_box("The file exists:", path.c_str(), "Replace it?"))
    return 0;
  // A failed save returns before anything is remembered, so the views still count as changed if
  // they did before.
  if (!gui_save_interface(path.c_str())) return 0;
  gui_mark_interface_saved(path.c_str());
  return 1;
}

int gui_save_interface_as(void)
{
  if (!shell_model_loaded()) return 0;
  std::string current = g_interface_path;
  // Proposes a name from the model: "models/pump.mdl" gives "pump.idf". The folder is cut first,
  // so a dot in a folder name is not mistaken for the extension.
  if (current.empty()) {
    const char *name = shell_model_name();
    const char *slash = strrchr(name, '/');
    current = slash ? slash + 1 : name;
    size_t dot = current.rfind('.');
    if (dot != std::string::npos) current.resize(dot);
    current += ".idf";
  }
  const char filter[] = "TESK interfaces (*.idf)\0*.idf\0";
  const char *path = G_UI_show_save_fileselector(nullptr, "Save Interface", ".", filter, current.c_str());
  if (!path || !*path) return 0;
  return gui_save_interface_to(path);
}

int gui_save_current_interface(void)
{
  if (g_interface_path.empty()) return gui_save_interface_as();
  if (!gui_save_interface(g_interface_path.c_str())) return 0;
  // Null keeps the path and renews only the digest.
  gui_mark_interface_saved(nullptr);
  return 1;
}
