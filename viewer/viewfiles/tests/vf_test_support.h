// What the view file tests share: the viewer set up offscreen with its main
// window, the sample model loaded, and temporary folders.
#ifndef TESK_VIEWFILES_TEST_SUPPORT_H
#define TESK_VIEWFILES_TEST_SUPPORT_H

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "mainwin.h"
#include "model_items.h"
#include "notice.h"
#include "panelkit.h"
#include "startup.h"
#include "test_files.h"
#include "test_viewer.h"
#include "viewer_state.h"
#include "viewmodel.h"

void shell_create_popups(G_UI_object area);

namespace vftest {

// The viewer with 180 colours, its main window and, when load_model is set,
// the sample model. Boxes are printed; questions answered with `answer`.
inline TESK_DISPLAY *viewer(bool load_model = true)
{
  static TESK_DISPLAY *d = nullptr;
  if (!d) {
    tesk_test::init_test_app("viewfiles_tests");
    tesk_test::make_viewer_colormap();
    tesk_test::connect_viewer_state();
    gui_viewmodel_init();
    d = tesk_test::add_main_window();
    shell_create_popups(d->draw_area);
  }
  gui_set_unattended(1, 1);
  if (load_model && !gui_model_loaded()) {
    std::string model = std::string(getenv("TESK_BUILD_DIR")) + "/models/trial1.mdl";
    gui_load_model(model.c_str(), 0);
  }
  return d;
}

class TempDir : public tesk_test::TempDir {
 public:
  TempDir() : tesk_test::TempDir("viewfiles") {}
};

using tesk_test::read_file;
using tesk_test::write_file;

inline std::string fixture(const char *name)
{
  return std::string(getenv("TESK_SOURCE_DIR")) + "/viewer/viewfiles/tests/fixtures/" + name;
}

}  // namespace vftest

#endif
