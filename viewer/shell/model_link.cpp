// The shell's side of the model binding: the viewer hooks the binding calls
// during loads and runs, and the model entries of the options effects.
#include "model_link.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "binding_hooks.h"
#include "graphs.h"
#include "mainwin.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "options.h"
#include "panelkit.h"
#include "scenarios.h"
#include "startup.h"
#include "tools.h"
#include "viewfiles.h"

namespace {

// Colours given in turn to further -scen scenarios without a description:
// green, blue, yellow, cyan and magenta.
const int kStartupColours = 5;

const TESK_MODEL_SLOTS *slots()
{
  return gui_model_slots();
}

void set_title(const char *model_name)
{
  // The binding hands the name without its extension; the title keeps the
  // part after the last folder.
  std::string path = model_name ? std::string(model_name) + (gui_model_is_fmu() ? ".fmu" : ".mdl") : std::string();
  gui_set_model_title(model_name ? path.c_str() : nullptr);
}

void read_model_options(const char *model_name)
{
  gui_read_options(model_name);
}

int update_interval()
{
  return gui_options()->update;
}

int auto_run()
{
  return gui_startup()->autorun;
}

int interpolation()
{
  return gui_options()->interpolation;
}

int frozen()
{
  return gui_options()->freeze;
}

void redraw_all()
{
  gui_redraw_all();
}

void dispatch_events()
{
  while (G_UI_pending_event()) G_UI_next_event();
}

const char *choose_file(const char *title, const char *filter, const char *name, int save)
{
  if (save) return G_UI_show_save_fileselector(nullptr, title, ".", filter, name);
  return G_UI_show_fileselector(nullptr, title, ".", filter, name);
}

// No pane shows a widget: every leaf's view is empty.
bool shows_nothing(const TESK_SCREEN *pane)
{
  if (!pane) return true;
  if (pane->first || pane->second) return shows_nothing(pane->first) && shows_nothing(pane->second);
  return !pane->view || !pane->view->root || !pane->view->root->child;
}

}  // namespace

void shell_link_model(void)
{
  // Each part of the viewer fills its own entries of the live table.
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  h->show_error = gui_error_box;
  h->set_model_menus = gui_enable_model_menus;
  h->set_window_title = set_title;
  h->read_model_options = read_model_options;
  h->update_interval = update_interval;
  h->auto_run = auto_run;
  h->interpolation = interpolation;
  h->frozen = frozen;
  h->dispatch_events = dispatch_events;
  h->redraw_all = redraw_all;
  h->set_busy = gui_set_busy;
  h->set_tools_enabled = gui_enable_model_tools;
  h->choose_file = choose_file;
  h->reset_scenarios = gui_reset_scenarios;
  h->scenario_dataset = gui_scenario_dataset;
  h->read_model_colormap = gui_read_model_colormap;
}

int shell_load_startup_model(const char *path, int autorun, int quiet)
{
  if (!path || !*path) return 0;
  if (!gui_load_model(path, 1)) {
    // The viewer goes on without a model. The box says what the Open Model
    // command says, the path with the loader's reason.
    const char *why = gui_model_load_error();
    const char *detail = why && *why ? why : path;
    if (quiet) {
      fprintf(stderr, "teskvora: cannot load model %s\n", detail);
      return 0;
    }
    gui_report("Error: %s\n", detail);
    gui_error_box("Failed to load model.", detail, "Please try again.");
    return 0;
  }
  // The first run uses the model's own default handler.
  if (autorun) slots()->MS_run();
  return 1;
}

int shell_load_startup_scenario(const char *name, int beside)
{
  // The first into the current dataset, the base scenario's.
  if (!beside) return gui_load_scenario_data(name);
  // Each further one into a dataset of its own, shown beside the others
  // (a sweep's p5, mean and p95 as a band), with the label and colour of
  // its description when the model's description file has one; else its
  // name and a colour of the new-scenario run of colours.
  std::vector<TESK_SCENARIO_DESCRIPTION> described;
  if (gui_model_loaded()) gui_read_scenario_descriptions(gui_scenario_description_file(), &described);
  int loaded = -1;
  for (const TESK_SCENARIO_DESCRIPTION &d : described)
    if (loaded < 0 && d.name == name)
      loaded = gui_load_scenario(d.name.c_str(), d.label.c_str(), d.author.c_str(), d.date.c_str(),
                                 d.helpdoc.c_str(), d.colour);
  if (loaded < 0) {
    const int colour = GUI_NEW_SCENARIO_COLOUR + (gui_scenario_count() - 1) % kStartupColours;
    loaded = gui_load_scenario(name, name, "", "", "", colour);
  }
  // The pane goes on showing the first; the others are there beside it
  // for the widgets that compare scenarios.
  if (loaded) {
    TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
    if (h->show_pane_dataset) h->show_pane_dataset(0);
    slots()->MS_set_dataset(0);
  }
  return loaded;
}

void shell_open_model(const char *path)
{
  // Opened into an empty viewer (no model, or the start view alone), the
  // model shows at once in its default view, as at start-up without -view.
  TESK_GUI *g = gui_state();
  const bool empty = !gui_model_loaded() || (g && g->display && shows_nothing(g->display->root));
  const int opened = gui_open_model(path);
  gui_label_start_view();
  if (opened && empty && g && g->display && gui_show_default_view(g->display->root)) {
    gui_redraw_all();
    gui_mark_interface_saved(nullptr);
  }
}

int shell_model_loaded(void)
{
  return gui_model_loaded();
}

void shell_stop_run(void)
{
  gui_stop_run();
}

void shell_rerun_model(void)
{
  gui_enable_model_tools(0);
  gui_set_busy(1);
  gui_run_model();
  gui_set_busy(0);
  gui_enable_model_tools(gui_model_loaded());
  gui_redraw_all();
}

void shell_unload_model(void)
{
  gui_unload_model();
}

const char *shell_model_name(void)
{
  return gui_model_loaded() ? gui_model_name() : "";
}

void shell_model_dir(char *buf, unsigned long size)
{
  std::string name = shell_model_name();
  size_t slash = name.rfind('/');
  snprintf(buf, size, "%s", slash == std::string::npos ? "." : name.substr(0, slash).c_str());
}
