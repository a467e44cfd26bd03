// The popup menus of the panes and the widget kinds, created once at start.
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "designer.h"
#include "mainwin.h"
#include "notice.h"
#include "viewfiles.h"
#include "viewmodel.h"

namespace {

// A null entry is a separator and "" ends the list. Items are numbered from 1 with separators left
// out, so "Edit table..." is item 8 here although it stands at index 9.
const char *const kMapItems[] = {"Open", "Close", "Zoom in", "Zoom out", nullptr, "Reset",
                                 "Load...", "Save...", nullptr, "Edit table...", ""};
// The positions here are the numbers used in on_panel_item and gui_prepare_panel_popup_at, for
// example 3 to 5 for the arrow items and 12 for Redraw. Adding or moving a label means changing
// both.
const char *const kPanelItems[] = {"Zoom in", "Zoom out", "Hide arrows", "Show all arrows",
                                   "Show dep arrows", nullptr, "Load view...", "Save view...",
                                   nullptr, "Split view", "Add view", "Join views", "Default view",
                                   nullptr, "Redraw", ""};
const char *const kButtonItems[] = {"Open", "Close", "Zoom in", "Zoom out", nullptr, "Reset", ""};
const char *const kContainerItems[] = {"Open", "Close", "Open all", "Close all", "Zoom in",
                                       "Zoom out", nullptr, "Reset", "Set reference",
                                       "Unset reference", nullptr, "Load...", "Save...", ""};
const char *const kGraphItems[] = {"Open", "Close", "Zoom in", "Zoom out", nullptr,
                                   "Load...", "Save...", "Reset", ""};
// Built with toggles 2, so the items before the second separator, "Show Value" to "Edit expo",
// become toggles and the rest plain items.
const char *const kGraph2Items[] = {"Show Value", "Drag", "Scale X     ", "Scale Y     ", nullptr,
                                    "Edit free", "Edit line", "Edit expo", nullptr,
                                    "Set reference", "Unset reference", nullptr, "Edit table...",
                                    ""};
// One list shared by pie charts, dials, bar charts and sliders; "-" is a
// separator.
const char *const kCommonItems[] = {"Open", "Close", "Zoom in", "Zoom out", "-", "Reset",
                                    "Load...", "Save...", "-", "Set reference",
                                    "Unset reference", "Edit table...", ""};

struct Popup {
  G_UI_object menu = nullptr;
  std::vector<G_UI_object> items;  // without separators, in order
};
Popup g_popups[TESK_POPUP_COUNT];
// Set by gui_prepare_panel_popup_at before the popup is shown and read by on_panel_item once an
// item is chosen, as the callback itself carries only the item's number.
TESK_SCREEN *g_panel_pane = nullptr;
// Where the Panel popup was asked for: the point (fractions of the drawing
// area) and the border side.
float g_panel_x = 0, g_panel_y = 0;
int g_panel_side = 0;

void on_panel_item(G_UI_object, void *data);

// Appends the labels to the menu now being built and records each item in p.items. Separators are
// only counted: an item is a toggle while fewer than toggles_until_separator of them have passed,
// so 0 makes no toggles.
void add_items(Popup &p, const char *const *labels, int toggles_until_separator, bool choice)
{
  int separators = 0;
  // The null test must come first: a null entry is a separator and has no first character to read.
  for (int i = 0; labels[i] == nullptr || labels[i][0]; i++) {
    const char *l = labels[i];
    if (!l || (l[0] == '-' && !l[1])) {
      G_UI_add_menu_separator();
      separators++;
      continue;
    }
    bool toggle = separators < toggles_until_separator;
    G_UI_object item = toggle ? G_UI_add_menu_toggle(l) : G_UI_add_menu_item(l);
    p.items.push_back(item);
    // The item is already in the list, so size() is its number counted from 1. No procedure is set
    // yet; the Panel popup gets its own in make_popup.
    G_UI_set_callback(item, nullptr, (void *)(intptr_t)p.items.size());
    if (choice) G_UI_hide_object(item);
  }
}

// Builds one popup between G_UI_bgn_popup and G_UI_end_popup; the calls that add items name no
// menu, so they must stay between the two. labels may be null only for TESK_POPUP_CHOICE, which
// does not read it.
void make_popup(G_UI_object area, int which, const char *title, const char *const *labels,
                int toggles = 0)
{
  Popup &p = g_popups[which];
  p.menu = G_UI_bgn_popup(area, 0);
  G_UI_set_title(p.menu, title);
  if (which == TESK_POPUP_CHOICE) {
    // The choice popup gets 20 hidden placeholders, which gui_set_common_menu_label later labels
    // and shows one by one. The 20 must match the limit tested there.
    for (int i = 0; i < 20; i++) {
      G_UI_object item = G_UI_add_menu_item("Text");
      p.items.push_back(item);
      G_UI_hide_object(item);
    }
  } else {
    add_items(p, labels, toggles, false);
  }
  G_UI_end_popup();
  if (which == TESK_POPUP_PANEL)
    for (size_t k = 0; k < p.items.size(); k++)
      G_UI_set_callback(p.items[k], on_panel_item, (void *)(intptr_t)(k + 1));
}

void on_panel_item(G_UI_object, void *data)
{
  TESK_GUI *g = gui_state();
  TESK_SCREEN *pane = g_panel_pane;
  switch ((intptr_t)data) {
  case 3: case 4: case 5:
    // Items 3, 4 and 5 stand for arrow modes 0, 1 and 2, the same order in which
    // gui_prepare_panel_popup_at hides the mode in force.
    if (pane) pane->arrow_mode = (int)((intptr_t)data - 3);
    if (g->double_buffer) gui_redraw_all();
    break;
  case 1: case 2: case 8: case 9: case 10:
    // The point and side stored when the popup was prepared go along, so the command acts where
    // the popup was asked for and not where the item was clicked.
    gui_panel_command((int)(intptr_t)data, pane, g_panel_x, g_panel_y, g_panel_side);
    break;
  case 6: gui_load_view(pane); break;
  case 7:
    if (pane && pane->view) gui_save_view(pane->view);
    break;
  case 11: gui_default_view(pane); break;
  case 12: gui_redraw_all(); break;
  default: break;
  }
}

}  // namespace

