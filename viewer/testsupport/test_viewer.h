// The viewer in a test program: its state connected to the shell's hooks,
// its main window offscreen, and the sample model in a folder of its own.
#ifndef TESK_TEST_VIEWER_H
#define TESK_TEST_VIEWER_H

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "mainwin.h"
#include "panelkit.h"
#include "startup.h"
#include "test_app.h"
#include "viewer_state.h"

namespace tesk_test {

// The viewer's state, with the shell's hooks installed.
inline void connect_viewer_state()
{
  gui_init_state();
  gui_connect_viewer();
}

// A new display of 640 x 480 with the viewer's main window in it.
inline TESK_DISPLAY *add_main_window()
{
  TESK_DISPLAY *d = gui_add_panel("TESK Viewer", 2, 640, 480);
  gui_build_main_window(d);
  return d;
}

// The toolkit, the viewer's state and its main window, in that order.
inline TESK_DISPLAY *start_main_window(const char *program)
{
  init_test_app(program);
  connect_viewer_state();
  return add_main_window();
}

// Copies the built sample model with its scenarios (every "trial1*" file
// under TESK_BUILD_DIR/models) into folder.
inline void copy_sample_model(const std::string &folder)
{
  namespace fs = std::filesystem;
  fs::path models = fs::path(getenv("TESK_BUILD_DIR")) / "models";
  for (const auto &f : fs::directory_iterator(models))
    if (f.path().filename().string().rfind("trial1", 0) == 0)
      fs::copy_file(f.path(), fs::path(folder) / f.path().filename());
}

}  // namespace tesk_test

#endif
