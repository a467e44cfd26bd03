// Grids: a variable over two selected dimensions as a matrix of coloured
// cells with the classes of the dimensions on the axes and a colour scale
// beside them.
#include "render.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"
#include "panelkit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct GridPrivate {
  float plot[4] = {0.15f, 0.10f, 0.73f, 0.73f};
  // The qualifier style puts its legend under the cells, where the map's
  // qualifier legend stands, instead of the colour scale on the left.
  float qualifier_plot[4] = {0.15f, 0.27f, 0.73f, 0.63f};
  float scale[4] = {0.05f, 0.10f, 0.025f, 0.73f};
  int table[64];
  GridPrivate()
  {
    for (int i = 0; i < 64; i++) table[i] = TESK_RAMP_FIRST + i;
  }
};

GridPrivate *grid_private(TESK_VIEWNODE *node)
{
  if (!node->private_data) node->private_data = new GridPrivate;
  return static_cast<GridPrivate *>(node->private_data);
}

void grid_free(TESK_VIEWNODE *node)
{
  delete static_cast<GridPrivate *>(node->private_data);
  node->private_data = nullptr;
}

void grid_init(TESK_VIEWNODE *node)
{
  node->subtype = 1;
  if (gui_var_id(node->name) < 0 && node->range) gui_set_range_limits(node->range, 0.0f, 1.0f);
  grid_private(node);
}

// The content area: the pixel box inside the bevel less the label band.
bool content_box(TESK_INSTANCE *instance, float box[4])
{
  if (const TESK_FRAME *f = gui_frame_for(instance)) {
    std::copy(f->content, f->content + 4, box);
    return true;
  }
  TESK_SCREEN *pane = gui_instance_pane(instance);
  if (!pane || !gui_node_pixel_box(instance->node, pane, &box[0], &box[1], &box[2], &box[3]))
    return false;
  gui_label_layout(&box[0], &box[1], &box[2], &box[3], instance->node);
  return true;
}

bool qualifier_style(const TESK_VIEWNODE *n)
{
  return n->subtype == 2 && n->range && n->range->nqual > 0;
}

// The value axis of the colour scale over the bar.
TESK_AXIS scale_axis(const TESK_VIEWNODE *n)
{
  const TESK_RANGE_TEMPL *r = n->range;
  TESK_AXIS y = {};
  y.min = r ? r->min : 0.0f;
  y.max = r ? r->max : 1.0f;
  y.ticks = r ? r->nticks : 10;
  y.decimals = r ? r->ndec : 0;
  y.format = r ? r->format : 1;
  y.title = r ? r->unit : nullptr;
  return y;
}

bool grid_dims(const TESK_VIEWNODE *n, TESK_DIM_TEMPL **a, TESK_DIM_TEMPL **b);

// Where a grid's parts lie in its content box: the cells (as fractions of
// the box), the colour scale's bar and the size of the scale's numbers.
struct GridPlace {
  float layout[4];
  float bar[4];
  int size = 1;
};

// The scale's numbers end 5 pixels left of the bar (the tick marks) and
// need their widest width left of that. The largest size up to "Medium"
// whose widest number fits the room the layout leaves, or a tenth of the
// width, is taken (the smallest at the least); when the numbers need more
// room the bar and the cells move right, the cells keeping their shape
// (square cells stay square) under the same top edge, the bar as high as
// the cells.
GridPlace grid_place(const TESK_VIEWNODE *n, const GridPrivate *p, const float box[4])
{
  GridPlace g;
  const float X = box[0], Y = box[1], W = box[2], H = box[3];
  const bool qualified = qualifier_style(n);
  const float *layout = qualified ? p->qualifier_plot : p->plot;
  std::copy(layout, layout + 4, g.layout);
  const float bar[4] = {(float)(int)(X + p->scale[0] * W), (float)(int)(Y + p->scale[1] * H),
                        (float)(int)(p->scale[2] * W), (float)(int)(p->scale[3] * H)};
  std::copy(bar, bar + 4, g.bar);
  if (qualified || W <= 0 || H <= 0) return g;
  const TESK_AXIS y = scale_axis(n);
  TESK_TICK ticks[64];
  const int nt = gui_axis_ticks(&y, bar[1], bar[3], gui_unit_factor(y.title), ticks, 64);
  auto widest = [&](int size) {
    gui_select_label_font(n->label_style, size);
    float w = 0;
    for (int i = 0; i < nt; i++) w = std::max(w, G_UI_get_string_width(ticks[i].label));
    return w;
  };
  const float margin = n->border_width + 2 + 5;
  const float room = std::max(bar[0] - X - margin, 0.10f * W);
  const int largest = std::max(1, std::min(n->label_size, 3));
  g.size = 1;
  for (int s = largest; s > 1; s--)
    if (widest(s) <= room) {
      g.size = s;
      break;
    }
  float *l = g.layout;
  // Moves the cells' left edge right by du (box fractions), keeping their
  // shape under the same top edge; false when there is no room for it.
  auto narrow_cells = [&](float du) {
    if (du >= l[2] * 0.5f) return false;
    const float top = l[1] + l[3];
    const float scale = (l[2] - du) / l[2];
    l[0] += du;
    l[2] -= du;
    l[3] *= scale;
    l[1] = top - l[3];
    return true;
  };
  const float shift = std::ceil(X + margin + widest(g.size)) - bar[0];
  if (shift > 0 && narrow_cells(shift / W)) {
    g.bar[0] += shift;
    g.bar[1] = (float)(int)(Y + l[1] * H);
    g.bar[3] = (float)(int)(l[3] * H);
  }
  // The row labels stand right of the bar, left of their tick marks: the
  // cells move right until the widest fits between the two at the largest
  // size the axes may choose for them.
  TESK_DIM_TEMPL *A, *B;
  if (!grid_dims(n, &A, &B)) return g;
  const int b0 = gui_dim_first_selected(B), b1 = gui_dim_last_selected(B);
  gui_select_label_font(n->label_style, std::max(1, n->label_size));
  float rows = 0;
  for (int k = b0; k >= 0 && k <= b1; k++) {
    const std::string number = std::to_string(k + 1);
    const char *label = B->labels && B->labels[k] ? B->labels[k] : number.c_str();
    rows = std::max(rows, G_UI_get_string_width(label));
  }
  const float need = std::ceil(g.bar[0] + g.bar[2] + 3 + rows + 5) - (X + l[0] * W);
  if (need > 0 && narrow_cells(need / W)) {
    g.bar[1] = (float)(int)(Y + l[1] * H);
    g.bar[3] = (float)(int)(l[3] * H);
  }
  return g;
}

