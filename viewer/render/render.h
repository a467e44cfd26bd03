/* The drawing frame of the widgets and the drawing functions every widget
 * renderer shares.
 *
 * Every widget of a view is drawn through one frame: its pixel box is found
 * from its stored box, the box style (or a texture) is painted, a closed
 * widget shows its picture, an open one gets the draw event in its type's
 * event procedure to draw the content (gui_frame_for tells it where), and
 * the label band goes on top. A widget type is added by registering its
 * event procedure with the view model (gui_set_type_handler); the frame
 * does not change. The functions below are that frame and its parts: box
 * styles, text fitting and placement, number formats and unit scaling,
 * nice ticks, axes with grid lines, tick labels and titles, risk-area
 * bands, the class legend, textures and clipping. The viewer's fixed
 * colours and the rainbow ramp (TESK_RAMP_FIRST, TESK_RAMP_SIZE) are mapped
 * by the view model (gui_map_fixed_colors).
 *
 * All drawing goes through the toolkit on its current drawing area, inside
 * a page (G_UI_bgn_page ... G_UI_end_page). Coordinates are drawing-area
 * pixels with the origin at the bottom-left and y growing upwards; colours
 * are colormap indices. Nothing here keeps a pointer to what it is given. */
#ifndef TESK_RENDER_H
#define TESK_RENDER_H

#include <stddef.h>
#include <stdio.h>

#include "viewmodel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ===================================================================== */
/* Allocation                                                             */
/* ===================================================================== */

/* Allocates size bytes. On failure prints "tesk_malloc: Can't allocate
 * memory.\n" and returns null; the caller abandons its operation. */
void *tesk_malloc(size_t size);
/* Resizes memory from tesk_malloc (null allocates). On failure prints the
 * same message, returns null and leaves the old block as it was. */
void *tesk_realloc(void *memory, size_t size);

/* ===================================================================== */
/* Box styles                                                             */
/* ===================================================================== */

/* Box style codes: 1 none, 2 up, 3 down, 4 flat, 5 border, 6 shadow,
 * 7 frame, 8 rounded, 9 rounded flat, 10 rounded shadow; 11 is the
 * diamond of radio buttons. */
enum {
  TESK_BOX_NONE = 1,
  TESK_BOX_UP = 2,
  TESK_BOX_DOWN = 3,
  TESK_BOX_FLAT = 4,
  TESK_BOX_BORDER = 5,
  TESK_BOX_SHADOW = 6,
  TESK_BOX_FRAME = 7,
  TESK_BOX_ROUNDED = 8,
  TESK_BOX_RFLAT = 9,
  TESK_BOX_RSHADOW = 10,
  TESK_BOX_DIAMOND = 11
};

/* The names of the box styles 2-10 as the attribute dialog lists them
 * (index = code - 2). */
extern const char *const gui_box_names[9];

/* Draws box style `type` over the rectangle (x, y, w, h) with face colour
 * `color` and bevel width `bw`. With a scale pair, x and w are multiplied
 * by scale[0] and y and h by scale[1] first. A code outside 1-11 prints
 * "gui_draw_box Error: Unknown box type for %d\n" and draws nothing. */
void gui_draw_box(int type, float x, float y, float w, float h, int color, float bw,
                  const float *scale);

/* Draws only the bevels, outline and shadow of box style `type` (no face),
 * used over a texture. colors holds the five colours that stand for 13,
 * 12, 11, 10 and black; null means those standard colours. */
void gui_draw_box_frame(int type, float x, float y, float w, float h, const int *colors,
                        float bw);

/* The inset of a box style: 3.0 for codes 2, 3, 6, 7 and 10, else 0.0. */
float gui_box_inset(int type);

/* The rounded rectangle of the rounded styles, as a closed outline (mode
 * 0), a filled polygon (1) or the clip region (2, intersected with the
 * viewport). Its radius is min(0.4 w, 0.4 h), at most 15 pixels. */
void gui_rounded_outline(int mode, float x, float y, float w, float h);

/* The 20 corner points of that outline into px, py (room for 20 each). */
void gui_rounded_points(float x, float y, float w, float h, float *px, float *py);

