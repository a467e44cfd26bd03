// Views and the list of views: naming, ids, finding and inserting nodes,
// removing nodes, copying nodes into another view, and the model-reload
// hooks that rebuild the views.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "osport.h"
#include "vm_internal.h"

namespace {

// Counts the variables of the loaded model, or 0 with no model, so id limits can be computed at
// any time.
int nvars()
{
  return gui_model_loaded() ? gui_model_slots()->MS_get_nvar() : 0;
}

void count_node(TESK_VIEWNODE *, void *data)
{
  ++*(int *)data;
}

// Depth-first search over a sibling list: a node is tested before its children, and its children
// before its next sibling. With duplicate names the first one met in that order wins. Siblings are
// looped over and only depth recurses, so long child lists cost no stack.
TESK_VIEWNODE *find_by_name(TESK_VIEWNODE *n, const char *name)
{
  for (; n; n = n->next) {
    if (n->name && !strcmp(n->name, name)) return n;
    if (TESK_VIEWNODE *f = find_by_name(n->child, name)) return f;
  }
  return nullptr;
}

TESK_VIEWNODE *find_by_id(TESK_VIEWNODE *n, int id)
{
  for (; n; n = n->next) {
    if (n->id == id) return n;
    if (TESK_VIEWNODE *f = find_by_id(n->child, id)) return f;
  }
  return nullptr;
}

// Callback for vm_walk that stamps the owning view on a node. gui_add_vn_under and
// gui_throw_vn2trash compare this pointer to refuse nodes of another view.
void set_view(TESK_VIEWNODE *n, void *view)
{
  n->view = (TESK_VIEW *)view;
}

}  // namespace

// ---- files the viewer writes ----------------------------------------------

int gui_viewer_may_replace(const char *path)
{
  // Nothing is there to lose, so writing is allowed.
  if (!path || access(path, F_OK) != 0) return 1;
  FILE *f = osport_fopen_regular(path, "rb");
  // A path that exists but cannot be opened as a regular file is refused.
  if (!f) return 0;
  char head[64];
  // One byte is held back for the terminator, so at most 63 bytes are looked at and the string
  // calls below stay inside the buffer.
  size_t n = fread(head, 1, sizeof head - 1, f);
  fclose(f);
  head[n] = '\0';
  const char *p = head;
  while (*p && isspace((unsigned char)*p)) p++;
  if (!*p) return 1;
  // Leading white space is already skipped, so a file starting with a blank line and then "real x"
  // is accepted, while one starting with "hello" falls through to 0.
  for (const char *start : {"++++++ TESK", "++++++++ View +++++++", "SCENARIO", "TESKSTEP ", "real ", "integer ", "boolean ",
                            "void ", "double ", "byte "})
    if (strncmp(p, start, strlen(start)) == 0) return 1;
  return 0;
}

// ---- the list ------------------------------------------------------------

TESK_VIEW *gui_new_view(const char *name)
{
  TESK_VIEW *v = (TESK_VIEW *)vm_calloc(1, sizeof *v, "a view");
  // Declared outside the if because name may point into it until vm_strdup has made the copy.
  char buf[32];
  if (!name) {
    // The counter steps only for unnamed views: the first gets "View1", the next "View2", however
    // many named ones come between.
    snprintf(buf, sizeof buf, "View%d", ++vm().view_counter);
    name = buf;
  }
  v->name = vm_strdup(name);
  v->menus = vm_strdup(TESK_DEFAULT_VIEW_MASK);
  // New views go to the head of the list, so gui_first_view returns the newest and gui_find_view
  // prefers the newest of two with the same name.
  v->next = vm().views;
  vm().views = v;
  return v;
}

TESK_VIEW *gui_find_view(const char *name)
{
  if (!name) return nullptr;
  for (TESK_VIEW *v = vm().views; v; v = v->next)
    if (v->name && !strcmp(v->name, name)) return v;
  return nullptr;
}

TESK_VIEW *gui_first_view(void)
{
  return vm().views;
}

int gui_count_views(void)
{
  int n = 0;
  for (TESK_VIEW *v = vm().views; v; v = v->next) n++;
  return n;
}

int gui_count_objects(const TESK_VIEW *view)
{
  // A null view gives -1, which keeps it apart from a view without nodes, which gives 0.
  if (!view) return -1;
  int n = 0;
  vm_walk(view->root, count_node, &n);
  return n;
}

