// Raster and vector maps: one colour per element of a map dimension,
// chosen from the element's value at the display time, painted as the
// cells of a raster (one indexed image built row by row) or as the
// polygons and lines of a vector file; and the vector overlays every
// widget may carry.
#include "render.h"

#include "item_data.h"
#include "map_files.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "osport.h"
#include "panelkit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The map private record: layouts and the colour table of the style.
struct MapPrivate {
  float map_layout[4] = {0.01f, 0.17f, 0.98f, 0.73f};
  float legend_layout[4] = {0.15f, 0.10f, 0.70f, 0.05f};
  float wide_layout[4] = {0.01f, 0.17f, 0.87f, 0.73f};
  float table[64] = {};
  int n = 0;
  int table_style = 0;
};

// The vector reader state, shared by every read of a vector file.
struct VectorState {
  double xr0 = 0, xr1 = 0, yr0 = 0, yr1 = 0;
  int shape = 0; // 0 none, 1 inside a line, 3 inside a polygon
} g_vec;

bool is_map(const TESK_VIEWNODE *n)
{
  return n && (n->type == TESK_TYPE_RASTER_MAP || n->type == TESK_TYPE_VECTOR_MAP);
}

void build_table(MapPrivate *p, int style)
{
  auto ramp = [&](int count, int first, int step) {
    p->n = count;
    for (int i = 0; i < count; i++) p->table[i] = (float)(first + step * i);
  };
  switch (style) {
  case 1: ramp(64, 64, 1); break;
  case 2: ramp(64, 127, -1); break;
  case 3: return; // qualifier colours: the table stays as it was
  case 4: ramp(20, 83, -1); break;
  case 5: ramp(20, 84, 1); break;
  case 6: ramp(20, 108, 1); break;
  default: ramp(64, 64, 1); break;
  }
  p->table_style = style;
}

void map_free(TESK_VIEWNODE *node)
{
  delete static_cast<MapPrivate *>(node->private_data);
  node->private_data = nullptr;
}

// The node's map record, made when a node took the type without it (a
// node read from a file before the type was registered).
MapPrivate *map_private(TESK_VIEWNODE *node)
{
  if (!node->private_data) {
    auto *p = new MapPrivate;
    build_table(p, 1);
    node->private_data = p;
  }
  auto *p = static_cast<MapPrivate *>(node->private_data);
  if (p->table_style != node->subtype && node->subtype != 3) build_table(p, node->subtype);
  return p;
}

void map_init(TESK_VIEWNODE *node)
{
  node->subtype = 1;
  // A widget of no model variable shows values between 0 and 1.
  if (gui_var_id(node->name) < 0 && node->range) gui_set_range_limits(node->range, 0.0f, 1.0f);
  map_private(node);
}

// The instance's pixel box: the frame's while it draws, else the pane's.
bool pixel_box(TESK_INSTANCE *instance, float box[4])
{
  if (const TESK_FRAME *f = gui_frame_for(instance)) {
    std::copy(f->box, f->box + 4, box);
    return true;
  }
  TESK_SCREEN *pane = gui_instance_pane(instance);
  return pane && gui_node_pixel_box(instance->node, pane, &box[0], &box[1], &box[2], &box[3]);
}

// The instance's content area: the pixel box inside the bevel less the
// label band, where the legends and the map go.
bool content_box(TESK_INSTANCE *instance, float box[4])
{
  if (const TESK_FRAME *f = gui_frame_for(instance)) {
    std::copy(f->content, f->content + 4, box);
    return true;
  }
  if (!pixel_box(instance, box)) return false;
  gui_label_layout(&box[0], &box[1], &box[2], &box[3], instance->node);
  return true;
}

// The map area of a content box: the wide layout leaves room on the right
// for the legend of the other dimensions.
void map_area(TESK_VIEWNODE *n, const float content[4], float area[4])
{
  const MapPrivate *p = map_private(n);
  gui_plot_rect(content, gui_ndims(n) < 2 ? p->map_layout : p->wide_layout, area);
}

bool hidden(TESK_INSTANCE *instance)
{
  TESK_SCREEN *pane = gui_instance_pane(instance);
  TESK_VIEWNODE *outer = nullptr;
  return !pane || (instance->node != pane->root && gui_closed_ancestor(instance, &outer));
}

// The storage type of the node's variable (real without a model).
int value_type(const TESK_VIEWNODE *node)
{
  const int var = gui_model_loaded() ? gui_var_id(node->name) : -1;
  return var >= 0 ? gui_model_slots()->MS_get_var_type(var) : MS_TYPE_REAL;
}

void range_limits(const TESK_VIEWNODE *node, double *lo, double *hi)
{
  *lo = node->range ? node->range->min : 0.0;
  *hi = node->range ? node->range->max : 1.0;
}

