/* The view model: templates, viewnodes with their per-pane instances,
 * views and the pane split tree.
 *
 * Everything here is plain records and the functions that keep them
 * consistent; nothing draws by itself. Widget types draw and react through
 * the event procedure of their viewnode, which comes from a registry that
 * the renderers fill at start-up (gui_set_type_handler), so a new widget
 * type is added by registering its procedure. What the view model needs
 * from the main window above it (the current pane, the selection, the
 * menus, the display size, pages) goes through the hook table
 * TESK_VIEWMODEL_HOOKS that the shell installs; an empty hook does nothing
 * or answers the default it names, so the records work without a window.
 *
 * Conventions: operations return 1/0 for success/failure, null or -1 for
 * "not found". Problems are reported through gui_report (notice.h) with
 * the messages the operations name; a refused operation changes nothing.
 * Records own the strings (copied on set) and arrays they hold; templates
 * are shared by counted reference and freed when the last reference is
 * released.
 *
 * Coordinates: pane extents and split values are fractions 0..1 of the
 * drawing area, origin bottom-left; viewnode boxes are fractions of their
 * view's root area (one coordinate space for the whole view).
 */
#ifndef TESK_VIEWMODEL_H
#define TESK_VIEWMODEL_H

#include "binding_hooks.h"
#include "panelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TESK_SCREEN TESK_SCREEN;
typedef struct TESK_VIEW TESK_VIEW;
typedef struct TESK_VIEWNODE TESK_VIEWNODE;
typedef struct TESK_INSTANCE TESK_INSTANCE;
typedef struct TESK_DISPLAY TESK_DISPLAY; /* the shell's display record */
typedef struct TESK_MENU_ITEM TESK_MENU_ITEM; /* a row of the menu table */
typedef struct TESK_DOMAIN_TEMPL TESK_DOMAIN_TEMPL;
typedef struct TESK_DIM_TEMPL TESK_DIM_TEMPL;
typedef struct TESK_RANGE_TEMPL TESK_RANGE_TEMPL;
typedef struct TESK_QUALIFIER TESK_QUALIFIER;

/* ======================================================================
 * Codes
 * ====================================================================== */

/* The menu mask of a new view. */
#define TESK_DEFAULT_VIEW_MASK "ooooooooxxxxoxoooooxxxoooooooooooooooooo"

/* Item classes of a viewnode. */
enum {
  TESK_CLASS_DOMAIN_VAR = 10, /* "Domain variable" */
  TESK_CLASS_VARIABLE = 20,   /* "Variable" */
  TESK_CLASS_CONTAINER = 30,  /* "Container" */
  TESK_CLASS_SELECTOR = 41    /* "Selector" */
};

/* Widget types of a viewnode. */
enum {
  TESK_TYPE_CONTAINER = 2,
  TESK_TYPE_BUTTON = 4,
  TESK_TYPE_DIAL = 9,
  TESK_TYPE_GRAPH = 11,
  TESK_TYPE_SLIDER = 19,
  TESK_TYPE_TEXT = 21,
  TESK_TYPE_VALUE_SLIDER = 22,
  TESK_TYPE_BAR_CHART = 24,
  TESK_TYPE_GRID = 25,
  TESK_TYPE_RASTER_MAP = 26,
  TESK_TYPE_VECTOR_MAP = 29,
  TESK_TYPE_PIE_CHART = 30,
  TESK_TYPE_LIMIT = 31 /* type codes are below this */
};

/* Widget handler events. */
enum {
  TESK_EV_DRAW = 1,        /* draw the widget */
  TESK_EV_DRAW2 = 2,       /* draw (second form, same meaning for the frame) */
  TESK_EV_PRESSED = 3,     /* set pressed, redraw */
  TESK_EV_UNPRESSED = 4,   /* clear pressed, redraw */
  TESK_EV_PRESS = 5,       /* pointer press in use mode */
  TESK_EV_DRAG = 6,        /* pointer drag in use mode */
  TESK_EV_RELEASE = 7,     /* pointer release in use mode */
  TESK_EV_TIME = 8,        /* redraw for a new display time */
  TESK_EV_CONTENT = 9,     /* redraw of the content */
  TESK_EV_ENTER = 10,      /* the pointer entered the widget */
  TESK_EV_LEAVE = 11,      /* the pointer left the widget */
  TESK_EV_POPUP = 12       /* show the widget's popup menu */
};

/* Pane split types. */
enum { TESK_SPLIT_NONE = 0, TESK_SPLIT_X = 1, TESK_SPLIT_Y = 2 };

/* Dimension template types. */
enum { TESK_DIM_NOMINAL = 1, TESK_DIM_ORDINAL = 2 };

/* ======================================================================
 * Event procedures and the type registry
 * ====================================================================== */

/* The event procedure of a widget type: handles event (TESK_EV_...) for
 * one instance. x and y are the pointer in fractions of the drawing area
 * for pointer events and 0 otherwise. Returns 1 when it handled the
 * event. */
typedef int (*TESK_EVENT_PROC)(TESK_INSTANCE *instance, int event, float x, float y);

/* What a widget type brings besides its event procedure: init creates the
 * node's private data when the node takes the type (called after the old
 * private data was freed); free_data frees it (also when the node goes).
 * Either may be null (no private data). */
typedef struct TESK_TYPE_PROCS {
  TESK_EVENT_PROC event;
  void (*init)(TESK_VIEWNODE *node);
  void (*free_data)(TESK_VIEWNODE *node);
} TESK_TYPE_PROCS;

/* Registers the event procedure of widget type `type` (0..30); a null proc
 * removes it. Returns 0 for a type outside 0..30. Nodes created or retyped
 * afterwards get it, and nodes without a procedure of their own look it up
 * when they are drawn, so registering late still works. */
int gui_set_type_handler(int type, TESK_EVENT_PROC proc);
/* Registers all procedures of a type at once (copied); null clears. */
int gui_set_type_procs(int type, const TESK_TYPE_PROCS *procs);
/* The registered procedures of a type, or null for a bad type. Owned by the
 * view model. */
const TESK_TYPE_PROCS *gui_type_procs(int type);
/* The registered event procedure of a type, or null. */
TESK_EVENT_PROC gui_type_handler(int type);
/* The procedure used for a type that has none registered. The built-in
 * default draws a plain outlined box with the label; render replaces it
 * with the drawing frame. Null restores the built-in one. */
void gui_set_default_handler(TESK_EVENT_PROC proc);
TESK_EVENT_PROC gui_default_handler(void);

/* ======================================================================
 * Hooks the main window installs
 * ====================================================================== */

