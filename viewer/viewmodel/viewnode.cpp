// Viewnodes: the widget records of a view, their per-pane instances, the
// tree operations (create, insert, find, move, hit-test) and the setters.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "vm_internal.h"

namespace {

// The numbers are held as text, and gui_class_name converts each with atoi before comparing, so
// "41" matches item class 41.
const char *const kClassNames[][2] = {{"10", "Domain variable"}, {"20", "Variable"},
                                      {"30", "Container"}, {"41", "Selector"}};

// A type's subtypes are numbered from 1 by their place in the list. Slots without a name are null,
// and that null is what ends the count in gui_subtype_count, so names must be filled from the
// front without gaps.
struct TypeInfo {
  int type;
  const char *name;
  const char *subtypes[7];
};

// Shared by Slider and Value slider, so a subtype number means the same in both.
const char *const kSliders[] = {"Vertical", "Horizontal", "Vertical fill", "Horizontal fill",
                                "Vertical nice", "Horizontal nice"};
// A type must have a row here to be usable: change_item_type refuses a type that type_info can't
// find. The order of the names matters, since for a dial subtype 2 is "Filled" because it stands
// second.
const TypeInfo kTypes[] = {
    {TESK_TYPE_CONTAINER, "Container", {"Standard"}},
    {TESK_TYPE_BUTTON, "Button", {"Push button", "Toggle button", "Radio button"}},
    {TESK_TYPE_DIAL, "Dial", {"Line", "Filled", "Juggle"}},
    {TESK_TYPE_GRAPH, "Graph", {"Line", "Dotted line", "Dots", "Filled"}},
    {TESK_TYPE_SLIDER, "Slider",
     {kSliders[0], kSliders[1], kSliders[2], kSliders[3], kSliders[4], kSliders[5]}},
    {TESK_TYPE_TEXT, "Text", {"Normal"}},
    {TESK_TYPE_VALUE_SLIDER, "Value slider",
     {kSliders[0], kSliders[1], kSliders[2], kSliders[3], kSliders[4], kSliders[5]}},
    {TESK_TYPE_BAR_CHART, "Bar chart", {"Horizontal", "Horizontal stacked"}},
    {TESK_TYPE_GRID, "Grid", {"Rainbow", "Qualifier"}},
    {TESK_TYPE_RASTER_MAP, "Raster Map",
     {"Rainbow Blue->Red", "Rainbow Red->Blue", "Qualifier", "Blue", "Green", "Red"}},
    {TESK_TYPE_VECTOR_MAP, "Vector Map",
     {"Rainbow Blue->Red", "Rainbow Red->Blue", "Qualifier", "Blue", "Green", "Red"}},
    {TESK_TYPE_PIE_CHART, "Pie chart", {"Rainbow", "Qualifier"}},
};

const TypeInfo *type_info(int type)
{
  for (const TypeInfo &t : kTypes)
    if (t.type == type) return &t;
  return nullptr;
}

// Returns a pointer into name, not a copy: "a.b.temp" gives "temp", and a name without a dot comes
// back whole. Callers that keep the result must copy it, as gui_new_viewnode does for the label.
const char *short_name(const char *name)
{
  if (!name) return nullptr;
  const char *dot = strrchr(name, '.');
  return dot ? dot + 1 : name;
}

// Edges count as inside, so a box exactly as large as the node is contained in it.
bool contains_box(const TESK_VIEWNODE *n, float x, float y, float w, float h)
{
  return n->x <= x && x + w <= n->x + n->w && n->y <= y && y + h <= n->y + n->h;
}

// Edges count as inside here too. A point on the border shared by two siblings lies in both, and
// gui_hit_instance_box then takes the one that comes first in the list.
bool contains_point(const TESK_VIEWNODE *n, float px, float py)
{
  return n->x <= px && px <= n->x + n->w && n->y <= py && py <= n->y + n->h;
}

bool is_container(const TESK_VIEWNODE *n)
{
  return n->type == TESK_TYPE_CONTAINER;
}

// The release routine is picked by node->type, so this must run while the node still has the type
// that its private data belongs to. Clearing the pointer afterwards makes a second call do
// nothing.
void free_private(TESK_VIEWNODE *node)
{
  if (!node->private_data) return;
  const TESK_TYPE_PROCS *p = gui_type_procs(node->type);
  if (p && p->free_data) p->free_data(node);
  else free(node->private_data);
  node->private_data = nullptr;
}

}  // namespace

const char *gui_class_name(int item_class)
{
  for (const auto &c : kClassNames)
    if (atoi(c[0]) == item_class) return c[1];
  return nullptr;
}

const char *gui_type_name(int type)
{
  const TypeInfo *t = type_info(type);
  return t ? t->name : nullptr;
}

int gui_subtype_count(int type)
{
  const TypeInfo *t = type_info(type);
  // Stops at the first null name or after all seven slots, so the array can be filled completely
  // without a terminator. An unknown type counts zero subtypes.
  int n = 0;
  while (t && n < 7 && t->subtypes[n]) n++;
  return n;
}

// Subtypes count from 1: for a graph, 1 is "Line", 4 is "Filled", and 0 or 5 gives null.
const char *gui_subtype_name(int type, int subtype)
{
  const TypeInfo *t = type_info(type);
  if (!t || subtype < 1 || subtype > gui_subtype_count(type)) return nullptr;
  return t->subtypes[subtype - 1];
}

// ---- tree helpers --------------------------------------------------------

void vm_walk(TESK_VIEWNODE *node, void (*proc)(TESK_VIEWNODE *, void *), void *data)
{
  if (!node) return;
  // The father is handled before its children. proc must leave the node itself allocated, because
  // its child pointer is read right after the call.
  proc(node, data);
  for (TESK_VIEWNODE *c = node->child; c;) {
    TESK_VIEWNODE *next = c->next;  // proc may not unlink, but be safe with frees below
    vm_walk(c, proc, data);
    c = next;
  }
}

// Walks down the tree, remembering the last node that held the whole box. A hit continues with
// that node's children and a miss with the next sibling; when a list runs out, the last hit is the
// answer. The first sibling that fits is taken and no other branch is tried. Null means that even
// the start node doesn't hold the box.
TESK_VIEWNODE *vm_deepest_container(TESK_VIEWNODE *from, float x, float y, float w, float h)
{
  TESK_VIEWNODE *found = nullptr;
  for (TESK_VIEWNODE *n = from; n;) {
    if (contains_box(n, x, y, w, h)) {
      found = n;
      n = n->child;
    } else {
      // Only the siblings of a node below the start are searched.
      n = (n == from) ? nullptr : n->next;
    }
  }
  return found;
}

