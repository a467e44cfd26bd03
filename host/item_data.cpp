// A widget's model data: reading at the display time, copies and edits,
// writing back, resetting inputs, and data files of a widget.
#include "item_data.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "binding_internal.h"
#include "binding_messages.h"
#include "model_items.h"

namespace {

const TESK_NODE_ACCESS &access() { return binding::nodes(); }

// The result is never null: a null node, an empty hook and a null answer all give an empty string,
// so callers can format or append it directly.
const char *node_name(const TESK_VIEWNODE *node) {
  const char *name = node && access().name ? access().name(node) : nullptr;
  return name ? name : "";
}

int node_int(int (*get)(const TESK_VIEWNODE *), const TESK_VIEWNODE *node, int fallback) {
  return node && get ? get(node) : fallback;
}

TESK_ITEM_DATA *node_data(TESK_VIEWNODE *node) { return node && access().data ? access().data(node) : nullptr; }

int node_var(const TESK_VIEWNODE *node) { return gui_var_id(node_name(node)); }

// Looks at template 0 only. When it returns false, *out may be unset, so callers pass a zeroed
// struct.
bool first_domain(const TESK_VIEWNODE *node, TESK_NODE_DOMAIN *out) {
  return node_int(access().ndomains, node, 0) > 0 && access().domain && access().domain(node, 0, out);
}

TESK_VIEWNODE *first_child(const TESK_VIEWNODE *node) {
  return access().first_child ? access().first_child(node) : nullptr;
}

TESK_VIEWNODE *next_sibling(const TESK_VIEWNODE *node) {
  return access().next_sibling ? access().next_sibling(node) : nullptr;
}

// Stored times of a variable in the current dataset (none: n = 0).
void stored_times(int var, int *n, double **times) {
  *n = 0;
  *times = nullptr;
  // A null time array also forces n to 0, so callers need to test only n before they use the
  // times.
  if (var < 0 || !binding::ms().MS_get_var_time(var, n, times) || !*times) *n = 0;
}

// A time lies on the step grid when its remainder after division by the
// step is within a thousandth of a step of 0 or of the step.
bool on_step_grid(double t, double step) {
  // Rounding can leave a remainder just below the step: with t 0.3 and step 0.1, fmod gives about
  // 0.09999999999999998, which only the second test accepts. fabs is there because fmod keeps the
  // sign of a negative time.
  double r = std::fabs(std::fmod(t, step));
  double tolerance = 0.001 * step;
  return r <= tolerance || std::fabs(r - step) <= tolerance;
}

// Depth first, the node before its children, children in order.
void collect_variables(const TESK_VIEWNODE *node, std::vector<int> *vars) {
  // Containers add nothing themselves but are still descended into. A variable shown by two
  // widgets is listed twice.
  int var = node_var(node);
  if (var >= 0) vars->push_back(var);
  for (TESK_VIEWNODE *child = first_child(node); child; child = next_sibling(child))
    collect_variables(child, vars);
}

// Converting a NaN or an out-of-range double to int is undefined behaviour, so those cases are
// settled before the cast. 2.9 becomes 2 and -2.9 becomes -2.
int to_int(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);  // truncates toward zero
}

// A byte holds 0..255: a value outside is held at the nearer end.
unsigned char to_byte(double value) {
  // NaN and -3 give 0, 300 gives 255, and 254.9 gives 254.
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= 255) return 255;
  return static_cast<unsigned char>(value);  // truncates, as to_int does
}

void show_variable_error(const char *fmt, const TESK_VIEWNODE *node) {
  // The name replaces the two characters of %s, so the format length plus the name length plus one
  // is always enough for a format with a single %s.
  std::vector<char> line(strlen(fmt) + strlen(node_name(node)) + 1);
  snprintf(line.data(), line.size(), fmt, node_name(node));
  binding::show_error(line.data(), nullptr, nullptr);
}

// Asks for the data file of a widget (default name: its name with ".dat")
// and collects the variables of the widget and its descendants. Returns
// false without a model; *file is null when the user cancelled.
bool choose_data_file(const TESK_VIEWNODE *node, const char *title, const char *filter, int save, const char **file,
                      std::vector<int> *vars) {
  if (!node || !gui_model_loaded()) return false;
  std::string default_name = std::string(node_name(node)) + ".dat";
  const TESK_VIEWER_HOOKS &h = binding::viewer();
  *file = h.choose_file ? h.choose_file(title, filter, default_name.c_str(), save) : nullptr;
  // The tree is walked only once a file is chosen, so vars stays empty after a cancel.
  if (*file) collect_variables(node, vars);
  return true;
}

}  // namespace

