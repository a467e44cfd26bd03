// Charts and valuators on the sample model, drawn offscreen and read back
// pixel by pixel; their pointer rules driven by toolkit events, which
// write the model's inputs, after which the model reruns.
#include "render_fixture.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"
#include "time_control.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

float g_width = RenderTest::W, g_height = RenderTest::H;

void display_size(TESK_DISPLAY *, float *w, float *h)
{
  *w = g_width;
  *h = g_height;
}

G_UI_object g_area = nullptr;
TESK_SCREEN *g_pane = nullptr;

int bgn_page(int kind) { return G_UI_bgn_page(kind); }
void end_page() { G_UI_end_page(); }
void redraw_all()
{
  if (!g_pane || !G_UI_bgn_page(0)) return;
  gui_draw_pane(g_pane);
  G_UI_end_page();
}

// What the view window's use-mode dispatch does with a pointer event: the
// instance under the press gets the press, its drag and its release; a
// widget that reports changed data has written them, and the model reruns.
TESK_INSTANCE *g_grabbed = nullptr;

void use_event(TESK_INSTANCE *instance, float x, float y, int event)
{
  if (event == TESK_EV_PRESS) g_grabbed = instance;
  TESK_INSTANCE *to = g_grabbed;
  if (event == TESK_EV_RELEASE) g_grabbed = nullptr;
  if (to && gui_send_event(to, event, x, y) == 1) {
    gui_select_pane_dataset(g_pane);
    gui_run_model();
    redraw_all();
  }
}

void on_area(G_UI_object area, void *)
{
  int event = 0;
  switch (G_UI_get_reason(area)) {
  case G_UI_REASON_BUTTON_PRESS: event = TESK_EV_PRESS; break;
  case G_UI_REASON_DRAG: event = TESK_EV_DRAG; break;
  case G_UI_REASON_BUTTON_RELEASE: event = TESK_EV_RELEASE; break;
  default: return;
  }
  const float x = G_UI_get_draw_area_xpos(area) / g_width;
  const float y = G_UI_get_draw_area_ypos(area) / g_height;
  use_event(gui_hit_instance(x, y, g_pane), x, y, event);
}

class Charts : public RenderTest {
 protected:
  static void SetUpTestSuite()
  {
    render_test_colors();
    gui_viewmodel_init();
    gui_create_time_control();
    const std::string path = std::string(std::getenv("TESK_BUILD_DIR")) + "/models/trial1.mdl";
    ASSERT_EQ(gui_load_model(path.c_str(), 1), 1) << gui_model_load_error();
  }
  static void TearDownTestSuite() { gui_unload_model(); }

  void SetUp() override
  {
    RenderTest::SetUp();
    TESK_VIEWMODEL_HOOKS *vh = gui_viewmodel_hooks();
    vh->display_size = display_size;
    vh->bgn_page = bgn_page;
    vh->end_page = end_page;
    gui_viewer_hooks()->redraw_all = redraw_all;
    // Every test starts from the model's own inputs and a fresh run.
    gui_model_slots()->MS_init();
    ASSERT_EQ(gui_run_model(), 1);
    view_ = gui_new_view("Charts");
    gui_make_root_container(view_, "Charts");
    pane_ = g_pane = gui_new_pane(2);
    ASSERT_EQ(gui_open_view(view_, pane_), 1);
    gui_set_creation_view(view_, pane_);
    g_area = area_;
    g_width = W, g_height = H;
    G_UI_set_callback(area_, on_area, nullptr);
  }
  void TearDown() override
  {
    RenderTest::TearDown();
    G_UI_set_callback(area_, nullptr, nullptr);
    gui_set_creation_view(nullptr, nullptr);
    gui_free_pane_tree(pane_);
    g_pane = nullptr;
    gui_free_all_views();
    *gui_viewmodel_hooks() = TESK_VIEWMODEL_HOOKS{};
    gui_render_init();
  }

  // A widget of a model variable with the model's templates and a range of
  // its own from lo to hi with `decimals`.
  TESK_VIEWNODE *widget(const char *name, int type, int subtype, float lo, float hi,
                        int decimals = 2, const float *box = nullptr)
  {
    static const float whole[4] = {0.05f, 0.05f, 0.9f, 0.85f};
    if (!box) box = whole;
    const int var = gui_var_id(name);
    int nd = 0, *doms = nullptr;
    gui_model_slots()->MS_get_var_domains(var, &nd, &doms);
    TESK_VIEWNODE *n = gui_create_widget(nd > 0 ? TESK_CLASS_DOMAIN_VAR : TESK_CLASS_VARIABLE,
                                         type, 1, box[0], box[1], box[2], box[3], name);
    EXPECT_NE(n, nullptr);
    if (!n) return nullptr;
    gui_change_item_subtype(n, subtype);
    gui_domains_from_model(n);
    gui_dims_from_model(n);
    for (int d = 0; d < n->ndims; d++) gui_set_dim_selected(n->dims[d], -1, 1);
    if (n->ndims > 0) n->seldims[0] = 1;
    std::string range = std::string(name) + "_test";
    gui_set_range(n, gui_new_range_templ(range.c_str(), lo, hi, decimals, TESK_FORMAT_DECIMAL));
    return n;
  }

