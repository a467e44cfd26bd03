/*
 * Forwards drawing calls to the G_UI toolkit and keeps two pieces of module state: the current
 * window record and a clip rectangle. A caller makes a record with gui_win_new and selects it with
 * gui_win_make_current. The pointer, cursor and callback functions then reach the toolkit through
 * that record's drawing area, and do nothing or return 0 without one. The line, shape and text
 * calls go straight to the toolkit and never look at the record.
 */
#include "window_adapter.h"

#include "notice.h"
#include "render.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Borrowed, never freed through this pointer; gui_win_make_current and gui_win_free are the
// functions that change it.
TESK_WINDOW *g_current = nullptr;

// The corners count only while on is nonzero, so switching clipping off need not reset them.
struct Clip {
  float x0, y0, x1, y1;
  int on;
} g_clip = {0, 0, 0, 0, 0};

}  // namespace

TESK_WINDOW *gui_win_new(G_UI_object area, const char *name)
{
  // The zeroed memory is what gives a new record its position 0, 0, its closed state and
  // double_buffer off; only the nonzero defaults are set below.
  TESK_WINDOW *w = (TESK_WINDOW *)calloc(1, sizeof *w);
  if (!w) return nullptr;
  w->width = w->height = 1;
  w->page_kind = 2;
  w->area = area;
  // A name too long for the field is cut to fit and still terminated; a null name is stored as
  // empty text.
  snprintf(w->name, sizeof w->name, "%s", name ? name : "");
  return w;
}

void gui_win_free(TESK_WINDOW *win)
{
  // Must come before the free, or the pointer, cursor and callback calls would go on reading a
  // released record.
  if (win == g_current) g_current = nullptr;
  free(win);
}

void gui_win_make_current(TESK_WINDOW *win)
{
  g_current = win;
  // A null win, or one without an area, leaves the toolkit drawing on the area it had before,
  // although g_current has already changed.
  if (win && win->area) G_UI_set_draw_area(win->area);
}

TESK_WINDOW *gui_win_current(void)
{
  return g_current;
}

void gui_win_hide(TESK_WINDOW *win)
{
  if (!win) {
    gui_report("Window Error: hide non-existing window\n");
    return;
  }
  win->open = 0;
}

void gui_win_config(TESK_WINDOW *win)
{
  if (!win) {
    gui_report("Window Error: gconfig on non-existing window\n");
    return;
  }
  // A record without an area keeps the size it has, for example one stored by gui_win_set_size.
  if (win->area) {
    int w = 0, h = 0;
    G_UI_get_object_size(win->area, &w, &h);
    win->width = (float)w;
    win->height = (float)h;
  }
}

int gui_win_is_open(TESK_WINDOW *win)
{
  if (!win) {
    gui_report("Window Error: is_open on NULL window\n");
    return 0;
  }
  return win->open;
}

void gui_win_set_pos(TESK_WINDOW *win, float x, float y)
{
  if (!win) {
    gui_report("Window Error: can't set pos of non-existing window\n");
    return;
  }
  win->x = x;
  win->y = y;
}

void gui_win_set_size(TESK_WINDOW *win, float width, float height)
{
  if (!win) {
    gui_report("Window Error: setting size of NULL window\n");
    return;
  }
  win->width = width;
  win->height = height;
}

void gui_clip_on(float x0, float y0, float x1, float y1)
{
  g_clip = Clip{x0, y0, x1, y1, 1};
}

void gui_clip_off(void)
{
  g_clip.on = 0;
}

void gui_set_viewport(float x0, float y0, float x1, float y1)
{
  // Each side moves inward only. With a clip of 10, 10, 100, 100 a viewport of 0, 0, 50, 200
  // becomes 10, 10, 50, 100.
  if (g_clip.on) {
    if (x0 < g_clip.x0) x0 = g_clip.x0;
    if (y0 < g_clip.y0) y0 = g_clip.y0;
    if (x1 > g_clip.x1) x1 = g_clip.x1;
    if (y1 > g_clip.y1) y1 = g_clip.y1;
  }
  G_UI_set_viewport(x0, y0, x1, y1);
}

int gui_bgn_page(int kind)
{
  // The toolkit gets only 1 or 0, so page kind 2, used by the rubber-band calls, arrives as 0.
  return G_UI_bgn_page(kind == 1 ? 1 : 0);
}

void gui_end_page(void)
{
  G_UI_end_page();
}

// Double buffering depends on the order of calls: mode 0 turns it off, mode 1 turns it on if the
// current window asks for it but never off, and mode 2 leaves it alone. Other modes change
// nothing.
void gui_set_draw_mode(int mode)
{
  switch (mode) {
  case 0:
    G_UI_select_mode(0);
    G_UI_set_draw_operation(1);
    G_UI_disable_double_buffer();
    break;
  case 1:
    G_UI_select_mode(0);
    G_UI_set_draw_operation(0);
    if (g_current ? g_current->double_buffer : 0) G_UI_enable_double_buffer();
    break;
  case 2:
    G_UI_select_mode(2);
    G_UI_set_draw_operation(0);
    break;
  default:
    break;
  }
}

