// Maps and grids drawn on the sample model and read back pixel by pixel,
// and the map file readers on damaged files.
#include "render_fixture.h"

#include "item_data.h"
#include "map_files.h"
#include "model_items.h"
#include "model_loader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double g_time = 0;
double display_time() { return g_time; }

void display_size(TESK_DISPLAY *, float *w, float *h)
{
  *w = RenderTest::W;
  *h = RenderTest::H;
}

std::string source(const char *file)
{
  return std::string(std::getenv("TESK_SOURCE_DIR")) + "/model/sample/" + file;
}

class MapTest : public RenderTest {
 protected:
  static void SetUpTestSuite()
  {
    gui_viewmodel_init();
    const std::string path = std::string(std::getenv("TESK_BUILD_DIR")) + "/models/trial1.mdl";
    ASSERT_EQ(gui_load_model(path.c_str(), 1), 1) << path;
    gui_viewer_hooks()->get_display_time = display_time;
    ASSERT_EQ(gui_run_model(), 1);
  }
  static void TearDownTestSuite()
  {
    gui_viewer_hooks()->get_display_time = nullptr;
    gui_unload_model();
  }
  void SetUp() override
  {
    RenderTest::SetUp();
    gui_viewmodel_hooks()->display_size = display_size;
    view_ = gui_new_view("Maps");
    gui_make_root_container(view_, "Maps");
    pane_ = gui_new_pane(2);
    ASSERT_EQ(gui_open_view(view_, pane_), 1);
    gui_set_creation_view(view_, pane_);
    g_time = 0;
  }
  void TearDown() override
  {
    RenderTest::TearDown();
    gui_set_creation_view(nullptr, nullptr);
    gui_free_pane_tree(pane_);
    gui_free_all_views();
  }

  // A widget of a model variable over its whole box, its first dimension
  // (and with `both` its second) selected, shown at the display time.
  TESK_VIEWNODE *widget(const char *name, int type, int style, bool both = false, float w = 0.96f)
  {
    TESK_VIEWNODE *n = gui_create_item_named(name, gui_var_id(name), TESK_CLASS_DOMAIN_VAR, type, 1,
                                             1, 0.02f, 0.02f, w, 0.9f, nullptr);
    EXPECT_NE(n, nullptr);
    if (!n) return nullptr;
    change_item_type(n, type);
    gui_change_item_subtype(n, style);
    gui_domains_from_model(n);
    if (n->ndomains > 0) n->seldoms[0] = 0;
    gui_dims_from_model(n);
    gui_set_range(n, gui_default_range_templ(n->id));
    for (int d = 0; d < n->ndims; d++) gui_set_dim_selected(n->dims[d], -1, 1);
    n->seldims[0] = 1;
    if (both && n->ndims > 1) n->seldims[1] = 1;
    gui_open_instance(gui_lookup_instance(n, pane_), 1);
    return n;
  }

  void draw_pane()
  {
    page();
    gui_draw_pane(pane_);
    finish();
  }

  // The values the widget shows now: at the display time.
  std::vector<double> values(TESK_VIEWNODE *n)
  {
    std::vector<double> v;
    if (!gui_read_vn_data(n, nullptr, n->ndomains > 0 ? g_time : -1.0)) return v;
    const int type = gui_model_slots()->MS_get_var_type(n->id);
    for (int k = 0; k < n->data.nelem; k++) v.push_back(gui_element_value(n->data.values, type, k));
    return v;
  }

  void box(TESK_VIEWNODE *n, float b[4])
  {
    ASSERT_EQ(gui_node_pixel_box(n, pane_, &b[0], &b[1], &b[2], &b[3]), 1);
  }

  // The widget's content area: its pixel box less the bevel and the label
  // band, where maps and grids lay out their legends, cells and axes.
  void content(TESK_VIEWNODE *n, float b[4])
  {
    box(n, b);
    gui_label_layout(&b[0], &b[1], &b[2], &b[3], n);
  }

  // Draws the pane and gives a grid's content area and the rectangle of
  // its cells there.
  void draw_grid(TESK_VIEWNODE *n, float b[4], float cells[4])
  {
    content(n, b);
    page();
    gui_draw_pane(pane_);
    gui_grid_cells(n, b, cells);
    finish();
  }

  TESK_VIEW *view_ = nullptr;
  TESK_SCREEN *pane_ = nullptr;
};

TEST_F(MapTest, RasterCellsTakeTheQualifierColoursOfTheirValues)
{
  TESK_VIEWNODE *n = widget("main.LandQuality", TESK_TYPE_RASTER_MAP, 3);
  ASSERT_NE(n, nullptr);
  // Only the third cell selected: drawing still covers the whole map.
  gui_set_dim_selected(n->dims[0], -1, 0);
  gui_set_dim_selected(n->dims[0], 2, 1);
  gui_set_dim_map_file(n->dims[0], source("trial1_cells.rst").c_str());
  const std::vector<double> all = [&] {
    gui_set_dim_selected(n->dims[0], -1, 1);
    std::vector<double> v = values(n);
    gui_set_dim_selected(n->dims[0], -1, 0);
    gui_set_dim_selected(n->dims[0], 2, 1);
    return v;
  }();
  ASSERT_EQ(all.size(), 900u);
  double lo = all[0], hi = all[0];
  for (double v : all) lo = std::min(lo, v), hi = std::max(hi, v);
  ASSERT_LT(lo, hi);
  // Qualifiers from a third of the way up: the lowest cells show the
  // back colour.
  TESK_RANGE_TEMPL *r = n->range;
  gui_add_qualifier(r, lo + (hi - lo) / 3, "poor", 3);
  gui_add_qualifier(r, lo + (hi - lo) / 2, "fair", 4);
  gui_add_qualifier(r, lo + 3 * (hi - lo) / 4, "good", 6);
  n->color2 = 7;
  draw_pane();
  shot("raster_qualifiers");
  EXPECT_EQ(gui_dim_first_selected(n->dims[0]), 0);
  EXPECT_EQ(gui_dim_last_selected(n->dims[0]), 899);

  float b[4], area[4];
  content(n, b);
  gui_plot_rect(b, gui_layout_map, area);
  const float s = std::min(area[2] / 30, area[3] / 30);
  int checked = 0, below = 0;
  // The top row of cells lies at the top edge of the map area, under the
  // label band's bevel; the test starts at the second row.
  for (int c = 30; c < 900; c += 7) {
    const int px = c % 30, py = 29 - c / 30; // the file's positions
    const int x = (int)(area[0] + px * s + s / 2);
    const int y = (int)(area[1] + area[3] - ((30 - py) * s - s / 2));
    const TESK_QUALIFIER *q = nullptr;
    for (const TESK_QUALIFIER *t = r->qualifiers; t; t = t->next)
      if (t->value <= all[c]) q = t;
    const int want = q ? q->color : n->color2;
    below += !q;
    EXPECT_EQ(at(x, y), want) << "cell " << c << " value " << all[c];
    checked++;
  }
  EXPECT_GT(below, 0);
  EXPECT_GT(checked, 100);
}

