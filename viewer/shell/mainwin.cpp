// The main window: display record, building, callbacks, modes, title, exit
// confirmation, redrawing, busy state and the autosave timer.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cmdline.h"
#include "designer.h"
#include "mainwin.h"
#include "model_link.h"
#include "notice.h"
#include "options.h"
#include "tools.h"
#include "viewfiles.h"
#include "viewmodel.h"
#include "viewmodel_link.h"
#include "window_adapter.h"

void shell_build_menu_bar(G_UI_object main_window);
void shell_create_popups(G_UI_object area);
void shell_key_event(G_UI_object area);
void shell_context_help_proc(G_UI_object area, void *data);

namespace {

TESK_DISPLAY *g_display = nullptr;
G_UI_timer g_autosave = nullptr;
int g_last_w = -1, g_last_h = -1;
bool g_started = false;  // start-up has handed over to the event loop
bool g_drawn = false;    // the main window has been drawn once

// The backup interval in milliseconds for a period in minutes; a period
// longer than the timer can count is held at its longest.
int autosave_interval_ms(int minutes)
{
  const int longest = INT_MAX / 60000;
  return (minutes > longest ? longest : minutes) * 60000;
}

void on_autosave_tick(G_UI_timer timer, void *)
{
  gui_set_busy(1);
  gui_backup_views();
  gui_set_busy(0);
  G_UI_start_timer(timer);
}

void on_main_window(G_UI_object object, void *)
{
  switch (G_UI_get_reason(object)) {
  case G_UI_REASON_QUIT:
    gui_ask_exit();
    break;
  case G_UI_REASON_RESIZE: {
    // The drawing area fills the client area below the menu bar: measured
    // there, not as the outer size less a frame, which the window manager
    // may change after the window first shows (its bottom rows then lay
    // hidden under the window's edge).
    int w = 0, h = 0;
    G_UI_get_client_size(object, &w, &h);
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if (w == g_last_w && h == g_last_h) break;
    g_last_w = w;
    g_last_h = h;
    g_display->width = (float)w;
    g_display->height = (float)h;
    G_UI_set_object_size(g_display->draw_area, w, h);
    G_UI_set_object_pos(g_display->draw_area, 0, 0);
    gui_redraw_all();
    break;
  }
  default:
    break;
  }
}

// With TESK_STARTUP_PROBE set, the first full drawing of the main window is
// reported on standard error; unless the value is "stay" the program then
// ends. The start-up benchmark and scripted checks use it to time a start.
void report_first_draw()
{
  static bool done = false;
  const char *probe = getenv("TESK_STARTUP_PROBE");
  if (done || !g_started || !probe || !*probe) return;
  done = true;
  fprintf(stderr, "teskvora: first draw\n");
  fflush(stdout);
  if (strcmp(probe, "stay") == 0) return;
  gui_state()->exiting = 1;
  G_UI_exit();
}

// Every pointer event of the drawing area goes to the designer's
// dispatcher, which also hands split-border presses and drags to the pane
// tree.
void pointer(int button, int code)
{
  if (g_display && g_display->shown) gui_pointer_event(button, code);
}

void on_draw_area(G_UI_object area, void *)
{
  TESK_GUI *g = gui_state();
  switch (G_UI_get_reason(area)) {
  case G_UI_REASON_QUIT:
    G_UI_close_win(area);
    break;
  case G_UI_REASON_INIT:
    gui_init_tool_dialogs();
    break;
  case G_UI_REASON_EXPOSE:
    if (g->full_redraw) {
      gui_redraw_all();
      g->full_redraw = 0;
    } else {
      gui_win_make_current(g_display->window);
      G_UI_copy_backup();
    }
    g_drawn = true;
    report_first_draw();
    break;
  case G_UI_REASON_RESIZE: {
    int w = 0, h = 0;
    G_UI_get_object_size(area, &w, &h);
    g_display->width = (float)w;
    g_display->height = (float)h;
    gui_win_set_size(g_display->window, (float)w, (float)h);
    gui_redraw_all();
    break;
  }
  case G_UI_REASON_KEY:
    shell_key_event(area);
    break;
  case G_UI_REASON_BUTTON_PRESS:
  case G_UI_REASON_BUTTON_RELEASE: {
    bool press = G_UI_get_reason(area) == G_UI_REASON_BUTTON_PRESS;
    int b = G_UI_get_draw_area_but(area);
    if (b == 1 || b == 2) pointer(b, press ? 5 : 7);
    else if (b == 3) pointer(3, press ? 12 : 0);
    else gui_report("Error: unknown mouse button %d\n", b);
    break;
  }
  case G_UI_REASON_DRAG:
    pointer(0, 6);
    break;
  case G_UI_REASON_HOVER:
    if (g_display && g_display->shown)
      gui_hover_event(G_UI_get_draw_area_xpos(area), G_UI_get_draw_area_ypos(area));
    break;
  case G_UI_REASON_LEAVE:
    gui_hover_event(-1, -1);
    break;
  default:
    break;
  }
}

// A 64 x 64 icon: a blue frame with a white pane split in two, drawn once.
void set_icon(G_UI_object main_window)
{
  static unsigned char bits[64 * 64 / 8];
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      bool on = x < 4 || x >= 60 || y < 4 || y >= 60 || x == 31 || x == 32;
      if (on) bits[(y * 64 + x) / 8] |= (unsigned char)(1 << (x % 8));
    }
  G_UI_set_icon_bitmap(main_window, 64, 64, bits);
  G_UI_set_icon_name(main_window, "TESK Viewer");
}

}  // namespace

