/*
 * Starts the toolkit once per process and hands every test the same drawing area, which a test
 * draws on between page() and finish() and then reads back pixel by pixel.
 */
#include "render_fixture.h"

#include <cstdlib>

void render_test_colors()
{
  static bool done = false;
  if (done) return;
  done = true;
  // Static, so the pointers given to the toolkit outlive this call.
  static int argc = 1;
  static char name[] = "render_tests";
  static char *argv[] = {name, nullptr};
  G_UI_init_app(&argc, argv);
  G_UI_set_mode_colormap(0);
  G_UI_set_num_color(180);
  G_UI_disable_feedback();
  G_UI_create_colormap();
  G_UI_init_colormap();
  gui_map_fixed_colors();
  gui_render_init();
}

void RenderTest::SetUp()
{
  render_test_colors();
  static G_UI_object area = nullptr;
  if (!area) {
    area = G_UI_bgn_draw_area(W, H);
    G_UI_end_draw_area();
  }
  area_ = area;
  G_UI_set_draw_area(area_);
  G_UI_enable_backup();
}

void RenderTest::TearDown()
{
  // Still open if a fatal assertion left the test before finish().
  if (in_page_) G_UI_end_page();
  in_page_ = false;
}

void RenderTest::page()
{
  G_UI_set_draw_area(area_);
  ASSERT_EQ(G_UI_bgn_page(1), 1);
  in_page_ = true;
}

void RenderTest::finish()
{
  if (in_page_) G_UI_end_page();
  in_page_ = false;
}

int RenderTest::count(int color, int x0, int y0, int x1, int y1) const
{
  int n = 0;
  // Corners (2,2) and (4,3) cover 3 * 2 = 6 pixels; reversed corners give 0.
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) n += at(x, y) == color;
  return n;
}

void RenderTest::shot(const char *name) const
{
  const char *dir = std::getenv("TESK_RENDER_SHOTS");
  if (!dir || !*dir) return;
  std::string file = std::string(dir) + "/" + name + ".png";
  pk_probe_save_png(area_, file.c_str());
}