// A map and a grid whose model went away (a failed Open Model of a file
// that is no model) keep no data pointing into its freed buffers, and draw
// without it.
TEST_F(MapTest, AMapAndAGridWhoseModelWentAwayShowNoData)
{
  TESK_VIEWNODE *map = widget("main.LandQuality", TESK_TYPE_RASTER_MAP, 3, false, 0.47f);
  TESK_VIEWNODE *grid = widget("main.X", TESK_TYPE_GRID, 1, true, 0.47f);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(grid, nullptr);
  grid->x = 0.51f;
  ASSERT_TRUE(gui_set_dim_map_file(map->dims[0], source("trial1_cells.rst").c_str()));
  draw_pane();
  EXPECT_NE(map->data.values, nullptr);
  EXPECT_NE(grid->data.values, nullptr);

  const std::string not_a_model = ::testing::TempDir() + "not_a_model.mdl";
  FILE *f = std::fopen(not_a_model.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("no model here\n", f);
  std::fclose(f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui_open_model(not_a_model.c_str()), 0);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(gui_model_loaded());
  EXPECT_EQ(map->data.values, nullptr);
  EXPECT_EQ(grid->data.values, nullptr);
  EXPECT_EQ(gui_model_slots()->MS_get_var_data, nullptr);
  draw_pane();  // reads nothing of the freed buffers (the sanitizer build checks)
  EXPECT_EQ(map->data.values, nullptr);
  EXPECT_EQ(grid->data.values, nullptr);

  // The model back for the tests after this one.
  const std::string path = std::string(std::getenv("TESK_BUILD_DIR")) + "/models/trial1.mdl";
  ASSERT_EQ(gui_load_model(path.c_str(), 1), 1);
  ASSERT_EQ(gui_run_model(), 1);
}

// Reading a raster map prints nothing unless its echo is asked for.
TEST_F(MapTest, ARasterMapIsReadQuietlyUnlessItsEchoIsAskedFor)
{
  TESK_VIEWNODE *n = widget("main.LandQuality", TESK_TYPE_RASTER_MAP, 3);
  ASSERT_NE(n, nullptr);
  ASSERT_TRUE(gui_set_dim_map_file(n->dims[0], source("trial1_cells.rst").c_str()));
  for (const char *echo : {"", "1"}) {
    setenv("TESK_MAP_ECHO", echo, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui_read_raster_map(n->dims[0]), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    if (*echo) EXPECT_GT(std::count(out.begin(), out.end(), '\n'), 900) << echo;
    else EXPECT_EQ(out, "");
  }
  unsetenv("TESK_MAP_ECHO");
}

// Cells listed row by row (the grid filled a row at a time) or column by
// column (cell by cell) paint each element's colour at its own place.
TEST_F(MapTest, EveryElementPaintsItsOwnCellInAnyOrderOfTheFile)
{
  struct Layout {
    const char *name;
    bool by_rows;
  } layouts[] = {{"rows", true}, {"columns", false}};
  for (const Layout &l : layouts) {
    SCOPED_TRACE(l.name);
    const std::string file = ::testing::TempDir() + "cells_" + l.name + ".rst";
    FILE *out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "1\nAll 0 30 0 30\n1 1\n");
    for (int k = 0; k < 900; k++)
      std::fprintf(out, "%d %d\n", l.by_rows ? k % 30 : k / 30, 29 - (l.by_rows ? k / 30 : k % 30));
    std::fclose(out);
    TESK_VIEWNODE *n = widget("main.LandQuality", TESK_TYPE_RASTER_MAP, 2);
    ASSERT_NE(n, nullptr);
    gui_set_dim_map_file(n->dims[0], file.c_str());
    draw_pane();
    const std::vector<double> v = values(n);
    ASSERT_EQ(v.size(), 900u);
    float b[4], area[4];
    content(n, b);
    gui_plot_rect(b, gui_layout_map, area);
    const float s = std::min(area[2] / 30, area[3] / 30);
    for (int k = 0; k < 900; k += 13) {
      const int px = l.by_rows ? k % 30 : k / 30, py = 29 - (l.by_rows ? k / 30 : k % 30);
      if (py == 29) continue; // under the label band's bevel
      const int x = (int)(area[0] + px * s + s / 2);
      const int y = (int)(area[1] + area[3] - ((30 - py) * s - s / 2));
      EXPECT_EQ(at(x, y), gui_map_value_colour(v[k], n)) << "element " << k;
    }
    gui_throw_vn2trash(n, view_);
  }
}

std::string g_menu;
int g_pick = -1;
int choose(const char *title, const char *const *items, int count)
{
  g_menu = title;
  for (int i = 0; i < count; i++) g_menu += std::string("|") + (items[i] ? items[i] : "-");
  return g_pick;
}

TEST_F(MapTest, ARightClickOnTheMapChoosesItsWindow)
{
  TESK_VIEWNODE *n = widget("main.LandQuality", TESK_TYPE_RASTER_MAP, 1);
  ASSERT_NE(n, nullptr);
  gui_set_dim_map_file(n->dims[0], source("trial1_cells.rst").c_str());
  draw_pane();
  TESK_RENDER_HOOKS hooks = *gui_render_hooks();
  const TESK_RENDER_HOOKS saved = hooks;
  hooks.choose = choose;
  gui_set_render_hooks(&hooks);
  float b[4], area[4];
  content(n, b);
  gui_plot_rect(b, gui_layout_map, area);
  auto click = [&](float px, float py) {
    return gui_send_event(gui_lookup_instance(n, pane_), TESK_EV_POPUP, gui_pixel_to_frac_x(pane_, px),
                          gui_pixel_to_frac_y(pane_, py));
  };
  g_pick = 1;
  EXPECT_EQ(click(area[0] + 10, area[1] + area[3] / 2), 1);
  EXPECT_EQ(g_menu, "Map|Whole map|North west");
  EXPECT_EQ(n->dims[0]->region, 1);
  // Below the map area: the widget menu, without reference items.
  g_pick = -1;
  click(area[0] + 10, b[1] + 0.05f * b[3]);
  EXPECT_EQ(g_menu.rfind("Map|Close|", 0), 0u) << g_menu;
  EXPECT_EQ(g_menu.find("reference"), std::string::npos) << g_menu;
  gui_set_render_hooks(&saved);
}

TEST_F(MapTest, ValuesAtTheEndsOfTheRangeTakeTheEndColours)
{
  TESK_VIEWNODE *n = widget("main.LandQuality", TESK_TYPE_RASTER_MAP, 1);
  ASSERT_NE(n, nullptr);
  struct Case {
    int style;
    double v;
    int index, colour;
  } cases[] = {
      {1, 0.0, 1, 64},  {1, -5.0, 1, 64},   {1, 1.0, 64, 127}, {1, 9.0, 64, 127},
      {2, 0.0, 1, 127}, {2, 1.0, 64, 64},   {4, 1.0, 20, 64},  {4, 0.0, 1, 83},
      {5, 1.0, 20, 103}, {6, 0.0, 1, 108},  {6, 0.5, 11, 118},
  };
  gui_set_range_limits(n->range, 0.0f, 1.0f);
  for (const Case &c : cases) {
    gui_change_item_subtype(n, c.style);
    EXPECT_EQ(gui_map_colour_index(n, c.v, 0.0, 1.0), c.index) << c.style << " " << c.v;
    EXPECT_EQ(gui_map_value_colour(c.v, n), c.colour) << c.style << " " << c.v;
  }
  // Qualifier style: below every qualifier is position 0 and black.
  gui_change_item_subtype(n, 3);
  gui_add_qualifier(n->range, 0.5, "half", 5);
  EXPECT_EQ(gui_map_colour_index(n, 0.2, 0, 1), 0);
  EXPECT_EQ(gui_map_value_colour(0.2, n), 1);
  EXPECT_EQ(gui_map_colour_index(n, 0.7, 0, 1), 1);
  EXPECT_EQ(gui_map_value_colour(0.7, n), 5);
}

TEST_F(MapTest, TheRampLegendHasOneStripPerTableColour)
{
  TESK_VIEWNODE *n = widget("main.LandQuality", TESK_TYPE_RASTER_MAP, 4);
  ASSERT_NE(n, nullptr);
  draw_pane();
  float b[4];
  content(n, b);
  const float legend[4] = {0.15f, 0.10f, 0.70f, 0.05f};
  float bar[4];
  gui_plot_rect(b, legend, bar);
  const int y = (int)(bar[1] + bar[3] / 2);
  int strips = 0, last = -1;
  for (int x = (int)bar[0] + 2; x < (int)(bar[0] + bar[2]) - 1; x++)
    if (at(x, y) != last) last = at(x, y), strips++;
  EXPECT_EQ(strips, 20);
  EXPECT_EQ(at((int)bar[0] + 3, y), 83);
  EXPECT_EQ(at((int)(bar[0] + bar[2]) - 3, y), 64);
}

// A map of two dimensions lists the classes of the second right of its
// wider plot; the texts stay whole inside the widget's inner edge rather
// than running on to where a graph's margin would end.
TEST_F(MapTest, TheClassLegendStaysInsideTheMap)
{
  TESK_VIEWNODE *n = widget("main.X", TESK_TYPE_RASTER_MAP, 1, true);
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(gui_ndims(n), 2);
  TESK_DIM_TEMPL *listed = n->dims[1];
  char heading[] = "Regions of the land";
  char *kept = listed->label;
  listed->label = heading;
  draw_pane();
  listed->label = kept;
  shot("map_class_legend");
  float b[4];
  content(n, b);
  const float wide[4] = {0.01f, 0.17f, 0.87f, 0.73f};
  float plot[4];
  gui_plot_rect(b, wide, plot);
  const int inner = (int)(b[0] + b[2]) - n->border_width - 3;
  const int top = (int)plot[1], bottom = (int)(plot[1] + plot[3]) - 1;
  EXPECT_GT(count(n->label_color, (int)(plot[0] + plot[2]), top, inner - 1, bottom), 10)
      << "no legend";
  EXPECT_EQ(count(n->label_color, inner, top, (int)(b[0] + b[2]) - n->border_width - 1, bottom), 0)
      << "legend text past the inner edge";
}

// The qualifier legend, drawn by itself in boxes of a narrow map (the
// sample's "Land zones"), a wide one and a low one: each label beside its
// swatch shows whole (its ink as wide as the text measures at one of the
// legend's sizes) and stays inside the box.
TEST_F(MapTest, QualifierLabelsShowWholeInTheirLegend)
{
  TESK_VIEWNODE *n = widget("main.Zone", TESK_TYPE_RASTER_MAP, 3);
  ASSERT_NE(n, nullptr);
  n->axis_color = 7;
  const int colours[3] = {5, 3, 2};
  const char *labels[3] = {"Poor", "Suitable", "Above average"};
  for (int q = 0; q < 3; q++) gui_add_qualifier(n->range, q + 1, labels[q], colours[q]);
  const float boxes[][4] = {{10, 10, 180, 290}, {10, 10, 300, 270}, {10, 10, 200, 150}};
  for (const auto &b : boxes) {
    SCOPED_TRACE(testing::Message() << "box " << b[2] << " x " << b[3]);
    page();
    float widths[3][3];
    for (int s = 1; s <= 3; s++) {
      gui_select_label_font(n->label_style, s);
      for (int q = 0; q < 3; q++) widths[q][s - 1] = G_UI_get_string_width(labels[q]);
    }
    gui_draw_qualifier_legend(n, b);
    finish();
    shot("qualifier_legend");
    const int y0 = (int)b[1], y1 = (int)(b[1] + 0.16f * b[3]);
    const int right = (int)(b[0] + b[2]) - 1;
    EXPECT_EQ(count(7, right + 1, y0, W - 1, y1), 0) << "text past the box";
    for (int q = 0; q < 3; q++) {
      // The swatch's extent, then the ink right of it up to a wide gap.
      int sx1 = -1, sy0 = 1 << 20, sy1 = -1;
      for (int y = y0; y <= y1; y++)
        for (int x = (int)b[0]; x <= right; x++)
          if (at(x, y) == colours[q])
            sx1 = std::max(sx1, x), sy0 = std::min(sy0, y), sy1 = std::max(sy1, y);
      ASSERT_GE(sx1, 0) << labels[q];
      int first = -1, last = -1;
      for (int x = sx1 + 2, empty = 0; x < W && empty < 10; x++) {
        if (count(7, x, sy0, x, sy1) > 0) {
          if (first < 0) first = x;
          last = x, empty = 0;
        } else if (first >= 0) {
          empty++;
        }
      }
      ASSERT_GE(first, 0) << labels[q];
      const float ink = (float)(last - first + 1);
      bool whole = false;
      for (int s = 0; s < 3; s++) whole = whole || std::fabs(ink - widths[q][s]) <= 3;
      EXPECT_TRUE(whole) << labels[q] << ": ink " << ink << " px, text " << widths[q][0] << "/"
                         << widths[q][1] << "/" << widths[q][2] << " px";
    }
  }
}

TEST_F(MapTest, AVectorMapFillsItsPolygonsWithTheColoursOfTheTime)
{
  // The sample's views select the time domain as a window: the map still
  // shows the display time.
  for (int window : {0, 1}) {
  SCOPED_TRACE(window ? "domain window" : "one time");
  TESK_VIEWNODE *n = widget("main.RegionSupply", TESK_TYPE_VECTOR_MAP, 1);
  ASSERT_NE(n, nullptr);
  n->seldoms[0] = window;
  gui_set_dim_map_file(n->dims[0], source("trial1_regions.vec").c_str());
  gui_set_range_limits(n->range, 0.0f, n->range->max);
  float b[4], area[4];
  content(n, b);
  gui_plot_rect(b, gui_layout_map, area);
  // A point inside each region (map units 0..30), the exclave of region 3
  // inside region 2.
  const float inside[][2] = {{5, 25}, {25, 18}, {5, 5}, {26, 5}, {26, 25}};
  const int region[] = {0, 1, 2, 3, 2};
  auto pixel = [&](int i) {
    return at((int)(area[0] + inside[i][0] / 30 * area[2]), (int)(area[1] + inside[i][1] / 30 * area[3]));
  };
  int first[5];
  for (double t : {0.0, 100.0}) {
    g_time = t;
    draw_pane();
    shot(t == 0 ? "vector_t0" : "vector_t100");
    const std::vector<double> v = values(n);
    ASSERT_EQ(v.size(), 4u);
    for (int i = 0; i < 5; i++) {
      const int want = (int)gui_map_value_colour(v[region[i]], n);
      EXPECT_EQ(pixel(i), want) << "t " << t << " point " << i;
      if (t == 0) first[i] = pixel(i);
    }
  }
  // Supply grows: the largest region changes colour between the times.
  EXPECT_NE(first[0], pixel(0));

  // An unselected second class is skipped; the others still draw.
  gui_set_dim_selected(n->dims[0], 1, 0);
  draw_pane();
  const std::vector<double> v = values(n);
  EXPECT_EQ(pixel(0), gui_map_value_colour(v[0], n));
  EXPECT_EQ(pixel(1), n->color1);
  EXPECT_EQ(pixel(2), gui_map_value_colour(v[2], n));
  gui_throw_vn2trash(n, view_);
  }
}

TEST_F(MapTest, AnOverlayDrawsItsLinesOverAMap)
{
  TESK_VIEWNODE *n = widget("main.LandQuality", TESK_TYPE_RASTER_MAP, 1);
  ASSERT_NE(n, nullptr);
  gui_set_dim_map_file(n->dims[0], source("trial1_cells.rst").c_str());
  gui_change_item_overlay(n, source("trial1_borders.vec").c_str());
  draw_pane();
  shot("raster_overlay");
  float b[4], area[4];
  content(n, b);
  gui_plot_rect(b, gui_layout_map, area);
  // The border along y = 15 runs in colour 1 across the map.
  const int y = (int)std::lround(area[1] + area[3] / 2);
  int black = 0;
  for (int dy = -1; dy <= 1; dy++) black += count(1, (int)(area[0] + area[2] * 0.1f), y + dy,
                                                  (int)(area[0] + area[2] * 0.1f), y + dy);
  EXPECT_GE(black, 1);
}

TEST_F(MapTest, AGridPaintsItsCellsAndAxes)
{
  TESK_VIEWNODE *n = widget("main.X", TESK_TYPE_GRID, 1, true);
  ASSERT_NE(n, nullptr);
  // As in the sample's views, the time domain is selected as a window: the
  // cells still show the display time, and change with it.
  n->seldoms[0] = 1;
  float b[4], plot[4];
  std::vector<double> v;
  int changed = 0;
  float layout[4] = {};
  for (double t : {92.0, 50.0}) {
    g_time = t;
    draw_grid(n, b, plot);
    shot(t == 50 ? "grid" : "grid_t92");
    const std::vector<double> before = v;
    v = values(n);
    ASSERT_EQ(v.size(), 900u);
    layout[0] = (plot[0] - b[0]) / b[2], layout[1] = (plot[1] - b[1]) / b[3];
    layout[2] = plot[2] / b[2], layout[3] = plot[3] / b[3];
    const double lo = n->range->min, hi = n->range->max;
    for (int k = 0; k < 900; k += 31) {
      const int i = k / 30, j = k % 30;
      float x, y;
      gui_plot_to_pixel(b, layout, (i + 0.5f) / 30, (j + 0.5f) / 30, &x, &y);
      int e = (int)((v[k] - lo) / (hi - lo) * 64 + 0.5);
      e = std::max(0, std::min(63, e));
      EXPECT_EQ(at((int)x, (int)y), TESK_RAMP_FIRST + e) << "t " << t << " cell " << i << "," << j;
      if (!before.empty() && before[k] != v[k]) changed++;
    }
  }
  EXPECT_GT(changed, 0);
  // The axes run along the plot's left and bottom edges in the axis colour.
  EXPECT_GT(count(n->axis_color, (int)plot[0] - 3, (int)(plot[1] + plot[3] / 2),
                  (int)plot[0] + 1, (int)(plot[1] + plot[3] / 2)), 0);
  EXPECT_GT(count(n->axis_color, (int)(plot[0] + plot[2] / 2), (int)plot[1] - 4,
                  (int)(plot[0] + plot[2] / 2), (int)plot[1]), 0);

  // With one selected dimension the grid draws its frame only.
  n->seldims[1] = 0;
  draw_pane();
  float x, y;
  gui_plot_to_pixel(b, layout, 0.5f, 0.5f, &x, &y);
  EXPECT_EQ(at((int)x, (int)y), n->color1);
}

// Label ink along a strip: the longest run of inked columns (or rows) and
// how many gaps of two or more empty ones lie between inked ones.
struct Ink {
  int longest = 0, gaps = 0;
};

TEST_F(MapTest, GridClassLabelsNeverRunTogether)
{
  // A narrow grid of 30 x 30 cells: under two pixels a cell.
  TESK_VIEWNODE *n = widget("main.X", TESK_TYPE_GRID, 1, true, 0.3f);
  ASSERT_NE(n, nullptr);
  n->label_color = 7;
  float b[4], plot[4];
  draw_grid(n, b, plot);
  shot("grid_narrow");
  // The x labels hang below the axis line; the y labels end left of it,
  // right of the colour scale and its numbers.
  auto scan = [&](int x0, int y0, int x1, int y1, bool columns) {
    Ink ink;
    int run = 0, empty = 0;
    bool seen = false;
    for (int a = columns ? x0 : y0; a <= (columns ? x1 : y1); a++) {
      const bool inked = columns ? count(7, a, y0, a, y1) > 0 : count(7, x0, a, x1, a) > 0;
      if (inked) {
        if (seen && empty >= 2) ink.gaps++;
        seen = true, run++, empty = 0;
        ink.longest = std::max(ink.longest, run);
      } else {
        run = 0, empty++;
      }
    }
    return ink;
  };
  const Ink x = scan((int)plot[0], (int)b[1], (int)(b[0] + b[2]), (int)plot[1] - 7, true);
  EXPECT_GE(x.gaps, 2);
  EXPECT_LT(x.longest, plot[2] / 3) << "the x labels run together";
  const int ymid = (int)(plot[1] + plot[3] / 2);
  int bar = (int)plot[0];
  for (int x = (int)plot[0]; x >= (int)b[0]; x--)
    if (at(x, ymid) >= TESK_RAMP_FIRST && at(x, ymid) < TESK_RAMP_FIRST + TESK_RAMP_SIZE) bar = x;
  const Ink y = scan(bar, (int)plot[1], (int)plot[0] - 7, (int)(plot[1] + plot[3]), false);
  EXPECT_GE(y.gaps, 2);
  EXPECT_LT(y.longest, plot[3] / 4) << "the y labels run together";
}

// The numbers of the colour scale stand whole inside the grid's content
// box, however little room the layout leaves left of the bar: the widest
// one's ink is as wide as it measures.
TEST_F(MapTest, TheColourScaleNumbersShowWholeLeftOfTheBar)
{
  for (float w : {0.96f, 0.45f}) {
    SCOPED_TRACE(testing::Message() << "width " << w);
    TESK_VIEWNODE *n = widget("main.X", TESK_TYPE_GRID, 1, true, w);
    ASSERT_NE(n, nullptr);
    n->label_color = 7;
    draw_pane();
    shot("grid_scale");
    float c[4];
    content(n, c);
    // The bar: the first column of ramp colours in the middle row.
    const int ymid = (int)(c[1] + c[3] / 2);
    int bar = -1;
    for (int x = (int)c[0]; x < (int)(c[0] + c[2]) && bar < 0; x++)
      if (at(x, ymid) >= TESK_RAMP_FIRST && at(x, ymid) < TESK_RAMP_FIRST + TESK_RAMP_SIZE) bar = x;
    ASSERT_GE(bar, 0);
    int top = -1, bottom = -1;
    for (int y = (int)c[1]; y < (int)(c[1] + c[3]); y++)
      if (at(bar + 1, y) >= TESK_RAMP_FIRST && at(bar + 1, y) < TESK_RAMP_FIRST + TESK_RAMP_SIZE)
        (bottom < 0 ? bottom : top) = y, top = y;
    // The numbers' ink left of the bar, over its height.
    int left = -1;
    for (int x = 0; x < bar - 4 && left < 0; x++)
      if (count(7, x, bottom - 8, x, top + 8) > 0) left = x;
    ASSERT_GE(left, 0) << "no numbers";
    EXPECT_GE(left, (int)c[0]) << "numbers cut at the widget's edge";
    TESK_AXIS axis = {};
    axis.min = n->range->min, axis.max = n->range->max, axis.ticks = n->range->nticks;
    axis.decimals = n->range->ndec, axis.format = n->range->format;
    TESK_TICK ticks[64];
    const int nt = gui_axis_ticks(&axis, (float)bottom, (float)(top - bottom), 1.0f, ticks, 64);
    page();
    gui_select_label_font(n->label_style, n->fitted_size[0]);
    float widest = 0;
    for (int i = 0; i < nt; i++) widest = std::max(widest, G_UI_get_string_width(ticks[i].label));
    finish();
    // (The measured width holds the side bearings of the first and last
    // glyph, which leave no ink.)
    EXPECT_GE(bar - 5 - left + 4, (int)widest) << "numbers cut";
    // A fresh view for the next width.
    TearDown();
    SetUp();
  }
}

// The row labels stand between the colour scale's bar and the cells,
// never over the bar, at every width.
TEST_F(MapTest, GridRowLabelsKeepClearOfTheColourScale)
{
  for (float w : {0.96f, 0.45f}) {
    SCOPED_TRACE(testing::Message() << "width " << w);
    TESK_VIEWNODE *n = widget("main.X", TESK_TYPE_GRID, 1, true, w);
    ASSERT_NE(n, nullptr);
    n->label_color = 7;
    float b[4], plot[4];
    draw_grid(n, b, plot);
    shot("grid_rows");
    // The bar's columns: ramp colours at its bottom row, left of the cells.
    const int yb = (int)plot[1] + 2;
    int left = -1, right = -1;
    for (int x = (int)b[0]; x < (int)plot[0]; x++)
      if (at(x, yb) >= TESK_RAMP_FIRST && at(x, yb) < TESK_RAMP_FIRST + TESK_RAMP_SIZE) {
        if (left < 0) left = x;
        right = x;
      }
    ASSERT_GE(left, 0) << "no bar";
    EXPECT_EQ(count(7, left, (int)plot[1], right + 1, (int)(plot[1] + plot[3])), 0)
        << "a row label over the bar";
    TearDown();
    SetUp();
  }
}

TEST_F(MapTest, AGridOfQualifiersShowsTheirLegendInsteadOfTheScale)
{
  TESK_VIEWNODE *n = widget("main.Zone", TESK_TYPE_GRID, 2, true);
  ASSERT_NE(n, nullptr);
  const int colours[3] = {5, 3, 2};
  const char *labels[3] = {"Poor", "Suitable", "Above average"};
  for (int q = 0; q < 3; q++) gui_add_qualifier(n->range, q + 1, labels[q], colours[q]);
  draw_pane();
  shot("grid_qualifiers");
  float b[4];
  content(n, b);
  // No rainbow bar left of the cells.
  int ramp = 0;
  for (int c = TESK_RAMP_FIRST; c < TESK_RAMP_FIRST + TESK_RAMP_SIZE; c++)
    ramp += count(c, (int)b[0], (int)b[1], (int)(b[0] + 0.12f * b[2]), (int)(b[1] + b[3]));
  EXPECT_EQ(ramp, 0);
  // A swatch of each qualifier's colour in the band under the cells.
  const int y0 = (int)(b[1] + 0.01f * b[3]), y1 = (int)(b[1] + 0.16f * b[3]);
  for (int q = 0; q < 3; q++)
    EXPECT_GT(count(colours[q], (int)b[0], y0, (int)(b[0] + b[2]), y1), 40) << labels[q];
  // The cells take the qualifier colours, and stay clear of the legend.
  float plot[4];
  const float layout[4] = {0.15f, 0.27f, 0.73f, 0.63f};
  gui_plot_rect(b, layout, plot);
  int cells = 0;
  for (int q = 0; q < 3; q++)
    cells += count(colours[q], (int)plot[0] + 1, (int)plot[1] + 1, (int)(plot[0] + plot[2]) - 1,
                   (int)(plot[1] + plot[3]) - 1);
  EXPECT_GT(cells, plot[2] * plot[3] / 2);
}

TEST_F(MapTest, ARasterOverlayLiesOnTheCells)
{
  // A wide map: the 30 x 30 cells fill the map area's height and the left
  // part of its width.
  TESK_VIEWNODE *n = widget("main.LandQuality", TESK_TYPE_RASTER_MAP, 1);
  ASSERT_NE(n, nullptr);
  gui_set_dim_map_file(n->dims[0], source("trial1_cells.rst").c_str());
  gui_change_item_overlay(n, source("trial1_borders.vec").c_str());
  draw_pane();
  shot("raster_overlay_cells");
  float b[4], area[4];
  content(n, b);
  gui_plot_rect(b, gui_layout_map, area);
  const float s = std::min(area[2], area[3]) / 30; // the cell size
  ASSERT_LT(30 * s, area[2] - 20);
  // The border along y = 15 of the file runs between cell rows 15 and 16
  // (from the top), from the left edge of the cells to their right edge.
  const int top = (int)(area[1] + area[3]);
  const int y = (int)std::lround(top - 15 * s);
  auto black = [&](float x) { return count(1, (int)x, y - 1, (int)x, y + 1); };
  EXPECT_GE(black(area[0] + 3 * s), 1);
  EXPECT_GE(black(area[0] + 27 * s), 1);
  EXPECT_EQ(black(area[0] + 30 * s + 6), 0) << "the border runs on past the cells";
  // The line from (14, 15) to (16, 19) leaves the border where cell 14 starts.
  EXPECT_GE(count(1, (int)(area[0] + 14 * s) - 1, (int)(top - 17 * s), (int)(area[0] + 16 * s) + 1,
                  (int)(top - 17 * s)), 1);
}

// ---- the readers ----

struct RasterCase {
  const char *what;
  const char *text;
  int line; // 0: read
};

int read_raster(const char *text, int count, TESK_RASTER_DATA **d, std::string *msg)
{
  FILE *f = fmemopen(const_cast<char *>(text), std::strlen(text), "r");
  char buf[512];
  const int ok = tesk_read_raster_data(f, "cells.rst", count, 0, d, buf, sizeof buf);
  std::fclose(f);
  *msg = buf;
  return ok;
}

TEST(RasterReader, RefusesDamagedFilesNamingTheLine)
{
  const RasterCase cases[] = {
      {"no windows", "0\n1 1\n", 1},
      {"a huge window count", "999999999\nA 0 1 0 1\n", 1},
      {"a window count that is no number", "two\n", 1},
      {"a window with three numbers", "1\nA 0 1 0\n1 1\n", 2},
      {"a window with a word for a number", "1\nA 0 x 0 1\n1 1\n", 2},
      {"an empty window", "1\nA 5 5 0 1\n1 1\n", 2},
      {"a cell size of zero", "# c\n1\nA 0 1 0 1\n0 1\n", 4},
      {"a cell size that is not finite", "1\nA 0 1 0 1\nnan 1\n", 3},
      {"too many cells", "1\nA 0 1e30 0 1\n1e-10 1\n", 3},
      {"a position with one number", "1\nA 0 2 0 1\n1 1\n0 0\n1\n", 5},
      {"a file cut in the windows", "2\nA 0 1 0 1\n", 2},
      {"a file cut before the cell size", "1\nA 0 1 0 1\n\n", 3},
      {"an empty file", "", 0},
  };
  for (const RasterCase &c : cases) {
    TESK_RASTER_DATA *d = nullptr;
    std::string msg;
    EXPECT_EQ(read_raster(c.text, 2, &d, &msg), 0) << c.what;
    EXPECT_EQ(d, nullptr) << c.what;
    EXPECT_NE(msg.find("cells.rst, line " + std::to_string(c.line) + ":"), std::string::npos)
        << c.what << ": " << msg;
  }
}

TEST(RasterReader, ReadsWindowsCellsAndPositionsUpToTheDimension)
{
  TESK_RASTER_DATA *d = nullptr;
  std::string msg;
  // Three position lines for two elements: the third is never read, even
  // though it is damaged.
  ASSERT_EQ(read_raster("# map\n2\nAll_of_it 0 4 0 2\nHalf 0 2 0 2\n\n1 0.5\n0 1\n3 0\nbad\n", 2,
                        &d, &msg),
            1)
      << msg;
  EXPECT_EQ(d->nwindows, 2);
  EXPECT_STREQ(d->windows[0].name, "All of it");
  EXPECT_EQ(d->windows[1].x1, 2.0f);
  EXPECT_EQ(d->cw, 1.0f);
  EXPECT_EQ(d->ch, 0.5f);
  EXPECT_EQ(d->placed, 2);
  EXPECT_EQ(d->positions[2], 3.0f);
  tesk_free_raster_data(d);
  // Fewer positions than elements: the rest stay unplaced.
  ASSERT_EQ(read_raster("1\nA 0 4 0 2\n1 1\n0 1\n", 1000000, &d, &msg), 1);
  EXPECT_EQ(d->placed, 1);
  EXPECT_TRUE(std::isnan(d->positions[2]));
  tesk_free_raster_data(d);
}

TEST(VectorReader, LinesGiveTheirRecords)
{
  struct Case {
    const char *line;
    int code, missing;
    double a, b;
  } cases[] = {
      {"", 0, 0, 0, 0},           {"\t11 1 2", 0, 0, 0, 0},   {"# note", 0, 0, 0, 0},
      {"EO", -1, 0, 0, 0},        {"EOF and more", -1, 0, 0, 0}, {"   ", -1, 0, 0, 0},
      {"7 3", 7, 0, 3, 0},        {"7", 7, 1, 0, 0},          {"8 0 30", 8, 0, 0, 30},
      {"9 5", 9, 1, 5, 0},        {"11 1.5 -2e1", 11, 0, 1.5, -20}, {"15 1 x", 15, 1, 1, 0},
      {"10", 10, 0, 0, 0},        {"12 anything", 12, 0, 0, 0}, {"99 1", 99, 0, 0, 0},
      {"11 inf 1", 11, 1, 0, 0},
  };
  for (const Case &c : cases) {
    TESK_VECTOR_RECORD r;
    tesk_parse_vector_line(c.line, &r);
    EXPECT_EQ(r.code, c.code) << "'" << c.line << "'";
    EXPECT_EQ(r.missing, c.missing) << "'" << c.line << "'";
    if (!c.missing && c.code > 0) {
      EXPECT_EQ(r.v[0], c.a) << c.line;
      EXPECT_EQ(r.v[1], c.b) << c.line;
    }
  }
}

}  // namespace