typedef struct TESK_VIEWMODEL_HOOKS {
  /* --- the viewer state (empty: the view model keeps its own copy) --- */
  /* The current pane or view changed: the shell stores it (and applies
     the view's menus on a change of the current view). */
  void (*set_current_pane)(TESK_SCREEN *pane);
  void (*set_current_view)(TESK_VIEW *view);
  /* The selected instance (null clears the selection). */
  void (*set_selection)(TESK_INSTANCE *instance);
  TESK_INSTANCE *(*selection)(void);
  /* 1 in design mode (default 0). */
  int (*design_mode)(void);
  /* The double-buffer flag (default 1). */
  int (*double_buffer)(void);
  /* Applies a menu mask to the menu bar (gui_apply_menu_mask). */
  void (*apply_menu_mask)(const char *mask);
  /* Error box captioned "TESK Viewer" with up to three lines. */
  void (*show_error)(const char *line1, const char *line2, const char *line3);
  /* Number of zoom animation frames, option "zoom" (default 5). */
  int (*zoom_frames)(void);
  /* Refreshes the View Manager's list of views. */
  void (*refresh_view_manager)(void);
  /* Refreshes the tool dialogs that show the current view. */
  void (*refresh_tools)(void);
  /* 1 while data editing through widgets is enabled (default 1). */
  int (*editing_enabled)(void);
  /* The release name (the label of a new main view's root container) and
     the support address named in internal error boxes (settings). */
  const char *(*release_name)(void);
  const char *(*support_address)(void);
  /* Clears the designer's and the tool dialogs' state before the views
     of another model are closed. */
  void (*clear_tools_state)(void);
  /* 1 while a new item waits to be placed by a drag (designer sub-mode
     1): border events then do nothing (default 0). */
  int (*placing_item)(void);

  /* --- the display record of a pane (empty: 1 x 1 pixels, no window) --- */
  /* Size of the drawing area in pixels. */
  void (*display_size)(TESK_DISPLAY *display, float *width, float *height);
  /* The display's root pane and shown pane, and setting them. */
  TESK_SCREEN *(*display_root)(TESK_DISPLAY *display);
  void (*set_display_root)(TESK_DISPLAY *display, TESK_SCREEN *pane);
  TESK_SCREEN *(*display_shown)(TESK_DISPLAY *display);
  void (*set_display_shown)(TESK_DISPLAY *display, TESK_SCREEN *pane);

  /* --- drawing on the display --- */
  /* Makes the display's window current (and its drawing area the
     toolkit's current one). */
  void (*make_current)(TESK_DISPLAY *display);
  /* Begins and ends a page on the current window; bgn_page returns 0 when
     the page was refused (then nothing is drawn or ended). Kind 1 clears
     the area first; the view model redraws a pane or a widget on a page of
     kind 0, over what the area shows. */
  int (*bgn_page)(int kind);
  void (*end_page)(void);
  /* Redraws the whole pane tree (gui_redraw_all of the main window). */
  void (*redraw_all)(void);
  /* XOR rubber rectangle (pixels) while a border is dragged. */
  void (*rubber_rect)(float x0, float y0, float x1, float y1);
  /* Draws a pane's frame in the pane's pixel box (default: box type 2
     with a 5-pixel border drawn plainly). Render installs the frame. */
  void (*draw_pane_frame)(TESK_SCREEN *pane, float x, float y, float w, float h);
  /* Draws one instance (its frame, its content through the node's event
     procedure, its label band) in the current pane viewport. Empty: the
     node's event procedure gets the draw event alone. The drawing frame
     installs this; the pane drawing then still walks the children. */
  void (*draw_instance)(TESK_INSTANCE *instance);
  /* Draws the dependency arrows of a pane (arrow mode not 0). */
  void (*draw_arrows)(TESK_SCREEN *pane);
  /* Draws what the designer marks over a pane (the highlight frame)
     after the pane or a widget of it was drawn; the pane's page is begun. */
  void (*draw_marks)(TESK_SCREEN *pane);
  /* Shows the Panel popup for pane at the point (fractions) with the
     border side (1 top/bottom, 2 left/right). */
  void (*show_panel_popup)(TESK_SCREEN *pane, float x, float y, int side);
  /* Highlights (on 1) or removes the highlight of (on 0) the hover
     instance. */
  void (*draw_highlight)(TESK_INSTANCE *instance, int on);

  /* --- the main window and the model, for the rooms above the view model
     (view files, designer, tool dialogs), reached through the calls
     gui_shell_* below --- */
  /* Redraws the main window on one page; 1 when it was drawn (default 0). */
  int (*redraw_main)(void);
  /* Busy cursor on the main window and the tool dialogs (1) or off (0). */
  void (*set_busy)(int busy);
  /* Applies a view's menu mask (or the design mask in design mode). */
  void (*apply_view_menus)(TESK_VIEW *view);
  /* Row index of the menu item table, or null (default null). */
  TESK_MENU_ITEM *(*menu_item)(int index);
  /* The release label (version number) written in saved files. */
  const char *(*release_label)(void);
  /* Runs the model with the tool dialogs disabled, then redraws. */
  void (*rerun_model)(void);

  /* --- view, interface and colormap files, for the rooms beside the
     view files (designer, tool dialogs, macros); each answers 1/0 as its
     call in viewfiles.h does --- */
  int (*load_view)(TESK_SCREEN *pane);          /* "Load view..." */
  int (*save_view)(TESK_VIEW *view);            /* "Save view" */
  int (*load_view_file)(const char *path);      /* a named view or interface */
  int (*load_interface_file)(const char *path);
  int (*save_interface)(const char *path);
  int (*load_colormap)(void);                   /* "<model base>.mcm" */
  int (*save_colormap)(void);
  /* Opens the help page of a dialog control's help topic (the text its
     help procedure was given). */
  void (*dialog_help)(G_UI_object control, void *topic);
} TESK_VIEWMODEL_HOOKS;

/* Installs the hooks (copied; null clears every entry). */
void gui_set_viewmodel_hooks(const TESK_VIEWMODEL_HOOKS *hooks);
/* The live hook table, for a part of the viewer to fill its own entries
   without touching the others'. Never null; owned by the view model. */
TESK_VIEWMODEL_HOOKS *gui_viewmodel_hooks(void);

/* The shell's entries of the table above, for the rooms that must not
   include the shell's headers. Each does nothing, or answers the default
   named here, while its hook is empty (a room's tests without the shell). */
int gui_shell_redraw_all(void);                 /* 0 */
void gui_shell_set_busy(int busy);
void gui_shell_apply_view_menus(TESK_VIEW *view);
TESK_MENU_ITEM *gui_shell_menu_item(int index); /* null */
const char *gui_shell_release_name(void);       /* "" */
const char *gui_shell_release_label(void);      /* "" */
void gui_shell_rerun_model(void);
/* The tool dialogs that show the current view refresh (refresh_tools). */
void gui_shell_refresh_tools(void);
/* The view files' entries (0 while empty). */
int gui_shell_load_view(TESK_SCREEN *pane);
int gui_shell_save_view(TESK_VIEW *view);
int gui_shell_load_view_file(const char *path);
int gui_shell_load_interface_file(const char *path);
int gui_shell_save_interface(const char *path);
int gui_shell_load_colormap(void);
int gui_shell_save_colormap(void);
/* The help procedure of dialog controls (G_UI_set_helpproc): shows the
 * page of the help topic through dialog_help. */
