// Domain, dimension and range templates with their qualifiers: shared by
// name between viewnodes, counted by reference, freed by the last release.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "vm_internal.h"

namespace {

// Reading through the table needs a loaded model, so each use in these functions sits behind a
// gui_model_loaded() test, often by way of domain_ok().
const TESK_MODEL_SLOTS *slots()
{
  return gui_model_slots();
}

// True when the template points at a domain of the loaded model. The order of the tests matters:
// the model must be known to be loaded before slots() is asked for the domain count. Templates
// with a negative or too large index are still usable, they just have no model side.
bool domain_ok(const TESK_DOMAIN_TEMPL *t)
{
  return t && t->model_domain >= 0 && gui_model_loaded() &&
         t->model_domain < slots()->MS_get_ndomain();
}

// Default colour of an element: cycles through 2 to 255 and never yields 0 or 1. Element 0 gets 2,
// element 253 gets 255, and element 254 starts again at 2.
int element_color(int i)
{
  return (i % 254) + 2;
}

// Label order is plain byte order, an absent label first.
int label_cmp(const char *a, const char *b)
{
  return strcmp(a ? a : "", b ? b : "");
}

// Frees a whole list linked through next with the list's free function.
template <class T> void free_list(T **list, void (*free_one)(T *))
{
  while (list && *list) {
    // The link has to be read before the element is freed. The free function must not step the
    // list itself, which is why dimension templates, whose free function unlinks, have their own
    // loop.
    T *next = (*list)->next;
    free_one(*list);
    *list = next;
  }
}

// Replaces the name with a longer copy, so pointers to the old string are dead afterwards. An
// absent name becomes just "b".
void append_b(char **name)
{
  size_t n = *name ? strlen(*name) : 0;
  // Two extra bytes: one for the letter and one for the terminating zero.
  char *c = (char *)vm_calloc(n + 2, 1, "a template name");
  if (n) memcpy(c, *name, n);
  c[n] = 'b';
  free(*name);
  *name = c;
}

}  // namespace

// These return the address of the list head, not the head, so that callers can relink it. The
// address also serves to tell the viewer's list from other lists.
TESK_DOMAIN_TEMPL **gui_domain_list(void) { return &vm().domains; }
TESK_DIM_TEMPL **gui_dim_list(void) { return &vm().dims; }
TESK_RANGE_TEMPL **gui_range_list(void) { return &vm().ranges; }
TESK_DOMAIN_TEMPL *gui_time_domain_templ(void) { return vm().time_domain; }

// ======================================================================
// Domain templates
// ======================================================================

void gui_add_domain_templ(TESK_DOMAIN_TEMPL **list, TESK_DOMAIN_TEMPL *t)
{
  // Inserts by label, before templates with an equal label. With "a" and "c" on the list, "b" goes
  // between them; a second "c" goes ahead of the first and is then the one a label search meets. A
  // null list means the viewer's own.
  if (!t) return;
  if (!list) list = gui_domain_list();
  TESK_DOMAIN_TEMPL *prev = nullptr, *at = *list;
  while (at && label_cmp(at->label, t->label) < 0) {
    prev = at;
    at = at->next;
  }
  t->prev = prev;
  t->next = at;
  if (at) at->prev = t;
  if (prev) prev->next = t;
  else *list = t;
}

// Takes the template off its list without freeing it. The list argument matters only when the
// template is the head; otherwise its own links are enough.
void gui_unlink_domain_templ(TESK_DOMAIN_TEMPL **list, TESK_DOMAIN_TEMPL *t)
{
  if (!t) return;
  if (!list) list = gui_domain_list();
  if (*list == t) {
    if (t->prev) gui_report("Error: big error in domain list\n");
    *list = t->next;
  } else if (t->prev) {
    t->prev->next = t->next;
  }
  if (t->next) t->next->prev = t->prev;
  t->next = t->prev = nullptr;
  // Unlinking drops the time domain shortcut too, so code that puts the template back has to set
  // it again, as gui_set_domain_label does.
  if (vm().time_domain == t) vm().time_domain = nullptr;
}

TESK_DOMAIN_TEMPL *gui_new_domain_templ_in(TESK_DOMAIN_TEMPL **list, int domain, const char *name,
                                           const char *label, float min, float max, int ndec)
{
  // The reference count starts at zero; creating a template does not count as a use.
  TESK_DOMAIN_TEMPL *t = (TESK_DOMAIN_TEMPL *)vm_calloc(1, sizeof *t, "a domain template");
  t->model_domain = domain;
  t->name = vm_strdup(name);
  t->label = vm_strdup(label);
  t->ndec = std::min(ndec, TESK_MAX_DECIMALS);
  t->nticks = 10;
  t->format = 1;
  t->min = min;
  t->max = max;
  // The model's values are copied only when the index is valid; otherwise these fields keep what
  // vm_calloc left in them.
  if (domain_ok(t)) {
    t->method = slots()->MS_get_domain_method(domain);
    t->sample = slots()->MS_get_domain_sample(domain);
    t->step = slots()->MS_get_domain_step(domain);
    t->model_min = slots()->MS_get_domain_min(domain);
    t->model_max = slots()->MS_get_domain_max(domain);
  }
  gui_add_domain_templ(list, t);
  // Only a template named "t" on the viewer's own list becomes the time domain. One created on a
  // separate list gets its chance when gui_merge_templates takes it over.
  if (name && !strcmp(name, "t") && (!list || list == gui_domain_list())) vm().time_domain = t;
  return t;
}

