// Editing input data with the mouse on graphs, and the run-mode dispatch
// every pointer event of a widget goes through: the widget's handler, the
// write-back of its edited copy and the model's rerun.
//
// While a button is held only XOR feedback is drawn (the curve of the
// edited copy, drawn twice to remove it); the model sees the edit at the
// release. Values never leave the range template's limits, wherever the
// pointer goes.
#include "render.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"
#include "panelkit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The interaction state: one drag at a time in the whole viewer.
struct EditState {
  bool editing = false, changed = false;
  double anchor_x = 0, last_x = 0;
  float anchor_y = 0, last_y = 0;
  double growth = 0;
  int lo = -1, hi = -1;         // the points the last drag step wrote
  bool hidden = false;          // the feedback is off (a step before the historical value)
  std::vector<double> original; // the values at the press, one per point
  bool shown = false;           // "Show Value"
  bool moving = false;          // "Drag", "Scale X", "Scale Y"
  float sx = 0, sy = 0;
} g_edit;

int graph_mode(const TESK_VIEWNODE *n)
{
  const TESK_GRAPH_DATA *g = static_cast<const TESK_GRAPH_DATA *>(n->private_data);
  return g ? g->mode : TESK_GRAPH_SHOW_VALUE;
}

// The domain template the pointer reads: the first selected one.
TESK_DOMAIN_TEMPL *selected_domain(const TESK_VIEWNODE *n)
{
  for (int i = 0; i < n->ndomains && n->domains && n->seldoms; i++)
    if (n->seldoms[i] && n->domains[i]) return n->domains[i];
  return nullptr;
}

int selected_domains(const TESK_VIEWNODE *n)
{
  int k = 0;
  for (int i = 0; i < n->ndomains && n->seldoms; i++) k += n->seldoms[i] != 0;
  return k;
}

// A page on the widget's window for the feedback.
struct FeedbackPage {
  bool open = false;
  explicit FeedbackPage(TESK_SCREEN *pane)
  {
    TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
    if (pane && pane->display && h->make_current) h->make_current(pane->display);
    open = h->bgn_page ? h->bgn_page(0) != 0 : G_UI_bgn_page(0) != 0;
  }
  ~FeedbackPage()
  {
    if (!open) return;
    TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
    if (h->end_page)
      h->end_page();
    else
      G_UI_end_page();
  }
};

int value_type(const TESK_VIEWNODE *n)
{
  return gui_model_loaded() && n->id >= 0 ? gui_model_slots()->MS_get_var_type(n->id) : MS_TYPE_REAL;
}

// The curve of the edited copy in XOR, over the points first ... last
// (all by default): drawing it twice removes it. A drag step removes and
// redraws only the points it changes and their neighbours, so that its
// cost follows the edit, not the length of the series.
void xor_curve(TESK_VIEWNODE *n, const float plot[4], int first = 0, int last = -1)
{
  const TESK_ITEM_DATA &d = n->data;
  const TESK_DOMAIN_TEMPL *D = n->ndomains > 0 && n->domains ? n->domains[0] : nullptr;
  if (!D || !n->range || !d.edit || d.edit_ntime <= 0 || !d.edit_times) return;
  if (last < 0 || last >= d.edit_ntime) last = d.edit_ntime - 1;
  first = std::max(first, 0);
  if (first > last) return;
  TESK_SERIES s = {};
  s.stride = std::max<long>(1, d.edit_count / d.edit_ntime);
  s.n = last - first + 1;
  s.domain = d.edit_times + first;
  s.values = d.edit;
  s.offset = first * s.stride;
  s.type = value_type(n);
  s.dmin = D->min, s.dmax = D->max;
  s.vmin = n->range->min, s.vmax = n->range->max;
  const TESK_CLIP saved = gui_get_clip();
  gui_clip_inside(saved, plot[0], plot[1], plot[0] + plot[2], plot[1] + plot[3]);
  // Thin and reduced to a few points a pixel column: a drag step then
  // costs about as much for 10,000 points as for 100.
  static std::vector<float> xs, ys, ox, oy;
  xs.resize((size_t)s.n), ys.resize((size_t)s.n), ox.resize((size_t)s.n), oy.resize((size_t)s.n);
  const int np = gui_series_pixels(&s, plot, xs.data(), ys.data());
  const int m = gui_decimate_pixels(xs.data(), ys.data(), np, ox.data(), oy.data());
  G_UI_set_xor_color(2, n->color2);
  G_UI_set_draw_operation(1);
  G_UI_set_draw_color(2);
  // Width 0: the one-pixel cosmetic pen, the toolkit's fastest line.
  G_UI_set_line_width(0.0f);
  // One polyline per run between gaps: XOR covers each pixel once.
  bool open = false;
  for (int i = 0; i < m; i++) {
    if (std::isnan(oy[(size_t)i])) {
      if (open) G_UI_end_line();
      open = false;
      continue;
    }
    if (!open) G_UI_bgn_line();
    open = true;
    G_UI_add_point(ox[(size_t)i], oy[(size_t)i]);
  }
  if (open) G_UI_end_line();
  G_UI_set_line_width(1.0f);
  G_UI_set_draw_operation(0);
  gui_set_clip(saved);
}

