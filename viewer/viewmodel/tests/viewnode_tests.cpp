// Viewnodes: insertion with adoption, the placement rule, hit tests in
// nested containers and at pane borders, moving, opening and zooming, the
// setters' checks and the type registry.
#include <string.h>

#include "vm_fixture.h"

using Viewnodes = VmTest;

TEST_F(Viewnodes, ANewContainerAroundTwoWidgetsAdoptsBoth)
{
  root_pane();
  TESK_VIEWNODE *a = widget(0.2f, 0.2f, 0.1f, 0.1f), *b = widget(0.4f, 0.2f, 0.1f, 0.1f);
  TESK_VIEWNODE *outside = widget(0.8f, 0.8f, 0.1f, 0.1f);
  // The box spans 0.1 to 0.6 both ways, so it encloses a and b, while the third widget, starting
  // at 0.8, stays under the root.
  TESK_VIEWNODE *box = container(0.1f, 0.1f, 0.5f, 0.5f);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->father, view->root);
  EXPECT_EQ(a->father, box);
  EXPECT_EQ(b->father, box);
  EXPECT_EQ(outside->father, view->root);
  // Adopted children end up in the reverse of their order under the father.
  EXPECT_EQ(box->child, a);
  // Under the root b stood before a, as adoption turns the order round.
  EXPECT_EQ(a->next, b);
  // The new box is at the head of the root's children, before the widget that was not adopted.
  EXPECT_EQ(view->root->child, box);
  // The number does not count containers: three widgets were created after the root, and the box
  // is the fourth node.
  EXPECT_STREQ(box->name, "Container_4");
  // A box that fits in no container is not created.
  EXPECT_EQ(widget(0.9f, 0.9f, 0.2f, 0.2f), nullptr);
  // The box asked for here lies in free space, so the refusal does not come from the placement.
  // The fifth argument is 2 where the fixture passes 1, and such an item is not created.
  EXPECT_EQ(printed([&] {
              EXPECT_EQ(gui_create_item(9, 20, 11, 1, 2, 0.2f, 0.7f, 0.1f, 0.1f, nullptr), nullptr);
            }),
            "not used\n");
  // The root, three widgets and the box; neither of the refused items was counted.
  EXPECT_EQ(gui_count_objects(view), 5);
}

TEST_F(Viewnodes, PlacementRule)
{
  root_pane();
  // The graph covers 0.2 to 0.4 both ways, the first container 0.5 to 0.8 by 0.1 to 0.4, and the
  // second 0.5 to 0.9.
  TESK_VIEWNODE *graph = widget(0.2f, 0.2f, 0.2f, 0.2f);
  TESK_VIEWNODE *box1 = container(0.5f, 0.1f, 0.3f, 0.3f);
  TESK_VIEWNODE *box2 = container(0.5f, 0.5f, 0.4f, 0.4f);
  TESK_VIEWNODE *inner = widget(0.6f, 0.6f, 0.1f, 0.1f);
  ASSERT_TRUE(graph && box1 && box2 && inner);
  TESK_VIEWNODE *start = view->root;
  // The box at 0.15 with size 0.1 ends at 0.25 and so cuts into the graph, which starts at 0.2. In
  // the second container the child covers 0.6 to 0.7: a box from 0.55 to 0.65 meets it, one from
  // 0.75 to 0.85 does not.
  struct {
    float x, y, w, h;
    int ok;
    const char *what;
  } cases[] = {
      {0.3f, 0.3f, 0.05f, 0.05f, 0, "first corner inside a graph"},
      {0.05f, 0.05f, 0.1f, 0.1f, 1, "free space"},
      {0.15f, 0.15f, 0.1f, 0.1f, 0, "overlaps the graph"},
      {0.4f, 0.05f, 0.05f, 0.1f, 1, "touching the graph's right edge"},
      {0.55f, 0.15f, 0.1f, 0.1f, 1, "inside the first container"},
      {0.55f, 0.55f, 0.1f, 0.1f, 0, "inside the second container over its child"},
      {0.75f, 0.75f, 0.1f, 0.1f, 1, "inside the second container beside its child"},
      {-0.1f, 0.5f, 0.2f, 0.2f, 1, "beyond the edge: left to the insertion"},
  };
  // The null node stands for an item still to be created, so no existing node is exempt from the
  // check.
  for (const auto &c : cases)
    EXPECT_EQ(gui_placement_ok(nullptr, 0, c.x, c.y, c.w, c.h, start), c.ok) << c.what;
  // A view's root cannot be resized; a node does not conflict with itself.
  EXPECT_EQ(gui_placement_ok(view->root, 1, 0.1f, 0.1f, 0.2f, 0.2f, start), 0);
  // The new box, 0.25 to 0.45, overlaps the graph's present one. If the node were compared with
  // itself, small moves would be refused.
  EXPECT_EQ(gui_placement_ok(graph, 0, 0.25f, 0.25f, 0.2f, 0.2f, start), 1);
}

