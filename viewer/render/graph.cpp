// Graphs: a domain variable against its domain, one curve per selected
// class combination and per compared scenario, the reference curve, the
// play-time marker and the class legend.
#include "render.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"
#include "panelkit.h"
#include "osport.h"
#include "scenarios.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws a graph widget and turns its curves into table text. The registered event handler sends
// draw events to draw_graph and pointer events to the mouse code. draw_curves fills one Drawing
// and passes it through the enumeration of class combinations; each visit reads one curve into the
// node's data block and draws it before the next read. The table export runs the same enumeration
// but copies the points into columns. Both paths bring the scenario dimension up to date first and
// hold a DatasetScope while they read, so that the model's current dataset is put back afterwards.
void graph_init(TESK_VIEWNODE *node)
{
  TESK_GRAPH_DATA *g = (TESK_GRAPH_DATA *)tesk_malloc(sizeof *g);
  if (!g) return;
  const float area[4] = {0.15f, 0.1f, 0.75f, 0.8f};
  std::memcpy(g->area, area, sizeof area);
  g->mode = node->input ? TESK_GRAPH_EDIT_FREE : TESK_GRAPH_SHOW_VALUE;
  g->wide = 0;
  node->private_data = g;
}

void graph_free(TESK_VIEWNODE *node)
{
  std::free(node->private_data);
  node->private_data = nullptr;
}

// Only the last dimension can count as the scenario dimension; a scenario template at an earlier
// position is treated as a plain class dimension.
bool is_scenario_dim(const TESK_VIEWNODE *n, int d)
{
  return d == n->ndims - 1 && n->dims && n->dims[d] && n->dims[d]->scenario;
}

// What one drawing of a graph works with.
struct Drawing {
  TESK_VIEWNODE *node;
  TESK_SCREEN *pane;
  float plot[4];
  const TESK_DOMAIN_TEMPL *domain;
  const TESK_RANGE_TEMPL *range;
  int type;        // storage type of the variable
  bool expanded;   // the scenario dimension is drawn one curve per scenario
  // visit_combination overwrites this before each curve, and curve_colors reads it to find the
  // classes being drawn.
  std::vector<int> index;  // one class (or scenario) per dimension, -1 none
  // Empty until the first filled curve sizes it; from then on it carries the top edge of the stack
  // from one curve to the next.
  std::vector<float> baseline;  // Filled style: stacked fractions per point
  float highest = 0;            // Filled style: the largest raised fraction
};

// The colours of the curve of the current combination.
std::vector<int> curve_colors(const Drawing &g)
{
  const TESK_VIEWNODE *n = g.node;
  std::vector<int> colors;
  auto class_color = [&](int d) {
    const TESK_DIM_TEMPL *t = n->dims[d];
    const int c = g.index[(size_t)d];
    // Colour 2 stands in when the template has no colour table or the index lies outside it, as
    // with -1 for no class.
    return t->line_colors && c >= 0 && c < t->size ? t->line_colors[c] : 2;
  };
  if (n->ndims <= 0) {
    colors.push_back(n->line_color);
  } else if (n->ndims == 1) {
    // A scenario dimension that is not expanded gives a single curve, so it takes the node's own
    // colour and not that of a scenario.
    if (is_scenario_dim(n, 0) && !g.expanded)
      colors.push_back(n->line_color);
    else
      colors.push_back(class_color(0));
  } else {
    for (int d = 0; d < n->ndims; d++) {
      // Only dimensions that can show several elements add a colour. With two such dimensions a
      // curve gets two colours, one for each of its classes.
      const bool several = is_scenario_dim(n, d) ? g.expanded : n->dims[d]->some != 0;
      if (several && g.index[(size_t)d] >= 0) colors.push_back(class_color(d));
    }
    if (colors.empty()) colors.push_back(2);
  }
  return colors;
}

