// The simulation engine: model preparation, the run plan, the four
// integration methods, saving samples and history while stepping, and the
// progress handler that lets a client follow and stop a run.
#include "tesk_model.h"
#include "rt_messages.h"
#include "runtime_internal.h"
#include "text_numbers.h"
#include "time_grid.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int default_handler(int) { return 1; }

int (*run_handler)(int) = default_handler;
int run_every = 10000;

// The run plan of the current run, one entry per time domain where it is
// per domain. Arrays are sized once for the number of time domains.
struct RunPlan {
    int ndomain = 0;
    double dt = 0.0;
    double tmin = 0.0;
    double tend = 0.0;
    int nsteps = 0;
    int *step_mult = nullptr;
    double *eff_step = nullptr;
    int *nhist = nullptr;
    int *sample_mult = nullptr;
    int *nsample = nullptr;
    int *hist_count = nullptr;
    int *sample_count = nullptr;
    double *relerror = nullptr;
    // Why the time settings cannot be run, or empty. Plain characters: the
    // plan is reset by the library's destructor, after static objects with
    // destructors of their own may be gone.
    char refusal[640] = "";
};
// Never destroyed: the library's destructor (unload.cpp) resets the plan
// after the static objects of the library are gone.
RunPlan &plan = *new RunPlan;

// One precision's states: values, derivatives, per-domain index ranges, and
// the work arrays of the methods (kept for the life of the model).
//
// Every state is integrated in double precision. A "real" state's value in
// double lives in `exact`, and the model reads it rounded to float in `y`:
// summed in float, an increment below half a float's last digit would be
// lost at every step, so that refining the step would move a state (and
// a step small enough would freeze it) instead of converging.
template <typename T> struct StateSet {
    T *y = nullptr;
    T *f = nullptr;
    const int *range = nullptr; // first, last per time domain
    int n = 0;
    double *exact = nullptr;    // the states in double (null for double states)
    double *y0 = nullptr;
    double *k1 = nullptr;
    double *k2 = nullptr;
    double *k3 = nullptr;
    double *ysave = nullptr;
    T *fsave = nullptr;
    double *ybig = nullptr;
    double *scale = nullptr;
    double *yev = nullptr; // states and derivatives at the start of a step with events
    double *fev = nullptr;

    // State k in double precision. A state the model (its events) or a
    // client set anew since it was last put is taken as it now is.
    double get(int k)
    {
        if (!exact)
            return static_cast<double>(y[k]);
        if (y[k] != static_cast<T>(exact[k]))
            exact[k] = y[k];
        return exact[k];
    }
    // Sets state k: its value in double, and the model's in its own type.
    void put(int k, double v)
    {
        if (exact)
            exact[k] = v;
        y[k] = static_cast<T>(v);
    }
    // Takes the states the model set itself (its initial values) as exact.
    void take_from_model()
    {
        if (exact)
            for (int k = 0; k < n; ++k)
                exact[k] = y[k];
    }
};
StateSet<float> sf;
StateSet<double> sd;

int *active = nullptr;
double *times = nullptr;
double *te = nullptr;
double *hstep = nullptr;

bool work_ready = false;

const teskrt::StepEvents *step_events = nullptr;

// A work array of n elements (at least one); a failed allocation ends the
// process with the engine's message for what it was for.
template <typename T> T *work_array(size_t n, const char *detail)
{
    return static_cast<T *>(teskrt::alloc_or_exit((n ? n : 1) * sizeof(T), "Malloc failed", detail));
}