// The pointer (fractions of the drawing area) as plot fractions.
void plot_fractions(TESK_SCREEN *pane, const float plot[4], float x, float y, float *fx, float *fy)
{
  const float px = gui_frac_to_pixel_x(pane, x), py = gui_frac_to_pixel_y(pane, y);
  *fx = plot[2] > 0 ? (px - plot[0]) / plot[2] : 0;
  *fy = plot[3] > 0 ? (py - plot[1]) / plot[3] : 0;
}

void redraw_sharing(TESK_VIEWNODE *n)
{
  gui_redraw_template_users(selected_domain(n), n->range, nullptr);
}

// ---- the value box ----

std::string g_value_text;  // what the value box showed last

void value_box(TESK_VIEWNODE *n, double x, double y, const float plot[4], bool growth)
{
  const TESK_DOMAIN_TEMPL *D = selected_domain(n);
  const TESK_RANGE_TEMPL *r = n->range;
  char xs[64], ys[64], text[192];
  gui_format_number(xs, sizeof xs, x, D ? D->format : 1, D ? D->ndec : 2);
  gui_format_number(ys, sizeof ys, y * gui_unit_factor(r ? r->unit : nullptr), r ? r->format : 1,
                    r ? r->ndec : 2);
  const char *unit = n->ndomains > 0 && n->domains && n->domains[0] && n->domains[0]->unit &&
                             *n->domains[0]->unit
                         ? n->domains[0]->unit
                         : " ";
  std::snprintf(text, sizeof text, "%s %s , %s", unit, xs, ys);
  if (growth && graph_mode(n) == TESK_GRAPH_EDIT_EXPO) {
    char rate[64];
    std::snprintf(rate, sizeof rate, " growth %4.1f %%", g_edit.growth * 100);
    const size_t len = std::strlen(text);
    std::snprintf(text + len, sizeof text - len, "%s", rate);
  }
  g_value_text = text;
  gui_select_label_font(n->label_style, n->label_size);
  const float tw = G_UI_get_string_width(text);
  float w = tw >= 0.5f * plot[2] ? tw + 20 : 0.4f * plot[2];
  w = std::min(w, plot[2]);
  const float h = G_UI_get_font_height() + 4;
  const float bx = plot[0] + 0.95f * plot[2] - w, by = plot[1] + plot[3] - 0.05f * plot[3] - h;
  G_UI_set_draw_color(n->color2);
  G_UI_fill_rect(bx, by, bx + w, by + h);
  gui_draw_text(TESK_TEXT_CENTER, bx, by, w, h, 2, n->fitted_size[0], n->label_style, text);
}

// ---- the edit modes ----

