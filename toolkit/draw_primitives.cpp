// The drawing primitives and their attributes: lines, polygons, arcs,
// points, rectangles, circles, strings and markers, drawn with the same pen
// and brush into every open target of the current drawing area.
#include "draw_area.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

// ---- Pens, brushes, colours --------------------------------------------------------

// The draw colour as it reaches the targets: under XOR the entry that turns
// the XOR background into the XOR colour (the printer has no XOR and takes
// the XOR colour itself).
QColor draw_color(const pk_draw_area *a) {
  if (a->draw_operation == 1) {
    if (a->printing) return pk_target_color(a, a->xor_color);
    // Direct colours XOR as colours: the XOR background becomes the XOR
    // colour, and drawing again gives the background back.
    if (a->direct) return QColor::fromRgb(0xff000000u | ((pk_color_rgb(a->xor_color) ^ pk_color_rgb(a->xor_background)) & 0xffffffu));
    return pk_target_color(a, (a->xor_color ^ a->xor_background) & 0xff);
  }
  return pk_target_color(a, a->draw_color);
}

QColor line_color(const pk_draw_area *a) {
  if (a->printing && G_UI_get_pr_black_lines()) return QColor(Qt::black);
  return draw_color(a);
}

QColor fill_color(const pk_draw_area *a) {
  static const float grey[10] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.0f};
  if (a->fill_gray >= 0 && a->fill_gray <= 9) {
    const int g = static_cast<int>(grey[a->fill_gray] * 255.0f);
    return pk_target_direct(a, qRgb(g, g, g));
  }
  return draw_color(a);
}

QPen line_pen(const pk_draw_area *a) {
  static const Qt::PenStyle styles[4] = {Qt::SolidLine, Qt::DotLine, Qt::DashLine, Qt::DashDotLine};
  int width = a->printing ? pk_trunc(a->line_width * G_UI_get_pr_line_factor() + 0.5f) : pk_trunc(a->line_width);
  if (width < 0) width = 0;
  QPen pen(line_color(a), width, styles[a->line_style & 3]);
  if (width > 1) {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  return pen;
}

void use_pen(pk_draw_area *a) {
  const QPen pen = line_pen(a);
  for (int i = 0; i < a->num_targets; ++i) {
    a->targets[i]->setPen(pen);
    a->targets[i]->setBrush(Qt::NoBrush);
  }
}

// True while figures go out antialiased: a smooth page outside XOR.
bool smooth_now(const pk_draw_area *a) { return a->smooth && a->draw_operation == 0; }

// Runs `draw` with the line pen on every target. On the printer a screen
// pixel becomes a square of the magnification; lines run through the
// middle of their squares, as on the screen they run through their pixels.
// Smooth lines on the screen run through pixel centres alike, so a
// straight line one pixel wide covers its pixels and not half of two.
template <typename Draw>
void stroke(pk_draw_area *a, Draw draw) {
  use_pen(a);
  const bool centred = a->printing || smooth_now(a);
  for (int i = 0; i < a->num_targets; ++i) {
    QPainter *p = a->targets[i];
    if (centred) p->translate(0.5, 0.5);
    draw(p);
    if (centred) p->translate(-0.5, -0.5);
  }
}

void use_brush(pk_draw_area *a) {
  const QBrush brush(fill_color(a));
  for (int i = 0; i < a->num_targets; ++i) {
    a->targets[i]->setPen(Qt::NoPen);
    a->targets[i]->setBrush(brush);
  }
}

// ---- Point lists -----------------------------------------------------------------------

enum class Figure { open_line, closed_line, polygon };

// Draws drawing-coordinate points as an open line, a closed line or a
// filled polygon. Smooth pages and the printer keep the coordinates'
// fractions; the classic look rounds each point to its pixel.
void draw_figure(pk_draw_area *a, const std::vector<QPointF> &pts, Figure figure) {
  if (pts.empty()) return;
  if (a->printing || smooth_now(a)) {
    std::vector<QPointF> &dev = pk_drawing().scratch_f;
    dev.resize(pts.size() + 1);
    const double h1 = a->height - 1;
    for (std::size_t i = 0; i < pts.size(); ++i) dev[i] = QPointF(pts[i].x(), h1 - pts[i].y());
    int n = static_cast<int>(pts.size());
    if (figure == Figure::closed_line) dev[static_cast<std::size_t>(n++)] = dev[0];
    if (figure == Figure::polygon) {
      use_brush(a);
      const bool centred = !a->printing;
      for (int i = 0; i < a->num_targets; ++i) {
        if (centred) a->targets[i]->translate(0.5, 0.5);
        a->targets[i]->drawPolygon(dev.data(), n, Qt::OddEvenFill);
        if (centred) a->targets[i]->translate(-0.5, -0.5);
      }
    } else {
      stroke(a, [&](QPainter *p) { p->drawPolyline(dev.data(), n); });
    }
    return;
  }
  std::vector<QPoint> &dev = pk_drawing().scratch;
  dev.resize(pts.size() + 1);
  const int h1 = a->height - 1;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const int x = pk_round(static_cast<float>(pts[i].x())), y = pk_round(static_cast<float>(pts[i].y()));
    dev[i] = QPoint(x, h1 - y);
  }
  int n = static_cast<int>(pts.size());
  if (figure == Figure::closed_line) dev[static_cast<std::size_t>(n++)] = dev[0];
  if (figure == Figure::polygon) {
    use_brush(a);
    for (int i = 0; i < a->num_targets; ++i) a->targets[i]->drawPolygon(dev.data(), n, Qt::OddEvenFill);
  } else {
    stroke(a, [&](QPainter *p) { p->drawPolyline(dev.data(), n); });
  }
}

