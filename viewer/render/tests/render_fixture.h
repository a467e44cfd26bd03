// A drawing area with the viewer's colours, whose backing store the
// render tests read back.
#ifndef RENDER_FIXTURE_H
#define RENDER_FIXTURE_H

#include "panelkit.h"
#include "pk_probe.h"
#include "render.h"

#include <gtest/gtest.h>

#include <string>

// Starts the toolkit once, with 180 colours and the viewer's colours.
void render_test_colors();

class RenderTest : public ::testing::Test {
 public:
  static constexpr int W = 320;
  static constexpr int H = 240;

 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens a page cleared to colour 0.
  void page();
  // Closes the page, so that its pixels can be read.
  void finish();
  int at(int x, int y) const { return pk_probe_index(area_, x, y); }
  // How many pixels of colour `color` lie in the rectangle (corners in).
  int count(int color, int x0, int y0, int x1, int y1) const;
  // Writes the area to $TESK_RENDER_SHOTS/<name>.png when that is set.
  void shot(const char *name) const;

  G_UI_object area_ = nullptr;
  bool in_page_ = false;
};

#endif
