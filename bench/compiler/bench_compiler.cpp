// bench_compiler: prints, one figure per line,
//   - the front end's time (lexing, parsing, checking, ordering; then
//     emitting the C code) for generated models of 1,000, 10,000 and
//     100,000 equations, with the time per equation to show it grows
//     linearly;
//   - the time of `teskc trial1.tesk -o trial1.mdl` against the C compiler
//     alone on the generated code with the same command line (target
//     <= 1.3);
//   - the cost of one base step of trial1 compiled from its text against
//     the hand-written trial1 (midpoint method, a sample every step;
//     target <= 1.05);
//   - teskc on generated chains of stocks and auxiliaries (with arrays and
//     without) of 1,000 and 10,000 equations, and with --large 100,000:
//     the build's time and the peak memory of its largest process (teskc
//     or one C compiler; getrusage of the children), per equation, and
//     the ratios between sizes (targets: time 10,000 / 1,000 <= 12, peak
//     memory at 10,000 <= 1 GB, 100,000 within 3 minutes on 15 cores).
//     Every build compiles every unit (--no-cache).
//   - reading and compiling (check + emit) a generated XMILE model of
//     10,000 variables against the same model as a model text.
#include "../large_models.h"
#include "build_library.h"
#include "compile.h"
#include "tesk_model.h"
#include "xmile_reader.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

double now() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

std::string build_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return exe.substr(0, exe.rfind('/')) + "/..";
}

// A model of n equations mixing the constructs of real models: states,
// SWITCH with LAST, indexed equations over arrays and reductions.
std::string generated_model(int n) {
  std::string s = "timedomain t = 0 to 10;\nconst N = 8;\ninput real a[N] = {1, 2, 3, 4, 5, 6, 7, 8};\n"
                  "input real k = 0.5;\n";
  for (int i = 0; i < n; ++i) {
    std::string x = "x" + std::to_string(i);
    auto prev = [&](int back) { return "x" + std::to_string(i - back); };
    switch (i % 4) {
    case 0: s += "real " + x + "(t);\n" + x + "\t= INTEG(-k * " + x + ", 1);\n"; break;
    case 1: s += "real " + x + "(t);\n" + x + "\t= SWITCH(" + prev(1) + " > 0.5 ? " + prev(1) + " * 2 ELSE LAST(" + x +
                ", 0) + 1);\n";
      break;
    case 2: s += "real " + x + "[N](t);\n" + x + "[j]\t= a[j] * " + prev(1) + " + t, j=1 to N;\n"; break;
    case 3: s += "real " + x + "(t);\n" + x + "\t= LAVG(j=1 to N, " + prev(1) + "[j]) + ABS(" + prev(3) + " - " +
                prev(2) + ");\n";
      break;
    }
  }
  return s;
}

void front_end() {
  for (int n : {1000, 10000, 100000}) {
    std::string text = generated_model(n);
    double check = 1e9, all = 1e9;
    for (int rep = 0; rep < 3; ++rep) {
      double t0 = now();
      teskc::Compiled a = teskc::compile_text("gen.tesk", text, false);
      double t1 = now();
      teskc::Compiled b = teskc::compile_text("gen.tesk", text, true);
      double t2 = now();
      if (!a.ok || !b.ok) {
        fprintf(stderr, "bench_compiler: the generated model does not compile:\n%s", a.diagnostics.c_str());
        exit(1);
      }
      check = std::min(check, t1 - t0);
      all = std::min(all, t2 - t1);
    }
    printf("front end, %6d equations: check %8.2f ms (%.2f us per equation), check + emit %8.2f ms (%.2f us per "
           "equation)\n",
           n, check * 1e3, check * 1e6 / n, all * 1e3, all * 1e6 / n);
  }
}

