// Bar charts: one bar per selected class of the bar dimension for every
// combination of the other dimensions' classes, side by side or stacked,
// on a categorical x axis and the range's value axis.
#include "render.h"

#include "item_data.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

enum { SIDE_BY_SIDE = 1, STACKED = 2 };

struct Chart {
  TESK_VIEWNODE *node;
  int bar;                 // the bar dimension
  std::vector<int> classes; // its selected classes, increasing
  int q;                   // bars per class
  float plot[4];
  double vmin, vmax;
  bool hatch;
  std::vector<float> top;  // stacked tops per class slot, in plot fractions
  double highest;          // largest stacked top in value units
};

// The colours of a bar at a combination: the bar dimension's colour of its
// class alone, or one colour from every other dimension that may show
// several classes.
std::vector<int> bar_colors(const TESK_VIEWNODE *n, int bar, const int *index, int cls)
{
  std::vector<int> colors;
  for (int d = 0; d < n->ndims; d++) {
    const TESK_DIM_TEMPL *t = n->dims[d];
    if (d == bar || !t || !t->some || index[d] < 0 || index[d] >= t->size) continue;
    colors.push_back(t->line_colors[index[d]]);
  }
  if (colors.empty()) {
    const TESK_DIM_TEMPL *t = n->dims[bar];
    colors.push_back(cls >= 0 && cls < t->size ? t->line_colors[cls] : 2);
  }
  return colors;
}

// A bar in rows of 3 pixels of cells cycling through the colours.
void draw_hatched(float x, float y0, float w, float y1, const std::vector<int> &colors)
{
  const int nc = (int)colors.size();
  const float right = x + w;
  int row = 0;
  for (float y = y0; y < y1; y += 3, row++) {
    const float yt = std::min(y + 3, y1);
    const int first = (row / 2) % nc;
    float cx = x;
    int c = first;
    if (row % 2 == 1) {
      G_UI_set_draw_color(colors[(size_t)first]);
      G_UI_fill_rect(cx, y, std::min(cx + 3, right) - 1, yt - 1);
      cx += 3;
    }
    for (c = (first + 1) % nc; cx < right; cx += 6, c = (c + 1) % nc) {
      G_UI_set_draw_color(colors[(size_t)c]);
      G_UI_fill_rect(cx, y, std::min(cx + 6, right) - 1, yt - 1);
    }
  }
  G_UI_set_draw_color(1);
  G_UI_set_line_width(3);
  G_UI_draw_rect(x, y0, right - 1, y1 - 1);
  G_UI_set_line_width(1);
}

struct Visit {
  Chart *chart;
  int mode;
};

void draw_combination(const int *index, int k, void *context)
{
  const Visit &v = *static_cast<Visit *>(context);
  Chart &c = *v.chart;
  TESK_VIEWNODE *n = c.node;
  const int nb = (int)c.classes.size();
  const float px = c.plot[0], py = c.plot[1], pw = c.plot[2], ph = c.plot[3];
  const double span = c.vmax - c.vmin;
  const float base = c.vmin <= 0 ? (float)((0 - c.vmin) / span) : 0.0f;
  std::vector<int> idx(index, index + n->ndims);
  for (int j = 0; j < nb; j++) {
    idx[(size_t)c.bar] = c.classes[(size_t)j];
    double value;
    if (!gui_widget_value(n, idx.data(), &value)) continue;
    const float height = (float)((value - std::max(c.vmin, 0.0)) / span);
    float x, w, from;
    if (n->subtype == STACKED) {
      x = px + j * pw / nb, w = pw / nb;
      from = c.top[(size_t)j];
      c.top[(size_t)j] = from + height;
      c.highest = std::max(c.highest, (double)(c.top[(size_t)j] - base) * span);
    } else {
      w = pw / (nb * c.q);
      x = px + j * pw / nb + (c.q - k) * w;
      from = base;
      c.highest = std::max(c.highest, value);
    }
    float y0 = py + from * ph, y1 = py + (from + height) * ph;
    if (y1 < y0) std::swap(y0, y1);
    if (y1 - y0 < 1) continue;
    if (v.mode == 0) {
      G_UI_set_draw_color(1);
      G_UI_set_line_width(1);
      G_UI_draw_rect(x, y0, x + w - 1, y1 - 1);
      continue;
    }
    const std::vector<int> colors = bar_colors(n, c.bar, idx.data(), c.classes[(size_t)j]);
    if (c.hatch && colors.size() >= 2)
      draw_hatched(x, y0, w, y1, colors);
    else
      gui_draw_box(TESK_BOX_BORDER, x, y0, w, y1 - y0, colors[(size_t)j % colors.size()], 1, nullptr);
  }
}

