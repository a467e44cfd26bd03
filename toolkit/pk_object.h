// pk_object.h - the inside of panelkit that every source file of the
// toolkit shares: the object record, the building state, callback dispatch,
// the two report forms, text conversion, getter buffers and colormap access.
//
// What the drawing, picture and printing code may use (and nothing else of
// the toolkit's inside):
//   - G_UI_object_rec: read any field; for a drawing area the field `draw`
//     is yours (pk_draw_area is yours to define; the record never frees it).
//   - pk_new_object(type, widget): makes the record, ties the widget to it,
//     appends it to the current parent's children.  For G_UI_bgn_draw_area
//     call pk_check_no_window(name) first and pk_make_current(obj, true)
//     after; for G_UI_add_draw_area use pk_parent_widget(pk_current_parent())
//     as the widget's parent.  pk_end_window(name, msg) ends a construction.
//     A widget made after its record is tied to it with pk_bind_widget.
//   - pk_object_of(widget): the object a widget belongs to, or null.
//   - pk_dispatch(obj, reason): runs the object's callback with the reason
//     set (no-op without a callback).  Wrap it for the drawing-area rules.
//   - pk_toplevel_event(obj, event, dispatch): call it first from event()
//     of a top-level drawing-area widget; it reports open/close (iconify),
//     maximise and quit (close box) the way every top-level window does;
//     a `true` result means the event is consumed.  Size changes of drawing
//     areas stay with the drawing code.
//   - pk_fatal / pk_warning / pk_not_implemented: the report forms.
//   - pk_qstring(text): bytes -> QString (UTF-8, else Latin-1).
//   - Colormap: pk_color_count(), pk_color_mode() (0 colormap, 1 RGB),
//     pk_color_rgb(index) -> QRgb, pk_color_table() (256 QRgb entries,
//     entries past the count are black), pk_colormap_ensure() (creates and
//     initialises it when still needed: the first event of a drawing area),
//     pk_colormap_watch(context, fn) to hear of entry changes.  A change of
//     an entry also calls update() on every drawing-area widget, so an area
//     that paints its indexed backing store through pk_color_table() at
//     paint time repaints without the program drawing again.
//   - pk_picture_image(picture): defined by the pictures code; labels and
//     buttons draw their pictures through it.
//   - pk_app(): the QApplication, created on first use.
#ifndef PK_OBJECT_H
#define PK_OBJECT_H

#include "panelkit.h"

#include <QImage>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QApplication;
class QEvent;
class QMenu;

struct pk_draw_area;  // drawing-area record, defined by the drawing code
struct pk_table;      // table layout, defined by the table code

// Menu record: type data of a popup or pulldown.
struct pk_menu {
  G_UI_object owner = nullptr;       // main window, or the popup's owner
  std::vector<G_UI_object> items;    // in the order added
};

// Menu-item record: type data of a menu item.
struct pk_menu_item {
  G_UI_object menu = nullptr;        // the popup or pulldown it belongs to
  bool separator = false;
  int shown = 1;
  int enabled = 1;
  int toggle = -1;                   // -1 plain, 0 off, 1 on (any non-zero on)
  int command = -1;                  // pulldown command number, else -1
  QPointer<QAction> action;          // pulldown items: the action in the bar
};

// The object record behind every G_UI_object handle.  Owned by the library
// for the life of the process.
struct G_UI_object_rec {
  int type = 0;
  QPointer<QWidget> window;          // the widget (a QMenu for a pulldown)
  QPointer<QWidget> client;          // where children go (often == window)
  int show_state = 1;                // 1 open, 2 iconified, 3 hidden
  int reason = 0;                    // non-zero while the callback runs
  G_UI_callback_proc callback = nullptr;
  void *client_data = nullptr;
  G_UI_object popup = nullptr;       // attached popup menu
  G_UI_picture picture = nullptr;    // picture on a label or button
  int picture_owned = 0;
  int color = -1;                    // colormap index, -1 = button face
  G_UI_help_proc help_proc = nullptr;
  void *help_data = nullptr;
  G_UI_object parent = nullptr;      // whose children list holds this one
  std::vector<G_UI_object> children; // creation order
  std::string label;                 // text as given, line ends as CR LF

