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

#ifdef __cplusplus
}
#endif

#endif