// Draws the chart in the frame's content: mode 1 everything, 2 without
// labels and legend, 0 the bars as outlines only.
void draw(const TESK_FRAME *f, int mode)
{
  TESK_VIEWNODE *n = f->node;
  Chart c{};
  c.node = n;
  c.bar = gui_display_dimension(n);
  if (c.bar < 0) return;
  const TESK_DIM_TEMPL *t = n->dims[c.bar];
  for (int i = 0; i < t->size; i++)
    if (t->selection[i]) c.classes.push_back(i);
  if (c.classes.empty()) return;
  gui_plot_rect(f->content, gui_layout_graph, c.plot);
  gui_range_limits(n, &c.vmin, &c.vmax);

  std::vector<std::string> labels;
  for (int cls : c.classes) {
    char buf[32];
    if (t->type == TESK_DIM_ORDINAL || !t->labels || !t->labels[cls]) {
      std::snprintf(buf, sizeof buf, "%d", cls + 1);
      labels.push_back(buf);
    } else {
      labels.push_back(t->labels[cls]);
    }
  }
  std::vector<const char *> label_ptrs;
  for (const std::string &s : labels) label_ptrs.push_back(s.c_str());
  const TESK_RANGE_TEMPL *r = n->range;
  const int nb = (int)c.classes.size();
  TESK_AXIS xa = {0, (float)(nb - 1), nb, 0, TESK_FORMAT_DECIMAL, 1, label_ptrs.data(), nb, t->label};
  TESK_AXIS ya = {(float)c.vmin, (float)c.vmax, r ? r->nticks : 10, r ? r->ndec : 2,
                  r ? r->format : TESK_FORMAT_DECIMAL, 0, nullptr, 0, r ? r->unit : nullptr};
  if (mode != 0) gui_draw_axes(n, f->content, c.plot, &xa, &ya, mode == 1 ? 1 : 2);
  if (c.vmax == c.vmin) return;

  gui_select_pane_dataset(f->pane);
  c.q = std::max(1, gui_for_each_combination(n, c.bar, nullptr, nullptr));
  c.hatch = n->ndims >= 3;
  c.top.assign((size_t)nb, c.vmin <= 0 ? (float)((0 - c.vmin) / (c.vmax - c.vmin)) : 0.0f);
  const TESK_CLIP saved = gui_get_clip();
  gui_clip_inside(saved, c.plot[0], c.plot[1], c.plot[0] + c.plot[2], c.plot[1] + c.plot[3]);
  Visit v{&c, mode};
  gui_for_each_combination(n, c.bar, draw_combination, &v);
  gui_set_clip(saved);
  gui_select_pane_dataset(f->pane);
  n->data_min = 0;
  n->data_max = (float)std::max(0.0001, c.highest);
  if (mode == 1) gui_draw_legend(n, c.bar, f->content, c.plot);
}

// ---- editing the bars with the pointer ----

// The bar chart being edited (one edit at a time).
TESK_INSTANCE *g_editing = nullptr;

void say(const char *line1, const char *line2)
{
  const TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  if (h->show_error) h->show_error(line1, line2, nullptr);
}

// Whether the chart may be edited: an input shown here, at most one
// dimension with several classes to choose, and a bar dimension.
bool editable(const TESK_VIEWNODE *n)
{
  if (!gui_input_allowed(n) || gui_display_dimension(n) < 0) return false;
  int some = 0;
  for (int d = 0; d < n->ndims; d++) some += n->dims[d] && n->dims[d]->some;
  return some <= 1;
}

// The pointer as fractions of the chart's plot.
bool plot_fractions(TESK_INSTANCE *instance, float x, float y, float *fx, float *fy)
{
  TESK_SCREEN *pane = instance->entry ? instance->entry->pane : nullptr;
  float c[4], plot[4];
  if (!pane || !gui_node_pixel_box(instance->node, pane, &c[0], &c[1], &c[2], &c[3])) return false;
  gui_label_layout(&c[0], &c[1], &c[2], &c[3], instance->node);
  gui_plot_rect(c, gui_layout_graph, plot);
  if (plot[2] <= 0 || plot[3] <= 0) return false;
  *fx = (gui_frac_to_pixel_x(pane, x) - plot[0]) / plot[2];
  *fy = (gui_frac_to_pixel_y(pane, y) - plot[1]) / plot[3];
  return true;
}

