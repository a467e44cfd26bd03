/* The View Manager "TESK: View Manager": the loaded views, shown, unloaded,
 * loaded from and saved to view files, renamed, and their synchronised
 * zoom. It works on the managed view (at opening, the current pane's) and
 * the current pane. */
#ifndef TESK_VIEW_MANAGER_H
#define TESK_VIEW_MANAGER_H

#include "panelkit.h"
#include "viewmodel.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { TESK_VM_SELECT, TESK_VM_UNLOAD, TESK_VM_LOAD, TESK_VM_SAVE, TESK_VM_DISMISS, TESK_VM_LIST,
       TESK_VM_NAME, TESK_VM_SYNC, TESK_VM_DIALOG, TESK_VM_COUNT };

/* Builds the dialog, hidden (once), and installs the view model's refresh
 * hook. */
void gui_create_view_manager(void);
/* Opens it without modality on the current pane's view; nothing without a
 * current pane. */
void gui_show_view_manager(void);
/* Lists the views again, the current pane's view managed (when open). */
void gui_refresh_view_manager(void);
/* 1 while the dialog is open. */
int gui_view_manager_is_open(void);
/* The managed view (null when none). */
TESK_VIEW *gui_managed_view(void);
/* Control `which` (null before the dialog is built). */
G_UI_object gui_view_manager_object(int which);
/* What the control does when the user uses it (a row clicked, Enter in
 * the name field, the toggle clicked, a button pressed). */
void gui_view_manager_use(int which);
/* Replaces the view file procedures of Load... and Save... (which let the
 * user choose the file: gui_load_view and gui_save_view); null restores
 * them. For scripts and tests. */
void gui_set_view_file_procs(int (*load)(TESK_SCREEN *pane), int (*save)(TESK_VIEW *view));

#ifdef __cplusplus
}
#endif

#endif
