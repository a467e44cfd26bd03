// Storage of the viewer hooks and the node access, and the two ways the
// binding reports problems.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "binding_internal.h"

namespace {

TESK_VIEWER_HOOKS g_viewer = {};
TESK_NODE_ACCESS g_nodes = {};
bool g_held = false;

}  // namespace

namespace binding {

const TESK_VIEWER_HOOKS &viewer() { return g_viewer; }
const TESK_NODE_ACCESS &nodes() { return g_nodes; }

void print(const char *fmt, ...) {
  char line[1024];
  va_list args;
  va_start(args, fmt);
  // Text beyond 1023 characters is cut here, and a newline at its end is lost with it.
  vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  if (g_viewer.print_problem) {
    g_viewer.print_problem(line);
  } else {
    fputs(line, stdout);
    fflush(stdout);
  }
}

void show_error(const char *line1, const char *line2, const char *line3) {
  if (g_viewer.show_error) g_viewer.show_error(line1, line2, line3);
}

void hold_model(bool held) { g_held = held; }
bool model_held() { return g_held; }

}  // namespace binding

// Replaces every entry, so hooks set earlier through gui_viewer_hooks are lost, though the pointer
// it returned stays valid.
void gui_set_viewer_hooks(const TESK_VIEWER_HOOKS *hooks) { g_viewer = hooks ? *hooks : TESK_VIEWER_HOOKS{}; }

TESK_VIEWER_HOOKS *gui_viewer_hooks(void) { return &g_viewer; }

void gui_set_node_access(const TESK_NODE_ACCESS *access) { g_nodes = access ? *access : TESK_NODE_ACCESS{}; }

// times and values are not freed, since they point into the model's buffers. Clearing the record
// afterwards makes a second call harmless, because free accepts null.
void gui_free_item_data(TESK_ITEM_DATA *data) {
  if (!data) return;
  free(data->edit);
  free(data->second);
  free(data->edit_times);
  *data = TESK_ITEM_DATA{};
}
