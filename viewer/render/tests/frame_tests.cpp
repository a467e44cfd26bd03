// The widget frame: box, label band, content area, pictures and clipping,
// drawn offscreen on nodes made in code and read back.
#include "render_fixture.h"

#include <cstdlib>
#include <cstring>

namespace {

// A node with the creation values the frame reads.
struct TestNode {
  TESK_VIEWNODE node = {};
  TESK_INSTANCE inst = {};

  TestNode(const char *label, int type = TESK_TYPE_GRAPH)
  {
    node.type = type;
    node.item_class = type == TESK_TYPE_CONTAINER ? TESK_CLASS_CONTAINER : TESK_CLASS_VARIABLE;
    node.boxtype = TESK_BOX_UP;
    node.header = 1;
    node.color1 = 9, node.color2 = 9, node.header_color = 5;
    node.axis_color = 1, node.label_color = 1, node.line_color = 2;
    node.label_size = 6, node.label_style = 0, node.label_align = 1;
    node.fitted_size[0] = node.fitted_size[1] = 6;
    node.border_width = 3.0f;
    node.input = 1, node.used = 1, node.risk = 1;
    node.texture_handle = node.header_texture_handle = -1;
    node.label = strdup(label);
    inst.open = 1;
    inst.node = &node;
  }
  ~TestNode()
  {
    std::free(node.label);
    if (node.picture_handle) G_UI_free_picture(node.picture_handle);
  }
};

class FrameTest : public RenderTest {
 protected:
  const float box_[4] = {40, 30, 240, 180};  // x, y, w, h
  static float content_[4];
  static int content_calls_;

  // A type's event procedure whose content fills everything it may in
  // colour 3.
  static int fill_content(TESK_INSTANCE *instance, int event, float, float)
  {
    const TESK_FRAME *f = gui_frame_for(instance);
    if (event != TESK_EV_DRAW || !f) return 0;
    std::memcpy(content_, f->content, sizeof content_);
    content_calls_++;
    G_UI_set_draw_color(3);
    G_UI_fill_rect(0, 0, W, H);
    return 1;
  }

  void draw(TestNode &t, TESK_EVENT_PROC handler = fill_content)
  {
    content_calls_ = 0;
    t.node.handler = handler;
    page();
    gui_draw_instance_box(&t.inst, nullptr, box_);
    finish();
  }

  // The height in rows of the ink of colour `color` inside the box.
  int ink_rows(int color) const
  {
    int lo = H, hi = -1;
    for (int y = 0; y < H; y++)
      if (count(color, 0, y, W - 1, y)) lo = std::min(lo, y), hi = std::max(hi, y);
    return hi < lo ? 0 : hi - lo + 1;
  }
};

float FrameTest::content_[4];
int FrameTest::content_calls_;

TEST_F(FrameTest, EmptyLabelLeavesTheBoxLessTheBevel)
{
  TestNode t("");
  draw(t);
  EXPECT_EQ(content_calls_, 1);
  // inset 3, plus one pixel, on every side
  EXPECT_FLOAT_EQ(content_[0], 44);
  EXPECT_FLOAT_EQ(content_[1], 34);
  EXPECT_FLOAT_EQ(content_[2], 232);
  EXPECT_FLOAT_EQ(content_[3], 172);
  EXPECT_EQ(at(60, 200), 3);  // the content reaches the top of the inside
  EXPECT_EQ(count(5, 0, 0, W - 1, H - 1), 0);
  // The content was clipped to the inside of the bevel.
  EXPECT_EQ(at(40, 100), 1);
  EXPECT_EQ(at(20, 20), 0);
  EXPECT_EQ(at(300, 220), 0);
}

// Label bands for each alignment: where the band lies and what is left
// for the content.
TEST_F(FrameTest, LabelBandPerAlignment)
{
  struct Case {
    int align;
    int band_x, band_y;     // a pixel of the band
    int content_x, content_y;
  } cases[] = {
      {1, 160, 203, 160, 100},  // top: 10 % of the height above the content
      {2, 160, 36, 160, 100},
      {3, 46, 100, 160, 100},
      {4, 274, 100, 160, 100},
      {5, 160, 100, 60, 60},    // centre: the band covers the content
  };
  for (const Case &c : cases) {
    TestNode t("Demand");
    t.node.label_align = c.align;
    draw(t);
    EXPECT_EQ(at(c.band_x, c.band_y), 5) << "band of alignment " << c.align;
    EXPECT_EQ(at(c.content_x, c.content_y), c.align == 5 ? 5 : 3) << c.align;
    EXPECT_GT(count(1, 44, 34, 275, 205), 30) << "label text, alignment " << c.align;
  }
  // Top: the content area is the box less the bevel and 10 % of the rest.
  TestNode t("Demand");
  draw(t);
  EXPECT_FLOAT_EQ(content_[3], 172 - 17.2f);
}

TEST_F(FrameTest, HeaderOffAndNoBoxStillPaintTheBand)
{
  TestNode t("Supply");
  t.node.header = 0;
  t.node.color1 = 7;
  draw(t);
  EXPECT_EQ(at(160, 203), 7);  // the band in the front colour
  t.node.header = 1;
  t.node.boxtype = TESK_BOX_NONE;
  draw(t);
  EXPECT_EQ(at(160, 205), 5);  // no box, but the band is there
  EXPECT_EQ(at(40, 100), 3);   // and no bevel: the content reaches the edge's pixel row + 1
}

// "~" breaks the label of a closed widget into lines; an open one shows a
// blank instead.
TEST_F(FrameTest, TildeBreaksLinesOnlyWhenClosed)
{
  TestNode t("Energy~supply");
  t.node.label_size = 3;
  t.node.label_color = 4;
  t.inst.open = 0;
  draw(t);
  const int closed_rows = ink_rows(4);
  EXPECT_EQ(content_calls_, 0);  // a closed widget shows no content
  t.inst.open = 1;
  t.node.label_align = 5;
  draw(t);
  const int open_rows = ink_rows(4);
  page();
  gui_select_label_font(0, 3);
  const float f = G_UI_get_font_height();
  finish();
  EXPECT_GT(closed_rows, f);
  EXPECT_LE(open_rows, f);
}

TEST_F(FrameTest, ClosedWidgetShowsItsPictureCentred)
{
  TestNode t("");
  t.inst.open = 0;
  unsigned char pixels[20 * 10];
  std::memset(pixels, 0, sizeof pixels);
  const float rgb[3] = {0.0f, 0.0f, 1.0f};
  t.node.picture_handle = G_UI_create_picture(20, 10, pixels, 1, rgb);
  ASSERT_NE(t.node.picture_handle, nullptr);
  draw(t);
  // The picture's own colour shows as a direct colour around the centre.
  const int cx = 40 + 120, cy = 30 + 90;
  EXPECT_EQ(at(cx, cy), -1);
  EXPECT_EQ(at(cx - 9, cy - 4), -1);
  EXPECT_EQ(at(cx + 9, cy + 4), -1);
  EXPECT_EQ(at(cx - 12, cy), 9);
  EXPECT_EQ(at(cx, cy + 7), 9);
}

TEST_F(FrameTest, MissingTextureKeepsTheColoursAndIsRetried)
{
  TestNode t("");
  t.node.texture = strdup("/nonexistent/texture.gif");
  t.node.color1 = 6;
  draw(t, nullptr);
  EXPECT_EQ(t.node.texture_handle, -1);
  EXPECT_EQ(at(45, 100), 6);  // the face inside the bevel
  std::free(t.node.texture);
  t.node.texture = nullptr;
}

TEST_F(FrameTest, ContainersDrawNoContentAndTheClipIsRestored)
{
  TestNode t("View", TESK_TYPE_CONTAINER);
  content_calls_ = 0;
  t.node.handler = fill_content;
  page();
  G_UI_set_viewport(10, 10, 300, 230);
  gui_draw_instance_box(&t.inst, nullptr, box_);
  float v[4];
  G_UI_get_viewport(&v[0], &v[1], &v[2], &v[3]);
  finish();
  EXPECT_EQ(content_calls_, 0);
  EXPECT_FLOAT_EQ(v[0], 10);
  EXPECT_FLOAT_EQ(v[3], 230);
  EXPECT_EQ(at(160, 100), 9);
}

}  // namespace

