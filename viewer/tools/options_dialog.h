/* The Viewer Options dialog "TESK: Viewer Options": the viewer's options
 * (freeze, interpolation, single gizmo, zoom frames, autosave interval,
 * update interval) edited while the viewer runs. Every change is applied
 * as a line of an options file would be, so its effects follow at once;
 * Options > Save writes them. */
#ifndef TESK_OPTIONS_DIALOG_H
#define TESK_OPTIONS_DIALOG_H

#include "panelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { TESK_OD_FREEZE, TESK_OD_INTERPOLATION, TESK_OD_SINGLE_GIZMO, TESK_OD_ZOOM, TESK_OD_AUTOSAVE,
       TESK_OD_UPDATE, TESK_OD_OK, TESK_OD_DIALOG, TESK_OD_COUNT };

/* Builds the dialog, hidden (once). */
void gui_create_options_dialog(void);
/* Writes the current option values into the controls. */
void gui_refresh_options_dialog(void);
/* Refreshes and opens the dialog without modality. */
void gui_show_options_dialog(void);
/* Enables (1) or disables (0) the "Freeze" toggle. */
void gui_enable_freeze_toggle(int enabled);
/* Control `which` (null before the dialog is built). */
G_UI_object gui_options_dialog_object(int which);
/* What the control does when the user uses it (a toggle clicked, Enter in
 * a field, Ok pressed). */
void gui_options_dialog_use(int which);

#ifdef __cplusplus
}
#endif

#endif
