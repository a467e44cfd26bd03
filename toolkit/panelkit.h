/*
 * panelkit.h - the public interface of the panelkit GUI toolkit.
 *
 * This header is the library's whole boundary: every window, panel, control,
 * menu, drawing area, picture, timer and print setting of the viewer goes
 * through the G_UI_ functions declared here.  The handles are opaque; no
 * window-system type appears in this file.
 *
 * Conventions:
 *   - Objects are created by the library and live until the process ends;
 *     there is no call that destroys one.
 *   - Strings returned by getters live in a buffer owned by the library, one
 *     buffer per getter, replaced by the next call of the same getter.
 *     Callers copy what they keep and never free it.
 *   - Text handed to the library is taken as UTF-8, or as Latin-1 where it
 *     is not valid UTF-8.
 *   - Misuse is reported on standard error as
 *       "\nFunction: <name>, FATAL ERROR\n<message>"  (the process exits -1)
 *       "\nFunction: <name>, WARNING\n<message>"      (the call does nothing)
 *   - Every function is called from the one thread that runs the loop.
 */
#ifndef PANELKIT_H
#define PANELKIT_H

#if defined(PANELKIT_BUILD)
#define PANELKIT_API __attribute__((visibility("default")))
#else
#define PANELKIT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ===================================================================== */
/* Handles, type codes, reason codes, procedure types                     */
/* ===================================================================== */

/* A window, panel, control, menu, menu item or drawing area. */
typedef struct G_UI_object_rec *G_UI_object;
/* An 8-bit indexed picture with its own colour table. */
typedef struct G_UI_picture_rec *G_UI_picture;
/* A periodic timer. */
typedef struct G_UI_timer_rec *G_UI_timer;
/* A file handler: a procedure run when a descriptor has data to read. */
typedef struct G_UI_filehdr_rec *G_UI_filehdr;

/* Object type codes, returned by G_UI_get_object_type. */
#define G_UI_TYPE_FORM            1
#define G_UI_TYPE_DRAW_AREA       2
#define G_UI_TYPE_DIALOG          3
#define G_UI_TYPE_POPUP           4
#define G_UI_TYPE_PANEL           5
#define G_UI_TYPE_LABEL           6
#define G_UI_TYPE_PUSH_BUTTON     7
#define G_UI_TYPE_BITMAP_BUTTON   8
#define G_UI_TYPE_TOGGLE_BUTTON   9
#define G_UI_TYPE_RADIO_BUTTON   10
#define G_UI_TYPE_INPUT          11
#define G_UI_TYPE_TEXT_EDIT      12
#define G_UI_TYPE_SLIDER         13
#define G_UI_TYPE_LIST           14
#define G_UI_TYPE_CHOICE         15
#define G_UI_TYPE_MENU_ITEM      17
#define G_UI_TYPE_TABLE          19
#define G_UI_TYPE_MAIN_WINDOW    20
#define G_UI_TYPE_PULLDOWN       21

/* Reason codes, returned by G_UI_get_reason while a callback runs. */
#define G_UI_REASON_OPEN            1
#define G_UI_REASON_CLOSE           2
#define G_UI_REASON_QUIT            3
#define G_UI_REASON_INIT            4
#define G_UI_REASON_EXPOSE          5
#define G_UI_REASON_RESIZE          6
#define G_UI_REASON_KEY             7
#define G_UI_REASON_BUTTON_PRESS    8
#define G_UI_REASON_BUTTON_RELEASE  9
#define G_UI_REASON_DRAG           10
#define G_UI_REASON_MOTION         11
#define G_UI_REASON_ACTIVATE       12
#define G_UI_REASON_VALUE_CHANGED  13
#define G_UI_REASON_VALUE_DRAG     14
#define G_UI_REASON_HSCROLL        15
#define G_UI_REASON_VSCROLL        16
#define G_UI_REASON_HOVER          17
#define G_UI_REASON_LEAVE          18

/* Keys without a character, as G_UI_get_draw_area_key reports them. */
#define G_UI_KEY_LEFT   0x101
#define G_UI_KEY_RIGHT  0x102
#define G_UI_KEY_UP     0x103
#define G_UI_KEY_DOWN   0x104

/* Label alignment (G_UI_set_label_align). */
#define G_UI_ALIGN_LEFT    1
#define G_UI_ALIGN_CENTER  2
#define G_UI_ALIGN_RIGHT   3

/* List selection policy (G_UI_set_list_policy). */
#define G_UI_LIST_SINGLE    1
#define G_UI_LIST_MULTIPLE  2

/* Drawing modes (G_UI_select_mode). */
#define G_UI_MODE_NORMAL    0
#define G_UI_MODE_FEEDBACK  1
#define G_UI_MODE_PRINTING  2

/* Object callback: called with the object and its client data. */
typedef void (*G_UI_callback_proc)(G_UI_object object, void *client_data);
/* Help procedure: called with the object and its help data. */
typedef void (*G_UI_help_proc)(G_UI_object object, void *help_data);
/* Work procedure: one short step of idle work. */
typedef void (*G_UI_work_proc)(void *data);
/* Exit procedure: returns 0 to veto G_UI_exit. */
typedef int (*G_UI_exit_proc)(void *data);
/* Timer procedure: called at each tick. */
typedef void (*G_UI_timer_proc)(G_UI_timer timer, void *client_data);
/* File-handler procedure (the family does nothing). */
typedef void (*G_UI_filehdr_proc)(G_UI_filehdr handler, void *client_data);
/* Picture procedure for delayed loading (not implemented). */
typedef void (*G_UI_picture_proc)(G_UI_picture picture, void *client_data);
/* Print status procedure: told about a refused page (code 1). */
typedef void (*G_UI_pr_status_proc)(int code);
/* Print validation procedure: non-zero lets printing into an existing
 * file go on. */
typedef int (*G_UI_pr_valid_proc)(const char *filename);

/* ===================================================================== */
/* Application and loop                                                   */
/* ===================================================================== */

/* Initialises the library; of the arguments only the program's name
 * (argv[0]) is used, as the name the window system knows its windows by.
 * Resets the print settings to their defaults.  Call once, first. */
PANELKIT_API void G_UI_init_app(int *argc, char **argv);

/* Shows every form, main window and top-level drawing area according to its
 * show state, then processes events until the quit message arrives. */
PANELKIT_API void G_UI_main_loop(void);

/* Processes one step of events; while a work procedure is installed and
 * nothing is pending, runs the work procedure first.  Returns 0 once the
 * quit message arrives, else 1. */
PANELKIT_API int G_UI_next_event(void);

/* Returns 1 when an event waits in the queue, else 0.  The event stays
 * queued. */
PANELKIT_API int G_UI_pending_event(void);

/* Installs the single work procedure, called with data whenever the queue
 * is empty; a null procedure removes it. */
PANELKIT_API void G_UI_set_workproc(G_UI_work_proc proc, void *data);

/* Installs the single exit procedure, consulted by G_UI_exit; its result 0
 * vetoes the exit. */
PANELKIT_API void G_UI_set_exitproc(G_UI_exit_proc proc, void *data);

/* Ends the application unless the exit procedure vetoes: destroys the
 * top-level windows and posts the quit message that ends the loop. */
PANELKIT_API void G_UI_exit(void);

/* Returns the library's identification string, "@(#) G_UI: Release: 5.1 ...".
 * The string is static and must not be freed. */
PANELKIT_API const char *G_UI_get_sccs_id(void);

/* Returns the library's interface version number (3).
 * Lets a program check the interface it was built for. */
PANELKIT_API int G_UI_get_version_id(void);

/* Returns the width in pixels of the desktop work area.
 * Returns 0 when no screen is known. */
PANELKIT_API int G_UI_get_screen_width(void);

/* Returns the client height in pixels a main window can use: the work
 * area less one caption, one sizing frame and one menu bar. */
