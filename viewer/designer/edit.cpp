// Design-mode edits of a view: resizing with the descendants, deleting
// (with or without the children), copying attributes from one widget to
// another, and the default widget of a model variable.
#include <stdio.h>
#include <string.h>

#include "designer_internal.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "viewer_state.h"

using namespace designer;

namespace {

// Maps n and its descendants from the old box to the new one. Children use the same coordinates as
// their parent, so one origin and one scale serve the whole subtree. Example: a box at x 10, width
// 20, goes to x 0, width 40; sx is 2 and a child at x 15 lands at 0 + (15 - 10) * 2 = 10.
void scale_tree(TESK_VIEWNODE *n, float ox, float oy, float sx, float sy, float nx, float ny)
{
  n->x = nx + (n->x - ox) * sx;
  n->y = ny + (n->y - oy) * sy;
  n->w *= sx;
  n->h *= sy;
  for (TESK_VIEWNODE *c = n->child; c; c = c->next) scale_tree(c, ox, oy, sx, sy, nx, ny);
}

void shift_tree(TESK_VIEWNODE *n, float dx, float dy)
{
  n->x += dx;
  n->y += dy;
  for (TESK_VIEWNODE *c = n->child; c; c = c->next) shift_tree(c, dx, dy);
}

// Rejects an empty or negative size and a node without a rooted view before asking the placement
// rule. A result of the rule other than 1 counts as a refusal.
bool placeable(TESK_VIEWNODE *node, float x, float y, float w, float h)
{
  if (!node || !node->view || !node->view->root || w <= 0 || h <= 0) return false;
  return gui_placement_ok(node, node->type == TESK_TYPE_CONTAINER, x, y, w, h,
                          node->view->root) == 1;
}

// A missing selection hook is treated as no selection, so callers test only for null.
TESK_INSTANCE *selected()
{
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  return h->selection ? h->selection() : nullptr;
}

// The view's panes whose root lies inside node go back out until their
// root is outside it.
void zoom_out_of(TESK_VIEWNODE *node)
{
  TESK_VIEW *view = node->view;
  for (TESK_PANE_ENTRY *e = view ? view->panes : nullptr; e; e = e->next) {
    TESK_SCREEN *pane = e->pane;
    // The guard ends the loop after 1000 steps, so a zoom-out that reports success without moving
    // the root outside node cannot hang the viewer.
    for (int guard = 0; guard < 1000 && pane->root && in_tree(node, pane->root); guard++) {
      TESK_INSTANCE *ri = gui_lookup_instance(pane->root, pane);
      if (!ri || !gui_zoom_out(ri, 0)) break;
    }
  }
}

}  // namespace

int gui_resize_widget(TESK_VIEWNODE *node, float x, float y, float w, float h)
{
  // The old width and height are divisors in the scale below, so they must be positive. On refusal
  // the tree is unchanged.
  if (!node || node->w <= 0 || node->h <= 0 || !placeable(node, x, y, w, h)) return 0;
  scale_tree(node, node->x, node->y, w / node->w, h / node->h, x, y);
  return 1;
}

// Deletes the instance's node; with children zero its child widgets survive and are handed to the
// father. Everything that refers to the node (highlight, copy source, zoomed panes, selection) is
// let go before the node goes to the trash.
int gui_delete_widget(TESK_INSTANCE *instance, int children)
{
  TESK_VIEWNODE *node = instance ? instance->node : nullptr;
  TESK_SCREEN *pane = instance ? gui_get_inst_screen(instance) : nullptr;
  if (!node || !pane) return 0;
  if (node == pane->root || !node->father) {
    char line[400];
    snprintf(line, sizeof line, "%s. Discarding delete operation", node->name ? node->name : "");
    gui_error_box("Can not handle delete on top box", line, nullptr);
    return 0;
  }
  TESK_VIEWNODE *father = node->father;
  if (!children && node->child) {
    // The children keep their boxes and go to the end of the parent's list.
    TESK_VIEWNODE *moved = node->child;
    // Detach the children first. The node then goes to the trash without them, and the in_tree
    // tests below no longer match them, so a highlight or copy source on a surviving child is
    // kept.
    node->child = nullptr;
    // Walking the address of each next pointer finds the place to append the moved list as one
    // chain; their father pointers are corrected afterwards.
    TESK_VIEWNODE **end = &father->child;
    while (*end) end = &(*end)->next;
    *end = moved;
    for (TESK_VIEWNODE *c = moved; c; c = c->next) c->father = father;
  }
  if (in_tree(node, st().highlighted.node)) st().highlighted = Ref{};
  if (in_tree(node, st().copy_source)) st().copy_source = nullptr;
  zoom_out_of(node);
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  if (h->set_selection) h->set_selection(nullptr);
  if (!gui_throw_vn2trash(node, node->view)) return 0;
  gui_refresh_gizmos();
  redraw_all();
  return 1;
}

