// Pictures: GIF files made here with giflib (sound, corrupt, truncated and
// oversized ones), index arrays, 1-bit patterns, and drawing and tiling
// read back from the backing store.
#include "draw_fixture.h"
#include "picture_record.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct GifImage {
  int width, height;
  std::vector<unsigned char> pixels;  // top row first
  bool interlace = false;
  int transparent = -1;               // written as a graphic control block
};

// Writes a GIF with a 256-entry global table (entry i = (i, 255 - i, i / 2))
// and the given images.
std::string write_gif(const std::string &name, const std::vector<GifImage> &images) {
  const std::string path = pk_test_dir() + "/" + name;
  int err = 0;
  GifFileType *gif = EGifOpenFileName(path.c_str(), false, &err);
  EXPECT_NE(gif, nullptr);
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i)
    colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), static_cast<GifByteType>(i / 2)};
  ColorMapObject *map = GifMakeMapObject(256, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, images[0].width, images[0].height, 8, 0, map);
  for (const GifImage &img : images) {
    if (img.transparent >= 0) {
      GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, img.transparent};
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutComment(gif, "made by the picture tests");
    EGifPutImageDesc(gif, 0, 0, img.width, img.height, img.interlace, nullptr);
    std::vector<int> order;
    if (img.interlace) {
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p)
        for (int y = start[p]; y < img.height; y += step[p]) order.push_back(y);
    } else {
      for (int y = 0; y < img.height; ++y) order.push_back(y);
    }
    for (int y : order)
      EGifPutLine(gif, const_cast<GifPixelType *>(img.pixels.data() + y * img.width), img.width);
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return path;
}

std::vector<char> read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

std::string write_bytes(const std::string &name, const std::vector<char> &bytes) {
  const std::string path = pk_test_dir() + "/" + name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A 4 x 3 image using entries 7 and 3, 7 first.
GifImage two_colour_image() {
  return {4, 3, {7, 7, 3, 7, 3, 3, 7, 7, 7, 7, 7, 3}};
}

}  // namespace

TEST(PictureGif, ColoursAreCompactedInOrderOfFirstUse) {
  GifImage img = two_colour_image();
  img.transparent = 3;
  G_UI_picture pic = G_UI_load_picture(write_gif("two.gif", {img}).c_str());
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(G_UI_get_picture_width(pic), 4);
  EXPECT_EQ(G_UI_get_picture_height(pic), 3);
  ASSERT_EQ(G_UI_get_picture_num_colors(pic), 2);
  const float *c0 = G_UI_get_picture_rgb_color(pic, 0);
  const float *c1 = G_UI_get_picture_rgb_color(pic, 1);
  EXPECT_FLOAT_EQ(c0[0], 7 / 255.0f);
  EXPECT_FLOAT_EQ(c0[1], 248 / 255.0f);
  EXPECT_FLOAT_EQ(c1[0], 3 / 255.0f);
  const unsigned char *px = G_UI_get_picture_data(pic);
  const unsigned char expected[] = {0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(px[i], expected[i]) << i;
  EXPECT_EQ(pic->bg_index, 1);  // transparent entry 3, renumbered
  G_UI_free_picture(pic);

  img.transparent = 9;  // an entry no pixel uses
  pic = G_UI_load_picture(write_gif("unused.gif", {img}).c_str());
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->bg_index, -1);
  G_UI_free_picture(pic);
}

TEST(PictureGif, FirstImageOnlyAndInterlacedRowsInPlace) {
  GifImage second{4, 3, std::vector<unsigned char>(12, 200)};
  G_UI_picture pic = G_UI_load_picture(write_gif("twoimages.gif", {two_colour_image(), second}).c_str());
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(G_UI_get_picture_num_colors(pic), 2);
  G_UI_free_picture(pic);

  GifImage tall{3, 11, {}, true};
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 3; ++x) tall.pixels.push_back(static_cast<unsigned char>(y));
  pic = G_UI_load_picture(write_gif("interlaced.gif", {tall}).c_str());
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(G_UI_get_picture_num_colors(pic), 11);
  for (int y = 0; y < 11; ++y) {
    EXPECT_EQ(G_UI_get_picture_data(pic)[y * 4], y);  // first use follows the rows
    EXPECT_FLOAT_EQ(G_UI_get_picture_rgb_color(pic, y)[0], y / 255.0f);
  }
  G_UI_free_picture(pic);
}