  // Type data.
  pk_menu *menu = nullptr;           // popup, pulldown
  pk_menu_item *item = nullptr;      // menu item
  pk_draw_area *draw = nullptr;      // drawing area (drawing code)
  pk_table *table = nullptr;         // table
  int label_align = 1;               // label: 1 left, 2 centre, 3 right
  int list_policy = 1;               // list: 1 single, 2 multiple
  float slider_min = 0.0f, slider_max = 100.0f, slider_step = 10.0f;
  int notify = 1;                    // table, text editor
  int input_limit = 0;               // input field: characters the user may type
  int resize_pending = 0;            // top-level: a size change not reported
};

// ---- Building state ------------------------------------------------------

struct pk_building_state {
  G_UI_object current_window = nullptr;
  G_UI_object current_panel = nullptr;
  G_UI_object last_toplevel = nullptr;
  std::vector<G_UI_object> toplevels;  // forms, dialogs, main windows, areas
};
pk_building_state &pk_building();

// The current panel, else the current window; fatal without either.
G_UI_object pk_current_parent();
// Fatal nesting report of a begin call while a window is current.
void pk_check_no_window(const char *function);
// Makes obj the current window; toplevel: also the last top-level window
// and appended to the top-level list.
void pk_make_current(G_UI_object obj, bool toplevel);
// Ends the current window; warns with message when there is none.
void pk_end_window(const char *function, const char *message);

// ---- Objects ---------------------------------------------------------------

// A new record of that type for the widget (may be null), appended to the
// children of the current panel or window when there is one.
G_UI_object pk_new_object(int type, QWidget *window);
// Ties a widget made after its record to that record (window, and client
// when none is set yet).
void pk_bind_widget(G_UI_object obj, QWidget *window);
// The object a widget (or QObject) belongs to, or null.
G_UI_object pk_object_of(const QObject *widget);
// The widget children of obj are placed in; null for a menu, which holds
// no widgets.
QWidget *pk_parent_widget(G_UI_object obj);
// Every object made so far, in creation order.
const std::vector<G_UI_object> &pk_all_objects();
// Applies the object's colour field to its widget (background, palette).
void pk_apply_color(G_UI_object obj);
// The height of a main window's menu bar holding one line of pulldowns.
int pk_menu_bar_height();
// True for forms, main windows, dialogs and top-level drawing areas.
bool pk_is_toplevel(G_UI_object obj);
// The top-level window of the object's widget, or null.
QWidget *pk_toplevel_widget(G_UI_object obj);
// The title of the object's top-level window into *title; false for a
// popup or an object without a window.  Leaves every getter buffer alone.
bool pk_title(G_UI_object obj, std::string *title);

// ---- Callbacks --------------------------------------------------------------

typedef void (*pk_dispatch_fn)(G_UI_object obj, int reason);
// Stores the reason, calls the callback with the client data, restores.
void pk_dispatch(G_UI_object obj, int reason);
// Top-level window rules shared by every top-level widget (see above).
bool pk_toplevel_event(G_UI_object obj, QEvent *event, pk_dispatch_fn dispatch);

// ---- Reports ----------------------------------------------------------------

// "\nFunction: <function>, FATAL ERROR\n" + message; exits with status -1.
[[noreturn]] void pk_fatal(const char *function, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// "\nFunction: <function>, WARNING\n" + message.
void pk_warning(const char *function, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// "<function>: not implemented\n" on standard output.
void pk_not_implemented(const char *function);

// ---- Text -------------------------------------------------------------------

// Bytes as shown: UTF-8 when valid, else Latin-1.  Null gives "".
QString pk_qstring(const char *text);
// Bare line feeds turned into carriage return plus line feed.
std::string pk_crlf(const char *text);
// CR LF pairs turned into line feeds, for showing in Qt.
QString pk_shown_text(const std::string &crlf_text);
// QString back to UTF-8 bytes with line feeds as CR LF.
std::string pk_bytes_crlf(const QString &text);
// Copies value into the buffer and returns its characters.
const char *pk_keep(std::string &buffer, const std::string &value);

// ---- Colormap ---------------------------------------------------------------

int pk_color_count();
int pk_color_mode();
QRgb pk_color_rgb(int index);
const std::vector<QRgb> &pk_color_table();
void pk_colormap_ensure();
// Calls fn(index) after every entry change while context lives.
void pk_colormap_watch(QObject *context, std::function<void(int index)> fn);
// True once G_UI_disable_feedback was called.
bool pk_feedback_disabled();
// The button-face colour of the system.
QRgb pk_button_face();

// ---- Pictures ---------------------------------------------------------------

// The picture as an image in its own colours, first stored row on top.
QImage pk_picture_image(G_UI_picture picture);

// ---- Application ------------------------------------------------------------

QApplication *pk_app();

#endif  // PK_OBJECT_H
