// One drag step of design mode on a view of 200 widgets in the viewer's
// own main window (a widget moved with the middle button: the XOR
// rectangle erased and drawn again), against the same two XOR rectangles
// drawn straight through panelkit. Prints the time per step of each and
// their ratio.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_common.h"
#include "designer.h"
#include "mainwin.h"
#include "panelkit.h"
#include "render.h"
#include "startup.h"
#include "viewer_state.h"
#include "viewmodel.h"
#include "window_adapter.h"


void bench_design_drag(int width, int height)
{
  gui_init_state();
  gui_connect_viewer();
  TESK_DISPLAY *d = gui_add_panel("TESK Viewer", 2, (float)width, (float)height);
  gui_build_main_window(d);
  gui_render_init();
  G_UI_open_win(d->main_window);
  while (G_UI_pending_event()) G_UI_next_event();

  TESK_VIEW *view = gui_new_view("Bench");
  gui_make_root_container(view, "Bench");
  gui_open_view(view, d->root);
  gui_set_creation_view(view, d->root);
  const int cols = 20, rows = 10;
  const float cw = 1.0f / cols, ch = 1.0f / rows;
  for (int i = 0; i < cols * rows; i++)
    gui_create_widget(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 1, (i % cols) * cw + 0.1f * cw,
                      (i / cols) * ch + 0.1f * ch, 0.8f * cw, 0.8f * ch, nullptr);
  gui_set_mode(TESK_MODE_DESIGN);
  gui_redraw_all();

  // Press the middle of widget 0 with the middle button, then drag it to
  // and fro inside its cell.
  float x, y, w, h;
  gui_node_pixel_box(view->root->child, d->root, &x, &y, &w, &h);
  const float px = x + w / 2, py = y + h / 2;
  gui_pointer_event_at(2, TESK_EV_PRESS, px, py, 0);
  const int steps = 200;
  std::vector<double> design, direct, ratio;
  for (int run = 0; run < 11; run++) {
    double t0 = bench_cpu_ms();
    for (int i = 0; i < steps; i++)
      gui_pointer_event_at(2, TESK_EV_DRAG, px + (i % 2 ? 2.0f : -2.0f), py, 0);
    double t1 = bench_cpu_ms();
    gui_win_make_current(d->window);
    for (int i = 0; i < steps; i++) {
      G_UI_bgn_page(0);
      G_UI_set_draw_operation(1);
      G_UI_set_xor_color(2, 0);
      const float o = i % 2 ? -2.0f : 2.0f;
      G_UI_draw_rect(x + o, y, x + o + w, y + h);
      G_UI_draw_rect(x - o, y, x - o + w, y + h);
      G_UI_set_draw_operation(0);
      G_UI_end_page();
    }
    double t2 = bench_cpu_ms();
    design.push_back((t1 - t0) / steps);
    direct.push_back((t2 - t1) / steps);
    ratio.push_back(design.back() / direct.back());
  }
  gui_pointer_event_at(2, TESK_EV_RELEASE, px, py, 0);
  std::printf("design_drag_widgets %d\n", gui_count_objects(view) - 1);
  std::printf("design_drag_step_ms %.4f\n", bench_median(design));
  std::printf("design_drag_xor_direct_ms %.4f\n", bench_median(direct));
  std::printf("design_drag_ratio %.3f\n", bench_median(ratio));
}