/* ===================================================================== */
/* Clipping                                                               */
/* ===================================================================== */

/* A saved clip rectangle (the toolkit viewport). */
typedef struct TESK_CLIP {
  float x0, y0, x1, y1;
} TESK_CLIP;

/* The current clip rectangle. */
TESK_CLIP gui_get_clip(void);
/* Restores a clip rectangle saved with gui_get_clip. */
void gui_set_clip(TESK_CLIP clip);
/* Narrows the clip to the pixels (x0, y0)-(x1, y1) (corners included)
 * inside the clip rectangle `outer`. An empty intersection clips
 * everything away. */
void gui_clip_inside(TESK_CLIP outer, float x0, float y0, float x1, float y1);

/* ===================================================================== */
/* Text                                                                   */
/* ===================================================================== */

/* Label sizes 1-6 ("Small" 8 pt ... "Huge" 24 pt) and styles 0-4
 * (Helvetica, Helvetica bold, Courier, Courier bold, Symbol). */
extern const char *const gui_label_size_names[6];
extern const char *const gui_label_style_names[5];

/* The toolkit font number of a label style and size: another size counts
 * as the smallest, another style as font 0. */
int gui_label_font(int style, int size);
/* Makes that font current and returns its number. */
int gui_select_label_font(int style, int size);

/* The number of lines of a text ("~" and line feeds separate lines); 0 for
 * null or an empty text. */
int gui_text_lines(const char *text);

/* The largest size from `largest` (-1 or out of range: 6) down to 1 at
 * which the longest line (in characters) of the text fits the width and
 * all its lines fit the height. 1 when none fits. Needs an open page. */
int gui_fit_font_size(const char *text, float width, float height, int style, int largest);

/* Text placements of gui_draw_text. */
enum {
  TESK_TEXT_ABOVE = 1, /* centred over x..x+w, resting on y+h */
  TESK_TEXT_BELOW = 2, /* centred under x..x+w, hanging from y */
  TESK_TEXT_LEFT = 3,  /* ending at x, centred on y+h/2 */
  TESK_TEXT_RIGHT = 4, /* starting at x+w, centred on y+h/2 */
  TESK_TEXT_CENTER = 5 /* centred in the rectangle */
};

/* Draws a text placed on the anchor rectangle (x, y, w, h) in the given
 * colour, label size and style, transparent. Each line ("~" or line feed)
 * is aligned by itself. Nothing for a null or empty text. */
void gui_draw_text(int placement, float x, float y, float w, float h, int color, int size,
                   int style, const char *text);

/* ===================================================================== */
/* Numbers                                                                */
/* ===================================================================== */

/* Number format codes: 1 decimal (fixed notation), 2 exponential. */
enum { TESK_FORMAT_DECIMAL = 1, TESK_FORMAT_EXPONENTIAL = 2 };

/* A printf format for a number: "%1.<decimals>e" for format 2, else
 * "%1.<decimals>f". Decimals are kept within 0-30. The result lives in one
 * shared buffer that the next call overwrites. */
const char *gui_number_format(int format, int decimals);

/* Formats value with gui_number_format(format, decimals) into buf (size
 * bytes). A value that shows as zero is written without a minus sign.
 * Returns buf. */
char *gui_format_number(char *buf, size_t size, double value, int format, int decimals);

/* The factor values are displayed with for a unit text: 1 / N when the
 * text has a "*" followed (after its last "*", blanks and "*") by a number
 * N, else N after the last "/", else 1. A zero or unreadable N counts as
 * none. So "kg*1000" shows 2500 as 2.5 and "%/100" shows 0.25 as 25. */
float gui_unit_factor(const char *unit);

/* The tick step for a span and a largest number of ticks n: the first of
 * 1, 2, 5 x 10^k (from 1e-16 up) with |span| / step < n. A span that is
 * not finite or an n below 1 counts as one tick over the span. */
double gui_nice_step(double span, int n);

/* The first tick at or above min (within a thousandth of a step) for a
 * step: min - fmod(min, step), or one step more. */
double gui_first_tick(double min, double step);