TESK_DOMAIN_TEMPL *gui_new_domain_templ(int domain, const char *name, const char *label,
                                        float min, float max, int ndec)
{
  return gui_new_domain_templ_in(nullptr, domain, name, label, min, max, ndec);
}

// Returns the template already shared for this model domain, or creates one from the model's name
// and limits. The lookup goes by label, with the model name as key, so a template that was given
// another label is not found and a new one is made.
TESK_DOMAIN_TEMPL *gui_default_domain_templ(int domain)
{
  if (!gui_model_loaded() || domain < 0 || domain >= slots()->MS_get_ndomain()) return nullptr;
  const char *name = slots()->MS_get_domain_name(domain);
  if (TESK_DOMAIN_TEMPL *t = gui_find_domain_templ(name)) return t;
  return gui_new_domain_templ(domain, name, name, (float)slots()->MS_get_domain_min(domain),
                              (float)slots()->MS_get_domain_max(domain), 0);
}

TESK_DOMAIN_TEMPL *gui_find_domain_templ(const char *label)
{
  if (!label) return nullptr;
  for (TESK_DOMAIN_TEMPL *t = vm().domains; t; t = t->next)
    if (t->label && !strcmp(t->label, label)) return t;
  return nullptr;
}

// Changing the label of a listed template means taking it out and inserting it again, since its
// place depends on the label. A template counts as listed when it is the head of the viewer's list
// or has a predecessor.
int gui_set_domain_label(TESK_DOMAIN_TEMPL *t, const char *label)
{
  if (!t) return 0;
  // Keep the list sorted when the template is in the viewer's list.
  bool listed = vm().domains == t || t->prev;
  // Must come before the label changes hands, and it clears the time domain shortcut, which is
  // restored below for the template named "t".
  if (listed) gui_unlink_domain_templ(nullptr, t);
  vm_set_string(&t->label, label);
  if (listed) {
    gui_add_domain_templ(nullptr, t);
    if (t->name && !strcmp(t->name, "t")) vm().time_domain = t;
  }
  return 1;
}

int gui_set_domain_unit(TESK_DOMAIN_TEMPL *t, const char *unit)
{
  if (!t || !unit) return 0;
  vm_set_string(&t->unit, unit);
  return 1;
}

// Limited from above only: a value over TESK_MAX_DECIMALS is cut to it, and a negative one is
// stored as given.
int gui_set_domain_ndec(TESK_DOMAIN_TEMPL *t, int ndec)
{
  if (!t) return 0;
  t->ndec = std::min(ndec, TESK_MAX_DECIMALS);
  return 1;
}

int gui_set_domain_nticks(TESK_DOMAIN_TEMPL *t, int nticks)
{
  if (!t) return 0;
  t->nticks = std::min(nticks, TESK_MAX_TICKS);
  return 1;
}

// Stores the value unchecked and returns 1, or returns 0 for a null template. None of these
// setters touches the model or redraws; that is left to the caller.
#define DOMAIN_SETTER(fn, type, field) \
  int fn(TESK_DOMAIN_TEMPL *t, type v)  \
  {                                     \
    if (!t) return 0;                   \
    t->field = v;                       \
    return 1;                           \
  }
DOMAIN_SETTER(gui_set_domain_format, int, format)
DOMAIN_SETTER(gui_set_domain_min, float, min)
DOMAIN_SETTER(gui_set_domain_max, float, max)
DOMAIN_SETTER(gui_set_domain_historical, int, historical)
#undef DOMAIN_SETTER

#define DOMAIN_MODEL_GET(fn, slot)                                  \
  double fn(const TESK_DOMAIN_TEMPL *t)                            \
  {                                                                \
    return domain_ok(t) ? slots()->slot(t->model_domain) : 0.0;    \
  }
#define DOMAIN_MODEL_SET(fn, slot)                         \
  void fn(TESK_DOMAIN_TEMPL *t, double v)                  \
  {                                                        \
    if (domain_ok(t)) slots()->slot(t->model_domain, v);   \
  }
DOMAIN_MODEL_GET(gui_domain_model_min, MS_get_domain_min)
DOMAIN_MODEL_GET(gui_domain_model_max, MS_get_domain_max)
DOMAIN_MODEL_GET(gui_domain_model_step, MS_get_domain_step)
DOMAIN_MODEL_GET(gui_domain_model_sample, MS_get_domain_sample)
DOMAIN_MODEL_GET(gui_domain_model_relerror, MS_get_domain_relerror)
DOMAIN_MODEL_SET(gui_set_domain_model_min, MS_set_domain_min)
DOMAIN_MODEL_SET(gui_set_domain_model_max, MS_set_domain_max)
DOMAIN_MODEL_SET(gui_set_domain_model_step, MS_set_domain_step)
DOMAIN_MODEL_SET(gui_set_domain_model_sample, MS_set_domain_sample)
DOMAIN_MODEL_SET(gui_set_domain_model_relerror, MS_set_domain_relerror)
#undef DOMAIN_MODEL_GET
#undef DOMAIN_MODEL_SET

int gui_domain_model_method(const TESK_DOMAIN_TEMPL *t)
{
  // Callers see methods counted from 1, with 0 meaning that there is no model domain, while the
  // model counts from 0. Model method 0 is therefore reported as 1.
  return domain_ok(t) ? slots()->MS_get_domain_method(t->model_domain) + 1 : 0;
}

