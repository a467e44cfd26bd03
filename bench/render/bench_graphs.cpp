// Times the drawing of graphs, offscreen, in one run:
//   - a graph of 4 curves x 250,000 points in an 800-pixel plot drawn
//     through panelkit by pixel column, against the floor of drawing the
//     already decimated columns with QPainter directly, and against drawing
//     every point through panelkit;
//   - one frame of the default view of the sample model at a new display
//     time (every widget redrawn);
//   - one playback frame of that view with all ten datasets loaded and
//     every graph showing the scenario dimension, against the same frame
//     with one dataset;
//   - the same frames sent as the time control sends them (the time event
//     to every open widget, on a page that keeps what it shows).
// Prints one figure per line: milliseconds of processor time (median of
// several runs) and the ratios.
#include "bench_common.h"
#include "panelkit.h"
#include "render.h"

#include "model_items.h"
#include "model_loader.h"
#include "scenarios.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1000, kHeight = 700;
constexpr int kPoints = 250000, kCurves = 4;
constexpr int kRuns = 9;



// Median milliseconds of one call of f.
double time_ms(const std::function<void()> &f, int repeat, int runs = kRuns)
{
  std::vector<double> t;
  f();
  for (int r = 0; r < runs; r++) {
    const double t0 = bench_cpu_ms();
    for (int i = 0; i < repeat; i++) f();
    t.push_back((bench_cpu_ms() - t0) / repeat);
  }
  return bench_median(t);
}

// ---- the long-series graph ---------------------------------------------------

void long_series()
{
  const float plot[4] = {100, 60, 800, 560};
  std::vector<double> t(kPoints);
  std::vector<std::vector<float>> v(kCurves, std::vector<float>(kPoints));
  unsigned seed = 7;
  for (int i = 0; i < kPoints; i++) t[i] = 100.0 * i / (kPoints - 1);
  for (int c = 0; c < kCurves; c++)
    for (int i = 0; i < kPoints; i++) {
      seed = seed * 1103515245u + 12345u;
      v[c][i] = (float)(20 + 15 * c + 10 * std::sin(t[i] / (3 + c)) + ((seed >> 8) & 0xff) / 40.0);
    }
  std::vector<TESK_SERIES> series(kCurves);
  for (int c = 0; c < kCurves; c++)
    series[c] = TESK_SERIES{kPoints, t.data(), v[c].data(), 0, 0, 1, 0, 100, 0, 100};
  const int colors[kCurves] = {2, 3, 4, 7};
  auto through_panelkit = [&](int decimate) {
    G_UI_bgn_page(1);
    for (int c = 0; c < kCurves; c++)
      gui_draw_series(&series[c], plot, TESK_GRAPH_LINE, &colors[c], 1, decimate);
    G_UI_end_page();
  };

  // The floor: the decimated columns, worked out beforehand, drawn with the
  // same pen on an image of the same size.
  std::vector<std::vector<QPoint>> columns(kCurves);
  std::vector<float> xs(kPoints), ys(kPoints), ox(kPoints), oy(kPoints);
  size_t floor_points = 0;
  for (int c = 0; c < kCurves; c++) {
    gui_series_pixels(&series[c], plot, xs.data(), ys.data());
    const int m = gui_decimate_pixels(xs.data(), ys.data(), kPoints, ox.data(), oy.data());
    for (int i = 0; i < m; i++)
      columns[c].push_back(QPoint((int)std::lround(ox[i]), kHeight - 1 - (int)std::lround(oy[i])));
    floor_points += columns[c].size();
  }
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const QColor qcolors[kCurves] = {Qt::red, Qt::green, Qt::blue, Qt::magenta};
  // piece 0: each curve as one polyline; otherwise in pieces of that many
  // points sharing their ends, as the graphs draw them.
  auto floor = [&](int piece) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, 0, kWidth, kHeight, Qt::white);
    for (int c = 0; c < kCurves; c++) {
      QPen pen(qcolors[c], 2);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      p.setPen(pen);
      const int n = (int)columns[c].size();
      if (piece == 0) {
        p.drawPolyline(columns[c].data(), n);
        continue;
      }
      for (int i = 0; i + 1 < n; i += piece - 1)
        p.drawPolyline(columns[c].data() + i, std::min(piece, n - i));
    }
  };

  const double decimated = time_ms([&] { through_panelkit(1); }, 3);
  const double direct = time_ms([&] { floor(TESK_CURVE_PIECE); }, 3);
  const double one_line = time_ms([&] { floor(0); }, 1, 3);
  const double every = time_ms([&] { through_panelkit(0); }, 1, 3);
  std::printf("graph_points %d x %d\n", kCurves, kPoints);
  std::printf("graph_decimated_points %zu\n", floor_points);
  std::printf("graph_panelkit_ms %.3f\n", decimated);
  std::printf("graph_floor_qpainter_ms %.3f\n", direct);
  std::printf("graph_floor_qpainter_one_polyline_ms %.3f\n", one_line);
  std::printf("graph_every_point_ms %.3f\n", every);
  std::printf("graph_ratio_to_floor %.3f\n", decimated / direct);
  std::printf("graph_speedup_over_every_point %.1f\n", every / decimated);

  // The same graph antialiased, side by side with the classic look in one
  // run (alternating, so both see the same machine load).
  std::vector<double> smooth, classic;
  for (int r = 0; r < kRuns; r++) {
    G_UI_set_antialias(1);
    smooth.push_back(time_ms([&] { through_panelkit(1); }, 3, 1));
    G_UI_set_antialias(0);
    classic.push_back(time_ms([&] { through_panelkit(1); }, 3, 1));
  }
  std::sort(smooth.begin(), smooth.end());
  std::sort(classic.begin(), classic.end());
  const double aa = smooth[smooth.size() / 2], plain = classic[classic.size() / 2];
  std::printf("graph_antialiased_ms %.3f\n", aa);
  std::printf("graph_classic_ms %.3f\n", plain);
  std::printf("graph_antialias_ratio %.3f\n", aa / plain);
}