  void draw()
  {
    page();
    gui_draw_pane(pane_);
    finish();
  }

  // The node's content area and the graph plot inside it.
  void content(const TESK_VIEWNODE *n, float c[4]) const
  {
    gui_node_pixel_box(n, pane_, &c[0], &c[1], &c[2], &c[3]);
    gui_label_layout(&c[0], &c[1], &c[2], &c[3], n);
  }

  // Values of a variable's elements at time t in the current dataset.
  static std::vector<double> stored(const char *name, double t)
  {
    const int var = gui_var_id(name);
    int ntime = 0, nelem = 0;
    double *times = nullptr;
    void *values = nullptr;
    std::vector<double> out;
    if (!gui_model_slots()->MS_get_var_sel_data(var, t, t, nullptr, &ntime, &nelem, &times, &values))
      return out;
    const int type = gui_model_slots()->MS_get_var_type(var);
    for (int i = 0; i < nelem; i++) out.push_back(gui_element_value(values, type, i));
    return out;
  }

  // Writes values into an input through a widget's edited copy.
  static void set_input(TESK_VIEWNODE *n, const std::vector<double> &values)
  {
    ASSERT_EQ(gui_start_edit(n, nullptr), 1);
    const int type = gui_model_slots()->MS_get_var_type(gui_var_id(n->name));
    for (size_t i = 0; i < values.size(); i++)
      gui_set_data_value(n, type, GUI_TARGET_EDIT, (long)i, values[i]);
    ASSERT_EQ(gui_write_back(n, nullptr), 1);
  }

  // The height in pixels of the run of colour `color` in column x, from
  // row y0 upwards.
  int run_height(int color, int x, int y0) const
  {
    int y = y0;
    while (y < H && at(x, y) != color) y++;
    int h = 0;
    while (y + h < H && at(x, y + h) == color) h++;
    return h;
  }

  // Checks every bar of a one-dimensional chart against its value.
  void expect_bars(TESK_VIEWNODE *n, const std::vector<double> &values)
  {
    float c[4], plot[4];
    content(n, c);
    gui_plot_rect(c, gui_layout_graph, plot);
    const int nb = (int)values.size();
    for (int j = 0; j < nb; j++) {
      const int x = (int)(plot[0] + (j + 0.5f) * plot[2] / nb);
      const float expected = (float)(values[(size_t)j] / (n->range->max - n->range->min)) * plot[3];
      // The bar's face lies inside its 1-pixel outline.
      EXPECT_NEAR(run_height(n->dims[0]->line_colors[j], x, (int)plot[1]) + 2, expected, 2.0)
          << "bar " << j;
    }
  }

  TESK_VIEW *view_ = nullptr;
  TESK_SCREEN *pane_ = nullptr;
};

TEST_F(Charts, BarHeightsMatchTheirValuesOnTheAxis)
{
  TESK_VIEWNODE *n = widget("main.TechLearn", TESK_TYPE_BAR_CHART, 1, 0, 0.5f);
  ASSERT_NE(n, nullptr);
  set_input(n, {0.05, 0.1, 0.2, 0.3, 0.45});
  draw();
  shot("bars");
  expect_bars(n, {0.05, 0.1, 0.2, 0.3, 0.45});
  // A range from -5 starts the bars at the zero line, one from 5 at the
  // bottom of the plot.
  float c[4], plot[4];
  content(n, c);
  gui_plot_rect(c, gui_layout_graph, plot);
  const int x0 = (int)(plot[0] + 0.5f * plot[2] / 5);
  gui_set_range_limits(n->range, -0.5f, 0.5f);
  draw();
  int y = (int)plot[1];
  while (y < H && at(x0, y) != n->dims[0]->line_colors[0]) y++;
  EXPECT_NEAR(y, plot[1] + 0.5f * plot[3], 2.5);
}