TEST_F(Viewnodes, HitTestsFindTheDeepestInstanceAndStopAtClosedContainers)
{
  TESK_SCREEN *root = root_pane();
  // The boxes are nested, 0.1 to 0.7, 0.2 to 0.6 and 0.3 to 0.4, so one point at 0.35 lies in all
  // three and the open flags decide which is hit.
  TESK_VIEWNODE *outer = container(0.1f, 0.1f, 0.6f, 0.6f);
  TESK_VIEWNODE *inner = container(0.2f, 0.2f, 0.4f, 0.4f);
  TESK_VIEWNODE *graph = widget(0.3f, 0.3f, 0.1f, 0.1f);
  // This takes coordinates of the view itself; gui_hit_instance, used at the end, takes fractions
  // of the drawing area.
  auto hit = [&](float x, float y) { return gui_instance_node(gui_hit_instance_box(x, y, root)); };
  EXPECT_EQ(hit(0.35f, 0.35f), outer);  // closed: the children are not shown
  // The flag belongs to the instance in this pane and is set directly, so that the hit test is
  // tried apart from gui_open_instance.
  gui_lookup_instance(outer, root)->open = 1;
  EXPECT_EQ(hit(0.35f, 0.35f), inner);
  gui_lookup_instance(inner, root)->open = 1;
  EXPECT_EQ(hit(0.35f, 0.35f), graph);
  EXPECT_EQ(hit(0.3f, 0.3f), graph);  // the box's own corner belongs to it
  // The point is inside the inner container but left of and above the graph, which starts at 0.3.
  EXPECT_EQ(hit(0.25f, 0.25f), inner);
  EXPECT_EQ(hit(0.9f, 0.9f), view->root);
  // Through the drawing area's fractions: the pane's 5-pixel border maps
  // to the root's edge, so a point in the middle of the area is at 0.5.
  EXPECT_EQ(gui_instance_node(gui_hit_instance(0.35f, 0.35f, root)), graph);
  // 0.002 of 1000 pixels is 2, within the 5-pixel border, and still hits the root. In the check
  // before, 0.35 maps to (350 - 5) / 990, about 0.348, which is inside the graph.
  EXPECT_EQ(gui_instance_node(gui_hit_instance(0.002f, 0.5f, root)), view->root);
}

TEST_F(Viewnodes, HitTestsInASplitPaneUseThatPanesInstances)
{
  TESK_SCREEN *root = root_pane();
  // The widget begins at the view's left edge, so its pixel position in a pane shows that pane's
  // offset alone.
  TESK_VIEWNODE *graph = widget(0.0f, 0.4f, 0.2f, 0.2f);
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  TESK_SCREEN *right = root->second;
  // In the right pane the view is drawn over 0.5 .. 1: its x = 0.05 is at
  // 0.5 + 5 px + 0.05 * (500 - 10) px.
  float x = (500 + 5 + 0.05f * 490) / 1000.0f;
  TESK_INSTANCE *i = gui_hit_instance(x, 0.5f, right);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->node, graph);
  // The same node has an instance in each half, and the one found must belong to the pane that was
  // asked.
  EXPECT_EQ(gui_get_inst_screen(i), right);
  float px, py, pw, ph;
  ASSERT_EQ(gui_node_pixel_box(graph, right, &px, &py, &pw, &ph), 1);
  // The right half begins at pixel 500, the border adds 5, and the node's x of 0 adds nothing.
  EXPECT_FLOAT_EQ(px, 505);
  // The half is 500 pixels wide, less 5 on either side; 0.2 of the remaining 490 is 98.
  EXPECT_FLOAT_EQ(pw, 0.2f * 490);
}

