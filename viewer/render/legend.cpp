// The class legend right of a plot: per dimension a heading and the
// selected classes, with colour swatches where several may be selected.
#include "render.h"

#include "panelkit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool g_legends = true;

struct Row {
  std::string text;
  int dim;      // index of the dimension
  int color;    // swatch colour, -1 for a heading or no swatch
  bool heading;
};

bool listed(const TESK_VIEWNODE *n, int d, int leave_out)
{
  if (d == leave_out || !n->dims[d]) return false;
  // A scenario dimension shows in the legend only while the scenarios are
  // drawn as separate curves.
  if (n->dims[d]->scenario) return n->seldims && n->seldims[d];
  return true;
}

}  // namespace

void gui_set_legends(int on)
{
  g_legends = on != 0;
}

int gui_legends_on(void)
{
  return g_legends ? 1 : 0;
}

void gui_draw_legend(TESK_VIEWNODE *node, int leave_out, const float box[4],
                     const float plot[4])
{
  if (!g_legends || !node || node->ndims <= 0 || !node->dims) return;
  const float px = plot[0], py = plot[1], pw = plot[2], ph = plot[3];
  std::vector<Row> rows;
  for (int d = 0; d < node->ndims; d++) {
    if (!listed(node, d, leave_out)) continue;
    const TESK_DIM_TEMPL *t = node->dims[d];
    if (t->label && *t->label) rows.push_back(Row{t->label, d, -1, true});
    for (int c = 0; c < t->size; c++) {
      if (!t->selection || !t->selection[c]) continue;
      std::string text;
      if (t->type == TESK_DIM_ORDINAL || !t->labels || !t->labels[c]) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", c + 1);
        text = number;
      } else {
        text = t->labels[c];
      }
      rows.push_back(Row{text, d, t->some && t->line_colors ? t->line_colors[c] : -1, false});
    }
  }
  if (rows.empty()) return;
  // The strip right of the plot up to the box's inner edge, whatever
  // layout put the plot there. A heading starts at its left, a class text
  // 14 pixels in, after its swatch.
  const float right = box[0] + box[2] - node->border_width - 3;
  const float lw = right - (px + pw) - 1;
  // A strip narrower than a swatch and a short text shows no legend.
  if (lw < 19) return;
  auto need = [&](const Row &row) {
    return (row.heading ? 1.0f : 14.0f) + G_UI_get_string_width(row.text.c_str());
  };
  auto widest = [&](int s) {
    gui_select_label_font(node->label_style, s);
    float w = 0;
    for (const Row &row : rows) w = std::max(w, need(row));
    return w;
  };
  int size = std::min(node->label_size >= 1 && node->label_size <= 6 ? node->label_size : 6,
                      node->fitted_size[0] >= 1 ? node->fitted_size[0] : 6);
  gui_select_label_font(node->label_style, size);
  while (size > 1 && (widest(size) > lw || rows.size() * G_UI_get_font_height() > ph)) {
    size--;
    gui_select_label_font(node->label_style, size);
  }
  const float width = widest(size);
  const float f = G_UI_get_font_height();
  // Texts that do not fit beside the plot even at the smallest size move
  // left into the plot's top corner, over a patch of its back colour, so
  // that none is cut at the widget's edge.
  float x = px + pw;
  if (x + width > right) {
    x = std::max(px, right - width - 1);
    const float shown = std::min((float)rows.size() * f, ph);
    G_UI_set_draw_color(node->color2);
    G_UI_fill_rect(x, py + ph - shown, right, py + ph);
  }
  int ended = -1;  // a dimension whose rows ran out of room
  int r = 0;
  for (const Row &row : rows) {
    if (row.dim == ended) continue;
    const float bottom = py + ph - (r + 1) * f;
    if (bottom < py) {
      ended = row.dim;
      continue;
    }
    if (row.heading) {
      gui_draw_text(TESK_TEXT_RIGHT, x + 1, bottom, 0, f, node->label_color, size,
                    node->label_style, row.text.c_str());
    } else {
      if (row.color >= 0) {
        G_UI_set_draw_color(row.color);
        G_UI_fill_rect(x + 1, bottom + 1, x + 10, bottom + f - 2);
      }
      gui_draw_text(TESK_TEXT_RIGHT, x + 14, bottom, 0, f, node->label_color, size,
                    node->label_style, row.text.c_str());
    }
    r++;
  }
}
