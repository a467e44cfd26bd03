// Terminal versions of the viewer hooks for teskrun.
#include "terminal_hooks.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "binding_hooks.h"
#include "model_items.h"
#include "model_loader.h"
#include "options.h"
#include "progress_bar.h"

namespace teskrun {

namespace {

using Clock = std::chrono::steady_clock;

// A bar appears only for runs that take longer than this.
const double kBarDelaySeconds = 1.0;
const double kBarRefreshSeconds = 0.1;

volatile sig_atomic_t g_interrupt = 0;

struct RunState {
  Clock::time_point started;
  Clock::time_point last_drawn;
  bool bar_shown = false;
  size_t bar_length = 0;  // characters of the line drawn last
  bool on_terminal = false;
  double tmin = 0, tmax = 0;
  double reached = 0;
} g_run;

void on_sigint(int) { g_interrupt = 1; }

double seconds_since(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void draw_bar(double t) {
  double span = g_run.tmax - g_run.tmin;
  double fraction = span > 0 ? (t - g_run.tmin) / span : 1.0;
  if (fraction < 0) fraction = 0;
  if (fraction > 1) fraction = 1;
  // Asked at every drawing, so a resized terminal gets a fitting line.
  std::string line = progress_line(terminal_columns(STDERR_FILENO), fraction, t);
  // Blanks over what is left of a longer line drawn before.
  size_t pad = g_run.bar_length > line.size() ? g_run.bar_length - line.size() : 0;
  fprintf(stderr, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
  fflush(stderr);
  g_run.bar_length = line.size() + pad;
  g_run.bar_shown = true;
}

void clear_bar() {
  if (!g_run.bar_shown) return;
  fprintf(stderr, "\r%*s\r", static_cast<int>(g_run.bar_length), "");
  fflush(stderr);
  g_run.bar_shown = false;
}

void hook_print_problem(const char *line) { fputs(line, stderr); }

void hook_show_error(const char *line1, const char *line2, const char *line3) {
  const char *lines[] = {line1, line2, line3};
  fputs("teskrun:", stderr);
  for (const char *line : lines)
    if (line) fprintf(stderr, " %s", line);
  fputc('\n', stderr);
}

// Every base step during a run, so that Ctrl+C is seen at once.
int hook_update_interval(void) { return 1; }

int hook_get_time_range(double *tmin, double *tmax) {
  *tmin = g_run.tmin;
  *tmax = g_run.tmax;
  return 1;
}

void hook_set_display_time(double t, int redraw) {
  if (!redraw) return;  // the restore after the run
  g_run.reached = t;
  if (!g_run.on_terminal || seconds_since(g_run.started) < kBarDelaySeconds) return;
  if (g_run.bar_shown && seconds_since(g_run.last_drawn) < kBarRefreshSeconds) return;
  g_run.last_drawn = Clock::now();
  draw_bar(t);
}

// The model's own options file carries its time settings, as in the viewer.
void hook_read_model_options(const char *model_name) { gui_read_options(model_name); }

void hook_dispatch_events(void) {
  if (g_interrupt) gui_stop_run();
}

}  // namespace

void install_terminal_hooks() {
  TESK_VIEWER_HOOKS hooks = {};
  hooks.print_problem = hook_print_problem;
  hooks.show_error = hook_show_error;
  hooks.update_interval = hook_update_interval;
  hooks.get_time_range = hook_get_time_range;
  hooks.set_display_time = hook_set_display_time;
  hooks.dispatch_events = hook_dispatch_events;
  hooks.read_model_options = hook_read_model_options;
  gui_set_viewer_hooks(&hooks);
  // A refused time setting of the options file is told like any message.
  TESK_OPTION_EFFECTS effects = {};
  effects.show_error = hook_show_error;
  // Its other messages too: standard output may be carrying a CSV ("-").
  effects.print_line = [](const char *line) { fprintf(stderr, "teskrun: %s\n", line); };
  gui_set_option_effects(&effects);
}

void catch_interrupt() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_sigint;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void begin_run() {
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  g_run = RunState();
  g_run.tmin = ms.MS_get_tmin();
  g_run.tmax = ms.MS_get_tmax();
  if (g_run.tmax < g_run.tmin) g_run.tmax = g_run.tmin;
  g_run.reached = g_run.tmin;
  g_run.on_terminal = isatty(STDERR_FILENO) != 0;
  g_run.started = Clock::now();
}

void end_run() { clear_bar(); }

bool run_interrupted() { return g_interrupt != 0; }

double last_time_reached() { return g_run.reached; }

}  // namespace teskrun
