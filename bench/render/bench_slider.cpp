// One drag step of a slider on the sample model, as a user drags it: the
// new value written into the model, the model rerun and every widget of a
// view of charts and valuators over the model's variables redrawn.
#include "bench_slider.h"
#include "bench_common.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"
#include "render.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

// Processor time of the calling thread in milliseconds; time spent asleep or in other threads is
// not counted.
double cpu_ms()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The display_size hook has no parameter for these, so bench_slider_drag leaves the page size here
// before installing it.
float g_w = 0, g_h = 0;
void display_size(TESK_DISPLAY *, float *w, float *h)
{
  *w = g_w;
  *h = g_h;
}

// The sample model beside the program: <bin>/../models/trial1.mdl.
std::string model_path()
{
  char exe[4096];
  // One byte is held back for the terminating zero, which readlink does not write and which is
  // added below.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "trial1.mdl";
  exe[n] = 0;
  std::string dir(exe);
  // Cut twice, first the program's name and then its folder: /a/build/bin/bench_render leads to
  // /a/build/models/trial1.mdl.
  dir = dir.substr(0, dir.rfind('/'));
  return dir.substr(0, dir.rfind('/')) + "/models/trial1.mdl";
}

// A widget for every input scalar (sliders, buttons for booleans), a bar
// chart for every array and a dial for every fifth time series, in a grid.
void fill_view(std::vector<TESK_VIEWNODE *> &sliders)
{
  // Works in two passes: the first picks the variables, the second places them, because the row
  // height depends on how many there are.
  const TESK_MODEL_SLOTS *ms = gui_model_slots();
  struct Item {
    int var, type;
  };
  std::vector<Item> items;
  // Counts time series only, since the increment is reached after the other tests have passed:
  // series 0, 5 and 10 get a dial.
  int series = 0;
  for (int v = 0; v < ms->MS_get_nvar(); v++) {
    int nd = 0, *doms = nullptr, ndim = 0, *dims = nullptr;
    ms->MS_get_var_domains(v, &nd, &doms);
    ms->MS_get_var_dimensions(v, &ndim, &dims);
    const int type = ms->MS_get_var_type(v);
    if (type == MS_TYPE_BYTE || type == MS_TYPE_VOID) continue;
    // Only arrays of one or two dimensions with at most 20 elements get a chart. A 4 by 5 array
    // fits; a 5 by 5 one is left out, as the later branches take only variables without
    // dimensions.
    if (ndim > 0 && ndim <= 2 && (ndim == 1 ? dims[0] : dims[0] * dims[1]) <= 20)
      items.push_back({v, TESK_TYPE_BAR_CHART});
    else if (ndim == 0 && nd == 0 && ms->MS_get_var_level(v) == 0)
      items.push_back({v, type == MS_TYPE_BOOLEAN ? TESK_TYPE_BUTTON : TESK_TYPE_VALUE_SLIDER});
    else if (ndim == 0 && nd > 0 && series++ % 5 == 0)
      items.push_back({v, TESK_TYPE_DIAL});
  }
  // Rounded up, so 13 items take (13 + 5) / 6 = 3 rows.
  const int cols = 6, rows = ((int)items.size() + cols - 1) / cols;
  const float cw = 0.98f / cols, ch = 0.9f / rows;
  for (size_t i = 0; i < items.size(); i++) {
    const char *name = ms->MS_get_var_name(items[i].var);
    int nd = 0, *doms = nullptr;
    ms->MS_get_var_domains(items[i].var, &nd, &doms);
    const float x = 0.01f + (float)(i % cols) * cw, y = 0.01f + (float)(i / cols) * ch;
    TESK_VIEWNODE *n = gui_create_widget(nd > 0 ? TESK_CLASS_DOMAIN_VAR : TESK_CLASS_VARIABLE,
                                         items[i].type, 1, x + 0.002f, y + 0.002f, cw - 0.004f,
                                         ch - 0.004f, name);
    // A widget that can't be created leaves its grid cell empty and the others where they are.
    if (!n) continue;
    gui_domains_from_model(n);
    gui_dims_from_model(n);
    for (int d = 0; d < n->ndims; d++) gui_set_dim_selected(n->dims[d], -1, 1);
    if (n->ndims > 0) n->seldims[0] = 1;
    if (nd > 0) n->seldoms[0] = 0;  // one time: the display time
    gui_set_range(n, gui_default_range_templ(items[i].var));
    // Only sliders on real variables are offered for dragging; those of other types are shown and
    // redrawn but never moved.
    if (items[i].type == TESK_TYPE_VALUE_SLIDER && ms->MS_get_var_type(items[i].var) == MS_TYPE_REAL)
      sliders.push_back(n);
  }
}


}  // namespace

