// bench_fmu [FMU [EVERY]]: the cost of running an FMU as a model. Runs the
// FMU (default: the benchmark FMU build/benchfmus/heat.fmu, heat conduction
// along 100 cells, FMI 2.0) over its default experiment (t = 0 ... 10 in
// steps of 0.001, 10^4 steps) with a sample every EVERY steps (default 10),
// and prints for each interface the time of a run through the loader and
// the FMU adapter (MS_run; the best of 21 reruns, taken in turn with the
// bare loop's) divided by the time of the same FMU's C functions driven in
// a bare loop that does the same work: instantiate and initialise, DoStep per step (co-simulation) or the
// fourth-order method's four evaluations of the derivatives and the
// completed-step call per step (model exchange), and the variables the
// run stores (outputs and locals) read at every sample into an array.
// Target: <= 1.1.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fmi_api.h"
#include "fmu_unpack.h"
#include "model_description.h"
#include "model_loader.h"

namespace {

double now() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// The best times of `a` and `b` over n rounds, the two taken in turn, so
// that a busy machine slows both alike.
template <typename A, typename B> void best_of(int n, A a, B b, double *ta, double *tb) {
  *ta = *tb = 1e300;
  for (int k = 0; k < n; ++k) {
    double t0 = now();
    a();
    double t1 = now();
    b();
    double t2 = now();
    *ta = std::min(*ta, t1 - t0);
    *tb = std::min(*tb, t2 - t1);
  }
}

void quiet_logger(fmi2ComponentEnvironment, fmi2String, fmi2Status, fmi2String, fmi2String, ...) {}

template <typename T> T *sym(void *lib, const char *name) {
  T *f = reinterpret_cast<T *>(dlsym(lib, name));
  if (!f) {
    fprintf(stderr, "bench_fmu: the FMU lacks %s\n", name);
    exit(1);
  }
  return f;
}

struct Bare {
  fmi2InstantiateTYPE *instantiate;
  fmi2FreeInstanceTYPE *free_instance;
  fmi2SetupExperimentTYPE *setup;
  fmi2EnterInitializationModeTYPE *enter_init;
  fmi2ExitInitializationModeTYPE *exit_init;
  fmi2TerminateTYPE *terminate;
  fmi2GetRealTYPE *get_real;
  fmi2DoStepTYPE *do_step;
  fmi2EnterContinuousTimeModeTYPE *continuous;
  fmi2NewDiscreteStatesTYPE *new_discrete;
  fmi2SetTimeTYPE *set_time;
  fmi2SetContinuousStatesTYPE *set_states;
  fmi2GetContinuousStatesTYPE *get_states;
  fmi2GetDerivativesTYPE *get_derivatives;
  fmi2CompletedIntegratorStepTYPE *completed;
};

}  // namespace

