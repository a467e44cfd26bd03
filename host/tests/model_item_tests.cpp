// Model items on the sample model: loading with what depends on it, runs
// with the progress handler, reading widget data, edits written back and
// resets, lookups.
#include <malloc.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding_fixtures.h"
#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"
#include "test_nodes.h"

using binding_test::HookLog;

namespace {

std::string trial1() { return binding_test::build_dir() + "/models/trial1.mdl"; }

// Looked up on every call rather than kept, so a test that reloads the model goes through the
// slots the loader reports now.
const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

// Gives each test a freshly loaded sample model and an empty call log of its own. Nothing has been
// run yet: a test that reads results calls gui_run_model first, while inputs can be read at once.
class ModelItems : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks go in before the load because loading calls them, for menus, title and views.
    binding_test::install_hook_log(&log);
    binding_test::install_node_access();
    ASSERT_EQ(gui_load_model(trial1().c_str(), 0), 1) << gui_model_load_error();
    // Drops the calls made by this first load, so that a test compares only what it causes itself.
    log.calls.clear();
  }
  void TearDown() override {
    // Unloading still calls hooks, such as set_model_menus(0), so it comes before they are
    // removed. They must not stay installed after the test either: they were given the address of
    // `log`, which dies with the fixture.
    gui_unload_model();
    gui_set_viewer_hooks(nullptr);
    gui_set_node_access(nullptr);
  }

  // Fails the test on an unknown name but still returns the negative id, since an ASSERT_ macro
  // cannot be used in a function that returns a value.
  int var(const char *name) {
    int v = gui_var_id(name);
    EXPECT_GE(v, 0) << name;
    return v;
  }

  // Value of element `e` at time t, read through a widget.
  double value_at(const char *name, double t, int e = 0) {
    // A new node for every read, so no window, template or edit buffer of the test's own widgets
    // affects the value.
    TESK_VIEWNODE node(name);
    node.item_class = GUI_CLASS_DOMAIN_VARIABLE;
    EXPECT_NE(gui_read_vn_data(&node, nullptr, t), 0) << name;
    // After a failed read there is no buffer to decode. NAN equals nothing, so an equality check
    // on the result fails as well.
    if (!node.data.values) return NAN;
    return gui_element_value(node.data.values, ms().MS_get_var_type(gui_var_id(name)), e);
  }

  // Works both ways: the hooks record calls, errors and problems here, and take their answers from
  // fields a test sets, such as update, display_time, interpolation, frozen and chosen_file.
  HookLog log;
};

TEST_F(ModelItems, LoadRebuildsWhatDependsOnTheModelInOrder) {
  // Cuts the four characters of ".mdl". The model name keeps its folder, so the companion files
  // are expected beside the model: ".../models/trial1" gives ".../models/trial1.sce".
  std::string name = trial1().substr(0, trial1().size() - 4);
  EXPECT_EQ(gui_model_name(), name);
  EXPECT_EQ(gui_scenario_template_file(), name + ".sce");
  EXPECT_EQ(gui_scenario_description_file(), name + ".msd");
  EXPECT_EQ(ms().MS_get_ndataset(), GUI_MODEL_DATASETS);

  // The second argument of gui_load_model tells whether the views may stay. It reaches
  // rebuild_views unchanged, and with 0 the views are closed before any other step.
  for (int same : {0, 1}) {
    SCOPED_TRACE(same);
    log.calls.clear();
    ASSERT_EQ(gui_load_model(trial1().c_str(), same), 1);
    std::vector<std::string> expected = {"set_model_menus(1)",
                                         "set_window_title(" + name + ")",
                                         "reset_scenarios",
                                         "rebuild_views(" + std::to_string(same) + ")",
                                         "reset_attribute_dialogs",
                                         "set_time_control(0,100)",
                                         "rebuild_arrows",
                                         "update_time_control",
                                         "read_model_colormap",
                                         "read_model_options",
                                         "fill_domain_choices"};
    if (!same) expected.insert(expected.begin(), "close_views");
    // Comparing the whole list catches an extra, missing or misplaced call, not just an absent
    // one.
    EXPECT_EQ(log.calls, expected);
  }
}