// Takes the node out of its father's list together with everything below it; nothing is freed. A
// root has no father and gives 0.
int vm_unlink_child(TESK_VIEWNODE *node)
{
  if (!node || !node->father) return 0;
  // Points at the link that leads to the node, so the first child and later siblings are unlinked
  // in the same way.
  TESK_VIEWNODE **at = &node->father->child;
  while (*at && *at != node) at = &(*at)->next;
  if (!*at) return 0;
  *at = node->next;
  node->next = nullptr;
  node->father = nullptr;
  return 1;
}

// ---- instances -----------------------------------------------------------

TESK_INSTANCE *vm_add_instance(TESK_VIEWNODE *node, TESK_PANE_ENTRY *entry)
{
  // The instance is entered both in the node's list and in the pane's index, because
  // gui_lookup_instance may use either. Its open flag is left to the caller.
  TESK_INSTANCE *i = (TESK_INSTANCE *)vm_calloc(1, sizeof *i, "an instance");
  i->entry = entry;
  i->node = node;
  i->next = node->instances;
  node->instances = i;
  vm_index_put(vm_entry_pane(entry), node, i);
  return i;
}

// Removes at most one instance, the first that belongs to the pane, and does nothing if there is
// none.
void vm_remove_instance(TESK_VIEWNODE *node, TESK_SCREEN *pane)
{
  for (TESK_INSTANCE **at = &node->instances; *at; at = &(*at)->next) {
    if (vm_entry_pane((*at)->entry) != pane) continue;
    TESK_INSTANCE *i = *at;
    *at = i->next;
    // The index, the selection and the hover pointer must let go of the instance before it is
    // freed, or they would keep pointing at released memory.
    vm_index_erase(pane, node);
    if (vm().selection == i || vm_selection() == i) vm_set_selection(nullptr);
    if (vm().hover == i) vm().hover = nullptr;
    free(i);
    return;
  }
}

// Removes the pane's instances from the whole subtree, children first. The nodes stay in the tree
// and keep their instances in other panes.
void vm_remove_instances_tree(TESK_VIEWNODE *node, TESK_SCREEN *pane)
{
  if (!node) return;
  for (TESK_VIEWNODE *c = node->child; c; c = c->next) vm_remove_instances_tree(c, pane);
  vm_remove_instance(node, pane);
}

TESK_INSTANCE *gui_lookup_instance(const TESK_VIEWNODE *node, const TESK_SCREEN *pane)
{
  if (!node || !pane) return nullptr;
  // A pane with an index is answered from it alone; the list below is searched only for panes
  // without one.
  if (pane->index) return vm_index_get(pane, node);
  for (TESK_INSTANCE *i = node->instances; i; i = i->next)
    if (vm_entry_pane(i->entry) == pane) return i;
  return nullptr;
}

TESK_INSTANCE *gui_find_instance(TESK_VIEWNODE *node, TESK_SCREEN *pane)
{
  TESK_INSTANCE *i = gui_lookup_instance(node, pane);
  // A valid node with a null pane is reported as well, but a null node returns null silently. Use
  // gui_lookup_instance where a missing instance is normal.
  if (!i && node) gui_report("gui_find_instance: screen not found for <%s>\n", node->name ? node->name : "");
  return i;
}

TESK_SCREEN *gui_instance_pane(const TESK_INSTANCE *instance)
{
  return instance ? vm_entry_pane(instance->entry) : nullptr;
}

TESK_SCREEN *gui_get_inst_screen(TESK_INSTANCE *instance)
{
  TESK_SCREEN *pane = gui_instance_pane(instance);
  if (!pane) gui_report("Error: gui_get_inst_screen, screen == NULL\n");
  return pane;
}

// ---- creation ------------------------------------------------------------

TESK_VIEWNODE *gui_new_viewnode(float x, float y, float w, float h, int item_class,
                                const char *name, TESK_EVENT_PROC handler)
{
  TESK_VIEWNODE *n = (TESK_VIEWNODE *)vm_calloc(1, sizeof *n, "a viewnode");
  // An id and level of -1 mark them as not yet assigned. gui_input_allowed requires level 0, so a
  // new node takes no input until a level is set.
  n->id = -1;
  // Name, label and help text are the node's own copies, which gui_free_viewnode releases. The
  // caller's string need not outlive the call.
  n->name = vm_strdup(name);
  n->x = x;
  n->y = y;
  n->w = w;
  n->h = h;
  n->item_class = item_class;
  n->boxtype = 2;
  n->header = 1;
  n->color1 = n->color2 = n->header_color = 9;
  n->axis_color = 1;
  n->label_color = 1;
  n->line_color = 2;
  n->label_size = 6;
  n->label_style = 0;
  n->label = vm_strdup(short_name(name));
  n->fitted_size[0] = n->fitted_size[1] = 6;
  n->label_align = 1;
  // Only names known as variables get a help file. For "mod.temp" the short name is "temp", so the
  // buffer takes 4 + 5 = 9 bytes: the name, ".htm" and the closing zero.
  if (name && gui_var_exists(name)) {
    const char *s = short_name(name);
    size_t len = strlen(s) + 5;
    n->helptext = (char *)vm_calloc(len, 1, "a help text");
    snprintf(n->helptext, len, "%s.htm", s);
  }
  n->border_width = 3.0f;
  n->handler = handler;
  n->input = 1;
  n->used = 2;
  n->level = -1;
  n->risk = 1;
  n->data_min = 0.0f;
  // Slightly above data_min, so the range isn't empty before real limits are set.
  n->data_max = 1e-6f;
  n->texture_handle = n->header_texture_handle = -1;
  n->view = vm().creation_view;
  return n;
}

// Only overwrites fields: private data is neither freed nor created. When the type changes,
// change_item_type has to run first, as in gui_create_item_named.
void gui_init_item(TESK_VIEWNODE *node, int type, int subtype, float x, float y, float w,
                   float h, TESK_EVENT_PROC handler)
{
  if (!node) return;
  node->type = type;
  node->subtype = subtype;
  node->boxtype = 2;
  node->x = x;
  node->y = y;
  node->w = w;
  node->h = h;
  // A null handler selects the standard one for the type.
  node->handler = handler ? handler : gui_type_handler(type);
  node->hover = node->pressed = 0;
  node->used = 1;
}