PANELKIT_API int G_UI_get_screen_height(void);

/* Sounds the system's default beep.
 * Returns at once; nothing is shown. */
PANELKIT_API void G_UI_beep(void);

/* ===================================================================== */
/* Callbacks and help                                                     */
/* ===================================================================== */

/* Replaces the object's callback and client data and clears its reason.
 * A null procedure removes the callback: the object's events are ignored. */
PANELKIT_API void G_UI_set_callback(G_UI_object object, G_UI_callback_proc proc,
                                    void *client_data);

/* Returns the reason of the callback now running for this object, else 0.
 * A nested callback of another object does not change this object's reason. */
PANELKIT_API int G_UI_get_reason(G_UI_object object);

/* Sets the object's help procedure (called for F1 over the object or one
 * of its descendants) and its help data. */
PANELKIT_API void G_UI_set_helpproc(G_UI_object object, G_UI_help_proc proc,
                                    void *help_data);

/* Returns the object's help data (owned by the caller who set it).
 * Returns null when none was set. */
PANELKIT_API void *G_UI_get_helpdata(G_UI_object object);

/* Returns the cursor x at the last help-key press, in client coordinates
 * of the object whose help procedure was called. */
PANELKIT_API int G_UI_get_help_xpos(void);

/* Returns the cursor y at the last help-key press, in client coordinates
 * of that object; flipped (0 = bottom row) for a drawing area. */
PANELKIT_API int G_UI_get_help_ypos(void);

/* ===================================================================== */
/* Object tree and generic object operations                              */
/* ===================================================================== */

/* Returns the object's type code (G_UI_TYPE_...).
 * Returns 0 for null. */
PANELKIT_API int G_UI_get_object_type(G_UI_object object);

/* Returns the library window that owns the object's window (the owner of
 * a dialog), or null for child controls, menus and unowned windows. */
PANELKIT_API G_UI_object G_UI_get_parent_object(G_UI_object object);

/* Returns the number of children of the object.
 * Children are the objects created inside it (panels, controls, items). */
PANELKIT_API int G_UI_get_num_children(G_UI_object object);

/* Returns the index-th child (0-based, creation order), or null when the
 * index is out of range. */
PANELKIT_API G_UI_object G_UI_get_child_object(G_UI_object object, int index);

/* Shows the object's window; for a menu item sets its shown flag.
 * Popup items take the flag into account at the popup's next showing. */
PANELKIT_API void G_UI_show_object(G_UI_object object);

/* Hides the object's window; for a menu item clears its shown flag.
 * A hidden popup item is left out of the next showing; the others keep their numbers. */
PANELKIT_API void G_UI_hide_object(G_UI_object object);

/* Enables input to the object; for a menu item sets its enabled flag.
 * A pulldown item is enabled at once; a popup item at its next showing. */
PANELKIT_API void G_UI_enable_object(G_UI_object object);

/* Disables input to the object; for a menu item clears its enabled flag.
 * A pulldown item is greyed at once; a popup item at its next showing. */
PANELKIT_API void G_UI_disable_object(G_UI_object object);

/* Moves the window to (x, y), relative to the parent's client area or to
 * the screen for a top-level window; the size stays. */
PANELKIT_API void G_UI_set_object_pos(G_UI_object object, int x, int y);

/* Changes the window's x coordinate; y stays.
 * Menu items are ignored. */
PANELKIT_API void G_UI_set_object_x(G_UI_object object, int x);

/* Changes the window's y coordinate; x stays.
 * Menu items are ignored. */
PANELKIT_API void G_UI_set_object_y(G_UI_object object, int y);

/* Stores the window's top-left corner in *x and *y; either may be null.
 * Coordinates are those G_UI_set_object_pos takes; 0 for menus. */
PANELKIT_API void G_UI_get_object_pos(G_UI_object object, int *x, int *y);

/* Returns the window's x coordinate.
 * Relative to the parent's client area, or the screen for a top-level window. */
PANELKIT_API int G_UI_get_object_x(G_UI_object object);

/* Returns the window's y coordinate.
 * Relative to the parent's client area, or the screen for a top-level window. */
PANELKIT_API int G_UI_get_object_y(G_UI_object object);

/* Resizes the whole window (frame included); the position stays.
 * Menu items are ignored. */
PANELKIT_API void G_UI_set_object_size(G_UI_object object, int width, int height);

/* Changes the window's outer width; the height stays.
 * Menu items are ignored. */
PANELKIT_API void G_UI_set_object_width(G_UI_object object, int width);

/* Changes the window's outer height; the width stays.
 * Menu items are ignored. */
PANELKIT_API void G_UI_set_object_height(G_UI_object object, int height);

/* Stores the window's outer size in *width and *height; either may be
 * null. */
PANELKIT_API void G_UI_get_object_size(G_UI_object object, int *width, int *height);

/* Returns the window's outer width.
 * The frame counts for a top-level window; 0 for menus. */
PANELKIT_API int G_UI_get_object_width(G_UI_object object);

/* Returns the window's outer height.
 * The frame counts for a top-level window; 0 for menus. */
PANELKIT_API int G_UI_get_object_height(G_UI_object object);

/* Stores the size of the window's client area in *width and *height
 * (either may be null): inside the frame and below the menu bar of a
 * top-level window, the whole window for any other; 0 for menus. What a
 * main window's drawing area must measure to fill it, whatever the window
 * manager adds around it. */
PANELKIT_API void G_UI_get_client_size(G_UI_object object, int *width, int *height);

/* Sets the object's background colour (a colormap index, -1 for the
 * system's button face) and repaints it at once. */
PANELKIT_API void G_UI_set_object_color(G_UI_object object, int color);

/* Sets the cursor of every window of the object's kind: 1 the wait cursor,
 * anything else the arrow. */
PANELKIT_API void G_UI_set_object_cursor(G_UI_object object, int kind);

/* Sets the object's text (title, label, field text or menu-item label);
 * bare line feeds become carriage return plus line feed.  The text is
 * copied. */
PANELKIT_API void G_UI_set_object_label(G_UI_object object, const char *text);

/* Sets the text shown when the pointer rests on the object (a control or
 * a window); null or "" removes it. Menus have none. */
PANELKIT_API void G_UI_set_tooltip(G_UI_object object, const char *text);

/* Returns the object's window text (getter buffer).
 * Line ends are carriage return plus line feed; never null. */
PANELKIT_API const char *G_UI_get_object_label(G_UI_object object);

/* Returns the title of windows (as G_UI_get_title, so null for a popup),
 * the label of labels, buttons and menu items (getter buffer), or null
 * for other types. */
PANELKIT_API const char *G_UI_get_object_text(G_UI_object object);

/* ===================================================================== */
/* Windows, forms, panels, dialogs                                        */
/* ===================================================================== */

/* Creates the main window with an empty menu bar and a client area of
 * width x height; it becomes the current window.  Returns the object. */
PANELKIT_API G_UI_object G_UI_bgn_main_window(int width, int height);

/* Ends the construction of the main window.
 * Warns when no window is current. */
PANELKIT_API void G_UI_end_main_window(void);

/* Creates a form with a client area of width x height; it becomes the
 * current window.  Returns the object. */
PANELKIT_API G_UI_object G_UI_bgn_form(int width, int height);

/* Ends the construction of a form.
 * Clears the current window whatever its kind; warns when there is none. */
PANELKIT_API void G_UI_end_form(void);

/* Creates a bordered panel at (x, y) of that outer size in the current
 * parent; it becomes the current panel.  Returns the object. */
PANELKIT_API G_UI_object G_UI_bgn_panel(int x, int y, int width, int height);

/* Ends the construction of the current panel.
 * Later controls go into the window again; warns when no panel is current. */
PANELKIT_API void G_UI_end_panel(void);