// Stacks one curve on those drawn before it. The outline runs backwards along the old baseline and
// forwards along the raised one, which then serves the next curve. The order of the calls
// therefore decides the order of the stack: the first curve drawn lies at the bottom.
void draw_filled(Drawing &g, const TESK_SERIES &s, int color)
{
  const float *plot = g.plot;
  const double span = s.vmax - s.vmin;
  // The stack starts at the height of the value zero, as a fraction of the plot. A range of -10 to
  // 30 gives 10 / 40 = 0.25; a value of 20 then raises that point by 0.5 to 0.75.
  if (g.baseline.empty()) g.baseline.assign((size_t)s.n, (float)((0 - s.vmin) / span));
  // Curves may differ in length between scenarios. Points are stacked by index, so a longer curve
  // is cut to the length of the first.
  const int n = std::min(s.n, (int)g.baseline.size());
  std::vector<float> xs((size_t)n);
  for (int i = 0; i < n; i++)
    xs[(size_t)i] = (float)(plot[0] + (s.domain[i] - s.dmin) / (s.dmax - s.dmin) * plot[2]);
  G_UI_set_draw_color(color);
  G_UI_set_fill_gray(-1);
  G_UI_bgn_polygon();
  for (int i = n - 1; i >= 0; i--) G_UI_add_point(xs[(size_t)i], plot[1] + g.baseline[(size_t)i] * plot[3]);
  for (int i = 0; i < n; i++) {
    double v = gui_element_value(s.values, s.type, s.offset + i * s.stride);
    // A gap counts as zero: the layer has no thickness there and the sums above it stay finite.
    if (!std::isfinite(v)) v = 0;
    g.baseline[(size_t)i] += (float)(v / span);
    g.highest = std::max(g.highest, g.baseline[(size_t)i]);
    G_UI_add_point(xs[(size_t)i], plot[1] + g.baseline[(size_t)i] * plot[3]);
  }
  G_UI_end_polygon();
}

// Fetches the current combination and draws it as one curve.
void draw_combination(Drawing &g)
{
  TESK_VIEWNODE *n = g.node;
  // A node without dimensions has no indices to pass, hence the null pointer.
  if (!gui_read_vn_data(n, n->ndims > 0 ? g.index.data() : nullptr, -1.0)) return;
  if (!n->data.values || n->data.ntime <= 0 || !n->data.times) return;
  TESK_SERIES s = {};
  s.n = n->data.ntime;
  s.domain = n->data.times;
  s.values = n->data.values;
  s.type = g.type;
  s.offset = 0;
  // The elements of one time step lie side by side, so the curve steps over all of them and takes
  // the first of each. With nelem 3 it reads positions 0, 3, 6.
  s.stride = n->data.nelem > 0 ? n->data.nelem : 1;
  s.dmin = g.domain->min, s.dmax = g.domain->max;
  s.vmin = g.range->min, s.vmax = g.range->max;
  const std::vector<int> colors = curve_colors(g);
  if (n->subtype == TESK_GRAPH_FILLED)
    draw_filled(g, s, colors[0]);
  else
    gui_draw_series(&s, g.plot, n->subtype, colors.data(), (int)colors.size(), 1);
}

// One combination of classes (and scenarios) from the enumeration.
void visit_combination(const int *indices, int, void *context)
{
  Drawing &g = *static_cast<Drawing *>(context);
  // The indices are copied into the Drawing because curve_colors needs them after the fetch.
  for (size_t d = 0; d < g.index.size(); d++) g.index[d] = indices[d];
  draw_combination(g);
}

// The screen's dataset is the model's current one while the curves of the
// screen's scenario are fetched; the dataset current before is restored.
struct DatasetScope {
  // -1 means no model was loaded at construction; then neither set nor the destructor touches the
  // dataset.
  int before = -1;
  explicit DatasetScope(const TESK_SCREEN *pane)
  {
    if (!gui_model_loaded()) return;
    before = gui_model_slots()->MS_get_dataset();
    set(pane);
  }
  void set(const TESK_SCREEN *pane)
  {
    // Without a pane the current dataset stays in place.
    if (before >= 0 && pane) gui_model_slots()->MS_set_dataset(pane->scenario);
  }
  ~DatasetScope()
  {
    if (before >= 0) gui_model_slots()->MS_set_dataset(before);
  }
};

