// The Scenario Manager, the scenario browser and the Save Scenario form,
// and the panes' side of the scenario hooks.
#include "scenario_manager.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "binding_hooks.h"
#include "model_items.h"
#include "model_loader.h"
#include "model_manager.h"
#include "render.h"
#include "notice.h"
#include "panelkit.h"
#include "scenarios.h"
#include "tools.h"
#include "viewer_state.h"

namespace {

// Manages the loaded scenarios through a manager, a browser of described scenarios and a form for
// saving, and keeps the panes in step. A scenario is known by its entry, its row in the table and
// the list, and by its dataset, the number a pane stores; functions here convert between the two.
// gui_create_scenario_manager installs the pane functions as hooks, of which scenarios_changed
// refreshes lists and panes. Control callbacks arrive at gui_scenario_manager_use. Choosing in the
// browser waits in an event loop until Ok, Cancel or closing the window clears g_browser_open.
G_UI_object g_sm[TESK_SM_COUNT];
// While this is 0, gui_refresh_scenario_manager does nothing; showing the dialog fills the list
// anew.
int g_shown = 0;
// The row last chosen in the browser, or -1. It outlives the dialog, so the next opening can
// select it again.
int g_browser_row = -1;
int g_accepted = 0;
int g_browser_open = 0;
int g_save_dataset = -1;  // dataset of the scenario the Save form saves
int g_save_colour = GUI_NEW_SCENARIO_COLOUR;
// The browser's rows in list order, so a row number is an index into this vector.
std::vector<TESK_SCENARIO_DESCRIPTION> g_descriptions;

TESK_SCREEN *current_pane()
{
  TESK_GUI *g = gui_state();
  return g ? g->current_pane : nullptr;
}

// --- the panes' side of the scenario hooks ---

int pane_dataset()
{
  TESK_SCREEN *p = current_pane();
  return p ? p->scenario : 0;
}

void show_pane_dataset(int dataset)
{
  if (TESK_SCREEN *p = current_pane()) p->scenario = dataset;
}

void replace_pane_dataset(int from, int to)
{
  TESK_GUI *g = gui_state();
  if (!g) return;
  // The panes of the current view are changed first. The current pane is then tested by itself in
  // case it is not in that list; if it was, it already holds the new dataset.
  if (g->current_view)
    for (TESK_PANE_ENTRY *e = g->current_view->panes; e; e = e->next)
      if (e->pane && e->pane->scenario == from) e->pane->scenario = to;
  if (g->current_pane && g->current_pane->scenario == from) g->current_pane->scenario = to;
}

void scenarios_changed()
{
  gui_refresh_scenario_manager();
  gui_fill_model_scenarios();
  // Every pane's scenario dimension follows the table.
  for (TESK_VIEW *v = gui_first_view(); v; v = v->next)
    for (TESK_PANE_ENTRY *e = v->panes; e; e = e->next)
      if (e->pane) gui_sync_scenario_dim(e->pane->scenario_dim, e->pane->scenario);
}

void redraw_all()
{
  const TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  // The hook may be unset, in which case nothing is redrawn.
  if (h->redraw_all) h->redraw_all();
}

// The row selected in a single-selection list, or -1.
int selected_row(G_UI_object list)
{
  int n = 0;
  // With a null array the call gives the count, which sizes the vector for the second call.
  G_UI_get_list_items(list, &n, nullptr);
  if (n < 1) return -1;
  std::vector<int> rows(n);
  G_UI_get_list_items(list, &n, rows.data());
  return rows[0];
}

void show_current_label(int entry)
{
  TESK_SCENARIO s;
  // The label is emptied when gui_get_scenario finds no such entry, as when the pane's dataset is
  // not in the table.
  G_UI_set_object_label(g_sm[TESK_SM_CURRENT], gui_get_scenario(entry, &s) ? gui_scenario_list_name(&s) : "");
}

void on_control(G_UI_object, void *data)
{
  gui_scenario_manager_use((int)(long)data);
}

void on_manager_dialog(G_UI_object object, void *)
{
  // Keeps g_shown right when the window is opened or closed by other means than the manager's own
  // functions.
  int reason = G_UI_get_reason(object);
  if (reason == G_UI_REASON_OPEN) g_shown = 1;
  if (reason == G_UI_REASON_CLOSE) g_shown = 0;
}

void on_browser_dialog(G_UI_object object, void *)
{
  // Closing the window ends the wait as Cancel does: g_accepted is still 0 from
  // gui_fill_scenario_browser unless Ok has set it.
  if (G_UI_get_reason(object) == G_UI_REASON_CLOSE) g_browser_open = 0;
}

G_UI_object add(int which, G_UI_object object)
{
  g_sm[which] = object;
  G_UI_set_callback(object, on_control, (void *)(long)which);
  return object;
}

void select_in_pane()
{
  int entry = selected_row(g_sm[TESK_SM_LIST]);
  // No selected row counts as entry 0. The entry is turned into a dataset because panes and the
  // model are given that number.
  int dataset = gui_scenario_dataset(entry < 0 ? 0 : entry);
  if (dataset < 0 || !current_pane()) return;
  // The pane is set before the refresh, which reads the dataset back through pane_dataset to
  // choose the row and label.
  show_pane_dataset(dataset);
  if (gui_model_loaded()) gui_model_slots()->MS_set_dataset(dataset);
  gui_refresh_scenario_manager();
  redraw_all();
}

void load_from_browser()
{
  // Tested before the browser opens, so the user does not go through a choice that cannot be
  // loaded.
  if (gui_scenario_count() >= GUI_MAX_SCENARIOS) {
    gui_message_box("The maximum number of scenarios is", "already loaded. Please unload a dataset",
                    "from the list and resume loading.");
    return;
  }
  gui_choose_described_scenario("TESK: Load scenario");
}

void open_save_form()
{
  int entry = selected_row(g_sm[TESK_SM_LIST]);
  TESK_SCENARIO s;
  if (!gui_get_scenario(entry < 0 ? 0 : entry, &s)) return;
  g_save_dataset = s.dataset;
  // A working copy: the Color button changes it and Save hands it on, while the source scenario
  // keeps its own colour.
  g_save_colour = s.colour;
  // Proposals made from the source's name: for a scenario called dry the label is "Based on dry"
  // and the help document dry.htm.
  std::string based = std::string("Based on ") + s.name;
  std::string help = std::string(s.name) + ".htm";
  G_UI_set_input_string(g_sm[TESK_SS_NAME], "New_name_here");
  G_UI_set_input_string(g_sm[TESK_SS_LABEL], based.c_str());
  G_UI_set_input_string(g_sm[TESK_SS_AUTHOR], "");
  G_UI_set_input_string(g_sm[TESK_SS_DATE], "  /  /    ");
  G_UI_set_input_string(g_sm[TESK_SS_HELP], help.c_str());
  G_UI_set_object_color(g_sm[TESK_SS_COLOR], g_save_colour);
  G_UI_open_dialog(g_sm[TESK_SS_DIALOG], 1);
}

void save_from_form()
{
  std::string name = G_UI_get_input_string(g_sm[TESK_SS_NAME]);
  if (name.empty()) {
    gui_message_box("Name for scenario is empty", "Please type a valid name", nullptr);
    return;
  }
  // The scenario is found by its dataset: the table may have changed since
  // the form opened.
  int entry = gui_dataset_scenario(g_save_dataset);
  TESK_SCENARIO s;
  if (entry < 0 || !gui_get_scenario(entry, &s)) {
    // The source was unloaded in the meantime, so there is nothing left to save and the form
    // closes without a message.
    G_UI_close_dialog(g_sm[TESK_SS_DIALOG]);
    return;
  }
  TESK_SCENARIO_DESCRIPTION d;
  d.name = name;
  // The name of the scenario being saved from, not the new one, so the description records its
  // origin.
  d.based = s.name;
  d.label = G_UI_get_input_string(g_sm[TESK_SS_LABEL]);
  d.author = G_UI_get_input_string(g_sm[TESK_SS_AUTHOR]);
  d.date = G_UI_get_input_string(g_sm[TESK_SS_DATE]);
  d.helpdoc = G_UI_get_input_string(g_sm[TESK_SS_HELP]);
  d.colour = g_save_colour;
  // The scenario is saved before its description is added, so a failed save leaves no description
  // behind. If either step fails, the form stays open with what was typed.
  if (!gui_save_scenario(entry, d.name.c_str(), d.label.c_str(), d.helpdoc.c_str(), d.colour)) return;
  if (!gui_append_scenario_description(gui_scenario_description_file(), d)) return;
  G_UI_close_dialog(g_sm[TESK_SS_DIALOG]);
}

void check_label()
{
  if (*G_UI_get_input_string(g_sm[TESK_SS_LABEL])) return;
  gui_error_box("The scenario label can not be empty.", "Please specify a useful label to use",
                "for visualization of your scenario.");
  // The placeholder keeps the field from staying empty after the message.
  G_UI_set_input_string(g_sm[TESK_SS_LABEL], "Type a label here");
}

// Until the colormap browser exists, "Color" steps to the next colour of
// the viewer's table (1 .. 179), painting the button in it.
void next_colour()
{
  int n = G_UI_get_num_color();
  // With fewer than two colours in the table the step below gives 1 each time.
  if (n < 2) n = 2;
  // Colour 0 is skipped. With 180 colours, 178 steps to 179 and 179 wraps to 1.
  g_save_colour = g_save_colour + 1 >= n ? 1 : g_save_colour + 1;
  G_UI_set_object_color(g_sm[TESK_SS_COLOR], g_save_colour);
}

void unload_selected()
{
  // Panes that show an unloaded scenario need another to fall back on, so one has to remain.
  if (gui_scenario_count() <= 1) {
    gui_message_box("It is not possible to unload", "the last scenario loaded in memory.",
                    "You need at least one scenario.");
    return;
  }
  int entry = selected_row(g_sm[TESK_SM_LIST]);
  TESK_SCENARIO chosen;
  // Named as in the list, by label, then by name, then as the base run, so that the question
  // matches the row the user sees.
  const std::string which = gui_get_scenario(entry < 0 ? 0 : entry, &chosen) && chosen.label && *chosen.label
                                ? std::string("\"") + chosen.label + "\""
                            : gui_get_scenario(entry < 0 ? 0 : entry, &chosen) && chosen.name && *chosen.name
                                ? std::string("\"") + chosen.name + "\""
                                : std::string("the base run");
  const std::string line1 = "Unload scenario " + which + "?";
  if (!gui_question_box(line1.c_str(), "Every widget that shows it shows the base run instead.",
                        "Are you sure?"))
    return;
  // No selected row means entry 0, the same entry the question has named.
  gui_unload_scenario(entry < 0 ? 0 : entry);
  // The current pane shows a scenario that is still loaded.
  int dataset = pane_dataset();
  // A dataset that no longer has an entry is replaced by that of entry 0. When another scenario
  // was unloaded, the pane keeps its own.
  if (gui_dataset_scenario(dataset) < 0) show_pane_dataset(gui_scenario_dataset(0));
  // Read again from the pane, so the model gets the replacement if there was one.
  if (gui_model_loaded()) gui_model_slots()->MS_set_dataset(pane_dataset());
  gui_refresh_scenario_manager();
  redraw_all();
}

void browser_click()
{
  int n = 0;
  G_UI_get_list_items(g_sm[TESK_SB_LIST], &n, nullptr);
  if (n != 1) return;
  int row = selected_row(g_sm[TESK_SB_LIST]);
  const char *label = G_UI_get_list_string(g_sm[TESK_SB_LIST], row);
  G_UI_set_input_string(g_sm[TESK_SB_FIELD], label ? label : "");
  // The row decides what is loaded. The text in the field is for the user and is not looked up.
  g_browser_row = row;
}

void browser_ok()
{
  // Both are needed: text alone names no row, and an emptied field counts as no choice even if a
  // row is remembered.
  if (!*G_UI_get_input_string(g_sm[TESK_SB_FIELD]) || g_browser_row < 0) {
    gui_message_box("You did not select a scenario.", "Please use the scenario browser",
                    "and select a scenario.");
    return;
  }
  g_accepted = 1;
  // Ends the event loop in gui_choose_described_scenario, which then looks at g_accepted and the
  // row.
  g_browser_open = 0;
}

void browser_cancel()
{
  g_accepted = 0;
  g_browser_open = 0;
}

G_UI_object add_field(int y, const char *label, int which)
{
  G_UI_add_label(10, y + 2, 60, 20, label);
  return add(which, G_UI_add_input(75, y, 165, 24, 1024));
}

// Where F1 over each control leads in the user guide's Scenario Manager
// page.
const struct {
  int which;
  const char *topic;
} kHelp[] = {
    {TESK_SM_DIALOG, "Scenario Manager/scenarios"}, {TESK_SM_CURRENT, "Scenario Manager/current"},
    {TESK_SM_LIST, "Scenario Manager/list"},        {TESK_SM_SELECT, "Scenario Manager/select"},
    {TESK_SM_LOAD, "Scenario Manager/load"},        {TESK_SM_SAVE, "Scenario Manager/save"},
    {TESK_SM_UNLOAD, "Scenario Manager/unload"},    {TESK_SM_DISMISS, "Scenario Manager/dismiss"},
    {TESK_SB_DIALOG, "Scenario Manager/browser"},   {TESK_SB_LIST, "Scenario Manager/browser"},
    {TESK_SB_FIELD, "Scenario Manager/browser"},    {TESK_SB_CANCEL, "Scenario Manager/browser"},
    {TESK_SB_OK, "Scenario Manager/browser"},       {TESK_SS_DIALOG, "Scenario Manager/save"},
    {TESK_SS_NAME, "Scenario Manager/name"},        {TESK_SS_LABEL, "Scenario Manager/label"},
    {TESK_SS_AUTHOR, "Scenario Manager/author"},    {TESK_SS_DATE, "Scenario Manager/date"},
    {TESK_SS_HELP, "Scenario Manager/help"},        {TESK_SS_COLOR, "Scenario Manager/color"},
    {TESK_SS_CANCEL, "Scenario Manager/save"},      {TESK_SS_SAVE, "Scenario Manager/save"},
};

}  // namespace

