// teskc as its users meet it: small models compiled and run through
// teskrun with the values their variables must take, broken texts with the
// diagnostics they must give, texts whose strings try to break into the
// generated code, and the installed compiler outside the build tree.
#include "compile.h"
#include "nearest_name.h"
#include "model_client.h"
#include "run_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace teskc_test;

namespace {

// One model with the values it must produce. The same record feeds three places: name becomes part
// of the test's name, text is compiled to a library, and method is handed to teskrun, whose output
// is then compared with expect. A new case needs only a new entry in value_cases.
struct ValueCase {
  // Must stay distinct from the other names once test_name has turned it into a test name, because
  // GoogleTest refuses two parameters of the same name in one instantiation.
  const char *name;
  // Passed to teskrun as --method in each run, so it has to be filled in even for models without
  // an INTEG, where "euler" serves.
  const char *method;
  double tolerance; // relative
  const char *text;
  // Each entry gives a column of the CSV output, such as main.y or main.m[2][3], a position in the
  // run, and the value there. Names carry their module in front: main where the text opens none,
  // otherwise the module's short name, as in climate.heat.
  std::vector<Expect> expect;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ValueCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ValueCase &c, std::ostream *os) { *os << c.name; }

// Exact solution of P' = r P (1 - P / K) for the constants of the "logistic curve" case: K = 100,
// r = 0.5 and P0 = 10, which gives the 9 as (K - P0) / P0. At t = 0 it yields 100 / 10 = 10. If
// the inputs of that case change, these numbers must change with them.
double logistic(double t) { return 100.0 / (1.0 + 9.0 * std::exp(-0.5 * t)); }

// Euler's expected values are those of the method, not of the true curve: with k = 0.5 and step
// 0.5 each step multiplies y by 0.75, so y at 1 is 0.75 squared, 0.5625. The RK4 cases are held
// against the exact solution instead, hence their looser tolerance. The storage case fixes that
// halves round away from zero (3.5 to 4, -3.5 to -4) and that a byte is clamped, 300 to 255 and -4
// to 0, instead of wrapping.
const ValueCase value_cases[] = {
    {"exponential decay, Euler", "euler", 1e-7,
     "timedomain t = 0 to 4 step 0.5 method euler;\n"
     "input real k = 0.5;\n"
     "real y(t);\n"
     "y = INTEG(-k * y, 1);\n",
     {{"main.y", 0, 1.0}, {"main.y", 1, 0.5625}, {"main.y", 2, 0.31640625}}},
    {"exponential decay, RK4", "rk4", 1e-5,
     "timedomain t = 0 to 4 step 0.1 sample 1;\n"
     "input real k = 0.5;\n"
     "real y(t);\n"
     "y = INTEG(-k * y, 1);\n",
     {{"main.y", 2, std::exp(-1.0)}, {"main.y", 4, std::exp(-2.0)}}},
    {"logistic curve", "rk4", 1e-5,
     "timedomain t = 0 to 20 step 0.1 sample 1;\n"
     "input real r = 0.5;\ninput real K = 100;\ninput real P0 = 10;\n"
     "double P(t);\n"
     "P = INTEG(r * P * (1 - P / K), P0);\n",
     {{"main.P", 0, 10.0}, {"main.P", 5, logistic(5)}, {"main.P", 10, logistic(10)}, {"main.P", 20, logistic(20)}}},
    {"indexed sums and elements", "euler", 0,
     "input real a[4] = {1, 2, 3, 4};\n"
     "real total;\ntotal = 4 * LAVG(k=1 to 4, a[k]);\n"
     "real sq[4];\nsq[i] = a[i] * i, i=1 to 4;\n"
     "real m[2, 3];\nm[i,j] = 10 * i + j, i=1 to 2, j=1 to 3;\n"
     "real top;\ntop = LMAX(k=1 to 4, a[k] * (5 - k));\n"
     "real back[4];\nback[i] = a[5 - i], i=1 to 4;\n"
     "real pick[3];\npick[1] = 7;\npick[3] = a[2] + m[2,3];\n",
     {{"main.total", 0, 10},
      {"main.sq[2]", 0, 4},
      {"main.sq[4]", 0, 16},
      {"main.m[2][3]", 0, 23},
      {"main.m[1][2]", 0, 12},
      {"main.top", 0, 6},
      {"main.back[1]", 0, 4},
      {"main.pick[1]", 0, 7},
      {"main.pick[2]", 0, 0},
      {"main.pick[3]", 0, 25}}},
    {"reductions over the same ranges side by side", "euler", 0,
     "input real m[3, 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};\n"
     "real avg;\navg = LAVG(i=1 to 3, LAVG(j=1 to 4, m[i,j]));\n"
     "real best;\nbest = LMAX(r=1 to 3, LMIN(c=1 to 4, m[r,c]));\n"
     "real total;\ntotal = LSUM(i=1 to 3, LSUM(j=1 to 4, m[i,j] * SWITCH(j > 2 ? 1 ELSE 0)));\n"
     "real after;\nafter = LSUM(i=1 to 3, LSUM(j=1 to 4, m[i,j])) - avg;\n",
     {{"main.avg", 0, 6.5}, {"main.best", 0, 9}, {"main.total", 0, 3 + 4 + 7 + 8 + 11 + 12}, {"main.after", 0, 71.5}}},
    {"SWITCH with equality", "euler", 0,
     "timedomain t = 0 to 4;\n"
     "real s(t);\n"
     "s = SWITCH(t > 2 ? 10 ELSE SWITCH(t = 1 ? 5 ELSE 0));\n",
     {{"main.s", 0, 0}, {"main.s", 1, 5}, {"main.s", 2, 0}, {"main.s", 3, 10}}},
    {"LAST of itself, midpoint method", "rk2", 0,
     "timedomain t = 0 to 5;\n"
     "real c(t);\nc = LAST(c, 2) + 1;\n"
     "real d(t);\nd = LAST(c, 0);\n",
     {{"main.c", 0, 3}, {"main.c", 1, 4}, {"main.c", 4, 7}, {"main.d", 0, 0}, {"main.d", 3, 5}}},
    {"user function", "euler", 0,
     "domain x = 0 to 4 sample 1;\n"
     "real f(x);\nf(x) = 3 * x ** 2;\n"
     "real g(t);\ng = f(t) + 1;\n",
     {{"main.g", 0, 1}, {"main.g", 2, 13}, {"main.g", 3, 28}}},
    {"storage types round and hold their range", "euler", 0,
     "integer n;\nn = 7 / 2;\n"
     "integer neg;\nneg = -7 / 2;\n"
     "byte b;\nb = 300;\n"
     "byte z;\nz = -4;\n"
     "boolean q;\nq = 2 > 1 AND NOT 1 > 2;\n"
     "real w;\nw = MAX(1, 5, 3) + MIN(4, 2) + MOD(7, 4);\n",
     {{"main.n", 0, 4}, {"main.neg", 0, -4}, {"main.b", 0, 255}, {"main.z", 0, 0}, {"main.q", 0, 1},
      {"main.w", 0, 10}}},
    {"quoted names", "euler", 0,
     "timedomain t = 0 to 2;\n"
     "input real \"Birth rate\" = 0.5;\n"
     "real \"Population (total)\"(t);\n"
     "\"Population (total)\" = INTEG(\"Birth rate\" * Population_total_, 2);\n"
     "real \"a -- b\"[2];\n\"a -- b\"[i] = i * Birth_rate, i=1 to 2;\n",
     {{"main.Birth_rate", 0, 0.5}, {"main.Population_total_", 1, 3}, {"main.a_b[2]", 0, 1}}},
    {"quoted names of another module", "euler", 0,
     "module ECON econ;\ninput real \"Growth rate\" = 2;\n"
     "module CLIMATE climate;\nreal heat(t);\nheat = econ.\"Growth rate\" * t + econ.Growth_rate;\n",
     {{"climate.heat", 3, 8}}},
    {"modules and qualified names", "euler", 0,
     "module ECON econ;\n"
     "input real rate = 2;\n"
     "module CLIMATE climate;\n"
     "real heat(t);\nheat = econ.rate * t;\n",
     {{"climate.heat", 3, 6}, {"econ.rate", 0, 2}}},
};

// Holds no state of its own; it ties the parameter type to the suite so that TEST_P can fetch a
// case with GetParam. Each case therefore works in a temporary folder made inside the test body.
class Values : public ::testing::TestWithParam<ValueCase> {};

// Goes the whole way a user goes: text to library with teskc, library to CSV with teskrun, CSV to
// numbers. The first two steps are ASSERTs because the next step reads the file that the step
// before has written.
TEST_P(Values, CompiledModelGivesItsValues) {
  const ValueCase &c = GetParam();
  rt_test::TempDir dir;
  write_file(dir.file("m.tesk"), c.text);
  std::string err;
  // run fills err with what the program printed, so a model that fails to compile shows its
  // diagnostics in the test's failure message.
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("m.tesk"), "-o", dir.file("m.mdl")}, &err), 0) << err;
  // The method is given on the command line even if the text names one, so method in the case and
  // "method euler" in its text have to agree for the table to stay readable.
  ASSERT_EQ(run({teskrun(), dir.file("m.mdl"), "--method", c.method, "--csv", dir.file("out.csv")}, &err), 0) << err;
  // The last argument is a second, tiny tolerance beside the relative one of the case. Cases with
  // tolerance 0 expect numbers such as 6.5 or 71.5, which binary floating point holds exactly.
  expect_values(read_csv(dir.file("out.csv")), c.expect, c.tolerance, 1e-12);
}