int main(int argc, char **argv) {
  std::string path = argc > 1 ? argv[1] : std::string(TESK_BENCH_FMU);
  std::string folder, error;
  if (!fmu::unpack_fmu(path, &folder, &error)) {
    fprintf(stderr, "bench_fmu: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  FILE *in = fopen((folder + "/modelDescription.xml").c_str(), "rb");
  std::string xml;
  char buf[65536];
  for (size_t n; in && (n = fread(buf, 1, sizeof buf, in)) > 0;) xml.append(buf, n);
  if (in) fclose(in);
  fmu::Description md;
  if (!fmu::read_model_description(xml.data(), xml.size(), &md, &error) || md.version != 2 ||
      !md.co_simulation.present || !md.model_exchange.present) {
    fprintf(stderr, "bench_fmu: %s: an FMI 2.0 FMU with both interfaces is needed %s\n", path.c_str(), error.c_str());
    return 1;
  }
  void *lib = dlopen((folder + "/binaries/linux64/" + md.co_simulation.model_identifier + ".so").c_str(),
                     RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "bench_fmu: %s\n", dlerror());
    return 1;
  }
  Bare b{sym<fmi2InstantiateTYPE>(lib, "fmi2Instantiate"),
         sym<fmi2FreeInstanceTYPE>(lib, "fmi2FreeInstance"),
         sym<fmi2SetupExperimentTYPE>(lib, "fmi2SetupExperiment"),
         sym<fmi2EnterInitializationModeTYPE>(lib, "fmi2EnterInitializationMode"),
         sym<fmi2ExitInitializationModeTYPE>(lib, "fmi2ExitInitializationMode"),
         sym<fmi2TerminateTYPE>(lib, "fmi2Terminate"),
         sym<fmi2GetRealTYPE>(lib, "fmi2GetReal"),
         sym<fmi2DoStepTYPE>(lib, "fmi2DoStep"),
         sym<fmi2EnterContinuousTimeModeTYPE>(lib, "fmi2EnterContinuousTimeMode"),
         sym<fmi2NewDiscreteStatesTYPE>(lib, "fmi2NewDiscreteStates"),
         sym<fmi2SetTimeTYPE>(lib, "fmi2SetTime"),
         sym<fmi2SetContinuousStatesTYPE>(lib, "fmi2SetContinuousStates"),
         sym<fmi2GetContinuousStatesTYPE>(lib, "fmi2GetContinuousStates"),
         sym<fmi2GetDerivativesTYPE>(lib, "fmi2GetDerivatives"),
         sym<fmi2CompletedIntegratorStepTYPE>(lib, "fmi2CompletedIntegratorStep")};

  const int every = argc > 2 && atoi(argv[2]) > 0 ? atoi(argv[2]) : 10;
  const double t0 = md.has_start ? md.start : 0, t1 = md.stop, h = md.step, sample = every * h;
  const int nsteps = static_cast<int>((t1 - t0) / h + 1.5);
  std::vector<fmi2ValueReference> outs;
  for (const fmu::Variable &v : md.variables)
    if ((v.causality == fmu::Causality::Output || v.causality == fmu::Causality::Local) &&
        v.type == fmu::ValueType::Float64)
      outs.push_back(v.value_reference);
  const size_t nout = outs.size(), nsample = static_cast<size_t>((nsteps - 1) / every + 1);
  const size_t nx = md.states.size();
  std::vector<double> store(nsample * nout);
  fmi2CallbackFunctions cb{quiet_logger, calloc, free, nullptr, nullptr};
  std::string uri = "file://" + folder + "/resources";

  auto bare = [&](bool me) {
    fmi2Component c = b.instantiate("bench", me ? fmi2ModelExchange : fmi2CoSimulation, md.token.c_str(),
                                    uri.c_str(), &cb, fmi2False, fmi2False);
    b.setup(c, fmi2False, 0, t0, fmi2True, t1);
    b.enter_init(c);
    b.exit_init(c);
    std::vector<double> y(nx), y0(nx), f(nx), k1(nx), k2(nx), k3(nx);
    if (me) {
      fmi2EventInfo info{};
      b.new_discrete(c, &info);
      b.continuous(c);
      b.get_states(c, y.data(), nx);
      b.set_time(c, t0);
      b.set_states(c, y.data(), nx);
      b.get_derivatives(c, f.data(), nx);
    }
    b.get_real(c, outs.data(), nout, &store[0]);
    size_t slot = 1;
    for (int i = 1; i < nsteps; ++i) {
      double t = t0 + i * h;
      if (!me) {
        b.do_step(c, t - h, h, fmi2True);
      } else {
        auto eval = [&](double at) {
          b.set_time(c, at);
          b.set_states(c, y.data(), nx);
          b.get_derivatives(c, f.data(), nx);
        };
        for (size_t k = 0; k < nx; ++k) y0[k] = y[k], k1[k] = h * f[k], y[k] = y0[k] + 0.5 * k1[k];
        eval(t - 0.5 * h);
        for (size_t k = 0; k < nx; ++k) k2[k] = h * f[k], y[k] = y0[k] + 0.5 * k2[k];
        eval(t - 0.5 * h);
        for (size_t k = 0; k < nx; ++k) k3[k] = h * f[k], y[k] = y0[k] + k3[k];
        eval(t);
        for (size_t k = 0; k < nx; ++k) y[k] = y0[k] + k1[k] / 6 + k2[k] / 3 + k3[k] / 3 + h * f[k] / 6;
        eval(t);
        fmi2Boolean enter = 0, stop = 0;
        b.completed(c, fmi2True, &enter, &stop);
      }
      if ((i % every == 0 || i == nsteps - 1) && slot < nsample) b.get_real(c, outs.data(), nout, &store[nout * slot++]);
    }
    b.terminate(c);
    b.free_instance(c);
  };

  printf("FMU %s: %zu outputs and locals, %zu states, %d steps of %g, a sample every %g\n", path.c_str(), nout, nx, nsteps, h,
         sample);
  for (bool me : {false, true}) {
    setenv("TESK_FMU_INTERFACE", me ? "model-exchange" : "co-simulation", 1);
    if (!gui_load_model_library(path.c_str())) {
      fprintf(stderr, "bench_fmu: %s\n", gui_model_load_error());
      return 1;
    }
    const TESK_MODEL_SLOTS &ms = *gui_model_slots();
    ms.MS_init();
    ms.MS_set_tmin(t0);
    ms.MS_set_tmax(t1);
    ms.MS_set_tstep(h);
    ms.MS_set_tsamp(sample);
    ms.MS_set_method(MS_METHOD_RK4);
    ms.MS_run();
    double through = 0, loop = 0;
    best_of(21, [&] { ms.MS_run(); }, [&] { bare(me); }, &through, &loop);
    // Both runs end at the same values.
    int var = ms.MS_get_var_id("main.T[1]");
    int n = 0;
    double *times = nullptr;
    void *values = nullptr;
    ms.MS_get_var_data(var, &n, &times, &values);
    double last = n > 0 ? static_cast<double *>(values)[n - 1] : 0;
    printf("%s: run %.2f ms, bare loop %.2f ms, ratio %.3f (target <= 1.1); T[1] at the end %.12g and %.12g\n",
           me ? "model exchange (RK4)" : "co-simulation", through * 1e3, loop * 1e3, through / loop, last,
           store[nout * (nsample - 1)]);
    gui_load_model_library(nullptr);
  }
  dlclose(lib);
  return 0;
}
