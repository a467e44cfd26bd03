/* The Model Manager "TESK Viewer: Model Options": per domain of the loaded
 * model its minimum, maximum, step, sample interval, relative error and
 * integration method, and a run into a chosen scenario. Also the Equation
 * window "TESK: Equation" and the form that asks again for a string that
 * must not be empty. */
#ifndef TESK_MODEL_MANAGER_H
#define TESK_MODEL_MANAGER_H

#include "panelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { TESK_MM_DOMAIN, TESK_MM_MIN, TESK_MM_MAX, TESK_MM_STEP, TESK_MM_SAMPLE, TESK_MM_ERROR,
       TESK_MM_METHOD, TESK_MM_SCENARIO, TESK_MM_RUN, TESK_MM_OK, TESK_MM_DIALOG, TESK_MM_COUNT };

/* Builds the Model Manager and the Equation window, hidden (once). */
void gui_create_model_manager(void);
/* Opens the Model Manager without modality, showing the selected domain. */
void gui_show_model_manager(void);
/* Fills the domain choice from the loaded model ("Empty" without one). */
void gui_fill_model_domains(void);
/* Fills the scenario choice from the loaded scenarios, selecting the one
 * the current pane shows. */
void gui_fill_model_scenarios(void);
/* Shows the selected domain's values from the model. */
void gui_show_model_domain(void);
/* Enables or disables every control (no model, busy). */
void gui_enable_model_manager(int enabled);
/* Control `which` (null before the dialog is built). */
G_UI_object gui_model_manager_object(int which);
/* What the control does when the user uses it (Enter in a field, a choice
 * made, a button pressed). */
void gui_model_manager_use(int which);

/* Shows the equations of model variable `name` in the Equation window;
 * 0 (nothing shown) without a model, for an unknown variable or one
 * without equations. */
int gui_show_equations(const char *name);
/* The text the Equation window shows ("" before the first). */
const char *gui_equation_text(void);
/* The Equation window (null before it is built). */
G_UI_object gui_equation_window(void);
/* The error form for a field that must not be left empty. */
void gui_ask_string_again(void);

#ifdef __cplusplus
}
#endif

#endif