// GoogleTest takes only letters, digits and underscores in a parameter's name, while the table
// uses free text such as "exponential decay, RK4"; test_name makes the conversion.
INSTANTIATE_TEST_SUITE_P(Models, Values, ::testing::ValuesIn(value_cases),
                         [](const ::testing::TestParamInfo<ValueCase> &info) { return test_name(info.param.name); });

// ---- Diagnostics --------------------------------------------------------------

struct DiagnosticCase {
  // Compiled under the file name case.tesk. That name is visible in an expectation if a message
  // points to a second place, as in "(case.tesk:2:1)" for an element assigned twice.
  const char *text;
  const char *expect; // every message, "LINE:COLUMN: error: words", one a line
};

// The whole list of messages is compared, so a case also fails if one mistake draws a second,
// follow-on message. Lines and columns count from 1: in "a = b + 1;" the b stands in column 5. A
// ';' left out is reported just behind the last token, so "a = 1" gives column 6. Some literals
// are split, as in "\x9f" "e", because a C++ hex escape takes in all hex digits that follow and
// would swallow the e.
const DiagnosticCase diagnostic_cases[] = {
    {"real a;\na = b + 1;\n", "2:5: error: undefined name 'b'"},
    {"real a;\nreal a;\na = 1;\n", "2:6: error: 'a' is defined twice (first on line 1)"},
    {"const N = 3;\nreal N;\n", "2:6: error: 'N' is defined twice (first on line 1)"},
    {"real a;\na = ABS(1, 2);\n", "2:5: error: ABS takes 1 argument, 2 given"},
    {"real a(t);\na = LAST(a);\n", "2:5: error: LAST takes 2 arguments, 1 given"},
    {"real a;\na = foo(1);\n", "2:5: error: unknown function 'foo'"},
    {"real m[2, 3];\nm[i] = 1, i=1 to 2;\n", "2:3: error: 'm' has 2 dimensions, but 1 index is given"},
    {"real v[3];\nv[i] = i, i=1 to 4;\n", "2:11: error: index 'i' runs from 1 to 4, but dimension 1 of 'v' has 3 elements"},
    {"input real a[3] = 0;\nreal s;\ns = a[4];\n", "3:7: error: index 4 is outside dimension 1 of 'a' (1 to 3)"},
    {"input real a[3] = 0;\nreal s[3];\ns[i] = a[i + 3], i=1 to 3;\n", "3:10: error: index 4 to 6 is outside dimension 1 of 'a' (1 to 3)"},
    {"input real v[3] = 1;\nreal s;\ns = v + 1;\n", "3:5: error: 'v' has 1 dimension: give its index (v[...])"},
    {"real a(t);\nreal c;\na = t;\nc = LAST(a, 0);\n", "4:5: error: LAST needs a variable of the time domain: 'c' has no previous value to read"},
    {"input real k = 1;\nreal a(t);\na = LAST(k, 0);\n", "3:10: error: LAST needs a time-dependent variable: 'k' has no time domain"},
    {"real a(t);\na = 1 + INTEG(a, 0);\n", "2:9: error: INTEG must be the whole right-hand side of its equation (X = INTEG(rate, initial);)"},
    {"real a;\na = INTEG(1, 0);\n", "2:5: error: INTEG needs a variable of the time domain: 'a' has no time domain"},
    {"integer a(t);\na = INTEG(1, 0);\n", "2:5: error: INTEG needs a real or double variable; 'a' is integer"},
    {"real a(t);\nreal b(t);\nreal c(t);\na = c + 1;\nb = a * 2;\nc = b - 1;\n",
     "4:1: error: algebraic loop: a -> c -> b -> a (each needs the other in the same step; use LAST or INTEG to "
     "break it)"},
    {"real a(t);\na = a + 1;\n", "2:1: error: algebraic loop: a -> a (use LAST to read its previous value)"},
    {"real a(t);\nreal c;\na = t;\nc = a * 2;\n",
     "4:5: error: 'c' has no time domain, so it cannot depend on 'a', which changes with t"},
    {"real a;\na = \"text;\n", "2:5: error: string runs past the end of the line (a '\"' is missing)"},
    {"real a\na = 1;\n", "1:7: error: expected ';' at the end of the statement"},
    {"real a;\na = 1 $ 2;\n", "2:7: error: unexpected character '$'"},
    {"real a;\na = (1 + 2;\n", "2:11: error: expected ')', found ';'"},
    {"real a;\na = SWITCH(1 > 0 ? 1 : 2);\n", "2:22: error: expected ELSE in SWITCH(condition ? value ELSE value), found ':'"},
    {"input real k = 1;\nk = 2;\n", "2:1: error: 'k' is an input: it takes its data, not an equation"},
    {"real a;\n", "1:6: error: 'a' has no equation (give it one, or declare it 'input')"},
    {"input real v[3] = {1, 2};\n", "1:20: error: 'v' has 3 elements, but 2 values are given"},
    {"input integer n = 2.5;\n", "1:19: error: 'n' is integer: its data must be whole numbers"},
    {"input real p(t) = {0: 1, 0: 2};\n", "1:26: error: the times of built-in data must ascend"},
    {"real a(s);\n", "1:8: error: unknown domain 's'"},
    {"real a;\na = 1;\nb = 1;\n", "3:1: error: 'b' is not declared (declare it with its type, e.g. 'real b;')"},
    {"real v[3];\nv[i] = 1;\n", "2:3: error: index 'i' has no range (write i=1 to N after the expression)"},
    {"real v[3];\nv[2] = 1;\nv[2] = 2;\n",
     "3:1: error: 'v' already has an equation for this element: v[2] is also assigned by 'v[2] = 1;' (case.tesk:2:1)"},
    {"real a(t);\na = LAVG(k=1 to 3, LAVG(k=1 to 2, k));\n", "2:25: error: index 'k' is already in use here"},
    {"timedomain t = 0 to 10 method fast;\n", "1:31: error: unknown method 'fast' (euler, midpoint (or rk2), rk4, or variable (or rk5))"},
    {"real a;\na = 1 2;\n", "2:7: error: expected ';', found a number"},
    {"dim D = 0;\n", "1:9: error: the size of a dimension must be a whole number of at least 1"},
    {"real f(x);\n", "1:8: error: unknown domain 'x'"},
    {"domain x = 0 to 1;\nreal exp(x);\nexp(x) = x;\n", "2:6: error: 'exp' is the name of a built-in function; call the user function otherwise"},
    {"domain x = 0 to 1;\nreal f(x);\nf(y) = y;\n", "3:3: error: the argument of 'f' is its domain 'x'"},
    {"domain x = 0 to 1;\nreal f(x);\nf(x) = x;\nreal g(t);\ng = f(1, 2);\n", "5:5: error: 'f' takes 1 argument, 2 given"},
    // One mistake, one error: a statement that does not parse says nothing
    // more about its name; a ';' left out is missing at the end of its line.
    {"real A;\nA = (1 + ;\n", "2:10: error: expected an expression, found ';'"},
    {"real a[3 = 1;\nreal b;\nb = a[1];\n", "1:13: error: expected ']', found ';'"},
    {"const N = 2 *;\nreal b;\nb = N;\n", "1:14: error: expected an expression, found ';'"},
    {"real a(t)\nreal b;\nb = 1;\na = 2;\n", "1:10: error: expected ';' at the end of the statement"},
    {"real a;\nreal b;\na = 1\nb = 2;\n", "3:6: error: expected ';' at the end of the statement"},
    {"real a;\na = 1", "2:6: error: expected ';' at the end of the statement"},
    {"timedomain t = 0 to 10 step 1\nreal a(t);\na = t;\n", "1:30: error: expected ';' at the end of the statement"},
    {"type share = real\nreal a;\na = 1;\n", "1:18: error: expected ';' at the end of the statement"},
    {"type share = real\n  0 to 1;\nshare a;\na = 2 to 3;\n", "4:7: error: expected ';', found 'to'"},
    {"real a;\na = 1 $ 2;\nreal b;\nb = a;\n", "2:7: error: unexpected character '$'"},
    // The name meant, and the operator meant.
    {"real Supply(t);\nreal Demand(t);\nSupply = 1;\nDemand = Suply * 2;\n",
     "4:10: error: undefined name 'Suply'; did you mean 'Supply'?"},
    {"real Supply;\nreal b;\nSupply = 1;\nb = supply;\n",
     "4:5: error: undefined name 'supply'; did you mean 'Supply'? (letter case counts in names)"},
    {"const Rain = 2;\nreal Volume(t);\nVolume = INTEG(Rian, 0);\n",
     "3:16: error: undefined name 'Rian'; did you mean 'Rain'?"},
    {"real a;\nreal b;\na = 1;\nb = a + c;\n", "4:9: error: undefined name 'c'"},
    {"real a;\na = sqtr(4);\n", "2:5: error: unknown function 'sqtr'; did you mean 'SQRT'?"},
    {"real Supply;\nSuply = 1;\n", "2:1: error: 'Suply' is not declared; did you mean 'Supply'?"},
    {"rael a;\na = 1;\n", "1:1: error: unknown type 'rael'; did you mean 'real'?"},
    {"real a;\na = 1 && 0;\n", "2:7: error: '&&' is not an operator here; write 'AND'"},
    {"real a;\na = 1 || 0;\n", "2:7: error: '||' is not an operator here; write 'OR'"},
    {"real a;\na = 1 != 0;\n", "2:7: error: '!=' is not an operator here; write '<>'"},
    {"real a;\na = !1;\n", "2:5: error: '!' is not an operator here; write 'NOT'"},
    {"real a;\na = 2 \xc3\x97 3;\n", "2:7: error: unexpected character '\xc3\x97'; write '*'"},
    {"real a;\na = 2 \xe2\x89\xa4 3;\n", "2:7: error: unexpected character '\xe2\x89\xa4'; write '<='"},
    // Columns count characters: "m\xc2\xb2" is three.
    {"input real a = 1 unit \"m\xc2\xb2\" $;\n", "1:28: error: unexpected character '$'"},
    {"real Gr\xc3\xb6\xc3\x9f" "e;\nGr\xc3\xb6\xc3\x9f" "e = 1;\n",
     "1:6: error: 'Gr\xc3\xb6\xc3\x9f" "e' is not a name: names are made of ASCII letters, digits and '_' (quoted, "
     "\"Gr\xc3\xb6\xc3\x9f" "e\" is the name Gr_e)"},
    {"real a;\na = 1 \xe2\x82\xac 2;\n", "2:7: error: unexpected character '\xe2\x82\xac'"},
    // Quoted names: a name is the text with each run of other characters '_'.
    {"real \"Birth rate\";\nreal Birth_rate;\n\"Birth rate\" = 1;\n",
     "2:6: error: 'Birth_rate' is defined twice (first on line 1)"},
    {"real \"2nd stage\";\n", "1:6: error: \"2nd stage\" cannot be a name: its name '2nd_stage' would begin with a digit"},
    {"real a;\na = \"  \" + 1;\n", "2:5: error: \"  \" cannot be a name: it has no letter or digit"},
    {"real \"Birth rate\";\n\"Birth rate\" = \"Brith rate\";\n",
     "2:16: error: undefined name 'Brith_rate'; did you mean 'Birth_rate'?"},
};