// The device rectangle spanned by two rounded drawing corners, both
// included.
QRect corner_rect(const pk_draw_area *a, float x1, float y1, float x2, float y2) {
  int ax = pk_round(x1), bx = pk_round(x2);
  int ay = pk_flip(a, pk_round(y1)), by = pk_flip(a, pk_round(y2));
  if (ax > bx) std::swap(ax, bx);
  if (ay > by) std::swap(ay, by);
  return QRect(QPoint(ax, ay), QPoint(bx, by));
}

// An outline rectangle in Qt covers one pixel more than its size; this is
// the rectangle whose outline passes through both corners.
QRect outline_rect(const QRect &r) { return QRect(r.topLeft(), QSize(r.width() - 1, r.height() - 1)); }

// Outlines a figure whose device box is `r` (both corners included) with
// `draw`, given the outline rectangle. A box one pixel thin is its own
// outline, a line or a single pixel, which Qt would not draw from an empty
// outline rectangle.
template <typename Draw>
void stroke_box(pk_draw_area *a, const QRect &r, Draw draw) {
  stroke(a, [&](QPainter *p) {
    if (r.width() == 1 && r.height() == 1)
      p->drawPoint(r.topLeft());
    else if (r.width() == 1 || r.height() == 1)
      p->drawLine(r.topLeft(), r.bottomRight());
    else
      draw(p, outline_rect(r));
  });
}

// Fills the ellipse inscribed in the device box `r` (both corners
// included) row by row: a pixel belongs to it when its centre lies inside
// the ellipse, so the fill is symmetric and a box of one pixel fills that
// pixel. Only the rows and columns of the area are visited. The printer
// draws the same ellipse smoothly at its own resolution.
void fill_ellipse(pk_draw_area *a, const QRect &r) {
  if (a->printing || smooth_now(a)) {
    use_brush(a);
    for (int i = 0; i < a->num_targets; ++i) a->targets[i]->drawEllipse(QRectF(r));
    return;
  }
  const QColor c = fill_color(a);
  const double rx = r.width() / 2.0, ry = r.height() / 2.0;
  const int j0 = std::max(0, -r.y()), j1 = std::min(r.height(), a->height - r.y());
  for (int j = j0; j < j1; ++j) {
    const double dy = (j + 0.5 - ry) / ry;
    const double half = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
    const double from = std::max(-1.0, r.x() + std::ceil(rx - half - 0.5));
    const double to = std::min(static_cast<double>(a->width), r.x() + std::floor(rx + half - 0.5));
    if (from > to) continue;
    const QRect span(static_cast<int>(from), r.y() + j, static_cast<int>(to - from) + 1, 1);
    for (int i = 0; i < a->num_targets; ++i) a->targets[i]->fillRect(span, c);
  }
}

void add_arc_points(float cx, float cy, float r, float a0, float a1) {
  std::vector<QPointF> &pts = pk_drawing().points;
  for (int i = 0; i <= 24; ++i) {
    const double ang = (a0 + (a1 - a0) * i / 24.0) * M_PI / 180.0;
    pts.emplace_back(static_cast<float>(cx + r * std::cos(ang)), static_cast<float>(cy + r * std::sin(ang)));
  }
}

