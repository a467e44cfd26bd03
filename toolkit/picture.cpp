// Pictures: creation from GIF files, index arrays and 1-bit patterns, the
// record's getters and setters, and drawing and tiling into drawing areas.
#include "draw_area.h"
#include "picture_record.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef PANELKIT_HAVE_OSPORT
#include "osport.h"
#endif

// Builds picture records and paints them. Creation checks its input, takes a zeroed record with
// padded rows from pk_picture_alloc and fills it; the caller then owns it until G_UI_free_picture.
// Drawing looks up the page area, wraps the record's rows in a QImage without copying them, and
// lets draw_at paint that image into each target. The colour table is rebuilt for each draw call,
// so changes made through the data pointer or the setters show up the next time the picture is
// drawn. Its colours are plain when the area is printing or direct, and otherwise kept apart from
// colormap codes.
G_UI_picture_rec *pk_picture_alloc(int width, int height, int num_colors) {
  if (width <= 0 || height <= 0 || num_colors < 0) return nullptr;
  const std::size_t stride = pk_picture_stride(width);
  // Dividing the limit avoids overflow in stride * height. With height 1000 a row may take 268435
  // bytes, so width 268435, padded to 268436, is refused.
  if (stride > PK_PICTURE_MAX_BYTES / static_cast<std::size_t>(height)) return nullptr;
  auto *pic = static_cast<G_UI_picture_rec *>(std::calloc(1, sizeof(G_UI_picture_rec)));
  if (!pic) return nullptr;
  pic->width = width;
  pic->height = height;
  // calloc runs no member initialisers, so without this line the index would be 0 and name the
  // first colour as background.
  pic->bg_index = -1;
  pic->num_colors = num_colors;
  pic->pixels = static_cast<unsigned char *>(std::calloc(stride * static_cast<std::size_t>(height), 1));
  // Zero colours is valid and leaves the table null; the GIF reader asks for that and attaches its
  // own table once it has counted the colours in use.
  pic->colors = num_colors ? static_cast<float *>(std::calloc(static_cast<std::size_t>(num_colors) * 3, sizeof(float)))
                           : nullptr;
  if (!pic->pixels || (num_colors && !pic->colors)) {
    // Works on a half-built record: a failed or skipped allocation left a null pointer, which free
    // ignores.
    pk_picture_free(pic);
    return nullptr;
  }
  return pic;
}

void pk_picture_free(G_UI_picture_rec *pic) {
  if (!pic) return;
  std::free(pic->pixels);
  std::free(pic->colors);
  std::free(pic);
}

// The picture's colour table as QRgb values; `direct` nudges colours that
// would read as colormap codes in a code image.
static QVector<QRgb> color_table(const G_UI_picture_rec *pic, bool direct) {
  // Sized for every byte value, so a pixel at or past num_colors shows as black.
  QVector<QRgb> table(256, qRgb(0, 0, 0));
  for (int i = 0; i < pic->num_colors && i < 256; ++i) {
    auto c = [&](int k) {
      const float v = pic->colors[3 * i + k];
      // Held to 0..255 and truncated, not rounded: 0.5 gives 127.
      return v <= 0.0f ? 0 : v >= 1.0f ? 255 : static_cast<int>(v * 255.0f);
    };
    const QRgb rgb = qRgb(c(0), c(1), c(2));
    table[i] = direct ? pk_direct(rgb) : rgb;
  }
  return table;
}

// The picture as an indexed image over its own rows (no copy); valid while
// the picture lives and is not changed.
static QImage wrap(const G_UI_picture_rec *pic, bool direct) {
  QImage img(pic->pixels, pic->width, pic->height, static_cast<qsizetype>(pk_picture_stride(pic->width)),
             QImage::Format_Indexed8);
  img.setColorTable(color_table(pic, direct));
  return img;
}

QImage pk_picture_image(G_UI_picture picture) {
  if (!picture) return QImage();
  // The deep copy detaches the result from the record's rows, so it outlives G_UI_free_picture.
  return wrap(picture, false).copy();
}

// ---- Creation ---------------------------------------------------------------------

G_UI_picture G_UI_load_picture(const char *filename) {
  if (!filename) return nullptr;
#ifdef PANELKIT_HAVE_OSPORT
  std::FILE *f = osport_fopen(filename, "rb");
#else
  std::FILE *f = std::fopen(filename, "rb");
#endif
  if (!f) return nullptr;
  G_UI_picture_rec *pic = pk_read_gif(f);
  // pk_read_gif leaves the stream open on success and failure alike, so it is closed here before
  // the result is looked at.
  std::fclose(f);
  return pic;
}

