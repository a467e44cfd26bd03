// The built-in functions of the language, family by family: each row a
// small model and the values worked out by hand or by a loop of the test's
// own; the smooths and delays against the stock chains a modeller writes by
// hand, for every method and at two steps, and against the closed Euler
// recurrence.
#include "compile.h"
#include "model_client.h"
#include "run_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace teskc_test;

namespace {

// Builds `text` and runs it with teskrun's `options`; the CSV of the run.
Csv run_text(const rt_test::TempDir &dir, const std::string &text, const std::vector<std::string> &options) {
  // The CSV goes back by value, so a caller can run several option sets in one directory: every
  // call overwrites m.tesk, m.mdl and out.csv and compiles afresh.
  write_file(dir.file("m.tesk"), text);
  std::string err;
  // These are EXPECT and not ASSERT because Google Test's ASSERT macros return without a value,
  // which a function returning a Csv cannot do. After a failure the code therefore still goes on
  // to the next step, and the compiler's own message is the first to look at.
  EXPECT_EQ(run({teskc_test::teskc(), dir.file("m.tesk"), "-o", dir.file("m.mdl")}, &err), 0) << err;
  std::vector<std::string> args = {teskrun(), dir.file("m.mdl"), "--csv", dir.file("out.csv")};
  // The caller's options follow the fixed arguments, so a row with an empty list runs with the
  // steps and times its model declares.
  args.insert(args.end(), options.begin(), options.end());
  EXPECT_EQ(run(args, &err), 0) << err;
  return read_csv(dir.file("out.csv"));
}


// ---- Test inputs, values of the run, arithmetic -------------------------------------

struct ValueCase {
  const char *name;
  std::vector<std::string> options; // teskrun's
  const char *text;
  // Each entry is a column of the CSV, the time of the row to read and the value wanted there:
  // {"main.s", 1.5, 3} asks that main.s be 3 at time 1.5.
  std::vector<Expect> expect;
};

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of
// ValueCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const ValueCase &c, std::ostream *os) { *os << c.name; }

const double pi = 3.14159265358979323846;

// Many rows multiply by an input of 1, so the argument is not known when the model is compiled,
// while main.f in the rounding row uses literals alone; both must agree. INT goes down (-2.5 gives
// -3), QUANTUM goes toward zero (-7.5 by 2 gives -6) and MODULO keeps the sign of its first
// argument (-9.9 by 3 gives -0.9). STDDEV divides by the count: for 1, 2, 4 the squared deviations
// sum to 42/9, and a third of that is 42/27.
const ValueCase value_cases[] = {
    {"STEP from its start on", {},
     "timedomain t = 0 to 4 step 0.5;\nreal s(t);\ns = STEP(3, 1.5) + step(1, 10);\n",
     {{"main.s", 1, 0}, {"main.s", 1.5, 3}, {"main.s", 4, 3}}},
    {"RAMP with and without an end", {},
     "timedomain t = 0 to 8;\nreal a(t);\na = RAMP(2, 3);\nreal b(t);\nb = RAMP(-1, 2, 5);\n",
     {{"main.a", 3, 0}, {"main.a", 5, 4}, {"main.a", 8, 10}, {"main.b", 1, 0}, {"main.b", 4, -2}, {"main.b", 8, -3}}},
    // A pulse is magnitude/DT for the one step that holds its time, so a
    // stock fed by it gains the magnitude.
    {"PULSE once and repeated", {"--step", "0.5", "--sample", "0.5"},
     "timedomain t = 0 to 10 step 0.25;\nreal p(t);\np = PULSE(3, 2);\nreal q(t);\nq = PULSE(1, 1, 4);\n"
     "real gained(t);\ngained = INTEG(p + q, 0);\n",
     {{"main.p", 1.5, 0}, {"main.p", 2, 6}, {"main.p", 2.5, 0}, {"main.q", 1, 2}, {"main.q", 5, 2}, {"main.q", 9, 2},
      {"main.q", 7, 0}, {"main.gained", 2, 1}, {"main.gained", 2.5, 4}, {"main.gained", 10, 6}}},
    {"INIT keeps the value at the start", {},
     "timedomain t = 2 to 6;\ninput real x(t) = {2: 5, 6: 9};\nreal i(t);\ni = INIT(x * t) + t;\n"
     "real c;\nc = INIT(4);\n",
     {{"main.i", 2, 12}, {"main.i", 6, 16}, {"main.c", 2, 4}}},
    {"DT, STARTTIME, STOPTIME and TIME follow the run's options", {"--start", "1", "--end", "3", "--step", "0.5", "--sample", "0.5"},
     "timedomain t = 0 to 10 step 2;\nreal a(t);\na = DT * 100 + STARTTIME * 10 + StopTime;\n"
     "real b(t);\nb = TIME - t;\nreal c;\nc = dt;\n",
     {{"main.a", 1, 63}, {"main.a", 3, 63}, {"main.b", 2.5, 0}, {"main.c", 1, 0.5}}},
    {"a variable named like a value of the run is the variable", {},
     "input real DT = 7;\nreal a;\na = DT + 1;\n",
     {{"main.a", 0, 8}}},
    {"INT, ROUND, MOD, MODULO, QUANTUM", {},
     "input real u = 1;\n"
     "real a;\na = INT(-2.5 * u) * 100 + ROUND(2.5 * u) * 10 + INT(2.9 * u);\n"
     "real m;\nm = MODULO(-9.9 * u, 3);\nreal n;\nn = MOD(7 * u, -3);\n"
     "real q;\nq = QUANTUM(7.5 * u, 2) * 100 + QUANTUM(-7.5 * u, 2) * 10 + QUANTUM(3.25 * u, 0);\n"
     "real f;\nf = MODULO(-9.9, 3) + QUANTUM(-7.5, 2) + INT(-2.5);\n",
     {{"main.a", 0, -300 + 30 + 2}, {"main.m", 0, -0.9}, {"main.n", 0, 1}, {"main.q", 0, 600 - 60 + 3.25},
      {"main.f", 0, -0.9 - 6 - 3}}},
    {"safe division", {},
     "input real zero = 0;\nreal a;\na = SAFEDIV(6, 3) + SAFEDIV(1, zero) + SAFEDIV(1, zero, 7);\n"
     "real b;\nb = ZIDZ(1, zero) + XIDZ(1, zero, 5) + XIDZ(8, 2, 5);\n",
     {{"main.a", 0, 9}, {"main.b", 0, 9}}},
    {"PI, inverse and hyperbolic functions, LOG to a base", {},
     "input real one = 1;\nreal a;\na = ARCSIN(one) * 2 - Pi;\nreal b;\nb = ARCCOS(0) + ARCTAN(one);\n"
     "real h;\nh = SINH(one) + COSH(one) + TANH(0 * one);\nreal l;\nl = LOG(8 * one, 2) + LOG(one * 100, 10);\n",
     {{"main.a", 0, 0}, {"main.b", 0, pi / 2 + pi / 4}, {"main.h", 0, std::exp(1.0)}, {"main.l", 0, 5}}},
    {"^ is ** and binds tighter than the sign", {},
     "input real two = 2;\nreal a;\na = -two^2;\nreal b;\nb = two ^ 3 ^ two;\nreal c;\nc = 2 ** -1 + -2^2;\n",
     {{"main.a", 0, -4}, {"main.b", 0, 512}, {"main.c", 0, -3.5}}},
    {"aggregates over whole dimensions", {},
     "input real x[3] = {1, 2, 4};\ninput real m[2, 3] = {1, 2, 3, 4, 5, 6};\n"
     "real s;\ns = SUM(x[*]);\nreal p;\np = PROD(x);\nreal z;\nz = SIZE(m) + SIZE(m[1, *]) * 10;\n"
     "real lo;\nlo = MIN(x[*]);\nreal hi;\nhi = MAX(m[*, 2]);\nreal me;\nme = MEAN(x);\n"
     "real av;\nav = AVG(m[2, *]);\nreal sd;\nsd = STDDEV(x[*]);\n"
     "real row[2];\nrow[i] = SUM(m[i, *]) + MAX(m[i, *]), i=1 to 2;\nreal all;\nall = SUM(m[*, *]);\n"
     "real nested;\nnested = LSUM(k=1 to 3, x[k] * SUM(m[*, k]));\nreal plain;\nplain = MEAN(1, 2, 6) + MAX(3, 1);\n",
     {{"main.s", 0, 7}, {"main.p", 0, 8}, {"main.z", 0, 36}, {"main.lo", 0, 1}, {"main.hi", 0, 5},
      {"main.me", 0, 7.0 / 3}, {"main.av", 0, 5}, {"main.sd", 0, std::sqrt(42.0 / 27)}, {"main.row[1]", 0, 9},
      {"main.row[2]", 0, 21}, {"main.all", 0, 21}, {"main.nested", 0, 5 + 2 * 7 + 4 * 9}, {"main.plain", 0, 6}}},
    {"element names as indices", {},
     "dim Region = {\"North\", \"East\", \"South\"};\ninput real x[Region] = {1, 2, 4};\n"
     "lookup L[Region] = {0: {1, 2, 3}, 1: {1, 2, 3}};\n"
     "real a;\na = x[South] * 10 + x[north];\nreal b[Region];\nb[North] = 5;\nb[r] = x[r], r=2 to 3;\n"
     "real c(t);\nc = L[East](0.5);\n",
     {{"main.a", 0, 41}, {"main.b[1]", 0, 5}, {"main.b[3]", 0, 4}, {"main.c", 0, 2}}},
    {"parts of dimensions, and general equations with their exceptions", {},
     "dim Region = {\"North\", \"East\", \"South\", \"West\"};\ninput real x[Region] = {1, 2, 4, 8};\n"
     "real s;\ns = SUM(x[East to South]) + MAX(x[1 to 2]) * 100;\n"
     "real g[Region];\ng[r] = 10 * r, r=1 to 4 except [East];\ng[East] = -1;\n"
     "real h[Region];\nh = 7 except [North], [4];\nh[North] = x[West];\nh[West] = 5;\n"
     "real k[Region];\nk[r] = x[r] + 1, r=East to West;\nk[North] = 0;\n"
     "real m[2, 3];\nm[i, j] = i * 10 + j, i=1 to 2, j=1 to 3 except [2, 2], [1, 3];\nm[2, 2] = 99;\nm[1, 3] = 98;\n"
     "real y[3](t);\ny[i] = INTEG(1, 0), i=1 to 3 except [2];\ny[2] = INTEG(-1, 0);\n",
     {{"main.s", 0, 206}, {"main.g[1]", 0, 10}, {"main.g[2]", 0, -1}, {"main.g[4]", 0, 40}, {"main.h[1]", 0, 8},
      {"main.h[2]", 0, 7}, {"main.h[4]", 0, 5}, {"main.k[1]", 0, 0}, {"main.k[2]", 0, 3}, {"main.k[4]", 0, 9},
      {"main.m[1][3]", 0, 98}, {"main.m[2][2]", 0, 99}, {"main.m[2][3]", 0, 23}, {"main.y[1]", 4, 4},
      {"main.y[2]", 4, -4}}},
    {"== compares like =", {},
     "timedomain t = 0 to 3;\nreal a(t);\na = SWITCH(t == 2 ? 1 ELSE 0);\n",
     {{"main.a", 1, 0}, {"main.a", 2, 1}}},
};

class Builtins : public ::testing::TestWithParam<ValueCase> {};

// One test per row of value_cases: compile the row's text, run it with the row's options and
// compare the listed cells only. A new built-in needs just a new row here, not new code.
TEST_P(Builtins, ModelGivesItsValues) {
  const ValueCase &c = GetParam();
  rt_test::TempDir dir;
  expect_values(run_text(dir, c.text, c.options), c.expect, 1e-6, 1e-6);
}

// Google Test accepts only letters, digits and underscores in a parameter's name and wants each
// name once per suite, so the free-text names pass through test_name. Two rows whose names differ
// only in punctuation could collide.
INSTANTIATE_TEST_SUITE_P(Families, Builtins, ::testing::ValuesIn(value_cases),
                         [](const ::testing::TestParamInfo<ValueCase> &info) { return test_name(info.param.name); });

// ---- Smooths and delays against stock chains written by hand ---------------------------

// The input every row reads: piecewise linear, with its corners on the
// steps, so every method sees the same input.
const char *const input_text = "timedomain t = 0 to 20 step 0.5 sample 1;\n"
                               "input real x(t) = {0: 1, 4: 5, 10: 2, 20: 2};\n"
                               "input real xs[3](t) = {0: {1, 2, 3}, 10: {4, 0, 6}, 20: {4, 0, 6}};\n";

// The text is appended to input_text, so it may use t, x and xs but must not declare them again.
struct ChainCase {
  const char *name;
  const char *text;            // declares and defines b (the built-in) and h (by hand), maybe as arrays
  // The empty string compares the scalar columns main.b and main.h; "[2]" compares main.b[2] with
  // main.h[2]. An element left out of this list is not checked.
  std::vector<const char *> compare; // column pairs: "b" against "h" (with element suffixes)
};

void PrintTo(const ChainCase &c, std::ostream *os) { *os << c.name; }

// The hand-written side fixes the meaning of each built-in. A smooth's stocks start at the initial
// value, a delay's at that value times the time of one stage, so that its outflow starts there:
// DELAY1(x, 2, 7) starts its stock at 14 and gives 14 / 2 = 7. DELAY3(x, 3) has stages of time 1,
// hence no divisions. TREND starts its average at x / (1 + 0.1 * 2), so with x = 1 the first
// result is (1 - 1/1.2) / (2/1.2) = 0.1, the initial trend asked for.
const ChainCase chain_cases[] = {
    {"SMTH1", "double b(t);\nb = SMTH1(x, 3);\ndouble h(t);\nh = INTEG((x - h) / 3, x);\n", {""}},
    {"SMTH1 with an initial value", "double b(t);\nb = SMTH1(x, 3, 7);\ndouble h(t);\nh = INTEG((x - h) / 3, 7);\n",
     {""}},
    {"SMTH3 with an initial value",
     "double b(t);\nb = SMTH3(x, 6, 2);\ndouble s1(t);\ndouble s2(t);\ndouble h(t);\n"
     "s1 = INTEG((x - s1) / 2, 2);\ns2 = INTEG((s1 - s2) / 2, 2);\nh = INTEG((s2 - h) / 2, 2);\n",
     {""}},
    {"SMTHN of order 2",
     "double b(t);\nb = SMTHN(x, 4, 2);\ndouble s1(t);\ndouble h(t);\n"
     "s1 = INTEG((x - s1) / 2, x);\nh = INTEG((s1 - h) / 2, x);\n",
     {""}},
    {"DELAY1 with and without an initial value",
     "double b[2](t);\nb[1] = DELAY1(x, 2);\nb[2] = DELAY1(x, 2, 7);\n"
     "double s[2](t);\ns[1] = INTEG(x - s[1] / 2, x * 2);\ns[2] = INTEG(x - s[2] / 2, 7 * 2);\n"
     "double h[2](t);\nh[i] = s[i] / 2, i=1 to 2;\n",
     {"[1]", "[2]"}},
    {"DELAY3",
     "double b(t);\nb = DELAY3(x, 3);\ndouble s1(t);\ndouble s2(t);\ndouble s3(t);\n"
     "s1 = INTEG(x - s1, x);\ns2 = INTEG(s1 - s2, x);\ns3 = INTEG(s2 - s3, x);\ndouble h(t);\nh = s3;\n",
     {""}},
    {"DELAYN of order 5 with an initial value",
     "double b(t);\nb = DELAYN(x, 5, 5, 3);\ndouble s[5](t);\n"
     "s[1] = INTEG(x - s[1], 3);\ns[i] = INTEG(s[i - 1] - s[i], 3), i=2 to 5;\ndouble h(t);\nh = s[5];\n",
     {""}},
    {"TREND and FORECAST",
     "double b[2](t);\nb[1] = TREND(x, 2, 0.1);\nb[2] = FORECAST(x, 2, 5);\n"
     "double a1(t);\na1 = INTEG((x - a1) / 2, x / (1 + 0.1 * 2));\ndouble a2(t);\na2 = INTEG((x - a2) / 2, x);\n"
     "double h[2](t);\nh[1] = (x - a1) / (2 * ABS(a1));\nh[2] = x * (1 + (x - a2) / (2 * ABS(a2)) * 5);\n",
     {"[1]", "[2]"}},
    {"over array elements",
     "double b[3](t);\nb[i] = SMTH1(xs[i], i) + DELAY1(xs[i], 4 - i), i=1 to 3;\n"
     "double s[3](t);\ns[i] = INTEG((xs[i] - s[i]) / i, xs[i]), i=1 to 3;\n"
     "double d[3](t);\nd[i] = INTEG(xs[i] - d[i] / (4 - i), xs[i] * (4 - i)), i=1 to 3;\n"
     "double h[3](t);\nh[i] = s[i] + d[i] / (4 - i), i=1 to 3;\n",
     {"[1]", "[2]", "[3]"}},
    {"nested, inside a reduction and a SWITCH",
     "double b[3](t);\nb[1] = SMTH1(DELAY1(x, 2), 3);\nb[2] = LSUM(k=1 to 3, SMTH1(xs[k] * k, 2));\n"
     "b[3] = SWITCH(t < 6 ? 0 ELSE SMTH1(x, 2));\n"
     "double d(t);\nd = INTEG(x - d / 2, x * 2);\ndouble s(t);\ns = INTEG((d / 2 - s) / 3, x);\n"
     "double r[3](t);\nr[k] = INTEG((xs[k] * k - r[k]) / 2, xs[k] * k), k=1 to 3;\n"
     "double w(t);\nw = INTEG((x - w) / 2, x);\n"
     "double h[3](t);\nh[1] = s;\nh[2] = LSUM(k=1 to 3, r[k]);\nh[3] = SWITCH(t < 6 ? 0 ELSE w);\n",
     {"[1]", "[2]", "[3]"}},
    {"a macro with stocks, each call its own",
     "macro Smooth2(input, T) {\n  s1 = INTEG((input - s1) / T, input);\n  s2 = INTEG((s1 - s2) / T, s1);\n  return s2;\n}\n"
     "macro Adjust(value, goal, time) = (goal - value) / time;\n"
     "double b[3](t);\nb[1] = Smooth2(x, 2) + Smooth2(x * 2, 1);\nb[i] = Smooth2(xs[i], i) + Adjust(x, 10, i), i=2 to 3;\n"
     "double p1(t);\np1 = INTEG((x - p1) / 2, x);\ndouble p2(t);\np2 = INTEG((p1 - p2) / 2, p1);\n"
     "double q1(t);\nq1 = INTEG((x * 2 - q1) / 1, x * 2);\ndouble q2(t);\nq2 = INTEG((q1 - q2) / 1, q1);\n"
     "double r1[3](t);\nr1[i] = INTEG((xs[i] - r1[i]) / i, xs[i]), i=1 to 3;\n"
     "double r2[3](t);\nr2[i] = INTEG((r1[i] - r2[i]) / i, r1[i]), i=1 to 3;\n"
     "double h[3](t);\nh[1] = p2 + q2;\nh[i] = r2[i] + (10 - x) / i, i=2 to 3;\n",
     {"[1]", "[2]", "[3]"}},
};

class Chains : public ::testing::TestWithParam<ChainCase> {};

// Both sides are integrated in the same run, by the same method and step, so the integration error
// is the same in b and h and cancels. What remains is a difference in the equations or starting
// values, which is why the tolerance can be tight even for euler at the coarse step.
TEST_P(Chains, BuiltInEqualsItsStockChainForEveryMethodAndStep) {
  const ChainCase &c = GetParam();
  rt_test::TempDir dir;
  // The input text must come first, since it declares the time domain and the inputs that the
  // row's equations use.
  std::string text = std::string(input_text) + c.text;
  for (const char *method : {"euler", "rk2", "rk4", "rk5"})
    for (const char *step : {"0.5", "0.25"}) {
      Csv csv = run_text(dir, text, {"--method", method, "--step", step});
      // The model samples every 1 from 0 to 20, which makes 21 rows whatever the step is. This is
      // an ASSERT because the loop below reads rows 0 to 20 by index.
      ASSERT_EQ(csv.rows.size(), 21u) << method << " " << step;
      for (const char *element : c.compare) {
        std::string b = std::string("main.b") + element, h = std::string("main.h") + element;
        // A negative result means there is no such column. It is checked before any value is read,
        // so a misspelt element in the row's list is reported by name.
        ASSERT_GE(csv.column(b), 0) << b;
        for (int row = 0; row < 21; ++row) {
          double want = csv.at(row, h);
          // The small absolute part is needed where the wanted value is 0 and the relative part
          // vanishes, as in the SWITCH element that is 0 before time 6.
          ASSERT_NEAR(csv.at(row, b), want, 1e-6 * std::fabs(want) + 1e-9)
              << b << " at " << row << ", " << method << ", step " << step;
        }
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, Chains, ::testing::ValuesIn(chain_cases),
                         [](const ::testing::TestParamInfo<ChainCase> &info) { return test_name(info.param.name); });

// The input of the rows above, as the runtime interpolates it.
double input_x(double t) {
  // From (0, 1) to (4, 5) the slope is 1. The pieces meet at their corners, so it makes no
  // difference which one owns t = 4 or t = 10. These formulas must be changed together with x in
  // input_text.
  if (t <= 4)
    return 1 + t;
  // From (4, 5) to (10, 2) the slope is -0.5: at t = 6 this gives 5 - 2 * 0.5 = 4.
  if (t <= 10)
    return 5 - (t - 4) * 0.5;
  return 2;
}

// The closed Euler recurrence of an order-n smooth or delay, computed here:
// the built-ins' values must follow it.
std::vector<double> euler_chain(bool delay, int n, double time, double initial, double dt, double until) {
  // The whole time is shared evenly by the stages: a third-order smooth over 6 has three stages of
  // 2 each.
  double per = time / n;
  // A delay's stock holds material, not a value, so it starts at initial * per for its outflow s /
  // per to equal the initial value. A smooth's stock is the value itself.
  std::vector<double> s(n, delay ? initial * per : initial), out;
  // The time is computed from the index instead of being summed up, so no error builds up, and the
  // 1e-9 keeps the last point in. Up to 20 with dt = 0.5 this gives 41 values, at indices 0 to 40.
  for (int i = 0; i * dt <= until + 1e-9; ++i) {
    double t = i * dt;
    // The output is stored before the stocks move, so out[i] belongs to time i * dt and out[0] is
    // the initial value.
    out.push_back(delay ? s[n - 1] / per : s[n - 1]);
    // All rates are taken from the stocks of the current time before any stock changes. Updating
    // inside the first loop would let stage k see stage k - 1 already one step ahead, which is no
    // longer Euler's method.
    std::vector<double> d(n);
    for (int k = 0; k < n; ++k) {
      // The first stage is fed by the input, each later one by the stage before it: by its outflow
      // in a delay, by its level in a smooth.
      double in = k == 0 ? input_x(t) : delay ? s[k - 1] / per : s[k - 1];
      // A delay's stock gains its inflow and loses s / per; a smooth's closes its gap to the input
      // over per. For SMTH1(x, 3) at dt 0.5 the stock starts at 1 with rate 0, then at t = 0.5
      // reads x = 1.5 with rate 0.5 / 3, and so reaches about 1.0833 at t = 1.
      d[k] = delay ? in - s[k] / per : (in - s[k]) / per;
    }
    for (int k = 0; k < n; ++k)
      s[k] += dt * d[k];
  }
  return out;
}

// The chain tests compare two results of the same run; this one compares with numbers computed
// outside the model, so an error shared by the built-ins and INTEG would show here.
TEST(EulerRecurrence, SmoothsAndDelaysFollowIt) {
  rt_test::TempDir dir;
  std::string text = std::string(input_text) +
                     "real a(t);\na = SMTH1(x, 3);\nreal b(t);\nb = SMTH3(x, 6, 2);\n"
                     "real c(t);\nc = DELAY3(x, 3);\nreal d(t);\nd = DELAYN(x, 5, 5, 3);\n";
  for (double dt : {0.5, 0.25}) {
    // std::to_string writes six decimals, which hold 0.5 and 0.25 exactly. A step such as 1.0 / 3
    // would be cut, and the run and the recurrence would no longer use the same one.
    Csv csv = run_text(dir, text, {"--method", "euler", "--step", std::to_string(dt)});
    // Each entry's arguments mirror the call in the model: delay or smooth, order, time, initial
    // value. SMTH1 and DELAY3 name no initial value in the model and start from x at time 0, which
    // is 1.
    struct {
      const char *column;
      std::vector<double> want;
    } cols[] = {{"main.a", euler_chain(false, 1, 3, 1, dt, 20)},
                {"main.b", euler_chain(false, 3, 6, 2, dt, 20)},
                {"main.c", euler_chain(true, 3, 3, 1, dt, 20)},
                {"main.d", euler_chain(true, 5, 5, 3, dt, 20)}};
    for (auto &col : cols)
      for (int row = 0; row <= 20; ++row) {
        // The CSV has one row per unit of time, the recurrence one value per step, so row 3 at dt
        // = 0.25 is index 12.
        double want = col.want[static_cast<size_t>(std::lround(row / dt))];
        // The tolerance is wider than in the chain tests because these variables are real, not
        // double. It can be purely relative because the inputs and starting values are positive,
        // and so are the wanted values.
        EXPECT_NEAR(csv.at(row, col.column), want, 1e-5 * std::fabs(want)) << col.column << " at " << row;
      }
  }
}

// The pipeline delay gives the input of `delay` earlier, between the steps
// too (its history is linear between them), the initial value before that,
// and follows a delay that changes.
TEST(PipelineDelay, GivesTheInputOfEarlierTimes) {
  rt_test::TempDir dir;
  std::string text = std::string(input_text) +
                     "real a(t);\na = DELAY(x, 2.5, -1);\nreal b(t);\nb = DELAY(x, 3);\n"
                     "real c(t);\nc = DELAY(x, 1 + t / 4);\nreal s(t);\ns = DELAY(STEP(1, 3), 2);\n"
                     "real e[3](t);\ne[i] = DELAY(xs[i], i), i=1 to 3;\n";
  // The expected values are exact for x, whose pieces are straight with corners on the steps, so
  // one set of formulas serves both methods and both steps.
  for (const char *method : {"euler", "rk4"})
    for (const char *step : {"0.5", "0.25"}) {
      Csv csv = run_text(dir, text, {"--method", method, "--step", step});
      for (int row = 0; row <= 20; ++row) {
        double t = row;
        // At t = 5 this reads the input of time 2.5, which is 3.5. At exactly t = 2.5 the delay
        // would already give the input of time 0, not the initial value.
        EXPECT_NEAR(csv.at(row, "main.a"), t < 2.5 ? -1 : input_x(t - 2.5), 1e-6) << t;
        // With no initial value given, the time before the start yields x at time 0, which is 1.
        EXPECT_NEAR(csv.at(row, "main.b"), t < 3 ? 1 : input_x(t - 3), 1e-6) << t;
        // The delay grows with t: at t = 3 it is 1.75, so the input of time 1.25 is wanted, 2.25,
        // which lies between two steps of 0.5. At t = 1 the delay of 1.25 still reaches back
        // before the start.
        EXPECT_NEAR(csv.at(row, "main.c"), t < 1 + t / 4 ? 1 : input_x(t - 1 - t / 4), 1e-6) << t;
        // The step comes on at 3 and is seen 2 later, from 5 on. The comparison is exact: a value
        // between 0 and 1 would mean the jump was smeared by interpolation at a time that lies on
        // a step.
        EXPECT_EQ(csv.at(row, "main.s"), t < 5 ? 0 : 1) << t;
        // xs[1] rises from 1 to 4 over times 0 to 10 and is then held, here shifted by a delay of
        // 1: at t = 6 it is 1 + 3 * 5 / 10 = 2.5.
        double x1 = t - 1 < 0 ? 1 : t - 1 < 10 ? 1 + 3 * (t - 1) / 10 : 4;
        EXPECT_NEAR(csv.at(row, "main.e[1]"), x1, 1e-6) << t;
      }
    }
}

// ---- Lookups -------------------------------------------------------------------------

// Points (0, 1), (2, 3), (4, 2), read at x = t - 3 by each kind.
TEST(Lookups, EachKindReadsItsPoints) {
  rt_test::TempDir dir;
  Csv csv = run_text(dir,
                     "timedomain t = 0 to 10;\n"
                     "lookup Effect = {0: 1, 2: 3, 4: 2};\nlookup Ex = {0: 1, 2: 3, 4: 2} extrapolate;\n"
                     "lookup Di = {0: 1, 2: 3, 4: 2} discrete;\nlookup Sc = {1, 3, 2} xscale 0 to 4;\n"
                     "lookup double Ar[2] = {0: {1, 10}, 4: {5, 50}} continuous unit \"1\";\n"
                     "lookup Ax[2] = {{1, 10}, {5, 50}} xscale 0 to 4;\n"
                     "real a(t);\na = Effect(t - 3);\nreal b(t);\nb = Ex(t - 3);\nreal c(t);\nc = Di(t - 3);\n"
                     "real d(t);\nd = Sc(t - 3);\nreal e[2](t);\ne[i] = Ar[i](t) + Ax[3 - i](t / 2), i=1 to 2;\n",
                     {});
  struct Row {
    // The wanted values at time t, where the lookups are read at x = t - 3. At t = 4, x = 1 lies
    // between points: the interpolating kinds give 2, the discrete one keeps the 1 of the point
    // before. Outside the points, continuous and discrete hold the end value while extrapolate
    // follows the end slope: at t = 0, 1 + 1 * -3 = -2, and at t = 10, 2 - 0.5 * 3 = 0.5.
    double t, continuous, extrapolate, discrete;
  } rows[] = {{0, 1, -2, 1},  {2, 1, 0, 1},    {3, 1, 1, 1},     {4, 2, 2, 1}, {5, 3, 3, 3},
              {6, 2.5, 2.5, 3}, {7, 2, 2, 2}, {10, 2, 0.5, 2}};
  for (const Row &r : rows) {
    int row = csv.row_at(r.t);
    EXPECT_DOUBLE_EQ(csv.at(row, "main.a"), r.continuous) << r.t;
    // The xscale spreads its three values evenly over 0 to 4, at 0, 2 and 4, so this lookup has
    // the same points as Effect and must give the same results.
    EXPECT_DOUBLE_EQ(csv.at(row, "main.d"), r.continuous) << r.t;
    EXPECT_DOUBLE_EQ(csv.at(row, "main.b"), r.extrapolate) << r.t;
    EXPECT_DOUBLE_EQ(csv.at(row, "main.c"), r.discrete) << r.t;
  }
  // Ar[1] runs 1 to 5 over x 0 to 4, Ar[2] 10 to 50; Ax the same.
  EXPECT_DOUBLE_EQ(csv.at(csv.row_at(2), "main.e[1]"), 3 + 20);
  // The indices are crossed in the model: e[2] adds Ar[2] at x = 2, which is 30, and Ax[1] at x =
  // 1, which is 2. Swapping dimension and point order in either lookup would change the sum.
  EXPECT_DOUBLE_EQ(csv.at(csv.row_at(2), "main.e[2]"), 30 + 2);
  // At t = 9 both reads lie beyond the last point, at x = 9 and x = 4.5, and hold the end values 5
  // and 50.
  EXPECT_DOUBLE_EQ(csv.at(csv.row_at(9), "main.e[1]"), 5 + 50);
}

// A lookup is an input: a client that sets its points changes what the
// next run reads, and resetting it brings the model's points back.
TEST(Lookups, PointsAreSetLikeAnInputsData) {
  // This test drives the model through its own functions instead of teskrun, because it needs
  // three runs of one loaded model with a change of the points between them.
  rt_test::TempDir dir;
  write_file(dir.file("m.tesk"), "timedomain t = 0 to 4;\nlookup Effect = {0: 0, 10: 10};\n"
                                 "real y(t);\ny = Effect(t * 2);\n");
  std::string err;
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("m.tesk"), "-o", dir.file("m.mdl")}, &err), 0) << err;
  rt_test::Model m(dir.file("m.mdl"));
  RT_CALL(m, MS_init)();
  int effect = RT_CALL(m, MS_get_var_id)("main.effect"), y = RT_CALL(m, MS_get_var_id)("main.y");
  ASSERT_GE(effect, 0);
  EXPECT_EQ(RT_CALL(m, MS_get_var_level)(effect), 0);
  RT_CALL(m, MS_run)();
  // Index 3 is time 3, where the model reads Effect(6), and the model's own points make that 6.
  EXPECT_EQ(rt_test::series_values<float>(m, y)[3], 6.0f);
  const double x[] = {0, 4, 8};
  const float points[] = {100, 50, 0};
  // The x array holds the lookup's x values, not times, and must be as long as the points array; 3
  // is the length of both. The call gives 1 when the data is taken.
  ASSERT_EQ(RT_CALL(m, MS_set_var_data)(effect, 3, x, points), 1);
  RT_CALL(m, MS_run)();
  // The series is fetched again after the second run. It reads Effect at 0, 2 and 8: 100 at the
  // first point, 75 halfway between 100 and 50, and 0 at the last point.
  std::vector<float> v = rt_test::series_values<float>(m, y);
  EXPECT_EQ(v[0], 100.0f);
  EXPECT_EQ(v[1], 75.0f);
  EXPECT_EQ(v[4], 0.0f);
  // Resetting changes the points only; y shows them after another run, when index 3 is back at 6
  // as in the first one.
  RT_CALL(m, MS_reset_var_data)(effect);
  RT_CALL(m, MS_run)();
  EXPECT_EQ(rt_test::series_values<float>(m, y)[3], 6.0f);
}