// Resets the appearance only. The values match those of gui_new_viewnode except for the border,
// which is 2.0 here and 3.0 on a new node.
void gui_set_item_defaults(TESK_VIEWNODE *node)
{
  if (!node) {
    gui_report("gui_set_item_defaults: applied on NULL object\n");
    return;
  }
  node->boxtype = 2;
  node->label_align = 1;
  node->color1 = node->color2 = 9;
  node->header_color = 9;
  node->label_color = 1;
  node->label_size = 6;
  node->label_style = 0;
  node->border_width = 2.0f;
}

// Sets the target of all later create calls. Without a view, gui_create_item_named and
// gui_create_widget return null.
void gui_set_creation_view(TESK_VIEW *view, TESK_SCREEN *pane)
{
  vm().creation_view = view;
  vm().creation_pane = pane;
}

TESK_VIEW *gui_creation_view(void) { return vm().creation_view; }
TESK_SCREEN *gui_creation_pane(void) { return vm().creation_pane; }

TESK_VIEWNODE *gui_create_item_named(const char *name, int id, int item_class, int type,
                                     int subtype, int used, float x, float y, float w, float h,
                                     TESK_EVENT_PROC handler)
{
  TESK_VIEW *view = vm().creation_view;
  if (!view) return nullptr;
  char buf[32];
  if (!name) {
    // The longest text, with an int of eleven characters, takes 22 bytes with its closing zero.
    // The local buffer is enough because gui_new_viewnode copies the name.
    snprintf(buf, sizeof buf, "Container_%d", id);
    name = buf;
  }
  TESK_VIEWNODE *node = gui_new_viewnode(x, y, w, h, item_class, name, handler);
  node->view = view;
  node->id = id;
  // The order matters: change_item_type sets up private data but also puts in a default subtype
  // and handler, which gui_init_item then replaces with the caller's choices.
  change_item_type(node, type);
  gui_init_item(node, type, subtype, x, y, w, h, handler);
  node->used = used;
  // Any value but 1 means the item isn't wanted: the node is discarded and the caller gets null.
  if (used != 1) {
    gui_report("not used\n");
    gui_free_viewnode(node);
    return nullptr;
  }
  // The first node of a view becomes its root, whatever its box. It gets an open instance in every
  // pane of the view, and panes that already have a root keep theirs.
  if (!view->root) {
    view->root = node;
    for (TESK_PANE_ENTRY *e = view->panes; e; e = e->next) {
      if (!e->pane->root) e->pane->root = node;
      vm_add_instance(node, e)->open = 1;
    }
    // A creation pane that does not show the view yet gets the node too.
    TESK_SCREEN *cp = vm().creation_pane;
    if (cp && cp->view != view && !cp->root) cp->root = node;
    return node;
  }
  // The new node isn't linked yet, so it can't be found as its own father. A box that isn't wholly
  // inside the root finds no father, and the node is freed again.
  TESK_VIEWNODE *father = vm_deepest_container(view->root, x, y, w, h);
  if (!father) {
    gui_free_viewnode(node);
    return nullptr;
  }
  // Adopt the father's children that lie inside the new box.
  for (TESK_VIEWNODE **at = &father->child; *at;) {
    // After a child is taken out, the link already leads to the next one, so it advances only when
    // the child stays. With children at 0.1 to 0.2 and 0.6 to 0.7 on both axes and a new box from
    // 0 to 0.5, the first moves below the new node and the second stays.
    TESK_VIEWNODE *c = *at;
    if (x <= c->x && c->x + c->w <= x + w && y <= c->y && c->y + c->h <= y + h) {
      *at = c->next;
      c->next = node->child;
      node->child = c;
      c->father = node;
    } else {
      at = &c->next;
    }
  }
  node->father = father;
  // The new node goes first in the list, so searches that take the first matching sibling meet it
  // before older ones.
  node->next = father->child;
  father->child = node;
  // The node appears in the same panes as its father. These instances aren't opened here;
  // gui_create_widget does that itself.
  for (TESK_INSTANCE *fi = father->instances; fi; fi = fi->next) vm_add_instance(node, fi->entry);
  return node;
}

TESK_VIEWNODE *gui_create_item(int id, int item_class, int type, int subtype, int used, float x,
                               float y, float w, float h, TESK_EVENT_PROC handler)
{
  return gui_create_item_named(nullptr, id, item_class, type, subtype, used, x, y, w, h,
                               handler);
}

// Binds the widget to a variable if item_name is known. Otherwise it gets a fresh id, and the null
// name passed on turns into "Container_" plus that id.
TESK_VIEWNODE *gui_create_widget(int item_class, int type, int used, float x, float y, float w,
                                 float h, const char *item_name)
{
  TESK_VIEW *view = vm().creation_view;
  if (!view) return nullptr;
  int var = item_name ? gui_var_id(item_name) : -1;
  int id = var >= 0 ? var : gui_new_id(view);
  int subtype = (type == TESK_TYPE_CONTAINER || type == TESK_TYPE_BUTTON ||
                 type == TESK_TYPE_SLIDER || type == TESK_TYPE_VALUE_SLIDER)
                    ? 2
                    : 1;
  TESK_VIEWNODE *node = gui_create_item_named(var >= 0 ? item_name : nullptr, id, item_class,
                                              type, subtype, used, x, y, w, h, nullptr);
  if (!node) return nullptr;
  if (var >= 0 && gui_model_loaded()) node->level = gui_model_slots()->MS_get_var_level(var);
  // Instances made below an existing father haven't been opened yet; only those of a root have.
  if (used == 1)
    for (TESK_INSTANCE *i = node->instances; i; i = i->next) i->open = 1;
  return node;
}

// ---- freeing -------------------------------------------------------------

