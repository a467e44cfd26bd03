// The viewer's fixed drawing colours and the rainbow ramp.
#include "render.h"

#include "panelkit.h"

namespace {

// Loads the fixed colours, then a blue-to-red ramp, into the toolkit's colour map, both as 0-255
// components that one helper scales.
struct FixedColor {
  int index, red, green, blue;
};

// Greys of the box bevels (10-13), the basic colours again at 32-39 and
// their muted and grey variants above; a colormap file may replace them.
const FixedColor kFixed[] = {
    {8, 160, 160, 160},  {9, 176, 176, 176},  {10, 240, 240, 240}, {11, 40, 40, 40},
    {12, 200, 200, 200}, {13, 88, 88, 88},    {32, 255, 255, 255}, {33, 0, 0, 0},
    {34, 248, 0, 0},     {35, 0, 248, 0},     {36, 0, 0, 248},     {37, 248, 248, 0},
    {38, 0, 248, 248},   {39, 248, 0, 248},   {40, 160, 160, 160}, {41, 176, 176, 176},
    {42, 240, 240, 240}, {43, 40, 40, 40},    {44, 200, 200, 200}, {45, 88, 88, 88},
    {46, 56, 136, 136},  {47, 168, 168, 168}, {48, 80, 80, 80},    {49, 192, 112, 112},
    {50, 112, 192, 112}, {51, 136, 136, 56},  {52, 112, 112, 192}, {53, 136, 56, 136},
    {54, 88, 80, 64},    {55, 32, 32, 32},    {56, 0, 72, 0},      {57, 208, 208, 208},
    {58, 80, 80, 80},    {59, 208, 208, 208}, {60, 168, 168, 168}, {62, 80, 80, 80},
    {63, 216, 216, 216}, {71, 152, 152, 152},
};

// Dividing by 255.0f keeps the fraction, so 248 becomes about 0.973; an integer division would
// give 0.
void map_rgb(int index, int red, int green, int blue)
{
  G_UI_map_color(index, red / 255.0f, green / 255.0f, blue / 255.0f);
}

}  // namespace

// Four legs of 255 steps, one component moving in each: blue, cyan, green, yellow, red. With n =
// 5, i = 1 gives p = 255, cyan (0, 255, 255), and i = 3 gives p = 765, yellow (255, 255, 0).
void gui_rainbow_rgb(int i, int n, int rgb[3])
{
  // n - 1 puts the last entry at exactly 1020, pure red; a ramp of one entry stays blue.
  int p = n > 1 ? (int)((long)i * 1020 / (n - 1)) : 0;
  // An i outside 0 to n - 1 takes the nearer end colour.
  if (p < 0) p = 0;
  if (p > 1020) p = 1020;
  rgb[0] = p < 510 ? 0 : p < 765 ? p % 510 : 255;
  rgb[1] = p < 255 ? p : p < 765 ? 255 : 255 - p % 765;
  rgb[2] = p < 255 ? 255 : p < 510 ? 255 - p % 255 : 0;
}

void gui_map_viewer_colors(void)
{
  for (const FixedColor &c : kFixed) map_rgb(c.index, c.red, c.green, c.blue);
  for (int i = 0; i < TESK_RAMP_SIZE; i++) {
    int rgb[3];
    gui_rainbow_rgb(i, TESK_RAMP_SIZE, rgb);
    map_rgb(TESK_RAMP_FIRST + i, rgb[0], rgb[1], rgb[2]);
  }
}