// Asks about the children only when the node has some and is not the pane's root, which
// gui_delete_widget refuses anyway. Answer 1 deletes them too, answer 2 abandons the delete, and
// another answer removes the container alone.
void gui_designer_delete(void)
{
  if (!design_mode()) return;
  TESK_INSTANCE *instance = selected();
  if (!instance || !instance->node) return;
  int children = 1;
  TESK_SCREEN *pane = gui_get_inst_screen(instance);
  if (instance->node->child && pane && instance->node != pane->root) {
    int answer = gui_choice_box("Container contains widgets.", "Do you want to delete all widgets?",
                                "Click yes for all, No for container only.");
    if (answer == 2) return;
    children = answer == 1;
  }
  gui_delete_widget(instance, children);
}

// ---- copying attributes ----------------------------------------------------

int gui_set_paste_option(int option, int on)
{
  if (option < 0 || option > 27) return 0;
  st().paste[option] = on ? 1 : 0;
  return 1;
}

int gui_paste_option(int option)
{
  return option >= 0 && option <= 27 ? st().paste[option] : 0;
}

// The remembered view pointer is only compared with the views in the list, never followed, because
// that view may be gone. The source must also still be found in the tree of the matching view.
TESK_VIEWNODE *gui_copy_source(void)
{
  State &s = st();
  // A source deleted or unloaded with its view since Copy is forgotten.
  bool alive = false;
  for (TESK_VIEW *v = gui_first_view(); v && !alive; v = v->next)
    alive = v == s.copy_source_view && in_tree(v->root, s.copy_source);
  if (!alive) s.copy_source = nullptr;
  return s.copy_source;
}

// Copy remembers the node, not its values, so a later paste takes the attributes the source has at
// that moment.
void gui_designer_copy(void)
{
  TESK_INSTANCE *instance = selected();
  if (!instance || !instance->node) return;
  st().copy_source = instance->node;
  st().copy_source_view = instance->node->view;
  gui_open_copy_dialog();
}

void gui_designer_paste(void)
{
  TESK_INSTANCE *instance = selected();
  TESK_VIEWNODE *source = gui_copy_source();
  if (!instance || !source) return;
  // The open gizmos show what the widget has now.
  if (gui_paste_attributes(source, instance->node)) gui_refresh_gizmos();
}

namespace {

// A geometry option: move T by (dx, dy) when the placement rule allows it.
void move_by(TESK_VIEWNODE *t, float dx, float dy)
{
  if (placeable(t, t->x + dx, t->y + dy, t->w, t->h)) shift_tree(t, dx, dy);
}

}  // namespace