void gui_free_viewnode(TESK_VIEWNODE *node)
{
  // Frees the node with its whole subtree, but doesn't touch the father's list or the root
  // pointers of view and panes. A caller must unlink a node that is still in a tree first.
  if (!node) return;
  while (node->child) {
    TESK_VIEWNODE *c = node->child;
    // Each child leaves the list before it is freed, so the loop never reads a released node.
    node->child = c->next;
    c->father = nullptr;
    gui_free_viewnode(c);
  }
  while (node->instances) {
    TESK_INSTANCE *i = node->instances;
    node->instances = i->next;
    // The same cleanup as in vm_remove_instance: no index entry, selection or hover may outlive
    // the instance.
    vm_index_erase(vm_entry_pane(i->entry), node);
    if (vm().selection == i || vm_selection() == i) vm_set_selection(nullptr);
    if (vm().hover == i) vm().hover = nullptr;
    free(i);
  }
  // Runs while the node is still whole, because a type's free_data gets the node and may read its
  // other fields.
  free_private(node);
  // Going through the setters gives back the references held on range, dimension and domain
  // templates, which plain frees would leave counted.
  gui_set_range(node, nullptr);
  gui_set_ndims(node, 0);
  gui_set_ndomains(node, 0);
  gui_free_item_data(&node->data);
  free(node->ref_values);
  free(node->ref_times);
  if (node->picture_handle) G_UI_free_picture(node->picture_handle);
  free(node->name);
  free(node->label);
  free(node->macro);
  free(node->helptext);
  free(node->picture);
  free(node->texture);
  free(node->header_texture);
  free(node->overlay);
  free(node);
}

// ---- hit test, placement, moving -----------------------------------------

TESK_INSTANCE *gui_hit_instance_box(float px, float py, TESK_SCREEN *pane)
{
  if (!pane || !pane->root) return nullptr;
  TESK_VIEWNODE *root = pane->root;
  // The root's instance is the fallback: it is returned even for a point outside the root or
  // between its children.
  TESK_INSTANCE *candidate = gui_lookup_instance(root, pane);
  if (contains_point(root, px, py)) {
    // A closed root hides its contents, so the search ends here. The same test below stops at the
    // first closed widget on the way down.
    if (candidate && !candidate->open) return candidate;
    for (TESK_VIEWNODE *n = root->child; n;) {
      if (contains_point(n, px, py)) {
        TESK_INSTANCE *i = gui_lookup_instance(n, pane);
        if (i && !i->open) return i;
        // A node without an instance in this pane is passed through: its children are still
        // searched, while the last instance found remains the candidate.
        if (i) candidate = i;
        n = n->child;
      } else {
        n = n->next;
      }
    }
  }
  if (!candidate)
    gui_report("Error: no hit instance found for <%s>\n", root->name ? root->name : "");
  return candidate;
}

// Turns a position given as a fraction of the display into the coordinates of the node boxes and
// leaves the search to gui_hit_instance_box.
TESK_INSTANCE *gui_hit_instance(float x, float y, TESK_SCREEN *pane)
{
  if (!pane || !pane->root) return nullptr;
  // Area fractions to pixels, then to the root's box space.
  float W, H;
  vm_display_size(pane, &W, &H);
  float px, py, pw, ph;
  gui_pane_pixel_box(pane, &px, &py, &pw, &ph);
  float t = pane->tolerance;
  // The tolerance is a margin on both sides, so the usable area is smaller by twice its size.
  float aw = pw - 2 * t, ah = ph - 2 * t;
  const TESK_VIEWNODE *r = pane->root;
  // With W 1000, px 100, pw 420 and t 10, aw is 400. An x of 0.31 is pixel 310, or 200 into the
  // area, which is half of it; a root at 0.2 with width 0.4 gives 0.4. An area without width would
  // divide by zero, so the root's left edge is used.
  float bx = aw > 0 ? r->x + (x * W - px - t) / aw * r->w : r->x;
  float by = ah > 0 ? r->y + (y * H - py - t) / ah * r->h : r->y;
  return gui_hit_instance_box(bx, by, pane);
}

namespace {

// Ranges that only touch don't overlap: 0 to 0.5 and 0.5 to 1 give lo = hi = 0.5. Widgets may
// therefore sit edge to edge.
bool ranges_overlap(float a0, float a1, float b0, float b1)
{
  float lo = a0 > b0 ? a0 : b0, hi = a1 < b1 ? a1 : b1;
  return lo < hi;
}

// A container that holds the box with room on every side is no conflict, as the box goes inside
// it. If the box touches the container's edge from within, the exception fails and the overlap
// counts.
bool conflicts(const TESK_VIEWNODE *n, float x, float y, float w, float h)
{
  if (is_container(n) && n->x < x && x + w < n->x + n->w && n->y < y && y + h < n->y + n->h)
    return false;
  return ranges_overlap(n->x, n->x + n->w, x, x + w) && ranges_overlap(n->y, n->y + n->h, y, y + h);
}

// only_first: the list is the start node alone (the top level).
bool list_ok(const TESK_VIEWNODE *placed, const TESK_VIEWNODE *first, bool only_first, float x,
             float y, float w, float h)
{
  // For the top level the end is set right behind the first node, so both loops see that node
  // alone.
  const TESK_VIEWNODE *end = only_first && first ? first->next : nullptr;
  // The node whose inside holds the box's first corner: a container is
  // entered, any other widget refuses the box. Every node of the list is
  // tested, so a box inside a later container is checked against that
  // container's children too.
  for (const TESK_VIEWNODE *n = first; n != end; n = n->next) {
    // The widget being moved is no obstacle to itself, so it can shift by less than its own size.
    // Skipping it also leaves out its children.
    if (n == placed) continue;
    if (n->x < x && x < n->x + n->w && n->y < y && y < n->y + n->h) {
      if (!is_container(n)) return false;
      if (!list_ok(placed, n->child, false, x, y, w, h)) return false;
      break;
    }
  }
  // Testing the corner isn't enough: a box from 0.4 to 0.6 on both axes starts outside a sibling
  // at 0.5 to 0.7 but still covers part of it.
  for (const TESK_VIEWNODE *n = first; n != end; n = n->next)
    if (n != placed && conflicts(n, x, y, w, h)) return false;
  return true;
}

}  // namespace

int gui_placement_ok(TESK_VIEWNODE *node, int, float x, float y, float w, float h,
                     TESK_VIEWNODE *start)
{
  // A null node is allowed and stands for a box that has no widget yet; a node without a father,
  // such as the root, can't be placed.
  if (node && !node->father) return 0;
  if (x <= 0 || x + w >= 1 || y <= 0 || y + h >= 1) return 1;
  // At the top level the list is the start node itself (a pane's root may
  // be a zoomed-in container with siblings).
  return list_ok(node, start, true, x, y, w, h) ? 1 : 0;
}

