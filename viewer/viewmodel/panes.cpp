// Panes and the split tree: opening a view in a pane, split, join, tile,
// zoom, the border test and border dragging, coordinates and drawing.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "notice.h"
#include "vm_internal.h"

namespace {

// Reads an edge through its pointer, with 0 for a null one. Edges are pointers because the panes
// on both sides of a border share one float, the split value.
float ext(const float *p) { return p ? *p : 0.0f; }

// The order x0, y0, x1, y1 in own is fixed: own_current_extent copies its values in the same
// order.
void set_own_extent(TESK_SCREEN *p)
{
  p->x0 = &p->own[0];
  p->y0 = &p->own[1];
  p->x1 = &p->own[2];
  p->y1 = &p->own[3];
}

// Points the pane's edges at its own floats holding the values they have.
void own_current_extent(TESK_SCREEN *p)
{
  // All four values are read before own is written, because an edge may already point into own.
  float v[4] = {ext(p->x0), ext(p->y0), ext(p->x1), ext(p->y1)};
  memcpy(p->own, v, sizeof v);
  set_own_extent(p);
}

// Tells whether an edge lies in the pane's own array, and so disappears with the pane, or is a
// split value of a pane further up.
bool points_into(const float *ref, const TESK_SCREEN *p)
{
  return ref >= p->own && ref < p->own + 4;
}

void add_instances(TESK_VIEWNODE *n, TESK_PANE_ENTRY *entry)
{
  // Children before their parent, each at the head of its node's list.
  for (TESK_VIEWNODE *c = n->child; c; c = c->next) add_instances(c, entry);
  // A node that already has an instance in this pane is skipped, so it does not get a second one.
  if (!gui_lookup_instance(n, entry->pane)) vm_add_instance(n, entry);
}

// Makes sure the pane has a scenario template named after the view. One with the right name is
// kept; otherwise it is released and a new one with a single, selected class is made.
void make_scenario_dim(TESK_SCREEN *pane, const TESK_VIEW *view)
{
  char name[300];
  snprintf(name, sizeof name, "Scenario_%s", view->name ? view->name : "");
  if (pane->scenario_dim && pane->scenario_dim->name && !strcmp(pane->scenario_dim->name, name))
    return;
  gui_release_dim_templ(pane->scenario_dim);
  TESK_DIM_TEMPL *t = gui_new_dim_templ(name, 1, TESK_DIM_NOMINAL);
  gui_set_dim_templ_label(t, "Scenario");
  t->scenario = 1;
  t->some = 0;
  t->selection[0] = 1;
  // This is the pane's own reference. It is given back when the name changes or the pane is freed.
  t->refcount = 1;
  pane->scenario_dim = t;
}

// Graphs, bar charts and pie charts compare scenarios through the pane's
// scenario dimension, their last one. A view read before its pane had one
// (an interface file builds its views before the panes exist) or read into
// a pane that showed another view gets the pane's template here.
void link_scenario_dim(TESK_VIEWNODE *n, TESK_DIM_TEMPL *t)
{
  for (TESK_VIEWNODE *c = n->child; c; c = c->next) link_scenario_dim(c, t);
  const bool compares = n->type == TESK_TYPE_GRAPH || n->type == TESK_TYPE_BAR_CHART ||
                        n->type == TESK_TYPE_PIE_CHART;
  const bool variable = n->item_class == TESK_CLASS_VARIABLE ||
                        n->item_class == TESK_CLASS_DOMAIN_VAR;
  // Tested after the recursion, so children are linked even below a node that itself compares
  // nothing.
  if (!compares || !variable || n->id < 0 || !t) return;
  const int last = n->ndims - 1;
  // When the last dimension is already a scenario one, only its template is exchanged. Opening the
  // view again therefore does not add another dimension.
  if (last >= 0 && n->dims[last] && n->dims[last]->scenario) {
    if (n->dims[last] != t) gui_link_dim_node(n, t, last);
    return;
  }
  // The slot has to exist before it is linked: with 2 dimensions the count becomes 3 and the
  // template goes into slot 2, unselected. The lines below read the new count from n->ndims.
  gui_set_ndims(n, n->ndims + 1);
  gui_link_dim_node(n, t, n->ndims - 1);
  n->seldims[n->ndims - 1] = 0;
}

}  // namespace

// Frees the entries but not the nodes they point to, and leaves the stack empty, so a second call
// does no harm.
void vm_free_zoom_stack(TESK_ZOOM_ENTRY **stack)
{
  while (stack && *stack) {
    TESK_ZOOM_ENTRY *e = *stack;
    *stack = e->next;
    free(e);
  }
}

// ---- coordinates ---------------------------------------------------------

namespace {

// One axis of the display: the shown pane's edges s0, s1 (fractions of the
// tree) and the drawing area's size along it in pixels.
struct Axis {
  float s0, s1, size;
};

Axis axis(const TESK_SCREEN *pane, bool x)
{
  float W, H;
  vm_display_size(pane, &W, &H);
  const TESK_SCREEN *s = vm_display_shown(pane);
  Axis a = {0, 1, x ? W : H};
  if (s) {
    a.s0 = x ? ext(s->x0) : ext(s->y0);
    a.s1 = x ? ext(s->x1) : ext(s->y1);
  }
  // An empty or reversed extent would make to_pixel divide by zero or flip the axis, so the whole
  // range 0 to 1 is used instead.
  if (!(a.s1 > a.s0)) {
    a.s0 = 0;
    a.s1 = 1;
  }
  return a;
}

float to_pixel(const TESK_SCREEN *pane, bool x, float f)
{
  Axis a = axis(pane, x);
  // With a shown pane from 0.5 to 1 on 800 pixels, the fraction 0.75 gives 0.25 / 0.5 * 800 = 400.
  return (f - a.s0) / (a.s1 - a.s0) * a.size;
}

float to_frac(const TESK_SCREEN *pane, bool x, float p)
{
  Axis a = axis(pane, x);
  // The inverse of to_pixel: 400 of 800 pixels in a shown pane from 0.5 to 1 gives 0.75. The size
  // must not be 0.
  return p / a.size * (a.s1 - a.s0) + a.s0;
}

}  // namespace

