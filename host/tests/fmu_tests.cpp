// FMUs through the loader, the model items and teskrun: the test FMUs of
// model/fmu/tests (co-simulation and model exchange, FMI 2.0 and 3.0)
// compared with values worked out here (closed forms and hand loops), and
// the FMUs the loader must refuse, with their reasons.
#include <sys/stat.h>
#include <sys/wait.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding_fixtures.h"
#include "model_items.h"
#include "model_loader.h"
#include "scenarios.h"

namespace {

using binding_test::TempDir;

std::string built(const std::string &path) {
  return std::filesystem::absolute(binding_test::build_dir() + path).string();
}
std::string fmu(const char *name) { return built(std::string("/testfmus/") + name + ".fmu"); }
std::string teskrun() { return built("/bin/teskrun"); }

const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

// The stored series of a variable of the loaded model, as doubles.
struct Series {
  std::vector<double> t, v;
};
Series series(const char *name) {
  Series s;
  int var = gui_var_id(name);
  EXPECT_GE(var, 0) << name;
  if (var < 0) return s;
  int n = 0;
  double *times = nullptr;
  void *values = nullptr;
  if (!ms().MS_get_var_data(var, &n, &times, &values)) return s;
  int type = ms().MS_get_var_type(var);
  for (int k = 0; k < n; ++k) {
    s.t.push_back(times[k]);
    s.v.push_back(gui_element_value(values, type, k));
  }
  return s;
}

void set_constant(const char *name, double value) {
  int var = gui_var_id(name);
  ASSERT_GE(var, 0) << name;
  int type = ms().MS_get_var_type(var);
  double t = 0;
  if (type == MS_TYPE_DOUBLE) {
    ASSERT_EQ(ms().MS_set_var_data(var, 1, &t, &value), 1);
  } else {
    int i = static_cast<int>(value);
    ASSERT_EQ(ms().MS_set_var_data(var, 1, &t, &i), 1);
  }
}

class Fmu : public ::testing::Test {
 protected:
  void TearDown() override {
    gui_unload_model();
    unsetenv("TESK_FMU_INTERFACE");
  }
};

TEST_F(Fmu, VariablesAreNamedTypedAndPlacedByCausality) {
  ASSERT_EQ(gui_load_model(fmu("ticks").c_str(), 0), 1) << gui_model_load_error();
  struct Case {
    const char *name;
    int type, level, domains;
  } cases[] = {
      {"main.gain", MS_TYPE_DOUBLE, 0, 0},      {"main.u", MS_TYPE_DOUBLE, 0, 1},
      {"main.y", MS_TYPE_DOUBLE, 1, 1},         {"main.wheel.speed[2]", MS_TYPE_DOUBLE, 1, 1},
      {"main.ticks", MS_TYPE_INTEGER, 1, 1},    {"main.scale", MS_TYPE_INTEGER, 0, 0},
      {"main.odd_tick", MS_TYPE_BOOLEAN, 1, 1}, {"main.enabled", MS_TYPE_BOOLEAN, 0, 0},
  };
  EXPECT_EQ(ms().MS_get_nvar(), 11);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int var = gui_var_id(c.name);
    ASSERT_GE(var, 0);
    EXPECT_EQ(ms().MS_get_var_type(var), c.type);
    EXPECT_EQ(ms().MS_get_var_level(var), c.level);
    int n = -1, *domains = nullptr;
    ms().MS_get_var_domains(var, &n, &domains);
    EXPECT_EQ(n, c.domains);
  }
  // Units and descriptions travel with the variable's text.
  int n = 0;
  char **texts = nullptr;
  ASSERT_EQ(ms().MS_get_var_equations(gui_var_id("main.y"), &n, &texts), 1);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(texts[0], "y: output of the FMU, unit m; Position");
  // The default experiment sets the time domain.
  EXPECT_EQ(ms().MS_get_tmin(), 0);
  EXPECT_EQ(ms().MS_get_tmax(), 2);
  EXPECT_EQ(ms().MS_get_tstep(), 0.25);
}