// The string stays the property of the view: gui_free_view frees it, so callers must not free it
// or keep it longer than the view.
const char *gui_view_name(const TESK_VIEW *view)
{
  if (!view) {
    gui_report("Error: no view available\n");
    return nullptr;
  }
  return view->name;
}

int gui_set_view_name(TESK_VIEW *view, const char *name)
{
  if (!view || !name) return 0;
  vm_set_string(&view->name, name);
  return 1;
}

int gui_set_view_menus(TESK_VIEW *view, const char *mask)
{
  if (!view || !mask) return 0;
  vm_set_string(&view->menus, mask);
  return 1;
}

const char *gui_view_menus(const TESK_VIEW *view)
{
  return view ? view->menus : nullptr;
}

// Frees the view with its nodes and strings but does not take it off the view list. The caller
// must unlink it first, as gui_unload_view and gui_free_all_views do, or the list keeps a dangling
// pointer.
void gui_free_view(TESK_VIEW *view)
{
  if (!view) return;
  while (view->panes) {
    // The head entry is fetched anew each round, because closing the view in the pane takes its
    // entry off this list; that is also what ends the loop.
    TESK_SCREEN *pane = view->panes->pane;
    gui_close_view_in_pane(view, pane);
  }
  // The shared state must let go of the view before its memory is released.
  if (vm().current_view == view) vm_set_current_view(nullptr);
  if (vm().creation_view == view) gui_set_creation_view(nullptr, nullptr);
  gui_free_viewnode(view->root);
  free(view->name);
  free(view->menus);
  free(view->password);
  free(view);
}

// Replaces a view by another in its panes, then frees it. Returns the replacement, or null when
// nothing was unloaded, as with the last remaining view. The pane argument is ignored.
TESK_VIEW *gui_unload_view(TESK_VIEW *view, TESK_SCREEN *)
{
  if (!view || !vm().views || !vm().views->next) return nullptr;
  // The successor steps in, or the list head for the last view. With A, B, C in the list,
  // unloading B shows C and unloading C shows A.
  TESK_VIEW *instead = view->next ? view->next : vm().views;
  if (instead == view) return nullptr;
  while (view->panes) {
    TESK_SCREEN *pane = view->panes->pane;
    // Each pane has to leave this view's list for the loop to end: either by opening the
    // replacement in it or, if that fails, by closing the view there.
    if (!gui_open_view(instead, pane)) gui_close_view_in_pane(view, pane);
    else gui_redraw_pane(pane);
  }
  // Walking the links rather than the views lets the head be removed like any other entry.
  for (TESK_VIEW **at = &vm().views; *at; at = &(*at)->next)
    if (*at == view) {
      *at = view->next;
      break;
    }
  gui_free_view(view);
  if (vm_hooks().refresh_view_manager) vm_hooks().refresh_view_manager();
  return instead;
}

void gui_free_all_views(void)
{
  while (vm().views) {
    TESK_VIEW *v = vm().views;
    // Popped before it is freed, so the list never holds a view that is being torn down.
    vm().views = v->next;
    gui_free_view(v);
  }
}

// ---- ids -----------------------------------------------------------------

int gui_new_id(TESK_VIEW *view)
{
  if (!view) {
    const char *address = vm_hooks().support_address ? vm_hooks().support_address() : nullptr;
    char line[256];
    snprintf(line, sizeof line, "Please contact %s", address && *address ? address : "TESK support");
    vm_show_error("Error in generating id", "This error should never appear", line);
    // Without a view there is no counter to take from, so a separate one that counts down supplies
    // the id.
    return vm().fallback_id--;
  }
  // max_id is the next free id, not the last one given out: with max_id 11 the caller gets 11 and
  // the view moves on to 12.
  return view->max_id++;
}

// Sets the next free id, but never below the number of model variables, since refresh_node uses
// variable ids as node ids. With 20 variables, a value of 12 becomes 20 and a value of 30 stays
// 30.
void gui_set_max_id(TESK_VIEW *view, int value)
{
  if (!view) return;
  int n = nvars();
  view->max_id = value > n ? value : n;
}

TESK_VIEWNODE *gui_find_vn_by_name(const TESK_VIEW *view, const char *name)
{
  return view && name ? find_by_name(view->root, name) : nullptr;
}

TESK_VIEWNODE *gui_find_vn_by_id(const TESK_VIEW *view, int id)
{
  return view ? find_by_id(view->root, id) : nullptr;
}