template <typename T> void alloc_states(StateSet<T> &s, T *y, T *f, const int *range, int n)
{
    s.y = y;
    s.f = f;
    s.range = range;
    s.n = n;
    size_t cnt = n > 0 ? static_cast<size_t>(n) : 1;
    s.y0 = work_array<double>(cnt, "for Runge-Kutta");
    s.k1 = work_array<double>(cnt, "for Runge-Kutta");
    s.k2 = work_array<double>(cnt, "for Runge-Kutta");
    s.k3 = work_array<double>(cnt, "for Runge-Kutta");
    s.exact = sizeof(T) < sizeof(double) ? work_array<double>(cnt, "for Runge-Kutta") : nullptr;
    s.ysave = work_array<double>(cnt, "for Runge Kutta 5");
    s.fsave = work_array<T>(cnt, "for Runge Kutta 5");
    s.ybig = work_array<double>(cnt, "for Runge Kutta 5");
    s.scale = work_array<double>(cnt, "for Runge Kutta 5");
    s.yev = work_array<double>(cnt, "for Runge-Kutta");
    s.fev = work_array<double>(cnt, "for Runge-Kutta");
}

// Work arrays depend only on the model's constant counts, so they are made
// on the first run and reused by every later one.
void prepare_work()
{
    if (work_ready)
        return;
    int nd = MS_get_ntimedomain();
    size_t cnt = nd > 0 ? static_cast<size_t>(nd) : 1;
    plan.ndomain = nd;
    plan.step_mult = work_array<int>(cnt, "for time step data");
    plan.eff_step = work_array<double>(cnt, "for time step data");
    plan.nhist = work_array<int>(cnt, "for time step data");
    plan.hist_count = work_array<int>(cnt, "for time step data");
    plan.sample_mult = work_array<int>(cnt, "for time sample data");
    plan.nsample = work_array<int>(cnt, "for time sample data");
    plan.sample_count = work_array<int>(cnt, "for time sample data");
    plan.relerror = work_array<double>(cnt, "for Runge Kutta 5");
    active = work_array<int>(cnt, "for Runge Kutta");
    times = work_array<double>(cnt, "for Runge Kutta");
    te = work_array<double>(cnt, "for Runge Kutta");
    hstep = work_array<double>(cnt, "for Runge Kutta");
    alloc_states(sf, MS_state_float, MS_dstate_float, MS_staterange_float,
                 MS_get_nstate_float());
    alloc_states(sd, MS_state_double, MS_dstate_double, MS_staterange_double,
                 MS_get_nstate_double());
    work_ready = true;
}

template <typename T> void free_states(StateSet<T> &s)
{
    teskrt::free_all(s.exact, s.y0, s.k1, s.k2, s.k3, s.ysave, s.fsave, s.ybig, s.scale, s.yev, s.fev);
    s = StateSet<T>();
}

} // namespace

void teskrt::set_step_events(const StepEvents *events) { step_events = events; }

void teskrt::release_engine()
{
    free_all(plan.step_mult, plan.eff_step, plan.nhist, plan.hist_count, plan.sample_mult, plan.nsample,
             plan.sample_count, plan.relerror, active, times, te, hstep);
    plan = RunPlan();
    free_states(sf);
    free_states(sd);
    work_ready = false;
}