/* Tick k of the ticks from `first` every `step`, computed from the step's
 * decimal digits so that it is the decimal number nearest the true tick
 * (0.1 x 3 gives 0.3, not 0.30000000000000004); a tick that is zero up to
 * rounding is 0. */
double gui_tick_value(double first, double step, int k);

/* ===================================================================== */
/* Plot areas                                                             */
/* ===================================================================== */

/* Plot layouts: fractions (fx, fy, fw, fh) of a widget's pixel box. */
extern const float gui_layout_graph[4];
extern const float gui_layout_graph_wide[4];
extern const float gui_layout_map[4];

/* The plot rectangle (x + fx w, y + fy h, fw w, fh h) of a pixel box. */
void gui_plot_rect(const float box[4], const float layout[4], float plot[4]);
/* A fractional plot position (u, v) as pixels. */
void gui_plot_to_pixel(const float box[4], const float layout[4], float u, float v, float *px,
                       float *py);
/* A pixel as a fractional plot position, clamped to 0..1. */
void gui_pixel_to_plot(const float box[4], const float layout[4], float px, float py, float *u,
                       float *v);

/* ===================================================================== */
/* Axes                                                                   */
/* ===================================================================== */

/* One axis of gui_draw_axes. A categorical axis has max - min + 1 slots,
 * one per class, labelled from labels (entries may be null: no label). */
typedef struct TESK_AXIS {
  float min, max;
  int ticks;               /* largest number of ticks */
  int decimals, format;    /* number format of the tick labels */
  int categorical;         /* 1: slots of classes instead of numbers */
  const char *const *labels;
  int nlabels;
  const char *title;       /* axis title; on y also its unit text */
} TESK_AXIS;

/* How a widget draws its axes: the viewnode attributes they use. The two
 * fitted sizes are written back by gui_draw_axes_look. */
typedef struct TESK_AXES_LOOK {
  int axis_color, label_color, back_color;
  int label_size, label_style;
  float bw;
  int mesh;
  int risk;                /* 1 none, 2 along x, 3 along y, 4 none drawn */
  float risk_x, risk_y;
  int tick_size, title_size; /* out: the kept tick-label and title sizes */
} TESK_AXES_LOOK;

/* One tick of an axis: its pixel position along the axis, its value and,
 * on a numeric axis, its label (the value times the axis's unit factor,
 * formatted with the axis format and decimals). */
typedef struct TESK_TICK {
  float pos;
  double value;
  char label[48];
} TESK_TICK;

/* The ticks of an axis drawn from `edge` over `extent` pixels, at most max
 * of them, into ticks; returns their number. Numeric axes tick every nice
 * step from the first tick to the maximum (one tick, at the minimum, for
 * an empty range); categorical axes tick the slot boundaries. */
int gui_axis_ticks(const TESK_AXIS *axis, float edge, float extent, float factor,
                   TESK_TICK *ticks, int max);

/* Draws axes into the plot rectangle plot (px, py, pw, ph) of the widget
 * pixel box box: background or risk bands (unless mode 0), axis lines,
 * ticks and grid lines, then (unless mode 2) tick labels and titles. In
 * mode 1 labels use the label colour, otherwise the current colour. */
void gui_draw_axes_look(TESK_AXES_LOOK *look, const float box[4], const float plot[4],
                        const TESK_AXIS *x, const TESK_AXIS *y, int mode);

/* Paints the risk bands of kind 2 (along x, threshold tx) or 3 (along y,
 * threshold ty) over the plot rectangle; other kinds paint nothing. */
void gui_draw_risk_area(int kind, float tx, float ty, const float plot[4], const TESK_AXIS *x,
                        const TESK_AXIS *y);

/* ===================================================================== */
/* Textures and pictures                                                  */
/* ===================================================================== */

/* Loads a GIF texture into the viewer-wide texture cache: the index of the
 * entry with the same file name (its count raised), or a new entry. -1
 * when the file cannot be loaded or the name is null or empty. */
int gui_texture_load(const char *file);
/* Tiles texture `index` over (x, y, w, h), clipped to the rounded outline
 * for box styles 8-10 and to the rectangle otherwise. 1, or 0 for an index
 * that names no loaded texture. */