// An XMILE model of n variables: stocks with their flows, auxiliaries
// reading earlier ones, a graphical function now and then and arrays.
std::string generated_xmile(int n) {
  std::string s = "<?xml version=\"1.0\"?>\n<xmile version=\"1.0\" "
                  "xmlns=\"http://docs.oasis-open.org/xmile/ns/XMILE/v1.0\">\n"
                  "<sim_specs method=\"Euler\"><start>0</start><stop>10</stop><dt>0.25</dt></sim_specs>\n"
                  "<dimensions><dim name=\"Region\"><elem name=\"North\"/><elem name=\"South\"/>"
                  "<elem name=\"East\"/><elem name=\"West\"/></dim></dimensions>\n<model><variables>\n"
                  "<aux name=\"rate k\"><eqn>0.5</eqn><units>1/day</units></aux>\n";
  std::string prev = "rate_k";
  for (int i = 0; i < n; ++i) {
    std::string x = "var " + std::to_string(i);
    std::string next_prev = "var_" + std::to_string(i);
    switch (i % 5) {
    case 0:
      s += "<stock name=\"" + x + "\"><eqn>1</eqn><inflow>in_" + std::to_string(i) + "</inflow><outflow>out_" +
           std::to_string(i) + "</outflow><units>people</units></stock>\n<flow name=\"in " + std::to_string(i) +
           "\"><eqn>rate_k * var_" + std::to_string(i) + "</eqn></flow>\n<flow name=\"out " + std::to_string(i) +
           "\"><eqn>var_" + std::to_string(i) + " / (1 + TIME)</eqn></flow>\n";
      i += 2;
      break;
    case 3:
      s += "<aux name=\"" + x + "\"><eqn>" + prev + "</eqn><gf><xscale min=\"0\" max=\"10\"/><ypts>0,1,4,9,16</ypts>"
           "</gf></aux>\n";
      break;
    case 4:
      s += "<aux name=\"" + x + "\"><dimensions><dim name=\"Region\"/></dimensions><eqn>" + prev +
           " * Region + IF TIME &gt; 5 THEN SMTH1(" + prev + ", 2) ELSE 0</eqn></aux>\n<aux name=\"sum " +
           std::to_string(i) + "\"><eqn>SUM(var_" + std::to_string(i) + "[*]) + MAX(" + prev + ", 1)</eqn></aux>\n";
      next_prev = "sum_" + std::to_string(i);
      ++i;
      break;
    default:
      s += "<aux name=\"" + x + "\"><eqn>" + prev + " * 2 + ABS(" + prev + " - 1)</eqn></aux>\n";
    }
    prev = next_prev;
  }
  return s + "</variables></model>\n</xmile>\n";
}

void xmile_against_text() {
  const int n = 10000;
  std::string xml = generated_xmile(n);
  teskc::XmileText x = teskc::xmile_to_tesk("gen.xmile", xml);
  if (!x.ok) {
    fprintf(stderr, "bench_compiler: the generated XMILE model is refused:\n%s", x.errors.c_str());
    exit(1);
  }
  teskc::CompileOptions options;
  double read = 1e9, from_xml = 1e9, from_text = 1e9;
  for (int rep = 0; rep < 3; ++rep) {
    double t0 = now();
    teskc::XmileText r = teskc::xmile_to_tesk("gen.xmile", xml);
    double t1 = now();
    teskc::Compiled a = teskc::compile_xmile("gen.xmile", xml, options);
    double t2 = now();
    teskc::Compiled b = teskc::compile_text("gen.tesk", x.tesk, options);
    double t3 = now();
    if (!a.ok || !b.ok) {
      fprintf(stderr, "bench_compiler: the generated XMILE model does not compile:\n%s", a.diagnostics.c_str());
      exit(1);
    }
    read = std::min(read, t1 - t0);
    from_xml = std::min(from_xml, t2 - t1);
    from_text = std::min(from_text, t3 - t2);
  }
  printf("XMILE model of %d variables, check + emit: from XMILE %.2f ms (reading the XML %.2f ms), the same model "
         "as text %.2f ms, ratio %.3f\n",
         n, from_xml * 1e3, read * 1e3, from_text * 1e3, from_xml / from_text);
}