namespace {

// Calls fn(first, last, d) for the state index range of every active domain,
// clipped to the state vector.
template <typename T, typename Fn> inline void for_active(const StateSet<T> &s, Fn fn)
{
    for (int d = 0; d < plan.ndomain; ++d) {
        if (!active[d])
            continue;
        int first = s.range[2 * d] < 0 ? 0 : s.range[2 * d];
        int last = s.range[2 * d + 1] >= s.n ? s.n - 1 : s.range[2 * d + 1];
        if (first <= last)
            fn(first, last, d);
    }
}

void set_active(int step)
{
    for (int d = 0; d < plan.ndomain; ++d)
        active[d] = step % plan.step_mult[d] == 0;
}

// Sets every domain's time; a model without time domains still gets its
// time in entry 0.
void set_times(double t)
{
    int n = plan.ndomain > 0 ? plan.ndomain : 1;
    for (int d = 0; d < n; ++d)
        times[d] = t;
}

inline void do_step() { MS_do_step(0, active, times); }

// ---- Euler ----------------------------------------------------------------

template <typename T> void euler_update(StateSet<T> &s)
{
    for_active(s, [&](int first, int last, int d) {
        double h = plan.eff_step[d];
        for (int k = first; k <= last; ++k)
            s.put(k, s.get(k) + h * s.f[k]);
    });
}

// ---- Midpoint -------------------------------------------------------------

template <typename T> void midpoint_first(StateSet<T> &s)
{
    for_active(s, [&](int first, int last, int d) {
        double h = plan.eff_step[d];
        for (int k = first; k <= last; ++k) {
            s.y0[k] = s.get(k);
            s.put(k, s.y0[k] + 0.5 * h * s.f[k]);
        }
    });
}

template <typename T> void midpoint_second(StateSet<T> &s)
{
    for_active(s, [&](int first, int last, int d) {
        double h = plan.eff_step[d];
        for (int k = first; k <= last; ++k)
            s.put(k, s.y0[k] + h * s.f[k]);
    });
}

// ---- Fourth-order step (per-domain end times te and sizes hstep) ----------

template <typename T> void rk4_stage(StateSet<T> &s, int stage)
{
    for_active(s, [&](int first, int last, int d) {
        const double h = hstep[d];
        if (s.exact) {
            // "Real" states: integrated in double beside the float vector.
            for (int k = first; k <= last; ++k) {
                double hf = h * s.f[k];
                switch (stage) {
                case 1:
                    s.y0[k] = s.get(k);
                    s.k1[k] = hf;
                    s.put(k, s.y0[k] + 0.5 * hf);
                    break;
                case 2:
                    s.k2[k] = hf;
                    s.put(k, s.y0[k] + 0.5 * hf);
                    break;
                case 3:
                    s.k3[k] = hf;
                    s.put(k, s.y0[k] + hf);
                    break;
                default:
                    s.put(k, s.y0[k] + s.k1[k] / 6.0 + s.k2[k] / 3.0 + s.k3[k] / 3.0 + hf / 6.0);
                    break;
                }
            }
            return;
        }
        // Double states: one plain loop per stage over arrays that do not
        // overlap, which the compiler turns into vector code.
        T *__restrict y = s.y;
        const T *__restrict f = s.f;
        double *__restrict y0 = s.y0, *__restrict k1 = s.k1, *__restrict k2 = s.k2, *__restrict k3 = s.k3;
        switch (stage) {
        case 1:
            for (int k = first; k <= last; ++k) {
                double hf = h * f[k];
                y0[k] = y[k];
                k1[k] = hf;
                y[k] = static_cast<T>(y0[k] + 0.5 * hf);
            }
            break;
        case 2:
            for (int k = first; k <= last; ++k) {
                double hf = h * f[k];
                k2[k] = hf;
                y[k] = static_cast<T>(y0[k] + 0.5 * hf);
            }
            break;
        case 3:
            for (int k = first; k <= last; ++k) {
                double hf = h * f[k];
                k3[k] = hf;
                y[k] = static_cast<T>(y0[k] + hf);
            }
            break;
        default:
            for (int k = first; k <= last; ++k)
                y[k] = static_cast<T>(y0[k] + k1[k] / 6.0 + k2[k] / 3.0 + k3[k] / 3.0 + h * f[k] / 6.0);
            break;
        }
    });
}

void fourth_order_step()
{
    rk4_stage(sf, 1);
    rk4_stage(sd, 1);
    for (int d = 0; d < plan.ndomain; ++d)
        times[d] = te[d] - 0.5 * hstep[d];
    do_step();
    rk4_stage(sf, 2);
    rk4_stage(sd, 2);
    do_step();
    rk4_stage(sf, 3);
    rk4_stage(sd, 3);
    for (int d = 0; d < plan.ndomain; ++d)
        times[d] = te[d];
    do_step();
    rk4_stage(sf, 4);
    rk4_stage(sd, 4);
    do_step();
}

// ---- Variable step --------------------------------------------------------

template <typename T> void rkv_scale(StateSet<T> &s, double htry)
{
    for_active(s, [&](int first, int last, int d) {
        double h = plan.eff_step[d];
        for (int k = first; k <= last; ++k)
            s.scale[k] = std::fabs(s.get(k)) +
                         std::fabs(htry * h * s.f[k]) + 1e-30;
    });
}

template <typename T> void rkv_keep(StateSet<T> &s)
{
    for_active(s, [&](int first, int last, int) {
        for (int k = first; k <= last; ++k) {
            s.ysave[k] = s.get(k);
            s.fsave[k] = s.f[k];
        }
    });
}

template <typename T> void rkv_restore(StateSet<T> &s)
{
    for_active(s, [&](int first, int last, int) {
        for (int k = first; k <= last; ++k) {
            s.put(k, s.ysave[k]);
            s.f[k] = s.fsave[k];
        }
    });
}

template <typename T> void rkv_keep_big(StateSet<T> &s)
{
    for_active(s, [&](int first, int last, int) {
        for (int k = first; k <= last; ++k)
            s.ybig[k] = s.get(k);
    });
}

template <typename T> double rkv_errmax(StateSet<T> &s, double errmax)
{
    for_active(s, [&](int first, int last, int d) {
        double eps = plan.relerror[d];
        for (int k = first; k <= last; ++k) {
            double delta = s.get(k) - s.ybig[k];
            double e = std::fabs(delta / s.scale[k]) / eps;
            if (e > errmax)
                errmax = e;
        }
    });
    return errmax;
}

template <typename T> void rkv_correct(StateSet<T> &s)
{
    for_active(s, [&](int first, int last, int) {
        for (int k = first; k <= last; ++k) {
            double delta = s.get(k) - s.ybig[k];
            s.put(k, s.get(k) + delta * 0.066666666666);
        }
    });
}

// Below this fraction of the base step an attempt is accepted even when it
// misses the error bound, and the run is stopped with an error: a bound that
// the state's precision cannot meet would otherwise never finish.
const double rkv_min_fraction = 1e-12;
bool rkv_stuck = false;

// One sub-step attempt from fraction x of base step ending at t, trying
// fraction hf. Returns the fraction done; *hnext gets the proposal.
double rkv_attempt(double t, double x, double hf, double *hnext)
{
    if (hf < 1e-30)
        hf = 1e-30;
    rkv_keep(sf);
    rkv_keep(sd);
    for (;;) {
        for (int d = 0; d < plan.ndomain; ++d) {
            double h = plan.eff_step[d];
            hstep[d] = hf * h;
            te[d] = t - (1.0 - x) * h + hstep[d];
        }
        fourth_order_step();
        rkv_keep_big(sf);
        rkv_keep_big(sd);
        rkv_restore(sf);
        rkv_restore(sd);
        for (int d = 0; d < plan.ndomain; ++d) {
            hstep[d] *= 0.5;
            te[d] -= hstep[d];
        }
        fourth_order_step();
        for (int d = 0; d < plan.ndomain; ++d)
            te[d] += hstep[d];
        fourth_order_step();
        double errmax = rkv_errmax(sd, rkv_errmax(sf, 0.0));
        if (errmax >= 1.0 && hf > rkv_min_fraction) {
            hf = 0.9 * hf * std::pow(errmax, -0.25);
            rkv_restore(sf);
            rkv_restore(sd);
            continue;
        }
        if (errmax >= 1.0) {
            rkv_stuck = true;
            char msg[200];
            snprintf(msg, sizeof msg,
                     "Runge Kutta 5: step size too small for the error bound at t = %g", t);
            MS_error(msg);
        }
        *hnext = errmax <= 0.0006 ? 4.0 * hf : 0.9 * hf * std::pow(errmax, -0.2);
        rkv_correct(sf);
        rkv_correct(sd);
        for (int d = 0; d < plan.ndomain; ++d)
            times[d] = te[d];
        do_step();
        return hf;
    }
}

// The bodies of MS_save_step_data and MS_test_handler, called by the step
// loop directly: an exported function of a shared library is not inlined
// into its callers, and these run at every base step.
inline void save_step(int step, double t)
{
    if (!work_ready)
        return;
    if (step == 0)
        MS_save_time_step_data(-1, t, 0);
    int last = plan.nsteps - 1;
    for (int d = 0; d < plan.ndomain; ++d) {
        if ((step == last || step % plan.sample_mult[d] == 0) &&
            plan.sample_count[d] < plan.nsample[d])
            MS_save_time_step_data(d, t, plan.sample_count[d]++);
        if (step % plan.step_mult[d] == 0 && plan.hist_count[d] < plan.nhist[d])
            MS_save_hist_data(d, t, plan.hist_count[d]++);
    }
}

inline int test_handler(int step)
{
    if (rt_error_flag())
        return 0;
    if (step % run_every != 0)
        return 1;
    return run_handler(step);
}

// Common first action of every method: evaluate and save the initial point.
bool initial_step(double tmin)
{
    int n = plan.ndomain > 0 ? plan.ndomain : 1;
    for (int d = 0; d < n; ++d)
        active[d] = 1;
    set_times(tmin);
    MS_do_step(1, active, times);
    sf.take_from_model();
    // A step in which a run-time error was raised holds the fallback
    // values of the failed checks, which no one computed: it is not saved.
    if (rt_error_flag())
        return false;
    save_step(0, tmin);
    return test_handler(0) != 0;
}

template <typename T> void zero(T *a, int n)
{
    for (int k = 0; k < n; ++k)
        a[k] = 0;
}

// Number of steps from a real count, guarded against NaN and int overflow.
bool to_count(double v, int *out)
{
    if (!(v >= 1.0)) {
        *out = 1;
        return true;
    }
    if (v > MS_MAX_STEPS) {
        *out = 1;
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

// Fills the run plan from the current time settings; false when the plan
// would need more steps than can be counted.
bool compute_plan()
{
    int nd = plan.ndomain;
    double dt = 0.0;
    for (int d = 0; d < nd; ++d) {
        double s = MS_get_domain_step(d);
        if (d == 0 || s < dt)
            dt = s;
    }
    if (!(dt > 0.0))
        dt = 1000.0;
    // A model without time domains is evaluated once, at time 0.
    double tmin = nd > 0 ? MS_get_tmin() : 0.0;
    double tmax = nd > 0 ? MS_get_tmax() : 0.0;
    double tend = tmax > tmin ? tmax : tmin;
    plan.dt = dt;
    plan.tmin = tmin;
    plan.tend = tend;
    plan.refusal[0] = '\0';
    // Settings whose steps do not meet the end or the sample times would
    // store results under times they were not computed at: refused.
    for (int d = 0; d < nd; ++d) {
        std::string wrong = tesk_time::check_settings(tmin, tend, MS_get_domain_step(d),
                                                      MS_get_domain_sample(d), dt);
        if (wrong.empty())
            continue;
        snprintf(plan.refusal, sizeof plan.refusal, "%s%s%s%s", nd > 1 ? "time domain " : "",
                 nd > 1 ? MS_get_domain_name(d) : "", nd > 1 ? ": " : "", wrong.c_str());
        return false;
    }
    bool ok = to_count((tend - tmin) / dt + 1.5, &plan.nsteps);
    for (int d = 0; d < nd && ok; ++d) {
        int m = 1;
        ok = to_count(MS_get_domain_step(d) / dt + 0.5, &m);
        plan.step_mult[d] = m;
        plan.eff_step[d] = dt * m;
        ok = ok && to_count((tend - tmin) / plan.eff_step[d] + 1.5, &plan.nhist[d]);
        plan.hist_count[d] = 0;
        int sm = 1;
        ok = ok && to_count(MS_get_domain_sample(d) / dt + 0.5, &sm);
        if (sm < m)
            sm = m;
        plan.sample_mult[d] = sm;
        int n1 = plan.nsteps - 1;
        plan.nsample[d] = n1 / sm + 1 + (n1 % sm != 0 ? 1 : 0);
        plan.sample_count[d] = 0;
        plan.relerror[d] = MS_get_domain_relerror(d);
    }
    return ok;
}

// Memory the system can still give, in bytes (its estimate of what can be
// had without swapping), or a negative number when it does not say.
double available_memory()
{
    FILE *f = fopen("/proc/meminfo", "r");
    if (!f)
        return -1.0;
    char line[256];
    double kib = -1.0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "MemAvailable: %lf kB", &kib) == 1)
            break;
    fclose(f);
    return kib >= 0 ? kib * 1024.0 : -1.0;
}

// Checks, before anything is allocated, that the results and history of
// the planned run fit in the memory the run may take: the limit the user
// set in TESK_MAX_MEMORY, else what the system has available (with the
// current dataset's results, which the run reuses). A run that does not
// fit is refused with a run-time error and leaves the dataset as it was.
bool storage_fits()
{
    double need = teskrt::planned_storage_bytes(plan.ndomain, plan.nsample, plan.nhist);
    const char *setting = getenv("TESK_MAX_MEMORY");
    double limit = -1.0;
    bool user_limit = setting && *setting;
    if (user_limit && !tesk_text::parse_memory_size(setting, &limit)) {
        MS_warning("TESK_MAX_MEMORY is not a memory size (such as 512M or 4G); ignored", setting);
        user_limit = false;
    }
    if (!user_limit) {
        limit = available_memory();
        if (limit < 0)
            return true;
        limit += teskrt::reusable_storage_bytes(plan.ndomain);
    }
    if (need <= limit)
        return true;
    char need_text[32], limit_text[32], msg[400];
    tesk_text::memory_size_text(need_text, sizeof need_text, need);
    tesk_text::memory_size_text(limit_text, sizeof limit_text, limit);
    snprintf(msg, sizeof msg,
             "Run refused: its results would need %s of memory, %s %s; store fewer samples (a "
             "larger sample interval or a shorter time span) or fewer variables",
             need_text, user_limit ? "and TESK_MAX_MEMORY allows" : "and the system has", limit_text);
    MS_error(msg);
    return false;
}

} // namespace