// A data file read before the run gives a lookup new points, as it gives
// an input new data.
TEST(Lookups, ADataFileSetsThePoints) {
  rt_test::TempDir dir;
  // The file writes the lookup like a variable over t, but its first column holds the x values of
  // the points.
  write_file(dir.file("points.dat"), "real main.Effect(t) = [\n\t0, 100,\n\t4, 50,\n\t8, 0];\n");
  Csv csv = run_text(dir, "timedomain t = 0 to 4;\nlookup Effect = {0: 0, 10: 10};\nreal y(t);\ny = Effect(t * 2);\n",
                     {"--read", dir.file("points.dat")});
  // y reads Effect at 2 * t, so rows 0 to 4 read x = 0, 2, 4, 6 and 8: on a point in the even
  // rows, halfway between two in the odd ones.
  const double want[] = {100, 75, 50, 25, 0};
  for (int row = 0; row <= 4; ++row)
    EXPECT_EQ(csv.at(row, "main.y"), want[row]) << row;
}

// ---- Nonnegative stocks and flows -----------------------------------------------------

// A stock of 50 with an inflow of 5 and outflows of 20 and 30, in that
// priority: the first step takes 45 out; the second has 5 + 5 to give, all
// to the first outflow; then the stock stays empty, the outflows taking
// only the inflow. A nonnegative flow is 0 where its value is negative.
TEST(NonNegative, OutflowsTakeWhatTheStockHoldsInTheirOrder) {
  rt_test::TempDir dir;
  const char *text = "timedomain t = 0 to 6;\ninput real Demand = 30;\n"
                     "real S(t) nonnegative;\nS = INTEG(In - Out1 - Out2, 50);\n"
                     "real Plain(t);\nPlain = INTEG(In - Out1 - Out2, 50);\n"
                     "real In(t);\nIn = 5;\nreal Out1(t);\nOut1 = 20;\nreal Out2(t);\nOut2 = Demand;\n"
                     "real F(t) non_negative;\nF = 3 - t;\n"
                     "real A[2](t) nonnegative;\nA[i] = INTEG(-10 * i, 15), i=1 to 2;\n";
  // The wanted values below are those of whole Euler steps of 1, so the method is named here
  // instead of being left to the default.
  Csv csv = run_text(dir, text, {"--method", "euler"});
  // The first step gives 50 + 5 - 20 - 30 = 5. The second would give 5 + 5 - 50 = -40 and is held
  // at 0, where the stock stays.
  const double stock[] = {50, 5, 0, 0, 0, 0, 0};
  for (int row = 0; row <= 6; ++row) {
    EXPECT_EQ(csv.at(row, "main.S"), stock[row]) << row;
    // The same equation without the keyword shows that the limit belongs to the stock and not to
    // the flows' own equations: it loses 45 each step and passes below 0 at row 2.
    EXPECT_EQ(csv.at(row, "main.Plain"), 50 - 45 * row) << row;
    EXPECT_EQ(csv.at(row, "main.F"), row < 3 ? 3 - row : 0) << row;
  }
  // The limit works for each element by itself: A[1] loses 10 a step and goes 15, 5, 0, while A[2]
  // would lose 20 and is empty after the first step.
  EXPECT_EQ(csv.at(1, "main.A[1]"), 5);
  EXPECT_EQ(csv.at(2, "main.A[1]"), 0);
  EXPECT_EQ(csv.at(1, "main.A[2]"), 0);
  // The other methods keep the stock at 0 or above as well.
  for (const char *method : {"rk2", "rk4", "rk5"}) {
    Csv other = run_text(dir, text, {"--method", method});
    // No exact values are asked here, as these methods evaluate the flows several times within a
    // step. The -1e-9 allows for rounding around 0.
    for (int row = 0; row <= 6; ++row)
      EXPECT_GE(other.at(row, "main.S"), -1e-9) << method << " " << row;
  }
}