// With interpolation on, t is returned unchanged; otherwise it snaps back to a stored time. For
// stored times 0, 10 and 20, t 14 gives 10, 25 gives 20 and -1 gives 0. Without stored times t
// also comes back as it is.
double gui_nearest_time(const TESK_VIEWNODE *node, double t) {
  int type = node_int(access().type, node, 0);
  bool map_qualifier = (type == GUI_TYPE_RASTER_MAP || type == GUI_TYPE_VECTOR_MAP) &&
                       node_int(access().subtype, node, 0) == GUI_SUBTYPE_MAP_QUALIFIER;
  // Raster and vector maps of the map qualifier subtype snap to a stored time even when
  // interpolation is on.
  if (binding::ask(binding::viewer().interpolation, 1) && !map_qualifier) return t;
  int n;
  double *times;
  stored_times(node_var(node), &n, &times);
  if (n == 0) return t;
  // This also guarantees that upper_bound below does not return the first element, so stepping
  // back by one stays inside the array. The times must be ascending.
  if (t < times[0]) return times[0];
  // The latest stored time not after t.
  return *(std::upper_bound(times, times + n, t) - 1);
}

// Fills one first/last pair for each variable dimension and returns how many, or -1 when a
// template is invalid or sel is too small.
int gui_vn_selection(const TESK_VIEWNODE *node, const int *scenario_indices, MS_selection *sel, int max) {
  int ndims = node_int(access().ndims, node, 0);
  int var = node_var(node);
  int count = 0;
  for (int i = 0; i < ndims; ++i) {
    TESK_NODE_DIM dim = {};
    if (!access().dim || !access().dim(node, i, &dim) || !dim.valid) return -1;
    // From here on i and count can differ: i numbers the templates and scenario_indices, count the
    // variable's own dimensions.
    if (dim.scenario) continue;  // not a dimension of the variable
    if (count >= max) return -1;
    // Template indices count from 0, the variable's from its lower bound.
    int lo = 1, hi = 0;
    if (var < 0 || !binding::ms().MS_get_var_dim_range(var, count, &lo, &hi)) lo = 1;
    // -1 keeps the template's whole range, another value picks that single index. With first 0,
    // last 4 and lower bound 1 the selection is 1 to 5; with index 2 it is 3 to 3.
    int index = scenario_indices ? scenario_indices[i] : -1;
    sel[count][0] = (index == -1 ? dim.first : index) + lo;
    sel[count][1] = (index == -1 ? dim.last : index) + lo;
    ++count;
  }
  return count;
}

