/* The designer: the pointer dispatch of the main window's drawing area,
 * design mode (selecting, adding, moving, resizing, deleting widgets and
 * copying attributes between them) and the attribute gizmos.
 *
 * The main window hands every pointer event of its drawing area to
 * gui_pointer_event. In use mode presses, drags and releases go to the
 * widget under the pointer through its viewnode's event procedure (the
 * run-mode dispatch, gui_run_event), and a right click asks the widget for
 * its popup menu; in design mode the same events select, add, move and
 * resize widgets. Split-border presses and drags go to the pane tree.
 *
 * Feedback while dragging is one XOR rectangle drawn on a page that does
 * not clear the area: drawing it again removes it, so a drag step costs
 * two rectangles whatever the view holds. The view is redrawn once, at
 * the release.
 *
 * Positions inside a view are fractions of its root box (the viewnode box
 * space); pointer positions are pixels of the drawing area, origin
 * bottom-left. Operations return 1 on success and 0 when refused; a
 * refused operation changes nothing.
 */
#ifndef TESK_DESIGNER_H
#define TESK_DESIGNER_H

#include "panelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TESK_SCREEN TESK_SCREEN;
typedef struct TESK_INSTANCE TESK_INSTANCE;
typedef struct TESK_VIEWNODE TESK_VIEWNODE;

/* The attribute gizmos, numbered as the Edit menu hands them out. */
enum { TESK_GIZMO_DOMAIN = 1, TESK_GIZMO_DIMENSION = 2, TESK_GIZMO_LAYOUT = 3,
       TESK_GIZMO_RANGE = 4, TESK_GIZMO_WIDGET = 5, TESK_GIZMO_VARIABLE = 6,
       TESK_GIZMO_COPY = 7 };

/* Designer sub-modes: what a left-button drag does in design mode. */
enum { TESK_SUB_ADDING = 1, TESK_SUB_EDITING = 2, TESK_SUB_COPYING = 3, TESK_SUB_LOCKED = 4 };

/* Tools of sub-mode 1: the kind of item the next rectangle creates. */
enum { TESK_TOOL_CONTAINER = 1, TESK_TOOL_VARIABLE = 2, TESK_TOOL_SELECTOR = 3 };

/* The drag in progress. */
enum { TESK_DRAG_NONE = 0, TESK_DRAG_RESIZE = 1, TESK_DRAG_MOVE = 2, TESK_DRAG_ADD = 3 };

/* ---- the gizmos and dialogs ---- */

/* Creates the gizmos, the widget-adding and copy-attributes dialogs and the
 * colormap browser, hidden. */
void gui_create_gizmos(void);
/* Opens or closes one gizmo (TESK_GIZMO_...). */
void gui_open_gizmo(int which);
void gui_close_gizmo(int which);
/* Refreshes the open gizmos after the mode or the selection changed. */
void gui_refresh_gizmos(void);
/* Releases the lists two of the gizmos hold (at exit). */
void gui_release_gizmo_lists(void);
/* Opens the "Adding Widgets" dialog. */
void gui_open_widget_adder(void);
/* Opens the copy dialog, whose toggles choose what Paste copies. */
void gui_open_copy_dialog(void);
/* 1 while the gizmo is open. */
int gui_gizmo_open(int which);
/* A gizmo's control by name ("label", "min", "boxtype", ...; the names
 * are in gizmos.cpp; "dialog" its window), built on first use; null when
 * there is none. */
G_UI_object gui_gizmo_control(int which, const char *name);

/* ---- the colormap browser ---- */

/* Opens the browser on the page of colour current and waits, running the
 * event loop, until "Ok" (the chosen colour) or the close box (current).
 * Returns the colour index; -1 while another pick waits. The two further
 * arguments are the caller's and unused. */
int gui_pick_color(int current, int a, int b);
/* Opens the browser without waiting (the tests' and the pick's first
 * half), closes it. */
void gui_open_colormap_browser(int current);
void gui_close_colormap_browser(void);
/* The page shown (0, 64, 128, 192) and the selected colour. */
int gui_colormap_page(void);
int gui_colormap_selected(void);
/* A browser control: "<<", ">>", "Edit...", "Load", "Save", "Ok", "area",
 * "dialog" (its window),
 * the sliders "Red", "Green", "Blue" and their inputs "Red input", ... */
G_UI_object gui_colormap_control(const char *name);

/* Replaces the pane's view by a default view of the model. */
void gui_default_view(TESK_SCREEN *pane);