// Position in a table of n colours; an empty range puts values at or
// above its one value on the last colour and the others on the first.
int table_slot(double v, double lo, double hi, int n)
{
  if (n <= 0) return 0;
  double f;
  if (hi > lo)
    f = (v - lo) / (hi - lo) * n + 0.5;
  else
    f = v >= hi ? n : 0;
  if (!(f >= 0)) return 0; // also NaN
  if (f >= n) return n - 1;
  return (int)f;
}

// Index (from 0) of the last qualifier not greater than v, -1 when none.
int qualifier_slot(const TESK_RANGE_TEMPL *r, double v)
{
  int k = -1, i = 0;
  for (const TESK_QUALIFIER *q = r ? r->qualifiers : nullptr; q; q = q->next, i++)
    if (q->value <= v) k = i;
  return k;
}

// Reads the data the widget shows at the display time (a map shows one
// time even when its domain selects a window), on the dataset of the
// scenario of its pane. 1 with values.
bool read_data(TESK_INSTANCE *instance)
{
  TESK_VIEWNODE *n = instance->node;
  TESK_SCREEN *pane = gui_instance_pane(instance);
  if (!gui_model_loaded()) return false;  // no model, no data to show
  if (pane) gui_model_slots()->MS_set_dataset(pane->scenario);
  return gui_read_vn_data(n, nullptr, gui_widget_time(n)) && n->data.values && n->data.nelem > 0;
}

void error_box(const char *l1, const char *l2, const char *l3)
{
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  if (h->show_error)
    h->show_error(l1, l2, l3);
  else
    gui_report("%s\n%s\n%s\n", l1 ? l1 : "", l2 ? l2 : "", l3 ? l3 : "");
}

void set_busy(int on)
{
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  if (h->set_busy) h->set_busy(on);
}

// A map file named relative to nothing the process can open is looked
// for beside the model.
std::string locate(const char *file)
{
  std::string path = file;
  if (path.empty() || path[0] == '/') return path;
  if (FILE *f = osport_fopen_regular(path.c_str(), "r")) {
    std::fclose(f);
    return path;
  }
  const char *model = gui_model_loaded() ? gui_model_name() : "";
  std::string dir = model;
  const size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return path;
  std::string beside = dir.substr(0, slash + 1) + path;
  if (FILE *f = osport_fopen_regular(beside.c_str(), "r")) {
    std::fclose(f);
    return beside;
  }
  return path;
}

void free_dim_map(TESK_DIM_TEMPL *t)
{
  tesk_free_raster_data(static_cast<TESK_RASTER_DATA *>(t->map));
  t->map = nullptr;
}

// ---- colour legends ----

void ramp_legend(TESK_VIEWNODE *n, MapPrivate *p, const float box[4])
{
  float bar[4];
  gui_plot_rect(box, p->legend_layout, bar);
  gui_draw_box(TESK_BOX_BORDER, bar[0], bar[1], bar[2], bar[3], 1, 1.0f, nullptr);
  const float strip = bar[2] / (p->n > 0 ? p->n : 1);
  float x0 = bar[0];
  for (int k = 1; k <= p->n; k++) {
    const float x1 = x0 + strip;
    G_UI_set_draw_color((int)p->table[k - 1]);
    G_UI_fill_rect(x0, bar[1], x1, bar[1] + bar[3]);
    x0 = x1;
  }
  // The value axis along the bar's bottom edge.
  TESK_AXIS axis = {};
  const TESK_RANGE_TEMPL *r = n->range;
  axis.min = r ? r->min : 0.0f;
  axis.max = r ? r->max : 1.0f;
  axis.ticks = r ? r->nticks : 10;
  axis.decimals = r ? r->ndec : 0;
  axis.format = r ? r->format : 1;
  TESK_TICK ticks[64];
  const int nt = gui_axis_ticks(&axis, bar[0], bar[2], 1.0f, ticks, 64);
  G_UI_set_draw_color(n->axis_color);
  G_UI_set_line_width(2.0f);
  G_UI_bgn_line();
  G_UI_add_point(bar[0], bar[1] - 1);
  G_UI_add_point(bar[0] + bar[2], bar[1] - 1);
  G_UI_end_line();
  const int size = gui_fit_font_size("1", bar[2], bar[3], n->label_style, n->label_size);
  gui_select_label_font(n->label_style, size);
  float last = -1e30f;
  for (int i = 0; i < nt; i++) {
    G_UI_bgn_line();
    G_UI_add_point(ticks[i].pos, bar[1]);
    G_UI_add_point(ticks[i].pos, bar[1] - 5);
    G_UI_end_line();
    const float room = G_UI_get_string_width(ticks[i].label);
    if (ticks[i].pos - room / 2 < last) continue;
    gui_draw_text(TESK_TEXT_BELOW, ticks[i].pos - 0.5f, bar[1] - 5, 1, 0, n->axis_color, size,
                  n->label_style, ticks[i].label);
    last = ticks[i].pos + room / 2 + 2;
  }
  G_UI_set_line_width(1.0f);
  if (r && r->unit && *r->unit)
    gui_draw_text(TESK_TEXT_RIGHT, bar[0] + bar[2] + 2, bar[1], 0, bar[3], n->axis_color, size,
                  n->label_style, r->unit);
}

}  // namespace