float gui_frac_to_pixel_x(const TESK_SCREEN *pane, float f) { return to_pixel(pane, true, f); }
float gui_frac_to_pixel_y(const TESK_SCREEN *pane, float f) { return to_pixel(pane, false, f); }
float gui_pixel_to_frac_x(const TESK_SCREEN *pane, float p) { return to_frac(pane, true, p); }
float gui_pixel_to_frac_y(const TESK_SCREEN *pane, float p) { return to_frac(pane, false, p); }

void gui_pane_pixel_box(const TESK_SCREEN *pane, float *x, float *y, float *w, float *h)
{
  float x0 = gui_frac_to_pixel_x(pane, ext(pane->x0)), x1 = gui_frac_to_pixel_x(pane, ext(pane->x1));
  float y0 = gui_frac_to_pixel_y(pane, ext(pane->y0)), y1 = gui_frac_to_pixel_y(pane, ext(pane->y1));
  *x = x0;
  *y = y0;
  *w = x1 - x0;
  *h = y1 - y0;
}

int gui_node_pixel_box(const TESK_VIEWNODE *node, const TESK_SCREEN *pane, float *x, float *y,
                       float *w, float *h)
{
  // On a return of 0 the four results are left untouched, so callers must test it before they use
  // them.
  if (!node || !pane || !pane->root) return 0;
  const TESK_VIEWNODE *r = pane->root;
  if (!(r->w > 0) || !(r->h > 0)) return 0;
  float px, py, pw, ph;
  gui_pane_pixel_box(pane, &px, &py, &pw, &ph);
  // The root's box fills the pane except for a border of tolerance on each side. For a pane 410
  // pixels wide with tolerance 5, aw is 400; with a root 200 wide, a node 50 to the right of the
  // root's edge starts at px + 5 + 100.
  float t = pane->tolerance;
  float aw = pw - 2 * t, ah = ph - 2 * t;
  *x = px + t + (node->x - r->x) / r->w * aw;
  *y = py + t + (node->y - r->y) / r->h * ah;
  *w = node->w / r->w * aw;
  *h = node->h / r->h * ah;
  return 1;
}

// ---- creating and freeing panes ------------------------------------------

TESK_SCREEN *gui_new_pane(int kind)
{
  TESK_SCREEN *p = (TESK_SCREEN *)vm_calloc(1, sizeof *p, "a pane");
  // The other own values are zero from vm_calloc, so a new pane covers the whole area from 0 to 1
  // until a split gives it other edges.
  p->own[2] = p->own[3] = 1.0f;
  set_own_extent(p);
  p->id = vm().pane_counter++;
  p->tolerance = 5.0f;
  p->kind = kind;
  return p;
}

// Frees the halves before the pane itself, because their edges may point at its split value. A
// pane that is to survive has to be taken out of the tree first, as gui_join_pane does.
void gui_free_pane_tree(TESK_SCREEN *pane)
{
  if (!pane) return;
  gui_free_pane_tree(pane->first);
  gui_free_pane_tree(pane->second);
  if (pane->view) gui_close_view_in_pane(pane->view, pane);
  // Closing a view has already emptied the stack; this covers a pane without a view.
  vm_free_zoom_stack(&pane->zoom_stack);
  vm_index_free(pane);
  gui_release_dim_templ(pane->scenario_dim);
  // The shared state must not keep a pointer to the freed pane.
  if (vm().current_pane == pane) vm_set_current_pane(nullptr);
  if (vm().creation_pane == pane) vm().creation_pane = nullptr;
  free(pane);
}

// ---- views in panes ------------------------------------------------------

int gui_open_view(TESK_VIEW *view, TESK_SCREEN *pane)
{
  // All refusals come before the first change, so they leave the pane with the view it had.
  if (!view) {
    gui_report("gui_open_view: Trying to open empty view\n");
    return 0;
  }
  if (pane)
    for (TESK_PANE_ENTRY *e = view->panes; e; e = e->next)
      if (e->pane == pane) {
        gui_report("gui_open_view: Trying to reopen view\n");
        return 0;
      }
  if (!pane) {
    gui_report("gui_open_view: Trying to open a view with no display\n");
    return 0;
  }
  if (pane->split_type) {
    gui_report("gui_open_view: Trying to open a view in a split screen\n");
    return 0;
  }
  if (pane->view) gui_close_view_in_pane(pane->view, pane);
  vm_set_selection(nullptr);
  // The entry ties the view to the pane. It is owned by the view's list, the instances made below
  // refer to it, and gui_close_view_in_pane frees it.
  TESK_PANE_ENTRY *e = (TESK_PANE_ENTRY *)vm_calloc(1, sizeof *e, "a pane entry");
  e->pane = pane;
  e->next = view->panes;
  view->panes = e;
  pane->view = view;
  pane->root = view->root;
  // The scenario template has to exist before the nodes are linked to it, and the nodes get their
  // dimensions before their instances are made.
  make_scenario_dim(pane, view);
  if (view->root) link_scenario_dim(view->root, pane->scenario_dim);
  vm_set_current_pane(pane);
  vm_set_current_view(view);
  if (view->root) {
    add_instances(view->root, e);
    TESK_INSTANCE *ri = gui_lookup_instance(view->root, pane);
    if (!ri) return 0;
    // The root has to be open, since draw_subtree and send_time do not go below a closed instance.
    ri->open = 1;
  }
  if (!vm_design_mode() && vm_hooks().apply_menu_mask) vm_hooks().apply_menu_mask(view->menus);
  return 1;
}