void gui_set_domain_model_method(TESK_DOMAIN_TEMPL *t, int method)
{
  // Accepts 1 to 4 and passes 0 to 3 on to the model. The template's own copy keeps the model's
  // numbering, as in gui_new_domain_templ_in. Other values are ignored without a message.
  if (domain_ok(t) && method >= 1 && method <= 4) {
    slots()->MS_set_domain_method(t->model_domain, method - 1);
    t->method = method - 1;
  }
}

// Frees the template and its strings but does not unlink it. A listed template has to be unlinked
// first, as gui_release_domain_templ does, or its neighbours would keep pointing at freed memory.
void gui_free_domain_templ(TESK_DOMAIN_TEMPL *t)
{
  if (!t) return;
  if (vm().time_domain == t) vm().time_domain = nullptr;
  free(t->name);
  free(t->label);
  free(t->unit);
  free(t);
}

void gui_release_domain_templ(TESK_DOMAIN_TEMPL *t)
{
  if (!t) return;
  // The last user frees the template. One that was never referenced goes from 0 to -1 and is freed
  // as well, so a release also disposes of an unused template.
  if (--t->refcount >= 1) return;
  gui_unlink_domain_templ(nullptr, t);
  gui_free_domain_templ(t);
}

// Frees the whole list whatever the reference counts say, so no viewnode may use these templates
// afterwards.
void gui_free_domain_list(TESK_DOMAIN_TEMPL **list)
{
  free_list(list, gui_free_domain_templ);
}

void gui_free_domain_templs(void)
{
  gui_free_domain_list(gui_domain_list());
  vm().time_domain = nullptr;
}

// ======================================================================
// Dimension templates
// ======================================================================

TESK_DIM_TEMPL *gui_new_dim_templ(const char *name, int size, int type)
{
  TESK_DIM_TEMPL *t = (TESK_DIM_TEMPL *)vm_calloc(1, sizeof *t, "a dimension template");
  t->name = vm_strdup(name);
  // Any type other than nominal becomes ordinal here, without a message; gui_change_dim_templ_type
  // is the strict one and refuses unknown types.
  t->type = (type == TESK_DIM_NOMINAL) ? TESK_DIM_NOMINAL : TESK_DIM_ORDINAL;
  t->some = 1;
  // Works from the zero size of the fresh template, so all elements are set up as new ones. A
  // negative size is taken as 0.
  gui_set_dim_size(t, size > 0 ? size : 0);
  for (int i = 0; i < t->size; i++) {
    char buf[16];
    // Labels count from 1 while indices count from 0: a template of size 3 gets "1", "2" and "3".
    snprintf(buf, sizeof buf, "%d", i + 1);
    t->labels[i] = vm_strdup(buf);
  }
  return t;
}

// Makes a new template for one dimension of a model variable, with its first element selected. It
// does not look for an existing one: each call adds another template to the viewer's list.
TESK_DIM_TEMPL *gui_default_dim_templ(int var, int index)
{
  if (!gui_model_loaded() || var < 0 || var >= slots()->MS_get_nvar()) return nullptr;
  int ndim = 0, *sizes = nullptr;
  slots()->MS_get_var_dimensions(var, &ndim, &sizes);
  if (index < 0 || index >= ndim || !sizes) return nullptr;
  char name[512];
  // The index in the name counts from 0, so the first dimension of a variable "rain" is called
  // "rain_dim0". A longer name is cut to fit the buffer.
  snprintf(name, sizeof name, "%s_dim%d", slots()->MS_get_var_name(var), index);
  TESK_DIM_TEMPL *t = gui_new_dim_templ(name, sizes[index], TESK_DIM_ORDINAL);
  if (t->size > 0) t->selection[0] = 1;
  gui_add_dim_templ(nullptr, t);
  return t;
}

void gui_add_dim_templ(TESK_DIM_TEMPL **list, TESK_DIM_TEMPL *t)
{
  if (!t) return;
  if (!list) list = gui_dim_list();
  // A template can be on one list at a time, so it leaves its old one before its links are
  // overwritten.
  if (t->list) gui_unlink_dim_templ(t);
  t->prev = nullptr;
  t->next = *list;
  if (*list) (*list)->prev = t;
  *list = t;
  // Remembering the list lets gui_unlink_dim_templ work without being told which one it is, unlike
  // the domain and range versions.
  t->list = list;
}

void gui_unlink_dim_templ(TESK_DIM_TEMPL *t)
{
  // Without a recorded list this does nothing and leaves the links alone; gui_merge_templates
  // depends on that when it steps over such a template.
  if (!t || !t->list) return;
  if (*t->list == t) *t->list = t->next;
  else if (t->prev) t->prev->next = t->next;
  if (t->next) t->next->prev = t->prev;
  t->next = t->prev = nullptr;
  t->list = nullptr;
}

// The second argument is the first element to search from, not the address of a list. Null
// searches the viewer's list, so an empty list passed here ends up searching the viewer's.
TESK_DIM_TEMPL *gui_find_dim_templ(const char *name, TESK_DIM_TEMPL *list)
{
  if (!name) return nullptr;
  for (TESK_DIM_TEMPL *t = list ? list : vm().dims; t; t = t->next)
    if (t->name && !strcmp(t->name, name)) return t;
  return nullptr;
}

