// The shell's side of the hypertext part: the forms, questions and tool
// dialogs that macros and the browser link reach through their hooks.
#include <stdio.h>

#include "binding_hooks.h"
#include "designer.h"
#include "hypertext.h"
#include "model_link.h"
#include "notice.h"
#include "model_manager.h"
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

// Drawing is paused by a macro's "pause" until its "resume": the binding's
// own redraws (after a reset or a data load) wait as well.
int drawing_enabled()
{
  return !gui_macro_paused();
}

TESK_SCREEN *current_pane()
{
  TESK_GUI *g = gui_state();
  return g ? g->current_pane : nullptr;
}

struct ControlHelp {
  G_UI_object (*object)(int which);
  int which;
  const char *topic; // "Topic/anchor" of the user guide
};

const ControlHelp kControlHelp[] = {
    {gui_model_manager_object, TESK_MM_DIALOG, "Model Manager/model"},
    {gui_model_manager_object, TESK_MM_DOMAIN, "Model Manager/domains"},
    {gui_model_manager_object, TESK_MM_MIN, "Model Manager/minimum"},
    {gui_model_manager_object, TESK_MM_MAX, "Model Manager/maximum"},
    {gui_model_manager_object, TESK_MM_STEP, "Model Manager/step"},
    {gui_model_manager_object, TESK_MM_SAMPLE, "Model Manager/sample"},
    {gui_model_manager_object, TESK_MM_ERROR, "Model Manager/error"},
    {gui_model_manager_object, TESK_MM_METHOD, "Model Manager/method"},
    {gui_model_manager_object, TESK_MM_RUN, "Model Manager/run"},
    {gui_model_manager_object, TESK_MM_OK, "Model Manager/dismiss"},
    {gui_time_control_object, TESK_TC_TIME_SLIDER, "Video Control/video"},
    {gui_time_control_object, TESK_TC_TIME_FIELD, "Video Control/current time"},
    {gui_time_control_object, TESK_TC_PLAY, "Video Control/play"},
    {gui_time_control_object, TESK_TC_REVERSE, "Video Control/reverse"},
    {gui_time_control_object, TESK_TC_BACKWARD, "Video Control/backward play"},
    {gui_time_control_object, TESK_TC_PAUSE, "Video Control/pause"},
    {gui_time_control_object, TESK_TC_PREV, "Video Control/previous"},
    {gui_time_control_object, TESK_TC_NEXT, "Video Control/next"},
    {gui_time_control_object, TESK_TC_STOP, "Video Control/stop"},
    {gui_time_control_object, TESK_TC_REPEAT, "Video Control/repeat"},
    {gui_time_control_object, TESK_TC_START_SLIDER, "Video Control/timestart"},
    {gui_time_control_object, TESK_TC_START_FIELD, "Video Control/start time"},
    {gui_time_control_object, TESK_TC_STOP_SLIDER, "Video Control/stop time"},
    {gui_time_control_object, TESK_TC_STOP_FIELD, "Video Control/stop time"},
    {gui_time_control_object, TESK_TC_SPEED_SLIDER, "Video Control/Speed"},
    {gui_time_control_object, TESK_TC_SPEED_FIELD, "Video Control/Speed"},
};

}  // namespace

void shell_attach_dialog_help(void)
{
  // The dialogs that attach their own help hand it to the guide; the two
  // that do not get theirs here.
  gui_set_dialog_help_proc(gui_dialog_help_proc);
  for (const ControlHelp &c : kControlHelp)
    if (G_UI_object o = c.object(c.which)) gui_set_control_help(o, c.topic);
}

void shell_link_hypertext(void)
{
  TESK_HYPERTEXT_HOOKS h = {};
  h.show_error = gui_error_box;
  h.show_message = gui_message_box;
  h.show_titled = gui_titled_box;
  h.ask = gui_caution_box;
  h.feature_unavailable = gui_feature_unavailable;
  h.video = video;
  h.current_pane = current_pane;
  h.open_print_dialog = gui_open_print_dialog;
  gui_set_hypertext_hooks(&h);
  gui_viewer_hooks()->drawing_enabled = drawing_enabled;
  // A widget released in use mode runs its macro through the interpreter.
  gui_set_widget_macro_proc(gui_run_macro);
}
