// The shell's side of the hypertext part: the forms, questions and tool
// dialogs that macros and the browser link reach through their hooks.
#include <stdio.h>

#include "hypertext.h"
#include "model_link.h"
#include "notice.h"
#include "time_control.h"
#include "tools.h"
#include "viewer_state.h"

namespace {

// The video settings of macros on the time control.
int video(int setting, double value)
{
  switch (setting) {
  case TESK_VIDEO_TNOW: gui_set_play_time(value, 1); break;
  case TESK_VIDEO_TMAX: gui_set_stop_time(value); break;
  case TESK_VIDEO_TMIN: gui_set_start_time(value); break;
  case TESK_VIDEO_SPEED: gui_set_play_speed(value); break;
  case TESK_VIDEO_PAUSE: gui_set_paused(value != 0); break;
  case TESK_VIDEO_REPEAT: gui_set_repeat(value != 0); break;
  case TESK_VIDEO_PLAY: gui_set_play_state(TESK_PLAY_FORWARD); break;
  case TESK_VIDEO_BPLAY: gui_set_play_state(TESK_PLAY_BACKWARD); break;
  case TESK_VIDEO_STOP: gui_set_play_state(TESK_PLAY_STOPPED); break;
  default: return 0;
  }
  return 1;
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
  h.video = video;
  h.current_pane = current_pane;
  h.open_print_dialog = gui_open_print_dialog;
  gui_set_hypertext_hooks(&h);
}