void MS_set_handler(int (*handler)(int step), int every)
{
    if (!handler) {
        run_handler = default_handler;
        run_every = 10000;
        return;
    }
    run_handler = handler;
    run_every = every >= 1 ? every : 1; // an interval of 0 would divide by zero
}

int MS_test_handler(int step)
{
    return test_handler(step);
}

void MS_set_tmin(double v) { MS_set_domain_min(0, v); }
void MS_set_tmax(double v) { MS_set_domain_max(0, v); }
void MS_set_tsamp(double v) { MS_set_domain_sample(0, v); }
void MS_set_tstep(double v) { MS_set_domain_step(0, v); }
void MS_set_method(int method) { MS_set_domain_method(0, method); }
double MS_get_tmin(void) { return MS_get_domain_min(0); }
double MS_get_tmax(void) { return MS_get_domain_max(0); }
double MS_get_tstep(void) { return MS_get_domain_step(0); }
double MS_get_tsamp(void) { return MS_get_domain_sample(0); }
int MS_get_method(void) { return MS_get_domain_method(0); }

void MS_set_defaults_time_domains(void)
{
    int nd = MS_get_ntimedomain();
    if (nd <= 1)
        return;
    int method = MS_get_domain_method(0);
    double tmin = MS_get_domain_min(0);
    double tmax = MS_get_domain_max(0);
    for (int d = 1; d < nd; ++d) {
        auto *dom = MS_domain(d);
        dom->method = method;
        dom->min = tmin;
        dom->max = tmax;
    }
}

