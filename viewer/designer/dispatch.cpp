// The pointer dispatch of a view window: split borders, resize and move
// drags, the highlight frame, the selection, the run-mode dispatch of use
// mode, adding widgets in design mode, open and close, zoom and popups.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "designer_internal.h"
#include "model_items.h"
#include "notice.h"
#include "options.h"
#include "render.h"
#include "viewer_state.h"

namespace designer {

State &st()
{
  static State s;
  return s;
}

namespace {

// A container has no drawing procedure of its own to ask for a menu: its
// menu opens and closes it or everything inside it, and zooms.
void container_popup(TESK_INSTANCE *hit, TESK_SCREEN *pane)
{
  static const char *const items[] = {"Open", "Close", "Open all", "Close all", "Zoom in", "Zoom out"};
  switch (gui_choose_item("Container", items, 6)) {
  case 0: gui_open_instance(hit, 1); break;
  case 1: gui_open_instance(hit, 0); break;
  case 2: gui_set_open_recursive(hit, 1); break;
  case 3: gui_set_open_recursive(hit, 0); break;
  case 4:
    if (hit->node != pane->root) gui_zoom_in(hit, 1);
    break;
  case 5: gui_zoom_out(hit, 1); break;
  default: return;
  }
  gui_shell_redraw_all();
}
bool in_list(const TESK_VIEWNODE *first, const TESK_VIEWNODE *node)
{
  for (const TESK_VIEWNODE *n = first; n; n = n->next)
    if (n == node || in_list(n->child, node)) return true;
  return false;
}
}  // namespace

bool in_tree(const TESK_VIEWNODE *root, const TESK_VIEWNODE *node)
{
  return root && node && (root == node || in_list(root->child, node));
}

TESK_SCREEN *display_root()
{
  TESK_GUI *g = gui_state();
  return g && g->display ? g->display->root : nullptr;
}

TESK_INSTANCE *resolve(const Ref &ref)
{
  if (!ref.node || ref.pane_id < 0) return nullptr;
  TESK_SCREEN *pane = gui_pane_by_id(display_root(), ref.pane_id);
  if (!pane || !pane->view || !in_tree(pane->view->root, ref.node)) return nullptr;
  return gui_lookup_instance(ref.node, pane);
}

Ref ref_of(TESK_INSTANCE *instance)
{
  Ref r;
  TESK_SCREEN *pane = instance ? gui_get_inst_screen(instance) : nullptr;
  if (!pane) return r;
  r.pane_id = pane->id;
  r.node = instance->node;
  return r;
}

bool node_pixels(const TESK_VIEWNODE *node, const TESK_SCREEN *pane, float r[4])
{
  float x, y, w, h;
  if (!node || !pane || !gui_node_pixel_box(node, pane, &x, &y, &w, &h)) return false;
  r[0] = x, r[1] = y, r[2] = x + w, r[3] = y + h;
  return true;
}

bool pixels_to_box(const TESK_SCREEN *pane, const float r[4], float box[4])
{
  float root[4];
  if (!pane || !node_pixels(pane->root, pane, root)) return false;
  const float pw = root[2] - root[0], ph = root[3] - root[1];
  if (pw <= 0 || ph <= 0) return false;
  const TESK_VIEWNODE *n = pane->root;
  box[0] = n->x + (r[0] - root[0]) / pw * n->w;
  box[1] = n->y + (r[1] - root[1]) / ph * n->h;
  box[2] = (r[2] - r[0]) / pw * n->w;
  box[3] = (r[3] - r[1]) / ph * n->h;
  return true;
}

namespace {

bool begin_overlay()
{
  TESK_GUI *g = gui_state();
  if (!g || !g->display) return false;
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  if (h->make_current) h->make_current(g->display);
  if (!G_UI_bgn_page(0)) return false;
  G_UI_set_viewport(0, 0, g->display->width - 1, g->display->height - 1);
  return true;
}

void xor_rect(const float r[4])
{
  G_UI_set_draw_operation(1);
  G_UI_set_xor_color(2, 0);
  G_UI_set_line_width(1);
  G_UI_draw_rect(r[0], r[1], r[2], r[3]);
  G_UI_set_draw_operation(0);
}

}  // namespace

void xor_show(const float r[4])
{
  State &s = st();
  if (!begin_overlay()) return;
  if (s.shown) xor_rect(s.rect);
  for (int i = 0; i < 4; i++) s.rect[i] = r[i];
  xor_rect(s.rect);
  s.shown = true;
  G_UI_end_page();
}

void xor_hide()
{
  State &s = st();
  if (!s.shown) return;
  s.shown = false;
  if (!begin_overlay()) return;
  xor_rect(s.rect);
  G_UI_end_page();
}

void redraw_all()
{
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  if (h->redraw_all) h->redraw_all();
}

bool design_mode()
{
  return gui_get_mode() == TESK_MODE_DESIGN;
}

int submode()
{
  TESK_GUI *g = gui_state();
  return g ? g->designer_submode : TESK_SUB_EDITING;
}

void set_submode(int value)
{
  if (TESK_GUI *g = gui_state()) g->designer_submode = value;
}

int tool()
{
  TESK_GUI *g = gui_state();
  return g ? g->new_item_kind : 0;
}

}  // namespace designer

