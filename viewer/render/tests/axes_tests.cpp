// Axes drawn offscreen: tick positions read back from the pixels, tick
// labels as strings, zero lines, grid lines and risk bands.
#include "render_fixture.h"

#include <string>

namespace {

class AxesTest : public RenderTest {
 protected:
  const float box_[4] = {10, 10, 300, 220};
  float plot_[4];
  TESK_AXES_LOOK look_ = {};

  void SetUp() override
  {
    RenderTest::SetUp();
    gui_plot_rect(box_, gui_layout_graph, plot_);
    look_.axis_color = 4;
    look_.label_color = 1;
    look_.back_color = 0;
    look_.label_size = 6;
    look_.bw = 2;
    look_.risk = 1;
  }

  static TESK_AXIS axis(float lo, float hi, int ticks, int format, int decimals,
                        const char *title = nullptr)
  {
    TESK_AXIS a = {};
    a.min = lo, a.max = hi, a.ticks = ticks, a.format = format, a.decimals = decimals;
    a.title = title;
    return a;
  }

  static std::string labels(const TESK_AXIS &a, float edge, float extent, float factor,
                            std::vector<float> *pos = nullptr)
  {
    TESK_TICK t[64];
    int n = gui_axis_ticks(&a, edge, extent, factor, t, 64);
    std::string s;
    for (int i = 0; i < n; i++) {
      s += (i ? " " : "") + std::string(t[i].label);
      if (pos) pos->push_back(t[i].pos);
    }
    return s;
  }