void draw_reference(const Drawing &g)
{
  const TESK_VIEWNODE *n = g.node;
  if (!n->ref_values || !n->ref_times || n->ref_count <= 0) return;
  TESK_SERIES s = {};
  s.n = n->ref_count;
  s.domain = n->ref_times;
  s.values = n->ref_values;
  // The reference values are read with the variable's own storage type, one value per time, so
  // they must be stored that way.
  s.type = g.type;
  s.stride = 1;
  s.dmin = g.domain->min, s.dmax = g.domain->max;
  s.vmin = g.range->min, s.vmax = g.range->max;
  const int black = 1;
  // A filled reference would cover the stacked areas, so it becomes a plain line.
  const int style = n->subtype == TESK_GRAPH_FILLED ? TESK_GRAPH_LINE : n->subtype;
  gui_draw_series(&s, g.plot, style, &black, 1, 1);
}

bool time_domain(const TESK_DOMAIN_TEMPL *d)
{
  // A domain counts as time if it is the shared time template or is named exactly "t".
  return d && (d == gui_time_domain_templ() || (d->name && !std::strcmp(d->name, "t")));
}

void draw_marker(const TESK_VIEWNODE *n, const float plot[4])
{
  const TESK_DOMAIN_TEMPL *d = n->ndomains > 0 && n->domains ? n->domains[0] : nullptr;
  // Written as a negated comparison so that NaN limits are rejected along with an empty domain;
  // the division below needs a positive width.
  if (!time_domain(d) || !(d->max > d->min)) return;
  const double t = gui_play_time();
  if (t < d->min || t > d->max) return;
  // With a domain of 0 to 200, time 50 and a plot starting at 100 with width 400, the marker
  // stands at 100 + 0.25 * 400 = 200.
  const float x = (float)(plot[0] + (t - d->min) / (d->max - d->min) * plot[2]);
  G_UI_set_line_width(1.0f);
  G_UI_set_draw_color(1);
  G_UI_bgn_line();
  G_UI_add_point(x, plot[1]);
  G_UI_add_point(x, plot[1] + plot[3]);
  G_UI_end_line();
}

// Draws the curves (and the reference) inside the plot, clipped to it.
void draw_curves(TESK_VIEWNODE *n, TESK_SCREEN *pane, const float plot[4])
{
  const TESK_DOMAIN_TEMPL *d = n->ndomains > 0 && n->domains ? n->domains[0] : nullptr;
  // The curve code divides by both spans, so an empty or reversed domain or range draws nothing.
  if (!d || !n->range || !(d->max > d->min) || !(n->range->max > n->range->min)) return;
  if (!gui_model_loaded() || n->id < 0) return;
  Drawing g = {};
  g.node = n;
  g.pane = pane;
  std::memcpy(g.plot, plot, sizeof g.plot);
  g.domain = d;
  g.range = n->range;
  g.type = gui_model_slots()->MS_get_var_type(n->id);
  // This must come before the expanded test, the selection count and the enumeration, since it can
  // change the dimension's size and selection.
  if (n->ndims > 0 && n->dims[n->ndims - 1] && n->dims[n->ndims - 1]->scenario)
    gui_sync_scenario_dim(n->dims[n->ndims - 1], pane ? pane->scenario : 0);
  g.expanded = gui_scenario_expanded(n) != 0;
  g.index.assign((size_t)std::max(n->ndims, 1), -1);

  const TESK_CLIP saved = gui_get_clip();
  gui_clip_inside(saved, plot[0], plot[1], plot[0] + plot[2], plot[1] + plot[3]);
  DatasetScope dataset(pane);
  const bool single = gui_node_nselected(n) <= 1 || n->ndims == 0;
  const bool filled = n->subtype == TESK_GRAPH_FILLED;
  // The reference goes under a single curve and is left out when several are shown. In the filled
  // style it is drawn after the areas, which would otherwise hide it.
  if (single && !filled) draw_reference(g);
  // The last dimension outermost, each from its highest selected class
  // down, so that the first classes are drawn last and lie on top.
  if (n->ndims <= 0)
    draw_combination(g);
  else
    gui_for_each_combination(n, -1, visit_combination, &g);
  if (filled) {
    const float span = n->range->max - n->range->min;
    n->data_min = 0;
    // The stack's height is turned back from a plot fraction into a value: a range of 0 to 40 and
    // a highest fraction of 0.5 give 20. The small floor keeps data_max above data_min when
    // nothing was raised.
    n->data_max = span * std::max(1e-5f, g.highest);
    draw_reference(g);
  }
  gui_set_clip(saved);
}

