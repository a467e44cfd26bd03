// The picture record: an 8-bit indexed image with its own colour table,
// independent of the colormap. Rows are stored top row first, each padded
// with zero bytes to a multiple of 4 bytes so they can be handed to the
// drawing backend in place.
#ifndef PANELKIT_PICTURE_RECORD_H
#define PANELKIT_PICTURE_RECORD_H

#include "panelkit.h"

#include <cstddef>
#include <cstdio>

struct G_UI_picture_rec {
  int width = 0;
  int height = 0;
  unsigned char *pixels = nullptr;  // padded rows, top row first
  int num_colors = 0;
  float *colors = nullptr;          // num_colors x (red, green, blue), 0..1
  int bg_index = -1;                // background (transparent) entry, -1 none
};

// Bytes in one stored row of a picture `width` pixels wide.
inline std::size_t pk_picture_stride(int width) {
  return (static_cast<std::size_t>(width) + 3u) & ~static_cast<std::size_t>(3u);
}

// Largest pixel store a picture may need; bigger GIF files are refused.
constexpr std::size_t PK_PICTURE_MAX_BYTES = std::size_t(256) << 20;

// Allocates an empty picture of the given size with `num_colors` zeroed
// colour entries and zeroed padded rows. Returns null when the size is not
// positive, the store would exceed PK_PICTURE_MAX_BYTES, or memory runs out.
// The caller owns the result (pk_picture_free).
G_UI_picture_rec *pk_picture_alloc(int width, int height, int num_colors);

// Frees a picture made by pk_picture_alloc; null is ignored.
void pk_picture_free(G_UI_picture_rec *pic);

// Reads a GIF (87a or 89a) from an open stream: the first image, colours
// compacted in order of first use, the transparent index renumbered alike.
// Returns null for anything that is not a complete, sound GIF image.
// The caller owns the result; the stream stays open.
G_UI_picture_rec *pk_read_gif(std::FILE *stream);

#endif
