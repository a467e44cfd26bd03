// The popup menu of a graph: the mouse modes, the reference curve and the
// table editor inside the plot; the common widget commands elsewhere.
#include "render.h"

#include "item_data.h"
#include "panelkit.h"

#include <stdint.h>

namespace {

// Serves a right click on a graph with one of two menus, depending on whether the click fell
// inside the plot. The per-item states are worked out first; a click outside goes to a simple
// chooser, one inside to a popup that is built once, shared by the graphs and adjusted before it
// is shown. Picks from the popup come back through a callback that finds its graph in a file-level
// pointer. Item order carries meaning: the first seven index the mode table, and those from OPEN
// on form the common menu.
enum Item {
  SHOW_VALUE, DRAG, SCALE_X, SCALE_Y, EDIT_FREE, EDIT_LINE, EDIT_EXPO, SET_REF, UNSET_REF,
  EDIT_TABLE, OPEN, CLOSE, ZOOM_IN, ZOOM_OUT, LOAD, SAVE, RESET, COPY_DATA, EXPORT_DATA, EXPORT_IMAGE, ITEMS
};

// Entries follow the order of Item. The text doubles as the command given to gui_widget_command,
// so rewording a label also changes the command sent.
const char *const kLabels[ITEMS] = {
    "Show Value", "Drag", "Scale X     ", "Scale Y     ", "Edit free", "Edit line", "Edit expo",
    "Set reference", "Unset reference", "Edit table...", "Open", "Close", "Zoom in", "Zoom out",
    "Load...", "Save...", "Reset", "Copy data", "Export data...", "Export image..."};
// The mode each of the seven mode items sets.
const int kModes[7] = {TESK_GRAPH_SHOW_VALUE, TESK_GRAPH_DRAG,      TESK_GRAPH_SCALE_X,
                       TESK_GRAPH_SCALE_Y,    TESK_GRAPH_EDIT_FREE, TESK_GRAPH_EDIT_LINE,
                       TESK_GRAPH_EDIT_EXPO};

G_UI_object g_menu = nullptr;
G_UI_object g_items[ITEMS];
TESK_INSTANCE *g_instance = nullptr;  // the graph the shown popup is for

// The item number travels in the data pointer itself, while the graph comes from g_instance.
void on_item(G_UI_object, void *data)
{
  TESK_INSTANCE *i = g_instance;
  if (!i || !i->node) return;
  TESK_VIEWNODE *n = i->node;
  TESK_GRAPH_DATA *g = (TESK_GRAPH_DATA *)n->private_data;
  const int item = (int)(intptr_t)data;
  if (item < 7) {
    if (g) g->mode = kModes[item];
    return;
  }
  if (item == SET_REF) {
    // The whole window of the pane's scenario, not one time.
    gui_select_pane_dataset(i->entry ? i->entry->pane : nullptr);
    // The reference is set only after a successful read, and the redraw follows only when both
    // succeed.
    if (gui_read_vn_data(n, nullptr, -1.0) && gui_set_reference(n)) gui_redraw_item(n);
    return;
  }
  gui_widget_command(i, kLabels[item]);
}

void build()
{
  // Without a draw area g_menu stays null, so a later click tries again.
  if (g_menu) return;
  G_UI_object owner = G_UI_get_draw_area();
  if (!owner) return;
  g_menu = G_UI_bgn_popup(owner, 0);
  G_UI_set_title(g_menu, "Graph");
  for (int k = 0; k < ITEMS; k++) {
    if (k == EDIT_FREE || k == SET_REF || k == EDIT_TABLE || k == OPEN || k == LOAD || k == COPY_DATA)
      G_UI_add_menu_separator();
    // The first seven are toggles so that the current mode can carry a check mark.
    g_items[k] = k < 7 ? G_UI_add_menu_toggle(kLabels[k]) : G_UI_add_menu_item(kLabels[k]);
    G_UI_set_callback(g_items[k], on_item, (void *)(intptr_t)k);
  }
  G_UI_end_popup();
}

bool editable(const TESK_VIEWNODE *n)
{
  return gui_input_allowed(n) != 0;
}

}  // namespace