namespace {

// A label broken at the blank nearest its middle, or empty without a blank.
std::string two_lines(const char *label)
{
  const std::string s = label;
  size_t best = std::string::npos;
  for (size_t i = s.find(' '); i != std::string::npos; i = s.find(' ', i + 1))
    if (best == std::string::npos || std::abs((long)(2 * i) - (long)s.size()) <
                                         std::abs((long)(2 * best) - (long)s.size()))
      best = i;
  if (best == std::string::npos) return std::string();
  return s.substr(0, best) + "\n" + s.substr(best + 1);
}

float text_width(const std::string &text)
{
  float w = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    w = std::max(w, G_UI_get_string_width(text.substr(start, end - start).c_str()));
    if (end == std::string::npos) return w;
    start = end + 1;
  }
}

// How the qualifier legend is laid out: label size, row height, rows and
// columns, and the texts as drawn (one or two lines each).
struct QualifierLayout {
  int size = 1;
  float row = 10;
  int rows = 1, columns = 1;
  std::vector<std::string> texts;
};

// The largest label size (up to the one the band's height suggests) at
// which every label shows whole beside its swatch: first on one line with
// rows as low as the font allows (so fewer, wider columns), then broken
// onto two lines. Nothing fits: the smallest size, cut at the column edge.
QualifierLayout qualifier_layout(const TESK_VIEWNODE *n, float width, float h, int largest)
{
  const TESK_RANGE_TEMPL *r = n->range;
  std::vector<const char *> labels;
  for (const TESK_QUALIFIER *t = r->qualifiers; t; t = t->next)
    labels.push_back(t->label ? t->label : "");
  const int q = (int)labels.size();
  static const float rows_of_size[3] = {10, 15, 20};
  QualifierLayout out;
  // The layout at a size and row height; false when a label would be cut,
  // unless `anyway` keeps it so (cut at its column's edge).
  auto fits = [&](int size, float row, bool wrap, bool anyway) {
    const int nr = std::max(1, (int)(h / row));
    const int nc = (q + nr - 1) / nr;
    const float room = width / nc - 34;
    std::vector<std::string> texts;
    for (const char *label : labels) {
      std::string text = label;
      if (wrap && text_width(text) > room) {
        const std::string broken = two_lines(label);
        if (!broken.empty() && (anyway || text_width(broken) <= room)) text = broken;
      }
      if (!anyway && text_width(text) > room) return false;
      texts.push_back(text);
    }
    out = {size, row, nr, nc, texts};
    return true;
  };
  for (int size = std::min(largest, 3); size >= 1; size--) {
    gui_select_label_font(n->label_style, size);
    const float fh = G_UI_get_font_height();
    for (float row : {20.0f, 15.0f, 10.0f})
      if (row <= rows_of_size[size - 1] && (row == rows_of_size[size - 1] || row >= fh) &&
          2 * row <= h && fits(size, row, false, false))
        return out;
    const float row = std::ceil(2 * fh);
    if (row <= h && fits(size, row, true, false)) return out;
  }
  // Too narrow for any label size: the smallest, in as few columns as the
  // lowest rows allow, broken where that helps.
  gui_select_label_font(n->label_style, 1);
  const float row = std::ceil(2 * G_UI_get_font_height());
  if (row <= h && q <= (int)(h / row))
    fits(1, row, true, true);
  else
    fits(1, 10, false, true);
  return out;
}

}  // namespace

void gui_draw_qualifier_legend(TESK_VIEWNODE *n, const float box[4])
{
  const TESK_RANGE_TEMPL *r = n->range;
  const int q = r ? r->nqual : 0;
  if (q <= 0) return;
  const float X = box[0], Y = box[1], W = box[2], H = box[3];
  const float x = X + 0.01f * W, y = Y + 0.01f * H, width = W - 0.02f * W, h = 0.15f * H;
  // The band's height suggests the row height and the largest label size;
  // a band under two of the lowest rows holds no legend.
  const int largest = h >= 40 ? 3 : h >= 30 ? 2 : 1;
  if (h < 20) return;
  const QualifierLayout lay = qualifier_layout(n, width, h, largest);
  const float b = lay.row, cw = width / lay.columns;
  const TESK_CLIP saved = gui_get_clip();
  G_UI_set_line_width(1.0f);
  const TESK_QUALIFIER *qual = r->qualifiers;
  size_t k = 0;
  for (int c = 0; c < lay.columns && qual; c++) {
    const float cx = x + c * cw;
    for (int row = 0; row < lay.rows && qual; row++, qual = qual->next, k++) {
      const float bottom = y + h - b - row * b;
      gui_clip_inside(saved, cx, bottom, cx + cw, bottom + b);
      G_UI_set_draw_color(qual->color);
      G_UI_fill_rect(cx, bottom, cx + 30, bottom + b);
      G_UI_set_draw_color(1);
      G_UI_draw_rect(cx, bottom, cx + 30, bottom + b);
      if (k < lay.texts.size())
        gui_draw_text(TESK_TEXT_RIGHT, cx + 32, bottom, 1, b, n->axis_color, lay.size,
                      n->label_style, lay.texts[k].c_str());
    }
  }
  gui_set_clip(saved);
}