/* ---- the Edit menu ---- */

/* Copy remembers the selected widget as the source of attributes; Paste
 * copies the chosen attributes from it onto the selected widget; Delete
 * removes the selected widget (design mode only; asks what to do with
 * the children of a container). */
void gui_designer_copy(void);
void gui_designer_paste(void);
void gui_designer_delete(void);

/* ---- the pointer ---- */

/* The pointer dispatcher of the drawing area: button 0..3 (0: the button
 * the toolkit reports) and event code (5 press, 6 drag, 7 release, 12
 * popup request, 0 nothing), at the pointer position the toolkit reports
 * for the main window's drawing area. */
void gui_pointer_event(int button, int code);
/* The same at a given pixel position with the given modifiers (bit 0
 * Shift, as the toolkit reports them); the toolkit-free entry of tests and
 * benchmarks. */
void gui_pointer_event_at(int button, int code, float px, float py, int modifiers);

/* The pointer moving with no button held, at a pixel position: in use
 * mode, over a graph, the readout of the time and the nearest curve's
 * value beside the pointer; elsewhere, and when px < 0 (the pointer left
 * the drawing area), the readout goes. */
void gui_hover_event(float px, float py);

/* A key on the drawing area without Control (key as the toolkit reports
 * it, modifiers bit 0 Shift), in use mode: the arrow keys move the
 * selected (last pressed) slider or dial by one step of its range, with
 * Shift by a tenth of it, and rerun the model as a released drag does;
 * Space presses and releases the selected button. 1 when it acted. */
int gui_widget_key(int key, int modifiers);

/* The run-mode dispatch of one pointer event for an instance: the widget's
 * event procedure (not for containers and grids, and in design mode only
 * in the editing sub-mode); when it reports a change, the write-back of
 * an edit copy it left into the pane's dataset; the macro of a widget
 * released in use mode; after a change, the rerun of the model in the
 * dataset of the pane's scenario (unless frozen). x, y are fractions of
 * the drawing area. Returns 1 when the model was rerun. */
int gui_run_event(TESK_INSTANCE *instance, int event, float x, float y);
/* The procedure that runs a widget's macro text when the widget is
 * released in use mode: the hypertext interpreter, which the shell
 * installs. Null (the start) runs no macros. Returns the one before. */
typedef void (*TESK_MACRO_PROC)(const char *macro);
TESK_MACRO_PROC gui_set_widget_macro_proc(TESK_MACRO_PROC proc);

/* 1 when Shift counts as held for modifiers (bit 0 Shift): inverted when
 * TESK_QUICKSHIFT is set to anything. */
int gui_quick_shift(int modifiers);

/* ---- design mode, for the menus, the gizmos and tests ---- */

/* The drag in progress (TESK_DRAG_...). */
int gui_designer_drag(void);
/* The instance drawn with the red frame, or null. */
TESK_INSTANCE *gui_highlighted_instance(void);
/* The source of Copy, or null. */
TESK_VIEWNODE *gui_copy_source(void);
/* The attributes Paste copies: option 0..27 on (1) or off (0). All are off
 * at start. Returns 0 for an option outside 0..27. */
int gui_set_paste_option(int option, int on);
int gui_paste_option(int option);
/* Copies the chosen attributes from source onto target (target's parent
 * redrawn). Geometry options are left out when target contains source.
 * Returns 0 when either is missing or they are the same widget. */
int gui_paste_attributes(TESK_VIEWNODE *source, TESK_VIEWNODE *target);
/* Deletes instance's widget. children: 1 deletes them with it, 0 moves
 * them to the widget's parent first. Refused for a pane's root. */
int gui_delete_widget(TESK_INSTANCE *instance, int children);
/* Resizes node to the box (x, y, w, h), scaling its descendants with it,
 * when the placement rule accepts the box. */
int gui_resize_widget(TESK_VIEWNODE *node, float x, float y, float w, float h);
/* The model item the next variable widget shows (the "Adding Widgets"
 * dialog's choice), or null. */
void gui_set_adding_item(const char *name);
const char *gui_adding_item(void);
/* After a variable widget was placed: the dialog moves on to the next
 * item of its list. */
void gui_adding_advance(void);
/* The default widget of model variable var in the creation view at the
 * box: container, button, grid, value slider, bar chart or graph by the
 * variable's storage type, dimensions and domains. */
TESK_VIEWNODE *gui_create_default_widget(int var, float x, float y, float w, float h);

#ifdef __cplusplus
}
#endif

#endif