G_UI_picture G_UI_create_picture(int width, int height, const unsigned char *pixels, int num_colors,
                                 const float *colors) {
  // A pixel is one byte, hence at most 256 colours. A null colour array is accepted only with a
  // count of 0.
  if (!pixels || num_colors < 0 || num_colors > 256 || (num_colors && !colors)) return nullptr;
  G_UI_picture_rec *pic = pk_picture_alloc(width, height, num_colors);
  if (!pic) return nullptr;
  const std::size_t stride = pk_picture_stride(width);
  // The caller's rows are packed while stored rows are padded, so they are copied singly. At width
  // 5 the stride is 8: row 2 is read from offset 10 and written at 16, and the padding stays zero.
  for (int y = 0; y < height; ++y)
    std::memcpy(pic->pixels + static_cast<std::size_t>(y) * stride,
                pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), static_cast<std::size_t>(width));
  if (num_colors) std::memcpy(pic->colors, colors, static_cast<std::size_t>(num_colors) * 3 * sizeof(float));
  return pic;
}

// Makes a two-colour picture: clear bits become entry 0 (background), set bits entry 1
// (foreground). Colours are copied out of the colormap now, so a later G_UI_map_color does not
// alter the picture. Background -1 takes the button face colour.
G_UI_picture G_UI_create_bitmap(int width, int height, const unsigned char *bits, int foreground, int background) {
  const int n = pk_color_count();
  if (background < -1 || background >= n) {
    pk_warning("G_UI_create_bitmap", "Background color out of range, %d\n", background);
    return nullptr;
  }
  if (foreground < 0 || foreground >= n) {
    pk_warning("G_UI_create_bitmap", "Foreground color out of range, %d\n", foreground);
    return nullptr;
  }
  if (!bits) return nullptr;
  G_UI_picture_rec *pic = pk_picture_alloc(width, height, 2);
  if (!pic) return nullptr;
  auto put = [&](int entry, QRgb rgb) {
    pic->colors[3 * entry] = qRed(rgb) / 255.0f;
    pic->colors[3 * entry + 1] = qGreen(rgb) / 255.0f;
    pic->colors[3 * entry + 2] = qBlue(rgb) / 255.0f;
  };
  put(0, background < 0 ? pk_button_face() : pk_color_rgb(background));
  put(1, pk_color_rgb(foreground));
  // With background -1 the index stays -1, and G_UI_set_picture_bg_color then leaves the picture
  // alone.
  if (background >= 0) pic->bg_index = 0;
  // Source rows start on a byte boundary: 10 pixels take 2 bytes.
  const std::size_t in_row = (static_cast<std::size_t>(width) + 7) / 8;
  const std::size_t stride = pk_picture_stride(width);
  for (int y = 0; y < height; ++y) {
    const unsigned char *src = bits + static_cast<std::size_t>(y) * in_row;
    unsigned char *dst = pic->pixels + static_cast<std::size_t>(y) * stride;
    // The lowest bit is the leftmost pixel: x = 10 reads bit 2 of byte 1.
    for (int x = 0; x < width; ++x) dst[x] = (src[x >> 3] >> (x & 7)) & 1;
  }
  return pic;
}

void G_UI_free_picture(G_UI_picture picture) { pk_picture_free(picture); }

// Does nothing: drawing reads the pixels from the record, so they must stay until the picture
// itself is freed.
void G_UI_free_picture_data(G_UI_picture picture) { (void)picture; }

// Nothing to do, as no converted image is kept between draws.
void G_UI_refresh_picture(G_UI_picture picture) { (void)picture; }

G_UI_picture G_UI_delay_load_picture(const char *filename) {
  (void)filename;
  pk_not_implemented("G_UI_delay_load_picture");
  return nullptr;
}

int G_UI_set_pictureproc(G_UI_picture_proc proc, void *client_data) {
  (void)proc;
  (void)client_data;
  pk_not_implemented("G_UI_set_pictureproc");
  return 0;
}

// ---- Fields --------------------------------------------------------------------------

int G_UI_get_picture_width(G_UI_picture picture) { return picture ? picture->width : 0; }

int G_UI_get_picture_height(G_UI_picture picture) { return picture ? picture->height : 0; }

// Hands out the record's own rows, not a copy. Pixel (x, y) is at y * pk_picture_stride(width) +
// x, and the pointer dies with the picture.
unsigned char *G_UI_get_picture_data(G_UI_picture picture) { return picture ? picture->pixels : nullptr; }

int G_UI_get_picture_num_colors(G_UI_picture picture) { return picture ? picture->num_colors : 0; }

// The result points at three floats inside the record, valid until the picture is freed.
const float *G_UI_get_picture_rgb_color(G_UI_picture picture, int index) {
  if (!picture) return nullptr;
  if (index < 0 || index >= picture->num_colors) {
    pk_warning("G_UI_get_picture_rgb_color", "Incorrect color index: %d\n", index);
    return nullptr;
  }
  return picture->colors + 3 * index;
}

void G_UI_set_picture_bg_index(G_UI_picture picture, int index) {
  if (!picture) return;
  // -1 clears the background. The upper bound is what lets G_UI_set_picture_bg_color write to the
  // table without a check of its own.
  if (index < -1 || index >= picture->num_colors) {
    pk_warning("G_UI_set_picture_bg_index", "Incorrect color index: %d\n", index);
    return;
  }
  picture->bg_index = index;
}

void G_UI_set_picture_bg_color(G_UI_picture picture, const float *rgb) {
  if (!picture || !rgb || picture->bg_index < 0) return;
  // Stored as given; values outside 0..1 are held to range when the colour table is built.
  std::memcpy(picture->colors + 3 * picture->bg_index, rgb, 3 * sizeof(float));
}