/* Creates a hidden dialog owned by the last top-level window, with a
 * client area of width x height; it becomes the current window. */
PANELKIT_API G_UI_object G_UI_bgn_dialog(int width, int height);

/* Ends the construction of a dialog.
 * Clears the current window whatever its kind; warns when there is none. */
PANELKIT_API void G_UI_end_dialog(void);

/* Shows the dialog; modal (other top-level windows disabled) when
 * nonmodal is 0, non-modal otherwise. */
PANELKIT_API void G_UI_open_dialog(G_UI_object dialog, int nonmodal);

/* Hides the dialog, enables every top-level window again and reactivates
 * the window that was active when a modal dialog opened. */
PANELKIT_API void G_UI_close_dialog(G_UI_object dialog);

/* Makes an existing form, drawing area, dialog, popup or main window the
 * current window again, so that more objects can be added to it. */
PANELKIT_API void G_UI_bgn_window(G_UI_object object);

/* Ends a construction begun with G_UI_bgn_window.
 * Warns when no window is current. */
PANELKIT_API void G_UI_end_window(void);

/* Sets show state 1 and restores the object's top-level window.
 * Shows the window at once, also before G_UI_main_loop. */
PANELKIT_API void G_UI_open_win(G_UI_object object);

/* Sets show state 2 and iconifies the object's top-level window.
 * Before G_UI_main_loop the window is shown iconified by the loop. */
PANELKIT_API void G_UI_close_win(G_UI_object object);

/* Sets show state 3 and hides the object's top-level window.
 * A window hidden before G_UI_main_loop is not shown by it. */
PANELKIT_API void G_UI_hide_win(G_UI_object object);

/* Gives a top-level window without a sizing frame a sizing frame and a
 * maximise box, growing it by the frame; nothing when it has one. */
PANELKIT_API void G_UI_enable_resize(G_UI_object object);

/* Removes the sizing frame and maximise box again; nothing when there is
 * no sizing frame. */
PANELKIT_API void G_UI_disable_resize(G_UI_object object);

/* Sets the title of the object's top-level window (copied); no effect
 * for a popup. */
PANELKIT_API void G_UI_set_title(G_UI_object object, const char *title);

/* Returns the title of the object's top-level window (getter buffer), or
 * null for a popup. */
PANELKIT_API const char *G_UI_get_title(G_UI_object object);

/* Moves the object's top-level window to screen position (x, y).
 * The size stays. */
PANELKIT_API void G_UI_set_pref_pos(G_UI_object object, int x, int y);

/* Stores the screen position of the object's top-level window; either
 * pointer may be null. */
PANELKIT_API void G_UI_get_pref_pos(G_UI_object object, int *x, int *y);

/* Sets the name shown for the object's top-level window when it is
 * iconified; for the main window it is also the class of the program's
 * windows (set it before the window first shows). The icon picture comes
 * with the program. */
PANELKIT_API void G_UI_set_icon_name(G_UI_object object, const char *name);

/* Does nothing (the icon comes with the program).
 * Kept for older programs; returns at once. */
PANELKIT_API void G_UI_set_icon_bitmap(G_UI_object object, int width, int height,
                                       const unsigned char *bits);

/* Not implemented: prints a notice on standard output and returns 0.
 * The picture stays the caller's. */
PANELKIT_API int G_UI_set_icon_picture(G_UI_object object, G_UI_picture picture);

/* ===================================================================== */
/* Menus                                                                  */
/* ===================================================================== */

/* Appends a pulldown menu with that label to the main window's menu bar;
 * it becomes the current window.  Returns the object. */
PANELKIT_API G_UI_object G_UI_bgn_pulldown(G_UI_object main_window, const char *label);

/* Ends the construction of a pulldown.
 * Warns when no window is current. */
PANELKIT_API void G_UI_end_pulldown(void);

/* Creates a popup menu for the owner, attached to it (shown on a right
 * button release over it) when attach is non-zero; it becomes the current
 * window.  Returns the object. */
PANELKIT_API G_UI_object G_UI_bgn_popup(G_UI_object owner, int attach);

/* Ends the construction of a popup.
 * Warns when no window is current. */
PANELKIT_API void G_UI_end_popup(void);

/* Shows the popup at the cursor and delivers the chosen item's callback.
 * The popup's callback hears G_UI_REASON_OPEN first and G_UI_REASON_CLOSE after a choice. */
PANELKIT_API void G_UI_show_popup(G_UI_object popup);

/* Adds an item to the current popup or pulldown; a null label adds a
 * separator.  Returns the item. */
PANELKIT_API G_UI_object G_UI_add_menu_item(const char *label);

/* Adds an item whose check mark G_UI_set_menu_state controls (starts off
 * in a popup).  Returns the item. */
PANELKIT_API G_UI_object G_UI_add_menu_toggle(const char *label);

/* Adds a separator.  Returns the item.
 * Returns the separator item. */
PANELKIT_API G_UI_object G_UI_add_menu_separator(void);

/* Sets a menu item's toggle state: in a pulldown any non-zero state shows
 * the check mark at once; in a popup state 1 shows it at the next showing. */
PANELKIT_API void G_UI_set_menu_state(G_UI_object item, int state);

/* ===================================================================== */
/* Controls                                                               */
/* ===================================================================== */

/* Adds a static text label at (x, y, width, height) of the current parent.
 * Returns the object. */
PANELKIT_API G_UI_object G_UI_add_label(int x, int y, int width, int height,
                                        const char *text);

/* Sets a label's alignment: 1 left, 2 centre, 3 right.
 * Other values draw the text at the left edge. */
PANELKIT_API void G_UI_set_label_align(G_UI_object label, int alignment);

/* Adds a push button; a click gives G_UI_REASON_ACTIVATE.  Returns it.
 * The text is copied. */
PANELKIT_API G_UI_object G_UI_add_push_button(int x, int y, int width, int height,
                                              const char *text);

/* Adds a text-less toggle button that shows a picture.  Returns it.
 * Its picture comes from G_UI_set_object_bitmap or G_UI_set_object_picture. */
PANELKIT_API G_UI_object G_UI_add_bitmap_button(int x, int y, int width, int height);

/* Adds a check box; a click inverts it, then G_UI_REASON_VALUE_CHANGED.
 * Returns it. */
PANELKIT_API G_UI_object G_UI_add_toggle_button(int x, int y, int width, int height,
                                                const char *text);

/* Adds a radio button without automatic grouping; a click inverts it,
 * then G_UI_REASON_VALUE_CHANGED.  Returns it. */
PANELKIT_API G_UI_object G_UI_add_radio_button(int x, int y, int width, int height,
                                               const char *text);

/* Ticks a toggle, radio or bitmap button when state is 1, clears it
 * otherwise. */
PANELKIT_API void G_UI_set_button_state(G_UI_object button, int state);

/* Returns 1 when the button is ticked, else 0.
 * Returns 0 for an object that is not a button. */
PANELKIT_API int G_UI_get_button_state(G_UI_object button);

/* Makes a picture from a 1-bit pattern in the object's colour, gives it
 * to the object (which then owns it), clears the text and repaints. */
PANELKIT_API void G_UI_set_object_bitmap(G_UI_object object, int width, int height,
                                         const unsigned char *bits);

/* Shows a picture on a label or button; the caller keeps owning it.
 * Clears the text and repaints. */
PANELKIT_API void G_UI_set_object_picture(G_UI_object object, G_UI_picture picture);

/* Adds a one-line input field accepting at most maxlen characters; Enter
 * gives G_UI_REASON_VALUE_CHANGED.  Returns it. */
PANELKIT_API G_UI_object G_UI_add_input(int x, int y, int width, int height,
                                        int maxlen);

/* Replaces the field's text (copied).
 * No callback follows. */
PANELKIT_API void G_UI_set_input_string(G_UI_object input, const char *text);

