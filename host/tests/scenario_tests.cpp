// Scenarios side by side on the sample model: the shipped scenarios load
// through the template into datasets of their own, the table keeps its
// order through unloads, the limit and failed loads change nothing, and a
// saved scenario's description reads back beside the old ones.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding_fixtures.h"
#include "model_items.h"
#include "model_loader.h"
#include "scenarios.h"
#include "test_nodes.h"

using binding_test::HookLog;
using binding_test::TempDir;
namespace fs = std::filesystem;

namespace {

const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

const char *const kShipped[] = {"trial1_base", "trial1_high_learning", "trial1_low_learning",
                                "trial1_no_subsidy"};

// The pane the hooks show: its dataset, and the replacements asked for.
int g_pane = 0;
std::vector<std::pair<int, int>> g_replaced;

// The sample model with its template and shipped scenarios, copied into a
// fresh folder so that saving writes nowhere else.
class Scenarios : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path models = fs::path(binding_test::build_dir()) / "models";
    for (const auto &f : fs::directory_iterator(models)) {
      std::string n = f.path().filename().string();
      if (n.rfind("trial1", 0) == 0) fs::copy_file(f.path(), fs::path(dir.path()) / n);
    }
    binding_test::install_hook_log(&log);
    TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
    h->pane_dataset = [] { return g_pane; };
    h->show_pane_dataset = [](int d) { g_pane = d; };
    h->replace_pane_dataset = [](int from, int to) {
      g_replaced.emplace_back(from, to);
      if (g_pane == from) g_pane = to;
    };
    g_pane = 0;
    g_replaced.clear();
    ASSERT_EQ(gui_load_model(model().c_str(), 0), 1) << gui_model_load_error();
    gui_reset_scenarios();
    log.errors.clear();
  }
  void TearDown() override {
    gui_unload_model();
    gui_set_viewer_hooks(nullptr);
  }

  std::string model() const { return dir.file("trial1.mdl"); }

  // Value of a scalar variable at time t in a dataset.
  double value(const char *name, int dataset, double t = 0) {
    int var = gui_var_id(name);
    EXPECT_GE(var, 0) << name;
    ms().MS_set_dataset(dataset);
    int ntime = 0;
    double *times = nullptr;
    void *values = nullptr;
    if (!ms().MS_get_var_data(var, &ntime, &times, &values) || ntime < 1) return NAN;
    int i = 0;
    while (i + 1 < ntime && times[i] < t) ++i;
    return gui_element_value(values, ms().MS_get_var_type(var), i);
  }

  // A shipped scenario's files under another name, beside the model.
  void copy_scenario(const std::string &from, const std::string &to) {
    for (const char *part : {".scn", "_out.scn"})
      fs::copy_file(dir.file(from + part), dir.file(to + part), fs::copy_options::overwrite_existing);
  }

  std::vector<std::string> names() {
    std::vector<std::string> out;
    TESK_SCENARIO s;
    for (int i = 0; gui_get_scenario(i, &s); ++i) out.push_back(std::string(s.name) + "@" + std::to_string(s.dataset));
    return out;
  }

  TempDir dir;
  HookLog log;
};

