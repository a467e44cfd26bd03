// The pointer dispatch: use-mode events reach the widget's procedure, the
// press keeps its widget until the release, design mode keeps them away,
// the right click and quick shift.
#include <stdlib.h>

#include <string>
#include <vector>

#include "design_fixture.h"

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

}  // namespace