/* Returns the field's text (getter buffer).
 * Valid until the next call; never null. */
PANELKIT_API const char *G_UI_get_input_string(G_UI_object input);

/* Masks the field's text (masked 1: one mask character per character, for
 * passwords) or shows it again (0).  The text itself is unchanged. */
PANELKIT_API void G_UI_set_input_masked(G_UI_object input, int masked);

/* Adds a list with a vertical scroll bar.  Returns it.
 * Single selection at first (G_UI_set_list_policy). */
PANELKIT_API G_UI_object G_UI_add_list(int x, int y, int width, int height);

/* Removes all rows of the list and adds the count texts in order.
 * The texts are copied; the selection is cleared. */
PANELKIT_API void G_UI_new_list_items(G_UI_object list, int count,
                                      const char *const *items);

/* Clears the list's selection, then selects each of the count rows.
 * Rows that do not exist are skipped; no callback follows. */
PANELKIT_API void G_UI_set_list_items(G_UI_object list, int count, const int *rows);

/* Stores the number of selected rows in *count and their indices in
 * ascending order in rows (one entry per row must fit). */
PANELKIT_API void G_UI_get_list_items(G_UI_object list, int *count, int *rows);

/* Returns the text of a row (getter buffer), or null when there is no
 * such row. */
PANELKIT_API const char *G_UI_get_list_string(G_UI_object list, int row);

/* Sets the selection policy (1 single, 2 multiple) and clears the
 * selection. */
PANELKIT_API void G_UI_set_list_policy(G_UI_object list, int policy);

/* Adds a drop-down choice.  Returns it.
 * A selection change gives G_UI_REASON_ACTIVATE. */
PANELKIT_API G_UI_object G_UI_add_choice(int x, int y, int width, int height);

/* Replaces the entries of the choice with the count texts.
 * The texts are copied; no entry is selected afterwards. */
PANELKIT_API void G_UI_new_choice_items(G_UI_object choice, int count,
                                        const char *const *items);

/* Selects entry index of the choice.
 * No callback follows; an index outside the entries selects none. */
PANELKIT_API void G_UI_set_choice_item(G_UI_object choice, int index);

/* Returns the selected entry of the choice, 0 when none is selected.
 * The first entry is 0 as well. */
PANELKIT_API int G_UI_get_choice_item(G_UI_object choice);

/* Returns the text of entry index (getter buffer), or null.
 * Valid until the next call of this getter. */
PANELKIT_API const char *G_UI_get_choice_string(G_UI_object choice, int index);

/* Adds a horizontal slider with range 0 to 100 and step 10.  Returns it.
 * Positions run from 0 to 10000, mapped linearly onto the range. */
PANELKIT_API G_UI_object G_UI_add_slider(int x, int y, int width, int height);

/* Sets the slider's range; the position is not changed.
 * The arrows then step by the step converted to positions. */
PANELKIT_API void G_UI_set_slider_range(G_UI_object slider, float minimum,
                                        float maximum);

/* Sets the slider's step, accepted when 0 <= step <= |maximum - minimum|.
 * Anything else warns and keeps the old step. */
PANELKIT_API void G_UI_set_slider_step(G_UI_object slider, float step);

/* Sets the slider's value, limited to the range; nothing when the range
 * is empty. */
PANELKIT_API void G_UI_set_slider_value(G_UI_object slider, float value);

/* Returns the slider's value (the minimum when the range is empty).
 * minimum + (maximum - minimum) x position / 10000. */
PANELKIT_API float G_UI_get_slider_value(G_UI_object slider);

/* Adds a read-only fixed-pitch table of text with clickable cells.
 * Returns it. */
PANELKIT_API G_UI_object G_UI_add_table(int x, int y, int width, int height);

/* Sets the table's columns as character positions within a row (ends
 * inclusive); the arrays are copied. */
PANELKIT_API void G_UI_set_table_columns(G_UI_object table, int count,
                                         const int *start, const int *end);

/* Sets the table's whole text, one row per line.
 * Forgets the chosen cell; no callback follows. */
PANELKIT_API void G_UI_set_table_string(G_UI_object table, const char *text);

/* Replaces the characters of one cell; the text must have the cell's
 * width exactly. */
PANELKIT_API void G_UI_replace_table_cell(G_UI_object table, int row, int column,
                                          const char *text);

/* Selects one cell's characters and scrolls it into view.
 * Warns about a row or column that does not exist. */
PANELKIT_API void G_UI_select_table_cell(G_UI_object table, int row, int column);

/* Returns the number of rows of the table; 0 for another object.
 * Warns for an object that is not a table. */
PANELKIT_API int G_UI_get_table_num_row(G_UI_object table);

/* Returns the number of columns of the table; 0 for another object.
 * Warns for an object that is not a table. */
PANELKIT_API int G_UI_get_table_num_column(G_UI_object table);

/* Returns the row last chosen with the mouse, or -1.
 * Warns for an object that is not a table. */
PANELKIT_API int G_UI_get_table_row(G_UI_object table);

/* Returns the column last chosen with the mouse, or -1.
 * Warns for an object that is not a table. */
PANELKIT_API int G_UI_get_table_column(G_UI_object table);

/* Returns a cell's text (getter buffer), or null.
 * Warns about a row or column that does not exist. */
PANELKIT_API const char *G_UI_get_table_cell_string(G_UI_object table, int row,
                                                    int column);

/* Scrolls the table horizontally to the position, without callbacks.
 * Positions are those G_UI_get_table_hsbar returns. */
PANELKIT_API void G_UI_set_table_hsbar(G_UI_object table, int position);

/* Returns the table's horizontal scroll position.
 * 0 for an object that is not a table. */
PANELKIT_API int G_UI_get_table_hsbar(G_UI_object table);

/* Scrolls the table vertically to the position, without callbacks.
 * Positions are those G_UI_get_table_vsbar returns. */
PANELKIT_API void G_UI_set_table_vsbar(G_UI_object table, int position);

/* Returns the table's vertical scroll position.
 * 0 for an object that is not a table. */
PANELKIT_API int G_UI_get_table_vsbar(G_UI_object table);

/* Adds an editable multi-line text editor.  Returns it.
 * A left-button release in it gives G_UI_REASON_ACTIVATE. */
PANELKIT_API G_UI_object G_UI_add_text_edit(int x, int y, int width, int height);

/* Replaces the editor's text (copied).
 * Bare line feeds count as carriage return plus line feed; no callback follows. */
PANELKIT_API void G_UI_set_text_string(G_UI_object editor, const char *text);

/* Returns the editor's whole text, lines ending in carriage return plus
 * line feed (getter buffer). */
PANELKIT_API const char *G_UI_get_text_string(G_UI_object editor);

/* Selects the one character at the position and scrolls it into view.
 * Positions count a line end as two characters; no callback follows. */
PANELKIT_API void G_UI_set_text_position(G_UI_object editor, int position);

/* Returns the start of the editor's selection.
 * Positions count a line end as two characters. */
PANELKIT_API int G_UI_get_text_position(G_UI_object editor);

/* Moves the caret to the first character of that line (0-based) and
 * returns its position, or the end of the text for a line past the end. */
PANELKIT_API int G_UI_set_text_linenr(G_UI_object editor, int line);

/* Returns the number of line feeds before the current position.
 * That is the 0-based line of the current position. */
PANELKIT_API int G_UI_get_text_linenr(G_UI_object editor);

/* Returns the text of a line without its line end (getter buffer).
 * An empty text for a line that does not exist; never null. */
PANELKIT_API const char *G_UI_get_text_line(G_UI_object editor, int line);

/* Selects a line up to, not including, its line feed.
 * No callback follows; nothing for a line that does not exist. */
PANELKIT_API void G_UI_select_text_line(G_UI_object editor, int line);

/* Makes the editor's text editable.
 * Editors start editable. */
