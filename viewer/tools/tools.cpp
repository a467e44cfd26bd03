// The tool dialogs: building them at start-up and the entry points the main
// window calls. Dialogs that do not exist yet tell the user so.
#include "tools.h"

#include <stdio.h>

#include "binding_hooks.h"
#include "mainwin.h"
#include "model_items.h"
#include "model_loader.h"
#include "model_manager.h"
#include "notice.h"
#include "panelkit.h"
#include "scenario_manager.h"
#include "time_control.h"
#include "window_adapter.h"

void gui_create_tool_dialogs(void)
{
  gui_create_model_manager();
  gui_create_scenario_manager();
  gui_create_time_control();
  gui_viewer_hooks()->fill_domain_choices = gui_fill_model_domains;
  gui_enable_model_tools(gui_model_loaded());
}

void gui_init_tool_dialogs(void) {}
void gui_refresh_tool_dialogs(void) { gui_refresh_scenario_manager(); }
void gui_option_dialog_show(const char *, int) {}

void gui_set_tools_busy(int flag)
{
  G_UI_set_object_cursor(gui_model_manager_object(TESK_MM_DIALOG), flag ? 1 : 0);
  G_UI_set_object_cursor(gui_scenario_manager_object(TESK_SM_DIALOG), flag ? 1 : 0);
  G_UI_set_object_cursor(gui_time_control_object(TESK_TC_DIALOG), flag ? 1 : 0);
}

void gui_enable_model_tools(int enabled)
{
  gui_enable_model_manager(enabled);
  gui_enable_scenario_manager(enabled);
  gui_enable_time_control(enabled);
}

void gui_pause_playback(void)
{
  const TESK_TIME_CONTROL *tc = gui_time_control();
  if (tc->play_state != TESK_PLAY_STOPPED && !tc->paused) gui_set_paused(1);
}

void gui_time_settings_changed(void)
{
  gui_show_model_domain();
  if (!gui_model_loaded()) return;
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  gui_time_model_range(ms.MS_get_tmin(), ms.MS_get_tmax(), ms.MS_get_tsamp());
}

void gui_open_model_manager(void) { gui_show_model_manager(); }
void gui_open_option_dialog(void) { gui_feature_unavailable("The Option dialog"); }
void gui_open_view_manager(void) { gui_feature_unavailable("The View Manager"); }
void gui_open_scenario_manager(void) { gui_show_scenario_manager(); }
void gui_open_time_control(void) { G_UI_open_dialog(gui_time_control_object(TESK_TC_DIALOG), 1); }
void gui_open_print_dialog(void) { gui_feature_unavailable("The Print dialog"); }
void gui_open_protect_dialog(void) { gui_feature_unavailable("Protecting views"); }
void gui_open_table_editor(void) { gui_feature_unavailable("The table editor"); }
void gui_close_table_editor(void) {}

void gui_open_equation_window(TESK_INSTANCE *instance)
{
  if (!gui_model_loaded() || !instance) return;
  gui_show_equations(gui_node_name(gui_instance_node(instance)));
}

namespace {
// -print names its target on purpose: an existing file is replaced.
int replace_existing(const char *)
{
  return 1;
}
}  // namespace

int gui_print_view_to_file(const char *file)
{
  TESK_GUI *g = gui_state();
  if (!file || !*file || !g || !g->display) return 0;
  G_UI_set_pr_to_file(1);
  G_UI_set_pr_filename(file);
  G_UI_set_pr_landscape(0);
  G_UI_set_pr_valid_func(replace_existing);
  G_UI_reset_pr_page(g->display->draw_area);
  gui_win_make_current(g->display->window);
  g->printing = 1;
  gui_set_draw_mode(2);
  int ok = gui_redraw_all();
  gui_set_draw_mode(1);
  g->printing = 0;
  G_UI_set_pr_valid_func(nullptr);
  if (!ok) printf("Error: could not print into %s\n", file);
  return ok;
}