// The element of bar k, counting the bar dimension's selected classes
// upwards and, inside each, the other dimensions' combinations with the
// first dimension outermost: one index per dimension.
std::vector<int> bar_element(const TESK_VIEWNODE *n, int bar, int k)
{
  std::vector<std::vector<int>> classes((size_t)n->ndims);
  for (int d = 0; d < n->ndims; d++) {
    const TESK_DIM_TEMPL *t = n->dims[d];
    if (t->scenario && !t->some) {
      classes[(size_t)d].push_back(-1);
      continue;
    }
    for (int c = 0; c < t->size; c++)
      if (t->selection[c]) classes[(size_t)d].push_back(c);
  }
  std::vector<int> order{bar};
  for (int d = 0; d < n->ndims; d++)
    if (d != bar) order.push_back(d);
  std::vector<int> index((size_t)n->ndims, -1);
  // k as digits of the class counts, the first dimension in the order most
  // significant.
  for (int i = (int)order.size() - 1; i >= 0; i--) {
    const std::vector<int> &cs = classes[(size_t)order[(size_t)i]];
    if (cs.empty()) return {};
    index[(size_t)order[(size_t)i]] = cs[(size_t)(k % (int)cs.size())];
    k /= (int)cs.size();
  }
  return index;
}

int edit_press(TESK_INSTANCE *instance, float x, float y)
{
  TESK_VIEWNODE *n = instance->node;
  if (g_editing || !instance->open || !editable(n)) return 0;
  float fx, fy;
  if (!plot_fractions(instance, x, y, &fx, &fy) || fx < 0 || fx > 1 || fy < 0 || fy > 1) return 0;
  if (n->subtype == STACKED) {
    say("Can not handle editing stacked charts.", nullptr);
    return 0;
  }
  const TESK_DIM_TEMPL *last = n->dims[n->ndims - 1];
  if (last && last->scenario && last->some) {
    say("Can not edit multiple scenarios.", "Please select one scenario.");
    return 0;
  }
  g_editing = instance;
  return 0;
}

// A drag step: the value under the pointer goes into the bar's element of
// the model at once, and the chart shows it.
int edit_drag(TESK_INSTANCE *instance, float x, float y)
{
  TESK_VIEWNODE *n = instance->node;
  float fx, fy;
  if (g_editing != instance || !plot_fractions(instance, x, y, &fx, &fy)) return 0;
  fx = std::clamp(fx, 0.0f, 1.0f), fy = std::clamp(fy, 0.0f, 1.0f);
  const int bars = gui_node_nselected(n);
  if (bars <= 0) return 0;
  const int k = std::clamp((int)(bars * fx), 0, bars - 1);
  double lo, hi;
  gui_range_limits(n, &lo, &hi);
  const double v = std::clamp(gui_displayed_value(n, lo + fy * (hi - lo)), std::min(lo, hi),
                              std::max(lo, hi));
  const std::vector<int> index = bar_element(n, gui_display_dimension(n), k);
  if (index.empty()) return 0;
  gui_select_pane_dataset(instance->entry ? instance->entry->pane : nullptr);
  if (!gui_read_vn_data(n, index.data(), gui_widget_time(n)) || !gui_copy_vn_data(n, GUI_TARGET_EDIT))
    return 0;
  gui_set_data_value(n, gui_node_var_type(n), GUI_TARGET_EDIT, 0, v);
  if (gui_write_back(n, index.data())) gui_redraw_instance(instance);
  return 0;
}

int edit_release(TESK_INSTANCE *instance)
{
  if (g_editing != instance) return 0;
  g_editing = nullptr;
  gui_redraw_item(instance->node);
  return 1;
}

int bar_event(TESK_INSTANCE *instance, int event, float x, float y)
{
  static const GUI_WIDGET_PROCS procs = {
      [](const TESK_FRAME *f) { draw(f, 1); },
      [](TESK_INSTANCE *i, float px, float py) { return i && i->node ? edit_press(i, px, py) : 0; },
      [](TESK_INSTANCE *i, float px, float py) { return i && i->node ? edit_drag(i, px, py) : 0; },
      [](TESK_INSTANCE *i) { return i && i->node ? edit_release(i) : 0; }};
  return gui_widget_event(instance, event, x, y, &procs);
}

// A new bar chart shows its first dimension along x when none is chosen.
void init_bar_chart(TESK_VIEWNODE *n)
{
  if (n->ndims <= 0 || !n->seldims) return;
  for (int d = 0; d < n->ndims; d++)
    if (n->seldims[d]) return;
  n->seldims[0] = 1;
}

}  // namespace

void gui_register_bar_charts(void)
{
  TESK_TYPE_PROCS procs = {bar_event, init_bar_chart, nullptr};
  gui_set_type_procs(TESK_TYPE_BAR_CHART, &procs);
}