int gui_change_dim_templ_type(TESK_DIM_TEMPL *t, int type)
{
  if (!t) return 0;
  if (type != TESK_DIM_NOMINAL && type != TESK_DIM_ORDINAL) {
    gui_report("Error: Trying to change type of dimension %s to unknown type %d\n",
           t->name ? t->name : "", type);
    return 0;
  }
  t->type = type;
  return 1;
}

// Resizes the four arrays that run parallel to the elements. Surviving elements keep their label,
// selection, colour and style. Going from 5 to 3 frees labels 3 and 4; going from 3 to 5 sets up
// elements 3 and 4 with no label, unselected.
int gui_set_dim_size(TESK_DIM_TEMPL *t, int size)
{
  if (!t || size < 0) return 0;
  // Has to happen before the array shrinks, because the pointers to these labels are lost with its
  // tail.
  for (int i = size; i < t->size; i++) free(t->labels[i]);
  // Room for one element is kept even at size 0, as a reallocation to zero bytes may free the
  // block or return null.
  size_t n = (size_t)(size ? size : 1);
  t->labels = (char **)vm_realloc(t->labels, n * sizeof *t->labels, "dimension labels");
  t->selection = (int *)vm_realloc(t->selection, n * sizeof(int), "a dimension selection");
  t->line_colors = (int *)vm_realloc(t->line_colors, n * sizeof(int), "dimension colours");
  t->line_styles = (int *)vm_realloc(t->line_styles, n * sizeof(int), "dimension line styles");
  for (int i = t->size; i < size; i++) {
    t->labels[i] = nullptr;
    t->selection[i] = 0;
    t->line_colors[i] = element_color(i);
    t->line_styles[i] = -1;
  }
  // The old size is needed by both loops above, so it is replaced last.
  t->size = size;
  return 1;
}

int gui_set_dim_label(TESK_DIM_TEMPL *t, int index, const char *text)
{
  if (!t || index < 0 || index >= t->size) return 0;
  vm_set_string(&t->labels[index], text);
  return 1;
}

int gui_set_dim_templ_label(TESK_DIM_TEMPL *t, const char *label)
{
  if (!t) return 0;
  vm_set_string(&t->label, label);
  return 1;
}

int gui_set_dim_templ_name(TESK_DIM_TEMPL *t, const char *name)
{
  if (!t || !name) return 0;
  vm_set_string(&t->name, name);
  return 1;
}

int gui_dim_templ_change_color(TESK_DIM_TEMPL *t, int index, int color)
{
  if (!t) return 0;
  if (index < 0 || index >= t->size) {
    gui_report("error: gui_dim_templ_change_color, index out of bounds\n");
    return 0;
  }
  // Marks that a colour was set explicitly; gui_change_dim carries this mark over to the copy.
  t->line_set = 1;
  t->line_colors[index] = color;
  return 1;
}

int gui_set_dim_selected(TESK_DIM_TEMPL *t, int index, int selected)
{
  if (!t) return 0;
  // Index -1 stands for all elements. Stored values are always 0 or 1, whatever nonzero value the
  // caller passes.
  if (index == -1) {
    for (int i = 0; i < t->size; i++) t->selection[i] = selected ? 1 : 0;
    return 1;
  }
  if (index < 0 || index >= t->size) return 0;
  t->selection[index] = selected ? 1 : 0;
  return 1;
}

// Switches to single selection and leaves exactly one element selected, if there are any. The
// first selected one wins: 0 1 1 becomes 0 1 0, and 0 0 0 becomes 1 0 0.
void gui_set_single(TESK_DIM_TEMPL *t)
{
  if (!t) return;
  t->some = 0;
  if (t->size <= 0) return;
  // Looked up before the loop, which overwrites the selection it is read from.
  int first = gui_dim_first_selected(t);
  if (first < 0) first = 0;
  for (int i = 0; i < t->size; i++) t->selection[i] = (i == first);
}

namespace {
// Releases the map of a dimension template; registered through gui_set_dim_map_free, so that this
// code need not know how a map is built.
void (*g_map_free)(TESK_DIM_TEMPL *) = nullptr;

void free_dim_map(TESK_DIM_TEMPL *t)
{
  // The hook gets the template with its map fields still in place; they are reset only after it
  // returns.
  if (t->map && g_map_free) g_map_free(t);
  t->map = nullptr;
  t->nregions = 0;
  t->region = 0;
  t->map_size[0] = t->map_size[1] = 0;
}
}  // namespace

void gui_set_dim_map_free(void (*proc)(TESK_DIM_TEMPL *t))
{
  g_map_free = proc;
}

int gui_set_dim_map_file(TESK_DIM_TEMPL *t, const char *file)
{
  if (!t) return 0;
  // The loaded map belongs to the old file, so it is dropped before the new name is stored.
  // Nothing is loaded here.
  free_dim_map(t);
  vm_set_string(&t->map_file, file);
  return 1;
}

// Returns -1 for a null template, an empty one or one with nothing selected, so the result must be
// tested before it is used as an index.
int gui_dim_first_selected(const TESK_DIM_TEMPL *t)
{
  for (int i = 0; t && i < t->size; i++)
    if (t->selection[i]) return i;
  return -1;
}

int gui_dim_last_selected(const TESK_DIM_TEMPL *t)
{
  for (int i = t ? t->size - 1 : -1; i >= 0; i--)
    if (t->selection[i]) return i;
  return -1;
}