// ---- inserting, removing, copying nodes ----------------------------------

int gui_add_vn_to_view(TESK_VIEW *view, TESK_VIEWNODE *node)
{
  if (!view || !node) return 0;
  if (!view->root) {
    // Links left from an earlier place would drag foreign siblings into searches from the root.
    node->next = nullptr;
    node->father = nullptr;
    view->root = node;
    vm_walk(node, set_view, view);
    for (TESK_PANE_ENTRY *e = view->panes; e; e = e->next) {
      // Panes may already show the still empty view; they get a root now, while a pane that has
      // one keeps it.
      if (!e->pane->root) e->pane->root = node;
      if (!gui_lookup_instance(node, e->pane)) vm_add_instance(node, e)->open = 1;
    }
    return 1;
  }
  TESK_VIEWNODE *father = vm_deepest_container(view->root, node->x, node->y, node->w, node->h);
  if (!father) {
    gui_report("removing %s with x y w h %f %f %f %f\n", node->name ? node->name : "", node->x,
           node->y, node->w, node->h);
    gui_free_viewnode(node);
    return 0;
  }
  return gui_add_vn_under(view, node, father);
}

// Links the node under a given father without looking at its box. The father must belong to the
// view; otherwise 0 is returned and the node is left untouched, still owned by the caller.
int gui_add_vn_under(TESK_VIEW *view, TESK_VIEWNODE *node, TESK_VIEWNODE *father)
{
  if (!view || !node || !father || father->view != view) return 0;
  node->father = father;
  // Goes in front of the existing children, so the child list runs from newest to oldest.
  node->next = father->child;
  father->child = node;
  vm_walk(node, set_view, view);
  // The node appears wherever its father does: one instance per pane of the father, skipping panes
  // where it already has one.
  for (TESK_INSTANCE *fi = father->instances; fi; fi = fi->next)
    if (!gui_lookup_instance(node, vm_entry_pane(fi->entry))) vm_add_instance(node, fi->entry);
  return 1;
}

// Unlinks a node and frees it. The root has no father and is therefore refused. On a 0 return
// nothing has been freed.
int gui_throw_vn2trash(TESK_VIEWNODE *node, TESK_VIEW *view)
{
  if (!node) return 0;
  if (view && node->view != view) {
    // A node of another view is not in this one.
    gui_report("Error: gui_throw_vn2trash, widget not found\n");
    return 0;
  }
  if (!node->father) {
    gui_report("Error: gui_throw_vn2trash, FATHER == NULL\n");
    return 0;
  }
  if (!vm_unlink_child(node)) {
    gui_report("Error: gui_throw_vn2trash, widget not found\n");
    return 0;
  }
  // A pane zoomed into the node (or below it) goes back to the view's root.
  TESK_VIEW *v = view ? view : node->view;
  for (TESK_PANE_ENTRY *e = v ? v->panes : nullptr; e; e = e->next) {
    TESK_SCREEN *pane = e->pane;
    // Climbs from the pane's root towards the view's root. Meeting the node on the way means the
    // pane shows something about to be freed, so its root and zoom stack are reset.
    for (TESK_VIEWNODE *a = pane->root; a; a = a->father)
      if (a == node) {
        pane->root = v->root;
        vm_free_zoom_stack(&pane->zoom_stack);
        break;
      }
    vm_remove_instances_tree(node, pane);
  }
  // Last step: the links, pane roots and instances that refer to the node have to be gone by now.
  gui_free_viewnode(node);
  return 1;
}