  // The middles of the runs of colour `color` along row y, between x0 and x1.
  std::vector<float> runs_along_row(int color, int y, int x0, int x1) const
  {
    std::vector<float> mids;
    for (int x = x0; x <= x1; x++) {
      if (at(x, y) != color) continue;
      int start = x;
      while (x + 1 <= x1 && at(x + 1, y) == color) x++;
      mids.push_back((start + x) / 2.0f);
    }
    return mids;
  }
};

// For a table of x ranges: the labels, and ticks on the pixels where the
// labels say they are, with ink under each.
TEST_F(AxesTest, TicksAndLabelsForRanges)
{
  struct Case {
    float lo, hi;
    int ticks, format, decimals;
    const char *labels;
  } cases[] = {
      {0, 1, 5, 1, 1, "0.0 0.5 1.0"},
      {-1, 1, 5, 1, 1, "-1.0 -0.5 0.0 0.5 1.0"},
      {-350, -50, 4, 1, 0, "-300 -200 -100"},
      {1e-12f, 4e-12f, 4, 2, 0, "1e-12 2e-12 3e-12 4e-12"},
      {0, 3e30f, 4, 2, 0, "0e+00 1e+30 2e+30 3e+30"},
      {5, 5, 10, 1, 1, "5.0"},
      // Too few decimals for the step: as many as keep the labels apart.
      {0, 5, 11, 1, 0, "0.0 0.5 1.0 1.5 2.0 2.5 3.0 3.5 4.0 4.5 5.0"},
      {0, 0.2f, 5, 1, 0, "0.00 0.05 0.10 0.15 0.20"},
      {0, 10, 6, 1, 0, "0 2 4 6 8 10"},
  };
  const float px = plot_[0], py = plot_[1], pw = plot_[2];
  for (const Case &c : cases) {
    TESK_AXIS x = axis(c.lo, c.hi, c.ticks, c.format, c.decimals, "t");
    TESK_AXIS y = axis(0, 10, 5, 1, 0, "y");
    std::vector<float> pos;
    EXPECT_EQ(labels(x, px, pw, 1.0f, &pos), c.labels) << c.lo << " .. " << c.hi;
    page();
    gui_draw_axes_look(&look_, box_, plot_, &x, &y, 1);
    finish();
    // y is 0..10, so the x axis lies on the plot's bottom edge; the ticks
    // hang 5 pixels below it.
    std::vector<float> seen = runs_along_row(4, (int)py - 3, (int)px - 3, (int)(px + pw) + 3);
    ASSERT_EQ(seen.size(), pos.size()) << c.lo << " .. " << c.hi;
    for (size_t i = 0; i < pos.size(); i++) EXPECT_NEAR(seen[i], pos[i], 1.0f) << i;
    for (float p : pos)
      EXPECT_GT(count(1, (int)p - 20, (int)py - 40, (int)p + 20, (int)py - 6), 5)
          << "label ink under " << p;
    EXPECT_GE(look_.tick_size, 1);
    EXPECT_LE(look_.tick_size, 6);
    EXPECT_GE(look_.title_size, 1);
  }
}

// Crowded x labels give way: fewer labels than ticks, none touching.
TEST_F(AxesTest, CrowdedTickLabelsAreSkipped)
{
  const float px = plot_[0], py = plot_[1], pw = plot_[2];
  TESK_AXIS x = axis(0, 9e6f, 10, 1, 0), y = axis(0, 1, 5, 1, 1);
  std::vector<float> pos;
  labels(x, px, pw, 1.0f, &pos);
  ASSERT_EQ(pos.size(), 10u);
  page();
  gui_draw_axes_look(&look_, box_, plot_, &x, &y, 1);
  finish();
  // Columns with label ink under the axis, right of the y labels, grouped
  // where less than four blank columns part them.
  int groups = 0, blank = 4;
  for (int c = (int)px - 4; c < W; c++) {
    bool ink = count(1, c, (int)box_[1], c, (int)py - 6) > 0;
    if (ink && blank >= 4) groups++;
    blank = ink ? 0 : blank + 1;
  }
  EXPECT_GE(groups, 2);
  EXPECT_LT(groups, 10);
}

TEST_F(AxesTest, ZeroLinesAndEmptyRanges)
{
  const float px = plot_[0], py = plot_[1], pw = plot_[2], ph = plot_[3];
  // A range around zero puts the axes through the middle of the plot.
  TESK_AXIS x = axis(-5, 5, 5, 1, 0), y = axis(-2, 2, 5, 1, 0);
  page();
  gui_draw_axes_look(&look_, box_, plot_, &x, &y, 2);
  finish();
  const int zx = (int)(px + pw / 2), zy = (int)(py + ph / 2);
  EXPECT_EQ(at(zx, (int)(py + ph * 0.8f)), 4);
  EXPECT_EQ(at((int)(px + pw * 0.8f), zy - 1), 4);
  // An empty range draws its axis at the minimum edge, and still the frame.
  x = axis(3, 3, 5, 1, 0), y = axis(7, 7, 5, 1, 0);
  page();
  gui_draw_axes_look(&look_, box_, plot_, &x, &y, 2);
  finish();
  EXPECT_EQ(at((int)px, (int)(py + ph / 2)), 4);
  EXPECT_EQ(at((int)(px + pw / 2), (int)py - 1), 4);
  EXPECT_EQ(at(zx, zy), 0);
}

TEST_F(AxesTest, UnitFactorScalesTheYLabels)
{
  TESK_AXIS y = axis(0, 5000, 6, 1, 1, "kWh*1000");
  EXPECT_EQ(labels(y, 0, 100, gui_unit_factor(y.title)), "0.0 1.0 2.0 3.0 4.0 5.0");
  y.title = "kWh/";
  EXPECT_EQ(labels(y, 0, 100, gui_unit_factor(y.title)),
            "0.0 1000.0 2000.0 3000.0 4000.0 5000.0");
}

TEST_F(AxesTest, MeshAndCategoricalSlots)
{
  const float px = plot_[0], py = plot_[1], pw = plot_[2], ph = plot_[3];
  static const char *const regions[] = {"North", "East", "South", "West"};
  TESK_AXIS x = axis(0, 3, 10, 1, 0, nullptr);
  x.categorical = 1, x.labels = regions, x.nlabels = 4;
  TESK_AXIS y = axis(0, 1, 5, 1, 1);
  look_.mesh = 1;
  page();
  gui_draw_axes_look(&look_, box_, plot_, &x, &y, 1);
  finish();
  // Four slots: grid lines on the five slot boundaries, across the plot.
  std::vector<float> seen = runs_along_row(4, (int)(py + ph * 0.3f), (int)px - 3, (int)(px + pw) + 3);
  ASSERT_EQ(seen.size(), 5u);
  for (int j = 0; j <= 4; j++) EXPECT_NEAR(seen[j], px + pw * j / 4, 1.5f) << j;
  // Each slot's label is written under its middle.
  for (int j = 0; j < 4; j++) {
    int mid = (int)(px + pw * (j + 0.5f) / 4);
    EXPECT_GT(count(1, mid - 15, (int)py - 40, mid + 15, (int)py - 6), 5) << regions[j];
  }
}

// Risk along y with threshold 6 on 0..10 (ticks every 2): blue to green
// up to the threshold, green to red above it, red at the top.
TEST_F(AxesTest, RiskBandsRunThroughTheRamp)
{
  const float px = plot_[0], py = plot_[1], pw = plot_[2], ph = plot_[3];
  TESK_AXIS x = axis(0, 1, 5, 1, 1), y = axis(0, 10, 10, 1, 0);
  look_.risk = 3;
  look_.risk_y = 6;
  page();
  gui_draw_axes_look(&look_, box_, plot_, &x, &y, 1);
  finish();
  const int cx = (int)(px + pw / 2);
  int prev = -1;
  for (int v = 0; v < 10; v++) {
    int c = at(cx, (int)(py + ph * (v + 0.5f) / 10));
    if (v < 6) {
      EXPECT_GE(c, 64) << v;
      EXPECT_LE(c, 96) << v;  // the band that reaches the threshold is green
    } else {
      EXPECT_GE(c, 96) << v;
      EXPECT_LE(c, 127) << v;
    }
    EXPECT_GE(c, prev) << v;  // the colours climb the ramp
    prev = c;
  }
  EXPECT_EQ(at(cx, (int)(py + ph) - 1), 127);
}

}  // namespace

