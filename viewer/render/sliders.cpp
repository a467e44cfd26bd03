// Sliders, value sliders and text widgets: one value of a variable shown
// on a trough, in a value field, or both, and set by dragging the knob or
// by choosing from a menu.
#include "render.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Slider styles.
enum { VERTICAL = 1, HORIZONTAL = 2, VERTICAL_FILL = 3, HORIZONTAL_FILL = 4, VERTICAL_NICE = 5,
       HORIZONTAL_NICE = 6 };

constexpr float kKnob = 0.08f;  // knob length as a share of the trough

bool vertical(int style) { return style == VERTICAL || style == VERTICAL_FILL || style == VERTICAL_NICE; }
bool filled(int style) { return style == VERTICAL_FILL || style == HORIZONTAL_FILL; }
int style_of(const TESK_VIEWNODE *n) { return n->subtype >= 1 && n->subtype <= 6 ? n->subtype : HORIZONTAL; }

struct Rect {
  float x, y, w, h;
};

// Where a widget's trough and value field lie in its content area.
struct Layout {
  bool trough = false, field = false;
  Rect t{}, v{};
};

Layout layout_of(const TESK_VIEWNODE *n, const float c[4])
{
  Layout l;
  const Rect all{c[0], c[1], c[2], c[3]};
  if (n->type == TESK_TYPE_TEXT) {
    // The value keeps clear of the small menu box at the left when there
    // is room for both; a text that only shows its value has no box.
    l.field = true, l.v = all;
    if (all.w > 100 && n->input) l.v.x += 45, l.v.w -= 45;
  } else if (n->type == TESK_TYPE_VALUE_SLIDER) {
    l.trough = l.field = true;
    if (vertical(style_of(n))) {
      l.v = Rect{all.x, all.y + 0.8f * all.h, all.w, 0.2f * all.h};
      l.t = Rect{all.x, all.y, all.w, 0.8f * all.h};
    } else {
      l.v = Rect{all.x, all.y, 0.2f * all.w, all.h};
      l.t = Rect{all.x + 0.2f * all.w, all.y, 0.8f * all.w, all.h};
    }
  } else {
    l.trough = true, l.t = all;
  }
  return l;
}

// The trough each instance was last drawn with, for the drags that follow
// (the layout needs fonts, which only a page measures).
std::unordered_map<const TESK_INSTANCE *, Rect> g_troughs;
// The instance being dragged (one slider drag at a time) and whether the
// drag changed its value.
GUI_VALUE_DRAG g_drag = {nullptr, 0};

// The knob's box for fraction f in trough t.
Rect knob(int style, const Rect &t, double f)
{
  const float iw = t.w - 6, ih = t.h - 6;
  switch (style) {
  case VERTICAL_FILL:
    return Rect{t.x + 3, t.y + 3, iw, ih * (float)f};
  case HORIZONTAL_FILL:
    return Rect{t.x + 3, t.y + 3, iw * (float)f, ih};
  case VERTICAL:
  case VERTICAL_NICE: {
    const float kh = ih * kKnob;
    return Rect{t.x + 3, t.y + 3 + (float)f * (ih - kh), iw, kh};
  }
  default: {
    const float kw = iw * kKnob;
    return Rect{t.x + 3 + (float)f * (iw - kw), t.y + 3, kw, ih};
  }
  }
}

// The knob's box style for the widget's box style.
int knob_box(int boxtype)
{
  switch (boxtype) {
  case TESK_BOX_UP:
  case TESK_BOX_DOWN:
    return TESK_BOX_UP;
  case TESK_BOX_FRAME:
    return TESK_BOX_FRAME;
  case TESK_BOX_ROUNDED:
  case TESK_BOX_RFLAT:
  case TESK_BOX_RSHADOW:
    return TESK_BOX_ROUNDED;
  default:
    return TESK_BOX_BORDER;
  }
}

