/* The tool dialogs: Model Manager, Scenario Manager, View Manager, time and
 * video control, Print dialog, Option dialog, Protect dialog, table editor
 * link and the equation window. Only the entry points the main window calls
 * exist yet. */
#ifndef TESK_TOOLS_H
#define TESK_TOOLS_H

#include "panelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TESK_INSTANCE TESK_INSTANCE;

/* Attaches a help topic ("Topic/anchor", a static string) to a
 * dialog control; F1 over the control hands it to the help procedure set
 * with gui_set_dialog_help_proc (nothing happens before one is set). */
void gui_set_control_help(G_UI_object object, const char *topic);
void gui_set_dialog_help_proc(G_UI_help_proc proc);

/* Reads a field as a finite number (blanks around it allowed). Anything
 * else shows "Error: not a number:" with the text and returns 0; the
 * caller then keeps the setting and shows its old value. */
int gui_read_number_field(G_UI_object field, double *out);
/* The same for a whole number within lo..hi ("Error: not a whole number:"
 * or "Error: the value must lie between lo and hi"). */
int gui_read_int_field(G_UI_object field, int lo, int hi, int *out);

/* Creates the tool dialogs, hidden, in their start-up order. */
void gui_create_tool_dialogs(void);
/* Finishes the dialogs that need the drawing area (its first INIT). */
void gui_init_tool_dialogs(void);
/* Refreshes the dialogs that show the current view or pane. */
void gui_refresh_tool_dialogs(void);
/* Busy cursor on the tool dialogs. */
void gui_set_tools_busy(int flag);
/* Enables or disables the model-dependent dialogs. */
void gui_enable_model_tools(int enabled);

/* Open one tool dialog each (the menu items and shortcuts call them): the
 * Model Manager, the Option dialog, the View Manager, the Scenario Manager,
 * the time and video control, the Print dialog, the Protect dialog and the
 * table editor of the selected widget. Until a dialog exists its entry
 * tells the user so. */
void gui_open_model_manager(void);
void gui_open_option_dialog(void);
void gui_open_view_manager(void);
void gui_open_scenario_manager(void);
void gui_open_time_control(void);
void gui_open_print_dialog(void);
void gui_open_protect_dialog(void);
void gui_open_table_editor(void);
/* Closes the table editor when it is open (one-gizmo option). */
void gui_close_table_editor(void);
/* The equation window of the widget instance (Ctrl+E). */
void gui_open_equation_window(TESK_INSTANCE *instance);
/* Pauses time playback when it is playing (entering design mode). */
void gui_pause_playback(void);
/* Shows a settings change in the Option dialog (key as in options files). */
void gui_option_dialog_show(const char *key, int value);
/* Refreshes the Model Manager and the time control after a time setting
 * changed. */
void gui_time_settings_changed(void);
/* Prints the drawing area at once with the toolkit's print settings (the
 * Print menu item); a refused page is explained to the user. Returns 1
 * when printed. */
int gui_print_now(void);
/* Prints the current view into a file, portrait, replacing an existing file
 * (-print). Returns 1 when the page was printed, else 0. */
int gui_print_view_to_file(const char *file);

#ifdef __cplusplus
}
#endif

#endif
