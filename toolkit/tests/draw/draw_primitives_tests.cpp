// Primitives drawn into the backing store and read back pixel by pixel:
// origin at the bottom-left, rounding, corners, colours by index, clipping,
// XOR restoring exactly, strings and markers.
#include "draw_fixture.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

TEST_F(DrawAreaTest, OriginIsBottomLeftAndCoordinatesRoundHalfAwayFromZero) {
  page();
  G_UI_set_draw_color(2);
  G_UI_draw_point(0, 0);
  G_UI_draw_point(2.5f, 2.5f);
  G_UI_draw_point(W - 1.4f, H - 1.4f);
  G_UI_end_page();
  EXPECT_EQ(backing().pixel(0, H - 1), pk_code(2));  // bottom-left pixel
  EXPECT_EQ(index_at(3, 3), 2);
  EXPECT_EQ(index_at(2, 2), 0);
  EXPECT_EQ(index_at(W - 1, H - 1), 2);
  EXPECT_EQ(count_index(2), 3);
}

// Each page starts from the defaults whatever the last one left: viewport
// over the whole area, copy, draw colour 1, fill with the draw colour,
// font 38. A page opened without clearing keeps what the area holds.
TEST_F(DrawAreaTest, EveryPageStartsFromTheDefaults) {
  page();
  G_UI_set_draw_color(5);
  G_UI_fill_rect(0, 0, 3, 3);
  G_UI_set_viewport(10, 10, 20, 20);
  G_UI_set_draw_operation(1);
  G_UI_set_xor_color(6, 2);
  G_UI_set_fill_gray(4);
  G_UI_set_draw_font(0);
  G_UI_end_page();
  ASSERT_EQ(G_UI_bgn_page(0), 1);
  EXPECT_EQ(static_cast<int>(G_UI_get_font_height()), 14);
  float v[4];
  G_UI_get_viewport(&v[0], &v[1], &v[2], &v[3]);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[3], H - 1.0f);
  G_UI_fill_rect(4, 0, W - 1, H - 1);
  G_UI_end_page();
  EXPECT_EQ(index_at(1, 1), 5);  // not cleared
  EXPECT_EQ(index_at(4, 0), 1);
  EXPECT_EQ(index_at(W - 1, H - 1), 1);
  EXPECT_EQ(count_index(1), (W - 4) * H);
}

// Arc angles run counter-clockwise from the positive x axis with y
// upwards, and the arc runs through the points G_UI_add_arc samples.
TEST_F(DrawAreaTest, ArcsTurnCounterClockwiseThroughTheirSamples) {
  const float cx = 30, cy = 24, r = 15;
  struct Case {
    float from, to;
    int sx, sy;  // the quadrant: signs of x - cx and y - cy
  } cases[] = {{0, 90, 1, 1}, {90, 180, -1, 1}, {180, 270, -1, -1}, {270, 360, 1, -1}};
  for (const Case &c : cases) {
    page();
    G_UI_draw_arc(cx, cy, r, c.from, c.to);
    G_UI_end_page();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (index_at(x, y) == 1) {
          EXPECT_GE((x - cx) * c.sx, -1) << c.from << " at " << x << "," << y;
          EXPECT_GE((y - cy) * c.sy, -1) << c.from << " at " << x << "," << y;
        }
    for (int i = 0; i <= 24; ++i) {
      const double a = (c.from + (c.to - c.from) * i / 24.0) * M_PI / 180.0;
      const int px = static_cast<int>(std::lround(cx + r * std::cos(a)));
      const int py = static_cast<int>(std::lround(cy + r * std::sin(a)));
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) near = near || index_at(px + dx, py + dy) == 1;
      EXPECT_TRUE(near) << c.from << " sample " << i;
    }
  }
}