TEST_F(Charts, BarHeightsAtTheDisplayTimeEqualTheStoredValues)
{
  TESK_VIEWNODE *n = widget("main.TechShare", TESK_TYPE_BAR_CHART, 1, 0, 1);
  ASSERT_NE(n, nullptr);
  gui_viewer_hooks()->set_display_time(37, 1);
  ASSERT_DOUBLE_EQ(gui_viewer_hooks()->get_display_time(), 37);
  draw();
  shot("bars_t37");
  // The label names the time shown.
  char label[128];
  gui_label_text(gui_lookup_instance(n, pane_), pane_, label, sizeof label);
  EXPECT_STREQ(label, "TechShare - t = 37");
  const std::vector<double> at37 = stored("main.TechShare", 37);
  ASSERT_EQ(at37.size(), 5u);
  expect_bars(n, at37);
  // Another time shows other heights.
  gui_viewer_hooks()->set_display_time(80, 1);
  draw();
  const std::vector<double> at80 = stored("main.TechShare", 80);
  ASSERT_NE(at37, at80);
  expect_bars(n, at80);
}

// A variable of two dimensions: per class of the first, one bar per class
// of the second, side by side left to right, or stacked to their sum; the
// bars take the second dimension's colours.
TEST_F(Charts, BarsOfTwoDimensionsStandSideBySideOrStack)
{
  for (int style : {1, 2}) {
    const double hi = style == 1 ? 100 : 300;
    TESK_VIEWNODE *n = widget("main.TechRegion", TESK_TYPE_BAR_CHART, style, 0, (float)hi, 0);
    ASSERT_NE(n, nullptr);
    gui_viewer_hooks()->set_display_time(50, 1);
    draw();
    shot(style == 1 ? "bars_side_by_side" : "bars_stacked");
    const std::vector<double> v = stored("main.TechRegion", 50);  // [5][4], row-major
    ASSERT_EQ(v.size(), 20u);
    float c[4], plot[4];
    content(n, c);
    gui_plot_rect(c, gui_layout_graph, plot);
    const float slot = plot[2] / 5;
    for (int j = 0; j < 5; j++) {
      double sum = 0;
      for (int r = 0; r < 4; r++) {
        sum += v[(size_t)(j * 4 + r)];
        if (style != 1) continue;
        const int x = (int)(plot[0] + j * slot + (r + 0.5f) * slot / 4);
        const float expected = (float)(v[(size_t)(j * 4 + r)] / hi) * plot[3];
        EXPECT_NEAR(run_height(n->dims[1]->line_colors[r], x, (int)plot[1]) + 2, expected, 2.0)
            << "class " << j << " region " << r;
      }
      if (style != 2) continue;
      // The stack ends where the plot's back colour starts again.
      const int x = (int)(plot[0] + (j + 0.5f) * slot);
      int y = (int)plot[1] + 1;
      while (y < plot[1] + plot[3] && at(x, y) != n->color2) y++;
      ASSERT_LT(sum, hi);
      EXPECT_NEAR(y - plot[1], sum / hi * plot[3], 3.0) << "class " << j;
    }
    gui_throw_vn2trash(n, view_);
  }
}

// With the scenarios shown as bars of their own a two-dimensional variable
// has three dimensions: its bars are hatched in a region's and the
// scenario's colours, outlined in black.
TEST_F(Charts, BarsOfThreeDimensionsAreHatchedInTheirColours)
{
  TESK_VIEWNODE *n = widget("main.TechRegion", TESK_TYPE_BAR_CHART, 1, 0, 100, 0);
  ASSERT_NE(n, nullptr);
  TESK_DIM_TEMPL *scen = gui_new_dim_templ("Scenario_Charts_test", 1, TESK_DIM_NOMINAL);
  gui_add_dim_templ(nullptr, scen);
  scen->scenario = 1;
  gui_set_dim_selected(scen, 0, 1);
  gui_dim_templ_change_color(scen, 0, 7);
  gui_set_ndims(n, 3);
  gui_link_dim_node(n, scen, 2);
  for (int c = 1; c < 5; c++) gui_set_dim_selected(n->dims[0], c, 0);  // one class: wide bars
  gui_viewer_hooks()->set_display_time(50, 1);
  draw();
  shot("bars_hatched");
  const std::vector<double> v = stored("main.TechRegion", 50);
  float c[4], plot[4];
  content(n, c);
  gui_plot_rect(c, gui_layout_graph, plot);
  for (int r = 0; r < 4; r++) {
    const float w = plot[2] / 4;
    const int x0 = (int)(plot[0] + r * w) + 4, x1 = (int)(plot[0] + (r + 1) * w) - 4;
    const int y1 = (int)(plot[1] + v[(size_t)r] / 100 * plot[3]) - 4;
    ASSERT_GT(y1, (int)plot[1] + 8) << "region " << r;
    const int inside = (x1 - x0 + 1) * (y1 - (int)plot[1] - 4 + 1);
    const int own = count(n->dims[1]->line_colors[r], x0, (int)plot[1] + 4, x1, y1);
    const int scenario = count(7, x0, (int)plot[1] + 4, x1, y1);
    EXPECT_GT(own, inside / 4) << "region " << r;
    EXPECT_GT(scenario, inside / 4) << "region " << r;
    EXPECT_EQ(own + scenario, inside) << "region " << r;
    // The outline along the bar's top.
    EXPECT_EQ(at((int)(plot[0] + (r + 0.5f) * w), (int)(plot[1] + v[(size_t)r] / 100 * plot[3]) - 1), 1);
  }
}

