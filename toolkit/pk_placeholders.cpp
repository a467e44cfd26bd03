// pk_placeholders.cpp - functions kept in the interface for older callers:
// three-dimensional windows and hypertext queries.
#include "pk_object.h"

// ---- Three-dimensional windows: nothing at all ------------------------------

G_UI_object G_UI_bgn_gl_window(int width, int height) {
  (void)width;
  (void)height;
  // The null object can be handed on to calls such as G_UI_show_object or G_UI_set_object_pos,
  // which return at once on null.
  return nullptr;
}
int G_UI_end_gl_window(void) { return 0; }
G_UI_object G_UI_add_gl_window(int x, int y, int width, int height) {
  (void)x;
  (void)y;
  (void)width;
  (void)height;
  return nullptr;
}
// The comma expression uses the parameter, which keeps the compiler from warning about it, and
// yields 0. The queries below do the same.
int G_UI_get_gl_window_key(G_UI_object object) { return (void)object, 0; }
int G_UI_get_gl_window_but(G_UI_object object) { return (void)object, 0; }
int G_UI_get_gl_window_mod(G_UI_object object) { return (void)object, 0; }
float G_UI_get_gl_window_xpos(G_UI_object object) { return (void)object, 0.0f; }
float G_UI_get_gl_window_ypos(G_UI_object object) { return (void)object, 0.0f; }

// ---- Hypertext queries: a notice -----------------------------------------------

const char *G_UI_get_html_ref_spec(G_UI_object object) {
  (void)object;
  // The notice comes first, then null, so a caller must test the result before reading it as a
  // string.
  pk_not_implemented("G_UI_get_html_ref_spec");
  return nullptr;
}
const char *G_UI_get_html_ref_string(G_UI_object object) {
  (void)object;
  pk_not_implemented("G_UI_get_html_ref_string");
  return nullptr;
}
const char *G_UI_get_html_title(G_UI_object object) {
  (void)object;
  pk_not_implemented("G_UI_get_html_title");
  return nullptr;
}
int G_UI_get_html_string_pos(G_UI_object object, const char *text) {
  (void)object;
  (void)text;
  pk_not_implemented("G_UI_get_html_string_pos");
  // A caller cannot tell this 0 from a position at the very start of the text.
  return 0;
}
int G_UI_get_html_anchor_pos(G_UI_object object, const char *anchor) {
  (void)object;
  (void)anchor;
  pk_not_implemented("G_UI_get_html_anchor_pos");
  return 0;
}
int G_UI_get_html_start_pos(G_UI_object object) {
  (void)object;
  pk_not_implemented("G_UI_get_html_start_pos");
  return 0;
}
int G_UI_goto_html_pos(G_UI_object object, int position) {
  (void)object;
  (void)position;
  // Nothing scrolls. The object that G_UI_add_html_window returns is a plain text editor and is
  // moved with G_UI_set_text_position.
  pk_not_implemented("G_UI_goto_html_pos");
  return 0;
}
