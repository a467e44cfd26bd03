// The viewer's entry function: the start-up order and the exit paths.
#include "startup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "crash_guard.h"
#include "hypertext.h"
#include "mainwin.h"
#include "model_link.h"
#include "notice.h"
#include "viewmodel.h"
#include "options.h"
#include "panelkit.h"
#include "scenarios.h"
#include "render.h"
#include "table_link.h"
#include "tools.h"
#include "viewer_state.h"
#include "viewfiles.h"

void shell_create_popups(G_UI_object area);

namespace {

TESK_STARTUP g_startup;

void on_setting_changed(const char *key, int value)
{
  if (!strcmp(key, "antialias")) G_UI_set_antialias(value);
  gui_option_dialog_show(key, value);
}

// Only a model that was frozen needs the rerun: every saved options file
// says "freeze=0", and reading it must not run the model again.
void on_freeze_changed(int value, int previous)
{
  gui_option_dialog_show("freeze", value);
  if (!value && previous && shell_model_loaded()) shell_rerun_model();
}

void on_time_changed()
{
  gui_time_settings_changed();
}

// The label a pane's root shows for the dataset the pane shows.
const char *scenario_label(int dataset)
{
  TESK_SCENARIO s;
  return gui_get_scenario(gui_dataset_scenario(dataset), &s) ? s.label : nullptr;
}

// "Edit table..." of a widget's popup: the table of its instance in the
// pane the popup was opened in (the pointer made that pane current).
void edit_table(TESK_VIEWNODE *node)
{
  TESK_GUI *g = gui_state();
  TESK_INSTANCE *instance = g && g->current_pane ? gui_lookup_instance(node, g->current_pane) : nullptr;
  if (instance) gui_show_table(instance);
}

}  // namespace

void gui_connect_renderer(int legends)
{
  // Widgets draw through the frame; it must follow the view model's hooks.
  gui_render_init();
  TESK_RENDER_HOOKS hooks = {};
  hooks.scenario_label = scenario_label;
  hooks.edit_table = edit_table;
  hooks.export_image = gui_print_view_to_file;
  gui_set_render_hooks(&hooks);
  gui_set_legends(legends);
}

// What applying an options file does to the running viewer.
void gui_connect_viewer(void)
{
  TESK_OPTION_EFFECTS e = {};
  e.freeze_changed = on_freeze_changed;
  e.setting_changed = on_setting_changed;
  e.autosave_changed = gui_set_autosave_period;
  e.time_changed = on_time_changed;
  e.show_error = gui_error_box;
  // The time keys of a model's file act on the loaded model through the
  // binding: the effects carry no model entries.
  shell_link_model();
  shell_link_hypertext();
  gui_set_option_effects(&e);
  G_UI_set_antialias(gui_options()->antialias);
}

namespace {

void set_up_colours()
{
  G_UI_set_mode_colormap(0);
  G_UI_set_num_color(180);
  G_UI_disable_feedback();
  G_UI_create_colormap();
  G_UI_init_colormap();
  int n = G_UI_get_num_color();
  if (n != 180) gui_report("Could not use 180 colors, using %d colors instead\n", n);
  gui_map_fixed_colors();
}

// Print mode ends without a printout: why on standard error (a model the
// loader refused has said so already), status 1.
int refuse_print(TESK_STARTUP *s, const char *what, const char *name)
{
  if (what) fprintf(stderr, "teskvora: cannot load %s %s; nothing printed\n", what, name);
  gui_close_browser_link();
  gui_startup_free(s);
  return 1;
}

}  // namespace

TESK_STARTUP *gui_startup(void)
{
  return &g_startup;
}

