// The tool dialogs in this process on the offscreen platform, driven
// through their controls: the time control's buttons, fields and timer
// ticks, the Model Manager's checked fields and its run into a scenario,
// the Scenario Manager with its browser and Save form.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "binding_hooks.h"
#include "mainwin.h"
#include "model_link.h"
#include "model_items.h"
#include "model_loader.h"
#include "model_manager.h"
#include "notice.h"
#include <string.h>

#include "panelkit.h"
#include "pk_probe.h"
#include "scenario_manager.h"
#include "scenarios.h"
#include "startup.h"
#include "time_control.h"
#include "test_files.h"
#include "test_viewer.h"
#include "tools.h"

namespace fs = std::filesystem;

namespace {

std::vector<double> g_redrawn;  // play times at each time redraw

// The viewer's main window once per process, and the sample model with its
// scenarios copied into a folder of its own.
class Tools : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    tesk_test::start_main_window("tools_tests");
    gui_set_unattended(1, 1);
    folder = tesk_test::make_temp_folder("tools");
    tesk_test::copy_sample_model(folder);
    gui_viewer_hooks()->redraw_time = [] { g_redrawn.push_back(gui_time_control()->now); };
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override
  {
    ASSERT_EQ(gui_load_model((folder + "/trial1.mdl").c_str(), 0), 1) << gui_model_load_error();
    gui_set_play_state(TESK_PLAY_STOPPED);
    gui_set_repeat(0);
    gui_set_play_speed(1);
    g_redrawn.clear();
  }

  static void use_tc(int which, int reason = G_UI_REASON_ACTIVATE) { gui_time_control_use(which, reason); }
  static void type_tc(int which, const char *text)
  {
    G_UI_set_input_string(gui_time_control_object(which), text);
    use_tc(which, G_UI_REASON_VALUE_CHANGED);
  }
  static void type_mm(int which, const char *text)
  {
    G_UI_set_input_string(gui_model_manager_object(which), text);
    gui_model_manager_use(which);
  }
  static std::string field(G_UI_object o) { return G_UI_get_input_string(o); }

  static std::string folder;
};

std::string Tools::folder;

TEST_F(Tools, ModelLoadSetsTheTimeWindowAndTheHooksFollowIt)
{
  const TESK_TIME_CONTROL *tc = gui_time_control();
  EXPECT_EQ(tc->start, 0);
  EXPECT_EQ(tc->stop, 100);
  EXPECT_EQ(tc->now, 0);
  EXPECT_STREQ(tc->format, "%.2f");  // the model starts below 1
  const TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  double lo = -1, hi = -1;
  ASSERT_EQ(h->get_time_range(&lo, &hi), 1);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  h->set_display_time(37, 1);
  EXPECT_EQ(h->get_display_time(), 37);
  EXPECT_EQ(g_redrawn, std::vector<double>{37});
  EXPECT_EQ(field(gui_time_control_object(TESK_TC_TIME_FIELD)), "37.00");
  EXPECT_FLOAT_EQ(G_UI_get_slider_value(gui_time_control_object(TESK_TC_TIME_SLIDER)), 37);
  h->set_display_time(5, 0);  // the dialog follows, the widgets do not redraw
  EXPECT_EQ(g_redrawn.size(), 1u);
  EXPECT_EQ(tc->previous, 37);
}

// Start 1990, stop 2000, step 1, speed 2 (the speed slider at 200): every
// tick moves the play time by 2 and redraws; the end stops, or with repeat
// starts again.
// The picture buttons of the time control say what they do.
TEST_F(Tools, TheTimeControlsPictureButtonsHaveTooltips)
{
  for (int which : {TESK_TC_PLAY, TESK_TC_REVERSE, TESK_TC_BACKWARD, TESK_TC_PAUSE, TESK_TC_PREV,
                    TESK_TC_NEXT, TESK_TC_STOP, TESK_TC_EXTEND})
    EXPECT_GT(strlen(pk_probe_tooltip(gui_time_control_object(which))), 5u) << which;
  EXPECT_STREQ(pk_probe_tooltip(gui_time_control_object(TESK_TC_BACKWARD)), "Play backward");
}