// Settles the time range, then the dataset, then the dimension selection, and reads last. The
// result points into model buffers, so a value to be kept must be copied with gui_copy_vn_data.
int gui_read_vn_data(TESK_VIEWNODE *node, const int *scenario_indices, double t) {
  TESK_ITEM_DATA *data = node_data(node);
  if (!data) return 0;
  // Cleared before the first early return, so a failed read cannot leave pointers from the
  // previous one behind.
  data->ntime = 0;
  data->nelem = 0;
  data->times = nullptr;
  data->values = nullptr;
  int var = node_var(node);
  if (node_int(access().type, node, 0) == GUI_TYPE_CONTAINER || var < 0) return 0;
  const TESK_MODEL_SLOTS &ms = binding::ms();
  const TESK_VIEWER_HOOKS &h = binding::viewer();

  double t0, t1;
  TESK_NODE_DOMAIN domain = {};
  // From -0.5 up, t is a real time, 0 included; a lower value such as -1 asks for the widget's own
  // time or window.
  if (t >= -0.5) {
    t0 = t1 = gui_nearest_time(node, t);
  } else if (!first_domain(node, &domain) || (!domain.window && node_int(access().has_instances, node, 0))) {
    // A widget with no domain, or one with an instance that shows a single time, reads one point:
    // the start of domain 0 for the variable class, the display time for the others.
    double own;
    if (node_int(access().item_class, node, 0) == GUI_CLASS_VARIABLE)
      own = ms.MS_get_ndomain() > 0 ? ms.MS_get_domain_min(0) : 0;
    else
      own = h.get_display_time ? h.get_display_time() : 0;
    t0 = t1 = gui_nearest_time(node, own);
  } else {
    t0 = domain.start;
    t1 = domain.end;
    int n;
    double *times;
    stored_times(var, &n, &times);
    if (n > 0) {
      // The range only grows: a window of 5 to 8 over stored times 0 to 10 reads 0 to 10, while -2
      // to 12 stays as it is.
      t0 = std::min(t0, times[0]);
      t1 = std::max(t1, times[n - 1]);
    }
  }

  // The scenario dimension chooses the dataset of the scenario compared.
  int ndims = node_int(access().ndims, node, 0);
  // Only the last template is checked for the scenario dimension. The dataset chosen here is not
  // switched back on return.
  if (scenario_indices && ndims > 0) {
    TESK_NODE_DIM last = {};
    if (access().dim && access().dim(node, ndims - 1, &last) && last.scenario &&
        scenario_indices[ndims - 1] != -1) {
      int scenario = scenario_indices[ndims - 1];
      ms.MS_set_dataset(h.scenario_dataset ? h.scenario_dataset(scenario) : scenario);
    }
  }
  // There are never more variable dimensions than templates, so this size is enough for every
  // pair.
  std::vector<MS_selection> sel(static_cast<size_t>(std::max(ndims, 1)));
  int nsel = gui_vn_selection(node, scenario_indices, sel.data(), static_cast<int>(sel.size()));
  if (nsel < 0) return 0;

  int ntime = 0, nelem = 0;
  double *times = nullptr;
  void *values = nullptr;
  int result = ms.MS_get_var_sel_data(var, t0, t1, nsel > 0 ? sel.data() : nullptr, &ntime, &nelem, &times, &values);
  data->ntime = ntime;
  data->nelem = nelem;
  data->times = times;
  // On failure only values is nulled; the counts and times keep what the call left in them, so
  // test values before using the result.
  data->values = result ? values : nullptr;
  return result;
}

void gui_set_data_value(TESK_VIEWNODE *node, int type, int target, long index, double value) {
  TESK_ITEM_DATA *data = node_data(node);
  void *buffer = nullptr;
  long count = 0;
  switch (target) {
    case GUI_TARGET_READ:
      buffer = data ? data->values : nullptr;
      // A result without time points counts as one point: nelem 6 gives 6 elements with ntime 0
      // and 18 with ntime 3.
      count = data ? static_cast<long>(data->nelem) * std::max(data->ntime, 1) : 0;
      break;
    case GUI_TARGET_EDIT:
      buffer = data ? data->edit : nullptr;
      count = data ? data->edit_count : 0;
      break;
    case GUI_TARGET_SECOND:
      buffer = data ? data->second : nullptr;
      count = data ? data->second_count : 0;
      break;
    default:
      binding::print(MSG_SET_VALUE_TARGET);
      return;
  }
  if (!buffer) {
    binding::print(MSG_SET_VALUE_NO_DATA, node_name(node));
    return;
  }
  // The buffers hold elements of the variable's storage type; a value of
  // another type must still fit inside.
  int var = node_var(node);
  int var_type = var >= 0 ? binding::ms().MS_get_var_type(var) : -1;
  // Compared in bytes because type may differ from the storage type. Ten 8-byte elements give 80
  // bytes, so for 4-byte values index 19 still fits and 20 is refused. Without a known variable,
  // type itself sets the size.
  long capacity = count * MS_ELEMENT_SIZE(var_type >= 0 ? var_type : type);
  if (index < 0 || (index + 1) * MS_ELEMENT_SIZE(type) > capacity) {
    binding::print(MSG_SET_VALUE_INDEX, index, node_name(node));
    return;
  }
  unsigned char *bytes = static_cast<unsigned char *>(buffer);
  switch (type) {
    case MS_TYPE_REAL: {
      float v = static_cast<float>(value);
      memcpy(bytes + index * sizeof v, &v, sizeof v);
      break;
    }
    // A boolean is stored as an int and truncated like one, so 0.5 becomes 0.
    case MS_TYPE_INTEGER:
    case MS_TYPE_BOOLEAN: {
      int v = to_int(value);
      memcpy(bytes + index * sizeof v, &v, sizeof v);
      break;
    }
    case MS_TYPE_DOUBLE:
      memcpy(bytes + index * sizeof value, &value, sizeof value);
      break;
    case MS_TYPE_BYTE:
      bytes[index] = to_byte(value);
      break;
    default:
      binding::print(MSG_SET_VALUE_TYPE);
  }
}

