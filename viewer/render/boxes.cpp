// The box styles of the widgets, the rounded rectangle and clipping.
#include "render.h"

#include "notice.h"
#include "panelkit.h"

#include <algorithm>
#include <cstdio>

const char *const gui_box_names[9] = {"Up box",     "Down box",    "Flat box",
                                      "Border box", "Shadow box",  "Frame box",
                                      "Rounded box", "Rflat box",  "Rshadow box"};

namespace {

// The colours that stand for the bevel greys 13, 12, 11, 10 and black.
enum { DARK, LIGHT, DARKEST, LIGHTEST, OUTLINE };
const int kStandardColors[5] = {13, 12, 11, 10, 1};

void fill(int color, float x0, float y0, float x1, float y1)
{
  G_UI_set_draw_color(color);
  G_UI_fill_rect(x0, y0, x1, y1);
}

void outline(int color, float x0, float y0, float x1, float y1)
{
  G_UI_set_draw_color(color);
  G_UI_draw_rect(x0, y0, x1, y1);
}

void quad(int color, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
          float y3)
{
  G_UI_set_draw_color(color);
  G_UI_bgn_polygon();
  G_UI_add_point(x0, y0);
  G_UI_add_point(x1, y1);
  G_UI_add_point(x2, y2);
  G_UI_add_point(x3, y3);
  G_UI_end_polygon();
}

void polyline3(float x0, float y0, float x1, float y1, float x2, float y2)
{
  G_UI_bgn_line();
  G_UI_add_point(x0, y0);
  G_UI_add_point(x1, y1);
  G_UI_add_point(x2, y2);
  G_UI_end_line();
}

// The four bevel pieces of the up and down boxes, b pixels wide inside the
// outline. top, bottom, left and right are the pieces' colours. A filled
// polygon covers the pixels from its left edge up to (not including) its
// right edge, and from its top edge down to (not including) its bottom
// edge, so the corners below are placed for whole pixels on every side.
void bevel(float x, float y, float w, float h, float b, int top, int bottom, int left, int right)
{
  const float r = x + w - 1, t = y + h - 1;
  const float ox0 = x + 1, oy0 = y, ox1 = r, oy1 = t - 1;
  const float ix0 = x + b + 1, iy0 = y + b, ix1 = r - b, iy1 = t - b - 1;
  quad(left, ox0, oy0, ix0, iy0, ix0, iy1, ox0, oy1);
  quad(right, ox1, oy0, ix1, iy0, ix1, iy1, ox1, oy1);
  quad(top, ox0, oy1, ox1, oy1, ix1, iy1, ix0, iy1);
  quad(bottom, ox0, oy0, ox1, oy0, ix1, iy0, ix0, iy0);
}

// The diamond of radio buttons: four bevel pieces between the outer
// diamond and the one inset by b, whose inside is the face.
void diamond(float x, float y, float w, float h, float b, int face, const int *c, bool with_face)
{
  const float cx = x + w / 2, cy = y + h / 2, r = x + w - 1, t = y + h - 1;
  const float ib = std::min(b, std::min(w, h) / 2);
  quad(c[LIGHTEST], cx, y, r, cy, r - ib, cy, cx, y + ib);  // lower right
  quad(c[DARK], r, cy, cx, t, cx, t - ib, r - ib, cy);      // upper right
  quad(c[DARKEST], cx, t, x, cy, x + ib, cy, cx, t - ib);   // upper left
  quad(c[LIGHT], x, cy, cx, y, cx, y + ib, x + ib, cy);     // lower left
  if (with_face) quad(face, x + ib, cy, cx, y + ib, r - ib, cy, cx, t - ib);
}

void rounded(int color, int mode, float x, float y, float w, float h)
{
  G_UI_set_draw_color(color);
  gui_rounded_outline(mode, x, y, w, h);
}

// One box style; without a face only the bevels, outlines and shadows.
void draw_style(int type, float x, float y, float w, float h, int face, float b, const int *c,
                bool with_face)
{
  const float r = x + w - 1, t = y + h - 1;
  switch (type) {
  case TESK_BOX_NONE:
    break;
  case TESK_BOX_UP:
  case TESK_BOX_DOWN:
    if (with_face) fill(face, x, y, r, t);
    if (type == TESK_BOX_UP)
      bevel(x, y, w, h, b, c[LIGHT], c[DARK], c[LIGHTEST], c[DARKEST]);
    else
      bevel(x, y, w, h, b, c[DARK], c[LIGHT], c[DARKEST], c[LIGHTEST]);
    outline(c[OUTLINE], x, y, r, t);
    break;
  case TESK_BOX_FLAT:
    if (with_face) fill(face, x, y, r, t);
    break;
  case TESK_BOX_SHADOW:
    fill(c[DARKEST], x + b, y - b, r + b, y - 1);
    fill(c[DARKEST], r + 1, y - b, r + b, t - b);
    [[fallthrough]];
  case TESK_BOX_BORDER:
    if (with_face) fill(face, x + 1, y + 1, r - 1, t - 1);
    outline(c[OUTLINE], x, y, r, t);
    break;
  case TESK_BOX_FRAME:
    if (with_face) fill(face, x + 2, y + 2, r - 2, t - 2);
    outline(c[LIGHTEST], x + 1, y, r, t - 1);
    G_UI_set_draw_color(c[DARKEST]);
    polyline3(x, y, x, t, r, t);
    polyline3(x + 2, y + 1, r - 1, y + 1, r - 1, t - 2);
    break;
  case TESK_BOX_ROUNDED:
    if (with_face) rounded(face, 1, x, y, w, h);
    rounded(c[OUTLINE], 0, x, y, w, h);
    break;
  case TESK_BOX_RFLAT:
    if (with_face) rounded(face, 1, x, y, w, h);
    break;
  case TESK_BOX_RSHADOW:
    rounded(c[DARKEST], 1, x + b, y - b, w, h);
    if (with_face) rounded(face, 1, x, y, w, h);
    rounded(c[OUTLINE], 0, x, y, w, h);
    break;
  case TESK_BOX_DIAMOND:
    diamond(x, y, w, h, b, face, c, with_face);
    break;
  }
}

bool known_type(int type)
{
  if (type >= TESK_BOX_NONE && type <= TESK_BOX_DIAMOND) return true;
  gui_report("gui_draw_box Error: Unknown box type for %d\n", type);
  return false;
}

}  // namespace