int gui_texture_draw(int index, int type, float x, float y, float w, float h);
/* The number of users of a cache entry (0 for a bad index). */
int gui_texture_users(int index);

/* ===================================================================== */
/* The widget frame                                                       */
/* ===================================================================== */

/* The widget being drawn through the frame: the instance, its node and
 * pane, the widget's pixel box and the content area left inside the bevel
 * and the label band. While the type's event procedure draws its content,
 * the clip is the inside of the bevel. */
typedef struct TESK_FRAME {
  TESK_INSTANCE *instance;
  TESK_VIEWNODE *node;
  TESK_SCREEN *pane;
  float box[4];     /* x, y, w, h of the widget in pixels */
  float content[4]; /* the content area (gui_label_layout of box) */
} TESK_FRAME;

/* Draws an instance through the frame on the current page: nothing below
 * a closed ancestor; the box style (or the texture with the box's frame
 * over it) in the front colour; a closed widget's picture, or for an open
 * widget other than a container its content, by sending the draw event
 * (TESK_EV_DRAW) to the node's event procedure; the label band; the
 * overlay. The clip is restored afterwards. Returns 1 when it drew. The
 * view model's pane drawing calls it for every instance (gui_render_init
 * installs it as the draw_instance hook). */
int gui_draw_instance(TESK_INSTANCE *instance);
/* The same in a given pixel box (x, y, w, h), for the zoom frames and for
 * drawing outside a pane's layout; pane may be null. */
int gui_draw_instance_box(TESK_INSTANCE *instance, TESK_SCREEN *pane, const float box[4]);

/* The frame that is drawing instance right now, or null. A type's event
 * procedure draws its content for TESK_EV_DRAW when this gives a frame,
 * and otherwise (the event was sent to it directly) calls
 * gui_draw_instance, which sends the event back with the frame set:
 *
 *     const TESK_FRAME *f = gui_frame_for(instance);
 *     if (!f) return gui_draw_instance(instance);
 *     ... draw in f->content ...
 */
const TESK_FRAME *gui_frame_for(const TESK_INSTANCE *instance);

/* The event procedure of widget types without one of their own (and of
 * containers): nothing of its own inside the frame; sent a draw event (1,
 * 2, 8, 9) from outside, it draws the instance through the frame. */
int gui_frame_event(TESK_INSTANCE *instance, int event, float x, float y);

/* Installs the frame at start-up: the default event procedure of the type
 * registry and the instance and pane drawing of the view model. Call once,
 * after the view model's hooks are installed. */
void gui_render_init(void);

/* Turns a widget's pixel box (x, y, w, h) into its content area: inside
 * the bevel (inset + 1 pixel) less the label band. */
void gui_label_layout(float *x, float *y, float *w, float *h, const TESK_VIEWNODE *node);

/* The text of an instance's label band into buf (size bytes): the label
 * as stored while closed; while open with blanks for "~", then " - " and
 * the one domain value shown (bar and pie charts, grids and maps) and, on
 * the view's root, " - " and the label of the pane's scenario. Returns buf. */
char *gui_label_text(TESK_INSTANCE *instance, TESK_SCREEN *pane, char *buf, size_t size);

/* Draws the label band of an instance whose pixel box is (x, y, w, h). */
void gui_draw_label(TESK_INSTANCE *instance, TESK_SCREEN *pane, float x, float y, float w,
                    float h);

/* Draws the axes of a node into plot inside its pixel box with the node's
 * colours, label font, border width, grid and risk settings; keeps the
 * fitted tick-label and title sizes in node->fitted_size[0] and [1]. */
void gui_draw_axes(TESK_VIEWNODE *node, const float box[4], const float plot[4],
                   const TESK_AXIS *x, const TESK_AXIS *y, int mode);

/* The class legend right of plot, in the strip up to the inner edge of
 * `box` (the area plot was laid out in): for each dimension of the node
 * except `leave_out` (-1: none) a heading and one row per selected class,
 * with a colour swatch where the dimension allows several classes. A
 * scenario dimension is listed only while its selection flag on the node
 * is set (scenarios shown as separate curves). Nothing while legends are
 * off. */
