// The pointer dispatch: use-mode events reach the widget's procedure, the
// press keeps its widget until the release, design mode keeps them away,
// the right click and quick shift; a released widget runs its macro, and
// an edit goes into the pane's scenario, which the model then reruns.
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "design_fixture.h"
#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"
#include "options.h"
#include "render.h"

namespace {

struct Seen {
  TESK_VIEWNODE *node;
  int event;
};
std::vector<Seen> g_seen;

int recording(TESK_INSTANCE *instance, int event, float, float)
{
  if (event >= TESK_EV_PRESS && event <= TESK_EV_RELEASE) g_seen.push_back({instance->node, event});
  if (event == TESK_EV_POPUP) g_seen.push_back({instance->node, event});
  return 0;
}

std::string events(TESK_VIEWNODE *node)
{
  std::string s;
  for (const Seen &e : g_seen)
    if (e.node == node) s += std::to_string(e.event) + " ";
  return s;
}

class Dispatch : public DesignWindow {
 protected:
  void SetUp() override
  {
    DesignWindow::SetUp();
    gui_set_type_handler(TESK_TYPE_SLIDER, recording);
    a = add(TESK_CLASS_VARIABLE, TESK_TYPE_SLIDER, 0.1f, 0.1f, 0.3f, 0.3f);
    b = add(TESK_CLASS_VARIABLE, TESK_TYPE_SLIDER, 0.6f, 0.1f, 0.3f, 0.3f);
    g_seen.clear();
  }
  void TearDown() override
  {
    gui_set_type_handler(TESK_TYPE_SLIDER, nullptr);
    unsetenv("TESK_QUICKSHIFT");
    DesignWindow::TearDown();
  }
  TESK_VIEWNODE *a = nullptr, *b = nullptr;
};

TEST_F(Dispatch, UseModeSendsPressDragReleaseToThePressedWidget)
{
  // The drag ends over the other slider: the pressed one keeps the events.
  drag(1, 0, px(0.25f), py(0.25f), px(0.75f), py(0.25f), 3);
  EXPECT_EQ(events(a), "5 6 6 6 7 ");
  EXPECT_EQ(events(b), "");
  EXPECT_EQ(gui_state()->selected_vn, a);
  EXPECT_EQ(gui_highlighted_instance(), inst(a));
}

TEST_F(Dispatch, DesignModeKeepsEventsFromWidgetsOutsideEditing)
{
  gui_set_mode(TESK_MODE_DESIGN);
  click(1, 0, px(0.25f), py(0.25f));
  EXPECT_EQ(events(a), "5 7 ");  // sub-mode 2: the handler still sees them
  g_seen.clear();
  gui_state()->designer_submode = TESK_SUB_LOCKED;
  click(1, 0, px(0.25f), py(0.25f));
  EXPECT_EQ(events(a), "");
  EXPECT_EQ(gui_state()->selected_vn, a);
}

TEST_F(Dispatch, RightClickShowsThePopupAndShiftZooms)
{
  struct Case {
    bool quick;
    int mods;
    bool zooms;
  } cases[] = {{false, 0, false}, {false, 1, true}, {true, 0, true}, {true, 1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.quick * 2 + c.mods);
    if (c.quick) setenv("TESK_QUICKSHIFT", "", 1);
    else unsetenv("TESK_QUICKSHIFT");
    g_seen.clear();
    click(3, c.mods, px(0.25f), py(0.25f));
    EXPECT_EQ(events(a), c.zooms ? "" : "12 ");
    EXPECT_EQ(pane()->root, c.zooms ? a : view->root);
    if (pane()->root != view->root) gui_zoom_out(inst(a), 0);
  }
}

TEST_F(Dispatch, AMiddlePressWithShiftOpensAndClosesTheWidget)
{
  TESK_VIEWNODE *box = add(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 0.1f, 0.5f, 0.3f, 0.3f);
  ASSERT_TRUE(box);
  EXPECT_EQ(inst(box)->open, 1);
  click(2, 1, px(0.2f), py(0.6f));
  EXPECT_EQ(inst(box)->open, 0);
  click(2, 1, px(0.2f), py(0.6f));
  EXPECT_EQ(inst(box)->open, 1);
}

// A right click on a container shows its menu (containers have no drawing
// procedure to ask): Close, Open, Close all and Open all act on it.
TEST_F(Dispatch, ARightClickOnAContainerShowsItsMenu)
{
  TESK_VIEWNODE *box = add(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 0.1f, 0.5f, 0.3f, 0.3f);
  ASSERT_TRUE(box);
  static std::string asked;
  static int answer;
  TESK_RENDER_HOOKS hooks = *gui_render_hooks();
  const TESK_RENDER_HOOKS saved = hooks;
  hooks.choose = [](const char *title, const char *const *items, int count) {
    asked = title;
    for (int i = 0; i < count; i++) asked += std::string("|") + items[i];
    return answer;
  };
  gui_set_render_hooks(&hooks);
  answer = 1;  // Close
  click(3, 0, px(0.2f), py(0.6f));
  EXPECT_EQ(asked, "Container|Open|Close|Open all|Close all|Zoom in|Zoom out");
  EXPECT_EQ(inst(box)->open, 0);
  answer = 2;  // Open all
  click(3, 0, px(0.2f), py(0.6f));
  EXPECT_EQ(inst(box)->open, 1);
  answer = 3;  // Close all
  click(3, 0, px(0.2f), py(0.6f));
  EXPECT_EQ(inst(box)->open, 0);
  gui_set_render_hooks(&saved);
}

TEST_F(Dispatch, ABorderPressDragsTheSplitNotTheWidgets)
{
  ASSERT_TRUE(gui_split_pane(d->root, TESK_SPLIT_X, 0.5f));
  TESK_SCREEN *left = d->root->first;
  const int x = (int)(0.5f * d->width);
  drag(1, 0, x, 240, x - 64, 240);
  EXPECT_NEAR(d->root->split_value, (x - 64) / d->width, 0.01);
  EXPECT_EQ(gui_designer_drag(), TESK_DRAG_NONE);
  gui_join_pane(left, d->root->split_value, 0.5f, 2);
  ASSERT_EQ(d->root->split_type, TESK_SPLIT_NONE);
}

std::vector<std::string> g_macros;
void record_macro(const char *macro)
{
  g_macros.push_back(macro);
}

TEST_F(Dispatch, AReleasedWidgetRunsItsMacroInUseMode)
{
  gui_change_item_macro(a, "vora(action=redraw)");
  TESK_MACRO_PROC shell_proc = gui_set_widget_macro_proc(record_macro);
  ASSERT_TRUE(shell_proc);  // the shell installs the interpreter
  g_macros.clear();
  struct Case {
    int mode;
    TESK_VIEWNODE *widget;
    int runs;
  } cases[] = {{TESK_MODE_USE, a, 1}, {TESK_MODE_DESIGN, a, 0}, {TESK_MODE_USE, b, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode * 10 + (c.widget == b));
    g_macros.clear();
    gui_set_mode(c.mode);
    const float x = c.widget == a ? 0.25f : 0.75f;
    drag(1, 0, px(x), py(0.25f), px(x) + 20, py(0.25f));  // once, at the release
    ASSERT_EQ(g_macros.size(), (size_t)c.runs);
    if (c.runs) {
      EXPECT_EQ(g_macros[0], "vora(action=redraw)");
    }
  }
  gui_set_mode(TESK_MODE_USE);
  // Through the interpreter the shell installed: the macro closes a
  // container of the view.
  gui_set_widget_macro_proc(shell_proc);
  TESK_VIEWNODE *box = add(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 0.1f, 0.5f, 0.3f, 0.3f);
  ASSERT_TRUE(box);
  gui_change_item_macro(a, (std::string("vora(action=close,object=") + box->name + ")").c_str());
  click(1, 0, px(0.25f), py(0.25f));
  EXPECT_EQ(inst(box)->open, 0);
}

// With the sample model: a widget whose procedure reports an edit it left
// in the edit copy, in a pane that shows the scenario of dataset 2.
class ModelDispatch : public DesignWindow {
 protected:
  static constexpr int kDataset = 2;
  void SetUp() override
  {
    DesignWindow::SetUp();
    std::string path = std::string(getenv("TESK_BUILD_DIR")) + "/models/trial1.mdl";
    ASSERT_EQ(gui_load_model(path.c_str(), 1), 1) << path;
    ms = gui_model_slots();
    // Dataset 2 starts with the model's own inputs, as a loaded scenario.
    ms->MS_set_dataset(kDataset);
    ms->MS_init();
    ms->MS_set_dataset(0);
    pane()->scenario = kDataset;
    gui_set_creation_view(view, pane());
    node = gui_create_widget(TESK_CLASS_VARIABLE, TESK_TYPE_VALUE_SLIDER, 1, 0.1f, 0.1f, 0.3f,
                             0.3f, "main.Demand_i");
    ASSERT_TRUE(node);
    node->handler = editing;
  }
  void TearDown() override
  {
    gui_options()->freeze = 0;
    pane()->scenario = 0;
    DesignWindow::TearDown();
    gui_unload_model();
  }
  // Sets the value in the edit copy and reports the change at the
  // release, leaving the copy to the dispatch or writing it back itself,
  // and leaving dataset 0 current either way.
  static inline double g_value = 0;
  static inline bool g_leave_copy = true;
  static int editing(TESK_INSTANCE *instance, int event, float, float)
  {
    if (event != TESK_EV_RELEASE) return 0;
    TESK_SCREEN *pane = instance->entry ? instance->entry->pane : nullptr;
    if (!gui_start_edit(instance->node, pane)) return 0;
    gui_set_data_value(instance->node, gui_node_var_type(instance->node), GUI_TARGET_EDIT, 0,
                       g_value);
    if (!g_leave_copy) gui_end_edit(instance, 1);
    gui_model_slots()->MS_set_dataset(0);
    return 1;
  }
  // The last stored value of a variable in a dataset, NAN without data.
  double last(const char *name, int dataset)
  {
    const int was = ms->MS_get_dataset();
    ms->MS_set_dataset(dataset);
    int n = 0;
    double *times = nullptr;
    void *values = nullptr;
    const int var = gui_var_id(name);
    double v = NAN;
    if (ms->MS_get_var_data(var, &n, &times, &values) && n > 0 && values)
      v = gui_element_value(values, ms->MS_get_var_type(var), (long)(n - 1) * ms->MS_get_var_size(var));
    ms->MS_set_dataset(was);
    return v;
  }
  const TESK_MODEL_SLOTS *ms = nullptr;
  TESK_VIEWNODE *node = nullptr;
};

TEST_F(ModelDispatch, AnEditGoesIntoThePanesScenarioWhichIsRerun)
{
  const double base = last("main.Demand_i", 0);
  ASSERT_FALSE(std::isnan(base));
  struct Case {
    bool leave_copy;
    int freeze;
    double value;
    bool rerun;
  } cases[] = {{true, 1, 42, false}, {true, 0, 43, true}, {false, 0, 44, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // Each case starts from the model's own inputs.
    ms->MS_set_dataset(kDataset);
    ms->MS_init();
    gui_options()->freeze = c.freeze;
    g_leave_copy = c.leave_copy, g_value = c.value;
    ASSERT_EQ(gui_run_event(inst(node), TESK_EV_RELEASE, 0.2f, 0.2f), c.rerun ? 1 : 0);
    EXPECT_EQ(last("main.Demand_i", kDataset), c.value);
    EXPECT_EQ(last("main.Demand_i", 0), base);
    EXPECT_EQ(node->data.edit, nullptr);  // written back and freed
    // Only the pane's scenario is computed.
    EXPECT_EQ(std::isnan(last("main.Demand", kDataset)), !c.rerun);
    EXPECT_TRUE(std::isnan(last("main.Demand", 0)));
  }
}

}  // namespace
