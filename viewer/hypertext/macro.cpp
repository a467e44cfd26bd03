// The macro interpreter: statements "vora(...)", "play(...)" and
// "shell(...)" separated by ";", each run at once. A link can come from any
// page the user's browser shows, so a statement that starts a program asks
// the user first, showing the whole command, and a save that would replace
// a file that is not one of the viewer's own asks too.
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "binding_hooks.h"
#include "hypertext_internal.h"
#include "macro_views.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "scenarios.h"
#include "viewmodel.h"

namespace {

const size_t kStatementMax = 255;
bool g_paused = false;

// The arguments of a viewer statement; an empty text is an absent one.
struct Args {
  std::string action, scenario, interface, view, object, file, model, value, video, time;
  bool has_scenario, has_interface, has_view, has_object, has_file, has_model, has_value,
      has_video, has_time;
};

bool arg(const std::string &statement, const char *name, std::string *value)
{
  char buf[kStatementMax + 1];
  if (!gui_macro_argument(statement.c_str(), name, buf, sizeof buf)) return false;
  *value = buf;
  return true;
}

Args read_args(const std::string &s)
{
  Args a;
  arg(s, "action", &a.action);
  a.has_scenario = arg(s, "scenario", &a.scenario);
  a.has_interface = arg(s, "interface", &a.interface);
  a.has_view = arg(s, "view", &a.view);
  a.has_object = arg(s, "object", &a.object);
  a.has_file = arg(s, "file", &a.file);
  a.has_model = arg(s, "model", &a.model);
  a.has_value = arg(s, "value", &a.value);
  a.has_video = arg(s, "video", &a.video);
  a.has_time = arg(s, "time", &a.time);
  return a;
}

const char *view_or_null(const Args &a)
{
  return a.has_view ? a.view.c_str() : nullptr;
}

void redraw_all()
{
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  if (h->redraw_all) h->redraw_all();
}

void set_busy(int busy)
{
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  if (h->set_busy) h->set_busy(busy);
}

int run_model()
{
  set_busy(1);
  int ran = gui_run_model();
  set_busy(0);
  return ran;
}

// One variable's data from or to a data file; 0 without a model, for an
// unknown variable or when the file gives or takes nothing.
int read_variable(const std::string &name, const std::string &file)
{
  int id = gui_model_loaded() ? gui_var_id(name.c_str()) : -1;
  return id >= 0 && gui_model_slots()->MS_read_var_data(file.c_str(), 1, &id) > 0;
}

int write_variables(const std::string &file, int n, const int *vars)
{
  return gui_model_loaded() && gui_model_slots()->MS_write_var_data(file.c_str(), n, vars) > 0;
}

// A file the viewer does not write is replaced only when the user agrees.
bool may_replace(const std::string &path)
{
  if (gui_viewer_may_replace(path.c_str())) return true;
  return ht_ask("A help page asks to replace the file", path.c_str(),
                "It is not a file of the viewer. Replace it?") != 0;
}

}  // namespace

int ht_may_load_model(const char *path)
{
  if (!path || !*path) return 0;
  // The file the loader will open, named in full: a relative path means
  // whatever folder the viewer happens to run in.
  char real[PATH_MAX];
  const char *shown = realpath(path, real) ? real : path;
  return ht_ask("A help page asks to load the model", shown,
                "Loading a model runs its code. Do you want to load it?");
}