namespace {
// What the empty start view says while no model is loaded.
const char *const kStartHint = "No model loaded: open one with File > Open Model... (Ctrl+O)";
}  // namespace

void gui_label_start_view(void)
{
  // The start view is the one named View1 whose root holds nothing.
  TESK_VIEW *v = gui_find_view("View1");
  if (!v || !v->root || v->root->child) return;
  const char *want = shell_model_loaded() ? gui_release_name() : kStartHint;
  if (!v->root->label || strcmp(v->root->label, want) != 0) gui_change_item_label(v->root, want);
}

TESK_DISPLAY *gui_add_panel(const char *name, int kind, float width, float height)
{
  TESK_GUI *g = gui_state();
  if (!g) {
    gui_report("Add panel: GUI not initiated\n");
    exit(-1);
  }
  TESK_DISPLAY *d = (TESK_DISPLAY *)calloc(1, sizeof *d);
  d->window = gui_win_new(nullptr, name);
  d->width = width;
  d->height = height;
  shell_link_viewmodel();
  d->root = gui_new_pane(kind);
  d->shown = d->root;
  if (d->root) d->root->display = d;
  g->display = d;
  g_display = d;
  // The first view: a root container over the whole pane that says what
  // to do first; its ids start after the model's variables.
  TESK_VIEW *view = gui_new_view(nullptr);
  if (view && d->root) {
    gui_set_max_id(view, 0);
    gui_set_max_id(view, view->max_id + 1);
    TESK_VIEWNODE *root = gui_make_root_container(view, kStartHint);
    if (root) gui_change_item_color1(root, 9);
    gui_open_view(view, d->root);
  }
  return d;
}

void gui_build_main_window(TESK_DISPLAY *d)
{
  TESK_GUI *g = gui_state();
  g_display = d;
  d->window->double_buffer = g->double_buffer;

  int w = (int)d->width, h = (int)d->height;
  d->main_window = G_UI_bgn_main_window(w, h);
  G_UI_set_callback(d->main_window, on_main_window, nullptr);
  d->window->height = d->height;
  d->window->width = d->width;
  d->window->y = 0;
  d->draw_area = G_UI_add_draw_area(0, 0, w, h);
  d->window->area = d->draw_area;
  d->window->open = 1;
  G_UI_set_callback(d->draw_area, on_draw_area, nullptr);
  // Moves without a button give the readout under the pointer.
  G_UI_set_hover(d->draw_area, 1);
  G_UI_end_main_window();
  G_UI_enable_resize(d->main_window);

  shell_build_menu_bar(d->main_window);
  g_last_w = w;
  g_last_h = h;

  set_icon(d->main_window);
  G_UI_set_helpproc(d->draw_area, shell_context_help_proc, nullptr);
  // Pages are drawn off-screen and shown whole when the double-buffer flag
  // is set; an expose then shows the backing store as it is.
  gui_win_make_current(d->window);
  if (d->window->double_buffer) G_UI_enable_double_buffer();

  gui_create_tool_dialogs();
  shell_attach_dialog_help();
  gui_create_gizmos();
  G_UI_create_fileselector();

  g_autosave = G_UI_create_timer();
  G_UI_set_timerproc(g_autosave, on_autosave_tick, nullptr);
  gui_set_mode(TESK_MODE_USE);
}

namespace {

// The title names the model and, in design mode, says so: the window looks
// the same in both modes otherwise.
void show_title()
{
  TESK_GUI *g = gui_state();
  if (!g->display || !g->display->main_window) return;
  char title[4300];
  const char *base = strrchr(g->model_base, '/');
  const char *model = g->model_base[0] ? (base ? base + 1 : g->model_base) : "No model loaded";
  snprintf(title, sizeof title, "TESK Viewer: %s%s", model,
           g->mode == TESK_MODE_DESIGN ? " [Design mode]" : "");
  G_UI_set_title(g->display->main_window, title);
}

}  // namespace

void gui_set_model_title(const char *model_path)
{
  TESK_GUI *g = gui_state();
  if (model_path && *model_path) {
    snprintf(g->model_base, sizeof g->model_base, "%s", model_path);
    char *dot = strrchr(g->model_base, '.');
    char *slash = strrchr(g->model_base, '/');
    if (dot && (!slash || dot > slash)) *dot = '\0';
  } else {
    g->model_base[0] = '\0';
  }
  show_title();
}