namespace {

// ---- vector records ----

float vx(double x, float X, float W)
{
  const double span = g_vec.xr1 - g_vec.xr0;
  return (float)(X + (span != 0 ? (x - g_vec.xr0) / span : 0.0) * W);
}

float vy(double y, float Y, float H)
{
  const double span = g_vec.yr1 - g_vec.yr0;
  return (float)(Y + (span != 0 ? (y - g_vec.yr0) / span : 0.0) * H);
}

}  // namespace

// ===================================================================== //

TESK_DIM_TEMPL *gui_map_dimension(const TESK_VIEWNODE *node)
{
  if (!node || !node->dims || !node->seldims) return nullptr;
  const int nd = gui_ndims(node);
  for (int d = 0; d < nd; d++)
    if (node->seldims[d] && node->dims[d] && !node->dims[d]->scenario) return node->dims[d];
  return nullptr;
}

int gui_map_colour_index(TESK_VIEWNODE *node, double v, double vmin, double vmax)
{
  if (!node) return 0;
  if (node->subtype == 3) return qualifier_slot(node->range, v) + 1;
  return table_slot(v, vmin, vmax, map_private(node)->n) + 1;
}

int gui_map_value_colour(double v, TESK_VIEWNODE *node)
{
  if (!node) return 1;
  int color = 1;
  if (node->subtype == 3) {
    const int k = qualifier_slot(node->range, v);
    if (k >= 0) color = gui_qualifier_at(node->range, k)->color;
  } else {
    MapPrivate *p = map_private(node);
    double lo, hi;
    range_limits(node, &lo, &hi);
    if (p->n > 0) color = (int)p->table[table_slot(v, lo, hi, p->n)];
  }
  G_UI_set_draw_color(color);
  return color;
}

int gui_read_raster_map(TESK_DIM_TEMPL *t)
{
  if (!t || !t->map_file || !*t->map_file) return 0;
  const std::string path = locate(t->map_file);
  FILE *f = osport_fopen_regular(path.c_str(), "r");
  if (!f) {
    error_box("Can not open file ", "for raster map ", t->map_file);
    return 0;
  }
  set_busy(1);
  free_dim_map(t);
  TESK_RASTER_DATA *d = nullptr;
  char msg[512];
  // The lines read are echoed only on request (TESK_MAP_ECHO=1), for
  // finding what a raster file gives.
  const char *echo = std::getenv("TESK_MAP_ECHO");
  const int ok = tesk_read_raster_data(f, t->map_file, t->size, echo && std::strcmp(echo, "1") == 0, &d,
                                       msg, sizeof msg);
  std::fclose(f);
  if (!ok) {
    error_box("The raster map file can not be read:", msg, "");
  } else {
    if (d->placed < t->size)
      gui_report("Raster map file %s places %d of the %d elements of %s\n", t->map_file,
                  d->placed, t->size, t->name ? t->name : "");
    t->map = d;
    t->nregions = d->nwindows;
    for (int i = 0; i < d->nwindows; i++) {
      std::snprintf(t->regions[i].name, sizeof t->regions[i].name, "%s", d->windows[i].name);
      std::memset(t->regions[i].v, 0, sizeof t->regions[i].v);
    }
  }
  t->region = 0;
  set_busy(0);
  return ok;
}

