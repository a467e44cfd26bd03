// bench_engine MODEL: binds a model by its ordinal table and prints, one
// figure per line:
//   - the peak resident memory of a run over t = 0 ... 100 with 101 samples
//     at 10^7 base steps over that at 10^5 (target <= 1.2): what a run
//     keeps per base step (each measured in a process of its own);
//   - per method, the time of MS_run over t = 0 ... 100 in steps of 0.001
//     (10^5 base steps) with a sample every 1 (the model's own interval; a
//     rerun, best of three; the first run is shown beside it), divided by
//     a bare loop calling MS_do_step as often with the same arguments
//     (target <= 1.15). Beside it the same ratio with a sample at every
//     base step, where copying 10^5 samples of every result is the extra
//     work. The results are checked to be finite before anything is timed;
//   - the cost of reading one time point with MS_get_var_sel_data from a
//     series of 10^6 points over one of 10^3 points, at times walking
//     through the series (target <= 2; random times shown beside it);
//   - the memory that the stored results of a run take beyond the raw bytes
//     of their values and times (target <= 10%).
//
// bench_engine --sizes [--large]: builds generated chains of stocks and
// auxiliaries (with arrays and without) of 1,000 and 10,000 equations (and
// 100,000 with --large) with teskc beside it and prints the cost of one
// Euler step per equation, with the ratios between sizes (targets:
// 10,000 / 1,000 <= 1.2, 100,000 / 1,000 <= 1.5); then the teacup (one
// stock, one flow) run by the engine over the same equations in a plain C
// loop (Euler, 10^5 steps; target <= 1.25).
#include "../large_models.h"
#include "tesk_model.h"

#include <dlfcn.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

void *const *table = nullptr;

template <typename F> F ord(int n) { return reinterpret_cast<F>(table[n]); }
#define CALL(name) ord<decltype(&name)>(MDL_ORD_##name)