TEST_F(Tools, PlayingAdvancesByStepAtTheSpeedAndRepeats)
{
  gui_time_model_loaded(1990, 2000, 1);
  G_UI_set_slider_value(gui_time_control_object(TESK_TC_SPEED_SLIDER), 200);
  use_tc(TESK_TC_SPEED_SLIDER, G_UI_REASON_VALUE_CHANGED);
  EXPECT_EQ(gui_time_control()->speed, 2);
  EXPECT_EQ(field(gui_time_control_object(TESK_TC_SPEED_FIELD)), "200");
  use_tc(TESK_TC_PLAY);
  EXPECT_STREQ(G_UI_get_object_label(gui_time_control_object(TESK_TC_STATUS)), "Play");
  for (int i = 0; i < 8; i++) gui_play_tick();
  EXPECT_EQ(g_redrawn, (std::vector<double>{1992, 1994, 1996, 1998, 2000}));
  EXPECT_EQ(gui_time_control()->play_state, TESK_PLAY_STOPPED);
  EXPECT_STREQ(G_UI_get_object_label(gui_time_control_object(TESK_TC_STATUS)), "Stop");

  g_redrawn.clear();
  G_UI_set_button_state(gui_time_control_object(TESK_TC_REPEAT), 1);
  use_tc(TESK_TC_REPEAT, G_UI_REASON_VALUE_CHANGED);
  use_tc(TESK_TC_PLAY);
  for (int i = 0; i < 8; i++) gui_play_tick();
  EXPECT_EQ(g_redrawn, (std::vector<double>{1990, 1992, 1994, 1996, 1998, 2000, 1990, 1992}));
  EXPECT_EQ(gui_time_control()->play_state, TESK_PLAY_FORWARD);

  // "<>" turns forward into backward; backward at the start goes on from
  // the stop time with repeat
  g_redrawn.clear();
  use_tc(TESK_TC_REVERSE);
  for (int i = 0; i < 4; i++) gui_play_tick();
  EXPECT_EQ(g_redrawn, (std::vector<double>{1990, 2000, 1998, 1996}));
  EXPECT_EQ(gui_time_control()->play_state, TESK_PLAY_BACKWARD);
  // Pause keeps the time; Play goes on
  use_tc(TESK_TC_PAUSE);
  EXPECT_STREQ(G_UI_get_object_label(gui_time_control_object(TESK_TC_STATUS)), "Pause");
  g_redrawn.clear();
  gui_play_tick();
  EXPECT_TRUE(g_redrawn.empty());
  // backward without repeat stops at the start
  gui_set_repeat(0);
  use_tc(TESK_TC_BACKWARD);
  for (int i = 0; i < 10; i++) gui_play_tick();
  EXPECT_EQ(gui_time_control()->now, 1990);
  EXPECT_EQ(gui_time_control()->play_state, TESK_PLAY_STOPPED);
}

TEST_F(Tools, StepsStopAndTheWindowStayWithinStartAndStop)
{
  gui_time_model_loaded(1990, 2000, 1);
  use_tc(TESK_TC_NEXT);
  use_tc(TESK_TC_NEXT);
  EXPECT_EQ(gui_time_control()->now, 1992);
  use_tc(TESK_TC_PREV);
  EXPECT_EQ(gui_time_control()->now, 1991);
  gui_set_play_time(2000, 1);
  use_tc(TESK_TC_NEXT);  // at the stop time nothing moves
  EXPECT_EQ(gui_time_control()->now, 2000);
  // the macro stop keeps the play time, the dialog's Stop goes to the start
  use_tc(TESK_TC_PLAY);
  gui_set_play_state(TESK_PLAY_STOPPED);
  EXPECT_EQ(gui_time_control()->now, 2000);
  use_tc(TESK_TC_PLAY);
  use_tc(TESK_TC_STOP);
  EXPECT_EQ(gui_time_control()->now, 1990);
  EXPECT_EQ(gui_time_control()->play_state, TESK_PLAY_STOPPED);

  // the dialog keeps stop >= start and start <= stop; the play time follows
  type_tc(TESK_TC_START_FIELD, "1995");
  EXPECT_EQ(gui_time_control()->start, 1995);
  EXPECT_EQ(gui_time_control()->now, 1995);
  type_tc(TESK_TC_STOP_FIELD, "1980");
  EXPECT_EQ(gui_time_control()->stop, 1995);
  type_tc(TESK_TC_STOP_FIELD, "1998");
  type_tc(TESK_TC_START_FIELD, "2010");
  EXPECT_EQ(gui_time_control()->start, 1998);
  // fields refuse what is not a number and show the state again
  type_tc(TESK_TC_TIME_FIELD, "soon");
  EXPECT_EQ(gui_time_control()->now, 1998);
  EXPECT_EQ(field(gui_time_control_object(TESK_TC_TIME_FIELD)), "1998");
  // a negative start or stop (macros) is ignored
  gui_set_start_time(-1);
  gui_set_stop_time(-5);
  EXPECT_EQ(gui_time_control()->start, 1998);
  EXPECT_EQ(gui_time_control()->stop, 1998);
  // the >> button shows the lower panel and grows the dialog
  G_UI_object dialog = gui_time_control_object(TESK_TC_DIALOG);
  int small = G_UI_get_object_height(dialog);
  use_tc(TESK_TC_EXTEND);
  EXPECT_STREQ(G_UI_get_object_label(gui_time_control_object(TESK_TC_EXTEND)), "<<");
  EXPECT_EQ(G_UI_get_object_height(dialog), small + 130);
  use_tc(TESK_TC_EXTEND);
  EXPECT_EQ(G_UI_get_object_height(dialog), small);
}

