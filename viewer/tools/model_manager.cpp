// The Model Manager, the Equation window and the empty-string form.
#include "model_manager.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "binding_hooks.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "panelkit.h"
#include "scenario_manager.h"
#include "scenarios.h"
#include "time_grid.h"
#include "tools.h"
#include "viewmodel.h"

namespace {

// Runs a dialog that edits a model's domain settings and starts runs, and a window that shows a
// variable's equations. Each control is stored under its TESK_MM code, and the same code travels
// as callback data, so a user's action and a direct call both end in gui_model_manager_use.
// Accepted values go into the model's slots and the fields are then filled again from there, so
// the model and not the dialog holds the settings. gui_create_model_manager has to come first;
// until then the functions that need the dialogs return without effect.
G_UI_object g_mm[TESK_MM_COUNT];
G_UI_object g_eq_dialog = nullptr;
G_UI_object g_eq_text = nullptr;
// The text last put in the equation window. gui_equation_text hands out a pointer into it, which
// holds only until the next successful gui_show_equations.
std::string g_eq_shown;

// The order matters: an entry's position is the method code exchanged with the model, so "Euler"
// is 0 and "Runge-Kutta 5" is 3.
const char *const kMethods[] = {"Euler", "Runge-Kutta 2", "Runge-Kutta 4", "Runge-Kutta 5"};

const TESK_MODEL_SLOTS &ms()
{
  return *gui_model_slots();
}

// Settings are changed only with a model and outside a run.
bool can_change()
{
  return gui_model_loaded() && !gui_model_running();
}

// The entries are filled in the model's domain order, so the entry number serves directly as the
// domain number.
int domain()
{
  return G_UI_get_choice_item(g_mm[TESK_MM_DOMAIN]);
}

void show_number(int which, double v)
{
  char text[64];
  // Six decimals are shown, so 0.0000004 appears as 0.000000 while the model keeps its own value.
  snprintf(text, sizeof text, "%f", v);
  G_UI_set_input_string(g_mm[which], text);
}

// The number in a field, or false after telling the user what is wrong;
// the caller then shows the model's value again.
bool read_number(int which, double *out)
{
  return gui_read_number_field(g_mm[which], out) == 1;
}

// Checks the typed value against the chosen domain's present settings and stores it only if it
// passes. Stored, refused or unreadable, the typed text is replaced at the end by what the model
// holds.
void use_field(int which)
{
  if (!can_change()) return;
  int d = domain();
  double v = 0;
  if (read_number(which, &v)) {
    switch (which) {
    case TESK_MM_MIN:
      // Equal limits are accepted. Because the check uses the stored maximum, moving a range from
      // 0..10 to 20..30 needs the maximum entered first; 20 as minimum would be refused while the
      // maximum is 10.
      if (v <= ms().MS_get_domain_max(d)) {
        ms().MS_set_domain_min(d, v);
        gui_time_settings_changed();
      } else {
        gui_error_box("Error: minimum value exceeded current", "maximum value for simulated domain", "");
      }
      break;
    case TESK_MM_MAX:
      // The mirror case: moving a range down from 20..30 to 0..10 needs the minimum entered first.
      if (v >= ms().MS_get_domain_min(d)) {
        ms().MS_set_domain_max(d, v);
        gui_time_settings_changed();
      } else {
        gui_error_box("Error: maximum value ", "", "");
      }
      break;
    case TESK_MM_STEP:
    case TESK_MM_SAMPLE:
      // Zero is refused along with negative values. Whether step and sample fit each other and the
      // end time is checked only when a run is asked for.
      if (v > 0) {
        if (which == TESK_MM_STEP) ms().MS_set_domain_step(d, v);
        else ms().MS_set_domain_sample(d, v);
        gui_time_settings_changed();
      } else {
        gui_error_box(which == TESK_MM_STEP ? "Error: the step must be above 0"
                                            : "Error: the sample interval must be above 0",
                      "", "");
      }
      break;
    case TESK_MM_ERROR:
      // Zero is allowed here, and unlike the other fields this one does not report changed time
      // settings.
      if (v >= 0) ms().MS_set_domain_relerror(d, v);
      else gui_error_box("Error: the relative error must not be negative", "", "");
      break;
    default: break;
    }
  }
  // Every field shows what the model holds now.
  gui_show_model_domain();
}

// The model's time settings as the run takes them; an empty text when they
// fit its steps, else why not and the nearest settings that fit.
std::string unfitting_time_settings()
{
  const TESK_MODEL_SLOTS &m = ms();
  int nd = m.MS_get_ndomain();
  double base = 0;
  bool any = false;
  for (int d = 0; d < nd; ++d) {
    if (!m.MS_get_domain_istime(d)) continue;
    double step = m.MS_get_domain_step(d);
    // Finds the smallest step of the time domains: steps 0.5 and 0.125 give 0.125. The flag keeps
    // the starting 0 from being taken as the smallest.
    if (!any || step < base) base = step;
    any = true;
  }
  double start = m.MS_get_tmin(), end = m.MS_get_tmax();
  for (int d = 0; d < nd; ++d) {
    if (!m.MS_get_domain_istime(d)) continue;
    // An end before the start is passed as the start, so 5 to 3 is checked as 5 to 5.
    std::string wrong = tesk_time::check_settings(start, end > start ? end : start, m.MS_get_domain_step(d),
                                                  m.MS_get_domain_sample(d), base);
    // The first domain that does not fit ends the search, so the user hears of one problem at a
    // time.
    if (!wrong.empty()) return wrong;
  }
  return std::string();
}

void run_into_chosen_scenario()
{
  if (!can_change()) return;
  // The runtime refuses a run whose steps miss the end or the sample times
  // (its results would be stored under times they were not computed at);
  // the dialog says so and what would fit, instead of a run that stores
  // nothing.
  std::string wrong = unfitting_time_settings();
  if (!wrong.empty()) {
    // Splits the message at its first ": " into two lines, so "a: b" becomes "Error: a:" and "b".
    // Without a separator the whole text goes into the first line and the second stays empty.
    size_t colon = wrong.find(": ");
    std::string what = "Error: " + wrong.substr(0, colon) + ":";
    std::string fit = colon == std::string::npos ? std::string() : wrong.substr(colon + 2);
    gui_error_box(what.c_str(), fit.c_str(), "The run is not started.");
    return;
  }
  int entry = G_UI_get_choice_item(g_mm[TESK_MM_SCENARIO]);
  // An entry beyond the scenario list gives -1; the model's dataset is then left as it is and the
  // run still goes ahead.
  int dataset = entry < gui_scenario_count() ? gui_scenario_dataset(entry) : -1;
  if (dataset >= 0) ms().MS_set_dataset(dataset);
  gui_shell_rerun_model();
}

void on_control(G_UI_object, void *data)
{
  // Undoes the cast in add, which packed the control's code into the pointer.
  gui_model_manager_use((int)(long)data);
}

G_UI_object add(int which, G_UI_object object)
{
  g_mm[which] = object;
  G_UI_set_callback(object, on_control, (void *)(long)which);
  return object;
}

void on_dismiss_equations(G_UI_object, void *)
{
  G_UI_close_dialog(g_eq_dialog);
}

}  // namespace