void gui_set_mode(int mode)
{
  TESK_GUI *g = gui_state();
  if (mode != TESK_MODE_DESIGN) mode = TESK_MODE_USE;
  if (mode == TESK_MODE_DESIGN) gui_pause_playback();
  g->mode = mode;
  TESK_MENU_ITEM *design = gui_menu_item(6), *use = gui_menu_item(7);
  if (design->object) G_UI_set_menu_state(design->object, mode == TESK_MODE_DESIGN);
  if (use->object) G_UI_set_menu_state(use->object, mode == TESK_MODE_USE);
  if (mode == TESK_MODE_DESIGN) gui_start_autosave();
  else gui_stop_autosave();
  gui_apply_view_menus(g->current_view);
  gui_refresh_gizmos();
  show_title();
}

int gui_ask_exit(void)
{
  // Views changed since they were read or saved: save them, leave them, or
  // stay. Unattended, there is no one to choose a file: a line says so.
  if (shell_model_loaded() && gui_interface_changed()) {
    if (gui_unattended()) {
      gui_report("The views have changes that are not saved");
      if (!gui_question_box("Exit TESK. Are you sure?", nullptr, nullptr)) return 0;
    } else {
      const int choice = gui_choice_box("The views have changes that are not saved.",
                                        "Save the interface before you exit?", nullptr);
      if (choice == 2) return 0;
      if (choice == 1 && !gui_save_current_interface()) return 0;
    }
  } else if (!gui_question_box("Exit TESK. Are you sure?", nullptr, nullptr)) {
    return 0;
  }
  // Confirmed during a run, the run ends at its next step so that the
  // event loop can return and the model be unloaded.
  shell_stop_run();
  TESK_GUI *g = gui_state();
  gui_stop_autosave();
  gui_release_gizmo_lists();
  g->selected = nullptr;
  g->selected_vn = nullptr;
  g->current_view = nullptr;
  g->current_pane = nullptr;
  if (g->display) {
    gui_free_pane_tree(g->display->root);
    g->display->root = g->display->shown = nullptr;
  }
  gui_free_view_model();
  g->exiting = 1;
  G_UI_exit();
  return 1;
}

int gui_exit_check(void *)
{
  TESK_GUI *g = gui_state();
  if (!g || !g->exiting) return 0;
  shell_unload_model();
  return 1;
}

int gui_redraw_all(void)
{
  TESK_GUI *g = gui_state();
  if (!g || !g->display || !g->display->draw_area) return 0;
  gui_win_make_current(g->display->window);
  // A page the toolkit refuses (a print page without a printer) is neither
  // drawn nor ended.
  if (!gui_bgn_page(1)) return 0;
  if (g->display->shown) gui_draw_pane(g->display->shown);
  gui_end_page();
  return 1;
}

void gui_set_busy(int busy)
{
  TESK_GUI *g = gui_state();
  int kind = busy ? 1 : 0;
  if (g && g->display && g->display->main_window) G_UI_set_object_cursor(g->display->main_window, kind);
  gui_set_tools_busy(busy);
}

void gui_show_window_busy(void)
{
  TESK_GUI *g = gui_state();
  if (!g || !g->display || !g->display->main_window) return;
  G_UI_open_win(g->display->main_window);
  gui_set_busy(1);
  while (G_UI_pending_event()) G_UI_next_event();
}

void gui_set_window_size(int width, int height)
{
  if (!g_display || !g_display->main_window || width <= 0 || height <= 0) return;
  // What the window adds around its drawing area (the menu bar) comes off
  // the drawing area, so that the whole window has the size asked for.
  int ow = 0, oh = 0, aw = 0, ah = 0;
  G_UI_get_object_size(g_display->main_window, &ow, &oh);
  G_UI_get_object_size(g_display->draw_area, &aw, &ah);
  int fw = ow > aw ? ow - aw : 0, fh = oh > ah ? oh - ah : 0;
  int w = width > fw ? width - fw : 1, h = height > fh ? height - fh : 1;
  g_display->width = (float)w;
  g_display->height = (float)h;
  gui_win_set_size(g_display->window, (float)w, (float)h);
  G_UI_set_object_size(g_display->draw_area, w, h);
  G_UI_set_object_size(g_display->main_window, width, height);
  g_last_w = w;
  g_last_h = h;
}

void gui_startup_finished(void)
{
  g_started = true;
  // Drawn before a long first run and again after it: that was the first
  // drawing of the finished start-up.
  if (g_drawn) report_first_draw();
}

G_UI_timer gui_autosave_timer(void)
{
  return g_autosave;
}

void gui_start_autosave(void)
{
  if (!g_autosave) return;
  int minutes = gui_options()->autosave;
  if (minutes <= 0) return;
  G_UI_set_timer_interval(g_autosave, autosave_interval_ms(minutes));
  G_UI_start_timer(g_autosave);
}

void gui_stop_autosave(void)
{
  if (g_autosave) G_UI_stop_timer(g_autosave);
}

void gui_set_autosave_period(int minutes)
{
  gui_options()->autosave = minutes;
  gui_stop_autosave();
  // A negative period has no interval to run with: it stops the timer as 0 does.
  if (minutes > 0 && g_autosave) {
    G_UI_set_timer_interval(g_autosave, autosave_interval_ms(minutes));
    G_UI_start_timer(g_autosave);
  }
}