// Shows a failing case by its expected message, which says more than the bytes of two pointers.
// The warning cases use the same type and so the same printer.
void PrintTo(const DiagnosticCase &c, std::ostream *os) { *os << c.expect; }

// Instantiated twice, once with the texts that must fail and once with those that must only warn.
// The body tells the two apart by the expected message, so both tables share one test.
class Diagnostics : public ::testing::TestWithParam<DiagnosticCase> {};

// The messages of a compile without their quoted lines, one a line, the
// file name left out.
std::string message_lines(const teskc::Compiled &r, const std::string &file) {
  // Messages are joined with a newline between them and none at the end, so a single message can
  // be compared with a plain string from the table.
  std::string out;
  size_t at = 0;
  while (at < r.diagnostics.size()) {
    // The last line may lack its newline; find then returns npos and the rest of the text is taken
    // as the line.
    size_t nl = r.diagnostics.find('\n', at);
    std::string line = r.diagnostics.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    // Only lines that begin with the file name and a colon are kept, which drops the quoted source
    // and the caret lines, since those are indented. "case.tesk:2:5: error: ..." becomes "2:5:
    // error: ...". A closing line such as "m.tesk: 10 more warnings not shown" has the same
    // beginning and is kept too, so callers that can reach that limit must not compare the whole
    // result.
    if (line.compare(0, file.size() + 1, file + ":") == 0)
      out += (out.empty() ? "" : "\n") + line.substr(file.size() + 1);
    // The npos case needs its own branch: npos + 1 wraps round to 0, and the loop would start
    // again at the first line for ever.
    at = nl == std::string::npos ? r.diagnostics.size() : nl + 1;
  }
  return out;
}