TEST_F(Scenarios, ShippedScenariosLoadSideBySideFromAnotherFolder) {
  // The tests run outside the model's folder: the template finds the
  // scenario files beside the model all the same.
  ASSERT_NE(fs::current_path(), fs::path(dir.path()));
  std::vector<TESK_SCENARIO_DESCRIPTION> list;
  ASSERT_EQ(gui_read_scenario_descriptions(gui_scenario_description_file(), &list), 1);
  ASSERT_EQ(list.size(), 4u);
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(list[i].name);
    EXPECT_EQ(list[i].name, kShipped[i]);
    ASSERT_EQ(gui_load_described_scenario(list[i].name.c_str()), 1) << testing::PrintToString(log.errors);
    TESK_SCENARIO s;
    ASSERT_TRUE(gui_get_scenario(static_cast<int>(i) + 1, &s));
    EXPECT_EQ(s.dataset, static_cast<int>(i) + 1);
    EXPECT_EQ(s.label, list[i].label);
    EXPECT_EQ(s.colour, list[i].colour);
    EXPECT_EQ(g_pane, s.dataset);  // the pane shows the new scenario
    EXPECT_EQ(ms().MS_get_dataset(), s.dataset);
  }
  EXPECT_EQ(gui_scenario_count(), 5);
  // Inputs and results are the scenarios' own, without a run.
  EXPECT_FLOAT_EQ(value("main.LearnRate", 2), 0.3f);
  EXPECT_FLOAT_EQ(value("main.LearnRate", 3), 0.1f);
  EXPECT_EQ(value("main.SubsidyOn", 4), 0);
  EXPECT_EQ(value("main.SubsidyOn", 1), 1);
  double high = value("main.NetCost", 2, 60), low = value("main.NetCost", 3, 60);
  EXPECT_LT(high, low);  // faster learning, cheaper renewables
  EXPECT_GT(value("main.NetCost", 4, 20), value("main.NetCost", 1, 20));  // no subsidy, dearer
  EXPECT_TRUE(log.errors.empty());
  // A name in another letter case is not a described one.
  EXPECT_EQ(gui_load_described_scenario("TRIAL1_BASE"), 0);
  EXPECT_EQ(gui_scenario_count(), 5);
}

TEST_F(Scenarios, UnloadMovesLaterEntriesDownAndFreesTheDataset) {
  for (int i = 0; i < 4; ++i) ASSERT_EQ(gui_load_scenario(kShipped[i], kShipped[i], "", "", "", 3), 1);
  ASSERT_EQ(g_pane, 4);
  g_pane = 2;
  gui_unload_scenario(2);
  EXPECT_EQ(names(), (std::vector<std::string>{"@0", "trial1_base@1", "trial1_low_learning@3",
                                               "trial1_no_subsidy@4"}));
  EXPECT_EQ(g_replaced, (std::vector<std::pair<int, int>>{{2, 0}}));
  EXPECT_EQ(g_pane, 0);
  EXPECT_EQ(ms().MS_get_dataset(), 2);  // the freed dataset is left current
  EXPECT_EQ(gui_free_dataslot(), 2);
  // The next scenario takes the freed dataset, with its own data (a copy
  // of a scenario loaded already, under a name of its own).
  copy_scenario("trial1_low_learning", "trial1_low_again");
  ASSERT_EQ(gui_load_scenario("trial1_low_again", "again", "", "", "", 3), 1);
  EXPECT_EQ(gui_scenario_dataset(4), 2);
  EXPECT_FLOAT_EQ(value("main.LearnRate", 2), 0.1f);
  EXPECT_EQ(gui_dataset_scenario(2), 4);

  // The scenario dimension of a pane: one element per scenario, its own selected.
  std::vector<TESK_SCENARIO_ELEMENT> dim = gui_scenario_dimension(2);
  ASSERT_EQ(dim.size(), 5u);
  EXPECT_EQ(dim[4].label, "again");
  EXPECT_EQ(dim[4].dataset, 2);
  EXPECT_EQ(dim[4].selected + dim[0].selected + dim[1].selected, 1);
  EXPECT_EQ(dim[0].colour, GUI_BASE_SCENARIO_COLOUR);
  EXPECT_EQ(gui_scenario_dimension_name("Main"), "Scenario_Main");

  gui_unload_scenarios();
  EXPECT_EQ(gui_scenario_count(), 0);
  EXPECT_EQ(gui_dataset_scenario(0), -1);
}

