// Times two pages drawn through the toolkit and the same drawing done with
// Qt directly on a QImage: a polyline of 10^6 points in a 1200 x 800 area,
// and a 720 x 360 picture. Prints each time (median of several runs, in
// milliseconds of processor time per page) and the ratio toolkit / direct,
// one figure per line.
#include "panelkit.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <time.h>

namespace {

constexpr int kWidth = 1200, kHeight = 800;
constexpr int kPoints = 1000000;
constexpr int kPicW = 720, kPicH = 360;
constexpr int kRuns = 11;

// Milliseconds of this thread's processor time one page takes, averaged
// over `repeat` pages in a row. Processor time leaves out the time other
// programs hold the processor, so a busy machine does not skew the ratio;
// a short page is repeated to outlast the clock's granularity.
double time_ms(const std::function<void()> &page, int repeat) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  const double start = now();
  for (int i = 0; i < repeat; ++i) page();
  return (now() - start) / repeat;
}

double median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Runs the two drawings in turn, so that a busy machine slows both alike,
// and prints the medians and the ratio: the median of the ratios of the
// runs made side by side, which leaves out what drifts between runs.
void compare(const char *name, const std::function<void()> &toolkit, const std::function<void()> &direct,
             int repeat) {
  toolkit();  // warm-up: fonts, caches, first allocations
  direct();
  std::vector<double> a, b, ratio;
  for (int i = 0; i < kRuns; ++i) {
    a.push_back(time_ms(toolkit, repeat));
    b.push_back(time_ms(direct, repeat));
    ratio.push_back(a.back() / b.back());
  }
  std::printf("%s_toolkit_ms %.3f\n", name, median(a));
  std::printf("%s_direct_ms %.3f\n", name, median(b));
  std::printf("%s_ratio %.3f\n", name, median(ratio));
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  G_UI_init_app(nullptr, nullptr);
  G_UI_set_mode_colormap(0);
  G_UI_set_num_color(180);
  G_UI_disable_feedback();
  G_UI_create_colormap();
  G_UI_init_colormap();

  G_UI_object area = G_UI_bgn_draw_area(kWidth, kHeight);
  G_UI_end_draw_area();
  G_UI_open_win(area);
  while (G_UI_pending_event()) G_UI_next_event();
  G_UI_set_draw_area(area);
  G_UI_enable_double_buffer();

  // A wave across the area, the kind of curve a graph draws.
  std::vector<float> xs(kPoints), ys(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    xs[i] = static_cast<float>(i) * (kWidth - 1) / kPoints;
    ys[i] = static_cast<float>(kHeight / 2 + (kHeight / 2 - 10) * std::sin(i * 0.002) * std::cos(i * 0.00003));
  }

  QImage direct(kWidth, kHeight, QImage::Format_RGB32);
  compare("polyline", [&] {
    G_UI_bgn_page(1);
    G_UI_set_draw_color(4);
    G_UI_bgn_line();
    for (int i = 0; i < kPoints; ++i) G_UI_add_point(xs[i], ys[i]);
    G_UI_end_line();
    G_UI_end_page();
  }, [&] {
    QPainter p(&direct);
    p.fillRect(0, 0, kWidth, kHeight, Qt::white);
    p.setPen(QPen(Qt::blue, 1));
    QPolygonF poly(kPoints);
    for (int i = 0; i < kPoints; ++i) poly[i] = QPointF(std::round(xs[i]), kHeight - 1 - std::round(ys[i]));
    p.drawPolyline(poly);
  }, 1);

  std::vector<unsigned char> pixels(static_cast<std::size_t>(kPicW) * kPicH);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>((i * 7 + i / kPicW) & 0xff);
  std::vector<float> colors(256 * 3);
  for (int i = 0; i < 256 * 3; ++i) colors[static_cast<std::size_t>(i)] = static_cast<float>((i * 37) % 256) / 255.0f;
  G_UI_picture pic = G_UI_create_picture(kPicW, kPicH, pixels.data(), 256, colors.data());

  QImage src(pixels.data(), kPicW, kPicH, kPicW, QImage::Format_Indexed8);
  QVector<QRgb> table(256);
  for (int i = 0; i < 256; ++i)
    table[i] = qRgb(static_cast<int>(colors[3 * i] * 255), static_cast<int>(colors[3 * i + 1] * 255),
                    static_cast<int>(colors[3 * i + 2] * 255));
  src.setColorTable(table);
  compare("picture", [&] {
    G_UI_bgn_page(1);
    G_UI_draw_picture(100, 600, pic);
    G_UI_end_page();
  }, [&] {
    QPainter p(&direct);
    p.fillRect(0, 0, kWidth, kHeight, Qt::white);
    p.drawImage(QPoint(100, kHeight - 1 - 600), src);
  }, 40);
  G_UI_free_picture(pic);
  return 0;
}