double clampd(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// Puts the points the last drag step wrote back to their values at the
// press.
void restore_original(TESK_VIEWNODE *n, int type)
{
  const long stride = std::max<long>(1, n->data.edit_count / std::max(1, n->data.edit_ntime));
  for (int i = std::max(0, g_edit.lo); i <= g_edit.hi && i < (int)g_edit.original.size(); i++)
    gui_set_data_value(n, type, GUI_TARGET_EDIT, (long)i * stride, g_edit.original[(size_t)i]);
}

int edit_modes(TESK_INSTANCE *instance, int event, float x, float y)
{
  TESK_VIEWNODE *n = instance->node;
  TESK_SCREEN *pane = gui_instance_pane(instance);
  float plot[4];
  if (!instance->open || !pane || !gui_graph_plot(instance, plot)) return 0;
  const TESK_DOMAIN_TEMPL *D = selected_domain(n);
  if (!D || !n->range) return 0;
  const int mode = graph_mode(n);
  float fx, fy;
  plot_fractions(pane, plot, x, y, &fx, &fy);
  fx = std::clamp(fx, 0.0f, 1.0f), fy = std::clamp(fy, 0.0f, 1.0f);
  const double vmin = n->range->min, vmax = n->range->max;
  const double px = D->min + fx * (D->max - D->min);
  const float py = (float)(vmin + fy * (vmax - vmin));
  const int type = value_type(n);
  if (gui_model_loaded()) gui_model_slots()->MS_set_dataset(pane->scenario);

  switch (event) {
  case TESK_EV_PRESS: {
    if (g_edit.editing) return 0;
    if (selected_domains(n) != 1) return 0;
    if (gui_node_nselected(n) >= 2) {
      TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
      if (h->show_error)
        h->show_error("Cannot handle edit multiple graphs.", "Please select one class in the",
                      "Dimension Gizmo.");
      return 0;
    }
    if (!gui_read_vn_data(n, nullptr, -1.0) || !gui_copy_vn_data(n, GUI_TARGET_EDIT)) return 0;
    const TESK_ITEM_DATA &d = n->data;
    if (!d.edit || d.edit_ntime <= 0) return 0;
    g_edit.original.clear();
    const long stride = std::max<long>(1, d.edit_count / d.edit_ntime);
    for (int i = 0; i < d.edit_ntime; i++)
      g_edit.original.push_back(gui_element_value(d.edit, type, i * stride));
    g_edit.editing = true;
    g_edit.changed = false;
    g_edit.lo = g_edit.hi = -1;
    g_edit.hidden = false;
    int i = 0;
    while (i < d.edit_ntime && d.edit_times[i] <= px) i++;
    int a = i == 0 ? 0 : i == d.edit_ntime ? d.edit_ntime - 1
                         : (px - d.edit_times[i - 1] <= d.edit_times[i] - px ? i - 1 : i);
    g_edit.anchor_x = d.edit_times[a];
    g_edit.anchor_y = (float)g_edit.original[(size_t)a];
    g_edit.last_x = g_edit.anchor_x, g_edit.last_y = g_edit.anchor_y;
    FeedbackPage page(pane);
    value_box(n, g_edit.anchor_x, g_edit.anchor_y, plot, false);
    xor_curve(n, plot);
    return 0;
  }
  case TESK_EV_DRAG: {
    if (!g_edit.editing || px == g_edit.anchor_x) return 0;
    if (!n->data.edit) return 0;
    double x0 = g_edit.anchor_x, y0 = g_edit.anchor_y, x1 = px, y1 = py;
    if (x1 < x0) std::swap(x0, x1), std::swap(y0, y1);
    // The points this step may change: the segment's, and in the modes
    // that start from the press the last step's, with a neighbour each.
    const TESK_ITEM_DATA &dd = n->data;
    const double *tb = dd.edit_times, *te = dd.edit_times + dd.edit_ntime;
    int lo = (int)(std::lower_bound(tb, te, x0) - tb), hi = (int)(std::upper_bound(tb, te, x1) - tb) - 1;
    if (mode != TESK_GRAPH_EDIT_FREE && g_edit.lo >= 0)
      lo = std::min(lo, g_edit.lo), hi = std::max(hi, g_edit.hi);
    const int span0 = lo - 1, span1 = hi + 1;
    FeedbackPage page(pane);
    if (g_edit.hidden) {
      // The feedback was taken off whole: it comes back whole below.
    } else {
      xor_curve(n, plot, span0, span1); // removes that part of the feedback
    }
    if (mode != TESK_GRAPH_EDIT_FREE) restore_original(n, type);
    g_edit.changed = true;
    if (mode == TESK_GRAPH_EDIT_EXPO) {
      y0 = y0 > 0 ? y0 : 0.01, y1 = y1 > 0 ? y1 : 0.01;
      g_edit.growth = std::exp((std::log(y1) - std::log(y0)) / (x1 - x0)) - 1;
    }
    const bool blocked = px < D->historical;
    if (blocked && !g_edit.hidden) {
      // Before the historical value nothing is written and the feedback
      // stays off until a step that writes.
      xor_curve(n, plot, 0, span0 - 1);
      xor_curve(n, plot, span1 + 1, -1);
    }
    if (!blocked) {
      const TESK_ITEM_DATA &d = n->data;
      const long stride = std::max<long>(1, d.edit_count / d.edit_ntime);
      g_edit.lo = -1, g_edit.hi = -1;
      for (int i = std::max(0, span0); i < d.edit_ntime; i++) {
        const double t = d.edit_times[i];
        if (t < x0) continue;
        if (t > x1) break;
        if (g_edit.lo < 0) g_edit.lo = i;
        g_edit.hi = i;
        double v = mode == TESK_GRAPH_EDIT_EXPO ? y0 * std::pow(1 + g_edit.growth, t - x0)
                                                : y0 + (t - x0) * (y1 - y0) / (x1 - x0);
        gui_set_data_value(n, type, GUI_TARGET_EDIT, i * stride, clampd(v, vmin, vmax));
      }
      if (mode == TESK_GRAPH_EDIT_FREE) g_edit.anchor_x = px, g_edit.anchor_y = py;
    }
    g_edit.last_x = px, g_edit.last_y = py;
    value_box(n, px, py, plot, true);
    if (blocked) {
      g_edit.hidden = true;
    } else if (g_edit.hidden) {
      xor_curve(n, plot);
      g_edit.hidden = false;
    } else {
      xor_curve(n, plot, span0, span1);
    }
    return 0;
  }
  case TESK_EV_RELEASE: {
    if (!g_edit.editing) return 0;
    g_edit.editing = false;
    {
      FeedbackPage page(pane);
      value_box(n, g_edit.last_x, g_edit.last_y, plot, true);
      if (!g_edit.hidden) xor_curve(n, plot);
      g_edit.hidden = false;
    }
    if (!g_edit.changed) {
      gui_redraw_instance(instance);
      return 0;
    }
    return 1;
  }
  default:
    return 0;
  }
}

// "Drag", "Scale X", "Scale Y": the axes move or stretch with the pointer.
int move_modes(TESK_INSTANCE *instance, int event, float x, float y)
{
  TESK_VIEWNODE *n = instance->node;
  TESK_SCREEN *pane = gui_instance_pane(instance);
  float plot[4], box[4];
  if (!instance->open || !pane || !gui_graph_plot(instance, plot)) return 0;
  TESK_DOMAIN_TEMPL *D = graph_mode(n) == TESK_GRAPH_DRAG
                             ? (n->ndomains > 0 && n->domains ? n->domains[0] : nullptr)
                             : selected_domain(n);
  if (!D || !n->range) return 0;
  const int mode = graph_mode(n);
  float fx, fy;
  plot_fractions(pane, plot, x, y, &fx, &fy);
  switch (event) {
  case TESK_EV_PRESS: {
    if (g_edit.moving) return 0;
    if (!gui_read_vn_data(n, nullptr, -1.0) || !gui_copy_vn_data(n, GUI_TARGET_EDIT)) return 0;
    g_edit.moving = true;
    FeedbackPage page(pane);
    if (gui_node_pixel_box(n, pane, &box[0], &box[1], &box[2], &box[3]))
      gui_draw_box(n->boxtype, box[0], box[1], box[2], box[3], n->color1, n->border_width, nullptr);
    G_UI_set_draw_color(n->color2);
    G_UI_fill_rect(plot[0] - 1, plot[1] - 1, plot[0] + plot[2] + 1, plot[1] + plot[3] + 1);
    xor_curve(n, plot);
    g_edit.sx = fx, g_edit.sy = fy;
    return 0;
  }
  case TESK_EV_DRAG: {
    if (!g_edit.moving) return 0;
    FeedbackPage page(pane);
    xor_curve(n, plot);
    TESK_RANGE_TEMPL *r = n->range;
    if (mode == TESK_GRAPH_DRAG) {
      const float dd = (g_edit.sx - fx) * (D->max - D->min);
      const float dv = (g_edit.sy - fy) * (r->max - r->min);
      gui_set_domain_min(D, D->min + dd);
      gui_set_domain_max(D, D->max + dd);
      gui_set_range_limits(r, r->min + dv, r->max + dv);
    } else {
      const float cx = fx == 0 ? 0.000001f : fx, cy = fy == 0 ? 0.000001f : fy;
      float kx = g_edit.sx / cx, ky = g_edit.sy / cy;
      if (kx == 0) kx = 0.01f;
      if (ky == 0) ky = 0.01f;
      if (mode == TESK_GRAPH_SCALE_X)
        gui_set_domain_max(D, D->min + (D->max - D->min) * kx);
      else
        gui_set_range_limits(r, r->min, r->min + (r->max - r->min) * ky);
    }
    xor_curve(n, plot);
    g_edit.sx = fx, g_edit.sy = fy;
    return 0;
  }
  case TESK_EV_RELEASE: {
    if (!g_edit.moving) return 0;
    {
      FeedbackPage page(pane);
      xor_curve(n, plot);
    }
    g_edit.moving = false;
    // The edit copy only carried the feedback.
    gui_drop_edit(n);
    return 1;
  }
  default:
    return 0;
  }
}

int show_value(TESK_INSTANCE *instance, int event, float x, float y)
{
  TESK_VIEWNODE *n = instance->node;
  TESK_SCREEN *pane = gui_instance_pane(instance);
  float plot[4];
  const TESK_DOMAIN_TEMPL *D = selected_domain(n);
  if (!instance->open || !pane || !D || !n->range || !gui_graph_plot(instance, plot)) return 0;
  float fx, fy;
  plot_fractions(pane, plot, x, y, &fx, &fy);
  fx = std::clamp(fx, 0.0f, 1.0f), fy = std::clamp(fy, 0.0f, 1.0f);
  const double px = D->min + fx * (D->max - D->min);
  // The curve's value at the pointer's time (its first class), not the
  // height of the pointer; the pointer's height only where there is none.
  double py = n->range->min + fy * (n->range->max - n->range->min);
  if (gui_model_loaded()) {
    gui_select_pane_dataset(pane);
    if (gui_read_vn_data(n, nullptr, px) && n->data.values && n->data.nelem > 0)
      py = gui_element_value(n->data.values, gui_node_var_type(n), 0);
  }
  if (event == TESK_EV_PRESS && g_edit.shown) return 0;
  if (event != TESK_EV_PRESS && !g_edit.shown) return 0;
  {
    FeedbackPage page(pane);
    value_box(n, px, py, plot, false);
  }
  g_edit.shown = true;
  if (event == TESK_EV_RELEASE) {
    gui_redraw_instance(instance);
    g_edit.shown = false;
  }
  return 0;
}

// ---- the readout under the pointer ----

// What the readout shows, on which display. The label is drawn on the
// window only, so copying the off-screen picture back removes it.
struct Readout {
  TESK_DISPLAY *display = nullptr;
  std::string text;
};
Readout g_readout;

bool buffered()
{
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  return h->double_buffer ? h->double_buffer() != 0 : true;
}

void readout_erase()
{
  if (!g_readout.display) return;
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  if (h->make_current) h->make_current(g_readout.display);
  G_UI_copy_backup();
  g_readout.display = nullptr;
  g_readout.text.clear();
}

// The time under the pointer and the curve (element) whose value at that
// time lies nearest the pointer's height, with that value.
bool nearest_curve(TESK_INSTANCE *instance, float x, float y, double *t, double *v)
{
  TESK_VIEWNODE *n = instance->node;
  TESK_SCREEN *pane = gui_instance_pane(instance);
  float plot[4];
  const TESK_DOMAIN_TEMPL *D = selected_domain(n);
  if (!instance->open || !pane || !D || !n->range || !gui_graph_plot(instance, plot)) return false;
  float fx, fy;
  plot_fractions(pane, plot, x, y, &fx, &fy);
  if (fx < 0 || fx > 1 || fy < 0 || fy > 1 || !gui_model_loaded()) return false;
  *t = D->min + fx * (D->max - D->min);
  gui_select_pane_dataset(pane);
  if (!gui_read_vn_data(n, nullptr, *t) || !n->data.values || n->data.nelem <= 0) return false;
  const double lo = n->range->min, span = n->range->max - n->range->min;
  const double at = lo + fy * span;
  const int type = gui_node_var_type(n);
  double best = 0, dist = -1;
  for (long e = 0; e < n->data.nelem; e++) {
    const double value = gui_element_value(n->data.values, type, e);
    if (!std::isfinite(value)) continue;
    const double d = std::fabs(value - at);
    if (dist < 0 || d < dist) best = value, dist = d;
  }
  if (dist < 0) return false;
  *v = best;
  return true;
}

}  // namespace

