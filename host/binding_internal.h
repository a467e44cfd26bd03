/* Shared inside the model binding: the installed hooks, the slots and the
   printing of consistency problems. Internal. */
#ifndef TESK_BINDING_INTERNAL_H
#define TESK_BINDING_INTERNAL_H

#include "binding_hooks.h"
#include "model_loader.h"

namespace binding {

// The installed tables; entries may be null.
const TESK_VIEWER_HOOKS &viewer();
const TESK_NODE_ACCESS &nodes();

// The model slots (shorthand for *gui_model_slots()).
inline const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

// Answer of a getter hook, or `fallback` when it is empty.
inline int ask(int (*hook)(void), int fallback) { return hook ? hook() : fallback; }

// Prints a consistency problem (printf format) through the print_problem
// hook, else to standard output.
void print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Shows the error form through the hook (nothing without one).
void show_error(const char *line1, const char *line2, const char *line3);

// Unloads the current model library (if any) and keeps the reason of the
// last failed load.
void unload_model_library();

// While held, the loader refuses to load or unload: a run is going on
// inside the current model.
void hold_model(bool held);
bool model_held();

}  // namespace binding

// Calls a viewer hook when it is set.
#define BINDING_HOOK(name, ...)                                     \
  do {                                                              \
    if (binding::viewer().name) binding::viewer().name(__VA_ARGS__); \
  } while (0)

#endif
