// Results a modeller can check: compiled models run through teskrun whose
// answers are known, where a run used to give a wrong answer silently.
#include "model_client.h"
#include "run_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace teskc_test;

namespace {

std::string teskc() { return build_dir() + "/bin/teskc"; }
std::string teskrun() { return build_dir() + "/bin/teskrun"; }

// Compiles `text` into dir/m.mdl.
void build(const rt_test::TempDir &dir, const std::string &text) {
  write_file(dir.file("m.tesk"), text);
  std::string err;
  ASSERT_EQ(run({teskc(), dir.file("m.tesk"), "-o", dir.file("m.mdl")}, &err), 0) << err;
}

// The last row's value of `column` after a run with `options`.
double last_value(const rt_test::TempDir &dir, std::vector<std::string> options, const std::string &column) {
  std::vector<std::string> argv = {teskrun(), dir.file("m.mdl")};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"--csv", dir.file("out.csv"), column});
  std::string err;
  EXPECT_EQ(run(argv, &err), 0) << err;
  Csv csv = read_csv(dir.file("out.csv"));
  return csv.rows.empty() ? NAN : csv.at(static_cast<int>(csv.rows.size()) - 1, column);
}

double logistic(double t) { return 100.0 / (1.0 + 9.0 * std::exp(-0.5 * t)); }

// A state declared real is integrated in double precision and stored as
// a float: refining the step converges instead of drifting, and a very
// small step does not freeze it.
TEST(RealStates, ConvergeAsTheStepShrinks) {
  rt_test::TempDir dir;
  build(dir, "timedomain t = 0 to 10 step 0.001 sample 1;\n"
             "input real r = 0.5;\ninput real K = 100;\n"
             "real P(t);\nP = INTEG(r * P * (1 - P / K), 10);\n");
  for (const char *method : {"rk2", "rk4"}) {
    double coarse = last_value(dir, {"--method", method, "--step", "0.001"}, "main.P");
    double fine = last_value(dir, {"--method", method, "--step", "0.00001"}, "main.P");
    EXPECT_NEAR(fine, coarse, 2e-6 * coarse) << method;
    EXPECT_NEAR(fine, logistic(10), 2e-6 * logistic(10)) << method;
  }
  // Euler at a step of 5e-7: two million steps whose increments are far
  // below a float's last digit of the stock.
  double tiny = last_value(dir, {"--method", "euler", "--step", "5e-7", "--end", "1"}, "main.P");
  EXPECT_NEAR(tiny, logistic(1), 2e-6 * logistic(1));
}

} // namespace
