/*
 * binding_hooks.h - what the model binding asks of the viewer around it.
 *
 * The binding includes no toolkit and knows no view. What it shows to the
 * user and what must reach views, panes, the time control, the options and
 * the widgets' records goes through two tables of function pointers that
 * the program fills once at start-up: the viewer hooks (the viewer's
 * windows, or terminal versions in teskrun) and the node access (the
 * widget records of the view model). An empty entry does nothing; an empty
 * getter answers the default that the entry names.
 */
#ifndef TESK_BINDING_HOOKS_H
#define TESK_BINDING_HOOKS_H

#include "binding_export.h"

/* A widget record of the view model; the binding only holds pointers to
   it and reads it through TESK_NODE_ACCESS. */
struct TESK_VIEWNODE;

typedef struct TESK_VIEWER_HOOKS {
  /* --- messages --- */
  /* Prints a line about a consistency problem, newline included
     (default: standard output). */
  void (*print_problem)(const char *line);
  /* Error form captioned "TESK Viewer" with up to three lines (a null
     line is left out), with a warning beep. */
  void (*show_error)(const char *line1, const char *line2, const char *line3);

  /* --- what a model load rebuilds, in the order it is called --- */
  /* The model's buffers are about to go (before any load, and at an
     unload): every widget drops the read result that points into them. */
  void (*drop_read_data)(void);
  /* A different model was loaded: close all views and clear the
     designer's and the tool dialogs' state. */
  void (*close_views)(void);
  /* Enables (1) or disables (0) the menus and dialogs that need a model. */
  void (*set_model_menus)(int enabled);
  /* Sets the main window's title from the model name (the model path
     without its extension); the title uses its last path component.
     Null after a failed load: no model is loaded. */
  void (*set_window_title)(const char *model_name);
  /* Resets the dataset and scenario table after a load. */
  void (*reset_scenarios)(void);
  /* same_model 0: re-create the main view layout; 1: refresh the
     instances of the open views. */
  void (*rebuild_views)(int same_model);
  /* Resets the attribute dialogs. */
  void (*reset_attribute_dialogs)(void);
  /* Sets the time control's start, end, step and sample interval. */
  void (*set_time_control)(double tmin, double tmax, double tstep, double tsample);
  /* Rebuilds the dependency arrows from the loaded model. */
  void (*rebuild_arrows)(void);
  /* Updates the time control's display. */
  void (*update_time_control)(void);
  /* Reads the model's colormap file, the model name with ".mcm". */
  void (*read_model_colormap)(const char *model_name);
  /* Reads the model's options file, the model name with ".mop". */
  void (*read_model_options)(const char *model_name);
  /* Fills the Model Manager's domain choices. */
  void (*fill_domain_choices)(void);
  /* The model dataset that holds scenario `scenario` of the scenario
     table (default: the scenario number itself). */
  int (*scenario_dataset)(int scenario);

  /* --- scenarios (scenarios.h) --- */
  /* The dataset the current pane shows (default 0). */
  int (*pane_dataset)(void);
  /* Makes the current pane show `dataset`. */
  void (*show_pane_dataset)(int dataset);
  /* Every pane of the current view that shows dataset `from` shows `to`. */
  void (*replace_pane_dataset)(int from, int to);
  /* The scenario table changed: refresh the Scenario Manager's list, the
     Model Manager's scenario choice and the scenario dimension templates
     of every pane. */
  void (*scenarios_changed)(void);

  /* --- viewer options (empty: the default named) --- */
  /* Handler interval of runs in base steps, option "update" (default 0:
     no handler, the views are redrawn after the run only). */
  int (*update_interval)(void);
  /* Auto-run after Open Model (default 1). */
  int (*auto_run)(void);
  /* Option "interpolation": widgets show values interpolated at the
     display time (default 1). */
  int (*interpolation)(void);
  /* Option "freeze": edited inputs do not rerun the model (default 0). */
  int (*frozen)(void);
  /* Drawing is enabled (default 1). */
  int (*drawing_enabled)(void);

  /* --- time control and redrawing --- */
  /* The display time of the time control (default 0). */
  double (*get_display_time)(void);
  /* The time control's range; returns 0 when there is none (default),
     and the binding then leaves times unclamped. */
  int (*get_time_range)(double *tmin, double *tmax);
  /* Makes t the display time and updates the time control; with redraw
     set the views are redrawn at t (each pane selecting its dataset). */
  void (*set_display_time)(double t, int redraw);
  /* Dispatches every pending user-interface event (called inside the
     progress handler during a run). */
  void (*dispatch_events)(void);
  /* Redraws every view. */
  void (*redraw_all)(void);
  /* Redraws the time-dependent content of every open widget instance of
     every pane at the display time (redraw event 8), all on one page.
     While it is empty the time control redraws through redraw_all. */
  void (*redraw_time)(void);
  /* Redraws one widget in every pane that shows it. */
  void (*redraw_node)(struct TESK_VIEWNODE *node);
  /* Switches the busy state (busy cursor on the main window and the
     dialogs) on or off. */
  void (*set_busy)(int busy);
  /* Enables (1) or disables (0) the tool dialogs around a rerun. */
  void (*set_tools_enabled)(int enabled);

  /* --- files --- */
  /* File selector: returns the chosen path, or null when cancelled
     (default). The text belongs to the viewer and stays valid until the
     next call. `save` is 1 for a file to write. */
  const char *(*choose_file)(const char *title, const char *filter, const char *default_name,
                             int save);
} TESK_VIEWER_HOOKS;