// Tick labels and titles stay inside the widget's box however small it
// is: long y labels drop decimals or run into the plot rather than past
// the box's left edge, and a wide x title moves left rather than past the
// right edge.
TEST_F(AxesTest, LabelsAndTitlesStayInsideSmallBoxes)
{
  struct Case {
    float box[4];
    float lo, hi;
    int decimals;
    const char *xtitle;
  } cases[] = {
      {{40, 20, 240, 200}, 0, 1385.2f, 2, "years"},  // ticks up to "1400.00"
      {{60, 30, 140, 60}, 0, 1385.2f, 2, "years"},
      {{60, 30, 140, 60}, 30000, 90000, 0, "Region"},
      {{80, 40, 100, 120}, 0, 600, 2, "Region"},
  };
  for (const Case &c : cases) {
    float plot[4];
    gui_plot_rect(c.box, gui_layout_graph, plot);
    TESK_AXIS x = axis(0, 100, 5, 1, 0, c.xtitle), y = axis(c.lo, c.hi, 7, 1, c.decimals);
    page();
    gui_draw_axes_look(&look_, c.box, plot, &x, &y, 1);
    finish();
    const int X = (int)c.box[0], Y = (int)c.box[1], R = (int)(c.box[0] + c.box[2]);
    const std::string what = std::to_string(c.box[2]) + " x " + std::to_string(c.box[3]);
    EXPECT_EQ(count(1, 0, 0, X + (int)look_.bw - 1, H - 1), 0) << what << ": ink left of the box";
    EXPECT_EQ(count(1, R, 0, W - 1, H - 1), 0) << what << ": ink right of the box";
    EXPECT_GT(count(1, X, Y, (int)plot[0] - 2, H - 1), 0) << what << ": no y labels";
    // The x title sits above the axis line, clear of the tick labels below.
    EXPECT_GT(count(1, (int)(plot[0] + plot[2]) - 40, (int)plot[1] + 1, R - 1,
                    (int)plot[1] + 30),
              0)
        << what << ": no x title above the axis";
  }
}

// The class legend right of a plot keeps its texts inside the widget: in a
// strip too narrow for them at the smallest size they move left into the
// plot's top corner, whole.
TEST_F(AxesTest, LegendTextsStayInsideTheBox)
{
  char heading[] = "Technology";
  char wind[] = "Wind", solar[] = "Solar", geo[] = "Geothermal";
  char *names[] = {wind, solar, geo};
  int selected[] = {1, 1, 1}, colors[] = {2, 3, 4};
  TESK_DIM_TEMPL dim = {};
  dim.label = heading;
  dim.size = 3;
  dim.labels = names;
  dim.selection = selected;
  dim.line_colors = colors;
  dim.some = 1;
  TESK_DIM_TEMPL *dims[] = {&dim};
  TESK_VIEWNODE node = {};
  node.ndims = 1;
  node.dims = dims;
  node.label_color = 1, node.color2 = 0, node.label_size = 6, node.border_width = 2;
  node.fitted_size[0] = 6;
  for (float width : {300.0f, 280.0f, 240.0f}) {
    const float box[4] = {10, 10, width, 220};  // strips of 31 down to 24 pixels
    float plot[4];
    gui_plot_rect(box, gui_layout_graph, plot);
    page();
    gui_draw_legend(&node, -1, box, plot);
    finish();
    const int right = (int)(box[0] + box[2]) - 3;  // the box's inner edge
    EXPECT_EQ(count(1, right, 0, W - 1, H - 1), 0) << width << ": text past the box";
    EXPECT_GT(count(1, (int)plot[0], (int)(plot[1] + plot[3]) - 40, right, H - 1), 20)
        << width << ": no legend";
  }
}