namespace {
// Children use the same coordinate space as their father, not offsets from it, so the whole
// subtree must move by the same distance.
void shift_tree(TESK_VIEWNODE *n, float dx, float dy)
{
  n->x += dx;
  n->y += dy;
  for (TESK_VIEWNODE *c = n->child; c; c = c->next) shift_tree(c, dx, dy);
}

// The deepest node containing the box, never node itself or one below it.
TESK_VIEWNODE *deepest_outside(TESK_VIEWNODE *from, const TESK_VIEWNODE *node, float x, float y,
                               float w, float h)
{
  TESK_VIEWNODE *found = nullptr;
  for (TESK_VIEWNODE *n = from; n;) {
    // Children are reached only through their father, so passing over the node also leaves out
    // everything below it. Otherwise a container could be moved into its own child, and the tree
    // would contain a loop.
    if (n != node && contains_box(n, x, y, w, h)) {
      found = n;
      n = n->child;
    } else {
      n = (n == from) ? nullptr : n->next;
    }
  }
  return found;
}
}  // namespace

// Moves a widget with its subtree to a new place and, if needed, to a new father. Position and
// target are checked before anything is unlinked, so a refused move leaves the tree as it was. No
// redraw is started here.
int gui_move_item(TESK_INSTANCE *instance, float x, float y)
{
  TESK_VIEWNODE *node = instance ? instance->node : nullptr;
  if (!node || !node->father || !node->view) return 0;
  TESK_VIEWNODE *root = node->view->root;
  if (!gui_placement_ok(node, is_container(node), x, y, node->w, node->h, root)) return 0;
  TESK_VIEWNODE *target = deepest_outside(root, node, x, y, node->w, node->h);
  if (!target) return 0;
  if (!vm_unlink_child(node)) {
    gui_report("Move instance error: node not found\n");
    return 0;
  }
  // The distance is taken from the old position: moving a node from 0.2 to 0.5 shifts a child at
  // 0.25 to 0.55.
  shift_tree(node, x - node->x, y - node->y);
  // The moved widget goes last among its new siblings.
  node->father = target;
  node->next = nullptr;
  TESK_VIEWNODE **end = &target->child;
  while (*end) end = &(*end)->next;
  *end = node;
  return 1;
}

// ---- open, close, events -------------------------------------------------

void gui_open_instance(TESK_INSTANCE *instance, int open)
{
  TESK_VIEWNODE *node = instance ? instance->node : nullptr;
  TESK_SCREEN *pane = instance ? vm_entry_pane(instance->entry) : nullptr;
  if (!node || !pane) return;
  // With sync_zoom the open state is shared: the node's instances in all panes change together,
  // and everything is redrawn.
  int sync = node->view && node->view->sync_zoom;
  if (!open) {
    if (sync)
      for (TESK_INSTANCE *i = node->instances; i; i = i->next) i->open = 0;
    else
      instance->open = 0;
    // A closed node can't stay the root of a zoomed-in pane, so the pane zooms out instead. The
    // view's own root is exempt, having nothing above it.
    if (pane->root == node && node->view && node->view->root != node) {
      gui_zoom_out(instance, 1);
      return;
    }
    // In arrow mode a change here isn't confined to one widget's drawing, so everything is redrawn
    // instead of this instance alone.
    if (sync || pane->arrow_mode) vm_redraw_all();
    else gui_redraw_instance(instance);
    return;
  }
  if (sync) {
    for (TESK_INSTANCE *i = node->instances; i; i = i->next) i->open = 1;
    vm_redraw_all();
    return;
  }
  instance->open = 1;
  if (pane->arrow_mode) vm_redraw_all();
  else gui_redraw_instance(instance);
}

namespace {
void set_open_below(TESK_VIEWNODE *n, TESK_SCREEN *pane, int open)
{
  for (TESK_VIEWNODE *c = n->child; c; c = c->next) {
    // A node without an instance in the pane is skipped, but its children are still visited.
    if (TESK_INSTANCE *i = gui_lookup_instance(c, pane)) i->open = open;
    set_open_below(c, pane, open);
  }
}
}  // namespace

// Affects one pane only and, unlike gui_open_instance, ignores sync_zoom. Without arrow mode or
// double buffering no redraw is started here.
void gui_set_open_recursive(TESK_INSTANCE *instance, int open)
{
  TESK_SCREEN *pane = instance ? vm_entry_pane(instance->entry) : nullptr;
  if (!pane) return;
  instance->open = open;
  if (is_container(instance->node)) set_open_below(instance->node, pane, open);
  if (pane->arrow_mode) gui_redraw_pane(pane);
  else if (vm_double_buffer()) gui_redraw_instance(instance);
}

// The pressed and hover flags belong to the node, so all its instances share them, while
// vm().hover names the single instance under the pointer.
void gui_instance_event(TESK_INSTANCE *instance, int event)
{
  if (!instance || !instance->node) return;
  TESK_VIEWNODE *n = instance->node;
  switch (event) {
  case TESK_EV_PRESSED:
    n->pressed = 1;
    gui_redraw_instance(instance);
    break;
  case TESK_EV_UNPRESSED:
    n->pressed = 0;
    gui_redraw_instance(instance);
    break;
  case TESK_EV_ENTER:
    vm().hover = instance;
    if (vm_hooks().draw_highlight) vm_hooks().draw_highlight(instance, 1);
    n->hover = 1;
    break;
  case TESK_EV_LEAVE:
    // If another instance has been entered before this one reports leaving, the hover pointer
    // already belongs to that one and must stay.
    if (vm().hover == instance) vm().hover = nullptr;
    n->hover = 0;
    if (vm_hooks().draw_highlight) vm_hooks().draw_highlight(instance, 0);
    break;
  default:
    break;
  }
}

