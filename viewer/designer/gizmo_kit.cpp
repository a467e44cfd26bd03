/*
 * Builds and runs the dialogs of the gizmos. Opening one builds its controls on first use, fills
 * them from the selected widget and shows the dialog. Each control with a handler is entered in
 * one shared map, and a toolkit callback or a direct call to fire looks it up there and runs it.
 * While a fill is setting controls, the filling flag makes fire ignore the changes it causes. The
 * open flag is cleared before a dialog is closed, so only a closing by the user runs the closed
 * procedure.
 */
#include "gizmo_kit.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "viewer_state.h"

namespace designer {

namespace {

struct Control {
  Gizmo *gizmo;
  std::function<void()> handler;
};
// The map is created on first use and holds plain pointers to gizmos, so a gizmo must outlive its
// controls.
std::map<G_UI_object, Control> &handlers()
{
  static std::map<G_UI_object, Control> m;
  return m;
}

void on_control(G_UI_object object, void *)
{
  fire(object);
}

void on_dialog(G_UI_object object, void *data)
{
  Gizmo *g = static_cast<Gizmo *>(data);
  const int reason = G_UI_get_reason(object);
  // close_gizmo has already cleared open when the program closes the dialog, so such a close
  // report stops here.
  if ((reason == G_UI_REASON_CLOSE || reason == G_UI_REASON_QUIT) && g->open) {
    g->open = false;
    G_UI_close_dialog(object);
    if (g->closed) g->closed(*g);
  }
}

// Records the control under its name. With a null handler no callback is set, and fire returns
// false for the control.
G_UI_object named(Gizmo &g, const char *name, G_UI_object o, std::function<void()> handler)
{
  g.controls[name] = o;
  if (handler) {
    handlers()[o] = Control{&g, std::move(handler)};
    G_UI_set_callback(o, on_control, nullptr);
  }
  return o;
}

void build(Gizmo &g)
{
  if (g.dialog) return;
  g.dialog = G_UI_bgn_dialog(g.width, g.height);
  G_UI_set_title(g.dialog, g.title);
  G_UI_set_callback(g.dialog, on_dialog, &g);
  g.build(g);
  G_UI_end_dialog();
}

}  // namespace

G_UI_object Gizmo::operator[](const std::string &name) const
{
  auto it = controls.find(name);
  return it == controls.end() ? nullptr : it->second;
}

bool fire(G_UI_object control)
{
  auto it = handlers().find(control);
  if (it == handlers().end() || it->second.gizmo->filling) return false;
  it->second.handler();
  return true;
}

G_UI_object add_label(Gizmo &g, const char *name, int x, int y, int w, int h, const char *text)
{
  return named(g, name, G_UI_add_label(x, y, w, h, text), nullptr);
}

G_UI_object add_input(Gizmo &g, const char *name, int x, int y, int w, int h, int maxlen,
                      std::function<void()> handler)
{
  return named(g, name, G_UI_add_input(x, y, w, h, maxlen), std::move(handler));
}

G_UI_object add_choice(Gizmo &g, const char *name, int x, int y, int w, int h,
                       std::initializer_list<const char *> items, std::function<void()> handler)
{
  G_UI_object c = G_UI_add_choice(x, y, w, h);
  G_UI_new_choice_items(c, (int)items.size(), items.begin());
  return named(g, name, c, std::move(handler));
}

G_UI_object add_toggle(Gizmo &g, const char *name, int x, int y, int w, int h, const char *text,
                       std::function<void()> handler)
{
  return named(g, name, G_UI_add_toggle_button(x, y, w, h, text), std::move(handler));
}

G_UI_object add_button(Gizmo &g, const char *name, int x, int y, int w, int h, const char *text,
                       std::function<void()> handler)
{
  return named(g, name, G_UI_add_push_button(x, y, w, h, text), std::move(handler));
}

G_UI_object add_list(Gizmo &g, const char *name, int x, int y, int w, int h,
                     std::function<void()> handler)
{
  return named(g, name, G_UI_add_list(x, y, w, h), std::move(handler));
}

// Does nothing until the dialog is built, so it may be called for a gizmo that was never opened.
void refill(Gizmo &g)
{
  if (!g.dialog || !g.fill) return;
  g.filling = true;
  g.fill(g);
  g.filling = false;
}

void open_gizmo(Gizmo &g)
{
  build(g);
  refill(g);
  G_UI_open_dialog(g.dialog, 1);
  g.open = true;
}

void close_gizmo(Gizmo &g)
{
  if (!g.dialog || !g.open) return;
  g.open = false;  // before: closing reports a close of its own
  G_UI_close_dialog(g.dialog);
}

TESK_INSTANCE *selected_instance()
{
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  return h->selection ? h->selection() : nullptr;
}

TESK_VIEWNODE *selected_node()
{
  return gui_instance_node(selected_instance());
}

std::string shorten(const std::string &text)
{
  // Longer text keeps its first 5 and last 17 characters around four dots, which makes exactly 26.
  if (text.size() <= 26) return text;
  return text.substr(0, 5) + "...." + text.substr(text.size() - 17);
}

std::string widget_title(const TESK_VIEWNODE *node)
{
  if (!node) return "";
  const char *t = design_mode() ? node->name : node->label;
  return shorten(t ? t : "");
}

bool read_double(G_UI_object input, double *value)
{
  const char *text = G_UI_get_input_string(input);
  char *end = nullptr;
  errno = 0;
  double v = strtod(text, &end);
  while (end && (*end == ' ' || *end == '\t')) end++;
  // Refuses empty text, trailing characters other than blanks, values out of double's range,
  // infinities and NaN. The caller's value is untouched on failure.
  if (end == text || !end || *end || errno || !isfinite(v)) return false;
  *value = v;
  return true;
}

bool read_int(G_UI_object input, int *value)
{
  double v;
  // Whole values in other spellings pass, such as 3.0 or 1e3, while 2.5 does not. The limit of 1e9
  // keeps the conversion to int in range.
  if (!read_double(input, &v) || v != floor(v) || fabs(v) > 1e9) return false;
  *value = (int)v;
  return true;
}

void show_number(G_UI_object input, double value, int decimals)
{
  char buf[64];
  snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals > 12 ? 12 : decimals, value);
  G_UI_set_input_string(input, buf);
}

void show_int(G_UI_object input, int value)
{
  char buf[32];
  snprintf(buf, sizeof buf, "%d", value);
  G_UI_set_input_string(input, buf);
}

void show_color(G_UI_object button, int color)
{
  if (button) G_UI_set_object_color(button, color);
}

}  // namespace designer