// Returns 0 when the model can't be loaded or run, when there is no slider to drag or when an edit
// can't be started, and 1 otherwise.
int bench_slider_drag(G_UI_object area, int width, int height, int show)
{
  gui_viewmodel_init();
  gui_render_init();
  g_w = (float)width, g_h = (float)height;
  gui_viewmodel_hooks()->display_size = display_size;
  const std::string path = model_path();
  // The model is run once up front, so the first drawing already has results to show.
  if (!gui_load_model(path.c_str(), 1) || !gui_run_model()) {
    std::printf("slider_model_missing %s\n", path.c_str());
    return 0;
  }
  TESK_VIEW *view = gui_new_view("Bench");
  gui_make_root_container(view, "Bench");
  TESK_SCREEN *pane = gui_new_pane(2);
  gui_open_view(view, pane);
  gui_set_creation_view(view, pane);
  std::vector<TESK_VIEWNODE *> sliders;
  fill_view(sliders);
  if (sliders.empty()) return 0;
  // Only the first slider is moved; the others add to the cost of the redraw.
  TESK_VIEWNODE *slider = sliders.front();
  TESK_INSTANCE *instance = gui_lookup_instance(slider, pane);

  G_UI_set_draw_area(area);
  auto redraw = [&] {
    G_UI_bgn_page(0);
    gui_draw_pane(pane);
    G_UI_end_page();
  };
  // Drawn once before timing, so first-use costs stay out of step 0.
  redraw();
  double lo, hi;
  gui_range_limits(slider, &lo, &hi);
  std::vector<double> write, rerun, draw, total;
  // 21 steps cross the range once, both ends included. When shown, 20 steps per second go with the
  // 50 ms pause below, so the real duration is somewhat longer than asked.
  const int steps = show > 0 ? show * 20 : 21;
  for (int s = 0; s < steps; s++) {
    // One step of a drag across the range: the value written, the rerun,
    // every widget redrawn.
    const double t0 = cpu_ms();
    // The order is fixed: start the edit, set the value in the edit target, write it back to the
    // model, and only then rerun. With limits 0 and 200, step 5 aims at 50, and step 21 starts
    // again at the lower limit.
    if (!gui_start_edit(slider, pane)) return 0;
    gui_set_data_value(slider, gui_model_slots()->MS_get_var_type(gui_var_id(slider->name)),
                       GUI_TARGET_EDIT, 0,
                       gui_displayed_value(slider, lo + (hi - lo) * (s % 21) / 20.0));
    gui_write_back(slider, nullptr);
    const double t1 = cpu_ms();
    gui_run_model();
    const double t2 = cpu_ms();
    redraw();
    const double t3 = cpu_ms();
    write.push_back(t1 - t0), rerun.push_back(t2 - t1), draw.push_back(t3 - t2);
    total.push_back(t3 - t0);
    // Events and the pause come after t3, so they don't enter the figures.
    if (show > 0) {
      while (G_UI_pending_event()) G_UI_next_event();
      G_UI_set_draw_area(area);
      const timespec pause = {0, 50 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  (void)instance;
  // A shown drag prints no figures and skips the clean-up, as main ends the program right after
  // it.
  if (show > 0) return 1;
  int widgets = 0;
  for (TESK_VIEWNODE *c = view->root->child; c; c = c->next) widgets++;
  // Milliseconds per frame at 60 frames a second, about 16.67.
  const double frame = 1000.0 / 60;
  std::printf("slider_view_widgets %d (%s)\n", widgets, slider->name);
  std::printf("slider_step_ms %.3f\n", bench_median(total));
  std::printf("slider_write_ms %.3f\n", bench_median(write));
  std::printf("slider_rerun_ms %.3f\n", bench_median(rerun));
  // The lower bound avoids a division by zero if the median step time comes out as 0.
  std::printf("slider_rerun_share %.3f\n", bench_median(rerun) / std::max(1e-9, bench_median(total)));
  std::printf("slider_redraw_ms %.3f\n", bench_median(draw));
  std::printf("slider_redraw_frames %.3f (target <= 1 frame of %.2f ms)\n", bench_median(draw) / frame, frame);
  // The creation view is reset before its pane is freed, and the model is unloaded so that
  // bench_edit can load its own later.
  gui_set_creation_view(nullptr, nullptr);
  gui_free_pane_tree(pane);
  gui_unload_model();
  return 1;
}