using namespace designer;

namespace {

void select(TESK_INSTANCE *instance)
{
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  TESK_INSTANCE *old = h->selection ? h->selection() : nullptr;
  if (h->set_selection) h->set_selection(instance);
  if (old != instance) gui_refresh_gizmos();
}

// The highlight frame: red (colour 2) over the hit instance; the widget
// that had it gets its outline back in its own front colour for a flat
// box, else black. Rounded styles follow the rounded outline.
// Draws the frame on the page already begun.
void frame_on_page(TESK_INSTANCE *instance, TESK_SCREEN *pane, int color)
{
  float r[4];
  if (!node_pixels(instance->node, pane, r)) return;
  float v[4];
  G_UI_get_viewport(&v[0], &v[1], &v[2], &v[3]);
  float px, py, pw, ph;
  gui_pane_pixel_box(pane, &px, &py, &pw, &ph);
  G_UI_set_viewport(px, py, px + pw - 1, py + ph - 1);
  G_UI_set_draw_color(color);
  G_UI_set_line_width(1);
  const int type = instance->node->boxtype;
  if (type == TESK_BOX_ROUNDED || type == TESK_BOX_RFLAT || type == TESK_BOX_RSHADOW)
    gui_rounded_outline(0, r[0], r[1], r[2] - r[0], r[3] - r[1]);
  else
    G_UI_draw_rect(r[0], r[1], r[2] - 1, r[3] - 1);
  G_UI_set_viewport(v[0], v[1], v[2], v[3]);
}

void frame(TESK_INSTANCE *instance, int color)
{
  TESK_SCREEN *pane = instance ? gui_get_inst_screen(instance) : nullptr;
  if (!pane) return;
  TESK_GUI *g = gui_state();
  if (!g || !g->display) return;
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  if (h->make_current) h->make_current(g->display);
  if (!G_UI_bgn_page(0)) return;
  frame_on_page(instance, pane, color);
  G_UI_end_page();
}

void highlight(TESK_INSTANCE *hit)
{
  State &s = st();
  TESK_INSTANCE *old = resolve(s.highlighted);
  if (old && old != hit) {
    const TESK_VIEWNODE *n = old->node;
    frame(old, n->boxtype == TESK_BOX_FLAT ? n->color1 : 1);
  }
  if (hit) frame(hit, 2);
  s.highlighted = ref_of(hit);
}

// Resize handles: within 5 pixels inside an edge.
bool on_handle(TESK_INSTANCE *instance, float px, float py, int *hx, int *hy)
{
  TESK_SCREEN *pane = gui_get_inst_screen(instance);
  float r[4];
  if (!pane || !node_pixels(instance->node, pane, r)) return false;
  const float d = 5.0f;
  *hx = px >= r[0] && px < r[0] + d ? 0 : (px <= r[2] && px > r[2] - d ? 1 : -1);
  *hy = py >= r[1] && py < r[1] + d ? 0 : (py <= r[3] && py > r[3] - d ? 1 : -1);
  return *hx >= 0 || *hy >= 0;
}

void start_drag(int kind, TESK_INSTANCE *instance, float px, float py)
{
  State &s = st();
  TESK_SCREEN *pane = gui_get_inst_screen(instance);
  if (!node_pixels(instance->node, pane, s.orig)) return;
  s.drag = kind;
  s.target = ref_of(instance);
  s.start[0] = px, s.start[1] = py;
  xor_show(s.orig);
}

bool box_ok(TESK_VIEWNODE *node, const TESK_SCREEN *pane, const float r[4], float box[4])
{
  if (!pixels_to_box(pane, r, box)) return false;
  TESK_VIEW *view = pane->view;
  if (!view || !view->root) return false;
  return gui_placement_ok(node, node && node->type == TESK_TYPE_CONTAINER, box[0], box[1],
                          box[2], box[3], view->root) == 1;
}

void resize_step(TESK_INSTANCE *instance, float px, float py)
{
  State &s = st();
  TESK_SCREEN *pane = gui_get_inst_screen(instance);
  TESK_VIEWNODE *node = instance->node;
  float r[4] = {s.rect[0], s.rect[1], s.rect[2], s.rect[3]};
  if (s.hx == 0 && px < r[2]) r[0] = px;
  if (s.hx == 1 && px > r[0]) r[2] = px;
  if (s.hy == 0 && py < r[3]) r[1] = py;
  if (s.hy == 1 && py > r[1]) r[3] = py;
  float parent[4];
  if (node->father && node_pixels(node->father, pane, parent)) {
    // One pixel inside the parent: a child must lie strictly inside it.
    for (int i = 0; i < 2; i++) {
      if (r[i] <= parent[i]) r[i] = parent[i] + 1;
      if (r[i + 2] >= parent[i + 2]) r[i + 2] = parent[i + 2] - 1;
    }
  }
  if (r[2] <= r[0] || r[3] <= r[1]) return;
  float box[4];
  if (!pixels_to_box(pane, r, box)) return;
  if (!gui_resize_widget(node, box[0], box[1], box[2], box[3])) return;
  xor_show(r);
}

void move_step(TESK_INSTANCE *instance, float px, float py)
{
  State &s = st();
  TESK_SCREEN *pane = gui_get_inst_screen(instance);
  const float dx = px - s.start[0], dy = py - s.start[1];
  float r[4] = {s.orig[0] + dx, s.orig[1] + dy, s.orig[2] + dx, s.orig[3] + dy};
  float box[4];
  if (box_ok(instance->node, pane, r, box)) xor_show(r);
}

void move_release(TESK_INSTANCE *instance, TESK_SCREEN *at)
{
  State &s = st();
  TESK_SCREEN *pane = gui_get_inst_screen(instance);
  if (at && at != pane) {
    // Dropped on another pane: it shows the same view, zoomed in to the
    // widget.
    TESK_VIEW *view = pane->view;
    TESK_VIEWNODE *node = instance->node;
    if (at->view != view && !gui_open_view(view, at)) return;
    TESK_INSTANCE *there = gui_lookup_instance(node, at);
    if (there) gui_zoom_in(there, 0);
    redraw_all();
    return;
  }
  if (!design_mode()) return;
  TESK_GUI *g = gui_state();
  const float W = g->display->width, H = g->display->height;
  if (s.rect[0] < 0 || s.rect[1] < 0 || s.rect[2] > W || s.rect[3] > H) return;
  float box[4];
  if (!pixels_to_box(pane, s.rect, box)) return;
  if (gui_move_item(instance, box[0], box[1])) redraw_all();
}

// Adding a widget by dragging a rectangle (design mode, sub-mode 1).
void adding(int code, TESK_SCREEN *pane, float px, float py)
{
  State &s = st();
  const int kind = tool();
  if (kind < TESK_TOOL_CONTAINER || kind > TESK_TOOL_SELECTOR) return;
  if (code == TESK_EV_PRESS) {
    if (kind == TESK_TOOL_VARIABLE && !s.adding_item[0]) {
      gui_error_box("Choose a model item in the \"Adding Widgets\" dialog first.", nullptr,
                    nullptr);
      return;
    }
    s.drag = TESK_DRAG_ADD;
    s.target = Ref{pane->id, pane->root};
    s.start[0] = px, s.start[1] = py;
    float r[4] = {px, py, px + 1, py + 1}, box[4];
    if (box_ok(nullptr, pane, r, box)) xor_show(r);
    return;
  }
  if (s.drag != TESK_DRAG_ADD) return;
  TESK_SCREEN *from = gui_pane_by_id(display_root(), s.target.pane_id);
  if (!from) return;
  float r[4] = {s.start[0] < px ? s.start[0] : px, s.start[1] < py ? s.start[1] : py,
                s.start[0] < px ? px : s.start[0], s.start[1] < py ? py : s.start[1]};
  float box[4];
  if (code == TESK_EV_DRAG) {
    if (box_ok(nullptr, from, r, box)) xor_show(r);
    return;
  }
  // Release: the rectangle between the press and the release becomes the
  // new widget's box when it is large enough and may be placed.
  xor_hide();
  if (r[2] - r[0] < 10 || r[3] - r[1] < 10) return;
  if (!box_ok(nullptr, from, r, box)) return;
  gui_set_creation_view(from->view, from);
  TESK_VIEWNODE *node = nullptr;
  if (kind == TESK_TOOL_CONTAINER)
    node = gui_create_widget(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 1, box[0], box[1],
                             box[2], box[3], nullptr);
  else if (kind == TESK_TOOL_SELECTOR)
    node = gui_create_widget(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 1, box[0], box[1], box[2],
                             box[3], nullptr);
  else
    node = gui_create_default_widget(gui_var_id(s.adding_item), box[0], box[1], box[2], box[3]);
  if (!node) return;
  // A container or selector is one rectangle per command; variable widgets
  // go on being added while the dialog offers items.
  if (kind != TESK_TOOL_VARIABLE) set_submode(TESK_SUB_EDITING);
  else gui_adding_advance();
  if (TESK_INSTANCE *i = gui_lookup_instance(node, from)) select(i);
  redraw_all();
}

void end_drag(TESK_SCREEN *at)
{
  State &s = st();
  TESK_INSTANCE *instance = resolve(s.target);
  const int kind = s.drag;
  xor_hide();
  s.drag = TESK_DRAG_NONE;
  s.hx = s.hy = -1;
  if (!instance) return;
  if (kind == TESK_DRAG_MOVE) move_release(instance, at);
  else redraw_all();
}

}  // namespace

