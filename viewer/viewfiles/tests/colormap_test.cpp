// Colormap files: what is written, what a read applies and what it refuses.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "binding_hooks.h"
#include "vf_test_support.h"
#include "viewfiles.h"
#include "viewfiles_internal.h"

namespace {

// Checks writing and reading of colormap files in a temporary folder. The fixture points
// model_base at "m" in that folder, so saving and loading work on m.mcm there. Tests that read set
// a colour to black first, load a handwritten file and look at the colormap through entry;
// refusals show in the return value and the last notice.
struct Rgb {
  int r, g, b;
};

// Adds 0.5 before the cast so that a stored 10/255 comes back as 10 even when the float lies
// slightly below it.
Rgb entry(int i)
{
  const float *c = G_UI_get_rgb_color(i);
  return {(int)(c[0] * 255.0f + 0.5f), (int)(c[1] * 255.0f + 0.5f), (int)(c[2] * 255.0f + 0.5f)};
}

class ColormapFile : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vftest::viewer(false);
    snprintf(gui_state()->model_base, sizeof gui_state()->model_base, "%s/m", dir.path().c_str());
  }
  // The viewer state outlives the fixture, so the base is cleared to keep later tests off this
  // folder.
  void TearDown() override { gui_state()->model_base[0] = '\0'; }
  vftest::TempDir dir;
};

TEST_F(ColormapFile, WritesTheEntriesFromEightOn)
{
  // The numbers below rest on this size: 180 less the first 8 is 172 entries, the last being 179.
  ASSERT_EQ(G_UI_get_num_color(), 180);
  std::string text = gui_colormap_text();
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(text.rfind("\n++++++ TESK VORA COLORMAP DEFINITION FILE ++++++\n++++++ Version ", 0), 0u);
  EXPECT_NE(text.find("\ncolors: 172\n    8 "), std::string::npos);
  EXPECT_NE(text.find("\n  179 "), std::string::npos);
  EXPECT_EQ(text.find("\n  180 "), std::string::npos);
  ASSERT_EQ(gui_save_colormap(), 1);
  EXPECT_EQ(vftest::read_file(dir.file("m.mcm")), text);
}

TEST_F(ColormapFile, AppliesOnlyEditableEntriesWithinTheColormap)
{
  Rgb fixed = entry(12);
  G_UI_map_color(20, 0, 0, 0);
  // Entry 12 lies below 16 and entry 400 beyond the 180 colours, so both are skipped; 20 between
  // them must still be set.
  vftest::write_file(dir.file("m.mcm"),
                     "\n++++++ TESK VORA COLORMAP DEFINITION FILE ++++++\n"
                     "colors: 3\n   12   255   0   0\n   20    10  20  30\n  400  1 1 1\n");
  EXPECT_EQ(gui_load_colormap(), 1);
  Rgb e20 = entry(20), e12 = entry(12);
  EXPECT_EQ(e20.r, 10);
  EXPECT_EQ(e20.g, 20);
  EXPECT_EQ(e20.b, 30);
  EXPECT_EQ(e12.r, fixed.r);
  EXPECT_EQ(e12.g, fixed.g);
}

TEST_F(ColormapFile, SyntaxErrorsStopTheReadAndKeepWhatWasSet)
{
  // The first line completes entry 30, which is applied before the line with the bad "x" is read;
  // so the load fails and 30 keeps its new colour.
  vftest::write_file(dir.file("m.mcm"), "colors: 2\n 30 1 2 3\n 31 x 2 3\n");
  G_UI_map_color(30, 0, 0, 0);
  EXPECT_EQ(gui_load_colormap(), 0);
  EXPECT_EQ(entry(30).r, 1);
  EXPECT_NE(std::string(gui_last_notice()).find("Expected number for colors in"), std::string::npos);
  vftest::write_file(dir.file("m.mcm"), "colors:\n");
  EXPECT_EQ(gui_load_colormap(), 0);
  std::remove(dir.file("m.mcm").c_str());
  EXPECT_EQ(gui_load_colormap(), 0);  // no file: silent
}

TEST_F(ColormapFile, NoKeepsTheSavedFile)
{
  vftest::write_file(dir.file("m.mcm"), "old");
  // The second argument is the answer given to questions: 0 refuses the overwrite, 1 below accepts
  // it.
  gui_set_unattended(1, 0);
  EXPECT_EQ(gui_save_colormap(), 0);
  EXPECT_EQ(vftest::read_file(dir.file("m.mcm")), "old");
  EXPECT_NE(std::string(gui_last_notice()).find("Colormap already saved for model in"),
            std::string::npos);
  gui_set_unattended(1, 1);
  EXPECT_EQ(gui_save_colormap(), 1);
  EXPECT_EQ(vftest::read_file(dir.file("m.mcm")), gui_colormap_text());
}

}  // namespace

namespace {

// A model load reads "<model>.mcm" through the binding's hook.
TEST_F(ColormapFile, TheModelLoadHookReadsTheModelsFile)
{
  vftest::write_file(dir.file("m.mcm"), "colors: 1\n   40    1   2   3\n");
  G_UI_map_color(40, 0, 0, 0);
  ASSERT_NE(gui_viewer_hooks()->read_model_colormap, nullptr);
  // Passes the path without ".mcm", which the hook's procedure adds itself.
  gui_viewer_hooks()->read_model_colormap(dir.file("m").c_str());
  EXPECT_EQ(entry(40).b, 3);
}

}  // namespace