// Compiles in this process through compile_text, without teskc, a C compiler or a file on disk,
// which keeps a long table of cases quick.
TEST_P(Diagnostics, BrokenTextGivesItsMessage) {
  const DiagnosticCase &c = GetParam();
  teskc::Compiled r = teskc::compile_text("case.tesk", c.text);
  // A text with warnings only still compiles.
  EXPECT_EQ(r.ok, std::string(c.expect).find(": error: ") == std::string::npos);
  // The file name must be the one given to compile_text above, because message_lines recognises a
  // message by it. The failure output adds the full diagnostics, with the lines that message_lines
  // has dropped.
  EXPECT_EQ(message_lines(r, "case.tesk"), c.expect) << "text:\n" << c.text << "diagnostics:\n" << r.diagnostics;
}

// The generated name lets a single case be picked with a test filter by the place and wording of
// its message. Changing an expected text or the order of the table therefore changes test names as
// well.
INSTANTIATE_TEST_SUITE_P(Texts, Diagnostics, ::testing::ValuesIn(diagnostic_cases),
                         [](const ::testing::TestParamInfo<DiagnosticCase> &info) {
                           // Named by the place and the first words of the message.
                           std::string n;
                           // Stops at 48 characters to keep names short. The cast matters because
                           // some expectations contain UTF-8 bytes: where char is signed these are
                           // negative, and std::isalnum is undefined for negative values other
                           // than EOF.
                           for (const char *p = info.param.expect; *p && n.size() < 48; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           // The index keeps names apart when two messages begin alike within the
                           // 48 characters. The first case becomes
                           // 2_5__error__undefined_name__b__0.
                           return n + "_" + std::to_string(info.index);
                         });

// edit_distance counts insertions, deletions, replacements and swaps of neighbours, and gives
// limit + 1 as soon as the distance is known to exceed the limit. nearest_name returns the empty
// string when no candidate is near enough.
TEST(NearestName, SlipsOfTheKeyboardFindTheirName) {
  using tesk_names::edit_distance;
  EXPECT_EQ(edit_distance("Rian", "Rain", 3), 1u); // two neighbours swapped
  // Two replacements (k to s, e to i) and one added g make 3, which lies under the limit of 5 and
  // so is returned as it is.
  EXPECT_EQ(edit_distance("kitten", "sitting", 5), 3u);
  EXPECT_EQ(edit_distance("Supply", "Suply", 3), 1u);
  EXPECT_EQ(edit_distance("abcdefgh", "zyxwvuts", 2), 3u); // stops at the limit
  // The true distance is 5, the five letters to be added, but with a limit of 2 the answer is 3. A
  // caller may read such a result as "too far" and not as a distance.
  EXPECT_EQ(edit_distance("a", "abcdef", 2), 3u);
  // "Supply" needs one added letter and "Supplx" two changes, so the nearer name wins although a
  // further candidate is also close.
  EXPECT_EQ(tesk_names::nearest_name("Suply", {"Demand", "Supply", "Supplx"}), "Supply");
  EXPECT_EQ(tesk_names::nearest_name("Cots", {"Cost", "Cots2", "Coats"}), "Cost"); // first of the nearest
  EXPECT_EQ(tesk_names::nearest_name("supply", {"supplies", "Supply"}), "Supply");  // a case twin first
  EXPECT_EQ(tesk_names::nearest_name("ab", {"ax", "AB"}), "AB"); // a short name: only its case twin
  // "b" is only one deletion away, yet it is not offered: in a name of two letters a single slip
  // is half the name, and nearly any other short name would match.
  EXPECT_EQ(tesk_names::nearest_name("ab", {"ax", "b"}), "");
  EXPECT_EQ(tesk_names::nearest_name("Volume", {"Demand", "Price"}), "");
  EXPECT_EQ(tesk_names::nearest_name("Supply", {"Supply"}), ""); // itself is no suggestion
}

// ---- Warnings: the model is built, and the author hears what looks wrong -----------

const DiagnosticCase warning_cases[] = {
    {"input real k = 1;\nreal a;\na = 2;\n", "1:12: warning: input 'k' is read by no equation"},
    {"real v[5](t);\nv[1] = 1;\nv[i] = i, i=3 to 4;\n", "1:6: warning: no equation assigns elements v[2], v[5] of 'v' (they stay 0)"},
    {"real v[2];\nv[1] = 1;\n", "1:6: warning: no equation assigns element v[2] of 'v' (it stays 0)"},
    {"real m[2, 3];\nm[1, 1] = 1;\n",
     "1:6: warning: no equation assigns elements m[1, 2], m[1, 3], m[2, 1] and 2 more of 'm' (they stay 0)"},
    // Units: both sides of an equation, the operands of + and -.
    {"input real d = 1 unit \"PJ/yr\";\nreal s unit \"PJ\";\ns = d;\n",
     "3:1: warning: the unit of 's' is PJ, but its equation gives PJ/yr"},
    {"input real a = 1 unit \"kg/m^3\";\ninput real b = 1 unit \"kg\";\nreal c;\nc = a + b;\n",
     "4:7: warning: the operands of '+' are in different units: kg/m^3 and kg"},
    {"input real a = 1 unit \"$/GJ\";\ninput real b = 1 unit \"GJ\";\nreal c unit \"$\";\nc = SWITCH(a > 0 ? a - b ELSE 0) * b;\n",
     "4:22: warning: the operands of '-' are in different units: $/GJ and GJ"},
    {"input real p = 1 unit \"people/day\";\ninput real q = 1 unit \"people/yr\";\nreal S(t) unit \"people\";\n"
     "real R(t) unit \"people\";\nS = INTEG(p, 0);\nR = INTEG(q, p);\n",
     "6:11: warning: the rate of 'R' is in people/yr, but 'R' in people changes by people/day\n"
     "6:14: warning: the initial value of 'R' is in people/day, but 'R' is in people"},
    {"input real p = 1 unit \"people/day\";\nreal S(t) unit \"people\";\nreal u(t) unit \"people\";\n"
     "S = INTEG(p, 0);\nu = S + t;\n",
     "5:7: warning: the operands of '+' are in different units: people and day"},
};

// Runs the test body of Diagnostics on the warning table; since these expectations contain no ":
// error: ", the body demands that the text compiles. For unassigned elements the table fixes that
// three are named and the rest counted: m[2, 3] with one element assigned lacks five, shown as
// three "and 2 more".
INSTANTIATE_TEST_SUITE_P(Warnings, Diagnostics, ::testing::ValuesIn(warning_cases),
                         [](const ::testing::TestParamInfo<DiagnosticCase> &info) {
                           // The index restarts at 0 for each instantiation; the prefix Warnings
                           // keeps these names apart from those under Texts.
                           return "warning_" + std::to_string(info.index);
                         });

// Texts whose units agree however they are written, or cannot be told: no
// warning.
const char *const quiet_texts[] = {
    "input real a = 1 unit \"kg/m^3\";\ninput real b = 1 unit \"kg*m^-3\";\ninput real c = 1 unit \"kg / (m*m*m)\";\n"
    "real s unit \"kg m^-3\";\ns = a + b - c;\n",
    "input real g = 0.1 unit \"1/yr\";\ninput real y = 5 unit \"yr\";\nreal x unit \"1\";\nx = g * y;\n",
    "input real g = 0.1 unit \"people per day\";\nreal x unit \"people/days\";\nx = g;\n",
    "input real a = 1 unit \"people\";\nreal c unit \"people\";\nc = a + 1;\n",          // a number adapts
    "input real a = 1 unit \"Mt\";\nreal c unit \"K\";\nc = 0.0005 * a;\n",             // a coefficient's unit is its own
    "input real a = 1 unit \"Mt\";\ninput real b = 1;\nreal c unit \"K\";\nc = a + b;\n", // no unit: nothing to check
    "input real a = 1 unit \"1000 people\";\ninput real b = 1 unit \"kg\";\nreal c;\nc = a + b;\n",
    "input real a = 1 unit \"m\";\ninput real b = 1 unit \"kg\";\nreal c;\nc = SWITCH(a > b ? 1 ELSE 0);\n",
    "input real a = 4 unit \"m^2\";\nreal c unit \"m\";\nc = SQRT(a) + ABS(MIN(SQRT(a), 1));\n",
    "timedomain t = 0 to 1 step 0.1 sample 0.3;\nreal a(t);\na = t;\n",
};

// Both checks are needed, because a warning leaves ok true and would otherwise go unnoticed. Among
// the texts are units spelled in different ways, "kg/m^3" and "kg m^-3", and a sample of 0.3 at
// step 0.1, which is three steps although 0.3 / 0.1 comes out just under 3 in double arithmetic.
TEST(Warnings, QuietWhereNothingLooksWrong) {
  for (const char *text : quiet_texts) {
    teskc::Compiled r = teskc::compile_text("m.tesk", text);
    EXPECT_TRUE(r.ok) << text << r.diagnostics;
    EXPECT_EQ(r.warnings, 0) << text << r.diagnostics;
  }
}

// Uses one text with a single unit mismatch, first through the library interface and then through
// teskc, so that the option and the command-line switch are seen to do the same.
TEST(Warnings, UnitCheckCanBeTurnedOffAndWarningsBuildTheLibrary) {
  const char *text = "input real a = 1 unit \"kg\";\ninput real b = 1 unit \"m\";\nreal c;\nc = a + b;\n";
  teskc::CompileOptions off;
  off.unit_check = false;
  // The check is on unless switched off: the same text compiled by teskc without a switch gives
  // its warning below.
  EXPECT_EQ(teskc::compile_text("m.tesk", text, off).warnings, 0);
  rt_test::TempDir dir;
  write_file(dir.file("w.tesk"), text);
  std::string err;
  // The exit status is 0 in spite of the warning, so a build script that tests the status is not
  // stopped by one.
  EXPECT_EQ(run({teskc_test::teskc(), dir.file("w.tesk"), "-o", dir.file("w.mdl")}, &err), 0);
  // Searched for inside err and not compared from its start, since teskc got the full path and
  // prints the temporary folder in front of w.tesk.
  EXPECT_NE(err.find("w.tesk:4:7: warning: the operands of '+' are in different units: kg and m\n"), std::string::npos)
      << err;
  // The newlines on both sides make sure that the count stands on a line of its own and in the
  // singular.
  EXPECT_NE(err.find("\n1 warning\n"), std::string::npos) << err;
  EXPECT_TRUE(file_exists(dir.file("w.mdl")));
  EXPECT_EQ(run({teskc_test::teskc(), "--check", "--no-unit-check", dir.file("w.tesk")}, &err), 0);
  // err was filled by the earlier call, so this also relies on run replacing the old content even
  // when the program prints nothing.
  EXPECT_EQ(err, "");
}

// Sixty inputs that no equation reads give sixty warnings, one for each line. The printed list
// stops after 50, while the count goes on to the end.
TEST(Warnings, ManyWarningsAreCountedAndTheFirstShown) {
  std::string text;
  for (int k = 0; k < 60; ++k)
    text += "input real k" + std::to_string(k) + " = 1;\n";
  teskc::Compiled r = teskc::compile_text("m.tesk", text);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.warnings, 60);
  // The first 51 characters hold the first message, its newline and the "2:" that opens the
  // second, which shows that the list starts at the first input and follows the order of the text.
  EXPECT_EQ(message_lines(r, "m.tesk").substr(0, 51), "1:12: warning: input 'k0' is read by no equation\n2:");
  // 60 warnings less the 50 shown leave 10. Changing the limit on printed warnings means changing
  // this number.
  EXPECT_NE(r.diagnostics.find("\nm.tesk: 10 more warnings not shown\n"), std::string::npos) << r.diagnostics;
}

