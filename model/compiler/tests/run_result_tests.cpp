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

// Compiles `text` into dir/m.mdl.
void build(const rt_test::TempDir &dir, const std::string &text) {
  write_file(dir.file("m.tesk"), text);
  std::string err;
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("m.tesk"), "-o", dir.file("m.mdl")}, &err), 0) << err;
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

// Every row holds the state at exactly the time it is labelled with, and
// the label has the digits of the step: settings whose steps miss the end
// or the sample times are refused with the nearest settings that fit.
struct TimeCase {
  std::vector<std::string> options;
  int status;              // teskrun's exit status
  const char *message;     // in its message when refused
  std::vector<const char *> times; // the time column when run
};

TEST(TimeLabels, RowsAreAtTheTimesTheyAreLabelledWith) {
  rt_test::TempDir dir;
  build(dir, "timedomain t = 0 to 2 step 0.1;\nreal c(t);\nc = t;\nreal y(t);\ny = INTEG(1, 0);\n");
  const TimeCase cases[] = {
      {{"--end", "1.5"}, 0, "", {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1", "1.1",
                                 "1.2", "1.3", "1.4", "1.5"}},
      {{"--start", "1990", "--end", "1990.5", "--sample", "0.3"}, 0, "", {"1990", "1990.3", "1990.5"}},
      {{"--step", "0.3", "--sample", "0.3", "--end", "2.1"}, 0, "", {"0", "0.3", "0.6", "0.9", "1.2", "1.5", "1.8",
                                                                     "2.1"}},
      {{"--step", "0.3", "--sample", "0.3"}, 2,
       "the run from 0 to 2 is not a whole number of steps of 0.3: end it at 1.8 or 2.1, or take the step 0.25", {}},
      {{"--step", "0.4", "--sample", "1", "--end", "4"}, 2,
       "the sample interval 1 is not a whole number of steps of 0.4: sample every 0.8 or 1.2, or take the step 0.25",
       {}},
      {{"--step", "0.5"}, 2, "the sample interval 0.1 is not a whole number of steps of 0.5: sample every 0.5", {}},
  };
  for (const TimeCase &c : cases) {
    std::vector<std::string> argv = {teskrun(), dir.file("m.mdl")};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.insert(argv.end(), {"--csv", dir.file("out.csv"), "main.c", "main.y"});
    std::string shown;
    for (const std::string &o : c.options)
      shown += " " + o;
    std::string err;
    ASSERT_EQ(run(argv, &err), c.status) << shown << ": " << err;
    if (c.status != 0) {
      EXPECT_NE(err.find(c.message), std::string::npos) << shown << ": " << err;
      continue;
    }
    Csv csv = read_csv(dir.file("out.csv"));
    ASSERT_EQ(csv.rows.size(), c.times.size()) << shown;
    for (size_t r = 0; r < csv.rows.size(); ++r) {
      EXPECT_EQ(csv.rows[r][0], c.times[r]) << shown;
      // c = t and y = t - start, as computed at the step the row is from.
      EXPECT_EQ(csv.rows[r][1], c.times[r]) << shown;
      double start = std::strtod(c.times[0], nullptr);
      EXPECT_NEAR(csv.at(static_cast<int>(r), "main.y"), std::strtod(c.times[r], nullptr) - start, 1e-4) << shown;
    }
  }
  // The model text itself is checked the same way.
  write_file(dir.file("bad.tesk"), "timedomain t = 0 to 2 step 0.3;\nreal c(t);\nc = t;\n");
  std::string err;
  EXPECT_EQ(run({teskc_test::teskc(), "--check", dir.file("bad.tesk")}, &err), 1);
  EXPECT_NE(err.find("bad.tesk:1:28: error: the run from 0 to 2 is not a whole number of steps of 0.3: end it at "
                     "1.8 or 2.1, or take the step 0.25"),
            std::string::npos)
      << err;
}