void gui_draw_legend(TESK_VIEWNODE *node, int leave_out, const float box[4],
                     const float plot[4]);

/* What the frame asks of the parts above it; an empty entry does the
 * default named. Installed by the shell (copied; null clears). */
typedef struct TESK_RENDER_HOOKS {
  /* The label of the scenario a pane shows (default: none). */
  const char *(*scenario_label)(int scenario);
  /* Draws the vector overlay of a widget over its pixel box (default:
     the vector file reader of the maps, gui_draw_overlay_box). */
  void (*draw_overlay)(TESK_INSTANCE *instance, const float box[4]);
  /* Shows a menu titled `title` with `count` items at the pointer and
     waits for the choice: the item's index, or -1 when none was chosen
     (default: a toolkit popup menu on the current drawing area). */
  int (*choose)(const char *title, const char *const *items, int count);
  /* Opens the table editor on a widget's variable (default: none; the
     widget popups then leave "Edit table..." out). */
  void (*edit_table)(TESK_VIEWNODE *node);
  /* Prints the whole view into a file, PNG, SVG or PDF by its extension,
     at the print resolution; 1 when written (default: none; the popups
     then leave "Export image..." out). */
  int (*export_image)(const char *path);
} TESK_RENDER_HOOKS;
void gui_set_render_hooks(const TESK_RENDER_HOOKS *hooks);
/* The installed hooks (never null). */
const TESK_RENDER_HOOKS *gui_render_hooks(void);

/* Legends on (1, the default) or off (0, the command-line option
 * "-noleg"). */
void gui_set_legends(int on);
/* 1 while legends are drawn (not turned off on the command line). */
int gui_legends_on(void);


/* ===================================================================== */
/* Charts and valuators                                                   */
/* ===================================================================== */

/* Registers the event procedures of bar charts, pie charts, buttons,
 * sliders, value sliders, text widgets and dials (gui_render_init calls
 * it).
 *
 * Their pointer events (5 press, 6 drag, 7 release, x and y in fractions
 * of the drawing area) come from the run-mode dispatch, which sends drag
 * and release to the instance that took the press. An input widget edits
 * through the node's edited copy: the press makes it, each drag step
 * writes the new value into the copy and the model's data and redraws the
 * widget, and the event that ends the edit writes the copy back, frees it
 * and returns 1, after which the dispatch reruns the model. A value set
 * this way never leaves the range template's limits, wherever the pointer
 * goes. */
void gui_register_charts(void);
/* The families one by one. */
void gui_register_sliders(void);
void gui_register_bar_charts(void);
void gui_register_pie_charts(void);
void gui_register_buttons(void);
void gui_register_dials(void);

/* Makes the dataset of the scenario a pane shows the model's current one
 * (nothing without a model or pane). */
void gui_select_pane_dataset(const TESK_SCREEN *pane);

/* The time a chart or valuator reads its data for: -1 (the widget's own
 * time) when it shows no domain window, else
 * the display time, so that a widget showing one value per class always
 * shows the values at the display time. */
double gui_widget_time(const TESK_VIEWNODE *node);

/* The storage type of the node's variable, -1 for none. */
int gui_node_var_type(const TESK_VIEWNODE *node);

/* Reads the node's data for gui_widget_time with the index vector
 * (null: the templates' own ranges) and gives the first value in *value.
 * 0 when there are no data (nothing in *value). */
int gui_widget_value(TESK_VIEWNODE *node, const int *indices, double *value);

/* The range limits of a node (0 and 1 without a range template). */
void gui_range_limits(const TESK_VIEWNODE *node, double *vmin, double *vmax);

/* A value's fraction on the node's range: (v - vmin) / (vmax - vmin)
 * limited to 0..1, and 0.5 for a range with vmin = vmax. */
double gui_value_fraction(const TESK_VIEWNODE *node, double v);

/* The text a widget shows for a value: the label of the range's qualifier
 * that holds it (a blank when none does) or the value with the range's
 * format and decimals. Returns buf. */