TEST_F(DrawAreaTest, RectanglesIncludeBothCornersInEitherOrder) {
  struct Case {
    float x1, y1, x2, y2;
  } cases[] = {{10, 10, 5, 20}, {5, 20, 10, 10}, {5.4f, 9.6f, 10.2f, 20.4f}};
  for (const Case &c : cases) {
    page();
    G_UI_draw_rect(c.x1, c.y1, c.x2, c.y2);
    G_UI_end_page();
    for (int y = 10; y <= 20; ++y) {
      EXPECT_EQ(index_at(5, y), 1) << "left edge y=" << y;
      EXPECT_EQ(index_at(10, y), 1) << "right edge y=" << y;
    }
    for (int x = 5; x <= 10; ++x) {
      EXPECT_EQ(index_at(x, 10), 1);
      EXPECT_EQ(index_at(x, 20), 1);
    }
    EXPECT_EQ(index_at(7, 15), 0);
    EXPECT_EQ(count_index(1), 2 * 11 + 2 * 4);
  }
  page();
  G_UI_set_draw_color(4);
  G_UI_fill_rect(10, 20, 5, 10);
  G_UI_end_page();
  EXPECT_EQ(count_index(4), 6 * 11);
  EXPECT_EQ(index_at(5, 10), 4);
  EXPECT_EQ(index_at(10, 20), 4);
  EXPECT_EQ(index_at(11, 20), 0);
}

// A box one pixel thin is still outlined or filled, and a filled circle
// covers its whole box, the same on every side.
TEST_F(DrawAreaTest, ThinBoxesAndFilledCirclesKeepBothCorners) {
  enum Kind { rect, circle, arc, filled };
  struct Case {
    Kind kind;
    float a, b, c, d;  // corners, or centre and radius
    int x1, y1, x2, y2, pixels;
  } cases[] = {
      {rect, 10, 10, 10, 10, 10, 10, 10, 10, 1},  {rect, 5, 20, 5, 10, 5, 10, 5, 20, 11},
      {rect, 5, 12, 15, 12, 5, 12, 15, 12, 11},   {circle, 30, 30, 0, 0, 30, 30, 30, 30, 1},
      {arc, 30, 30, 0, 0, 30, 30, 30, 30, 1},
      {filled, 30, 30, 0, 0, 30, 30, 30, 30, 1},  {filled, 20, 20, 3, 0, 17, 17, 23, 23, -1},
      {filled, 40, 20, 10.4f, 0, 30, 10, 50, 30, -1},
  };
  for (const Case &c : cases) {
    page();
    G_UI_set_draw_color(4);
    if (c.kind == rect) G_UI_draw_rect(c.a, c.b, c.c, c.d);
    if (c.kind == circle) G_UI_draw_circle(c.a, c.b, c.c);
    if (c.kind == arc) G_UI_draw_arc(c.a, c.b, c.c, 0, 90);
    if (c.kind == filled) G_UI_fill_circle(c.a, c.b, c.c);
    G_UI_end_page();
    int x1 = W, y1 = H, x2 = -1, y2 = -1;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (index_at(x, y) == 4) {
          x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
          // Filled circles are symmetric about both axes of their box.
          if (c.kind == filled) {
            EXPECT_EQ(index_at(c.x1 + c.x2 - x, y), 4) << x << "," << y;
            EXPECT_EQ(index_at(x, c.y1 + c.y2 - y), 4) << x << "," << y;
          }
        }
    EXPECT_EQ(x1, c.x1) << "case at " << c.a << "," << c.b;
    EXPECT_EQ(y1, c.y1) << "case at " << c.a << "," << c.b;
    EXPECT_EQ(x2, c.x2) << "case at " << c.a << "," << c.b;
    EXPECT_EQ(y2, c.y2) << "case at " << c.a << "," << c.b;
    if (c.pixels >= 0) {
      EXPECT_EQ(count_index(4), c.pixels);
    }
  }
}

