// Buttons: one row per class of a boolean variable (or one row for a
// boolean scalar), or per class of a selector's dimension, drawn as push,
// toggle or radio buttons and flipped by a press.
#include "render.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

enum { PUSH = 1, TOGGLE = 2, RADIO = 3 };

// The rows of a button widget: the classes they stand for (-1: the one
// row of a variable without dimensions) and the dimension they belong to.
struct Rows {
  int dim = -1;
  std::vector<int> classes;
};

bool selector(const TESK_VIEWNODE *n) { return n->item_class == TESK_CLASS_SELECTOR; }

Rows rows_of(const TESK_VIEWNODE *n)
{
  Rows r;
  if (selector(n)) {
    if (n->ndims <= 0 || !n->dims || !n->dims[0]) return r;
    r.dim = 0;
    for (int c = 0; c < n->dims[0]->size; c++) r.classes.push_back(c);
    return r;
  }
  r.dim = gui_display_dimension(n);
  if (r.dim < 0) {
    r.classes.push_back(-1);
    return r;
  }
  const TESK_DIM_TEMPL *t = n->dims[r.dim];
  for (int c = 0; c < t->size; c++)
    if (t->selection[c]) r.classes.push_back(c);
  return r;
}

// The rows' area: the top 90 % of the content.
void button_area(const float c[4], float a[4])
{
  a[0] = c[0], a[1] = c[1] + 0.1f * c[3], a[2] = c[2], a[3] = 0.9f * c[3];
}

// Where element `cls` of the button dimension lies in the data read over
// the templates' ranges (the other dimensions at their first class).
long offset_of(const TESK_VIEWNODE *n, int dim, int cls)
{
  if (dim < 0) return 0;
  long stride = 1;
  for (int d = n->ndims - 1; d > dim; d--) {
    const TESK_DIM_TEMPL *t = n->dims[d];
    if (!t || t->scenario) continue;
    stride *= std::max(1, gui_dim_last_selected(t) - gui_dim_first_selected(t) + 1);
  }
  return (cls - gui_dim_first_selected(n->dims[dim])) * stride;
}

// The on state of every row.
std::vector<int> states_of(TESK_VIEWNODE *n, const Rows &r, TESK_SCREEN *pane)
{
  std::vector<int> on(r.classes.size(), 0);
  if (selector(n)) {
    for (size_t i = 0; i < r.classes.size(); i++) on[i] = n->dims[0]->selection[r.classes[i]] != 0;
    return on;
  }
  if (!gui_model_loaded()) return on;
  gui_select_pane_dataset(pane);
  if (!gui_read_vn_data(n, nullptr, gui_widget_time(n)) || !n->data.values) return on;
  const long count = (long)n->data.nelem;
  const int type = gui_node_var_type(n);
  for (size_t i = 0; i < r.classes.size(); i++) {
    const long k = offset_of(n, r.dim, r.classes[i]);
    if (k >= 0 && k < count) on[i] = gui_element_value(n->data.values, type, k) != 0;
  }
  return on;
}

std::string row_text(const TESK_VIEWNODE *n, const Rows &r, size_t i, int on)
{
  const int cls = r.classes[i];
  if (cls < 0) {
    // A scalar names its state by the range's qualifier of 1 or 0.
    char buf[128];
    return gui_value_text(n, on ? 1 : 0, buf, sizeof buf);
  }
  const TESK_DIM_TEMPL *t = n->dims[r.dim];
  if (t->labels && t->labels[cls] && *t->labels[cls]) return t->labels[cls];
  return std::to_string(cls + 1);
}

void draw(const TESK_FRAME *f)
{
  TESK_VIEWNODE *n = f->node;
  const Rows r = rows_of(n);
  if (r.classes.empty()) return;
  const std::vector<int> on = states_of(n, r, f->pane);
  float a[4];
  button_area(f->content, a);
  const int nrows = (int)r.classes.size();
  const float rh = a[3] / nrows;
  const int style = n->subtype >= PUSH && n->subtype <= RADIO ? n->subtype : PUSH;
  const float fit_w = style == PUSH ? a[2] : 0.7f * a[2];
  std::vector<std::string> texts;
  int size = n->label_size;
  for (int i = 0; i < nrows; i++) {
    texts.push_back(row_text(n, r, (size_t)i, on[(size_t)i]));
    const char *t = texts.back().empty() ? "A" : texts.back().c_str();
    size = std::min(size, gui_fit_font_size(t, fit_w, rh, n->label_style, n->label_size));
  }
  for (int i = 0; i < nrows; i++) {
    const float x = a[0], y = a[1] + a[3] - (i + 1) * rh, w = a[2], h = rh;
    const bool lit = on[(size_t)i] != 0;
    const char *text = texts[(size_t)i].c_str();
    // A button that is on is pressed in and lit in the line colour; one that
    // is off stands up in the back colour, so "on" never looks empty.
    const int face = lit ? n->line_color : n->color2;
    if (style == PUSH) {
      gui_draw_box(lit ? TESK_BOX_DOWN : TESK_BOX_UP, x, y, w, h, face, n->border_width, nullptr);
      gui_draw_text(TESK_TEXT_CENTER, x, y, w, h, n->label_color, size, n->label_style, text);
      continue;
    }
    const int cls = r.classes[(size_t)i];
    const int row_color = cls < 0 ? n->color1 : n->dims[r.dim]->line_colors[cls];
    gui_draw_box(TESK_BOX_UP, x, y, w, h, row_color, n->border_width, nullptr);
    const int indicator = style == RADIO ? TESK_BOX_DIAMOND : lit ? TESK_BOX_DOWN : TESK_BOX_UP;
    gui_draw_box(indicator, x + 0.1f * w, y + 0.1f * h, 0.2f * w, 0.7f * h, face, n->border_width,
                 nullptr);
    gui_draw_text(TESK_TEXT_CENTER, x + 0.3f * w, y, 0.7f * w, h, n->label_color, size,
                  n->label_style, text);
  }
}