const char *gui_scenario_list_name(const TESK_SCENARIO *s)
{
  // An empty label counts as a missing one. A null scenario gives "Base run" too.
  if (s && s->label && *s->label) return s->label;
  return s && s->name && *s->name ? s->name : "Base run";
}

void gui_create_scenario_manager(void)
{
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  // Set ahead of the test below, so a repeated call installs the hooks again without building the
  // dialogs twice.
  h->pane_dataset = pane_dataset;
  h->show_pane_dataset = show_pane_dataset;
  h->replace_pane_dataset = replace_pane_dataset;
  h->scenarios_changed = scenarios_changed;
  if (g_sm[TESK_SM_DIALOG]) return;

  G_UI_object d = G_UI_bgn_dialog(250, 220);
  g_sm[TESK_SM_DIALOG] = d;
  G_UI_set_title(d, "TESK: Scenario Manager");
  G_UI_set_icon_name(d, "Scenario Manager");
  G_UI_set_callback(d, on_manager_dialog, nullptr);
  G_UI_add_label(10, 10, 55, 20, "Current");
  // Stored directly and not through add, as a plain label needs no callback.
  g_sm[TESK_SM_CURRENT] = G_UI_add_label(70, 10, 170, 20, "");
  add(TESK_SM_LIST, G_UI_add_list(10, 35, 150, 175));
  G_UI_set_list_policy(g_sm[TESK_SM_LIST], G_UI_LIST_SINGLE);
  const struct {
    int which;
    const char *label;
  } buttons[] = {{TESK_SM_SELECT, "Select"}, {TESK_SM_LOAD, "Load..."},   {TESK_SM_SAVE, "Save..."},
                 {TESK_SM_UNLOAD, "Unload"}, {TESK_SM_DISMISS, "Dismiss"}};
  // The buttons, in steps of 36, start at y 35 and end with Dismiss at 179, whose lower edge is at
  // 205 in a dialog 220 high.
  int y = 35;
  for (const auto &b : buttons) {
    add(b.which, G_UI_add_push_button(170, y, 70, 26, b.label));
    y += 36;
  }
  G_UI_end_dialog();

  G_UI_object b = G_UI_bgn_dialog(250, 250);
  g_sm[TESK_SB_DIALOG] = b;
  G_UI_set_callback(b, on_browser_dialog, nullptr);
  add(TESK_SB_LIST, G_UI_add_list(10, 10, 230, 160));
  G_UI_set_list_policy(g_sm[TESK_SB_LIST], G_UI_LIST_SINGLE);
  G_UI_add_label(10, 182, 60, 20, "Scenario");
  add(TESK_SB_FIELD, G_UI_add_input(75, 180, 165, 24, 1024));
  add(TESK_SB_CANCEL, G_UI_add_push_button(10, 215, 100, 26, "Cancel"));
  add(TESK_SB_OK, G_UI_add_push_button(140, 215, 100, 26, "Ok"));
  G_UI_end_dialog();

  G_UI_object s = G_UI_bgn_dialog(250, 220);
  g_sm[TESK_SS_DIALOG] = s;
  G_UI_set_title(s, "TESK: Save Scenario");
  add_field(10, "Name", TESK_SS_NAME);
  add_field(45, "Label", TESK_SS_LABEL);
  add_field(80, "Author", TESK_SS_AUTHOR);
  add_field(115, "Date", TESK_SS_DATE);
  add_field(150, "Help", TESK_SS_HELP);
  add(TESK_SS_COLOR, G_UI_add_push_button(10, 185, 70, 26, "Color"));
  add(TESK_SS_CANCEL, G_UI_add_push_button(90, 185, 70, 26, "Cancel"));
  add(TESK_SS_SAVE, G_UI_add_push_button(170, 185, 70, 26, "Save"));
  G_UI_end_dialog();

  // Comes last because g_sm must hold the controls of the three dialogs before their help topics
  // can be attached.
  for (const auto &h : kHelp) gui_set_control_help(g_sm[h.which], h.topic);
}