PANELKIT_API void G_UI_enable_text_edit(G_UI_object editor);

/* Makes the editor's text read-only.
 * The text can still be selected and copied. */
PANELKIT_API void G_UI_disable_text_edit(G_UI_object editor);

/* Prints a not-implemented notice, then adds a text editor.  Returns it.
 * The notice goes to standard output. */
PANELKIT_API G_UI_object G_UI_add_html_window(int x, int y, int width, int height);

/* Prints a not-implemented notice, then sets the editor's text.
 * The reference is ignored; the text is copied. */
PANELKIT_API void G_UI_set_html_info(G_UI_object editor, const char *reference,
                                     const char *text);

/* ===================================================================== */
/* Drawing areas and drawing                                              */
/* ===================================================================== */

/* Creates a top-level drawing area with a client of width x height; it
 * becomes the current window.  Returns the object. */
PANELKIT_API G_UI_object G_UI_bgn_draw_area(int width, int height);

/* Ends the construction of a top-level drawing area.
 * Warns when no drawing area is current. */
PANELKIT_API void G_UI_end_draw_area(void);

/* Adds a child drawing area to the current parent.  Returns it.
 * It is visible at once; events reach its callback. */
PANELKIT_API G_UI_object G_UI_add_draw_area(int x, int y, int width, int height);

/* Makes the area (or none, for null) the current drawing area.
 * The drawing functions work on the current drawing area only. */
PANELKIT_API void G_UI_set_draw_area(G_UI_object area);

/* Returns the current drawing area, or null.
 * During a drawing-area callback it is that area. */
PANELKIT_API G_UI_object G_UI_get_draw_area(void);

/* Returns the key of the event being reported.
 * 0 outside the event's callback. */
PANELKIT_API int G_UI_get_draw_area_key(G_UI_object area);

/* Returns the button of the event being reported (1 left, 2 middle,
 * 3 right). */
PANELKIT_API int G_UI_get_draw_area_but(G_UI_object area);

/* Returns the modifiers of the event: 0 none, 1 shift, 2 control, 3 both.
 * 0 outside the event's callback. */
PANELKIT_API int G_UI_get_draw_area_mod(G_UI_object area);

/* Returns the x of the event in drawing coordinates.
 * Drawing coordinates have their origin at the bottom-left pixel. */
PANELKIT_API float G_UI_get_draw_area_xpos(G_UI_object area);

/* Returns the y of the event in drawing coordinates (0 = bottom row).
 * height - 1 - the window row of the event. */
PANELKIT_API float G_UI_get_draw_area_ypos(G_UI_object area);

/* Reports every mouse movement over the area.
 * Movements are reported as G_UI_REASON_MOTION. */
PANELKIT_API void G_UI_enable_tracking(G_UI_object area);

/* Reports mouse movement only while a button is held.
 * Drags are reported as G_UI_REASON_DRAG. */
PANELKIT_API void G_UI_disable_tracking(G_UI_object area);

/* Reports movements with no button held as G_UI_REASON_HOVER and the
 * pointer leaving the area as G_UI_REASON_LEAVE; drags stay
 * G_UI_REASON_DRAG. on 0 stops both. */
PANELKIT_API void G_UI_set_hover(G_UI_object area, int on);

/* Sets the viewport (clip rectangle, corners included) of the current
 * drawing area. */
PANELKIT_API void G_UI_set_viewport(float xmin, float ymin, float xmax, float ymax);

/* Stores the viewport of the current drawing area; pointers may be null.
 * Outside a drawing area the values are left unchanged. */
PANELKIT_API void G_UI_get_viewport(float *xmin, float *ymin, float *xmax,
                                    float *ymax);

/* Returns the width in pixels of the current drawing area.
 * 1.0 without a current drawing area. */
PANELKIT_API float G_UI_get_image_width(void);

/* Returns the height in pixels of the current drawing area.
 * 1.0 without a current drawing area. */
PANELKIT_API float G_UI_get_image_height(void);

/* Selects the drawing mode of the current drawing area: 0 normal,
 * 2 printing (1, feedback, changes nothing). */
PANELKIT_API void G_UI_select_mode(int mode);

/* Returns the drawing mode of the current drawing area.
 * 0 without a current drawing area. */
PANELKIT_API int G_UI_current_mode(void);

/* Draws the current drawing area's pages off-screen and copies them at
 * the end of the page. */
PANELKIT_API void G_UI_enable_double_buffer(void);

/* Draws the current drawing area's pages straight to the window.
 * Output goes to the window while it is visible. */
PANELKIT_API void G_UI_disable_double_buffer(void);

/* Draws into both the window and the backing store.
 * Lets G_UI_copy_backup restore the picture after an expose. */
PANELKIT_API void G_UI_enable_backup(void);

/* Stops drawing into the backing store (unless double buffered).
 * Output goes to the window only. */
PANELKIT_API void G_UI_disable_backup(void);

/* Copies the backing store of the current drawing area onto its window.
 * Works outside a page as well. */
PANELKIT_API void G_UI_copy_backup(void);

/* Starts an open polyline (empties the point buffer).
 * Points follow with G_UI_add_point and G_UI_add_arc. */
PANELKIT_API void G_UI_bgn_line(void);

/* Draws the open polyline through the points added.
 * Uses the current pen (width, style, colour). */
PANELKIT_API void G_UI_end_line(void);

/* Starts a closed polyline.
 * Points follow with G_UI_add_point and G_UI_add_arc. */
PANELKIT_API void G_UI_bgn_closed_line(void);

/* Draws the polyline closed back to its first point.
 * Uses the current pen (width, style, colour). */
PANELKIT_API void G_UI_end_closed_line(void);

/* Starts a filled polygon.
 * Points follow with G_UI_add_point and G_UI_add_arc. */
PANELKIT_API void G_UI_bgn_polygon(void);

/* Fills the polygon through the points added, without outline.
 * Uses the fill colour (G_UI_set_fill_gray, else the draw colour). */
PANELKIT_API void G_UI_end_polygon(void);

/* Appends a point to the point buffer.
 * Needs no drawing area. */
PANELKIT_API void G_UI_add_point(float x, float y);

/* Appends 25 points of an arc (angles in degrees) to the point buffer.
 * Point i is at angle start + (end - start) x i / 24. */
PANELKIT_API void G_UI_add_arc(float cx, float cy, float radius, float start_angle,
                               float end_angle);

/* Starts a clip polygon (empties the point buffer, restores the viewport
 * clip). */
PANELKIT_API void G_UI_bgn_clip(void);

/* Clips to the viewport intersected with the polygon of the points added
 * (more than two points), else nothing. */
PANELKIT_API void G_UI_end_clip(void);

/* Draws one pixel in the draw colour.
 * Coordinates are rounded half away from zero. */
PANELKIT_API void G_UI_draw_point(float x, float y);

/* Outlines a rectangle; both corners belong to the outline.
 * Uses the current pen and no fill. */
PANELKIT_API void G_UI_draw_rect(float x1, float y1, float x2, float y2);

/* Fills a rectangle in the fill colour, both corners included.
 * No outline is drawn. */
PANELKIT_API void G_UI_fill_rect(float x1, float y1, float x2, float y2);

/* Outlines a circle.
 * The circle inscribed in the square of side 2 x radius, corners included. */
PANELKIT_API void G_UI_draw_circle(float cx, float cy, float radius);

/* Fills a circle in the fill colour.
 * No outline is drawn. */
PANELKIT_API void G_UI_fill_circle(float cx, float cy, float radius);

/* Draws an arc of a circle (angles in degrees, counter-clockwise).
 * The same curve G_UI_add_arc samples. */
PANELKIT_API void G_UI_draw_arc(float cx, float cy, float radius, float start_angle,
                                float end_angle);

/* Draws a text aligned on (x, y) in the current font and draw colour.
 * Transparent background; the text is not kept. */
