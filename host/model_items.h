/*
 * model_items.h - the loaded model as the viewer works with it.
 *
 * Loading and reloading the model with everything that depends on it,
 * running it with the viewer's progress handler, the presence of a model
 * and name lookups. Everything works on the model's current dataset. What
 * reaches views, dialogs and the time control goes through the viewer
 * hooks (binding_hooks.h).
 */
#ifndef TESK_MODEL_ITEMS_H
#define TESK_MODEL_ITEMS_H

#include "binding_export.h"

/* Item classes of widgets that show model items. */
#define GUI_CLASS_DOMAIN_VARIABLE 10 /* "Domain variable" */
#define GUI_CLASS_VARIABLE 20        /* "Variable" */
#define GUI_CLASS_CONTAINER 30       /* "Container" */
#define GUI_CLASS_SELECTOR 41        /* "Selector" */

/* Number of model datasets the viewer sets after every load. */
#define GUI_MODEL_DATASETS 10

/* --- loading --- */

/* Loads the model at `path` and rebuilds what depends on it: unloads every
   scenario of the previous model first (gui_unload_scenarios), then MS_init;
   closes the views when `same_model` is 0; the model name, the scenario
   file names, 10 datasets, views, time control, arrows, colormap, options
   and domain choices (through the hooks). An empty path or a run in
   progress changes nothing and gives 0. A refused library gives 0 and
   leaves no model loaded: the previous one is unloaded, the model menus
   disabled and the title hook called with null (gui_model_load_error
   tells why). 1 on success. Shows nothing itself. */
TESK_BINDING_API int gui_load_model(const char *path, int same_model);

/* The Open Model command: gui_load_model (same model when `path` begins
   with the current model name), then the auto-run and a redraw; on failure
   the error form "Failed to load model.", the path with the reason and
   "Please try again.", and a redraw (no model is loaded then). Returns
   gui_load_model's result. */
TESK_BINDING_API int gui_open_model(const char *path);

/* Unloads every scenario and the model (the exit check) and disables the
   model menus.
   Refused (0) while a run is going on, else 1. */
TESK_BINDING_API int gui_unload_model(void);

/* The model-loaded flag: 1 while a model loaded through gui_load_model
   is bound, else 0. No slot may be called while it is 0. */
TESK_BINDING_API int gui_model_loaded(void);

/* The model name: the model path without its extension ("" without a
   model). Owned by the binding, valid until the next load. */
TESK_BINDING_API const char *gui_model_name(void);

/* The scenario template file, the model name with ".sce" ("" without a
   model). Owned by the binding, valid until the next load. */
TESK_BINDING_API const char *gui_scenario_template_file(void);

/* The scenario description file, the model name with ".msd" ("" without
   a model). Owned by the binding, valid until the next load. */
TESK_BINDING_API const char *gui_scenario_description_file(void);

/* --- running --- */

/* Runs the model once. Refused (0) without a model and while a run is
   going on (a second run asked for from inside the progress handler).
   With an update interval above 0 the progress handler is installed: it
   moves the display time to the last time of the clock variable, redraws,
   dispatches pending events and keeps the run's dataset current; the run
   stops when the running flag is cleared (gui_stop_run). Returns 1 when
   the run took place (completed or stopped). */
TESK_BINDING_API int gui_run_model(void);

/* Clears the running flag, so that the run stops at the next handler
   call (Ctrl+B in a view, Ctrl+C in teskrun). */
TESK_BINDING_API void gui_stop_run(void);

/* 1 while a run from the viewer is going on, until MS_run returns (also
   after gui_stop_run). Commands that unload the model, change scenarios,
   datasets or time settings are refused then. */
TESK_BINDING_API int gui_model_running(void);

/* The clock variable: the last variable, in index order, whose domain is
   named "t"; -1 when there is none or no model. */
TESK_BINDING_API int gui_clock_variable(void);

/* The run's clock: the last variable, in index order, whose domain is named
   "t" and that the model computes (level above 0). An input's stored times
   are its data points, not the times a run reached, so inputs never count.
   -1 when there is none or no model. */
TESK_BINDING_API int gui_run_clock_variable(void);

/* --- lookups --- */

/* True (1) when a model is loaded and knows the full variable name
   (compared ignoring letter case). */
TESK_BINDING_API int gui_var_exists(const char *name);

/* Index of the variable with that full name; -1 for a null name, an
   unknown name or without a model. */
TESK_BINDING_API int gui_var_id(const char *name);

/* Element size of a storage type: 4 for "real", "integer" and "boolean",
   8 for "double"; any other code prints an error line and gives 0. */
TESK_BINDING_API int gui_get_sizeof(int type);

/* Index of the domain whose name equals `name` exactly (letter case
   counts); -1 for a null name, no such domain or no model. */
TESK_BINDING_API int gui_domain_index(const char *name);

/* Smallest and largest stored element of a variable in the current
   dataset, as doubles; both 0 without data or for a "void" variable. */
TESK_BINDING_API void gui_var_min_max(int var, double *min, double *max);

/* Value of element `index` of a buffer of storage type `type`, as a
   double (0 for an unknown type). */
TESK_BINDING_API double gui_element_value(const void *values, int type, long index);

#endif