int gui_graph_hover(TESK_INSTANCE *instance, float x, float y)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  double t = 0, v = 0;
  TESK_SCREEN *pane = instance ? gui_instance_pane(instance) : nullptr;
  if (!n || n->type != TESK_TYPE_GRAPH || !pane || !pane->display || !buffered() ||
      !nearest_curve(instance, x, y, &t, &v)) {
    readout_erase();
    return 0;
  }
  const TESK_DOMAIN_TEMPL *D = selected_domain(n);
  const TESK_RANGE_TEMPL *r = n->range;
  char ts[64], vs[64], text[160];
  gui_format_number(ts, sizeof ts, t, D->format, D->ndec);
  gui_format_number(vs, sizeof vs, v * gui_unit_factor(r->unit), r->format, r->ndec);
  const char *unit = D->unit && *D->unit ? D->unit : "t";
  std::snprintf(text, sizeof text, "%s %s , %s", unit, ts, vs);
  readout_erase();
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  if (h->make_current) h->make_current(pane->display);
  // A page on the window alone: the off-screen picture keeps the widgets.
  G_UI_disable_double_buffer();
  if (G_UI_bgn_page(0)) {
    const float W = G_UI_get_image_width(), H = G_UI_get_image_height();
    G_UI_set_viewport(0, 0, W - 1, H - 1);
    gui_select_label_font(n->label_style, n->label_size);
    const float w = G_UI_get_string_width(text) + 8, fh = G_UI_get_font_height() + 4;
    const float px = gui_frac_to_pixel_x(pane, x), py = gui_frac_to_pixel_y(pane, y);
    // Beside the pointer, up and to the right, turned over at the edges.
    float bx = px + 12, by = py + 8;
    if (bx + w > W - 1) bx = px - 12 - w;
    if (by + fh > H - 1) by = py - 8 - fh;
    bx = std::max(0.0f, bx), by = std::max(0.0f, by);
    G_UI_set_draw_color(n->color2);
    G_UI_fill_rect(bx, by, bx + w, by + fh);
    G_UI_set_draw_color(1);
    G_UI_draw_rect(bx, by, bx + w, by + fh);
    gui_draw_text(TESK_TEXT_CENTER, bx, by, w, fh, 2, n->fitted_size[0], n->label_style, text);
    G_UI_end_page();
  }
  G_UI_enable_double_buffer();
  g_readout.display = pane->display;
  g_readout.text = text;
  return 1;
}

