/*
 * Runs the view model without a window for the tests. SetUp clears what an earlier test left and
 * installs hooks that answer from the test's TESK_DISPLAY or record into static members. A test
 * calls root_pane first, because container and widget create their nodes in the view it sets up.
 * TearDown frees the panes before the views and removes the hooks last.
 */
#include "vm_fixture.h"

#include "vm_internal.h"

// The hooks are plain function pointers without captures, so what they record has to be static,
// and SetUp resets it.
std::vector<std::string> VmTest::errors;
TESK_INSTANCE *VmTest::selected = nullptr;
int VmTest::redraws = 0;

namespace {
TESK_DISPLAY *as(TESK_DISPLAY *d) { return d; }
}  // namespace

void VmTest::SetUp()
{
  // The old model is freed before its state is overwritten, as the pointers to it would be lost
  // otherwise.
  gui_free_view_model();
  vm() = VmState{};
  errors.clear();
  selected = nullptr;
  redraws = 0;
  TESK_VIEWMODEL_HOOKS h = {};
  h.show_error = [](const char *a, const char *b, const char *c) {
    errors.push_back(std::string(a ? a : "") + "|" + (b ? b : "") + "|" + (c ? c : ""));
  };
  h.set_selection = [](TESK_INSTANCE *i) { selected = i; };
  h.selection = []() { return selected; };
  h.zoom_frames = []() { return 0; };
  h.redraw_all = []() { redraws++; };
  h.display_size = [](TESK_DISPLAY *d, float *w, float *hh) {
    *w = as(d)->width;
    *hh = as(d)->height;
  };
  h.display_root = [](TESK_DISPLAY *d) { return d->root; };
  h.display_shown = [](TESK_DISPLAY *d) { return d->shown; };
  h.set_display_root = [](TESK_DISPLAY *d, TESK_SCREEN *p) { d->root = p; };
  h.set_display_shown = [](TESK_DISPLAY *d, TESK_SCREEN *p) { d->shown = p; };
  h.release_name = []() { return "Heron"; };
  // Drawing is not looked at here: pages are refused, so nothing draws.
  h.bgn_page = [](int) { return 0; };
  gui_set_viewmodel_hooks(&h);
}

void VmTest::TearDown()
{
  gui_free_pane_tree(display.root);
  display.root = display.shown = nullptr;
  gui_free_view_model();
  gui_set_viewmodel_hooks(nullptr);
}

TESK_SCREEN *VmTest::root_pane()
{
  TESK_SCREEN *p = gui_new_pane(2);
  p->display = &display;
  display.root = display.shown = p;
  view = gui_new_view(nullptr);
  // The root container must exist before the view is opened, because opening takes the pane's root
  // from the view.
  gui_make_root_container(view, "Heron");
  EXPECT_EQ(gui_open_view(view, p), 1);
  gui_set_creation_view(view, p);
  return p;
}

TESK_VIEWNODE *VmTest::container(float x, float y, float w, float h)
{
  return gui_create_item(gui_new_id(view), TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 2, 1, x, y,
                         w, h, nullptr);
}

TESK_VIEWNODE *VmTest::widget(float x, float y, float w, float h)
{
  return gui_create_item(gui_new_id(view), TESK_CLASS_VARIABLE, TESK_TYPE_GRAPH, 1, 1, x, y, w,
                         h, nullptr);
}

std::vector<float> extent(const TESK_SCREEN *p)
{
  return {*p->x0, *p->y0, *p->x1, *p->y1};
}