int gui_viewer_main(int argc, char **argv)
{
  TESK_STARTUP *s = &g_startup;
  gui_startup_defaults(s);
  // The command line is read before the toolkit starts, so that -help,
  // -version and the helper modes work without a display.
  switch (gui_parse_command_line(s, argc, argv)) {
  case TESK_START_EXIT:
    fflush(stdout);
    return s->exit_status;
  case TESK_START_CRASH_REPORT:
    return gui_crash_report_main(argc, argv, s->first_extra);
  case TESK_START_HLPMACRO:
    return gui_forward_hlpmacro(s->first_extra < argc ? argv[s->first_extra] : nullptr);
  default:
    break;
  }

  if (gui_window_system() == 0) {
    fprintf(stderr,
            "teskvora: there is no display to show the viewer on (DISPLAY and WAYLAND_DISPLAY "
            "are not set; QT_QPA_PLATFORM=offscreen draws without one)\n");
    return 1;
  }
  bool print_mode = s->print_target[0] != '\0';
  const char *unattended = getenv("TESK_UNATTENDED");
  if (unattended && *unattended)
    gui_set_unattended(1, strcmp(unattended, "no") != 0);
  else if (print_mode)
    gui_set_unattended(1, 0);  // no one is there to answer a box while printing
  G_UI_set_exitproc(gui_exit_check, nullptr);
  G_UI_init_app(&argc, argv);
  gui_set_default_scenario(s->default_scenario);
  gui_reset_scenarios();
  set_up_colours();
  if (s->width <= 0) s->width = G_UI_get_screen_width() - 1;
  if (s->height <= 0) s->height = G_UI_get_screen_height() - 1;
  gui_options()->interpolation = s->interpolation;
  gui_connect_viewer();

  TESK_GUI *g = gui_init_state();
  TESK_DISPLAY *d = gui_add_panel("TESK Viewer", 2, (float)s->width, (float)s->height);
  gui_build_main_window(d);
  gui_set_window_size(s->width, s->height);
  gui_connect_renderer(!s->nolegends);
  G_UI_set_title(d->main_window, "TESK Viewer");
  // Links wait until the model has run and the views are loaded.
  gui_accept_links(0);
  gui_init_browser_link(s->browser);
  G_UI_set_pref_pos(d->main_window, 0, 0);
  G_UI_open_win(d->main_window);

  gui_read_options("");
  // A long first run must not leave the window black: it is drawn, with
  // its menu bar, and shows the busy cursor before the model loads.
  bool shown_early = s->model[0] && !print_mode;
  if (shown_early) gui_show_window_busy();
  int loaded = shell_load_startup_model(s->model, s->autorun, print_mode);
  if (!loaded) gui_set_model_title(nullptr);
  gui_label_start_view();
  if (shown_early) {
    gui_set_busy(0);
    gui_redraw_all();
  }
  // Unattended printing of a model that is not there prints nothing.
  if (print_mode && s->model[0] && !loaded) return refuse_print(s, nullptr, nullptr);
  // The views and scenarios of a model that did not load cannot be read:
  // the model's own error box says why, and no second box follows.
  const bool model_failed = s->model[0] && !loaded;
  if (model_failed && (s->nviews > 0 || s->nscens > 0))
    gui_report("The views and scenarios named are not loaded: the model %s did not load\n", s->model);
  // Printing what was not asked for is no printout: a view or scenario
  // that cannot be loaded ends print mode with nothing written. Otherwise
  // the viewer goes on without it, as the box said.
  for (int i = 0; i < s->nviews && !model_failed; i++) {
    const size_t n = strlen(s->views[i]);
    if (!gui_load_view_file(s->views[i])) {
      if (print_mode) return refuse_print(s, "view file", s->views[i]);
    } else if (n > 4 && strcmp(s->views[i] + n - 4, ".idf") == 0) {
      // File > Save Interface writes back the interface named here.
      gui_mark_interface_saved(s->views[i]);
    }
  }
  for (int i = 0; i < s->nscens && !model_failed; i++)
    if (!shell_load_startup_scenario(s->scens[i], i > 0) && print_mode)
      return refuse_print(s, "scenario", s->scens[i]);
  // Without a view file the model is shown at once in its default view
  // (View1 stays in the list of views).
  if (loaded && s->nviews == 0 && gui_show_default_view(d->root) && shown_early) gui_redraw_all();
  gui_enable_model_menus(loaded);

  G_UI_create_simpleforms();
  shell_create_popups(d->draw_area);
  if (const char *page = getenv("KOBU_HOME"))
    if (*page) gui_show_document("TESK_HELPROOT", page, nullptr);
  G_UI_set_exitproc(gui_exit_check, nullptr);

  if (s->print_target[0]) {
    G_UI_close_win(d->main_window);
    int ok = gui_print_view_to_file(s->print_target);
    gui_close_browser_link();
    gui_startup_free(s);
    return ok ? 0 : 1;
  }
  gui_startup_free(s);
  (void)g;
  // What start-up shows counts as saved: only later changes are asked about.
  gui_mark_interface_saved(nullptr);
  gui_startup_finished();
  gui_accept_links(1);
  G_UI_main_loop();
  gui_close_browser_link();
  return 0;
}
