// First part of the tool dialogs: the entry points exist and tell the user
// plainly that the dialogs are not there yet.
#include "tools.h"

#include <stdio.h>

#include "mainwin.h"
#include "notice.h"
#include "panelkit.h"
#include "window_adapter.h"

void gui_create_tool_dialogs(void) {}
void gui_init_tool_dialogs(void) {}
void gui_refresh_tool_dialogs(void) {}
void gui_set_tools_busy(int) {}
void gui_enable_model_tools(int) {}
void gui_pause_playback(void) {}
void gui_option_dialog_show(const char *, int) {}
void gui_time_settings_changed(void) {}

void gui_open_model_manager(void) { gui_feature_unavailable("The Model Manager"); }
void gui_open_option_dialog(void) { gui_feature_unavailable("The Option dialog"); }
void gui_open_view_manager(void) { gui_feature_unavailable("The View Manager"); }
void gui_open_scenario_manager(void) { gui_feature_unavailable("The Scenario Manager"); }
void gui_open_time_control(void) { gui_feature_unavailable("The time control"); }
void gui_open_print_dialog(void) { gui_feature_unavailable("The Print dialog"); }
void gui_open_protect_dialog(void) { gui_feature_unavailable("Protecting views"); }
void gui_open_table_editor(void) { gui_feature_unavailable("The table editor"); }
void gui_close_table_editor(void) {}
void gui_open_equation_window(TESK_INSTANCE *) { gui_feature_unavailable("The equation window"); }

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