namespace {

// The palette positions of the values of the count elements from `from`
// into out, in one pass (the common case, real values in a ramp, in a loop
// the compiler can vectorise).
void palette_positions(TESK_VIEWNODE *n, long from, long count, int top,
                       unsigned char *__restrict out)
{
  double lo, hi;
  range_limits(n, &lo, &hi);
  const int type = value_type(n);
  const int slots = n->subtype == 3 ? 0 : map_private(n)->n;
  if (type == MS_TYPE_REAL && n->subtype != 3 && hi > lo && slots > 0 && slots <= top) {
    const float *__restrict v = static_cast<const float *>(n->data.values) + from;
    // (int)((v - lo) / (hi - lo) * slots + 0.5) within 0 .. slots - 1, plus 1.
    const float a = (float)(slots / (hi - lo)), b = (float)(-lo * slots / (hi - lo) + 1.5);
    const float last = (float)slots;
    for (long e = 0; e < count; e++) {
      const float f = v[e] * a + b;
      out[e] = (unsigned char)(int)std::min(std::max(f, 1.0f), last);
    }
    return;
  }
  for (long e = 0; e < count; e++)
    out[e] = (unsigned char)std::min(
        gui_map_colour_index(n, gui_element_value(n->data.values, type, from + e), lo, hi), top);
}

// Each element's cell (iy * (W + 2) + ix) in the window's grid of
// (W + 1) x (H + 1) cells (a row has one entry more, the background), or
// for an element outside the window the entry after the grid; kept with
// the positions.
const int *element_cells(TESK_RASTER_DATA *r, int window, int W, int H)
{
  if (r->cells && r->cells_window == window) return r->cells;
  std::free(r->cells);
  r->cells = static_cast<int *>(std::malloc(sizeof(int) * (size_t)(r->count ? r->count : 1)));
  if (!r->cells) return nullptr;
  r->cells_window = window;
  const TESK_MAP_WINDOW &win = r->windows[window];
  for (int e = 0; e < r->count; e++) {
    const float px = r->positions[2 * e], py = r->positions[2 * e + 1];
    const double fx = (px - win.x0) / (double)r->cw, fy = (py + r->ch - win.y0) / (double)r->ch;
    r->cells[e] = fx >= 0 && fx < W + 1.0 && fy >= 0 && fy < H + 1.0
                      ? (int)fy * (W + 2) + (int)fx
                      : (W + 2) * (H + 1); // also an element without a position (NaN)
  }
  // Rows of the file: runs of R elements in consecutive cells of a grid
  // row from its first column on, R the length of the first run.
  const int outside = (W + 2) * (H + 1);
  int R = 1;
  while (R < r->count && r->cells[R] == r->cells[R - 1] + 1 && R <= W) R++;
  r->cells_rows = r->count > 0 && r->count % R == 0 ? R : 0;
  for (int e = 0; e < r->count && r->cells_rows; e++) {
    const int first = r->cells[e - e % R];
    if (first >= outside || first % (W + 2) != 0 || r->cells[e] != first + e % R) r->cells_rows = 0;
  }
  return r->cells;
}

// How the current window of a raster lies in a map area of iw x ih
// pixels: W x H cells of the window, reduced by k, each s pixels wide and
// f apart, from the area's top-left corner.
struct RasterFit {
  TESK_RASTER_DATA *r;
  int window, iw, ih, W, H, k;
  double s, f;
};

bool fit_raster(TESK_DIM_TEMPL *dim, float pw, float ph, RasterFit *fit)
{
  auto *r = static_cast<TESK_RASTER_DATA *>(dim->map);
  if (!r || r->nwindows < 1) return false;
  const int iw = (int)pw, ih = (int)ph;
  if (iw < 1 || ih < 1) return false;
  const int window = std::clamp(dim->region, 0, r->nwindows - 1);
  const TESK_MAP_WINDOW &win = r->windows[window];
  const int W = (int)((double(win.x1) - win.x0) / r->cw), H = (int)((double(win.y1) - win.y0) / r->ch);
  if (W < 1 || H < 1) return false;
  // The smallest reduction k at which the cells fit the area.
  const int k = std::max({1, W / iw + 1, H / ih + 1});
  const double s = std::max(1.0, std::min(pw / ((double)W / k), ph / ((double)H / k)));
  *fit = {r, window, iw, ih, W, H, k, s, s / k};
  return true;
}

}  // namespace