// Call this once, before any popup is prepared or looked up: make_popup appends to the item lists,
// so a second run would number its items after the old ones. Kinds that share a label list still
// get menus and items of their own.
void shell_create_popups(G_UI_object area)
{
  make_popup(area, TESK_POPUP_PANEL, "Panel", kPanelItems);
  make_popup(area, TESK_POPUP_GRID, "Grid", kMapItems);
  make_popup(area, TESK_POPUP_MAP, "Map", kMapItems);
  make_popup(area, TESK_POPUP_PIE, "Pie Chart", kCommonItems);
  make_popup(area, TESK_POPUP_CONTAINER, "Container", kContainerItems);
  make_popup(area, TESK_POPUP_BUTTON, "Button", kButtonItems);
  make_popup(area, TESK_POPUP_GRAPH, "Graph", kGraphItems);
  make_popup(area, TESK_POPUP_GRAPH2, "Graph", kGraph2Items, 2);
  make_popup(area, TESK_POPUP_DIAL, "Dial", kCommonItems);
  make_popup(area, TESK_POPUP_BAR, "Bar Chart", kCommonItems);
  make_popup(area, TESK_POPUP_SLIDER, "Slider", kCommonItems);
  make_popup(area, TESK_POPUP_CHOICE, "Choice", nullptr);
}

// Null for a number out of range, and also before shell_create_popups has run.
G_UI_object gui_popup(int which)
{
  return (which >= 0 && which < TESK_POPUP_COUNT) ? g_popups[which].menu : nullptr;
}

// k counts from 1 and skips separators: in the Graph2 popup k = 5 is "Edit free", the first item
// after the separator. Out of range gives null.
G_UI_object gui_popup_item(int which, int k)
{
  if (which < 0 || which >= TESK_POPUP_COUNT) return nullptr;
  const Popup &p = g_popups[which];
  return (k >= 1 && (size_t)k <= p.items.size()) ? p.items[(size_t)k - 1] : nullptr;
}

void gui_set_common_menu_label(int k, const char *label, G_UI_callback_proc proc, void *data)
{
  // Unlike in gui_popup_item, k counts from 0 here. The size test catches a call made before the
  // popups exist.
  if (k < 0 || k >= 20 || g_popups[TESK_POPUP_CHOICE].items.size() < 20) {
    gui_report("Error: gui_set_common_menu_label\n");
    return;
  }
  G_UI_object item = g_popups[TESK_POPUP_CHOICE].items[(size_t)k];
  G_UI_set_object_label(item, label ? label : "");
  G_UI_set_callback(item, proc, data);
  G_UI_show_object(item);
}

void gui_hide_common_menu(void)
{
  // Hiding all placeholders first keeps entries of a longer earlier choice from showing up below a
  // shorter new one.
  for (G_UI_object item : g_popups[TESK_POPUP_CHOICE].items) G_UI_hide_object(item);
}

void gui_prepare_panel_popup(TESK_SCREEN *pane)
{
  // Without a pointer position the middle of the drawing area is taken, with border side 0.
  gui_prepare_panel_popup_at(pane, 0.5f, 0.5f, 0);
}

// Stores the pane and place for on_panel_item, then shows just the items that make sense for the
// pane. For an unzoomed pane with a parent and arrow mode 1, only "Zoom out" and "Show all arrows"
// stay hidden.
void gui_prepare_panel_popup_at(TESK_SCREEN *pane, float x, float y, int side)
{
  g_panel_pane = pane;
  g_panel_x = x;
  g_panel_y = y;
  g_panel_side = side;
  Popup &p = g_popups[TESK_POPUP_PANEL];
  // Item numbers up to 12 are used below, so nothing is shown or hidden until the popup has been
  // built.
  if (p.items.size() < 12) return;
  for (G_UI_object item : p.items) G_UI_hide_object(item);
  TESK_GUI *g = gui_state();
  // Zoomed also when the display shows something other than its root pane.
  bool zoomed = gui_pane_zoomed() || (g && g->display && g->display->shown != g->display->root);
  bool parent = pane && pane->parent;
  auto show = [&](int k) { G_UI_show_object(p.items[(size_t)k - 1]); };
  // A null pane counts as arrow mode 0, so "Hide arrows" is left out for it.
  int mode = pane ? pane->arrow_mode : 0;
  if (mode != 0) show(3);
  if (mode != 1) show(4);
  if (mode != 2) show(5);
  // A pane without a parent is not part of a split, so it gets neither "Zoom in" nor "Join views"
  // (item 10).
  if (!zoomed && parent) show(1);
  if (zoomed) show(2);
  for (int k : {6, 7, 8, 9, 11, 12}) show(k);
  if (parent) show(10);
}