TEST_F(Viewnodes, MovingCarriesTheChildrenAndRelinksUnderTheNewContainer)
{
  TESK_SCREEN *root = root_pane();
  TESK_VIEWNODE *target = container(0.5f, 0.5f, 0.45f, 0.45f);
  // The resident sits at 0.85, clear of the area 0.6 to 0.8 where the box is to land.
  TESK_VIEWNODE *resident = widget(0.85f, 0.85f, 0.05f, 0.05f);
  TESK_VIEWNODE *box = container(0.1f, 0.1f, 0.2f, 0.2f);
  TESK_VIEWNODE *graph = widget(0.15f, 0.15f, 0.05f, 0.05f);
  ASSERT_EQ(graph->father, box);
  ASSERT_EQ(resident->father, target);
  // The move goes from 0.1 to 0.6, so the child is shifted by the same 0.5 and comes from 0.15 to
  // 0.65.
  ASSERT_EQ(gui_move_item(gui_lookup_instance(box, root), 0.6f, 0.6f), 1);
  EXPECT_EQ(box->father, target);
  // It comes after the widgets the container held already.
  EXPECT_EQ(target->child, resident);
  EXPECT_EQ(resident->next, box);
  EXPECT_EQ(box->next, nullptr);
  EXPECT_FLOAT_EQ(graph->x, 0.65f);
  EXPECT_FLOAT_EQ(graph->y, 0.65f);
  // Onto another widget: refused, nothing moves.
  TESK_VIEWNODE *other = widget(0.1f, 0.1f, 0.1f, 0.1f);
  // The widget would cover 0.62 to 0.72 in the moved box, where the graph now takes 0.65 to 0.7.
  EXPECT_EQ(gui_move_item(gui_lookup_instance(other, root), 0.62f, 0.62f), 0);
  EXPECT_FLOAT_EQ(other->x, 0.1f);
  EXPECT_EQ(other->father, view->root);
}

TEST_F(Viewnodes, ZoomingIntoAContainerAndClosingItZoomsOut)
{
  TESK_SCREEN *root = root_pane();
  TESK_VIEWNODE *box = container(0.1f, 0.1f, 0.4f, 0.4f);
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  TESK_SCREEN *a = root->first, *b = root->second;
  ASSERT_EQ(gui_zoom_in(gui_lookup_instance(box, a), 0), 1);
  EXPECT_EQ(a->root, box);
  EXPECT_EQ(b->root, view->root);  // sync zoom is off
  // Zooming in also selects the instance zoomed into.
  EXPECT_EQ(selected, gui_lookup_instance(box, a));
  // Zoomed in, the container's box fills the pane.
  float px, py, pw, ph;
  gui_node_pixel_box(box, a, &px, &py, &pw, &ph);
  EXPECT_FLOAT_EQ(px, 5);
  // The pane is 500 pixels wide with 5 pixels of border on both sides. Without the zoom the box
  // would take 0.4 of the 490.
  EXPECT_FLOAT_EQ(pw, 490);
  // A closed container does not show its children, so closing the one a pane is zoomed into has to
  // take the pane back to the former root and empty its zoom stack.
  gui_open_instance(gui_lookup_instance(box, a), 0);
  EXPECT_EQ(a->root, view->root);
  EXPECT_EQ(a->zoom_stack, nullptr);
  // From here on a zoom in one pane is carried to the other panes of the view, and the container
  // is opened there as well.
  view->sync_zoom = 1;
  gui_zoom_in(gui_lookup_instance(box, a), 0);
  EXPECT_EQ(b->root, box);
  EXPECT_EQ(gui_lookup_instance(box, b)->open, 1);
  // A split of a zoomed pane keeps the zoom in both halves.
  gui_split_pane(b, TESK_SPLIT_Y, 0.5f);
  EXPECT_EQ(b->second->root, box);
  ASSERT_NE(b->second->zoom_stack, nullptr);
  // The stack remembers the node to return to, so the new half needs an entry of its own to be
  // able to zoom out.
  EXPECT_EQ(b->second->zoom_stack->node, view->root);
  EXPECT_EQ(gui_zoom_out(gui_lookup_instance(view->root, a), 0), 0);  // not the zoomed root
}

TEST_F(Viewnodes, SyncZoomOpensAContainerInEveryPane)
{
  TESK_SCREEN *root = root_pane();
  TESK_VIEWNODE *box = container(0.1f, 0.1f, 0.4f, 0.4f);
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  // With sync zoom off only the instance in this pane is opened.
  gui_open_instance(gui_lookup_instance(box, root->first), 1);
  EXPECT_EQ(gui_lookup_instance(box, root->second)->open, 0);
  view->sync_zoom = 1;
  // The container is already open here; repeating the call with sync zoom on still brings the
  // other pane into line.
  gui_open_instance(gui_lookup_instance(box, root->first), 1);
  EXPECT_EQ(gui_lookup_instance(box, root->second)->open, 1);
  // The recursive form works on one pane only, even with sync zoom on: the second pane's instance
  // stays open.
  gui_set_open_recursive(gui_lookup_instance(view->root, root->first), 0);
  EXPECT_EQ(gui_lookup_instance(box, root->first)->open, 0);
  EXPECT_EQ(gui_lookup_instance(box, root->second)->open, 1);
}

