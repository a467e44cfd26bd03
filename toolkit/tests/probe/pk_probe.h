/* Reading back what a drawing area holds, for the tests of code that draws
 * through the toolkit from outside it. The header names no Qt type, so
 * such tests need no Qt header of their own. */
#ifndef PK_PROBE_H
#define PK_PROBE_H

#include "panelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The colormap entry of the area's backing store at drawing point (x, y)
 * (origin bottom-left): 0-255, -1 for a pixel of a picture's own colour,
 * -2 outside the area or without a backing store (enable backup or double
 * buffering before drawing). */
int pk_probe_index(G_UI_object area, int x, int y);

/* Writes the backing store, its entries resolved through the colormap, as
 * a PNG file. 1 when written, else 0. */
int pk_probe_save_png(G_UI_object area, const char *file);

/* Renders the first page of a printed file into rgb (width x height
 * pixels, 3 bytes each, rows from the top): a PDF through pdftoppm, an SVG
 * through Qt SVG, a PNG scaled smoothly. 1 when rendered, else 0. */
int pk_probe_page_rgb(const char *file, int width, int height, unsigned char *rgb);
/* Sends the area a mouse event as the window system would: kind 0 press,
 * 1 move with the button held, 2 release; button 1 left, 2 middle, 3
 * right; modifiers bit 0 Shift, bit 1 Control, bit 2 Alt; (x, y) a drawing
 * point (origin bottom-left). Returns 0 without a window. */
int pk_probe_mouse(G_UI_object area, int kind, int button, int modifiers, int x, int y);
/* Moves the pointer over the area with no button held to (x, y); hover
 * (x, y) < 0 lets it leave the area instead. */
int pk_probe_hover(G_UI_object area, int x, int y);
/* Presses and releases a key on the area: a character, or G_UI_KEY_LEFT,
 * _RIGHT, _UP or _DOWN; modifiers as for pk_probe_mouse. */
int pk_probe_key(G_UI_object area, int key, int modifiers);

/* Works a control as the user would: clicks a button (push, toggle or
 * radio), or types text into an input field and presses Enter, or moves
 * a slider to value. Returns 0 for an object of another kind. */
int pk_probe_click(G_UI_object control);
int pk_probe_type(G_UI_object input, const char *text);
int pk_probe_slide(G_UI_object slider, int value);
/* Chooses entry index of a choice / selects row of a list, as a click. */
int pk_probe_choose(G_UI_object choice, int index);
int pk_probe_select_row(G_UI_object list, int row);

/* Closes a top-level window (dialog, form) with its close box, as the
 * window manager asks it to; 1 when the window was open. */
int pk_probe_close_box(G_UI_object window);
/* 1 while the window is shown on the screen / takes input, else 0. */
int pk_probe_visible(G_UI_object window);
int pk_probe_enabled(G_UI_object window);
/* The object's tooltip (UTF-8, valid until the next call), "" when none. */
const char *pk_probe_tooltip(G_UI_object object);

/* Presses Enter on the next modal form once it shows, from the event
 * loop, as the user would; a form Enter leaves open is closed with its
 * close box. pk_probe_forms_entered counts the forms Enter answered. */
void pk_probe_enter_next_form(void);
int pk_probe_forms_entered(void);

#ifdef __cplusplus
}
#endif

#endif
