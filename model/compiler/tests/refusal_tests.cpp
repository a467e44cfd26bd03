// Texts teskc refuses because the model they describe would give its
// users a wrong answer without a word: names that the model's clients,
// which match names ignoring letter case, would take for one; elements
// two equations assign.
#include "compile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Refusal {
  const char *text;
  std::string expect; // "LINE:COLUMN: error: message" in full
};

void expect_refused(const Refusal &c) {
  teskc::Compiled r = teskc::compile_text("m.tesk", c.text);
  EXPECT_FALSE(r.ok) << c.text;
  EXPECT_NE(r.diagnostics.find(std::string("m.tesk:") + c.expect + "\n"), std::string::npos)
      << "text:\n" << c.text << "diagnostics:\n" << r.diagnostics;
  EXPECT_EQ(r.errors, 1) << "one message for one fault:\n" << r.diagnostics;
}

const char clash[] = " only in letter case; names are matched ignoring case, so give it another name";

TEST(Refusals, NamesOfOneScopeThatDifferOnlyInCase) {
  const std::string c = clash;
  const std::vector<Refusal> cases = {
      {"input real Supply = 1;\nreal supply;\nsupply = Supply * 2;\n",
       "2:6: error: 'supply' differs from 'Supply' (m.tesk:1:12)" + c},
      {"const NA = 2;\nreal na;\nna = NA;\n", "2:6: error: 'na' differs from 'NA' (m.tesk:1:7)" + c},
      {"const NA = 2;\nconst Na = 3;\n", "2:7: error: 'Na' differs from 'NA' (m.tesk:1:7)" + c},
      {"dim Reg = 3;\ntype reg = real 0 to 1;\n", "2:6: error: 'reg' differs from 'Reg' (m.tesk:1:5)" + c},
      {"module A econ;\ninput real r = 1;\nmodule B Econ;\ninput real q = 1;\n",
       "3:8: error: 'Econ' differs from 'econ' (m.tesk:1:8)" + c},
  };
  for (const Refusal &r : cases)
    expect_refused(r);
  // Names of different module instances may differ in case: their full
  // names differ by the instance.
  teskc::Compiled ok = teskc::compile_text("m.tesk", "module A econ;\ninput real Rate = 1;\n"
                                                     "module B bank;\ninput real rate = 2;\n");
  EXPECT_TRUE(ok.ok) << ok.diagnostics;
}

TEST(Refusals, ElementsThatTwoEquationsAssign) {
  const std::vector<Refusal> cases = {
      {"real x[3];\nx[k] = k, k = 1 to 3;\nx[2] = 20;\n",
       "3:1: error: 'x' already has an equation for this element: x[2] is also assigned by "
       "'x[k] = k, k = 1 to 3;' (m.tesk:2:1)"},
      {"real x[4];\nx[2] = 20;\nx[k] = k, k = 2 to 4;\n",
       "3:1: error: 'x' already has an equation for this element: x[2] is also assigned by 'x[2] = 20;' (m.tesk:2:1)"},
      {"real x[4];\nx[k] = k, k = 1 to 2;\nx[k] = -k, k = 2 to 4;\n",
       "3:1: error: 'x' already has an equation for this element: x[2] is also assigned by "
       "'x[k] = k, k = 1 to 2;' (m.tesk:2:1)"},
      {"real y[2, 3];\ny[i, 2] = i, i = 1 to 2;\ny[2, j] = j, j = 1 to 3;\n",
       "3:1: error: 'y' already has an equation for this element: y[2, 2] is also assigned by "
       "'y[i, 2] = i, i = 1 to 2;' (m.tesk:2:1)"},
      {"real x[3];\nx = 1;\nx[3] = 2;\n",
       "3:1: error: 'x' already has an equation for this element: x[3] is also assigned by 'x = 1;' (m.tesk:2:1)"},
      {"real x[3];\nx[1] = 2;\nx = 1;\n",
       "3:1: error: 'x' already has an equation for this element: x[1] is also assigned by 'x[1] = 2;' (m.tesk:2:1)"},
      {"real a;\na = 1;\na = 2;\n", "3:1: error: 'a' already has an equation for this element: 'a = 1;' (m.tesk:2:1)"},
  };
  for (const Refusal &r : cases)
    expect_refused(r);
  // Equations side by side that share no element stand.
  teskc::Compiled ok = teskc::compile_text("m.tesk", "real y[2, 3];\ny[i, 2] = i, i = 1 to 2;\n"
                                                     "y[i, j] = 0, i = 1 to 2, j = 3 to 3;\ny[1, 1] = 5;\n");
  EXPECT_TRUE(ok.ok) << ok.diagnostics;
}

// Time settings whose steps miss the end or the sample times would store
// results under times they were not computed at.
TEST(Refusals, TimeSettingsWhoseStepsMissTheEndOrTheSamples) {
  const std::vector<Refusal> cases = {
      {"timedomain t = 0 to 10 step 0.25 sample 0.3;\nreal a(t);\na = t;\n",
       "1:41: error: the sample interval 0.3 is not a whole number of steps of 0.25: sample every 0.25 or 0.5"},
      {"timedomain t = 0 to 10 sample 2.5;\nreal a(t);\na = t;\n",
       "1:31: error: the sample interval 2.5 is not a whole number of steps of 1: sample every 2 or 3, or take the "
       "step 0.5"},
      {"timedomain t = 0 to 2 step 0.3;\nreal a(t);\na = t;\n",
       "1:28: error: the run from 0 to 2 is not a whole number of steps of 0.3: end it at 1.8 or 2.1, or take the "
       "step 0.25"},
      {"timedomain t = 0 to 10.5;\nreal a(t);\na = t;\n",
       "1:21: error: the run from 0 to 10.5 is not a whole number of steps of 1: end it at 10 or 11, or take the "
       "step 0.875"},
  };
  for (const Refusal &r : cases)
    expect_refused(r);
}

// Reads of an array by its own equations that need an element not yet
// computed are an algebraic loop still.
TEST(Refusals, RecurrencesThatReadElementsComputedLater) {
  const std::string loop = "2:1: error: algebraic loop: c -> c (use LAST to read its previous value)";
  const std::vector<Refusal> cases = {
      {"real c[3];\nc[k] = c[k + 1] + 1, k = 1 to 2;\nc[3] = 1;\n", loop},
      {"real c[3];\nc[k] = c[k] + 1, k = 1 to 3;\n", loop},
      {"real c[3];\nc[k] = c[4 - k], k = 1 to 3;\n", loop},
      {"real c[3];\nc[k] = LSUM(j = 1 to 3, c[j]), k = 1 to 3;\n", loop},
      {"input real a[3] = 1;\nreal c[3];\nc[k] = c[a[k]], k = 1 to 3;\n",
       "3:1: error: algebraic loop: c -> c (use LAST to read its previous value)"},
  };
  for (const Refusal &r : cases)
    expect_refused(r);
}

} // namespace
