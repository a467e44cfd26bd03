// The tool dialogs: building them at start-up and the entry points the main
// window calls. Dialogs that do not exist yet tell the user so.
#include "tools.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "binding_hooks.h"
#include "model_items.h"
#include "model_loader.h"
#include "model_manager.h"
#include "notice.h"
#include "options_dialog.h"
#include "print_dialog.h"
#include "protect_dialog.h"
#include "panelkit.h"
#include "scenario_manager.h"
#include "table_link.h"
#include "time_control.h"
#include "view_manager.h"
#include "window_adapter.h"

namespace {

// Ties the separate tool dialogs to the main window: it builds them, switches them on and off with
// the model, and passes on requests to open them. Its number readers are shared helpers that
// report bad input in an error box and leave the caller's value untouched. Help requests go
// through one replaceable procedure held here. gui_create_tool_dialogs has to run before a call
// that works on a built dialog, such as opening the time control.
G_UI_help_proc g_help_proc = nullptr;

// Looks up the procedure when help is asked for, so controls may be given their topics before the
// program sets it, and replacing it later reaches them all. Without one, the request is dropped.
void forward_help(G_UI_object object, void *topic)
{
  if (g_help_proc) g_help_proc(object, topic);
}

// Skips blanks; true when nothing else follows.
bool only_blanks(const char *p)
{
  while (p && (*p == ' ' || *p == '\t')) ++p;
  return p && !*p;
}

}  // namespace

void gui_set_control_help(G_UI_object object, const char *topic)
{
  // The topic travels as a bare pointer, so its text must stay alive for as long as the control
  // can ask for help.
  G_UI_set_helpproc(object, forward_help, const_cast<char *>(topic));
}

void gui_set_dialog_help_proc(G_UI_help_proc proc) { g_help_proc = proc; }

int gui_read_number_field(G_UI_object field, double *out)
{
  const char *text = G_UI_get_input_string(field);
  char *end = nullptr;
  double v = strtod(text, &end);
  if (end == text || !only_blanks(end)) {
    gui_error_box("Error: not a number:", text, "The setting is kept.");
    return 0;
  }
  // Text such as "inf", "nan" or the overflowing "1e999" parses completely, so it passes the first
  // check and has to be refused here.
  if (!isfinite(v)) {
    gui_error_box("Error: the value must be a finite number:", text, "The setting is kept.");
    return 0;
  }
  *out = v;
  return 1;
}

int gui_read_int_field(G_UI_object field, int lo, int hi, int *out)
{
  const char *text = G_UI_get_input_string(field);
  char *end = nullptr;
  // strtol reports overflow only through errno and never clears it, so an older error would
  // otherwise be taken for one from this number.
  errno = 0;
  long v = strtol(text, &end, 10);
  // Base 10 stops at the first other character: "3.5" and "0x10" are refused, while "010" reads as
  // 10.
  if (end == text || !only_blanks(end)) {
    gui_error_box("Error: not a whole number:", text, "The setting is kept.");
    return 0;
  }
  // The errno test is needed besides the bounds: where long is as wide as int, an overflowing
  // number comes back as the largest int and would pass when hi is that value.
  if (errno == ERANGE || v < lo || v > hi) {
    char range[96];
    snprintf(range, sizeof range, "Error: the value must lie between %d and %d:", lo, hi);
    gui_error_box(range, text, "The setting is kept.");
    return 0;
  }
  *out = (int)v;
  return 1;
}

void gui_create_tool_dialogs(void)
{
  gui_create_model_manager();
  gui_create_scenario_manager();
  gui_create_time_control();
  gui_create_print_dialog();
  gui_create_view_manager();
  gui_create_options_dialog();
  gui_create_protect_dialogs();
  gui_viewer_hooks()->fill_domain_choices = gui_fill_model_domains;
  // Comes last because the enable calls act on built panels; gui_enable_time_control, for one,
  // returns at once when its panel is null. The model state is asked for, not assumed.
  gui_enable_model_tools(gui_model_loaded());
}

void gui_init_tool_dialogs(void) {}
void gui_refresh_tool_dialogs(void)
{
  gui_refresh_scenario_manager();
  gui_refresh_view_manager();
}
// A setting changed elsewhere (an options file, a macro): the dialog shows
// the options as they are now.
void gui_option_dialog_show(const char *, int) { gui_refresh_options_dialog(); }

void gui_set_tools_busy(int flag)
{
  G_UI_set_object_cursor(gui_model_manager_object(TESK_MM_DIALOG), flag ? 1 : 0);
  G_UI_set_object_cursor(gui_scenario_manager_object(TESK_SM_DIALOG), flag ? 1 : 0);
  G_UI_set_object_cursor(gui_time_control_object(TESK_TC_DIALOG), flag ? 1 : 0);
  G_UI_set_object_cursor(gui_print_dialog_object(TESK_PD_DIALOG), flag ? 1 : 0);
  G_UI_set_object_cursor(gui_view_manager_object(TESK_VM_DIALOG), flag ? 1 : 0);
  G_UI_set_object_cursor(gui_options_dialog_object(TESK_OD_DIALOG), flag ? 1 : 0);
}

void gui_enable_model_tools(int enabled)
{
  gui_enable_model_manager(enabled);
  gui_enable_scenario_manager(enabled);
  gui_enable_time_control(enabled);
}

void gui_pause_playback(void)
{
  // Only running play is paused, so a stopped control does not pick up a pause flag. Nothing here
  // resumes it; gui_set_paused(0) or a new play state does.
  const TESK_TIME_CONTROL *tc = gui_time_control();
  if (tc->play_state != TESK_PLAY_STOPPED && !tc->paused) gui_set_paused(1);
}

void gui_time_settings_changed(void)
{
  gui_show_model_domain();
  // The domain display is refreshed even without a model, but the slots are dereferenced below, so
  // this check must stay ahead of them.
  if (!gui_model_loaded()) return;
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  gui_time_model_range(ms.MS_get_tmin(), ms.MS_get_tmax(), ms.MS_get_tsamp());
}

void gui_open_model_manager(void) { gui_show_model_manager(); }
void gui_open_option_dialog(void) { gui_show_options_dialog(); }
void gui_open_view_manager(void) { gui_show_view_manager(); }
void gui_open_scenario_manager(void) { gui_show_scenario_manager(); }
void gui_open_time_control(void) { G_UI_open_dialog(gui_time_control_object(TESK_TC_DIALOG), 1); }
void gui_open_print_dialog(void) { gui_show_print_dialog(); }
void gui_open_protect_dialog(void) { gui_protect_view(); }
void gui_open_table_editor(void)
{
  TESK_GUI *g = gui_state();
  // Without a selection nothing opens.
  if (g && g->selected) gui_show_table(g->selected);
}

void gui_close_table_editor(void) { gui_table_editor_done(0); }

void gui_open_equation_window(TESK_INSTANCE *instance)
{
  if (!gui_model_loaded() || !instance) return;
  // The window is asked for by the name of the instance's node, not by the instance itself.
  gui_show_equations(gui_node_name(gui_instance_node(instance)));
}
