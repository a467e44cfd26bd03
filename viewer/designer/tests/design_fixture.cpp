/*
 * Runs the designer tests on one viewer window, set up at the first call and shared by later tests
 * in the process. Each test gets a new view in the root pane, then places widgets by view
 * fractions and sends mouse events at the matching pixels.
 */
#include "design_fixture.h"

#include <stdio.h>

#include "test_viewer.h"

TESK_DISPLAY *DesignWindow::display()
{
  static TESK_DISPLAY *d = nullptr;
  if (!d) {
    tesk_test::init_test_app("designer_tests");
    tesk_test::make_viewer_colormap();
    gui_map_fixed_colors();
    tesk_test::connect_viewer_state();
    d = tesk_test::add_main_window();
    gui_set_unattended(1, 1);
  }
  return d;
}

void DesignWindow::SetUp()
{
  d = display();
  gui_set_mode(TESK_MODE_USE);
  gui_state()->designer_submode = TESK_SUB_EDITING;
  view = gui_new_view(nullptr);
  gui_make_root_container(view, "Root");
  gui_open_view(view, d->root);
  // Paste options outlive a test in the shared viewer, so one test's choices must not reach the
  // next.
  for (int i = 0; i < 28; i++) gui_set_paste_option(i, 0);
}

void DesignWindow::TearDown()
{
  gui_set_mode(TESK_MODE_USE);
  // The test's view goes with its templates, so the next test starts as
  // a fresh viewer would.
  if (view && gui_find_view(view->name) == view) gui_unload_view(view, pane());
  view = nullptr;
}

TESK_VIEWNODE *DesignWindow::add(int item_class, int type, float x, float y, float w, float h)
{
  // The create call takes no view, so the target is set first.
  gui_set_creation_view(view, pane());
  return gui_create_widget(item_class, type, 1, x, y, w, h, nullptr);
}

int DesignWindow::px(float vx)
{
  float x, y, w, h;
  gui_node_pixel_box(view->root, pane(), &x, &y, &w, &h);
  // Adding 0.5 rounds to the nearest pixel: x 0, w 640 and vx 0.301 give 192.64, hence 193.
  return (int)(x + vx * w + 0.5f);
}

int DesignWindow::py(float vy)
{
  float x, y, w, h;
  gui_node_pixel_box(view->root, pane(), &x, &y, &w, &h);
  return (int)(y + vy * h + 0.5f);
}

void DesignWindow::drag(int button, int mods, int ax, int ay, int bx, int by, int steps)
{
  pk_probe_mouse(d->draw_area, 0, button, mods, ax, ay);
  // From 100 to 110 in 4 steps the moves hit 102, 105, 107 and 110; the last is exactly b.
  for (int i = 1; i <= steps; i++)
    pk_probe_mouse(d->draw_area, 1, button, mods, ax + (bx - ax) * i / steps,
                   ay + (by - ay) * i / steps);
  pk_probe_mouse(d->draw_area, 2, button, mods, bx, by);
}

void DesignWindow::click(int button, int mods, int x, int y)
{
  pk_probe_mouse(d->draw_area, 0, button, mods, x, y);
  pk_probe_mouse(d->draw_area, 2, button, mods, x, y);
}
