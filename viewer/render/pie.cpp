// Pie charts: the shares of the selected classes of one dimension as
// sectors of a disc, each labelled with its percentage.
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What a pie keeps: its plot layouts and the colour table of its style.
struct Pie {
  float layout[4];
  float side_layout[4];
  int colors[64];
  int ncolors;
  int style; // the style the table was built for (0: none yet)
};

// The colour table of a style, rebuilt when the style changed. Style 3
// maps values through the range's qualifiers and keeps its table.
void build_colors(Pie &p, int style)
{
  if (p.style == style) return;
  p.style = style;
  auto run = [&p](int n, int first, int step) {
    p.ncolors = n;
    for (int i = 0; i < n; i++) p.colors[i] = first + step * i;
  };
  switch (style) {
  case 1: run(64, 64, 1); break;
  case 2: run(64, 127, -1); break;
  case 4: run(20, 83, -1); break;
  case 5: run(20, 84, 1); break;
  case 6: run(20, 108, 1); break;
  default: break;
  }
}

void init_pie(TESK_VIEWNODE *n)
{
  Pie *p = static_cast<Pie *>(tesk_malloc(sizeof(Pie)));
  if (!p) return;
  *p = Pie{{0.15f, 0.10f, 0.73f, 0.73f}, {0, 0.10f, 0.15f, 0.73f}, {}, 0, 0};
  n->private_data = p;
}

void free_pie(TESK_VIEWNODE *n)
{
  std::free(n->private_data);
  n->private_data = nullptr;
}

// Angles in degrees to radians, with the factor the labels are placed by.
constexpr double kRad = 0.01747737222222222;

// The text of a class in the legend: its label, else its number.
std::string class_text(const TESK_DIM_TEMPL *t, int c)
{
  if (t->type != TESK_DIM_ORDINAL && t->labels && t->labels[c] && *t->labels[c]) return t->labels[c];
  return std::to_string(c + 1);
}

// The pie's legend: a swatch of every sector's colour and its class, in a
// column beside the disc (below it in a widget taller than wide), at the
// largest size up to the label size, and no larger than the sector labels,
// that fits its share of the content. Fills the legend's box (x, y, w, h
// in pixels; w 0: no legend).
struct Legend {
  float box[4] = {0, 0, 0, 0};
  int size = 0;
  bool below = false;
};

Legend place_legend(const TESK_VIEWNODE *n, const TESK_DIM_TEMPL *t, const float content[4], int largest)
{
  Legend l;
  l.below = content[3] > 1.2f * content[2];
  const float room_w = l.below ? content[2] : 0.4f * content[2];
  const float room_h = l.below ? 0.35f * content[3] : 0.9f * content[3];
  int rows = 0;
  float widest = 0;
  int size = std::min(n->label_size >= 1 && n->label_size <= 6 ? n->label_size : 6, std::max(1, largest));
  for (; size >= 1; --size) {
    gui_select_label_font(n->label_style, size);
    rows = 0;
    widest = 0;
    if (t->label && *t->label) rows++, widest = G_UI_get_string_width(t->label);
    for (int c = 0; c < t->size; c++)
      if (t->selection[c]) rows++, widest = std::max(widest, 14 + G_UI_get_string_width(class_text(t, c).c_str()));
    if (rows * G_UI_get_font_height() <= room_h && widest + 6 <= room_w) break;
  }
  if (size < 1 || rows == 0) return l;
  l.size = size;
  const float h = rows * G_UI_get_font_height();
  if (l.below) {
    l.box[0] = content[0] + (content[2] - widest) / 2, l.box[1] = content[1] + 2;
    l.box[2] = widest + 6, l.box[3] = h;
  } else {
    l.box[0] = content[0] + content[2] - widest - 6, l.box[1] = content[1] + (content[3] - h) / 2;
    l.box[2] = widest + 6, l.box[3] = h;
  }
  return l;
}

void draw_pie_legend(const TESK_VIEWNODE *n, const TESK_DIM_TEMPL *t, const Legend &l)
{
  gui_select_label_font(n->label_style, l.size);
  const float f = G_UI_get_font_height();
  const float x = l.box[0];
  float y = l.box[1] + l.box[3] - f;
  if (t->label && *t->label) {
    gui_draw_text(TESK_TEXT_RIGHT, x, y, 0, f, n->label_color, l.size, n->label_style, t->label);
    y -= f;
  }
  for (int c = 0; c < t->size && y >= l.box[1] - 1; c++) {
    if (!t->selection[c]) continue;
    G_UI_set_draw_color(t->line_colors[c]);
    G_UI_fill_rect(x + 1, y + 1, x + 10, y + f - 2);
    G_UI_set_draw_color(1);
    G_UI_draw_rect(x + 1, y + 1, x + 10, y + f - 2);
    gui_draw_text(TESK_TEXT_RIGHT, x + 14, y, 0, f, n->label_color, l.size, n->label_style,
                  class_text(t, c).c_str());
    y -= f;
  }
}