int gui_close_view_in_pane(TESK_VIEW *view, TESK_SCREEN *pane)
{
  if (!view || !pane) return 0;
  TESK_PANE_ENTRY **at = &view->panes;
  while (*at && (*at)->pane != pane) at = &(*at)->next;
  if (!*at) return 0;
  // The instances refer to the entry, so they are removed before it is freed.
  vm_remove_instances_tree(view->root, pane);
  TESK_PANE_ENTRY *e = *at;
  *at = e->next;
  free(e);
  if (pane->view == view) {
    pane->view = nullptr;
    pane->root = nullptr;
  }
  // The zoom entries point to nodes of the closed view and mean nothing for the next one.
  vm_free_zoom_stack(&pane->zoom_stack);
  vm_index_free(pane);
  return 1;
}

int gui_set_pane_in_view(TESK_VIEW *view, TESK_SCREEN *old_pane, TESK_SCREEN *new_pane)
{
  for (TESK_PANE_ENTRY *e = view ? view->panes : nullptr; e; e = e->next)
    if (e->pane == old_pane) {
      // Only the pane in the entry changes. The instances hang on the entry, so they move to the
      // new pane with their open states.
      e->pane = new_pane;
      return 1;
    }
  gui_report("Sorry: Unable to change screen in view\n");
  return 0;
}

// ---- split, join, tile ---------------------------------------------------

int gui_split_pane(TESK_SCREEN *pane, int type, float value)
{
  if (!pane) return 0;
  if (pane->split_type || pane->first || pane->second) {
    gui_report("Split screen error: Can't split a non-leaf screen\n");
    return 0;
  }
  if (type != TESK_SPLIT_X && type != TESK_SPLIT_Y) {
    gui_report("Split screen: Unknown split\n");
    return 0;
  }
  pane->split_value = value;
  // The bounds of the pane along the split axis: x for TESK_SPLIT_X, otherwise y.
  float lo = type == TESK_SPLIT_X ? ext(pane->x0) : ext(pane->y0);
  float hi = type == TESK_SPLIT_X ? ext(pane->x1) : ext(pane->y1);
  if (type == TESK_SPLIT_X && (value - lo < 0.1f || value - lo > 0.9f)) {
    gui_report("Split hor: too small\n");
    return 0;
  }
  // A split outside the pane would give a child of negative size.
  if (!(value > lo && value < hi)) {
    gui_report("Split screen: split value %f outside the screen\n", value);
    return 0;
  }
  TESK_SCREEN *a = gui_new_pane(pane->kind), *b = gui_new_pane(pane->kind);
  // The halves share the pane's edge pointers; only the inner edge differs and points at the
  // pane's split value. Splitting 0 to 1 at 0.3 gives 0 to 0.3 and 0.3 to 1, and changing that one
  // float later moves both halves and everything below them at that border. The pane must
  // therefore outlive its halves.
  a->x0 = b->x0 = pane->x0;
  a->y0 = b->y0 = pane->y0;
  a->x1 = b->x1 = pane->x1;
  a->y1 = b->y1 = pane->y1;
  if (type == TESK_SPLIT_X) a->x1 = b->x0 = &pane->split_value;
  else a->y1 = b->y0 = &pane->split_value;
  // The first child takes over the pane's role, instances included.
  a->view = pane->view;
  a->root = pane->root;
  a->zoom_stack = pane->zoom_stack;
  a->display = pane->display;
  a->scenario = pane->scenario;
  a->arrow_mode = pane->arrow_mode;
  a->index = pane->index;
  a->scenario_dim = pane->scenario_dim;
  a->parent = pane;
  // The entry is moved to the first half instead of opening the view again, so its instances keep
  // their state.
  if (pane->view) gui_set_pane_in_view(pane->view, pane, a);
  b->parent = pane;
  b->display = pane->display;
  b->arrow_mode = pane->arrow_mode;
  b->scenario = pane->scenario;
  // These now belong to the first half. Left here, they would be freed twice when the tree is
  // freed.
  pane->view = nullptr;
  pane->root = nullptr;
  pane->zoom_stack = nullptr;
  pane->index = nullptr;
  pane->scenario_dim = nullptr;
  pane->split_type = type;
  pane->first = a;
  pane->second = b;
  // The current pane and the creation pane should be leaves, so the role passes to the first half.
  // When the pane had a view, opening it in the second half below makes that half the current one.
  if (vm().current_pane == pane) vm_set_current_pane(a);
  if (vm().creation_pane == pane) vm().creation_pane = a;
  if (a->view && gui_open_view(a->view, b)) {
    // Replay the first child's zoom history, oldest first.
    TESK_ZOOM_ENTRY **tail = &b->zoom_stack;
    for (TESK_ZOOM_ENTRY *z = a->zoom_stack; z; z = z->next) {
      TESK_ZOOM_ENTRY *c = (TESK_ZOOM_ENTRY *)vm_calloc(1, sizeof *c, "a zoom entry");
      c->node = z->node;
      *tail = c;
      tail = &c->next;
    }
    // gui_open_view set the view's own root; the second half has to start from the node the first
    // one is zoomed to, with that node open.
    b->root = a->root;
    if (TESK_INSTANCE *ri = gui_lookup_instance(b->root, b)) ri->open = 1;
  }
  return 1;
}

int gui_split_pane_at(TESK_SCREEN *pane, float x, float y, int type)
{
  if (!pane) return 0;
  // x and y are fractions of the drawing area: through pixels to the
  // fractions of the tree, which differ while a pane is zoomed.
  float W, H;
  vm_display_size(pane, &W, &H);
  // While the shown pane runs from 0.5 to 1, an x of 0.5 is the tree fraction 0.75.
  float fx = gui_pixel_to_frac_x(pane, x * W), fy = gui_pixel_to_frac_y(pane, y * H);
  return gui_split_pane(pane, type, type == TESK_SPLIT_X ? fx : fy);
}

namespace {

// Climbs from p to the top. A pane counts as part of its own subtree, and a null p gives false.
bool in_subtree(const TESK_SCREEN *root, const TESK_SCREEN *p)
{
  for (; p; p = p->parent)
    if (p == root) return true;
  return false;
}

}  // namespace

