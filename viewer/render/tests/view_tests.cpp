// The frame on real views: panes drawn by the view model reach every
// widget through its type's event procedure or the frame's default one.
#include "render_fixture.h"

#include <cstdlib>

namespace {

int g_graph_draws = 0;

// A widget type added by registering its event procedure alone: it draws
// its content inside the frame, and asked to draw from outside it draws
// through the frame.
int graph_event(TESK_INSTANCE *instance, int event, float, float)
{
  if (event != TESK_EV_DRAW && event != TESK_EV_DRAW2) return 0;
  const TESK_FRAME *f = gui_frame_for(instance);
  if (!f) return gui_draw_instance(instance);
  g_graph_draws++;
  G_UI_set_draw_color(3);
  G_UI_fill_rect(f->content[0], f->content[1], f->content[0] + f->content[2] - 1,
                 f->content[1] + f->content[3] - 1);
  return 1;
}

void display_size(TESK_DISPLAY *, float *w, float *h)
{
  *w = RenderTest::W;
  *h = RenderTest::H;
}

class ViewTest : public RenderTest {
 protected:
  TESK_VIEW *view_ = nullptr;
  TESK_SCREEN *pane_ = nullptr;

  void SetUp() override
  {
    RenderTest::SetUp();
    gui_viewmodel_hooks()->display_size = display_size;
    gui_render_init();
    gui_set_type_handler(TESK_TYPE_GRAPH, graph_event);
    view_ = gui_new_view("Energy");
    gui_make_root_container(view_, "Energy");
    pane_ = gui_new_pane(2);
    ASSERT_EQ(gui_open_view(view_, pane_), 1);
    gui_set_creation_view(view_, pane_);
    g_graph_draws = 0;
  }
  void TearDown() override
  {
    RenderTest::TearDown();
    gui_set_creation_view(nullptr, nullptr);
    gui_free_pane_tree(pane_);
    gui_free_all_views();
    gui_set_type_handler(TESK_TYPE_GRAPH, nullptr);
  }

  TESK_VIEWNODE *add(int item_class, int type, float x, float y, float w, float h)
  {
    TESK_VIEWNODE *n = gui_create_item(gui_new_id(view_), item_class, type, 1, 1, x, y, w, h, nullptr);
    if (n) gui_open_instance(gui_lookup_instance(n, pane_), 1);
    return n;
  }

  // Draws the pane on a fresh page; counts only this drawing.
  void draw_pane()
  {
    g_graph_draws = 0;
    page();
    gui_draw_pane(pane_);
    finish();
  }

  // The centre of a node's pixel box.
  void centre(TESK_VIEWNODE *n, int *x, int *y) const
  {
    float bx, by, bw, bh;
    ASSERT_EQ(gui_node_pixel_box(n, pane_, &bx, &by, &bw, &bh), 1);
    *x = (int)(bx + bw / 2), *y = (int)(by + bh / 2);
  }
};

TEST_F(ViewTest, PaneDrawsRootFrameAndRegisteredTypes)
{
  EXPECT_EQ(gui_default_handler(), gui_frame_event);
  EXPECT_NE(gui_viewmodel_hooks()->draw_instance, nullptr);
  TESK_VIEWNODE *g = add(TESK_CLASS_VARIABLE, TESK_TYPE_GRAPH, 0.1f, 0.1f, 0.4f, 0.5f);
  ASSERT_NE(g, nullptr);
  draw_pane();
  EXPECT_EQ(g_graph_draws, 1);
  int cx, cy;
  centre(g, &cx, &cy);
  EXPECT_EQ(at(cx, cy), 3);                 // the graph's content
  EXPECT_EQ(at(W / 2, H - 5 - 3 - 5), 5);   // the root's label band, header colour 5
  EXPECT_EQ(at(W - 60, 40), 2);             // the root's face, colour 2
}

TEST_F(ViewTest, NothingShowsBelowAClosedContainer)
{
  TESK_VIEWNODE *box = add(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 0.05f, 0.05f, 0.6f, 0.7f);
  ASSERT_NE(box, nullptr);
  TESK_VIEWNODE *g = add(TESK_CLASS_VARIABLE, TESK_TYPE_GRAPH, 0.1f, 0.1f, 0.3f, 0.3f);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->father, box);
  draw_pane();
  EXPECT_EQ(g_graph_draws, 1);
  // Closed: the container shows its label in the middle, its child nothing.
  gui_lookup_instance(box, pane_)->open = 0;
  draw_pane();
  EXPECT_EQ(g_graph_draws, 0);
  int cx, cy;
  centre(g, &cx, &cy);
  EXPECT_EQ(at(cx, cy), box->color1);
  // Drawing the child on its own draws nothing either, whether through the
  // frame or by sending it the draw event.
  page();
  EXPECT_EQ(gui_draw_instance(gui_lookup_instance(g, pane_)), 0);
  EXPECT_EQ(gui_send_event(gui_lookup_instance(g, pane_), TESK_EV_DRAW, 0, 0), 0);
  finish();
  EXPECT_EQ(g_graph_draws, 0);
}

// Children that cover the lower half of a container's top label band leave
// its text in the part above them, whole and not painted over.
TEST_F(ViewTest, TopBandTextKeepsClearOfTheChildren)
{
  TESK_VIEWNODE *box = add(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 0.05f, 0.05f, 0.9f, 0.8f);
  ASSERT_NE(box, nullptr);
  box->label_align = 1;
  float X, Y, Wb, Hb;
  ASSERT_EQ(gui_node_pixel_box(box, pane_, &X, &Y, &Wb, &Hb), 1);
  float x = X, y = Y, w = Wb, h = Hb;
  gui_label_layout(&x, &y, &w, &h, box);
  const float band_bottom = y + h, band_top = Y + Hb - gui_box_inset(box->boxtype) - 3;
  ASSERT_GT(band_top - band_bottom, 12);
  // A graph across the container's width whose top edge lies in the middle
  // of the band, in pane fractions.
  float px, py, pw, ph;
  ASSERT_EQ(gui_node_pixel_box(pane_->root, pane_, &px, &py, &pw, &ph), 1);
  const float middle = (band_bottom + band_top) / 2;
  TESK_VIEWNODE *g = add(TESK_CLASS_VARIABLE, TESK_TYPE_GRAPH, 0.07f, 0.1f, 0.86f,
                         (middle - py) / ph - 0.1f);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->father, box);
  g->label[0] = 0;  // a plain patch of colour 3, without a band or bevel of its own
  g->boxtype = TESK_BOX_NONE;
  float cx, cy, cw, ch;
  ASSERT_EQ(gui_node_pixel_box(g, pane_, &cx, &cy, &cw, &ch), 1);
  const int free_bottom = (int)(cy + ch);
  ASSERT_GT(free_bottom, (int)band_bottom + 3);
  ASSERT_LT(free_bottom, (int)band_top - 3);
  draw_pane();
  shot("top_band_over_children");
  // The text's ink lies wholly in the free part, clear of the graph's top
  // edge, and enough of it shows to read.
  const int left = (int)cx + 2, right = (int)(cx + cw) - 3;
  EXPECT_GT(count(box->label_color, left, free_bottom + 1, right, (int)band_top), 20);
  EXPECT_EQ(count(box->label_color, left, free_bottom - 2, right, free_bottom), 0)
      << "band text runs under the graph";
  EXPECT_EQ(count(3, left, free_bottom + 2, right, (int)band_top), 0) << "the graph reaches over the free part";
}

}  // namespace