TEST_F(DrawAreaTest, FillsUseTheDrawColourOrTheGreyTable) {
  page();
  G_UI_set_draw_color(6);
  G_UI_fill_rect(0, 0, 9, 9);
  G_UI_set_fill_gray(5);
  G_UI_fill_rect(10, 0, 19, 9);
  G_UI_set_fill_gray(9);
  G_UI_fill_rect(20, 0, 29, 9);
  G_UI_set_fill_gray(-1);
  G_UI_bgn_polygon();
  G_UI_add_point(30, 0);
  G_UI_add_point(39, 0);
  G_UI_add_point(39, 9);
  G_UI_add_point(30, 9);
  G_UI_end_polygon();
  G_UI_end_page();
  EXPECT_EQ(index_at(5, 5), 6);
  EXPECT_EQ(backing().pixel(15, H - 6), qRgb(127, 127, 127));
  // Black from the grey table is a direct colour, never entry 0's code.
  const QRgb black = backing().pixel(25, H - 6);
  EXPECT_FALSE(pk_is_code(black));
  EXPECT_LE(qRed(black) + qGreen(black) + qBlue(black), 1);
  EXPECT_EQ(index_at(35, 5), 6);
}

TEST_F(DrawAreaTest, DrawColourIsCheckedAgainstTheColormap) {
  page();
  G_UI_set_draw_color(3);
  testing::internal::CaptureStderr();
  G_UI_set_draw_color(180);
  G_UI_set_xor_color(200, 999);
  G_UI_set_line_style(4);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Function: G_UI_set_draw_color, WARNING\nEntry in colormap out of range, 180\n"), std::string::npos);
  EXPECT_NE(err.find("XOR color in colormap out of range, 200"), std::string::npos);
  EXPECT_EQ(err.find("XOR background"), std::string::npos);
  EXPECT_NE(err.find("Invalid line style: 4"), std::string::npos);
  G_UI_draw_point(1, 1);
  G_UI_end_page();
  EXPECT_EQ(index_at(1, 1), 3);
}

TEST_F(DrawAreaTest, ViewportClipsWithItsCornersIncluded) {
  page();
  G_UI_set_viewport(10, 10, 19, 29);
  G_UI_set_draw_color(2);
  G_UI_fill_rect(0, 0, W - 1, H - 1);
  G_UI_end_page();
  EXPECT_EQ(count_index(2), 10 * 20);
  EXPECT_EQ(index_at(10, 10), 2);
  EXPECT_EQ(index_at(19, 29), 2);
  EXPECT_EQ(index_at(20, 29), 0);
  EXPECT_EQ(index_at(19, 30), 0);
}

TEST_F(DrawAreaTest, ClipPolygonNeedsThreePointsAndStaysInsideTheViewport) {
  page();
  G_UI_set_viewport(0, 0, 31, H - 1);
  G_UI_bgn_clip();
  G_UI_add_point(0, 0);
  G_UI_add_point(40, 0);
  G_UI_end_clip();  // two points: the viewport stays the clip
  G_UI_set_draw_color(5);
  G_UI_fill_rect(0, 0, W - 1, H - 1);
  EXPECT_EQ(count_index(5), 32 * H);

  G_UI_bgn_clip();
  G_UI_add_point(0, 0);
  G_UI_add_point(60, 0);
  G_UI_add_point(0, 40);
  G_UI_end_clip();
  G_UI_set_draw_color(2);
  G_UI_fill_rect(0, 0, W - 1, H - 1);
  G_UI_end_page();
  EXPECT_EQ(index_at(2, 2), 2);
  EXPECT_EQ(index_at(40, 2), 0);   // inside the triangle, outside the viewport
  EXPECT_EQ(index_at(28, 30), 5);  // inside the viewport, outside the triangle
}

// Draws one figure of every kind with the current attributes.
static void draw_scene() {
  G_UI_set_line_width(3);
  G_UI_draw_rect(3, 3, 40, 30);
  G_UI_set_line_width(1);
  G_UI_set_line_style(2);
  G_UI_draw_circle(30, 24, 12);
  G_UI_set_line_style(0);
  G_UI_draw_arc(20, 20, 15, 10, 250);
  G_UI_fill_rect(8, 8, 20, 14);
  G_UI_fill_circle(45, 30, 9);
  G_UI_bgn_polygon();
  G_UI_add_arc(30, 20, 18, 0, 300);
  G_UI_end_polygon();
  G_UI_bgn_closed_line();
  G_UI_add_point(1, 1);
  G_UI_add_point(60, 40);
  G_UI_add_point(5, 44);
  G_UI_end_closed_line();
  G_UI_draw_point(50, 5);
  G_UI_set_draw_font(20);
  G_UI_draw_string(4, 36, "XOR Ag");
}

