// Design mode driven by mouse events: adding by a drag, moving and
// resizing inside and against a container, deleting, copying attributes.
#include "design_fixture.h"

namespace {

class Design : public DesignWindow {
 protected:
  void SetUp() override
  {
    DesignWindow::SetUp();
    gui_set_mode(TESK_MODE_DESIGN);
  }
  // Menu New Container / New Selector.
  void tool(int kind)
  {
    gui_state()->new_item_kind = kind;
    gui_state()->designer_submode = TESK_SUB_ADDING;
  }
  int count() { return gui_count_objects(view); }
};

TEST_F(Design, AddingByADragFollowsThePlacementRule)
{
  TESK_VIEWNODE *box = add(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 0.5f, 0.5f, 0.4f, 0.4f);
  TESK_VIEWNODE *leaf = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.1f, 0.1f, 0.2f, 0.2f);
  ASSERT_TRUE(box && leaf);
  struct Case {
    const char *what;
    int kind;
    float x0, y0, x1, y1;  // view fractions
    int added;             // new widgets
    TESK_VIEWNODE *father;
  } cases[] = {
      {"free space", TESK_TOOL_CONTAINER, 0.05f, 0.5f, 0.3f, 0.8f, 1, nullptr},
      {"inside a container", TESK_TOOL_SELECTOR, 0.6f, 0.6f, 0.8f, 0.8f, 1, box},
      {"overlapping a widget", TESK_TOOL_CONTAINER, 0.25f, 0.25f, 0.45f, 0.45f, 0, nullptr},
      {"dragged backwards", TESK_TOOL_SELECTOR, 0.45f, 0.3f, 0.35f, 0.05f, 1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    tool(c.kind);
    const int before = count();
    drag(1, 0, px(c.x0), py(c.y0), px(c.x1), py(c.y1));
    ASSERT_EQ(count(), before + c.added);
    if (!c.added) continue;
    TESK_VIEWNODE *made = gui_state()->selected_vn;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->father, c.father ? c.father : view->root);
    EXPECT_EQ(made->type, c.kind == TESK_TOOL_CONTAINER ? TESK_TYPE_CONTAINER : TESK_TYPE_BUTTON);
    EXPECT_EQ(made->subtype, 2);
    EXPECT_BOX(made, c.x0 < c.x1 ? c.x0 : c.x1, c.y0 < c.y1 ? c.y0 : c.y1,
               c.x1 > c.x0 ? c.x1 - c.x0 : c.x0 - c.x1, c.y1 > c.y0 ? c.y1 - c.y0 : c.y0 - c.y1);
    EXPECT_EQ(gui_state()->designer_submode, TESK_SUB_EDITING);
  }
  // A rectangle of 9 x 40 pixels creates nothing.
  tool(TESK_TOOL_CONTAINER);
  const int before = count();
  drag(1, 0, px(0.05f), py(0.05f), px(0.05f) + 9, py(0.05f) + 40);
  EXPECT_EQ(count(), before);
  EXPECT_EQ(gui_designer_drag(), TESK_DRAG_NONE);
}

TEST_F(Design, MovingStaysInsideTheRules)
{
  TESK_VIEWNODE *box = add(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 0.5f, 0.5f, 0.4f, 0.4f);
  TESK_VIEWNODE *leaf = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.1f, 0.1f, 0.1f, 0.1f);
  TESK_VIEWNODE *other = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.3f, 0.1f, 0.1f, 0.1f);
  ASSERT_TRUE(box && leaf && other);
  // Into the container: the widget changes its parent.
  drag(2, 0, px(0.15f), py(0.15f), px(0.65f), py(0.65f));
  EXPECT_EQ(leaf->father, box);
  EXPECT_BOX(leaf, 0.6f, 0.6f, 0.1f, 0.1f);
  // Onto a sibling: the last position that was allowed is kept.
  drag(2, 0, px(0.35f), py(0.15f), px(0.65f), py(0.65f), 1);
  EXPECT_EQ(other->father, view->root);
  EXPECT_BOX(other, 0.3f, 0.1f, 0.1f, 0.1f);
  // The container moves with its children.
  drag(2, 0, px(0.55f), py(0.55f), px(0.45f), py(0.45f));
  EXPECT_BOX(box, 0.4f, 0.4f, 0.4f, 0.4f);
  EXPECT_BOX(leaf, 0.5f, 0.5f, 0.1f, 0.1f);
  // The root does not move.
  drag(2, 0, px(0.02f), py(0.9f), px(0.1f), py(0.95f));
  EXPECT_BOX(view->root, 0, 0, 1, 1);
}

