// The main window on the offscreen platform with a fresh view per test,
// driven by mouse events sent to its drawing area.
#ifndef TESK_DESIGNER_TESTS_FIXTURE_H
#define TESK_DESIGNER_TESTS_FIXTURE_H

#include <gtest/gtest.h>

#include "designer.h"
#include "mainwin.h"
#include "notice.h"
#include "panelkit.h"
#include "pk_probe.h"
#include "startup.h"
#include "viewer_state.h"
#include "viewmodel.h"

class DesignWindow : public ::testing::Test {
 protected:
  static TESK_DISPLAY *display();
  void SetUp() override;
  void TearDown() override;

  // A widget of the test view at the box (view fractions).
  TESK_VIEWNODE *add(int item_class, int type, float x, float y, float w, float h);
  TESK_INSTANCE *inst(TESK_VIEWNODE *node) { return gui_lookup_instance(node, pane()); }
  TESK_SCREEN *pane() { return d->root; }

  // View fractions <-> drawing-area pixels in the root pane.
  int px(float vx);
  int py(float vy);
  // Mouse: press at a, drag through the steps to b, release at b.
  void drag(int button, int mods, int ax, int ay, int bx, int by, int steps = 4);
  void click(int button, int mods, int x, int y);

  TESK_DISPLAY *d = nullptr;
  TESK_VIEW *view = nullptr;
};

// Boxes compared to about a pixel of the 640 x 480 area.
#define EXPECT_BOX(node, X, Y, W, H)         \
  do {                                       \
    EXPECT_NEAR((node)->x, (X), 0.004);      \
    EXPECT_NEAR((node)->y, (Y), 0.004);      \
    EXPECT_NEAR((node)->w, (W), 0.004);      \
    EXPECT_NEAR((node)->h, (H), 0.004);      \
  } while (0)

#endif