// Co-simulation, FMI 2.0: x = x0 exp(-k t), also after the parameters
// were changed.
TEST_F(Fmu, DecayByCoSimulationFollowsTheClosedForm) {
  ASSERT_EQ(gui_load_model(fmu("decay").c_str(), 0), 1) << gui_model_load_error();
  for (double k : {0.5, 1.25}) {
    set_constant("main.k", k);
    set_constant("main.x0", 3);
    ASSERT_EQ(gui_run_model(), 1);
    Series x = series("main.x");
    ASSERT_EQ(x.t.size(), 41u);
    for (size_t i = 0; i < x.t.size(); ++i)
      EXPECT_NEAR(x.v[i], 3 * std::exp(-k * x.t[i]), 1e-12) << "k " << k << " t " << x.t[i];
  }
}

// Model exchange, FMI 2.0: the engine's fourth-order method integrates the
// FMU's state.
TEST_F(Fmu, DecayByModelExchangeIsIntegratedByTheEngine) {
  setenv("TESK_FMU_INTERFACE", "model-exchange", 1);
  ASSERT_EQ(gui_load_model(fmu("decay").c_str(), 0), 1) << gui_model_load_error();
  ASSERT_EQ(gui_run_model(), 1);
  Series x = series("main.x");
  ASSERT_EQ(x.t.size(), 41u);
  // One RK4 step multiplies by the fourth-order Taylor polynomial.
  double h = 0.1, z = -0.5 * h, factor = 1 + z + z * z / 2 + z * z * z / 6 + z * z * z * z / 24;
  for (size_t i = 0; i < x.t.size(); ++i) EXPECT_NEAR(x.v[i], std::pow(factor, static_cast<double>(i)), 1e-13);
}

// The Van der Pol oscillator, FMI 3.0, both interfaces, against a
// fourth-order loop written here.
void rk4_vdp(double mu, double h, int steps, double *a, double *b) {
  auto f = [mu](double x, double y, double *dx, double *dy) {
    *dx = y;
    *dy = mu * (1 - x * x) * y - x;
  };
  for (int k = 0; k < steps; ++k) {
    double a1, b1, a2, b2, a3, b3, a4, b4;
    f(*a, *b, &a1, &b1);
    f(*a + h / 2 * a1, *b + h / 2 * b1, &a2, &b2);
    f(*a + h / 2 * a2, *b + h / 2 * b2, &a3, &b3);
    f(*a + h * a3, *b + h * b3, &a4, &b4);
    *a += h / 6 * (a1 + 2 * a2 + 2 * a3 + a4);
    *b += h / 6 * (b1 + 2 * b2 + 2 * b3 + b4);
  }
}

TEST_F(Fmu, VanDerPolInBothInterfacesMatchesAHandLoop) {
  for (const char *interface : {"co-simulation", "model-exchange"}) {
    SCOPED_TRACE(interface);
    setenv("TESK_FMU_INTERFACE", interface, 1);
    ASSERT_EQ(gui_load_model(fmu("vanderpol").c_str(), 0), 1) << gui_model_load_error();
    set_constant("main.mu", 1.5);
    ms().MS_set_tmax(5);
    ms().MS_set_tstep(0.05);
    ms().MS_set_tsamp(0.5);
    ASSERT_EQ(gui_run_model(), 1);
    Series x0 = series("main.x0"), x1 = series("main.x1");
    ASSERT_EQ(x0.t.size(), 11u);
    bool me = std::string(interface) == "model-exchange";
    // Co-simulation: ten RK4 steps of the FMU's own per step of 0.05.
    double a = 2, b = 0;
    for (size_t i = 0; i < x0.t.size(); ++i) {
      if (i > 0) rk4_vdp(1.5, me ? 0.05 : 0.005, me ? 10 : 100, &a, &b);
      EXPECT_NEAR(x0.v[i], a, 1e-10) << "t " << x0.t[i];
      EXPECT_NEAR(x1.v[i], b, 1e-10) << "t " << x0.t[i];
    }
    // The array output repeats both states, element by element.
    int x = gui_var_id("main.x");
    int ndim = 0, *sizes = nullptr;
    ASSERT_EQ(ms().MS_get_var_dimensions(x, &ndim, &sizes), 1);
    ASSERT_EQ(ndim, 1);
    EXPECT_EQ(sizes[0], 2);
    int n = 0;
    double *times = nullptr;
    void *values = nullptr;
    ASSERT_EQ(ms().MS_get_var_data(x, &n, &times, &values), 1);
    ASSERT_EQ(n, 11);
    EXPECT_EQ(static_cast<double *>(values)[2 * 10], x0.v[10]);
    EXPECT_EQ(static_cast<double *>(values)[2 * 10 + 1], x1.v[10]);
    // "der(x0)" and "der_x0_" would both be main.der_x0_: the later one
    // is told apart.
    EXPECT_EQ(series("main.der_x0__2").v.back(), -1);
    EXPECT_NE(series("main.der_x0_").v.back(), -1);
    gui_unload_model();
  }
}