// ---- Drawing ---------------------------------------------------------------------------

// Copies the picture unscaled with its top-left corner on drawing point
// (x, y) truncated, first stored row on top, into every target.
static void draw_at(pk_draw_area *a, const QImage &img, float x, float y) {
  const QPoint at(pk_trunc(x), pk_flip(a, pk_trunc(y)));
  for (int i = 0; i < a->num_targets; ++i) {
    QPainter *p = a->targets[i];
    // Pictures are copied whatever the draw operation.
    const QPainter::CompositionMode mode = p->compositionMode();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(at, img);
    p->setCompositionMode(mode);
  }
}

void G_UI_draw_picture(float x, float y, G_UI_picture picture) {
  pk_draw_area *a = pk_page_area("G_UI_draw_picture");
  if (!a || !picture) return;
  // The wrapped image borrows the record's rows, which is enough because it is used up within this
  // call.
  draw_at(a, wrap(picture, !a->printing && !a->direct), x, y);
}

void G_UI_draw_index_image(float x, float y, int width, int height, const unsigned char *rows,
                           int stride, int num_entries, const int *entries) {
  pk_draw_area *a = pk_page_area("G_UI_draw_index_image");
  if (!a || !rows || !entries || width <= 0 || height <= 0 || stride < width || num_entries < 0)
    return;
  // An opaque table lets the image be copied rather than blended; bytes
  // past the entries show entry 0.
  QVector<QRgb> table(256, 0u);
  for (int i = 0; i < 256; ++i) {
    const int e = i < num_entries ? entries[i] : num_entries > 0 ? entries[0] : 0;
    // Where the area holds codes, pixels keep their colormap entry, so a later change of that
    // entry can recolour them. Printing and direct areas get the final colour, with the index
    // masked to 0..255.
    table[i] = (a->printing || a->direct) ? pk_target_color(a, e & 0xff).rgb() : pk_code(e);
  }
  QImage img(rows, width, height, static_cast<qsizetype>(stride), QImage::Format_Indexed8);
  img.setColorTable(table);
  draw_at(a, img, x, y);
}

void G_UI_draw_texture(float x, float y, float width, float height, G_UI_picture picture) {
  pk_draw_area *a = pk_page_area("G_UI_draw_texture");
  if (!a || !picture) return;
  const float *v = a->viewport;
  // Keep the rectangle inside the viewport.
  if (x < v[0]) {
    width -= v[0] - x;
    x = v[0];
  }
  if (y < v[1]) {
    height -= v[1] - y;
    y = v[1];
  }
  if (x + width > v[2]) width = v[2] - x;
  if (y + height > v[3]) height = v[3] - y;
  // Negated so that a NaN size is rejected along with an empty or fully clipped rectangle.
  if (!(width > 0.0f) || !(height > 0.0f)) return;
  // The copies are clipped to the rectangle within whatever clip is in
  // force, so a texture inside a clip polygon keeps its outline; the clip
  // is restored afterwards and the stored viewport never changes.
  const int x1 = pk_round(x), x2 = pk_round(x + width);
  // Drawing y grows upwards and device y downwards, so the top edge comes from y + height.
  const int y1 = pk_flip(a, pk_round(y + height)), y2 = pk_flip(a, pk_round(y));
  const QRect rect(QPoint(x1, y1), QPoint(x2, y2));
  for (int i = 0; i < a->num_targets; ++i) {
    // Paired with the restore after the loops; a return in between would leave the clip in force.
    a->targets[i]->save();
    a->targets[i]->setClipRect(rect, Qt::IntersectClip);
  }
  const QImage img = wrap(picture, !a->printing && !a->direct);
  const float pw = static_cast<float>(picture->width), ph = static_cast<float>(picture->height);
  // Copies needed to cover the width, rounded up. The 0.1 stops an exact fit from adding one: with
  // 50-pixel copies, width 100 gives 2 and width 101 gives 3.
  const double nx = std::floor((width - 0.1f) / pw + 1.0f);
  const double ny = std::floor((height - 0.1f) / ph + 1.0f);
  // Only the copies that can reach the area are drawn (the rest would be
  // clipped away), so a rectangle far larger than the area costs nothing.
  const double i0 = std::max(0.0, std::floor(-x / pw) - 1.0);
  const double i1 = std::min(nx - 1.0, std::ceil((a->width - x) / pw) + 1.0);
  // Rows count from 1 because draw_at takes the top-left corner: the bottom row of copies has its
  // top edge at y + ph.
  const double j0 = std::max(1.0, std::floor(-y / ph) - 1.0);
  const double j1 = std::min(ny, std::ceil((a->height - y) / ph) + 1.0);
  for (double j = j0; j <= j1; ++j)
    for (double i = i0; i <= i1; ++i)
      draw_at(a, img, static_cast<float>(x + i * pw), static_cast<float>(y + j * ph));
  for (int i = 0; i < a->num_targets; ++i) a->targets[i]->restore();
}
