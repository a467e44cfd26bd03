// The drawing part of panelkit-demo: a form with a drawing area showing
// every primitive, fonts, markers, grey fills, clipping and pictures, with
// an XOR rubber band under the mouse and a button that prints the area into
// a PDF file.
#include "demo_drawing.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Handles set once by demo_build_drawing_form; the callbacks draw into the area and report through
// the status label.
G_UI_object area, status;
G_UI_picture gradient, checker;
// Opposite corners of the band. They must not change while band_shown is true, because erasing
// means drawing the very same rectangle a second time.
float band_x = 0, band_y = 0, band_to_x = 0, band_to_y = 0;
bool band_shown = false;

// A 64 x 40 picture in its own colours: a ramp from blue to red.
G_UI_picture make_gradient() {
  const int w = 64, h = 40;
  unsigned char px[w * h];
  float colors[64 * 3];
  // Dividing by 63 makes the ends exact: entry 0 has red 0 and blue 1, entry 63 has red 1 and blue
  // 0.
  for (int i = 0; i < 64; ++i) {
    colors[3 * i] = i / 63.0f;
    colors[3 * i + 1] = 0.3f;
    colors[3 * i + 2] = 1.0f - i / 63.0f;
  }
  // The colour index follows x + y, so the ramp runs diagonally and wraps: the corner x = 63, y =
  // 39 gives 102 % 64 = 38.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = static_cast<unsigned char>((x + y) % 64);
  return G_UI_create_picture(w, h, px, 64, colors);
}

// An 8 x 8 checker made from a 1-bit pattern in colormap colours.
G_UI_picture make_checker() {
  static const unsigned char bits[] = {0x0f, 0x0f, 0x0f, 0x0f, 0xf0, 0xf0, 0xf0, 0xf0};
  return G_UI_create_bitmap(8, 8, bits, 4, 5);
}

// Leaves colour 1, font 2 and left/bottom alignment set, so callers choose their own colour and
// font after a label.
void label(float x, float y, const char *text) {
  G_UI_set_draw_color(1);
  G_UI_set_draw_font(2);  // Arial 12
  G_UI_set_string_align(1, 5);
  G_UI_draw_string(x, y, text);
}

// Draws the whole picture of the area; the page is open.
void draw_content() {
  const float h = G_UI_get_image_height();
  float top = h - 20;

  label(10, top, "Lines: solid, dotted, dashed, dash-dotted; widths 1 to 4");
  for (int s = 0; s < 4; ++s) {
    G_UI_set_line_style(s);
    G_UI_set_line_width(static_cast<float>(s + 1));
    G_UI_set_draw_color(2 + s);
    G_UI_bgn_line();
    // The four waves share one phase, so they stay 10 units apart all along and never cross.
    for (int i = 0; i <= 40; ++i) G_UI_add_point(10 + i * 7.0f, top - 18 - s * 10 + 4 * std::sin(i * 0.6f));
    G_UI_end_line();
  }
  G_UI_set_line_style(0);
  G_UI_set_line_width(1);

  top -= 70;
  label(10, top, "Closed line, polygon, rectangles, circles, arcs, points");
  G_UI_set_draw_color(4);
  G_UI_bgn_closed_line();
  G_UI_add_point(15, top - 60);
  G_UI_add_point(55, top - 10);
  G_UI_add_point(75, top - 55);
  G_UI_end_closed_line();
  G_UI_set_draw_color(3);
  G_UI_bgn_polygon();
  // The arc adds 25 points from 30 to 330 degrees. With the centre added next, the polygon becomes
  // a disc with a 60 degree wedge open to the right.
  G_UI_add_arc(115, top - 35, 25, 30, 330);
  G_UI_add_point(115, top - 35);
  G_UI_end_polygon();
  G_UI_set_draw_color(2);
  G_UI_draw_rect(150, top - 60, 200, top - 10);
  G_UI_set_draw_color(6);
  G_UI_fill_rect(155, top - 55, 195, top - 15);
  G_UI_set_draw_color(7);
  G_UI_draw_circle(235, top - 35, 25);
  G_UI_fill_circle(290, top - 35, 20);
  G_UI_set_draw_color(1);
  G_UI_draw_arc(340, top - 35, 25, 0, 270);
  for (int i = 0; i < 40; ++i) G_UI_draw_point(380 + (i % 8) * 4.0f, top - 15 - (i / 8) * 9.0f);

  top -= 80;
  label(10, top, "Fonts: families, styles and sizes; alignment on a point");
  const char *families[] = {"Sans", "Mono", "Serif"};
  for (int f = 0; f < 3; ++f)
    for (int st = 0; st < 3; ++st) {
      // A font number is family * 18 + style * 6 + size; f = 2, st = 1 gives 44, the bold serif
      // face at size index 2.
      G_UI_set_draw_font(f * 18 + st * 6 + 2);
      G_UI_set_draw_color(1 + st);
      G_UI_set_string_align(1, 5);
      G_UI_draw_string(10 + st * 90.0f, top - 20 - f * 18, families[f]);
    }
  const float mx = 330, my = top - 40;
  G_UI_set_marker_type(1);
  G_UI_set_marker_style(2);
  G_UI_set_marker_height(24);
  G_UI_set_marker_color(2);
  G_UI_draw_markers(&mx, &my, 1);
  G_UI_set_draw_font(40);
  // Drawing markers leaves the area's draw colour at the marker's, so it is set again before the
  // text.
  G_UI_set_draw_color(1);
  G_UI_set_string_align(2, 2);
  G_UI_draw_string(330, top - 40, "centred");
  G_UI_set_string_align(1, 5);

  top -= 80;
  label(10, top, "Markers: ten shapes in four styles; grey fills 0 to 9");
  for (int t = 1; t <= 10; ++t)
    for (int st = 1; st <= 4; ++st) {
      const float x = 15 + (t - 1) * 22.0f, y = top - 12 - (st - 1) * 16.0f;
      G_UI_set_marker_type(t);
      G_UI_set_marker_style(st);
      G_UI_set_marker_height(11);
      // Colours cycle through 2 to 7, with t = 6 back at 2. The outline colour set below matters
      // only for style 4.
      G_UI_set_marker_color(2 + (t % 6));
      G_UI_set_marker_outline(1);
      G_UI_draw_markers(&x, &y, 1);
    }
  for (int g = 0; g <= 9; ++g) {
    G_UI_set_fill_gray(g);
    // Both corners are filled, so each bar is 14 units wide and 2 stay blank before the next.
    G_UI_fill_rect(250 + g * 16.0f, top - 60, 263 + g * 16.0f, top - 10);
  }
  G_UI_set_fill_gray(-1);

  // Pictures on the right: one drawn as it is, one tiled inside a clip.
  const float w = G_UI_get_image_width();
  label(w - 190, h - 20, "A picture and a texture");
  G_UI_draw_picture(w - 180, h - 30, gradient);
  G_UI_bgn_clip();
  // The circle shares its centre with the 140 by 140 texture below, w - 180 + 70 and h - 220 + 70,
  // and its radius of 60 stays 10 inside the edges.
  G_UI_add_arc(w - 110, h - 150, 60, 0, 360);
  G_UI_end_clip();
  G_UI_draw_texture(w - 180, h - 220, 140, 140, checker);
  G_UI_bgn_clip();
}