int gui_dim_nselected(const TESK_DIM_TEMPL *t)
{
  int n = 0;
  for (int i = 0; t && i < t->size; i++) n += t->selection[i] ? 1 : 0;
  return n;
}

// Number of element combinations selected over all dimensions: 2 selected in one and 3 in another
// make 6. One dimension without a selection makes the product 0, and a node without dimensions
// gives 0, not 1.
int gui_node_nselected(const TESK_VIEWNODE *node)
{
  if (!node || node->ndims <= 0) return 0;
  int product = 1;
  for (int i = 0; i < node->ndims; i++) product *= gui_dim_nselected(node->dims[i]);
  return product;
}

TESK_DIM_TEMPL *gui_change_dim(TESK_VIEWNODE *node, int index, const char *name)
{
  if (!node) return nullptr;
  if (index < 0 || index >= node->ndims) {
    gui_report("Error: index out of bounds, gui_change_dim\n");
    return nullptr;
  }
  TESK_DIM_TEMPL *cur = node->dims[index];
  TESK_DIM_TEMPL *named = gui_find_dim_templ(name, nullptr);
  // Nothing to do without a name, or when the name already leads to the current template. In both
  // cases the current one is returned.
  if (!name || named == cur) return cur;
  // An unknown name makes a new template that starts as a copy of the current one, so the node
  // looks the same but no longer shares its settings with other users.
  if (!named) {
    int size = cur ? cur->size : 0;
    TESK_DIM_TEMPL *t = gui_new_dim_templ(name, size, cur ? cur->type : TESK_DIM_ORDINAL);
    if (cur) {
      // The new template was created with the same size, so both sets of arrays cover these
      // indices. The strings are set through vm_set_string, replacing the numbers that
      // gui_new_dim_templ put in as labels.
      for (int i = 0; i < size; i++) {
        t->selection[i] = cur->selection[i];
        t->line_colors[i] = cur->line_colors[i];
        t->line_styles[i] = cur->line_styles[i];
        vm_set_string(&t->labels[i], cur->labels[i]);
      }
      t->line_set = cur->line_set;
      t->some = cur->some;
      t->scenario = cur->scenario;
      vm_set_string(&t->map_file, cur->map_file);
      vm_set_string(&t->label, cur->label);
    }
    gui_add_dim_templ(nullptr, t);
    gui_link_dim_node(node, t, index);
    return t;
  }
  // A shared template carries per element arrays, so it fits only a dimension of the same length.
  // On a mismatch the user is told and the node keeps what it had.
  if (cur && named->size != cur->size) {
    vm_show_error("You tried to link a dimension template which",
                  "size does not match the current dimension.", nullptr);
    return cur;
  }
  gui_link_dim_node(node, named, index);
  return named;
}

void gui_free_dim_templ(TESK_DIM_TEMPL *t)
{
  if (!t) return;
  // Unlinks itself, unlike the domain and range versions, and so can be called on a template that
  // is still listed.
  gui_unlink_dim_templ(t);
  // Comes before the strings and arrays are freed, because the map hook is handed the template.
  free_dim_map(t);
  for (int i = 0; i < t->size; i++) free(t->labels[i]);
  free(t->labels);
  free(t->selection);
  free(t->line_colors);
  free(t->line_styles);
  free(t->map_file);
  free(t->name);
  free(t->label);
  free(t);
}

void gui_release_dim_templ(TESK_DIM_TEMPL *t)
{
  if (!t) return;
  if (--t->refcount >= 1) return;
  gui_free_dim_templ(t);
}

// The loop ends because freeing a template unlinks it, which moves the head on. This needs every
// template here to have been put on this very list by gui_add_dim_templ.
void gui_free_dim_list(TESK_DIM_TEMPL **list)
{
  while (list && *list) gui_free_dim_templ(*list);
}

void gui_free_dim_templs(void)
{
  gui_free_dim_list(gui_dim_list());
}

// ======================================================================
// Range templates
// ======================================================================

TESK_RANGE_TEMPL *gui_alloc_range_templ(const char *name, float min, float max, int ndec,
                                        int format)
{
  // Creates a template that is on no list, with a reference count of zero. The caller adds it to
  // one or hands it to a node.
  TESK_RANGE_TEMPL *t = (TESK_RANGE_TEMPL *)vm_calloc(1, sizeof *t, "a range template");
  t->name = vm_strdup(name);
  t->min = min;
  t->max = max;
  t->ndec = std::min(ndec, TESK_MAX_DECIMALS);
  t->nticks = 10;
  t->format = format;
  return t;
}

void gui_add_range_templ(TESK_RANGE_TEMPL **list, TESK_RANGE_TEMPL *t)
{
  if (!t) return;
  if (!list) list = gui_range_list();
  t->prev = nullptr;
  t->next = *list;
  if (*list) (*list)->prev = t;
  *list = t;
}

// As with domains, the list argument matters only for the head, and null stands for the viewer's
// list.
void gui_unlink_range_templ(TESK_RANGE_TEMPL **list, TESK_RANGE_TEMPL *t)
{
  if (!t) return;
  if (!list) list = gui_range_list();
  if (*list == t) *list = t->next;
  else if (t->prev) t->prev->next = t->next;
  if (t->next) t->next->prev = t->prev;
  t->next = t->prev = nullptr;
}

TESK_RANGE_TEMPL *gui_new_range_templ_in(TESK_RANGE_TEMPL **list, const char *name, float min,
                                         float max, int ndec, int format)
{
  TESK_RANGE_TEMPL *t = gui_alloc_range_templ(name, min, max, ndec, format);
  gui_add_range_templ(list, t);
  return t;
}

