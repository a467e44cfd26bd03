// The loaded model as the viewer works with it: load and reload, runs with
// the progress handler, name lookups and element sizes.
#include "model_items.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

#include "binding_internal.h"
#include "binding_messages.h"
#include "scenarios.h"

namespace {

struct ModelState {
  int loaded = 0;   // set by a successful gui_load_model
  int running = 0;  // set for the duration of one run
  int clock = -1;   // clock variable of the run going on
  std::string name;
  std::string template_file;
  std::string description_file;
  // Variable indices by lower-cased full name, built on first lookup: a
  // remote model answers each query over the network.
  std::unordered_map<std::string, int> ids;
  bool ids_built = false;
};

ModelState &state() {
  static ModelState s;
  return s;
}

// A run is inside the model from MS_run until it returns, also after
// gui_stop_run cleared the running flag.
bool inside_run() { return state().running || binding::model_held(); }

std::string lower(const char *text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

void build_ids() {
  ModelState &s = state();
  s.ids.clear();
  int n = binding::ms().MS_get_nvar();
  for (int i = 0; i < n; ++i) {
    const char *name = binding::ms().MS_get_var_name(i);
    if (name) s.ids.emplace(lower(name), i);  // the first of equal names wins
  }
  s.ids_built = true;
}

// The model path without its extension: everything before the last "."
// of the last path component.
std::string strip_extension(const char *path) {
  std::string name(path);
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name;
}

void forget_model() {
  ModelState &s = state();
  s.loaded = 0;
  s.name.clear();
  s.template_file.clear();
  s.description_file.clear();
  s.ids.clear();
  s.ids_built = false;
}

// The rebuild after a successful load, in the order the viewer needs it.
void rebuild_after_load(const char *path, int same_model) {
  ModelState &s = state();
  const TESK_MODEL_SLOTS &ms = binding::ms();
  ms.MS_init();
  if (!same_model) BINDING_HOOK(close_views);
  forget_model();
  s.loaded = 1;
  BINDING_HOOK(set_model_menus, 1);
  s.name = strip_extension(path);
  BINDING_HOOK(set_window_title, s.name.c_str());
  s.template_file = s.name + ".sce";
  s.description_file = s.name + ".msd";
  ms.MS_set_ndataset(GUI_MODEL_DATASETS);
  BINDING_HOOK(reset_scenarios);
  BINDING_HOOK(rebuild_views, same_model);
  BINDING_HOOK(reset_attribute_dialogs);
  BINDING_HOOK(set_time_control, ms.MS_get_tmin(), ms.MS_get_tmax(), ms.MS_get_tstep(), ms.MS_get_tsamp());
  BINDING_HOOK(rebuild_arrows);
  BINDING_HOOK(update_time_control);
  BINDING_HOOK(read_model_colormap, s.name.c_str());
  BINDING_HOOK(read_model_options, s.name.c_str());
  BINDING_HOOK(fill_domain_choices);
}

// Engine callback during a run from the viewer.
int progress_handler(int /*step*/) {
  ModelState &s = state();
  const TESK_MODEL_SLOTS &ms = binding::ms();
  int dataset = ms.MS_get_dataset();  // the run writes into it
  if (s.clock >= 0) {
    int ntime = 0;
    double *times = nullptr;
    if (ms.MS_get_var_time(s.clock, &ntime, &times) && ntime > 0 && times) {
      double t = times[ntime - 1];
      double lo = 0, hi = 0;
      const TESK_VIEWER_HOOKS &h = binding::viewer();
      if (h.get_time_range && h.get_time_range(&lo, &hi)) {
        if (t > hi) t = hi;
        if (t < lo) t = lo;
      }
      BINDING_HOOK(set_display_time, t, 1);
    }
  }
  BINDING_HOOK(dispatch_events);
  ms.MS_set_dataset(dataset);
  return s.running;
}

}  // namespace

int gui_load_model(const char *path, int same_model) {
  if (!path || !*path || inside_run()) return 0;
  // Whatever the outcome, the library whose buffers the widgets' read
  // results point into may be unloaded.
  BINDING_HOOK(drop_read_data);
  // The scenarios go while the model that holds them is still there: their
  // lazily read data is dropped, and panes that showed them show the base
  // run again. A failed load leaves no model either, so they go anyway.
  gui_unload_scenarios();
  if (!gui_load_model_library(path)) {
    // A failed load leaves no model: the old one must not go on under its
    // name (title, options file) as if the user had not asked for another.
    binding::unload_model_library();
    forget_model();
    BINDING_HOOK(set_model_menus, 0);
    BINDING_HOOK(set_window_title, nullptr);
    return 0;
  }
  rebuild_after_load(path, same_model);
  return 1;
}

int gui_open_model(const char *path) {
  // The same model: the path is the current model's name, with or without
  // an extension. Without a model there is no same one.
  const std::string &current = state().name;
  size_t n = current.size();
  int same = path && gui_model_loaded() && n > 0 && strncmp(path, current.c_str(), n) == 0 &&
             (path[n] == '\0' || (path[n] == '.' && !strchr(path + n, '/')));
  if (!gui_load_model(path, same)) {
    // The path line carries the reason as well.
    std::string detail;
    if (!path || !*path)
      detail = MSG_EMPTY_PATH;
    else if (inside_run())
      detail = std::string(path) + ": " + MSG_RUN_IN_PROGRESS;
    else
      detail = gui_model_load_error();
    binding::print(MSG_LOAD_MODEL_FAILED, detail.c_str());
    binding::show_error(MSG_LOAD_FAILED, detail.c_str(), MSG_TRY_AGAIN);
    // The views no longer show the old model's data.
    BINDING_HOOK(redraw_all);
    return 0;
  }
  if (binding::ask(binding::viewer().auto_run, 1)) gui_run_model();
  BINDING_HOOK(redraw_all);
  return 1;
}

int gui_unload_model(void) {
  if (inside_run()) return 0;
  BINDING_HOOK(drop_read_data);
  gui_unload_scenarios();
  gui_load_model_library(nullptr);
  forget_model();
  BINDING_HOOK(set_model_menus, 0);
  return 1;
}

int gui_model_loaded(void) { return state().loaded && gui_model_library_loaded(); }

const char *gui_model_name(void) { return state().name.c_str(); }
const char *gui_scenario_template_file(void) { return state().template_file.c_str(); }
const char *gui_scenario_description_file(void) { return state().description_file.c_str(); }

int gui_run_model(void) {
  ModelState &s = state();
  if (!gui_model_loaded()) return 0;
  if (inside_run()) {
    binding::print(MSG_SECOND_RUN);
    return 0;
  }
  const TESK_MODEL_SLOTS &ms = binding::ms();
  const TESK_VIEWER_HOOKS &h = binding::viewer();
  s.running = 1;
  binding::hold_model(true);
  int every = binding::ask(h.update_interval, 0);
  double shown = 0;
  if (every > 0) {
    s.clock = gui_clock_variable();
    shown = h.get_display_time ? h.get_display_time() : 0;
    ms.MS_set_handler(progress_handler, every);
  }
  ms.MS_run();
  ms.MS_set_handler(nullptr, 0);
  binding::hold_model(false);
  s.running = 0;
  s.clock = -1;
  if (every > 0) BINDING_HOOK(set_display_time, shown, 0);
  return 1;
}

void gui_stop_run(void) { state().running = 0; }

int gui_model_running(void) { return inside_run() ? 1 : 0; }

namespace {

// The last variable whose first domain is "t"; computed ones only when asked.
int last_time_variable(bool computed_only) {
  if (!gui_model_loaded()) return -1;
  const TESK_MODEL_SLOTS &ms = binding::ms();
  int clock = -1;
  int ndomain = ms.MS_get_ndomain();
  int nvar = ms.MS_get_nvar();
  for (int v = 0; v < nvar; ++v) {
    int n = 0;
    int *domains = nullptr;
    if (!ms.MS_get_var_domains(v, &n, &domains) || n < 1 || !domains) continue;
    int d = domains[0];
    if (d < 0 || d >= ndomain) continue;
    if (computed_only && ms.MS_get_var_level(v) <= 0) continue;
    const char *name = ms.MS_get_domain_name(d);
    if (name && strcmp(name, "t") == 0) clock = v;
  }
  return clock;
}

}  // namespace

int gui_clock_variable(void) { return last_time_variable(false); }

int gui_run_clock_variable(void) { return last_time_variable(true); }

int gui_var_exists(const char *name) { return gui_var_id(name) >= 0; }

int gui_var_id(const char *name) {
  if (!name || !gui_model_loaded()) return -1;
  ModelState &s = state();
  if (!s.ids_built) build_ids();
  auto it = s.ids.find(lower(name));
  return it == s.ids.end() ? -1 : it->second;
}

int gui_get_sizeof(int type) {
  switch (type) {
    case MS_TYPE_REAL:
    case MS_TYPE_INTEGER:
    case MS_TYPE_BOOLEAN:
      return 4;
    case MS_TYPE_DOUBLE:
      return 8;
    case MS_TYPE_BYTE:
      return 1;
    default:
      binding::print(MSG_SIZEOF_UNKNOWN, type);
      return 0;
  }
}

int gui_domain_index(const char *name) {
  if (!name || !gui_model_loaded()) return -1;
  const TESK_MODEL_SLOTS &ms = binding::ms();
  int n = ms.MS_get_ndomain();
  for (int d = 0; d < n; ++d) {
    const char *dn = ms.MS_get_domain_name(d);
    if (dn && strcmp(dn, name) == 0) return d;
  }
  return -1;
}

double gui_element_value(const void *values, int type, long index) {
  const unsigned char *bytes = static_cast<const unsigned char *>(values);
  switch (type) {
    case MS_TYPE_REAL: {
      float v;
      memcpy(&v, bytes + index * sizeof v, sizeof v);
      return v;
    }
    case MS_TYPE_INTEGER:
    case MS_TYPE_BOOLEAN: {
      int v;
      memcpy(&v, bytes + index * sizeof v, sizeof v);
      return v;
    }
    case MS_TYPE_DOUBLE: {
      double v;
      memcpy(&v, bytes + index * sizeof v, sizeof v);
      return v;
    }
    case MS_TYPE_BYTE:
      return bytes[index];
    default:
      return 0;
  }
}

void gui_var_min_max(int var, double *min, double *max) {
  double lo = 0, hi = 0;
  if (gui_model_loaded()) {
    const TESK_MODEL_SLOTS &ms = binding::ms();
    int type = ms.MS_get_var_type(var);
    // Large enough for one element of any storage type.
    unsigned char low_buf[8] = {}, high_buf[8] = {};
    if (type >= 0 && type != MS_TYPE_VOID && ms.MS_get_var_min(var, low_buf) &&
        ms.MS_get_var_max(var, high_buf)) {
      lo = gui_element_value(low_buf, type, 0);
      hi = gui_element_value(high_buf, type, 0);
    }
  }
  if (min) *min = lo;
  if (max) *max = hi;
}
