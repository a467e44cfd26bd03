/* The Print dialog "TESK: Print": page geometry (cm), orientation and
 * destination of the printout, mirroring the toolkit's print settings, and
 * the viewer's print-at-once action it drives. Printing into a file writes
 * PDF, SVG or PNG by the file name's extension. */
#ifndef TESK_PRINT_DIALOG_H
#define TESK_PRINT_DIALOG_H

#include "panelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { TESK_PD_LMA, TESK_PD_WIDTH, TESK_PD_TMA, TESK_PD_HEIGHT, TESK_PD_PORTRAIT, TESK_PD_LANDSCAPE,
       TESK_PD_TOFILE, TESK_PD_PRINTER, TESK_PD_SAVE, TESK_PD_RESET, TESK_PD_CANCEL, TESK_PD_OK,
       TESK_PD_DIALOG, TESK_PD_COUNT };

/* Builds the dialog, hidden (once), and sets the viewer's start settings:
 * printer, portrait, file name "tesk_image.pdf". */
void gui_create_print_dialog(void);
/* Shows the settings in the controls and opens the dialog modally. */
void gui_show_print_dialog(void);
/* 1 while the dialog is open. */
int gui_print_dialog_is_open(void);
/* Control `which` (null before the dialog is built). */
G_UI_object gui_print_dialog_object(int which);
/* What the control does when the user uses it (a radio button clicked,
 * a push button pressed). */
void gui_print_dialog_use(int which);
/* Replaces the file selector of Ok with "To file" (tests; null restores
 * it): returns the chosen path or null for a cancel. */
void gui_set_print_file_chooser(const char *(*chooser)(const char *current));

#ifdef __cplusplus
}
#endif

#endif