// The colour scale left of the cells and its value axis.
void colour_scale(TESK_VIEWNODE *n, const GridPrivate *p, const GridPlace &g)
{
  const float *bar = g.bar;
  gui_draw_box(TESK_BOX_BORDER, bar[0], bar[1], bar[2], bar[3], 1, 1.0f, nullptr);
  for (int i = 1; i <= 63; i++) {
    G_UI_set_draw_color(p->table[i - 1]);
    G_UI_fill_rect(bar[0], bar[1] + (i - 1) * bar[3] / 63.0f, bar[0] + bar[2],
                   bar[1] + i * bar[3] / 63.0f);
  }
  // The axis along the bar's left edge with its labels left of it.
  const TESK_AXIS y = scale_axis(n);
  const int size = g.size;
  TESK_TICK ticks[64];
  const int nt = gui_axis_ticks(&y, bar[1], bar[3], gui_unit_factor(y.title), ticks, 64);
  G_UI_set_draw_color(n->axis_color);
  G_UI_set_line_width(2.0f);
  G_UI_bgn_line();
  G_UI_add_point(bar[0], bar[1]);
  G_UI_add_point(bar[0], bar[1] + bar[3]);
  G_UI_end_line();
  gui_select_label_font(n->label_style, size);
  const float fh = G_UI_get_font_height();
  float last = -1e30f;
  for (int i = 0; i < nt; i++) {
    G_UI_set_draw_color(n->axis_color);
    G_UI_set_line_width(2.0f);
    G_UI_bgn_line();
    G_UI_add_point(bar[0], ticks[i].pos);
    G_UI_add_point(bar[0] - 5, ticks[i].pos);
    G_UI_end_line();
    if (n->mesh) {
      G_UI_set_line_width(1.0f);
      G_UI_bgn_line();
      G_UI_add_point(bar[0], ticks[i].pos);
      G_UI_add_point(bar[0] + bar[2], ticks[i].pos);
      G_UI_end_line();
    }
    if (ticks[i].pos < last + fh) continue;
    gui_draw_text(TESK_TEXT_LEFT, bar[0] - 5, ticks[i].pos - 0.5f, 0, 1, n->label_color,
                  size, n->label_style, ticks[i].label);
    last = ticks[i].pos;
  }
  G_UI_set_line_width(1.0f);
  n->fitted_size[0] = size;
}

// The selected dimensions A and B (in dims order), or false.
// A grid over the time domain "t" follows the display time.
bool over_time(const TESK_VIEWNODE *n)
{
  return n->ndomains > 0 && n->domains && n->domains[0] && n->domains[0]->name &&
         !std::strcmp(n->domains[0]->name, "t");
}

bool grid_dims(const TESK_VIEWNODE *n, TESK_DIM_TEMPL **a, TESK_DIM_TEMPL **b)
{
  *a = *b = nullptr;
  int found = 0;
  for (int d = 0; d < n->ndims && n->dims && n->seldims; d++) {
    if (!n->seldims[d] || !n->dims[d]) continue;
    if (found == 0) *a = n->dims[d];
    if (found == 1) *b = n->dims[d];
    found++;
  }
  return found == 2;
}

// The labels of an axis of classes numbered from 1: entry c is the label
// of class c - 1, none before the first shown.
std::vector<const char *> class_labels(const TESK_DIM_TEMPL *t, int first, int last)
{
  std::vector<const char *> out((size_t)first + 1, nullptr);
  for (int i = first; i <= last; i++) out.push_back(t->labels ? t->labels[i] : nullptr);
  return out;
}

}  // namespace

