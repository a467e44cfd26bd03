// The small frame every gizmo is built on: a dialog built on first use,
// named controls with one handler each, an open flag that the close box
// clears, and a fill procedure that shows the selected widget.
#ifndef TESK_DESIGNER_GIZMO_KIT_H
#define TESK_DESIGNER_GIZMO_KIT_H

#include <functional>
#include <map>
#include <string>

#include "designer_internal.h"
#include "panelkit.h"

namespace designer {

struct Gizmo {
  Gizmo(const char *t, int w, int h, void (*b)(Gizmo &), void (*f)(Gizmo &))
      : title(t), width(w), height(h), build(b), fill(f)
  {
  }
  const char *title;
  int width, height;
  void (*build)(Gizmo &g);
  void (*fill)(Gizmo &g);
  void (*closed)(Gizmo &g) = nullptr;  // the user closed it
  G_UI_object dialog = nullptr;
  bool open = false;
  bool filling = false;  // controls set by fill report no change
  std::map<std::string, G_UI_object> controls;
  G_UI_object operator[](const std::string &name) const;
};

// Controls: each is named in the gizmo and runs its handler when the
// toolkit reports a change (the handler is not run while filling).
G_UI_object add_label(Gizmo &g, const char *name, int x, int y, int w, int h, const char *text);
G_UI_object add_input(Gizmo &g, const char *name, int x, int y, int w, int h, int maxlen,
                      std::function<void()> handler);
G_UI_object add_choice(Gizmo &g, const char *name, int x, int y, int w, int h,
                       std::initializer_list<const char *> items, std::function<void()> handler);
G_UI_object add_toggle(Gizmo &g, const char *name, int x, int y, int w, int h, const char *text,
                       std::function<void()> handler);
G_UI_object add_button(Gizmo &g, const char *name, int x, int y, int w, int h, const char *text,
                       std::function<void()> handler);
G_UI_object add_list(Gizmo &g, const char *name, int x, int y, int w, int h,
                     std::function<void()> handler);

void open_gizmo(Gizmo &g);
void close_gizmo(Gizmo &g);
void refill(Gizmo &g);
// Runs a control's handler as the toolkit would after a change.
bool fire(G_UI_object control);

// The selected widget and its instance (null when none).
TESK_VIEWNODE *selected_node();
TESK_INSTANCE *selected_instance();
// The first row's text: the name in design mode, the label in use mode,
// shortened to 26 characters.
std::string widget_title(const TESK_VIEWNODE *node);
std::string shorten(const std::string &text);

// Number inputs: the text as a number, or false (the input then shows
// the old value again).
bool read_double(G_UI_object input, double *value);
bool read_int(G_UI_object input, int *value);
void show_number(G_UI_object input, double value, int decimals);
void show_int(G_UI_object input, int value);

// The colour buttons: the button shows colour index `color`.
void show_color(G_UI_object button, int color);

}  // namespace designer

#endif
