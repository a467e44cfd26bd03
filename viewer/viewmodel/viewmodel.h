/* Views and the pane split tree.
 *
 * The records below carry the fields the rest of the viewer relies on; the
 * operations are the ones the main window calls. Only a first, small part
 * exists yet: one pane showing one view, without widgets. */
#ifndef TESK_VIEWMODEL_H
#define TESK_VIEWMODEL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TESK_SCREEN TESK_SCREEN;
typedef struct TESK_VIEW TESK_VIEW;
typedef struct TESK_VIEWNODE TESK_VIEWNODE;
typedef struct TESK_INSTANCE TESK_INSTANCE;
typedef struct TESK_DISPLAY TESK_DISPLAY;

/* The menu mask of a new view. */
#define TESK_DEFAULT_VIEW_MASK "ooooooooxxxxoxoooooxxxoooooooooooooooooo"

typedef struct TESK_PANE_ENTRY {
  TESK_SCREEN *pane;
  struct TESK_PANE_ENTRY *next;
} TESK_PANE_ENTRY;

struct TESK_VIEW {
  char *name;
  int sync_zoom;
  int max_id;
  char *menus;             /* the view's 40-character menu mask */
  char *password;
  TESK_VIEWNODE *root;
  TESK_PANE_ENTRY *panes;
  TESK_VIEW *next;
};

struct TESK_SCREEN {
  float *x0, *y0, *x1, *y1; /* extent as fractions of the drawing area */
  int id;
  float tolerance;
  int split_type;           /* 0 leaf, 1 split at x, 2 split at y */
  float split_value;
  int kind;
  int arrow_mode;
  int scenario;
  TESK_VIEW *view;
  TESK_VIEWNODE *root;
  void *zoom_stack;
  TESK_DISPLAY *display;
  TESK_SCREEN *parent, *first, *second;
  float own[4];             /* the root pane's own extent */
};

/* A new leaf pane of the given kind. Owned by the caller's tree. */
TESK_SCREEN *gui_new_pane(int kind);

/* A new view with the default mask, linked at the head of the list of
 * views; a null name gives "View%d" from the view counter. */
TESK_VIEW *gui_new_view(const char *name);

/* Opens view in pane; makes both current and applies the view's menus.
 * Returns 1, or 0 for a null view or pane. */
int gui_open_view(TESK_VIEW *view, TESK_SCREEN *pane);

/* The leaf pane under the point (fractions of the drawing area); it becomes
 * the current pane. Null for a null root. */
TESK_SCREEN *gui_find_pane(TESK_SCREEN *root, float x, float y);

/* 1 when the point (fractions) lies on a split border of the pane. */
int gui_on_border(TESK_SCREEN *pane, float x, float y, int *side, int *low);

/* The widget instance under the point (fractions) in pane, or null. */
TESK_INSTANCE *gui_hit_instance(float x, float y, TESK_SCREEN *pane);

/* Splits pane at the value with split type 1 (x) or 2 (y). Returns 0/1. */
int gui_split_pane(TESK_SCREEN *pane, int type, float value);

/* Re-centres every split below pane. */
void gui_tile(TESK_SCREEN *pane);

/* Draws pane and everything below it on the current drawing area. */
void gui_draw_pane(TESK_SCREEN *pane);

/* Frees every view and empties the list of views. */
void gui_free_all_views(void);

/* The viewnode of an instance, or null. */
TESK_VIEWNODE *gui_instance_node(TESK_INSTANCE *instance);
/* A viewnode's full name and help text (document#anchor), or null. Owned
 * by the viewnode. */
const char *gui_node_name(TESK_VIEWNODE *node);
const char *gui_node_helptext(TESK_VIEWNODE *node);

/* The first view of the list of views, or null. */
TESK_VIEW *gui_first_view(void);

#ifdef __cplusplus
}
#endif

#endif
