// First part of the view model: a pane tree of one leaf showing one empty
// view. Splitting panes and widgets come with the view model proper.
#include "viewmodel.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mainwin.h"
#include "notice.h"
#include "panelkit.h"
#include "viewer_state.h"

namespace {
TESK_VIEW *g_views = nullptr;
int g_pane_counter = 0;
}  // namespace

TESK_SCREEN *gui_new_pane(int kind)
{
  TESK_SCREEN *p = (TESK_SCREEN *)calloc(1, sizeof *p);
  if (!p) return nullptr;
  // A new pane covers the whole area from 0 to 1. Its corner pointers refer to its own values, so
  // a plain copy of the record would still point into the original.
  p->own[2] = p->own[3] = 1.0f;
  p->x0 = &p->own[0];
  p->y0 = &p->own[1];
  p->x1 = &p->own[2];
  p->y1 = &p->own[3];
  p->id = g_pane_counter++;
  p->tolerance = 5.0f;
  p->kind = kind;
  return p;
}

TESK_VIEW *gui_new_view(const char *name)
{
  TESK_VIEW *v = (TESK_VIEW *)calloc(1, sizeof *v);
  if (!v) return nullptr;
  char buf[32];
  if (!name) {
    TESK_GUI *g = gui_state();
    // The counter is raised before use, so the first name is View1. Without a state record there
    // is no counter, and each unnamed view is called View1.
    snprintf(buf, sizeof buf, "View%d", g ? ++g->view_counter : 1);
    name = buf;
  }
  // The name may lie in the local buffer, so the view needs its own copy; gui_free_all_views
  // releases it.
  v->name = strdup(name);
  v->menus = strdup(TESK_DEFAULT_VIEW_MASK);
  v->next = g_views;
  g_views = v;
  return v;
}

TESK_VIEW *gui_first_view(void)
{
  return g_views;
}

int gui_open_view(TESK_VIEW *view, TESK_SCREEN *pane)
{
  if (!view) {
    printf("gui_open_view: Trying to open empty view\n");
    return 0;
  }
  if (!pane) {
    printf("ERROR !!!!! open view with NULL DISPLAY\n");
    return 0;
  }
  pane->view = view;
  // The root is read once, at opening; a root given to the view later does not reach the pane by
  // itself.
  pane->root = view->root;
  if (TESK_GUI *g = gui_state()) {
    g->current_pane = pane;
    g->current_view = view;
    // The selection belonged to what was shown before.
    g->selected = nullptr;
    g->selected_vn = nullptr;
    // In design mode the view's own menu mask is not applied.
    if (g->mode != TESK_MODE_DESIGN) gui_apply_menu_mask(view->menus);
  }
  return 1;
}

TESK_SCREEN *gui_find_pane(TESK_SCREEN *root, float x, float y)
{
  if (!root) {
    printf("FIND TESK_SCREEN: MUST BE SOMETHING WRONG:NULL\n");
    return nullptr;
  }
  TESK_SCREEN *p = root;
  // Walks down to a leaf, comparing x for split type 1 and y otherwise. A point exactly on the
  // split goes to the first half: x = 0.5 with a split at 0.5 gives first.
  while (p->split_type && p->first && p->second) {
    float c = p->split_type == 1 ? x : y;
    p = c <= p->split_value ? p->first : p->second;
  }
  // Finding a pane also makes it the current one.
  if (TESK_GUI *g = gui_state()) g->current_pane = p;
  return p;
}

int gui_on_border(TESK_SCREEN *, float, float, int *side, int *low)
{
  // Both results are set even though no border is reported, so callers can read them.
  if (side) *side = 0;
  if (low) *low = 0;
  return 0;
}

TESK_INSTANCE *gui_hit_instance(float, float, TESK_SCREEN *)
{
  return nullptr;
}

int gui_split_pane(TESK_SCREEN *, int, float)
{
  gui_feature_unavailable("Splitting a view");
  return 0;
}

void gui_tile(TESK_SCREEN *)
{
}

// Until views have widgets, a pane shows its view's name in its middle.
void gui_draw_pane(TESK_SCREEN *pane)
{
  float w = G_UI_get_image_width(), h = G_UI_get_image_height();
  G_UI_set_draw_color(0);
  G_UI_fill_rect(0, 0, w, h);
  // The background is filled already, so a pane without a view is left blank.
  if (!pane || !pane->view || !pane->view->name) return;
  G_UI_set_draw_color(10);
  G_UI_set_draw_font(3);
  G_UI_set_string_align(2, 2);
  G_UI_draw_string(w * 0.5f, h * 0.5f, pane->view->name);
}

void gui_free_all_views(void)
{
  while (g_views) {
    TESK_VIEW *next = g_views->next;
    while (g_views->panes) {
      // The next entry is read before the current one is freed.
      TESK_PANE_ENTRY *e = g_views->panes->next;
      free(g_views->panes);
      g_views->panes = e;
    }
    free(g_views->name);
    free(g_views->menus);
    free(g_views->password);
    free(g_views);
    g_views = next;
  }
}

TESK_VIEWNODE *gui_instance_node(TESK_INSTANCE *)
{
  return nullptr;
}

const char *gui_node_name(TESK_VIEWNODE *)
{
  return nullptr;
}

const char *gui_node_helptext(TESK_VIEWNODE *)
{
  return nullptr;
}
