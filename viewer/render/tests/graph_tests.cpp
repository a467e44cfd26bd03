// Graphs drawn offscreen and read back: curves through their points, the
// column-decimated curve against the full one, scenarios side by side, the
// play-time marker, and the default view of the sample model.
#include "render_fixture.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"
#include "scenarios.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- curves from point lists ------------------------------------------------

class CurveTest : public RenderTest {
 protected:
  const float plot_[4] = {40, 30, 200, 150};

  std::vector<int> pixels() const
  {
    std::vector<int> p;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) p.push_back(at(x, y));
    return p;
  }
  // Pixel of domain value d and value v in the plot of a 0..4, 0..10 window.
  int px(double d) const { return (int)std::lround(plot_[0] + d / 4 * plot_[2]); }
  int py(double v) const { return (int)std::lround(plot_[1] + v / 10 * plot_[3]); }
};

TEST_F(CurveTest, CurvePassesThroughItsPointsAndBreaksAtGaps)
{
  const double t[5] = {0, 1, 2, 3, 4};
  const double v[5] = {0, 10, NAN, 2.5, 7.5};
  TESK_SERIES s = {5, t, v, 4, 0, 1, 0, 4, 0, 10};
  const int color = 4;
  page();
  gui_draw_series(&s, plot_, TESK_GRAPH_LINE, &color, 1, 1);
  finish();
  shot("curve_points");
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(at(px(t[i]), py(v[i])), color) << "point " << i;
  // Halfway along 1-3 nothing is drawn, nor is there a spike in the gap.
  EXPECT_EQ(at(px(2), py((10 + 2.5) / 2)), 0);
  EXPECT_EQ(count(color, px(1.6), 0, px(2.4), H - 1), 0);
  // Halfway along 0-1 and 3-4 the line runs.
  EXPECT_EQ(at(px(0.5), py(5)), color);
  EXPECT_EQ(at(px(3.5), py(5)), color);
}

TEST_F(CurveTest, DecimatedCurveDrawsTheSamePixelsAsEveryPoint)
{
  // A noisy series much denser than the plot's columns, with gaps, spikes
  // and values beyond the window.
  const int n = 40000;
  std::vector<double> t((size_t)n), v((size_t)n);
  unsigned seed = 12345;
  auto noise = [&] {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) & 0xffff) / 65535.0;
  };
  for (int i = 0; i < n; i++) {
    t[(size_t)i] = 4.0 * i / (n - 1);
    v[(size_t)i] = 5 + 3 * std::sin(t[(size_t)i] * 3) + 4 * (noise() - 0.5);
    if (i % 5003 == 0) v[(size_t)i] = NAN;
    if (i % 7919 == 0) v[(size_t)i] = 14;
    if (i % 9001 == 0) v[(size_t)i] = -3;
  }
  TESK_SERIES s = {n, t.data(), v.data(), 4, 0, 1, 0, 4, 0, 10};
  const int color = 2;
  // The reference: every point handed to the toolkit as it is, one line
  // between gaps.
  std::vector<float> rx((size_t)n), ry((size_t)n);
  ASSERT_EQ(gui_series_pixels(&s, plot_, rx.data(), ry.data()), n);
  auto every_point = [&](int style) {
    G_UI_set_draw_color(color);
    G_UI_set_line_width(2);
    if (style != TESK_GRAPH_DOTS) {
      int run = 0;
      for (int i = 0; i <= n; i++) {
        if (i == n || std::isnan(ry[(size_t)i])) {
          if (run > 0) G_UI_end_line();
          run = 0;
          continue;
        }
        if (run++ == 0) G_UI_bgn_line();
        G_UI_add_point(rx[(size_t)i], ry[(size_t)i]);
      }
    }
    if (style != TESK_GRAPH_LINE)
      for (int i = 0; i < n; i++)
        if (!std::isnan(ry[(size_t)i])) G_UI_fill_circle(rx[(size_t)i], ry[(size_t)i], 3.0f);
  };
  for (int style : {TESK_GRAPH_LINE, TESK_GRAPH_DOTTED_LINE}) {
    page();
    every_point(style);
    finish();
    const std::vector<int> full = pixels();
    page();
    gui_draw_series(&s, plot_, style, &color, 1, 1);
    finish();
    shot("curve_decimated");
    const std::vector<int> fast = pixels();
    int differ = 0;
    for (size_t i = 0; i < full.size(); i++) differ += full[i] != fast[i];
    EXPECT_EQ(differ, 0) << "style " << style;
  }
  // At most four points per column and one per gap are left.
  std::vector<float> ox((size_t)n), oy((size_t)n);
  const int m = gui_decimate_pixels(rx.data(), ry.data(), n, ox.data(), oy.data());
  EXPECT_LE(m, 4 * (201 + 2 * 9));
}