int run(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double best_of(int reps, const std::vector<std::string> &args) {
  double best = 1e9;
  for (int k = 0; k < reps; ++k) {
    double t0 = now();
    if (run(args) != 0) {
      fprintf(stderr, "bench_compiler: %s failed\n", args[0].c_str());
      exit(1);
    }
    best = std::min(best, now() - t0);
  }
  return best;
}

void teskc_against_cc(const std::string &source) {
  std::string dir = "/tmp/bench_compiler_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  std::string teskc = build_dir() + "/bin/teskc";
  std::string c_file = dir + "/trial1.c", mdl = dir + "/trial1.mdl";
  if (run({teskc, source, "-o", mdl, "--emit-c", c_file}) != 0) {
    fprintf(stderr, "bench_compiler: teskc failed on %s\n", source.c_str());
    exit(1);
  }
  teskc::Toolchain tc;
  std::string error;
  if (!teskc::find_toolchain(tc, error)) {
    fprintf(stderr, "bench_compiler: %s\n", error.c_str());
    exit(1);
  }
  double whole = best_of(5, {teskc, source, "-o", mdl});
  double cc = best_of(5, teskc::compiler_command(tc, c_file, mdl));
  printf("teskc on trial1: %.1f ms, the C compiler alone on its code: %.1f ms, ratio %.3f (target <= 1.3)\n",
         whole * 1e3, cc * 1e3, whole / cc);
  unlink(c_file.c_str());
  unlink(mdl.c_str());
  rmdir(dir.c_str());
}

struct Bound {
  void *handle = nullptr;
  void *const *table = nullptr;
  template <typename F> F fn(int n) const { return reinterpret_cast<F>(table[n]); }
};
#define CALL(m, name) (m).fn<decltype(&name)>(MDL_ORD_##name)

Bound load(const std::string &path) {
  Bound b;
  b.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!b.handle) {
    fprintf(stderr, "bench_compiler: cannot load %s: %s\n", path.c_str(), dlerror());
    exit(1);
  }
  b.table = static_cast<void *const *>(dlsym(b.handle, "MDL_ordinal_table"));
  CALL(b, MS_init)();
  CALL(b, MS_set_tmin)(0.0);
  CALL(b, MS_set_tmax)(1999.0);
  CALL(b, MS_set_tstep)(1.0);
  CALL(b, MS_set_tsamp)(1.0);
  CALL(b, MS_set_method)(MS_METHOD_RK2);
  return b;
}

double step_cost(const Bound &b) {
  double t0 = now();
  CALL(b, MS_run)();
  return (now() - t0) / 2000.0;
}

void step_costs() {
  Bound hand = load(build_dir() + "/models/trial1.mdl");
  Bound text = load(build_dir() + "/testmodels/trial1_tesk.mdl");
  step_cost(hand); // the first runs map fresh result memory
  step_cost(text);
  double h = 1e9, c = 1e9;
  for (int rep = 0; rep < 15; ++rep) {
    h = std::min(h, step_cost(hand));
    c = std::min(c, step_cost(text));
  }
  printf("trial1 base step (midpoint, sampled): from text %.2f us, by hand %.2f us, ratio %.3f (target <= 1.05)\n",
         c * 1e6, h * 1e6, c / h);
}

// 1,000 DELAY3 calls each smoothed by SMTH1, against the same model with
// the stocks written by hand as a modeller would (three stocks and an
// outflow for each delay, a stock for each smooth).
std::string delay_model(bool builtins) {
  const int n = 1000;
  std::string s = "timedomain t = 0 to 100;\ninput real D = 3;\ninput real A = 2;\n"
                  "real u(t);\nu = 10 + 5 * SIN(t / 7);\n";
  for (int k = 0; k < n; ++k) {
    std::string K = std::to_string(k), in = "(u + " + K + ")";
    if (builtins) {
      s += "real x" + K + "(t);\nx" + K + " = DELAY3(" + in + ", D);\n";
      s += "real y" + K + "(t);\ny" + K + " = SMTH1(x" + K + ", A);\n";
    } else {
      std::string a = "a" + K, b = "b" + K, c = "c" + K;
      s += "real " + a + "(t);\nreal " + b + "(t);\nreal " + c + "(t);\n";
      s += a + " = INTEG(" + in + " - " + a + " / (D / 3), " + in + " * (D / 3));\n";
      s += b + " = INTEG(" + a + " / (D / 3) - " + b + " / (D / 3), " + in + " * (D / 3));\n";
      s += c + " = INTEG(" + b + " / (D / 3) - " + c + " / (D / 3), " + in + " * (D / 3));\n";
      s += "real x" + K + "(t);\nx" + K + " = " + c + " / (D / 3);\n";
      s += "real y" + K + "(t);\ny" + K + " = INTEG((x" + K + " - y" + K + ") / A, x" + K + ");\n";
    }
  }
  return s;
}

