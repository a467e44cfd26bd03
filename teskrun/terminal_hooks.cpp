// Terminal versions of the viewer hooks for teskrun.
#include "terminal_hooks.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "binding_hooks.h"
#include "model_items.h"
#include "model_loader.h"
#include "options.h"
#include "osport.h"
#include "progress_bar.h"

namespace teskrun {

namespace {

using Clock = std::chrono::steady_clock;

// A bar appears only for runs that take longer than this.
const double kBarDelaySeconds = 1.0;
const double kBarRefreshSeconds = 0.1;

// The signal that asked the program to stop (SIGINT, SIGTERM or SIGHUP),
// 0 before any.
volatile sig_atomic_t g_interrupt = 0;

bool g_read_options = true;
std::vector<std::string> g_option_messages;

struct RunState {
  Clock::time_point started;
  Clock::time_point last_drawn;
  bool bar_shown = false;
  size_t bar_length = 0;  // characters of the line drawn last
  bool on_terminal = false;
  double tmin = 0, tmax = 0;
  double reached = 0;
} g_run;

// The first signal stops the run at its next step; the program then ends
// as it would at the end, its files written whole. A second one ends it at
// once, and no temporary file is left behind.
// A worker of a sweep may get one stop twice (from a job engine and from
// the process that started it): it stops once, at the next step.
volatile sig_atomic_t g_worker = 0;

void on_stop_signal(int sig) {
  if (!g_interrupt) {
    g_interrupt = sig;
    return;
  }
  if (g_worker) return;
  osport_remove_temporaries();
  signal(sig, SIG_DFL);
  raise(sig);
}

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

// The model's own options file carries its time settings, as in the
// viewer, unless --no-options said not to read it.
void hook_read_model_options(const char *model_name) {
  g_option_messages.clear();
  if (g_read_options) gui_read_options(model_name);
}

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
  // What the options file's reader refuses is kept for the program to
  // tell: a run without the settings the file meant is not made.
  TESK_OPTION_EFFECTS effects = {};
  effects.show_error = [](const char *l1, const char *l2, const char *l3) {
    std::string text;
    for (const char *line : {l1, l2, l3})
      if (line) text += (text.empty() ? "" : " ") + std::string(line);
    g_option_messages.push_back(text);
  };
  effects.print_line = [](const char *line) { g_option_messages.push_back(line); };
  gui_set_option_effects(&effects);
}

void catch_interrupt() {
  const char *worker = getenv("TESKRUN_WORKER");
  g_worker = worker && *worker;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

int stop_signal() { return g_interrupt; }

int interrupted_status() { return 128 + (g_interrupt ? g_interrupt : SIGINT); }

void read_model_options(bool read) { g_read_options = read; }

const std::vector<std::string> &option_messages() { return g_option_messages; }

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
