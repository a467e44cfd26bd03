// Plot areas and the axes every plotting widget shares: background or
// risk bands, axis lines, ticks, grid lines, tick labels and titles.
#include "render.h"

#include "panelkit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

const float gui_layout_graph[4] = {0.15f, 0.10f, 0.73f, 0.73f};
const float gui_layout_graph_wide[4] = {0.20f, 0.05f, 0.75f, 0.90f};
const float gui_layout_map[4] = {0.01f, 0.17f, 0.98f, 0.73f};

void gui_plot_rect(const float box[4], const float layout[4], float plot[4])
{
  plot[0] = box[0] + layout[0] * box[2];
  plot[1] = box[1] + layout[1] * box[3];
  plot[2] = layout[2] * box[2];
  plot[3] = layout[3] * box[3];
}

void gui_plot_to_pixel(const float box[4], const float layout[4], float u, float v, float *px,
                       float *py)
{
  float p[4];
  gui_plot_rect(box, layout, p);
  if (px) *px = p[0] + u * p[2];
  if (py) *py = p[1] + v * p[3];
}

void gui_pixel_to_plot(const float box[4], const float layout[4], float px, float py, float *u,
                       float *v)
{
  float p[4];
  gui_plot_rect(box, layout, p);
  float fu = p[2] > 0 ? (px - p[0]) / p[2] : 0.0f;
  float fv = p[3] > 0 ? (py - p[1]) / p[3] : 0.0f;
  if (u) *u = std::clamp(fu, 0.0f, 1.0f);
  if (v) *v = std::clamp(fv, 0.0f, 1.0f);
}

namespace {

// Tick labels keep this far from the end of their tick (5 long), so that
// no pixel of a label touches the tick, on the screen or in a print.
constexpr float kTickGap = 2.0f;

// No axis draws more ticks than this, whatever its range and step.
constexpr int kMaxTicks = TESK_MAX_TICKS;

// The ticks of one axis: pixel positions along it and values (slot
// numbers on a categorical axis), worked out once per drawing.
struct TickList {
  std::vector<float> pos;
  std::vector<double> value;
};

// The fraction of the range (a0, a1) at v; 0 for an empty range.
float fraction(double v, double a0, double a1)
{
  return a1 != a0 ? (float)((v - a0) / (a1 - a0)) : 0.0f;
}

int slot_count(const TESK_AXIS *a);

TickList tick_list(const TESK_AXIS *a, float edge, float extent)
{
  TickList t;
  if (a->categorical) {
    int slots = slot_count(a);
    for (int j = 0; j <= slots; j++) {
      t.pos.push_back(edge + extent * j / slots);
      t.value.push_back(j);
    }
    return t;
  }
  double lo = a->min, hi = a->max;
  if (lo > hi) std::swap(lo, hi);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return t;
  if (hi == lo) {  // one tick, at the single value, on the axis start
    t.pos.push_back(edge);
    t.value.push_back(lo);
    return t;
  }
  const double step = gui_nice_step(hi - lo, a->ticks);
  const double first = gui_first_tick(lo, step);
  // Float limits land a little off their decimal value.
  const double last = hi + 1e-4 * step;
  for (int k = 0; k < kMaxTicks; k++) {
    double v = gui_tick_value(first, step, k);
    if (v > last) break;
    t.pos.push_back(edge + fraction(v, a->min, a->max) * extent);
    t.value.push_back(v);
  }
  return t;
}

int slot_count(const TESK_AXIS *a)
{
  long n = std::lround(std::floor(a->max) - std::ceil(a->min)) + 1;
  if (a->max < a->min) n = 1;
  return (int)std::clamp(n, 1L, (long)kMaxTicks);
}

const char *class_label(const TESK_AXIS *a, int slot)
{
  long c = std::lround(std::ceil(a->min)) + slot;
  if (!a->labels || c < 0 || c >= a->nlabels) return nullptr;
  return a->labels[c];
}

// The longest (in characters) class label of a categorical axis.
const char *longest_class_label(const TESK_AXIS *a)
{
  const char *best = "";
  int slots = slot_count(a);
  for (int j = 0; j < slots; j++)
    if (const char *l = class_label(a, j))
      if (std::strlen(l) > std::strlen(best)) best = l;
  return best;
}

void line(float x0, float y0, float x1, float y1)
{
  G_UI_bgn_line();
  G_UI_add_point(x0, y0);
  G_UI_add_point(x1, y1);
  G_UI_end_line();
}

// Runs fn(position, value, index) for every tick of a list.
template <class Fn>
void each_tick(const TickList &t, Fn fn)
{
  for (size_t k = 0; k < t.pos.size(); k++) fn(t.pos[k], t.value[k], (int)k);
}

// The decimals the tick labels of a numeric axis are written with: the
// axis's own, or as many more as its step needs for no two ticks to read
// alike (steps of 0.5 under a template of 0 decimals show "0.5", not a
// second "0"). The ticks ascend, so equal labels would be neighbours.
int tick_decimals(const TESK_AXIS *axis, const TickList &t, double factor)
{
  constexpr int kMostDecimals = 15;
  int dec = std::max(0, axis->decimals);
  if (axis->categorical) return dec;
  char a[64], b[64];
  for (; dec < kMostDecimals; dec++) {
    bool alike = false;
    for (size_t k = 1; k < t.value.size() && !alike; k++) {
      gui_format_number(a, sizeof a, t.value[k - 1] * factor, axis->format, dec);
      gui_format_number(b, sizeof b, t.value[k] * factor, axis->format, dec);
      alike = std::strcmp(a, b) == 0;
    }
    if (!alike) break;
  }
  return dec;
}

}  // namespace

