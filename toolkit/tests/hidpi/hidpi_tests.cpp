// Drawing areas on a screen of device pixel ratio 2 (the program runs with
// QT_SCALE_FACTOR=2): the images hold two device pixels per drawing unit
// each way, text and smooth figures come out at the device's resolution,
// and the program's coordinates stay logical.
#include "../draw/draw_fixture.h"

#include <QWidget>

#include <algorithm>

namespace {

// How many 2 x 2 device blocks of the rectangle hold more than one colour:
// a drawing scaled up from logical pixels has none.
int mixed_blocks(const QImage &img, QRect r) {
  int n = 0;
  for (int y = r.top(); y + 1 <= r.bottom(); y += 2)
    for (int x = r.left(); x + 1 <= r.right(); x += 2) {
      const QRgb c = img.pixel(x, y);
      n += img.pixel(x + 1, y) != c || img.pixel(x, y + 1) != c || img.pixel(x + 1, y + 1) != c;
    }
  return n;
}

}  // namespace

TEST_F(DrawAreaTest, ImagesHoldTheDevicePixelsAndDrawingStaysLogical) {
  area_->window->show();
  ASSERT_EQ(area_->window->devicePixelRatioF(), 2.0);
  for (int smooth = 0; smooth < 2; ++smooth) {
    G_UI_set_antialias(smooth);
    page();
    EXPECT_EQ(G_UI_get_image_width(), static_cast<float>(W));
    G_UI_set_draw_color(1);
    G_UI_fill_rect(0, 0, 9, 9);  // ten logical pixels: twenty device pixels
    G_UI_set_draw_font(4);
    G_UI_draw_string(12, 20, "0123456789");
    G_UI_end_page();
    const QImage &img = backing();
    ASSERT_EQ(img.size(), QSize(2 * W, 2 * H)) << smooth;
    EXPECT_EQ(img.pixel(19, 2 * H - 20), img.pixel(0, 2 * H - 1));
    EXPECT_NE(img.pixel(20, 2 * H - 20), img.pixel(0, 2 * H - 1));
    // The digits are drawn at the device's resolution, not doubled up.
    EXPECT_GT(mixed_blocks(img, QRect(24, 2 * H - 2 * 36, 2 * 50, 2 * 18)), 10) << smooth;
  }
  G_UI_set_antialias(0);
}

TEST_F(DrawAreaTest, XorStaysExactAtTheDeviceResolution) {
  area_->window->show();
  for (int smooth = 0; smooth < 2; ++smooth) {
    G_UI_set_antialias(smooth);
    page();
    G_UI_set_draw_color(4);
    G_UI_draw_circle(30, 20, 15);
    G_UI_draw_string(2, 30, "XOR 42");
    const QImage before = backing().copy();
    G_UI_set_draw_operation(1);
    G_UI_set_xor_color(1, 0);
    for (int k = 0; k < 2; ++k) {
      G_UI_draw_rect(3.5f, 4.25f, 50.5f, 40.75f);
      G_UI_bgn_line();
      G_UI_add_point(1, 1);
      G_UI_add_point(60.5f, 44.5f);
      G_UI_end_line();
      G_UI_draw_string(5, 10, "band 3.14");
    }
    EXPECT_EQ(backing(), before) << smooth;
    G_UI_end_page();
  }
  G_UI_set_antialias(0);
}