namespace {

const char *scenario_label(int scenario) { return scenario == 1 ? "High growth" : ""; }

TEST(LabelText, WhatTheBandSays)
{
  TestNode t("Energy~supply", TESK_TYPE_BAR_CHART);
  char buf[128];
  t.inst.open = 0;
  EXPECT_STREQ(gui_label_text(&t.inst, nullptr, buf, sizeof buf), "Energy~supply");
  t.inst.open = 1;
  EXPECT_STREQ(gui_label_text(&t.inst, nullptr, buf, sizeof buf), "Energy supply");
  // A bar chart showing one point of its time domain names it.
  TESK_DOMAIN_TEMPL d = {};
  d.format = 1, d.ndec = 1;
  TESK_DOMAIN_TEMPL *doms[1] = {&d};
  double when = 2020.25;
  t.node.domains = doms, t.node.ndomains = 1;
  t.node.data.ntime = 1, t.node.data.times = &when;
  EXPECT_STREQ(gui_label_text(&t.inst, nullptr, buf, sizeof buf), "Energy supply - 2020.2");
  // Named by the domain's label when it has one.
  char year[] = "year";
  d.label = year;
  EXPECT_STREQ(gui_label_text(&t.inst, nullptr, buf, sizeof buf), "Energy supply - year = 2020.2");
  d.label = nullptr;
  t.node.data.ntime = 2;
  EXPECT_STREQ(gui_label_text(&t.inst, nullptr, buf, sizeof buf), "Energy supply");
  t.node.domains = nullptr, t.node.ndomains = 0;
  // The view's root names the scenario its pane shows.
  TESK_VIEW view = {};
  view.root = &t.node;
  t.node.view = &view;
  TESK_SCREEN pane = {};
  pane.scenario = 1;
  TESK_RENDER_HOOKS hooks = {};
  hooks.scenario_label = scenario_label;
  gui_set_render_hooks(&hooks);
  EXPECT_STREQ(gui_label_text(&t.inst, &pane, buf, sizeof buf), "Energy supply - High growth");
  pane.scenario = 0;  // an empty scenario label adds nothing
  EXPECT_STREQ(gui_label_text(&t.inst, &pane, buf, sizeof buf), "Energy supply");
  gui_set_render_hooks(nullptr);
  t.node.view = nullptr;
  // A short buffer holds the start of the text.
  EXPECT_STREQ(gui_label_text(&t.inst, nullptr, buf, 7), "Energy");
}

}  // namespace