// A long straight series printed into a 300 dpi PNG keeps the device's
// resolution: every device column of the curve lies on the line within a
// device pixel (a curve grouped by screen pixel and scaled up would step
// by half a magnified pixel), its edges are blended, and the SVG print
// carries coordinates between whole screen pixels.
TEST_F(CurveTest, PrintsHoldTheCurveAtTheDeviceResolution)
{
  const int n = 20000;
  std::vector<double> t((size_t)n), v((size_t)n);
  for (int i = 0; i < n; i++) t[(size_t)i] = 4.0 * i / (n - 1), v[(size_t)i] = 2.5 * t[(size_t)i] * 0.73;
  TESK_SERIES s = {n, t.data(), v.data(), 4, 0, 1, 0, 4, 0, 10};
  const int color = 4;
  const std::string dir = testing::TempDir();
  auto print = [&](const std::string &file) {
    std::remove(file.c_str());
    G_UI_set_antialias(1);
    G_UI_set_pr_to_file(1);
    G_UI_set_pr_landscape(1);
    G_UI_set_pr_filename(file.c_str());
    G_UI_select_mode(2);
    page();
    gui_draw_series(&s, plot_, TESK_GRAPH_LINE, &color, 1, 1);
    finish();
    G_UI_select_mode(0);
    G_UI_set_pr_to_file(0);
    G_UI_set_antialias(0);
  };
  const std::string png = dir + "/curve_300dpi.png";
  print(png);
  const int PW = 3508, PH = 2480;  // A4 landscape at 300 dpi
  std::vector<unsigned char> rgb((size_t)PW * PH * 3);
  ASSERT_EQ(pk_probe_page_rgb(png.c_str(), PW, PH, rgb.data()), 1);
  // Darkness-weighted centre of the curve in every device column it
  // crosses, and the shades it is drawn with.
  std::vector<double> cx, cy;
  std::set<int> shades;
  for (int x = 0; x < PW; x++) {
    double sum = 0, at = 0;
    for (int y = 0; y < PH; y++) {
      const unsigned char *p = &rgb[((size_t)y * PW + x) * 3];
      const int ink = 3 * 255 - (p[0] + p[1] + p[2]);
      if (ink > 30) shades.insert(p[0] << 16 | p[1] << 8 | p[2]);
      sum += ink, at += ink * (double)y;
    }
    if (sum > 200) cx.push_back(x), cy.push_back(at / sum);
  }
  ASSERT_GT(cx.size(), 400u);
  EXPECT_GT(shades.size(), 8u) << "the curve's edges are not blended";
  // The straight line through the centres, leaving out the round ends.
  const size_t a = cx.size() / 20, b = cx.size() - a;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = a; i < b; i++) sx += cx[i], sy += cy[i], sxx += cx[i] * cx[i], sxy += cx[i] * cy[i];
  const double k = (double)(b - a), slope = (k * sxy - sx * sy) / (k * sxx - sx * sx), y0 = (sy - slope * sx) / k;
  double worst = 0;
  for (size_t i = a; i < b; i++) worst = std::max(worst, std::fabs(cy[i] - (y0 + slope * cx[i])));
  EXPECT_LT(worst, 1.5) << "the curve steps by screen pixels";  // 3.4 when it does

  const std::string svg = dir + "/curve.svg";
  print(svg);
  std::ifstream in(svg);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A coordinate with a fraction other than .5 (the pen's centring).
  bool fraction = false;
  for (size_t i = text.find("<polyline"); i != std::string::npos && !fraction; i = text.find("<polyline", i + 1)) {
    const size_t end = text.find("/>", i);
    const std::string pts = text.substr(i, end - i);
    for (size_t d = pts.find('.'); d != std::string::npos && !fraction; d = pts.find('.', d + 1))
      fraction = d + 1 < pts.size() && isdigit((unsigned char)pts[d + 1]) && pts.compare(d, 2, ".5") != 0 &&
                 pts.compare(d, 2, ".0") != 0;
  }
  EXPECT_TRUE(fraction) << "every SVG coordinate is a whole screen pixel";
}