TESK_RANGE_TEMPL *gui_new_range_templ(const char *name, float min, float max, int ndec,
                                      int format)
{
  return gui_new_range_templ_in(nullptr, name, min, max, ndec, format);
}

// Widens measured limits for display. Values within 0 up to but not including 1 get the full 0 to
// 1, so 0.2 to 0.8 becomes 0 to 1. Otherwise a positive upper limit gets 10 percent headroom: 0 to
// 50 becomes 0 to 55. Limits whose upper end is not positive, such as -5 to -1, stay as they are.
void gui_default_range_limits(double *lo, double *hi)
{
  if (*lo >= 0 && *hi < 1) {
    *lo = 0;
    *hi = 1;
  } else if (*hi > 0) {
    *hi *= 1.1;
  }
}

TESK_RANGE_TEMPL *gui_default_range_templ(int var)
{
  if (!gui_model_loaded() || var < 0 || var >= slots()->MS_get_nvar()) return nullptr;
  double lo = 0, hi = 0;
  gui_var_min_max(var, &lo, &hi);
  gui_default_range_limits(&lo, &hi);
  int type = slots()->MS_get_var_type(var);
  int ndec = (type == 0 || type == 4) ? 2 : 0;
  return gui_new_range_templ(slots()->MS_get_var_name(var), (float)lo, (float)hi, ndec, 1);
}

// Deep copy with its own strings and qualifiers, under a new name. The copy is not on any list and
// does not take over the reference count.
TESK_RANGE_TEMPL *gui_copy_range_templ(const TESK_RANGE_TEMPL *t, const char *name)
{
  if (!t) return nullptr;
  TESK_RANGE_TEMPL *c = gui_alloc_range_templ(name, t->min, t->max, t->ndec, t->format);
  c->unit = vm_strdup(t->unit);
  c->nticks = t->nticks;
  // Points at the link to fill next, so qualifiers are appended in their old order without a
  // special case for the first.
  TESK_QUALIFIER **tail = &c->qualifiers;
  for (const TESK_QUALIFIER *q = t->qualifiers; q; q = q->next) {
    TESK_QUALIFIER *n = (TESK_QUALIFIER *)vm_calloc(1, sizeof *n, "a qualifier");
    n->value = q->value;
    n->label = vm_strdup(q->label);
    n->color = q->color;
    *tail = n;
    tail = &n->next;
    c->nqual++;
  }
  return c;
}

TESK_RANGE_TEMPL *gui_find_range_templ(const char *name)
{
  if (!name) return nullptr;
  for (TESK_RANGE_TEMPL *t = vm().ranges; t; t = t->next)
    if (t->name && !strcmp(t->name, name)) return t;
  return nullptr;
}

int gui_set_range_name(TESK_RANGE_TEMPL *t, const char *name)
{
  if (!t || !name) return 0;
  vm_set_string(&t->name, name);
  return 1;
}

int gui_set_range_unit(TESK_RANGE_TEMPL *t, const char *unit)
{
  if (!t) return 0;
  vm_set_string(&t->unit, unit);
  return 1;
}

int gui_set_range_limits(TESK_RANGE_TEMPL *t, float min, float max)
{
  if (!t) return 0;
  t->min = min;
  t->max = max;
  return 1;
}

int gui_set_range_ndec(TESK_RANGE_TEMPL *t, int ndec)
{
  if (!t) return 0;
  t->ndec = std::min(ndec, TESK_MAX_DECIMALS);
  return 1;
}

int gui_set_range_nticks(TESK_RANGE_TEMPL *t, int nticks)
{
  if (!t) return 0;
  t->nticks = std::min(nticks, TESK_MAX_TICKS);
  return 1;
}

int gui_set_range_format(TESK_RANGE_TEMPL *t, int format)
{
  if (!t) return 0;
  t->format = format;
  return 1;
}

// Lets the node use the range of that name. If there is none, the node's current range is copied
// under the name and added to the viewer's list, so later calls with the same name share it. A
// node without a range gets null for an unknown name.
TESK_RANGE_TEMPL *gui_change_range(TESK_VIEWNODE *node, const char *name)
{
  if (!node || !name) return node ? node->range : nullptr;
  TESK_RANGE_TEMPL *named = gui_find_range_templ(name);
  if (named == node->range) return named;
  if (!named) {
    if (!node->range) return nullptr;
    named = gui_copy_range_templ(node->range, name);
    gui_add_range_templ(nullptr, named);
  }
  gui_set_range(node, named);
  return named;
}

// Keeps the qualifiers in ascending order of value, which gui_qualifier_for relies on. Adding 3 to
// 1, 3, 5 puts the new 3 ahead of the old one.
int gui_add_qualifier(TESK_RANGE_TEMPL *t, double value, const char *label, int color)
{
  if (!t) return 0;
  TESK_QUALIFIER *q = (TESK_QUALIFIER *)vm_calloc(1, sizeof *q, "a qualifier");
  q->value = value;
  q->label = vm_strdup(label);
  q->color = color;
  // After the last one whose value is smaller: equal values go first.
  TESK_QUALIFIER **at = &t->qualifiers;
  while (*at && (*at)->value < value) at = &(*at)->next;
  q->next = *at;
  *at = q;
  t->nqual++;
  return 1;
}