void gui_show_scenario_manager(void)
{
  if (!g_sm[TESK_SM_DIALOG]) return;
  // Set before the refresh, which returns at once while g_shown is 0.
  g_shown = 1;
  gui_refresh_scenario_manager();
  G_UI_open_dialog(g_sm[TESK_SM_DIALOG], 1);
}

void gui_refresh_scenario_manager(void)
{
  if (!g_shown || !g_sm[TESK_SM_DIALOG]) return;
  std::vector<const char *> names;
  TESK_SCENARIO s;
  // The loop stops at the first entry gui_get_scenario refuses, so list rows and table entries
  // have the same numbers.
  for (int i = 0; gui_get_scenario(i, &s); ++i) names.push_back(gui_scenario_list_name(&s));
  G_UI_new_list_items(g_sm[TESK_SM_LIST], (int)names.size(), names.data());
  int entry = gui_dataset_scenario(pane_dataset());
  // A pane whose dataset has no entry leaves the new list without a selection. The address of
  // entry serves as an array of one row.
  if (entry >= 0) G_UI_set_list_items(g_sm[TESK_SM_LIST], 1, &entry);
  show_current_label(entry);
}

void gui_enable_scenario_manager(int enabled)
{
  // Dismiss, the Cancel buttons and the browser's controls are not listed, so the dialogs can
  // still be closed while the rest is disabled.
  for (int which : {TESK_SM_LIST, TESK_SM_SELECT, TESK_SM_LOAD, TESK_SM_SAVE, TESK_SM_UNLOAD, TESK_SS_SAVE}) {
    if (!g_sm[which]) continue;
    if (enabled)
      G_UI_enable_object(g_sm[which]);
    else
      G_UI_disable_object(g_sm[which]);
  }
}