// Redraws every view after a selector changed what widgets show.
void refresh_views()
{
  const TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  if (h->redraw_all) h->redraw_all();
}

// The button's content area in pixels: its box less its bevel and label
// band (fonts matter only for sliders).
bool content_area(TESK_INSTANCE *instance, TESK_SCREEN *pane, float a[4])
{
  float box[4];
  if (!gui_node_pixel_box(instance->node, pane, &box[0], &box[1], &box[2], &box[3])) return false;
  gui_label_layout(&box[0], &box[1], &box[2], &box[3], instance->node);
  button_area(box, a);
  return true;
}

// A press at pixel (px, py): the row under it toggles (or turns on).
int press_at(TESK_INSTANCE *instance, float px, float py)
{
  TESK_VIEWNODE *n = instance->node;
  TESK_SCREEN *pane = instance->entry ? instance->entry->pane : nullptr;
  if (!pane || !instance->open) return 0;
  const Rows r = rows_of(n);
  if (r.classes.empty()) return 0;
  float a[4];
  if (!content_area(instance, pane, a)) return 0;
  if (px < a[0] || px > a[0] + a[2] || py < a[1] || py > a[1] + a[3]) return 0;
  int row = (int)((a[1] + a[3] - py) / (a[3] / (float)r.classes.size()));
  row = std::clamp(row, 0, (int)r.classes.size() - 1);
  const int cls = r.classes[(size_t)row];

  if (selector(n)) {
    TESK_DIM_TEMPL *t = n->dims[0];
    if (n->subtype == RADIO || !t->some)
      for (int c = 0; c < t->size; c++) t->selection[c] = 0;
    t->selection[cls] = !t->selection[cls];
    refresh_views();
    return 0;
  }
  if (!gui_start_edit(n, pane)) return 0;
  const int type = gui_node_var_type(n);
  const long count = n->data.edit_count;
  if (n->subtype == RADIO && r.dim >= 0) {
    const TESK_DIM_TEMPL *t = n->dims[r.dim];
    for (int c = gui_dim_first_selected(t); c >= 0 && c <= gui_dim_last_selected(t); c++) {
      const long k = offset_of(n, r.dim, c);
      if (k >= 0 && k < count) gui_set_data_value(n, type, GUI_TARGET_EDIT, k, 0);
    }
  }
  const long k = offset_of(n, r.dim, cls);
  if (k < 0 || k >= count) {
    gui_drop_edit(n);
    return 0;
  }
  const double was = gui_element_value(n->data.edit, type, k);
  // A radio button pressed turns its value on; the others were cleared.
  const double now = n->subtype == RADIO ? 1 : (was != 0 ? 0 : 1);
  gui_set_data_value(n, type, GUI_TARGET_EDIT, k, now);
  return gui_end_edit(instance, true);
}

int button_event(TESK_INSTANCE *instance, int event, float x, float y)
{
  switch (event) {
  case TESK_EV_DRAW:
  case TESK_EV_DRAW2:
  case TESK_EV_TIME: {
    const TESK_FRAME *f = gui_frame_for(instance);
    if (!f) {
      // A selector's rows do not change with time.
      if (event == TESK_EV_TIME && instance && selector(instance->node)) return 0;
      return gui_draw_instance(instance);
    }
    draw(f);
    return 1;
  }
  case TESK_EV_PRESS: {
    TESK_SCREEN *pane = instance && instance->node && instance->entry ? instance->entry->pane : nullptr;
    return pane ? press_at(instance, gui_frac_to_pixel_x(pane, x), gui_frac_to_pixel_y(pane, y)) : 0;
  }
  case TESK_EV_POPUP:
    return gui_widget_popup(instance, x, y);
  default:
    return 0;
  }
}

}  // namespace

int gui_toggle_button(TESK_INSTANCE *instance)
{
  if (!instance || !instance->node || instance->node->type != TESK_TYPE_BUTTON) return 0;
  TESK_SCREEN *pane = instance->entry ? instance->entry->pane : nullptr;
  const Rows r = rows_of(instance->node);
  float a[4];
  if (!pane || !instance->open || r.classes.empty() || !content_area(instance, pane, a)) return 0;
  // The top row, at its middle.
  const float row = a[3] / (float)r.classes.size();
  return press_at(instance, a[0] + 0.5f * a[2], a[1] + a[3] - 0.5f * row);
}

void gui_register_buttons(void) { gui_set_type_handler(TESK_TYPE_BUTTON, button_event); }
