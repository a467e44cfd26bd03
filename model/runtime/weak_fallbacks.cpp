// Weak fallbacks for entry points whose real definitions live in other
// files of the runtime. Models link the whole runtime archive, so a strong
// definition anywhere in teskrt replaces the fallback here at link time;
// until then the fallback keeps the ordinal table complete and fails
// plainly instead of pretending to work.
#include "tesk_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Stands in for the runtime's messages, engine, scenario and built-in function entry points.
// Messages and traces go to stderr, and the settings of a run's time are passed on to time domain
// 0. MS_error raises a flag that makes MS_test_handler return 0 until MS_init clears it. Work that
// has no substitute prints a notice or returns not-a-number.
#define WEAK MS_API __attribute__((weak))

namespace {

void not_built(const char *what) { std::fprintf(stderr, "%s: not available in this runtime build\n", what); }

MS_handler fallback_handler = nullptr;
// Divisor in MS_test_handler, which takes the remainder before it looks at the handler, so this
// must be nonzero even while no handler is set.
int fallback_every = MS_DEFAULT_HANDLER_EVERY;
int fallback_error_flag = 0;

} // namespace

extern "C" {

// ---- messages -------------------------------------------------------------

WEAK void MS_error(const char *msg) {
  std::fprintf(stderr, "%s\n", msg ? msg : "");
  fallback_error_flag = 1;
}

WEAK void MS_warning(const char *msg, const char *detail) {
  if (detail && *detail)
    std::fprintf(stderr, "%s: %s\n", msg ? msg : "", detail);
  else
    std::fprintf(stderr, "%s\n", msg ? msg : "");
}

WEAK void MS_error_exit(const char *msg, const char *detail, int status) {
  std::fprintf(stderr, "%s %s\n", msg ? msg : "", detail ? detail : "");
  std::fflush(stderr);
  std::exit(status);
}

// The range is not tested: a finite `x` comes back as it is, and only an infinity or not-a-number
// is replaced by `fallback`. The notice is printed on every call.
WEAK double MS_check_float_range(double x, int, double fallback, const char *, const char *) {
  not_built("MS_check_float_range");
  return std::isfinite(x) ? x : fallback;
}

WEAK void MS_trace_time(double t, const char *name) { std::fprintf(stderr, "%s: t = %g\n", name ? name : "", t); }

// The trace functions hand their value back unchanged, so a call can stand inside an expression.
WEAK double MS_trace_double(double v, const char *name) {
  std::fprintf(stderr, "%s = %g\n", name ? name : "", v);
  return v;
}

WEAK float MS_trace_float(float v, const char *name) {
  std::fprintf(stderr, "%s = %g\n", name ? name : "", static_cast<double>(v));
  return v;
}

WEAK int MS_trace_int(int v, const char *name) {
  std::fprintf(stderr, "%s = %d\n", name ? name : "", v);
  return v;
}

WEAK void MS_rte_start(void) {}
WEAK void MS_rte_flush(void) { std::fflush(stderr); }
// Has to do nothing when no MS_rte_start came before, since the library's destructor calls it on
// unloading.
WEAK void MS_rte_stop(void) {}

// ---- engine ---------------------------------------------------------------

WEAK void MS_init(void) {
  // A dataset count set before MS_init is kept; only a count of 0 gets one dataset, which is then
  // made current.
  if (MS_get_ndataset() == 0) {
    MS_set_ndataset(1);
    MS_set_dataset(0);
  }
  fallback_error_flag = 0;
  MS_init_input_values();
}

// Reports through MS_error rather than not_built, so that the failure can also raise the error
// flag.
WEAK void MS_run(void) { MS_error("MS_run: the simulation engine is not available in this runtime build"); }

WEAK void MS_set_handler(MS_handler handler, int every) {
  fallback_handler = handler;
  // An interval below 1 becomes 1 (0 or -5 calls the handler at every step); a null handler
  // restores the default interval.
  fallback_every = handler ? (every < 1 ? 1 : every) : MS_DEFAULT_HANDLER_EVERY;
}

WEAK int MS_test_handler(int step) {
  if (fallback_error_flag)
    return 0;
  // With an interval of 10, steps 0, 10 and 20 reach the handler and its result is returned; step
  // 7 returns 1 without calling it.
  if (step % fallback_every != 0 || !fallback_handler)
    return 1;
  return fallback_handler(step);
}

WEAK void MS_RK1(double, double, int, const double *, const int *) { not_built("MS_RK1"); }
WEAK void MS_RK2(double, double, int, const double *, const int *) { not_built("MS_RK2"); }
WEAK void MS_RK4(double, double, int, const double *, const int *) { not_built("MS_RK4"); }
WEAK void MS_RKV(double, double, int, const double *, const int *) { not_built("MS_RKV"); }
WEAK void MS_save_step_data(int, double) { not_built("MS_save_step_data"); }

WEAK void MS_set_defaults_time_domains(void) {
  int n = MS_get_ntimedomain();
  // Domain 0 is the source, so copying starts at 1. Step and sample interval stay each domain's
  // own.
  for (int d = 1; d < n; d++) {
    MS_set_domain_method(d, MS_get_domain_method(0));
    MS_set_domain_min(d, MS_get_domain_min(0));
    MS_set_domain_max(d, MS_get_domain_max(0));
  }
}

WEAK void MS_set_tmin(double v) { MS_set_domain_min(0, v); }
WEAK void MS_set_tmax(double v) { MS_set_domain_max(0, v); }
WEAK void MS_set_tsamp(double v) { MS_set_domain_sample(0, v); }
WEAK void MS_set_tstep(double v) { MS_set_domain_step(0, v); }
WEAK void MS_set_method(int method) { MS_set_domain_method(0, method); }
WEAK double MS_get_tmin(void) { return MS_get_domain_min(0); }
WEAK double MS_get_tmax(void) { return MS_get_domain_max(0); }
WEAK double MS_get_tstep(void) { return MS_get_domain_step(0); }
WEAK double MS_get_tsamp(void) { return MS_get_domain_sample(0); }
WEAK int MS_get_method(void) { return MS_get_domain_method(0); }

// ---- scenario templates and user functions ---------------------------------

WEAK int MS_load_scenario(const char *, int, char **) {
  not_built("MS_load_scenario");
  return 0;
}

WEAK int MS_save_scenario(const char *, int, char **) {
  not_built("MS_save_scenario");
  return 0;
}

WEAK void MS_fill_usr_funcs(void) {}

// ---- built-in functions (not-a-number until the real ones land) ----------------

WEAK double uniform(double, double) { return NAN; }
WEAK double gauss(double, double) { return NAN; }
// The result takes the sign of `a`: mod(-7, 3) is -1, not 2. A zero `b` gives not-a-number.
WEAK double mod(double a, double b) { return std::fmod(a, b); }
WEAK double varmax(int, ...) { return NAN; }
WEAK double varmin(int, ...) { return NAN; }
WEAK double avg(int, ...) { return NAN; }

} // extern "C"