int gui_scenario_manager_shown(void)
{
  return g_shown;
}

G_UI_object gui_scenario_manager_object(int which)
{
  return which >= 0 && which < TESK_SM_COUNT ? g_sm[which] : nullptr;
}

void gui_scenario_manager_use(int which)
{
  if (!g_sm[TESK_SM_DIALOG]) return;
  switch (which) {
  case TESK_SM_LIST: {
    int row = selected_row(g_sm[TESK_SM_LIST]);
    // A use that leaves nothing selected falls back to row 0. This changes the label at the top;
    // the pane follows only with Select.
    if (row < 0) {
      row = 0;
      G_UI_set_list_items(g_sm[TESK_SM_LIST], 1, &row);
    }
    show_current_label(row);
    break;
  }
  case TESK_SM_SELECT: select_in_pane(); break;
  case TESK_SM_LOAD: load_from_browser(); break;
  case TESK_SM_SAVE: open_save_form(); break;
  case TESK_SM_UNLOAD: unload_selected(); break;
  case TESK_SM_DISMISS:
    G_UI_close_dialog(g_sm[TESK_SM_DIALOG]);
    g_shown = 0;
    break;
  case TESK_SB_LIST: browser_click(); break;
  case TESK_SB_OK: browser_ok(); break;
  case TESK_SB_CANCEL: browser_cancel(); break;
  case TESK_SS_LABEL: check_label(); break;
  case TESK_SS_COLOR: next_colour(); break;
  case TESK_SS_CANCEL: G_UI_close_dialog(g_sm[TESK_SS_DIALOG]); break;
  case TESK_SS_SAVE: save_from_form(); break;
  default: break;
  }
}