// Lets the pane take the place of its nearest ancestor split along the border's axis and frees
// everything else below that ancestor. Side 2, a left or right border, looks for a split in x, and
// side 1 for one in y. For another side no ancestor matches and the result is 0.
int gui_join_pane(TESK_SCREEN *pane, float, float, int side)
{
  if (!pane || !pane->parent || pane->split_type) return 0;
  int want = side == 2 ? TESK_SPLIT_X : side == 1 ? TESK_SPLIT_Y : 0;
  TESK_SCREEN *anc = pane->parent;
  while (anc && anc->split_type != want) anc = anc->parent;
  if (!anc) return 0;
  TESK_INSTANCE *sel = vm_selection();
  // A selected instance in another pane may be freed with the ancestor, so the selection is
  // dropped first.
  if (sel && vm_entry_pane(sel->entry) != pane) vm_set_selection(nullptr);
  // Both are read before the tree changes, since the pane is still in its old place here.
  TESK_SCREEN *shown = vm_display_shown(pane);
  TESK_SCREEN *droot = vm_display_root(pane);
  if (shown == anc || (shown != droot && in_subtree(anc, shown) && shown != pane)) {
    vm_set_display_shown(pane, shown == anc ? pane : droot);
    if (shown != anc) vm().zoomed = 0;
  }
  // The joined pane takes the ancestor's edges; edges the ancestor owned
  // itself are copied, as they go with it.
  pane->x0 = anc->x0;
  pane->y0 = anc->y0;
  pane->x1 = anc->x1;
  pane->y1 = anc->y1;
  if (points_into(pane->x0, anc) || points_into(pane->y0, anc) || points_into(pane->x1, anc) ||
      points_into(pane->y1, anc))
    own_current_extent(pane);
  // Taking the pane out of its parent keeps gui_free_pane_tree from freeing it along with the
  // ancestor.
  TESK_SCREEN *old_parent = pane->parent;
  if (old_parent->first == pane) old_parent->first = nullptr;
  else old_parent->second = nullptr;
  // Without a pane above the ancestor, or when the ancestor is the display's root, the joined pane
  // becomes a root. Otherwise it takes the ancestor's slot.
  TESK_SCREEN *gp = anc->parent;
  if (!gp || droot == anc) {
    if (droot == anc) vm_set_display_root(pane, pane);
    pane->parent = nullptr;
  } else {
    if (gp->first == anc) gp->first = pane;
    else gp->second = pane;
    pane->parent = gp;
  }
  anc->x0 = anc->y0 = anc->x1 = anc->y1 = nullptr;
  // Has to be asked before the freeing, as it follows the parent links of panes that are about to
  // go. The joined pane no longer lies below the ancestor, so it gives false and stays current.
  bool current_gone = in_subtree(anc, vm().current_pane);
  anc->parent = nullptr;
  gui_free_pane_tree(anc);
  if (current_gone) vm_set_current_pane(pane);
  gui_redraw_pane(pane);
  return 1;
}

// Halves every split from the top down. The order matters: the inner panes read their edges
// through the outer split value. For two nested x splits over 0 to 1 the outer goes to 0.5, and
// one in the second half then to 0.75.
void gui_tile(TESK_SCREEN *pane)
{
  if (!pane || !pane->split_type) return;
  if (pane->split_type == TESK_SPLIT_X)
    pane->split_value = ext(pane->x0) + (ext(pane->x1) - ext(pane->x0)) * 0.5f;
  else
    pane->split_value = ext(pane->y0) + (ext(pane->y1) - ext(pane->y0)) * 0.5f;
  gui_tile(pane->first);
  gui_tile(pane->second);
}

int gui_add_view_at(TESK_SCREEN *pane, float x, float y, int type)
{
  // The split comes first, so a refused one creates no view.
  if (!pane || !gui_split_pane_at(pane, x, y, type)) return 0;
  TESK_VIEW *view = gui_new_view(nullptr);
  vm_copy_view_nodes(pane->first->view, view);
  // The copied nodes bring their ids along, so the new view also takes over the highest id.
  if (pane->first->view) view->max_id = pane->first->view->max_id;
  // The split has put the first half's view into the second as well; opening the new view there
  // closes it.
  gui_open_view(view, pane->second);
  if (vm_hooks().refresh_view_manager) vm_hooks().refresh_view_manager();
  return 1;
}

// ---- finding panes and borders -------------------------------------------

TESK_SCREEN *gui_find_pane(TESK_SCREEN *root, float x, float y)
{
  if (!root) {
    gui_report("gui_find_pane: no pane tree\n");
    return nullptr;
  }
  float W, H;
  vm_display_size(root, &W, &H);
  float fx = gui_pixel_to_frac_x(root, x * W), fy = gui_pixel_to_frac_y(root, y * H);
  TESK_SCREEN *p = root;
  // Each step compares only the axis of that split. A point exactly on the split value goes to the
  // first half.
  while (p->split_type && p->first && p->second) {
    float c = p->split_type == TESK_SPLIT_X ? fx : fy;
    p = c <= p->split_value ? p->first : p->second;
  }
  // Finding a pane also makes it the current one, which callers have to expect.
  vm_set_current_pane(p);
  return p;
}

int gui_on_border(TESK_SCREEN *pane, float x, float y, int *side, int *low)
{
  // The results are cleared first, so a miss reports side 0. Either pointer may be null.
  if (side) *side = 0;
  if (low) *low = 0;
  if (!pane) return 0;
  float W, H;
  vm_display_size(pane, &W, &H);
  float px = x * W, py = y * H;
  float bx, by, bw, bh;
  gui_pane_pixel_box(pane, &bx, &by, &bw, &bh);
  float t = pane->tolerance;
  // Measures the distance to the line of each edge, not to its ends, so the point should already
  // lie in the pane. Left and right are tested before bottom and top: in a corner the answer is
  // side 2.
  bool left = fabsf(px - bx) <= t, right = fabsf(px - (bx + bw)) <= t;
  if (left || right) {
    if (side) *side = 2;
    if (low) *low = left ? 1 : 0;
    return 1;
  }
  bool bottom = fabsf(py - by) <= t, top = fabsf(py - (by + bh)) <= t;
  if (bottom || top) {
    if (side) *side = 1;
    if (low) *low = bottom ? 1 : 0;
    return 1;
  }
  return 0;
}