int gui_axis_ticks(const TESK_AXIS *axis, float edge, float extent, float factor,
                   TESK_TICK *ticks, int max)
{
  int n = 0;
  if (!axis || !ticks) return 0;
  const TickList list = tick_list(axis, edge, extent);
  const int dec = tick_decimals(axis, list, factor);
  each_tick(list, [&](float pos, double v, int k) {
    if (n >= max) return;
    TESK_TICK &t = ticks[n++];
    t.pos = pos;
    t.value = v;
    (void)k;
    t.label[0] = 0;
    if (!axis->categorical)
      gui_format_number(t.label, sizeof t.label, v * factor, axis->format, dec);
  });
  return n;
}

namespace {

int ramp_step(double num, double den)
{
  if (!(den > 0)) return 0;
  double k = 31.0 * num / den;
  return k < 0 ? 0 : k > 31 ? 31 : (int)k;
}

}  // namespace

void gui_draw_risk_area(int kind, float tx, float ty, const float plot[4], const TESK_AXIS *x,
                        const TESK_AXIS *y)
{
  if (kind != 2 && kind != 3) return;
  const bool along_x = kind == 2;
  const TESK_AXIS *a = along_x ? x : y;
  const double T = along_x ? tx : ty;
  const double lo = a->min, hi = a->max;
  const float edge0 = along_x ? plot[0] : plot[1];
  const float extent = along_x ? plot[2] : plot[3];
  auto e = [&](double v) { return edge0 + std::clamp(fraction(v, lo, hi), 0.0f, 1.0f) * extent; };
  auto band = [&](float from, float to, int color) {
    G_UI_set_draw_color(color);
    if (along_x)
      G_UI_fill_rect(from, plot[1], to, plot[1] + plot[3]);
    else
      G_UI_fill_rect(plot[0], from, plot[0] + plot[2], to);
  };
  // The ticks of the value axis; the bands change colour at each.
  std::vector<double> ticks;
  if (hi > lo && std::isfinite(lo) && std::isfinite(hi)) {
    const double step = gui_nice_step(hi - lo, a->ticks);
    const double first = gui_first_tick(lo, step);
    for (int k = 0; k < kMaxTicks; k++) {
      double v = gui_tick_value(first, step, k);
      if (v >= hi) break;
      ticks.push_back(v);
    }
  }
  size_t i = 0;
  int k = 0, color = 0;
  float prev = edge0;
  // Blue to green up to the threshold, green to red above it.
  for (; i < ticks.size() && ticks[i] < T; i++) {
    band(prev, e(ticks[i]), TESK_RAMP_FIRST + k);
    k = ramp_step(ticks[i] - lo, T - lo);
    prev = e(ticks[i]);
  }
  band(prev, e(T), TESK_RAMP_FIRST + 32);
  prev = e(T);
  k = 0;
  for (; i < ticks.size(); i++) {
    if (ticks[i] <= T) continue;
    band(prev, e(ticks[i]), TESK_RAMP_FIRST + 32 + k);
    k = ramp_step(ticks[i] - T, hi - T);
    prev = e(ticks[i]);
  }
  color = TESK_RAMP_FIRST + TESK_RAMP_SIZE - 1;
  band(prev, edge0 + extent, color);
}