int gui_copy_vn_data(TESK_VIEWNODE *node, int target) {
  TESK_ITEM_DATA *data = node_data(node);
  if (!data || !data->values || !gui_model_loaded()) return 0;
  if (target != GUI_TARGET_EDIT && target != GUI_TARGET_SECOND) {
    binding::print(MSG_SET_VALUE_TARGET);
    return 0;
  }
  int type = binding::ms().MS_get_var_type(node_var(node));
  int size = gui_get_sizeof(type);
  if (size == 0) return 0;
  long count = static_cast<long>(data->nelem) * std::max(data->ntime, 1);
  // Allocated before the old copy is freed, so a failure leaves that copy intact. At least one
  // element is requested, since calloc may return null for a size of zero.
  void *buffer = calloc(static_cast<size_t>(std::max(count, 1L)), static_cast<size_t>(size));
  if (!buffer) return 0;
  if (target == GUI_TARGET_EDIT) {
    free(data->edit);
    data->edit = buffer;
    data->edit_count = count;
    free(data->edit_times);
    data->edit_times = nullptr;
    data->edit_ntime = 0;
    if (data->ntime > 0 && data->times) {
      // If this allocation fails, the copy still succeeds but edit_ntime stays 0.
      data->edit_times = static_cast<double *>(malloc(sizeof(double) * static_cast<size_t>(data->ntime)));
      if (data->edit_times) {
        memcpy(data->edit_times, data->times, sizeof(double) * static_cast<size_t>(data->ntime));
        data->edit_ntime = data->ntime;
      }
    }
  } else {
    free(data->second);
    data->second = buffer;
    data->second_count = count;
  }
  // gui_set_data_value checks each index against the stored count, so the buffer and its count
  // must be in place before this loop.
  for (long i = 0; i < count; ++i)
    gui_set_data_value(node, type, target, i, gui_element_value(data->values, type, i));
  return 1;
}

int gui_write_vn_data(TESK_VIEWNODE *node, int var, int ntime, const MS_selection *sel, const double *times) {
  TESK_ITEM_DATA *data = node_data(node);
  if (!data || !data->edit || !gui_model_loaded()) return 0;
  const TESK_MODEL_SLOTS &ms = binding::ms();
  // A whole new series ignores sel. The flag is cleared before the call, so even after a failure
  // the next write is an ordinary edit.
  if (data->replace) {
    data->replace = 0;
    return ms.MS_set_var_data(var, ntime, times, data->edit);
  }
  TESK_NODE_DOMAIN domain = {};
  if (ntime >= 1 && times && first_domain(node, &domain)) {
    double step = ms.MS_get_domain_step(domain.domain);
    // Only the first and last time are tested, so at most one point is dropped at each end.
    bool first_on = step > 0 && on_step_grid(times[0], step);
    bool last_on = step > 0 && on_step_grid(times[ntime - 1], step);
    if (step > 0 && (!first_on || !last_on)) {
      // Only the points on the grid are stored points; read them again and
      // take the edited values that belong to them.
      int i0 = first_on ? 0 : 1;
      // With step 1 and times 0.5, 1, 2, 2.5, i0 is 1 and i1 is 2. A lone point off the grid gives
      // i0 1 and i1 -1, and nothing is written.
      int i1 = last_on ? ntime - 1 : ntime - 2;
      if (i0 > i1) return 0;
      int n = 0, nelem = 0;
      double *read_times = nullptr;
      void *read_values = nullptr;
      int found = ms.MS_get_var_sel_data(var, times[i0], times[i1], sel, &n, &nelem, &read_times, &read_values);
      // The read replaced the model's selection buffers: this is the
      // widget's read result now.
      data->ntime = n;
      data->nelem = nelem;
      data->times = read_times;
      data->values = found ? read_values : nullptr;
      if (!found || n <= 0 || nelem <= 0) return 0;
      int size = gui_get_sizeof(ms.MS_get_var_type(var));
      if (size == 0) return 0;
      // Limits n to what the edit buffer holds after the skipped point. With 12 values, nelem 3
      // and i0 1, 9 values or 3 points remain, and the 2 grid points cap n at 2.
      long available = data->edit_count - static_cast<long>(i0) * nelem;
      n = static_cast<int>(std::min<long>(n, std::min<long>(i1 - i0 + 1, available / nelem)));
      if (n <= 0) return 0;
      // Copied because read_times points into the model's selection buffers, which a later model
      // call may replace.
      std::vector<double> kept_times(read_times, read_times + n);
      const unsigned char *edited = static_cast<const unsigned char *>(data->edit);
      std::vector<unsigned char> kept(edited + static_cast<size_t>(i0) * nelem * size,
                                      edited + (static_cast<size_t>(i0) + n) * nelem * size);
      return ms.MS_edit_var_data(var, n, sel, kept_times.data(), kept.data());
    }
  }
  return ms.MS_edit_var_data(var, ntime, sel, times, data->edit);
}