// Copies one node without children, siblings or instances. The copy carries the target view but is
// not linked into it; gui_add_vn_to_view does that.
TESK_VIEWNODE *gui_copy_viewnode(const TESK_VIEWNODE *src, TESK_VIEW *into)
{
  if (!src) return nullptr;
  TESK_VIEWNODE *n = gui_new_viewnode(src->x, src->y, src->w, src->h, src->item_class, src->name,
                                      src->handler);
  n->view = into;
  if (src->type) change_item_type(n, src->type);
  n->handler = src->handler;
  gui_change_item_label(n, src->label);
  n->label_style = src->label_style;
  n->label_size = src->label_size;
  n->label_color = src->label_color;
  n->color1 = src->color1;
  n->color2 = src->color2;
  n->header_color = src->header_color;
  n->boxtype = src->boxtype;
  n->risk = src->risk;
  n->header = src->header;
  vm_set_string(&n->texture, src->texture);
  vm_set_string(&n->picture, src->picture);
  vm_set_string(&n->header_texture, src->header_texture);
  vm_set_string(&n->macro, src->macro);
  vm_set_string(&n->helptext, src->helptext);
  n->input = src->input;
  n->axis_color = src->axis_color;
  n->line_color = src->line_color;
  n->mesh = src->mesh;
  // The copy keeps the id of its source rather than drawing one from the target view, so max_id of
  // that view does not move.
  n->id = src->id;
  n->used = src->used;
  n->level = src->level;
  // The count is set before the loop, which fills the domain links and selections by index.
  gui_set_ndomains(n, src->ndomains);
  for (int i = 0; i < src->ndomains; i++) {
    gui_link_domain(n, src->domains[i], i);
    n->seldoms[i] = src->seldoms[i];
  }
  // A selector that already has dimensions once created and typed keeps them; in other cases
  // count, links and selections come from the source.
  if (src->item_class != TESK_CLASS_SELECTOR || n->ndims == 0) {
    gui_set_ndims(n, src->ndims);
    for (int i = 0; i < src->ndims; i++) {
      gui_link_dim_node(n, src->dims[i], i);
      n->seldims[i] = src->seldims[i];
    }
  }
  gui_set_range(n, src->range);
  return n;
}

namespace {
void copy_tree_into(const TESK_VIEWNODE *src, TESK_VIEW *into)
{
  // Parents first, so every copy finds its container when inserted.
  for (; src; src = src->next) {
    // The place is found from the box, not from the source's father. Because insertion is at the
    // front, siblings A, B, C landing in one container end up as C, B, A. The result can be
    // ignored: a node that finds no container is freed by the call.
    gui_add_vn_to_view(into, gui_copy_viewnode(src, into));
    copy_tree_into(src->child, into);
  }
}
}  // namespace

void vm_copy_view_nodes(const TESK_VIEW *from, TESK_VIEW *into)
{
  if (from && into) copy_tree_into(from->root, into);
}

// ---- debug prints --------------------------------------------------------

namespace {
void dump_node(const TESK_VIEWNODE *n)
{
  gui_report("\n===========\n");
  gui_report("id %d name %s", n->id, n->name ? n->name : "");
  gui_report("lev %d type %d used %d type %d", n->level, n->type, n->used, n->type);
  gui_report("box %f %f %f %f\n", n->x, n->y, n->w, n->h);
  for (const TESK_INSTANCE *i = n->instances; i; i = i->next) gui_report("- inst    open %d\n", i->open);
  for (const TESK_VIEWNODE *c = n->child; c; c = c->next) {
    dump_node(c);
    gui_report("* end child-------- *\n");
  }
}
}  // namespace

void gui_dump_tree(const TESK_VIEW *view)
{
  gui_report("*******************************\n");
  if (view && view->root) dump_node(view->root);
}

// ---- the main view and model reloads -------------------------------------

TESK_VIEWNODE *gui_make_root_container(TESK_VIEW *view, const char *label)
{
  // An existing root is returned unchanged, so a repeated call adds no second container.
  if (!view || view->root) return view ? view->root : nullptr;
  TESK_VIEWNODE *n = gui_new_viewnode(0, 0, 1, 1, TESK_CLASS_CONTAINER, "Container", nullptr);
  change_item_type(n, TESK_TYPE_CONTAINER);
  gui_init_item(n, TESK_TYPE_CONTAINER, 2, 0, 0, 1, 1, nullptr);
  n->id = gui_new_id(view);
  n->color1 = 2;
  n->header_color = 5;
  n->label_color = 1;
  gui_change_item_label(n, label);
  // The view is empty here, so this takes the root branch and also gives the node to panes already
  // showing the view.
  gui_add_vn_to_view(view, n);
  return n;
}

void gui_free_view_model(void)
{
  gui_free_all_views();
  gui_free_dim_templs();
  gui_free_range_templs();
  gui_free_domain_templs();
  // These pointers may refer to nodes, panes or views of the model just dropped, so they are
  // cleared.
  vm().selection = vm().hover = nullptr;
  vm().current_pane = nullptr;
  vm().current_view = nullptr;
}