TEST_F(Charts, PieSectorsFollowTheShares)
{
  TESK_VIEWNODE *n = widget("main.TechLearn", TESK_TYPE_PIE_CHART, 1, 0, 1);
  ASSERT_NE(n, nullptr);
  gui_set_dim_selected(n->dims[0], 3, 0);
  gui_set_dim_selected(n->dims[0], 4, 0);
  set_input(n, {1, -1, 2});  // 25 %, 25 % and 50 %
  // With a legend, every class shows its sector's colour in a swatch right
  // of the disc.
  draw();
  shot("pie_with_legend");
  {
    float c[4];
    content(n, c);
    for (int cls : {0, 1, 2})
      EXPECT_GT(count(n->dims[0]->line_colors[cls], (int)(c[0] + 0.75f * c[2]), (int)c[1], (int)(c[0] + c[2]) - 2,
                      (int)(c[1] + c[3]) - 2),
                20)
          << "no swatch of class " << cls;
  }
  // The sectors' geometry, without the legend.
  gui_set_legends(0);
  draw();
  gui_set_legends(1);
  shot("pie");
  float c[4], plot[4];
  content(n, c);
  gui_plot_rect(c, gui_layout_graph, plot);
  const float cx = plot[0] + 1 + (plot[2] - 2) / 2, cy = plot[1] + 1 + (plot[3] - 2) / 2;
  const float d = std::min(plot[2], plot[3]) - 2, r = 0.5f * (d / 2 - 0.075f * d / 2);
  // Sector k runs from `from` to `to` degrees counter-clockwise from the x axis.
  const struct {
    int cls;
    double from, to;
  } sectors[] = {{0, 0, 90}, {1, 90, 180}, {2, 180, 360}};
  for (const auto &s : sectors)
    for (double a : {s.from + 6, (s.from + s.to) / 2, s.to - 6}) {
      const int x = (int)std::lround(cx + r * std::cos(a * M_PI / 180));
      const int y = (int)std::lround(cy + r * std::sin(a * M_PI / 180));
      EXPECT_EQ(at(x, y), n->dims[0]->line_colors[s.cls]) << "class " << s.cls << " at " << a;
    }
}

// A small sector at the disc's right edge has its percentage beside the
// disc, past the plot, in full; with a narrow strip the legend moves into
// the plot's corner rather than being cut at the widget's edge.
TEST_F(Charts, PieLabelsAndLegendShowInFull)
{
  static const float narrow[4] = {0.3f, 0.05f, 0.35f, 0.85f};  // the disc spans the plot
  TESK_VIEWNODE *n = widget("main.TechLearn", TESK_TYPE_PIE_CHART, 1, 0, 1, 2, narrow);
  ASSERT_NE(n, nullptr);
  gui_set_dim_selected(n->dims[0], 3, 0);
  gui_set_dim_selected(n->dims[0], 4, 0);
  set_input(n, {1, 18, 1});  // 5 %, 90 % and 5 %: labels at 9 and 351 degrees
  float c[4], plot[4];
  content(n, c);
  gui_plot_rect(c, gui_layout_graph, plot);
  const int right = (int)(plot[0] + plot[2]) + 1, top = (int)(plot[1] + plot[3]);
  gui_set_legends(0);
  draw();
  gui_set_legends(1);
  shot("pie_labels");
  EXPECT_GT(count(n->label_color, right, (int)plot[1], (int)(c[0] + c[2]) - 1, top), 10)
      << "the labels beside the disc are cut at the plot";
  draw();
  shot("pie_legend");
  float b[4];
  gui_node_pixel_box(n, pane_, &b[0], &b[1], &b[2], &b[3]);
  EXPECT_EQ(count(n->label_color, (int)(b[0] + b[2]) + 1, (int)b[1], W - 8, (int)(b[1] + b[3])), 0)
      << "text past the widget's right edge";
}

// A plain slider has no field: its label says its value.
TEST_F(Charts, APlainSlidersLabelSaysItsValue)
{
  TESK_VIEWNODE *n = widget("main.LearnRate", TESK_TYPE_SLIDER, 1, 0, 1);
  ASSERT_NE(n, nullptr);
  gui_change_item_label(n, "Learning rate");
  set_input(n, {0.25});
  char label[128];
  gui_label_text(gui_lookup_instance(n, pane_), pane_, label, sizeof label);
  EXPECT_STREQ(label, "Learning rate: 0.25");
}

