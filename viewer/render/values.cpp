// What the charts and valuators share: the dataset a pane shows, the value
// a widget shows and its place and text on the range, the class
// combinations of its dimensions, and writing its edited copy back.
#include "render.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Supplies charts and valuators with a widget's value, its place and text on the range, and the
// cycle that edits it. Reads and writes go to the dataset the model has selected, so a pane's
// scenario is selected before them. An edit runs in a fixed order: gui_start_edit reads the data
// and makes a copy on the node, gui_edit_value changes and writes that copy, and gui_end_edit
// writes it back, frees it and redraws. The event functions at the end tie these steps to press,
// drag and release.
void gui_select_pane_dataset(const TESK_SCREEN *pane)
{
  if (pane && gui_model_loaded()) gui_model_slots()->MS_set_dataset(pane->scenario);
}

// A node without a first domain selector gets -1 as its time. Otherwise the time comes from the
// viewer's hook, or is 0 when no hook is set.
double gui_widget_time(const TESK_VIEWNODE *node)
{
  if (!node || node->ndomains <= 0 || !node->seldoms || !node->seldoms[0]) return -1;
  const TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  return h->get_display_time ? h->get_display_time() : 0;
}

// Gives -1 without a node, without a loaded model or when the name is no variable of the model.
int gui_node_var_type(const TESK_VIEWNODE *node)
{
  const int var = node && gui_model_loaded() ? gui_var_id(node->name) : -1;
  return var >= 0 ? gui_model_slots()->MS_get_var_type(var) : -1;
}

// Reads the node's data anew at the widget's time and takes element 0 of it. On a return of 0
// *value is left untouched. The pane's dataset must already be selected.
int gui_widget_value(TESK_VIEWNODE *node, const int *indices, double *value)
{
  if (!node || !gui_model_loaded()) return 0;
  if (!gui_read_vn_data(node, indices, gui_widget_time(node))) return 0;
  const TESK_ITEM_DATA &d = node->data;
  if (!d.values || d.nelem <= 0) return 0;
  *value = gui_element_value(d.values, gui_node_var_type(node), 0);
  return 1;
}

// Without a range template the limits are 0 and 1.
void gui_range_limits(const TESK_VIEWNODE *node, double *vmin, double *vmax)
{
  const TESK_RANGE_TEMPL *r = node ? node->range : nullptr;
  *vmin = r ? r->min : 0.0;
  *vmax = r ? r->max : 1.0;
}

// The result stays within 0..1: with limits 10 and 30, a value of 15 gives 5 / 20 = 0.25. Equal
// limits would divide by zero and give the middle instead.
double gui_value_fraction(const TESK_VIEWNODE *node, double v)
{
  double lo, hi;
  gui_range_limits(node, &lo, &hi);
  if (lo == hi) return 0.5;
  if (!(v >= lo)) return 0;  // below, or not a number
  if (v > hi) return 1;
  return (v - lo) / (hi - lo);
}

char *gui_value_text(const TESK_VIEWNODE *node, double v, char *buf, size_t size)
{
  const TESK_RANGE_TEMPL *r = node ? node->range : nullptr;
  if (r && r->nqual > 0) {
    // The qualifier whose class holds the value: the last one not above it.
    const TESK_QUALIFIER *q = nullptr;
    // Stopping at the first larger value relies on the list being in ascending order. With
    // qualifiers at 0, 10 and 20, a value of 12 stops at 20 and keeps 10; a value below 0 keeps
    // none and shows a blank.
    for (const TESK_QUALIFIER *p = r->qualifiers; p && p->value <= v; p = p->next) q = p;
    std::snprintf(buf, size, "%s", q && q->label ? q->label : " ");
    return buf;
  }
  return gui_format_number(buf, size, v, r ? r->format : TESK_FORMAT_DECIMAL, r ? r->ndec : 2);
}

// Rounds by printing the value and parsing the text back, so the result agrees with what the user
// reads: 0.126 in decimal format with two decimals becomes 0.13.
double gui_displayed_value(const TESK_VIEWNODE *node, double v)
{
  const TESK_RANGE_TEMPL *r = node ? node->range : nullptr;
  char buf[64];
  gui_format_number(buf, sizeof buf, v, r ? r->format : TESK_FORMAT_DECIMAL, r ? r->ndec : 2);
  return std::strtod(buf, nullptr);
}