TEST(PictureGif, BrokenFilesGiveNull) {
  const std::string good = write_gif("good.gif", {two_colour_image()});
  const std::vector<char> bytes = read_bytes(good);
  ASSERT_GT(bytes.size(), 40u);

  std::vector<std::pair<std::string, std::vector<char>>> bad;
  std::vector<char> v = bytes;
  v[4] = '8';  // "GIF88a"
  bad.emplace_back("version", v);
  bad.emplace_back("truncated", std::vector<char>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size()) - 8));
  bad.emplace_back("header-only", std::vector<char>(bytes.begin(), bytes.begin() + 10));
  bad.emplace_back("empty", std::vector<char>());
  // A screen descriptor, its table, then the trailer: no image at all.
  v.assign(bytes.begin(), bytes.begin() + 13 + 3 * 256);
  v.push_back(';');
  bad.emplace_back("no-image", v);
  // An image descriptor claiming 65535 x 65535 pixels: far beyond 256 MiB.
  v.assign({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, '\x80', 0, 0, 0, 0, 0, '\xff', '\xff', '\xff',
            ',', 0, 0, 0, 0, '\xff', '\xff', '\xff', '\xff', 0, 2, 2, 0x4c, 0x01, 0, ';'});
  bad.emplace_back("huge", v);
  for (const auto &b : bad) EXPECT_EQ(G_UI_load_picture(write_bytes(b.first + ".gif", b.second).c_str()), nullptr) << b.first;
  EXPECT_EQ(G_UI_load_picture((pk_test_dir() + "/missing.gif").c_str()), nullptr);
}

// Every single damaged byte gives either null or a picture whose indices
// all lie inside its own colour table; none may crash or overrun. The
// fixture is damaged in place, one byte at a time.
TEST(PictureGif, DamagedBytesNeverGiveABrokenPicture) {
  GifImage img{9, 7, {}, true, 3};
  for (int i = 0; i < 63; ++i) img.pixels.push_back(static_cast<unsigned char>((i * 5) % 11));
  const std::string path = write_gif("damaged.gif", {img});
  const std::vector<char> bytes = read_bytes(path);
  const int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
    for (char value : {'\x00', '\xff', static_cast<char>(bytes[pos] ^ 0x10)}) {
      ASSERT_EQ(pwrite(fd, &value, 1, static_cast<off_t>(pos)), 1);
      G_UI_picture pic = G_UI_load_picture(path.c_str());
      if (!pic) continue;
      const int n = G_UI_get_picture_num_colors(pic);
      const std::size_t stride = pk_picture_stride(pic->width);
      for (int y = 0; y < pic->height; ++y)
        for (int x = 0; x < pic->width; ++x) ASSERT_LT(pic->pixels[y * stride + x], n) << pos;
      ASSERT_LT(pic->bg_index, n);
      G_UI_free_picture(pic);
    }
    ASSERT_EQ(pwrite(fd, &bytes[pos], 1, static_cast<off_t>(pos)), 1);
  }
  close(fd);
}