// --check compiles without writing a library, so the samples can be read straight from the source
// folder and nothing is left there. An empty err means that the samples give neither warnings nor
// a count line.
TEST(Warnings, ShippedSamplesCompileWithoutWarnings) {
  for (const char *name : {"trial1.tesk", "epidemic.tesk"}) {
    std::string err;
    EXPECT_EQ(run({teskc_test::teskc(), "--check", source_dir() + "/model/sample/" + name}, &err), 0);
    EXPECT_EQ(err, "") << name;
  }
}

// A tab counts as one column, which puts b in column 6. The caret line repeats the tab of the
// source line instead of blanks, so the caret stands under b whatever width the terminal gives a
// tab.
TEST(DiagnosticForm, QuotesTheLineWithACaretUnderTheColumn) {
  teskc::Compiled r = teskc::compile_text("m.tesk", "real a;\n\ta = b + 1;\n");
  EXPECT_EQ(r.diagnostics, "m.tesk:2:6: error: undefined name 'b'\n"
                           "    \ta = b + 1;\n"
                           "    \t    ^\n");
}

TEST(DiagnosticForm, ShowsTheRepairUnderTheMarkedText) {
  teskc::Compiled r =
      teskc::compile_text("m.tesk", "real Supply(t);\nreal x(t)\nSupply = 1;\nx = 2 * Suply;\n");
  EXPECT_EQ(r.diagnostics, "m.tesk:2:10: error: expected ';' at the end of the statement\n"
                           "    real x(t)\n"
                           "             ^\n"
                           "             ;\n"
                           "m.tesk:4:9: error: undefined name 'Suply'; did you mean 'Supply'?\n"
                           "    x = 2 * Suply;\n"
                           "            ^~~~~\n"
                           "            Supply\n");
  // A quoted name is marked and replaced whole.
  r = teskc::compile_text("m.tesk", "real \"Birth rate\";\n\"Birth rate\" = \"Brith rate\";\n");
  // end_column is one past the last character: the quoted name is 12 characters long with its
  // quotes and starts at 16, so it ends at 28. Comparing the two positions ties this repair to the
  // first "fixits" in the JSON.
  EXPECT_EQ(r.source->format_json().find("\"fixits\":[{\"line\":2,\"column\":16,\"end_line\":2,\"end_column\":28,"
                                         "\"text\":\"Birth_rate\"}]"),
            r.source->format_json().find("\"fixits\"")) << r.source->format_json();
  // The caret stands under its character after UTF-8 text.
  r = teskc::compile_text("m.tesk", "input real a = 1 unit \"\xc2\xb0" "C\" $;\n");
  // The degree sign takes two bytes but one column, so '$' is the 29th byte and stands in column
  // 28. The caret line is padded by characters as well; padding by bytes would put the caret one
  // place too far right.
  EXPECT_EQ(r.diagnostics, "m.tesk:1:28: error: unexpected character '$'\n"
                           "    input real a = 1 unit \"\xc2\xb0" "C\" $;\n"
                           "                               ^\n");
}