// Counts leaves only; a null pane counts as none.
int gui_count_panes(const TESK_SCREEN *pane)
{
  if (!pane) return 0;
  if (!pane->split_type) return 1;
  return gui_count_panes(pane->first) + gui_count_panes(pane->second);
}

TESK_SCREEN *gui_pane_by_id(TESK_SCREEN *root, int id)
{
  if (!root) return nullptr;
  // Only leaves are found: the id of a split pane gives null.
  if (!root->split_type) return root->id == id ? root : nullptr;
  TESK_SCREEN *p = gui_pane_by_id(root->first, id);
  return p ? p : gui_pane_by_id(root->second, id);
}

// ---- border dragging -----------------------------------------------------

namespace {

// The one drag that can be going on. A press fills it, drag events move the rectangle, and the
// release clears it; a node that is not null means that a drag is running.
struct BorderDrag {
  TESK_SCREEN *node = nullptr;
  int side = 0, low = 0;
  float rect[4] = {0, 0, 0, 0};  // pixels: x0, y0, x1, y1
  bool shown = false;
} g_drag;

// A second call with the same rectangle has to take the first one away again: the drag and release
// steps count on that.
void rubber(const float r[4])
{
  if (vm_hooks().rubber_rect) vm_hooks().rubber_rect(r[0], r[1], r[2], r[3]);
}

// Widens *v to the largest (most 1) or smallest (most 0) split value of
// the given axis below p.
void nested_splits(const TESK_SCREEN *p, int type, float *v, bool most)
{
  if (!p || !p->split_type) return;
  if (p->split_type == type && (most ? p->split_value > *v : p->split_value < *v))
    *v = p->split_value;
  nested_splits(p->first, type, v, most);
  nested_splits(p->second, type, v, most);
}

// The range an edge value may take: inside the pane that owns it (whose
// split value it is) and beyond every nested split of the same axis.
void edge_limits(TESK_SCREEN *owner, int type, float *lo, float *hi)
{
  *lo = type == TESK_SPLIT_X ? ext(owner->x0) : ext(owner->y0);
  *hi = type == TESK_SPLIT_X ? ext(owner->x1) : ext(owner->y1);
  // With an owner from 0 to 1 split at 0.5, an inner split at 0.2 in the first half and one at 0.8
  // in the second, the range becomes 0.2 to 0.8.
  nested_splits(owner->first, type, lo, true);
  nested_splits(owner->second, type, hi, false);
}

// Finds the pane whose split value this edge is. It compares addresses, not values, so two borders
// at the same position are told apart. An outer edge has no owner and gives null.
TESK_SCREEN *owner_of(TESK_SCREEN *p, const float *ref)
{
  for (; p; p = p->parent)
    if (&p->split_value == ref) return p;
  return nullptr;
}

}  // namespace

int gui_border_dragging(void)
{
  return g_drag.node != nullptr;
}

int gui_border_event(TESK_SCREEN *pane, int event, float x, float y, int side, int low)
{
  if (!pane) return 0;
  if (event == TESK_EV_POPUP) {
    if (vm_hooks().show_panel_popup) vm_hooks().show_panel_popup(pane, x, y, side);
    return 1;
  }
  if (vm_hooks().placing_item && vm_hooks().placing_item()) return 0;
  float W, H;
  vm_display_size(pane, &W, &H);
  float px = x * W, py = y * H;
  if (event == TESK_EV_PRESS) {
    // A press drops what an unfinished drag left behind.
    g_drag = BorderDrag{};
    if (!pane->parent) return 0;
    // The outer edges of the whole tree lie at 0 and 1 and cannot be dragged.
    if (side == 2 && ((!low && ext(pane->x1) >= 1) || (low && ext(pane->x0) <= 0))) return 0;
    if (side == 1 && ((!low && ext(pane->y1) >= 1) || (low && ext(pane->y0) <= 0))) return 0;
    int want = side == 2 ? TESK_SPLIT_X : TESK_SPLIT_Y;
    // Climbs to the highest pane that shares this part of the split: the first one whose parent is
    // split along the wanted axis. For a pane in the upper half of a column, dragging a side
    // border then shows the frame of the whole column.
    TESK_SCREEN *node = pane;
    while (node && !(node->parent && node->parent->split_type == want)) node = node->parent;
    if (!node) return 0;
    float bx, by, bw, bh;
    gui_pane_pixel_box(node, &bx, &by, &bw, &bh);
    g_drag.node = node;
    g_drag.side = side;
    g_drag.low = low;
    float r[4] = {bx, by, bx + bw, by + bh};
    memcpy(g_drag.rect, r, sizeof r);
    rubber(g_drag.rect);
    g_drag.shown = true;
    return 1;
  }
  if (!g_drag.node) return 0;
  if (event == TESK_EV_DRAG) {
    // The old rectangle is taken away before its values change, as only the same values can remove
    // it.
    if (g_drag.shown) rubber(g_drag.rect);
    // The index of the moving edge in rect: 0 or 2 for the low or high x, 1 or 3 for the low or
    // high y.
    int k = g_drag.side == 2 ? (g_drag.low ? 0 : 2) : (g_drag.low ? 1 : 3);
    g_drag.rect[k] = g_drag.side == 2 ? px : py;
    rubber(g_drag.rect);
    g_drag.shown = true;
    return 1;
  }
  if (event == TESK_EV_RELEASE) {
    if (g_drag.shown) rubber(g_drag.rect);
    TESK_SCREEN *node = g_drag.node;
    int type = g_drag.side == 2 ? TESK_SPLIT_X : TESK_SPLIT_Y;
    // A pointer, so that writing through it below moves the border for all panes that share it.
    float *edge = g_drag.side == 2 ? (g_drag.low ? node->x0 : node->x1)
                                   : (g_drag.low ? node->y0 : node->y1);
    float pix = g_drag.side == 2 ? g_drag.rect[g_drag.low ? 0 : 2] : g_drag.rect[g_drag.low ? 1 : 3];
    float f = g_drag.side == 2 ? gui_pixel_to_frac_x(node, pix) : gui_pixel_to_frac_y(node, pix);
    // Cleared before the returns below, so the drag is over however the release ends.
    g_drag = BorderDrag{};
    TESK_SCREEN *owner = owner_of(node->parent, edge);
    if (!owner) return 1;
    float lo, hi;
    edge_limits(owner, type, &lo, &hi);
    // Keep both sides at least a little wider than their borders.
    float margin = 2.0f * node->tolerance / (type == TESK_SPLIT_X ? W : H);
    // With tolerance 5 on 1000 pixels the margin is 0.01, so limits of 0.2 and 0.8 let the edge
    // move between 0.21 and 0.79.
    if (f < lo + margin) f = lo + margin;
    if (f > hi - margin) f = hi - margin;
    // When the range is too narrow for both margins the border stays where it was.
    if (hi - lo > 2 * margin) *edge = f;
    if (node->parent) gui_redraw_pane(node->parent);
    else vm_redraw_all();
    return 1;
  }
  return 0;
}