void check_ball(const char *name) {
  ASSERT_EQ(gui_load_model(fmu(name).c_str(), 0), 1) << gui_model_load_error();
  ASSERT_EQ(gui_run_model(), 1);
  Series h = series("main.h"), v = series("main.v"), bounces = series("main.bounces");
  ASSERT_EQ(h.t.size(), 301u);
  const double g = 9.81, e = 0.8;
  // Flight k starts at time start[k] with upward speed speed[k].
  std::vector<double> start = {0}, speed = {0};
  double t = std::sqrt(2.0 / g), up = e * g * t;
  while (t < 3.5) {
    start.push_back(t);
    speed.push_back(up);
    t += 2 * up / g;
    up *= e;
  }
  for (size_t i = 0; i < h.t.size(); ++i) {
    double ti = h.t[i];
    size_t k = 0;
    while (k + 1 < start.size() && start[k + 1] <= ti) ++k;
    double s = ti - start[k];
    double expect_h = k == 0 ? 1 - g * s * s / 2 : speed[k] * s - g * s * s / 2;
    double expect_v = k == 0 ? -g * s : speed[k] - g * s;
    SCOPED_TRACE("t " + std::to_string(ti));
    EXPECT_NEAR(h.v[i], expect_h, 1e-6);
    EXPECT_NEAR(v.v[i], expect_v, 1e-6);
    EXPECT_EQ(bounces.v[i], static_cast<double>(k));
  }
  EXPECT_EQ(bounces.v.back(), 6);
  gui_unload_model();
}

// The bouncing ball, model exchange with an event indicator (FMI 3.0 and
// 2.0): the bounces are located within the steps, and between them the
// height is the parabola of free fall (which the fourth-order method
// integrates exactly).
TEST_F(Fmu, TheBallBouncesAtTheTimesOfTheClosedForm) {
  for (const char *name : {"ball", "ball2"}) {
    SCOPED_TRACE(name);
    check_ball(name);
  }
}

// A discrete output and parameters of every type.
TEST_F(Fmu, ParametersReachTheFmuAndDiscreteOutputsAreSampled) {
  ASSERT_EQ(gui_load_model(fmu("ticks").c_str(), 0), 1) << gui_model_load_error();
  set_constant("main.gain", 4);
  set_constant("main.scale", 2);
  set_constant("main.period", 0.75);
  ASSERT_EQ(gui_run_model(), 1);
  Series y = series("main.y"), speed = series("main.wheel.speed[2]"), ticks = series("main.ticks"),
         odd = series("main.odd_tick");
  ASSERT_EQ(y.t.size(), 9u);
  for (size_t i = 0; i < y.t.size(); ++i) {
    double t = 0.25 * static_cast<double>(i);
    int n = static_cast<int>(std::floor(t / 0.75 + 1e-9));
    EXPECT_DOUBLE_EQ(y.v[i], 4 * t + 1);
    EXPECT_DOUBLE_EQ(speed.v[i], 2 * (4 * t + 1));
    EXPECT_EQ(ticks.v[i], n) << t;
    EXPECT_EQ(odd.v[i], n % 2) << t;
  }
  set_constant("main.enabled", 0);
  ASSERT_EQ(gui_run_model(), 1);
  EXPECT_EQ(series("main.y").v.back(), 1);
}

