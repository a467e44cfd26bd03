// A display without a window for the view model tests: the hooks answer
// from a small record, and every error box is recorded.
#ifndef VM_FIXTURE_H
#define VM_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewmodel.h"

struct TESK_DISPLAY {
  TESK_SCREEN *root = nullptr;
  TESK_SCREEN *shown = nullptr;
  float width = 1000, height = 800;
};

class VmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A root pane on the display showing a fresh view with a root container.
  TESK_SCREEN *root_pane();
  // A container / leaf widget (type 11) created in the creation view.
  TESK_VIEWNODE *container(float x, float y, float w, float h);
  TESK_VIEWNODE *widget(float x, float y, float w, float h);

  // What the call printed to standard output.
  template <class F> std::string printed(F f)
  {
    ::testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  TESK_DISPLAY display;
  TESK_VIEW *view = nullptr;
  static std::vector<std::string> errors;
  static TESK_INSTANCE *selected;
  static int redraws;
};

// Extent of a pane as {x0, y0, x1, y1}.
std::vector<float> extent(const TESK_SCREEN *p);

#endif
