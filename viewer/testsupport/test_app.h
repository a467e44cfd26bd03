// The toolkit started for a test program, and the viewer's colormap.
#ifndef TESK_TEST_APP_H
#define TESK_TEST_APP_H

#include <string>

#include "panelkit.h"

namespace tesk_test {

// Starts the toolkit with the program name `program` as its only argument
// (the arguments live as long as the process, as the toolkit expects).
inline void init_test_app(const char *program)
{
  static std::string name;
  static int argc = 1;
  static char *argv[2] = {nullptr, nullptr};
  name = program;
  argv[0] = name.data();
  G_UI_init_app(&argc, argv);
}

// The viewer's colormap of 180 entries, as start-up makes it.
inline void make_viewer_colormap()
{
  G_UI_set_mode_colormap(0);
  G_UI_set_num_color(180);
  G_UI_create_colormap();
  G_UI_init_colormap();
}

}  // namespace tesk_test

#endif