// Model exchange: the FMU's time events at every whole period split the
// steps they fall in, and the discrete output changes exactly there.
TEST_F(Fmu, TimeEventsSplitTheStepsTheyFallIn) {
  setenv("TESK_FMU_INTERFACE", "model-exchange", 1);
  ASSERT_EQ(gui_load_model(fmu("ticks").c_str(), 0), 1) << gui_model_load_error();
  set_constant("main.period", 0.33);
  ms().MS_set_tsamp(0.05);
  ms().MS_set_tstep(0.05);
  ASSERT_EQ(gui_run_model(), 1);
  Series ticks = series("main.ticks"), odd = series("main.odd_tick"), y = series("main.y"),
         when = series("main.tick_time");
  ASSERT_EQ(ticks.t.size(), 41u);
  for (size_t i = 0; i < ticks.t.size(); ++i) {
    double t = ticks.t[i];
    int n = static_cast<int>(std::floor(t / 0.33 + 1e-9));
    EXPECT_EQ(ticks.v[i], n) << t;
    EXPECT_EQ(odd.v[i], n % 2) << t;
    EXPECT_NEAR(y.v[i], 2 * t + 1, 1e-12) << t;
    // The event came at the tick itself, inside its step.
    EXPECT_NEAR(when.v[i], n * 0.33, 1e-12) << t;
  }
}

// ---- refusals ---------------------------------------------------------------

// An FMU made here from entries of our choosing.
std::string make_fmu(const std::string &path, const std::vector<std::pair<std::string, std::string>> &entries) {
  int err = 0;
  zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  for (const auto &e : entries)
    EXPECT_GE(zip_file_add(z, e.first.c_str(), zip_source_buffer(z, e.second.data(), e.second.size(), 0), 0), 0);
  EXPECT_EQ(zip_close(z), 0);
  return path;
}

std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char *const kDecayXml = "/model/fmu/tests/fmus/decay.xml";

TEST_F(Fmu, DamagedMissingBinaryAndEscapingFmusAreRefusedWithTheReason) {
  TempDir dir;
  std::string whole = file_text(fmu("decay"));
  std::string xml = file_text(std::string(getenv("TESK_SOURCE_DIR")) + kDecayXml);
  ASSERT_FALSE(whole.empty());
  ASSERT_FALSE(xml.empty());
  std::ofstream(dir.file("cut.fmu"), std::ios::binary) << whole.substr(0, whole.size() / 2);
  make_fmu(dir.file("windows.fmu"), {{"modelDescription.xml", xml},
                                     {"binaries/win64/decay.dll", "MZ"},
                                     {"binaries/darwin64/decay.dylib", "x"}});
  make_fmu(dir.file("escape.fmu"), {{"modelDescription.xml", xml}, {"../../outside.so", "x"}});
  make_fmu(dir.file("nodesc.fmu"), {{"binaries/linux64/decay.so", "x"}});
  std::string bad_xml = xml;
  bad_xml.replace(bad_xml.find("valueReference=\"2\""), 18, "valueReference=\"two\"");
  make_fmu(dir.file("badxml.fmu"), {{"modelDescription.xml", bad_xml}});
  struct Case {
    const char *file, *reason;
  } cases[] = {
      {"cut.fmu", "not an FMU: not a zip file (Not a zip archive)"},
      {"windows.fmu", "the FMU has no binary for linux64 (decay.so); it has binaries for darwin64, win64"},
      {"escape.fmu", "refused: the zip entry \"../../outside.so\" would be unpacked outside the FMU's folder"},
      {"nodesc.fmu", "not an FMU: it holds no modelDescription.xml"},
      {"badxml.fmu", "modelDescription.xml:20: valueReference is not a whole number from 0 to 4294967295: \"two\""},
      {"none.fmu", "no such file"},
  };
  // A model loaded before stays loaded.
  ASSERT_EQ(gui_load_model_library(fmu("ticks").c_str()), 1) << gui_model_load_error();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = dir.file(c.file);
    EXPECT_EQ(gui_load_model_library(path.c_str()), 0);
    EXPECT_EQ(std::string(gui_model_load_error()), path + ": " + c.reason);
  }
  struct stat st;
  EXPECT_NE(stat((std::string(getenv("XDG_CACHE_HOME")) + "/outside.so").c_str(), &st), 0);
  EXPECT_NE(stat((std::string(getenv("XDG_CACHE_HOME")) + "/tesk/outside.so").c_str(), &st), 0);
  gui_load_model_library(nullptr);
}