void gui_graph_hover_end(void)
{
  readout_erase();
}

const char *gui_graph_readout(void)
{
  return g_readout.text.c_str();
}

const char *gui_last_value_box(void)
{
  return g_value_text.c_str();
}

int gui_graph_mouse(TESK_INSTANCE *instance, int event, float x, float y)
{
  if (!instance || !instance->node) return 0;
  TESK_VIEWNODE *n = instance->node;
  switch (graph_mode(n)) {
  case TESK_GRAPH_EDIT_FREE:
  case TESK_GRAPH_EDIT_LINE:
  case TESK_GRAPH_EDIT_EXPO:
    if (!gui_input_allowed(n) && !g_edit.editing) return show_value(instance, event, x, y);
    if (edit_modes(instance, event, x, y)) {
      gui_redraw_item(n);
      return 1;
    }
    return 0;
  case TESK_GRAPH_DRAG:
  case TESK_GRAPH_SCALE_X:
  case TESK_GRAPH_SCALE_Y:
    if (move_modes(instance, event, x, y)) redraw_sharing(n);
    return 0;
  default:
    return show_value(instance, event, x, y);
  }
}

int gui_widget_pointer(TESK_INSTANCE *instance, float x, float y, int event)
{
  if (!instance || !instance->node) return 0;
  TESK_VIEWNODE *n = instance->node;
  if (n->type == TESK_TYPE_CONTAINER || n->type == TESK_TYPE_GRID) return 0;
  if (!instance->open || n->item_class == TESK_CLASS_CONTAINER) return 0;
  TESK_SCREEN *pane = gui_instance_pane(instance);
  const int r = gui_send_event(instance, event, x, y);
  // A graph edit leaves its copy for the dispatch to write back into the
  // dataset of the pane's scenario; charts and valuators write theirs
  // themselves and have none left.
  if (r == 1 && n->data.edit && gui_model_loaded()) {
    if (pane) gui_model_slots()->MS_set_dataset(pane->scenario);
    if (gui_write_back(n, nullptr)) gui_redraw_item(n);
  }
  return r == 1 ? 1 : 0;
}