void gui_create_model_manager(void)
{
  // The dialog's handle also marks that both windows exist, so a second call builds nothing.
  if (g_mm[TESK_MM_DIALOG]) return;
  G_UI_object dialog = G_UI_bgn_dialog(300, 260);
  g_mm[TESK_MM_DIALOG] = dialog;
  G_UI_set_title(dialog, "TESK Viewer: Model Options");
  G_UI_set_icon_name(dialog, "Model Manager");
  G_UI_add_label(10, 12, 80, 20, "Domains");
  add(TESK_MM_DOMAIN, G_UI_add_choice(95, 10, 195, 24));
  G_UI_add_label(10, 47, 80, 20, "Min/Max");
  add(TESK_MM_MIN, G_UI_add_input(95, 45, 95, 24, 256));
  add(TESK_MM_MAX, G_UI_add_input(195, 45, 95, 24, 256));
  G_UI_add_label(10, 82, 80, 20, "Step/Sample");
  add(TESK_MM_STEP, G_UI_add_input(95, 80, 95, 24, 256));
  add(TESK_MM_SAMPLE, G_UI_add_input(195, 80, 95, 24, 256));
  G_UI_add_label(10, 117, 80, 20, "Error");
  add(TESK_MM_ERROR, G_UI_add_input(95, 115, 95, 24, 256));
  G_UI_add_label(10, 152, 80, 20, "Method");
  add(TESK_MM_METHOD, G_UI_add_choice(95, 150, 195, 24));
  G_UI_add_label(10, 187, 80, 20, "Scenario");
  add(TESK_MM_SCENARIO, G_UI_add_choice(95, 185, 195, 24));
  add(TESK_MM_RUN, G_UI_add_push_button(95, 225, 70, 26, "Run"));
  add(TESK_MM_OK, G_UI_add_push_button(220, 225, 70, 26, "Ok"));
  G_UI_end_dialog();
  // The count 4 must agree with kMethods and with the range test in gui_show_model_domain; a new
  // method changes all three.
  G_UI_new_choice_items(g_mm[TESK_MM_METHOD], 4, kMethods);
  G_UI_set_choice_item(g_mm[TESK_MM_METHOD], 0);
  // Comes after the controls are made, because it ends by writing into them.
  gui_fill_model_domains();

  g_eq_dialog = G_UI_bgn_dialog(420, 260);
  G_UI_set_title(g_eq_dialog, "TESK: Equation");
  g_eq_text = G_UI_add_text_edit(10, 10, 400, 200);
  G_UI_disable_text_edit(g_eq_text);
  G_UI_object dismiss = G_UI_add_push_button(160, 222, 100, 28, "Dismiss");
  G_UI_set_callback(dismiss, on_dismiss_equations, nullptr);
  G_UI_end_dialog();
}