// ---- drawing -------------------------------------------------------------

namespace {

// Draws a node before its children, so that they lie on top of it. A closed instance draws itself
// but nothing below it, and a child without an instance is reported and skipped while its siblings
// are still drawn.
void draw_subtree(TESK_INSTANCE *inst, TESK_SCREEN *pane)
{
  if (vm_hooks().draw_instance) vm_hooks().draw_instance(inst);
  else gui_send_event(inst, TESK_EV_DRAW, 0, 0);
  if (!inst->open) return;
  for (TESK_VIEWNODE *c = inst->node->child; c; c = c->next) {
    TESK_INSTANCE *ci = gui_lookup_instance(c, pane);
    if (!ci) {
      gui_report("Gui drawvnode error: no instance for screen\n");
      continue;
    }
    draw_subtree(ci, pane);
  }
}

void plain_frame(float x, float y, float w, float h)
{
  G_UI_set_draw_color(9);
  // The corners are inclusive, hence the - 1: an x of 10 and a width of 100 cover 10 to 109.
  G_UI_fill_rect(x, y, x + w - 1, y + h - 1);
  G_UI_set_draw_color(1);
  G_UI_draw_rect(x, y, x + w - 1, y + h - 1);
}

// Visible in its pane: below the pane's root, with every ancestor open.
bool visible(TESK_INSTANCE *inst, TESK_SCREEN *pane)
{
  for (TESK_VIEWNODE *a = inst->node; a; a = a->father) {
    if (a == pane->root) return true;
    // A father without an instance in this pane counts as closed, and so hides the node.
    TESK_INSTANCE *fi = a->father ? gui_lookup_instance(a->father, pane) : nullptr;
    if (!fi || !fi->open) return false;
  }
  return false;
}

// Draws an instance with its open descendants in its pane on a page that
// keeps what the area shows. Returns 0 when the page was refused.
bool draw_on_page(TESK_INSTANCE *inst, TESK_SCREEN *pane)
{
  if (vm_hooks().make_current) vm_hooks().make_current(pane->display);
  // A refused page was not begun, so this returns without ending it. Without the hook the drawing
  // goes ahead.
  if (vm_hooks().bgn_page && !vm_hooks().bgn_page(0)) return false;
  float x, y, w, h;
  gui_pane_pixel_box(pane, &x, &y, &w, &h);
  float v[4];
  // The old viewport is put back after drawing, so later drawing is not confined to this pane.
  G_UI_get_viewport(&v[0], &v[1], &v[2], &v[3]);
  G_UI_set_viewport(x, y, x + w - 1, y + h - 1);
  draw_subtree(inst, pane);
  if (vm_hooks().draw_marks) vm_hooks().draw_marks(pane);
  G_UI_set_viewport(v[0], v[1], v[2], v[3]);
  if (vm_hooks().end_page) vm_hooks().end_page();
  return true;
}

}  // namespace

// Draws into a page the caller has begun; gui_redraw_pane adds the page around it. For a split
// pane only the leaves are drawn.
void gui_draw_pane(TESK_SCREEN *pane)
{
  if (!pane) return;
  if (pane->split_type) {
    gui_draw_pane(pane->first);
    gui_draw_pane(pane->second);
    return;
  }
  if (vm_hooks().make_current) vm_hooks().make_current(pane->display);
  float x, y, w, h;
  gui_pane_pixel_box(pane, &x, &y, &w, &h);
  float v[4];
  G_UI_get_viewport(&v[0], &v[1], &v[2], &v[3]);
  G_UI_set_viewport(x, y, x + w - 1, y + h - 1);
  if (vm_hooks().draw_pane_frame) vm_hooks().draw_pane_frame(pane, x, y, w, h);
  else plain_frame(x, y, w, h);
  if (pane->root) {
    TESK_INSTANCE *ri = gui_lookup_instance(pane->root, pane);
    if (!ri) gui_report("Gui drawvnode error: no instance for screen\n");
    else draw_subtree(ri, pane);
  }
  // Arrows and marks come after the widgets, so they are not painted over.
  if (pane->arrow_mode && vm_hooks().draw_arrows) vm_hooks().draw_arrows(pane);
  if (vm_hooks().draw_marks) vm_hooks().draw_marks(pane);
  G_UI_set_viewport(v[0], v[1], v[2], v[3]);
}