// Antialiasing for one test, off again afterwards.
struct Smooth {
  explicit Smooth(int on) { G_UI_set_antialias(on); }
  ~Smooth() { G_UI_set_antialias(0); }
};

// Over a scene drawn smoothly or not, XOR stays exact.
TEST_F(DrawAreaTest, XorDrawnTwiceRestoresEveryPixel) {
  for (int smooth = 0; smooth < 2; ++smooth) {
    Smooth s(smooth);
    page();
    G_UI_set_draw_color(4);
    draw_scene();
    G_UI_set_draw_color(7);
    G_UI_fill_rect(30, 0, 63, 20);
    const QImage before = backing().copy();
    for (int pair = 0; pair < 2; ++pair) {
      G_UI_set_draw_operation(1);
      G_UI_set_xor_color(pair ? 5 : 3, pair ? 7 : 0);
      draw_scene();
      EXPECT_NE(backing(), before);
      draw_scene();
      EXPECT_EQ(backing(), before) << "smooth " << smooth << " pair " << pair;
      G_UI_set_draw_operation(0);
    }
    G_UI_end_page();
  }
}

// A diagonal line, a pie-like polygon and text blend their edges only
// with antialiasing on; the classic look keeps two colours, and a smooth
// area holds direct colours rather than codes.
TEST_F(DrawAreaTest, AntialiasingBlendsEdgesOfLinesPolygonsAndText) {
  auto colours = [&](int x0, int x1) {
    std::vector<QRgb> seen;
    for (int y = 0; y < H; ++y)
      for (int x = x0; x <= x1; ++x) {
        const QRgb px = backing().pixel(x, y);
        if (std::find(seen.begin(), seen.end(), px) == seen.end()) seen.push_back(px);
      }
    return seen.size();
  };
  for (int smooth = 0; smooth < 2; ++smooth) {
    Smooth s(smooth);
    page();
    G_UI_set_draw_color(1);
    G_UI_bgn_line();
    G_UI_add_point(1, 2);
    G_UI_add_point(20, 45);
    G_UI_end_line();
    G_UI_bgn_polygon();
    G_UI_add_arc(32, 24, 9, 0, 250);
    G_UI_add_point(32, 24);
    G_UI_end_polygon();
    G_UI_set_draw_font(4);
    G_UI_draw_string(44, 20, "Ag");
    G_UI_end_page();
    EXPECT_EQ(area_->draw->direct, smooth == 1);
    for (const auto &band : {std::pair<int, int>{0, 21}, {22, 42}, {43, 63}}) {
      if (smooth)
        EXPECT_GT(colours(band.first, band.second), 4u) << band.first;
      else
        EXPECT_EQ(colours(band.first, band.second), 2u) << band.first;
    }
    EXPECT_EQ(backing().pixel(0, H - 1), smooth ? qRgb(255, 255, 255) : pk_code(0));  // entry 0, white
  }
}

TEST_F(DrawAreaTest, XorOverTheBackgroundGivesTheXorColour) {
  page();
  G_UI_set_draw_color(9);
  G_UI_fill_rect(0, 0, 9, 9);
  G_UI_set_draw_operation(1);
  G_UI_set_xor_color(5, 9);
  G_UI_fill_rect(0, 0, 19, 9);
  G_UI_end_page();
  EXPECT_EQ(index_at(5, 5), 5);
  EXPECT_EQ(index_at(15, 5), 5 ^ 9);  // over entry 0: entry 0 ^ 5 ^ 9
}