namespace {

// Arrows on the sample model: Emissions -> CumEmis -> TempRise.
class ArrowTest : public MapTest {
 protected:
  TESK_VIEWNODE *node(const char *name, float x, float y, float w = 0.2f, float h = 0.2f)
  {
    TESK_VIEWNODE *n = gui_create_item_named(name, gui_var_id(name), TESK_CLASS_DOMAIN_VAR,
                                             TESK_TYPE_GRAPH, 1, 1, x, y, w, h, nullptr);
    EXPECT_NE(n, nullptr) << name;
    if (n) gui_open_instance(gui_lookup_instance(n, pane_), 1);
    return n;
  }
  TESK_VIEWNODE *box(float x, float y, float w, float h)
  {
    TESK_VIEWNODE *n = gui_create_item(gui_new_id(view_), TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER,
                                       1, 1, x, y, w, h, nullptr);
    EXPECT_NE(n, nullptr);
    if (n) gui_open_instance(gui_lookup_instance(n, pane_), 1);
    return n;
  }
  int arrow_pixels(int x0, int y0, int x1, int y1) const { return count(11, x0, y0, x1, y1); }
  // Arrow pixels on the segment between the centres of two nodes' boxes,
  // half way, in a small square.
  int half_way(TESK_VIEWNODE *a, TESK_VIEWNODE *b)
  {
    float pa[4], pb[4];
    MapTest::box(a, pa);
    MapTest::box(b, pb);
    const int x = (int)((pa[0] + pa[2] / 2 + pb[0] + pb[2] / 2) / 2);
    const int y = (int)((pa[1] + pa[3] / 2 + pb[1] + pb[3] / 2) / 2);
    return arrow_pixels(x - 2, y - 2, x + 2, y + 2);
  }
};

TEST_F(ArrowTest, TheTableWalksThroughVariablesNoWidgetShows)
{
  gui_arrow_build();
  ASSERT_EQ(gui_arrow_count(), gui_model_slots()->MS_get_nvar());
  const int e = gui_var_id("main.Emissions"), c = gui_var_id("main.CumEmis"),
            t = gui_var_id("main.TempRise");
  gui_arrow_clear_marks();
  gui_arrow_mark(e, 1);
  gui_arrow_mark(t, 1);
  gui_arrow_clear_visited();
  int n = 0;
  const int *from = gui_arrow_drw(t, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(from[0], e);
  gui_arrow_mark(c, 1);
  gui_arrow_clear_visited();
  from = gui_arrow_drw(t, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(from[0], c);
  // A second list for an entry is refused; so is an index off the table.
  const int none[] = {e};
  gui_arrow_add_dependency(t, 1, none);
  gui_arrow_add_dependency(-1, 1, none);
  gui_arrow_mark(gui_arrow_count(), 1);
  gui_arrow_clear_visited();
  from = gui_arrow_drw(t, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(from[0], c);
}

TEST_F(ArrowTest, ArrowsJoinTheRightWidgetsInEachMode)
{
  pane_->arrow_mode = 1;
  TESK_VIEWNODE *e = node("main.Emissions", 0.1f, 0.1f);
  TESK_VIEWNODE *t = node("main.TempRise", 0.7f, 0.1f);
  draw_pane();
  shot("arrows_through");
  EXPECT_GT(half_way(e, t), 0); // through CumEmis, which no widget shows
  // With CumEmis shown: Emissions -> CumEmis -> TempRise, nothing direct.
  TESK_VIEWNODE *c = node("main.CumEmis", 0.4f, 0.6f);
  draw_pane();
  shot("arrows_chain");
  EXPECT_EQ(half_way(e, t), 0);
  EXPECT_GT(half_way(e, c), 0);
  EXPECT_GT(half_way(c, t), 0);
  // Mode 0: none at all.
  pane_->arrow_mode = 0;
  draw_pane();
  EXPECT_EQ(half_way(e, c), 0);
  EXPECT_EQ(half_way(c, t), 0);
}

TEST_F(ArrowTest, ContainersTakeTheArrowsOfTheirWidgets)
{
  pane_->arrow_mode = 2;
  TESK_VIEWNODE *left = box(0.05f, 0.1f, 0.35f, 0.5f);
  TESK_VIEWNODE *right = box(0.6f, 0.1f, 0.35f, 0.5f);
  node("main.Emissions", 0.1f, 0.2f, 0.2f, 0.2f);
  node("main.TempRise", 0.65f, 0.2f, 0.2f, 0.2f);
  draw_pane();
  shot("arrows_containers");
  float l[4], r[4];
  MapTest::box(left, l);
  MapTest::box(right, r);
  // A dashed arrow crosses the gap between the containers.
  const int gap0 = (int)(l[0] + l[2]) + 2, gap1 = (int)r[0] - 2;
  EXPECT_GT(arrow_pixels(gap0, (int)l[1], gap1, (int)(l[1] + l[3])), 0);
  // Both in the left container: no arrow.
  TESK_VIEWNODE *e = gui_find_vn_by_name(view_, "main.Emissions");
  gui_throw_vn2trash(gui_find_vn_by_name(view_, "main.TempRise"), view_);
  TESK_VIEWNODE *t = node("main.TempRise", 0.25f, 0.45f, 0.1f, 0.1f);
  ASSERT_EQ(t->father, left);
  draw_pane();
  EXPECT_EQ(arrow_pixels(gap0, (int)l[1], gap1, (int)(l[1] + l[3])), 0);
  EXPECT_EQ(half_way(e, t), 0);
  // Both inside one closed container (mode 1): no arrow either, while
  // open they have one.
  pane_->arrow_mode = 1;
  draw_pane();
  EXPECT_GT(half_way(e, t), 0);
  gui_lookup_instance(left, pane_)->open = 0;
  draw_pane();
  EXPECT_EQ(half_way(e, t), 0);
}

TEST_F(ArrowTest, AWidgetAtThePaneBorderGetsNoArrows)
{
  pane_->arrow_mode = 1;
  TESK_VIEWNODE *e = node("main.Emissions", 0.0f, 0.1f);
  TESK_VIEWNODE *t = node("main.TempRise", 0.7f, 0.1f);
  draw_pane();
  EXPECT_EQ(half_way(e, t), 0);
  // Moved in from the border it has its arrow.
  gui_move_item(gui_lookup_instance(e, pane_), 0.1f, 0.1f);
  draw_pane();
  EXPECT_GT(half_way(e, t), 0);
}

}  // namespace

namespace {

// Editing the input series main.FuelPrice (points at t = 0, 20, 50, 100
// with 50, 60, 90, 140) with the mouse, through the run-mode dispatch.
class EditTest : public MapTest {
 protected:
  void SetUp() override
  {
    MapTest::SetUp();
    n_ = gui_create_item_named("main.FuelPrice", gui_var_id("main.FuelPrice"), TESK_CLASS_DOMAIN_VAR,
                               TESK_TYPE_GRAPH, 1, 1, 0.05f, 0.05f, 0.9f, 0.85f, nullptr);
    ASSERT_NE(n_, nullptr);
    change_item_type(n_, TESK_TYPE_GRAPH);
    n_->level = gui_model_slots()->MS_get_var_level(n_->id);
    gui_domains_from_model(n_);
    gui_dims_from_model(n_);
    gui_set_range(n_, gui_default_range_templ(n_->id));
    gui_set_range_limits(n_->range, 0, 200);
    gui_set_domain_min(n_->domains[0], 0);
    gui_set_domain_max(n_->domains[0], 100);
    inst_ = gui_lookup_instance(n_, pane_);
    gui_open_instance(inst_, 1);
    gui_reset_vn_data(n_);
    ASSERT_EQ(data(), (std::vector<double>{50, 60, 90, 140}));
    draw_pane();
    ASSERT_EQ(gui_graph_plot(inst_, plot_), 1);
  }
  void TearDown() override
  {
    gui_reset_vn_data(n_);
    gui_run_model();
    MapTest::TearDown();
  }
  void mode(int m) { static_cast<TESK_GRAPH_DATA *>(n_->private_data)->mode = m; }
  std::vector<double> data()
  {
    std::vector<double> v;
    if (!gui_read_vn_data(n_, nullptr, -1.0)) return v;
    for (int i = 0; i < n_->data.ntime; i++) v.push_back(gui_element_value(n_->data.values, MS_TYPE_REAL, i));
    return v;
  }
  // The pointer at domain value t and value v (plot coordinates of the
  // templates as they are now), as fractions of the drawing area.
  void at_point(double t, double v, float *x, float *y)
  {
    const TESK_DOMAIN_TEMPL *d = n_->domains[0];
    const float px = (float)(plot_[0] + (t - d->min) / (d->max - d->min) * plot_[2]);
    const float py = (float)(plot_[1] + (v - n_->range->min) / (n_->range->max - n_->range->min) * plot_[3]);
    *x = gui_pixel_to_frac_x(pane_, px), *y = gui_pixel_to_frac_y(pane_, py);
  }
  int event(int e, double t, double v)
  {
    float x, y;
    at_point(t, v, &x, &y);
    page();
    const int r = gui_widget_pointer(inst_, x, y, e);
    finish();
    return r;
  }
  // A press, drags through the points, and a release at the last.
  int stroke(const std::vector<std::pair<double, double>> &points)
  {
    event(TESK_EV_PRESS, points[0].first, points[0].second);
    for (size_t i = 1; i < points.size(); i++) event(TESK_EV_DRAG, points[i].first, points[i].second);
    return event(TESK_EV_RELEASE, points.back().first, points.back().second);
  }
  static void near(const std::vector<double> &got, const std::vector<double> &want)
  {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
      EXPECT_NEAR(got[i], want[i], 0.02 * std::max(1.0, std::fabs(want[i]))) << "point " << i;
  }

  TESK_VIEWNODE *n_ = nullptr;
  TESK_INSTANCE *inst_ = nullptr;
  float plot_[4] = {};
};

TEST_F(EditTest, EditLinePutsThePointsOnTheSegment)
{
  mode(TESK_GRAPH_EDIT_LINE);
  // Pointer positions are read back from the pixel grid, so the
  // expectations allow a pixel's worth; past the right edge the pointer
  // stands for the domain's end.
  EXPECT_EQ(stroke({{20, 60}, {60, 100}, {105, 100}}), 1); // data changed at the release
  near(data(), {50, 60, 75, 100});
  // Back to the left of the anchor: the right points go back to their
  // values at the press, the left ones follow the new segment.
  EXPECT_EQ(stroke({{50, 80}, {105, 180}, {0, 30}}), 1);
  near(data(), {30, 48, 75, 100});
}

// Show Value names the curve's value at the pointer's time, wherever the
// pointer is above or below the curve.
TEST_F(EditTest, ShowValueReportsTheCurveAtThePointersTime)
{
  mode(TESK_GRAPH_SHOW_VALUE);
  gui_change_item_input(n_, 0);
  event(TESK_EV_PRESS, 50, 10);
  const std::string shown = gui_last_value_box();
  event(TESK_EV_RELEASE, 50, 10);
  EXPECT_NE(shown.find(", 90"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" 50"), std::string::npos) << shown;
}

TEST_F(EditTest, EditFreeFollowsThePointer)
{
  mode(TESK_GRAPH_EDIT_FREE);
  stroke({{0, 50}, {50, 100}, {105, 20}});
  near(data(), {50, 70, 100, 20});
}

TEST_F(EditTest, EditExpoGrowsAtOneRateThroughBothEnds)
{
  mode(TESK_GRAPH_EDIT_EXPO);
  stroke({{20, 60}, {105, 150}});
  const double g = std::exp(std::log(150.0 / 60.0) / 80.0) - 1;
  near(data(), {50, 60, 60 * std::pow(1 + g, 30), 150});
}

TEST_F(EditTest, EditedValuesStayInsideTheRangeWhenThePointerLeaves)
{
  mode(TESK_GRAPH_EDIT_LINE);
  stroke({{20, 60}, {300, 900}}); // far above and right of the widget
  const std::vector<double> v = data();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[3], 200, 1e-3);
  for (double x : v) EXPECT_LE(x, 200);
  stroke({{20, 60}, {300, -500}}); // and below it
  EXPECT_NEAR(data()[3], 0, 1e-3);
}

TEST_F(EditTest, NothingIsWrittenBeforeTheHistoricalValue)
{
  mode(TESK_GRAPH_EDIT_LINE);
  gui_set_domain_historical(n_->domains[0], 60);
  stroke({{100, 140}, {40, 10}}); // a step that ends before t = 60
  EXPECT_EQ(data(), (std::vector<double>{50, 60, 90, 140}));
  stroke({{50, 90}, {105, 100}}); // after it: written
  near(data(), {50, 60, 90, 100});
  gui_set_domain_historical(n_->domains[0], 0);
}

TEST_F(EditTest, DragAndScaleChangeTheAxesOnly)
{
  const std::vector<double> before = data();
  mode(TESK_GRAPH_DRAG);
  EXPECT_EQ(stroke({{50, 100}, {60, 120}}), 0);
  EXPECT_NEAR(n_->domains[0]->min, -10, 0.5);
  EXPECT_NEAR(n_->domains[0]->max, 90, 0.5);
  EXPECT_NEAR(n_->range->min, -20, 1);
  EXPECT_NEAR(n_->range->max, 180, 1);
  gui_set_domain_min(n_->domains[0], 0);
  gui_set_domain_max(n_->domains[0], 100);
  gui_set_range_limits(n_->range, 0, 200);
  mode(TESK_GRAPH_SCALE_X);
  stroke({{50, 100}, {100, 100}}); // the middle to the right edge halves the span
  EXPECT_NEAR(n_->domains[0]->min, 0, 1e-3);
  EXPECT_NEAR(n_->domains[0]->max, 50, 0.5);
  EXPECT_NEAR(n_->range->max, 200, 1e-3);
  mode(TESK_GRAPH_SCALE_Y);
  stroke({{25, 100}, {25, 50}}); // half way down doubles the value span
  EXPECT_NEAR(n_->range->max, 400, 4);
  EXPECT_NEAR(n_->range->min, 0, 1e-3);
  EXPECT_EQ(data(), before);
}

TEST_F(EditTest, DuringADragOnlyTheFeedbackChanges)
{
  mode(TESK_GRAPH_EDIT_FREE);
  draw_pane();
  std::vector<int> before;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) before.push_back(at(x, y));
  event(TESK_EV_PRESS, 20, 60);
  event(TESK_EV_DRAG, 60, 120);
  event(TESK_EV_DRAG, 90, 30);
  // The feedback shows; the model's data are as they were.
  int changed = 0;
  for (int y = 0, i = 0; y < H; y++)
    for (int x = 0; x < W; x++, i++) changed += at(x, y) != before[(size_t)i];
  EXPECT_GT(changed, 20);
  EXPECT_EQ(data(), (std::vector<double>{50, 60, 90, 140}));
  // The release writes the edit back: the segment from (20, 60) to
  // (60, 120) went through t = 50.
  EXPECT_EQ(event(TESK_EV_RELEASE, 90, 30), 1);
  near(data(), {50, 60, 105, 140});
}

}  // namespace