// ---- Fonts -----------------------------------------------------------------------------

// Font f: family f / 18, style (f % 18) / 6, size (f % 18) % 6. Its cell
// height (ascent + descent) is 1.2 x points pixels, truncated: the face is
// the largest pixel size that fits the cell, and the cell is the height the
// program is told and aligns with even where the face comes out a pixel
// shorter (font sizes step in whole pixels of the face's own metrics).
struct pk_font {
  QFont face;
  QFont smooth_face;  // the same face, antialiased
  int cell;    // the font's height in drawing units
  int ascent;  // baseline below the top of the cell
};

const pk_font &font_of(int number) {
  static std::array<pk_font *, 72> cache{};
  if (number < 0 || number > 71) number = 38;
  if (pk_font *f = cache[static_cast<std::size_t>(number)]) return *f;
  // The faces the build installs (fonts-dejavu-core), named in full, so
  // that what the user sees does not change with the other fonts of the
  // machine. The symbol family draws its characters as Unicode
  // (symbol_text), which the sans-serif face's Greek and mathematical
  // glyphs serve.
  static const char *const faces[4] = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "DejaVu Sans"};
  static const QFont::StyleHint hints[4] = {QFont::SansSerif, QFont::TypeWriter, QFont::Serif, QFont::SansSerif};
  static const int points[6] = {8, 10, 12, 14, 18, 24};
  const int family = number / 18, style = (number % 18) / 6, size = (number % 18) % 6;
  auto *f = new pk_font{QFont(QString::fromLatin1(faces[family])), QFont(), 0, 0};
  QFont &face = f->face;
  face.setStyleHint(hints[family], QFont::NoAntialias);
  face.setStyleStrategy(QFont::NoAntialias);
  face.setWeight(style == 1 ? QFont::Bold : QFont::Normal);
  face.setItalic(style == 2);
  f->cell = static_cast<int>(1.2 * points[size]);
  int px = f->cell;
  face.setPixelSize(px);
  while (px > 1 && QFontMetrics(face).height() > f->cell) face.setPixelSize(--px);
  // A face shorter than its cell sits on the cell's bottom, so text
  // aligned at its bottom stands on its point.
  const QFontMetrics m(face);
  f->ascent = m.ascent() + std::max(0, f->cell - m.height());
  f->smooth_face = face;
  f->smooth_face.setStyleStrategy(QFont::PreferAntialias);
  cache[static_cast<std::size_t>(number)] = f;
  return *f;
}

// Text in the symbol font's own encoding (its letters are Greek, several
// punctuation codes and the upper half are mathematical signs) as Unicode.
QString symbol_text(const char *text) {
  static const char16_t low[0x7f - 0x20] = {
      u' ', u'!', u'\u2200', u'#', u'\u2203', u'%', u'&', u'\u220b', u'(', u')', u'\u2217', u'+', u',',
      u'\u2212', u'.', u'/', u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';',
      u'<', u'=', u'>', u'?', u'\u2245', u'\u0391', u'\u0392', u'\u03a7', u'\u0394', u'\u0395', u'\u03a6',
      u'\u0393', u'\u0397', u'\u0399', u'\u03d1', u'\u039a', u'\u039b', u'\u039c', u'\u039d', u'\u039f',
      u'\u03a0', u'\u0398', u'\u03a1', u'\u03a3', u'\u03a4', u'\u03a5', u'\u03c2', u'\u03a9', u'\u039e',
      u'\u03a8', u'\u0396', u'[', u'\u2234', u']', u'\u22a5', u'_', u'\u203e', u'\u03b1', u'\u03b2',
      u'\u03c7', u'\u03b4', u'\u03b5', u'\u03c6', u'\u03b3', u'\u03b7', u'\u03b9', u'\u03d5', u'\u03ba',
      u'\u03bb', u'\u03bc', u'\u03bd', u'\u03bf', u'\u03c0', u'\u03b8', u'\u03c1', u'\u03c3', u'\u03c4',
      u'\u03c5', u'\u03d6', u'\u03c9', u'\u03be', u'\u03c8', u'\u03b6', u'{', u'|', u'}', u'\u223c'};
  static const struct {
    unsigned char code;
    char16_t ch;
  } high[] = {{0xa1, u'\u03d2'}, {0xa2, u'\u2032'}, {0xa3, u'\u2264'}, {0xa4, u'\u2044'}, {0xa5, u'\u221e'},
              {0xab, u'\u2194'}, {0xac, u'\u2190'}, {0xad, u'\u2191'}, {0xae, u'\u2192'}, {0xaf, u'\u2193'},
              {0xb0, u'\u00b0'}, {0xb1, u'\u00b1'}, {0xb2, u'\u2033'}, {0xb3, u'\u2265'}, {0xb4, u'\u00d7'},
              {0xb5, u'\u221d'}, {0xb6, u'\u2202'}, {0xb7, u'\u2022'}, {0xb8, u'\u00f7'}, {0xb9, u'\u2260'},
              {0xba, u'\u2261'}, {0xbb, u'\u2248'}, {0xbc, u'\u2026'}, {0xc4, u'\u2297'}, {0xc5, u'\u2295'},
              {0xc6, u'\u2205'}, {0xc7, u'\u2229'}, {0xc8, u'\u222a'}, {0xce, u'\u2208'}, {0xcf, u'\u2209'},
              {0xd0, u'\u2220'}, {0xd1, u'\u2207'}, {0xd5, u'\u220f'}, {0xd6, u'\u221a'}, {0xd7, u'\u22c5'},
              {0xd8, u'\u00ac'}, {0xd9, u'\u2227'}, {0xda, u'\u2228'}, {0xdb, u'\u21d4'}, {0xde, u'\u21d2'},
              {0xe5, u'\u2211'}, {0xf2, u'\u222b'}};
  QString out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    char16_t ch = u'?';
    if (*p >= 0x20 && *p < 0x7f) {
      ch = low[*p - 0x20];
    } else {
      for (const auto &h : high)
        if (h.code == *p) ch = h.ch;
    }
    out.append(QChar(ch));
  }
  return out;
}