void gui_draw_raster(TESK_INSTANCE *instance, float X, float Y, float pw, float ph)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  if (!n || !n->data.values || gui_ndims(n) < 1) return;
  TESK_DIM_TEMPL *dim = gui_map_dimension(n);
  if (!dim) return;
  if (!dim->map) gui_read_raster_map(dim);
  RasterFit fit;
  if (!fit_raster(dim, pw, ph, &fit)) return;
  TESK_RASTER_DATA *r = fit.r;
  const int iw = fit.iw, ih = fit.ih, W = fit.W, H = fit.H, k = fit.k, window = fit.window;
  const TESK_MAP_WINDOW &win = r->windows[window];
  const double cw = r->cw, ch = r->ch, s = fit.s, f = fit.f;

  // Palette: 0 the back colour, then the qualifier or table colours.
  std::vector<int> palette{n->color2};
  if (n->subtype == 3) {
    for (const TESK_QUALIFIER *q = n->range ? n->range->qualifiers : nullptr; q; q = q->next)
      palette.push_back(q->color);
  } else {
    const MapPrivate *p = map_private(n);
    for (int i = 0; i < p->n; i++) palette.push_back((int)p->table[i]);
  }
  if (palette.size() > 256) palette.resize(256);
  const int top = (int)palette.size() - 1;

  const long count = std::min<long>({(long)dim->size, (long)n->data.nelem, (long)r->count});
  // The buffers stay from one drawing to the next: a raster redrawn at
  // every time step then takes no fresh pages from the system.
  static std::vector<unsigned char> image, grid;
  const int *cells = k == 1 ? element_cells(r, window, W, H) : nullptr;
  // Built a grid row at a time, every pixel of the image is written; the
  // other way paints cells over a cleared image.
  if (cells)
    image.resize((size_t)iw * ih);
  else
    image.assign((size_t)iw * ih, 0);
  if (cells) {
    // Without reduction the cells do not overlap: the elements fill a grid
    // of cells (a later one over an earlier one), and each pixel row is
    // gathered from its row of the grid through the column of every pixel.
    const int gw = W + 2; // the last entry of a grid row is the background
    grid.assign((size_t)gw * (H + 1) + 1, 0);
    if (r->cells_rows) {
      // Rows in order: their colours go straight into the grid.
      const long R = r->cells_rows;
      for (long e = 0; e < count; e += R)
        palette_positions(n, e, std::min<long>(R, count - e), top, &grid[(size_t)cells[e]]);
    } else {
      std::vector<unsigned char> colour((size_t)count);
      palette_positions(n, 0, count, top, colour.data());
      for (long e = 0; e < count; e++) grid[(size_t)cells[e]] = colour[e];
    }
    // Column ranges of the cells: cell ix covers [xs[ix], xs[ix + 1]).
    std::vector<int> xs(W + 2, iw);
    for (int ix = 0; ix <= W; ix++) xs[ix] = std::min(iw, std::max(0, (int)(ix * f)));
    const int xend = std::min(iw, (int)(W * f + s));
    std::vector<int> row(ih, -1);
    for (int iy = 0; iy <= H; iy++)
      for (int y = std::max(0, (int)((H + 1 - iy) * f - s)); y < std::min(ih, (int)((H + 1 - iy) * f));
           y++)
        row[y] = iy;
    // A cell covers at most `run` pixels of a row; up to 8 of them one
    // 8-byte store paints it (the next cell paints over the rest), into a
    // row with room to spare that is then cleared past the last cell.
    int run = 0;
    for (int ix = 0; ix <= W; ix++) run = std::max(run, (ix < W ? xs[ix + 1] : xend) - xs[ix]);
    std::vector<unsigned char> line((size_t)iw + 8, 0);
    for (int y = 0; y < ih; y++) {
      unsigned char *out = &image[(size_t)y * iw];
      if (row[y] < 0) {
        std::memset(out, 0, (size_t)iw);
        continue;
      }
      if (y > 0 && row[y] == row[y - 1]) {
        std::memcpy(out, out - iw, (size_t)iw);
        continue;
      }
      const unsigned char *g = &grid[(size_t)row[y] * gw];
      // The row itself when the stores past the last cell stay inside it.
      const bool direct = xs[W] + 8 <= iw;
      unsigned char *l = direct ? out : line.data();
      if (run <= 8) {
        for (int ix = 0; ix <= W; ix++) {
          const uint64_t c = g[ix] * 0x0101010101010101ull;
          std::memcpy(l + xs[ix], &c, 8);
        }
      } else {
        for (int ix = 0; ix <= W; ix++)
          std::memset(l + xs[ix], g[ix], (size_t)((ix < W ? xs[ix + 1] : xend) - xs[ix]));
      }
      if (direct) {
        std::memset(out + xend, 0, (size_t)(iw - xend));
      } else {
        std::memset(l + xend, 0, (size_t)(iw + 8 - xend));
        std::memcpy(out, l, (size_t)iw);
      }
    }
  } else {
    std::vector<unsigned char> colour((size_t)count);
    palette_positions(n, 0, count, top, colour.data());
    for (long e = 0; e < count; e++) {
      const float px = r->positions[2 * e], py = r->positions[2 * e + 1];
      const double fx = (px - win.x0) / cw, fy = (py + ch - win.y0) / ch;
      if (!(fx >= 0 && fx < W + 1.0) || !(fy >= 0 && fy < H + 1.0)) continue;
      const int ix = (int)fx, iy = (int)fy;
      const int x0 = std::max(0, (int)(ix * f)), x1 = std::min(iw, (int)(ix * f + s));
      const int y0 = std::max(0, (int)((H + 1 - iy) * f - s)),
                y1 = std::min(ih, (int)((H + 1 - iy) * f));
      if (x0 >= x1) continue;
      for (int y = y0; y < y1; y++)
        std::memset(&image[(size_t)y * iw + x0], colour[e], (size_t)(x1 - x0));
    }
  }
  G_UI_draw_index_image(X, Y + ph, iw, ih, image.data(), iw, (int)palette.size(), palette.data());
}