TEST_F(Scenarios, TheEleventhScenarioAndFailedLoadsChangeNothing) {
  for (int i = 1; i < GUI_MAX_SCENARIOS; ++i) {
    const std::string name = "s" + std::to_string(i);
    copy_scenario(kShipped[i % 4], name);
    ASSERT_EQ(gui_load_scenario(name.c_str(), "s", "", "", "", 3), 1) << i;
  }
  std::vector<std::string> before = names();
  int current = ms().MS_get_dataset();
  EXPECT_EQ(gui_load_scenario("trial1_base", "one too many", "", "", "", 3), 0);
  EXPECT_EQ(log.errors, (std::vector<std::string>{"Cannot load scenario. The maximum number | of loaded scenarios "
                                                  "is reached. | Please unload another scenario."}));
  EXPECT_EQ(names(), before);
  EXPECT_EQ(ms().MS_get_dataset(), current);

  gui_unload_scenario(9);
  gui_unload_scenario(8);
  log.errors.clear();
  current = ms().MS_get_dataset();
  before = names();
  EXPECT_EQ(gui_load_scenario("no_such_scenario", "x", "", "", "", 3), 0);
  EXPECT_EQ(log.errors, (std::vector<std::string>{"Failed to load scenario: | no_such_scenario | Please check the "
                                                  "name or template"}));
  EXPECT_EQ(names(), before);
  EXPECT_EQ(ms().MS_get_dataset(), current);

  log.errors.clear();
  EXPECT_EQ(gui_load_scenario("", "x", "", "", "", 3), 0);
  EXPECT_EQ(log.errors, (std::vector<std::string>{"Can not load scenario with empty | name. Please enter a unique "
                                                  "name | in the scenario manager."}));
  EXPECT_EQ(gui_scenario_dataset(10), -1);
  EXPECT_EQ(gui_dataset_scenario(-1), -1);
  EXPECT_EQ(log.problems, (std::vector<std::string>{"Error: Finding Dataset for Scenario 10\nIndex out of bounds.\n",
                                                    "Error finding scenario for dataset -1\nIndex out of bounds\n"}));
}

// A scenario loaded twice is shown again, not listed twice; an input its
// files hold no values of (the land zones) keeps the base run's values,
// and a message names it.
TEST_F(Scenarios, LoadingTwiceShowsTheEntryAndMissingInputsKeepTheBaseValues) {
  // The zones are no part of the scenario's files: the base run's are
  // copied.
  ASSERT_EQ(gui_run_model(), 1);
  const int zone = gui_var_id("main.Zone");
  ASSERT_GE(zone, 0);
  ms().MS_set_dataset(0);
  int n0 = 0;
  double *t0 = nullptr;
  void *v0 = nullptr;
  ASSERT_EQ(ms().MS_get_var_data(zone, &n0, &t0, &v0), 1);
  const double first_zone = gui_element_value(v0, ms().MS_get_var_type(zone), 17);
  ASSERT_EQ(gui_load_scenario(kShipped[1], "high", "", "", "", 3), 1);
  const int dataset = gui_scenario_dataset(1);
    ms().MS_set_dataset(dataset);
  ASSERT_EQ(ms().MS_get_var_data(zone, &n0, &t0, &v0), 1);
  EXPECT_EQ(gui_element_value(v0, ms().MS_get_var_type(zone), 17), first_zone);
  const int count = gui_scenario_count();
  g_pane = 0;
  ASSERT_EQ(gui_load_scenario(kShipped[1], "high again", "", "", "", 3), 1);
  EXPECT_EQ(gui_scenario_count(), count);
  EXPECT_EQ(g_pane, dataset);
  EXPECT_EQ(gui_find_scenario(kShipped[1]), 1);
  bool named = false;
  for (const std::string &p : log.problems)
    named |= p.rfind("Scenario trial1_high_learning has no values of ", 0) == 0 && p.find("main.Zone") != std::string::npos;
  EXPECT_TRUE(named);
}