void MS_init(void)
{
    if (MS_get_ndataset() == 0) {
        MS_set_ndataset(1);
        MS_set_dataset(0);
    }
    rt_clear_error_flag();
    MS_rte_start();
    MS_init_input_values();
    MS_rte_stop();
}

void MS_save_step_data(int step, double t) { save_step(step, t); }

namespace {

template <typename T> void keep_for_events(StateSet<T> &s)
{
    for (int k = 0; k < s.n; ++k) {
        s.yev[k] = s.get(k);
        s.fev[k] = s.f[k];
    }
}

template <typename T> void restore_for_events(StateSet<T> &s)
{
    for (int k = 0; k < s.n; ++k) {
        s.put(k, s.yev[k]);
        s.f[k] = static_cast<T>(s.fev[k]);
    }
}

// One base step from t0 to t1 of a model with events (one time domain):
// the method advances the states over parts of the step, each part ending
// at the step's end, at a time event, or where bisection has located a
// sign change of an event indicator; the model handles its events at the
// end of each part. False when the model stopped the run.
template <typename Advance> bool step_with_events(double t0, double t1, Advance &advance)
{
    const double full = plan.eff_step[0];
    // Advances from `from` to `to` with a shortened step; `again` starts
    // from the kept states once more.
    auto part = [&](double from, double to, bool again) {
        if (again) {
            restore_for_events(sf);
            restore_for_events(sd);
        }
        plan.eff_step[0] = full * ((to - from) / (t1 - t0));
        advance(to);
        plan.eff_step[0] = full;
    };
    const bool indicators = step_events->has_indicators();
    const double eps = 1e-12 * (std::fabs(t1) > 1.0 ? std::fabs(t1) : 1.0);
    const double tol = 1e-10 * (std::fabs(t1) > 1.0 ? std::fabs(t1) : 1.0);
    double from = t0;
    for (int events = 0;; ++events) {
        if (events > teskrt::kMaxEventsPerStep) {
            char msg[200];
            snprintf(msg, sizeof msg, "More than %d events within one step at t = %g", teskrt::kMaxEventsPerStep, from);
            MS_error(msg);
            return false;
        }
        double to = t1;
        bool event = false;
        double te_next = step_events->next_time_event();
        if (te_next > from + eps && te_next <= t1 + eps) {
            to = te_next < t1 - eps ? te_next : t1;
            event = true;
        }
        if (indicators) {
            keep_for_events(sf);
            keep_for_events(sd);
        }
        part(from, to, false);
        if (indicators && step_events->crossed()) {
            // The sign change lies in (lo, hi]; the states are left at hi.
            double lo = from, hi = to;
            bool at_hi = true;
            while (hi - lo > tol) {
                double mid = 0.5 * (lo + hi);
                if (!(mid > lo && mid < hi))
                    break;
                part(from, mid, true);
                at_hi = step_events->crossed();
                (at_hi ? hi : lo) = mid;
            }
            if (!at_hi)
                part(from, hi, true);
            to = hi;
            event = true;
        }
        if (!step_events->accept(to, event))
            return false;
        if (to >= t1)
            return true;
        from = to;
    }
}

// The base-step loop shared by the methods: after the initial point, for
// every base step compute the active flags, let the method advance the
// states to tmin + i * dt, save and test the handler.
template <typename Advance> void step_loop(double tmin, double dt, int nsteps, Advance advance)
{
    // The methods run inside MS_run, which prepares the plan they follow.
    if (!work_ready || !initial_step(tmin))
        return;
    tesk_time::Grid grid(tmin, dt);
    bool events = step_events && plan.ndomain == 1;
    for (int i = 1; i < nsteps; ++i) {
        double t = grid.at(i);
        // The last step ends on the end time itself, the time its sample
        // is stored under.
        if (i == nsteps - 1 && std::fabs(t - plan.tend) <= 1e-9 * dt)
            t = plan.tend;
        set_active(i);
        if (events) {
            if (!step_with_events(tmin + (i - 1) * dt, t, advance))
                return;
        } else {
            advance(t);
        }
        if (rt_error_flag())
            return;
        save_step(i, t);
        if (!test_handler(i))
            return;
    }
}

} // namespace