// ---- a graph of 10^6 points printed into a 300 dpi PNG -------------------------

void export_png()
{
  const int n = 1000000;
  const float plot[4] = {100, 60, 800, 560};
  std::vector<double> t(n);
  std::vector<float> v(n);
  for (int i = 0; i < n; i++) {
    t[i] = 100.0 * i / (n - 1);
    v[i] = (float)(50 + 30 * std::sin(t[i] / 4) + 10 * std::sin(t[i] * 7));
  }
  const TESK_SERIES s = {n, t.data(), v.data(), 0, 0, 1, 0, 100, 0, 100};
  const int color = 2;
  char dir[] = "/tmp/bench_export_XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string file = std::string(dir) + "/graph.png";
  G_UI_set_antialias(1);
  G_UI_set_pr_to_file(1);
  G_UI_set_pr_filename(file.c_str());
  std::vector<double> runs;
  for (int r = 0; r < 3; r++) {
    fs::remove(file);
    const auto t0 = std::chrono::steady_clock::now();
    G_UI_select_mode(2);
    G_UI_bgn_page(1);
    gui_draw_series(&s, plot, TESK_GRAPH_LINE, &color, 1, 1);
    G_UI_end_page();
    G_UI_select_mode(0);
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  G_UI_set_pr_to_file(0);
  G_UI_set_antialias(0);
  std::sort(runs.begin(), runs.end());
  std::printf("export_points %d\n", n);
  std::printf("export_png_300dpi_s %.3f%s\n", runs[1], fs::exists(file) ? "" : " (no file written)");
  fs::remove_all(dir);
}

// ---- the default view of the sample model --------------------------------------

void display_size(TESK_DISPLAY *, float *w, float *h)
{
  *w = kWidth;
  *h = kHeight;
}

double g_time = 0;
double display_time() { return g_time; }

std::string copy_models()
{
  char tmpl[] = "/tmp/tesk-bench-graphs-XXXXXX";
  std::string folder = mkdtemp(tmpl);
  for (const auto &f : fs::directory_iterator(TESK_MODELS_DIR))
    if (f.path().filename().string().rfind("trial1", 0) == 0)
      fs::copy_file(f.path(), fs::path(folder) / f.path().filename());
  return folder;
}

void expand_scenarios(TESK_VIEWNODE *n, int on)
{
  for (; n; n = n->next) {
    TESK_DIM_TEMPL *t = n->ndims > 0 ? n->dims[n->ndims - 1] : nullptr;
    if (t && t->scenario) {
      n->seldims[n->ndims - 1] = on;
      t->some = on;
      gui_sync_scenario_dim(t, 0);
      if (on) gui_set_dim_selected(t, -1, 1);
    }
    expand_scenarios(n->child, on);
  }
}

void default_view()
{
  const std::string folder = copy_models();
  gui_viewmodel_init();
  gui_viewmodel_hooks()->display_size = display_size;
  gui_viewer_hooks()->get_display_time = display_time;
  gui_render_init();
  if (!gui_load_model((folder + "/trial1.mdl").c_str(), 0)) {
    std::printf("default_view: the sample model did not load: %s\n", gui_model_load_error());
    return;
  }
  gui_reset_scenarios();
  gui_model_slots()->MS_run();
  TESK_SCREEN *pane = gui_new_pane(2);
  TESK_VIEW *view = gui_show_default_view(pane);
  if (!view) {
    std::printf("default_view: no view\n");
    return;
  }
  const double t0 = gui_model_slots()->MS_get_tmin(), t1 = gui_model_slots()->MS_get_tmax();
  int step = 0;
  // One playback frame: the next display time, every widget redrawn.
  auto frame = [&] {
    g_time = t0 + (t1 - t0) * ((step++ * 7) % 100) / 100.0;
    G_UI_bgn_page(1);
    gui_draw_pane(pane);
    G_UI_end_page();
  };
  // The same frame as the time control plays it: the time event to every
  // open widget, each redrawing only what the time changes.
  auto time_frame = [&] {
    g_time = t0 + (t1 - t0) * ((step++ * 7) % 100) / 100.0;
    G_UI_bgn_page(0);
    gui_send_time_event(pane);
    G_UI_end_page();
  };
  int widgets = gui_count_objects(view);
  const double one = time_ms(frame, 5);
  std::printf("default_view_widgets %d\n", widgets);
  std::printf("default_view_frame_ms %.3f\n", one);
  std::printf("default_view_time_event_frame_ms %.3f\n", time_ms(time_frame, 5));

  // Scenarios side by side: ten datasets, every graph expanded.
  const char *names[] = {"trial1_high_learning", "trial1_low_learning", "trial1_no_subsidy",
                         "trial1_base"};
  for (int i = 1; i < GUI_MAX_SCENARIOS; i++) gui_load_described_scenario(names[(i - 1) % 4]);
  pane->scenario = 0;
  expand_scenarios(view->root, 1);
  const double ten = time_ms(frame, 5);
  const double ten_time = time_ms(time_frame, 5);
  gui_unload_scenarios();
  gui_reset_scenarios();
  const double single = time_ms(frame, 5);
  const double single_time = time_ms(time_frame, 5);
  std::printf("playback_datasets %d\n", GUI_MAX_SCENARIOS);
  std::printf("playback_frame_ten_datasets_ms %.3f\n", ten);
  std::printf("playback_frame_one_dataset_ms %.3f\n", single);
  std::printf("playback_ratio %.3f\n", ten / single);
  std::printf("playback_time_event_ten_datasets_ms %.3f\n", ten_time);
  std::printf("playback_time_event_one_dataset_ms %.3f\n", single_time);
  gui_free_pane_tree(pane);
  gui_free_all_views();
  gui_unload_model();
  fs::remove_all(folder);
}

}  // namespace

int main()
{
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  bench_open_area(kWidth, kHeight);

  long_series();
  export_png();
  default_view();
  return 0;
}
