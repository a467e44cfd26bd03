// The view model's state, the hook table the main window fills, the
// registry of widget type procedures and the built-in default procedure.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unordered_map>

#include "notice.h"
#include "vm_internal.h"

namespace {

// Holds the process-wide hooks, state and widget procedures through which the view model reaches
// the shell and draws its widgets. The gui_shell_ functions and the vm_ wrappers look up a hook on
// each call and fall back to a default when it is null, so they work before hooks are installed.
// Events take another path: gui_send_event asks gui_node_handler for a procedure, which tries the
// node, then this table by type, then the default. The rest is allocation that exits on failure,
// the per-pane instance index and the fixed colour map.
TESK_TYPE_PROCS g_types[TESK_TYPE_LIMIT];
// Null means that gui_default_handler answers with plain_box.
TESK_EVENT_PROC g_default = nullptr;

// Until render installs the drawing frame, a widget is drawn as an outlined
// box in its first colour with its label, so a view is never blank.
int plain_box(TESK_INSTANCE *instance, int event, float, float)
{
  // Other events return 0 with nothing drawn; 1 is returned only after the box has been drawn.
  if (event != TESK_EV_DRAW && event != TESK_EV_DRAW2 && event != TESK_EV_TIME &&
      event != TESK_EV_CONTENT)
    return 0;
  TESK_VIEWNODE *node = instance ? instance->node : nullptr;
  TESK_SCREEN *pane = instance ? vm_entry_pane(instance->entry) : nullptr;
  float x, y, w, h;
  if (!node || !pane || !gui_node_pixel_box(node, pane, &x, &y, &w, &h)) return 0;
  G_UI_set_draw_color(node->color1);
  // The far corner is start plus size minus one: x = 10 and w = 50 give a right edge of 59. The
  // fill comes before the outline, which it would otherwise cover.
  G_UI_fill_rect(x, y, x + w - 1, y + h - 1);
  G_UI_set_draw_color(1);
  G_UI_draw_rect(x, y, x + w - 1, y + h - 1);
  if (node->header && node->label) {
    G_UI_set_draw_color(node->label_color);
    G_UI_set_string_align(2, 4);
    G_UI_draw_string(x + w * 0.5f, y + h - 3, node->label);
  }
  return 1;
}

}  // namespace

// The function-local static is built on the first call, so code running during static
// initialisation elsewhere can already use it.
VmState &vm(void)
{
  static VmState state;
  return state;
}

TESK_VIEWMODEL_HOOKS &vm_hooks(void)
{
  // Static storage starts zeroed, so each hook tests as null until a table is installed.
  static TESK_VIEWMODEL_HOOKS hooks;
  return hooks;
}

void gui_set_viewmodel_hooks(const TESK_VIEWMODEL_HOOKS *hooks)
{
  // The whole table is copied, so the caller's struct may go away afterwards. Hooks left null in
  // the new table also clear those set earlier; nothing is merged.
  if (hooks) vm_hooks() = *hooks;
  else vm_hooks() = TESK_VIEWMODEL_HOOKS{};
}

TESK_VIEWMODEL_HOOKS *gui_viewmodel_hooks(void)
{
  // This is the live table, not a copy: a write through the pointer takes effect at the next hook
  // call.
  return &vm_hooks();
}

int gui_shell_redraw_all(void)
{
  return vm_hooks().redraw_main ? vm_hooks().redraw_main() : 0;
}

void gui_shell_set_busy(int busy)
{
  if (vm_hooks().set_busy) vm_hooks().set_busy(busy);
}

void gui_shell_apply_view_menus(TESK_VIEW *view)
{
  if (vm_hooks().apply_view_menus) vm_hooks().apply_view_menus(view);
}

// Null when the hook is not installed, so callers must check the result.
TESK_MENU_ITEM *gui_shell_menu_item(int index)
{
  return vm_hooks().menu_item ? vm_hooks().menu_item(index) : nullptr;
}

const char *gui_shell_release_name(void)
{
  // A missing hook and a hook that returns null both end up as an empty string, so callers can use
  // the result unchecked.
  const char *name = vm_hooks().release_name ? vm_hooks().release_name() : nullptr;
  return name ? name : "";
}

const char *gui_shell_release_label(void)
{
  const char *label = vm_hooks().release_label ? vm_hooks().release_label() : nullptr;
  return label ? label : "";
}