double now()
{
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

size_t heap_in_use()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// The sample model's own range, t = 0 ... 100, in small steps.
const double t_end = 100.0;
const double step = 1e-3;
const int base_steps = 100001;
const char *method_names[] = {"Euler", "Runge-Kutta 2", "Runge-Kutta 4", "variable step"};

// Calls of MS_do_step per base step after the initial one, for the fixed
// methods; the variable-step method's count is read from the model when it
// keeps one, else taken as one accepted sub-step per base step.
const long calls_per_step[] = {1, 2, 4, 13};

long *model_step_counter = nullptr;

double bare_loop(long calls)
{
    int nd = CALL(MS_get_ntimedomain)();
    std::vector<int> active(nd > 0 ? nd : 1, 1);
    std::vector<double> times(nd > 0 ? nd : 1, 0.0);
    double tmin = CALL(MS_get_tmin)();
    double t0 = now();
    CALL(MS_do_step)(1, active.data(), times.data());
    for (long i = 1; i < calls; ++i) {
        double t = tmin + static_cast<double>(i) / calls * t_end;
        for (double &x : times)
            x = t;
        CALL(MS_do_step)(0, active.data(), times.data());
    }
    return now() - t0;
}

void set_time_settings(double tmax, double dt, double sample, int method)
{
    CALL(MS_set_tmin)(0.0);
    CALL(MS_set_tmax)(tmax);
    CALL(MS_set_tstep)(dt);
    CALL(MS_set_tsamp)(sample);
    int nd = CALL(MS_get_ntimedomain)();
    for (int d = 1; d < nd; ++d) {
        CALL(MS_set_domain_step)(d, dt);
        CALL(MS_set_domain_sample)(d, sample);
    }
    CALL(MS_set_method)(method);
}

// Ends the program when a result of the last run is not finite: timing
// infinities would say nothing about the engine.
void require_finite_results(const char *what)
{
    int n = 0, *vars = nullptr;
    double *times = nullptr;
    CALL(MS_check_infinite_data)(&n, &vars, &times);
    if (n > 0) {
        fprintf(stderr, "%s: %s is not finite from t = %g on; nothing timed\n", what,
                CALL(MS_get_var_name)(vars[0]), times[0]);
        exit(1);
    }
}

// MS_run over the bare loop for one method and sample interval (best of
// three, runs and loops alternating so that a busy machine disturbs both
// alike); `first` gets the first run's time, `calls` the MS_do_step calls.
double run_ratio(int method, double sample, double *first, double *run, double *bare, long *calls)
{
    set_time_settings(t_end, step, sample, method);
    double t0 = now();
    CALL(MS_run)();
    *first = now() - t0;
    require_finite_results(method_names[method]);
    *calls = 1 + calls_per_step[method] * (base_steps - 1);
    for (int k = 0; k < 3; ++k) {
        if (model_step_counter)
            *model_step_counter = 0;
        t0 = now();
        CALL(MS_run)();
        double t = now() - t0;
        *run = k == 0 || t < *run ? t : *run;
        if (model_step_counter)
            *calls = *model_step_counter;
        double b = bare_loop(*calls);
        *bare = k == 0 || b < *bare ? b : *bare;
    }
    return *run / *bare;
}

void engine_ratios()
{
    for (int method = 0; method < 4; ++method) {
        double first = 0, run = 0, bare = 0, first_every = 0, run_every = 0, bare_every = 0;
        long calls = 0, calls_every = 0;
        double every = run_ratio(method, step, &first_every, &run_every, &bare_every, &calls_every);
        double ratio = run_ratio(method, 1.0, &first, &run, &bare, &calls);
        printf("MS_run / bare MS_do_step loop, %s (t = 0 ... 100, %d base steps, %ld calls, 101 "
               "samples, %.0f / %.0f ms, first run %.0f ms; a sample every base step %.3f, %.0f / "
               "%.0f ms): %.3f\n",
               method_names[method], base_steps, calls, run * 1e3, bare * 1e3, first * 1e3, every,
               run_every * 1e3, bare_every * 1e3, ratio);
    }
}

// Peak resident memory in KiB of a process that runs the model once over
// t = 0 ... 100 with `steps` base steps and 101 samples.
long run_peak_rss(long steps)
{
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        set_time_settings(t_end, t_end / static_cast<double>(steps - 1), 1.0, 0);
        CALL(MS_run)();
        // A refused or failed run would measure nothing: the results of
        // every computed variable of a time domain hold 101 samples.
        for (int v = 0, nvar = CALL(MS_get_nvar)(); v < nvar; ++v) {
            int n = 0, nd = 0, *doms = nullptr;
            double *t = nullptr;
            if (CALL(MS_get_var_level)(v) > 0 && CALL(MS_get_var_domains)(v, &nd, &doms) && nd == 1 &&
                doms[0] == 0 && (!CALL(MS_get_var_time)(v, &n, &t) || n != 101))
                _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        fprintf(stderr, "the run of %ld base steps failed\n", steps);
        exit(1);
    }
    return usage.ru_maxrss;
}

void memory_flatness()
{
    long small = run_peak_rss(100001);
    long large = run_peak_rss(10000001);
    printf("peak resident memory of a run with 101 samples, 10^7 / 10^5 base steps (%.1f / %.1f "
           "MB): %.3f\n",
           large / 1024.0, small / 1024.0, static_cast<double>(large) / small);
}

// First variable whose storage type is "real" and that has a time domain.
int series_variable()
{
    int n = CALL(MS_get_nvar)();
    for (int v = 0; v < n; ++v) {
        int nd = 0, *doms = nullptr;
        if (CALL(MS_get_var_type)(v) == MS_TYPE_REAL && CALL(MS_get_var_size)(v) == 1 &&
            CALL(MS_get_var_domains)(v, &nd, &doms) && nd == 1)
            return v;
    }
    return -1;
}

// Mean cost of one-time-point reads, at times that walk through the series
// in order (as time playback does) or jump at random.
double sel_read_cost(int var, int points, bool random_order)
{
    std::vector<double> times(points);
    std::vector<float> values(points);
    for (int i = 0; i < points; ++i) {
        times[i] = i;
        values[i] = static_cast<float>(i % 97);
    }
    CALL(MS_set_var_data)(var, points, times.data(), values.data());
    const int reads = 200000;
    unsigned seed = 12345;
    int ntime = 0, nelem = 0;
    double *t = nullptr;
    void *v = nullptr;
    double sink = 0.0;
    double t0 = now();
    for (int r = 0; r < reads; ++r) {
        double at;
        if (random_order) {
            seed = seed * 1103515245u + 12345u;
            at = (seed >> 8) % (points - 1) + 0.5;
        } else {
            at = (points - 1) * (r + 0.5) / reads;
        }
        CALL(MS_get_var_sel_data)(var, at, at, nullptr, &ntime, &nelem, &t, &v);
        sink += t[0];
    }
    double cost = (now() - t0) / reads;
    if (sink < 0)
        printf("%g\n", sink);
    return cost;
}

void selection_ratio()
{
    int var = series_variable();
    if (var < 0) {
        printf("MS_get_var_sel_data 10^6 / 10^3 points: no scalar real series variable\n");
        return;
    }
    double small = sel_read_cost(var, 1000, false);
    double large = sel_read_cost(var, 1000000, false);
    double small_random = sel_read_cost(var, 1000, true);
    double large_random = sel_read_cost(var, 1000000, true);
    printf("MS_get_var_sel_data one time point, 10^6 / 10^3 points, times in order "
           "(%.3g / %.3g us; random times %.3g / %.3g us, ratio %.2f): %.3f\n",
           large * 1e6, small * 1e6, large_random * 1e6, small_random * 1e6,
           large_random / small_random, large / small);
    CALL(MS_reset_var_data)(var);
}

// Raw bytes of the stored results of every computed variable of the
// current dataset: values, and each time list once (the variables of a
// domain share one).
size_t raw_result_bytes()
{
    size_t bytes = 0;
    std::vector<const double *> lists;
    int n = CALL(MS_get_nvar)();
    for (int v = 0; v < n; ++v) {
        if (CALL(MS_get_var_level)(v) <= 0)
            continue;
        int ntime = 0;
        double *t = nullptr;
        void *vals = nullptr;
        CALL(MS_get_var_data)(v, &ntime, &t, &vals);
        int type = CALL(MS_get_var_type)(v);
        bytes += static_cast<size_t>(ntime) * CALL(MS_get_var_size)(v) * MS_ELEMENT_SIZE(type);
        if (t && std::find(lists.begin(), lists.end(), t) == lists.end()) {
            lists.push_back(t);
            bytes += static_cast<size_t>(ntime) * sizeof(double);
        }
    }
    return bytes;
}

void storage_overhead()
{
    set_time_settings(1.0, step, step, 0);
    CALL(MS_run)();
    size_t heap_small = heap_in_use(), raw_small = raw_result_bytes();
    CALL(MS_set_tmax)(t_end);
    CALL(MS_run)();
    size_t heap_large = heap_in_use(), raw_large = raw_result_bytes();
    double used = static_cast<double>(heap_large) - static_cast<double>(heap_small);
    double raw = static_cast<double>(raw_large) - static_cast<double>(raw_small);
    printf("stored results beyond raw values and times (%.1f MB raw): %.2f%%\n", raw / 1e6,
           100.0 * (used / raw - 1.0));
}

} // namespace