// Design mode pauses playing; back in use mode Play goes on.
TEST_F(Tools, DesignModePausesPlaying)
{
  use_tc(TESK_TC_PLAY);
  gui_set_mode(TESK_MODE_DESIGN);
  EXPECT_EQ(gui_time_control()->paused, 1);
  EXPECT_STREQ(G_UI_get_object_label(gui_time_control_object(TESK_TC_STATUS)), "Pause");
  gui_set_mode(TESK_MODE_USE);
  use_tc(TESK_TC_PLAY);
  EXPECT_EQ(gui_time_control()->paused, 0);
  gui_play_tick();
  EXPECT_EQ(gui_time_control()->now, 1);
}

// The real timer plays through the window while the event loop runs.
TEST_F(Tools, TheTimerPlaysThroughTheEventLoop)
{
  gui_time_model_loaded(0, 4, 1);
  use_tc(TESK_TC_PLAY);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (gui_time_control()->play_state != TESK_PLAY_STOPPED && std::chrono::steady_clock::now() < until)
    G_UI_next_event();
  EXPECT_EQ(g_redrawn, (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(Tools, ModelManagerFieldsRefuseBadValuesKeepingTheOldSettings)
{
  gui_open_model_manager();
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  struct Case {
    int field;
    const char *text;
    const char *notice;
  } cases[] = {
      {TESK_MM_MIN, "abc", "Error: not a number:\nabc\nThe setting is kept."},
      {TESK_MM_MIN, "", "Error: not a number:\n\nThe setting is kept."},
      {TESK_MM_MAX, "inf", "Error: the value must be a finite number:\ninf\nThe setting is kept."},
      {TESK_MM_STEP, "nan", "Error: the value must be a finite number:\nnan\nThe setting is kept."},
      {TESK_MM_MIN, "101", "Error: minimum value exceeded current\nmaximum value for simulated domain\n"},
      {TESK_MM_MAX, "-1", "Error: maximum value \n\n"},
      {TESK_MM_STEP, "0", "Error: the step must be above 0\n\n"},
      {TESK_MM_SAMPLE, "-2", "Error: the sample interval must be above 0\n\n"},
      {TESK_MM_ERROR, "-0.1", "Error: the relative error must not be negative\n\n"},
  };
  double min = ms.MS_get_domain_min(0), max = ms.MS_get_domain_max(0), step = ms.MS_get_domain_step(0),
         sample = ms.MS_get_domain_sample(0), err = ms.MS_get_domain_relerror(0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    testing::internal::CaptureStdout();
    type_mm(c.field, c.text);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(gui_last_notice(), c.notice);
    EXPECT_EQ(ms.MS_get_domain_min(0), min);
    EXPECT_EQ(ms.MS_get_domain_max(0), max);
    EXPECT_EQ(ms.MS_get_domain_step(0), step);
    EXPECT_EQ(ms.MS_get_domain_sample(0), sample);
    EXPECT_EQ(ms.MS_get_domain_relerror(0), err);
    // the field shows the model's value again
    double shown[] = {0, min, max, step, sample, err};
    char want[64];
    snprintf(want, sizeof want, "%f", shown[c.field]);
    EXPECT_EQ(field(gui_model_manager_object(c.field)), want);
  }
  // a minimum equal to the maximum is accepted, and the time window follows
  type_mm(TESK_MM_MAX, "60");
  EXPECT_EQ(ms.MS_get_domain_max(0), 60);
  EXPECT_EQ(gui_time_control()->stop, 60);
  EXPECT_EQ(field(gui_model_manager_object(TESK_MM_MAX)), "60.000000");
  type_mm(TESK_MM_MIN, "60");
  EXPECT_EQ(ms.MS_get_domain_min(0), 60);
  type_mm(TESK_MM_MIN, "0");
  type_mm(TESK_MM_STEP, "0.5");
  EXPECT_EQ(ms.MS_get_domain_step(0), 0.5);
  // "Runge-Kutta 4" is method 2
  G_UI_set_choice_item(gui_model_manager_object(TESK_MM_METHOD), 2);
  gui_model_manager_use(TESK_MM_METHOD);
  EXPECT_EQ(ms.MS_get_method(), 2);
}

// Run writes into the scenario chosen in the Model Manager; the base
// scenario keeps its results.
TEST_F(Tools, ModelManagerRunsIntoTheChosenScenario)
{
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  ms.MS_run();
  ASSERT_EQ(gui_load_scenario("trial1_high_learning", "high", "", "", "", 5), 1);
  gui_open_model_manager();
  EXPECT_STREQ(G_UI_get_choice_string(gui_model_manager_object(TESK_MM_SCENARIO), 1), "high");  // by its label
  type_mm(TESK_MM_MAX, "50");
  G_UI_set_choice_item(gui_model_manager_object(TESK_MM_SCENARIO), 1);
  gui_model_manager_use(TESK_MM_RUN);
  int var = gui_var_id("main.Supply");
  auto last_time = [&](int dataset) {
    ms.MS_set_dataset(dataset);
    int n = 0;
    double *t = nullptr;
    return ms.MS_get_var_time(var, &n, &t) && n > 0 ? t[n - 1] : -1.0;
  };
  EXPECT_EQ(last_time(1), 50);
  EXPECT_EQ(last_time(0), 100);
}

// Run refuses time settings whose steps miss the end or the sample times,
// naming the nearest that fit; the results stay as they were.
TEST_F(Tools, ModelManagerRunRefusesStepsThatMissTheEnd)
{
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  ms.MS_run();
  gui_open_model_manager();
  type_mm(TESK_MM_STEP, "0.3");
  type_mm(TESK_MM_SAMPLE, "0.3");
  gui_model_manager_use(TESK_MM_RUN);
  EXPECT_STREQ(gui_last_notice(), "Error: the run from 0 to 100 is not a whole number of steps of 0.3:\n"
                                  "end it at 99.9 or 100.2, or take the step 0.25\nThe run is not started.");
  int var = gui_var_id("main.Supply"), n = 0;
  double *t = nullptr;
  ASSERT_TRUE(ms.MS_get_var_time(var, &n, &t));
  EXPECT_EQ(n, 101) << "the last run's results are kept";
}

// -scen at start-up: the template runs from the model's folder into the base
// run's dataset; -scdef names the base run. Each further -scen goes beside
// it into a dataset of its own, as its description names and colours it.
TEST_F(Tools, StartupScenarioGoesIntoTheBaseRunAndFurtherOnesBesideIt)
{
  gui_set_default_scenario("mybase");
  gui_reset_scenarios();
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  ms.MS_set_dataset(0);
  ASSERT_EQ(shell_load_startup_scenario("trial1_low_learning", 0), 1);
  int var = gui_var_id("main.LearnRate");
  int n = 0;
  double *t = nullptr;
  void *v = nullptr;
  ASSERT_EQ(ms.MS_get_var_data(var, &n, &t, &v), 1);
  EXPECT_FLOAT_EQ(*static_cast<float *>(v), 0.1f);
  TESK_SCENARIO s;
  ASSERT_TRUE(gui_get_scenario(0, &s));
  EXPECT_STREQ(s.name, "mybase");
  EXPECT_EQ(gui_scenario_count(), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(shell_load_startup_scenario("nosuch", 0), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(gui_last_notice(), "Failed to load scenario:\nnosuch\nPlease check the name or template");

  ASSERT_EQ(shell_load_startup_scenario("trial1_high_learning", 1), 1);
  ASSERT_EQ(shell_load_startup_scenario("trial1_no_subsidy", 1), 1);
  EXPECT_EQ(gui_state()->current_pane->scenario, 0) << "the pane shows the first";
  testing::internal::CaptureStdout();
  EXPECT_EQ(shell_load_startup_scenario("nosuch", 1), 0);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(gui_scenario_count(), 3);
  struct Beside {
    int entry;
    const char *name, *label;
    int colour;
    float rate;
  } beside[] = {{0, "mybase", "mybase", GUI_BASE_SCENARIO_COLOUR, 0.1f},
                {1, "trial1_high_learning", "High learning rate (30%)", 5, 0.3f},
                {2, "trial1_no_subsidy", "Without subsidy", 7, 0.2f}};
  std::vector<int> datasets;
  for (const Beside &b : beside) {
    ASSERT_TRUE(gui_get_scenario(b.entry, &s));
    EXPECT_STREQ(s.name, b.name);
    EXPECT_STREQ(s.label, b.label);
    EXPECT_EQ(s.colour, b.colour);
    datasets.push_back(s.dataset);
    ms.MS_set_dataset(s.dataset);
    ASSERT_EQ(ms.MS_get_var_data(var, &n, &t, &v), 1);
    EXPECT_FLOAT_EQ(*static_cast<float *>(v), b.rate) << b.name;
  }
  EXPECT_EQ(datasets, (std::vector<int>{0, 1, 2}));
  ms.MS_set_dataset(0);
  gui_set_default_scenario("");
  gui_reset_scenarios();
}

TEST_F(Tools, EquationWindowShowsAVariablesEquations)
{
  EXPECT_EQ(gui_show_equations("main.NetCost"), 1);
  EXPECT_STREQ(gui_equation_text(), "NetCost\t= Cost * (1 + Shock) - EffSubsidy;");
  EXPECT_EQ(gui_show_equations("main.NoSuch"), 0);
  EXPECT_EQ(gui_show_equations("main.LearnRate"), 0);  // an input without equations
  EXPECT_STREQ(gui_equation_text(), "NetCost\t= Cost * (1 + Shock) - EffSubsidy;");
}

TEST_F(Tools, ScenarioManagerLimitsBrowserAndSaveForm)
{
  gui_open_scenario_manager();
  ASSERT_EQ(gui_scenario_manager_shown(), 1);
  G_UI_object list = gui_scenario_manager_object(TESK_SM_LIST);
  // the base run is named as such, in the list and as the current one
  EXPECT_STREQ(G_UI_get_list_string(list, 0), "Base run");
  EXPECT_STREQ(G_UI_get_object_label(gui_scenario_manager_object(TESK_SM_CURRENT)), "Base run");
  // with one scenario nothing is unloaded
  testing::internal::CaptureStdout();
  gui_scenario_manager_use(TESK_SM_UNLOAD);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(gui_last_notice(),
               "It is not possible to unload\nthe last scenario loaded in memory.\nYou need at least one scenario.");
  EXPECT_EQ(gui_scenario_count(), 1);

  // the browser lists the shipped descriptions; Ok without a choice keeps it open
  ASSERT_EQ(gui_fill_scenario_browser(""), 1);
  G_UI_object rows = gui_scenario_manager_object(TESK_SB_LIST);
  EXPECT_STREQ(G_UI_get_list_string(rows, 1), "High learning rate (30%)");
  testing::internal::CaptureStdout();
  gui_scenario_manager_use(TESK_SB_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(gui_last_notice(), "You did not select a scenario.\nPlease use the scenario browser\nand select a scenario.");
  EXPECT_EQ(gui_scenario_browser_accepted(), 0);
  int row = 3;
  G_UI_set_list_items(rows, 1, &row);
  gui_scenario_manager_use(TESK_SB_LIST);
  EXPECT_EQ(field(gui_scenario_manager_object(TESK_SB_FIELD)), "Without subsidy");
  gui_scenario_manager_use(TESK_SB_OK);
  EXPECT_EQ(gui_scenario_browser_accepted(), 1);
  EXPECT_EQ(gui_scenario_browser_row(), 3);

  // nine more scenarios fill the table: Load... refuses before the browser
  // (one is shown, not loaded, a second time: the others are copies)
  ASSERT_EQ(gui_load_described_scenario("trial1_no_subsidy"), 1);
  for (int i = 2; i < GUI_MAX_SCENARIOS; i++) {
    const std::string name = "no_subsidy_" + std::to_string(i);
    for (const char *part : {".scn", "_out.scn"})
      fs::copy_file(folder + "/trial1_no_subsidy" + part, folder + "/" + name + part,
                    fs::copy_options::overwrite_existing);
    ASSERT_EQ(gui_load_scenario(name.c_str(), "Without subsidy", "", "", "", 3), 1);
  }
  ASSERT_EQ(gui_load_described_scenario("trial1_no_subsidy"), 1);
  EXPECT_EQ(gui_scenario_count(), GUI_MAX_SCENARIOS);
  EXPECT_EQ(G_UI_get_list_string(list, 9) != nullptr, true);
  EXPECT_STREQ(G_UI_get_list_string(list, 1), "Without subsidy");  // labels, not file names
  testing::internal::CaptureStdout();
  gui_scenario_manager_use(TESK_SM_LOAD);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(gui_last_notice(),
               "The maximum number of scenarios is\nalready loaded. Please unload a dataset\nfrom the list and resume loading.");

  // unloading the selected one (asked, answered yes)
  row = 2;
  G_UI_set_list_items(list, 1, &row);
  testing::internal::CaptureStdout();
  gui_scenario_manager_use(TESK_SM_UNLOAD);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui_scenario_count(), 9);

  // Save... fills the form from the selected scenario
  row = 1;
  G_UI_set_list_items(list, 1, &row);
  gui_scenario_manager_use(TESK_SM_LIST);
  EXPECT_STREQ(G_UI_get_object_label(gui_scenario_manager_object(TESK_SM_CURRENT)), "Without subsidy");
  gui_scenario_manager_use(TESK_SM_SAVE);
  EXPECT_EQ(field(gui_scenario_manager_object(TESK_SS_NAME)), "New_name_here");
  EXPECT_EQ(field(gui_scenario_manager_object(TESK_SS_LABEL)), "Based on trial1_no_subsidy");
  EXPECT_EQ(field(gui_scenario_manager_object(TESK_SS_DATE)), "  /  /    ");
  EXPECT_EQ(field(gui_scenario_manager_object(TESK_SS_HELP)), "trial1_no_subsidy.htm");
  G_UI_set_input_string(gui_scenario_manager_object(TESK_SS_LABEL), "");
  testing::internal::CaptureStdout();
  gui_scenario_manager_use(TESK_SS_LABEL);
  G_UI_set_input_string(gui_scenario_manager_object(TESK_SS_NAME), "");
  gui_scenario_manager_use(TESK_SS_SAVE);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(field(gui_scenario_manager_object(TESK_SS_LABEL)), "Type a label here");
  EXPECT_STREQ(gui_last_notice(), "Name for scenario is empty\nPlease type a valid name");
  G_UI_set_input_string(gui_scenario_manager_object(TESK_SS_NAME), "copy_of_no_subsidy");
  G_UI_set_input_string(gui_scenario_manager_object(TESK_SS_LABEL), "A copy");
  gui_scenario_manager_use(TESK_SS_SAVE);
  std::vector<TESK_SCENARIO_DESCRIPTION> all;
  ASSERT_EQ(gui_read_scenario_descriptions(gui_scenario_description_file(), &all), 1);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[4].name, "copy_of_no_subsidy");
  EXPECT_EQ(all[4].label, "A copy");
  EXPECT_TRUE(fs::exists(folder + "/copy_of_no_subsidy.scn"));
  EXPECT_STREQ(G_UI_get_list_string(list, 1), "A copy");  // the saved one, by its label

  gui_scenario_manager_use(TESK_SM_DISMISS);
  EXPECT_EQ(gui_scenario_manager_shown(), 0);
  // a closed manager's list is not refreshed
  ASSERT_EQ(gui_load_described_scenario("trial1_base"), 1);
  EXPECT_EQ(gui_scenario_count(), 10);
  EXPECT_EQ(G_UI_get_list_string(list, 9), nullptr);
}

}  // namespace