namespace {

bool scenario_loaded(const std::string &name)
{
  TESK_SCENARIO entry;
  for (int i = 0; i < gui_scenario_count(); i++)
    if (gui_get_scenario(i, &entry) && entry.dataset >= 0 && entry.name && name == entry.name)
      return true;
  return false;
}

int action_load(const Args &a)
{
  int changed = 0;
  if (a.has_scenario) changed |= gui_load_described_scenario(a.scenario.c_str());
  if (a.has_interface) changed |= ht_view_load_interface(ht_readable(a.interface).c_str());
  if (a.has_view) changed |= ht_view_load(a.view.c_str());
  if (a.has_object) {
    if (!a.has_file || a.file.empty()) {
      ht_message("The filename is empty for macro: load.", "Please check your macro definition.",
                 nullptr);
    } else if (read_variable(a.object, ht_readable(a.file))) {
      changed = 1;
    } else {
      std::string line = "Failed to load variable " + a.object;
      ht_error(line.c_str(), nullptr, nullptr);
    }
  }
  if (a.has_model && ht_may_load_model(a.model.c_str())) changed |= gui_open_model(a.model.c_str()) ? 1 : 0;
  return changed;
}

int action_save(const Args &a)
{
  if (a.has_scenario) {
    if (may_replace(a.scenario) && !write_variables(a.scenario, 0, nullptr)) {
      std::string line = "Failed to save scenario " + a.scenario + ".";
      ht_error(line.c_str(), nullptr, nullptr);
    }
  }
  if (a.has_interface && may_replace(a.interface)) ht_view_save_interface(a.interface.c_str());
  if (a.has_object && !a.has_view) {
    if (!a.has_file || a.file.empty()) {
      ht_message("The filename is empty for macro save.", "Please check your macro definition.",
                 nullptr);
    } else if (may_replace(a.file)) {
      int id = gui_model_loaded() ? gui_var_id(a.object.c_str()) : -1;
      if (id < 0 || !write_variables(a.file, 1, &id)) ht_error("Failed to save variable", nullptr, nullptr);
    }
  }
  return 0;
}

// The video keywords in the order they are tried; each matches a keyword
// that begins with it.
struct VideoWord {
  const char *word;
  int setting;
  int needs; // 0 no value, 1 a number, 2 an integer
};
const VideoWord kVideo[] = {
    {"tnow", TESK_VIDEO_TNOW, 1},     {"tmax", TESK_VIDEO_TMAX, 1},
    {"tmin", TESK_VIDEO_TMIN, 1},     {"speed", TESK_VIDEO_SPEED, 1},
    {"pause", TESK_VIDEO_PAUSE, 2},   {"repeat", TESK_VIDEO_REPEAT, 2},
    {"play", TESK_VIDEO_PLAY, 0},     {"bplay", TESK_VIDEO_BPLAY, 0},
    {"stop", TESK_VIDEO_STOP, 0},
};

int action_set(const std::string &statement, const Args &a)
{
  if (!a.has_video) return 0;
  for (const VideoWord &w : kVideo) {
    if (strncmp(a.video.c_str(), w.word, strlen(w.word)) != 0) continue;
    double value = 0;
    if (w.needs) {
      if (!a.has_value || a.value.empty()) {
        ht_error("Syntax error in macro", statement.c_str(), "Specify a value by: video=...,value=...");
        return 0;
      }
      value = w.needs == 1 ? strtod(a.value.c_str(), nullptr) : (double)atoi(a.value.c_str());
    }
    const TESK_HYPERTEXT_HOOKS *h = ht_hooks();
    if (!h->video || !h->video(w.setting, value)) ht_unavailable("The video control");
    return 0;
  }
  ht_error("Syntax error in macro", statement.c_str(),
           "Valid is tnow/tmin/speed/play/bplay/stop/pause/repeat");
  return 0;
}

void viewer_statement(const std::string &statement)
{
  std::string action;
  if (!arg(statement, "action", &action)) return;
  Args a = read_args(statement);
  const char *view = view_or_null(a);
  const char *object = a.has_object ? a.object.c_str() : nullptr;
  int changed = 0;
  if (action == "load") changed = action_load(a);
  else if (action == "save") changed = action_save(a);
  else if (action == "zoomin") changed = object ? ht_view_zoom(view, object, 1) : 0;
  else if (action == "zoomout") changed = object ? ht_view_zoom(view, object, 0) : 0;
  else if (action == "open") {
    if (a.has_scenario && !scenario_loaded(a.scenario))
      changed |= gui_load_described_scenario(a.scenario.c_str());
    if (object) changed |= ht_view_open(view, object, 1, 0);
  } else if (action == "close") changed = object ? ht_view_open(view, object, 0, 0) : 0;
  else if (action == "next") changed = ht_view_next(view);
  else if (action == "openall") changed = ht_view_open(view, object, 1, 1);
  else if (action == "closeall") changed = ht_view_open(view, object, 0, 1);
  else if (action == "pause") g_paused = true;
  else if (action == "resume") {
    g_paused = false;
    redraw_all();
    changed = run_model();
  } else if (action == "set") changed = action_set(statement, a);
  else if (action == "print") {
    const TESK_HYPERTEXT_HOOKS *h = ht_hooks();
    if (h->open_print_dialog) h->open_print_dialog();
    else ht_unavailable("The Print dialog");
  } else if (action == "run") changed = run_model();
  else if (action == "delete") changed = view ? ht_view_delete(view) : 0;
  else if (action == "redraw") redraw_all();
  if (changed && !g_paused) redraw_all();
}

// Asks before a link starts a program; the whole command is shown.
bool confirmed(const std::string &command)
{
  return ht_ask("A help page asks to run:", command.c_str(), "Do you want to run it?") != 0;
}

void player_statement(const std::string &statement)
{
  std::string file;
  if (!arg(statement, "file", &file)) return;
  const char *env = getenv("TESK_SFPLAY");
  std::string player = env && *env ? env : "teskplayer";
  if (!confirmed(player + " " + file)) return;
  // The file is the player's one argument: no shell sees it.
  const char *argv[] = {player.c_str(), file.c_str(), nullptr};
  if (ht_spawn(argv, 1, nullptr) < 0) gui_report("play: cannot start %s: %s\n", player.c_str(), strerror(errno));
}

void shell_statement(const std::string &statement)
{
  std::string command;
  if (!arg(statement, "action", &command)) return;
  // "&" at the end started the program without waiting; the viewer waits
  // for every command, so a trailing "&" becomes a blank. One inside the
  // command ("make && ./run", "a & b") is the command's own.
  size_t last = command.find_last_not_of(" \t");
  if (last != std::string::npos && command[last] == '&' && (last == 0 || command[last - 1] != '&'))
    command[last] = ' ';
  if (!confirmed(command)) return;
  // Running the command is what the statement is for: it goes to the
  // command processor (TESK_SHELL when set, else /bin/sh) as it stands.
  const char *env = getenv("TESK_SHELL");
  std::string shell = env && *env ? env : "/bin/sh";
  const char *argv[] = {shell.c_str(), "-c", command.c_str(), nullptr};
  if (ht_spawn(argv, 1, nullptr) < 0) gui_report("shell: cannot start %s: %s\n", shell.c_str(), strerror(errno));
}

bool begins_with(const std::string &text, const char *word)
{
  return text.compare(0, strlen(word), word) == 0;
}

}  // namespace

