// The shell's side of the hypertext part: the forms, questions and tool
// dialogs that macros and the browser link reach through their hooks.
#include <stdio.h>

#include "hypertext.h"
#include "model_link.h"
#include "notice.h"
#include "tools.h"
#include "viewer_state.h"

namespace {

int load_scenario(const char *name)
{
  return shell_load_startup_scenario(name);
}

TESK_SCREEN *current_pane()
{
  TESK_GUI *g = gui_state();
  return g ? g->current_pane : nullptr;
}

}  // namespace

void shell_link_hypertext(void)
{
  TESK_HYPERTEXT_HOOKS h = {};
  h.show_error = gui_error_box;
  h.show_message = gui_message_box;
  h.show_titled = gui_titled_box;
  h.ask = gui_question_box;
  h.feature_unavailable = gui_feature_unavailable;
  h.load_scenario = load_scenario;
  h.current_pane = current_pane;
  h.open_print_dialog = gui_open_print_dialog;
  gui_set_hypertext_hooks(&h);
}