int gui_quick_shift(int modifiers)
{
  int shift = modifiers & 1;
  return getenv("TESK_QUICKSHIFT") ? !shift : shift;
}

namespace {
TESK_MACRO_PROC g_macro_proc = nullptr;
}  // namespace

TESK_MACRO_PROC gui_set_widget_macro_proc(TESK_MACRO_PROC proc)
{
  TESK_MACRO_PROC before = g_macro_proc;
  g_macro_proc = proc;
  return before;
}

int gui_run_event(TESK_INSTANCE *instance, int event, float x, float y)
{
  TESK_VIEWNODE *node = instance ? instance->node : nullptr;
  if (!node || node->type == TESK_TYPE_CONTAINER || node->type == TESK_TYPE_GRID) return 0;
  if (design_mode() && submode() != TESK_SUB_EDITING) return 0;
  if (!instance->open || node->item_class == TESK_CLASS_CONTAINER) return 0;
  TESK_SCREEN *pane = gui_get_inst_screen(instance);
  if (!pane) return 0;
  const int pane_id = pane->id;
  // The widget's handler; an edit copy it left is written back into the
  // dataset of the scenario this pane shows.
  const int changed = gui_widget_pointer(instance, x, y, event);
  // The widget, or its pane, may have been removed by its own procedure.
  pane = gui_pane_by_id(display_root(), pane_id);
  if (!pane || !gui_lookup_instance(node, pane)) return 0;
  // A released widget runs its macro. The macro may close the view, so
  // its text is copied first and the pane looked up again afterwards.
  if (event == TESK_EV_RELEASE && !design_mode() && node->macro && node->macro[0] &&
      g_macro_proc) {
    const std::string macro = node->macro;
    g_macro_proc(macro.c_str());
    pane = gui_pane_by_id(display_root(), pane_id);
  }
  if (changed != 1 || !gui_model_loaded() || gui_options()->freeze) return 0;
  // The run computes the current dataset: the pane's scenario.
  gui_select_pane_dataset(pane);
  gui_shell_rerun_model();
  return 1;
}

