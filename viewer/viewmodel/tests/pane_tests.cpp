// The split tree: split, join, tile, zoom and border drag with the extents
// they must give; finding panes and borders; instances that come and go
// with the panes.
#include "vm_fixture.h"

using Panes = VmTest;

namespace {
using Extent = std::vector<float>;

void expect_extent(const TESK_SCREEN *p, Extent want, const char *what)
{
  Extent got = extent(p);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(got[i], want[i], 1e-6) << what << " edge " << i;
}

int instances_of(const TESK_VIEWNODE *n)
{
  int k = 0;
  for (const TESK_INSTANCE *i = n->instances; i; i = i->next) k++;
  return k;
}
}  // namespace

TEST_F(Panes, SplitsGiveTheirChildrenSharedEdges)
{
  TESK_SCREEN *root = root_pane();
  ASSERT_EQ(gui_split_pane(root, TESK_SPLIT_X, 0.5f), 1);
  TESK_SCREEN *left = root->first, *right = root->second;
  expect_extent(left, {0, 0, 0.5f, 1}, "left");
  expect_extent(right, {0.5f, 0, 1, 1}, "right");
  ASSERT_EQ(gui_split_pane(right, TESK_SPLIT_Y, 0.25f), 1);
  expect_extent(right->first, {0.5f, 0, 1, 0.25f}, "lower right");
  expect_extent(right->second, {0.5f, 0.25f, 1, 1}, "upper right");
  // Moving the first split moves every pane that shares its edge.
  root->split_value = 0.6f;
  expect_extent(left, {0, 0, 0.6f, 1}, "left after move");
  expect_extent(right->second, {0.6f, 0.25f, 1, 1}, "upper right after move");
  EXPECT_EQ(gui_count_panes(root), 3);
  // Both halves show the view, each with its own instances.
  EXPECT_EQ(left->view, view);
  EXPECT_EQ(right->first->view, view);
  EXPECT_EQ(instances_of(view->root), 3);
  EXPECT_NE(gui_lookup_instance(view->root, left), gui_lookup_instance(view->root, right->first));
  EXPECT_EQ(gui_lookup_instance(view->root, root), nullptr);
}

TEST_F(Panes, SplitsThatWouldBeTooSmallOrOutsideAreRefused)
{
  TESK_SCREEN *root = root_pane();
  ASSERT_EQ(gui_split_pane(root, TESK_SPLIT_X, 0.15f), 1);
  TESK_SCREEN *narrow = root->first;  // 0 .. 0.15
  struct {
    TESK_SCREEN *pane;
    int type;
    float value;
    const char *message;
  } refused[] = {
      {narrow, TESK_SPLIT_X, 0.075f, "Split hor: too small\n"},
      {root, TESK_SPLIT_X, 0.5f, "Split screen error: Can't split a non-leaf screen\n"},
      {narrow, 3, 0.5f, "Split screen: Unknown split\n"},
      {narrow, TESK_SPLIT_Y, 1.5f, "Split screen: split value 1.500000 outside the screen\n"},
  };
  for (const auto &c : refused) {
    EXPECT_EQ(printed([&] { EXPECT_EQ(gui_split_pane(c.pane, c.type, c.value), 0); }), c.message);
    EXPECT_EQ(gui_count_panes(root), 2) << c.message;
  }
  EXPECT_EQ(gui_split_pane(narrow, TESK_SPLIT_Y, 0.5f), 1);
}

TEST_F(Panes, TilingCentresEverySplitInItsOwnPane)
{
  TESK_SCREEN *root = root_pane();
  gui_split_pane(root, TESK_SPLIT_X, 0.3f);
  gui_split_pane(root->second, TESK_SPLIT_X, 0.6f);
  gui_split_pane(root->second->second, TESK_SPLIT_Y, 0.9f);
  gui_tile(root);
  EXPECT_FLOAT_EQ(root->split_value, 0.5f);
  EXPECT_FLOAT_EQ(root->second->split_value, 0.75f);
  EXPECT_FLOAT_EQ(root->second->second->split_value, 0.5f);
}