// Counts from 0 and returns null for a negative index or one past the end.
TESK_QUALIFIER *gui_qualifier_at(const TESK_RANGE_TEMPL *t, int index)
{
  if (!t || index < 0) return nullptr;
  TESK_QUALIFIER *q = t->qualifiers;
  while (q && index-- > 0) q = q->next;
  return q;
}

int gui_change_qualifier_entry(TESK_RANGE_TEMPL *t, int index, double value, const char *label,
                               int color)
{
  if (!t) {
    gui_report("gui_change_qualifier_entry: NULL object\n");
    return 0;
  }
  if (!t->qualifiers) return 0;
  if (index > t->nqual) {
    gui_report("Error: value exceeded max. qualifier entries available\n");
    return 0;
  }
  TESK_QUALIFIER *q = gui_qualifier_at(t, index);
  if (!q) {
    gui_report("Error: no qualifier found for index %d\n", index);
    return 0;
  }
  q->value = value;
  q->color = color;
  vm_set_string(&q->label, label);
  return 1;
}

int gui_change_qualifier_label(TESK_QUALIFIER *q, const char *label)
{
  if (!q) {
    gui_report("Error: gui_change_qualifier_label : NULL object\n");
    return 0;
  }
  vm_set_string(&q->label, label);
  return 1;
}

int gui_delete_qualifier_entry(TESK_RANGE_TEMPL *t, int index)
{
  if (!t) {
    gui_report("gui_delete_qualifier_entry: NULL object\n");
    return 0;
  }
  if (index < 0 || index >= t->nqual) {
    gui_report("Error: value exceeded max. qualifier entries available\n");
    return 0;
  }
  // Stepping over the links rather than the elements lets the first entry be removed like any
  // other.
  TESK_QUALIFIER **at = &t->qualifiers;
  for (int i = 0; i < index && *at; i++) at = &(*at)->next;
  TESK_QUALIFIER *q = *at;
  if (!q) return 0;
  *at = q->next;
  free(q->label);
  free(q);
  t->nqual--;
  return 1;
}

// Finds the last qualifier whose value does not exceed the given one; the walk stops at the first
// larger value. With qualifiers at 0, 10 and 20, the value 15 gives the one at 10. A value below
// the first still gives the first, so the result is null only when there are no qualifiers.
TESK_QUALIFIER *gui_qualifier_for(const TESK_RANGE_TEMPL *t, double value)
{
  if (!t || !t->qualifiers) return nullptr;
  TESK_QUALIFIER *found = t->qualifiers;
  for (TESK_QUALIFIER *q = t->qualifiers; q && q->value <= value; q = q->next) found = q;
  return found;
}

// Frees the template with its qualifiers but leaves its neighbours' links alone, so a listed
// template has to be unlinked before.
void gui_free_range_templ(TESK_RANGE_TEMPL *t)
{
  if (!t) return;
  while (t->qualifiers) {
    TESK_QUALIFIER *q = t->qualifiers;
    t->qualifiers = q->next;
    free(q->label);
    free(q);
  }
  free(t->name);
  free(t->unit);
  free(t);
}

void gui_release_range_templ(TESK_RANGE_TEMPL *t)
{
  if (!t) return;
  if (--t->refcount >= 1) return;
  // A range may live outside the viewer's list (a copy not yet added).
  if (vm().ranges == t || t->prev) gui_unlink_range_templ(nullptr, t);
  gui_free_range_templ(t);
}

void gui_free_range_list(TESK_RANGE_TEMPL **list)
{
  free_list(list, gui_free_range_templ);
}

void gui_free_range_templs(void)
{
  gui_free_range_list(gui_range_list());
}

void gui_print_ranges(const TESK_RANGE_TEMPL *list)
{
  for (const TESK_RANGE_TEMPL *t = list; t; t = t->next) gui_report(" - %s\n", t->name ? t->name : "");
  gui_report("------------\n");
}

// ======================================================================
// Merging a file's templates, redrawing users, the domain check
// ======================================================================

void gui_merge_templates(TESK_DIM_TEMPL **dims, TESK_RANGE_TEMPL **ranges,
                         TESK_DOMAIN_TEMPL **domains)
{
  // Moves each referenced template of a load list to the viewer's list and frees the unreferenced
  // ones, leaving the load list empty. References must therefore be counted before merging.
  // Templates move as they are, so nodes that point at them stay valid.
  while (dims && *dims) {
    TESK_DIM_TEMPL *t = *dims;
    gui_unlink_dim_templ(t);
    if (*dims == t) *dims = t->next;  // a load list the template did not know
    if (t->refcount < 1) {
      gui_report("Removing dim template '%s', not referenced %d\n", t->name ? t->name : "",
             t->refcount);
      gui_free_dim_templ(t);
      continue;
    }
    // The template is already off its list here, so a hit is another template of that name. The
    // newcomer is renamed, "x" to "xb", and the one already in the viewer keeps its name.
    if (gui_find_dim_templ(t->name, nullptr)) append_b(&t->name);
    gui_add_dim_templ(nullptr, t);
  }
  while (ranges && *ranges) {
    TESK_RANGE_TEMPL *t = *ranges;
    gui_unlink_range_templ(ranges, t);
    if (t->refcount < 1) {
      gui_report("Removing range template %s, not referenced\n", t->name ? t->name : "");
      gui_free_range_templ(t);
      continue;
    }
    if (gui_find_range_templ(t->name)) append_b(&t->name);
    gui_add_range_templ(nullptr, t);
  }
  while (domains && *domains) {
    TESK_DOMAIN_TEMPL *t = *domains;
    *domains = t->next;
    // The next template becomes the head of the load list and may not point back at one that is
    // moved or freed.
    if (t->next) t->next->prev = nullptr;
    t->next = t->prev = nullptr;
    if (t->refcount < 1) {
      gui_report("Removing domain template %s, not referenced\n", t->label ? t->label : "");
      gui_free_domain_templ(t);
      continue;
    }
    // Domains are told apart by label, not by name, so the label is what gets the added letter.
    // The name stays, and with it the test for "t" below.
    if (gui_find_domain_templ(t->label)) append_b(&t->label);
    // At the head, as files have always been merged; the head keeps the
    // list findable by label.
    TESK_DOMAIN_TEMPL **list = gui_domain_list();
    t->next = *list;
    if (*list) (*list)->prev = t;
    *list = t;
    // An existing time domain is kept; a loaded one is taken only when there is none yet.
    if (t->name && !strcmp(t->name, "t") && !vm().time_domain) vm().time_domain = t;
  }
}