char *gui_value_text(const TESK_VIEWNODE *node, double v, char *buf, size_t size);

/* A value as the range's format and decimals print it, read back: what a
 * widget that sets values stores, so that the model holds exactly the
 * digits shown. */
double gui_displayed_value(const TESK_VIEWNODE *node, double v);

/* Starts an edit of the value a widget shows: when the variable may be
 * edited here, its data are read (in the pane's dataset) into the edited
 * copy. 1 when there is a copy to edit. */
int gui_start_edit(TESK_VIEWNODE *node, TESK_SCREEN *pane);
/* A drag step: stores value as the first value of the edited copy and in
 * the model's data, and redraws the instance; nothing when the copy holds
 * it already. 1 when the value changed. */
int gui_edit_value(TESK_INSTANCE *instance, double value);
/* Moves an open slider, value slider or dial by fraction of its range
 * (negative: down), at least by the last decimal it shows, within the
 * range, and writes the value back as a released drag does. 1 when the
 * value changed (the model then needs a run). */
int gui_step_value(TESK_INSTANCE *instance, double fraction);
/* Presses an open button's top row as a click on it does. 1 when a value
 * changed. */
int gui_toggle_button(TESK_INSTANCE *instance);
/* Ends an edit: with `changed` the edited copy is written into the model
 * (in the pane's dataset), freed and the widget redrawn in every pane,
 * and 1 returned (the model is to be rerun); otherwise the copy is just
 * freed and 0 returned. */
int gui_end_edit(TESK_INSTANCE *instance, int changed);
/* Frees a widget's edited copy without writing it. */
void gui_drop_edit(TESK_VIEWNODE *node);

/* The dimension a chart lays out along x (bars, sectors, button rows):
 * the first dimension selected for display, else the first dimension; -1
 * for a node without dimensions. */
int gui_display_dimension(const TESK_VIEWNODE *node);

/* The first value of the node's reference copy in *value; 0 without one. */
int gui_reference_value(const TESK_VIEWNODE *node, double *value);

/* 1 when the node's first domain is the time domain: its content changes
 * with the display time. */
int gui_node_time_dependent(const TESK_VIEWNODE *node);

/* The parts of a chart's or valuator's event procedure. draw paints the
 * content into the frame; press, drag and release handle the pointer (null:
 * the widget ignores that event). */
typedef struct GUI_WIDGET_PROCS {
  void (*draw)(const TESK_FRAME *f);
  int (*press)(TESK_INSTANCE *instance, float x, float y);
  int (*drag)(TESK_INSTANCE *instance, float x, float y);
  int (*release)(TESK_INSTANCE *instance);
} GUI_WIDGET_PROCS;

/* The event procedure shared by charts and valuators: a drawing event
 * (1, 2, 8, 9) calls procs->draw when a frame is drawing the instance, and
 * otherwise draws the instance through its frame (for a new display time
 * only a widget over the time domain); the pointer events go to procs; the
 * popup event shows gui_widget_popup. Returns the event's answer. */
int gui_widget_event(TESK_INSTANCE *instance, int event, float x, float y,
                     const GUI_WIDGET_PROCS *procs);

/* The pointer edit of a valuator (dial, slider): the instance being
 * dragged, and whether the drag changed its value. */
typedef struct GUI_VALUE_DRAG {
  TESK_INSTANCE *instance;
  int changed;
} GUI_VALUE_DRAG;
/* Starts dragging an open instance when no drag runs and its edit can
 * start. Returns 0: the press is not consumed. */
int gui_value_drag_press(GUI_VALUE_DRAG *drag, TESK_INSTANCE *instance);
/* Ends the drag of instance, writing its edit when the drag changed it;
 * returns 0 when instance was not being dragged. */
int gui_value_drag_release(GUI_VALUE_DRAG *drag, TESK_INSTANCE *instance);
/* The event procedure of a valuator dragged with the pointer: a press
 * starts the drag, a drag event of the dragged instance calls move, a
 * release ends it; every other event as gui_widget_event with draw. */