void gui_redraw_pane(TESK_SCREEN *pane)
{
  if (!pane) return;
  if (vm_hooks().make_current) vm_hooks().make_current(pane->display);
  if (vm_hooks().bgn_page && !vm_hooks().bgn_page(0)) return;
  gui_draw_pane(pane);
  if (vm_hooks().end_page) vm_hooks().end_page();
}

namespace {

// Event 8 to an instance and, when it is open, to its descendants
// depth-first; a closed instance shows nothing that the time changes.
void send_time(TESK_INSTANCE *inst, TESK_SCREEN *pane)
{
  if (!inst->open) return;
  gui_send_event(inst, TESK_EV_TIME, 0, 0);
  for (TESK_VIEWNODE *c = inst->node->child; c; c = c->next)
    if (TESK_INSTANCE *ci = gui_lookup_instance(c, pane)) send_time(ci, pane);
}

// Visits the leaves as gui_draw_pane does, but only sends the time event: frame, arrows and marks
// are not drawn again.
void time_pane(TESK_SCREEN *pane)
{
  if (!pane) return;
  if (pane->split_type) {
    time_pane(pane->first);
    time_pane(pane->second);
    return;
  }
  TESK_INSTANCE *ri = pane->root ? gui_lookup_instance(pane->root, pane) : nullptr;
  if (!ri) return;
  float x, y, w, h;
  gui_pane_pixel_box(pane, &x, &y, &w, &h);
  float v[4];
  G_UI_get_viewport(&v[0], &v[1], &v[2], &v[3]);
  G_UI_set_viewport(x, y, x + w - 1, y + h - 1);
  send_time(ri, pane);
  G_UI_set_viewport(v[0], v[1], v[2], v[3]);
}

}  // namespace

// Expects a page to be open already where one is needed; gui_redraw_time begins and ends its own.
void gui_send_time_event(TESK_SCREEN *pane)
{
  time_pane(pane);
}

void gui_redraw_time(TESK_SCREEN *pane)
{
  if (!pane) return;
  if (vm_hooks().make_current) vm_hooks().make_current(pane->display);
  if (vm_hooks().bgn_page && !vm_hooks().bgn_page(0)) return;
  time_pane(pane);
  if (vm_hooks().end_page) vm_hooks().end_page();
}

void gui_redraw_instance(TESK_INSTANCE *instance)
{
  TESK_SCREEN *pane = instance ? vm_entry_pane(instance->entry) : nullptr;
  // An instance under a closed ancestor or outside the pane's current root is not on screen, and
  // drawing it would paint over what is.
  if (!pane || !pane->root || !visible(instance, pane)) return;
  draw_on_page(instance, pane);
}

// ---- zoom ----------------------------------------------------------------

int gui_pane_zoomed(void)
{
  return vm().zoomed;
}

int gui_zoom_pane_in(TESK_SCREEN *pane)
{
  // One flag serves the whole viewer, so a second pane cannot be zoomed meanwhile. A pane without
  // a parent already fills its display.
  if (!pane || vm().zoomed || !pane->parent) return 0;
  vm().zoomed = 1;
  vm_set_display_shown(pane, pane);
  vm_redraw_all();
  return 1;
}

int gui_zoom_pane_out(TESK_SCREEN *pane)
{
  if (!vm().zoomed) return 0;
  vm().zoomed = 0;
  // The pane only serves to find the display, so the current one will do when none is given.
  TESK_SCREEN *any = pane ? pane : vm().current_pane;
  vm_set_display_shown(any, vm_display_root(any));
  vm_redraw_all();
  return 1;
}

namespace {

int zoom_frames()
{
  // Five steps without a hook. A negative count becomes 0, and animate then draws nothing.
  int n = vm_hooks().zoom_frames ? vm_hooks().zoom_frames() : 5;
  return n < 0 ? 0 : n;
}

// Moves the pane root's box in n steps from a to b, drawing inst after each.
void animate(TESK_SCREEN *pane, TESK_VIEWNODE *root, const float a[4], const float b[4],
             TESK_INSTANCE *inst)
{
  int n = zoom_frames();
  // The steps change the node's real box, so it is saved here and put back at the end, also when a
  // refused page stops the loop.
  float saved[4] = {root->x, root->y, root->w, root->h};
  for (int k = 1; k <= n; k++) {
    // With 5 steps a width going from 100 to 50 takes the values 90, 80, 70, 60 and 50.
    float f = (float)k / (float)n;
    root->x = a[0] + (b[0] - a[0]) * f;
    root->y = a[1] + (b[1] - a[1]) * f;
    root->w = a[2] + (b[2] - a[2]) * f;
    root->h = a[3] + (b[3] - a[3]) * f;
    if (!draw_on_page(inst, pane)) break;
  }
  root->x = saved[0];
  root->y = saved[1];
  root->w = saved[2];
  root->h = saved[3];
}

void copy_zoom(TESK_SCREEN *to, const TESK_SCREEN *from)
{
  // Each pane frees its own stack, so the entries are copied and not shared. Adding at the tail
  // keeps their order.
  vm_free_zoom_stack(&to->zoom_stack);
  TESK_ZOOM_ENTRY **tail = &to->zoom_stack;
  for (TESK_ZOOM_ENTRY *z = from->zoom_stack; z; z = z->next) {
    TESK_ZOOM_ENTRY *c = (TESK_ZOOM_ENTRY *)vm_calloc(1, sizeof *c, "a zoom entry");
    c->node = z->node;
    *tail = c;
    tail = &c->next;
  }
  to->root = from->root;
  if (TESK_INSTANCE *ri = gui_lookup_instance(to->root, to)) ri->open = 1;
}

void sync_other_panes(TESK_SCREEN *pane, int redraw)
{
  TESK_VIEW *view = pane->view;
  if (!view || !view->sync_zoom) return;
  // The panes all show the same view, so the nodes in the copied stack are valid for each of them.
  for (TESK_PANE_ENTRY *e = view->panes; e; e = e->next) {
    if (e->pane == pane) continue;
    copy_zoom(e->pane, pane);
    if (redraw) gui_redraw_pane(e->pane);
  }
}

}  // namespace