void gui_pointer_event(int button, int code)
{
  TESK_GUI *g = gui_state();
  if (!g || !g->display || !g->display->draw_area) return;
  G_UI_object area = g->display->draw_area;
  if (button == 0) button = G_UI_get_draw_area_but(area);
  gui_pointer_event_at(button, code, G_UI_get_draw_area_xpos(area),
                       G_UI_get_draw_area_ypos(area), G_UI_get_draw_area_mod(area));
}

int gui_widget_key(int key, int modifiers)
{
  TESK_GUI *g = gui_state();
  TESK_INSTANCE *instance = g ? g->selected : nullptr;
  if (!instance || !instance->node || design_mode() || resolve(st().grab)) return 0;
  TESK_SCREEN *pane = gui_get_inst_screen(instance);
  if (!pane || gui_lookup_instance(instance->node, pane) != instance) return 0;
  const int pane_id = pane->id;
  const double step = (modifiers & 1) ? 0.1 : 0.01;
  int changed = 0;
  switch (key) {
  case G_UI_KEY_RIGHT:
  case G_UI_KEY_UP:
    changed = gui_step_value(instance, step);
    break;
  case G_UI_KEY_LEFT:
  case G_UI_KEY_DOWN:
    changed = gui_step_value(instance, -step);
    break;
  case ' ':
    if (instance->node->type != TESK_TYPE_BUTTON) return 0;
    changed = gui_toggle_button(instance);
    break;
  default:
    return 0;
  }
  if (changed != 1 || !gui_model_loaded() || gui_options()->freeze) return 1;
  pane = gui_pane_by_id(display_root(), pane_id);
  if (!pane) return 1;
  gui_select_pane_dataset(pane);
  gui_shell_rerun_model();
  return 1;
}