TEST_F(Charts, ASlidersKnobSitsAtItsValue)
{
  for (int style : {1, 2}) {
    for (double v : {0.1, 0.5, 0.9}) {
      TESK_VIEWNODE *n = widget("main.LearnRate", TESK_TYPE_SLIDER, style, 0, 1);
      ASSERT_NE(n, nullptr);
      set_input(n, {v});
      page();
      gui_draw_pane(pane_);
      float c[4];
      content(n, c);  // with the page open: a slider's label band is measured
      finish();
      shot(style == 1 ? "slider_vertical" : "slider_horizontal");
      const bool vertical = style == 1;
      // The knob is what differs from the trough's face along its middle
      // line (inside the trough's bevel).
      std::vector<int> hits;
      const int across = (int)(vertical ? c[0] + c[2] / 2 : c[1] + c[3] / 2);
      const int len = (int)(vertical ? c[3] : c[2]);
      for (int k = 6; k < len - 6; k++) {
        const int p = (int)(vertical ? c[1] : c[0]) + k;
        if ((vertical ? at(across, p) : at(p, across)) != n->color1) hits.push_back(p);
      }
      ASSERT_FALSE(hits.empty()) << "style " << style << " value " << v;
      const float start = vertical ? c[1] : c[0], inner = len - 6;
      const float knob = inner * 0.08f;
      const float expected = start + 3 + (float)v * (inner - knob) + knob / 2;
      EXPECT_NEAR((hits.front() + hits.back()) / 2.0, expected, 2.0) << "style " << style << " value " << v;
      gui_throw_vn2trash(n, view_);
    }
  }
}

// A pointer drag through toolkit events: press on the knob, drag to each
// point, release at the last one.
void drag(G_UI_object area, int x0, int y0, const std::vector<std::pair<int, int>> &path)
{
  pk_probe_mouse(area, 0, 1, 0, x0, y0);
  for (const auto &p : path) pk_probe_mouse(area, 1, 1, 0, p.first, p.second);
  pk_probe_mouse(area, 2, 1, 0, path.back().first, path.back().second);
}

TEST_F(Charts, DraggingASliderSetsTheInputWithinItsRangeAndReruns)
{
  TESK_VIEWNODE *n = widget("main.LearnRate", TESK_TYPE_SLIDER, 2, 0, 0.5f, 1);
  ASSERT_NE(n, nullptr);
  draw();
  const double learn_before = stored("main.LearnExp", 0).at(0);
  float c[4];
  page();
  content(n, c);
  finish();
  const int y = (int)(c[1] + c[3] / 2);
  const float inner = c[2] - 6;
  const double before = stored("main.LearnRate", 0).at(0);
  const int knob_x = (int)(c[0] + 3 + gui_value_fraction(n, before) * 0.92f * inner + 0.04f * inner);
  // 28.57 % of the way: the stored value has the one decimal shown.
  const int x_2857 = (int)std::lround(c[0] + 3 + 0.04f * inner + 0.2857f * 0.92f * inner);
  drag(area_, knob_x, y, {{knob_x + 10, y}, {x_2857, y}});
  double v = stored("main.LearnRate", 0).at(0);
  EXPECT_NEAR(v, 0.1, 1e-6);  // 0.2857 x 0.5 = 0.143, shown and stored as 0.1
  EXPECT_NE(stored("main.LearnExp", 0).at(0), learn_before);  // the rerun's result
  // Dragged far beyond the widget and even the area: the range's maximum.
  drag(area_, x_2857, y, {{W - 1, y}, {W + 200, H + 100}});
  EXPECT_DOUBLE_EQ(stored("main.LearnRate", 0).at(0), 0.5);
  drag(area_, W - 30, y, {{-300, y}});
  EXPECT_DOUBLE_EQ(stored("main.LearnRate", 0).at(0), 0.0);
  // The edited copy went with the release.
  EXPECT_EQ(n->data.edit, nullptr);
}