// Tells whether a closed container above the instance hides it in its pane. The instance's own
// state isn't tested.
int gui_closed_ancestor(TESK_INSTANCE *instance, TESK_VIEWNODE **outermost)
{
  if (outermost) *outermost = nullptr;
  TESK_SCREEN *pane = instance ? vm_entry_pane(instance->entry) : nullptr;
  if (!pane || !instance->node) return 0;
  int found = 0;
  for (TESK_VIEWNODE *a = instance->node->father; a; a = a->father) {
    TESK_INSTANCE *i = gui_lookup_instance(a, pane);
    if (i && !i->open) {
      found = 1;
      // Overwritten at each closed ancestor on the way up, so the highest one remains. If both the
      // father and the grandfather are closed, the result is the grandfather.
      if (outermost) *outermost = a;
    }
    // The pane's root is tested too, but nothing above it: in a zoomed-in pane, closed containers
    // further up don't count.
    if (a == pane->root) break;
  }
  return found;
}

void gui_redraw_item(TESK_VIEWNODE *node)
{
  if (!node) return;
  for (TESK_INSTANCE *i = node->instances; i; i = i->next) gui_redraw_instance(i);
}

// The array belongs to the caller, the nodes in it still to the tree. It is a snapshot, so the
// children can be relinked while the caller goes through it.
TESK_VIEWNODE **gui_children(const TESK_VIEWNODE *node, int *n)
{
  int count = 0;
  for (TESK_VIEWNODE *c = node ? node->child : nullptr; c; c = c->next) count++;
  if (n) *n = count;
  TESK_VIEWNODE **a = (TESK_VIEWNODE **)vm_calloc((size_t)count, sizeof *a, "a child list");
  int k = 0;
  for (TESK_VIEWNODE *c = node ? node->child : nullptr; c; c = c->next) a[k++] = c;
  return a;
}

// ---- setters -------------------------------------------------------------

void gui_change_item_name(TESK_VIEWNODE *node, const char *name)
{
  if (!node) {
    gui_report("gui_change_item_name: Setting name of NULL object.");
    return;
  }
  vm_set_string(&node->name, name);
}

// On a selector the label also chooses the dimension template, so changing the text changes what
// the widget controls.
void gui_change_item_label(TESK_VIEWNODE *node, const char *label)
{
  if (!node) {
    gui_report("gui_change_item_label: Setting label of NULL object.");
    return;
  }
  vm_set_string(&node->label, label);
  if (node->item_class != TESK_CLASS_SELECTOR) return;
  // The old link goes first, so a label that is null or matches no template leaves the selector
  // without a dimension.
  gui_set_ndims(node, 0);
  if (!label) return;
  for (TESK_DIM_TEMPL *t = vm().dims; t; t = t->next) {
    // Only the length of the template's name is compared: the label "Time 3" matches a template
    // named "Time". The first match in the list wins.
    if (t->name && !strncmp(label, t->name, strlen(t->name))) {
      gui_set_ndims(node, 1);
      gui_link_dim_node(node, t, 0);
      return;
    }
  }
}

void gui_change_lsize(TESK_VIEWNODE *node, int size)
{
  if (!node) {
    gui_report("gui_change_lsize: Setting label size of NULL object.");
    return;
  }
  // Sizes outside 1 to 6 become 1 rather than the nearest limit, so 7 also gives 1.
  node->label_size = (size >= 1 && size <= 6) ? size : 1;
}

void gui_change_lstyle(TESK_VIEWNODE *node, int style)
{
  if (!node) {
    gui_report("gui_change_lstyle: Setting label style of NULL object.");
    return;
  }
  // An unknown style is reported and the old one kept, unlike a bad size in gui_change_lsize.
  if (style < 0 || style > 30) {
    gui_report("gui_change_item_lstyle: setting unknown style %d\n", style);
    return;
  }
  node->label_style = style;
}

void gui_change_item_align(TESK_VIEWNODE *node, int align)
{
  if (!node) {
    gui_report("gui_change_item_align: Setting label alignment of NULL object.");
    return;
  }
  node->label_align = align;
}

// An unknown type returns 0 and leaves the node untouched. A known one replaces handler and
// subtype with defaults, so custom values must be set again afterwards.
int change_item_type(TESK_VIEWNODE *node, int type)
{
  if (!node) return 0;
  if (type >= TESK_TYPE_LIMIT || !type_info(type)) {
    gui_report("Unknown type: %d\n", type);
    return 0;
  }
  // Must come before the new type is stored, because the old type decides how the private data is
  // released.
  free_private(node);
  node->type = type;
  node->handler = gui_type_handler(type);
  node->subtype = (type == TESK_TYPE_CONTAINER || type == TESK_TYPE_SLIDER ||
                   type == TESK_TYPE_VALUE_SLIDER)
                      ? 2
                      : 1;
  const TESK_TYPE_PROCS *p = gui_type_procs(type);
  // Runs last, so the type's init sees the node with its new type, handler and subtype.
  if (p && p->init) p->init(node);
  return 1;
}

void change_item_used(TESK_VIEWNODE *node, int used)
{
  if (!node) return;
  node->used = used;
  for (TESK_VIEWNODE *c = node->child; c; c = c->next) change_item_used(c, used);
}

void gui_change_item_boxtype(TESK_VIEWNODE *node, int boxtype)
{
  if (!node) {
    gui_report("vn: Trying to change boxtype for undefined vn\n");
    return;
  }
  // Box type 1 is stored as 4; other values are kept as given.
  node->boxtype = boxtype == 1 ? 4 : boxtype;
}

void gui_change_item_bw(TESK_VIEWNODE *node, float bw)
{
  if (!node) {
    gui_report("vn: Trying to change bw for undefined vn\n");
    return;
  }
  node->border_width = bw;
}

void gui_change_item_par(TESK_VIEWNODE *node, int mesh)
{
  if (!node) {
    gui_report("gui_change_item_par: trying to use on NULL object\n");
    return;
  }
  node->mesh = mesh;
}

void gui_change_item_risk(TESK_VIEWNODE *node, int risk)
{
  if (!node) return;
  if (risk < 1 || risk > 4) {
    gui_report("gui_change_item_risk: index out of bounds\n");
    return;
  }
  node->risk = risk;
}

void gui_change_item_risk_value(TESK_VIEWNODE *node, int index, float value)
{
  if (!node) return;
  if (index == 0) node->risk_x = value;
  else if (index == 1) node->risk_y = value;
  else gui_report("gui_change_item_risk_value: index out of bounds\n");
}