void MS_RK1(double tmin, double dt, int nsteps, const double *, const int *)
{
    step_loop(tmin, dt, nsteps, [](double t) {
        euler_update(sf);
        euler_update(sd);
        set_times(t);
        do_step();
    });
}

void MS_RK2(double tmin, double dt, int nsteps, const double *step, const int *)
{
    step_loop(tmin, dt, nsteps, [step](double t) {
        midpoint_first(sf);
        midpoint_first(sd);
        for (int d = 0; d < plan.ndomain; ++d)
            times[d] = t - 0.5 * step[d];
        do_step();
        midpoint_second(sf);
        midpoint_second(sd);
        for (int d = 0; d < plan.ndomain; ++d)
            times[d] += 0.5 * step[d];
        do_step();
    });
}

void MS_RK4(double tmin, double dt, int nsteps, const double *step, const int *)
{
    step_loop(tmin, dt, nsteps, [step](double t) {
        for (int d = 0; d < plan.ndomain; ++d) {
            te[d] = t;
            hstep[d] = step[d];
        }
        fourth_order_step();
    });
}

void MS_RKV(double tmin, double dt, int nsteps, const double *, const int *)
{
    // The trial fraction of the base step is carried from step to step.
    double htry = 1.0;
    rkv_stuck = false;
    step_loop(tmin, dt, nsteps, [&htry](double t) {
        double x = 0.0;
        double hnext = 1.0;
        for (;;) {
            rkv_scale(sf, htry);
            rkv_scale(sd, htry);
            double hdid = rkv_attempt(t, x, htry, &hnext);
            x += hdid;
            if (x >= 1.0 || rkv_stuck)
                break;
            htry = x + hnext <= 1.0 ? hnext : 1.0 - x;
        }
        htry = hnext <= 1.0 ? hnext : 1.0;
    });
}

