// Box styles and text, drawn offscreen and read back.
#include "render_fixture.h"

#include <cstdio>
#include <vector>

namespace {

using BoxTest = RenderTest;

// Each style on a 60 x 40 box at (100, 100) with face colour 2 (red) and
// bevel 3: what a few pixels show.
TEST_F(BoxTest, StylesPaintTheirParts)
{
  const int x = 100, y = 100, w = 60, h = 40, r = x + w - 1, t = y + h - 1;
  const int cx = x + w / 2, cy = y + h / 2;
  struct Probe {
    int px, py, color;
  };
  struct Case {
    int type;
    std::vector<Probe> probes;
  } cases[] = {
      {TESK_BOX_NONE, {{cx, cy, 0}, {x, cy, 0}}},
      // raised: light left and top, dark bottom and right, black outline
      {TESK_BOX_UP,
       {{cx, cy, 2}, {x, cy, 1}, {r, cy, 1}, {cx, t, 1}, {x + 1, cy, 10}, {r - 1, cy, 11},
        {cx, t - 1, 12}, {cx, y + 1, 13}}},
      {TESK_BOX_DOWN,
       {{cx, cy, 2}, {x, cy, 1}, {x + 1, cy, 11}, {r - 1, cy, 10}, {cx, t - 1, 13},
        {cx, y + 1, 12}}},
      {TESK_BOX_FLAT, {{cx, cy, 2}, {x, y, 2}, {r, t, 2}, {r + 1, cy, 0}}},
      {TESK_BOX_BORDER, {{cx, cy, 2}, {x, cy, 1}, {r, t, 1}, {x + 1, y + 1, 2}}},
      // the shadow lies below and right, shifted by the bevel width
      {TESK_BOX_SHADOW,
       {{cx, cy, 2}, {x, cy, 1}, {cx, y - 2, 11}, {r + 2, cy, 11}, {x + 1, y - 2, 0}}},
      {TESK_BOX_FRAME, {{cx, cy, 2}, {x, cy, 11}, {cx, t, 11}, {r, cy, 10}, {cx, y, 10}}},
      // rounded: corners stay clear, the edges' middles are outlined
      {TESK_BOX_ROUNDED, {{cx, cy, 2}, {x, y, 0}, {r, t, 0}, {x, cy, 1}, {cx, t, 1}}},
      {TESK_BOX_RFLAT, {{cx, cy, 2}, {x, y, 0}, {x, cy, 2}}},
      {TESK_BOX_RSHADOW, {{cx, cy, 2}, {x, cy, 1}, {cx, y - 2, 11}, {x, y, 0}}},
      // the radio diamond: face in the middle, box corners clear
      {TESK_BOX_DIAMOND, {{cx, cy, 2}, {x, y, 0}, {r, t, 0}}},
  };
  for (const Case &c : cases) {
    page();
    gui_draw_box(c.type, x, y, w, h, 2, 3.0f, nullptr);
    finish();
    for (const Probe &p : c.probes)
      EXPECT_EQ(at(p.px, p.py), p.color) << "style " << c.type << " at " << p.px << "," << p.py;
  }
}

TEST_F(BoxTest, UnknownCodeDrawsNothingAndSaysSo)
{
  page();
  testing::internal::CaptureStdout();
  gui_draw_box(12, 10, 10, 50, 50, 2, 3, nullptr);
  gui_draw_box(0, 10, 10, 50, 50, 2, 3, nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  finish();
  EXPECT_EQ(out,
            "gui_draw_box Error: Unknown box type for 12\n"
            "gui_draw_box Error: Unknown box type for 0\n");
  EXPECT_EQ(count(0, 0, 0, W - 1, H - 1), W * H);
}

TEST_F(BoxTest, ScalePairAndFrameOnly)
{
  page();
  const float scale[2] = {2.0f, 0.5f};
  gui_draw_box(TESK_BOX_FLAT, 10, 20, 30, 40, 3, 3, scale);  // covers 20..79 x 10..29
  gui_draw_box_frame(TESK_BOX_UP, 150, 100, 60, 40, nullptr, 3);
  finish();
  EXPECT_EQ(at(20, 10), 3);
  EXPECT_EQ(at(79, 29), 3);
  EXPECT_EQ(at(80, 29), 0);
  EXPECT_EQ(at(79, 30), 0);
  EXPECT_EQ(at(150, 120), 1);  // the outline and bevels, but no face
  EXPECT_EQ(at(151, 120), 10);
  EXPECT_EQ(at(180, 120), 0);
  EXPECT_FLOAT_EQ(gui_box_inset(TESK_BOX_UP), 3.0f);
  EXPECT_FLOAT_EQ(gui_box_inset(TESK_BOX_RSHADOW), 3.0f);
  EXPECT_FLOAT_EQ(gui_box_inset(TESK_BOX_ROUNDED), 0.0f);
  EXPECT_FLOAT_EQ(gui_box_inset(99), 0.0f);
}

TEST(RoundedOutline, TwentyPointsClosedEvenWhenNarrow)
{
  float px[20], py[20];
  gui_rounded_points(10, 10, 2.0f, 40, px, py);  // radius 0.4 w = 0.8
  EXPECT_FLOAT_EQ(px[0], 10.8f);                    // on the bottom edge
  EXPECT_FLOAT_EQ(py[0], 10.0f);
  EXPECT_FLOAT_EQ(px[4], 10.0f);                    // up to the left edge
  EXPECT_FLOAT_EQ(py[4], 10.8f);
  EXPECT_FLOAT_EQ(py[10], 49.0f);                   // top edge at y + h - 1
  EXPECT_FLOAT_EQ(px[14], 11.0f);                   // right edge at x + w - 1
  EXPECT_FLOAT_EQ(px[19], 10.2f);                   // back on the bottom edge
  EXPECT_FLOAT_EQ(py[19], 10.0f);
  gui_rounded_points(0, 0, 200, 100, px, py);       // radius capped at 15
  EXPECT_FLOAT_EQ(px[0], 15.0f);
}

using TextTest = RenderTest;

TEST_F(TextTest, FittingShrinksToTheRoomAndNeverBelowOne)
{
  page();
  EXPECT_EQ(gui_fit_font_size("Energy demand", 1000, 1000, 0, -1), 6);
  EXPECT_EQ(gui_fit_font_size("Energy demand", 1000, 1000, 0, 3), 3);
  EXPECT_EQ(gui_fit_font_size("Energy demand", 0, 0, 0, 6), 1);
  // Two lines need twice the height of one.
  gui_select_label_font(0, 4);
  const float f4 = G_UI_get_font_height();
  EXPECT_EQ(gui_fit_font_size("Energy", 1000, f4, 0, 4), 4);
  EXPECT_LT(gui_fit_font_size("Energy~demand", 1000, f4, 0, 4), 4);
  // The longest line decides the width.
  gui_select_label_font(0, 2);
  const float wide = G_UI_get_string_width("a much longer line");
  EXPECT_LE(gui_fit_font_size("short~a much longer line", wide, 1000, 0, 6), 2);
  // Each size is bigger than the one below it.
  float last = 0;
  for (int s = 1; s <= 6; s++) {
    gui_select_label_font(0, s);
    EXPECT_GT(G_UI_get_font_height(), last) << s;
    last = G_UI_get_font_height();
  }
  EXPECT_EQ(gui_text_lines("a~b\nc"), 3);
  EXPECT_EQ(gui_text_lines(""), 0);
}

// Where each placement puts the text relative to its anchor rectangle
// (100, 100, 120, 40): ink only on the expected side.
TEST_F(TextTest, PlacementsSitOnTheirSide)
{
  const int x = 100, y = 100, w = 120, h = 40;
  struct Case {
    int placement;
    int x0, y0, x1, y1;  // where all the ink must be
  } cases[] = {
      {TESK_TEXT_ABOVE, x, y + h, x + w, H - 1},
      {TESK_TEXT_BELOW, x, 0, x + w, y},
      {TESK_TEXT_LEFT, 0, y, x, y + h},
      {TESK_TEXT_RIGHT, x + w, y, W - 1, y + h},
      {TESK_TEXT_CENTER, x, y, x + w, y + h},
  };
  for (const Case &c : cases) {
    page();
    gui_draw_text(c.placement, x, y, w, h, 4, 3, 0, "Mg");
    finish();
    int all = count(4, 0, 0, W - 1, H - 1);
    EXPECT_GT(all, 20) << c.placement;
    EXPECT_EQ(count(4, c.x0, c.y0, c.x1, c.y1), all) << c.placement;
  }
  // Two lines: the block is twice as high, each line centred by itself.
  page();
  gui_draw_text(TESK_TEXT_CENTER, x, y, w, h, 4, 3, 0, "Mg~Mg");
  gui_select_label_font(0, 3);
  const float f = G_UI_get_font_height();
  finish();
  int top = count(4, 0, y + h / 2, W - 1, H - 1), bottom = count(4, 0, 0, W - 1, y + h / 2 - 1);
  EXPECT_GT(top, 20);
  EXPECT_NEAR(top, bottom, top / 4);
  EXPECT_EQ(count(4, 0, (int)(y + h / 2 + f + 1), W - 1, H - 1), 0);
  // Nothing for an empty or null text.
  page();
  gui_draw_text(TESK_TEXT_CENTER, x, y, w, h, 4, 3, 0, "");
  gui_draw_text(TESK_TEXT_CENTER, x, y, w, h, 4, 3, 0, nullptr);
  finish();
  EXPECT_EQ(count(4, 0, 0, W - 1, H - 1), 0);
}

}  // namespace