void gui_shell_rerun_model(void)
{
  if (vm_hooks().rerun_model) vm_hooks().rerun_model();
}

void gui_shell_refresh_tools(void)
{
  if (vm_hooks().refresh_tools) vm_hooks().refresh_tools();
}

int gui_shell_load_view(TESK_SCREEN *pane)
{
  return vm_hooks().load_view ? vm_hooks().load_view(pane) : 0;
}

int gui_shell_save_view(TESK_VIEW *view)
{
  return vm_hooks().save_view ? vm_hooks().save_view(view) : 0;
}

int gui_shell_load_view_file(const char *path)
{
  return vm_hooks().load_view_file ? vm_hooks().load_view_file(path) : 0;
}

int gui_shell_load_interface_file(const char *path)
{
  return vm_hooks().load_interface_file ? vm_hooks().load_interface_file(path) : 0;
}

int gui_shell_save_interface(const char *path)
{
  return vm_hooks().save_interface ? vm_hooks().save_interface(path) : 0;
}

int gui_shell_load_colormap(void)
{
  return vm_hooks().load_colormap ? vm_hooks().load_colormap() : 0;
}

int gui_shell_save_colormap(void)
{
  return vm_hooks().save_colormap ? vm_hooks().save_colormap() : 0;
}

void gui_shell_dialog_help(G_UI_object control, void *topic)
{
  if (vm_hooks().dialog_help) vm_hooks().dialog_help(control, topic);
}

// ---- allocation and strings ----------------------------------------------

void *vm_calloc(size_t n, size_t size, const char *what)
{
  // A zero count or size is raised to 1, because calloc may return null for zero bytes and that
  // would be taken for a failure.
  void *p = calloc(n ? n : 1, size ? size : 1);
  if (!p) {
    gui_report("Error: malloc failed for %s\n", what);
    exit(-1);
  }
  return p;
}

void *vm_realloc(void *p, size_t size, const char *what)
{
  // Size zero becomes 1 since realloc to zero may free p and return null. The block may move, so
  // callers must keep the returned pointer; added bytes are not cleared, unlike with vm_calloc.
  void *q = realloc(p, size ? size : 1);
  if (!q) {
    gui_report("Error: malloc failed for %s\n", what);
    exit(-1);
  }
  return q;
}

char *vm_strdup(const char *s)
{
  if (!s) return nullptr;
  size_t n = strlen(s) + 1;
  char *c = (char *)vm_calloc(n, 1, "a text");
  memcpy(c, s, n);
  return c;
}

void vm_set_string(char **field, const char *s)
{
  // Copy first: s may point into the old text.
  char *c = vm_strdup(s);
  // The field must hold null or a malloc-family pointer, never a literal or an uninitialised
  // value. With s null the field becomes null.
  free(*field);
  *field = c;
}

// ---- the viewer state through the hooks ----------------------------------

void vm_set_current_pane(TESK_SCREEN *pane)
{
  // The local copy is written even when a hook exists, and before the hook runs, so a hook that
  // reads vm() sees the new pane.
  vm().current_pane = pane;
  if (vm_hooks().set_current_pane) vm_hooks().set_current_pane(pane);
}

void vm_set_current_view(TESK_VIEW *view)
{
  vm().current_view = view;
  if (vm_hooks().set_current_view) vm_hooks().set_current_view(view);
}

TESK_INSTANCE *vm_selection(void)
{
  // An installed selection hook takes precedence over the local copy, which is only as recent as
  // the last vm_set_selection call.
  return vm_hooks().selection ? vm_hooks().selection() : vm().selection;
}

void vm_set_selection(TESK_INSTANCE *instance)
{
  vm().selection = instance;
  if (vm_hooks().set_selection) vm_hooks().set_selection(instance);
}

int vm_design_mode(void)
{
  return vm_hooks().design_mode ? vm_hooks().design_mode() : 0;
}

int vm_double_buffer(void)
{
  // Defaults to 1, unlike the design mode, which is 0 without a hook.
  return vm_hooks().double_buffer ? vm_hooks().double_buffer() : 1;
}