// A run-time error names the variable, the element, the time and the
// equation's place; the step it happened in is not written (its values
// were never computed) and teskrun fails.
TEST(RunTimeErrors, NameTheirPlaceAndWriteNoInventedValues) {
  rt_test::TempDir dir;
  build(dir, "timedomain t = 0 to 5;\nreal y[3](t);\ny[k] = SQRT(2 + k - t), k = 1 to 3;\n");
  std::string err, source = dir.file("m.tesk");
  EXPECT_EQ(run({teskrun(), dir.file("m.mdl"), "--csv", dir.file("out.csv"), "main.y"}, &err), 1);
  EXPECT_NE(err.find("Run time error: SQRT in main.y[1] at t = 4 (" + source +
                     ":3), 2 + k - t = -1: non-negative operand expected"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("the run stopped at t = 3 before its end at t = 5"), std::string::npos) << err;
  Csv csv = read_csv(dir.file("out.csv"));
  ASSERT_EQ(csv.rows.size(), 4u) << "rows 0 to 3; not the row of t = 4 with the fallback value";
  EXPECT_EQ(csv.at(3, "main.y[1]"), 0);
  // An index outside its dimension, the same way.
  build(dir, "timedomain t = 0 to 5;\ninput real a[2] = {1, 2};\nreal w(t);\nw = a[SWITCH(t < 3 ? 1 ELSE 3)];\n");
  EXPECT_EQ(run({teskrun(), dir.file("m.mdl"), "--csv", dir.file("w.csv"), "main.w"}, &err), 1);
  EXPECT_NE(err.find("index 3 of a outside 1 to 2 in main.w at t = 3 (" + source + ":4)"), std::string::npos) << err;
  EXPECT_EQ(read_csv(dir.file("w.csv")).rows.size(), 3u);
  // A constant of the run fails in the first step: nothing is written.
  build(dir, "input real a = -1;\nreal c;\nc = LOG(a);\n");
  EXPECT_EQ(run({teskrun(), dir.file("m.mdl"), "--csv", dir.file("c.csv")}, &err), 1);
  EXPECT_NE(err.find("LOG in main.c (" + source + ":3), a = -1: positive operand expected"), std::string::npos)
      << err;
  EXPECT_FALSE(file_exists(dir.file("c.csv")));
}

// A run is judged by what the model computes: an input of the time domain
// stores its data points, which may end before the run does.
TEST(RunTimeErrors, ARunWhoseInputsEndEarlyIsNoShortRun) {
  rt_test::TempDir dir;
  struct Case {
    const char *text;
  } cases[] = {
      {"timedomain t = 0 to 3;\ninput real p(t) = {0: 1, 1: 2};\nreal c;\nc = 1;\n"},
      {"timedomain t = 0 to 3;\nreal y(t);\ny = t;\ninput real p(t) = {0: 1, 1: 2};\n"},
  };
  for (const Case &c : cases) {
    build(dir, c.text);
    std::string err;
    EXPECT_EQ(run({teskrun(), dir.file("m.mdl"), "--csv", dir.file("out.csv")}, &err), 0) << c.text << err;
    EXPECT_EQ(err.find("the run stopped"), std::string::npos) << c.text << err;
    EXPECT_EQ(read_csv(dir.file("out.csv")).rows.size(), 4u) << c.text;
  }
}

// A recurrence over the elements of one array is no algebraic loop when
// every element it reads is computed before the one that reads it.
TEST(Recurrences, OverTheElementsOfOneArrayAreOrderedByElement) {
  rt_test::TempDir dir;
  build(dir, "timedomain t = 0 to 1;\n"
             "real c[3];\nc[1] = 1;\nc[k] = c[k - 1] + 1, k = 2 to 3;\n"
             "real f[6](t);\nf[1] = 1;\nf[2] = 1;\nf[k] = f[k - 1] + f[k - 2] + t, k = 3 to 6;\n"
             "real m[2, 3];\nm[i, 1] = i, i = 1 to 2;\nm[i, j] = m[i, j - 1] * 2, i = 1 to 2, j = 2 to 3;\n"
             "real s[4];\ns[1] = 1;\ns[k] = LSUM(j = 1 to 1, s[j]) + k, k = 2 to 4;\n");
  std::string err;
  ASSERT_EQ(run({teskrun(), dir.file("m.mdl"), "--csv", dir.file("out.csv")}, &err), 0) << err;
  Csv csv = read_csv(dir.file("out.csv"));
  ASSERT_EQ(csv.rows.size(), 2u);
  const std::pair<const char *, double> expect[] = {
      {"main.c[1]", 1},    {"main.c[2]", 2},    {"main.c[3]", 3},    {"main.f[3]", 3},   {"main.f[6]", 15},
      {"main.m[1][3]", 4}, {"main.m[2][3]", 8}, {"main.s[2]", 3},    {"main.s[4]", 5},
  };
  for (const auto &[column, value] : expect)
    EXPECT_EQ(csv.at(1, column), value) << column;
}

} // namespace
