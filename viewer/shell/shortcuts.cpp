// Keyboard shortcuts of the drawing area: Control with a letter, over a
// widget of a pane.
#include "designer.h"
#include "mainwin.h"
#include "model_link.h"
#include "options.h"
#include "tools.h"
#include "viewmodel.h"

namespace {

bool enabled(int item)
{
  return gui_menu_item_enabled(item) != 0;
}

bool design()
{
  return gui_get_mode() == TESK_MODE_DESIGN;
}

// Opens the view after (step 1) or before (step -1) the current pane's view
// in the list of views, wrapping around.
int open_neighbour(int step)
{
  TESK_GUI *g = gui_state();
  return step > 0 ? gui_next_view(g->current_pane) : gui_previous_view(g->current_pane);
}

}  // namespace

int gui_run_shortcut(int key, int shift, TESK_INSTANCE *instance)
{
  TESK_GUI *g = gui_state();
  if (!g) return 0;
  switch (key) {
  case 1: if (!enabled(14)) return 0; gui_open_gizmo(1); return 1;                 // A
  case 2: shell_stop_run(); return 1;                                              // B
  case 3: if (!enabled(19) || !design()) return 0; gui_designer_copy(); return 1;  // C
  case 4: if (!enabled(6)) return 0; gui_set_mode(TESK_MODE_DESIGN); return 1;     // D
  case 5: gui_open_equation_window(instance); return 1;                            // E
  case 6:                                                                          // F
    gui_apply_option("freeze", gui_options()->freeze ? "0" : "1");
    return 1;
  case 7: if (!enabled(28)) return 0; gui_open_option_dialog(); return 1;          // G
  case 9: if (!enabled(15)) return 0; gui_open_gizmo(2); return 1;                 // I
  case 12: if (!design()) return 0; gui_open_gizmo(3); return 1;                   // L
  case 13: if (!enabled(27)) return 0; gui_open_model_manager(); return 1;         // M
  case 14:                                                                         // N
    if (shift) return open_neighbour(1);
    if (!design()) return 0;
    g->designer_submode = 1;
    g->new_item_kind = 2;
    gui_open_widget_adder();
    return 1;
  case 15:                                                                         // O
    if (!enabled(1)) return 0;
    return gui_menu_command(1);
  case 16:                                                                         // P
    if (shift) return open_neighbour(-1);
    gui_open_print_dialog();
    return 1;
  case 18: if (!enabled(16)) return 0; gui_open_gizmo(4); return 1;                // R
  case 19: if (!enabled(24)) return 0; gui_open_scenario_manager(); return 1;      // S
  case 20: if (!enabled(25)) return 0; gui_open_time_control(); return 1;          // T
  case 21: if (!enabled(7)) return 0; gui_set_mode(TESK_MODE_USE); return 1;       // U
  case 22:                                                                         // V
    if (!enabled(20) || !design()) return 0;
    // The selection is the instance together with its viewnode.
    g->selected = instance;
    g->selected_vn = gui_instance_node(instance);
    gui_designer_paste();
    return 1;
  case 23: if (!enabled(17)) return 0; gui_open_gizmo(5); return 1;                // W
  case 24: if (!enabled(21) || !design()) return 0; gui_designer_delete(); return 1; // X
  case 25: if (!enabled(23)) return 0; gui_open_view_manager(); return 1;          // Y
  default: return 0;  // H, J, K, Q, Z and anything else
  }
}

// The drawing area's key event: only over a widget, only with Control.
void shell_key_event(G_UI_object area)
{
  TESK_GUI *g = gui_state();
  if (!g || !g->display || g->display->width <= 0 || g->display->height <= 0) return;
  float x = G_UI_get_draw_area_xpos(area) / g->display->width;
  float y = G_UI_get_draw_area_ypos(area) / g->display->height;
  const int mod = G_UI_get_draw_area_mod(area);
  // Without Control the keys work the selected widget.
  if (!(mod & 2)) {
    gui_widget_key(G_UI_get_draw_area_key(area), mod);
    return;
  }
  TESK_SCREEN *pane = gui_find_pane(g->display->shown, x, y);
  if (!pane) return;
  int side = 0, low = 0;
  if (gui_on_border(pane, x, y, &side, &low)) return;
  TESK_INSTANCE *instance = gui_hit_instance(x, y, pane);
  if (!instance) return;
  int key = G_UI_get_draw_area_key(area);
  if (key >= 'a' && key <= 'z') key = key - 'a' + 1;
  else if (key >= 'A' && key <= 'Z') key = key - 'A' + 1;
  gui_run_shortcut(key, mod & 1, instance);
}