int gui_zoom_in(TESK_INSTANCE *instance, int animate_it)
{
  TESK_SCREEN *pane = instance ? vm_entry_pane(instance->entry) : nullptr;
  TESK_VIEWNODE *node = instance ? instance->node : nullptr;
  // The pane's root already fills the pane, so there is nothing to zoom into.
  if (!pane || !node || !pane->root || node == pane->root) return 0;
  TESK_VIEWNODE *root = pane->root;
  if (animate_it) {
    // The box goes from the root's to the node's. All nodes are scaled by the root's box, so at
    // the last step the node fills the pane. This has to run before the pane gets its new root.
    float a[4] = {root->x, root->y, root->w, root->h};
    float b[4] = {node->x, node->y, node->w, node->h};
    animate(pane, root, a, b, instance);
  }
  instance->open = 1;
  // The old root goes on top of the stack, where gui_zoom_out finds it.
  TESK_ZOOM_ENTRY *z = (TESK_ZOOM_ENTRY *)vm_calloc(1, sizeof *z, "a zoom entry");
  z->node = root;
  z->next = pane->zoom_stack;
  pane->zoom_stack = z;
  pane->root = node;
  vm_set_selection(instance);
  if (animate_it) gui_redraw_pane(pane);
  sync_other_panes(pane, animate_it);
  return 1;
}

int gui_zoom_out(TESK_INSTANCE *instance, int animate_it)
{
  TESK_SCREEN *pane = instance ? vm_entry_pane(instance->entry) : nullptr;
  TESK_VIEWNODE *node = instance ? instance->node : nullptr;
  // Only the node that fills the pane can be zoomed out of, and the view's own root has nothing
  // above it.
  if (!pane || !node || node != pane->root || !pane->view || node == pane->view->root) return 0;
  vm_set_selection(nullptr);
  TESK_ZOOM_ENTRY *z = pane->zoom_stack;
  if (!z) return 0;
  pane->zoom_stack = z->next;
  TESK_VIEWNODE *prev = z->node;
  free(z);
  pane->root = prev;
  if (animate_it) {
    // The pane's root is already the previous node; its box starts as the small one and grows to
    // its real size.
    float a[4] = {node->x, node->y, node->w, node->h};
    float b[4] = {prev->x, prev->y, prev->w, prev->h};
    if (TESK_INSTANCE *ri = gui_lookup_instance(prev, pane)) animate(pane, prev, a, b, ri);
  }
  vm_set_selection(instance);
  // No redraw is asked for here, because vm_redraw_all below covers the other panes too.
  sync_other_panes(pane, 0);
  if (animate_it) vm_redraw_all();
  return 1;
}

// ---- next and previous view, the Panel popup -----------------------------

namespace {
// Refuses the view the pane already shows, so with a single view the next and previous commands do
// nothing.
int open_in(TESK_SCREEN *pane, TESK_VIEW *v)
{
  if (!pane || !v || pane->view == v) return 0;
  if (!gui_open_view(v, pane)) return 0;
  gui_redraw_pane(pane);
  if (vm_hooks().refresh_tools) vm_hooks().refresh_tools();
  return 1;
}
}  // namespace

int gui_next_view(TESK_SCREEN *pane)
{
  if (!pane) return 0;
  TESK_VIEW *first = vm().views;
  // Wraps around: after the last view, or in an empty pane, comes the first.
  TESK_VIEW *v = pane->view && pane->view->next ? pane->view->next : first;
  return open_in(pane, v);
}

int gui_previous_view(TESK_SCREEN *pane)
{
  if (!pane) return 0;
  TESK_VIEW *prev = nullptr, *last = nullptr;
  for (TESK_VIEW *v = vm().views; v; v = v->next) {
    // The previous view is the one whose next is the current one. The first view has none, so the
    // last is used, as it is for an empty pane.
    if (v->next == pane->view && pane->view) prev = v;
    last = v;
  }
  return open_in(pane, prev ? prev : last);
}

// The coordinates are fractions of the drawing area, and side has the values gui_on_border gives:
// 2 for a left or right border, 1 for a bottom or top one. An unknown item changes nothing and
// returns 0.
int gui_panel_command(int item, TESK_SCREEN *pane, float x, float y, int side)
{
  if (!pane) return 0;
  switch (item) {
  case 1: return gui_zoom_pane_in(pane);
  case 2: return gui_zoom_pane_out(pane);
  case 8: {
    // The new border starts at the pointer: across a left or right border
    // (split at y), across a top or bottom border (split at x).
    int type = side == 2 ? TESK_SPLIT_Y : TESK_SPLIT_X;
    int ok = gui_split_pane_at(pane, x, y, type);
    vm_redraw_all();
    return ok;
  }
  case 9: {
    int ok = gui_add_view_at(pane, x, y, side == 2 ? TESK_SPLIT_Y : TESK_SPLIT_X);
    vm_redraw_all();
    return ok;
  }
  case 10: {
    int ok = gui_join_pane(pane, x, y, side);
    if (ok) vm_redraw_all();
    return ok;
  }
  default: return 0;
  }
}

void gui_dump_panes(const TESK_SCREEN *pane)
{
  if (!pane) {
    gui_report("DRAW SCREEN TREE ERROR\n");
    return;
  }
  if (!pane->split_type) {
    gui_report("===SCREEN %d===%2.5f %2.5f , %2.5f %2.5f", pane->id, ext(pane->x0), ext(pane->y0),
               ext(pane->x1), ext(pane->y1));
    return;
  }
  // A split prints 0 for x or 1 for y with its value, before the lines of its two halves.
  gui_report("split: %d, %2.5f", pane->split_type == TESK_SPLIT_X ? 0 : 1, pane->split_value);
  gui_dump_panes(pane->first);
  gui_dump_panes(pane->second);
}
