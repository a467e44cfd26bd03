/* The shell's few calls into the model binding (internal). Without the
 * binding in the build they answer "no model". */
#ifndef TESK_SHELL_MODEL_LINK_H
#define TESK_SHELL_MODEL_LINK_H


/* Installs the shell's entries of the binding's viewer hooks. */
void shell_link_model(void);
/* Installs the hooks of the hypertext part (forms, questions, scenario
 * load, Print dialog). */
void shell_link_hypertext(void);
/* Gives the controls of the tool dialogs their help in the user guide
 * (F1 over a control, with a browser chosen by -html). */
void shell_attach_dialog_help(void);
/* Start-up load and first run; returns 1 when a model is loaded. A model
 * that cannot be loaded is reported in an error box with the reason, or,
 * with quiet set (print mode), only on standard error. */
int shell_load_startup_model(const char *path, int autorun, int quiet);
/* Loads scenario name of the command line (-scen) through the model's
 * scenario template: into the current dataset (the base scenario's) with
 * beside 0, else into a dataset of its own beside the others, with its
 * description's label and colour when the model's description file has
 * one; the current pane keeps showing the base scenario's dataset. A failure shows an error box. 1 on success, 0 without a model or on
 * failure. */
int shell_load_startup_scenario(const char *name, int beside);
/* The Open Model command with the chosen path. */
void shell_open_model(const char *path);
int shell_model_loaded(void);
/* Stops a running simulation at its next step (Ctrl+B). */
void shell_stop_run(void);
/* Runs the model with the tool dialogs disabled, then redraws. */
void shell_rerun_model(void);
/* Unloads the model (at exit). */
void shell_unload_model(void);
/* The loaded model's name (path without extension), "" without a model. */
const char *shell_model_name(void);
/* The folder of the loaded model ("." when it has none). */
void shell_model_dir(char *buf, unsigned long size);

#endif