float gui_box_inset(int type)
{
  switch (type) {
  case TESK_BOX_UP:
  case TESK_BOX_DOWN:
  case TESK_BOX_SHADOW:
  case TESK_BOX_FRAME:
  case TESK_BOX_RSHADOW:
    return 3.0f;
  default:
    return 0.0f;
  }
}

void gui_draw_box(int type, float x, float y, float w, float h, int color, float bw,
                  const float *scale)
{
  if (!known_type(type)) return;
  if (scale) {
    x *= scale[0];
    w *= scale[0];
    y *= scale[1];
    h *= scale[1];
  }
  draw_style(type, x, y, w, h, color, bw, kStandardColors, true);
}

void gui_draw_box_frame(int type, float x, float y, float w, float h, const int *colors,
                        float bw)
{
  if (!known_type(type)) return;
  draw_style(type, x, y, w, h, 0, bw, colors ? colors : kStandardColors, false);
}

void gui_rounded_points(float x, float y, float w, float h, float *px, float *py)
{
  // 1 - cos(k x 22.5 degrees), k = 0..4: the corner's offsets from its
  // two edges in units of the radius.
  static const float kOff[5] = {0.0f, 0.07612f, 0.29289f, 0.61732f, 1.0f};
  float rad = std::min(0.4f * w, 0.4f * h);
  if (rad > 15.0f) rad = 15.0f;
  if (rad < 0.0f) rad = 0.0f;
  const float r = x + w - 1, t = y + h - 1;
  for (int k = 0; k < 5; k++) {
    const float a = kOff[k] * rad, o = kOff[4 - k] * rad;
    px[k] = x + o, py[k] = y + a;            // bottom-left: bottom edge up to left
    px[5 + k] = x + a, py[5 + k] = t - o;    // top-left: left edge up to top
    px[10 + k] = r - o, py[10 + k] = t - a;  // top-right: top edge to right
    px[15 + k] = r - a, py[15 + k] = y + o;  // bottom-right: right edge down to bottom
  }
}

void gui_rounded_outline(int mode, float x, float y, float w, float h)
{
  // Outline, fill and clip region take the same points.
  static void (*const begin[3])(void) = {G_UI_bgn_closed_line, G_UI_bgn_polygon, G_UI_bgn_clip};
  static void (*const end[3])(void) = {G_UI_end_closed_line, G_UI_end_polygon, G_UI_end_clip};
  if (mode < 0 || mode > 2) mode = 0;
  float px[20], py[20];
  gui_rounded_points(x, y, w, h, px, py);
  begin[mode]();
  for (int i = 0; i < 20; i++) G_UI_add_point(px[i], py[i]);
  end[mode]();
}

TESK_CLIP gui_get_clip(void)
{
  TESK_CLIP c{0, 0, 0, 0};
  G_UI_get_viewport(&c.x0, &c.y0, &c.x1, &c.y1);
  return c;
}

void gui_set_clip(TESK_CLIP clip)
{
  G_UI_set_viewport(clip.x0, clip.y0, clip.x1, clip.y1);
}

void gui_clip_inside(TESK_CLIP outer, float x0, float y0, float x1, float y1)
{
  x0 = std::max(x0, outer.x0);
  y0 = std::max(y0, outer.y0);
  x1 = std::min(x1, outer.x1);
  y1 = std::min(y1, outer.y1);
  // An empty intersection: a viewport of one pixel off the area clips all.
  if (x1 < x0 || y1 < y0) x0 = x1 = y0 = y1 = -10.0f;
  G_UI_set_viewport(x0, y0, x1, y1);
}
