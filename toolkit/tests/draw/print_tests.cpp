// Printing: the settings, the page mapping, and pages printed into PDF
// files that are rendered back with pdftoppm and read pixel by pixel.
#include "draw_fixture.h"
#include "print_mapping.h"

#include <QFile>
#include <QImage>
#include <QPrinterInfo>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

int status_calls = 0;
void count_status(int code) { status_calls += code == 1; }
int allow_all(const char *) { return 1; }
int asked = 0;
int refuse_and_count(const char *) { asked++; return 0; }

// Renders the first page of a PDF file at 60 pixels per inch.
QImage render(const std::string &pdf) {
  const std::string prefix = pdf + ".page";
  const std::string cmd = "pdftoppm -r 60 -singlefile '" + pdf + "' '" + prefix + "'";
  if (std::system(cmd.c_str()) != 0) return QImage();
  return QImage(QString::fromStdString(prefix + ".ppm"));
}

}  // namespace

TEST(PrintMapping, WholeNumberMagnificationsInsideTheRectangle) {
  const double per_cm = 118.1;  // 300 pixels per inch
  struct Case {
    bool landscape, ratio;
    int w, h;
    double sx, sy;
  } cases[] = {
      {false, true, 600, 400, 3, 3},
      {true, true, 600, 400, 4, 4},
      {false, false, 600, 400, 3, 7},
      {true, false, 600, 400, 4, 4},
      {false, true, 567, 850, 3, 3},
  };
  for (const Case &c : cases) {
    const pk_print_frame f{2.5, 2.5, 16.0, 24.7, c.landscape, c.ratio};
    const pk_print_map m = pk_print_mapping(f, per_cm, c.landscape ? 3508 : 2480, c.w, c.h);
    EXPECT_EQ(m.sx, c.sx) << c.landscape << c.ratio;
    EXPECT_EQ(m.sy, c.sy) << c.landscape << c.ratio;
  }
  const pk_print_frame portrait{2.5, 2.5, 16.0, 24.7, false, true};
  const pk_print_map m = pk_print_mapping(portrait, per_cm, 2480, 600, 400);
  EXPECT_NEAR(m.x0, 2.5 * per_cm, 1e-9);
  EXPECT_NEAR(m.y0, 2.5 * per_cm + 400 * 3, 1e-9);
  // A picture larger than the rectangle still fits, at a fraction.
  const pk_print_map big = pk_print_mapping(portrait, per_cm, 2480, 3000, 400);
  EXPECT_NEAR(big.sx, 16.0 * per_cm / 3000, 1e-9);
}

TEST(PrintSettings, DefaultsResetAndFitToA4) {
  pk_test_colormap();
  G_UI_set_pr_filename(std::string(300, 'f').c_str());
  EXPECT_EQ(std::string(G_UI_get_pr_filename()).size(), 255u);
  G_UI_set_pr_to_file(7);
  EXPECT_EQ(G_UI_get_pr_to_file(), 1);
  G_UI_set_pr_width(3);
  G_UI_set_pr_line_factor(2);
  G_UI_reset_pr_setup();
  EXPECT_STREQ(G_UI_get_pr_filename(), "image.ps");
  EXPECT_STREQ(G_UI_get_pr_command(), "lpr");
  EXPECT_EQ(G_UI_get_pr_to_file(), 0);
  EXPECT_EQ(G_UI_get_pr_landscape(), 1);
  EXPECT_FLOAT_EQ(G_UI_get_pr_line_factor(), 0.5f);
  EXPECT_EQ(G_UI_get_pr_black_lines(), 0);
  EXPECT_EQ(G_UI_get_pr_maintain_ratio(), 1);
  EXPECT_FLOAT_EQ(G_UI_get_pr_lma(), 2.5f);
  EXPECT_FLOAT_EQ(G_UI_get_pr_tma(), 2.5f);
  EXPECT_FLOAT_EQ(G_UI_get_pr_width(), 16.0f);
  EXPECT_FLOAT_EQ(G_UI_get_pr_height(), 24.7f);

  G_UI_object area = G_UI_bgn_draw_area(567, 850);
  G_UI_end_draw_area();
  G_UI_set_pr_landscape(0);
  G_UI_reset_pr_page(area);
  EXPECT_NEAR(G_UI_get_pr_width(), 16.0, 0.005);
  EXPECT_NEAR(G_UI_get_pr_height(), 23.99, 0.005);
  EXPECT_NEAR(G_UI_get_pr_lma(), 2.5, 0.005);
  EXPECT_NEAR(G_UI_get_pr_tma(), 2.86, 0.005);
  EXPECT_EQ(G_UI_get_draw_area(), nullptr);  // the current area is left alone
  G_UI_reset_pr_setup();
}

