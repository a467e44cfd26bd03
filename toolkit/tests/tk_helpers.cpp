/*
 * Logs callbacks in one shared list and reaches the widgets behind objects.
 */
#include "tk_helpers.h"

#include "pk_object.h"

QWidget *tk_widget(G_UI_object obj) { return obj ? obj->window.data() : nullptr; }

std::vector<tk_call> &tk_calls() {
  static std::vector<tk_call> calls;
  return calls;
}

// Copies the reason now, as the object's next callback can change it.
void tk_record(G_UI_object object, void *data) {
  tk_calls().push_back({object, G_UI_get_reason(object), data});
}