void vm_show_error(const char *l1, const char *l2, const char *l3)
{
  // Null lines are replaced by empty strings for the fallback, since passing null to %s is
  // undefined.
  if (vm_hooks().show_error) vm_hooks().show_error(l1, l2, l3);
  else gui_report("%s\n%s\n%s\n", l1 ? l1 : "", l2 ? l2 : "", l3 ? l3 : "");
}

void vm_redraw_all(void)
{
  if (vm_hooks().redraw_all) vm_hooks().redraw_all();
}

void vm_display_size(const TESK_SCREEN *pane, float *w, float *h)
{
  *w = *h = 1.0f;
  if (pane && vm_hooks().display_size) vm_hooks().display_size(pane->display, w, h);
  // Written as a negated test so that NaN is caught as well as zero and negatives. Both sizes
  // therefore leave here above zero and can be used as divisors.
  if (!(*w > 0)) *w = 1.0f;
  if (!(*h > 0)) *h = 1.0f;
}

TESK_SCREEN *vm_display_root(const TESK_SCREEN *pane)
{
  // The hook's answer is returned as it is, even null; the walk up the parents serves only panes
  // without a display or a hook. A null pane gives null.
  if (pane && pane->display && vm_hooks().display_root) return vm_hooks().display_root(pane->display);
  // Without a display the root is found by walking up.
  while (pane && pane->parent) pane = pane->parent;
  return (TESK_SCREEN *)pane;
}

TESK_SCREEN *vm_display_shown(const TESK_SCREEN *pane)
{
  // Here a null answer from the hook is not final: it falls through to the root.
  if (pane && pane->display && vm_hooks().display_shown)
    if (TESK_SCREEN *s = vm_hooks().display_shown(pane->display)) return s;
  return vm_display_root(pane);
}

void vm_set_display_root(TESK_SCREEN *pane, TESK_SCREEN *root)
{
  // Without a display or a hook the new root is not stored anywhere, and vm_display_root keeps
  // walking the parents.
  if (pane && pane->display && vm_hooks().set_display_root)
    vm_hooks().set_display_root(pane->display, root);
}

void vm_set_display_shown(TESK_SCREEN *pane, TESK_SCREEN *shown)
{
  if (pane && pane->display && vm_hooks().set_display_shown)
    vm_hooks().set_display_shown(pane->display, shown);
}

// ---- instance index of a pane --------------------------------------------

namespace {
using Index = std::unordered_map<const TESK_VIEWNODE *, TESK_INSTANCE *>;
}

void vm_index_put(TESK_SCREEN *pane, const TESK_VIEWNODE *node, TESK_INSTANCE *instance)
{
  if (!pane) return;
  // The map is created on first use, so pane->index must be null before that. Putting a node again
  // replaces its instance.
  if (!pane->index) pane->index = new Index;
  (*(Index *)pane->index)[node] = instance;
}

void vm_index_erase(TESK_SCREEN *pane, const TESK_VIEWNODE *node)
{
  // Keys are node addresses. An entry left behind after its node is freed could be found by a
  // later node allocated at the same address.
  if (pane && pane->index) ((Index *)pane->index)->erase(node);
}

TESK_INSTANCE *vm_index_get(const TESK_SCREEN *pane, const TESK_VIEWNODE *node)
{
  if (!pane || !pane->index) return nullptr;
  const Index &m = *(const Index *)pane->index;
  // find is used because operator[] would insert an empty entry for each miss, and the map is
  // const here.
  auto it = m.find(node);
  return it == m.end() ? nullptr : it->second;
}

void vm_index_free(TESK_SCREEN *pane)
{
  if (!pane) return;
  // Only the map is freed; the instances it points to are not. The cast must name the type created
  // in vm_index_put, as the field does not carry it. Clearing the field lets a later put start
  // afresh.
  delete (Index *)pane->index;
  pane->index = nullptr;
}

// ---- the type registry ---------------------------------------------------

int gui_set_type_handler(int type, TESK_EVENT_PROC proc)
{
  if (type < 0 || type >= TESK_TYPE_LIMIT) return 0;
  // Changes only the event procedure and keeps the type's others, whereas gui_set_type_procs
  // replaces the full set, event included. A null proc sends the type back to the default handler.
  g_types[type].event = proc;
  return 1;
}