void gui_shell_dialog_help(G_UI_object control, void *topic);

/* ======================================================================
 * Templates
 * ====================================================================== */

/* What an axis or a dial can draw: more ticks or decimals than these are
 * held to them when a template takes its value. */
#define TESK_MAX_TICKS 1000
#define TESK_MAX_DECIMALS 30

/* How a time domain of the model is shown on an axis. Identified by its
 * label. */
struct TESK_DOMAIN_TEMPL {
  int model_domain;     /* index of the model's domain, -1 when none */
  char *name;           /* the model domain's name (owned copy) */
  char *label;          /* the identifier (owned) */
  int ndec;             /* decimals of axis numbers (0) */
  int nticks;           /* ticks (10) */
  int format;           /* number format code (1) */
  float min, max;       /* the shown part of the domain */
  char *unit;           /* owned or null */
  int historical;       /* kept for the Domain gizmo, not stored in files */
  double model_min, model_max, step, sample; /* copied from the model */
  int method;           /* the model domain's method code */
  int refcount;         /* viewnode references */
  TESK_DOMAIN_TEMPL *next, *prev;
};

/* One region of a dimension template's map (owned by the map code). */
typedef struct TESK_MAP_REGION {
  char name[64];
  int v[4];
} TESK_MAP_REGION;

#define TESK_MAP_REGIONS 20

/* One index dimension of a variable. Identified by its name. */
struct TESK_DIM_TEMPL {
  int refcount;
  char *name;           /* the identifier (owned) */
  char *label;          /* owned or null */
  int scenario;         /* 1 for a pane's scenario dimension (never saved) */
  int size;             /* number of elements */
  char **labels;        /* one owned string (or null) per element */
  int *selection;       /* one flag per element, 1 = selected */
  int *line_colors;     /* one colormap index per element */
  int *line_styles;     /* one value per element, -1 by default */
  int line_set;         /* 1 when the line colours were set explicitly */
  char *map_file;       /* owned or null: the map whose regions are the elements */
  /* The loaded map, owned by the map code and freed through the map-free
     procedure (gui_set_dim_map_free) when the map file changes. */
  void *map;
  TESK_MAP_REGION regions[TESK_MAP_REGIONS];
  int nregions;
  int map_size[2];
  int region;           /* the current region index */
  int type;             /* TESK_DIM_NOMINAL or TESK_DIM_ORDINAL (2) */
  int some;             /* 1 any subset selectable (1); 0 exactly one */
  TESK_DIM_TEMPL *next, *prev;
  TESK_DIM_TEMPL **list; /* the list head it is linked in, or null */
};

/* A value class of a range: value, label and colour. */
struct TESK_QUALIFIER {
  double value;
  char *label;          /* owned */
  int color;            /* colormap index (2) */
  TESK_QUALIFIER *next;
};

/* The value axis of a variable with its qualifiers. Identified by name. */
struct TESK_RANGE_TEMPL {
  char *name;           /* owned */
  char *unit;           /* owned or null */
  float min, max;
  int ndec;
  int nticks;           /* 10 */
  int format;           /* 2 exponent notation, other values fixed (2) */
  int refcount;
  int nqual;            /* number of qualifiers */
  TESK_QUALIFIER *qualifiers; /* sorted by value, ascending */
  TESK_RANGE_TEMPL *next, *prev;
};

/* The three template lists of the viewer (heads; never null pointers).
 * The view files reader keeps its own load lists and merges them with
 * gui_merge_templates. */
TESK_DOMAIN_TEMPL **gui_domain_list(void);
TESK_DIM_TEMPL **gui_dim_list(void);
TESK_RANGE_TEMPL **gui_range_list(void);
/* The domain template named "t", or null. */
TESK_DOMAIN_TEMPL *gui_time_domain_templ(void);

/* ---- domain templates ---- */

/* Creates a domain template for model domain `domain` (-1 for none) with
 * the model's method, sample, step, min and max, the given label, shown
 * limits and decimals, and inserts it sorted by label into `list` (null:
 * the viewer's list). A name "t" also makes it the time domain template.
 * Count 0. */
TESK_DOMAIN_TEMPL *gui_new_domain_templ_in(TESK_DOMAIN_TEMPL **list, int domain,
                                           const char *name, const char *label, float min,
                                           float max, int ndec);
TESK_DOMAIN_TEMPL *gui_new_domain_templ(int domain, const char *name, const char *label,
                                        float min, float max, int ndec);
/* The template whose label is the domain's name, or a new one named and
 * labelled after the domain with the domain's limits and ndec 0. */
TESK_DOMAIN_TEMPL *gui_default_domain_templ(int domain);
/* Exact match on the label in the viewer's list, or null. */
TESK_DOMAIN_TEMPL *gui_find_domain_templ(const char *label);
/* Inserts a template into a list sorted by label (before the first one
 * whose label is not smaller) / unlinks it from the list it is in. */
void gui_add_domain_templ(TESK_DOMAIN_TEMPL **list, TESK_DOMAIN_TEMPL *t);
void gui_unlink_domain_templ(TESK_DOMAIN_TEMPL **list, TESK_DOMAIN_TEMPL *t);
/* Setters: each replaces the field; 0 for a null template. A null unit is
 * refused. The label setter re-sorts the template in its list. */
int gui_set_domain_label(TESK_DOMAIN_TEMPL *t, const char *label);
int gui_set_domain_unit(TESK_DOMAIN_TEMPL *t, const char *unit);
int gui_set_domain_ndec(TESK_DOMAIN_TEMPL *t, int ndec);
int gui_set_domain_nticks(TESK_DOMAIN_TEMPL *t, int nticks);
int gui_set_domain_format(TESK_DOMAIN_TEMPL *t, int format);
int gui_set_domain_min(TESK_DOMAIN_TEMPL *t, float min);
int gui_set_domain_max(TESK_DOMAIN_TEMPL *t, float max);
int gui_set_domain_historical(TESK_DOMAIN_TEMPL *t, int historical);
/* Pass-throughs to the model domain behind the template (nothing / 0
 * without a model or domain). The method is shown as 1..4 for the
 * model's 0..3. */
double gui_domain_model_min(const TESK_DOMAIN_TEMPL *t);
double gui_domain_model_max(const TESK_DOMAIN_TEMPL *t);
double gui_domain_model_step(const TESK_DOMAIN_TEMPL *t);
double gui_domain_model_sample(const TESK_DOMAIN_TEMPL *t);
double gui_domain_model_relerror(const TESK_DOMAIN_TEMPL *t);
int gui_domain_model_method(const TESK_DOMAIN_TEMPL *t);
void gui_set_domain_model_min(TESK_DOMAIN_TEMPL *t, double v);
void gui_set_domain_model_max(TESK_DOMAIN_TEMPL *t, double v);
void gui_set_domain_model_step(TESK_DOMAIN_TEMPL *t, double v);
void gui_set_domain_model_sample(TESK_DOMAIN_TEMPL *t, double v);
void gui_set_domain_model_relerror(TESK_DOMAIN_TEMPL *t, double v);
void gui_set_domain_model_method(TESK_DOMAIN_TEMPL *t, int method);
/* Decrements the count; below 1 the template is unlinked from the
 * viewer's list and freed. */