void draw(const TESK_FRAME *f, bool legend)
{
  TESK_VIEWNODE *n = f->node;
  const int dim = gui_display_dimension(n);
  if (dim < 0) return;
  static const float kLayout[4] = {0.15f, 0.10f, 0.73f, 0.73f};
  Pie *p = static_cast<Pie *>(n->private_data);
  if (p) build_colors(*p, n->subtype);
  // With a legend the disc takes the content beside or above it.
  const Legend l = legend && gui_legends_on() ? place_legend(n, n->dims[dim], f->content, 3) : Legend{};
  float content[4] = {f->content[0], f->content[1], f->content[2], f->content[3]};
  if (l.box[2] > 0 && l.below) content[1] += l.box[3] + 2, content[3] -= l.box[3] + 2;
  else if (l.box[2] > 0) content[2] -= l.box[2];
  float plot[4];
  gui_plot_rect(content, p ? p->layout : kLayout, plot);

  const TESK_CLIP saved = gui_get_clip();
  gui_clip_inside(saved, plot[0], plot[1], plot[0] + plot[2], plot[1] + plot[3]);
  const float ax = plot[0] + 1, ay = plot[1] + 1, aw = plot[2] - 2, ah = plot[3] - 2;
  const float cx = ax + aw / 2, cy = ay + ah / 2;
  const float d = std::min(aw, ah), g = 0.075f * d / 2, r = d / 2 - g;

  const TESK_DIM_TEMPL *t = n->dims[dim];
  gui_select_pane_dataset(f->pane);
  std::vector<int> classes;
  std::vector<double> shares;
  double total = 0, largest = 0;
  std::vector<int> index((size_t)n->ndims, -1);
  for (int c = 0; c < t->size; c++) {
    if (!t->selection[c]) continue;
    index[(size_t)dim] = c;
    double v;
    if (!gui_widget_value(n, index.data(), &v) || !std::isfinite(v)) continue;
    classes.push_back(c);
    shares.push_back(std::fabs(v));
    total += std::fabs(v);
    largest = std::max(largest, std::fabs(v));
  }
  gui_select_pane_dataset(f->pane);

  const int decimals = n->range ? std::clamp(n->range->ndec, 0, 9) : 0;
  char format[16], text[64];
  std::snprintf(format, sizeof format, "%%1.%1df%%%%", decimals);
  std::snprintf(text, sizeof text, format, total > 0 ? largest * 100 / total : 100.0);
  const int size = gui_fit_font_size(text, aw - 2 * r - g, ah - 2 * r - g, n->label_style,
                                     n->label_size);
  // The legend's rows are no larger than the percentages.
  n->fitted_size[0] = n->fitted_size[1] = size;
  G_UI_set_draw_color(n->color2);
  G_UI_fill_rect(ax, ay, ax + aw - 1, ay + ah - 1);
  if (total > 0 && r > 0) {
    double angle = 0;
    for (size_t i = 0; i < classes.size(); i++) {
      const double sweep = shares[i] * 360 / total;
      G_UI_set_line_width(1);
      for (int outline = 0; outline < 2; outline++) {
        G_UI_set_draw_color(outline ? 1 : t->line_colors[classes[i]]);
        if (outline) G_UI_bgn_closed_line();
        else G_UI_bgn_polygon();
        G_UI_add_point(cx, cy);
        for (int k = 0; k < 25; k++) {
          const double a = (angle + sweep * k / 24) * M_PI / 180;
          G_UI_add_point(cx + r * (float)std::cos(a), cy + r * (float)std::sin(a));
        }
        if (outline) G_UI_end_closed_line();
        else G_UI_end_polygon();
      }
      // The labels stand outside the disc and may reach past the plot:
      // they are clipped by the widget only.
      gui_set_clip(saved);
      const double mid = angle + sweep / 2;
      std::snprintf(text, sizeof text, format, shares[i] * 100 / total);
      const bool right_side = mid <= 90 || mid >= 270;
      float lx = cx + (r + 1) * (float)std::cos(mid * kRad);
      const float ly = cy + (r + 1) * (float)std::sin(mid * kRad);
      // A label that would reach past the widget slides back over the disc.
      gui_select_label_font(n->label_style, size);
      const float tw = G_UI_get_string_width(text);
      const float left = content[0], right = content[0] + content[2];
      lx = right_side ? std::max(left, std::min(lx, right - tw)) : std::min(right, std::max(lx, left + tw));
      gui_draw_text(right_side ? TESK_TEXT_RIGHT : TESK_TEXT_LEFT, lx, ly, 0, 0, n->label_color,
                    size, n->label_style, text);
      angle += sweep;
      gui_clip_inside(saved, plot[0], plot[1], plot[0] + plot[2], plot[1] + plot[3]);
    }
  }
  gui_set_clip(saved);
  // Last, so that a legend that had to move into the plot's corner is not
  // painted over by the plot's back colour.
  if (l.box[2] > 0) draw_pie_legend(n, t, l);
}

int pie_event(TESK_INSTANCE *instance, int event, float x, float y)
{
  // A pie is not edited with the pointer.
  static const GUI_WIDGET_PROCS procs = {[](const TESK_FRAME *f) { draw(f, true); }, nullptr,
                                         nullptr, nullptr};
  return gui_widget_event(instance, event, x, y, &procs);
}

}  // namespace

void gui_register_pie_charts(void)
{
  TESK_TYPE_PROCS procs = {pie_event, init_pie, free_pie};
  gui_set_type_procs(TESK_TYPE_PIE_CHART, &procs);
}