void gui_change_item_helptext(TESK_VIEWNODE *node, const char *text)
{
  if (!node) return;
  // A text with a dot is taken as a complete file name, so "intro.txt" stays as it is, while
  // "intro" becomes "intro.htm".
  if (!text || strchr(text, '.')) {
    vm_set_string(&node->helptext, text);
    return;
  }
  size_t n = strlen(text) + 5;
  char *h = (char *)vm_calloc(n, 1, "a help text");
  snprintf(h, n, "%s.htm", text);
  // The old string is freed only after the new one is built, so text may point to the node's
  // current help text.
  free(node->helptext);
  node->helptext = h;
}

void gui_change_item_picture(TESK_VIEWNODE *node, const char *file)
{
  if (!node) return;
  vm_set_string(&node->picture, file);
  // The loaded picture belongs to the previous file, so it is released and its handle cleared
  // along with the name change.
  if (node->picture_handle) G_UI_free_picture(node->picture_handle);
  node->picture_handle = nullptr;
}

void gui_change_item_texture(TESK_VIEWNODE *node, const char *file)
{
  if (!node) return;
  vm_set_string(&node->texture, file);
  // Back to the value of a new node, so the handle of the old file isn't used under the new name.
  node->texture_handle = -1;
}

void gui_change_item_header_texture(TESK_VIEWNODE *node, const char *file)
{
  if (!node) return;
  vm_set_string(&node->header_texture, file);
  node->header_texture_handle = -1;
}

void gui_change_item_overlay(TESK_VIEWNODE *node, const char *file)
{
  if (node) vm_set_string(&node->overlay, file);
}

void gui_change_item_macro(TESK_VIEWNODE *node, const char *text)
{
  if (node) vm_set_string(&node->macro, text);
}

// Generates setters for plain int fields. They ignore a null node, store the value unchecked and
// don't redraw.
#define PLAIN_SETTER(fn, field)                  \
  void fn(TESK_VIEWNODE *node, int v)            \
  {                                              \
    if (node) node->field = v;                   \
  }
PLAIN_SETTER(gui_change_item_color1, color1)
PLAIN_SETTER(gui_change_item_color2, color2)
PLAIN_SETTER(gui_change_item_header_color, header_color)
PLAIN_SETTER(gui_change_item_axis_color, axis_color)
PLAIN_SETTER(gui_change_item_label_color, label_color)
PLAIN_SETTER(gui_change_item_line_color, line_color)
PLAIN_SETTER(gui_change_item_subtype, subtype)
PLAIN_SETTER(gui_change_item_header, header)
PLAIN_SETTER(gui_change_item_input, input)
#undef PLAIN_SETTER

// ---- templates of a node -------------------------------------------------

void gui_set_ndims(TESK_VIEWNODE *node, int n)
{
  if (!node) return;
  // Only the entries being cut off are released: going from 3 to 1 gives up indexes 1 and 2 and
  // keeps 0. When n is larger than before, the loop doesn't run.
  for (int i = n > 0 ? n : 0; i < node->ndims; i++) gui_release_dim_templ(node->dims[i]);
  if (n <= 0) {
    free(node->dims);
    free(node->seldims);
    node->dims = nullptr;
    node->seldims = nullptr;
    node->ndims = 0;
    return;
  }
  node->dims = (TESK_DIM_TEMPL **)vm_realloc(node->dims, (size_t)n * sizeof *node->dims,
                                             "dimension references");
  node->seldims = (int *)vm_realloc(node->seldims, (size_t)n * sizeof(int), "dimension flags");
  // Growing the arrays leaves the added entries undefined. They must be null, since
  // gui_link_dim_node passes the old entry on for release.
  for (int i = node->ndims; i < n; i++) {
    node->dims[i] = nullptr;
    node->seldims[i] = 0;
  }
  node->ndims = n;
}

// Unlike gui_set_ndims this keeps nothing: all old domains are released even if n is unchanged,
// and the new entries have to be linked again.
void gui_set_ndomains(TESK_VIEWNODE *node, int n)
{
  if (!node) return;
  for (int i = 0; i < node->ndomains; i++) gui_release_domain_templ(node->domains[i]);
  free(node->domains);
  free(node->seldoms);
  node->domains = nullptr;
  node->seldoms = nullptr;
  node->ndomains = 0;
  if (n <= 0) return;
  node->domains = (TESK_DOMAIN_TEMPL **)vm_calloc((size_t)n, sizeof *node->domains,
                                                  "domain references");
  node->seldoms = (int *)vm_calloc((size_t)n, sizeof(int), "domain flags");
  node->ndomains = n;
}

int gui_link_dim_node(TESK_VIEWNODE *node, TESK_DIM_TEMPL *t, int index)
{
  if (!node) return 0;
  if (index < 0 || index >= node->ndims) {
    gui_report("ERROR: gui_link_dim_node: index %d out of bounds\n", index);
    return 0;
  }
  // Count the new reference first: the old one may be the same template.
  if (t) t->refcount++;
  gui_release_dim_templ(node->dims[index]);
  node->dims[index] = t;
  return 1;
}

// A null template clears the entry. The new reference is counted before the old one is released,
// as in gui_link_dim_node.
int gui_link_domain(TESK_VIEWNODE *node, TESK_DOMAIN_TEMPL *t, int index)
{
  if (!node || index < 0 || index >= node->ndomains) return 0;
  if (t) t->refcount++;
  gui_release_domain_templ(node->domains[index]);
  node->domains[index] = t;
  return 1;
}

void gui_set_range(TESK_VIEWNODE *node, TESK_RANGE_TEMPL *t)
{
  if (!node) return;
  // Counting comes first here too: setting the range the node already has could otherwise drop its
  // last reference before it is stored again.
  if (t) t->refcount++;
  gui_release_range_templ(node->range);
  node->range = t;
}

int gui_dims_from_model(TESK_VIEWNODE *node)
{
  if (!node || !gui_model_loaded()) return 0;
  int var = gui_var_id(node->name);
  if (var < 0) return 0;
  int ndim = 0, *sizes = nullptr;
  gui_model_slots()->MS_get_var_dimensions(var, &ndim, &sizes);
  // Clearing first keeps old links and flags from surviving in entries that gui_set_ndims would
  // otherwise preserve. A variable without dimensions ends here with none and still counts as
  // success.
  gui_set_ndims(node, 0);
  if (ndim <= 0) return 1;
  gui_set_ndims(node, ndim);
  for (int i = 0; i < ndim; i++) {
    gui_link_dim_node(node, gui_default_dim_templ(var, i), i);
    node->seldims[i] = 0;
  }
  return 1;
}