void gui_release_domain_templ(TESK_DOMAIN_TEMPL *t);
/* Frees one template unconditionally (already unlinked) / a whole list. */
void gui_free_domain_templ(TESK_DOMAIN_TEMPL *t);
void gui_free_domain_list(TESK_DOMAIN_TEMPL **list);
/* Frees the viewer's whole domain list. */
void gui_free_domain_templs(void);

/* ---- dimension templates ---- */

/* A new template of size elements (labels "1".."size", nothing selected,
 * line colours (i mod 254) + 2, styles -1), type 1 or 2, some 1, count 0;
 * not linked anywhere. */
TESK_DIM_TEMPL *gui_new_dim_templ(const char *name, int size, int type);
/* A new template "%s_dim%d" (variable name, index) with the model's size
 * of that dimension, type 2, element 0 selected, linked into the viewer's
 * list. Null without a model or for a bad index. */
TESK_DIM_TEMPL *gui_default_dim_templ(int var, int index);
/* Links at the head of list (null: the viewer's list) / unlinks from its
 * list. */
void gui_add_dim_templ(TESK_DIM_TEMPL **list, TESK_DIM_TEMPL *t);
void gui_unlink_dim_templ(TESK_DIM_TEMPL *t);
/* Exact match on the name in list (null: the viewer's list), or null. */
TESK_DIM_TEMPL *gui_find_dim_templ(const char *name, TESK_DIM_TEMPL *list);
/* Type 1 or 2 only; otherwise prints "Error: Trying to change type of
 * dimension %s to unknown type %d\n" and returns 0. */
int gui_change_dim_templ_type(TESK_DIM_TEMPL *t, int type);
/* Resizes labels, selection, colours and styles; new elements get
 * selection 0, colour (i mod 254) + 2, style -1 and no label. */
int gui_set_dim_size(TESK_DIM_TEMPL *t, int size);
/* Replaces element index's label (null clears it). */
int gui_set_dim_label(TESK_DIM_TEMPL *t, int index, const char *text);
/* Replaces the template's own label / name (copies). */
int gui_set_dim_templ_label(TESK_DIM_TEMPL *t, const char *label);
int gui_set_dim_templ_name(TESK_DIM_TEMPL *t, const char *name);
/* Sets the line-set flag and element index's colour; prints "error:
 * gui_dim_templ_change_color, index out of bounds\n" outside 0..size-1. */
int gui_dim_templ_change_color(TESK_DIM_TEMPL *t, int index, int color);
/* Selects (1) or deselects (0) element index; -1 selects all. */
int gui_set_dim_selected(TESK_DIM_TEMPL *t, int index, int selected);
/* some = 0 with exactly one element selected (the first selected one, or
 * element 0 when none was). */
void gui_set_single(TESK_DIM_TEMPL *t);
/* Replaces the map file (null clears); frees the loaded map. */
int gui_set_dim_map_file(TESK_DIM_TEMPL *t, const char *file);
/* The procedure that frees a template's loaded map (the map code's). */
void gui_set_dim_map_free(void (*proc)(TESK_DIM_TEMPL *t));
/* First / last selected index, -1 when none; number selected. */
int gui_dim_first_selected(const TESK_DIM_TEMPL *t);
int gui_dim_last_selected(const TESK_DIM_TEMPL *t);
int gui_dim_nselected(const TESK_DIM_TEMPL *t);
/* Product of the numbers of selected elements over the node's dimensions
 * (0 for a node without dimensions). */
int gui_node_nselected(const TESK_VIEWNODE *node);
/* Replaces the node's dimension template at index by the one named name,
 * making it from the current one when none exists; a differently sized
 * one is refused with an error box. Returns the node's template at index
 * afterwards, or null for a bad node or index. */
TESK_DIM_TEMPL *gui_change_dim(TESK_VIEWNODE *node, int index, const char *name);
/* Decrements the count; below 1 unlinks and frees. */
void gui_release_dim_templ(TESK_DIM_TEMPL *t);
void gui_free_dim_templ(TESK_DIM_TEMPL *t);
void gui_free_dim_list(TESK_DIM_TEMPL **list);
void gui_free_dim_templs(void);

/* ---- range templates and qualifiers ---- */

/* A new range (count 0, nticks 10, no unit) linked at the head of list
 * (null: the viewer's list) / not linked (alloc). */
TESK_RANGE_TEMPL *gui_new_range_templ_in(TESK_RANGE_TEMPL **list, const char *name, float min,
                                         float max, int ndec, int format);
TESK_RANGE_TEMPL *gui_new_range_templ(const char *name, float min, float max, int ndec,
                                      int format);
TESK_RANGE_TEMPL *gui_alloc_range_templ(const char *name, float min, float max, int ndec,
                                        int format);
/* The default range of a model variable (from its data), linked at the
 * head of the viewer's list; null without a model. */
TESK_RANGE_TEMPL *gui_default_range_templ(int var);
/* The limits a default range gives data between lo and hi: 0..1 for
 * data in [0, 1), else hi raised by 10% when it is positive. */
void gui_default_range_limits(double *lo, double *hi);
/* A copy under a new name with unit, limits, decimals, ticks, format and
 * all qualifiers; not linked, count 0. */
TESK_RANGE_TEMPL *gui_copy_range_templ(const TESK_RANGE_TEMPL *t, const char *name);
/* Exact match in the viewer's list, or null. */
TESK_RANGE_TEMPL *gui_find_range_templ(const char *name);
void gui_add_range_templ(TESK_RANGE_TEMPL **list, TESK_RANGE_TEMPL *t);
void gui_unlink_range_templ(TESK_RANGE_TEMPL **list, TESK_RANGE_TEMPL *t);
/* Setters; 0 for a null template. */
int gui_set_range_name(TESK_RANGE_TEMPL *t, const char *name);
int gui_set_range_unit(TESK_RANGE_TEMPL *t, const char *unit);
int gui_set_range_limits(TESK_RANGE_TEMPL *t, float min, float max);
int gui_set_range_ndec(TESK_RANGE_TEMPL *t, int ndec);
int gui_set_range_nticks(TESK_RANGE_TEMPL *t, int nticks);
int gui_set_range_format(TESK_RANGE_TEMPL *t, int format);
/* Replaces the node's range by the one named name (a copy of the current
 * one when none exists). Returns the node's range afterwards. */
TESK_RANGE_TEMPL *gui_change_range(TESK_VIEWNODE *node, const char *name);
/* Inserts a qualifier after the last one whose value is smaller. */
int gui_add_qualifier(TESK_RANGE_TEMPL *t, double value, const char *label, int color);
/* Replaces qualifier index's value, label and colour (not re-sorted). */
int gui_change_qualifier_entry(TESK_RANGE_TEMPL *t, int index, double value,
                               const char *label, int color);