class PrintTest : public DrawAreaTest {
 protected:
  void SetUp() override {
    DrawAreaTest::SetUp();
    G_UI_reset_pr_setup();
    G_UI_set_pr_status_func(count_status);
    G_UI_set_pr_valid_func(nullptr);
    status_calls = 0;
  }
  void TearDown() override {
    G_UI_set_draw_area(area_);
    G_UI_select_mode(0);
    G_UI_reset_pr_setup();
    DrawAreaTest::TearDown();
  }

  // Prints what `draw` draws on `area` into the PDF file `path` and renders
  // the sheet back (a null image when the page did not open).
  template <typename Draw>
  QImage print_sheet(G_UI_object area, const std::string &path, bool landscape, Draw draw) {
    G_UI_set_draw_area(area);
    G_UI_set_pr_to_file(1);
    G_UI_set_pr_filename(path.c_str());
    G_UI_set_pr_landscape(landscape);
    G_UI_select_mode(2);
    if (G_UI_bgn_page(1) != 1) return QImage();
    draw();
    G_UI_end_page();
    G_UI_select_mode(0);
    return render(path);
  }
};

TEST_F(PrintTest, ExistingFileIsRefusedUnlessValidated) {
  const std::string path = pk_test_dir() + "/exists.pdf";
  std::FILE *f = std::fopen(path.c_str(), "w");
  std::fputs("keep me", f);
  std::fclose(f);
  G_UI_set_pr_to_file(1);
  G_UI_set_pr_filename(path.c_str());
  G_UI_select_mode(2);
  EXPECT_EQ(G_UI_current_mode(), 2);
  EXPECT_EQ(G_UI_bgn_page(1), 0);
  EXPECT_EQ(status_calls, 1);
  QFile kept(QString::fromStdString(path));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
  kept.close();

  G_UI_set_pr_valid_func(allow_all);
  ASSERT_EQ(G_UI_bgn_page(1), 1);
  G_UI_end_page();
  EXPECT_EQ(status_calls, 1);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.readAll().startsWith("%PDF"));
}

// Printing into a new file asks nothing: only a file that exists goes to
// the validation procedure (the viewer's "Replace it?").
TEST_F(PrintTest, ANewFileIsWrittenWithoutAsking) {
  const std::string path = pk_test_dir() + "/new.pdf";
  std::remove(path.c_str());
  G_UI_set_pr_valid_func(refuse_and_count);
  asked = 0;
  G_UI_set_pr_to_file(1);
  G_UI_set_pr_filename(path.c_str());
  G_UI_select_mode(2);
  ASSERT_EQ(G_UI_bgn_page(1), 1);
  G_UI_end_page();
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
  // Now it exists: the procedure is asked, and its refusal keeps the file.
  EXPECT_EQ(G_UI_bgn_page(1), 0);
  EXPECT_EQ(asked, 1);
}