TEST_F(Viewnodes, SettersCheckTheirValues)
{
  root_pane();
  TESK_VIEWNODE *n = widget(0.1f, 0.1f, 0.1f, 0.1f);
  // Sizes outside the range fall back to 1, not to the nearest limit: 7 gives 1, not 6.
  struct {
    int in, out;
  } sizes[] = {{0, 1}, {7, 1}, {3, 3}, {6, 6}, {-2, 1}};
  for (const auto &c : sizes) {
    gui_change_lsize(n, c.in);
    EXPECT_EQ(n->label_size, c.out) << c.in;
  }
  // Box type 1 is not refused but replaced by 4.
  gui_change_item_boxtype(n, 1);
  EXPECT_EQ(n->boxtype, 4);
  gui_change_lstyle(n, 4);
  EXPECT_EQ(printed([&] { gui_change_lstyle(n, 31); }), "gui_change_item_lstyle: setting unknown style 31\n");
  // The unknown style was reported and the style set before it kept.
  EXPECT_EQ(n->label_style, 4);
  EXPECT_EQ(printed([&] { change_item_type(n, 5); }), "Unknown type: 5\n");
  EXPECT_EQ(n->type, TESK_TYPE_GRAPH);
  change_item_type(n, TESK_TYPE_SLIDER);
  // Changing the type also sets the subtype, which is 2 for a slider.
  EXPECT_EQ(n->subtype, 2);
  EXPECT_EQ(printed([&] { gui_change_item_risk(n, 5); }), "gui_change_item_risk: index out of bounds\n");
  // The refused index leaves the default of 1 in place.
  EXPECT_EQ(n->risk, 1);
  EXPECT_EQ(printed([&] { gui_change_item_risk_value(n, 2, 1); }),
            "gui_change_item_risk_value: index out of bounds\n");
  // A bare name gets the .htm extension, while a name that already has it, with an anchor behind,
  // is stored unchanged.
  gui_change_item_helptext(n, "intro");
  EXPECT_STREQ(n->helptext, "intro.htm");
  gui_change_item_helptext(n, "guide.htm#x");
  EXPECT_STREQ(n->helptext, "guide.htm#x");
  struct {
    void (*call)();
    const char *message;
  } nulls[] = {
      {[] { gui_change_item_name(nullptr, "x"); }, "gui_change_item_name: Setting name of NULL object.\n"},
      {[] { gui_change_item_label(nullptr, "x"); }, "gui_change_item_label: Setting label of NULL object.\n"},
      {[] { gui_change_lsize(nullptr, 1); }, "gui_change_lsize: Setting label size of NULL object.\n"},
      {[] { gui_change_item_boxtype(nullptr, 1); }, "vn: Trying to change boxtype for undefined vn\n"},
      {[] { gui_change_item_bw(nullptr, 1); }, "vn: Trying to change bw for undefined vn\n"},
      {[] { gui_change_item_par(nullptr, 1); }, "gui_change_item_par: trying to use on NULL object\n"},
      {[] { gui_set_item_defaults(nullptr); }, "gui_set_item_defaults: applied on NULL object\n"},
  };
  for (const auto &c : nulls) EXPECT_EQ(printed(c.call), c.message);
  // With one dimension the only valid index is 0, so 1 is the first one out of bounds.
  gui_set_ndims(n, 1);
  EXPECT_EQ(printed([&] { gui_link_dim_node(n, nullptr, 1); }),
            "ERROR: gui_link_dim_node: index 1 out of bounds\n");
}

