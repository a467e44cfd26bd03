// Options files: any bytes are read without a crash, and whatever a file
// set, the writer writes and the reader reads back (the time settings of a
// model included, whatever range they moved to).
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "options.h"

namespace {

// Each input is read over known start values, then the result is copied, written out, reset and
// read back for comparison. The time settings and the method live in the globals here, reached by
// the options code through the installed callbacks, while the other settings sit behind
// gui_options(). The callbacks must be in place before the first read.
const double kStart[TESK_TIME_COUNT] = {0, 5, 1, 0.5, 1e-4};
double g_time[TESK_TIME_COUNT];
int g_method = 1;

void install() {
  TESK_OPTION_EFFECTS e = {};
  e.model_loaded = [] { return 1; };
  e.get_time = [](int w) { return g_time[w]; };
  e.set_time = [](int w, double v) { g_time[w] = v; };
  e.get_method = [] { return g_method; };
  e.set_method = [](int m) { g_method = m; };
  e.show_error = [](const char *, const char *, const char *) {};
  gui_set_option_effects(&e);
}

void start_values() {
  gui_reset_options();
  for (int i = 0; i < TESK_TIME_COUNT; i++) g_time[i] = kStart[i];
  g_method = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = (install(), true);
  (void)ready;
  start_values();
  fuzz::put_file("in.mop", data, size);
  std::string dir = fuzz::scratch_dir();
  // The result is ignored: a refused input must still leave settings that pass the checks below.
  gui_read_options((dir + "/in").c_str());
  fuzz::check(g_time[TESK_TIME_MIN] <= g_time[TESK_TIME_MAX], "the start never passes the end");
  fuzz::check(g_time[TESK_TIME_STEP] > 0 && g_time[TESK_TIME_SAMPLE] > 0, "steps stay above 0");

  // A copy, since start_values() resets the options before the comparison.
  TESK_OPTIONS set = *gui_options();
  double times[TESK_TIME_COUNT];
  for (int i = 0; i < TESK_TIME_COUNT; i++) times[i] = g_time[i];
  int method = g_method;
  fuzz::check(gui_write_options((dir + "/out").c_str()) == 1, "the file is written");
  // Without this reset, a setting the writer left out would still hold its old value and seem to
  // read back.
  start_values();
  fuzz::check(gui_read_options((dir + "/out").c_str()) == 1, "the file reads");
  const TESK_OPTIONS &back = *gui_options();
  fuzz::check(back.freeze == set.freeze && back.singlegizmo == set.singlegizmo &&
                  back.interpolation == set.interpolation && back.zoom == set.zoom && back.autosave == set.autosave &&
                  back.update == set.update,
              "the settings read back");
  // Exact equality, so the file must carry enough digits to restore the same double.
  for (int i = 0; i < TESK_TIME_COUNT; i++) fuzz::check(g_time[i] == times[i], "the time settings read back");
  fuzz::check(g_method == method, "the method reads back");
  return 0;
}
