/*
 * item_data.h - a widget's model data: reading it at the display time,
 * editing and writing it back, resetting inputs, and data files.
 *
 * The widget records belong to the view model; the binding reaches them
 * through the node access of binding_hooks.h and keeps its results in the
 * record's TESK_ITEM_DATA.
 */
#ifndef TESK_ITEM_DATA_H
#define TESK_ITEM_DATA_H

#include "binding_export.h"
#include "binding_hooks.h"
#include "tesk_model.h"

/* Buffers of a widget's data fields (gui_set_data_value, gui_copy_vn_data). */
#define GUI_TARGET_READ 0   /* the read result */
#define GUI_TARGET_EDIT 1   /* the edit buffer */
#define GUI_TARGET_SECOND 2 /* the second buffer */

/* Widget type and subtype codes the binding looks at. */
#define GUI_TYPE_CONTAINER 2
#define GUI_TYPE_RASTER_MAP 26
#define GUI_TYPE_VECTOR_MAP 29
#define GUI_SUBTYPE_MAP_QUALIFIER 3

/* The time at which the widget shows data for time t: t itself when
   interpolation is on (except maps of subtype 3); otherwise the latest
   stored time of its variable not after t (the first one when t lies
   before it), or t when nothing is stored. */
TESK_BINDING_API double gui_nearest_time(const struct TESK_VIEWNODE *node, double t);

/* The selection of a widget's variable from its dimension templates, one
   pair per template except the scenario dimension, in the variable's own
   index values; `scenario_indices` (one per template, or null) fixes
   templates to one index (-1: the template's own range). Writes at most
   `max` pairs to `sel`; returns the pair count, 0 for no templates (all
   elements) and -1 for an invalid template or too many pairs. */
TESK_BINDING_API int gui_vn_selection(const struct TESK_VIEWNODE *node, const int *scenario_indices,
                                      MS_selection *sel, int max);

/* Reads the widget's data into its read result: for time t when
   t >= -0.5, else for the widget's own time or window. With scenario
   indices, an index for the scenario dimension first selects that
   scenario's dataset. Returns the model's answer (0: no data; the read
   result then has no values). A container has no data (0). */
TESK_BINDING_API int gui_read_vn_data(struct TESK_VIEWNODE *node, const int *scenario_indices, double t);

/* Copies the read values into the edit buffer (GUI_TARGET_EDIT, with the
   read times into edit_times) or the second buffer (GUI_TARGET_SECOND),
   replacing what it held. Returns 1, or 0 without a read result. The
   buffers belong to the widget record (gui_free_item_data). */
TESK_BINDING_API int gui_copy_vn_data(struct TESK_VIEWNODE *node, int target);

/* Stores `value` as element `index` of a buffer of the widget, converted
   to storage type `type` ("integer" and "boolean" truncated toward zero).
   Unknown targets, missing buffers, indices outside the buffer and other
   types print an error line and store nothing. */
TESK_BINDING_API void gui_set_data_value(struct TESK_VIEWNODE *node, int type, int target, long index,
                                         double value);

/* Writes the edit buffer back into variable `var`: the whole series when
   the replace flag is set (then cleared), else the `ntime` edited points
   at `times` over `sel`, leaving out edited end points that lie off the
   integration step grid. Returns 1 when the model took the data. */
TESK_BINDING_API int gui_write_vn_data(struct TESK_VIEWNODE *node, int var, int ntime,
                                       const MS_selection *sel, const double *times);

/* Resets the inputs under a widget (itself when it has no children, else
   every child); with the model frozen the widget is marked dirty. Returns
   1 when a rerun is needed. */
TESK_BINDING_API int gui_reset_vn_data(struct TESK_VIEWNODE *node);

/* The Reset command: gui_reset_vn_data, redraw, and when needed a rerun
   with the tool dialogs disabled and a redraw when drawing is enabled. */
TESK_BINDING_API void gui_reset_command(struct TESK_VIEWNODE *node);

/* Asks for a data file and reads the variables of the widget and its
   descendants from it. Returns 1 (also when cancelled), 0 with the error
   form "Failed to load variable %s" when nothing was read. */
TESK_BINDING_API int gui_load_vn_data(struct TESK_VIEWNODE *node);

/* Asks for a data file and saves the variables of the widget and its
   descendants into it (the model writes it through a temporary file).
   Returns 1 (also when cancelled), 0 with "Failed to save variable %s". */
TESK_BINDING_API int gui_save_vn_data(struct TESK_VIEWNODE *node);

#endif