// A failed Open Model leaves no model loaded: no title of the old model,
// no options written under its name, no slot called.
TEST_F(ModelItems, AFailedOpenShowsTheReasonAndLeavesNoModel) {
  binding_test::TempDir dir;
  std::string text = dir.file("notes.mdl");
  ASSERT_TRUE(binding_test::write_text(text, "not a model"));
  // Three different failures: a library whose interface is refused, a file that is no library, and
  // a path with nothing there.
  struct Case {
    std::string path, reason;
  } cases[] = {
      {binding_test::fixture("stub_version2"), "interface version 2 is too old (3 or later needed)"},
      {text, "not a loadable shared library"},
      {dir.file("absent.mdl"), "no such file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // Loaded again for every case, because the failed open of the case before left no model.
    // gui_load_model_library differs here: when it refuses a library, it keeps the model it had.
    ASSERT_EQ(gui_load_model(trial1().c_str(), 0), 1);
    log.errors.clear();
    log.calls.clear();
    EXPECT_EQ(gui_open_model(c.path.c_str()), 0);
    ASSERT_EQ(log.errors.size(), 1u);
    std::string expected = "Failed to load model. | " + c.path + ": " + c.reason;
    // Only the beginning is compared, since a reason may go on with details in parentheses before
    // the closing " | Please try again." part.
    EXPECT_EQ(log.errors[0].rfind(expected, 0), 0u) << log.errors[0];
    EXPECT_NE(log.errors[0].find(" | Please try again."), std::string::npos);
    EXPECT_FALSE(gui_model_loaded());
    EXPECT_FALSE(gui_model_library_loaded());
    EXPECT_STREQ(gui_model_name(), "");
    EXPECT_EQ(gui_run_model(), 0);
    EXPECT_TRUE(log.called("set_model_menus(0)"));
    EXPECT_TRUE(log.called("set_window_title(none)"));
    EXPECT_TRUE(log.called("redraw_all"));
  }
}

TEST_F(ModelItems, ReopeningTheSameModelKeepsViewsAnotherClosesThem) {
  binding_test::TempDir dir;
  std::string copy = dir.file("copy.mdl"), longer = dir.file("copy2.mdl");
  // Both copies have the same bytes as the sample model, so only the path can tell them apart.
  for (const std::string &path : {copy, longer})
    ASSERT_TRUE(binding_test::write_text(path, binding_test::read_text(trial1())));
  // The rows depend on their order, each starting from the model the row before left. The third
  // opens copy2 over copy, where a comparison by prefix would wrongly match. The fourth opens the
  // path that was loaded last, but after an unload, and so does not count as the same model.
  struct Case {
    bool unload_first;
    std::string path;
    bool same;
  } cases[] = {
      {false, trial1(), true},
      {false, copy, false},
      // Its name begins with the current model's name, yet it is another model.
      {false, longer, false},
      // Without a model there are no views of it to keep.
      {true, longer, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // Unloads before the log is cleared, so the unload's own calls are not taken for those of the
    // open.
    if (c.unload_first) gui_unload_model();
    log.calls.clear();
    ASSERT_EQ(gui_open_model(c.path.c_str()), 1) << gui_model_load_error();
    EXPECT_EQ(log.called("close_views"), !c.same);
    EXPECT_TRUE(log.called("rebuild_views(" + std::to_string(c.same) + ")"));
    EXPECT_TRUE(log.called("redraw_all"));
    EXPECT_EQ(gui_model_name(), c.path.substr(0, c.path.size() - 4));
  }
}

TEST_F(ModelItems, AnEditedInputChangesTheNextRunAndAResetRestoresIt) {
  ASSERT_EQ(gui_run_model(), 1);
  double before = value_at("main.Demand", 50);

  TESK_VIEWNODE input("main.Demand_i");
  ASSERT_NE(gui_read_vn_data(&input, nullptr, 0), 0);
  // Fills the edit buffer from the values just read; gui_set_data_value needs that buffer and
  // reports a problem without it.
  ASSERT_EQ(gui_copy_vn_data(&input, GUI_TARGET_EDIT), 1);
  ASSERT_EQ(input.data.edit_ntime, 1);
  // The input's own value is 400, so 800 doubles it, and the demand computed from it is expected
  // to double too.
  gui_set_data_value(&input, MS_TYPE_REAL, GUI_TARGET_EDIT, 0, 800.0);
  ASSERT_EQ(gui_write_vn_data(&input, var("main.Demand_i"), input.data.edit_ntime, nullptr, input.data.edit_times), 1);

  ASSERT_EQ(gui_run_model(), 1);
  EXPECT_FLOAT_EQ(value_at("main.Demand", 50), 2 * before);

  EXPECT_EQ(gui_reset_vn_data(&input), 1);  // a rerun is needed
  ASSERT_EQ(gui_run_model(), 1);
  EXPECT_FLOAT_EQ(value_at("main.Demand", 50), before);
}

// What the progress handler's caller saw from inside the run.
struct InsideRun {
  int second_run = -1, load = -1, unload = -1, running = -1;
} g_inside;

TEST_F(ModelItems, TheProgressHandlerRedrawsAtTheTimeReachedAndRefusesASecondRun) {
  log.update = 10;
  // 42 is no multiple of ten, so it cannot be mistaken for one of the times the handler shows
  // during the run.
  log.display_time = 42;
  // Tries from inside the run everything that would pull the model away beneath it: a second run,
  // a reload, and an unload through a null path. All three must return 0, or the run would return
  // into code that is no longer mapped.
  log.inside_run = [] {
    g_inside.second_run = gui_run_model();
    g_inside.load = gui_load_model(trial1().c_str(), 1);
    g_inside.unload = gui_load_model_library(nullptr);
    g_inside.running = gui_model_running();
  };
  ASSERT_EQ(gui_run_model(), 1);

  // With an interval of 10 the handler is called at step 0 and at every tenth step up to 100, both
  // ends included: 11 calls.
  EXPECT_EQ(log.dispatches, 11);  // base steps 0, 10, ..., 100
  std::vector<double> expected;
  for (int t = 0; t <= 100; t += 10) expected.push_back(t);
  EXPECT_EQ(log.shown_times, expected);
  EXPECT_EQ(log.display_time, 42);  // restored after the run

  EXPECT_EQ(g_inside.second_run, 0);
  EXPECT_EQ(g_inside.load, 0);
  EXPECT_EQ(g_inside.unload, 0);
  EXPECT_EQ(g_inside.running, 1);
  EXPECT_FALSE(gui_model_running());
  EXPECT_TRUE(gui_model_loaded());
  ASSERT_FALSE(log.problems.empty());
  // The callback runs 11 times and its refusals can add more lines. The first line belongs to its
  // first action, the second run.
  EXPECT_EQ(log.problems[0], "gui_run_model: a run is already in progress\n");

  // Without an interval no handler is installed.
  log.update = 0;
  log.dispatches = 0;
  ASSERT_EQ(gui_run_model(), 1);
  EXPECT_EQ(log.dispatches, 0);
}

TEST_F(ModelItems, StoppingARunKeepsTheSamplesSoFar) {
  // With an interval of 1 the handler is called at every base step, so its fifth call comes at
  // step 4.
  log.update = 1;
  log.inside_run = [] {
    static int calls = 0;
    if (++calls != 5) return;
    gui_stop_run();
    // Stopped, the run is still inside the model until the handler
    // returns: neither a new run nor an unload may start now.
    g_inside.second_run = gui_run_model();
    g_inside.unload = gui_unload_model();
  };
  // A stopped run still returns 1: stopping is not a failure, and the samples taken so far can be
  // read.
  ASSERT_EQ(gui_run_model(), 1);
  EXPECT_EQ(g_inside.second_run, 0);
  EXPECT_EQ(g_inside.unload, 0);
  EXPECT_TRUE(gui_model_loaded());
  int n = 0;
  double *times = nullptr;
  ASSERT_EQ(ms().MS_get_var_time(var("main.Supply"), &n, &times), 1);
  ASSERT_EQ(n, 5);  // steps 0..4, the last one the handler stopped at
  EXPECT_EQ(times[4], 4.0);
  EXPECT_FALSE(gui_model_running());
}

// Open Model on the model already loaded closes the library and loads it
// afresh; the closed one's results must go with it, or every reload of a
// model with a long run keeps that run's memory for good.
TEST_F(ModelItems, ReloadingTheModelGivesBackTheEarlierRunsResults) {
  // glibc counts blocks from its arenas in uordblks and large blocks mapped on their own in
  // hblkhd. Big result arrays may be of the second kind, so both are added.
  auto heap_in_use = [] {
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
  };
  // An ASSERT_ that fails in here leaves only the lambda, not the test. The step settings are made
  // after each load because a reloaded library starts afresh with its own.
  auto reload_and_run = [this] {
    ASSERT_EQ(gui_load_model(trial1().c_str(), 1), 1) << gui_model_load_error();
    // 6,401 samples of every result: some 30 MB held by the library.
    ms().MS_set_domain_step(0, 1.0 / 64);
    // 1/64 is exact in binary, so the steps add up without rounding: 100 * 64 steps plus the
    // starting point make the 6,401 samples checked below.
    ms().MS_set_domain_sample(0, 1.0 / 64);
    ASSERT_EQ(gui_run_model(), 1);
    int n = 0;
    double *times = nullptr;
    ASSERT_EQ(ms().MS_get_var_time(var("main.Supply"), &n, &times), 1);
    ASSERT_EQ(n, 6401);
  };
  reload_and_run();
  // The baseline is taken after one full run, so it already holds one set of results. Were the old
  // results kept, 20 more reloads would add some 600 MB; the limit of 1 MiB allows about 52 KB per
  // reload.
  size_t after_first = heap_in_use();
  for (int i = 0; i < 20; ++i) reload_and_run();
  size_t after_all = heap_in_use();
  EXPECT_LT(after_all, after_first + (1u << 20))
      << "every reload kept " << (after_all - after_first) / 20 << " bytes of the closed model";
}

TEST_F(ModelItems, WidgetsReadAtTheirTimeOrOverTheirWindow) {
  ASSERT_EQ(gui_run_model(), 1);
  TESK_VIEWNODE graph("main.Supply");
  graph.item_class = GUI_CLASS_DOMAIN_VARIABLE;

  // Snapping to stored times with interpolation off; maps of subtype 3
  // always snap.
  log.interpolation = 0;
  // Despite the name, this takes the stored time at or before the one asked for: 2.7 gives 2, not
  // 3. Times outside the run are held to its first and last samples.
  EXPECT_EQ(gui_nearest_time(&graph, 2.7), 2.0);
  EXPECT_EQ(gui_nearest_time(&graph, -5), 0.0);
  EXPECT_EQ(gui_nearest_time(&graph, 250), 100.0);
  log.interpolation = 1;
  EXPECT_EQ(gui_nearest_time(&graph, 2.7), 2.7);
  TESK_VIEWNODE map("main.X");
  map.type = GUI_TYPE_RASTER_MAP;
  map.subtype = GUI_SUBTYPE_MAP_QUALIFIER;
  EXPECT_EQ(gui_nearest_time(&map, 2.7), 2.0);

  // One interpolated point between the stored ones (read last: a read
  // result lasts until the next read).
  double s2 = value_at("main.Supply", 2), s3 = value_at("main.Supply", 3);
  ASSERT_NE(gui_read_vn_data(&graph, nullptr, 2.7), 0);
  ASSERT_EQ(graph.data.ntime, 1);
  // Stored values are single precision, so the interpolated point is compared with a tolerance
  // relative to its size.
  EXPECT_NEAR(gui_element_value(graph.data.values, MS_TYPE_REAL, 0), s2 + 0.7 * (s3 - s2), 1e-3 * std::fabs(s3));

  // A window widens to every stored time.
  graph.domains = {{0, 10, 20, 1}};
  // A time of -1 lets the widget choose: its window if it has one, else the display time or the
  // start of the domain, depending on its class.
  ASSERT_NE(gui_read_vn_data(&graph, nullptr, -1), 0);
  // The window asks for 10 to 20, yet all 101 samples from 0 to 100 come back.
  EXPECT_EQ(graph.data.ntime, 101);
  // Not in window mode and shown: the display time.
  graph.domains[0].window = 0;
  log.display_time = 30;
  ASSERT_NE(gui_read_vn_data(&graph, nullptr, -1), 0);
  ASSERT_EQ(graph.data.ntime, 1);
  EXPECT_EQ(graph.data.times[0], 30.0);
  // A "Variable" item shows the start of domain 0.
  TESK_VIEWNODE constant("main.Demand_i");
  ASSERT_NE(gui_read_vn_data(&constant, nullptr, -1), 0);
  EXPECT_EQ(constant.data.times[0], 0.0);

  // A container has no data, and forgets what it read before.
  graph.type = GUI_TYPE_CONTAINER;
  EXPECT_EQ(gui_read_vn_data(&graph, nullptr, 5), 0);
  EXPECT_EQ(graph.data.values, nullptr);
  EXPECT_EQ(graph.data.ntime, 0);
}

TEST_F(ModelItems, DimensionTemplatesAndScenarioIndicesSelectElements) {
  ASSERT_EQ(gui_run_model(), 1);
  double full[5];
  // Reads all five elements through a node without templates, as the reference for the selections
  // below.
  for (int e = 0; e < 5; ++e) full[e] = value_at("main.TechShare", 10, e);

  TESK_VIEWNODE bars("main.TechShare");
  // The template's fields are a valid flag, the first and last index, and a flag for the scenario
  // dimension. This one selects elements 1 and 2, which become elements 0 and 1 of the result.
  bars.dims = {{1, 1, 2, 0}};
  ASSERT_NE(gui_read_vn_data(&bars, nullptr, 10), 0);
  ASSERT_EQ(bars.data.nelem, 2);
  EXPECT_EQ(gui_element_value(bars.data.values, MS_TYPE_REAL, 0), full[1]);
  EXPECT_EQ(gui_element_value(bars.data.values, MS_TYPE_REAL, 1), full[2]);

  // A fixed index for the first template, the scenario dimension last.
  bars.dims = {{1, 0, 4, 0}, {1, 0, 1, 1}};
  // One index per template: 3 picks that element, and -1 for the scenario leaves the dataset as it
  // is.
  int own_dataset[] = {3, -1};
  ASSERT_NE(gui_read_vn_data(&bars, own_dataset, 10), 0);
  ASSERT_EQ(bars.data.nelem, 1);
  EXPECT_EQ(gui_element_value(bars.data.values, MS_TYPE_REAL, 0), full[3]);
  // Scenario 1 lives in dataset 1, which holds no run yet.
  int scenario1[] = {-1, 1};
  EXPECT_EQ(gui_read_vn_data(&bars, scenario1, 10), 0);
  EXPECT_EQ(ms().MS_get_dataset(), 1);
  // The read above left dataset 1 current even though it returned 0. Without going back, the next
  // read would fail for want of a run and prove nothing about the invalid template.
  ms().MS_set_dataset(0);

  bars.dims = {{0, 0, 4, 0}};  // an invalid template
  EXPECT_EQ(gui_read_vn_data(&bars, nullptr, 10), 0);
}

TEST_F(ModelItems, ValuesAreStoredByTypeInsideTheirBuffer) {
  TESK_VIEWNODE input("main.Demand_i");
  ASSERT_NE(gui_read_vn_data(&input, nullptr, 0), 0);
  ASSERT_EQ(gui_copy_vn_data(&input, GUI_TARGET_SECOND), 1);
  // Fractions are cut toward zero, so -2.7 becomes -2 and 0.9 as a boolean becomes 0. Bytes are
  // also held to 0..255, so 300 is stored as 255 and -1 as 0.
  struct Case {
    int type;
    double value, stored;
  } cases[] = {
      {MS_TYPE_REAL, 1.25, 1.25}, {MS_TYPE_INTEGER, -2.7, -2}, {MS_TYPE_INTEGER, 2.7, 2},
      {MS_TYPE_BYTE, 7.9, 7},     {MS_TYPE_BYTE, 300, 255},  {MS_TYPE_BYTE, -1, 0},    {MS_TYPE_BOOLEAN, 0.9, 0}};
  for (const Case &c : cases) {
    gui_set_data_value(&input, c.type, GUI_TARGET_SECOND, 0, c.value);
    EXPECT_EQ(gui_element_value(input.data.second, c.type, 0), c.stored) << c.type << " " << c.value;
  }
  EXPECT_TRUE(log.problems.empty());

  // The buffer holds a single 4-byte real. Index 1 is therefore outside it, and so is a double at
  // index 0, which needs 8 bytes: the check goes by bytes, not only by index. The edit target is
  // refused because only the second buffer was filled.
  struct Refused {
    int type, target;
    long index;
    const char *line;
  } refused[] = {
      {MS_TYPE_REAL, 7, 0, "Error: gui_set_data_value- unknown target\n"},
      {MS_TYPE_REAL, GUI_TARGET_EDIT, 0, "Error in gui_set_data_value: No data available for main.Demand_i\n"},
      {MS_TYPE_VOID, GUI_TARGET_SECOND, 0, "Error: gui_set_data_value  unknown var type\n"},
      {MS_TYPE_REAL, GUI_TARGET_SECOND, 1, "Error: gui_set_data_value, index 1 outside the buffer of main.Demand_i\n"},
      {MS_TYPE_DOUBLE, GUI_TARGET_SECOND, 0, "Error: gui_set_data_value, index 0 outside the buffer of main.Demand_i\n"},
  };
  for (const Refused &r : refused) {
    log.problems.clear();
    gui_set_data_value(&input, r.type, r.target, r.index, 5.0);
    ASSERT_EQ(log.problems.size(), 1u);
    EXPECT_EQ(log.problems[0], r.line);
  }
  // The last accepted case stored 0; a refused 5.0 that got through would show here.
  EXPECT_EQ(gui_element_value(input.data.second, MS_TYPE_BOOLEAN, 0), 0);  // untouched
}

TEST_F(ModelItems, EditsOffTheStepGridWriteBackOnlyStoredPoints) {
  int fuel = var("main.FuelPrice");
  const double times[] = {0, 1, 2, 3};
  const float stored[] = {50, 60, 70, 80};
  ASSERT_EQ(ms().MS_set_var_data(fuel, 4, times, stored), 1);

  TESK_VIEWNODE graph("main.FuelPrice");
  graph.domains = {{0, 0, 3, 1}};
  // Replaces the node's edit buffer, which is malloc memory, and writes it back at the given
  // times. edit_count is in elements, not bytes, and there must be one value for each time.
  auto edit = [&](std::vector<double> at, std::vector<float> values) {
    free(graph.data.edit);
    graph.data.edit = malloc(values.size() * sizeof(float));
    memcpy(graph.data.edit, values.data(), values.size() * sizeof(float));
    graph.data.edit_count = static_cast<long>(values.size());
    return gui_write_vn_data(&graph, fuel, static_cast<int>(at.size()), nullptr, at.data());
  };
  // Copies the stored series out of the model, so a later write cannot change what is compared.
  auto series = [&] {
    int n = 0;
    double *t = nullptr;
    void *v = nullptr;
    ms().MS_get_var_data(fuel, &n, &t, &v);
    return std::vector<float>(static_cast<float *>(v), static_cast<float *>(v) + n);
  };

  // 0.5 is not a stored time, so its value 9 is dropped. 7 and 8 still land on their own times 1
  // and 2 instead of moving up one place, and the points at 0 and 3 stay as they were.
  EXPECT_EQ(edit({0.5, 1, 2}, {9, 7, 8}), 1);
  EXPECT_EQ(series(), (std::vector<float>{50, 7, 8, 80}));
  EXPECT_EQ(edit({1, 2, 2.5}, {5, 6, 99}), 1);
  EXPECT_EQ(series(), (std::vector<float>{50, 5, 6, 80}));
  EXPECT_EQ(edit({0.5}, {1}), 0);  // nothing on the grid

  // A whole new series replaces the stored one.
  graph.data.replace = 1;
  // In replace mode the new times need not match stored ones: four points become two, at 0 and 5.
  // The write clears the flag, so the next edit merges again.
  EXPECT_EQ(edit({0, 5}, {1, 2}), 1);
  EXPECT_EQ(series(), (std::vector<float>{1, 2}));
  EXPECT_EQ(graph.data.replace, 0);
}

TEST_F(ModelItems, ResetOnAContainerResetsEveryInputAndRerunsOnce) {
  TESK_VIEWNODE box("Container_1"), demand("main.Demand_i"), growth("main.DemandGrowth"), supply("main.Supply");
  box.type = GUI_TYPE_CONTAINER;
  box.item_class = GUI_CLASS_CONTAINER;
  box.add(&demand);
  box.add(&growth);
  box.add(&supply);
  int d = var("main.Demand_i");
  const double t0 = 0;
  const float changed = 800;

  // Changes the model directly, without the widget, so the reset has something to undo and no hook
  // call is logged before it.
  ASSERT_EQ(ms().MS_set_var_data(d, 1, &t0, &changed), 1);
  gui_reset_command(&box);
  // Two inputs are reset but only one busy pair appears, so there was a single rerun. The tools
  // are disabled around it, with a redraw before and after.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"redraw_all", "set_tools_enabled(0)", "set_busy(1)", "set_busy(0)",
                                                 "set_tools_enabled(1)", "redraw_all"}));
  EXPECT_EQ(value_at("main.Demand_i", 0), 400);

  // Frozen: marked dirty, no rerun.
  log.frozen = 1;
  log.calls.clear();
  ASSERT_EQ(ms().MS_set_var_data(d, 1, &t0, &changed), 1);
  gui_reset_command(&box);
  EXPECT_EQ(log.calls, std::vector<std::string>{"redraw_all"});
  EXPECT_EQ(value_at("main.Demand_i", 0), 400);
  EXPECT_EQ(demand.data.dirty, 1);
  EXPECT_EQ(growth.data.dirty, 1);
  EXPECT_EQ(supply.data.dirty, 0);  // not an input
}