namespace {
// What a redraw looks for, passed through the tree walk as its user data. A null template pointer
// is not searched for; pane is filled in anew for each leaf pane.
struct UsersQuery {
  TESK_DOMAIN_TEMPL *domain;
  TESK_RANGE_TEMPL *range;
  TESK_DIM_TEMPL *dim;
  TESK_SCREEN *pane;
};

// True when the node uses one of the wanted templates. A domain counts only if it is also selected
// in the node, while a range or dimension counts as soon as it is linked.
bool uses(const TESK_VIEWNODE *n, const UsersQuery &q)
{
  if (q.range && n->range == q.range) return true;
  for (int i = 0; q.domain && i < n->ndomains; i++)
    if (n->domains[i] == q.domain && n->seldoms && n->seldoms[i]) return true;
  for (int i = 0; q.dim && i < n->ndims; i++)
    if (n->dims[i] == q.dim) return true;
  return false;
}

void redraw_users(TESK_VIEWNODE *n, void *data)
{
  const UsersQuery &q = *(const UsersQuery *)data;
  if (!uses(n, q)) return;
  // A node may have no instance in this pane, in which case there is nothing to draw.
  if (TESK_INSTANCE *i = gui_lookup_instance(n, q.pane)) gui_redraw_instance(i);
}

// Descends to the leaf panes: a split pane only passes the query on to its two halves, and an
// unsplit one has its node tree walked.
void redraw_users_in(TESK_SCREEN *pane, UsersQuery &q)
{
  if (!pane) return;
  if (pane->split_type) {
    redraw_users_in(pane->first, q);
    redraw_users_in(pane->second, q);
    return;
  }
  // Set before the walk, since redraw_users looks up instances for this pane.
  q.pane = pane;
  vm_walk(pane->root, redraw_users, &q);
}
}  // namespace

void gui_redraw_template_users(TESK_DOMAIN_TEMPL *domain, TESK_RANGE_TEMPL *range,
                               TESK_DIM_TEMPL *dim)
{
  if (!domain && !range && !dim) return;
  UsersQuery q = {domain, range, dim, nullptr};
  // Every leaf pane of the display: reach them through the panes of the
  // views, whose roots lead to the display's tree.
  TESK_SCREEN *root = nullptr;
  // The first view that has panes is enough, as its root leads to the others. Without such a view
  // the root stays null and nothing is redrawn.
  for (TESK_VIEW *v = vm().views; v && !root; v = v->next)
    if (v->panes) root = vm_display_root(v->panes->pane);
  redraw_users_in(root, q);
}

// Brings a node into line with the model when its variable now has another number of domains. The
// node's id is used as the variable index; ids outside the model are left alone. Only the number
// is compared, so an equal count leaves the node as it is.
void gui_check_domain_dependency(TESK_VIEWNODE *node)
{
  if (!node || !gui_model_loaded() || node->id < 0 || node->id >= slots()->MS_get_nvar()) return;
  int n = 0, *doms = nullptr;
  slots()->MS_get_var_domains(node->id, &n, &doms);
  if (n == node->ndomains) return;

  // Without domains there is no axis to plot along, so the node turns into a bar chart if it has
  // dimensions and into a value slider if not.
  if (n == 0) {
    node->item_class = TESK_CLASS_VARIABLE;
    gui_set_ndomains(node, 0);
    change_item_type(node, node->ndims > 0 ? TESK_TYPE_BAR_CHART : TESK_TYPE_VALUE_SLIDER);
  } else {
    node->item_class = TESK_CLASS_DOMAIN_VAR;
    // Must precede the loop, which links domains and sets selection flags for n entries.
    gui_set_ndomains(node, n);
    for (int i = 0; i < n; i++) {
      // Templates are shared through gui_default_domain_templ, so nodes over the same model domain
      // get the same one while its label is unchanged. Without an index array from the model,
      // domains are taken in order.
      gui_link_domain(node, gui_default_domain_templ(doms ? doms[i] : i), i);
      // Exactly one domain is selected, the first.
      node->seldoms[i] = (i == 0);
    }
    change_item_type(node, TESK_TYPE_GRAPH);
  }
  gui_report("Warning: domain dependency has been changed for variable %s: fixed",
             node->name ? node->name : "");
}
