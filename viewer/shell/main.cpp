// Process entry of the viewer: the crash guard wraps everything.
#include "crash_guard.h"
#include "startup.h"

int main(int argc, char **argv)
{
  gui_install_crash_guard(nullptr);
  return gui_run_guarded(gui_viewer_main, argc, argv);
}