TEST_F(ModelItems, AWidgetsVariablesGoToAndComeFromADataFile) {
  binding_test::TempDir dir;
  std::string file = dir.file("inputs.dat");
  TESK_VIEWNODE box("Container_1"), demand("main.Demand_i"), invest("main.Investment");
  box.type = GUI_TYPE_CONTAINER;
  box.item_class = GUI_CLASS_CONTAINER;
  box.add(&demand);
  box.add(&invest);

  // Stands for the user's choice in the file selector. Only the pointer is set, so the string has
  // to outlive the calls that use it.
  log.chosen_file = file.c_str();
  ASSERT_EQ(gui_save_vn_data(&box), 1);
  EXPECT_TRUE(log.called("choose_file(Save TESK data file,Container_1.dat)"));
  std::string text = binding_test::read_text(file);
  EXPECT_NE(text.find("main.Demand_i"), std::string::npos);
  EXPECT_NE(text.find("main.Investment"), std::string::npos);

  const double t0 = 0;
  const float changed = 800;
  // The file was saved with 400. Changing the model to 800 first makes sure that the 400 read
  // below came from the file.
  ASSERT_EQ(ms().MS_set_var_data(var("main.Demand_i"), 1, &t0, &changed), 1);
  ASSERT_EQ(gui_load_vn_data(&box), 1);
  EXPECT_TRUE(log.called("choose_file(Load TESK data file,Container_1.dat)"));
  EXPECT_TRUE(log.called("redraw_node(Container_1)"));
  EXPECT_EQ(value_at("main.Demand_i", 0), 400);
  EXPECT_TRUE(log.errors.empty());

  // A file without the widget's variables, and a widget without any.
  std::string other = dir.file("other.dat");
  ASSERT_TRUE(binding_test::write_text(other, "real main.Threshold = 3;\n"));
  log.chosen_file = other.c_str();
  EXPECT_EQ(gui_load_vn_data(&demand), 0);
  TESK_VIEWNODE empty("Container_2");
  EXPECT_EQ(gui_load_vn_data(&empty), 0);
  EXPECT_EQ(log.errors, (std::vector<std::string>{"Failed to load variable main.Demand_i",
                                                  "Failed to load variable Container_2"}));
  EXPECT_NE(value_at("main.Threshold", 0), 3);  // nothing else was read

  // A file that cannot be written leaves what was there.
  log.errors.clear();
  std::string blocked = dir.file("no/such/folder/inputs.dat");
  log.chosen_file = blocked.c_str();
  EXPECT_EQ(gui_save_vn_data(&box), 0);
  EXPECT_EQ(log.errors, std::vector<std::string>{"Failed to save variable Container_1"});

  // Cancelled selectors change nothing.
  log.chosen_file = nullptr;
  // Cancelling returns 1, as success does; 0 is for a load or save that failed.
  EXPECT_EQ(gui_load_vn_data(&box), 1);
  EXPECT_EQ(gui_save_vn_data(&box), 1);
}

