// Figures of the model binding on a model (the sample model by default):
// load and bind time, run time without and with the progress handler at
// every base step, name lookups and widget reads at a display time.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "binding_hooks.h"
#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"

// Times the model binding in stages that build on each other: repeated loads, runs, name lookups,
// then widget reads. The viewer's side is stood in for by small hooks and node accessors,
// registered before the first load. The model left by the last load serves the later stages, so
// the reads draw on the results of the last run.
struct TESK_VIEWNODE {
  const char *name;
  TESK_ITEM_DATA data;
};

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int g_update = 0;
long g_calls = 0;

const char *node_name(const TESK_VIEWNODE *n) { return n->name; }
int node_class(const TESK_VIEWNODE *) { return GUI_CLASS_DOMAIN_VARIABLE; }
int node_type(const TESK_VIEWNODE *) { return 11; }
TESK_ITEM_DATA *node_data(TESK_VIEWNODE *n) { return &n->data; }

}  // namespace

int main(int argc, char **argv) {
  std::string model = argc > 1 ? argv[1] : std::string(TESK_BENCH_MODEL);
  TESK_VIEWER_HOOKS hooks = {};
  // Reads the global on each call, so the run loop below changes the interval without registering
  // the hooks again.
  hooks.update_interval = [] { return g_update; };
  hooks.set_display_time = [](double, int) { ++g_calls; };
  hooks.dispatch_events = [] {};
  gui_set_viewer_hooks(&hooks);
  TESK_NODE_ACCESS access = {};
  access.name = node_name;
  access.item_class = node_class;
  access.type = node_type;
  access.data = node_data;
  gui_set_node_access(&access);

  const int loads = 20;
  Clock::time_point t0 = Clock::now();
  for (int i = 0; i < loads; ++i) {
    if (!gui_load_model(model.c_str(), 1)) {
      fprintf(stderr, "bench_binding: %s\n", gui_model_load_error());
      return 1;
    }
  }
  printf("load and bind with MS_init (ms): %.3f\n", seconds(t0) / loads * 1e3);

  // The same with each load tried first in a helper process, as the
  // viewer and teskrun do: the cost of starting the program again.
  for (const char *program : {TESK_BENCH_VIEWER, TESK_BENCH_TESKRUN}) {
    gui_set_model_probe(program, 0);
    // Restarts the clock after the probe is set, so each program's mean covers its own 20 loads
    // only.
    t0 = Clock::now();
    for (int i = 0; i < loads; ++i) {
      if (!gui_load_model(model.c_str(), 1)) {
        fprintf(stderr, "bench_binding: %s\n", gui_model_load_error());
        return 1;
      }
    }
    // A path without a slash gives null here, and the whole path is printed instead.
    const char *name = strrchr(program, '/');
    printf("load and bind with the load tried first in %s (ms): %.3f\n", name ? name + 1 : program,
           seconds(t0) / loads * 1e3);
  }
  gui_set_model_probe(nullptr, 0);

  // Taken after the last load and not used past the unload at the end.
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  ms.MS_set_domain_max(0, 200000);
  ms.MS_set_domain_sample(0, 100);
  // Counts both ends of the range: 0 to 10 in steps of 2 gives 10 / 2 + 1 = 6 base steps.
  double steps = (ms.MS_get_tmax() - ms.MS_get_tmin()) / ms.MS_get_tstep() + 1;
  for (int update : {0, 1, 100}) {
    g_update = update;
    g_calls = 0;
    t0 = Clock::now();
    gui_run_model();
    double s = seconds(t0);
    printf("run, handler every %d base steps (us per base step): %.3f\n", update, s / steps * 1e6);
  }

  int nvar = ms.MS_get_nvar();
  std::vector<std::string> names;
  // Names are copied before the clock starts, so the figure covers lookups alone.
  for (int v = 0; v < nvar; ++v) names.push_back(ms.MS_get_var_name(v));
  const int rounds = 2000;
  // Counts lookups that gave an id of 0 or more; the exit status is 1 unless every one did.
  long found = 0;
  t0 = Clock::now();
  for (int r = 0; r < rounds; ++r)
    for (const std::string &n : names) found += gui_var_id(n.c_str()) >= 0;
  printf("gui_var_id (ns per lookup): %.1f\n", seconds(t0) / (rounds * nvar) * 1e9);

  TESK_VIEWNODE node = {"main.X", {}};
  const int reads = 20000;
  t0 = Clock::now();
  // Ten sweeps of 2000 times, 0, 100.5, 201 and so on to 200899.5, so most fall between multiples
  // of the sample interval of 100.
  for (int r = 0; r < reads; ++r) gui_read_vn_data(&node, nullptr, (r % 2000) * 100.5);
  printf("gui_read_vn_data of a 30x30 variable at a time (us per read): %.3f\n", seconds(t0) / reads * 1e6);
  gui_unload_model();
  return found == static_cast<long>(rounds) * nvar ? 0 : 1;
}