// A rubber band drawn once with XOR shows its whole outline: no pixel of a
// figure is hit twice (which would cancel it out at corners and joints).
TEST_F(DrawAreaTest, XorFigureCoversTheSamePixelsAsACopy) {
  const std::vector<void (*)()> figures = {
      [] {
        G_UI_bgn_closed_line();
        G_UI_add_point(5, 5);
        G_UI_add_point(40, 8);
        G_UI_add_point(20, 30);
        G_UI_end_closed_line();
      },
      [] { G_UI_draw_rect(5, 5, 40, 30); },
      [] {
        G_UI_set_line_width(3);
        G_UI_bgn_line();
        G_UI_add_point(5, 5);
        G_UI_add_point(40, 8);
        G_UI_add_point(20, 30);
        G_UI_add_point(45, 40);
        G_UI_end_line();
      },
      [] { G_UI_draw_circle(30, 20, 12); },
      [] { G_UI_draw_arc(30, 20, 12, 10, 300); },
      [] {
        G_UI_set_line_style(1);
        G_UI_draw_rect(5, 5, 40, 30);
      },
  };
  for (std::size_t k = 0; k < figures.size(); ++k) {
    page();
    figures[k]();
    G_UI_end_page();
    const QImage copy = backing().copy();
    page();
    G_UI_set_draw_operation(1);
    G_UI_set_xor_color(1, 0);
    figures[k]();
    G_UI_end_page();
    EXPECT_EQ(backing(), copy) << "figure " << k;
  }
}

// Coordinates far outside the area, or not numbers at all, draw what falls
// inside and nothing else; none may hang or overflow.
TEST_F(DrawAreaTest, ExtremeCoordinatesAreHarmless) {
  const float big = 1e9f, nan = std::nanf("");
  page();
  G_UI_set_line_width(40);
  G_UI_draw_circle(10, 10, big);
  G_UI_fill_circle(10, 10, big);
  G_UI_draw_arc(10, 10, big, 0, 90);
  G_UI_bgn_polygon();
  G_UI_add_point(-big, 0);
  G_UI_add_point(big, 5);
  G_UI_add_point(3, big);
  G_UI_end_polygon();
  G_UI_bgn_line();
  G_UI_add_point(nan, 0);
  G_UI_add_point(big, nan);
  G_UI_add_point(3, -big);
  G_UI_end_line();
  G_UI_draw_point(nan, nan);
  G_UI_draw_string(big, -big, "far");
  const float xs[] = {big, nan}, ys[] = {0, 0};
  G_UI_draw_markers(xs, ys, 2);
  G_UI_draw_rect(-big, -big, big, big);
  G_UI_set_draw_color(3);
  G_UI_fill_rect(-big, -big, big, big);
  G_UI_end_page();
  EXPECT_EQ(count_index(3), W * H);
}

TEST_F(DrawAreaTest, ThinLinesAndOutOfRangeWidths) {
  page();
  G_UI_set_line_width(0.7f);
  G_UI_bgn_line();
  G_UI_add_point(0, 10);
  G_UI_add_point(W - 1, 10);
  G_UI_end_line();
  testing::internal::CaptureStderr();
  G_UI_set_line_width(-1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid line width: -1.000000"), std::string::npos);
  G_UI_end_page();
  EXPECT_EQ(count_index(1), W);  // one pixel thick, both ends drawn
}

TEST_F(DrawAreaTest, StringsAlignOnTheirPointAndAdvance) {
  page();
  G_UI_set_draw_font(38);
  const float h = G_UI_get_font_height();
  const float w = G_UI_get_string_width("Hello");
  EXPECT_EQ(static_cast<int>(h), 14);  // Times 12 pt: 1.2 x 12 pixels
  EXPECT_GT(w, 10.0f);
  G_UI_draw_string(10, 10, "Hello");  // left, bottom: above and right of the point
  float x = 0, y = 0;
  G_UI_get_string_pos(&x, &y);
  EXPECT_FLOAT_EQ(x, 10 + w);
  EXPECT_FLOAT_EQ(y, 10);
  G_UI_end_page();
  int ink = 0;
  for (int py = 0; py < H; ++py)
    for (int px = 0; px < W; ++px)
      if (index_at(px, py) == 1) {
        ++ink;
        EXPECT_GE(px, 10);
        EXPECT_LT(px, 10 + w + 1);
        EXPECT_GT(py, 10 - 1);
        EXPECT_LE(py, 10 + h);
      }
  EXPECT_GT(ink, 10);

  page();
  G_UI_set_string_align(3, 4);  // right, top: below and left of the point
  G_UI_draw_string(50, 40, "Hello");
  G_UI_get_string_pos(&x, &y);
  EXPECT_EQ(x, 0.0f);
  testing::internal::CaptureStderr();
  G_UI_append_string(1, 1, "more");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Append string only with horizontal alignment"),
            std::string::npos);
  G_UI_end_page();
  for (int py = 0; py < H; ++py)
    for (int px = 0; px < W; ++px)
      if (index_at(px, py) == 1) {
        EXPECT_LE(px, 50);
        EXPECT_LE(py, 40);
      }
  G_UI_set_string_align(1, 5);
}