int gui_scenario_browser_row(void)
{
  return g_browser_row;
}

int gui_scenario_browser_accepted(void)
{
  return g_accepted;
}

int gui_fill_scenario_browser(const char *field)
{
  if (!g_sm[TESK_SB_DIALOG]) return 0;
  // The list is filled from g_descriptions even when reading failed; the caller learns of the
  // failure from the result.
  int ok = gui_read_scenario_descriptions(gui_scenario_description_file(), &g_descriptions);
  std::vector<const char *> labels;
  // Pointers into the strings of g_descriptions, which hold until that vector is changed.
  for (const TESK_SCENARIO_DESCRIPTION &d : g_descriptions) labels.push_back(d.label.c_str());
  G_UI_new_list_items(g_sm[TESK_SB_LIST], (int)labels.size(), labels.data());
  // The earlier row is kept while it still exists: row 4 of a list that now has 3 becomes 0, and
  // an empty list gives -1.
  int row = g_browser_row >= 0 && g_browser_row < (int)labels.size() ? g_browser_row : 0;
  if (labels.empty()) {
    row = -1;
  } else {
    G_UI_set_list_items(g_sm[TESK_SB_LIST], 1, &row);
  }
  g_browser_row = row;
  // A text given by the caller wins over the selected row's label, but does not change the row.
  const char *text = field ? field : row >= 0 ? labels[row] : "";
  G_UI_set_input_string(g_sm[TESK_SB_FIELD], text);
  g_accepted = 0;
  return ok;
}