int gui_change_qualifier_label(TESK_QUALIFIER *q, const char *label);
/* Unlinks and frees qualifier index. */
int gui_delete_qualifier_entry(TESK_RANGE_TEMPL *t, int index);
/* Qualifier index (0-based) or null. */
TESK_QUALIFIER *gui_qualifier_at(const TESK_RANGE_TEMPL *t, int index);
/* The last qualifier not greater than value; the first when all are
 * greater; null without qualifiers. */
TESK_QUALIFIER *gui_qualifier_for(const TESK_RANGE_TEMPL *t, double value);
void gui_release_range_templ(TESK_RANGE_TEMPL *t);
void gui_free_range_templ(TESK_RANGE_TEMPL *t);
void gui_free_range_list(TESK_RANGE_TEMPL **list);
void gui_free_range_templs(void);
/* Debug print: " - %s\n" per range, then "------------\n". */
void gui_print_ranges(const TESK_RANGE_TEMPL *list);

/* Moves the templates a view file reader collected into the viewer's
 * lists: unreferenced ones are freed with their messages, a name already
 * in use gets "b" appended. The three load lists are empty afterwards. */
void gui_merge_templates(TESK_DIM_TEMPL **dims, TESK_RANGE_TEMPL **ranges,
                         TESK_DOMAIN_TEMPL **domains);

/* After a template edit: redraws in every leaf pane each instance whose
 * node uses the domain template among its selected domains, the range or
 * the dimension template (any may be null). */
void gui_redraw_template_users(TESK_DOMAIN_TEMPL *domain, TESK_RANGE_TEMPL *range,
                               TESK_DIM_TEMPL *dim);

/* The domain dependency check of a node read from a file against its
 * model variable; fixes class, type and domains when they differ. */
void gui_check_domain_dependency(TESK_VIEWNODE *node);

/* ======================================================================
 * Viewnodes and instances
 * ====================================================================== */

/* One instance of a viewnode in one pane. */
typedef struct TESK_PANE_ENTRY TESK_PANE_ENTRY;
struct TESK_INSTANCE {
  int open;                /* 1: an open container shows its children */
  TESK_PANE_ENTRY *entry;  /* the view's pane-list entry naming the pane */
  TESK_VIEWNODE *node;
  TESK_INSTANCE *next;     /* next instance of the same node */
};

/* One widget of a view. Field comments give the view file key. */
struct TESK_VIEWNODE {
  int id;                  /* variable index, or an id of the view (-1) */
  char *name;              /* name: */
  float x, y, w, h;        /* box: fractions of the view's root area */
  int item_class;          /* class: TESK_CLASS_... */
  int type;                /* type: TESK_TYPE_... */
  int subtype;             /* subtype: counted from 1 */
  int boxtype;             /* boxtype: (2) */
  int header;              /* header: first number; 1 = header bar (1) */
  int color1, color2;      /* colors: (9, 9) */
  int header_color;        /* header: second number (9) */
  int axis_color;          /* axiscolor: (1) */
  int label_color;         /* lblcolor: (1) */
  int line_color;          /* linecolor: (2) */
  int label_size;          /* lblsize: 1..6 (6) */
  int label_style;         /* lblstyle: font family (0) */
  char *label;             /* label: (the part of the name after its last ".") */
  int fitted_size[2];      /* font sizes fitted by the drawing code (6, 6) */
  int label_align;         /* lblalign: 1 top 2 bottom 3 left 4 right 5 centre */
  char *macro;             /* macro: (null) */
  char *helptext;          /* helptext: (short name + ".htm" for a variable) */
  float border_width;      /* (3.0) */
  TESK_EVENT_PROC handler; /* the type's event procedure */
  int hover, pressed;      /* (0, 0) */
  int input;               /* input: 1 = data may be edited here (1) */
  int used;                /* used: 1 in a tree, 2 not placed (2) */
  void *private_data;      /* type-specific, owned by the type's code */
  int level;               /* evaluation level, -1 for no variable */
  TESK_DOMAIN_TEMPL **domains; /* domains: counted references */
  int *seldoms;            /* seldoms: 1 = the domain is shown */
  int ndomains;            /* ndomains: */
  TESK_RANGE_TEMPL *range; /* range: counted reference */
  TESK_DIM_TEMPL **dims;   /* dims: counted references */
  int *seldims;            /* seldims: */
  int ndims;               /* ndimensions: */
  /* Read result, replace flag, edit buffer, second buffer and dirty flag
     used by the model binding (gui_read_vn_data and its kin). */
  TESK_ITEM_DATA data;
  void *ref_values;        /* "Set reference" copy, owned */
  double *ref_times;       /* owned */
  int ref_count;           /* time points of the reference copy */
  int risk;                /* risk: 1 none 2 x bands 3 y bands 4 both (1) */
  float risk_x, risk_y;    /* risk: thresholds (0, 0) */
  float data_min, data_max; /* extremes found for scaling (0, 1e-6) */
  int mesh;                /* mesh: (0) */
  char *picture;           /* picture: (null) */
  G_UI_picture picture_handle; /* loaded picture, null when none */
  char *texture;           /* texture: */
  char *header_texture;    /* header: third item */
  int texture_handle;      /* texture cache index, -1 not loaded */
  int header_texture_handle;
  char *overlay;           /* overlay: */
  TESK_INSTANCE *instances; /* one per pane showing the view, newest first */
  TESK_VIEW *view;         /* the view the node belongs to */
  TESK_VIEWNODE *child;    /* first child */
  TESK_VIEWNODE *next;     /* next sibling */
  TESK_VIEWNODE *father;
};

/* Name shown for a class ("Domain variable", ...) / a type ("Graph", ...)
 * / a type's subtype (1-based), or null when unknown. Static strings. */
const char *gui_class_name(int item_class);
const char *gui_type_name(int type);
const char *gui_subtype_name(int type, int subtype);
/* Number of subtypes listed for a type (0 for an unknown type). */
int gui_subtype_count(int type);

/* ---- creation and the tree ---- */

/* A new node with the creation values, the name, the label (the part of
 * the name after its last ".") and the help text derived from the name;
 * linked nowhere; its view is the creation view. handler may be null. */
TESK_VIEWNODE *gui_new_viewnode(float x, float y, float w, float h, int item_class,
                                const char *name, TESK_EVENT_PROC handler);
/* Sets type, subtype, boxtype 2, box, handler (null: the type's), hover
 * 0, pressed 0, used 1. */
void gui_init_item(TESK_VIEWNODE *node, int type, int subtype, float x, float y, float w,
                   float h, TESK_EVENT_PROC handler);
/* Boxtype 2, alignment 1, colours 9, 9, header 9, label colour 1, size 6,
 * style 0, border width 2.0. */