// Bars are edited by dragging: the bar under the pointer takes the value
// at the pointer's height; a stacked chart refuses with its message.
TEST_F(Charts, DraggingOverABarChartEditsTheBarUnderThePointer)
{
  TESK_VIEWNODE *n = widget("main.TechLearn", TESK_TYPE_BAR_CHART, 1, 0, 1);
  ASSERT_NE(n, nullptr);
  gui_set_dim_selected(n->dims[0], 4, 0);  // four classes
  const std::vector<double> before = stored("main.TechLearn", 0);
  draw();
  float c[4], plot[4];
  content(n, c);
  gui_plot_rect(c, gui_layout_graph, plot);
  auto px = [&](float f) { return (int)std::lround(plot[0] + f * plot[2]); };
  auto py = [&](float f) { return (int)std::lround(plot[1] + f * plot[3]); };
  drag(area_, px(0.6f), py(0.5f), {{px(0.6f), py(0.6f)}, {px(0.62f), py(0.7f)}});
  std::vector<double> after = stored("main.TechLearn", 0);
  EXPECT_NEAR(after.at(2), 0.70, 0.011);  // the third class, to two decimals
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(after.at((size_t)i), before.at((size_t)i)) << i;
  // Dragged above the plot: the range's maximum.
  drag(area_, px(0.1f), py(0.5f), {{px(0.1f), py(3.0f)}});
  EXPECT_DOUBLE_EQ(stored("main.TechLearn", 0).at(0), 1.0);

  static std::vector<std::string> said;
  gui_viewmodel_hooks()->show_error = [](const char *a, const char *, const char *) { said.push_back(a); };
  gui_change_item_subtype(n, 2);
  draw();
  drag(area_, px(0.9f), py(0.5f), {{px(0.9f), py(0.2f)}});
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Can not handle editing stacked charts.");
  EXPECT_EQ(stored("main.TechLearn", 0).at(3), before.at(3));
}

TEST_F(Charts, PressingAPushButtonFlipsABooleanAndReruns)
{
  TESK_VIEWNODE *n = widget("main.SubsidyOn", TESK_TYPE_BUTTON, 1, 0, 1, 0);
  ASSERT_NE(n, nullptr);
  gui_change_item_color2(n, 3);  // the face of a button that is off
  draw();
  const double on = stored("main.SubsidyOn", 0).at(0);
  const double tmax = 50;
  const double cost = stored("main.SubsidyCost", tmax).at(0);
  float c[4];
  content(n, c);
  const int x = (int)(c[0] + c[2] / 2), y = (int)(c[1] + 0.5f * c[3]);
  const int face_x = (int)(c[0] + c[2] / 5);
  EXPECT_EQ(at(face_x, y), on != 0 ? n->line_color : 3);
  drag(area_, x, y, {{x, y}});
  EXPECT_EQ(stored("main.SubsidyOn", 0).at(0), on != 0 ? 0 : 1);
  EXPECT_GT(std::fabs(stored("main.SubsidyCost", tmax).at(0) - cost), 0.1 * cost);
  draw();
  shot("button");
  EXPECT_EQ(at(face_x, y), on != 0 ? 3 : n->line_color);
  drag(area_, x, y, {{x, y}});
  EXPECT_EQ(stored("main.SubsidyOn", 0).at(0), on);
  // The model's noise makes reruns differ a little.
  EXPECT_NEAR(stored("main.SubsidyCost", tmax).at(0), cost, 1e-3 * cost);
}

// A button that is on looks lit in its line colour, one that is off shows
// the back colour, in every style: the sample's "Learning on" (grey back,
// red line colour) was empty at 1 and red at 0.
TEST_F(Charts, AButtonThatIsOnLooksOn)
{
  for (int style : {1, 2, 3}) {
    SCOPED_TRACE(style);
    TESK_VIEWNODE *n = widget("main.UseLearning", TESK_TYPE_BUTTON, style, 0, 1, 0);
    ASSERT_NE(n, nullptr);
    gui_change_item_color2(n, 9);
    gui_change_item_line_color(n, 2);
    float c[4];
    content(n, c);
    // The middle of the indicator (toggle, radio) or a point of the face
    // (push) left of the text.
    const int ix = (int)(c[0] + 0.2f * c[2]), iy = (int)(c[1] + 0.1f * c[3] + 0.45f * c[3]);
    for (int value : {1, 0}) {
      set_input(n, {(double)value});
      draw();
      shot(("button_" + std::to_string(style) + "_" + std::to_string(value)).c_str());
      EXPECT_EQ(at(ix, iy), value ? 2 : 9) << "value " << value;
    }
    gui_throw_vn2trash(n, view_);
  }
}