int gui_set_type_procs(int type, const TESK_TYPE_PROCS *procs)
{
  if (type < 0 || type >= TESK_TYPE_LIMIT) return 0;
  g_types[type] = procs ? *procs : TESK_TYPE_PROCS{};
  return 1;
}

const TESK_TYPE_PROCS *gui_type_procs(int type)
{
  // Points into the table, so later registrations show through it. Types run from 0 to
  // TESK_TYPE_LIMIT - 1.
  return (type >= 0 && type < TESK_TYPE_LIMIT) ? &g_types[type] : nullptr;
}

TESK_EVENT_PROC gui_type_handler(int type)
{
  const TESK_TYPE_PROCS *p = gui_type_procs(type);
  return p ? p->event : nullptr;
}

void gui_set_default_handler(TESK_EVENT_PROC proc)
{
  g_default = proc;
}

TESK_EVENT_PROC gui_default_handler(void)
{
  return g_default ? g_default : plain_box;
}

TESK_EVENT_PROC gui_node_handler(const TESK_VIEWNODE *node)
{
  if (!node) return nullptr;
  if (node->handler) return node->handler;
  // A type out of range yields null here just like an unregistered one, so both reach the default
  // and a non-null node always gets a procedure.
  if (TESK_EVENT_PROC p = gui_type_handler(node->type)) return p;
  return gui_default_handler();
}

int gui_send_event(TESK_INSTANCE *instance, int event, float x, float y)
{
  if (!instance || !instance->node) return 0;
  TESK_EVENT_PROC p = gui_node_handler(instance->node);
  return p ? p(instance, event, x, y) : 0;
}

// ---- the viewer's fixed colours ------------------------------------------

void gui_map_fixed_colors(void)
{
  // Bevel greys, the second set of basic colours and the shades the
  // widgets use; red, green, blue in 0..255.
  static const int table[][4] = {
      {8, 160, 160, 160},  {9, 176, 176, 176},  {10, 240, 240, 240}, {11, 40, 40, 40},
      {12, 200, 200, 200}, {13, 88, 88, 88},    {32, 255, 255, 255}, {33, 0, 0, 0},
      {34, 248, 0, 0},     {35, 0, 248, 0},     {36, 0, 0, 248},     {37, 248, 248, 0},
      {38, 0, 248, 248},   {39, 248, 0, 248},   {40, 160, 160, 160}, {41, 176, 176, 176},
      {42, 240, 240, 240}, {43, 40, 40, 40},    {44, 200, 200, 200}, {45, 88, 88, 88},
      {46, 56, 136, 136},  {47, 168, 168, 168}, {48, 80, 80, 80},    {49, 192, 112, 112},
      {50, 112, 192, 112}, {51, 136, 136, 56},  {52, 112, 112, 192}, {53, 136, 56, 136},
      {54, 88, 80, 64},    {55, 32, 32, 32},    {56, 0, 72, 0},      {57, 208, 208, 208},
      {58, 80, 80, 80},    {59, 208, 208, 208}, {60, 168, 168, 168}, {62, 80, 80, 80},
      {63, 216, 216, 216}, {71, 152, 152, 152}};
  // Entries at or beyond the number of available colours are skipped, both in the table and in the
  // ramp.
  int n = G_UI_get_num_color();
  for (const auto &e : table)
    if (e[0] < n) G_UI_map_color(e[0], e[1] / 255.0f, e[2] / 255.0f, e[3] / 255.0f);
  // The rainbow ramp: blue, cyan, green, yellow, red.
  const int m = TESK_RAMP_SIZE;
  for (int i = 0; i < m; i++) {
    // Spreads i over 0..1020, four legs of 255 steps, so the ramp needs at least two entries. At p
    // = 0 the colour is blue, at 255 cyan (0, 255, 255), at 510 green, at 765 yellow and at 1020
    // red, where 1020 % 765 = 255 brings green to 0.
    int p = (int)(i * 1020 / (m - 1));
    int r = p < 510 ? 0 : p < 765 ? p % 510 : 255;
    int g = p < 255 ? p : p < 765 ? 255 : 255 - (p % 765);
    int b = p < 255 ? 255 : p < 510 ? 255 - (p % 255) : 0;
    if (TESK_RAMP_FIRST + i < n)
      G_UI_map_color(TESK_RAMP_FIRST + i, r / 255.0f, g / 255.0f, b / 255.0f);
  }
}
