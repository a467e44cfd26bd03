/* The viewer's process-wide state record and the display record of the main
 * window. Other parts of the viewer read and set the fields directly, as the
 * viewer has always done; the shell creates both at start-up. */
#ifndef TESK_VIEWER_STATE_H
#define TESK_VIEWER_STATE_H

#include "panelkit.h"
#include "viewer_export.h"
#include "viewmodel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Modes of the viewer. */
enum { TESK_MODE_USE = 1, TESK_MODE_DESIGN = 2 };

/* The viewer-side record of a drawing window (see window_adapter.h). */
typedef struct TESK_WINDOW {
  float x, y, width, height;
  int page_kind;       /* 1 normal page, otherwise 0 is passed to the toolkit */
  int double_buffer;   /* draw off-screen and copy at the end of a page */
  int open;
  G_UI_object area;    /* the toolkit drawing area */
  char name[64];
} TESK_WINDOW;

/* One per main window. */
typedef struct TESK_DISPLAY {
  TESK_WINDOW *window;     /* the drawing area's window record */
  float width, height;     /* the drawing area's size in pixels */
  G_UI_object main_window;
  G_UI_object draw_area;
  TESK_SCREEN *root;       /* root of the pane split tree */
  TESK_SCREEN *shown;      /* the pane drawn over the whole area */
} TESK_DISPLAY;

/* The viewer state record. */
typedef struct TESK_GUI {
  TESK_DISPLAY *display;
  TESK_SCREEN *current_pane;
  TESK_VIEW *current_view;
  TESK_INSTANCE *selected;
  TESK_VIEWNODE *selected_vn;
  int mode;            /* TESK_MODE_USE or TESK_MODE_DESIGN; starts in use */
  int new_item_kind;   /* 1 container, 2 variable widget, 3 selector */
  int designer_submode;/* 1 while a new item waits to be placed, else 2 */
  int double_buffer;   /* starts at 1 */
  int view_counter;    /* new views are named "View%d" from this + 1 */
  int id_counter;      /* identifiers of viewnodes */
  int printing;        /* set while the drawing area is printed */
  int full_redraw;     /* the next expose redraws everything */
  int exiting;         /* the user confirmed the exit */
  char model_base[4096]; /* the model path without its extension */
} TESK_GUI;

#define TESK_MENU_ITEMS 40
#define TESK_MENU_PROTECT 30
/* The mask applied in design mode: every item enabled. */
#define TESK_DESIGN_MASK "oooooooooooooooooooooooooooooooooooooooo"

/* One row of the menu item table. */
struct TESK_MENU_ITEM {
  const char *name;    /* what the Protect dialog lists */
  const char *label;   /* what the menu bar shows */
  const char *label2;  /* second label, or null */
  int title;           /* 1 for a pulldown, 0 for an item */
  int enabled;
  G_UI_object object;
};

/* The current mode: 1 use, 2 design. */
VIEWER_API int gui_get_mode(void);

/* Creates the viewer state record with its start values (once; later calls
 * return the same record). The record lives here; the shell calls this at
 * start-up. */
VIEWER_API TESK_GUI *gui_init_state(void);

/* The viewer state record, or null before gui_init_state. */
VIEWER_API TESK_GUI *gui_state(void);

#ifdef __cplusplus
}
#endif

#endif
