// Textures: loaded once per file name, tiled inside the box's frame and
// clipped to a rounded box's outline.
#include "render_fixture.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A 4 x 4 GIF of one colour (not a colormap entry, so it reads back as a
// direct colour).
std::string write_texture()
{
  static std::string path;
  if (!path.empty()) return path;
  char dir[] = "/tmp/render_tex_XXXXXX";
  if (!mkdtemp(dir)) return "";
  path = std::string(dir) + "/stone.gif";
  static std::string folder = dir;
  std::atexit([] {
    unlink(path.c_str());
    rmdir(folder.c_str());
  });
  int err = 0;
  GifFileType *gif = EGifOpenFileName(path.c_str(), false, &err);
  if (!gif) return "";
  GifColorType colors[2] = {{123, 77, 31}, {0, 0, 0}};
  ColorMapObject *map = GifMakeMapObject(2, colors);
  EGifPutScreenDesc(gif, 4, 4, 1, 0, map);
  EGifPutImageDesc(gif, 0, 0, 4, 4, false, nullptr);
  GifPixelType row[4] = {0, 0, 0, 0};
  for (int y = 0; y < 4; y++) EGifPutLine(gif, row, 4);
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return path;
}

using TextureTest = RenderTest;

TEST_F(TextureTest, SharedByNameAndDrawnInsideTheFrame)
{
  const std::string file = write_texture();
  ASSERT_FALSE(file.empty());
  const int a = gui_texture_load(file.c_str());
  ASSERT_GE(a, 0);
  EXPECT_EQ(gui_texture_load(file.c_str()), a);  // the same entry, one more user
  EXPECT_EQ(gui_texture_users(a), 2);
  EXPECT_EQ(gui_texture_load("/nonexistent.gif"), -1);
  EXPECT_EQ(gui_texture_load(""), -1);
  EXPECT_EQ(gui_texture_draw(-1, TESK_BOX_UP, 0, 0, 10, 10), 0);
  EXPECT_EQ(gui_texture_draw(a + 100, TESK_BOX_UP, 0, 0, 10, 10), 0);

  // An up box: texture inside the inset, bevel and outline over it.
  page();
  ASSERT_EQ(gui_texture_draw(a, TESK_BOX_UP, 103, 103, 54, 34), 1);
  gui_draw_box_frame(TESK_BOX_UP, 100, 100, 60, 40, nullptr, 3);
  // A rounded box: the texture stays inside the rounded outline.
  gui_texture_draw(a, TESK_BOX_ROUNDED, 200, 100, 60, 40);
  finish();
  EXPECT_EQ(at(130, 120), -1);
  EXPECT_EQ(at(104, 120), -1);
  EXPECT_EQ(at(101, 120), 10);  // the bevel over the texture's edge
  EXPECT_EQ(at(100, 120), 1);   // the outline
  EXPECT_EQ(at(230, 120), -1);
  EXPECT_EQ(at(200, 100), 0);   // the rounded corner is left out
  EXPECT_EQ(at(200, 120), -1);
}

// The frame tiles a widget's texture instead of its face colour and keeps
// the cache entry on the node.
TEST_F(TextureTest, FrameUsesTheWidgetTexture)
{
  const std::string file = write_texture();
  TESK_VIEWNODE n = {};
  n.type = TESK_TYPE_GRAPH;
  n.boxtype = TESK_BOX_UP;
  n.color1 = 2;
  n.border_width = 3;
  n.texture = const_cast<char *>(file.c_str());
  n.texture_handle = n.header_texture_handle = -1;
  TESK_INSTANCE inst = {};
  inst.open = 1;
  inst.node = &n;
  const float box[4] = {50, 50, 100, 80};
  page();
  gui_draw_instance_box(&inst, nullptr, box);
  finish();
  EXPECT_GE(n.texture_handle, 0);
  EXPECT_EQ(at(100, 90), -1);  // texture, not face colour 2
  EXPECT_EQ(at(51, 90), 10);   // the bevel over it
  EXPECT_EQ(count(2, 0, 0, W - 1, H - 1), 0);
}

}  // namespace