int gui_read_vector_record(FILE *f, float X, float Y, float W, float H, int draw)
{
  char line[1024];
  if (!tesk_read_map_line(f, line)) return -1;
  if (!draw) return 0;
  TESK_VECTOR_RECORD rec;
  tesk_parse_vector_line(line, &rec);
  if (rec.code == 0 || rec.code == -1) return rec.code;
  if (rec.missing) {
    gui_report("missing token in file for %d\n", rec.code);
    return 0;
  }
  switch (rec.code) {
  case 7:
    G_UI_set_draw_color((int)rec.v[0]);
    break;
  case 8:
    g_vec.xr0 = rec.v[0], g_vec.xr1 = rec.v[1];
    break;
  case 9:
    g_vec.yr0 = rec.v[0], g_vec.yr1 = rec.v[1];
    break;
  case 10:
    G_UI_bgn_polygon();
    g_vec.shape = 3;
    break;
  case 15:
    if (g_vec.shape == 3) {
      G_UI_end_polygon();
      G_UI_bgn_polygon();
    } else if (g_vec.shape == 1) {
      G_UI_end_line();
      G_UI_bgn_line();
    }
    G_UI_add_point(vx(rec.v[0], X, W), vy(rec.v[1], Y, H));
    break;
  case 11:
    G_UI_add_point(vx(rec.v[0], X, W), vy(rec.v[1], Y, H));
    break;
  case 12:
    G_UI_end_polygon();
    g_vec.shape = 0;
    break;
  case 13:
    G_UI_bgn_line();
    g_vec.shape = 1;
    break;
  case 14:
    G_UI_end_line();
    g_vec.shape = 0;
    break;
  default:
    break;
  }
  return rec.code;
}

void gui_draw_vector_map(TESK_INSTANCE *instance, float X, float Y, float W, float H)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  if (!n || !n->data.values || gui_ndims(n) < 1) return;
  TESK_DIM_TEMPL *dim = gui_map_dimension(n);
  if (!dim || !dim->map_file || !*dim->map_file) return;
  FILE *f = osport_fopen_regular(locate(dim->map_file).c_str(), "r");
  if (!f) return;
  const int type = value_type(n);
  const long count = std::min<long>(dim->size, (long)n->data.nelem);
  long k = 0;
  char line[1024];
  while (k < count) {
    int code;
    if (dim->selection && dim->selection[k]) {
      code = gui_read_vector_record(f, X, Y, W, H, 1);
      if (code == 10 || code == 13) gui_map_value_colour(gui_element_value(n->data.values, type, k), n);
    } else {
      // An unselected class is read through to its end record.
      if (!tesk_read_map_line(f, line)) break;
      TESK_VECTOR_RECORD rec;
      tesk_parse_vector_line(line, &rec);
      code = rec.code;
    }
    if (code == -1) break;
    if (code == 12 || code == 14) k++;
  }
  std::fclose(f);
}

void gui_draw_overlay(TESK_INSTANCE *instance)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  float box[4];
  if (!n || !n->overlay || !*n->overlay || !pixel_box(instance, box)) return;
  gui_draw_overlay_box(instance, box);
}

void gui_draw_overlay_box(TESK_INSTANCE *instance, const float box[4])
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  if (!n || !n->overlay || !*n->overlay) return;
  FILE *f = osport_fopen_regular(locate(n->overlay).c_str(), "r");
  if (!f) return;
  // Maps and grids lay out their content under the label band; the other
  // widgets their plot in the whole box.
  float content[4] = {box[0], box[1], box[2], box[3]};
  if (is_map(n) || n->type == TESK_TYPE_GRID)
    gui_label_layout(&content[0], &content[1], &content[2], &content[3], n);
  float area[4];
  if (is_map(n))
    map_area(n, content, area);
  else
    gui_plot_rect(content, gui_layout_graph, area);
  // Over a raster the file's points are places of the raster, drawn where
  // the cells at those places are: the target follows the ranges the file
  // sets, mapped as the current window's cells are.
  TESK_DIM_TEMPL *dim = n->type == TESK_TYPE_RASTER_MAP ? gui_map_dimension(n) : nullptr;
  RasterFit fit;
  const bool raster = dim && dim->map && fit_raster(dim, area[2], area[3], &fit);
  const TESK_CLIP saved = gui_get_clip();
  if (raster) gui_clip_inside(saved, area[0], area[1], area[0] + area[2], area[1] + area[3]);
  for (;;) {
    float t[4] = {area[0], area[1], area[2], area[3]};
    if (raster) {
      const TESK_MAP_WINDOW &win = fit.r->windows[fit.window];
      const double top = area[1] + area[3];
      t[0] = (float)(area[0] + (g_vec.xr0 - win.x0) / fit.r->cw * fit.f);
      t[2] = (float)((g_vec.xr1 - g_vec.xr0) / fit.r->cw * fit.f);
      t[1] = (float)(top - (fit.H - (g_vec.yr0 - win.y0) / fit.r->ch) * fit.f);
      t[3] = (float)((g_vec.yr1 - g_vec.yr0) / fit.r->ch * fit.f);
    }
    if (gui_read_vector_record(f, t[0], t[1], t[2], t[3], 1) == -1) break;
  }
  gui_set_clip(saved);
  std::fclose(f);
}

