// The XMILE reader: fixture files of every feature family, each run beside
// a model text written by hand for the same model (every variable of the
// import at every sample), the name rule, and the refusals with the XML
// line they name.
#include "model_client.h"
#include "run_helpers.h"
#include "xmile_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace teskc_test;

namespace {

// The name carries its extension, because callers ask for both the .xmile and the .tesk of a pair.
// The path lies in the source tree, while everything built from it goes to a temporary directory.
std::string fixture(const std::string &name) { return source_dir() + "/model/compiler/tests/xmile/" + name; }

// Builds `model` (XMILE or text) and runs it; the CSV of the run.
Csv build_and_run(const rt_test::TempDir &dir, const std::string &model, const std::string &tag) {
  // The tag names both the library and the CSV, so two calls in one directory need different tags
  // or the second overwrites the first. The checks are EXPECT because gtest's ASSERT macros need a
  // function returning void; after a failed build the code still goes on to read the CSV.
  std::string err;
  std::string mdl = dir.file((tag + ".mdl").c_str()), csv = dir.file((tag + ".csv").c_str());
  EXPECT_EQ(run({teskc_test::teskc(), model, "-o", mdl}, &err), 0) << model << ": " << err;
  EXPECT_EQ(run({teskrun(), mdl, "--csv", csv}, &err), 0) << err;
  return read_csv(csv);
}

// The parameter is the base name of a fixture, without extension.
class Fixtures : public ::testing::TestWithParam<const char *> {};

TEST_P(Fixtures, EveryVariableAtEverySampleIsThatOfTheTextWrittenByHand) {
  rt_test::TempDir dir;
  std::string name = GetParam();
  Csv got = build_and_run(dir, fixture(name + ".xmile"), "xmile");
  Csv want = build_and_run(dir, fixture(name + ".tesk"), "tesk");
  // Rows are paired by index below, so the counts must agree before want is read at a row of got.
  ASSERT_EQ(got.rows.size(), want.rows.size());
  // With a single column or none, the loop below would have next to nothing to compare and would
  // still pass.
  ASSERT_GT(got.columns.size(), 1u);
  for (const std::string &column : got.columns) {
    ASSERT_GE(want.column(column), 0) << "column " << column << " of the import is not in the text";
    for (size_t r = 0; r < got.rows.size(); ++r) {
      double a = got.at(static_cast<int>(r), column), b = want.at(static_cast<int>(r), column);
      // The tolerance is relative above magnitude 1 and absolute below it: a wanted 250 allows
      // 2.5e-4, a wanted 0.01 allows 1e-6.
      ASSERT_NEAR(a, b, 1e-6 * std::max(1.0, std::fabs(b))) << column << " at row " << r;
    }
  }
  // Every variable the text has by hand is in the import (the macro's
  // stocks are hidden states of their calls there).
  if (name != "macros") {
    // The loop above finds columns that only the import has; this one finds those that only the
    // text has.
    for (const std::string &column : want.columns)
      EXPECT_GE(got.column(column), 0) << column;
  }
}

// Each name needs both a .xmile and a .tesk file in the fixture directory.
INSTANTIATE_TEST_SUITE_P(Xmile, Fixtures,
                         ::testing::Values("stocks_flows", "builtins", "graphical", "arrays", "modules", "macros"));

TEST(Xmile, TeacupFollowsTheClosedEulerRecurrence) {
  rt_test::TempDir dir;
  Csv csv = build_and_run(dir, fixture("stocks_flows.xmile"), "xmile");
  const double dt = 0.25; // the reciprocal of 4
  for (size_t r = 0; r < csv.rows.size(); ++r) {
    double t = csv.at(static_cast<int>(r), "time");
    // Each Euler step multiplies the gap to 70 by 1 - 0.25/10 = 0.975, and t / dt is the number of
    // steps. At t = 1, four steps leave 110 * 0.9037 = 99.41, so 169.41 is expected.
    double expect = 70 + 110 * std::pow(1 - dt / 10, t / dt);
    EXPECT_NEAR(csv.at(static_cast<int>(r), "main.Teacup_Temperature"), expect, 1e-4 * expect) << t;
    EXPECT_GE(csv.at(static_cast<int>(r), "main.Water"), 0) << t;
  }
}

TEST(Xmile, NamesBecomeIdentifiers) {
  // Runs of separators become one underscore and those at the ends vanish. The doubled backslash
  // puts a backslash and an n in the name, not a line break, and the pair counts as a separator. A
  // leading digit gains an underscore in front, and the neighbouring non-ASCII letters of one name
  // give a single underscore.
  struct Case {
    const char *name, *id;
  } cases[] = {{"Teacup Temperature", "Teacup_Temperature"},
               {"Characteristic\\nTime", "Characteristic_Time"},
               {"  birth  rate (per year) ", "birth_rate_per_year"},
               {"__a__b__", "a_b"},
               {"2nd stage", "_2nd_stage"},
               {"Größe", "Gr_e"},
               {"input", "input_"},
               {"Model", "Model_"}};
  for (const Case &c : cases)
    EXPECT_EQ(teskc::xmile_identifier(c.name), c.id) << c.name;
}

const char head[] = "<?xml version=\"1.0\"?>\n<xmile version=\"1.0\" xmlns=\"http://docs.oasis-open.org/xmile/ns/XMILE/v1.0\">\n"
                    "<sim_specs><start>0</start><stop>4</stop><dt>1</dt></sim_specs>\n";

TEST(Xmile, RefusalsNameTheLineOfTheElementAndWriteNothing) {
  struct Case {
    const char *what;
    std::string xml;
    const char *message;
  } cases[] = {
      {"malformed XML", std::string(head) + "<model><variables>\n<aux name=\"a\"><eqn>1</eqn>\n</variables></model></xmile>\n",
       "m.xmile:6: error: malformed XML: Opening and ending tag mismatch: aux line 5 and variables\n"},
      {"a converter's ???", std::string(head) + "<model><variables>\n<aux name=\"a\">\n<eqn>?\?\?</eqn></aux>\n</variables></model></xmile>\n",
       "m.xmile:6: error: the equation '?\?\?' is not an expression ('?' at character 1)\n"},
      {"a macro used, not defined",
       std::string(head) + "<model><variables>\n<aux name=\"a\">\n<eqn>Smooth(TIME, 2)</eqn></aux>\n</variables></model></xmile>\n",
       "m.xmile:6: error: 'Smooth' is neither an XMILE built-in nor a macro defined in this file\n"},
      {"an undefined name, with the checker's help",
       std::string(head) + "<model><variables>\n<aux name=\"Rain\"><eqn>TIME</eqn></aux>\n<aux name=\"b\">\n<eqn>Rian * 2</eqn></aux>\n</variables></model></xmile>\n",
       "m.xmile:7: error: undefined name 'Rian'; did you mean 'Rain'?\n    in the model text: b = (Rian * 2);\n"},
      {"two names that become one",
       std::string(head) + "<model><variables>\n<aux name=\"a b\"><eqn>1</eqn></aux>\n<aux name=\"A_B\"><eqn>2</eqn></aux>\n</variables></model></xmile>\n",
       "m.xmile:6: error: 'A_B' is the same name as 'a b' (line 5): both become A_B\n"},
      {"an undefined dimension",
       std::string(head) + "<model><variables>\n<aux name=\"a\"><dimensions>\n<dim name=\"Zone\"/></dimensions><eqn>1</eqn></aux>\n</variables></model></xmile>\n",
       "m.xmile:6: error: dimension 'Zone' is not defined in the file's dimensions\n"},
      {"a conveyor",
       std::string(head) + "<model><variables>\n<stock name=\"belt\"><eqn>1</eqn>\n<conveyor/></stock>\n</variables></model></xmile>\n",
       "m.xmile:6: error: a conveyor stock is not part of XMILE 1.0's core; 'belt' is not read\n"},
      {"a module without its model",
       std::string(head) + "<model><variables>\n<module name=\"Sub\"/>\n</variables></model></xmile>\n",
       "m.xmile:5: error: module 'Sub' names model 'Sub', which the file does not have\n"},
  };
  for (const Case &c : cases) {
    // A new directory for each case, so an output found below can only come from that case.
    rt_test::TempDir dir;
    write_file(dir.file("m.xmile"), c.xml);
    std::string err;
    EXPECT_EQ(run({teskc_test::teskc(), dir.file("m.xmile"), "-o", dir.file("m.mdl")}, &err), 1) << c.what;
    // Skips the 7 characters of "m.xmile" and puts the path given to the compiler in their place,
    // leaving the text from ":6: error:" on as written.
    std::string want = dir.file("m.xmile") + (c.message + 7);
    EXPECT_NE(err.find(want), std::string::npos) << c.what << "\nwant: " << want << "got: " << err;
    EXPECT_FALSE(file_exists(dir.file("m.mdl"))) << c.what;
    // The translation to text must refuse the same input with the same status and leave no output
    // either.
    EXPECT_EQ(run({teskc_test::teskc(), "--to-tesk", dir.file("m.xmile"), "-o", dir.file("m.tesk")}, &err), 1) << c.what;
    EXPECT_FALSE(file_exists(dir.file("m.tesk"))) << c.what;
  }
}

TEST(Xmile, ToTeskWritesATextThatBuildsTheSameModel) {
  rt_test::TempDir dir;
  std::string err;
  ASSERT_EQ(run({teskc_test::teskc(), "--to-tesk", fixture("arrays.xmile"), "-o", dir.file("arrays.tesk")}, &err), 0) << err;
  Csv from_text = build_and_run(dir, dir.file("arrays.tesk"), "text");
  Csv from_xml = build_and_run(dir, fixture("arrays.xmile"), "xml");
  // Columns and rows are compared exactly, with no tolerance, unlike the comparison with the texts
  // written by hand.
  EXPECT_EQ(from_text.columns, from_xml.columns);
  EXPECT_EQ(from_text.rows, from_xml.rows);
  // A model text is no XMILE file.
  EXPECT_EQ(run({teskc_test::teskc(), "--to-tesk", fixture("arrays.tesk")}, &err), 2);
}

TEST(Xmile, VendorExtensionsAreIgnoredWithANote) {
  rt_test::TempDir dir;
  std::string err;
  ASSERT_EQ(run({teskc_test::teskc(), fixture("stocks_flows.xmile"), "-o", dir.file("m.mdl")}, &err), 0) << err;
  EXPECT_NE(err.find("stocks_flows.xmile:7: note: vendor element 'prefs' is ignored"), std::string::npos) << err;
  EXPECT_NE(err.find("stocks_flows.xmile:21: note: vendor element 'summing'"), std::string::npos) << err;
}

} // namespace