std::string program_folder()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/'));
}

// Builds `text` with teskc into `mdl` and binds it (the global table).
void build_and_bind(const std::string &text, const std::string &dir, const std::string &name)
{
    std::string src = dir + "/" + name + ".tesk", mdl = dir + "/" + name + ".mdl";
    std::ofstream(src) << text;
    std::string teskc = program_folder() + "/teskc";
    const char *argv[] = {teskc.c_str(), "--no-cache", src.c_str(), "-o", mdl.c_str(), nullptr};
    pid_t pid;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "teskc failed on %s\n", src.c_str());
        exit(1);
    }
    void *h = dlopen(mdl.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        fprintf(stderr, "cannot load %s: %s\n", mdl.c_str(), dlerror());
        exit(1);
    }
    table = static_cast<void *const *>(dlsym(h, "MDL_ordinal_table"));
    CALL(MS_init)();
    unlink(src.c_str());
    unlink(mdl.c_str()); // the loaded library stays mapped
}

// Seconds of one MS_run of `steps` Euler steps with `samples` samples,
// best of `reps`.
double euler_run(double steps, double samples, int reps)
{
    set_time_settings(100.0, 100.0 / steps, 100.0 / samples, MS_METHOD_EULER);
    CALL(MS_run)(); // the first run maps fresh result memory
    require_finite_results("Euler");
    double best = 1e9;
    for (int k = 0; k < reps; ++k) {
        double t0 = now();
        CALL(MS_run)();
        best = std::min(best, now() - t0);
    }
    return best;
}

