/* The drawing and window adapter: the rest of the viewer draws only through
 * these calls, which sit thinly over the toolkit's drawing areas. Coordinates
 * are drawing-area pixels with the origin at the bottom-left. */
#ifndef TESK_RENDER_WINDOW_ADAPTER_H
#define TESK_RENDER_WINDOW_ADAPTER_H

#include "viewer_export.h"
#include "viewer_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- window records ---------------------------------------------------- */

/* A new window record at 0, 0, size 1 x 1, page kind 2, on the given drawing
 * area. Owned by the caller (free with gui_win_free). */
VIEWER_API TESK_WINDOW *gui_win_new(G_UI_object area, const char *name);
/* Frees a window record (it stops being current). */
VIEWER_API void gui_win_free(TESK_WINDOW *win);

/* Makes win current; its drawing area becomes the toolkit's current one. */
VIEWER_API void gui_win_make_current(TESK_WINDOW *win);
/* The current window record, or null. Not owned by the caller. */
VIEWER_API TESK_WINDOW *gui_win_current(void);

/* Marks the window closed. Each of the window calls prints a "Window Error"
 * line and does nothing for a null window. */
VIEWER_API void gui_win_hide(TESK_WINDOW *win);
/* Re-reads the drawing area's size into the record. */
VIEWER_API void gui_win_config(TESK_WINDOW *win);
/* 1 when the window is open, 0 otherwise (or for a missing window). */
VIEWER_API int gui_win_is_open(TESK_WINDOW *win);
/* Stores the window's position and size in its record. */
VIEWER_API void gui_win_set_pos(TESK_WINDOW *win, float x, float y);
VIEWER_API void gui_win_set_size(TESK_WINDOW *win, float width, float height);

/* ---- clip rectangle and viewport -------------------------------------- */

/* Sets the clip rectangle and switches it on; while it is on, viewports set
 * with gui_set_viewport are narrowed to it. */
VIEWER_API void gui_clip_on(float x0, float y0, float x1, float y1);
/* Switches the clip rectangle off. */
VIEWER_API void gui_clip_off(void);
/* Sets the toolkit's viewport, narrowed to the clip rectangle while on. */
VIEWER_API void gui_set_viewport(float x0, float y0, float x1, float y1);

/* ---- pages and drawing modes ------------------------------------------ */

/* Begins a page of the given kind (1 normal, other kinds draw on the page
 * as it is). Returns the toolkit's result. */
VIEWER_API int gui_bgn_page(int kind);
/* Ends the page begun with gui_bgn_page. */
VIEWER_API void gui_end_page(void);
/* Drawing mode: 0 feedback drawing, 1 normal, 2 printing. */
VIEWER_API void gui_set_draw_mode(int mode);

/* Rubber-band feedback while dragging: drawn in XOR colour 2 and ended at
 * once, so drawing it twice removes it. */
VIEWER_API void gui_rubber_line(float x0, float y0, float x1, float y1);
VIEWER_API void gui_rubber_rect(float x0, float y0, float x1, float y1);

/* ---- fonts and colours ------------------------------------------------ */

/* Label styles: 0 Helvetica, 1 Helvetica bold, 2 Courier, 3 Courier bold,
 * 4 Symbol; sizes 2..6 (others count as the smallest). Returns the toolkit
 * font number, which is also made current. */
VIEWER_API int gui_set_label_font(int style, int size);

/* Sets colormap entry index from red, green and blue values 0..255. */
VIEWER_API void gui_set_map_color(int index, int red, int green, int blue);

/* ---- thin pass-throughs ----------------------------------------------- */
/* Each draws on the toolkit's current drawing area with its current colour
 * and returns nothing unless said. */

/* A point at (x, y). */
VIEWER_API void gui_draw_point(float x, float y);
/* A line from (x0, y0) to (x1, y1). */
VIEWER_API void gui_draw_line(float x0, float y0, float x1, float y1);
/* A polyline through n points; closed joins the last point to the first. */
VIEWER_API void gui_draw_lines(const float *x, const float *y, int n, int closed);
/* A filled polygon through n points. */
VIEWER_API void gui_fill_polygon(const float *x, const float *y, int n);
/* A rectangle between two corners, outlined or filled. */
VIEWER_API void gui_draw_rect(float x0, float y0, float x1, float y1, int filled);
/* A circle of radius r around (cx, cy), outlined or filled. */
VIEWER_API void gui_draw_circle(float cx, float cy, float r, int filled);
/* A text at (x, y) in the current font and alignment; a null text is not
 * drawn. */
VIEWER_API void gui_draw_string(float x, float y, const char *text);
/* The width of a text in the current font, in pixels (0 for null). */
VIEWER_API float gui_string_width(const char *text);
/* The height of the current font in pixels. */
VIEWER_API float gui_font_height(void);
/* Makes colormap entry index the drawing colour. */
VIEWER_API void gui_set_color(int index);

/* Pictures: load a GIF file, create one from 8-bit indices and a colour
 * table of num_colors RGB triples (0..1), draw it with its
 * bottom-left corner at (x, y), its size, and freeing it. Pictures belong to
 * the caller until gui_free_picture. */
VIEWER_API G_UI_picture gui_load_picture(const char *file);
VIEWER_API G_UI_picture gui_create_picture(int width, int height, const unsigned char *pixels,
                                           int num_colors, const float *colors);
VIEWER_API void gui_draw_picture(float x, float y, G_UI_picture picture);
VIEWER_API int gui_picture_width(G_UI_picture picture);
VIEWER_API int gui_picture_height(G_UI_picture picture);
VIEWER_API void gui_free_picture(G_UI_picture picture);

/* The pointer over the current window's drawing area: position in drawing
 * coordinates and the modifiers (1 shift, 2 control). */
VIEWER_API float gui_pointer_x(void);
VIEWER_API float gui_pointer_y(void);
VIEWER_API int gui_pointer_mod(void);

/* The cursor of the current window: 1 busy, 0 the arrow. */
VIEWER_API void gui_set_cursor(int busy);
/* The single work procedure, run while no event waits (null removes it). */
VIEWER_API void gui_set_workproc(void (*proc)(void *), void *data);
/* The callback of the current window's drawing area. */
VIEWER_API void gui_set_callback(void (*proc)(G_UI_object, void *), void *data);

#ifdef __cplusplus
}
#endif

#endif