int gui_valuator_event(TESK_INSTANCE *instance, int event, float x, float y, GUI_VALUE_DRAG *drag,
                       void (*draw)(const TESK_FRAME *f),
                       int (*move)(TESK_INSTANCE *instance, float x, float y));

/* Shows a menu through the choose hook and returns the chosen index or
 * -1. */
int gui_choose_item(const char *title, const char *const *items, int count);

/* The popup of a chart or valuator (event 12): the items that apply to
 * the instance (Open or Close, Zoom in or Zoom out, and for every widget
 * but a button Load, Save, the reference and the table editor), and the
 * chosen item's effect. Returns 1 when an item was chosen. */
int gui_widget_popup(TESK_INSTANCE *instance, float x, float y);

/* Carries out a common widget popup item, named by its label: "Open",
 * "Close", "Zoom in", "Zoom out", "Reset", "Load...", "Save...", "Set
 * reference", "Unset reference", "Edit table...". 0 for another label. */
int gui_widget_command(TESK_INSTANCE *instance, const char *item);

/* Calls visit for every combination of the selected classes of the node's
 * dimensions, leaving out dimension `skip` (-1: none; its entry is -1):
 * the last dimension outermost and each dimension's classes from the
 * highest selected one down, so that the first classes come last. A
 * scenario dimension whose some flag is off gets -1 (the pane's own
 * dataset). k counts the combinations from 1. Returns their number; 0 for
 * a node without dimensions or with a dimension without a selected
 * class. */
typedef void (*TESK_COMBINATION_VISIT)(const int *indices, int k, void *context);
int gui_for_each_combination(const TESK_VIEWNODE *node, int skip, TESK_COMBINATION_VISIT visit,
                             void *context);

/* Writes a widget's edited copy into the model over the selected classes
 * (or, with an index vector, the single class of each dimension) and frees
 * the copy. Returns gui_write_vn_data's result; 0 without writing when a
 * dimension has no selected class. */
int gui_write_back(TESK_VIEWNODE *node, const int *indices);
/* The same without freeing the copy (the steps of a drag). */
int gui_write_edit(TESK_VIEWNODE *node, const int *indices);
/* ===================================================================== */
/* Maps and grids                                                         */
/* ===================================================================== */

/* Raster maps (type 26) and vector maps (29) paint one colour per element
 * of the map dimension, chosen from its value at the widget's time; a grid
 * (25) paints a matrix of coloured cells over two selected dimensions.
 * Styles (subtype): maps 1 rainbow blue to red, 2 red to blue, 3 the
 * range's qualifier colours, 4 blue, 5 green, 6 red; grids 1 rainbow, 2
 * qualifiers. The map data of a dimension template (t->map, a
 * TESK_RASTER_DATA of map_files.h) are read from its map file at the first
 * drawing and kept until the file changes; t->region is the window shown
 * and t->regions[i].name the window names. */

/* Registers the map and grid types (gui_render_init calls them). */
void gui_maps_init(void);
void gui_grids_init(void);

/* The map dimension: the first selected dimension of the node (the
 * scenario dimension not counted), or null. */
TESK_DIM_TEMPL *gui_map_dimension(const TESK_VIEWNODE *node);
/* The palette position of a value in a raster of the node's style: the
 * table position + 1, or for the qualifier style the qualifier's position
 * from 1 (0 below every qualifier: the back colour). */
int gui_map_colour_index(TESK_VIEWNODE *node, double v, double vmin, double vmax);
/* The colormap index of a value (1, black, below every qualifier), made
 * the drawing colour. */
int gui_map_value_colour(double v, TESK_VIEWNODE *node);
/* Reads the template's raster file into its map data; an error box for a
 * file that cannot be opened or read (the map data then stay empty and
 * the file is tried again at the next drawing). 1 when read. */
int gui_read_raster_map(TESK_DIM_TEMPL *t);
/* Draws a map: mode 0 everything, 1 a redraw, 2 a time step (no
 * legends). 1 when the map was drawn. */
int gui_draw_map(TESK_INSTANCE *instance, int mode);
/* Draws the raster of a raster map with read data over the map area. */
void gui_draw_raster(TESK_INSTANCE *instance, float x, float y, float w, float h);
/* Reads one vector record from f and, with draw set, acts on it with the
 * target rectangle (x, y, w, h): the record code, 0 for a skipped line
 * (and always with draw 0), -1 at the end of the data. */