TEST_F(Design, ResizingScalesTheChildrenAndStopsAtTheContainer)
{
  TESK_VIEWNODE *box = add(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 0.2f, 0.2f, 0.4f, 0.4f);
  TESK_VIEWNODE *leaf = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.3f, 0.3f, 0.2f, 0.2f);
  ASSERT_TRUE(box && leaf);
  ASSERT_EQ(leaf->father, box);
  // The right edge of the container grabbed and pulled out: the child
  // keeps its place relative to the container's left edge and scales.
  const int right = px(0.6f) - 2;
  drag(1, 0, right, py(0.4f), px(0.8f) - 2, py(0.4f));
  EXPECT_NEAR(box->x, 0.2f, 0.004);
  EXPECT_NEAR(box->w, 0.6f, 0.006);
  EXPECT_NEAR(leaf->x, 0.35f, 0.006);
  EXPECT_NEAR(leaf->w, 0.3f, 0.006);
  EXPECT_NEAR(leaf->h, 0.2f, 0.004);
  // The child's left edge pulled past the container's: clamped there.
  TESK_VIEWNODE *small = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.25f, 0.25f, 0.05f, 0.05f);
  ASSERT_EQ(small->father, box);
  drag(1, 0, px(0.25f) + 2, py(0.275f), px(0.05f), py(0.275f));
  EXPECT_GE(small->x, box->x - 0.002f);
  EXPECT_NEAR(small->x + small->w, 0.3f, 0.004);
  EXPECT_EQ(gui_designer_drag(), TESK_DRAG_NONE);
}

TEST_F(Design, DeleteKeepsOrRemovesTheChildren)
{
  for (int keep = 0; keep < 2; keep++) {
    SCOPED_TRACE(keep);
    TESK_VIEWNODE *box = add(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 0.2f, 0.2f, 0.4f, 0.4f);
    TESK_VIEWNODE *leaf = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.3f, 0.3f, 0.1f, 0.1f);
    ASSERT_EQ(leaf->father, box);
    const int before = count();
    gui_set_unattended(1, keep ? 0 : 1);  // the question: No keeps the children
    click(1, 0, px(0.5f), py(0.5f));
    ASSERT_EQ(gui_state()->selected_vn, box);
    gui_designer_delete();
    gui_set_unattended(1, 1);
    EXPECT_EQ(count(), before - (keep ? 1 : 2));
    EXPECT_EQ(gui_state()->selected, nullptr);
    if (keep) {
      EXPECT_EQ(leaf->father, view->root);
      EXPECT_BOX(leaf, 0.3f, 0.3f, 0.1f, 0.1f);
      gui_delete_widget(inst(leaf), 1);
    }
  }
  // The root cannot be deleted; use mode deletes nothing.
  click(1, 0, px(0.9f), py(0.9f));
  gui_designer_delete();
  EXPECT_STREQ(gui_last_notice(), "Can not handle delete on top box\nContainer. Discarding delete operation");
  TESK_VIEWNODE *leaf = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.3f, 0.3f, 0.1f, 0.1f);
  gui_set_mode(TESK_MODE_USE);
  click(1, 0, px(0.35f), py(0.35f));
  gui_designer_delete();
  EXPECT_EQ(gui_find_vn_by_name(view, leaf->name), leaf);
}

// The highlight frame of the widget clicked stays on top whatever draws
// the widget again afterwards: its own press, a rerun, the whole pane.
TEST_F(Design, TheSelectedWidgetKeepsItsFrameThroughRedraws)
{
  TESK_VIEWNODE *b = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.2f, 0.2f, 0.3f, 0.3f);
  float x, y, w, h;
  ASSERT_TRUE(gui_node_pixel_box(b, pane(), &x, &y, &w, &h));
  // Red (colour 2) along all four edges, in the middle of each.
  auto framed = [&] {
    const int cx = (int)(x + w / 2), cy = (int)(y + h / 2);
    const int left = (int)x, right = (int)(x + w) - 1, bottom = (int)y, top = (int)(y + h) - 1;
    return pk_probe_index(d->draw_area, left, cy) == 2 &&
           pk_probe_index(d->draw_area, right, cy) == 2 &&
           pk_probe_index(d->draw_area, cx, bottom) == 2 &&
           pk_probe_index(d->draw_area, cx, top) == 2;
  };
  click(1, 0, px(0.35f), py(0.35f));
  ASSERT_EQ(gui_highlighted_instance(), inst(b));
  EXPECT_TRUE(framed()) << "after the click";
  gui_redraw_instance(inst(b));
  EXPECT_TRUE(framed()) << "after the widget drew itself";
  gui_redraw_pane(pane());
  EXPECT_TRUE(framed()) << "after the pane was drawn";
}

TEST_F(Design, PasteCopiesTheChosenAttributes)
{
  TESK_VIEWNODE *s = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.1f, 0.1f, 0.2f, 0.3f);
  TESK_VIEWNODE *t = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.5f, 0.5f, 0.1f, 0.1f);
  s->color1 = 4, s->label_color = 3, s->boxtype = 7, s->label_size = 2;
  click(1, 0, px(0.2f), py(0.2f));
  gui_designer_copy();
  EXPECT_EQ(gui_copy_source(), s);
  for (int o : {0, 3, 7, 15, 16}) gui_set_paste_option(o, 1);
  click(1, 0, px(0.55f), py(0.55f));
  gui_open_gizmo(TESK_GIZMO_LAYOUT);  // it follows the paste
  gui_designer_paste();
  EXPECT_BOX(t, 0.1f, 0.5f, 0.2f, 0.3f);  // same size, left edges aligned
  EXPECT_EQ(t->color1, 4);
  EXPECT_EQ(t->boxtype, 7);
  EXPECT_EQ(G_UI_get_choice_item(gui_gizmo_control(TESK_GIZMO_LAYOUT, "boxtype")), 7 - 2);
  gui_close_gizmo(TESK_GIZMO_LAYOUT);
  EXPECT_EQ(t->label_color, 1);  // not chosen
  EXPECT_EQ(t->label_size, 6);
}

}  // namespace