void gui_set_item_defaults(TESK_VIEWNODE *node);
/* The view and pane new nodes are created in (gui_create_item). */
void gui_set_creation_view(TESK_VIEW *view, TESK_SCREEN *pane);
TESK_VIEW *gui_creation_view(void);
TESK_SCREEN *gui_creation_pane(void);
/* Creates and inserts a node in the creation view: as root, or under the
 * deepest node containing its box (adopting the father's children that
 * lie inside it). Null when there is no creation view, no father, or used
 * is not 1 ("not used\n"). name null: "Container_%d" of the id. */
TESK_VIEWNODE *gui_create_item(int id, int item_class, int type, int subtype, int used,
                               float x, float y, float w, float h, TESK_EVENT_PROC handler);
TESK_VIEWNODE *gui_create_item_named(const char *name, int id, int item_class, int type,
                                     int subtype, int used, float x, float y, float w, float h,
                                     TESK_EVENT_PROC handler);
/* Designer creation: item_class and type of the new widget; a model item
 * name (or null) decides id and name; used 1 opens every instance. */
TESK_VIEWNODE *gui_create_widget(int item_class, int type, int used, float x, float y,
                                 float w, float h, const char *item_name);
/* The node's instance for pane; reports "gui_find_instance: screen not
 * found for <%s>\n" when there is none. */
TESK_INSTANCE *gui_find_instance(TESK_VIEWNODE *node, TESK_SCREEN *pane);
/* The same without the message (null when none). */
TESK_INSTANCE *gui_lookup_instance(const TESK_VIEWNODE *node, const TESK_SCREEN *pane);
/* The pane of an instance ("Error: gui_get_inst_screen, screen == NULL\n"). */
TESK_SCREEN *gui_get_inst_screen(TESK_INSTANCE *instance);
/* The same without the message: null for a null instance or one that is
 * in no pane. */
TESK_SCREEN *gui_instance_pane(const TESK_INSTANCE *instance);
/* The instance under the point (fractions of the drawing area) in pane:
 * the deepest node containing it, stopping at a closed instance. */
TESK_INSTANCE *gui_hit_instance(float x, float y, TESK_SCREEN *pane);
/* The same with the point in fractions of the view's root area (the
 * viewnode box space). */
TESK_INSTANCE *gui_hit_instance_box(float x, float y, TESK_SCREEN *pane);
/* The designer's placement rule for a new (node null), moved or resized
 * box. Returns 1 when the box may be placed. */
int gui_placement_ok(TESK_VIEWNODE *node, int container, float x, float y, float w, float h,
                     TESK_VIEWNODE *start);
/* Moves the instance's node (keeping its size) with its descendants to
 * (x, y) and re-links it as the last child of the deepest node containing
 * it. */
int gui_move_item(TESK_INSTANCE *instance, float x, float y);
/* Opens (1) or closes (0) an instance (sync zoom, zoom out on closing the
 * zoomed root). */
void gui_open_instance(TESK_INSTANCE *instance, int open);
/* Sets the flag on the instance and all descendants' instances in its
 * pane, then redraws. */
void gui_set_open_recursive(TESK_INSTANCE *instance, int open);
/* Hover and press events 3, 4, 10, 11. */
void gui_instance_event(TESK_INSTANCE *instance, int event);
/* Sends event to the node's event procedure (its own, the type's, or the
 * default). Returns what the procedure returned, 0 without one. */
int gui_send_event(TESK_INSTANCE *instance, int event, float x, float y);
/* The event procedure a node uses (never null while a default exists). */
TESK_EVENT_PROC gui_node_handler(const TESK_VIEWNODE *node);
/* Walks from the father up to the pane's root; returns 1 and stores the
 * outermost closed ancestor in *outermost when one is closed. */
int gui_closed_ancestor(TESK_INSTANCE *instance, TESK_VIEWNODE **outermost);
/* Redraws the node in every pane that shows it. */
void gui_redraw_item(TESK_VIEWNODE *node);
/* Redraws one instance in its pane. */
void gui_redraw_instance(TESK_INSTANCE *instance);
/* The node's children in order in a new array (free() it); count in *n. */
TESK_VIEWNODE **gui_children(const TESK_VIEWNODE *node, int *n);
/* Frees a node with its subtree, instances and private data, releasing
 * its templates. The node must be unlinked already. */
void gui_free_viewnode(TESK_VIEWNODE *node);
/* The pixel box of a node in a pane (Part of the pane coordinates: the
 * pane's root stretched over the pane less its border tolerance). Returns
 * 0 when the pane has no root. */
int gui_node_pixel_box(const TESK_VIEWNODE *node, const TESK_SCREEN *pane, float *x, float *y,
                       float *w, float *h);

/* ---- setters (a null node prints the message and changes nothing) ---- */

void gui_change_item_name(TESK_VIEWNODE *node, const char *name);
void gui_change_item_label(TESK_VIEWNODE *node, const char *label);
void gui_change_lsize(TESK_VIEWNODE *node, int size);
void gui_change_lstyle(TESK_VIEWNODE *node, int style);
void gui_change_item_align(TESK_VIEWNODE *node, int align);
/* Runs the type's initialisation; "Unknown type: %d\n" for others. */
int change_item_type(TESK_VIEWNODE *node, int type);
void change_item_used(TESK_VIEWNODE *node, int used);
void gui_change_item_boxtype(TESK_VIEWNODE *node, int boxtype);
void gui_change_item_bw(TESK_VIEWNODE *node, float bw);
void gui_change_item_par(TESK_VIEWNODE *node, int mesh);
void gui_change_item_risk(TESK_VIEWNODE *node, int risk);
void gui_change_item_risk_value(TESK_VIEWNODE *node, int index, float value);
void gui_change_item_helptext(TESK_VIEWNODE *node, const char *text);
void gui_change_item_picture(TESK_VIEWNODE *node, const char *file);
void gui_change_item_texture(TESK_VIEWNODE *node, const char *file);
void gui_change_item_header_texture(TESK_VIEWNODE *node, const char *file);
void gui_change_item_overlay(TESK_VIEWNODE *node, const char *file);
void gui_change_item_macro(TESK_VIEWNODE *node, const char *text);
void gui_change_item_color1(TESK_VIEWNODE *node, int color);
void gui_change_item_color2(TESK_VIEWNODE *node, int color);
void gui_change_item_header_color(TESK_VIEWNODE *node, int color);
void gui_change_item_axis_color(TESK_VIEWNODE *node, int color);
void gui_change_item_label_color(TESK_VIEWNODE *node, int color);
void gui_change_item_line_color(TESK_VIEWNODE *node, int color);
void gui_change_item_subtype(TESK_VIEWNODE *node, int subtype);
void gui_change_item_header(TESK_VIEWNODE *node, int header);
void gui_change_item_input(TESK_VIEWNODE *node, int input);
/* Resizes dims and seldims to n entries (releasing references beyond n,
 * clearing new ones); n <= 0 frees both. */
void gui_set_ndims(TESK_VIEWNODE *node, int n);
/* Allocates n cleared domain references and flags (releasing old ones). */
void gui_set_ndomains(TESK_VIEWNODE *node, int n);
/* Stores a counted reference at index (releasing what was there);
 * "ERROR: gui_link_dim_node: index %d out of bounds\n" outside 0..ndims-1. */
