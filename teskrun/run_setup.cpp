// Setting up a run of the loaded model for teskrun and the Python
// package: the checked load, the time settings, and what a finished run
// tells of itself.
#include "run_setup.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data_input.h"
#include "model_items.h"
#include "model_loader.h"
#include "terminal_hooks.h"
#include "time_grid.h"

namespace teskrun {

namespace {

const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

// Whether a computed variable without a domain (a constant of the run,
// stored at the first step) has no stored value: the run stopped in its
// first step, which a step with a run-time error is not saved for.
bool first_step_unsaved() {
  for (int v = 0, n = ms().MS_get_nvar(); v < n; ++v) {
    int nd = 0, *domains = nullptr, ntime = 0;
    double *times = nullptr;
    if (ms().MS_get_var_level(v) <= 0 || ms().MS_get_var_type(v) == MS_TYPE_VOID) continue;
    if (!ms().MS_get_var_domains(v, &nd, &domains) || nd != 0) continue;
    if (!(ms().MS_get_var_time(v, &ntime, &times) && ntime > 0)) return true;
  }
  return false;
}

struct LoadJob {
  const char *model;
  int loaded;
};

void load_model(void *context) {
  LoadJob *job = static_cast<LoadJob *>(context);
  job->loaded = gui_load_model(job->model, 0);
}

}  // namespace

// Applies the time settings to the time domain "t" (domain 0).
bool apply_time_settings(const RunOptions &o, std::string *error) {
  bool any = o.has_start || o.has_end || o.has_step || o.has_sample || o.has_method || o.has_relerror;
  if (!any) return true;
  if (ms().MS_get_ndomain() < 1) {
    *error = "the model has no time domain to set";
    return false;
  }
  double start = o.has_start ? o.start : ms().MS_get_domain_min(0);
  double end = o.has_end ? o.end : ms().MS_get_domain_max(0);
  if (end < start) {
    char line[160];
    snprintf(line, sizeof line, "the end time %g lies before the start time %g", end, start);
    *error = line;
    return false;
  }
  if (o.has_start) ms().MS_set_domain_min(0, o.start);
  if (o.has_end) ms().MS_set_domain_max(0, o.end);
  if (o.has_step) ms().MS_set_domain_step(0, o.step);
  if (o.has_sample) ms().MS_set_domain_sample(0, o.sample);
  if (o.has_method) ms().MS_set_method(o.method);
  if (o.has_relerror) ms().MS_set_domain_relerror(0, o.relerror);
  return true;
}

// The time settings a run cannot plan (more steps than the engine takes)
// are refused before the run, as a bad option: nothing is run or written.
bool check_step_count(std::string *error) {
  int nd = ms().MS_get_ndomain();
  if (nd < 1) return true;
  double dt = 0;
  for (int d = 0; d < nd; ++d) {
    double s = ms().MS_get_domain_step(d);
    if (d == 0 || s < dt) dt = s;
  }
  if (!(dt > 0)) return true;  // the engine takes a step of its own then
  double tmin = ms().MS_get_tmin(), tmax = ms().MS_get_tmax();
  double span = tmax > tmin ? tmax - tmin : 0;
  double steps = span / dt + 1.5, per_sample = ms().MS_get_domain_sample(0) / dt + 0.5;
  char line[240];
  if (!(steps <= MS_MAX_STEPS)) {
    snprintf(line, sizeof line, "the step %g makes %.3g steps from t = %g to %g, more than a run can take (%d)", dt,
             steps, tmin, tmax, MS_MAX_STEPS);
  } else if (!(per_sample <= MS_MAX_STEPS)) {
    snprintf(line, sizeof line, "the sample interval %g is more than %d steps of %g", ms().MS_get_domain_sample(0),
             MS_MAX_STEPS, dt);
  } else {
    // Steps that do not meet the end or the sample times: the engine
    // would refuse the run, so it is refused here, as a bad option.
    for (int d = 0; d < nd; ++d) {
      if (!ms().MS_get_domain_istime(d)) continue;
      std::string wrong = tesk_time::check_settings(tmin, std::max(tmin, tmax), ms().MS_get_domain_step(d),
                                                    ms().MS_get_domain_sample(d), dt);
      if (!wrong.empty()) {
        *error = wrong;
        return false;
      }
    }
    return true;
  }
  *error = line;
  return false;
}

// A run-time error in the model stops the run early; the last stored time
// of the clock variable tells, since a complete run always stores the end
// time. Without a clock variable, a constant of the run without its value
// tells that the first step failed.
bool run_cut_short(double *stopped_at, double *end) {
  int clock = gui_run_clock_variable();
  *end = std::max(ms().MS_get_tmin(), ms().MS_get_tmax());
  if (clock < 0) {
    *stopped_at = ms().MS_get_tmin();
    return first_step_unsaved();
  }
  int n = 0;
  double *times = nullptr;
  if (!ms().MS_get_var_time(clock, &n, &times) || n < 1 || !times) {
    *stopped_at = ms().MS_get_tmin();
    return true;
  }
  *stopped_at = times[n - 1];
  return *stopped_at < *end;
}

// A run refused before its first step (its storage would not fit) stores
// no time point at all.
bool run_stored_nothing() {
  int clock = gui_run_clock_variable();
  int n = 0;
  double *times = nullptr;
  if (clock < 0) return first_step_unsaved();
  return !(ms().MS_get_var_time(clock, &n, &times) && n > 0);
}

// Loads the model. What its runtime reports while it reads its input data
// (a damaged file beside it) fails the command: a run without that data
// would give wrong results without a word. Other lines the model prints
// are passed on.
bool load_checked(const std::string &model, std::string *error) {
  LoadJob job = {model.c_str(), 0};
  std::vector<std::string> lines = caught_stderr_lines(load_model, &job);
  const std::string fault = "Run time error: ";
  std::string first_fault;
  for (const std::string &line : lines) {
    if (line.rfind(fault, 0) == 0 && first_fault.empty()) first_fault = line.substr(fault.size());
    else if (line.rfind(fault, 0) != 0) fprintf(stderr, "%s\n", line.c_str());
  }
  if (!job.loaded) {
    *error = std::string("cannot load model ") + gui_model_load_error();
    return false;
  }
  if (!first_fault.empty()) {
    *error = "the model's data could not be read: " + first_fault;
    return false;
  }
  const std::vector<std::string> &refused = option_messages();
  if (!refused.empty()) {
    *error = refused[0];
    if (refused.size() > 1) *error += " (and " + std::to_string(refused.size() - 1) + " more)";
    *error += "; the run is refused (--no-options runs without the options file)";
    return false;
  }
  return true;
}

}  // namespace teskrun
