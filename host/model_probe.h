/* Trying a model load in a short-lived helper process first. Internal. */
#ifndef TESK_MODEL_PROBE_H
#define TESK_MODEL_PROBE_H

#include <string>

namespace binding {

// Starts `program` with "--probe-model `path`" (the program hands that to
// gui_model_probe_main), waits at most `timeout_ms` for it and tells
// whether the library loaded there. On false *why holds the reason: the
// helper's own, a crash, a timeout or a helper that could not start.
bool probe_model_library(const char *program, const char *path, int timeout_ms, std::string *why);

}  // namespace binding

#endif