TEST(Picture, RowsArePaddedToFourBytes) {
  const unsigned char px[] = {1, 2, 3, 4, 5, 5, 4, 3, 2, 1};
  const float colors[6 * 3] = {};
  G_UI_picture pic = G_UI_create_picture(5, 2, px, 6, colors);
  ASSERT_NE(pic, nullptr);
  const unsigned char *data = G_UI_get_picture_data(pic);
  const unsigned char expected[16] = {1, 2, 3, 4, 5, 0, 0, 0, 5, 4, 3, 2, 1, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(data[i], expected[i]) << i;
  EXPECT_EQ(pic->bg_index, -1);
  testing::internal::CaptureStderr();
  G_UI_set_picture_bg_index(pic, 6);
  EXPECT_EQ(G_UI_get_picture_rgb_color(pic, -1), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Incorrect color index: 6"), std::string::npos);
  EXPECT_NE(err.find("Incorrect color index: -1"), std::string::npos);
  G_UI_free_picture(pic);
  G_UI_free_picture(nullptr);
  EXPECT_EQ(G_UI_get_picture_width(nullptr), 0);
}

TEST(Picture, BitmapsReadLowBitsFirstAndIgnoreTheRowTail) {
  pk_test_colormap();
  const unsigned char bits[] = {0x01, 0xfe, 0x80, 0x01};  // two rows of 10 pixels
  G_UI_picture pic = G_UI_create_bitmap(10, 2, bits, 2, 0);
  ASSERT_NE(pic, nullptr);
  const unsigned char *d = G_UI_get_picture_data(pic);
  const unsigned char row0[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const unsigned char row1[10] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0};
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(d[x], row0[x]) << x;
    EXPECT_EQ(d[12 + x], row1[x]) << x;
  }
  EXPECT_EQ(G_UI_get_picture_num_colors(pic), 2);
  EXPECT_FLOAT_EQ(G_UI_get_picture_rgb_color(pic, 1)[0], 1.0f);  // red foreground
  EXPECT_FLOAT_EQ(G_UI_get_picture_rgb_color(pic, 0)[1], 1.0f);  // white background
  EXPECT_EQ(pic->bg_index, 0);
  G_UI_free_picture(pic);

  pic = G_UI_create_bitmap(10, 2, bits, 1, -1);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->bg_index, -1);
  G_UI_free_picture(pic);

  testing::internal::CaptureStderr();
  EXPECT_EQ(G_UI_create_bitmap(10, 2, bits, 180, 0), nullptr);
  EXPECT_EQ(G_UI_create_bitmap(10, 2, bits, 1, -2), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Foreground color out of range, 180"), std::string::npos);
  EXPECT_NE(err.find("Background color out of range, -2"), std::string::npos);
}

namespace {

// A picture whose left column is entry 0 (red) and the rest entry 1 (blue).
G_UI_picture striped(int w, int h) {
  std::vector<unsigned char> px(static_cast<std::size_t>(w * h), 1);
  for (int y = 0; y < h; ++y) px[static_cast<std::size_t>(y * w)] = 0;
  const float colors[] = {1, 0, 0, 0, 0, 1};
  return G_UI_create_picture(w, h, px.data(), 2, colors);
}

}  // namespace

TEST_F(DrawAreaTest, PictureHangsDownFromItsTopLeftCorner) {
  const unsigned char px[] = {0, 0, 0, 1, 1, 1};
  const float colors[] = {0, 1, 0, 1, 1, 0};  // pure green: must stay a direct colour
  G_UI_picture pic = G_UI_create_picture(3, 2, px, 2, colors);
  page();
  G_UI_set_draw_operation(1);  // pictures are copied whatever the operation
  G_UI_draw_picture(5.7f, 20.9f, pic);
  G_UI_end_page();
  const QRgb green = backing().pixel(5, H - 1 - 20);
  EXPECT_FALSE(pk_is_code(green));
  EXPECT_EQ(qRed(green), 0);
  EXPECT_EQ(qGreen(green), 255);
  EXPECT_EQ(backing().pixel(7, H - 1 - 19), qRgb(255, 255, 0));  // second row below the first
  EXPECT_EQ(index_at(8, 20), 0);
  EXPECT_EQ(index_at(5, 18), 0);
  EXPECT_EQ(index_at(5, 21), 0);
  G_UI_free_picture(pic);
}

TEST_F(DrawAreaTest, TexturesTileWithinTheRectangleAndTheViewport) {
  G_UI_picture pic = striped(10, 5);
  auto red_columns = [&](int y) {
    int n = 0;
    for (int x = 0; x < W; ++x) n += backing().pixel(x, H - 1 - y) == qRgb(255, 0, 0);
    return n;
  };
  struct Case {
    float width;
    int red, last_column;
  } cases[] = {{20.0f, 2, 22}, {20.5f, 3, 24}, {9.0f, 1, 12}};
  for (const Case &c : cases) {
    page();
    G_UI_draw_texture(2, 4, c.width, 10, pic);
    G_UI_end_page();
    EXPECT_EQ(red_columns(5), c.red) << c.width;
    EXPECT_EQ(red_columns(14), c.red) << c.width;
    EXPECT_EQ(red_columns(4), 0) << c.width;  // copies hang from y + j x height, j from 1
    EXPECT_EQ(red_columns(15), 0) << c.width;
    EXPECT_EQ(index_at(c.last_column, 5), 0) << c.width;
    float v[4];
    G_UI_get_viewport(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[2], W - 1.0f);  // the viewport is restored
  }
  // A rectangle reaching out of the viewport is cut to it.
  page();
  G_UI_set_viewport(0, 0, 30, 30);
  G_UI_draw_texture(-15, 4, 100, 10, pic);
  G_UI_end_page();
  EXPECT_EQ(red_columns(5), 3);  // x = 0, 10, 20: the width became 30
  EXPECT_EQ(index_at(30, 5), 0);
  // Inside a clip polygon the copies keep to it, and the clip stays.
  page();
  G_UI_bgn_clip();
  G_UI_add_point(0, 0);
  G_UI_add_point(40, 0);
  G_UI_add_point(0, 40);
  G_UI_end_clip();
  G_UI_draw_texture(0, 0, W - 1, H - 1, pic);
  EXPECT_EQ(index_at(35, 30), 0);  // outside the triangle
  EXPECT_NE(index_at(5, 5), 0);
  G_UI_set_draw_color(2);
  G_UI_fill_rect(0, 0, W - 1, H - 1);
  G_UI_end_page();
  EXPECT_EQ(index_at(35, 30), 0);
  EXPECT_EQ(index_at(5, 5), 2);
  // A rectangle vastly larger than the area still tiles just the area.
  page();
  G_UI_set_viewport(-1e9f, -1e9f, 1e9f, 1e9f);
  G_UI_draw_texture(-1e6f, -1e6f, 2e9f, 2e9f, pic);
  G_UI_end_page();
  EXPECT_EQ(red_columns(0), 7);  // x = 0, 10, ..., 60
  EXPECT_EQ(red_columns(H - 1), 7);
  G_UI_free_picture(pic);
}

// On labels and buttons a picture stands centred and unscaled with its
// first stored row at the bottom; a bitmap takes the object's colour as
// its background and belongs to the object.
TEST(PictureOnControls, LabelsShowTheFirstRowAtTheBottom) {
  pk_test_colormap();
  G_UI_object form = G_UI_bgn_form(100, 60);
  G_UI_object label = G_UI_add_label(0, 0, 40, 20, "text");
  G_UI_object bitmap_label = G_UI_add_label(50, 0, 40, 20, "");
  G_UI_end_form();
  const unsigned char px[] = {0, 0, 1, 1};
  const float colors[] = {1, 0, 0, 0, 0, 1};  // row 0 red, row 1 blue
  G_UI_picture pic = G_UI_create_picture(2, 2, px, 2, colors);
  G_UI_set_object_picture(label, pic);
  G_UI_set_object_color(bitmap_label, 5);
  const unsigned char bits[] = {0x01, 0x00};  // 1 x 2: set on top, clear below
  G_UI_set_object_bitmap(bitmap_label, 1, 2, bits);
  form->window->show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const QImage shot = label->window->grab().toImage();
  EXPECT_EQ(shot.pixel(19, 9), qRgb(0, 0, 255));   // second stored row on top
  EXPECT_EQ(shot.pixel(19, 10), qRgb(255, 0, 0));  // first stored row below it
  EXPECT_STREQ(G_UI_get_object_label(label), "");
  const QImage bshot = bitmap_label->window->grab().toImage();
  EXPECT_EQ(bshot.pixel(19, 10), qRgb(0, 0, 0));    // the set bit, in black, at the bottom
  EXPECT_EQ(bshot.pixel(19, 9), qRgb(255, 255, 0));  // the clear bit in the label's colour
  EXPECT_EQ(bitmap_label->picture_owned, 1);
  form->window->hide();
  G_UI_set_object_picture(label, nullptr);
  G_UI_free_picture(pic);
}