int gui_draw_map(TESK_INSTANCE *instance, int mode)
{
  TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  if (!n || !instance->open || n->ndims <= 0) return 0;
  MapPrivate *p = map_private(n);
  const TESK_CLIP saved = gui_get_clip();
  float whole[4], box[4];
  if (!pixel_box(instance, whole) || !content_box(instance, box)) return 0;
  gui_clip_inside(saved, whole[0], whole[1], whole[0] + whole[2] - 1, whole[1] + whole[3] - 1);
  if (mode != 2) {
    if (n->subtype == 3)
      gui_draw_qualifier_legend(n, box);
    else
      ramp_legend(n, p, box);
  }
  float area[4];
  TESK_DIM_TEMPL *dim = gui_map_dimension(n);
  map_area(n, box, area);
  if (gui_ndims(n) >= 2 && mode != 2) {
    int leave = -1;
    for (int d = 0; d < n->ndims; d++)
      if (n->dims[d] == dim) leave = d;
    gui_draw_legend(n, leave, box, area);
  }
  if (n->type == TESK_TYPE_RASTER_MAP) {
    if (!dim || dim->size < 1) {
      gui_set_clip(saved);
      return 1;
    }
    gui_set_dim_selected(dim, 0, 1);
    gui_set_dim_selected(dim, dim->size - 1, 1);
  }
  if (read_data(instance)) {
    if (n->type == TESK_TYPE_RASTER_MAP)
      gui_draw_raster(instance, area[0], area[1], area[2], area[3]);
    else
      gui_draw_vector_map(instance, area[0], area[1], area[2], area[3]);
  }
  gui_set_clip(saved);
  return 1;
}

namespace {

// Draws the time-dependent part of a widget outside the frame: the
// content then the label band, inside the widget's bevel.
void draw_time_step(TESK_INSTANCE *instance, int (*draw)(TESK_INSTANCE *, int), int mode)
{
  float box[4];
  if (!pixel_box(instance, box)) return;
  const TESK_CLIP saved = gui_get_clip();
  const float i = gui_box_inset(instance->node->boxtype);
  gui_clip_inside(saved, box[0] + i, box[1] + i, box[0] + box[2] - 1 - i, box[1] + box[3] - 1 - i);
  draw(instance, mode);
  // The new cells would hide the overlay drawn with the widget.
  gui_draw_overlay(instance);
  gui_draw_label(instance, gui_instance_pane(instance), box[0], box[1], box[2], box[3]);
  gui_set_clip(saved);
}

// A right click inside the map area of an open map whose dimension has
// windows chooses the window shown; elsewhere the widget menu.
int map_popup(TESK_INSTANCE *instance, float x, float y)
{
  TESK_VIEWNODE *n = instance->node;
  TESK_SCREEN *pane = gui_instance_pane(instance);
  TESK_DIM_TEMPL *dim = gui_map_dimension(n);
  float box[4], area[4];
  if (instance->open && pane && dim && dim->nregions > 0 && content_box(instance, box)) {
    map_area(n, box, area);
    const float px = gui_frac_to_pixel_x(pane, x), py = gui_frac_to_pixel_y(pane, y);
    if (px >= area[0] && px <= area[0] + area[2] && py >= area[1] && py <= area[1] + area[3]) {
      std::vector<const char *> names;
      for (int i = 0; i < dim->nregions && i < TESK_MAP_REGIONS; i++) names.push_back(dim->regions[i].name);
      const int k = gui_choose_item("Map", names.data(), (int)names.size());
      if (k < 0 || k >= (int)names.size()) return 0;
      dim->region = k;
      gui_redraw_item(n);
      return 1;
    }
  }
  return gui_widget_popup(instance, x, y);
}

int map_event(TESK_INSTANCE *instance, int event, float x, float y)
{
  if (!instance || !instance->node) return 0;
  switch (event) {
  case TESK_EV_DRAW:
  case TESK_EV_DRAW2:
    if (!gui_frame_for(instance)) return gui_draw_instance(instance);
    gui_draw_map(instance, 0);
    return 1;
  case TESK_EV_TIME:
    if (gui_frame_for(instance))
      gui_draw_map(instance, 2);
    else if (!hidden(instance))
      draw_time_step(instance, gui_draw_map, 2);
    return 1;
  case TESK_EV_CONTENT:
    if (gui_frame_for(instance))
      gui_draw_map(instance, 1);
    else if (!hidden(instance))
      return gui_draw_instance(instance);
    return 1;
  case TESK_EV_POPUP:
    return map_popup(instance, x, y);
  default:
    return 0; // pointer events do nothing on a map
  }
}

}  // namespace

int gui_draw_time_step(TESK_INSTANCE *instance, int (*draw)(TESK_INSTANCE *, int), int mode)
{
  if (!instance || !instance->node || hidden(instance)) return 0;
  draw_time_step(instance, draw, mode);
  return 1;
}

void gui_maps_init(void)
{
  const TESK_TYPE_PROCS procs = {map_event, map_init, map_free};
  gui_set_type_procs(TESK_TYPE_RASTER_MAP, &procs);
  gui_set_type_procs(TESK_TYPE_VECTOR_MAP, &procs);
  gui_set_dim_map_free(free_dim_map);
}