// The text as the current font shows it.
QString shown_text(const pk_draw_area *a, const char *text) {
  return a->font / 18 == 3 ? symbol_text(text) : pk_qstring(text);
}

}  // namespace

// ---- Point buffer and figures -------------------------------------------------------------

void G_UI_bgn_line(void) { pk_drawing().points.clear(); }
void G_UI_bgn_closed_line(void) { pk_drawing().points.clear(); }
void G_UI_bgn_polygon(void) { pk_drawing().points.clear(); }

void G_UI_end_line(void) {
  if (pk_draw_area *a = pk_page_area("G_UI_end_line")) draw_figure(a, pk_drawing().points, Figure::open_line);
}

void G_UI_end_closed_line(void) {
  if (pk_draw_area *a = pk_page_area("G_UI_end_closed_line")) draw_figure(a, pk_drawing().points, Figure::closed_line);
}

void G_UI_end_polygon(void) {
  if (pk_draw_area *a = pk_page_area("G_UI_end_polygon")) draw_figure(a, pk_drawing().points, Figure::polygon);
}

void G_UI_add_point(float x, float y) { pk_drawing().points.emplace_back(x, y); }

void G_UI_add_arc(float cx, float cy, float radius, float start_angle, float end_angle) {
  add_arc_points(cx, cy, radius, start_angle, end_angle);
}

// ---- Single figures ---------------------------------------------------------------------------

void G_UI_draw_point(float x, float y) {
  pk_draw_area *a = pk_page_area("G_UI_draw_point");
  if (!a) return;
  const QRect px(pk_round(x), pk_flip(a, pk_round(y)), 1, 1);
  const QColor c = draw_color(a);
  for (int i = 0; i < a->num_targets; ++i) a->targets[i]->fillRect(px, c);
}

void G_UI_draw_rect(float x1, float y1, float x2, float y2) {
  pk_draw_area *a = pk_page_area("G_UI_draw_rect");
  if (!a) return;
  stroke_box(a, corner_rect(a, x1, y1, x2, y2), [](QPainter *p, const QRect &r) { p->drawRect(r); });
}

void G_UI_fill_rect(float x1, float y1, float x2, float y2) {
  pk_draw_area *a = pk_page_area("G_UI_fill_rect");
  if (!a) return;
  const QRect r = corner_rect(a, x1, y1, x2, y2);
  const QColor c = fill_color(a);
  for (int i = 0; i < a->num_targets; ++i) a->targets[i]->fillRect(r, c);
}