int gui_graph_popup_items(TESK_INSTANCE *instance, float x, float y, int shown[20])
{
  // Clearing first leaves every item hidden on the early return for a null instance or node.
  for (int k = 0; k < ITEMS; k++) shown[k] = 0;
  if (!instance || !instance->node) return 0;
  TESK_VIEWNODE *n = instance->node;
  TESK_SCREEN *pane = instance->entry ? instance->entry->pane : nullptr;
  float plot[4];
  bool inside = false;
  if (instance->open && pane && gui_graph_plot(instance, plot)) {
    const float px = gui_frac_to_pixel_x(pane, x), py = gui_frac_to_pixel_y(pane, y);
    // Edges count as inside: with plot {100, 50, 200, 80}, px 300 is in and 301 is out.
    inside = px >= plot[0] && px <= plot[0] + plot[2] && py >= plot[1] && py <= plot[1] + plot[3];
  }
  if (!inside) {
    for (int k = OPEN; k < ITEMS; k++) shown[k] = 1;
    shown[EXPORT_IMAGE] = gui_render_hooks()->export_image ? 1 : 0;
    return 0;
  }
  TESK_GRAPH_DATA *g = (TESK_GRAPH_DATA *)n->private_data;
  // A variable that may not be edited loses the edit modes.
  if (g && !editable(n) && g->mode >= TESK_GRAPH_EDIT_FREE && g->mode <= TESK_GRAPH_EDIT_EXPO)
    g->mode = TESK_GRAPH_SHOW_VALUE;
  // Only items 4 to 6, the edit modes, can become 2 (disabled).
  for (int k = 0; k < 7; k++) shown[k] = (k >= EDIT_FREE && !editable(n)) ? 2 : 1;
  const int dims = gui_ndims(n);
  if (dims == 0 || gui_node_nselected(n) == 1) shown[SET_REF] = shown[UNSET_REF] = 1;
  // The table editor, where one is installed, for one scenario at a time.
  if (gui_render_hooks()->edit_table && n->ndims > 0 && n->dims[n->ndims - 1] &&
      n->dims[n->ndims - 1]->scenario && !n->dims[n->ndims - 1]->some)
    shown[EDIT_TABLE] = 1;
  shown[COPY_DATA] = shown[EXPORT_DATA] = 1;
  shown[EXPORT_IMAGE] = gui_render_hooks()->export_image ? 1 : 0;
  return 1;
}

int gui_graph_popup(TESK_INSTANCE *instance, float x, float y)
{
  if (!instance || !instance->node) return 0;
  int shown[ITEMS];
  if (!gui_graph_popup_items(instance, x, y, shown)) {
    // Outside the plot: the common widget menu.
    const char *items[ITEMS];
    int count = 0;
    for (int k = OPEN; k < ITEMS; k++)
      if (shown[k]) items[count++] = kLabels[k];
    const int chosen = gui_choose_item("Graph", items, count);
    // The index counts the packed list, not Item: 0 is "Open", which is item 10. A negative one
    // means no choice.
    return chosen >= 0 && gui_widget_command(instance, items[chosen]);
  }
  build();
  if (!g_menu) return 0;
  const TESK_GRAPH_DATA *g = (const TESK_GRAPH_DATA *)instance->node->private_data;
  for (int k = 0; k < ITEMS; k++) {
    if (shown[k]) {
      G_UI_show_object(g_items[k]);
      if (shown[k] == 2)
        G_UI_disable_object(g_items[k]);
      else
        G_UI_enable_object(g_items[k]);
    } else {
      G_UI_hide_object(g_items[k]);
    }
    // Marks are set afresh at each showing because graphs share the items, and the state call
    // above may have just changed the mode.
    if (k < 7) G_UI_set_menu_state(g_items[k], g && g->mode == kModes[k] ? 1 : 0);
  }
  // Must be set before the popup appears, since on_item reads it.
  g_instance = instance;
  G_UI_show_popup(g_menu);
  return 1;
}
