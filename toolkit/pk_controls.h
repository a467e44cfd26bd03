// pk_controls.h - what the control files share: creation of a control in
// the current parent, the fixed-pitch font and pictures on controls.
#ifndef PK_CONTROLS_H
#define PK_CONTROLS_H

#include "pk_object.h"

#include <QFont>

// Creates a W child of the current parent at (x, y, width, height), shows
// it and makes its object record (stored in *out).  Without a current
// parent the process ends with the current-parent message; a parent that
// cannot hold widgets (a menu) ends it with `failure`.
template <class W>
W *pk_make_control(const char *function, const char *failure, int type, int x, int y,
                   int width, int height, G_UI_object *out) {
  G_UI_object parent = pk_current_parent();
  QWidget *parent_widget = pk_parent_widget(parent);
  if (!parent_widget) pk_fatal(function, "%s", failure);
  W *w = new W(parent_widget);
  w->setGeometry(x, y, width, height);
  w->show();
  *out = pk_new_object(type, w);
  return w;
}

// The system's fixed-pitch font (lists, tables, text editors).
QFont pk_fixed_font();

// Gives a label or button a picture (owned: freed when replaced), clears
// its text and repaints it.
void pk_set_control_picture(G_UI_object obj, G_UI_picture picture, bool owned);

// The text of an input field, and the whole text of a text editor or
// table (lines ending in CR LF), for getters that must not touch the
// buffers of G_UI_get_input_string and G_UI_get_text_string.
std::string pk_input_text(G_UI_object input);
std::string pk_editor_text(G_UI_object editor);

#endif  // PK_CONTROLS_H