// ---- Module classes with several instances ---------------------------------------------

// module REGION north, south: each instance has its own inputs, states and
// smooths; setting one instance's input changes that instance only, and
// another module reads both by their qualified names.
TEST(Modules, EachInstanceOfAClassHasItsOwnVariablesAndInputs) {
  rt_test::TempDir dir;
  write_file(dir.file("m.tesk"), "timedomain t = 0 to 4;\nmodule REGION north, south;\ninput real Growth = 0.5;\n"
                                 "input real Start[2] = {10, 20};\nreal Pop[2](t);\n"
                                 "Pop[i] = INTEG(Growth * Pop[i], Start[i]), i=1 to 2;\n"
                                 "real Smoothed(t);\nSmoothed = SMTH1(Pop[1], 2);\n"
                                 "module WORLD world;\nreal Total(t);\nTotal = north.Pop[1] + south.Pop[1];\n");
  std::string err;
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("m.tesk"), "-o", dir.file("m.mdl")}, &err), 0) << err;
  rt_test::Model m(dir.file("m.mdl"));
  RT_CALL(m, MS_init)();
  ASSERT_EQ(RT_CALL(m, MS_get_nmodinst)(), 4); // global, north, world, south
  // The variable is found by its instance name, not by the class name REGION, and so the id stands
  // for south's copy alone.
  int growth = RT_CALL(m, MS_get_var_id)("south.Growth");
  ASSERT_GE(growth, 0);
  const double t0 = 0;
  const float zero = 0;
  // A single point at time 0 makes south's growth 0, so the step from 0 to 1 leaves its stocks as
  // they started, while north keeps the model's 0.5.
  ASSERT_EQ(RT_CALL(m, MS_set_var_data)(growth, 1, &t0, &zero), 1);
  RT_CALL(m, MS_run)();
  // The index k counts into the flat series of the variable, not into times: for an array of two
  // elements, time 1 starts at k = 2, for a scalar it is k = 1.
  auto at = [&](const char *name, int k) { return rt_test::series_values<float>(m, RT_CALL(m, MS_get_var_id)(name))[k]; };
  // Series run time by time, elements within: Pop[1] at t = 1 is [2].
  EXPECT_FLOAT_EQ(at("north.Pop", 2), 15);   // 10 * 1.5, Euler
  EXPECT_FLOAT_EQ(at("north.Pop", 3), 30);   // 20 * 1.5
  EXPECT_FLOAT_EQ(at("south.Pop", 2), 10);   // no growth
  // Smoothed is a scalar, so index 1 is time 1. It is still 10 there, because the Euler step from
  // 0 to 1 used Pop[1] at time 0, equal to the smooth's own start.
  EXPECT_FLOAT_EQ(at("north.Smoothed", 1), 10);
  EXPECT_FLOAT_EQ(at("north.Smoothed", 2), 12.5f); // 10 + (15 - 10) / 2
  EXPECT_FLOAT_EQ(at("south.Smoothed", 2), 10);
  // The sum of north.Pop[1] and south.Pop[1] at time 1, 15 + 10. Were the input shared by both
  // instances, it would be 20 or 30.
  EXPECT_FLOAT_EQ(at("world.Total", 1), 25);
}