TEST_F(Panes, JoiningOnASideUndoesTheNearestSplitOfThatAxis)
{
  TESK_SCREEN *root = root_pane();
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  TESK_SCREEN *right = root->second;
  gui_split_pane(right, TESK_SPLIT_Y, 0.5f);
  TESK_SCREEN *upper = right->second;
  // A left border undoes the x split above, past the y split between.
  ASSERT_EQ(gui_join_pane(upper, 0.5f, 0.7f, 2), 1);
  EXPECT_EQ(display.root, upper);
  EXPECT_EQ(upper->parent, nullptr);
  expect_extent(upper, {0, 0, 1, 1}, "joined");
  EXPECT_EQ(gui_count_panes(display.root), 1);
  EXPECT_EQ(instances_of(view->root), 1);
  EXPECT_EQ(view->panes->pane, upper);
  EXPECT_EQ(view->panes->next, nullptr);
  // Nothing happens without a parent.
  EXPECT_EQ(gui_join_pane(upper, 0, 0, 2), 0);
}

TEST_F(Panes, JoiningInsideTheTreeReplacesTheSplitByThePane)
{
  TESK_SCREEN *root = root_pane();
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  TESK_SCREEN *right = root->second;
  gui_split_pane(right, TESK_SPLIT_Y, 0.5f);
  TESK_SCREEN *lower = right->first;
  ASSERT_EQ(gui_join_pane(lower, 0.7f, 0.5f, 1), 1);
  EXPECT_EQ(root->second, lower);
  EXPECT_EQ(lower->parent, root);
  expect_extent(lower, {0.5f, 0, 1, 1}, "joined");
  root->split_value = 0.4f;  // still shares the root's split
  expect_extent(lower, {0.4f, 0, 1, 1}, "after move");
}

TEST_F(Panes, PointsOnASplitBelongToTheFirstChildAndBordersAreFoundWithinTheTolerance)
{
  TESK_SCREEN *root = root_pane();
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  EXPECT_EQ(gui_find_pane(root, 0.5f, 0.5f), root->first);
  EXPECT_EQ(gui_find_pane(root, 0.5001f, 0.5f), root->second);
  EXPECT_EQ(printed([] { EXPECT_EQ(gui_find_pane(nullptr, 0, 0), nullptr); }),
            "gui_find_pane: no pane tree\n");
  // The display is 1000 x 800 pixels; the tolerance is 5 pixels.
  struct {
    float x, y;
    int on, side, low;
  } cases[] = {
      {0.496f, 0.5f, 1, 2, 0},   // 4 px left of the split: right edge of the left pane
      {0.494f, 0.5f, 0, 0, 0},   // 6 px: inside
      {0.002f, 0.5f, 1, 2, 1},   // the outer left edge
      {0.25f, 0.995f, 1, 1, 0},  // 4 px below the top
      {0.25f, 0.003f, 1, 1, 1},  // the bottom
      {0.25f, 0.5f, 0, 0, 0},
  };
  for (const auto &c : cases) {
    int side = -1, low = -1;
    EXPECT_EQ(gui_on_border(root->first, c.x, c.y, &side, &low), c.on) << c.x << "," << c.y;
    EXPECT_EQ(side, c.side) << c.x << "," << c.y;
    EXPECT_EQ(low, c.low) << c.x << "," << c.y;
  }
}