TEST_F(Viewnodes, ASelectorsLabelLinksTheFirstDimensionItBeginsWith)
{
  root_pane();
  TESK_DIM_TEMPL *regions = gui_new_dim_templ("regions", 4, 1);
  gui_add_dim_templ(nullptr, regions);
  gui_add_dim_templ(nullptr, gui_new_dim_templ("tech", 5, 1));
  TESK_VIEWNODE *sel = gui_create_item(gui_new_id(view), TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 2,
                                       1, 0.1f, 0.1f, 0.1f, 0.1f, nullptr);
  // The dimension's name must be the beginning of the label: "regions of the world" begins with
  // "regions", and "technologies" with "tech".
  gui_change_item_label(sel, "regions of the world");
  ASSERT_EQ(sel->ndims, 1);
  EXPECT_EQ(sel->dims[0], regions);
  gui_change_item_label(sel, "technologies");
  ASSERT_EQ(sel->ndims, 1);
  EXPECT_STREQ(sel->dims[0]->name, "tech");
  // Relabelling replaced the link instead of adding a second one, so the template is looked up by
  // name here and the older pointer is not used again.
  EXPECT_EQ(gui_find_dim_templ("regions", nullptr), nullptr);  // its last user let go
  // No dimension fits now: regions is gone and tech does not begin this label, so the selector
  // loses its link.
  gui_change_item_label(sel, "Regions");
  EXPECT_EQ(sel->ndims, 0);
}

TEST_F(Viewnodes, NewNodesTakeTheirDefaults)
{
  TESK_VIEWNODE *n = gui_new_viewnode(0.1f, 0.2f, 0.3f, 0.4f, 20, "main.Supply", nullptr);
  // The node is in no view yet, and -1 shows that no id has been given.
  EXPECT_EQ(n->id, -1);
  // The label is the part of the name after the dot.
  EXPECT_STREQ(n->label, "Supply");
  EXPECT_EQ(n->helptext, nullptr);  // no model: not a variable
  EXPECT_EQ(n->used, 2);
  EXPECT_EQ(n->boxtype, 2);
  EXPECT_EQ(n->color1, 9);
  EXPECT_EQ(n->line_color, 2);
  EXPECT_EQ(n->label_size, 6);
  EXPECT_FLOAT_EQ(n->border_width, 3.0f);
  EXPECT_EQ(n->texture_handle, -1);
  EXPECT_EQ(n->level, -1);
  EXPECT_EQ(n->risk, 1);
  // The defaults applied later differ from those of a new node: the border goes from 3 to 2.
  gui_set_item_defaults(n);
  EXPECT_FLOAT_EQ(n->border_width, 2.0f);
  // The node was never added to a view, so the test has to free it itself.
  gui_free_viewnode(n);
}

namespace {
int g_events = 0;
int g_freed = 0;
int count_events(TESK_INSTANCE *, int, float, float) { return ++g_events; }
// The int allocated here is released by free_private, so both have to agree on its type.
void make_private(TESK_VIEWNODE *n) { n->private_data = new int(7); }
void free_private(TESK_VIEWNODE *n)
{
  delete (int *)n->private_data;
  g_freed++;
}
}  // namespace

TEST_F(Viewnodes, TypeProceduresComeFromTheRegistry)
{
  TESK_SCREEN *root = root_pane();
  // This node is created before the registration, so it has neither a stored handler nor private
  // data from the procedures below.
  TESK_VIEWNODE *early = widget(0.1f, 0.1f, 0.1f, 0.1f);
  TESK_TYPE_PROCS graph = {count_events, make_private, free_private};
  ASSERT_EQ(gui_set_type_procs(TESK_TYPE_GRAPH, &graph), 1);
  // Type 31 is not accepted by the registry.
  EXPECT_EQ(gui_set_type_handler(31, count_events), 0);
  TESK_VIEWNODE *late = widget(0.5f, 0.5f, 0.1f, 0.1f);
  EXPECT_EQ(late->handler, count_events);
  // The create procedure ran while the node was being made.
  ASSERT_NE(late->private_data, nullptr);
  // A node made before its type registered looks the procedure up.
  EXPECT_EQ(gui_node_handler(early), count_events);
  g_events = 0;
  gui_send_event(gui_lookup_instance(early, root), TESK_EV_DRAW, 0, 0);
  gui_send_event(gui_lookup_instance(late, root), TESK_EV_DRAW, 0, 0);
  // One event each, whether the handler was stored in the node or looked up.
  EXPECT_EQ(g_events, 2);
  // Nothing is registered for the container type, so the default handler answers.
  EXPECT_EQ(gui_node_handler(view->root), gui_default_handler());
  g_freed = 0;
  // The private data belongs to the old type and is released with that type's procedure; the
  // slider has none to make new data, so the pointer stays null.
  change_item_type(late, TESK_TYPE_SLIDER);
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(late->private_data, nullptr);
  // A null record takes the procedures out of the registry again.
  gui_set_type_procs(TESK_TYPE_GRAPH, nullptr);
}