TEST_F(ModelItems, LookupsAndElementSizes) {
  int id = gui_var_id("main.Demand_i");
  EXPECT_GE(id, 0);
  // Variable names ignore case, while domain names do not: "T" is not found below.
  EXPECT_EQ(gui_var_id("MAIN.demand_I"), id);
  EXPECT_EQ(gui_var_id("Demand_i"), -1);  // the instance prefix is part of the name
  EXPECT_EQ(gui_var_id(nullptr), -1);
  EXPECT_TRUE(gui_var_exists("main.Supply"));
  EXPECT_FALSE(gui_var_exists("main.Nothing"));
  EXPECT_EQ(gui_domain_index("t"), 0);
  EXPECT_EQ(gui_domain_index("T"), -1);

  double lo = -1, hi = -1;
  gui_var_min_max(var("main.FuelPrice"), &lo, &hi);
  EXPECT_EQ(lo, 50);
  EXPECT_EQ(hi, 140);
  // lo and hi still hold 50 and 140 from the call before, so the zeros show that they are written
  // even without data.
  gui_var_min_max(var("main.Supply"), &lo, &hi);  // not run yet: no data
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);

  struct Size {
    int type, bytes;
  } sizes[] = {{MS_TYPE_REAL, 4}, {MS_TYPE_INTEGER, 4}, {MS_TYPE_BOOLEAN, 4}, {MS_TYPE_DOUBLE, 8},
               {MS_TYPE_BYTE, 1}, {MS_TYPE_VOID, 0}};
  // Only the void type has no size. It gives 0 and the one problem line checked next.
  for (const Size &s : sizes) EXPECT_EQ(gui_get_sizeof(s.type), s.bytes) << s.type;
  ASSERT_EQ(log.problems.size(), 1u);
  EXPECT_EQ(log.problems[0], "Error: gui_get_sizeof, unknown var_type: 3\n");

  // A "byte" variable is copied for editing element by element, and an
  // edited value is held to 0..255.
  ASSERT_EQ(gui_run_model(), 1);
  TESK_VIEWNODE zone("main.Zone");
  ASSERT_NE(gui_read_vn_data(&zone, nullptr, 5), 0);
  ASSERT_EQ(gui_copy_vn_data(&zone, GUI_TARGET_EDIT), 1);
  TESK_ITEM_DATA &zd = zone.data;
  ASSERT_GT(zd.nelem, 1);
  // A variable without a time dimension counts as one sample. Bytes take one byte per element, so
  // the same count serves as the length for memcmp below.
  EXPECT_EQ(zd.edit_count, (long)zd.nelem * std::max(zd.ntime, 1));
  EXPECT_EQ(memcmp(zd.edit, zd.values, (size_t)zd.edit_count), 0);
  gui_set_data_value(&zone, MS_TYPE_BYTE, GUI_TARGET_EDIT, 0, 300.0);
  gui_set_data_value(&zone, MS_TYPE_BYTE, GUI_TARGET_EDIT, 1, -4.0);
  EXPECT_EQ(static_cast<unsigned char *>(zd.edit)[0], 255);
  EXPECT_EQ(static_cast<unsigned char *>(zd.edit)[1], 0);
  // Still only the line from gui_get_sizeof: values out of range are clamped without a report.
  EXPECT_EQ(log.problems.size(), 1u);

  // TearDown unloads once more, so unloading has to work with no model loaded too.
  gui_unload_model();
  EXPECT_FALSE(gui_model_loaded());
  EXPECT_EQ(gui_var_id("main.Supply"), -1);
  EXPECT_EQ(gui_run_model(), 0);
  EXPECT_TRUE(log.called("set_model_menus(0)"));
}

}  // namespace