void redraw() {
  G_UI_set_draw_area(area);
  G_UI_enable_double_buffer();
  if (!G_UI_bgn_page(1)) return;
  draw_content();
  G_UI_end_page();
  // The new page carries no band; a stale true would make the next drag draw the old band instead
  // of erasing it.
  band_shown = false;
}

// The rubber band is drawn with XOR, so drawing it again takes it away.
void toggle_band() {
  // Returning early leaves band_shown unchanged, so it still matches what is drawn.
  if (!G_UI_bgn_page(0)) return;
  G_UI_set_draw_operation(1);
  G_UI_set_xor_color(2, 0);
  G_UI_draw_rect(band_x, band_y, band_to_x, band_to_y);
  G_UI_end_page();
  band_shown = !band_shown;
}

void on_area(G_UI_object obj, void *) {
  switch (G_UI_get_reason(obj)) {
    case G_UI_REASON_INIT:
    case G_UI_REASON_RESIZE:
    case G_UI_REASON_EXPOSE:
      redraw();
      break;
    case G_UI_REASON_BUTTON_PRESS:
      // Both corners start at the pointer, so the first band is a single pixel.
      band_x = band_to_x = G_UI_get_draw_area_xpos(obj);
      band_y = band_to_y = G_UI_get_draw_area_ypos(obj);
      toggle_band();
      break;
    case G_UI_REASON_DRAG:
      // Erase with the old corner before storing the new one, or the old outline would stay
      // behind.
      if (band_shown) toggle_band();
      band_to_x = G_UI_get_draw_area_xpos(obj);
      band_to_y = G_UI_get_draw_area_ypos(obj);
      toggle_band();
      break;
    case G_UI_REASON_BUTTON_RELEASE:
      if (band_shown) toggle_band();
      break;
    default:
      break;
  }
}

// Printing into a file replaces an earlier printout of the demo.
int allow_overwrite(const char *) { return 1; }

void on_print(G_UI_object, void *) {
  const int to_file = G_UI_get_pr_to_file();
  // Copied into a string, so the name to restore does not depend on the getter's storage once
  // another name is set.
  const std::string name = G_UI_get_pr_filename();
  G_UI_set_pr_to_file(1);
  G_UI_set_pr_filename("panelkit-demo.pdf");
  G_UI_set_pr_valid_func(allow_overwrite);
  G_UI_set_draw_area(area);
  G_UI_select_mode(2);
  const bool printed = G_UI_bgn_page(1) == 1;
  if (printed) {
    draw_content();
    G_UI_end_page();
  }
  // From here on the settings are put back whether or not the page could be opened.
  G_UI_select_mode(0);
  G_UI_set_draw_area(nullptr);
  G_UI_set_pr_valid_func(nullptr);
  G_UI_set_pr_filename(name.c_str());
  G_UI_set_pr_to_file(to_file);
  G_UI_set_object_label(status, printed ? "Printed into panelkit-demo.pdf" : "Could not print");
}

}  // namespace

G_UI_object demo_build_drawing_form() {
  // The pictures are made before the area gets its callback, since its first redraw already draws
  // both.
  gradient = make_gradient();
  checker = make_checker();
  G_UI_object form = G_UI_bgn_form(640, 500);
  G_UI_set_title(form, "Drawing");
  area = G_UI_add_draw_area(10, 10, 620, 440);
  G_UI_set_callback(area, on_area, nullptr);
  G_UI_object print = G_UI_add_push_button(10, 462, 140, 28, "Print to file");
  G_UI_set_callback(print, on_print, nullptr);
  status = G_UI_add_label(160, 462, 470, 28, "Drag in the area for an XOR rubber band");
  G_UI_end_form();
  return form;
}