void gui_hover_event(float px, float py)
{
  TESK_GUI *g = gui_state();
  TESK_DISPLAY *d = g ? g->display : nullptr;
  const State &s = st();
  if (!d || !d->shown || d->width <= 0 || d->height <= 0 || px < 0 || py < 0 || design_mode() ||
      s.drag != TESK_DRAG_NONE || resolve(s.grab)) {
    gui_graph_hover_end();
    return;
  }
  const float x = px / d->width, y = py / d->height;
  TESK_SCREEN *pane = gui_find_pane(d->shown, x, y);
  TESK_INSTANCE *hit = pane ? gui_hit_instance(x, y, pane) : nullptr;
  gui_graph_hover(hit, x, y);
}

void gui_pointer_event_at(int button, int code, float px, float py, int modifiers)
{
  TESK_GUI *g = gui_state();
  TESK_DISPLAY *d = g ? g->display : nullptr;
  if (!d || !d->shown || d->width <= 0 || d->height <= 0 || code == 0) return;
  // A press takes the readout away; its widget may draw where it was.
  if (code == TESK_EV_PRESS || code == TESK_EV_POPUP) gui_graph_hover_end();
  State &s = st();
  const float x = px / d->width, y = py / d->height;
  const bool shift = gui_quick_shift(modifiers) != 0;

  // 1. The pane under the pointer becomes the current one.
  TESK_SCREEN *pane = gui_find_pane(d->shown, x, y);

  // 2. Split borders: a drag in progress, or a press on a border.
  if (gui_border_dragging() && (code == TESK_EV_DRAG || code == TESK_EV_RELEASE)) {
    gui_border_event(g->current_pane, code, x, y, 0, 0);
    return;
  }
  if (pane && (code == TESK_EV_PRESS || code == TESK_EV_POPUP)) {
    int side = 0, low = 0;
    if (gui_on_border(pane, x, y, &side, &low) && gui_border_event(pane, code, x, y, side, low))
      return;
  }

  // 3. A resize or move in progress takes the event; the release ends it.
  if (s.drag == TESK_DRAG_RESIZE || s.drag == TESK_DRAG_MOVE) {
    TESK_INSTANCE *target = resolve(s.target);
    if (!target || code == TESK_EV_RELEASE) {
      end_drag(pane);
      return;
    }
    if (code == TESK_EV_DRAG) {
      if (s.drag == TESK_DRAG_RESIZE) resize_step(target, px, py);
      else move_step(target, px, py);
    }
    return;
  }
  // A use-mode press keeps its widget until the release, wherever the
  // pointer goes, so a slider dragged past its end still follows.
  if (TESK_INSTANCE *grabbed = resolve(s.grab)) {
    if (code == TESK_EV_DRAG || code == TESK_EV_RELEASE) {
      if (code == TESK_EV_RELEASE) s.grab = Ref{};
      gui_run_event(grabbed, code, x, y);
      return;
    }
  }
  s.grab = Ref{};
  if (s.drag == TESK_DRAG_ADD && code != TESK_EV_PRESS) {
    adding(code, pane, px, py);
    if (code == TESK_EV_RELEASE) s.drag = TESK_DRAG_NONE;
    return;
  }
  if (!pane) return;

  // 4. The instance under the pointer; resize and move drags start here.
  TESK_INSTANCE *hit = gui_hit_instance(x, y, pane);
  if (!hit) return;
  const bool design = design_mode();
  if (code == TESK_EV_PRESS && design && hit->node != pane->root &&
      !(button == 1 && submode() == TESK_SUB_ADDING)) {
    int hx = -1, hy = -1;
    if (on_handle(hit, px, py, &hx, &hy)) {
      highlight(hit);
      select(hit);
      s.hx = hx, s.hy = hy;
      start_drag(TESK_DRAG_RESIZE, hit, px, py);
      return;
    }
  }
  if (code == TESK_EV_PRESS && button == 2 && !shift &&
      (!design || submode() == TESK_SUB_EDITING) && hit->node->father && hit->node != pane->root) {
    highlight(hit);
    select(hit);
    start_drag(TESK_DRAG_MOVE, hit, px, py);
    return;
  }

  // 5. The highlight follows every event but a drag.
  if (code != TESK_EV_DRAG) highlight(hit);

  // 6-8. By button.
  if (code == TESK_EV_POPUP || button == 3) {
    if (code != TESK_EV_POPUP) return;
    select(hit);
    if (shift) {
      if (hit->node == pane->root) gui_zoom_out(hit, 1);
      else gui_zoom_in(hit, 1);
    } else if (!gui_send_event(hit, TESK_EV_POPUP, x, y) && hit->node->type == TESK_TYPE_CONTAINER) {
      container_popup(hit, pane);
    }
    return;
  }
  if (button == 2) {
    if (code != TESK_EV_PRESS) return;
    select(hit);
    if (shift) gui_open_instance(hit, !hit->open);
    return;
  }
  if (button != 1) return;
  select(hit);
  if (!design || submode() != TESK_SUB_LOCKED) {
    if (code == TESK_EV_PRESS && (!design || submode() == TESK_SUB_EDITING)) {
      s.grab = ref_of(hit);
      s.grab_button = button;
    }
    gui_run_event(hit, code, x, y);
  }
  if (!design) return;
  if (submode() == TESK_SUB_ADDING) adding(code, pane, px, py);
  else if (code == TESK_EV_RELEASE && !shift) {
    set_submode(TESK_SUB_EDITING);
    gui_close_gizmo(TESK_GIZMO_VARIABLE);
  }
}

int gui_designer_drag(void)
{
  return st().drag;
}

TESK_INSTANCE *gui_highlighted_instance(void)
{
  return resolve(st().highlighted);
}

namespace designer {

// A widget that draws itself again (a press, a rerun, a new time, a new
// type) paints over its own edge: the highlight frame, and in design mode
// the frame of the selected widget, go on top after every drawing of
// their pane.
void draw_marks(TESK_SCREEN *pane)
{
  TESK_INSTANCE *shown = resolve(st().highlighted);
  if (shown && gui_get_inst_screen(shown) == pane) frame_on_page(shown, pane, 2);
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  TESK_INSTANCE *chosen = h->selection && design_mode() ? h->selection() : nullptr;
  if (chosen && chosen != shown && chosen->node != pane->root &&
      gui_get_inst_screen(chosen) == pane)
    frame_on_page(chosen, pane, 2);
}

}  // namespace designer