// A bar chart's x title too wide for the strip right of its plot keeps out
// of the plot, where the bars drawn after the axes would hide its first
// letters, and stays whole inside the box.
TEST_F(AxesTest, WideXTitleKeepsOutOfTheBars)
{
  static const char *const regions[] = {"North", "East", "South", "West"};
  const float box[4] = {40, 20, 220, 200};
  float plot[4];
  gui_plot_rect(box, gui_layout_graph, plot);
  const float px = plot[0], py = plot[1], pw = plot[2], ph = plot[3];
  TESK_AXIS x = axis(0, 3, 10, 1, 0, "Population of the region");
  x.categorical = 1, x.labels = regions, x.nlabels = 4;
  TESK_AXIS y = axis(0, 2000, 5, 1, 0, "beds");
  page();
  gui_draw_axes_look(&look_, box, plot, &x, &y, 1);
  finish();
  const int R = (int)(box[0] + box[2]);
  // No text inside the plot, beyond its axis lines.
  EXPECT_EQ(count(1, (int)px + 3, (int)py + 3, (int)(px + pw) - 1, (int)(py + ph) - 1), 0);
  // The title stands above the plot's right half, inside the box.
  EXPECT_GT(count(1, (int)(px + pw / 2), (int)(py + ph) + 1, R - 1, (int)(box[1] + box[3])), 20);
  EXPECT_EQ(count(1, R, 0, W - 1, H - 1), 0);
}

// Large whole values too wide for a narrow graph's margin even at the
// smallest size are written in thousands ("140k") and keep clear of the
// axis line; values that are not whole thousands keep every digit.
TEST_F(AxesTest, LargeYLabelsKeepAGapToTheAxis)
{
  const float box[4] = {20, 20, 200, 200};
  float plot[4];
  gui_plot_rect(box, gui_layout_graph, plot);
  const float px = plot[0], py = plot[1], ph = plot[3];
  TESK_AXIS x = axis(0, 100, 5, 1, 0, "days"), y = axis(0, 140000, 7, 1, 0);
  page();
  gui_draw_axes_look(&look_, box, plot, &x, &y, 1);
  finish();
  EXPECT_GT(count(1, (int)box[0], (int)py, (int)px - 4, (int)(py + ph)), 20) << "no y labels";
  EXPECT_EQ(count(1, (int)px - 3, (int)py + 3, (int)px + 30, (int)(py + ph)), 0)
      << "y labels touch the axis";
}

// No pixel of a tick label lies within one unit of its tick (ticks are 5
// long, in the axis colour; labels in the label colour), for narrow and
// wide numbers alike.
TEST_F(AxesTest, TickLabelsKeepClearOfTheirTicks)
{
  const struct {
    float lo, hi;
    int decimals;
  } cases[] = {{0, 1, 2}, {0, 1400, 0}, {-50, 50, 1}, {0, 140000, 0}};
  for (const auto &c : cases) {
    float plot[4];
    gui_plot_rect(box_, gui_layout_graph, plot);
    const int px = (int)plot[0], py = (int)plot[1], pw = (int)plot[2], ph = (int)plot[3];
    TESK_AXIS x = axis(c.lo, c.hi, 5, 1, c.decimals, "years"), y = axis(c.lo, c.hi, 6, 1, c.decimals);
    page();
    gui_draw_axes_look(&look_, box_, plot, &x, &y, 1);
    finish();
    SCOPED_TRACE(c.hi);
    EXPECT_GT(count(1, (int)box_[0], py, px - 7, py + ph), 20) << "no y labels";
    EXPECT_EQ(count(1, px - 6, py - 2, px, py + ph), 0) << "y labels touch their ticks";
    EXPECT_GT(count(1, px, (int)box_[1], px + pw, py - 7), 20) << "no x labels";
    EXPECT_EQ(count(1, px - 2, py - 6, px + pw, py), 0) << "x labels touch their ticks";
  }
}