TEST_F(Charts, DraggingADialFollowsTheAngleAroundItsCentre)
{
  TESK_VIEWNODE *n = widget("main.LearnRate", TESK_TYPE_DIAL, 1, 0, 0.5f, 2);
  ASSERT_NE(n, nullptr);
  draw();
  float c[4];
  content(n, c);
  const int cx = (int)(c[0] + c[2] / 2), cy = (int)(c[1] + c[3] / 2);
  const int r = (int)(0.4f * std::min(c[2], c[3]));
  // Straight up is the middle of the range, lower left its minimum, lower
  // right its maximum; the gap below the centre and points beyond the
  // ends stay at the ends.
  const struct {
    int dx, dy;
    double value;
  } cases[] = {{0, r, 0.25}, {-r, -r, 0.0}, {r, -r, 0.5}, {-r, -2 * r, 0.0}, {r, -3 * r, 0.5},
               {r, 0, 0.42}};
  for (const auto &k : cases) {
    drag(area_, cx, cy + r / 2, {{cx + k.dx / 2, cy + k.dy / 2}, {cx + k.dx, cy + k.dy}});
    EXPECT_NEAR(stored("main.LearnRate", 0).at(0), k.value, 0.011) << k.dx << " " << k.dy;
  }
}

// A dial draws no more ticks than an axis would: a count far beyond it
// (as a damaged view file gives) draws what the largest count draws, at once.
TEST_F(Charts, ADialHoldsItsTicksToWhatCanBeDrawn)
{
  TESK_VIEWNODE *n = widget("main.LearnRate", TESK_TYPE_DIAL, 1, 0, 0.5f, 2);
  ASSERT_NE(n, nullptr);
  float c[4];
  content(n, c);
  auto pixels = [&](int ticks) {
    n->range->nticks = ticks;  // as the record holds it, past its setter
    draw();
    std::vector<int> v;
    for (int y = (int)c[1]; y < (int)(c[1] + c[3]); y++)
      for (int x = (int)c[0]; x < (int)(c[0] + c[2]); x++) v.push_back(at(x, y));
    return v;
  };
  const std::vector<int> most = pixels(TESK_MAX_TICKS);
  EXPECT_EQ(pixels(2147483647), most);
  EXPECT_NE(pixels(10), most);
  gui_set_range_nticks(n->range, 2147483647);
  EXPECT_EQ(n->range->nticks, TESK_MAX_TICKS);
  gui_set_range_ndec(n->range, 2147483647);
  EXPECT_EQ(n->range->ndec, TESK_MAX_DECIMALS);
}

TEST_F(Charts, ATextWidgetTakesTheChosenInteger)
{
  TESK_VIEWNODE *n = widget("main.StartYear", TESK_TYPE_TEXT, 1, 1990, 2030, 0);
  ASSERT_NE(n, nullptr);
  static std::vector<std::string> offered;
  TESK_RENDER_HOOKS hooks = *gui_render_hooks();
  hooks.choose = [](const char *title, const char *const *items, int count) {
    offered.assign(items, items + count);
    offered.insert(offered.begin(), title);
    return 15;
  };
  gui_set_render_hooks(&hooks);
  draw();
  float c[4];
  content(n, c);
  drag(area_, (int)(c[0] + c[2] / 2), (int)(c[1] + c[3] / 2), {{(int)(c[0] + c[2] / 2), (int)(c[1] + c[3] / 2)}});
  hooks.choose = nullptr;
  gui_set_render_hooks(&hooks);
  ASSERT_EQ(offered.size(), 42u);
  EXPECT_EQ(offered[0], "Choice");
  EXPECT_EQ(offered[1], "1990");
  EXPECT_EQ(offered[41], "2030");
  EXPECT_EQ(stored("main.StartYear", 0).at(0), 2005);
}

TEST_F(Charts, PopupsOfferWhatAppliesAndActOnTheChoice)
{
  TESK_VIEWNODE *slider = widget("main.LearnRate", TESK_TYPE_SLIDER, 2, 0, 1);
  static const float half[4] = {0.1f, 0.1f, 0.3f, 0.3f};
  TESK_VIEWNODE *button = widget("main.SubsidyOn", TESK_TYPE_BUTTON, 1, 0, 1, 0, half);
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(button, nullptr);
  static std::vector<std::string> offered;
  static std::string answer;
  TESK_RENDER_HOOKS hooks = *gui_render_hooks();
  hooks.choose = [](const char *title, const char *const *items, int count) {
    offered.assign(1, title);
    int chosen = -1;
    for (int i = 0; i < count; i++) {
      offered.push_back(items[i] ? items[i] : "-");
      if (items[i] && answer == items[i]) chosen = i;
    }
    return chosen;
  };
  gui_set_render_hooks(&hooks);
  auto popup = [&](TESK_VIEWNODE *n, const char *choose) {
    answer = choose;
    gui_send_event(gui_lookup_instance(n, pane_), TESK_EV_POPUP, 0.5f, 0.5f);
    std::string all;
    for (const std::string &o : offered) all += (all.empty() ? "" : "|") + o;
    return all;
  };
  EXPECT_EQ(popup(button, ""), "Button|Close|Zoom in|Reset");
  EXPECT_EQ(popup(slider, "Set reference"),
            "Slider|Close|Zoom in|-|Reset|Load...|Save...|-|Set reference|Unset reference");
  EXPECT_GT(slider->ref_count, 0);
  popup(slider, "Unset reference");
  EXPECT_EQ(slider->ref_count, 0);
  popup(slider, "Close");
  EXPECT_EQ(gui_lookup_instance(slider, pane_)->open, 0);
  EXPECT_EQ(popup(slider, "Zoom in"),
            "Slider|Open|Zoom in|-|Reset|Load...|Save...|-|Set reference|Unset reference");
  EXPECT_EQ(pane_->root, slider);
  EXPECT_EQ(popup(slider, ""), "Slider|Close|Zoom out|-|Reset|Load...|Save...|-|Set reference|Unset reference");
  hooks.choose = nullptr;
  gui_set_render_hooks(&hooks);
}