void gui_draw_axes_look(TESK_AXES_LOOK *look, const float box[4], const float plot[4],
                        const TESK_AXIS *x, const TESK_AXIS *y, int mode)
{
  const float X = box[0], Y = box[1], W = box[2], H = box[3];
  const float px = plot[0], py = plot[1], pw = plot[2], ph = plot[3];
  const float zx = px + std::clamp(fraction(0.0, x->min, x->max), 0.0f, 1.0f) * pw;
  const float zy = py + std::clamp(fraction(0.0, y->min, y->max), 0.0f, 1.0f) * ph;

  if (mode != 0) {
    if (look->risk == 2 || look->risk == 3) {
      gui_draw_risk_area(look->risk, look->risk_x, look->risk_y, plot, x, y);
    } else {
      G_UI_set_draw_color(look->back_color);
      G_UI_fill_rect(px - 1, py - 1, px + pw + 1, py + ph + 1);
    }
  }

  // Axis lines and ticks, then the grid in thin lines.
  G_UI_set_draw_color(look->axis_color);
  G_UI_set_line_width(2.0f);
  line(px, zy - 1, px + pw, zy - 1);
  line(zx, py, zx, py + ph);
  const TickList xt = tick_list(x, px, pw), yt = tick_list(y, py, ph);
  each_tick(xt, [&](float tx, double, int) { line(tx, zy, tx, zy - 5); });
  each_tick(yt, [&](float ty, double, int) { line(zx, ty, zx - 5, ty); });
  G_UI_set_line_width(1.0f);
  if (look->mesh) {
    each_tick(xt, [&](float tx, double, int) { line(tx, py, tx, py + ph); });
    each_tick(yt, [&](float ty, double, int) { line(px, ty, px + pw, ty); });
  }
  if (mode == 2) return;

  // The two label sizes, kept for the legend and the value box.
  const int style = look->label_style, largest = look->label_size;
  const float yfactor = gui_unit_factor(y->title);
  char lo_text[64], hi_text[64], text[64];
  int title_size = std::min(
      gui_fit_font_size(x->title, X + W - px - pw, py - Y, style, largest),
      gui_fit_font_size(y->title, W, Y + H - py - ph, style, largest));
  // The y tick labels as they will be drawn: the longest of them, not only
  // those of the limits ("1400.00" above a maximum of 1385.2), is fitted.
  int ydec = tick_decimals(y, yt, yfactor);
  std::vector<std::string> ylabels;
  auto label_y_ticks = [&] {
    ylabels.clear();
    each_tick(yt, [&](float, double v, int) {
      gui_format_number(text, sizeof text, v * yfactor, y->format, ydec);
      ylabels.push_back(text);
    });
  };
  const char *ylong;
  if (y->categorical) {
    ylong = longest_class_label(y);
  } else {
    gui_format_number(lo_text, sizeof lo_text, y->min * yfactor, y->format, ydec);
    gui_format_number(hi_text, sizeof hi_text, y->max * yfactor, y->format, ydec);
    ylong = std::strlen(hi_text) > std::strlen(lo_text) ? hi_text : lo_text;
    label_y_ticks();
    for (const std::string &l : ylabels)
      if (l.size() > std::strlen(ylong)) ylong = l.c_str();
  }
  const float yroom = px - X - look->bw - 5 - kTickGap;
  const int xslots = x->categorical ? slot_count(x) : 1;
  const float slot_w = pw / xslots;
  const float xband = py - Y - look->bw - 5 - kTickGap;
  // Class labels take the size at which the longest fits its slot; where
  // that is below the second size (many narrow slots) they keep a
  // readable size and only every k-th is written.
  int xsize = gui_fit_font_size("1", pw, xband, style, largest);
  if (x->categorical)
    xsize = std::max(gui_fit_font_size(longest_class_label(x), slot_w, xband, style, largest),
                     std::min(2, gui_fit_font_size(longest_class_label(x), pw, xband, style,
                                                   largest)));
  int tick_size = std::min(gui_fit_font_size(ylong, yroom, H, style, largest), xsize);
  look->tick_size = tick_size;
  look->title_size = title_size;
  const int color = mode == 1 ? look->label_color : look->axis_color;

  // X tick labels hang under their ticks; numeric ones give way to the
  // previous label.
  gui_select_label_font(style, tick_size);
  if (x->categorical) {
    // Every k-th slot, k the fewest slots the widest label and a gap need;
    // a label wider than the whole axis is cut to it.
    float widest = 0;
    for (int j = 0; j < xslots; j++)
      if (const char *l = class_label(x, j)) widest = std::max(widest, (float)G_UI_get_string_width(l));
    const float gap = G_UI_get_string_width(" ");
    const int every = widest <= slot_w ? 1 : std::max(1, (int)std::ceil((widest + gap) / slot_w));
    for (int j = 0; j < xslots; j += every) {
      const char *l = class_label(x, j);
      if (!l || !*l) continue;
      std::string shown = l;
      while (shown.size() > 1 && G_UI_get_string_width(shown.c_str()) > pw) shown.pop_back();
      gui_draw_text(TESK_TEXT_BELOW, px + slot_w * (j + 0.5f) - 0.5f, py - 5 - kTickGap, 1, 0, color,
                    tick_size, style, shown.c_str());
    }
  } else {
    const int xdec = tick_decimals(x, xt, 1.0);
    gui_format_number(text, sizeof text, x->max, x->format, xdec);
    const float room = G_UI_get_string_width(text);
    bool any = false;
    float last = 0;
    each_tick(xt, [&](float tx, double v, int) {
      if (any && tx < last + room) return;
      gui_format_number(text, sizeof text, v, x->format, xdec);
      gui_draw_text(TESK_TEXT_BELOW, tx - 0.5f, py - 5 - kTickGap, 1, 0, color, tick_size, style, text);
      any = true;
      last = tx;
    });
  }

  // The y title hangs from above the plot; tick labels that would reach
  // into it are left out.
  const int titles = std::min(tick_size, title_size);
  const float ytitle_base = py + ph + 0.07f * ph / 0.73f - 1;
  float ytitle_bottom = Y + H;
  if (y->title && *y->title) {
    gui_select_label_font(style, titles);
    ytitle_bottom = ytitle_base - G_UI_get_font_height();
  }

  // Y tick labels end left of the axis, one font height apart at least.
  gui_select_label_font(style, tick_size);
  const float f = G_UI_get_font_height();
  // Labels too wide for the margin even at the fitted size drop decimals
  // first; what is still too wide starts at the margin's left edge and
  // runs into the plot rather than losing its leading digits.
  float yright = px - 5 - kTickGap;
  if (!y->categorical) {
    auto widest = [&] {
      float w = 0;
      for (const std::string &l : ylabels) w = std::max(w, (float)G_UI_get_string_width(l.c_str()));
      return w;
    };
    // Never so far that two ticks read alike.
    while (ydec > 0 && widest() > yroom) {
      ydec--;
      label_y_ticks();
      if (std::adjacent_find(ylabels.begin(), ylabels.end()) != ylabels.end()) {
        ydec++;
        label_y_ticks();
        break;
      }
    }
    // Whole thousands or millions still too wide ("140000" in a narrow
    // graph) are written short, "140k", when every tick is a whole number
    // of them: the same values, nothing rounded away.
    static const struct { double scale; const char *suffix; } kShort[] = {{1e3, "k"}, {1e6, "M"}};
    for (const auto &sh : kShort) {
      if (ydec > 0 || y->format == TESK_FORMAT_EXPONENTIAL || widest() <= yroom) break;
      bool whole = true;
      each_tick(yt, [&](float, double v, int) {
        const double q = v * yfactor / sh.scale;
        if (std::fabs(q - std::round(q)) > 1e-9 * std::max(1.0, std::fabs(q))) whole = false;
      });
      if (!whole) break;
      std::vector<std::string> shorter;
      each_tick(yt, [&](float, double v, int) {
        const double q = std::round(v * yfactor / sh.scale);
        gui_format_number(text, sizeof text, q, y->format, 0);
        shorter.push_back(q == 0 ? std::string(text) : text + std::string(sh.suffix));
      });
      ylabels.swap(shorter);
    }
    yright = std::max(yright, X + look->bw + 1 + widest());
  }
  bool any = false;
  float last = 0;
  if (y->categorical) {
    const int slots = slot_count(y);
    const float slot_h = ph / slots;
    // Every k-th slot, k the fewest slots a line and a quarter of one need.
    const int every = f <= slot_h ? 1 : std::max(1, (int)std::ceil(1.25f * f / slot_h));
    for (int j = 0; j < slots; j += every) {
      const char *l = class_label(y, j);
      const float ty = py + slot_h * (j + 0.5f);
      if (!l || !*l || (any && ty < last + f) || ty - 0.5f + f / 2 > ytitle_bottom) continue;
      gui_draw_text(TESK_TEXT_LEFT, px - 5, ty - 0.5f, 0, 1, color, tick_size, style, l);
      any = true;
      last = ty;
    }
  } else {
    each_tick(yt, [&](float ty, double, int k) {
      if ((any && ty < last + f) || ty - 0.5f + f / 2 > ytitle_bottom) return;
      gui_draw_text(TESK_TEXT_LEFT, yright, ty - 0.5f, 0, 1, color, tick_size, style,
                    ylabels[(size_t)k].c_str());
      any = true;
      last = ty;
    });
  }

  // The x title sits on the axis line right of the plot, above the tick
  // labels that hang below the line; one too wide for the room left of the
  // box's inner edge moves left over the plot's end. Over a categorical
  // axis the last bar fills that end and would hide the title's first
  // letters: there it stands above the plot's right end instead, ending at
  // the box's inner edge, when it clears the y title.
  gui_select_label_font(style, titles);
  const float ytitle_end =
      y->title && *y->title ? px + G_UI_get_string_width(y->title) : px - 1;
  if (x->title && *x->title) {
    const float tw = G_UI_get_string_width(x->title), th = G_UI_get_font_height();
    const float inner = X + W - look->bw - 1, above = ytitle_base - (py + ph);
    const int high = gui_fit_font_size(x->title, inner - ytitle_end - 4, above, style, titles);
    gui_select_label_font(style, high);
    const float hw = G_UI_get_string_width(x->title), hh = G_UI_get_font_height();
    if (x->categorical && tw > inner - (px + pw + 2) && hw <= inner - ytitle_end - 4 &&
        hh <= above) {
      gui_draw_text(TESK_TEXT_RIGHT, inner - hw, ytitle_base - hh, 0, hh, color, high, style,
                    x->title);
    } else {
      const float tx = std::max(px, std::min(px + pw + 2, inner - tw));
      gui_draw_text(TESK_TEXT_RIGHT, tx, py + 2, 0, th, color, titles, style, x->title);
    }
  }
  gui_draw_text(TESK_TEXT_BELOW, px, ytitle_base, 0, 0, color, titles, style, y->title);
}

void gui_draw_axes(TESK_VIEWNODE *node, const float box[4], const float plot[4],
                   const TESK_AXIS *x, const TESK_AXIS *y, int mode)
{
  if (!node || !x || !y) return;
  TESK_AXES_LOOK look = {};
  look.axis_color = node->axis_color;
  look.label_color = node->label_color;
  look.back_color = node->color2;
  look.label_size = node->label_size;
  look.label_style = node->label_style;
  look.bw = node->border_width;
  look.mesh = node->mesh;
  look.risk = node->risk;
  look.risk_x = node->risk_x;
  look.risk_y = node->risk_y;
  look.tick_size = node->fitted_size[0];
  look.title_size = node->fitted_size[1];
  gui_draw_axes_look(&look, box, plot, x, y, mode);
  node->fitted_size[0] = look.tick_size;
  node->fitted_size[1] = look.title_size;
}
