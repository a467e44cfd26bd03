// What the view file tests share: the viewer set up offscreen with its main
// window, the sample model loaded, and temporary folders.
#ifndef TESK_VIEWFILES_TEST_SUPPORT_H
#define TESK_VIEWFILES_TEST_SUPPORT_H

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "mainwin.h"
#include "model_items.h"
#include "notice.h"
#include "panelkit.h"
#include "startup.h"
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
    static int argc = 1;
    static char name[] = "viewfiles_tests";
    static char *argv[] = {name, nullptr};
    G_UI_init_app(&argc, argv);
    G_UI_set_mode_colormap(0);
    G_UI_set_num_color(180);
    G_UI_create_colormap();
    G_UI_init_colormap();
    gui_init_state();
    gui_connect_viewer();
    gui_viewmodel_init();
    d = gui_add_panel("TESK Viewer", 2, 640, 480);
    gui_build_main_window(d);
    shell_create_popups(d->draw_area);
  }
  gui_set_unattended(1, 1);
  if (load_model && !gui_model_loaded()) {
    std::string model = std::string(getenv("TESK_BUILD_DIR")) + "/models/trial1.mdl";
    gui_load_model(model.c_str(), 0);
  }
  return d;
}

class TempDir {
 public:
  TempDir()
  {
    char tmpl[] = "/tmp/tesk-viewfiles-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir()
  {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string &path, const std::string &text)
{
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string fixture(const char *name)
{
  return std::string(getenv("TESK_SOURCE_DIR")) + "/viewer/viewfiles/tests/fixtures/" + name;
}

}  // namespace vftest

#endif