// ---- graphs of the sample model -----------------------------------------------

double g_play_time = 0;
double play_time() { return g_play_time; }

void display_size(TESK_DISPLAY *, float *w, float *h)
{
  *w = RenderTest::W;
  *h = RenderTest::H;
}

class ModelGraphTest : public RenderTest {
 protected:
  static std::string folder_;
  TESK_VIEW *view_ = nullptr;
  TESK_SCREEN *pane_ = nullptr;

  static void SetUpTestSuite()
  {
    const char *build = std::getenv("TESK_BUILD_DIR");
    if (!build) return;
    char tmpl[] = "/tmp/tesk-graphs-XXXXXX";
    folder_ = mkdtemp(tmpl);
    const fs::path models = fs::path(build) / "models";
    for (const auto &f : fs::directory_iterator(models))
      if (f.path().filename().string().rfind("trial1", 0) == 0)
        fs::copy_file(f.path(), fs::path(folder_) / f.path().filename());
  }
  static void TearDownTestSuite()
  {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  void SetUp() override
  {
    RenderTest::SetUp();
    ASSERT_FALSE(folder_.empty()) << "TESK_BUILD_DIR names the build folder";
    gui_viewmodel_init();
    gui_viewmodel_hooks()->display_size = display_size;
    gui_viewer_hooks()->get_display_time = play_time;
    gui_viewer_hooks()->scenario_dataset = gui_scenario_dataset;  // as the shell has it
    gui_render_init();
    g_play_time = -1e9;
    ASSERT_EQ(gui_load_model((folder_ + "/trial1.mdl").c_str(), 0), 1) << gui_model_load_error();
    gui_reset_scenarios();
    gui_model_slots()->MS_run();
    pane_ = gui_new_pane(2);
    open_view();
  }
  // An empty view "Graphs" in the pane, where new widgets go; a different
  // model closes the views and needs it again.
  void open_view()
  {
    view_ = gui_new_view("Graphs");
    gui_make_root_container(view_, "Graphs");
    ASSERT_EQ(gui_open_view(view_, pane_), 1);
    gui_set_creation_view(view_, pane_);
  }
  void TearDown() override
  {
    RenderTest::TearDown();
    gui_set_creation_view(nullptr, nullptr);
    gui_free_pane_tree(pane_);
    gui_free_all_views();
    gui_unload_scenarios();
    gui_unload_model();
    gui_viewer_hooks()->get_display_time = nullptr;
    gui_viewer_hooks()->scenario_dataset = nullptr;
  }

  // A graph of a model variable filling most of the view, open.
  TESK_VIEWNODE *graph(const char *name, TESK_DIM_TEMPL *scenario = nullptr)
  {
    TESK_VIEWNODE *n = gui_default_widget(gui_var_id(name), 0.02f, 0.02f, 0.7f, 0.85f, scenario);
    if (n) gui_open_instance(gui_lookup_instance(n, pane_), 1);
    return n;
  }
  void draw()
  {
    page();
    gui_draw_pane(pane_);
    finish();
  }
  void plot(TESK_VIEWNODE *n, float p[4])
  {
    ASSERT_EQ(gui_graph_plot(gui_lookup_instance(n, pane_), p), 1);
  }
};

std::string ModelGraphTest::folder_;

TEST_F(ModelGraphTest, GraphOfASeriesRunsThroughItsStoredPoints)
{
  TESK_VIEWNODE *n = graph("main.FuelPrice");
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(n->type, TESK_TYPE_GRAPH);
  draw();
  shot("graph_fuel_price");
  ASSERT_EQ(gui_read_vn_data(n, nullptr, -1.0), 1);
  ASSERT_GT(n->data.ntime, 2);
  float p[4];
  plot(n, p);
  const TESK_DOMAIN_TEMPL *d = n->domains[0];
  int inside = 0;
  for (int i = 0; i < n->data.ntime; i++) {
    const double t = n->data.times[i], v = ((const float *)n->data.values)[i];
    if (t < d->min || t > d->max || v < n->range->min || v > n->range->max) continue;
    const int x = (int)std::lround(p[0] + (t - d->min) / (d->max - d->min) * p[2]);
    const int y = (int)std::lround(p[1] + (v - n->range->min) / (n->range->max - n->range->min) * p[3]);
    EXPECT_EQ(at(x, y), n->line_color) << "t = " << t;
    inside++;
  }
  EXPECT_GT(inside, 2);
}

TEST_F(ModelGraphTest, PlayTimeMovesTheMarker)
{
  TESK_VIEWNODE *n = graph("main.FuelPrice");
  ASSERT_NE(n, nullptr);
  float p[4];
  plot(n, p);
  const TESK_DOMAIN_TEMPL *d = n->domains[0];
  auto column = [&](double t) { return (int)std::lround(p[0] + (t - d->min) / (d->max - d->min) * p[2]); };
  auto black_in = [&](int x) { return count(1, x, (int)p[1] + 3, x, (int)(p[1] + p[3]) - 3); };
  const double t1 = d->min + 0.25 * (d->max - d->min), t2 = d->min + 0.75 * (d->max - d->min);
  g_play_time = t1;
  draw();
  const int height = (int)(p[3]) - 6;
  EXPECT_GE(black_in(column(t1)), height - 2);
  EXPECT_LT(black_in(column(t2)), height / 2);
  g_play_time = t2;
  draw();
  EXPECT_GE(black_in(column(t2)), height - 2);
  EXPECT_LT(black_in(column(t1)), height / 2);
  // Outside the domain window there is no marker.
  g_play_time = d->max + 1000;
  draw();
  EXPECT_LT(black_in(column(t1)), height / 2);
  EXPECT_LT(black_in(column(t2)), height / 2);
}

TEST_F(ModelGraphTest, ShippedScenariosSideBySideInTheirColours)
{
  ASSERT_EQ(gui_load_described_scenario("trial1_high_learning"), 1);
  ASSERT_EQ(gui_load_described_scenario("trial1_low_learning"), 1);
  ASSERT_EQ(gui_load_described_scenario("trial1_no_subsidy"), 1);
  ASSERT_EQ(gui_scenario_count(), 4);
  pane_->scenario = 0;
  TESK_DIM_TEMPL *scen = gui_new_dim_templ("Scenario_Graphs", 1, TESK_DIM_NOMINAL);
  scen->scenario = 1;
  gui_set_single(scen);
  gui_add_dim_templ(nullptr, scen);
  TESK_VIEWNODE *n = graph("main.NetCost", scen);
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(n->ndims, 1);
  float p[4];
  plot(n, p);
  std::set<int> colours;
  for (int e = 0; e < gui_scenario_count(); e++) {
    TESK_SCENARIO s;
    ASSERT_EQ(gui_get_scenario(e, &s), 1);
    colours.insert(s.colour);
  }
  ASSERT_EQ(colours.size(), 4u);
  auto curve_pixels = [&](int c) { return count(c, (int)p[0] + 3, (int)p[1] + 3, (int)(p[0] + p[2]) - 1, (int)(p[1] + p[3]) - 1); };

  // Collapsed: only the pane's scenario, in the line colour.
  draw();
  EXPECT_GT(curve_pixels(n->line_color), 20);
  for (int c : colours)
    if (c != n->line_color) {
      EXPECT_EQ(curve_pixels(c), 0) << "colour " << c;
    }

  // Expanded: one curve per scenario, each in its scenario's colour, and
  // the legend lists them.
  scen->some = 1;
  gui_set_dim_selected(scen, -1, 1);
  n->seldims[0] = 1;
  draw();
  shot("graph_scenarios");
  EXPECT_EQ(scen->size, 4);
  for (int c : colours) EXPECT_GT(curve_pixels(c), 20) << "colour " << c;

  // An unloaded scenario leaves the graph.
  TESK_SCENARIO last;
  ASSERT_EQ(gui_get_scenario(3, &last), 1);
  const int gone = last.colour;
  gui_unload_scenario(3);
  draw();
  EXPECT_EQ(scen->size, 3);
  EXPECT_EQ(curve_pixels(gone), 0);
}

// The statistics of a sweep, merged into scenarios of its results folder,
// load through the folder's scenario template; expanded over the scenario
// dimension the graph draws the band: a curve per statistic in its own
// colour, p5 below the mean below p95.
TEST_F(ModelGraphTest, SweepStatisticsDrawAsABand)
{
  const std::string build = std::getenv("TESK_BUILD_DIR");
  const std::string sweep = folder_ + "/sweep";
  fs::create_directories(sweep);
  {
    FILE *f = std::fopen((sweep + "/mc.plan").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("input main.Rate ~ normal(0.5, 0.05)\nruns 200\nseed 7\noutput main.X\n", f);
    std::fclose(f);
  }
  const std::string teskrun = "'" + build + "/bin/teskrun' ";
  const std::string run = "cd '" + sweep + "' && " + teskrun + "'" + build +
                          "/testmodels/sweep/sweep_decay.mdl' --sweep mc.plan --out res >/dev/null 2>&1 && " +
                          teskrun + "'" + build + "/testmodels/sweep/sweep_decay.mdl' --merge res >/dev/null 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << run;
  ASSERT_EQ(gui_load_model((sweep + "/res/sweep_decay.mdl").c_str(), 0), 1) << gui_model_load_error();
  gui_reset_scenarios();
  open_view();
  const char *const band[] = {"p5", "mean", "p95"};
  for (const char *name : band) ASSERT_EQ(gui_load_described_scenario(name), 1) << name;
  gui_unload_scenario(0);  // the base run was not run: the table holds the band
  ASSERT_EQ(gui_scenario_count(), 3);
  pane_->scenario = gui_scenario_dataset(1);

  TESK_DIM_TEMPL *scen = gui_new_dim_templ("Scenario_Graphs", 1, TESK_DIM_NOMINAL);
  scen->scenario = 1;
  gui_set_single(scen);
  gui_add_dim_templ(nullptr, scen);
  TESK_VIEWNODE *n = graph("main.X", scen);
  ASSERT_NE(n, nullptr);
  scen->some = 1;
  gui_set_dim_selected(scen, -1, 1);
  n->seldims[0] = 1;
  draw();
  shot("graph_sweep_band");
  EXPECT_EQ(scen->size, 3);

  float p[4];
  plot(n, p);
  const TESK_DOMAIN_TEMPL *d = n->domains[0];
  const double t = 3;
  const int x = (int)std::lround(p[0] + (t - d->min) / (d->max - d->min) * p[2]);
  std::set<int> colours;
  int below = -1;
  for (int e = 0; e < 3; e++) {
    TESK_SCENARIO sc;
    ASSERT_EQ(gui_get_scenario(e, &sc), 1);
    SCOPED_TRACE(sc.label);
    EXPECT_STREQ(sc.label, band[e]);
    colours.insert(sc.colour);
    // Where the statistic lies at t in its own dataset...
    const TESK_MODEL_SLOTS &ms = *gui_model_slots();
    ms.MS_set_dataset(sc.dataset);
    int ntime = 0;
    double *times = nullptr;
    void *values = nullptr;
    ASSERT_EQ(ms.MS_get_var_data(gui_var_id("main.X"), &ntime, &times, &values), 1);
    int i = 0;
    while (i + 1 < ntime && times[i] < t) i++;
    ASSERT_EQ(times[i], t);
    const double v = gui_element_value(values, ms.MS_get_var_type(gui_var_id("main.X")), i);
    const int y = (int)std::lround(p[1] + (v - n->range->min) / (n->range->max - n->range->min) * p[3]);
    // ...its curve crosses the column, in the scenario's colour, above the
    // statistic below it.
    EXPECT_GT(count(sc.colour, x, y - 2, x, y + 2), 0) << "value " << v << " at row " << y;
    // A curve, not the plot's own colour.
    EXPECT_LT(count(sc.colour, (int)p[0] + 3, (int)p[1] + 3, (int)(p[0] + p[2]) - 1, (int)(p[1] + p[3]) - 1),
              4 * (int)p[2]);
    EXPECT_GT(y, below);
    below = y + 1;
  }
  EXPECT_EQ(colours.size(), 3u);
}

TEST_F(ModelGraphTest, DefaultViewLaysOutEveryVariable)
{
  TESK_VIEW *v = gui_make_default_view();
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v->name, "Default");
  ASSERT_NE(v->root, nullptr);
  EXPECT_STREQ(v->root->label, "trial1");
  // Every variable has one widget, inside its container.
  const int nvar = gui_model_slots()->MS_get_nvar();
  int found = 0;
  for (int var = 0; var < nvar; var++) {
    TESK_VIEWNODE *n = gui_find_vn_by_name(v, gui_model_slots()->MS_get_var_name(var));
    if (!n) continue;
    found++;
    ASSERT_NE(n->father, nullptr);
    const TESK_VIEWNODE *f = n->father;
    EXPECT_TRUE(n->x >= f->x && n->y >= f->y && n->x + n->w <= f->x + f->w + 1e-5f &&
                n->y + n->h <= f->y + f->h + 1e-5f)
        << n->name;
    EXPECT_EQ(n->boxtype, n->level == 0 ? TESK_BOX_UP : TESK_BOX_FRAME) << n->name;
    if (n->level != 0) {
      EXPECT_EQ(n->input, 0) << n->name;
    }
  }
  EXPECT_EQ(found, nvar);
  // Stocks come first in their module's box: every stock's widget is placed
  // (columns left to right, each from the bottom up) before every other one.
  auto is_stock = [](int var) {
    int n = 0;
    char **texts = nullptr;
    if (!gui_model_slots()->MS_get_var_equations(var, &n, &texts) || n <= 0) return false;
    const char *eq = std::strchr(texts[0], '=');
    return eq && std::strstr(eq, "INTEG") == eq + 1 + std::strspn(eq + 1, " \t");
  };
  int stocks = 0;
  for (int a = 0; a < nvar; a++) {
    if (!is_stock(a)) continue;
    stocks++;
    const TESK_VIEWNODE *s = gui_find_vn_by_name(v, gui_model_slots()->MS_get_var_name(a));
    for (int b = 0; b < nvar; b++) {
      const TESK_VIEWNODE *o = gui_find_vn_by_name(v, gui_model_slots()->MS_get_var_name(b));
      if (is_stock(b) || o->father != s->father) continue;
      EXPECT_TRUE(s->x < o->x - 1e-6f || (std::fabs(s->x - o->x) < 1e-6f && s->y < o->y)) << s->name << " after " << o->name;
    }
  }
  EXPECT_GT(stocks, 0);
  struct Case {
    const char *name;
    int type;
    bool scenario;
  };
  const Case cases[] = {{"main.FuelPrice", TESK_TYPE_GRAPH, true},
                        {"main.TechShare", TESK_TYPE_GRAPH, true},
                        {"main.LearnRate", TESK_TYPE_VALUE_SLIDER, false},
                        {"main.UseLearning", TESK_TYPE_BUTTON, false},
                        {"main.TechCost_i", TESK_TYPE_BAR_CHART, true},
                        {"main.X", TESK_TYPE_GRID, false},
                        {"main.Zone", TESK_TYPE_GRID, false},
                        // computed values are shown, not offered to drag
                        {"main.SuitableCells", TESK_TYPE_TEXT, false},
                        {"main.EndYear", TESK_TYPE_TEXT, false}};
  for (const Case &c : cases) {
    TESK_VIEWNODE *n = gui_find_vn_by_name(v, c.name);
    ASSERT_NE(n, nullptr) << c.name;
    EXPECT_EQ(n->type, c.type) << c.name;
    const bool has = n->ndims > 0 && n->dims[n->ndims - 1]->scenario;
    EXPECT_EQ(has, c.scenario) << c.name;
    // A grid spreads both dimensions over its cells; an array graph draws
    // a curve for every class.
    if (c.type == TESK_TYPE_GRID) {
      EXPECT_EQ(n->seldims[0] + n->seldims[1], 2) << c.name;
      EXPECT_EQ(gui_dim_nselected(n->dims[0]), n->dims[0]->size) << c.name;
    }
  }
  // A slider shows its input's value with the decimals it needs: a small
  // value never reads as 0 (two significant digits at least).
  int sliders = 0;
  for (int var = 0; var < nvar; var++) {
    TESK_VIEWNODE *n = gui_find_vn_by_name(v, gui_model_slots()->MS_get_var_name(var));
    if (!n || n->type != TESK_TYPE_VALUE_SLIDER || !n->range) continue;
    double lo = 0, hi = 0;
    gui_var_min_max(var, &lo, &hi);
    const double value = std::max(std::fabs(lo), std::fabs(hi));
    if (value <= 0) continue;
    sliders++;
    EXPECT_GE(value * std::pow(10.0, n->range->ndec), 9.95) << n->name << " = " << value << " with "
                                                            << n->range->ndec << " decimals";
  }
  EXPECT_GT(sliders, 0);
  TESK_VIEWNODE *shares = gui_find_vn_by_name(v, "main.TechShare");
  EXPECT_EQ(shares->seldims[0], 1);
  EXPECT_EQ(gui_dim_nselected(shares->dims[0]), shares->dims[0]->size);
  // A second one takes the next free name; shown in a pane, all is open.
  TESK_VIEW *w = gui_show_default_view(pane_);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->name, "Default_");
  TESK_VIEWNODE *g = gui_find_vn_by_name(w, "main.FuelPrice");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(gui_lookup_instance(g, pane_)->open, 1);
  // Shown in a pane, its widgets compare scenarios through the pane's
  // scenario dimension, as a view read from a file does.
  ASSERT_GT(g->ndims, 0);
  EXPECT_EQ(g->dims[g->ndims - 1], pane_->scenario_dim);
  EXPECT_EQ(gui_lookup_instance(g->father, pane_)->open, 1);
  draw();
  shot("default_view");
  float p[4];
  plot(g, p);
  EXPECT_GT(count(g->line_color, (int)p[0] + 2, (int)p[1] + 2, (int)(p[0] + p[2]), (int)(p[1] + p[3])), 5);
}

}  // namespace