// Copies the attributes whose paste options are on from s to t. Options 0 to 7 are geometry, 8 to
// 24 appearance and input, and 25 to 27 model links. Returns 0 only when a node is null or both
// are the same; a geometry step refused by the placement rule is skipped silently.
int gui_paste_attributes(TESK_VIEWNODE *s, TESK_VIEWNODE *t)
{
  if (!s || !t || s == t) return 0;
  const int *o = st().paste;
  // Geometry is skipped when the source lies inside the target, since resizing or moving the
  // target would carry the source along with it.
  if (!in_tree(t, s)) {
    // Sizes come before positions because the alignments use the target's new size. Example:
    // source x 10, width 40, target x 0, width 20, options width and right: the target becomes 40
    // wide, then moves by 50 - 40 = 10, and both right edges are at 50.
    if (o[3] && t->w > 0) gui_resize_widget(t, t->x, t->y, s->w, t->h);
    if (o[7] && t->h > 0) gui_resize_widget(t, t->x, t->y, t->w, s->h);
    if (o[0]) move_by(t, s->x - t->x, 0);
    if (o[1]) move_by(t, (s->x + s->w / 2) - (t->x + t->w / 2), 0);
    if (o[2]) move_by(t, (s->x + s->w) - (t->x + t->w), 0);
    if (o[4]) move_by(t, 0, (s->y + s->h) - (t->y + t->h));
    if (o[5]) move_by(t, 0, (s->y + s->h / 2) - (t->y + t->h / 2));
    if (o[6]) move_by(t, 0, s->y - t->y);
  }
  if (o[8]) gui_change_item_label_color(t, s->label_color);
  if (o[9]) gui_change_lstyle(t, s->label_style);
  if (o[10]) gui_change_lsize(t, s->label_size);
  if (o[11]) gui_change_item_align(t, s->label_align);
  if (o[12]) gui_change_item_header_color(t, s->header_color);
  if (o[13]) gui_change_item_header(t, s->header);
  if (o[14]) gui_change_item_header_texture(t, s->header_texture);
  if (o[15]) gui_change_item_color1(t, s->color1);
  if (o[16]) gui_change_item_boxtype(t, s->boxtype);
  if (o[17]) gui_change_item_texture(t, s->texture);
  if (o[18]) gui_change_item_picture(t, s->picture);
  if (o[19]) gui_change_item_color2(t, s->color2);
  if (o[20]) gui_change_item_par(t, s->mesh);
  if (o[21]) gui_change_item_input(t, s->input);
  if (o[22]) {
    gui_change_item_risk(t, s->risk);
    gui_change_item_risk_value(t, 0, s->risk_x);
    gui_change_item_risk_value(t, 1, s->risk_y);
  }
  if (o[23]) gui_change_item_axis_color(t, s->axis_color);
  if (o[24]) gui_change_item_line_color(t, s->line_color);
  const bool widgets = s->item_class != TESK_CLASS_CONTAINER && t->item_class != TESK_CLASS_CONTAINER;
  // Domains are paired by index, so both widgets must have the same number of them. The dimensions
  // below follow the same rule.
  if (widgets && o[25] && s->ndomains == t->ndomains)
    for (int i = 0; i < s->ndomains; i++) {
      gui_link_domain(t, s->domains[i], i);
      t->seldoms[i] = s->seldoms[i];
    }
  if (widgets && o[26] && s->ndims == t->ndims)
    for (int i = 0; i < s->ndims; i++) gui_link_dim_node(t, s->dims[i], i);
  if (widgets && o[27] && s->range) gui_set_range(t, s->range);
  // The father is redrawn because a moved or resized widget also changes the area around its old
  // box.
  if (t->father) gui_redraw_item(t->father);
  else gui_redraw_item(t);
  return 1;
}

// ---- the default widget of a variable ----------------------------------------

TESK_VIEWNODE *gui_create_default_widget(int var, float x, float y, float w, float h)
{
  if (var < 0 || !gui_model_loaded()) return nullptr;
  const TESK_MODEL_SLOTS *ms = gui_model_slots();
  const char *name = ms->MS_get_var_name(var);
  const int storage = ms->MS_get_var_type(var);
  int ndim = 0, *sizes = nullptr, ndom = 0, *doms = nullptr;
  ms->MS_get_var_dimensions(var, &ndim, &sizes);
  ms->MS_get_var_domains(var, &ndom, &doms);
  int item_class = TESK_CLASS_VARIABLE, type;
  // The variable's storage code decides first, then its domains and dimensions. Without domains, 0
  // dimensions give a value slider, 2 a grid, and 1 or 3 a bar chart; with domains, 2 dimensions
  // give a grid and other counts a graph.
  if (storage == 3) {
    item_class = TESK_CLASS_CONTAINER;
    type = TESK_TYPE_CONTAINER;
  } else if (storage == 2) {
    if (ndom > 0) item_class = TESK_CLASS_DOMAIN_VAR;
    type = TESK_TYPE_BUTTON;
  } else if (ndom == 0) {
    type = ndim == 2 ? TESK_TYPE_GRID : ndim == 0 ? TESK_TYPE_VALUE_SLIDER : TESK_TYPE_BAR_CHART;
  } else {
    item_class = TESK_CLASS_DOMAIN_VAR;
    type = ndim == 2 ? TESK_TYPE_GRID : TESK_TYPE_GRAPH;
  }
  TESK_VIEWNODE *node = gui_create_widget(item_class, type, 1, x, y, w, h, name);
  if (!node) return nullptr;
  if (type != TESK_TYPE_CONTAINER) {
    gui_dims_from_model(node);
    gui_domains_from_model(node);
    if (!node->range) gui_set_range(node, gui_default_range_templ(var));
  }
  if (type == TESK_TYPE_VALUE_SLIDER) gui_change_item_subtype(node, 2);
  // A variable whose level is not 0 gets its input switched off.
  if (ms->MS_get_var_level(var) != 0) gui_change_item_input(node, 0);
  if (type == TESK_TYPE_GRAPH || type == TESK_TYPE_BAR_CHART || type == TESK_TYPE_PIE_CHART) {
    TESK_SCREEN *pane = gui_creation_pane();
    if (pane && pane->scenario_dim) {
      // The pane's scenario dimension is appended after the existing ones: with 2 dimensions the
      // count becomes 3 and the new one gets index 2.
      const int n = node->ndims;
      gui_set_ndims(node, n + 1);
      gui_link_dim_node(node, pane->scenario_dim, n);
    }
  }
  return node;
}
