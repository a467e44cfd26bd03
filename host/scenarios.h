/*
 * scenarios.h - scenarios side by side: the scenario table, the mapping of
 * scenarios to model datasets and the scenario description file.
 *
 * A scenario is one set of model inputs with its results, held in one of
 * the model's ten datasets. Entry 0 of the table is the base scenario, the
 * model's own run in dataset 0; every further scenario is read into a free
 * dataset by the model's scenario template (model name + ".sce"), which
 * gets the scenario name as its one argument ($1). The template runs in
 * the model's folder, so a scenario's files sit beside the model and its
 * description file (model name + ".msd"), wherever the viewer was started.
 *
 * What must reach panes and dialogs (the pane's dataset, the Scenario
 * Manager's list, the scenario dimension templates) goes through the
 * viewer hooks. Every failure leaves the table as it was and speaks
 * through the show_error hook.
 */
#ifndef TESK_SCENARIOS_H
#define TESK_SCENARIOS_H

#include <string>
#include <vector>

#include "binding_export.h"

/* At most this many scenarios are loaded at once: one per dataset. */
#define GUI_MAX_SCENARIOS 10
/* Colour index of the base scenario and of a new description. */
#define GUI_BASE_SCENARIO_COLOUR 2
#define GUI_NEW_SCENARIO_COLOUR 3

/* One entry of the scenario table. The texts belong to the table and stay
   valid until the table next changes. */
typedef struct TESK_SCENARIO {
  int dataset; /* 0..9; -1 for an emptied entry */
  const char *name;  /* handed to the scenario template */
  const char *label; /* shown in lists and legends */
  const char *author;
  const char *date;
  const char *helpdoc;
  int colour;
} TESK_SCENARIO;

/* One description of the scenario description file. */
struct TESK_SCENARIO_DESCRIPTION {
  std::string name;
  std::string based; /* the scenario it was saved from; written, not read */
  std::string label;
  std::string author;
  std::string date;
  std::string helpdoc;
  int colour = GUI_NEW_SCENARIO_COLOUR;
};

/* --- the table --- */

/* Sets the default scenario name, the base scenario's name and label
   after the next reset (option -scdef; "" at start). */
TESK_BINDING_API void gui_set_default_scenario(const char *name);
TESK_BINDING_API const char *gui_default_scenario(void);

/* Empties the table and sets up the base scenario: entry 0 with the default
   name as name and label, colour 2, dataset 0; the count becomes 1. */
TESK_BINDING_API void gui_reset_scenarios(void);

/* Number of loaded scenarios (0 after all were unloaded). */
TESK_BINDING_API int gui_scenario_count(void);

/* Entry `entry` (0..count-1) into *out; 0 for another index. */
TESK_BINDING_API int gui_get_scenario(int entry, TESK_SCENARIO *out);

/* Lowest dataset 0..9 that no loaded scenario uses; -1 after printing
   "Error: No free dataslot!!!!". */
TESK_BINDING_API int gui_free_dataslot(void);

/* Dataset of entry 0..9 (-1 for an emptied one); another index prints an
   error line and gives -1. */
TESK_BINDING_API int gui_scenario_dataset(int entry);

/* Entry that holds `dataset`; -1 when none (a dataset outside 0..9 also
   prints an error line). */
TESK_BINDING_API int gui_dataset_scenario(int dataset);

/* --- loading, saving, unloading --- */

/* The entry of the loaded scenario of that name, -1 when none. */
TESK_BINDING_API int gui_find_scenario(const char *name);

/* Loads scenario `name` into a free dataset (one loaded already is shown
   instead; inputs its files leave without data take the base run's,
   named in a message): MS_init there, then the
   template; fills the entry and makes the current pane show the new
   dataset. Refused with a message (0) for an empty name, with ten
   scenarios loaded, without a model or during a run; a failing template
   removes the entry again and leaves the dataset current before the call
   current. 1 on success. */
TESK_BINDING_API int gui_load_scenario(const char *name, const char *label, const char *author,
                                       const char *date, const char *helpdoc, int colour);

/* Runs the template in load direction with `name` into the current
   dataset (also -scen at start-up). 1 on success; 0 with the error form
   "Failed to load scenario:" otherwise. */
TESK_BINDING_API int gui_load_scenario_data(const char *name);

/* Writes entry `entry`'s dataset through the template under `name` and,
   on success, gives the entry that name, label, help document and colour.
   0 with the error form "Failed to save scenario:" when the template
   fails, or for an empty name or a bad entry. */
TESK_BINDING_API int gui_save_scenario(int entry, const char *name, const char *label,
                                       const char *helpdoc, int colour);

/* Removes entry `entry`: drops the lazily loaded data of its dataset,
   moves the later entries down, and panes that showed the dataset show
   dataset 0. The freed dataset is left current. */
TESK_BINDING_API void gui_unload_scenario(int entry);

/* Unloads every scenario, the base scenario included. */
TESK_BINDING_API void gui_unload_scenarios(void);

/* Loads the scenario whose description has exactly this name (letter case
   counts); 0 when the file has none or cannot be read. */
TESK_BINDING_API int gui_load_described_scenario(const char *name);

/* Writes every input of the current dataset to the data file; the error
   form "Failed to save scenario %s." on failure. 1 on success. */
TESK_BINDING_API int gui_save_inputs(const char *file);

/* --- the scenario dimension --- */

/* One element of a scenario dimension: a loaded scenario as a widget that
   compares scenarios shows it. */
struct TESK_SCENARIO_ELEMENT {
  std::string label;
  int colour;
  int dataset;
  int selected; /* 1 for the scenario the pane shows */
};

/* Label of every scenario dimension template. */
#define GUI_SCENARIO_DIMENSION_LABEL "Scenario"

/* Name of the scenario dimension template of a pane that shows view
   `view_name`: "Scenario_" and the view's name, or the default scenario
   name when there is no view (null). */
TESK_BINDING_API std::string gui_scenario_dimension_name(const char *view_name);

/* The elements of a pane's scenario dimension: one per loaded scenario in
   table order, the one in `pane_dataset` selected. */
TESK_BINDING_API std::vector<TESK_SCENARIO_ELEMENT> gui_scenario_dimension(int pane_dataset);

/* --- the scenario description file --- */

/* Reads every description of `file` into *out (replaced). A missing file
   gives an empty list and 1. A broken file gives 0, an empty list and the
   error form "Syntax error in scenario file:", the file with the line,
   and what is wrong; *error (when given) gets the same text in one line. */
TESK_BINDING_API int gui_read_scenario_descriptions(const char *file,
                                                    std::vector<TESK_SCENARIO_DESCRIPTION> *out,
                                                    std::string *error = nullptr);

/* The eight lines of one description as the file holds them. Double
   quotes in a value become single quotes and control characters blanks,
   so that every value reads back as written. */
TESK_BINDING_API std::string gui_format_scenario_description(const TESK_SCENARIO_DESCRIPTION &d);

/* Appends one description to `file` through a temporary file renamed into
   place, keeping every description already there. 0 with the error form
   "Unable to open scenario description file" when the file cannot be read
   or written; 1 on success. */
TESK_BINDING_API int gui_append_scenario_description(const char *file, const TESK_SCENARIO_DESCRIPTION &d);

#endif