void gui_fill_model_domains(void)
{
  G_UI_object choice = g_mm[TESK_MM_DOMAIN];
  if (!choice) return;
  std::vector<std::string> names;
  if (gui_model_loaded()) {
    int n = ms().MS_get_ndomain();
    for (int d = 0; d < n; ++d) {
      const char *name = ms().MS_get_domain_name(d);
      // A domain without a name still gets an entry, or the later entry numbers would no longer
      // match the domain numbers.
      names.push_back(name ? name : "");
    }
  }
  if (names.empty()) names.push_back("Empty");
  // The pointers are taken only once names is complete, since a growing vector may move its
  // strings and leave earlier pointers dangling.
  std::vector<const char *> items;
  for (const std::string &s : names) items.push_back(s.c_str());
  G_UI_new_choice_items(choice, (int)items.size(), items.data());
  G_UI_set_choice_item(choice, 0);
  gui_show_model_domain();
}

void gui_fill_model_scenarios(void)
{
  G_UI_object choice = g_mm[TESK_MM_SCENARIO];
  if (!choice) return;
  std::vector<const char *> items;
  TESK_SCENARIO s;
  // Entry i is scenario i, which run_into_chosen_scenario relies on to turn the choice back into a
  // dataset.
  for (int i = 0; gui_get_scenario(i, &s); ++i) items.push_back(gui_scenario_list_name(&s));
  G_UI_new_choice_items(choice, (int)items.size(), items.data());
  const TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  // Selects the scenario of the pane's dataset, or of dataset 0 when that hook is not set. A
  // dataset without a scenario falls back to the first entry.
  int shown = gui_dataset_scenario(h->pane_dataset ? h->pane_dataset() : 0);
  G_UI_set_choice_item(choice, shown < 0 ? 0 : shown);
}

