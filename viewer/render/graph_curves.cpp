// Drawing a series of points as a curve: by pixel column for long series,
// broken at non-finite values, in one colour or in coloured dashes, with
// dots.
#include "render.h"

#include "panelkit.h"

#include <cmath>
#include <vector>

namespace {

// The pixel a drawing coordinate falls on, rounded as the toolkit rounds
// the points of a line (half away from zero, limited alike). Columns are
// grouped by this value, so the grouped points and the drawn points
// agree to the pixel.
inline int pixel_of(float v)
{
  if (!(v > -1.0e8f)) return -100000000;
  if (v > 1.0e8f) return 100000000;
  return static_cast<int>(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// Device pixels per drawing unit of the page a series is drawn on: 1 on
// the classic screen, the pixel ratio of a smooth HiDPI screen, the
// resolution of a print. Points are grouped by device pixel, so a 300 dpi
// print keeps as much of a long series as it can show.
float g_cells = 1.0f;

// The device pixel a drawing coordinate falls on.
inline int cell_of(float v) { return pixel_of(v * g_cells); }

// One run of points between gaps, drawn as polylines. A run of one point
// is drawn as a zero-length line, which the round pen shows as a dot.
//
// The points are kept as the pixels the toolkit would round them to; a
// point on the pixel of the one before adds nothing. Long runs go out in
// pieces of TESK_CURVE_PIECE points sharing their end points: the round caps of two pieces meeting at a
// point cover what the round join there covers, so the pixels are the
// same, while the toolkit strokes short lines much faster than one long
// one that folds over itself.
struct Line {
  struct P {
    int x, y;
  };
  P points[TESK_CURVE_PIECE];
  int n = 0;  // points waiting in this piece
  void add(float fx, float fy)
  {
    const P p = {cell_of(fx), cell_of(fy)};
    if (n > 0 && p.x == points[n - 1].x && p.y == points[n - 1].y) return;
    if (n == TESK_CURVE_PIECE) {
      flush();
      points[0] = points[TESK_CURVE_PIECE - 1];
      n = 1;
    }
    points[n++] = p;
  }
  void flush()
  {
    if (n == 0) return;
    G_UI_bgn_line();
    for (int i = 0; i < n; i++) G_UI_add_point(points[i].x / g_cells, points[i].y / g_cells);
    if (n == 1) G_UI_add_point(points[0].x / g_cells, points[0].y / g_cells);
    G_UI_end_line();
  }
  void end()
  {
    flush();
    n = 0;
  }
  bool empty() const { return n == 0; }
  P last() const { return points[n - 1]; }
};

template <typename T>
void to_pixels(const T *values, long offset, long stride, const TESK_SERIES *s, const float plot[4],
               float *xs, float *ys)
{
  const double sx = plot[2] / (s->dmax - s->dmin), sy = plot[3] / (s->vmax - s->vmin);
  for (int i = 0; i < s->n; i++) {
    const double v = (double)values[offset + i * stride];
    xs[i] = (float)(plot[0] + (s->domain[i] - s->dmin) * sx);
    ys[i] = std::isfinite(v) ? (float)(plot[1] + (v - s->vmin) * sy) : NAN;
  }
}

}  // namespace

int gui_series_pixels(const TESK_SERIES *s, const float plot[4], float *xs, float *ys)
{
  if (!s || !s->domain || !s->values || s->n <= 0 || !(s->dmax > s->dmin) ||
      !(s->vmax > s->vmin))
    return 0;
  switch (s->type) {
  case 0: to_pixels((const float *)s->values, s->offset, s->stride, s, plot, xs, ys); break;
  case 1:
  case 2: to_pixels((const int *)s->values, s->offset, s->stride, s, plot, xs, ys); break;
  case 4: to_pixels((const double *)s->values, s->offset, s->stride, s, plot, xs, ys); break;
  case 5: to_pixels((const unsigned char *)s->values, s->offset, s->stride, s, plot, xs, ys); break;
  default: return 0;
  }
  for (int i = 0; i < s->n; i++)
    if (!std::isfinite(xs[i])) ys[i] = NAN;
  return s->n;
}

int gui_decimate_pixels(const float *xs, const float *ys, int n, float *ox, float *oy)
{
  // Within one pixel column every point of the column lies on the same
  // vertical line once rounded, so the polyline through them covers the
  // column from its lowest to its highest point: the path first, lowest,
  // highest, last covers the same pixels with the round pen, and the
  // segments into and out of the column are the same ones.
  int m = 0;
  int i = 0;
  while (i < n) {
    if (std::isnan(ys[i])) {
      ox[m] = xs[i], oy[m] = NAN, m++;
      while (i < n && std::isnan(ys[i])) i++;
      continue;
    }
    const int c = cell_of(xs[i]);
    float lo = ys[i], hi = ys[i];
    int j = i + 1;
    while (j < n && !std::isnan(ys[j]) && cell_of(xs[j]) == c) {
      const float y = ys[j];
      lo = y < lo ? y : lo;
      hi = y > hi ? y : hi;
      j++;
    }
    ox[m] = xs[i], oy[m] = ys[i], m++;
    if (j - i > 1) {
      if (cell_of(lo) != cell_of(ys[i])) ox[m] = xs[i], oy[m] = lo, m++;
      if (cell_of(hi) != cell_of(ys[i])) ox[m] = xs[i], oy[m] = hi, m++;
      ox[m] = xs[j - 1], oy[m] = ys[j - 1], m++;
    }
    i = j;
  }
  return m;
}

void gui_draw_pixel_line(const float *xs, const float *ys, int n)
{
  Line line;
  for (int i = 0; i < n; i++) {
    if (std::isnan(ys[i]))
      line.end();
    else
      line.add(xs[i], ys[i]);
  }
  line.end();
}

void gui_draw_pixel_dashes(const float *xs, const float *ys, int n, const int *colors, int ncolors)
{
  if (ncolors <= 0) return;
  // Dashes of one colour that meet end to start go out as one line: the
  // round pen covers the same pixels, with far fewer strokes where the
  // segments are shorter than a dash.
  Line line;
  int current = -1;
  auto dash = [&](float ax, float ay, float bx, float by, int color) {
    const bool joins = !line.empty() && color == current && cell_of(ax) == line.last().x &&
                       cell_of(ay) == line.last().y;
    if (!joins) {
      line.end();
      G_UI_set_draw_color(color);
      current = color;
      line.add(ax, ay);
    }
    line.add(bx, by);
  };
  for (int i = 0; i + 1 < n; i++) {
    if (std::isnan(ys[i]) || std::isnan(ys[i + 1])) continue;
    const float x0 = xs[i], y0 = ys[i], x1 = xs[i + 1], y1 = ys[i + 1];
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0)) {
      dash(x0, y0, x1, y1, colors[0]);
      continue;
    }
    // Dashes 5 pixels long along the segment, the colours restarting at
    // every segment, the last dash cut at the segment's end.
    int k = 0;
    for (float done = 0; done < length; done += 5.0f, k++) {
      const float to = done + 5.0f < length ? done + 5.0f : length;
      dash(x0 + dx * done / length, y0 + dy * done / length, x0 + dx * to / length,
           y0 + dy * to / length, colors[k % ncolors]);
    }
  }
  line.end();
}

