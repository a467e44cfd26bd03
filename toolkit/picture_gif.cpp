// GIF reading for pictures: giflib decodes the blocks and the LZW data; the
// choice of image, the colour compaction and the size limit are ours.
#include "picture_record.h"

#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Feeds giflib from a stdio stream, after handing back the signature bytes
// that were read ahead to check the version.
struct GifSource {
  std::FILE *stream;
  unsigned char head[6];
  int head_used;
};

int gif_read(GifFileType *gif, GifByteType *buf, int len) {
  auto *src = static_cast<GifSource *>(gif->UserData);
  int n = 0;
  while (n < len && src->head_used < 6) buf[n++] = src->head[src->head_used++];
  if (n < len) n += static_cast<int>(std::fread(buf + n, 1, static_cast<std::size_t>(len - n), src->stream));
  return n;
}

struct GifCloser {
  void operator()(GifFileType *gif) const {
    int err = 0;
    DGifCloseFile(gif, &err);
  }
};

struct PictureDeleter {
  void operator()(G_UI_picture_rec *pic) const { pk_picture_free(pic); }
};

// Skips the data sub-blocks of an extension; records the transparent index
// of a graphic control extension.
bool read_extension(GifFileType *gif, int *transparent) {
  int code = 0;
  GifByteType *block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
    GraphicsControlBlock gcb;
    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
      *transparent = gcb.TransparentColor;  // NO_TRANSPARENT_COLOR is -1
  }
  while (block) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Decodes the image whose descriptor giflib has just read into the padded
// rows of `pic` (top row first), honouring interlacing.
bool read_pixels(GifFileType *gif, G_UI_picture_rec *pic) {
  const std::size_t stride = pk_picture_stride(pic->width);
  auto row = [&](int y) { return pic->pixels + static_cast<std::size_t>(y) * stride; };
  if (gif->Image.Interlace) {
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < pic->height; y += step[pass])
        if (DGifGetLine(gif, row(y), pic->width) == GIF_ERROR) return false;
  } else {
    for (int y = 0; y < pic->height; ++y)
      if (DGifGetLine(gif, row(y), pic->width) == GIF_ERROR) return false;
  }
  return true;
}

// Renumbers the decoded indices in place in order of first use, keeps only
// the colours that occur (scaled to 0..1) and renumbers the transparent
// index alike. False when a pixel names an entry outside the colour table.
bool compact(G_UI_picture_rec *pic, const ColorMapObject *map, int transparent) {
  int renumber[256];
  for (int &r : renumber) r = -1;
  int used[256];
  int count = 0;
  const std::size_t stride = pk_picture_stride(pic->width);
  for (int y = 0; y < pic->height; ++y) {
    unsigned char *px = pic->pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < pic->width; ++x) {
      const unsigned char old = px[x];
      if (renumber[old] < 0) {
        if (old >= map->ColorCount) return false;
        renumber[old] = count;
        used[count++] = old;
      }
      px[x] = static_cast<unsigned char>(renumber[old]);
    }
  }
  pic->colors = static_cast<float *>(std::calloc(static_cast<std::size_t>(count) * 3, sizeof(float)));
  if (!pic->colors) return false;
  pic->num_colors = count;
  for (int i = 0; i < count; ++i) {
    const GifColorType &c = map->Colors[used[i]];
    pic->colors[3 * i] = c.Red / 255.0f;
    pic->colors[3 * i + 1] = c.Green / 255.0f;
    pic->colors[3 * i + 2] = c.Blue / 255.0f;
  }
  pic->bg_index = (transparent >= 0 && transparent < 256) ? renumber[transparent] : -1;
  return true;
}

}  // namespace

G_UI_picture_rec *pk_read_gif(std::FILE *stream) {
  if (!stream) return nullptr;
  GifSource src;
  src.stream = stream;
  src.head_used = 0;
  if (std::fread(src.head, 1, 6, stream) != 6) return nullptr;
  if (std::memcmp(src.head, "GIF87a", 6) != 0 && std::memcmp(src.head, "GIF89a", 6) != 0) return nullptr;

  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, gif_read, &err));
  if (!gif) return nullptr;

  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return nullptr;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!read_extension(gif.get(), &transparent)) return nullptr;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return nullptr;  // trailer before any image
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return nullptr;
    const int width = gif->Image.Width;
    const int height = gif->Image.Height;
    if (width <= 0 || height <= 0) return nullptr;
    // Refuse before decoding anything: the padded store must fit the limit.
    if (pk_picture_stride(width) * static_cast<std::size_t>(height) > PK_PICTURE_MAX_BYTES) return nullptr;
    const ColorMapObject *map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0) return nullptr;
    std::unique_ptr<G_UI_picture_rec, PictureDeleter> pic(pk_picture_alloc(width, height, 0));
    if (!pic || !read_pixels(gif.get(), pic.get()) || !compact(pic.get(), map, transparent)) return nullptr;
    return pic.release();
  }
}