/* The selection state of one domain template of a widget. */
typedef struct TESK_NODE_DOMAIN {
  int domain;   /* index of the model domain it shows */
  double start; /* start and end of its window */
  double end;
  int window;   /* 1: the widget shows the window, 0: one time */
} TESK_NODE_DOMAIN;

/* The selection state of one dimension template of a widget. */
typedef struct TESK_NODE_DIM {
  int valid;    /* 0 for an invalid template */
  int first;    /* first and last selected index, counted from 0 */
  int last;
  int scenario; /* 1 for the pane's scenario dimension */
} TESK_NODE_DIM;

/* The data fields of a widget record that the binding reads and writes.
   The view model keeps one in every widget record and frees it with
   gui_free_item_data when the record goes. */
typedef struct TESK_ITEM_DATA {
  /* Read result of gui_read_vn_data: points into the model's selection
     buffers, valid until the next read. */
  int ntime;      /* time points */
  int nelem;      /* values per time point */
  double *times;  /* ntime times */
  void *values;   /* ntime x nelem values of the storage type, or null */
  /* Owned copies (gui_copy_vn_data); whoever allocates one sets its
     element count, which gui_set_data_value checks indices against. */
  void *edit;         /* edit buffer: the values the widget edits */
  long edit_count;
  void *second;       /* second buffer */
  long second_count;
  double *edit_times; /* copy of the read times, edit_ntime of them */
  int edit_ntime;
  int replace; /* 1: the edit buffer is a whole new series */
  int dirty;   /* 1: an input changed while the model is frozen */
} TESK_ITEM_DATA;

/* How the binding reads a widget record of the view model. */
typedef struct TESK_NODE_ACCESS {
  /* Full name of the model item (a model variable or not). */
  const char *(*name)(const struct TESK_VIEWNODE *node);
  /* Item class (10, 20, 30, 41), widget type and subtype codes. */
  int (*item_class)(const struct TESK_VIEWNODE *node);
  int (*type)(const struct TESK_VIEWNODE *node);
  int (*subtype)(const struct TESK_VIEWNODE *node);
  /* 1 when the widget has an instance in some pane. */
  int (*has_instances)(const struct TESK_VIEWNODE *node);
  /* Domain templates: count, and entry i into *out (returns 0 when
     there is no such entry). */
  int (*ndomains)(const struct TESK_VIEWNODE *node);
  int (*domain)(const struct TESK_VIEWNODE *node, int i, TESK_NODE_DOMAIN *out);
  /* Dimension templates, the scenario dimension included. */
  int (*ndims)(const struct TESK_VIEWNODE *node);
  int (*dim)(const struct TESK_VIEWNODE *node, int i, TESK_NODE_DIM *out);
  /* The tree: first child and next sibling, null at the end. */
  struct TESK_VIEWNODE *(*first_child)(const struct TESK_VIEWNODE *node);
  struct TESK_VIEWNODE *(*next_sibling)(const struct TESK_VIEWNODE *node);
  /* The widget's data fields (never null for a live record). */
  TESK_ITEM_DATA *(*data)(struct TESK_VIEWNODE *node);
} TESK_NODE_ACCESS;

/* Installs the viewer hooks: the table is copied, so the caller keeps
   its own; null clears every entry. */
TESK_BINDING_API void gui_set_viewer_hooks(const TESK_VIEWER_HOOKS *hooks);

/* The installed viewer hooks, for a part of the viewer to fill its own
   entries without touching the others'. Never null; owned by the binding. */
TESK_BINDING_API TESK_VIEWER_HOOKS *gui_viewer_hooks(void);

/* Installs the node access (copied; null clears it). Without a name
   entry the widget operations find no data and return 0. */
TESK_BINDING_API void gui_set_node_access(const TESK_NODE_ACCESS *access);

/* Frees the owned buffers of a widget's data fields and clears them all;
   the record itself stays the caller's. */
TESK_BINDING_API void gui_free_item_data(TESK_ITEM_DATA *data);

#endif
