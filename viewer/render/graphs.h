/* Graphs and the default view of a model, drawn through the widget frame
 * (render.h): the curve drawing every graph uses (by pixel column, broken
 * at gaps, in one colour or in dashes of several), the scenario dimension
 * brought up to the scenario table, the graph's event procedure with its
 * private record and popup, and the generated default view. */
#ifndef TESK_GRAPHS_H
#define TESK_GRAPHS_H

#include "viewmodel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ===================================================================== */
/* Graphs                                                                 */
/* ===================================================================== */

/* Graph styles (the subtype of a graph). */
enum {
  TESK_GRAPH_LINE = 1,
  TESK_GRAPH_DOTTED_LINE = 2,
  TESK_GRAPH_DOTS = 3,
  TESK_GRAPH_FILLED = 4
};

/* Mouse modes of a graph. */
enum {
  TESK_GRAPH_EDIT_FREE = 1,
  TESK_GRAPH_EDIT_LINE = 2,
  TESK_GRAPH_EDIT_EXPO = 3,
  TESK_GRAPH_DRAG = 4,
  TESK_GRAPH_SCALE_X = 5,
  TESK_GRAPH_SCALE_Y = 6,
  TESK_GRAPH_SHOW_VALUE = 8
};

/* The private record of a graph (node->private_data). */
typedef struct TESK_GRAPH_DATA {
  float area[4]; /* fractions of an inner area, kept for the view file */
  int mode;      /* TESK_GRAPH_... mouse mode */
  int wide;      /* 1: the mouse hit test uses the wide plot layout */
} TESK_GRAPH_DATA;

/* One curve to draw: n points at domain values domain[i] with value i at
 * values[offset + i * stride] of storage type `type` (0 real, 1 integer,
 * 2 boolean, 4 double, 5 byte), shown over the domain window dmin..dmax
 * and the value window vmin..vmax. */
typedef struct TESK_SERIES {
  int n;
  const double *domain;
  const void *values;
  int type;
  long offset, stride;
  double dmin, dmax, vmin, vmax;
} TESK_SERIES;

/* The pixels of a series' points in the plot rectangle into xs and ys (n
 * each); a non-finite value gives a NaN y. Returns n, or 0 for an empty
 * series, an unknown type or a window with min >= max. */
int gui_series_pixels(const TESK_SERIES *s, const float plot[4], float *xs, float *ys);
/* Reduces pixel points to at most four per pixel column (first, lowest,
 * highest, last of each run of points in one column), drawing the same
 * pixels with the round pen of width 2 as the full list. A NaN y (a gap)
 * stays one NaN point. ox and oy need room for n points. Returns the
 * number written. */
int gui_decimate_pixels(const float *xs, const float *ys, int n, float *ox, float *oy);
/* Draws pixel points as polylines in the current colour and width, broken
 * at every NaN y; a lone point shows as a dot. Long runs go out in pieces
 * of TESK_CURVE_PIECE points that share their end points (the same pixels
 * with the round pen, stroked much faster). */
#define TESK_CURVE_PIECE 8
void gui_draw_pixel_line(const float *xs, const float *ys, int n);
/* Draws the segments as dashes 5 pixels long cycling through colors,
 * restarting at every segment. */
void gui_draw_pixel_dashes(const float *xs, const float *ys, int n, const int *colors,
                           int ncolors);
/* A filled dot of radius 3 on every point (one per pixel run). */
void gui_draw_pixel_dots(const float *xs, const float *ys, int n);
/* Draws a series in style 1-3 with line width 2: in colors[0], or in
 * dashes of all ncolors colours; decimate 1 draws it by pixel column. */
void gui_draw_series(const TESK_SERIES *s, const float plot[4], int style, const int *colors,
                     int ncolors, int decimate);

/* Brings a scenario dimension template up to the scenario table: one
 * element per loaded scenario with its label and colour. A template that
 * allows one element selects the scenario of pane_dataset; one that allows
 * several keeps its selection and selects scenarios new to it. */