void gui_rubber_line(float x0, float y0, float x1, float y1)
{
  // A kind other than 1 keeps the existing drawing, which the XOR line needs so that a second
  // identical call can restore it.
  gui_bgn_page(2);
  G_UI_set_xor_color(2, 0);
  G_UI_bgn_line();
  G_UI_add_point(x0, y0);
  G_UI_add_point(x1, y1);
  G_UI_end_line();
  gui_end_page();
}

void gui_rubber_rect(float x0, float y0, float x1, float y1)
{
  gui_bgn_page(2);
  G_UI_set_xor_color(2, 0);
  G_UI_draw_rect(x0, y0, x1, y1);
  gui_end_page();
}

int gui_set_label_font(int style, int size)
{
  return gui_select_label_font(style, size);
}

void gui_set_map_color(int index, int red, int green, int blue)
{
  // Maps 0..255 to 0..1, so 51 becomes 0.2 and 255 becomes 1.0; values outside that range are
  // passed on unclamped.
  G_UI_map_color(index, (float)red / 255.0f, (float)green / 255.0f, (float)blue / 255.0f);
}

void gui_draw_point(float x, float y)
{
  G_UI_draw_point(x, y);
}

void gui_draw_line(float x0, float y0, float x1, float y1)
{
  G_UI_bgn_line();
  G_UI_add_point(x0, y0);
  G_UI_add_point(x1, y1);
  G_UI_end_line();
}

void gui_draw_lines(const float *x, const float *y, int n, int closed)
{
  // Nothing is begun for empty input, so no begin call is left without its end. The closed flag
  // must pick the same kind of begin and end.
  if (!x || !y || n <= 0) return;
  if (closed) G_UI_bgn_closed_line();
  else G_UI_bgn_line();
  for (int i = 0; i < n; i++) G_UI_add_point(x[i], y[i]);
  if (closed) G_UI_end_closed_line();
  else G_UI_end_line();
}

void gui_fill_polygon(const float *x, const float *y, int n)
{
  if (!x || !y || n <= 0) return;
  G_UI_bgn_polygon();
  for (int i = 0; i < n; i++) G_UI_add_point(x[i], y[i]);
  G_UI_end_polygon();
}

void gui_draw_rect(float x0, float y0, float x1, float y1, int filled)
{
  if (filled) G_UI_fill_rect(x0, y0, x1, y1);
  else G_UI_draw_rect(x0, y0, x1, y1);
}

void gui_draw_circle(float cx, float cy, float r, int filled)
{
  if (filled) G_UI_fill_circle(cx, cy, r);
  else G_UI_draw_circle(cx, cy, r);
}

void gui_draw_string(float x, float y, const char *text)
{
  if (text) G_UI_draw_string(x, y, text);
}

float gui_string_width(const char *text)
{
  return text ? G_UI_get_string_width(text) : 0.0f;
}

float gui_font_height(void)
{
  return G_UI_get_font_height();
}

void gui_set_color(int index)
{
  G_UI_set_draw_color(index);
}

G_UI_picture gui_load_picture(const char *file)
{
  // A null file gives a null picture, which the draw, size and free calls below accept and ignore.
  return file ? G_UI_load_picture(file) : nullptr;
}

G_UI_picture gui_create_picture(int width, int height, const unsigned char *pixels,
                                int num_colors, const float *colors)
{
  return G_UI_create_picture(width, height, pixels, num_colors, colors);
}

void gui_draw_picture(float x, float y, G_UI_picture picture)
{
  if (picture) G_UI_draw_picture(x, y, picture);
}

int gui_picture_width(G_UI_picture picture)
{
  return picture ? G_UI_get_picture_width(picture) : 0;
}

int gui_picture_height(G_UI_picture picture)
{
  return picture ? G_UI_get_picture_height(picture) : 0;
}

void gui_free_picture(G_UI_picture picture)
{
  if (picture) G_UI_free_picture(picture);
}

float gui_pointer_x(void)
{
  // Without a current window the result is 0, which a caller can't tell from a pointer really at
  // 0.
  return (g_current && g_current->area) ? G_UI_get_draw_area_xpos(g_current->area) : 0.0f;
}

float gui_pointer_y(void)
{
  return (g_current && g_current->area) ? G_UI_get_draw_area_ypos(g_current->area) : 0.0f;
}

int gui_pointer_mod(void)
{
  return (g_current && g_current->area) ? G_UI_get_draw_area_mod(g_current->area) : 0;
}

void gui_set_cursor(int busy)
{
  if (g_current && g_current->area) G_UI_set_object_cursor(g_current->area, busy ? 1 : 0);
}

void gui_set_workproc(void (*proc)(void *), void *data)
{
  G_UI_set_workproc(proc, data);
}

void gui_set_callback(void (*proc)(G_UI_object, void *), void *data)
{
  // Binds to the window current at this moment; making another window current later doesn't move
  // the callback.
  if (g_current && g_current->area) G_UI_set_callback(g_current->area, proc, data);
}