// The teacup's equations as a modeller would write them in C: Euler steps
// of one stock and its flow, a stored sample every 1,000 steps.
double plain_teacup(long steps, std::vector<double> &samples)
{
    double t0 = now();
    const double room = 20, tau = 10, dt = 100.0 / static_cast<double>(steps);
    double tea = 90;
    samples.clear();
    samples.reserve(static_cast<size_t>(steps / 1000 + 2));
    for (long i = 0; i <= steps; ++i) {
        double cooling = (tea - room) / tau;
        if (i % 1000 == 0) {
            samples.push_back(tea);
            samples.push_back(cooling);
        }
        tea += dt * -cooling;
    }
    return now() - t0;
}

void sizes(bool large)
{
    std::string dir = "/tmp/bench_engine_sizes_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    std::vector<int> ns = {1000, 10000};
    if (large)
        ns.push_back(100000);
    for (bool arrays : {false, true}) {
        std::vector<double> per;
        for (int n : ns) {
            build_and_bind(bench_models::chain_model(n, arrays), dir, "chain" + std::to_string(n));
            // About 10^8 equation evaluations at every size: 100 samples.
            double steps = std::max(100.0, 1e8 / n);
            double t = euler_run(steps, 100, 3);
            per.push_back(t / steps / n);
            printf("Euler step of a chain of %6d equations%s: %9.2f us, %.3f ns per equation\n", n,
                   arrays ? " in arrays" : "          ", t / steps * 1e6, per.back() * 1e9);
            fflush(stdout);
        }
        printf("Euler step per equation%s: 10,000 / 1,000 %.3f (target <= 1.2)", arrays ? " in arrays" : "",
               per[1] / per[0]);
        if (large)
            printf(", 100,000 / 1,000 %.3f (target <= 1.5)", per[2] / per[0]);
        printf("\n");
    }
    build_and_bind(bench_models::teacup_model(), dir, "teacup");
    const long steps = 100000;
    std::vector<double> samples;
    double engine = 1e9, plain = 1e9;
    euler_run(steps, 100, 1);
    for (int k = 0; k < 9; ++k) {
        engine = std::min(engine, euler_run(steps, 100, 1));
        plain = std::min(plain, plain_teacup(steps, samples));
    }
    printf("teacup, Euler, 10^5 steps and 101 samples: engine %.0f us, plain C loop %.0f us (%.2f ns per step "
           "more): %.3f (target <= 1.25)\n",
           engine * 1e6, plain * 1e6, (engine - plain) / steps * 1e9, engine / plain);
    rmdir(dir.c_str());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && strcmp(argv[1], "--sizes") == 0) {
        sizes(argc >= 3 && strcmp(argv[2], "--large") == 0);
        return 0;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: %s MODEL.mdl\n       %s --sizes [--large]\n", argv[0], argv[0]);
        return 2;
    }
    void *h = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    table = static_cast<void *const *>(dlsym(h, "MDL_ordinal_table"));
    if (!table) {
        fprintf(stderr, "%s has no ordinal table\n", argv[1]);
        return 1;
    }
    // Optional diagnostic counter of the model code: MS_do_step calls.
    model_step_counter = static_cast<long *>(dlsym(h, "model_do_step_calls"));
    CALL(MS_init)();
    memory_flatness();
    engine_ratios();
    selection_ratio();
    storage_overhead();
    return 0;
}
