// The popup menus of charts and valuators: the items that apply to the
// widget under the pointer, shown through the choose hook, and what each
// item does.
#include "render.h"

#include "item_data.h"
#include "panelkit.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The default menu: one toolkit popup per distinct title and item list,
// made on first use (toolkit objects live as long as the program).
int g_chosen = -1;

// The item's position travels in the callback's data pointer, so one callback serves every item.
void on_item(G_UI_object, void *data) { g_chosen = (int)(intptr_t)data; }

// Returns the chosen item's position in items, with separators counted, or -1 if nothing was
// chosen or there is no drawing area.
int toolkit_choose(const char *title, const char *const *items, int count)
{
  static std::map<std::string, G_UI_object> menus;
  G_UI_object area = G_UI_get_draw_area();
  if (!area || count <= 0) return -1;
  std::string key = title ? title : "";
  // The key joins title and items, as in "Dial\nOpen\n-\nReset", with "-" for a separator. A menu
  // offering "Close" instead of "Open" therefore gets a popup of its own.
  for (int i = 0; i < count; i++) key += std::string("\n") + (items[i] ? items[i] : "-");
  // A new key yields a null entry, and the reference stores the popup made below in the map.
  G_UI_object &menu = menus[key];
  if (!menu) {
    menu = G_UI_bgn_popup(area, 0);
    G_UI_set_title(menu, title ? title : "");
    for (int i = 0; i < count; i++) {
      if (!items[i]) {
        G_UI_add_menu_separator();
        continue;
      }
      G_UI_set_callback(G_UI_add_menu_item(items[i]), on_item, (void *)(intptr_t)i);
    }
    G_UI_end_popup();
    G_UI_set_draw_area(area);
  }
  // Reset before showing, so that a menu closed without a choice does not return the previous one.
  // The result is read straight after G_UI_show_popup, so the callback must have run by then.
  g_chosen = -1;
  G_UI_show_popup(menu);
  G_UI_set_draw_area(area);
  return g_chosen;
}

const char *title_of(int type)
{
  switch (type) {
  case TESK_TYPE_BUTTON:
    return "Button";
  case TESK_TYPE_DIAL:
    return "Dial";
  case TESK_TYPE_BAR_CHART:
    return "Bar Chart";
  case TESK_TYPE_PIE_CHART:
    return "Pie Chart";
  case TESK_TYPE_RASTER_MAP:
  case TESK_TYPE_VECTOR_MAP:
    return "Map";
  case TESK_TYPE_GRID:
    return "Grid";
  default:
    return "Slider";
  }
}

// Whether the widget shows the scenarios as bars or curves of their own.
bool shows_scenarios(const TESK_VIEWNODE *n)
{
  // Only the last dimension is looked at; it must be a scenario dimension with its some flag on.
  if (n->ndims <= 0 || !n->dims) return false;
  const TESK_DIM_TEMPL *last = n->dims[n->ndims - 1];
  return last && last->scenario && last->some;
}

}  // namespace

// A choose hook takes the place of the toolkit menu and must likewise return a position in items,
// or a negative number for no choice.
int gui_choose_item(const char *title, const char *const *items, int count)
{
  const TESK_RENDER_HOOKS *h = gui_render_hooks();
  return h->choose ? h->choose(title, items, count) : toolkit_choose(title, items, count);
}

