// Dials: one value as a needle, a filled sector or a ball on a 270-degree
// scale, set by dragging around the centre.
#include "render.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

enum { LINE = 1, FILLED = 2, JUGGLE = 3 };

constexpr double kDeg = M_PI / 180;

// The needle's angle in degrees for fraction f: 225 at 0, 90 at the
// middle, -45 at 1 (clockwise from lower left to lower right).
double needle_angle(double f) { return 315 + (1 - f) * 270 - 360; }

struct Face {
  float cx, cy, R, r;
};

Face face_of(const float c[4])
{
  const float s = std::min(c[2], c[3]);
  return Face{c[0] + c[2] / 2, c[1] + c[3] / 2, 0.45f * s, 0.43f * s};
}

void needle(const Face &d, double a, int color)
{
  const float hr = 0.15f * d.R, tip = 0.7f * d.r;
  for (int outline = 0; outline < 2; outline++) {
    G_UI_set_draw_color(outline ? 1 : color);
    if (outline) G_UI_bgn_closed_line();
    else G_UI_bgn_polygon();
    for (int k = 0; k <= 12; k++) {
      const double b = (a + 90 + 180.0 * k / 12) * kDeg;
      G_UI_add_point(d.cx + hr * (float)std::cos(b), d.cy + hr * (float)std::sin(b));
    }
    G_UI_add_point(d.cx + tip * (float)std::cos(a * kDeg), d.cy + tip * (float)std::sin(a * kDeg));
    if (outline) G_UI_end_closed_line();
    else G_UI_end_polygon();
  }
}

void pointer(const TESK_VIEWNODE *n, const Face &d, double f)
{
  const double a = needle_angle(f);
  G_UI_set_line_width(1);
  switch (n->subtype) {
  case FILLED: {
    G_UI_set_draw_color(n->line_color);
    G_UI_bgn_polygon();
    G_UI_add_point(d.cx, d.cy);
    const int steps = 36;
    for (int k = 0; k <= steps; k++) {
      const double b = (225 + (a - 225) * k / steps) * kDeg;
      G_UI_add_point(d.cx + d.r * (float)std::cos(b), d.cy + d.r * (float)std::sin(b));
    }
    G_UI_end_polygon();
    break;
  }
  case JUGGLE: {
    const float tip = 0.7f * d.r;
    const float x = d.cx + tip * (float)std::cos(a * kDeg), y = d.cy + tip * (float)std::sin(a * kDeg);
    G_UI_set_draw_color(n->line_color);
    G_UI_fill_circle(x, y, 0.15f * d.R);
    G_UI_set_draw_color(1);
    G_UI_draw_circle(x, y, 0.15f * d.R);
    break;
  }
  default:
    needle(d, a, n->line_color);
    break;
  }
}

void draw(const TESK_FRAME *f)
{
  TESK_VIEWNODE *n = f->node;
  const float *c = f->content;
  const Face d = face_of(c);
  if (d.R <= 0) return;
  gui_select_pane_dataset(f->pane);
  double v = 0;
  const bool have = gui_widget_value(n, nullptr, &v) != 0;

  G_UI_set_line_width(2);
  G_UI_set_draw_color(n->color2);
  G_UI_fill_circle(d.cx, d.cy, d.R);
  G_UI_set_draw_color(1);
  G_UI_draw_circle(d.cx, d.cy, d.R);

  double ref = 0;
  const bool has_ref = gui_reference_value(n, &ref);
  if (has_ref && n->subtype != FILLED) needle(d, needle_angle(gui_value_fraction(n, ref)), 1);
  const double frac = have ? gui_value_fraction(n, v) : 0;
  if (have) pointer(n, d, frac);
  if (has_ref && n->subtype == FILLED) needle(d, needle_angle(gui_value_fraction(n, ref)), 1);

  if (have) {
    double lo, hi;
    gui_range_limits(n, &lo, &hi);
    const TESK_RANGE_TEMPL *r = n->range;
    char text[64];
    gui_format_number(text, sizeof text, lo + frac * (hi - lo), r ? r->format : TESK_FORMAT_DECIMAL,
                      r ? r->ndec : 2);
    const int size = gui_fit_font_size(text, 0.5f * d.R, 0.35f * c[3], n->label_style, n->label_size);
    gui_draw_text(TESK_TEXT_CENTER, c[0], d.cy - d.R, c[2], 0.5f * d.R, n->label_color, size,
                  n->label_style, text);
  }

  // Held to what an axis draws: a tick count from a file or a record set
  // by hand must not keep the drawing going for hours.
  const int ticks = std::min(n->range ? n->range->nticks : 0, TESK_MAX_TICKS);
  if (ticks > 1) {
    G_UI_set_line_width(2);
    G_UI_set_draw_color(n->axis_color);
    for (int k = 0; k < ticks; k++) {
      const double a = (225 - 270.0 * k / (ticks - 1)) * kDeg;
      const float ca = (float)std::cos(a), sa = (float)std::sin(a);
      G_UI_bgn_line();
      G_UI_add_point(d.cx + d.r * ca, d.cy + d.r * sa);
      G_UI_add_point(d.cx + d.R * ca, d.cy + d.R * sa);
      G_UI_end_line();
    }
  }
  G_UI_set_line_width(1);
}

// The one dial drag there may be.
GUI_VALUE_DRAG g_drag = {nullptr, 0};

// The value under the pointer: its angle around the centre of the
// content box, taken as a unit square.
double value_at(const TESK_VIEWNODE *n, const float c[4], float px, float py)
{
  const double dx = c[2] > 0 ? (px - c[0]) / c[2] - 0.5 : 0;
  const double dy = c[3] > 0 ? (py - c[1]) / c[3] - 0.5 : 0;
  double angle = (dx == 0 && dy == 0) ? 90 : std::atan2(dy, dx) / kDeg;
  if (angle <= -90) angle += 360;  // the gap below the centre belongs to the low end
  const double f = angle > 225 ? 0 : angle < -45 ? 1 : (225 - angle) / 270;
  double lo, hi;
  gui_range_limits(n, &lo, &hi);
  const double v = gui_displayed_value(n, lo + f * (hi - lo));
  return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

int drag(TESK_INSTANCE *instance, float x, float y)
{
  TESK_VIEWNODE *n = instance->node;
  TESK_SCREEN *pane = instance->entry ? instance->entry->pane : nullptr;
  float c[4];
  if (!pane || !gui_node_pixel_box(n, pane, &c[0], &c[1], &c[2], &c[3])) return 0;
  gui_label_layout(&c[0], &c[1], &c[2], &c[3], n);
  if (gui_edit_value(instance, value_at(n, c, gui_frac_to_pixel_x(pane, x), gui_frac_to_pixel_y(pane, y))))
    g_drag.changed = 1;
  return 0;
}

int dial_event(TESK_INSTANCE *instance, int event, float x, float y)
{
  return gui_valuator_event(instance, event, x, y, &g_drag, draw, drag);
}

}  // namespace

void gui_register_dials(void) { gui_set_type_handler(TESK_TYPE_DIAL, dial_event); }