int gui_read_vector_record(FILE *f, float x, float y, float w, float h, int draw);
/* Draws the qualifier legend of a widget (swatch and label of each of its
 * range's qualifiers, in columns) along the bottom of the content box. */
void gui_draw_qualifier_legend(TESK_VIEWNODE *node, const float box[4]);
/* Draws the vector map of a widget with read data over the map area. */
void gui_draw_vector_map(TESK_INSTANCE *instance, float x, float y, float w, float h);
/* Draws the widget's overlay file over its pixel box (the map area under
 * the label band for maps, over a raster placed as its cells are; the plot
 * area for other types); an unreadable file draws nothing. */
void gui_draw_overlay(TESK_INSTANCE *instance);
void gui_draw_overlay_box(TESK_INSTANCE *instance, const float box[4]);
/* Draws a grid: mode 1 everything, 2 a time step (cells only). */
int gui_draw_grid(TESK_INSTANCE *instance, int mode);
/* The rectangle (x, y, w, h) of a grid's cells in its content box: the
 * layout's, moved right and kept in shape as far as the numbers of the
 * colour scale need. Needs an open page. */
void gui_grid_cells(TESK_VIEWNODE *node, const float box[4], float plot[4]);
/* Draws a time step of a widget outside the frame: draw(instance, mode)
 * inside the bevel, then the label band. 0 for a hidden instance. */
int gui_draw_time_step(TESK_INSTANCE *instance, int (*draw)(TESK_INSTANCE *, int), int mode);

/* ===================================================================== */
/* Dependency arrows                                                      */
/* ===================================================================== */

/* A pane with arrow mode 1 shows an arrow from the widget of each variable
 * to the widget of every variable whose equation uses it, directly or
 * through variables no widget of the pane shows; mode 2 joins the father
 * containers instead (dashed where an end is no variable). A widget inside
 * a closed container lends its arrows to the outermost closed one. The
 * dependencies are read once a model into a table (gui_arrow_build, the
 * binding's rebuild_arrows hook); messages go to standard output. */
void gui_arrows_init(void);
void gui_arrow_init(int n);
void gui_arrow_build(void);
void gui_arrow_free(void);
/* Entries in the table (0 before a build). */
int gui_arrow_count(void);
/* Copies a variable's dependency list into its entry (once). */
void gui_arrow_add_dependency(int var, int count, const int *list);
void gui_arrow_mark(int var, int value);
void gui_arrow_clear_marks(void);
void gui_arrow_clear_visited(void);
/* The marked variables var depends on, through unmarked ones: a list of
 * *length indexes, owned here and valid until the next call. */
const int *gui_arrow_drw(int var, int *length);
/* Draws the arrows of a pane on the current page. */
void gui_draw_arrows(TESK_SCREEN *pane);
/* One arrow from instance a to instance b (style 1: straight). */
void gui_draw_arrow(TESK_INSTANCE *a, TESK_INSTANCE *b, int style);

/* ===================================================================== */
/* Editing with the mouse                                                 */
/* ===================================================================== */

/* The widget side of a use-mode pointer event (5 press, 6 drag, 7 release;
 * x, y fractions of the drawing area): the widget's handler, then, when it
 * left an edit copy (a graph edit), its write-back into the dataset of the
 * pane's scenario and a redraw of the widget. 1 when the model's data
 * changed, so that the caller reruns the model. Containers and grids take
 * no pointer events. */
int gui_widget_pointer(TESK_INSTANCE *instance, float x, float y, int event);
/* The mouse of a graph by its mode ("Edit free", "Edit line", "Edit
 * expo": the edit copy follows the pointer with XOR feedback, 1 at a
 * release that changed it; "Drag", "Scale X", "Scale Y": the domain and
 * range templates follow; "Show Value": the value box). */
int gui_graph_mouse(TESK_INSTANCE *instance, int event, float x, float y);

#ifdef __cplusplus
}
#endif

#include "graphs.h"

#endif