int gui_draw_grid(TESK_INSTANCE *instance, int mode)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  if (!n || !instance->open) return 0;
  TESK_DIM_TEMPL *A, *B;
  if (!grid_dims(n, &A, &B)) return 0;
  GridPrivate *p = grid_private(n);
  float box[4];
  if (!content_box(instance, box)) return 0;
  const GridPlace place = grid_place(n, p, box);
  const float *layout = place.layout;
  if (mode == 1) {
    if (qualifier_style(n))
      gui_draw_qualifier_legend(n, box);
    else
      colour_scale(n, p, place);
  }

  TESK_SCREEN *pane = gui_instance_pane(instance);
  if (!gui_model_loaded()) return 1;  // no model, no data to show
  if (pane) gui_model_slots()->MS_set_dataset(pane->scenario);
  // A grid over time shows the display time, even when its domain selects
  // a window; over another domain it shows the domain's first point.
  if (!gui_read_vn_data(n, nullptr, over_time(n) ? gui_widget_time(n) : -1.0)) return 1;
  if (!n->data.values) return 1;
  const int a0 = gui_dim_first_selected(A), a1 = gui_dim_last_selected(A);
  const int b0 = gui_dim_first_selected(B), b1 = gui_dim_last_selected(B);
  if (a0 < 0 || b0 < 0) return 1;
  const int nA = a1 - a0 + 1, nB = b1 - b0 + 1;
  float plot[4];
  gui_plot_rect(box, layout, plot);
  if (mode == 1) {
    const std::vector<const char *> la = class_labels(A, a0, a1), lb = class_labels(B, b0, b1);
    TESK_AXIS x = {(float)(a0 + 1), (float)(a1 + 1), 10, 0, 1, 1, la.data(), (int)la.size(), A->label};
    TESK_AXIS y = {(float)(b0 + 1), (float)(b1 + 1), 10, 0, 1, 1, lb.data(), (int)lb.size(), B->label};
    const float wbox[4] = {box[0] - 1, box[1] - 1, box[2], box[3]};
    gui_draw_axes(n, wbox, plot, &x, &y, 1);
  }
  const int var = gui_model_loaded() ? gui_var_id(n->name) : -1;
  const int type = var >= 0 ? gui_model_slots()->MS_get_var_type(var) : MS_TYPE_REAL;
  const double lo = n->range ? n->range->min : 0.0, hi = n->range ? n->range->max : 1.0;
  const long count = (long)n->data.nelem * std::max(1, n->data.ntime > 0 ? 1 : 0);
  for (int i = 0; i < nA; i++)
    for (int j = 0; j < nB; j++) {
      const long k = (long)i * nB + j;
      if (k >= count) continue;
      const double v = gui_element_value(n->data.values, type, k);
      int color = 1;
      if (n->subtype == 2) {
        int idx = -1, q = 0;
        for (const TESK_QUALIFIER *t = n->range ? n->range->qualifiers : nullptr; t; t = t->next, q++)
          if (t->value <= v) idx = q, color = t->color;
        if (idx < 0) color = 1;
      } else {
        double f = hi > lo ? (v - lo) / (hi - lo) * 64 + 0.5 : (v >= hi ? 63 : 0);
        const int e = !(f >= 0) ? 0 : f >= 63 ? 63 : (int)f;
        color = p->table[e];
      }
      float x0, y0, x1, y1;
      gui_plot_to_pixel(box, layout, (float)i / nA, (float)j / nB, &x0, &y0);
      gui_plot_to_pixel(box, layout, (float)(i + 1) / nA, (float)(j + 1) / nB, &x1, &y1);
      G_UI_set_draw_color(color);
      G_UI_fill_rect(x0, y0, x1 - 1, y1 - 1);
    }
  return 1;
}

void gui_grid_cells(TESK_VIEWNODE *node, const float box[4], float plot[4])
{
  gui_plot_rect(box, grid_place(node, grid_private(node), box).layout, plot);
}

namespace {

int grid_event(TESK_INSTANCE *instance, int event, float x, float y)
{
  if (!instance || !instance->node) return 0;
  TESK_VIEWNODE *n = instance->node;
  switch (event) {
  case TESK_EV_DRAW:
  case TESK_EV_DRAW2:
    if (!gui_frame_for(instance)) return gui_draw_instance(instance);
    gui_draw_grid(instance, 1);
    return 1;
  case TESK_EV_TIME:
    // Only a grid over time changes with the display time.
    if (over_time(n)) {
      if (gui_frame_for(instance))
        gui_draw_grid(instance, 2);
      else
        gui_draw_time_step(instance, gui_draw_grid, 2);
    }
    return 1;
  case TESK_EV_CONTENT:
    if (gui_frame_for(instance))
      gui_draw_grid(instance, 2);
    else
      gui_draw_time_step(instance, gui_draw_grid, 2);
    return 1;
  case TESK_EV_POPUP:
    return gui_widget_popup(instance, x, y);
  default:
    return 0;
  }
}

}  // namespace

void gui_grids_init(void)
{
  const TESK_TYPE_PROCS procs = {grid_event, grid_init, grid_free};
  gui_set_type_procs(TESK_TYPE_GRID, &procs);
}
