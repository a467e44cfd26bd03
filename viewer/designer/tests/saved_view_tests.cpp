// What design mode builds is what the view writer saves: a view made by
// mouse drags is written and compared with the expected file; the
// colormap browser's Save and Load round-trip an edited colour.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "design_fixture.h"
#include "viewfiles.h"

namespace {

std::string slurp(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string written(TESK_VIEW *view)
{
  char path[] = "/tmp/tesk-designer-XXXXXX";
  int fd = mkstemp(path);
  FILE *f = fdopen(fd, "w");
  EXPECT_EQ(gui_write_view(view, f), 1);
  fclose(f);
  std::string text = slurp(path);
  unlink(path);
  return text;
}

class SavedView : public DesignWindow {};

TEST_F(SavedView, AViewBuiltByTheMouseIsWrittenAsShown)
{
  gui_set_view_name(view, "Designed");
  gui_set_mode(TESK_MODE_DESIGN);
  TESK_GUI *g = gui_state();
  // A container by a drag, a selector inside it, another beside it.
  g->new_item_kind = TESK_TOOL_CONTAINER, g->designer_submode = TESK_SUB_ADDING;
  drag(1, 0, px(0.1f), py(0.1f), px(0.6f), py(0.6f));
  g->new_item_kind = TESK_TOOL_SELECTOR, g->designer_submode = TESK_SUB_ADDING;
  drag(1, 0, px(0.2f), py(0.2f), px(0.3f), py(0.3f));
  g->new_item_kind = TESK_TOOL_SELECTOR, g->designer_submode = TESK_SUB_ADDING;
  drag(1, 0, px(0.7f), py(0.7f), px(0.9f), py(0.8f));
  // The second selector moved into the container, the first resized by
  // its right edge, the container's label and box style set.
  drag(2, 0, px(0.8f), py(0.75f), px(0.45f), py(0.45f));
  drag(1, 0, px(0.3f) - 2, py(0.25f), px(0.35f) - 2, py(0.25f));
  click(1, 0, px(0.5f), py(0.15f));
  gui_open_gizmo(TESK_GIZMO_LAYOUT);
  pk_probe_type(gui_gizmo_control(TESK_GIZMO_LAYOUT, "label"), "Supply side");
  pk_probe_choose(gui_gizmo_control(TESK_GIZMO_LAYOUT, "boxtype"), 5);
  const std::string want =
      slurp(std::string(getenv("TESK_SOURCE_DIR")) + "/viewer/designer/tests/data/designed.vdf");
  EXPECT_EQ(written(view), want);
}

TEST_F(SavedView, ColormapSaveAndLoadRoundTrip)
{
  char dir[] = "/tmp/tesk-cmap-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  TESK_GUI *g = gui_state();
  snprintf(g->model_base, sizeof g->model_base, "%s/model", dir);
  G_UI_map_color(40, 0.2f, 0.4f, 0.6f);
  gui_open_colormap_browser(40);
  pk_probe_click(gui_colormap_control("Save"));
  G_UI_map_color(40, 1, 1, 1);
  pk_probe_click(gui_colormap_control("Load"));
  const float *rgb = G_UI_get_rgb_color(40);
  EXPECT_NEAR(rgb[0], 0.2, 0.003);
  EXPECT_NEAR(rgb[1], 0.4, 0.003);
  EXPECT_NEAR(rgb[2], 0.6, 0.003);
  // A file that cannot be read keeps the colours and says so.
  snprintf(g->model_base, sizeof g->model_base, "%s/missing", dir);
  pk_probe_click(gui_colormap_control("Load"));
  EXPECT_STREQ(gui_last_notice(),
               (std::string("Unable to load colormap\n") + dir + "/missing.mcm.\nUsing default colormap.").c_str());
  EXPECT_NEAR(G_UI_get_rgb_color(40)[1], 0.4, 0.003);
  pk_probe_click(gui_colormap_control("Ok"));
  std::string cmd = std::string("rm -rf ") + dir;
  EXPECT_EQ(system(cmd.c_str()), 0);
  g->model_base[0] = '\0';
}

}  // namespace
