// First part of the tool dialogs: the entry points exist and tell the user
// plainly that the dialogs are not there yet.
#include "tools.h"

#include <stdio.h>

#include "notice.h"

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
void gui_open_equation_window(TESK_INSTANCE *) { gui_feature_unavailable("The equation window"); }

int gui_print_view_to_file(const char *file)
{
  printf("Printing into %s is not available yet.\n", file ? file : "a file");
  return 0;
}