int gui_link_dim_node(TESK_VIEWNODE *node, TESK_DIM_TEMPL *t, int index);
int gui_link_domain(TESK_VIEWNODE *node, TESK_DOMAIN_TEMPL *t, int index);
/* Stores a counted reference to the range (releasing the old one). */
void gui_set_range(TESK_VIEWNODE *node, TESK_RANGE_TEMPL *t);
/* Fill dims (seldims 0) or domains (seldoms 1 for the first, 0 for all of
 * a Button) from the model variable named by the node. */
int gui_dims_from_model(TESK_VIEWNODE *node);
int gui_domains_from_model(TESK_VIEWNODE *node);
/* ndims without a trailing scenario dimension. */
int gui_ndims(const TESK_VIEWNODE *node);
/* 1 when the node shows an input variable that may be edited here. */
int gui_input_allowed(const TESK_VIEWNODE *node);
/* Reference copy ("Set reference" / "Unset reference"). */
int gui_set_reference(TESK_VIEWNODE *node);
void gui_unset_reference(TESK_VIEWNODE *node);

/* Getters (0 or null for a null node). */
TESK_VIEWNODE *gui_instance_node(TESK_INSTANCE *instance);
const char *gui_node_name(TESK_VIEWNODE *node);
const char *gui_node_label(TESK_VIEWNODE *node);
const char *gui_node_helptext(TESK_VIEWNODE *node);
int gui_node_type(const TESK_VIEWNODE *node);
int gui_node_class(const TESK_VIEWNODE *node);

/* The node access the model binding reads widgets through (installed by
 * gui_viewmodel_init). */
const TESK_NODE_ACCESS *gui_viewnode_access(void);

/* ======================================================================
 * Views and panes
 * ====================================================================== */

/* One pane showing a view: an entry of the view's pane list. */
struct TESK_PANE_ENTRY {
  TESK_SCREEN *pane;
  TESK_PANE_ENTRY *next;
};

/* A stacked root of a zoomed-in pane, most recent first. */
typedef struct TESK_ZOOM_ENTRY {
  TESK_VIEWNODE *node;
  struct TESK_ZOOM_ENTRY *next;
} TESK_ZOOM_ENTRY;

struct TESK_VIEW {
  char *name;              /* owned */
  int sync_zoom;           /* repeat zoom and open/close in every pane */
  int max_id;              /* next id for a non-variable node */
  char *menus;             /* the view's 40-character menu mask, owned */
  char *password;          /* the password's digest, owned, or null */
  TESK_VIEWNODE *root;     /* top container, null for an empty view */
  TESK_PANE_ENTRY *panes;  /* panes showing the view, newest first */
  TESK_VIEW *next;
};

struct TESK_SCREEN {
  float *x0, *y0, *x1, *y1; /* extent as fractions of the drawing area */
  int id;                   /* from the pane counter */
  float tolerance;          /* border tolerance in pixels (5.0) */
  int split_type;           /* TESK_SPLIT_NONE, _X or _Y */
  float split_value;        /* where the pane is split (fraction) */
  int kind;                 /* copied to both children (main display: 2) */
  int arrow_mode;           /* 0 none, 1 all, 2 of the selection */
  int scenario;             /* the dataset the widgets show, 0 none */
  TESK_VIEW *view;          /* shown view (leaves), or null */
  TESK_VIEWNODE *root;      /* the node drawn as the pane's top */
  TESK_ZOOM_ENTRY *zoom_stack;
  TESK_DISPLAY *display;
  TESK_SCREEN *parent, *first, *second;
  float own[4];             /* the root pane's own extent (0, 0, 1, 1) */
  TESK_DIM_TEMPL *scenario_dim; /* "Scenario_%s" of the view, one reference */
  void *index;              /* node -> instance lookup, owned here */
};

/* ---- views ---- */

/* 1 when the file at path may be replaced without asking the user: it is
 * missing or empty, or a file the viewer writes (a view or interface file
 * or a view section alone,
 * a scenario description, step data, a data file of the model's storage
 * types); 0 for any other file, which a save asks about first. */
int gui_viewer_may_replace(const char *path);

/* A new view with the default mask linked at the head of the list; a null
 * name gives "View%d" with the next view counter value (View1 first). */
TESK_VIEW *gui_new_view(const char *name);
/* Exact name match, or null. */
TESK_VIEW *gui_find_view(const char *name);
/* The first view of the list, or null. */
TESK_VIEW *gui_first_view(void);
/* Refused (null) for the only view; every pane showing it gets the next
 * view (or the first) opened instead; then it is unlinked and freed.
 * Returns the view opened instead. */
TESK_VIEW *gui_unload_view(TESK_VIEW *view, TESK_SCREEN *pane);
/* Frees a view unlinked from the list (panes closed first). */
void gui_free_view(TESK_VIEW *view);
/* Frees every view and empties the list. */
void gui_free_all_views(void);
int gui_count_views(void);
/* Nodes in the view's tree; -1 for a null view. */
int gui_count_objects(const TESK_VIEW *view);
/* "Error: no view available\n" and null for a null view. */
const char *gui_view_name(const TESK_VIEW *view);
int gui_set_view_name(TESK_VIEW *view, const char *name);
int gui_set_view_menus(TESK_VIEW *view, const char *mask);
const char *gui_view_menus(const TESK_VIEW *view);
/* Sets (hashing it) or clears (null or "") the password. Returns 0 when
 * the digest could not be made (nothing changed). */
int gui_set_view_password(TESK_VIEW *view, const char *password);
/* 1 when candidate is the view's password (0 for an unprotected view). */
int gui_check_view_password(const TESK_VIEW *view, const char *candidate);
/* 1 when the view is protected. */
int gui_view_protected(const TESK_VIEW *view);
/* The stored digest (for the view file writer), or null. */
const char *gui_view_password_digest(const TESK_VIEW *view);
/* Stores a digest read from a file as it is; 0 when it is not a digest
 * this viewer can check (nothing changed). */
int gui_set_view_password_digest(TESK_VIEW *view, const char *digest);
/* The older ten-byte field of a view file: decodes it (byte i xor i, up to
 * the first "#") and stores the digest of the password at once. */
int gui_set_view_password_old(TESK_VIEW *view, const unsigned char field[10]);
/* Decodes an older field into out (at least 11 bytes). */
void gui_decode_old_password(const unsigned char field[10], char out[11]);
/* 1 when text has the form of a stored digest. */
int gui_is_password_digest(const char *text);
/* The view's max id, then increments it. */
int gui_new_id(TESK_VIEW *view);
/* max id = max(value, number of model variables). */
void gui_set_max_id(TESK_VIEW *view, int value);
TESK_VIEWNODE *gui_find_vn_by_name(const TESK_VIEW *view, const char *name);
TESK_VIEWNODE *gui_find_vn_by_id(const TESK_VIEW *view, int id);
/* Inserts an existing node into the view under the deepest node that
 * contains its box, or as root; a node that fits nowhere is announced
 * ("removing %s with x y w h %f %f %f %f\n") and freed (returns 0). */
