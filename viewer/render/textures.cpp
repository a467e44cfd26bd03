// The viewer-wide texture cache: every GIF texture is loaded once per file
// name and shared by all widgets that use it.
#include "render.h"

#include "panelkit.h"

#include <string>
#include <vector>

namespace {

// Loads a texture picture on the first request for its file name and hands out its position in one
// shared vector as the handle. Later requests match the exact name, raise the entry's user count
// and return the same handle. Entries are only appended, so a handle stays valid, and the count
// and draw functions range-check it.
struct Texture {
  std::string file;
  G_UI_picture picture;
  int users;
};

std::vector<Texture> &cache()
{
  static std::vector<Texture> entries;
  return entries;
}

}  // namespace

int gui_texture_load(const char *file)
{
  if (!file || !*file) return -1;
  std::vector<Texture> &c = cache();
  for (size_t i = 0; i < c.size(); i++)
    if (c[i].file == file) {
      c[i].users++;
      return (int)i;
    }
  G_UI_picture picture = G_UI_load_picture(file);
  // A failed load adds no entry, so the next request for that name tries again.
  if (!picture) return -1;
  c.push_back(Texture{file, picture, 1});
  return (int)c.size() - 1;
}

int gui_texture_users(int index)
{
  const std::vector<Texture> &c = cache();
  return index >= 0 && (size_t)index < c.size() ? c[index].users : 0;
}

int gui_texture_draw(int index, int type, float x, float y, float w, float h)
{
  const std::vector<Texture> &c = cache();
  if (index < 0 || (size_t)index >= c.size()) return 0;
  // Both branches below change the clip, so the caller's is put back after drawing.
  TESK_CLIP saved = gui_get_clip();
  if (type >= TESK_BOX_ROUNDED && type <= TESK_BOX_RSHADOW)
    gui_rounded_outline(2, x, y, w, h);
  else
    gui_clip_inside(saved, x, y, x + w - 1, y + h - 1);
  G_UI_draw_texture(x, y, w, h, c[index].picture);
  gui_set_clip(saved);
  return 1;
}