namespace {

// The state of one enumeration. The index array is reused for every combination, so a visitor that
// wants to keep it must copy it.
struct Walk {
  const TESK_VIEWNODE *node;
  int skip;
  TESK_COMBINATION_VISIT visit;
  void *context;
  std::vector<int> index;
  int count;
};

// Dimension d and every one before it, for the classes chosen above d.
void walk(Walk &w, int d)
{
  // Every dimension has its entry now. The count is raised first, so the visitor sees combinations
  // numbered from 1.
  if (d < 0) {
    w.count++;
    if (w.visit) w.visit(w.index.data(), w.count, w.context);
    return;
  }
  const TESK_DIM_TEMPL *t = w.node->dims[d];
  // -1 marks a dimension without a class of its own: the one the caller skips, or a scenario
  // dimension whose some flag is off.
  if (d == w.skip || (t->scenario && !t->some)) {
    w.index[(size_t)d] = -1;
    walk(w, d - 1);
    return;
  }
  // Classes run from last to first and dimension 0 varies fastest. Two dimensions with two
  // selected classes each are visited as (1,1), (0,1), (1,0), (0,0).
  for (int c = t->size - 1; c >= 0; c--)
    if (t->selection[c]) {
      w.index[(size_t)d] = c;
      walk(w, d - 1);
    }
}

}  // namespace

// Returns the number of combinations; a null visit just counts them. A missing dimension or
// selection array, or a dimension that takes part with no class selected, gives 0 before anything
// is visited.
int gui_for_each_combination(const TESK_VIEWNODE *node, int skip, TESK_COMBINATION_VISIT visit,
                             void *context)
{
  if (!node || node->ndims <= 0 || !node->dims) return 0;
  for (int d = 0; d < node->ndims; d++) {
    const TESK_DIM_TEMPL *t = node->dims[d];
    if (!t || !t->selection) return 0;
    if (d != skip && !(t->scenario && !t->some) && gui_dim_nselected(t) == 0) return 0;
  }
  Walk w{node, skip, visit, context, std::vector<int>((size_t)node->ndims, -1), 0};
  walk(w, node->ndims - 1);
  return w.count;
}

// Writes the edited copy but keeps it on the node, so a drag can write many times. gui_write_back
// is the variant that also frees it.
int gui_write_edit(TESK_VIEWNODE *node, const int *indices)
{
  if (!node || !node->data.edit) return 0;
  const int var = gui_var_id(node->name);
  if (var < 0) return 0;
  std::vector<MS_selection> sel((size_t)(node->ndims > 0 ? node->ndims : 1));
  int nsel = 0;
  if (node->ndims > 0) {
    // Every dimension needs a class to write to.
    for (int d = 0; d < node->ndims; d++) {
      const TESK_DIM_TEMPL *t = node->dims[d];
      if (!t || t->scenario) continue;
      // Explicit indices must name a class here; without them the dimension's first selected class
      // has to exist.
      if (indices ? indices[d] < 0 : gui_dim_first_selected(t) < 0) return 0;
    }
    nsel = gui_vn_selection(node, indices, sel.data(), (int)sel.size());
    if (nsel < 0) return 0;
  }
  const TESK_ITEM_DATA &d = node->data;
  return gui_write_vn_data(node, var, d.edit_ntime, nsel > 0 ? sel.data() : nullptr, d.edit_times);
}

// Clearing the pointers and counts along with the memory lets a second call do nothing, and makes
// the tests for data.edit elsewhere see that no edit is open.
void gui_drop_edit(TESK_VIEWNODE *node)
{
  if (!node) return;
  TESK_ITEM_DATA &d = node->data;
  std::free(d.edit);
  std::free(d.edit_times);
  d.edit = nullptr, d.edit_count = 0;
  d.edit_times = nullptr, d.edit_ntime = 0;
}

// The copy is dropped even when the write fails, so no edit is open on return.
int gui_write_back(TESK_VIEWNODE *node, const int *indices)
{
  if (!node) return 0;
  const int result = gui_write_edit(node, indices);
  gui_drop_edit(node);
  return result;
}