namespace {

void run_once()
{
    rt_clear_error_flag();
    teskrt::reset_random_pair();
    MS_rte_start();
    MS_set_defaults_time_domains();
    prepare_work();
    if (!compute_plan()) {
        MS_error(plan.refusal[0] ? (std::string("Run refused: ") + plan.refusal).c_str()
                                 : "Too many time steps for the time settings of the run");
        MS_rte_stop();
        return;
    }
    if (!storage_fits()) {
        MS_rte_stop();
        return;
    }
    int nvar = MS_get_nvar();
    for (int v = 0; v < nvar; ++v)
        if (MS_var(v)->used)
            MS_make_var_data_available(v);
    MS_init_save_var(plan.ndomain, plan.nsample, plan.sample_mult, plan.tmin, plan.tend,
                     plan.dt);
    teskrt::announce_history_grid(plan.tmin, plan.dt, plan.step_mult);
    MS_init_save_hist(plan.ndomain, plan.nhist);
    zero(sf.f, sf.n);
    zero(sd.f, sd.n);
    int method = plan.ndomain > 0 && (sf.n > 0 || sd.n > 0) ? MS_get_method() : 0;
    switch (method) {
    case 0:
        MS_RK1(plan.tmin, plan.dt, plan.nsteps, plan.eff_step, plan.step_mult);
        break;
    case 1:
        MS_RK2(plan.tmin, plan.dt, plan.nsteps, plan.eff_step, plan.step_mult);
        break;
    case 2:
        MS_RK4(plan.tmin, plan.dt, plan.nsteps, plan.eff_step, plan.step_mult);
        break;
    case 3:
        MS_RKV(plan.tmin, plan.dt, plan.nsteps, plan.eff_step, plan.step_mult);
        break;
    default:
        break;
    }
    MS_fill_usr_funcs();
    MS_write_output();
    MS_rte_stop();
}

} // namespace

void MS_run(void)
{
    // A handler that starts another run would free the storage this run is
    // writing into; the inner call is refused instead.
    static bool running = false;
    if (running) {
        MS_warning("MS_run", "refused inside a running MS_run");
        return;
    }
    running = true;
    run_once();
    running = false;
}