void gui_sync_scenario_dim(TESK_DIM_TEMPL *t, int pane_dataset);
/* 1 when the node's last dimension is a scenario dimension shown as one
 * curve (or bar) per selected scenario: its several-elements flag is set. */
int gui_scenario_expanded(const TESK_VIEWNODE *node);

/* The event procedure of graphs (type 11), with its private record; the
 * frame registers it (gui_render_init). */
int gui_graph_event(TESK_INSTANCE *instance, int event, float x, float y);
void gui_register_graphs(void);

/* The graph popup for a right click at (x, y) (fractions of the drawing
 * area): inside the plot of an open graph the mode, reference and table
 * items, elsewhere the common widget items. */
int gui_graph_popup(TESK_INSTANCE *instance, float x, float y);
/* Which of the popup's 20 items (the seven modes "Show Value" ... "Edit
 * expo", "Set reference", "Unset reference", "Edit table...", then "Open",
 * "Close", "Zoom in", "Zoom out", "Load...", "Save...", "Reset", "Copy
 * data", "Export data...", "Export image...") it shows: 0 hidden, 1
 * shown, 2 shown disabled. Returns 1 for the plot menu. */
int gui_graph_popup_items(TESK_INSTANCE *instance, float x, float y, int shown[20]);

/* The curves of a graph instance as a table: a header row ("t", then one
 * name per curve: the variable, and the element of each dimension with
 * more than one), then one row per stored time, the values written
 * exactly ("%.17g" shortest). Columns are separated by `sep` (',' quotes
 * names that need it, as CSV does; '\t' for spreadsheets). A malloc'd
 * string the caller frees, or null when the graph has no data. */
char *gui_graph_data_text(TESK_INSTANCE *instance, int sep);
/* Writes gui_graph_data_text(instance, ',') into `path` through a
 * temporary file renamed into place. 1 when written. */
int gui_graph_export_csv(TESK_INSTANCE *instance, const char *path);

/* The plot rectangle of a graph instance in pixels (its pane's layout);
 * 0 when it has none. */
int gui_graph_plot(TESK_INSTANCE *instance, float plot[4]);

/* The current play time the graphs mark (the time control's, 0 without
 * one). */
double gui_play_time(void);

/* ===================================================================== */
/* The default view                                                       */
/* ===================================================================== */

/* The default widget of model variable var in the creation view at box
 * (x, y, w, h): its class, type, templates and input flag as the variable
 * asks for (a container for a void variable, a button for a boolean, a
 * value slider for a scalar, a bar chart for an array, a grid for a table,
 * a graph for a series). scenario_dim (may be null) becomes the extra
 * last dimension of graphs and bar and pie charts. Null when it cannot be
 * placed. */
TESK_VIEWNODE *gui_default_widget(int var, float x, float y, float w, float h,
                                  TESK_DIM_TEMPL *scenario_dim);
/* Builds a view "Default" (with "_" appended until the name is free) whose
 * root container is named after the model and holds the model's modules
 * and variables laid out in boxes. Null without a model. The view is
 * linked into the list but shown in no pane. */
TESK_VIEW *gui_make_default_view(void);
/* Builds the default view and shows it in pane with every widget open.
 * Returns the view, or null. */
TESK_VIEW *gui_show_default_view(TESK_SCREEN *pane);
/* The text the graph's value box showed last (Show Value, edits). */
const char *gui_last_value_box(void);

/* The readout under the pointer: over an open graph of a loaded model,
 * shows the time under the pointer and the value there of the curve
 * nearest the pointer, in a label beside it, drawn on the window only (the
 * off-screen picture is left as it is). 1 when shown; elsewhere it removes
 * the label and returns 0. Needs double buffering. */
int gui_graph_hover(TESK_INSTANCE *instance, float x, float y);
/* Removes the readout's label (the pointer left, a press, design mode). */
void gui_graph_hover_end(void);
/* What the readout shows now, "" when nothing. */
const char *gui_graph_readout(void);

#ifdef __cplusplus
}
#endif

#endif
