/* The designer: editing views in design mode, the attribute gizmos and the
 * mouse dispatch of the main window's drawing area. Only the entry points
 * the main window calls exist yet. */
#ifndef TESK_DESIGNER_H
#define TESK_DESIGNER_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TESK_SCREEN TESK_SCREEN;

/* The attribute gizmos, numbered as the Edit menu hands them out. */
enum { TESK_GIZMO_DOMAIN = 1, TESK_GIZMO_DIMENSION = 2, TESK_GIZMO_LAYOUT = 3,
       TESK_GIZMO_RANGE = 4, TESK_GIZMO_WIDGET = 5 };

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
/* Copy, paste and delete of the selected widget. */
void gui_designer_copy(void);
void gui_designer_paste(void);
void gui_designer_delete(void);
/* Replaces the pane's view by a default view of the model. */
void gui_default_view(TESK_SCREEN *pane);
/* The pointer dispatcher of the drawing area: button 0..3 and event code
 * (5 press, 6 drag, 7 release, 12 popup request, 0 nothing). */
void gui_pointer_event(int button, int code);

#ifdef __cplusplus
}
#endif

#endif
