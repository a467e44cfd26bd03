// Process entry of the viewer: the crash guard wraps everything.
#include "crash_guard.h"
#include "model_loader.h"
#include "startup.h"

int main(int argc, char **argv)
{
  // Started again to try a model load: before the crash guard, so that a
  // crash there ends the helper quietly and the viewer reports it.
  int probe = gui_model_probe_main(argc, argv);
  if (probe >= 0) return probe;
  gui_install_crash_guard(nullptr);
  return gui_run_guarded(gui_viewer_main, argc, argv);
}