// The result keeps its messages in source, so they can be formatted again with other options
// without compiling again. Each coloured piece is closed by a reset of its own, and the quoted
// source line stays plain, so no colour runs into the following text.
TEST(DiagnosticForm, ColourMarksPlaceSeverityAndCaret) {
  teskc::Compiled r = teskc::compile_text("m.tesk", "real a;\na = b;\n");
  teskc::FormatOptions colour;
  colour.color = true;
  EXPECT_EQ(r.source->format(colour), "\033[1mm.tesk:2:5:\033[0m \033[1;31merror:\033[0m "
                                      "\033[1mundefined name 'b'\033[0m\n"
                                      "    a = b;\n"
                                      "        \033[1;32m^\033[0m\n");
}

// The array puts one object on a line, and a message without a repair still carries an empty
// "fixits", so a reader need not test for the key. The quote in the file name has to be escaped,
// and the control byte is spelled out as 0x01 instead of being copied into the string.
TEST(DiagnosticForm, JsonCarriesPlaceSeverityMessageAndRepair) {
  teskc::Compiled r = teskc::compile_text("dir/m\"1.tesk", "real Supply;\nreal b;\nSupply = 1;\nb = Suply \x01;\n");
  EXPECT_EQ(r.source->format_json(),
            "[{\"file\":\"dir/m\\\"1.tesk\",\"line\":4,\"column\":5,\"severity\":\"error\","
            "\"message\":\"undefined name 'Suply'; did you mean 'Supply'?\",\"fixits\":[{\"line\":4,\"column\":5,"
            "\"end_line\":4,\"end_column\":10,\"text\":\"Supply\"}]},\n"
            " {\"file\":\"dir/m\\\"1.tesk\",\"line\":4,\"column\":11,\"severity\":\"error\","
            "\"message\":\"unexpected byte 0x01\",\"fixits\":[]}]\n");
  // Bytes that are not UTF-8 come out as U+FFFD, so the JSON stays valid.
  r = teskc::compile_text("m.tesk", "real a;\na = 1 \xff;\n");
  EXPECT_NE(r.source->format_json().find("\"unexpected byte 0xff\""), std::string::npos);
  r = teskc::compile_text("m\xff.tesk", "real a;\na = b;\n");
  // The bad byte of the file name is replaced by the three UTF-8 bytes of U+FFFD, ef bf bd. The 27
  // characters compared reach from the opening bracket to the key "line".
  EXPECT_EQ(r.source->format_json().substr(0, 27), "[{\"file\":\"m\xef\xbf\xbd.tesk\",\"line\"");
}

// One mistake in each of three statements: an unknown name, a missing ';' and a call without its
// argument. The count of exactly 3 also shows that reading resumes after the broken line, since d
// and c are still known when their equations are checked.
TEST(DiagnosticForm, ReportsEveryBrokenStatementInOneRun) {
  teskc::Compiled r = teskc::compile_text("m.tesk", "real a;\na = b;\nreal c\nreal d;\nd = ABS();\nc = 1;\n");
  EXPECT_EQ(r.errors, 3) << r.diagnostics;
  EXPECT_NE(r.diagnostics.find("m.tesk:2:5: error: undefined name 'b'"), std::string::npos);
  EXPECT_NE(r.diagnostics.find("m.tesk:3:7: error: expected ';'"), std::string::npos);
  EXPECT_NE(r.diagnostics.find("m.tesk:5:5: error: ABS takes 1 argument, 0 given"), std::string::npos);
}

// Fixes the exit statuses scripts may test: 1 when the text is wrong or cannot be read, 2 when the
// command line itself is wrong.
TEST(DiagnosticForm, FailedCompileExitsWithOneAndWritesNoLibrary) {
  rt_test::TempDir dir;
  write_file(dir.file("bad.tesk"), "real a;\na = b;\n");
  std::string err;
  EXPECT_EQ(run({teskc_test::teskc(), dir.file("bad.tesk"), "-o", dir.file("bad.mdl")}, &err), 1);
  EXPECT_NE(err.find("bad.tesk:2:5: error: undefined name 'b'"), std::string::npos) << err;
  EXPECT_FALSE(file_exists(dir.file("bad.mdl")));
  EXPECT_EQ(run({teskc_test::teskc(), "--bogus"}), 2);
  // bad.tesk would give status 1 if it were compiled, so the 2 here and in the next call shows
  // that a bad option value is refused before the text's own errors count.
  EXPECT_EQ(run({teskc_test::teskc(), "--color=sometimes", dir.file("bad.tesk")}), 2);
  EXPECT_EQ(run({teskc_test::teskc(), "--diagnostics-format=xml", dir.file("bad.tesk")}), 2);
  EXPECT_EQ(run({teskc_test::teskc(), "--check", "--diagnostics-format=json", dir.file("bad.tesk")}, &err), 1);
  // The JSON has to begin at the first byte, with no heading or progress line before it, so that a
  // program can parse the stream as it is.
  EXPECT_EQ(err.substr(0, 2), "[{") << err;
  EXPECT_NE(err.find("\"message\":\"undefined name 'b'\""), std::string::npos) << err;
  // run collects the output and is no terminal, so "always" must colour it regardless, whereas
  // "auto" in the next call must leave out the escape sequences.
  EXPECT_EQ(run({teskc_test::teskc(), "--check", "--color=always", dir.file("bad.tesk")}, &err), 1);
  EXPECT_NE(err.find("\033[1;31merror:"), std::string::npos) << err;
  EXPECT_EQ(run({teskc_test::teskc(), "--check", "--color=auto", dir.file("bad.tesk")}, &err), 1); // not a terminal
  EXPECT_EQ(err.find('\033'), std::string::npos) << err;
  EXPECT_EQ(run({teskc_test::teskc(), dir.file("missing.tesk")}), 1);
}