// Commands are matched by their exact menu text, so a label changed in gui_widget_popup must be
// changed here too. A return of 1 means the command was recognised and carried through to its
// dialog or call, even if the user cancelled; unknown items and absent hooks give 0.
int gui_widget_command(TESK_INSTANCE *instance, const char *item)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  TESK_SCREEN *pane = instance && instance->entry ? instance->entry->pane : nullptr;
  if (!n || !item) return 0;
  const std::string c = item;
  if (c == "Open" || c == "Close") {
    gui_open_instance(instance, c == "Open");
  } else if (c == "Zoom in") {
    gui_zoom_in(instance, 1);
  } else if (c == "Zoom out") {
    gui_zoom_out(instance, 1);
  } else if (c == "Reset") {
    gui_reset_command(n);
  } else if (c == "Load...") {
    gui_load_vn_data(n);
  } else if (c == "Save...") {
    gui_save_vn_data(n);
  } else if (c == "Set reference") {
    gui_select_pane_dataset(pane);
    // The reference is taken from data just read for this pane's scenario, and the item is redrawn
    // only if both steps succeed.
    if (gui_read_vn_data(n, nullptr, gui_widget_time(n)) && gui_set_reference(n)) gui_redraw_item(n);
  } else if (c == "Unset reference") {
    gui_unset_reference(n);
    gui_redraw_item(n);
  } else if (c == "Copy data") {
    char *text = gui_graph_data_text(instance, '\t');
    if (!text) return 0;
    G_UI_set_clipboard_text(text);
    // The text is this function's to free once the clipboard call has returned.
    std::free(text);
  } else if (c == "Export data...") {
    std::string name = std::string(n->name && *n->name ? n->name : "graph") + ".csv";
    // A slash in the name would read as a folder, so "a/b" is proposed as "a_b.csv".
    for (char &ch : name)
      if (ch == '/') ch = '_';
    const char *path = G_UI_show_save_fileselector(nullptr, "Export data", ".", "*.csv", name.c_str());
    if (path && *path && !gui_graph_export_csv(instance, path))
      G_UI_show_error(nullptr, "Export data", "Could not write the data file", path, nullptr);
  } else if (c == "Export image...") {
    if (!gui_render_hooks()->export_image) return 0;
    const char *path = G_UI_show_save_fileselector(nullptr, "Export image", ".", "*.png *.svg *.pdf", "view.png");
    if (path && *path && !gui_render_hooks()->export_image(path))
      G_UI_show_error(nullptr, "Export image", "Could not write the image", path, nullptr);
  } else if (c == "Edit table...") {
    if (!gui_render_hooks()->edit_table) return 0;
    gui_render_hooks()->edit_table(n);
  } else {
    return 0;
  }
  return 1;
}

int gui_widget_popup(TESK_INSTANCE *instance, float, float)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  TESK_SCREEN *pane = instance && instance->entry ? instance->entry->pane : nullptr;
  if (!n || !pane) return 0;
  std::vector<const char *> items;
  items.push_back(instance->open ? "Close" : "Open");
  const bool top = n->view && n == n->view->root;
  // The view's own root gets no zoom item. A node that is the pane's root is already zoomed in, so
  // it is offered the way out.
  if (!top) items.push_back(n == pane->root ? "Zoom out" : "Zoom in");
  if (gui_render_hooks()->export_image) items.push_back("Export image...");
  if (n->type == TESK_TYPE_BUTTON) {
    items.push_back("Reset");
  } else {
    // Maps and grids keep no reference.
    const bool plain = n->type == TESK_TYPE_RASTER_MAP || n->type == TESK_TYPE_VECTOR_MAP ||
                       n->type == TESK_TYPE_GRID;
    // A null entry stands for a separator and still takes up a position in the list.
    for (const char *item : {(const char *)nullptr, "Reset", "Load...", "Save..."})
      items.push_back(item);
    if (plain)
      items.push_back(nullptr);
    else
      for (const char *item : {(const char *)nullptr, "Set reference", "Unset reference"})
        items.push_back(item);
    if (!shows_scenarios(n) && gui_render_hooks()->edit_table) items.push_back("Edit table...");
  }
  const int k = gui_choose_item(title_of(n->type), items.data(), (int)items.size());
  // A position outside the list, such as -1, runs nothing, and a separator's null item is turned
  // away by gui_widget_command.
  return k >= 0 && k < (int)items.size() && gui_widget_command(instance, items[(size_t)k]);
}
