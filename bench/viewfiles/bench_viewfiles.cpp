// Figures of the view files: the time to write a view as text and to read
// it back into a view (parsing, repairs, insertion, template merge) for
// views of 100 to 4000 widgets, and the time to load and to save the
// sample interface. Runs without a window: bench_viewfiles [MODELS_DIR]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "model_items.h"
#include "notice.h"
#include "viewfiles.h"
#include "viewfiles_internal.h"
#include "viewmodel.h"

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point since)
{
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Containers of four widgets each, in rows: n widgets in all.
TESK_VIEW *make_view(const char *name, int n)
{
  TESK_VIEW *view = gui_new_view(name);
  gui_set_max_id(view, 0);
  gui_make_root_container(view, "Bench");
  gui_set_creation_view(view, nullptr);
  int containers = (n + 3) / 4, side = 1;
  while (side * side < containers) side++;
  float cell = 1.0f / (float)side;
  const char *vars[] = {"main.Supply", "main.TechShare", "main.LearnRate", "main.RegionSupply"};
  const int types[] = {11, 11, 19, 24};
  const int classes[] = {10, 10, 20, 10};
  for (int c = 0, made = 0; c < containers; c++) {
    float x = (float)(c % side) * cell + cell * 0.02f, y = (float)(c / side) * cell + cell * 0.02f;
    float s = cell * 0.96f;
    gui_create_item_named(nullptr, gui_new_id(view), 30, 2, 1, 1, x, y, s, s, nullptr);
    for (int k = 0; k < 4 && made < n; k++, made++) {
      float wx = x + s * (0.05f + 0.47f * (float)(k % 2)), wy = y + s * (0.05f + 0.47f * (float)(k / 2));
      TESK_VIEWNODE *w = gui_create_item_named(vars[k], gui_var_id(vars[k]), classes[k], types[k], 1,
                                               1, wx, wy, s * 0.4f, s * 0.4f, nullptr);
      if (!w) continue;
      gui_domains_from_model(w);
      gui_dims_from_model(w);
      gui_set_range(w, gui_default_range_templ(w->id));
    }
  }
  return view;
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
  std::string models = argc > 1 ? argv[1] : TESK_BENCH_MODELS;
  gui_set_unattended(1, 1);
  if (!gui_load_model((models + "/trial1.mdl").c_str(), 0)) {
    fprintf(stderr, "bench_viewfiles: cannot load %s/trial1.mdl\n", models.c_str());
    return 1;
  }
  char tmpl[] = "/tmp/bench-viewfiles-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
  gui_new_view("base");
  // The readers' messages are not the figures.
  FILE *quiet = fopen("/dev/null", "w");
  for (int n : {100, 1000, 4000}) {
    TESK_VIEW *view = make_view("bench", n);
    int objects = gui_count_objects(view);
    std::vector<double> write, read;
    std::string text;
    for (int r = 0; r < 5; r++) {
      auto t0 = Clock::now();
      text = gui_view_file_text(view);
      write.push_back(ms(t0));
    }
    FILE *f = fopen("bench.vdf", "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    for (int r = 0; r < 5; r++) {
      fflush(stdout);
      int saved = dup(1);
      dup2(fileno(quiet), 1);
      auto t0 = Clock::now();
      gui_load_view_file("bench.vdf");
      double t = ms(t0);
      fflush(stdout);
      dup2(saved, 1);
      close(saved);
      read.push_back(t);
      if (TESK_VIEW *v = gui_find_view("bench_")) gui_unload_view(v, nullptr);
    }
    printf("view_%d_widgets_nodes %d\n", n, objects);
    printf("view_%d_widgets_bytes %zu\n", n, text.size());
    printf("view_%d_widgets_write_ms %.2f\n", n, median(write));
    printf("view_%d_widgets_read_ms %.2f\n", n, median(read));
    gui_unload_view(view, nullptr);
  }
  std::string itf = models + "/trial1.idf";
  std::vector<double> load, save;
  for (int r = 0; r < 7; r++) {
    fflush(stdout);
    int saved = dup(1);
    dup2(fileno(quiet), 1);
    auto t0 = Clock::now();
    gui_load_interface_file(itf.c_str());
    double t = ms(t0);
    t0 = Clock::now();
    gui_save_interface("saved.idf");
    double s = ms(t0);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    load.push_back(t);
    save.push_back(s);
    for (TESK_VIEW *v = gui_first_view(); v;) {
      TESK_VIEW *next = v->next;
      if (strcmp(v->name, "base") != 0) gui_unload_view(v, nullptr);
      v = next;
    }
  }
  printf("sample_interface_load_ms %.2f\n", median(load));
  printf("sample_interface_save_ms %.2f\n", median(save));
  std::string cmd = std::string("rm -rf '") + tmpl + "'";
  if (system(cmd.c_str()) != 0) return 1;
  return 0;
}