void graph_plot_of(const float box[4], float plot[4])
{
  gui_plot_rect(box, gui_layout_graph, plot);
}

// The full drawing of an open graph inside the frame.
void draw_graph(const TESK_FRAME *f)
{
  TESK_VIEWNODE *n = f->node;
  if (n->ndomains <= 0 || !n->domains || !n->domains[0]) return;
  float plot[4];
  graph_plot_of(f->box, plot);
  const TESK_DOMAIN_TEMPL *d = n->domains[0];
  TESK_AXIS x = {};
  x.min = d->min, x.max = d->max, x.ticks = d->nticks, x.decimals = d->ndec;
  x.format = d->format, x.title = d->unit;
  TESK_AXIS y = {};
  if (n->range) {
    const TESK_RANGE_TEMPL *r = n->range;
    y.min = r->min, y.max = r->max, y.ticks = r->nticks, y.decimals = r->ndec;
    y.format = r->format, y.title = r->unit;
  } else {
    // Without a range template the graph still gets axes from 0 to 1, but draw_curves returns at
    // once and the plot stays empty.
    y.min = 0, y.max = 1, y.ticks = 10, y.decimals = 1, y.format = TESK_FORMAT_DECIMAL;
  }
  gui_draw_axes(n, f->box, plot, &x, &y, 1);
  draw_curves(n, f->pane, plot);
  gui_draw_legend(n, -1, f->box, plot);
  // The marker comes last so that it lies over the curves.
  draw_marker(n, plot);
}

}  // namespace

// Gives the mouse code the plot rectangle in pixels through the same layout as the drawing, so
// pointer positions and curves agree. On 0, plot is left unset.
int gui_graph_plot(TESK_INSTANCE *instance, float plot[4])
{
  TESK_SCREEN *pane = gui_instance_pane(instance);
  float box[4];
  if (!pane || !gui_node_pixel_box(instance->node, pane, &box[0], &box[1], &box[2], &box[3]))
    return 0;
  graph_plot_of(box, plot);
  return 1;
}

double gui_play_time(void)
{
  const TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  // Without a display-time hook the time is 0, and the marker shows there if the domain includes
  // it.
  return h && h->get_display_time ? h->get_display_time() : 0.0;
}

int gui_scenario_expanded(const TESK_VIEWNODE *node)
{
  if (!node || node->ndims <= 0 || !node->dims) return 0;
  const TESK_DIM_TEMPL *t = node->dims[node->ndims - 1];
  if (!t || !t->scenario) return 0;
  return t->some;
}

// Matches the dimension's size, labels, colours and selection to the scenario list. The size never
// goes below 1, even for an empty list.
void gui_sync_scenario_dim(TESK_DIM_TEMPL *t, int pane_dataset)
{
  if (!t || !t->scenario) return;
  const std::vector<TESK_SCENARIO_ELEMENT> e = gui_scenario_dimension(pane_dataset);
  const int n = std::max(1, (int)e.size());
  const int old = t->size;
  if (n != old) gui_set_dim_size(t, n);
  for (int i = 0; i < (int)e.size() && i < t->size; i++) {
    const char *label = t->labels ? t->labels[i] : nullptr;
    if (!label || e[(size_t)i].label != label) gui_set_dim_label(t, i, e[(size_t)i].label.c_str());
    if (t->line_colors) t->line_colors[i] = e[(size_t)i].colour;
    // When not expanded, the selection follows the scenario list. When expanded, the user's choice
    // is kept and only new elements are switched on: growing from 2 to 4 selects indices 2 and 3
    // and leaves 0 and 1 alone.
    if (!t->some)
      t->selection[i] = e[(size_t)i].selected;
    else if (i >= old)
      t->selection[i] = 1;
  }
  // At least one element stays selected, so that the enumeration has a curve to visit.
  if (gui_dim_nselected(t) == 0 && t->size > 0) t->selection[0] = 1;
}