// ---- Texts that try to reach into the generated code ------------------------------

TEST(Injection, StringsAndNamesComeBackExactlyAsWritten) {
  rt_test::TempDir dir;
  const char *text = "input real k = 1 unit \"*/ evil(); /*\" help \"\\\"q\\\" \\\\ ?\?= tri\\n second\";\n"
                     "input real cmd program \"echo \\\"$(touch x)\\\"; \\\\\";\n"
                     "dim Colour = {\"red\\\"\", \"gr?\?/een\", \"*/ }; int x; /*\"};\n"
                     "real v[Colour](t);\n"
                     "v[i] = k * i, i=1 to 3;\n";
  write_file(dir.file("inj.tesk"), text);
  std::string err;
  // Needs a full build and not just compile_text: the generated code has to get through the C
  // compiler with these strings in it before the library can be loaded and asked for them.
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("inj.tesk"), "-o", dir.file("inj.mdl"), "--emit-c", dir.file("inj.c")}, &err), 0)
      << err;
  // Loads the library into the test's own process, so the strings are read through the model
  // interface exactly as teskrun or another host would get them.
  rt_test::Model m(dir.file("inj.mdl"));
  int cmd = RT_CALL(m, MS_get_var_id)("main.cmd");
  ASSERT_GE(cmd, 0);
  // The data of a program variable is its command as a plain C string, with the escapes of the
  // model text resolved. The test reads the command and does not run it.
  EXPECT_STREQ(static_cast<const char *>(RT_CALL(m, MS_var)(cmd)->init_data), "echo \"$(touch x)\"; \\");
  int v = RT_CALL(m, MS_get_var_id)("main.v");
  int colour = RT_CALL(m, MS_get_var_dim_type)(v, 0);
  // Elements are numbered from 1, like indices in the model language, while the dimension asked
  // for in the line that sets colour is numbered from 0.
  EXPECT_STREQ(RT_CALL(m, MS_get_type_element_name)(colour, 1), "red\"");
  EXPECT_STREQ(RT_CALL(m, MS_get_type_element_name)(colour, 2), "gr?\?/een");
  EXPECT_STREQ(RT_CALL(m, MS_get_type_element_name)(colour, 3), "*/ }; int x; /*");
  char **eq = nullptr;
  int neq = 0;
  RT_CALL(m, MS_get_var_equations)(v, &neq, &eq);
  ASSERT_EQ(neq, 1);
  // The equation is handed back as the author wrote it, with its index range, and not as the loop
  // made from it.
  EXPECT_STREQ(eq[0], "v[i] = k * i, i=1 to 3;");
}

// Compiles twice in one process, so anything left over from the first compile, or an order that
// depends on addresses, would show as a difference. The ASSERT keeps two failed compiles from
// passing as equal.
TEST(Output, SameTextGivesTheSameCodeByteForByte) {
  const char *text = "input real a[3] = {1, 2, 3};\nreal s(t);\ns = LAVG(k=1 to 3, a[k]) * t;\n"
                     "real y(t);\ny = INTEG(s - y, 0);\n";
  teskc::Compiled a = teskc::compile_text("m.tesk", text), b = teskc::compile_text("m.tesk", text);
  ASSERT_TRUE(a.ok) << a.diagnostics;
  EXPECT_EQ(a.c_code, b.c_code);
}

// A run-time index outside its dimension stops the run with a message
// instead of reading beside the array.
TEST(RunTimeChecks, IndexOutsideItsDimensionStopsTheRun) {
  // The compiler cannot refuse a[t], because the index is known only during the run. At the first
  // step t is 0, below the lowest index 1, so the run stops there with status 1 before any index
  // within 1 to 3 is used.
  rt_test::TempDir dir;
  write_file(dir.file("ix.tesk"), "timedomain t = 0 to 5;\ninput real a[3] = {1, 2, 3};\n"
                                  "real s(t);\ns = a[t];\n");
  std::string err;
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("ix.tesk"), "-o", dir.file("ix.mdl")}, &err), 0) << err;
  EXPECT_EQ(run({teskrun(), dir.file("ix.mdl"), "--csv", dir.file("out.csv")}, &err), 1);
  EXPECT_NE(err.find("index 0 of a outside 1 to 3"), std::string::npos) << err;
}

// ---- The installed compiler ---------------------------------------------------------

TEST(Install, InstalledCompilerBuildsAModelOutsideTheBuildTree) {
  // Installs into a temporary prefix and then runs both programs from there, so a file that the
  // install rules forget shows up as a failed build or run of the model.
  rt_test::TempDir dir;
  std::string prefix = dir.file("prefix");
  std::string err;
  ASSERT_EQ(run({TESK_CMAKE_COMMAND, "--install", build_dir(), "--prefix", prefix}, &err), 0) << err;
  write_file(dir.file("m.tesk"), "timedomain t = 0 to 2;\ninput real k = 0.5;\nreal y(t);\ny = k * t;\n");
  ASSERT_EQ(run({prefix + "/bin/teskc", dir.file("m.tesk"), "-o", dir.file("m.mdl")}, &err), 0) << err;
  ASSERT_EQ(run({prefix + "/bin/teskrun", dir.file("m.mdl"), "--csv", dir.file("out.csv")}, &err), 0) << err;
  Csv csv = read_csv(dir.file("out.csv"));
  ASSERT_EQ(csv.rows.size(), 3u);
  // Row 2 is t = 2, so y is 0.5 * 2 = 1, which is exact in binary and can be compared with
  // EXPECT_EQ.
  EXPECT_EQ(csv.at(2, "main.y"), 1.0);
}


// The shipped second sample: nobody is lost between the compartments, the
// lockdowns switch on and off again, and the capacity limit is reached.
// ---- Inputs from CSV files ----------------------------------------------------------