namespace {

// Finds the root pane through the current pane or, without one, through the first view that is
// open in a pane. Gives null when neither exists.
TESK_SCREEN *main_root()
{
  TESK_SCREEN *cp = vm().current_pane;
  if (cp) return vm_display_root(cp);
  for (TESK_VIEW *v = vm().views; v; v = v->next)
    if (v->panes) return vm_display_root(v->panes->pane);
  return nullptr;
}

TESK_SCREEN *g_layout_root = nullptr;  // the root pane kept over close_views

void close_views()
{
  if (vm_hooks().clear_tools_state) vm_hooks().clear_tools_state();
  // Must be looked up before the views are freed, since the search may depend on their pane lists.
  TESK_SCREEN *root = main_root();
  if (root) {
    // One pane again: join every split into the root.
    if (vm_display_shown(root) != root) vm_set_display_shown(root, root);
    vm().zoomed = 0;
    if (root->split_type) {
      gui_free_pane_tree(root->first);
      gui_free_pane_tree(root->second);
      root->first = root->second = nullptr;
      root->split_type = 0;
    }
  }
  // Kept for rebuild_views: with the view list empty, main_root may have nothing left to find the
  // window by.
  g_layout_root = root;
  vm_set_selection(nullptr);
  gui_free_all_views();
  gui_free_dim_templs();
  gui_free_range_templs();
  gui_free_domain_templs();
}

// Matches a node to the reloaded model by name, as a variable may have a new index there. Nodes
// that match no variable keep their id and get level -1. The data read earlier is released in both
// cases.
void refresh_node(TESK_VIEWNODE *n, void *)
{
  int var = n->name ? gui_var_id(n->name) : -1;
  if (var >= 0) {
    n->id = var;
    n->level = gui_model_slots()->MS_get_var_level(var);
  } else {
    n->level = -1;
  }
  gui_free_item_data(&n->data);
}

// The read result points into the model's buffers: it goes with them.
void drop_node_read(TESK_VIEWNODE *n, void *)
{
  n->data.ntime = 0;
  n->data.nelem = 0;
  // Only forgotten, not freed, because the memory belongs to the model.
  n->data.times = nullptr;
  n->data.values = nullptr;
}

void drop_read_data()
{
  for (TESK_VIEW *v = vm().views; v; v = v->next) vm_walk(v->root, drop_node_read, nullptr);
}

// With the same model the existing views are kept and their nodes matched again. Otherwise, or
// when no view is left, one fresh view with a root container is opened in the root pane.
void rebuild_views(int same_model)
{
  if (same_model && vm().views) {
    for (TESK_VIEW *v = vm().views; v; v = v->next) {
      vm_walk(v->root, refresh_node, nullptr);
      // Not a no-op: it lifts the next free id if the model has gained variables. A view at 12
      // goes to 20 when there are now 20.
      gui_set_max_id(v, v->max_id);
    }
    return;
  }
  TESK_SCREEN *root = g_layout_root ? g_layout_root : main_root();
  // Used once; a later rebuild must not pick up a pane kept from an earlier close.
  g_layout_root = nullptr;
  if (!root) return;
  // Numbering starts over, so the fresh view is called "View1".
  vm().view_counter = 0;
  TESK_VIEW *view = gui_new_view(nullptr);
  // With 10 variables the counter starts at 11, which the root container takes as its id.
  gui_set_max_id(view, nvars() + 1);
  const char *label = vm_hooks().release_name ? vm_hooks().release_name() : nullptr;
  gui_make_root_container(view, label ? label : "TESK");
  gui_open_view(view, root);
}

void redraw_node(TESK_VIEWNODE *node)
{
  gui_redraw_item(node);
}

void redraw_all()
{
  vm_redraw_all();
}

// A new display time: the panes of the main window's shown tree get the
// time event; each widget redraws only what depends on the time.
void redraw_time()
{
  if (TESK_SCREEN *root = main_root()) gui_redraw_time(vm_display_shown(root));
}

}  // namespace

// Connects the model loader to this view list. The first four hooks are overwritten on each call;
// the two redraw hooks below are filled only when empty, so a handler installed earlier stays.
void gui_viewmodel_init(void)
{
  gui_set_node_access(gui_viewnode_access());
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  h->drop_read_data = drop_read_data;
  h->close_views = close_views;
  h->rebuild_views = rebuild_views;
  h->redraw_node = redraw_node;
  if (!h->redraw_all) h->redraw_all = redraw_all;
  if (!h->redraw_time) h->redraw_time = redraw_time;
}