// ---- What the compiler refuses ---------------------------------------------------------

struct Refusal {
  const char *text;
  // The expected report from the line number on, without the file name. It may stop before the end
  // of the message, since it is searched for as a part of the diagnostics.
  const char *expect;
};

const Refusal refusals[] = {
    {"real a;\na = SMTH1(1, 2);\n", "2:5: error: SMTH1 needs a variable of the time domain: 'a' has no time domain"},
    {"real a;\na = STEP(1, 2);\n", "2:5: error: STEP needs a variable of the time domain"},
    {"input real n = 3;\nreal a(t);\na = SMTHN(t, 2, n);\n",
     "3:17: error: the order of SMTHN must be a whole number from 1 to 1000 known when the model is compiled"},
    {"real a(t);\na = DELAYN(t, 2, 0.5);\n", "2:18: error: the order of DELAYN must be a whole number"},
    {"real a(t);\na = PULSE(1);\n", "2:5: error: PULSE takes 2 or 3 arguments, 1 given"},
    {"const K = DT;\n", "1:11: error: 'DT' is known only when a run starts: it cannot stand where a constant is needed"},
    {"domain x = 0 to 1;\nreal f(x);\nf(x) = DELAY1(x, 1);\n", "3:8: error: DELAY1 needs a variable of the time domain"},
    {"lookup L = {0: 1};\nreal a(t);\na = L + 1;\n", "3:5: error: 'L' is a lookup: call it as L(x)"},
    {"lookup L[2] = {0: 1};\nreal a(t);\na = L(t);\n", "3:5: error: 'L' has 1 dimension: call an element, L[...](x)"},
    {"lookup L[2] = {0: 1};\nreal a(t);\na = L[3](t);\n", "3:7: error: index 3 is outside dimension 1 of 'L'"},
    {"lookup L = {1, 2};\n", "1:10: error: a lookup needs points"},
    {"lookup L = {1, 2} xscale 3 to 3;\n", "1:26: error: the xscale must run from a lower to a higher x"},
    {"lookup L = {0: 1, 0: 2};\n", "1:19: error: the times of built-in data must ascend"},
    {"lookup integer L = {0: 1};\n", "1:8: error: a lookup is real or double, not integer"},
    {"input real k = 1;\nreal a(t);\na = k[1](t);\n", "3:5: error: 'k' is not a lookup"},
    {"input real k = 1 nonnegative;\n", "1:18: error: an input is not held nonnegative"},
    {"real v[3];\nv[i] = i, i=1 to 3 except [4];\nv[3] = 0;\n",
     "2:28: error: the exception is not among the elements the equation assigns"},
    {"real v[3];\nv[i] = i, i=1 to 3 except [2];\nv[i] = 0, i=2 to 3;\n",
     "3:1: error: 'v' already has an equation for this element: v[3] is also assigned by"},
    {"real v[3];\nv[2] = 1 except [2];\n", "2:10: error: an equation of one element has no exceptions"},
    {"input real x[3] = 1;\nreal a;\na = SUM(x[2 to 4]);\n", "3:11: error: the part 2 to 4 is not within dimension 1"},
    {"macro F(a, b) = a + b;\nreal v;\nv = F(1);\n", "3:5: error: macro 'F' takes 2 arguments, 1 given"},
    {"macro F(a) = F(a) + 1;\nreal v;\nv = F(1);\n", "1:14: error: macro 'F' is expanded 32 deep: a macro calls itself"},
    {"macro F(a) = a;\nmacro f(b) = b;\n", "2:7: error: macro 'f' is defined twice (first on line 1)"},
    {"macro SMTH1(a) = a;\n", "1:7: error: 'SMTH1' is the name of a built-in function"},
    {"macro F(a) {\n  u = u + a;\n  return u;\n}\nreal v(t);\nv = F(1);\n", "2:3: error: local 'u' of macro 'F' needs itself"},
    {"macro F(a) {\n  s = INTEG(a, 0);\n  return s;\n}\nreal v;\nv = F(1);\n", "2:7: error: INTEG needs a variable of the time domain: 'v' has no time domain"},
    {"input real x[3] = 1;\nreal a;\na = x[*] + 1;\n", "3:7: error: '*' (a whole dimension) stands only in SUM"},
    {"input real k = 1;\nreal a;\na = SUM(k);\n", "3:9: error: SUM needs array data"},
    {"dim R = {\"N\", \"S\"};\ninput real x[R] = 1;\nreal a;\na = x[W];\n", "4:7: error: undefined name 'W'"},
};