// Picks the first dimension marked in seldims that is not a scenario dimension. With none marked
// it falls back to dimension 0, or to -1 if that is missing or a scenario dimension.
int gui_display_dimension(const TESK_VIEWNODE *node)
{
  if (!node || node->ndims <= 0 || !node->dims) return -1;
  for (int d = 0; d < node->ndims; d++)
    if (node->seldims && node->seldims[d] && node->dims[d] && !node->dims[d]->scenario) return d;
  return node->dims[0] && !node->dims[0]->scenario ? 0 : -1;
}

int gui_reference_value(const TESK_VIEWNODE *node, double *value)
{
  if (!node || !node->ref_values || node->ref_count <= 0 || !gui_model_loaded()) return 0;
  const int var = gui_var_id(node->name);
  if (var < 0) return 0;
  *value = gui_element_value(node->ref_values, gui_model_slots()->MS_get_var_type(var), 0);
  return 1;
}

int gui_node_time_dependent(const TESK_VIEWNODE *node)
{
  if (!node || node->ndomains <= 0 || !node->domains || !node->domains[0]) return 0;
  const TESK_DOMAIN_TEMPL *d = node->domains[0];
  return d == gui_time_domain_templ() || (d->name && std::strcmp(d->name, "t") == 0);
}

// On success the node owns an edit copy that must be ended with gui_end_edit or gui_drop_edit. The
// dataset is selected before the read so that the copy starts from this pane's scenario.
int gui_start_edit(TESK_VIEWNODE *node, TESK_SCREEN *pane)
{
  if (!gui_input_allowed(node)) return 0;
  gui_select_pane_dataset(pane);
  if (!gui_read_vn_data(node, nullptr, gui_widget_time(node)) || !node->data.values) return 0;
  return gui_copy_vn_data(node, GUI_TARGET_EDIT) == 1 && node->data.edit && node->data.edit_count > 0;
}

// The return value says whether the copy changed, not whether the model took the write;
// gui_end_edit reports that.
int gui_edit_value(TESK_INSTANCE *instance, double value)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  if (!n || !n->data.edit) return 0;
  const int type = gui_node_var_type(n);
  // Compared as the storage type holds it, so that a float that already
  // holds the value counts as unchanged.
  const double stored = type == MS_TYPE_REAL     ? (double)(float)value
                        : type == MS_TYPE_DOUBLE ? value
                                                 : std::trunc(value);
  // For an integer variable holding 3, a value of 3.7 truncates to 3 and ends here, without a
  // write or a redraw.
  if (gui_element_value(n->data.edit, type, 0) == stored) return 0;
  gui_set_data_value(n, type, GUI_TARGET_EDIT, 0, value);
  gui_select_pane_dataset(instance->entry ? instance->entry->pane : nullptr);
  gui_write_edit(n, nullptr);
  gui_redraw_instance(instance);
  return 1;
}

int gui_step_value(TESK_INSTANCE *instance, double fraction)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  if (!n || !instance->open || !gui_model_loaded()) return 0;
  if (n->type != TESK_TYPE_SLIDER && n->type != TESK_TYPE_VALUE_SLIDER && n->type != TESK_TYPE_DIAL)
    return 0;
  if (!gui_start_edit(n, instance->entry ? instance->entry->pane : nullptr)) return 0;
  double lo, hi;
  gui_range_limits(n, &lo, &hi);
  const int type = gui_node_var_type(n);
  // A step never smaller than the last decimal shown (or 1 for integers),
  // so that rounding to what is shown cannot swallow it.
  const int ndec = n->range ? std::max(0, n->range->ndec) : 2;
  double least = std::pow(10.0, -std::min(ndec, 12));
  if (type != MS_TYPE_REAL && type != MS_TYPE_DOUBLE) least = std::max(least, 1.0);
  double step = std::fabs(fraction) * (hi - lo);
  // With limits 0 and 10, two decimals and a fraction of 0.0001, the step of 0.001 is raised to
  // 0.01, so 5 becomes 5.01.
  step = std::max(step, least);
  const double was = gui_element_value(n->data.edit, type, 0);
  double value = was + (fraction < 0 ? -step : step);
  value = value < lo ? lo : value > hi ? hi : value;
  value = gui_displayed_value(n, value);
  // Rounding can cross a limit again: an upper limit of 0.126 shown with two decimals turns into
  // 0.13 and is brought back to 0.126.
  value = value < lo ? lo : value > hi ? hi : value;
  // The edit runs first, as the argument. A value already at its limit counts as unchanged, so the
  // copy is dropped and the result is 0.
  return gui_end_edit(instance, gui_edit_value(instance, value));
}