PANELKIT_API void G_UI_draw_string(float x, float y, const char *text);

/* Draws a text at the next string position plus (dx, dy).
 * Only after a left-aligned string; otherwise warns and draws nothing. */
PANELKIT_API void G_UI_append_string(float dx, float dy, const char *text);

/* Stores the next string position; pointers may be null.
 * After a left-aligned string: its end; otherwise (0, 0). */
PANELKIT_API void G_UI_get_string_pos(float *x, float *y);

/* Sets the draw operation: 0 copy, 1 XOR.
 * XOR drawing a figure twice restores every pixel. */
PANELKIT_API void G_UI_set_draw_operation(int operation);

/* Turns antialiased drawing on (1) or off (0, the default) for every
 * drawing area: lines, polygons, circles, arcs, markers and text blend
 * their edges, on the screen and on the printer, and keep the fractions
 * of their coordinates. XOR drawing stays exact. Areas shown on the
 * screen are asked to draw again. */
PANELKIT_API void G_UI_set_antialias(int flag);
PANELKIT_API int G_UI_get_antialias(void);

/* Device pixels per drawing unit of the current page: the printer's or
 * file's resolution against the area, the screen's pixel ratio on a smooth
 * page, 1 for the classic look (and outside a page). Code that thins long
 * series keeps one column of points per device pixel. */
PANELKIT_API float G_UI_get_device_scale(void);

/* Sets the line width (>= 0).
 * Lasts until changed or until the next G_UI_bgn_page. */
PANELKIT_API void G_UI_set_line_width(float width);

/* Sets the line style: 0 solid, 1 dotted, 2 dashed, 3 dash-dotted.
 * Lasts until changed or until the next G_UI_bgn_page. */
PANELKIT_API void G_UI_set_line_style(int style);

/* Sets the draw colour (a colormap index).
 * Out of range warns and keeps the colour; in RGB mode non-zero means 1. */
PANELKIT_API void G_UI_set_draw_color(int color);

/* Sets the XOR colour and the XOR background (colormap indices).
 * Drawing over the XOR background then yields the XOR colour. */
PANELKIT_API void G_UI_set_xor_color(int color, int background);

/* Sets the fill grey: -1 the draw colour, 0 (white) to 9 (black).
 * Lasts until changed or until the next G_UI_bgn_page. */
PANELKIT_API void G_UI_set_fill_gray(int level);

/* Sets the font number (0 to 71).
 * Family f / 18, style (f mod 18) / 6, size (f mod 18) mod 6; 38 at first. */
PANELKIT_API void G_UI_set_draw_font(int font);

/* The family of the face font number `font` is drawn with, as the font
 * system found it: "DejaVu Sans" (families 0 and 3), "DejaVu Sans Mono"
 * (1) or "DejaVu Serif" (2) where those are installed. Static text, valid
 * until the next call. */
PANELKIT_API const char *G_UI_get_font_family(int font);

/* Sets the string alignment: horizontal 1 left, 2 centre, 3 right;
 * vertical 2 centre, 4 top, 5 bottom. */
PANELKIT_API void G_UI_set_string_align(int horizontal, int vertical);

/* Returns the height of the current font in pixels (1.0 outside a page).
 * Ascent plus descent. */
PANELKIT_API float G_UI_get_font_height(void);

/* Returns the width of the text in the current font (1.0 outside a page).
 * The text is not kept. */
PANELKIT_API float G_UI_get_string_width(const char *text);

/* Draws a marker centred on each of the count points.
 * Shape, style, height and colours are the library-wide marker settings. */
PANELKIT_API void G_UI_draw_markers(const float *x, const float *y, int count);

/* Sets the marker shape (1 to 10).
 * 1 plus, 2 cross, 3 asterisk, 4 square, 5 circle, 6-7 triangles, 8 diamond, 9-10 stars. */
PANELKIT_API void G_UI_set_marker_type(int type);

/* Sets the marker style: 1 outline, 2 thick outline, 3 filled, 4 filled
 * and outlined. */
PANELKIT_API void G_UI_set_marker_style(int style);

/* Sets the marker height in pixels (> 0).
 * Library-wide, like every marker setting. */
PANELKIT_API void G_UI_set_marker_height(float height);

/* Sets the marker colour (a colormap index).
 * Library-wide; not checked against the colormap size. */
PANELKIT_API void G_UI_set_marker_color(int color);

/* Sets the marker outline colour of style 4 (a colormap index).
 * Library-wide; not checked against the colormap size. */
PANELKIT_API void G_UI_set_marker_outline(int color);

/* ===================================================================== */
/* Colormaps                                                              */
/* ===================================================================== */

/* Returns the number of colours the display offers, less the reserved
 * colours. */
PANELKIT_API int G_UI_detect_num_color(void);

/* Returns 1 when RGB mode is advised (fewer than 3 colours), else 0.
 * Colormap mode otherwise. */
PANELKIT_API int G_UI_detect_mode_colormap(void);

/* Chooses the colour mode: 0 colormap, 1 RGB (two colours).
 * Other values warn and change nothing. */
PANELKIT_API void G_UI_set_mode_colormap(int mode);

/* Sets the wanted number of colours (1 to 256); ignored in RGB mode.
 * Other values warn and change nothing; fixed once the colormap exists. */
PANELKIT_API void G_UI_set_num_color(int count);

/* Returns the number of colours (after G_UI_create_colormap, the number
 * granted). */
PANELKIT_API int G_UI_get_num_color(void);

/* Creates the colormap once; later calls do nothing.
 * Grants at most what the display offers; fatal below two colours. */
PANELKIT_API void G_UI_create_colormap(void);

/* Loads the default colours into every index.
 * White, black, the six basic colours, eight greys, then random colours. */
PANELKIT_API void G_UI_init_colormap(void);

/* Sets one colormap entry (fractions 0 to 1); every window that shows the
 * colour is repainted. */
PANELKIT_API void G_UI_map_color(int index, float red, float green, float blue);

/* Returns the red, green and blue fractions of an entry; the pointer
 * stays valid while the library is loaded and must not be freed. */
PANELKIT_API const float *G_UI_get_rgb_color(int index);

/* Marks feedback (overlay) colours as not wanted.
 * G_UI_feedback_color then returns 1. */
PANELKIT_API void G_UI_disable_feedback(void);

/* Returns 0 in RGB mode, 1 when feedback is disabled; otherwise warns.
 * The warning says feedback colours do not exist. */
PANELKIT_API int G_UI_feedback_color(void);

/* ===================================================================== */
/* Pictures                                                               */
/* ===================================================================== */

/* Reads a GIF file; returns a new picture (freed with G_UI_free_picture)
 * or null when the file cannot be opened or read. */
PANELKIT_API G_UI_picture G_UI_load_picture(const char *filename);

/* Makes a picture from rows of exactly width bytes (top row first) and a
 * colour table of num_colors x 3 fractions; both are copied.  The caller
 * owns the result. */
PANELKIT_API G_UI_picture G_UI_create_picture(int width, int height,
                                              const unsigned char *pixels,
                                              int num_colors, const float *colors);

/* Makes a two-colour picture from a 1-bit pattern (rows start on a new
 * byte, least significant bit first); null for an invalid colour.  The
 * caller owns the result. */
PANELKIT_API G_UI_picture G_UI_create_bitmap(int width, int height,
                                             const unsigned char *bits,
                                             int foreground, int background);

/* Frees a picture; null is ignored.
 * The handle must not be used afterwards. */
PANELKIT_API void G_UI_free_picture(G_UI_picture picture);

/* Does nothing.
 * Kept for older programs. */
PANELKIT_API void G_UI_free_picture_data(G_UI_picture picture);

/* Does nothing.
 * Kept for older programs: pictures are converted at every drawing. */
PANELKIT_API void G_UI_refresh_picture(G_UI_picture picture);