int gui_graph_event(TESK_INSTANCE *instance, int event, float x, float y)
{
  if (!instance || !instance->node) return 0;
  switch (event) {
  case TESK_EV_DRAW:
  case TESK_EV_DRAW2:
  case TESK_EV_TIME: {
    const TESK_FRAME *f = gui_frame_for(instance);
    if (!f) return gui_draw_instance(instance);
    // A closed graph draws nothing here but still reports the event as handled.
    if (instance->open) draw_graph(f);
    return 1;
  }
  case TESK_EV_CONTENT: {
    // Only the curves and the marker, over what the widget shows.
    if (!instance->open) return 0;
    TESK_VIEWNODE *outer = nullptr;
    TESK_SCREEN *pane = gui_instance_pane(instance);
    if (!pane || (instance->node != pane->root && gui_closed_ancestor(instance, &outer))) return 0;
    float plot[4];
    if (!gui_graph_plot(instance, plot)) return 0;
    draw_curves(instance->node, pane, plot);
    draw_marker(instance->node, plot);
    return 1;
  }
  case TESK_EV_POPUP:
    return gui_graph_popup(instance, x, y);
  case TESK_EV_PRESS:
  case TESK_EV_DRAG:
  case TESK_EV_RELEASE:
    // The result is passed on unchanged: gui_widget_pointer writes the edited copy back to the
    // model only when it is 1.
    return gui_graph_mouse(instance, event, x, y);
  default:
    return 0;
  }
}

void gui_register_graphs(void)
{
  TESK_TYPE_PROCS procs = {gui_graph_event, graph_init, graph_free};
  gui_set_type_procs(TESK_TYPE_GRAPH, &procs);
}

// ---- the curves as a table ------------------------------------------------------