TEST(CsvInput, ColumnsByNameGiveTheInputsTheirSeries) {
  rt_test::TempDir dir;
  // Quoted cells, an instance prefix, an empty line, CR LF line ends.
  write_file(dir.file("prices.csv"), "time,\"Oil price\",main.Gas[1],Gas[2]\r\n0,50,1,2\r\n10,\"60\",3,4\r\n\r\n20,90,5,6\r\n");
  // Semicolons and decimal commas, as spreadsheets of many countries write.
  write_file(dir.file("eu.csv"), "\xef\xbb\xbfZeit;Rate;Other\n0;0,5;1\n2;1,5;\n");
  // The CSV files are named without a folder although they lie in the temporary one, so names are
  // looked up beside the model text. A quoted name such as "Oil price" finds the column by its
  // original spelling, and Oil takes the same column through an explicit "column".
  write_file(dir.file("m.tesk"), "timedomain t = 0 to 20 step 5;\n"
                                 "input real \"Oil price\"(t) file \"prices.csv\";\n"
                                 "input real Gas[2](t) file \"prices.csv\";\n"
                                 "input real Oil(t) file \"prices.csv\" column \"Oil price\";\n"
                                 "input real Rate(t) file \"eu.csv\";\n"
                                 "real s(t);\ns = Oil_price + Gas[2] + Oil + Rate;\n");
  std::string err;
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("m.tesk"), "-o", dir.file("m.mdl")}, &err), 0) << err;
  // The column Other is used by no input and must not draw a warning; a data file may hold more
  // than the model needs.
  EXPECT_EQ(err, "");
  ASSERT_EQ(run({teskrun(), dir.file("m.mdl"), "--csv", dir.file("out.csv")}, &err), 0) << err;
  Csv csv = read_csv(dir.file("out.csv"));
  EXPECT_EQ(csv.at(0, "main.Oil_price"), 50);
  EXPECT_EQ(csv.at(1, "main.Oil_price"), 55); // interpolated between the rows
  EXPECT_EQ(csv.at(4, "main.Oil_price"), 90);
  // With step 5, row 2 is t = 10. Gas[1] comes from a header with the prefix main. and Gas[2] from
  // one without it, so both spellings must lead to the same variable.
  EXPECT_EQ(csv.at(2, "main.Gas[1]"), 3);
  EXPECT_EQ(csv.at(2, "main.Gas[2]"), 4);
  // Row 3 is t = 15, halfway between 60 and 90.
  EXPECT_EQ(csv.at(3, "main.Oil"), 75);
  EXPECT_EQ(csv.at(0, "main.Rate"), 0.5);
  EXPECT_EQ(csv.at(4, "main.s"), 90 + 6 + 90 + 1.5); // Rate held after its last row
  EXPECT_EQ(csv.at(2, "main.s"), 60 + 4 + 60 + 1.5);
  // teskrun's own CSV output reads back as input.
  write_file(dir.file("again.tesk"), "timedomain t = 0 to 20 step 5;\ninput real s(t) file \"out.csv\";\n"
                                     "real twice(t);\ntwice = 2 * s;\n");
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("again.tesk"), "-o", dir.file("again.mdl")}, &err), 0) << err;
  ASSERT_EQ(run({teskrun(), dir.file("again.mdl"), "--csv", dir.file("out2.csv")}, &err), 0) << err;
  // The input s finds the output column main.s, and its value at t = 10 is 60 + 4 + 60 + 1.5 =
  // 125.5, so twice must be 251. Equality holds because these numbers survive being written as
  // text and read again.
  EXPECT_EQ(read_csv(dir.file("out2.csv")).at(2, "main.twice"), 2 * (60 + 4 + 60 + 1.5));
}

TEST(CsvInput, BrokenFilesAndColumnsGetTheirMessage) {
  rt_test::TempDir dir;
  write_file(dir.file("p.csv"), "time,Oil price,Gas[1]\n0,50,1\n10,abc,2\n5,1,1\n");
  write_file(dir.file("q.csv"), "time,Oil\n0,1\n10,2\n5,3\n");
  write_file(dir.file("r.csv"), "time,n\n0,1.5\n");
  struct Case {
    const char *decl, *expect;
  } cases[] = {
      {"input real Oil(t) file \"p.csv\" column \"Oil prise\";", "2:39: error: p.csv has no column 'Oil prise'; did you mean 'Oil price'?"},
      {"input real Oil_price(t) file \"p.csv\";", "2:30: error: p.csv line 3: 'abc' in column 'Oil price' is not a number"},
      {"input real Oil(t) file \"q.csv\";", "2:24: error: q.csv line 4: the times must ascend (5 comes after 10)"},
      {"input real Gas[2](t) file \"p.csv\";", "2:27: error: p.csv has no column 'Gas[2]'"},
      {"input real Oil(t) file \"none.csv\";", "2:24: error: cannot read 'none.csv': No such file or directory"},
      {"input real Oil file \"q.csv\";",
       "2:21: error: 'Oil' has no time domain, so a CSV file of times has nothing to give it: declare it 'Oil(t)'"},
      {"input real Oil(t) file \"q.sdf\" column \"Oil\";",
       "2:39: error: 'column' names a column of a CSV file (file \"data.csv\" column \"Oil\")"},
      {"input integer n(t) file \"r.csv\";", "2:25: error: 'n' is integer: its data must be whole numbers"},
  };
  for (const Case &c : cases) {
    std::string text = std::string("timedomain t = 0 to 10;\n") + c.decl + "\nreal x(t);\nx = 1;\n";
    // Given the full path of a text that is never written to disk; the path serves to find the CSV
    // files beside it and to label the messages.
    teskc::Compiled r = teskc::compile_text(dir.file("m.tesk"), text);
    std::string file = dir.file("m.tesk");
    // The declared input is read by no equation, yet no warning about that is expected: the error
    // stands alone.
    EXPECT_EQ(message_lines(r, file), c.expect) << c.decl;
    EXPECT_FALSE(r.ok) << c.decl;
  }
}

} // namespace

// Uses the library that the build has already made from the sample instead of compiling it here,
// so the models of the build tree must be up to date. The names after the CSV file are the
// variables this test reads.
TEST(Samples, EpidemicKeepsEveryoneAndItsLockdownsEnd) {
  rt_test::TempDir dir;
  std::string err;
  ASSERT_EQ(run({teskrun(), build_dir() + "/models/epidemic.mdl", "--csv", dir.file("e.csv"), "main.S", "main.I",
                 "main.R", "main.V", "main.D", "main.Population", "main.RegionsLocked", "main.DaysOverCapacity"},
                &err),
            0)
      << err;
  Csv csv = read_csv(dir.file("e.csv"));
  // Day 0 to day 365 makes 366 rows. It is an ASSERT because the loop and the checks after it
  // index rows up to 365.
  ASSERT_EQ(csv.rows.size(), 366u);
  int most_locked = 0;
  for (int row = 0; row < 366; ++row) {
    for (int r = 1; r <= 4; ++r) {
      std::string k = "[" + std::to_string(r) + "]";
      double sum = csv.at(row, "main.S" + k) + csv.at(row, "main.I" + k) + csv.at(row, "main.R" + k) +
                   csv.at(row, "main.V" + k) + csv.at(row, "main.D" + k);
      // The five compartments of a region must add up to its population on the first day, within
      // 0.01 percent: a sum of 1,000,000 may be off by 100. ASSERT ends the test at the first bad
      // day, where EXPECT could repeat the failure for 366 days and four regions.
      ASSERT_NEAR(sum, csv.at(0, "main.Population" + k), 1e-4 * sum) << "region " << r << " on day " << row;
    }
    most_locked = std::max(most_locked, static_cast<int>(csv.at(row, "main.RegionsLocked")));
  }
  // The highest count over the year must be 4, so on some day all four regions were locked at
  // once; the next check wants none locked on the last day.
  EXPECT_EQ(most_locked, 4);
  EXPECT_EQ(csv.at(365, "main.RegionsLocked"), 0);
  EXPECT_GT(csv.at(365, "main.DaysOverCapacity"), 0);
}