int gui_macro_argument(const char *statement, const char *name, char *buf, unsigned long size)
{
  if (!statement || !name || !*name) return 0;
  // The arguments are the pieces between the statement's "(" and its ")",
  // cut at ","; an argument's name is its piece up to "=" (blanks around
  // it ignored). A name is looked up among those names only, never inside
  // a value: "file=preview.dat" holds no "view" argument.
  const size_t name_length = strlen(name);
  const char *open = strchr(statement, '(');
  if (!open) return 0;
  const char *piece = open + 1;
  for (;;) {
    const char *start = piece;
    while (*start == ' ' || *start == '\t') start++;
    size_t length = strcspn(start, "=,)");
    while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\t')) length--;
    if (length == name_length && strncmp(start, name, name_length) == 0) {
      const char *p = start + name_length;
      while (*p == ' ' || *p == '\t') p++;
      // Without "=" the argument is there with an empty value; the next
      // argument is not its value.
      size_t n = 0;
      if (*p == '=') {
        while (*p == '=') p++;
        n = strcspn(p, "=,)");
      }
      if (buf && size) snprintf(buf, size, "%.*s", (int)n, p);
      return 1;
    }
    const char *comma = strchr(piece, ',');
    if (!comma) return 0;
    piece = comma + 1;
  }
}

int gui_macro_paused(void)
{
  return g_paused;
}

void gui_run_macro(const char *macro)
{
  if (!macro) return;
  std::string text = macro; // cut up a copy; the caller's text stays
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string piece = text.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    bool known = begins_with(piece, "vora") || begins_with(piece, "play") || begins_with(piece, "shell");
    if (!known) continue;
    if (piece.size() > kStatementMax) {
      std::string shown = piece.substr(0, 60) + "...";
      ht_error("Syntax error in macro", shown.c_str(), "A statement may be at most 255 characters long.");
      continue;
    }
    if (begins_with(piece, "vora")) viewer_statement(piece);
    else if (begins_with(piece, "play")) player_statement(piece);
    else shell_statement(piece);
  }
}