TEST(BuiltinRefusals, BadUsesOfTheBuiltInsAreReported) {
  for (const Refusal &r : refusals) {
    // The text is compiled in memory, without files or a separate process; the name given here is
    // the one the diagnostics begin with.
    teskc::Compiled c = teskc::compile_text("case.tesk", r.text);
    EXPECT_FALSE(c.ok) << r.text;
    // Searching instead of comparing whole texts lets further diagnostics follow without failing
    // the row. Putting the file name before the position keeps "2:5" from matching the end of
    // "12:5".
    EXPECT_NE(c.diagnostics.find(std::string("case.tesk:") + r.expect), std::string::npos)
        << "text:\n" << r.text << "diagnostics:\n" << c.diagnostics;
  }
}

TEST(Notes, DoubleEqualsIsReadAsEqualityWithANote) {
  teskc::Compiled c = teskc::compile_text("case.tesk", "real a(t);\na = SWITCH(t == 2 ? 1 ELSE 0);\n");
  // The diagnostics carry warnings as well as errors, so a successful compilation can still have
  // text in them; ok alone tells whether the model was refused.
  EXPECT_TRUE(c.ok) << c.diagnostics;
  EXPECT_NE(c.diagnostics.find("case.tesk:2:14: warning: '==' is read as '='"), std::string::npos) << c.diagnostics;
}

// A smooth's averaging time that is not above 0 stops the run with a message
// naming the call.
TEST(RunTimeChecks, AveragingTimeNotAboveZeroStopsTheRun) {
  rt_test::TempDir dir;
  write_file(dir.file("m.tesk"), "timedomain t = 0 to 5;\ninput real Avg = 0;\nreal s(t);\ns = SMTH1(t, Avg);\n");
  std::string err;
  // Compiling must succeed: Avg is an input, so its value can differ from run to run and the 0 can
  // only be found when the model runs.
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("m.tesk"), "-o", dir.file("m.mdl")}, &err), 0) << err;
  EXPECT_EQ(run({teskrun(), dir.file("m.mdl"), "--csv", dir.file("out.csv")}, &err), 1);
  // The message quotes the call with its arguments as written in the model, then the value found,
  // so a modeller with several smooths can tell which one stopped the run.
  EXPECT_NE(err.find("SMTH1(t, Avg): the time must be above 0, not 0"), std::string::npos) << err;
}

} // namespace