void G_UI_draw_circle(float cx, float cy, float radius) {
  pk_draw_area *a = pk_page_area("G_UI_draw_circle");
  if (!a) return;
  stroke_box(a, corner_rect(a, cx - radius, cy - radius, cx + radius, cy + radius),
             [](QPainter *p, const QRect &r) { p->drawEllipse(r); });
}

void G_UI_fill_circle(float cx, float cy, float radius) {
  pk_draw_area *a = pk_page_area("G_UI_fill_circle");
  if (!a) return;
  fill_ellipse(a, corner_rect(a, cx - radius, cy - radius, cx + radius, cy + radius));
}

void G_UI_draw_arc(float cx, float cy, float radius, float start_angle, float end_angle) {
  pk_draw_area *a = pk_page_area("G_UI_draw_arc");
  if (!a) return;
  // Angles run counter-clockwise from the positive x axis, as Qt's do on
  // the screen, since the rows are already flipped.
  const int start = static_cast<int>(std::lround(start_angle * 16.0));
  const int span = static_cast<int>(std::lround((end_angle - start_angle) * 16.0));
  stroke_box(a, corner_rect(a, cx - radius, cy - radius, cx + radius, cy + radius),
             [&](QPainter *p, const QRect &r) { p->drawArc(r, start, span); });
}

// ---- Strings -------------------------------------------------------------------------------

static void draw_text(pk_draw_area *a, float x, float y, const char *text) {
  pk_drawing_state &d = pk_drawing();
  const pk_font &font = font_of(a->font);
  const QString s = shown_text(a, text);
  const double h = font.cell;
  const double w = QFontMetrics(font.face).horizontalAdvance(s);
  const double left = a->halign == 1 ? x : a->halign == 2 ? x - w / 2 : x - w;
  const double top = a->valign == 2 ? y + h / 2 : a->valign == 4 ? y : y + h;
  const int dx = pk_round(static_cast<float>(left));
  const int baseline = pk_flip(a, pk_round(static_cast<float>(top))) + font.ascent;
  const QPen pen(draw_color(a));
  const QFont &face = smooth_now(a) ? font.smooth_face : font.face;
  for (int i = 0; i < a->num_targets; ++i) {
    a->targets[i]->setFont(face);
    a->targets[i]->setPen(pen);
    a->targets[i]->drawText(QPoint(dx, baseline), s);
  }
  if (a->halign == 1) {
    d.string_x = static_cast<float>(x + w);
    d.string_y = y;
  } else {
    d.string_x = d.string_y = 0.0f;
  }
}

void G_UI_draw_string(float x, float y, const char *text) {
  pk_draw_area *a = pk_page_area("G_UI_draw_string");
  if (a && text) draw_text(a, x, y, text);
}

void G_UI_append_string(float dx, float dy, const char *text) {
  pk_draw_area *a = pk_page_area("G_UI_append_string");
  if (!a || !text) return;
  if (a->halign != 1) {
    pk_warning("G_UI_append_string", "Append string only with horizontal alignment\n");
    return;
  }
  const pk_drawing_state &d = pk_drawing();
  draw_text(a, d.string_x + dx, d.string_y + dy, text);
}

void G_UI_get_string_pos(float *x, float *y) {
  const pk_drawing_state &d = pk_drawing();
  if (x) *x = d.string_x;
  if (y) *y = d.string_y;
}

float G_UI_get_font_height(void) {
  pk_draw_area *a = pk_current_area("G_UI_get_font_height");
  if (!a || !a->in_page) return 1.0f;
  return static_cast<float>(font_of(a->font).cell);
}

float G_UI_get_string_width(const char *text) {
  pk_draw_area *a = pk_current_area("G_UI_get_string_width");
  if (!a || !a->in_page) return 1.0f;
  return static_cast<float>(QFontMetrics(font_of(a->font).face).horizontalAdvance(shown_text(a, text ? text : "")));
}

// ---- Attributes ------------------------------------------------------------------------------

void G_UI_set_draw_operation(int operation) {
  pk_draw_area *a = pk_current_area("G_UI_set_draw_operation");
  if (!a) return;
  if (operation != 0 && operation != 1) {
    pk_warning("G_UI_set_draw_operation", "Invalid draw_operation\n");
    return;
  }
  a->draw_operation = operation;
  // XOR works on the screen images; the printer keeps copying.
  if (a->printing) return;
  const auto mode = operation ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver;
  // XOR never blends: a figure drawn twice gives back every pixel.
  const bool smooth = a->smooth && operation == 0;
  for (int i = 0; i < a->num_targets; ++i) {
    a->targets[i]->setCompositionMode(mode);
    a->targets[i]->setRenderHint(QPainter::Antialiasing, smooth);
    a->targets[i]->setRenderHint(QPainter::TextAntialiasing, smooth);
  }
}