void gui_show_model_domain(void)
{
  if (!g_mm[TESK_MM_DIALOG] || !gui_model_loaded()) return;
  int d = domain();
  // A model without domains shows the "Empty" entry, number 0, which this test turns away before
  // the model is asked about it.
  if (d < 0 || d >= ms().MS_get_ndomain()) return;
  show_number(TESK_MM_MIN, ms().MS_get_domain_min(d));
  show_number(TESK_MM_MAX, ms().MS_get_domain_max(d));
  show_number(TESK_MM_STEP, ms().MS_get_domain_step(d));
  show_number(TESK_MM_SAMPLE, ms().MS_get_domain_sample(d));
  show_number(TESK_MM_ERROR, ms().MS_get_domain_relerror(d));
  // The method codes are the entries of the choice.
  int method = ms().MS_get_domain_method(d);
  // A code outside 0 to 3 leaves the choice as it was.
  if (method >= 0 && method < 4) G_UI_set_choice_item(g_mm[TESK_MM_METHOD], method);
}

void gui_show_model_manager(void)
{
  if (!g_mm[TESK_MM_DIALOG]) return;
  // Without a model the dialog still opens, with its fields as they were last filled.
  if (gui_model_loaded()) {
    gui_show_model_domain();
    gui_fill_model_scenarios();
  }
  G_UI_open_dialog(g_mm[TESK_MM_DIALOG], 1);
}

void gui_enable_model_manager(int enabled)
{
  // Covers the codes below TESK_MM_DIALOG, so the dialog itself is not touched and a new control
  // needs a code below it.
  for (int i = 0; i < TESK_MM_DIALOG; ++i) {
    if (!g_mm[i]) continue;
    if (enabled)
      G_UI_enable_object(g_mm[i]);
    else
      G_UI_disable_object(g_mm[i]);
  }
}

G_UI_object gui_model_manager_object(int which)
{
  return which >= 0 && which < TESK_MM_COUNT ? g_mm[which] : nullptr;
}

void gui_model_manager_use(int which)
{
  if (!g_mm[TESK_MM_DIALOG]) return;
  switch (which) {
  case TESK_MM_DOMAIN: gui_show_model_domain(); break;
  case TESK_MM_MIN:
  case TESK_MM_MAX:
  case TESK_MM_STEP:
  case TESK_MM_SAMPLE:
  case TESK_MM_ERROR: use_field(which); break;
  case TESK_MM_METHOD:
    // The method is set without a domain number, unlike the field values, which go to the chosen
    // domain.
    if (can_change()) ms().MS_set_method(G_UI_get_choice_item(g_mm[TESK_MM_METHOD]));
    break;
  case TESK_MM_RUN: run_into_chosen_scenario(); break;
  case TESK_MM_OK: G_UI_close_dialog(g_mm[TESK_MM_DIALOG]); break;
  default: break;
  }
}

// Returns 1 once the window is open with the variable's equations. On 0 the window and the
// remembered text stay as they were.
int gui_show_equations(const char *name)
{
  if (!g_eq_dialog || !name) return 0;
  int var = gui_var_id(name);
  int n = 0;
  char **texts = nullptr;
  if (var < 0 || !ms().MS_get_var_equations(var, &n, &texts) || n < 1 || !texts) return 0;
  std::string all;
  for (int i = 0; i < n; ++i) {
    // The line break depends on the position, not the text, so a null entry leaves a blank line:
    // "a", null, "b" become "a", an empty line and "b".
    if (i) all += '\n';
    if (texts[i]) all += texts[i];
  }
  g_eq_shown = all;
  G_UI_set_text_string(g_eq_text, all.c_str());
  G_UI_open_dialog(g_eq_dialog, 1);
  return 1;
}

const char *gui_equation_text(void)
{
  return g_eq_shown.c_str();
}

G_UI_object gui_equation_window(void)
{
  return g_eq_dialog;
}

void gui_ask_string_again(void)
{
  gui_error_box("A string should be entered", "in stead of empty one.", "Please try again");
}