// Loading a model, the same one again, another one or one that fails,
// and the exit unload the scenarios of the model that held them: the
// table ends with the base run (none after a failure or the exit), and a
// pane that showed a scenario shows the base run, not an emptied dataset.
TEST_F(Scenarios, ModelLoadsAndTheExitUnloadEveryScenario) {
  gui_viewer_hooks()->reset_scenarios = gui_reset_scenarios;  // as the shell has it
  const std::string decay = binding_test::build_dir() + "/testmodels/sweep/sweep_decay.mdl";
  const struct {
    const char *what;
    std::string path;  // empty: the exit's unload
    int loaded;
    std::vector<std::string> after;
  } cases[] = {
      {"same model", model(), 1, {"@0"}},
      {"another model", decay, 1, {"@0"}},
      {"failed load", dir.file("missing.mdl"), 0, {}},
      {"exit", "", 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(gui_load_model(model().c_str(), 0), 1) << gui_model_load_error();
    ASSERT_EQ(gui_load_scenario(kShipped[1], "high", "", "", "", 4), 1);
    ASSERT_EQ(gui_load_scenario(kShipped[2], "low", "", "", "", 5), 1);
    ASSERT_EQ(g_pane, 2);
    g_replaced.clear();
    if (c.path.empty())
      EXPECT_EQ(gui_unload_model(), 1);
    else
      EXPECT_EQ(gui_load_model(c.path.c_str(), c.path == model()), c.loaded) << gui_model_load_error();
    EXPECT_EQ(gui_model_loaded(), c.loaded);
    EXPECT_EQ(names(), c.after);
    EXPECT_EQ(g_replaced, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
    EXPECT_EQ(g_pane, 0);
    if (c.loaded) {
      EXPECT_EQ(gui_free_dataslot(), 1);
    }
  }
}

TEST_F(Scenarios, SavedScenarioReadsBackBesideTheOldDescriptions) {
  std::string msd = gui_scenario_description_file();
  std::string old_text = binding_test::read_text(msd);
  ASSERT_EQ(gui_load_described_scenario("trial1_high_learning"), 1);
  ASSERT_EQ(gui_save_scenario(1, "mine", "My \"own\" one", "mine.htm", 9), 1);
  TESK_SCENARIO_DESCRIPTION d;
  d.name = "mine";
  d.based = "trial1_high_learning";
  d.label = "My \"own\" one";
  d.author = "me";
  d.date = "18/12/2026";
  d.helpdoc = "mine.htm";
  d.colour = 9;
  ASSERT_EQ(gui_append_scenario_description(msd.c_str(), d), 1);
  EXPECT_TRUE(fs::exists(dir.file("mine.scn")));
  std::string text = binding_test::read_text(msd);
  EXPECT_EQ(text.substr(0, old_text.size()), old_text);
  EXPECT_EQ(text.substr(old_text.size()),
            "SCENARIO\nNAME \"mine\"\nBASED \"trial1_high_learning\"\nLABEL \"My 'own' one\"\n"
            "AUTHOR \"me\"\nDATE \"18/12/2026\"\nHELPDOC \"mine.htm\"\nCOLOR 9\n");

  gui_unload_scenarios();
  gui_reset_scenarios();
  ASSERT_EQ(gui_load_described_scenario("mine"), 1);
  TESK_SCENARIO s;
  ASSERT_TRUE(gui_get_scenario(1, &s));
  EXPECT_STREQ(s.label, "My 'own' one");
  EXPECT_STREQ(s.author, "me");
  EXPECT_EQ(s.colour, 9);
  EXPECT_FLOAT_EQ(value("main.LearnRate", s.dataset), 0.3f);
}

TEST_F(Scenarios, AFailedAppendKeepsTheDescriptionFile) {
  std::string msd = gui_scenario_description_file();
  std::string old_text = binding_test::read_text(msd);
  TESK_SCENARIO_DESCRIPTION d;
  d.name = "x";
  // A folder that cannot take the temporary file (root ignores rights, so
  // the folder is made unwritable by standing where a file must go).
  std::string blocked = dir.file("sub/none.msd");
  ASSERT_TRUE(binding_test::write_text(dir.file("sub"), "a file, not a folder"));
  EXPECT_EQ(gui_append_scenario_description(blocked.c_str(), d), 0);
  // A description file that cannot be read is never replaced.
  fs::create_directory(dir.file("folder.msd"));
  EXPECT_EQ(gui_append_scenario_description(dir.file("folder.msd").c_str(), d), 0);
  EXPECT_TRUE(fs::is_directory(dir.file("folder.msd")));
  EXPECT_EQ(log.errors.size(), 2u);
  EXPECT_EQ(log.errors[0], "Unable to open scenario description file | Please check the permission rights.");
  EXPECT_EQ(binding_test::read_text(msd), old_text);
}

// Description files, well and badly formed: what is read, or the error
// with its line.
TEST(ScenarioDescriptions, ReadTable) {
  struct Case {
    const char *text;
    std::vector<std::string> expected;  // "name|label|colour" per description
    const char *error;                  // the error line, or null
  };
  const Case cases[] = {
      {"", {}, nullptr},
      {"# comment\n\nSCENARIO\nNAME \"a\"\nLABEL \"A\"\nCOLOR 5\n", {"a|A|5"}, nullptr},
      // Windows line ends, unquoted values, other keywords, the value up to
      // the next quote
      {"SCENARIO\r\nNAME b\r\nLABEL \"B \"x\r\nOTHER 1\r\nCOLOR 6\r\n", {"b|B |6"}, nullptr},
      // the last one cut short keeps colour 3
      {"SCENARIO\nNAME a\nCOLOR 1\nSCENARIO\nNAME c\nLABEL C", {"a||1", "c|C|3"}, nullptr},
      {"SCENARIO\nNAME a\nSCENARIO\nNAME b\nCOLOR 2\n", {}, "line 3: Missing AUTHOR"},
      {"SCENARIO\nNAME a\nCOLOR red\n", {}, "line 3: COLOR needs a colour index from 0 to 255"},
      {"SCENARIO\nNAME a\nCOLOR 4x\n", {}, "line 3: COLOR needs a colour index from 0 to 255"},
      {"SCENARIO\nNAME x\n\x01LABEL skipped\n LABEL skipped too\nCOLOR 1\n", {"x||1"}, nullptr},
  };
  TempDir dir;
  std::string file = dir.file("t.msd");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(binding_test::write_text(file, c.text));
    std::vector<TESK_SCENARIO_DESCRIPTION> list = {TESK_SCENARIO_DESCRIPTION{}};
    std::string error;
    int ok = gui_read_scenario_descriptions(file.c_str(), &list, &error);
    std::vector<std::string> got;
    for (const auto &d : list) got.push_back(d.name + "|" + d.label + "|" + std::to_string(d.colour));
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(ok, c.error ? 0 : 1);
    if (c.error) {
      EXPECT_EQ(error, "Syntax error in scenario file: " + file + ", " + c.error);
    }
  }
  std::string long_line = "SCENARIO\nNAME " + std::string(2000, 'n') + "\nCOLOR 1\n";
  ASSERT_TRUE(binding_test::write_text(file, long_line));
  std::vector<TESK_SCENARIO_DESCRIPTION> list;
  std::string error;
  EXPECT_EQ(gui_read_scenario_descriptions(file.c_str(), &list, &error), 0);
  EXPECT_NE(error.find("line 2: Line longer than 1024 characters"), std::string::npos);
  EXPECT_EQ(gui_read_scenario_descriptions(dir.file("none.msd").c_str(), &list), 1);
  EXPECT_TRUE(list.empty());
}

// What the writer writes, the reader reads back.
TEST(ScenarioDescriptions, FormatReadsBack) {
  TESK_SCENARIO_DESCRIPTION d;
  d.name = "n";
  d.based = "b";
  d.label = "two\nlines \"quoted\"";
  d.colour = 17;
  TempDir dir;
  std::string file = dir.file("r.msd");
  ASSERT_TRUE(binding_test::write_text(file, gui_format_scenario_description(d) + gui_format_scenario_description(d)));
  std::vector<TESK_SCENARIO_DESCRIPTION> list;
  ASSERT_EQ(gui_read_scenario_descriptions(file.c_str(), &list), 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].label, "two lines 'quoted'");
  EXPECT_EQ(list[1].colour, 17);
  EXPECT_EQ(list[1].based, "");  // written, not read back
}

}  // namespace