void G_UI_set_line_width(float width) {
  pk_draw_area *a = pk_current_area("G_UI_set_line_width");
  if (!a) return;
  if (!(width >= 0.0f)) {
    pk_warning("G_UI_set_line_width", "Invalid line width: %f\n", static_cast<double>(width));
    return;
  }
  a->line_width = width;
}

void G_UI_set_line_style(int style) {
  pk_draw_area *a = pk_current_area("G_UI_set_line_style");
  if (!a) return;
  if (style < 0 || style > 3) {
    pk_warning("G_UI_set_line_style", "Invalid line style: %d\n", style);
    return;
  }
  a->line_style = style;
}

void G_UI_set_draw_color(int color) {
  pk_draw_area *a = pk_current_area("G_UI_set_draw_color");
  if (!a) return;
  if (pk_color_mode() == 1 && color != 0) color = 1;
  if (color < 0 || color >= pk_color_count()) {
    pk_warning("G_UI_set_draw_color", "Entry in colormap out of range, %d\n", color);
    return;
  }
  a->draw_color = color;
}

void G_UI_set_xor_color(int color, int background) {
  pk_draw_area *a = pk_current_area("G_UI_set_xor_color");
  if (!a) return;
  if (color < 0 || color >= pk_color_count()) {
    pk_warning("G_UI_set_xor_color", "XOR color in colormap out of range, %d\n", color);
    return;
  }
  if (background < 0 || background >= pk_color_count()) {
    pk_warning("G_UI_set_xor_color", "XOR background in colormap out of range, %d\n", background);
    return;
  }
  a->xor_color = color;
  a->xor_background = background;
}

void G_UI_set_fill_gray(int level) {
  pk_draw_area *a = pk_current_area("G_UI_set_fill_gray");
  if (!a) return;
  if (level < -1 || level > 9) {
    pk_warning("G_UI_set_fill_gray", "Invalid grayscale, %d\n", level);
    return;
  }
  a->fill_gray = level;
}

void G_UI_set_draw_font(int font) {
  pk_draw_area *a = pk_current_area("G_UI_set_draw_font");
  if (!a) return;
  if (font < 0 || font > 71) {
    pk_warning("G_UI_set_draw_font", "Invalid font, %d\n", font);
    return;
  }
  a->font = font;
}

void G_UI_set_string_align(int horizontal, int vertical) {
  pk_draw_area *a = pk_current_area("G_UI_set_string_align");
  if (!a) return;
  if (horizontal < 1 || horizontal > 3) {
    pk_warning("G_UI_set_string_align", "Invalid horizontal alignment\n");
    return;
  }
  if (vertical != 2 && vertical != 4 && vertical != 5) {
    pk_warning("G_UI_set_string_align", "Invalid vertical alignment\n");
    return;
  }
  a->halign = horizontal;
  a->valign = vertical;
}

// ---- Markers ----------------------------------------------------------------------------------