TEST_F(Panes, DraggingABorderMovesTheSharedSplitAndStaysInsideItsPane)
{
  TESK_SCREEN *root = root_pane();
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  TESK_SCREEN *left = root->first;
  ASSERT_EQ(gui_border_event(left, TESK_EV_PRESS, 0.498f, 0.5f, 2, 0), 1);
  gui_border_event(left, TESK_EV_DRAG, 0.6f, 0.5f, 0, 0);
  gui_border_event(left, TESK_EV_DRAG, 0.7f, 0.5f, 0, 0);
  gui_border_event(left, TESK_EV_RELEASE, 0.7f, 0.5f, 0, 0);
  EXPECT_NEAR(root->split_value, 0.7f, 1e-5);
  expect_extent(root->second, {0.7f, 0, 1, 1}, "right after drag");
  // A drag beyond the far edge keeps both panes wider than their borders.
  gui_border_event(left, TESK_EV_PRESS, 0.698f, 0.5f, 2, 0);
  gui_border_event(left, TESK_EV_DRAG, 1.2f, 0.5f, 0, 0);
  gui_border_event(left, TESK_EV_RELEASE, 1.2f, 0.5f, 0, 0);
  EXPECT_LE(root->split_value, 0.99f + 1e-6f);
  EXPECT_GT(root->split_value, 0.98f);
  // Only the panes below the split are drawn again, over what the area
  // shows: a page that cleared it would blank the other panes.
  static std::vector<int> pages;
  pages.clear();
  gui_viewmodel_hooks()->bgn_page = [](int kind) {
    pages.push_back(kind);
    return 0;
  };
  gui_border_event(left, TESK_EV_PRESS, 0.5f, 0.5f, 2, 0);
  gui_border_event(left, TESK_EV_RELEASE, 0.5f, 0.5f, 0, 0);
  EXPECT_EQ(pages, std::vector<int>{0});
  // The outer edge of the drawing area does not move.
  EXPECT_EQ(gui_border_event(left, TESK_EV_PRESS, 0.001f, 0.5f, 2, 1), 0);
  EXPECT_EQ(gui_border_dragging(), 0);
}

TEST_F(Panes, ZoomingAPaneShowsItAloneUntilZoomedOut)
{
  TESK_SCREEN *root = root_pane();
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  TESK_SCREEN *right = root->second;
  EXPECT_EQ(gui_zoom_pane_in(root), 0);  // the root has no parent
  ASSERT_EQ(gui_zoom_pane_in(right), 1);
  EXPECT_EQ(display.shown, right);
  EXPECT_EQ(gui_zoom_pane_in(root->first), 0);  // one at a time
  // While zoomed, the shown pane fills the area: its left edge is pixel 0.
  EXPECT_FLOAT_EQ(gui_frac_to_pixel_x(right, 0.5f), 0);
  EXPECT_FLOAT_EQ(gui_frac_to_pixel_x(right, 1.0f), 1000);
  EXPECT_EQ(gui_find_pane(display.shown, 0.1f, 0.5f), right);
  ASSERT_EQ(gui_zoom_pane_out(right), 1);
  EXPECT_EQ(display.shown, root);
  EXPECT_EQ(gui_find_pane(display.shown, 0.1f, 0.5f), root->first);
}

TEST_F(Panes, InstancesComeAndGoWithThePanes)
{
  TESK_SCREEN *root = root_pane();
  TESK_VIEWNODE *box = container(0.1f, 0.1f, 0.5f, 0.5f);
  TESK_VIEWNODE *graph = widget(0.2f, 0.2f, 0.1f, 0.1f);
  gui_split_pane(root, TESK_SPLIT_Y, 0.5f);
  gui_split_pane(root->first, TESK_SPLIT_X, 0.5f);
  for (TESK_VIEWNODE *n : {view->root, box, graph}) EXPECT_EQ(instances_of(n), 3);
  // New instances are closed, the root's open.
  TESK_SCREEN *second = root->second;
  EXPECT_EQ(gui_lookup_instance(box, second)->open, 0);
  EXPECT_EQ(gui_lookup_instance(view->root, second)->open, 1);
  gui_join_pane(second, 0.5f, 0.5f, 1);
  for (TESK_VIEWNODE *n : {view->root, box, graph}) EXPECT_EQ(instances_of(n), 1);
  TESK_VIEW *other = gui_new_view("Other");
  ASSERT_EQ(gui_open_view(other, display.root), 1);
  for (TESK_VIEWNODE *n : {view->root, box, graph}) EXPECT_EQ(instances_of(n), 0);
  EXPECT_EQ(view->panes, nullptr);
}