namespace {

struct DataColumn {
  std::string name;
  // Both vectors grow together, so the same index gives a point's time and its value.
  std::vector<double> times, values;
};

struct TableScan {
  TESK_VIEWNODE *node;
  int type;
  std::vector<DataColumn> columns;
};

// One curve: the variable's name and, for every dimension that shows more
// than one element, the element's label (its number when it has none).
void collect_curve(const int *indices, int, void *context)
{
  TableScan &scan = *static_cast<TableScan *>(context);
  TESK_VIEWNODE *n = scan.node;
  if (!gui_read_vn_data(n, n->ndims > 0 ? indices : nullptr, -1.0)) return;
  if (!n->data.values || n->data.ntime <= 0 || !n->data.times) return;
  DataColumn c;
  c.name = n->name ? n->name : "value";
  for (int d = 0; d < n->ndims && indices; d++) {
    const TESK_DIM_TEMPL *t = n->dims[d];
    const int k = indices[d];
    // The count is that of the whole node: once several curves are shown, a dimension with a
    // single selected class adds its label too. A lone curve keeps the bare name.
    if (!t || k < 0 || k >= t->size || gui_node_nselected(n) <= 1) continue;
    c.name += "[";
    c.name += t->labels && t->labels[k] ? t->labels[k] : std::to_string(k + 1);
    c.name += "]";
  }
  const long stride = n->data.nelem > 0 ? n->data.nelem : 1;
  for (int i = 0; i < n->data.ntime; i++) {
    // Points are copied because the next combination is read into the same n->data.
    c.times.push_back(n->data.times[i]);
    c.values.push_back(gui_element_value(n->data.values, scan.type, i * stride));
  }
  scan.columns.push_back(std::move(c));
}

// A name as one CSV field: quoted when it holds the separator, a quote or
// a line end.
std::string field(const std::string &s, int sep)
{
  // Quoting applies to comma-separated text only; with another separator the name goes out as it
  // is. In CSV, a"b becomes "a""b".
  if (sep != ',' || s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return q + "\"";
}

// The shortest text that reads back as the same double.
std::string number(double v)
{
  // A gap becomes an empty cell.
  if (!std::isfinite(v)) return "";
  char text[40];
  // 17 significant digits are enough for any double, so the loop ends with an exact text. 1234567
  // fails at 6 digits, which give 1.23457e+06, and succeeds at 7.
  for (int digits = 6; digits <= 17; digits++) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

int write_text(const char *temp_path, void *context)
{
  const std::string &text = *static_cast<const std::string *>(context);
  FILE *f = std::fopen(temp_path, "wb");
  if (!f) return 0;
  int ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered data may reach the disk only on closing, so a failed close counts as a failed write.
  if (std::fclose(f) != 0) ok = 0;
  return ok;
}

}  // namespace

// Returns a malloc'ed string that the caller must free, or null when the node is not a graph, no
// model is loaded, no curve could be read or memory runs out.
char *gui_graph_data_text(TESK_INSTANCE *instance, int sep)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  if (!n || n->type != TESK_TYPE_GRAPH || !gui_model_loaded() || n->id < 0) return nullptr;
  TESK_SCREEN *pane = instance->entry ? instance->entry->pane : nullptr;
  TableScan scan{n, gui_model_slots()->MS_get_var_type(n->id), {}};
  if (n->ndims > 0 && n->dims[n->ndims - 1] && n->dims[n->ndims - 1]->scenario)
    gui_sync_scenario_dim(n->dims[n->ndims - 1], pane ? pane->scenario : 0);
  {
    // The inner block ends the scope, restoring the dataset as soon as the curves are copied.
    DatasetScope dataset(pane);
    if (n->ndims <= 0)
      collect_curve(nullptr, 0, &scan);
    else
      gui_for_each_combination(n, -1, collect_curve, &scan);
  }
  if (scan.columns.empty()) return nullptr;
  // The combinations come last class first (the drawing order); the table
  // lists them in the order of their classes.
  std::reverse(scan.columns.begin(), scan.columns.end());
  size_t rows = 0, longest = 0;
  // The longest column supplies the time column, the first one winning a tie. Rows are matched by
  // index, not by time.
  for (size_t c = 0; c < scan.columns.size(); c++)
    if (scan.columns[c].times.size() > rows) rows = scan.columns[c].times.size(), longest = c;
  const char s = (char)sep;
  const TESK_DOMAIN_TEMPL *d = n->ndomains > 0 && n->domains ? n->domains[0] : nullptr;
  std::string text = field(d && d->name ? d->name : "t", sep);
  for (const DataColumn &c : scan.columns) text += s + field(c.name, sep);
  text += '\n';
  for (size_t i = 0; i < rows; i++) {
    text += number(scan.columns[longest].times[i]);
    for (const DataColumn &c : scan.columns) {
      text += s;
      // A shorter column leaves its cell empty but keeps its separator: with 3 and 5 points, the
      // last two rows have no value for the first curve.
      if (i < c.values.size()) text += number(c.values[i]);
    }
    text += '\n';
  }
  char *out = (char *)std::malloc(text.size() + 1);
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

int gui_graph_export_csv(TESK_INSTANCE *instance, const char *path)
{
  char *text = gui_graph_data_text(instance, ',');
  if (!text || !path) {
    std::free(text);
    return 0;
  }
  // The text is copied so that the malloc'ed buffer can be freed before writing, whatever the
  // outcome.
  std::string body = text;
  std::free(text);
  return osport_replace_file(path, write_text, &body) ? 1 : 0;
}