int gui_reset_vn_data(TESK_VIEWNODE *node) {
  if (!node || !gui_model_loaded()) return 0;
  TESK_VIEWNODE *child = first_child(node);
  if (child) {
    int rerun = 0;
    // |= evaluates every call, so each child is reset even after one has already asked for a
    // rerun. A node with children does not reset a variable of its own.
    for (; child; child = next_sibling(child)) rerun |= gui_reset_vn_data(child);
    return rerun;
  }
  const TESK_MODEL_SLOTS &ms = binding::ms();
  int var = node_var(node);
  if (var < 0 || ms.MS_get_var_level(var) != 0) return 0;
  ms.MS_reset_var_data(var);
  // While frozen the reset has already happened; the widget is only marked dirty and no rerun is
  // requested.
  if (binding::ask(binding::viewer().frozen, 0)) {
    if (TESK_ITEM_DATA *data = node_data(node)) data->dirty = 1;
    return 0;
  }
  return 1;
}

void gui_reset_command(TESK_VIEWNODE *node) {
  int rerun = gui_reset_vn_data(node);
  // Shows the reset values at once, also when no rerun follows.
  BINDING_HOOK(redraw_all);
  if (!rerun) return;
  BINDING_HOOK(set_tools_enabled, 0);
  BINDING_HOOK(set_busy, 1);
  // The result is not looked at, so the busy state and the tools are restored after a failed run
  // too.
  gui_run_model();
  BINDING_HOOK(set_busy, 0);
  BINDING_HOOK(set_tools_enabled, 1);
  if (binding::ask(binding::viewer().drawing_enabled, 1)) BINDING_HOOK(redraw_all);
}

int gui_load_vn_data(TESK_VIEWNODE *node) {
  std::vector<int> vars;
  const char *file = nullptr;
  if (!choose_data_file(node, MSG_LOAD_DATA_TITLE, MSG_LOAD_DATA_FILTER, 0, &file, &vars)) return 0;
  // A cancel counts as success; 0 is left for a missing node or model and for a failed read.
  if (!file) return 1;
  // An empty list would ask the model for every variable in the file.
  int read = vars.empty() ? 0 : binding::ms().MS_read_var_data(file, static_cast<int>(vars.size()), vars.data());
  if (read == 0) {
    show_variable_error(MSG_LOAD_VARIABLE_FAILED, node);
    return 0;
  }
  if (binding::ask(binding::viewer().drawing_enabled, 1)) BINDING_HOOK(redraw_node, node);
  return 1;
}

int gui_save_vn_data(TESK_VIEWNODE *node) {
  std::vector<int> vars;
  const char *file = nullptr;
  if (!choose_data_file(node, MSG_SAVE_DATA_TITLE, MSG_SAVE_DATA_FILTER, 1, &file, &vars)) return 0;
  if (!file) return 1;
  // An empty list would write every variable of the model. The model
  // writes through a temporary file that replaces the old one when done.
  int written = vars.empty() ? 0 : binding::ms().MS_write_var_data(file, static_cast<int>(vars.size()), vars.data());
  // Zero covers both a failed write and a widget tree without a model variable.
  if (written == 0) {
    show_variable_error(MSG_SAVE_VARIABLE_FAILED, node);
    return 0;
  }
  return 1;
}