// ---- teskrun ------------------------------------------------------------------

std::string sh_word(const std::string &s) { return "'" + s + "'"; }

int shell(const TempDir &dir, const std::string &command, std::string *out) {
  std::string log = dir.file("shell.log");
  int rc = std::system(("cd " + sh_word(dir.path()) + " && " + command + " >" + sh_word(log) + " 2>&1").c_str());
  *out = binding_test::read_text(log);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST_F(Fmu, TeskrunRunsAnFmuWithTheTimeOptions) {
  TempDir dir;
  std::string out;
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(fmu("decay")) +
                           " --end 2 --step 0.5 --sample 0.5 --csv x.csv main.x main.k",
                  &out),
            0)
      << out;
  EXPECT_EQ(binding_test::read_text(dir.file("x.csv")),
            "time,main.x,main.k\n0,1,0.5\n0.5,0.7788007830714049,0.5\n1,0.6065306597126334,0.5\n"
            "1.5,0.4723665527410147,0.5\n2,0.36787944117144233,0.5\n");
}

// A step the FMU refuses stops the run with the FMU's own word on it; the
// samples before it are kept.
TEST_F(Fmu, ARefusedStepStopsTheRunWithTheFmusMessage) {
  TempDir dir;
  ASSERT_TRUE(binding_test::write_text(dir.file("limit.dat"), "double main.fail_below = 0.5;\n"));
  std::string out;
  EXPECT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(fmu("decay")) + " --read limit.dat --csv x.csv main.x",
                  &out),
            1);
  EXPECT_NE(out.find("FMU decay: Discard: [logStatusError] x = 0.496585 is below the limit 0.5 at t = 1.4"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Run time error: FMU decay: the step from t = 1.4 to 1.5 failed (Discard): x = 0.496585 is "
                     "below the limit 0.5 at t = 1.4"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("teskrun: the run stopped at t = 1.4 before its end at t = 4"), std::string::npos) << out;
  // The samples up to the refused step.
  std::string csv = binding_test::read_text(dir.file("x.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 15);
}

// A sweep over an FMU's parameter: every run instantiates the FMU afresh
// with its inputs, and the statistics are the closed form's.
TEST_F(Fmu, ASweepOverAParameterOfAnFmu) {
  TempDir dir;
  ASSERT_TRUE(binding_test::write_text(dir.file("k.plan"), "input main.k = 0.1 to 1 step 0.1\noutput main.x\n"));
  std::string out;
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(fmu("decay")) + " --sweep k.plan --out res --jobs 2", &out),
            0)
      << out;
  // The FMU named, its link is made under its own name.
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(fmu("decay")) + " --merge res", &out), 0) << out;
  ASSERT_EQ(gui_load_model(dir.file("res/decay.fmu").c_str(), 0), 1) << gui_model_load_error();
  gui_reset_scenarios();
  double mean = 0;
  for (int k = 1; k <= 10; ++k) mean += std::exp(-0.1 * k * 4) / 10;
  const struct {
    const char *name;
    double x_at_end;
  } stats[] = {{"max", std::exp(-0.1 * 4)}, {"min", std::exp(-1.0 * 4)}, {"mean", mean}};
  for (const auto &st : stats) {
    SCOPED_TRACE(st.name);
    ASSERT_EQ(gui_load_described_scenario(st.name), 1);
    TESK_SCENARIO entry;
    ASSERT_EQ(gui_get_scenario(gui_scenario_count() - 1, &entry), 1);
    ms().MS_set_dataset(entry.dataset);
    Series x = series("main.x");
    ASSERT_EQ(x.t.size(), 41u);
    EXPECT_NEAR(x.v.back(), st.x_at_end, 1e-12);
    gui_unload_scenario(gui_scenario_count() - 1);
  }
}

}  // namespace