void draw_knob(const TESK_VIEWNODE *n, const Rect &t, double f)
{
  const int style = style_of(n);
  const Rect k = knob(style, t, f);
  if (style == VERTICAL_NICE || style == HORIZONTAL_NICE) {
    if (style == VERTICAL_NICE) {
      gui_draw_box(TESK_BOX_FLAT, t.x + t.w / 2 - 2, t.y + 3, 4, t.h - 6, 0, 1, nullptr);
      gui_draw_box(TESK_BOX_UP, k.x, k.y, k.w, k.h, n->color1, 3, nullptr);
      gui_draw_box(TESK_BOX_DOWN, k.x + 2, k.y + k.h / 2 - 2.5f, k.w - 5, 6, n->color2, 1, nullptr);
    } else {
      gui_draw_box(TESK_BOX_FLAT, t.x + 3, t.y + t.h / 2 - 2, t.w - 6, 4, 0, 1, nullptr);
      gui_draw_box(TESK_BOX_UP, k.x, k.y, k.w, k.h, n->color1, 3, nullptr);
      gui_draw_box(TESK_BOX_DOWN, k.x + k.w / 2 - 2.5f, k.y + 2, 5, k.h - 4, n->color2, 1, nullptr);
    }
    return;
  }
  const int box = knob_box(n->boxtype);
  if (filled(style)) {
    if (k.w > 0 && k.h > 0) gui_draw_box(box, k.x, k.y, k.w, k.h, n->color2, 2.25f, nullptr);
  } else if (style == VERTICAL) {
    gui_draw_box(box, k.x, k.y, k.w, k.h / 2, n->color2, 2.25f, nullptr);
    gui_draw_box(box, k.x, k.y + k.h / 2, k.w, k.h / 2, n->color2, 2.25f, nullptr);
  } else {
    gui_draw_box(box, k.x, k.y, k.w / 2, k.h, n->color2, 2.25f, nullptr);
    gui_draw_box(box, k.x + k.w / 2, k.y, k.w / 2, k.h, n->color2, 2.25f, nullptr);
  }
}

// A line across the knob's place for the reference value.
void draw_reference(const TESK_VIEWNODE *n, const Rect &t, double f)
{
  const int style = style_of(n);
  const Rect k = knob(style, t, f);
  G_UI_set_draw_color(1);
  G_UI_set_line_width(1);
  G_UI_bgn_line();
  if (vertical(style)) {
    const float y = style == VERTICAL_FILL ? k.y + k.h : k.y;
    G_UI_add_point(t.x + 3, y);
    G_UI_add_point(t.x + t.w - 4, y);
  } else {
    const float x = style == HORIZONTAL_FILL ? k.x + k.w : k.x;
    G_UI_add_point(x, t.y + 3);
    G_UI_add_point(x, t.y + t.h - 4);
  }
  G_UI_end_line();
}

// The value box: the value's text fitted into the box over its box style.
void draw_value_box(const TESK_VIEWNODE *n, const Rect &v, int boxtype, const char *text)
{
  gui_draw_box(boxtype, v.x, v.y, v.w, v.h, n->color1, 3, nullptr);
  const float b = n->border_width;
  const int size = gui_fit_font_size(text, v.w - 2 * b, v.h - 2 * b, n->label_style, n->label_size);
  gui_draw_text(TESK_TEXT_CENTER, v.x, v.y, v.w, v.h, n->label_color, size, n->label_style, text);
}

void draw(const TESK_FRAME *f)
{
  TESK_VIEWNODE *n = f->node;
  gui_select_pane_dataset(f->pane);
  double v = 0;
  const bool have = gui_widget_value(n, nullptr, &v) != 0;
  const Layout l = layout_of(n, f->content);
  G_UI_set_line_width(1);
  if (n->type == TESK_TYPE_TEXT && n->input) {
    const float *c = f->content;
    gui_draw_box(TESK_BOX_UP, c[0] + 20, c[1] + (c[3] - 10) / 2, 20, 10, n->color1, n->border_width,
                 nullptr);
  }
  if (l.field) {
    char text[128] = "";
    if (have) gui_value_text(n, v, text, sizeof text);
    draw_value_box(n, l.v, n->type == TESK_TYPE_TEXT ? TESK_BOX_NONE : n->boxtype, text);
  }
  if (!l.trough) return;
  g_troughs[f->instance] = l.t;
  gui_draw_box(n->boxtype, l.t.x, l.t.y, l.t.w, l.t.h, n->color1, 3, nullptr);
  double r = 0;
  const bool ref = gui_reference_value(n, &r);
  if (ref) draw_reference(n, l.t, gui_value_fraction(n, r));
  if (have) draw_knob(n, l.t, gui_value_fraction(n, v));
  if (ref && filled(style_of(n))) draw_reference(n, l.t, gui_value_fraction(n, r));
}

