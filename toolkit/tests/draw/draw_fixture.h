// Shared set-up of the drawing tests: a colormap of 180 entries and a
// top-level drawing area whose backing store the tests read back.
#ifndef PK_DRAW_FIXTURE_H
#define PK_DRAW_FIXTURE_H

#include "draw_area.h"
#include "panelkit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>
#include <string>

// A folder of its own for the files one test program run writes, removed
// when the program ends.
inline std::string pk_test_dir() {
  static char dir[] = "/tmp/pk_draw_XXXXXX";
  static const bool made = [] {
    if (!mkdtemp(dir)) return false;
    std::atexit([] { QDir(QString::fromLatin1(dir)).removeRecursively(); });
    return true;
  }();
  return made ? std::string(dir) : std::string("/tmp");
}

inline void pk_test_colormap() {
  static bool done = false;
  if (done) return;
  done = true;
  G_UI_init_app(nullptr, nullptr);
  G_UI_set_mode_colormap(0);
  G_UI_set_num_color(180);
  G_UI_disable_feedback();
  G_UI_create_colormap();
  G_UI_init_colormap();
}

class DrawAreaTest : public ::testing::Test {
 protected:
  static constexpr int W = 64;
  static constexpr int H = 48;

  void SetUp() override {
    pk_test_colormap();
    area_ = G_UI_bgn_draw_area(W, H);
    G_UI_end_draw_area();
    G_UI_set_draw_area(area_);
    G_UI_enable_backup();
  }

  void TearDown() override {
    if (area_->draw->in_page) G_UI_end_page();
    G_UI_set_draw_area(nullptr);
    if (area_->window) area_->window->hide();
  }

  // Opens a cleared page on the test area.
  void page() {
    G_UI_set_draw_area(area_);
    ASSERT_EQ(G_UI_bgn_page(1), 1);
  }

  const QImage &backing() const { return area_->draw->backing; }

  // The colormap entry at drawing point (x, y), or -1 for a direct colour.
  int index_at(int x, int y) const {
    const QRgb px = backing().pixel(x, H - 1 - y);
    return pk_is_code(px) ? pk_code_index(px) : -1;
  }

  // How many pixels hold colormap entry `index`.
  int count_index(int index) const {
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) n += index_at(x, y) == index;
    return n;
  }

  G_UI_object area_ = nullptr;
};

#endif  // PK_DRAW_FIXTURE_H