void gui_register_charts(void)
{
  gui_register_bar_charts();
  gui_register_pie_charts();
  gui_register_buttons();
  gui_register_sliders();
  gui_register_dials();
}

// Ends the edit on each path: an unchanged copy is just dropped, a changed one is written to the
// pane's dataset and then dropped. Returns 1 only after a successful write, which also redraws the
// item.
int gui_end_edit(TESK_INSTANCE *instance, int changed)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  if (!n) return 0;
  if (!changed || !n->data.edit) {
    gui_drop_edit(n);
    return 0;
  }
  gui_select_pane_dataset(instance->entry ? instance->entry->pane : nullptr);
  if (!gui_write_back(n, nullptr)) return 0;
  gui_redraw_item(n);
  return 1;
}

// The draw procedure must be set; press, drag and release may be null, and their events then
// return 0.
int gui_widget_event(TESK_INSTANCE *instance, int event, float x, float y,
                     const GUI_WIDGET_PROCS *procs)
{
  switch (event) {
  case TESK_EV_DRAW:
  case TESK_EV_DRAW2:
  case TESK_EV_TIME:
  case TESK_EV_CONTENT: {
    const TESK_FRAME *f = gui_frame_for(instance);
    // No frame means the request came from outside a drawing pass, so it is sent through the
    // frame, within which the draw procedure gets its content box.
    if (!f) {
      // A new display time matters only to a widget over a time domain.
      if (event == TESK_EV_TIME && instance && !gui_node_time_dependent(instance->node)) return 0;
      return gui_draw_instance(instance);
    }
    procs->draw(f);
    return 1;
  }
  case TESK_EV_PRESS:
    return procs->press ? procs->press(instance, x, y) : 0;
  case TESK_EV_DRAG:
    return procs->drag ? procs->drag(instance, x, y) : 0;
  case TESK_EV_RELEASE:
    return procs->release ? procs->release(instance) : 0;
  case TESK_EV_POPUP:
    return gui_widget_popup(instance, x, y);
  default:
    return 0;
  }
}

// Begins a drag only if none is running. The return is 0 either way; a started drag shows in
// drag->instance.
int gui_value_drag_press(GUI_VALUE_DRAG *drag, TESK_INSTANCE *instance)
{
  if (drag->instance || !instance || !instance->open) return 0;
  if (!gui_start_edit(instance->node, instance->entry ? instance->entry->pane : nullptr)) return 0;
  drag->instance = instance;
  drag->changed = 0;
  return 0;
}

// Only the instance that holds the drag can end it. drag->changed decides whether the copy is
// written back or dropped.
int gui_value_drag_release(GUI_VALUE_DRAG *drag, TESK_INSTANCE *instance)
{
  if (drag->instance != instance) return 0;
  drag->instance = nullptr;
  return gui_end_edit(instance, drag->changed);
}

int gui_valuator_event(TESK_INSTANCE *instance, int event, float x, float y, GUI_VALUE_DRAG *drag,
                       void (*draw)(const TESK_FRAME *f),
                       int (*move)(TESK_INSTANCE *instance, float x, float y))
{
  switch (event) {
  case TESK_EV_PRESS:
    return gui_value_drag_press(drag, instance);
  case TESK_EV_DRAG:
    return drag->instance == instance ? move(instance, x, y) : 0;
  case TESK_EV_RELEASE:
    return gui_value_drag_release(drag, instance);
  default: {
    // Press, drag and release are dealt with above, so only the draw procedure is passed on for
    // the remaining events.
    const GUI_WIDGET_PROCS procs = {draw, nullptr, nullptr, nullptr};
    return gui_widget_event(instance, event, x, y, &procs);
  }
  }
}
