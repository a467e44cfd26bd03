// pk_objects.cpp - the generic object operations: tree, visibility,
// geometry, colours, cursors and labels.
#include "pk_object.h"

void pk_apply_color(G_UI_object obj) {
  if (obj && obj->window) obj->window->update();
}