// The value under the pointer (pixels) on the trough.
double value_at(const TESK_VIEWNODE *n, const Rect &t, float px, float py)
{
  const int style = style_of(n);
  const bool v = vertical(style);
  const float length = (v ? t.h : t.w) - 6;
  const float d = v ? py - (t.y + 3) : px - (t.x + 3);
  double f = length <= 0 ? 0 : filled(style) ? d / length : (d - 0.04 * length) / (0.92 * length);
  f = f < 0 ? 0 : f > 1 ? 1 : f;
  double lo, hi;
  gui_range_limits(n, &lo, &hi);
  double value = lo + f * (hi - lo);
  value = value < lo ? lo : value > hi ? hi : value;
  value = gui_displayed_value(n, value);
  // Rounding to the shown decimals must not leave the range either.
  return value < lo ? lo : value > hi ? hi : value;
}

int drag(TESK_INSTANCE *instance, float x, float y)
{
  TESK_SCREEN *pane = instance->entry ? instance->entry->pane : nullptr;
  if (!pane) return 0;
  auto t = g_troughs.find(instance);
  if (t == g_troughs.end()) {
    gui_redraw_instance(instance);
    t = g_troughs.find(instance);
    if (t == g_troughs.end()) return 0;
  }
  if (gui_edit_value(instance, value_at(instance->node, t->second, gui_frac_to_pixel_x(pane, x),
                                       gui_frac_to_pixel_y(pane, y))))
    g_drag.changed = 1;
  return 0;
}

// The text widget's press: the value chosen from a menu.
int text_press(TESK_INSTANCE *instance)
{
  TESK_VIEWNODE *n = instance->node;
  const TESK_RANGE_TEMPL *r = n->range;
  const bool qualified = r && r->nqual > 0;
  if (!gui_model_loaded() || (!qualified && gui_node_var_type(n) != MS_TYPE_INTEGER)) return 0;
  if (!gui_start_edit(n, instance->entry ? instance->entry->pane : nullptr)) return 0;
  std::vector<std::string> labels;
  std::vector<double> values;
  if (qualified) {
    for (const TESK_QUALIFIER *q = r->qualifiers; q; q = q->next) {
      labels.push_back(q->label ? q->label : "");
      values.push_back(q->value);
    }
  } else {
    double lo, hi;
    gui_range_limits(n, &lo, &hi);
    for (int i = (int)lo; i <= (int)hi && labels.size() < 1000; i++) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%d", i);
      labels.push_back(buf);
      values.push_back(i);
    }
  }
  std::vector<const char *> items;
  for (const std::string &s : labels) items.push_back(s.c_str());
  const int k = gui_choose_item("Choice", items.data(), (int)items.size());
  if (k < 0 || k >= (int)values.size()) {
    gui_drop_edit(n);  // nothing chosen
    return 0;
  }
  gui_set_data_value(n, gui_node_var_type(n), GUI_TARGET_EDIT, 0, values[(size_t)k]);
  return gui_end_edit(instance, true);
}

int slider_event(TESK_INSTANCE *instance, int event, float x, float y)
{
  if (event == TESK_EV_PRESS) {
    if (!instance || !instance->node || !instance->open) return 0;
    if (instance->node->type == TESK_TYPE_TEXT) return text_press(instance);
  }
  return gui_valuator_event(instance, event, x, y, &g_drag, draw, drag);
}

}  // namespace

void gui_register_sliders(void)
{
  gui_set_type_handler(TESK_TYPE_SLIDER, slider_event);
  gui_set_type_handler(TESK_TYPE_VALUE_SLIDER, slider_event);
  gui_set_type_handler(TESK_TYPE_TEXT, slider_event);
}
