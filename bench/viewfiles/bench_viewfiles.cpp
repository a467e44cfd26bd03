// Figures of the view files: the time to write a view as text and to read
// it back into a view (parsing, repairs, insertion, template merge) for
// views of 100 to 4000 widgets, and the time to load and to save the
// sample interface, and for flat views of 10,001 and 50,000 widgets side
// by side (the root included) the time to read them and to load and print
// them with the viewer (teskvora -print), with the ratio of the two sizes'
// times (5 for times that grow with the widgets). Runs without a window:
// bench_viewfiles [MODELS_DIR]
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

// A view file of n value sliders side by side in its root container.
std::string flat_view_text(int n)
{
  int side = 1;
  while (side * side < n) side++;
  const double cell = 1.0 / side;
  std::string o = "begin view\nviewname: flat\nno_of_objects: " + std::to_string(n + 1) +
                  "\nmaxid: 1\nbegin domains\nno_domains: 0\nend domains\nbegin dimensions\n"
                  "no_dimensions: 0\nend dimensions\nbegin ranges\nno_ranges: 0\nend ranges\n"
                  "begin viewnode\nclass: 30\nname: Container_1\nbox: 0 0 1 1\nused: 1\ntype: 2\n"
                  "end viewnode\n";
  char node[256];
  for (int i = 0; i < n; i++) {
    snprintf(node, sizeof node,
             "begin viewnode\nclass: 20\nname: main.LearnRate\nbox: %f %f %f %f\nused: 1\ntype: 22\n"
             "end viewnode\n",
             (i % side + 0.05) * cell, (i / side + 0.05) * cell, 0.9 * cell, 0.9 * cell);
    o += node;
  }
  return o;
}

// Runs command with the standard output and error sent away; its time.
double run_ms(const std::string &command)
{
  auto t0 = Clock::now();
  int status = system((command + " > /dev/null 2>&1").c_str());
  double t = ms(t0);
  return status == 0 ? t : -1;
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

  // Flat views: the reader alone, then the viewer loading and printing.
  double read_ms[2] = {0, 0}, print_ms[2] = {0, 0};
  // 10,001 and 50,000 widgets with the root: the most a view may hold.
  const int sizes[2] = {10000, 49999};
  for (int s = 0; s < 2; s++) {
    const int n = sizes[s];
    const std::string stem = "flat_" + std::to_string(n), file = stem + ".vdf";
    const std::string text = flat_view_text(n);
    FILE *f = fopen(file.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    std::vector<double> read, print;
    for (int r = 0; r < 3; r++) {
      fflush(stdout);
      int saved = dup(1);
      dup2(fileno(quiet), 1);
      auto t0 = Clock::now();
      gui_load_view_file(file.c_str());
      double t = ms(t0);
      fflush(stdout);
      dup2(saved, 1);
      close(saved);
      read.push_back(t);
      TESK_VIEW *v = gui_find_view(stem.c_str());  // a view takes its file's name
      if (r == 0) printf("flat_view_%d_widgets_objects_read %d\n", n + 1, v ? gui_count_objects(v) : 0);
      if (v) gui_unload_view(v, nullptr);
      print.push_back(run_ms("TESK_UNATTENDED=1 QT_QPA_PLATFORM=offscreen '" TESK_BENCH_VIEWER "' '" + models +
                             "/trial1.mdl' -view " + file + " -print flat.pdf"));
    }
    read_ms[s] = median(read);
    print_ms[s] = median(print);
    printf("flat_view_%d_widgets_read_ms %.2f\n", n + 1, read_ms[s]);
    printf("flat_view_%d_widgets_load_and_print_ms %.2f\n", n + 1, print_ms[s]);
  }
  printf("flat_view_50000_over_10001_read_ratio %.2f\n", read_ms[1] / read_ms[0]);
  printf("flat_view_50000_over_10001_load_and_print_ratio %.2f\n", print_ms[1] / print_ms[0]);
  std::string cmd = std::string("rm -rf '") + tmpl + "'";
  if (system(cmd.c_str()) != 0) return 1;
  return 0;
}