// Every kind side by side in a larger area, as a user sees them; each
// draws its own content (written to $TESK_RENDER_SHOTS as gallery.png).
TEST_F(Charts, EveryKindDrawsInsideItsFrame)
{
  static G_UI_object big = nullptr;
  if (!big) {
    big = G_UI_bgn_draw_area(900, 600);
    G_UI_end_draw_area();
  }
  area_ = big;
  g_width = 900, g_height = 600;
  G_UI_set_draw_area(area_);
  G_UI_enable_backup();
  struct Kind {
    const char *name;
    int type, subtype;
    float lo, hi;
    int decimals;
    float box[4];
  } kinds[] = {
      {"main.TechShare", TESK_TYPE_BAR_CHART, 1, 0, 1, 2, {0.01f, 0.48f, 0.32f, 0.45f}},
      {"main.TechRegion", TESK_TYPE_BAR_CHART, 2, 0, 60, 0, {0.34f, 0.48f, 0.32f, 0.45f}},
      {"main.TechShare", TESK_TYPE_PIE_CHART, 1, 0, 1, 1, {0.67f, 0.48f, 0.32f, 0.45f}},
      {"main.LearnRate", TESK_TYPE_SLIDER, 2, 0, 0.5f, 2, {0.01f, 0.30f, 0.32f, 0.16f}},
      {"main.LearnRate", TESK_TYPE_VALUE_SLIDER, 6, 0, 0.5f, 2, {0.34f, 0.30f, 0.32f, 0.16f}},
      {"main.StartYear", TESK_TYPE_TEXT, 1, 1990, 2030, 0, {0.67f, 0.30f, 0.15f, 0.16f}},
      {"main.SubsidyOn", TESK_TYPE_BUTTON, 2, 0, 1, 0, {0.84f, 0.30f, 0.15f, 0.16f}},
      {"main.Price", TESK_TYPE_DIAL, 1, 0, 100, 1, {0.01f, 0.01f, 0.2f, 0.27f}},
      {"main.Price", TESK_TYPE_DIAL, 2, 0, 100, 1, {0.22f, 0.01f, 0.2f, 0.27f}},
      {"main.Price", TESK_TYPE_DIAL, 3, 0, 100, 1, {0.43f, 0.01f, 0.2f, 0.27f}},
      {"main.LearnRate", TESK_TYPE_SLIDER, 5, 0, 0.5f, 2, {0.64f, 0.01f, 0.08f, 0.27f}},
      {"main.LearnRate", TESK_TYPE_VALUE_SLIDER, 3, 0, 0.5f, 2, {0.73f, 0.01f, 0.08f, 0.27f}},
      {"main.UseLearning", TESK_TYPE_BUTTON, 1, 0, 1, 0, {0.82f, 0.01f, 0.17f, 0.27f}},
  };
  std::vector<TESK_VIEWNODE *> nodes;
  for (const Kind &k : kinds) {
    TESK_VIEWNODE *n = widget(k.name, k.type, k.subtype, k.lo, k.hi, k.decimals, k.box);
    ASSERT_NE(n, nullptr) << k.name;
    gui_change_item_color2(n, 0);
    nodes.push_back(n);
  }
  gui_viewer_hooks()->set_display_time(37, 1);
  draw();
  shot("gallery");
  // Each widget's content holds colours other than its faces (0 and 9).
  for (size_t i = 0; i < nodes.size(); i++) {
    float c[4];
    content(nodes[i], c);
    int other = 0;
    for (int y = (int)c[1]; y < (int)(c[1] + c[3]); y += 2)
      for (int x = (int)c[0]; x < (int)(c[0] + c[2]); x += 2) {
        const int v = at(x, y);
        other += v != 0 && v != 9;
      }
    EXPECT_GT(other, 10) << kinds[i].name << " type " << kinds[i].type;
  }
}

}  // namespace