/* Returns the picture's width, 0 for null.
 * In pixels. */
PANELKIT_API int G_UI_get_picture_width(G_UI_picture picture);

/* Returns the picture's height, 0 for null.
 * In pixels. */
PANELKIT_API int G_UI_get_picture_height(G_UI_picture picture);

/* Returns the picture's pixel rows (top first, each padded to a multiple
 * of 4 bytes), owned by the picture; null for null. */
PANELKIT_API unsigned char *G_UI_get_picture_data(G_UI_picture picture);

/* Returns the number of entries of the picture's colour table, 0 for
 * null. */
PANELKIT_API int G_UI_get_picture_num_colors(G_UI_picture picture);

/* Returns the three fractions of a colour-table entry, owned by the
 * picture, or null (with a warning) for an index outside the table. */
PANELKIT_API const float *G_UI_get_picture_rgb_color(G_UI_picture picture, int index);

/* Sets the picture's background entry: -1 or a colour-table index.
 * Other values warn and change nothing. */
PANELKIT_API void G_UI_set_picture_bg_index(G_UI_picture picture, int index);

/* Recolours the picture's background entry with three fractions.
 * Nothing when the picture has no background entry. */
PANELKIT_API void G_UI_set_picture_bg_color(G_UI_picture picture, const float *rgb);

/* Draws the picture unscaled with its top-left corner at (x, y).
 * It covers the rows from y down to y - height + 1, in its own colours. */
PANELKIT_API void G_UI_draw_picture(float x, float y, G_UI_picture picture);

/* Draws rows of colormap entries unscaled with the top-left corner at
 * (x, y): pixel byte b of a row is drawn in colormap entry entries[b]
 * (bytes from num_entries up in entries[0]). `stride` is the distance in
 * bytes between rows (at least width). Unlike a picture the pixels keep
 * their entries, so G_UI_map_color recolours them; nothing is copied. */
PANELKIT_API void G_UI_draw_index_image(float x, float y, int width, int height,
                                        const unsigned char *rows, int stride,
                                        int num_entries, const int *entries);

/* Tiles the picture over a rectangle of the current drawing area.
 * Copies outside the rectangle (limited to the viewport) are clipped. */
PANELKIT_API void G_UI_draw_texture(float x, float y, float width, float height,
                                    G_UI_picture picture);

/* Not implemented: prints a notice on standard output and returns null.
 * The notice goes to standard output. */
PANELKIT_API G_UI_picture G_UI_delay_load_picture(const char *filename);

/* Not implemented: prints a notice on standard output and returns 0.
 * The notice goes to standard output. */
PANELKIT_API int G_UI_set_pictureproc(G_UI_picture_proc proc, void *client_data);

/* ===================================================================== */
/* Printing                                                               */
/* ===================================================================== */

/* Opens drawing on the current drawing area (a printer page in printing
 * mode), clearing it to colour 0 when clear is non-zero.  Returns 1 when
 * drawing may proceed, else 0. */
PANELKIT_API int G_UI_bgn_page(int clear);

/* Closes the page (ends and sends the printed page in printing mode).
 * Must follow a G_UI_bgn_page that returned 1. */
PANELKIT_API void G_UI_end_page(void);

/* Restores every print setting to its default (the procedures stay).
 * G_UI_init_app calls it. */
PANELKIT_API void G_UI_reset_pr_setup(void);

/* Fits the area's picture onto an A4 sheet (sets width, height and
 * margins). */
PANELKIT_API void G_UI_reset_pr_page(G_UI_object area);

/* Installs the procedure told about a refused page.
 * A null procedure removes it. */
PANELKIT_API void G_UI_set_pr_status_func(G_UI_pr_status_proc proc);

/* Installs the procedure that decides whether an existing file may be
 * overwritten. */
PANELKIT_API void G_UI_set_pr_valid_func(G_UI_pr_valid_proc proc);

/* Sets the print file name (copied, at most 255 characters).
 * Used when printing to a file. */
PANELKIT_API void G_UI_set_pr_filename(const char *filename);

/* Returns the library's copy of the print file name.
 * Owned by the library; never freed by the caller. */
PANELKIT_API const char *G_UI_get_pr_filename(void);

/* Sets the print command kept for the program (copied).
 * Printing itself does not use it. */
PANELKIT_API void G_UI_set_pr_command(const char *command);

/* Returns the library's copy of the print command.
 * Owned by the library; never freed by the caller. */
PANELKIT_API const char *G_UI_get_pr_command(void);

/* Sets whether pages go into the print file (non-zero stores 1).
 * 0 prints on the default printer.  The file name's extension chooses
 * the file's format: ".svg" SVG, ".png" a PNG image of the A4 page at
 * 300 dpi, any other PDF. */
PANELKIT_API void G_UI_set_pr_to_file(int flag);

/* Returns the to-file flag.
 * 0 or 1. */
PANELKIT_API int G_UI_get_pr_to_file(void);

/* Sets landscape orientation (non-zero stores 1).
 * 0 prints in portrait. */
PANELKIT_API void G_UI_set_pr_landscape(int flag);

/* Returns the landscape flag.
 * 0 or 1. */
PANELKIT_API int G_UI_get_pr_landscape(void);

/* Sets the factor that multiplies line widths when printing.
 * 0.5 by default. */
PANELKIT_API void G_UI_set_pr_line_factor(float factor);

/* Returns the line factor.
 * 0.5 by default. */
PANELKIT_API float G_UI_get_pr_line_factor(void);

/* Sets whether lines print black (non-zero stores 1).
 * Fills and text keep their colours. */
PANELKIT_API void G_UI_set_pr_black_lines(int flag);

/* Returns the black-lines flag.
 * 0 or 1. */
PANELKIT_API int G_UI_get_pr_black_lines(void);

/* Sets whether both axes get the same magnification (non-zero stores 1).
 * 0 lets each axis take its own whole-number magnification. */
PANELKIT_API void G_UI_set_pr_maintain_ratio(int flag);

/* Returns the maintain-ratio flag.
 * 0 or 1. */
PANELKIT_API int G_UI_get_pr_maintain_ratio(void);

/* Sets the left margin in cm.
 * Measured on the sheet in portrait position. */
PANELKIT_API void G_UI_set_pr_lma(float margin);

/* Returns the left margin in cm.
 * 2.5 by default. */
PANELKIT_API float G_UI_get_pr_lma(void);

/* Sets the top margin in cm.
 * Measured on the sheet in portrait position. */
PANELKIT_API void G_UI_set_pr_tma(float margin);

/* Returns the top margin in cm.
 * 2.5 by default. */
PANELKIT_API float G_UI_get_pr_tma(void);

/* Sets the width in cm of the printable rectangle.
 * Measured on the sheet in portrait position. */
PANELKIT_API void G_UI_set_pr_width(float width);

/* Returns the width in cm of the printable rectangle.
 * 16.0 by default. */
PANELKIT_API float G_UI_get_pr_width(void);

/* Sets the height in cm of the printable rectangle.
 * Measured on the sheet in portrait position. */
PANELKIT_API void G_UI_set_pr_height(float height);

/* Returns the height in cm of the printable rectangle.
 * 24.7 by default. */
PANELKIT_API float G_UI_get_pr_height(void);

/* ===================================================================== */
/* Simple forms, file selector, timers                                    */
/* ===================================================================== */

/* Does nothing (the forms need no preparation).
 * Kept for programs that prepare the forms first. */
PANELKIT_API void G_UI_create_simpleforms(void);

/* Shows a modal about box with the text and an OK button; parent is
 * ignored. */
PANELKIT_API void G_UI_show_about(G_UI_object parent, const char *title,
                                  const char *text);

/* Shows a modal message with up to three lines and an OK button.
 * Line 3 shows only after a given line 2; parent is ignored. */