void gui_draw_pixel_dots(const float *xs, const float *ys, int n)
{
  int px = 0, py = 0;
  bool any = false;
  for (int i = 0; i < n; i++) {
    if (std::isnan(ys[i])) continue;
    // A dot on a pixel that already has one adds nothing.
    const int x = cell_of(xs[i]), y = cell_of(ys[i]);
    if (any && x == px && y == py) continue;
    any = true, px = x, py = y;
    G_UI_fill_circle(xs[i], ys[i], 3.0f);
  }
}

void gui_draw_series(const TESK_SERIES *s, const float plot[4], int style, const int *colors,
                     int ncolors, int decimate)
{
  if (!s || s->n <= 0) return;
  const float scale = G_UI_get_device_scale();
  g_cells = scale > 1.0f && scale < 1000.0f ? scale : 1.0f;
  struct Reset {
    ~Reset() { g_cells = 1.0f; }
  } reset;
  static std::vector<float> xs, ys, dx, dy;
  xs.resize((size_t)s->n), ys.resize((size_t)s->n);
  const int n = gui_series_pixels(s, plot, xs.data(), ys.data());
  if (n <= 0) return;
  const float *px = xs.data(), *py = ys.data();
  int m = n;
  if (decimate) {
    dx.resize((size_t)n * 4), dy.resize((size_t)n * 4);
    m = gui_decimate_pixels(px, py, n, dx.data(), dy.data());
    px = dx.data(), py = dy.data();
  }
  const int first = ncolors > 0 && colors ? colors[0] : 2;
  G_UI_set_line_width(2.0f);
  if (style != TESK_GRAPH_DOTS) {
    if (ncolors > 1 && colors)
      gui_draw_pixel_dashes(px, py, m, colors, ncolors);
    else {
      G_UI_set_draw_color(first);
      gui_draw_pixel_line(px, py, m);
    }
  }
  if (style == TESK_GRAPH_DOTTED_LINE || style == TESK_GRAPH_DOTS) {
    G_UI_set_draw_color(first);
    G_UI_set_fill_gray(-1);
    gui_draw_pixel_dots(xs.data(), ys.data(), n);
  }
}