TEST_F(DrawAreaTest, MarkersCoverAboutTheirHeightSquared) {
  const float xs[] = {16, 46}, ys[] = {24, 24};
  for (int type = 1; type <= 10; ++type) {
    page();
    G_UI_set_marker_type(type);
    G_UI_set_marker_style(3);
    G_UI_set_marker_height(12);
    G_UI_set_marker_color(2);
    G_UI_draw_markers(xs, ys, 2);
    G_UI_end_page();
    const int n = count_index(2);
    EXPECT_GT(n, 2 * 2 * 12) << "type " << type;
    EXPECT_LT(n, 2 * 2 * 144) << "type " << type;
    EXPECT_EQ(index_at(16, 24), 2) << "type " << type;  // centred on the point
  }
  // Styles 3 and 4 fill in the marker colour even with a fill grey set;
  // the grey stays for the fills that follow.
  for (int style = 3; style <= 4; ++style) {
    page();
    G_UI_set_fill_gray(5);
    G_UI_set_marker_type(4);
    G_UI_set_marker_style(style);
    G_UI_set_marker_outline(3);
    G_UI_draw_markers(xs, ys, 1);
    G_UI_fill_rect(40, 10, 50, 20);
    G_UI_end_page();
    EXPECT_EQ(index_at(16, 24), 2) << "style " << style;  // filled in the marker colour
    EXPECT_EQ(index_at(22, 30), style == 4 ? 3 : 2) << "style " << style;  // the outline
    EXPECT_EQ(index_at(45, 15), -1) << "style " << style;  // a grey fill, not an entry
  }
  testing::internal::CaptureStderr();
  G_UI_set_marker_type(11);
  G_UI_set_marker_height(0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Invalid marker type"), std::string::npos);
  EXPECT_NE(err.find("Invalid marker height"), std::string::npos);
}

// The fonts are the faces the build installs, whatever other fonts the
// machine has (with fonts-urw-base35 a family asked for by a common name
// comes out as one of those).
TEST_F(DrawAreaTest, FontsAreTheInstalledDejaVuFaces) {
  static const char *const families[4] = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "DejaVu Sans"};
  for (int f = 0; f < 72; ++f)
    EXPECT_STREQ(G_UI_get_font_family(f), families[f / 18]) << "font " << f;
}

// Every font number is as high as its cell (1.2 x points, truncated), and
// a bottom-aligned string stays inside the rows its height promises.
TEST_F(DrawAreaTest, EveryFontIsAsHighAsItsCell) {
  static const int points[6] = {8, 10, 12, 14, 18, 24};
  const int y = 5;
  for (int f = 0; f < 72; ++f) {
    page();
    G_UI_set_draw_font(f);
    const int h = static_cast<int>(G_UI_get_font_height());
    EXPECT_EQ(h, static_cast<int>(1.2 * points[f % 18 % 6])) << "font " << f;
    G_UI_draw_string(2, y, "Hg");
    G_UI_end_page();
    int low = H, high = -1;
    for (int py = 0; py < H; ++py)
      for (int px = 0; px < W; ++px)
        if (index_at(px, py) == 1) {
          low = std::min(low, py);
          high = std::max(high, py);
        }
    EXPECT_GT(low, y) << "font " << f;
    EXPECT_LE(high, y + h) << "font " << f;
  }
}