TEST_F(Panes, AddingAViewShowsACopyBesideTheFirst)
{
  TESK_SCREEN *root = root_pane();
  TESK_VIEWNODE *box = container(0.1f, 0.1f, 0.5f, 0.5f);
  widget(0.2f, 0.2f, 0.1f, 0.1f);
  TESK_RANGE_TEMPL *r = gui_new_range_templ("r", 0, 1, 0, 2);
  gui_set_range(box, r);
  ASSERT_EQ(gui_add_view_at(root, 0.5f, 0.5f, TESK_SPLIT_X), 1);
  TESK_VIEW *copy = root->second->view;
  ASSERT_NE(copy, view);
  EXPECT_EQ(root->first->view, view);
  EXPECT_EQ(gui_count_objects(copy), 3);
  EXPECT_EQ(r->refcount, 2);
  EXPECT_EQ(gui_count_views(), 2);
  EXPECT_STREQ(copy->name, "View2");
}

TEST_F(Panes, NextAndPreviousViewWrapAround)
{
  TESK_SCREEN *root = root_pane();  // View1
  TESK_VIEW *b = gui_new_view("B"), *c = gui_new_view("C");  // list: C, B, View1
  EXPECT_EQ(gui_next_view(root), 1);  // View1 is last: wraps to C
  EXPECT_EQ(root->view, c);
  EXPECT_EQ(gui_previous_view(root), 1);  // C is first: wraps to View1
  EXPECT_EQ(root->view, view);
  EXPECT_EQ(gui_previous_view(root), 1);
  EXPECT_EQ(root->view, b);
}

namespace {
std::vector<std::pair<TESK_SCREEN *, TESK_VIEWNODE *>> g_timed;
int g_pages = 0;
int record_time(TESK_INSTANCE *inst, int event, float, float)
{
  if (event == TESK_EV_TIME) g_timed.push_back({gui_get_inst_screen(inst), inst->node});
  return 1;
}
}  // namespace

TEST_F(Panes, ANewTimeReachesEveryOpenInstanceOfEveryLeafOnOnePage)
{
  TESK_SCREEN *root = root_pane();
  TESK_VIEWNODE *box = container(0.1f, 0.1f, 0.5f, 0.5f);
  TESK_VIEWNODE *inner = widget(0.2f, 0.2f, 0.1f, 0.1f);
  TESK_VIEWNODE *shut = container(0.7f, 0.1f, 0.2f, 0.5f);
  TESK_VIEWNODE *hidden = widget(0.75f, 0.2f, 0.1f, 0.1f);
  ASSERT_EQ(inner->father, box);
  ASSERT_EQ(hidden->father, shut);
  ASSERT_EQ(gui_split_pane(root, TESK_SPLIT_X, 0.5f), 1);
  TESK_SCREEN *left = root->first, *right = root->second;
  for (TESK_SCREEN *p : {left, right})
    for (TESK_VIEWNODE *n : {box, inner, shut, hidden}) gui_lookup_instance(n, p)->open = 1;
  gui_lookup_instance(shut, left)->open = 0;
  TESK_VIEWMODEL_HOOKS h = *gui_viewmodel_hooks();
  h.bgn_page = [](int keep) -> int { return ++g_pages, keep == 0; };
  gui_set_viewmodel_hooks(&h);
  TESK_EVENT_PROC saved = gui_default_handler();
  gui_set_default_handler(record_time);
  g_timed.clear();
  g_pages = 0;
  gui_redraw_time(root);
  gui_set_default_handler(saved);
  using Sent = std::vector<std::pair<TESK_SCREEN *, TESK_VIEWNODE *>>;
  // Left: root first, then depth-first (the newest child comes first); the
  // closed container and what it holds get nothing. Right: all is open.
  EXPECT_EQ(g_timed, (Sent{{left, view->root}, {left, box}, {left, inner}, {right, view->root},
                           {right, shut}, {right, hidden}, {right, box}, {right, inner}}));
  EXPECT_EQ(g_pages, 1);
}
