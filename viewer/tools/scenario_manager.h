/* The Scenario Manager "TESK: Scenario Manager": the loaded scenarios, the
 * one the current pane shows, loading a described scenario through the
 * scenario browser, saving one under a new description with the Save
 * Scenario form, and unloading. */
#ifndef TESK_SCENARIO_MANAGER_H
#define TESK_SCENARIO_MANAGER_H

#include "panelkit.h"
#include "scenarios.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { TESK_SM_CURRENT, TESK_SM_LIST, TESK_SM_SELECT, TESK_SM_LOAD, TESK_SM_SAVE, TESK_SM_UNLOAD,
       TESK_SM_DISMISS, TESK_SM_DIALOG,
       /* the scenario browser */
       TESK_SB_LIST, TESK_SB_FIELD, TESK_SB_CANCEL, TESK_SB_OK, TESK_SB_DIALOG,
       /* the Save Scenario form */
       TESK_SS_NAME, TESK_SS_LABEL, TESK_SS_AUTHOR, TESK_SS_DATE, TESK_SS_HELP, TESK_SS_COLOR,
       TESK_SS_CANCEL, TESK_SS_SAVE, TESK_SS_DIALOG, TESK_SM_COUNT };

/* What lists show for a loaded scenario: its label, else its name, else
 * "Base run" (the base scenario without -scdef). */
const char *gui_scenario_list_name(const TESK_SCENARIO *s);

/* Builds the three dialogs, hidden (once), and fills the scenario hooks of
 * the viewer (the current pane's dataset, the table changed). */
void gui_create_scenario_manager(void);
/* Refreshes the list and opens the manager without modality. */
void gui_show_scenario_manager(void);
/* Lists the loaded scenarios, selecting the current pane's; only while the
 * manager is shown. Also refreshes the Model Manager's scenario choice. */
void gui_refresh_scenario_manager(void);
/* Enables or disables the buttons that change scenarios (no model, busy). */
void gui_enable_scenario_manager(int enabled);
/* 1 while the manager is on the screen. */
int gui_scenario_manager_shown(void);
/* Control `which` (null before the dialogs are built). */
G_UI_object gui_scenario_manager_object(int which);
/* What the control does when the user uses it. */
void gui_scenario_manager_use(int which);

/* The browser's state after it was used: the row chosen (-1 for none) and
 * whether "Ok" accepted it. */
int gui_scenario_browser_row(void);
int gui_scenario_browser_accepted(void);
/* Lists the descriptions of the scenario description file in the browser
 * and shows `field` (null: the selected row's label) in its field; 0 when
 * the file is broken (the error was shown). */
int gui_fill_scenario_browser(const char *field);
/* Runs the browser modally with `title` until the user accepts or cancels;
 * an accepted description is loaded. Returns 1 when one was loaded. */
int gui_choose_described_scenario(const char *title);

#ifdef __cplusplus
}
#endif

#endif