int gui_choose_described_scenario(const char *title)
{
  if (!g_sm[TESK_SB_DIALOG] || !gui_model_loaded()) return 0;
  // A failed read returns before the dialog is opened.
  if (!gui_fill_scenario_browser(nullptr)) return 0;
  G_UI_set_title(g_sm[TESK_SB_DIALOG], title);
  // Set before the dialog opens; set afterwards, it would overwrite a close reported in between
  // and the loop would go on waiting.
  g_browser_open = 1;
  G_UI_open_dialog(g_sm[TESK_SB_DIALOG], 0);
  while (g_browser_open) G_UI_next_event();
  G_UI_close_dialog(g_sm[TESK_SB_DIALOG]);
  // The row is checked against the vector once more, since events handled in the loop may have
  // refilled it.
  if (!g_accepted || g_browser_row < 0 || g_browser_row >= (int)g_descriptions.size()) return 0;
  // A copy, so the strings passed to the load stay valid even if g_descriptions is filled again
  // meanwhile.
  const TESK_SCENARIO_DESCRIPTION d = g_descriptions[g_browser_row];
  if (!gui_load_scenario(d.name.c_str(), d.label.c_str(), d.author.c_str(), d.date.c_str(), d.helpdoc.c_str(),
                         d.colour))
    return 0;
  redraw_all();
  return 1;
}