void builtin_costs() {
  std::string dir = "/tmp/bench_compiler_delays_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  std::string teskc = build_dir() + "/bin/teskc";
  std::string paths[2];
  for (int k = 0; k < 2; ++k) {
    std::string text = dir + (k ? "/hand.tesk" : "/builtin.tesk");
    paths[k] = dir + (k ? "/hand.mdl" : "/builtin.mdl");
    std::ofstream(text) << delay_model(k == 0);
    if (run({teskc, text, "-o", paths[k]}) != 0) {
      fprintf(stderr, "bench_compiler: teskc failed on %s\n", text.c_str());
      exit(1);
    }
  }
  Bound builtin = load(paths[0]), hand = load(paths[1]);
  step_cost(builtin);
  step_cost(hand);
  double b = 1e9, h = 1e9;
  for (int rep = 0; rep < 15; ++rep) {
    b = std::min(b, step_cost(builtin));
    h = std::min(h, step_cost(hand));
  }
  printf("1,000 DELAY3 + SMTH1 base step (midpoint, sampled): built-ins %.2f us, stocks by hand %.2f us, "
         "ratio %.3f (target <= 1.05)\n",
         b * 1e6, h * 1e6, b / h);
  for (const std::string &p : paths)
    unlink(p.c_str());
  unlink((dir + "/builtin.tesk").c_str());
  unlink((dir + "/hand.tesk").c_str());
  rmdir(dir.c_str());
}

// One build by teskc in a process of its own: its time and the peak
// resident memory of its largest process, in bytes.
struct BuildFigure {
  double seconds = 0;
  double peak = 0;
};

BuildFigure timed_build(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  double t0 = now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    fprintf(stderr, "bench_compiler: cannot start %s\n", args[0].c_str());
    exit(1);
  }
  int status = 0;
  struct rusage self;
  wait4(pid, &status, 0, &self);
  BuildFigure f;
  f.seconds = now() - t0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "bench_compiler: %s failed\n", args[1].c_str());
    exit(1);
  }
  // teskc waits for its compilers, so the figures of the child hold the
  // largest of them too.
  f.peak = 1024.0 * static_cast<double>(self.ru_maxrss);
  return f;
}

void sizes(bool large) {
  std::string dir = "/tmp/bench_compiler_sizes_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  std::string teskc = build_dir() + "/bin/teskc";
  std::vector<int> ns = {1000, 10000};
  if (large)
    ns.push_back(100000);
  for (bool arrays : {false, true}) {
    std::vector<BuildFigure> figures;
    for (int n : ns) {
      std::string text = dir + "/chain.tesk", mdl = dir + "/chain.mdl";
      std::ofstream(text) << bench_models::chain_model(n, arrays);
      BuildFigure f = timed_build({teskc, "--no-cache", text, "-o", mdl});
      figures.push_back(f);
      printf("teskc, chain of %6d equations%s: %8.2f s (%7.1f us per equation), peak memory %7.1f MB (%6.1f KB per "
             "equation)\n",
             n, arrays ? " in arrays" : "          ", f.seconds, f.seconds * 1e6 / n, f.peak / 1048576.0,
             f.peak / 1024.0 / n);
      fflush(stdout);
      unlink(text.c_str());
      unlink(mdl.c_str());
    }
    printf("teskc, chain%s: time 10,000 / 1,000 equations %.2f (target <= 12), peak memory at 10,000 %.0f MB "
           "(target <= 1024)",
           arrays ? " in arrays" : "", figures[1].seconds / figures[0].seconds, figures[1].peak / 1048576.0);
    if (large)
      printf(", 100,000 built in %.1f s (aim <= 180 on 15 cores), time 100,000 / 1,000 %.2f", figures[2].seconds,
             figures[2].seconds / figures[0].seconds);
    printf("\n");
  }
  rmdir(dir.c_str());
}

} // namespace

int main(int argc, char **argv) {
  bool large = false;
  std::string source = TESK_TRIAL1_TEXT;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--large")
      large = true;
    else
      source = argv[i];
  }
  // The builds by size come first, while this process is small: a child
  // starts with its parent's peak memory as its own.
  sizes(large);
  front_end();
  teskc_against_cc(source);
  step_costs();
  builtin_costs();
  xmile_against_text();
  return 0;
}