namespace {

struct Stroke {
  int count;
  float uv[16][2];
};

struct Shape {
  int count;
  Stroke strokes[4];
};

// Unit shapes of the ten marker types, scaled by the marker height.
const Shape &marker_shape(int type) {
  static Shape shapes[10];
  static bool made = false;
  if (!made) {
    made = true;
    shapes[0] = {2, {{2, {{0, 0.7071f}, {0, -0.7071f}}}, {2, {{0.7071f, 0}, {-0.7071f, 0}}}}};
    shapes[1] = {2, {{2, {{0.5f, 0.5f}, {-0.5f, -0.5f}}}, {2, {{0.5f, -0.5f}, {-0.5f, 0.5f}}}}};
    shapes[2] = {4,
                 {{2, {{0, 0.5946f}, {0, -0.5946f}}},
                  {2, {{0.4204f, 0.4204f}, {-0.4204f, -0.4204f}}},
                  {2, {{0.5946f, 0}, {-0.5946f, 0}}},
                  {2, {{0.4204f, -0.4204f}, {-0.4204f, 0.4204f}}}}};
    shapes[3] = {1, {{4, {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}}}}};
    Stroke circle{16, {}};
    for (int k = 0; k < 16; ++k) {
      const double ang = (90.0 - 22.5 * k) * M_PI / 180.0;
      circle.uv[k][0] = static_cast<float>(0.5946 * std::cos(ang));
      circle.uv[k][1] = static_cast<float>(0.5946 * std::sin(ang));
    }
    shapes[4] = {1, {circle}};
    shapes[5] = {1, {{3, {{0, 0.8774f}, {0.7598f, -0.4387f}, {-0.7598f, -0.4387f}}}}};
    shapes[6] = {1, {{3, {{0.7598f, 0.4387f}, {0, -0.8774f}, {-0.7598f, 0.4387f}}}}};
    shapes[7] = {1, {{4, {{0, 0.7071f}, {0.7071f, 0}, {0, -0.7071f}, {-0.7071f, 0}}}}};
    shapes[8] = {1,
                 {{8,
                   {{0, 0.7071f},
                    {0.15f, 0.15f},
                    {0.7071f, 0},
                    {0.15f, -0.15f},
                    {0, -0.7071f},
                    {-0.15f, -0.15f},
                    {-0.7071f, 0},
                    {-0.15f, 0.15f}}}}};
    shapes[9] = {1,
                 {{10,
                   {{0, 0.6485f},
                    {0.1456f, 0.2004f},
                    {0.6168f, 0.2004f},
                    {0.2356f, -0.07655f},
                    {0.3812f, -0.5247f},
                    {0, -0.2477f},
                    {-0.3812f, -0.5247f},
                    {-0.2356f, -0.07655f},
                    {-0.6168f, 0.2004f},
                    {-0.1456f, 0.2004f}}}}};
  }
  return shapes[(type >= 1 && type <= 10) ? type - 1 : 4];
}

void draw_shape(pk_draw_area *a, const Shape &shape, float x, float y, float h, bool fill) {
  std::vector<QPointF> pts;
  for (int s = 0; s < shape.count; ++s) {
    const Stroke &st = shape.strokes[s];
    pts.clear();
    for (int k = 0; k < st.count; ++k) pts.emplace_back(x + h * st.uv[k][0], y + h * st.uv[k][1]);
    if (st.count < 3) {
      if (!fill) draw_figure(a, pts, Figure::open_line);
    } else {
      draw_figure(a, pts, fill ? Figure::polygon : Figure::closed_line);
    }
  }
}

}  // namespace

void G_UI_draw_markers(const float *x, const float *y, int count) {
  pk_draw_area *a = pk_page_area("G_UI_draw_markers");
  if (!a || !x || !y) return;
  const pk_drawing_state &d = pk_drawing();
  const Shape &shape = marker_shape(d.marker_type);
  a->line_width = d.marker_style == 2 ? 2.0f : 1.0f;
  a->draw_color = d.marker_color;
  // Markers are filled in the marker colour, whatever fill grey is set.
  const int fill_gray = a->fill_gray;
  a->fill_gray = -1;
  for (int i = 0; i < count; ++i) {
    a->draw_color = d.marker_color;
    if (d.marker_style == 3 || d.marker_style == 4) draw_shape(a, shape, x[i], y[i], d.marker_height, true);
    if (d.marker_style == 4) a->draw_color = d.marker_outline;
    draw_shape(a, shape, x[i], y[i], d.marker_height, false);
  }
  a->fill_gray = fill_gray;
}

void G_UI_set_marker_type(int type) {
  if (type < 1 || type > 10) {
    pk_warning("G_UI_set_marker_type", "Invalid marker type\n");
    return;
  }
  pk_drawing().marker_type = type;
}

void G_UI_set_marker_style(int style) {
  if (style < 1 || style > 4) {
    pk_warning("G_UI_set_marker_style", "Invalid marker style\n");
    return;
  }
  pk_drawing().marker_style = style;
}

void G_UI_set_marker_height(float height) {
  if (!(height > 0.0f)) {
    pk_warning("G_UI_set_marker_height", "Invalid marker height\n");
    return;
  }
  pk_drawing().marker_height = height;
}

void G_UI_set_marker_color(int color) { pk_drawing().marker_color = color; }

void G_UI_set_marker_outline(int color) { pk_drawing().marker_outline = color; }

const char *G_UI_get_font_family(int font) {
  static std::string family;
  family = QFontInfo(font_of(font).face).family().toStdString();
  return family.c_str();
}
