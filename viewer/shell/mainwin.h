/* The main window: menu bar, menu item table and masks, modes, callbacks,
 * keyboard shortcuts, popup menus, help, exit confirmation and title. */
#ifndef TESK_SHELL_MAINWIN_H
#define TESK_SHELL_MAINWIN_H

#include "shell_api.h"
#include "viewer_state.h"

#ifdef __cplusplus
extern "C" {
#endif


/* Row i of the menu item table (0..39), or null. Owned by the shell. */
SHELL_API TESK_MENU_ITEM *gui_menu_item(int index);

/* Creates the display record with its window record and the root pane
 * showing the first view. Ends the program (status -1) when the viewer
 * state does not exist yet. Owned by the shell. */
SHELL_API TESK_DISPLAY *gui_add_panel(const char *name, int kind, float width, float height);

/* ---- saving the interface -------------------------------------------- */

/* Remembers the views as saved (a null path keeps the interface file). */
SHELL_API void gui_mark_interface_saved(const char *path);
/* The interface file read at start-up or saved last, "" when none. */
SHELL_API const char *gui_interface_path(void);
/* 1 when the views or the layout changed since they were read or saved. */
SHELL_API int gui_interface_changed(void);
/* Saves the interface at path (".idf" added when missing), asking before
 * it replaces another file; remembers it. Returns 0/1. */
SHELL_API int gui_save_interface_to(const char *path);
/* File > Save Interface As...: the file selector, then as above. */
SHELL_API int gui_save_interface_as(void);
/* File > Save Interface: into the remembered file, else as Save As. */
SHELL_API int gui_save_current_interface(void);
/* The menu items beside the table: 0 Save Interface, 1 Save Interface
 * As..., 2 Help > Model page; null for another number. */
SHELL_API G_UI_object gui_extra_menu_item(int which);

/* Labels the empty start view: what to do while no model is loaded, the
 * release name once one is. */
SHELL_API void gui_label_start_view(void);

/* Builds the main window, its drawing area, the menu bar, the popups and
 * the hidden dialogs, and enters use mode. */
SHELL_API void gui_build_main_window(TESK_DISPLAY *display);

/* Remembers the model's base name (path cut at its last ".") and sets the
 * title "TESK Viewer: <name>" or "TESK Viewer: No model loaded" (null). */
SHELL_API void gui_set_model_title(const char *model_path);

/* Switches between use (1) and design (2) mode: pauses playback when
 * entering design mode, checks the Mode toggles, starts or stops the
 * autosave timer, applies the current view's menus, refreshes the gizmos. */
SHELL_API void gui_set_mode(int mode);

/* Stores the item's enabled flag and enables or disables its object;
 * Protect (30) is left alone. */
SHELL_API void gui_set_menu_item(int index, int enabled);
/* The stored enabled flag of item index (0 for a bad index). */
SHELL_API int gui_menu_item_enabled(int index);
/* Disables the six titles, then enables item i exactly when mask[i] is
 * 'o'; positions past the mask's end keep their state. */
SHELL_API void gui_apply_menu_mask(const char *mask);
/* In design mode the design mask, else the view's own mask, through
 * gui_set_menu_item; nothing for a null view or mask. */
SHELL_API void gui_apply_view_menus(TESK_VIEW *view);
/* Enables or disables the items that need a model. */
SHELL_API void gui_enable_model_menus(int enabled);

/* Runs menu item index as if the user chose it. Returns 0 when the index
 * is bad, the row is a pulldown, or the item is disabled, else 1. */
SHELL_API int gui_menu_command(int index);

/* Runs the keyboard shortcut Ctrl+<key> (key 1..26 for A..Z) for the
 * instance under the pointer, shift held or not. Returns 1 when the key
 * did something. */
SHELL_API int gui_run_shortcut(int key, int shift, TESK_INSTANCE *instance);

/* The exit confirmation; returns 1 when the user confirmed (the viewer
 * then ends). */
SHELL_API int gui_ask_exit(void);

/* Redraws the whole pane tree on the main window's drawing area. Returns 0
 * when the page could not be begun (a refused print page), else 1. */
SHELL_API int gui_redraw_all(void);

/* Busy cursor on or off on the main window and the dialogs. */
SHELL_API void gui_set_busy(int busy);
/* Shows the main window at once, drawn with its menu bar and the busy
 * cursor on, before start-up goes on with a long load and run. */
SHELL_API void gui_show_window_busy(void);
/* Gives the whole main window (menu bar included) the size width x height;
 * the drawing area takes what the menu bar leaves. */
SHELL_API void gui_set_window_size(int width, int height);
/* Start-up is done: the next drawing of the main window is the first one
 * TESK_STARTUP_PROBE reports. */
SHELL_API void gui_startup_finished(void);

/* Autosave timer of design mode: start (with the period of the options),
 * stop, and change the period in minutes (0 stops it). */
SHELL_API void gui_start_autosave(void);
SHELL_API void gui_stop_autosave(void);
SHELL_API void gui_set_autosave_period(int minutes);
/* The autosave timer (null before the main window exists). */
SHELL_API G_UI_timer gui_autosave_timer(void);

/* ---- popup menus ------------------------------------------------------- */

enum { TESK_POPUP_PANEL, TESK_POPUP_GRID, TESK_POPUP_MAP, TESK_POPUP_PIE, TESK_POPUP_CONTAINER,
       TESK_POPUP_BUTTON, TESK_POPUP_GRAPH, TESK_POPUP_GRAPH2, TESK_POPUP_DIAL, TESK_POPUP_BAR,
       TESK_POPUP_SLIDER, TESK_POPUP_CHOICE, TESK_POPUP_COUNT };

/* The popup menu of a widget kind (TESK_POPUP_...), or null before start-up.
 * Items carry their position counted from 1 (separators not counted) as
 * client data. */
SHELL_API G_UI_object gui_popup(int which);
/* Item k (1-based, separators not counted) of a popup, or null. */
SHELL_API G_UI_object gui_popup_item(int which, int k);
/* Sets item k (0..19) of the Choice popup to label and callback and shows it. */
SHELL_API void gui_set_common_menu_label(int k, const char *label, G_UI_callback_proc proc,
                                         void *data);
/* Hides the twenty Choice items again. */
SHELL_API void gui_hide_common_menu(void);
/* Prepares the Panel popup for pane: shows exactly the items that apply. */
SHELL_API void gui_prepare_panel_popup(TESK_SCREEN *pane);
/* The same, remembering the point (fractions of the drawing area) and the
 * border side (1 top/bottom, 2 left/right) the chosen item acts on. */
SHELL_API void gui_prepare_panel_popup_at(TESK_SCREEN *pane, float x, float y, int side);

/* ---- help ------------------------------------------------------------- */

/* Shows the help of the selected widget (Help > Model). */
SHELL_API void gui_help_model(void);
/* Help > Model page: the model's own page, "<model>.htm" under
 * TESK_HELPROOT, else beside the model; a message when there is none. */
SHELL_API void gui_help_model_page(void);
/* Shows the About box. */
SHELL_API void gui_show_about_box(void);
/* Context help at a point of the drawing area (pixels, origin bottom-left). */
SHELL_API void gui_context_help(float x, float y);

/* The viewer's quit check for the toolkit: 1 lets the program end (and
 * unloads the model), 0 keeps it running. */
SHELL_API int gui_exit_check(void *data);

#ifdef __cplusplus
}
#endif

#endif