namespace {

TEST_F(ModelGraphTest, FilledGraphFillsBetweenTheZeroLineAndTheCurve)
{
  TESK_VIEWNODE *n = graph("main.FuelPrice");
  ASSERT_NE(n, nullptr);
  gui_change_item_subtype(n, TESK_GRAPH_FILLED);
  gui_set_range_limits(n->range, 0, n->range->max);
  draw();
  shot("graph_filled");
  float p[4];
  plot(n, p);
  // Under the curve (which starts above the middle of the range) the area
  // is filled down to the zero line.
  const int x = (int)(p[0] + p[2] / 2);
  EXPECT_EQ(at(x, (int)(p[1] + 4)), n->line_color);
  EXPECT_EQ(at(x, (int)(p[1] + p[3] * 0.2f)), n->line_color);
  EXPECT_GT(n->data_max, 0);
}

TEST_F(ModelGraphTest, PopupOffersWhatTheGraphAllows)
{
  TESK_VIEWNODE *input = graph("main.FuelPrice");
  TESK_VIEWNODE *result = gui_default_widget(gui_var_id("main.TechShare"), 0.75f, 0.02f, 0.2f,
                                             0.4f, nullptr);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(result, nullptr);
  gui_open_instance(gui_lookup_instance(result, pane_), 1);
  auto inside = [&](TESK_VIEWNODE *n, float *fx, float *fy) {
    float p[4];
    plot(n, p);
    *fx = gui_pixel_to_frac_x(pane_, p[0] + p[2] / 2);
    *fy = gui_pixel_to_frac_y(pane_, p[1] + p[3] / 2);
  };
  enum { SHOW = 0, EDIT_FREE = 4, SET_REF = 7, UNSET_REF = 8, OPEN = 10 };
  int shown[20];
  float fx, fy;
  inside(input, &fx, &fy);
  EXPECT_EQ(gui_graph_popup_items(gui_lookup_instance(input, pane_), fx, fy, shown), 1);
  EXPECT_EQ(shown[SHOW], 1);
  EXPECT_EQ(shown[EDIT_FREE], 1);  // an input may be edited
  EXPECT_EQ(shown[SET_REF], 1);
  EXPECT_EQ(shown[OPEN], 0);
  // A computed variable's edit modes are greyed and its mode falls back.
  ((TESK_GRAPH_DATA *)result->private_data)->mode = TESK_GRAPH_EDIT_LINE;
  inside(result, &fx, &fy);
  EXPECT_EQ(gui_graph_popup_items(gui_lookup_instance(result, pane_), fx, fy, shown), 1);
  EXPECT_EQ(shown[EDIT_FREE], 2);
  EXPECT_EQ(((TESK_GRAPH_DATA *)result->private_data)->mode, TESK_GRAPH_SHOW_VALUE);
  // Two curves: no reference.
  gui_set_dim_selected(result->dims[0], 1, 1);
  EXPECT_EQ(gui_graph_popup_items(gui_lookup_instance(result, pane_), fx, fy, shown), 1);
  EXPECT_EQ(shown[SET_REF], 0);
  EXPECT_EQ(shown[UNSET_REF], 0);
  // Outside the plot, and on a closed graph, the common widget menu.
  EXPECT_EQ(gui_graph_popup_items(gui_lookup_instance(input, pane_), 0.99f, 0.01f, shown), 0);
  EXPECT_EQ(shown[OPEN], 1);
  EXPECT_EQ(shown[SHOW], 0);
  inside(input, &fx, &fy);
  gui_lookup_instance(input, pane_)->open = 0;
  EXPECT_EQ(gui_graph_popup_items(gui_lookup_instance(input, pane_), fx, fy, shown), 0);
}

// The popup's "Copy data" and "Export data...": the curves as a table,
// one column per curve named by variable and element, the values as the
// graph reads them; the CSV file is written whole.
TEST_F(ModelGraphTest, CurvesExportAsATable)
{
  TESK_VIEWNODE *n = gui_default_widget(gui_var_id("main.TechShare"), 0.02f, 0.02f, 0.7f, 0.85f, nullptr);
  ASSERT_NE(n, nullptr);
  ASSERT_GT(n->ndims, 0);
  TESK_INSTANCE *instance = gui_lookup_instance(n, pane_);
  gui_open_instance(instance, 1);
  TESK_DIM_TEMPL *dim = n->dims[0];
  ASSERT_GE(dim->size, 2);
  for (int k = 0; k < dim->size; k++) gui_set_dim_selected(dim, k, k < 2);
  char *tsv = gui_graph_data_text(instance, '\t');
  ASSERT_NE(tsv, nullptr);
  const std::string text = tsv;
  std::free(tsv);
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  auto label = [&](int k) { return std::string(dim->labels && dim->labels[k] ? dim->labels[k] : std::to_string(k + 1)); };
  EXPECT_EQ(lines[0], "t\t" + std::string(n->name) + "[" + label(0) + "]\t" + n->name + "[" + label(1) + "]");
  // The second element's curve, read as the graph reads it.
  int indices[2] = {1, -1};
  ASSERT_EQ(gui_read_vn_data(n, indices, -1.0), 1);
  ASSERT_EQ(lines.size(), (size_t)n->data.ntime + 1);
  const int type = gui_model_slots()->MS_get_var_type(n->id);
  const long stride = n->data.nelem > 0 ? n->data.nelem : 1;
  for (int i = 0; i < n->data.ntime; i++) {
    const std::string &row = lines[(size_t)i + 1];
    const size_t a = row.find('\t'), b = row.find('\t', a + 1);
    ASSERT_NE(b, std::string::npos) << row;
    EXPECT_EQ(std::strtod(row.c_str(), nullptr), n->data.times[i]);
    EXPECT_EQ(std::strtod(row.c_str() + b + 1, nullptr), gui_element_value(n->data.values, type, i * stride)) << row;
  }
  // The CSV file: the same table with commas, and no temporary left.
  const fs::path dir = fs::path(testing::TempDir()) / "tesk_export";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "shares.csv").string();
  ASSERT_EQ(gui_graph_export_csv(instance, file.c_str()), 1);
  std::ifstream in(file);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "t," + std::string(n->name) + "[" + label(0) + "]," + n->name + "[" + label(1) + "]");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_EQ(gui_graph_export_csv(instance, (dir / "missing" / "x.csv").string().c_str()), 0);
  fs::remove_all(dir);
  // "Copy data" puts the tab-separated table on the clipboard.
  ASSERT_EQ(gui_widget_command(instance, "Copy data"), 1);
  EXPECT_EQ(std::string(G_UI_get_clipboard_text()), text);
  // "Export image..." is offered where the program can print the view.
  enum { COPY_DATA = 17, EXPORT_IMAGE = 19 };
  int shown[20];
  float p[4];
  plot(n, p);
  const float fx = gui_pixel_to_frac_x(pane_, p[0] + p[2] / 2), fy = gui_pixel_to_frac_y(pane_, p[1] + p[3] / 2);
  ASSERT_EQ(gui_graph_popup_items(instance, fx, fy, shown), 1);
  EXPECT_EQ(shown[COPY_DATA], 1);
  EXPECT_EQ(shown[EXPORT_IMAGE], 0);
  const TESK_RENDER_HOOKS saved = *gui_render_hooks();
  TESK_RENDER_HOOKS printing = saved;
  printing.export_image = [](const char *) { return 1; };
  gui_set_render_hooks(&printing);
  gui_graph_popup_items(instance, fx, fy, shown);
  EXPECT_EQ(shown[EXPORT_IMAGE], 1);
  gui_set_render_hooks(&saved);
}

}  // namespace