TEST_F(PrintTest, WithoutDefaultPrinterNothingHappens) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a default printer";
  G_UI_set_pr_to_file(0);
  G_UI_select_mode(2);
  testing::internal::CaptureStderr();
  EXPECT_EQ(G_UI_bgn_page(1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No default printer"), std::string::npos);
  EXPECT_EQ(status_calls, 0);
  EXPECT_FALSE(area_->draw->in_page);
}

// Prints a 100 x 50 area: a red block at the bottom-left and a red outline
// drawn with black lines; checks where they land on the rendered sheet.
TEST_F(PrintTest, PagesLandWhereTheMappingPutsThem) {
  G_UI_object area = G_UI_bgn_draw_area(100, 50);
  G_UI_end_draw_area();
  struct Case {
    bool landscape;
    QPoint red, black, white;
  } cases[] = {
      // Portrait, s = 18 at 300 dpi: the block spans x 59..95, y 203..239
      // at 60 dpi, the outline's left edge x 129..136 around y 131.
      {false, {77, 224}, {131, 131}, {77, 250}},
      // Landscape, s = 29: the block spans x 62..121, y 291..349.
      {true, {91, 326}, {-1, -1}, {91, 362}},
  };
  int n = 0;
  for (const Case &c : cases) {
    const std::string path = pk_test_dir() + "/page" + std::to_string(n++) + ".pdf";
    G_UI_set_pr_black_lines(1);
    const QImage sheet = print_sheet(area, path, c.landscape, [] {
      G_UI_set_draw_color(2);
      G_UI_fill_rect(0, 0, 9, 9);
      G_UI_set_line_width(4);
      G_UI_draw_rect(20, 20, 40, 40);
    });
    ASSERT_FALSE(sheet.isNull()) << path;
    EXPECT_EQ(sheet.width(), c.landscape ? 702 : 496);
    EXPECT_EQ(sheet.pixel(c.red), qRgb(255, 0, 0)) << c.landscape;
    EXPECT_EQ(sheet.pixel(c.white), qRgb(255, 255, 255)) << c.landscape;
    if (c.black.x() >= 0) {
      EXPECT_EQ(sheet.pixel(c.black), qRgb(0, 0, 0));
      // Width 4 at line factor 0.5 gives a pen of 2 pixels, 36 printer
      // pixels at s = 18: 7.2 pixels of the rendered sheet.
      int left = c.black.x(), right = c.black.x();
      while (sheet.pixel(left - 1, c.black.y()) == qRgb(0, 0, 0)) --left;
      while (sheet.pixel(right + 1, c.black.y()) == qRgb(0, 0, 0)) ++right;
      EXPECT_GE(right - left + 1, 6);
      EXPECT_LE(right - left + 1, 8);
    }
  }
  G_UI_set_draw_area(area_);
}

// A page filled from corner to corner covers the printable rectangle of the
// mapping exactly: its first and last rows and columns lie inside, the
// sheet just outside stays white. A fill reaching far beyond the area is
// clipped to it on paper as on the screen.
TEST_F(PrintTest, WholeAreaFillsItsRectangleExactly) {
  G_UI_object area = G_UI_bgn_draw_area(100, 50);
  G_UI_end_draw_area();
  struct Case {
    bool landscape;
    float reach;  // how far the fill goes beyond the area
  } cases[] = {{false, 0}, {true, 0}, {false, 60}, {true, 60}};
  int n = 0;
  for (const Case &c : cases) {
    const bool landscape = c.landscape;
    const std::string path = pk_test_dir() + "/whole" + std::to_string(n++) + ".pdf";
    const QImage sheet = print_sheet(area, path, landscape, [&] {
      G_UI_set_draw_color(2);
      G_UI_fill_rect(-c.reach, -c.reach, 99 + c.reach, 49 + c.reach);
    });
    ASSERT_FALSE(sheet.isNull()) << path;
    // The rectangle at 300 pixels per inch, rendered at 60.
    const double per_cm = 300 / 2.54;
    const pk_print_frame f{2.5, 2.5, 16.0, 24.7, landscape, true};
    const pk_print_map m = pk_print_mapping(f, per_cm, landscape ? 3508 : 2480, 100, 50);
    const double left = m.x0 / 5, right = (m.x0 + 100 * m.sx) / 5;
    const double top = (m.y0 - 50 * m.sy) / 5, bottom = m.y0 / 5;
    const int xin[2] = {static_cast<int>(std::ceil(left)), static_cast<int>(std::floor(right)) - 1};
    const int yin[2] = {static_cast<int>(std::ceil(top)), static_cast<int>(std::floor(bottom)) - 1};
    const int xmid = (xin[0] + xin[1]) / 2, ymid = (yin[0] + yin[1]) / 2;
    for (int x : xin) EXPECT_EQ(sheet.pixel(x, ymid), qRgb(255, 0, 0)) << landscape << " x " << x;
    for (int y : yin) EXPECT_EQ(sheet.pixel(xmid, y), qRgb(255, 0, 0)) << landscape << " y " << y;
    const int xout[2] = {static_cast<int>(std::floor(left)) - 1, static_cast<int>(std::ceil(right))};
    const int yout[2] = {static_cast<int>(std::floor(top)) - 1, static_cast<int>(std::ceil(bottom))};
    for (int x : xout) EXPECT_EQ(sheet.pixel(x, ymid), qRgb(255, 255, 255)) << landscape << " x " << x;
    for (int y : yout) EXPECT_EQ(sheet.pixel(xmid, y), qRgb(255, 255, 255)) << landscape << " y " << y;
  }
  G_UI_set_draw_area(area_);
}