int gui_domains_from_model(TESK_VIEWNODE *node)
{
  if (!node || !gui_model_loaded()) return 0;
  int var = gui_var_id(node->name);
  if (var < 0) return 0;
  int n = 0, *doms = nullptr;
  gui_model_slots()->MS_get_var_domains(var, &n, &doms);
  gui_set_ndomains(node, n);
  for (int i = 0; i < n; i++) {
    // If the model returns no list of domain numbers, the index itself serves as the number.
    gui_link_domain(node, gui_default_domain_templ(doms ? doms[i] : i), i);
    // The first domain starts out selected and the others don't; on a button none is.
    node->seldoms[i] = (i == 0 && node->type != TESK_TYPE_BUTTON) ? 1 : 0;
  }
  return 1;
}

// A scenario dimension in last place isn't counted: three dimensions with a scenario at the end
// give 2. In any other place it counts like the rest.
int gui_ndims(const TESK_VIEWNODE *node)
{
  if (!node) return 0;
  int n = node->ndims;
  if (n > 0 && node->dims[n - 1] && node->dims[n - 1]->scenario) n--;
  return n;
}

// Input needs the node's own flag, level 0 and an existing variable. After that the
// editing_enabled hook decides, and without a hook input is allowed.
int gui_input_allowed(const TESK_VIEWNODE *node)
{
  if (!node || !node->input || node->level != 0 || !gui_var_exists(node->name)) return 0;
  return vm_hooks().editing_enabled ? vm_hooks().editing_enabled() : 1;
}

int gui_set_reference(TESK_VIEWNODE *node)
{
  if (!node || !node->data.values || node->data.ntime <= 0 || node->id < 0 ||
      !gui_model_loaded())
    return 0;
  // The value size comes from the variable numbered node->id, so the id must be that of the
  // variable the data belongs to.
  int size = gui_get_sizeof(gui_model_slots()->MS_get_var_type(node->id));
  if (size <= 0) return 0;
  // An element count of zero or less stands for one value per time step; 10 steps with 5 elements
  // make 50 values.
  size_t nvalues = (size_t)node->data.ntime * (size_t)(node->data.nelem > 0 ? node->data.nelem : 1);
  // The old copy is dropped only after all checks have passed, so a refused call keeps the
  // previous reference.
  gui_unset_reference(node);
  node->ref_values = vm_calloc(nvalues, (size_t)size, "a reference copy");
  memcpy(node->ref_values, node->data.values, nvalues * (size_t)size);
  node->ref_times = (double *)vm_calloc((size_t)node->data.ntime, sizeof(double), "reference times");
  if (node->data.times)
    memcpy(node->ref_times, node->data.times, (size_t)node->data.ntime * sizeof(double));
  // Counts time steps, not single values.
  node->ref_count = node->data.ntime;
  return 1;
}

void gui_unset_reference(TESK_VIEWNODE *node)
{
  if (!node) return;
  free(node->ref_values);
  free(node->ref_times);
  node->ref_values = nullptr;
  node->ref_times = nullptr;
  node->ref_count = 0;
}

// ---- getters -------------------------------------------------------------

TESK_VIEWNODE *gui_instance_node(TESK_INSTANCE *instance) { return instance ? instance->node : nullptr; }
const char *gui_node_name(TESK_VIEWNODE *node) { return node ? node->name : nullptr; }
const char *gui_node_label(TESK_VIEWNODE *node) { return node ? node->label : nullptr; }
const char *gui_node_helptext(TESK_VIEWNODE *node) { return node ? node->helptext : nullptr; }
int gui_node_type(const TESK_VIEWNODE *node) { return node ? node->type : 0; }
int gui_node_class(const TESK_VIEWNODE *node) { return node ? node->item_class : 0; }

// ---- what the binding reads ----------------------------------------------

namespace {
// These accessors read the node directly and, unlike the public getters above, need a node that
// isn't null.
const char *acc_name(const TESK_VIEWNODE *n) { return n->name; }
int acc_class(const TESK_VIEWNODE *n) { return n->item_class; }
int acc_type(const TESK_VIEWNODE *n) { return n->type; }
int acc_subtype(const TESK_VIEWNODE *n) { return n->subtype; }
int acc_has_instances(const TESK_VIEWNODE *n) { return n->instances != nullptr; }
int acc_ndomains(const TESK_VIEWNODE *n) { return n->ndomains; }
int acc_domain(const TESK_VIEWNODE *n, int i, TESK_NODE_DOMAIN *out)
{
  // A missing index, template or target gives 0, and out is then left unchanged.
  if (i < 0 || i >= n->ndomains || !n->domains[i] || !out) return 0;
  const TESK_DOMAIN_TEMPL *t = n->domains[i];
  out->domain = t->model_domain;
  out->start = t->min;
  out->end = t->max;
  out->window = n->seldoms ? n->seldoms[i] : 0;
  return 1;
}
int acc_ndims(const TESK_VIEWNODE *n) { return n->ndims; }
int acc_dim(const TESK_VIEWNODE *n, int i, TESK_NODE_DIM *out)
{
  if (i < 0 || i >= n->ndims || !out) return 0;
  const TESK_DIM_TEMPL *t = n->dims[i];
  out->first = gui_dim_first_selected(t);
  out->last = gui_dim_last_selected(t);
  // A dimension without a template, or with nothing selected, still returns 1 but is marked as not
  // valid, so the reader must check this flag.
  out->valid = t && out->first >= 0;
  out->scenario = t ? t->scenario : 0;
  return 1;
}
TESK_VIEWNODE *acc_first_child(const TESK_VIEWNODE *n) { return n->child; }
TESK_VIEWNODE *acc_next_sibling(const TESK_VIEWNODE *n) { return n->next; }
TESK_ITEM_DATA *acc_data(TESK_VIEWNODE *n) { return &n->data; }

// The entries are matched by position, so their order must follow the fields of TESK_NODE_ACCESS.
const TESK_NODE_ACCESS kAccess = {acc_name,     acc_class,       acc_type,   acc_subtype,
                                  acc_has_instances, acc_ndomains, acc_domain, acc_ndims,
                                  acc_dim,      acc_first_child, acc_next_sibling, acc_data};
}  // namespace

// The table is constant and exists for the whole run; callers must not free it.
const TESK_NODE_ACCESS *gui_viewnode_access(void)
{
  return &kAccess;
}