int gui_add_vn_to_view(TESK_VIEW *view, TESK_VIEWNODE *node);
/* The same with the father already found (the node the search above would
 * find: a reader that inserts many nodes finds them with an index of its
 * own). Returns 0 and changes nothing for a father outside the view. */
int gui_add_vn_under(TESK_VIEW *view, TESK_VIEWNODE *node, TESK_VIEWNODE *father);
/* Unlinks the node from its father, removes its instances and frees it
 * with its subtree. 0 for a node without father or not listed. */
int gui_throw_vn2trash(TESK_VIEWNODE *node, TESK_VIEW *view);
/* A copy of node for another view (box, class, name, handler, type and the
 * attributes a view copy keeps, counted template references); unlinked. */
TESK_VIEWNODE *gui_copy_viewnode(const TESK_VIEWNODE *node, TESK_VIEW *into);
/* Debug prints. */
void gui_dump_tree(const TESK_VIEW *view);
void gui_dump_panes(const TESK_SCREEN *pane);

/* ---- panes ---- */

/* A leaf with the next pane id, tolerance 5.0, all else 0 (its extent is
 * its own 0, 0, 1, 1). */
TESK_SCREEN *gui_new_pane(int kind);
/* Frees a pane tree: instances, zoom stacks, leaves closed in their
 * views. The display's root or shown pointers are not touched. */
void gui_free_pane_tree(TESK_SCREEN *pane);
/* Opens view in pane: instances for the pane (root open), current pane
 * and view, menus outside design mode. 0 on refusal. */
int gui_open_view(TESK_VIEW *view, TESK_SCREEN *pane);
/* Removes the pane's instances from the view, unlinks the pane; 0 when the
 * pane was not in the view's list. */
int gui_close_view_in_pane(TESK_VIEW *view, TESK_SCREEN *pane);
/* Replaces old by new in the view's pane list ("Sorry: Unable to change
 * screen in view\n" when old is absent). */
int gui_set_pane_in_view(TESK_VIEW *view, TESK_SCREEN *old_pane, TESK_SCREEN *new_pane);
/* Splits a leaf at value (fraction) along x (1) or y (2); the second child
 * shows the same view. */
int gui_split_pane(TESK_SCREEN *pane, int type, float value);
/* Splits at the pointer (fractions of the drawing area). */
int gui_split_pane_at(TESK_SCREEN *pane, float x, float y, int type);
/* Undoes the nearest ancestor split on the border side (2: x, 1: y). */
int gui_join_pane(TESK_SCREEN *pane, float x, float y, int side);
/* Re-centres every split below pane, parents first. */
void gui_tile(TESK_SCREEN *pane);
/* Splits at the point and shows a copy of the view in the new pane. */
int gui_add_view_at(TESK_SCREEN *pane, float x, float y, int type);
/* The leaf under the point (fractions); it becomes the current pane. */
TESK_SCREEN *gui_find_pane(TESK_SCREEN *root, float x, float y);
/* 1 when the point lies within the tolerance of the pane's border: side
 * 2 left/right (low = left), 1 top/bottom (low = bottom). */
int gui_on_border(TESK_SCREEN *pane, float x, float y, int *side, int *low);
/* A pointer event on a border (event 5, 6, 7 drag the split; 12 shows the
 * Panel popup). Returns 1 when handled. */
int gui_border_event(TESK_SCREEN *pane, int event, float x, float y, int side, int low);
/* 1 while a border drag is going on (its drag and release events go to
 * gui_border_event wherever the pointer is). */
int gui_border_dragging(void);
/* Number of leaves below pane. */
int gui_count_panes(const TESK_SCREEN *pane);
/* The leaf pane with the given id, or null. */
TESK_SCREEN *gui_pane_by_id(TESK_SCREEN *root, int id);
/* Draws pane and everything below it on the current page. */
void gui_draw_pane(TESK_SCREEN *pane);
/* Makes the window current, begins a page, draws, ends the page. */
void gui_redraw_pane(TESK_SCREEN *pane);
/* Sends the time event 8 to every open instance below pane, leaf pane by
 * leaf pane, each pane's root first and then its descendants depth-first,
 * on the current page. Each widget redraws only what the time changes. */
void gui_send_time_event(TESK_SCREEN *pane);
/* The same on a page of its own that keeps what the area shows. */
void gui_redraw_time(TESK_SCREEN *pane);
/* Pixel box of a pane on its display (x, y bottom-left). */
void gui_pane_pixel_box(const TESK_SCREEN *pane, float *x, float *y, float *w, float *h);
/* Fractions <-> pixels against the display's shown pane. */
float gui_frac_to_pixel_x(const TESK_SCREEN *pane, float f);
float gui_frac_to_pixel_y(const TESK_SCREEN *pane, float f);
float gui_pixel_to_frac_x(const TESK_SCREEN *pane, float p);
float gui_pixel_to_frac_y(const TESK_SCREEN *pane, float p);

/* Pane zoom: shows pane over the whole area / restores the root. */
int gui_zoom_pane_in(TESK_SCREEN *pane);
int gui_zoom_pane_out(TESK_SCREEN *pane);
/* 1 while a pane is zoomed. */
int gui_pane_zoomed(void);
/* Widget zoom into the instance's container / out of the zoomed root;
 * animate 0 skips the frames and the redraw. */
int gui_zoom_in(TESK_INSTANCE *instance, int animate);
int gui_zoom_out(TESK_INSTANCE *instance, int animate);

/* Opens the next / previous view of the list in pane (wrapping); nothing
 * when the pane already shows it. Returns 1 when a view was opened. */
int gui_next_view(TESK_SCREEN *pane);
int gui_previous_view(TESK_SCREEN *pane);

/* The Panel popup items that act on panes and views, by item number
 * counted from 1 without separators (1 Zoom in, 2 Zoom out, 8 Split view,
 * 9 Add view, 10 Join views):
 * acts on pane at the remembered point and side. Returns 1 when done. */
int gui_panel_command(int item, TESK_SCREEN *pane, float x, float y, int side);

/* ======================================================================
 * Start and end
 * ====================================================================== */

/* Installs the node access and the binding hooks the view model owns
 * (close_views, rebuild_views, redraw_node); call once at start-up. */
void gui_viewmodel_init(void);
/* Creates a view's root container (class 30, type 2, box 0, 0, 1, 1,
 * colour 1 = 2, header colour 5, label colour 1) labelled label. */
TESK_VIEWNODE *gui_make_root_container(TESK_VIEW *view, const char *label);
/* Maps the viewer's fixed drawing colours and the rainbow ramp (64
 * entries from 64) into the colormap. */
void gui_map_fixed_colors(void);
/* First index and size of the rainbow ramp. */
#define TESK_RAMP_FIRST 64
#define TESK_RAMP_SIZE 64
/* Frees all views and templates (exit). */
void gui_free_view_model(void);

#ifdef __cplusplus
}
#endif

#endif