PANELKIT_API void G_UI_show_message(G_UI_object parent, const char *title,
                                    const char *line1, const char *line2,
                                    const char *line3);

/* Beeps, then shows a modal warning with up to three lines and OK.
 * Line 3 shows only after a given line 2; parent is ignored. */
PANELKIT_API void G_UI_show_error(G_UI_object parent, const char *title,
                                  const char *line1, const char *line2,
                                  const char *line3);

/* Asks a modal yes/no question; returns 1 for Yes, 0 otherwise.
 * The close box answers 0; parent is ignored. */
PANELKIT_API int G_UI_show_question(G_UI_object parent, const char *title,
                                    const char *line1, const char *line2,
                                    const char *line3);

/* The same question with No as its default button (Enter answers No):
 * for questions before something that must not happen by a stray key
 * press, such as running a command. */
PANELKIT_API int G_UI_show_question_default_no(G_UI_object parent, const char *title,
                                               const char *line1, const char *line2,
                                               const char *line3);

/* Asks a modal yes/no/cancel question; returns 1 Yes, 0 No, 2 Cancel
 * (also for the close box). */
PANELKIT_API int G_UI_show_choice(G_UI_object parent, const char *title,
                                  const char *line1, const char *line2,
                                  const char *line3);

/* Does nothing (the selector needs no preparation).
 * Kept for programs that prepare the selector first. */
PANELKIT_API void G_UI_create_fileselector(void);

/* Lets the user choose an existing file; filter is a list of description
 * and pattern pairs, each ended by a zero byte, ended by an extra zero.
 * Returns the chosen path (library buffer) or null when cancelled.  The
 * current directory is left as it was. */
PANELKIT_API const char *G_UI_show_fileselector(G_UI_object parent, const char *title,
                                                const char *directory,
                                                const char *filter,
                                                const char *filename);

/* Puts UTF-8 text on the system clipboard (for pasting into other
 * programs); returns what the clipboard holds now ("" when empty), valid
 * until the next call. */
PANELKIT_API void G_UI_set_clipboard_text(const char *text);
PANELKIT_API const char *G_UI_get_clipboard_text(void);

/* Lets the user choose a file to write, existing or new; the same filter
 * and result as G_UI_show_fileselector. Does not ask about replacing a
 * file: the program does. */
PANELKIT_API const char *G_UI_show_save_fileselector(G_UI_object parent, const char *title,
                                                     const char *directory,
                                                     const char *filter,
                                                     const char *filename);

/* Creates a stopped timer of 1000 ms without procedure; owned by the
 * library. */
PANELKIT_API G_UI_timer G_UI_create_timer(void);

/* Sets the procedure and client data a tick calls.
 * A null procedure lets the ticks pass without a call. */
PANELKIT_API void G_UI_set_timerproc(G_UI_timer timer, G_UI_timer_proc proc,
                                     void *client_data);

/* Sets the interval in ms; a running timer takes it up from its next
 * tick. */
PANELKIT_API void G_UI_set_timer_interval(G_UI_timer timer, int milliseconds);

/* Starts the timer; nothing when it runs already.
 * The first tick comes after one interval. */
PANELKIT_API void G_UI_start_timer(G_UI_timer timer);

/* Stops the timer; nothing when it is stopped.
 * May be called from the timer's own procedure. */
PANELKIT_API void G_UI_stop_timer(G_UI_timer timer);

/* Returns 1 while the timer runs, else 0.
 * 0 after G_UI_stop_timer, also from inside the procedure. */
PANELKIT_API int G_UI_timer_running(G_UI_timer timer);

/* ===================================================================== */
/* Placeholders                                                           */
/* ===================================================================== */

/* Three-dimensional windows: nothing; returns null.
 * Kept for older programs. */
PANELKIT_API G_UI_object G_UI_bgn_gl_window(int width, int height);

/* Three-dimensional windows: nothing; returns 0.
 * Kept for older programs. */
PANELKIT_API int G_UI_end_gl_window(void);

/* Three-dimensional windows: nothing; returns null.
 * Kept for older programs. */
PANELKIT_API G_UI_object G_UI_add_gl_window(int x, int y, int width, int height);

/* Three-dimensional windows: nothing; returns 0.
 * Kept for older programs. */
PANELKIT_API int G_UI_get_gl_window_key(G_UI_object object);

/* Three-dimensional windows: nothing; returns 0.
 * Kept for older programs. */
PANELKIT_API int G_UI_get_gl_window_but(G_UI_object object);

/* Three-dimensional windows: nothing; returns 0.
 * Kept for older programs. */
PANELKIT_API int G_UI_get_gl_window_mod(G_UI_object object);

/* Three-dimensional windows: nothing; returns 0.0.
 * Kept for older programs. */
PANELKIT_API float G_UI_get_gl_window_xpos(G_UI_object object);

/* Three-dimensional windows: nothing; returns 0.0.
 * Kept for older programs. */
PANELKIT_API float G_UI_get_gl_window_ypos(G_UI_object object);

/* File handlers: a procedure the event loop calls whenever a file
 * descriptor (a socket, a pipe) has something to read, has reached its end
 * or has failed, so that a program reads without blocking the loop. The
 * descriptor stays the caller's: the toolkit never reads or closes it, and
 * a handler is stopped before its descriptor is closed. */

/* Creates a stopped handler without descriptor or procedure; owned by the
 * toolkit for the life of the process, and may be given other descriptors
 * in turn. */
PANELKIT_API G_UI_filehdr G_UI_create_filehdr(void);

/* Sets the procedure and its client data. Returns 1, or 0 for a null
 * handler. */
PANELKIT_API int G_UI_set_filehdrproc(G_UI_filehdr handler, G_UI_filehdr_proc proc,
                                      void *client_data);
/* Sets the descriptor to watch (-1: none); a running handler watches the
 * new one from now on. Returns 1, or 0 for a null handler or a descriptor
 * below -1. */
PANELKIT_API int G_UI_set_filehdr_fd(G_UI_filehdr handler, int fd);

/* Starts watching; nothing when it runs already. Returns 1, or 0 without
 * a descriptor or procedure. */
PANELKIT_API int G_UI_start_filehdr(G_UI_filehdr handler);

/* Stops watching; may be called from the handler's own procedure. Returns
 * 1, or 0 for a null handler. */
PANELKIT_API int G_UI_stop_filehdr(G_UI_filehdr handler);

/* Returns 1 while the handler watches its descriptor, else 0. */
PANELKIT_API int G_UI_filehdr_running(G_UI_filehdr handler);

/* Hypertext queries: print a not-implemented notice; return null.
 * Kept for older programs. */
PANELKIT_API const char *G_UI_get_html_ref_spec(G_UI_object object);

/* Hypertext queries: print a not-implemented notice; return null.
 * Kept for older programs. */
PANELKIT_API const char *G_UI_get_html_ref_string(G_UI_object object);

/* Hypertext queries: print a not-implemented notice; return null.
 * Kept for older programs. */
PANELKIT_API const char *G_UI_get_html_title(G_UI_object object);

/* Hypertext queries: print a not-implemented notice; return 0.
 * Kept for older programs. */
PANELKIT_API int G_UI_get_html_string_pos(G_UI_object object, const char *text);

/* Hypertext queries: print a not-implemented notice; return 0.
 * Kept for older programs. */
PANELKIT_API int G_UI_get_html_anchor_pos(G_UI_object object, const char *anchor);

/* Hypertext queries: print a not-implemented notice; return 0.
 * Kept for older programs. */
PANELKIT_API int G_UI_get_html_start_pos(G_UI_object object);

/* Hypertext queries: print a not-implemented notice; return 0.
 * Kept for older programs. */
PANELKIT_API int G_UI_goto_html_pos(G_UI_object object, int position);

#ifdef __cplusplus
}
#endif

#endif /* PANELKIT_H */
