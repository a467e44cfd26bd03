/*
 * Fills two callback tables so that binding code can run on plain in-memory records. One table
 * reads the fields of a TESK_VIEWNODE; the other turns viewer calls into entries of a HookLog, or
 * answers them from its fields. The hooks get no context argument, so they reach the log through
 * one file-wide pointer, and a log has to be installed before any hook fires.
 */
#include "test_nodes.h"

#include <algorithm>

#include "binding_hooks.h"

namespace binding_test {

namespace {

// Null until install_hook_log runs. The hooks use it unchecked, and a later install sends them all
// to the new log.
HookLog *g_log = nullptr;

const char *node_name(const TESK_VIEWNODE *n) { return n->name.c_str(); }
int node_class(const TESK_VIEWNODE *n) { return n->item_class; }
int node_type(const TESK_VIEWNODE *n) { return n->type; }
int node_subtype(const TESK_VIEWNODE *n) { return n->subtype; }
int node_instances(const TESK_VIEWNODE *n) { return n->instances; }
int node_ndomains(const TESK_VIEWNODE *n) { return static_cast<int>(n->domains.size()); }
// Returns 0 and leaves `out` untouched when `i` is out of range.
int node_domain(const TESK_VIEWNODE *n, int i, TESK_NODE_DOMAIN *out) {
  if (i < 0 || i >= static_cast<int>(n->domains.size())) return 0;
  *out = n->domains[i];
  return 1;
}
int node_ndims(const TESK_VIEWNODE *n) { return static_cast<int>(n->dims.size()); }
int node_dim(const TESK_VIEWNODE *n, int i, TESK_NODE_DIM *out) {
  if (i < 0 || i >= static_cast<int>(n->dims.size())) return 0;
  *out = n->dims[i];
  return 1;
}
TESK_VIEWNODE *node_first_child(const TESK_VIEWNODE *n) { return n->children.empty() ? nullptr : n->children[0]; }
// Finds `n` by pointer among its father's children and returns the one after it: with children {a,
// b}, a gives b and b gives null. It needs both links that add() sets.
TESK_VIEWNODE *node_next_sibling(const TESK_VIEWNODE *n) {
  if (!n->father) return nullptr;
  auto &s = n->father->children;
  auto it = std::find(s.begin(), s.end(), n);
  return it == s.end() || it + 1 == s.end() ? nullptr : *(it + 1);
}
TESK_ITEM_DATA *node_data(TESK_VIEWNODE *n) { return &n->data; }

void rec(const std::string &call) { g_log->calls.push_back(call); }

}  // namespace

void install_node_access() {
  TESK_NODE_ACCESS a = {};
  a.name = node_name;
  a.item_class = node_class;
  a.type = node_type;
  a.subtype = node_subtype;
  a.has_instances = node_instances;
  a.ndomains = node_ndomains;
  a.domain = node_domain;
  a.ndims = node_ndims;
  a.dim = node_dim;
  a.first_child = node_first_child;
  a.next_sibling = node_next_sibling;
  a.data = node_data;
  gui_set_node_access(&a);
}

// Matches by prefix: "set_busy" finds "set_busy(1)", and "redraw" finds both "redraw_all" and
// "redraw_node(x)". Give the arguments too to pin down one call.
bool HookLog::called(const std::string &name) const {
  return std::any_of(calls.begin(), calls.end(), [&](const std::string &c) { return c.rfind(name, 0) == 0; });
}

void install_hook_log(HookLog *log) {
  g_log = log;
  TESK_VIEWER_HOOKS h = {};
  h.print_problem = [](const char *line) { g_log->problems.push_back(line); };
  h.show_error = [](const char *a, const char *b, const char *c) {
    std::string joined;
    // Null lines are skipped without a stray separator: "a", null, "c" gives "a | c".
    for (const char *line : {a, b, c})
      if (line) joined += (joined.empty() ? "" : " | ") + std::string(line);
    g_log->errors.push_back(joined);
  };
  h.close_views = [] { rec("close_views"); };
  h.set_model_menus = [](int on) { rec("set_model_menus(" + std::to_string(on) + ")"); };
  h.set_window_title = [](const char *name) { rec("set_window_title(" + std::string(name ? name : "none") + ")"); };
  h.reset_scenarios = [] { rec("reset_scenarios"); };
  h.rebuild_views = [](int same) { rec("rebuild_views(" + std::to_string(same) + ")"); };
  h.reset_attribute_dialogs = [] { rec("reset_attribute_dialogs"); };
  // Times are cut to whole numbers, so 2.9 is logged as 2; the last two arguments are not logged.
  h.set_time_control = [](double a, double b, double, double) {
    rec("set_time_control(" + std::to_string(static_cast<int>(a)) + "," + std::to_string(static_cast<int>(b)) + ")");
  };
  h.rebuild_arrows = [] { rec("rebuild_arrows"); };
  h.update_time_control = [] { rec("update_time_control"); };
  h.read_model_colormap = [](const char *) { rec("read_model_colormap"); };
  h.read_model_options = [](const char *) { rec("read_model_options"); };
  h.fill_domain_choices = [] { rec("fill_domain_choices"); };
  h.update_interval = [] { return g_log->update; };
  h.auto_run = [] { return g_log->auto_run; };
  h.interpolation = [] { return g_log->interpolation; };
  h.frozen = [] { return g_log->frozen; };
  h.get_display_time = [] { return g_log->display_time; };
  // With redraw the time is only logged, and get_display_time keeps answering the old value.
  h.set_display_time = [](double t, int redraw) {
    if (redraw)
      g_log->shown_times.push_back(t);
    else
      g_log->display_time = t;
  };
  // The count goes up first, so inside_run sees the current dispatch included.
  h.dispatch_events = [] {
    ++g_log->dispatches;
    if (g_log->inside_run) g_log->inside_run();
  };
  h.redraw_all = [] { rec("redraw_all"); };
  h.redraw_node = [](TESK_VIEWNODE *n) { rec("redraw_node(" + n->name + ")"); };
  h.set_busy = [](int on) { rec("set_busy(" + std::to_string(on) + ")"); };
  h.set_tools_enabled = [](int on) { rec("set_tools_enabled(" + std::to_string(on) + ")"); };
  // Answers null, as if no file were chosen, unless the test sets chosen_file.
  h.choose_file = [](const char *title, const char *, const char *def, int) {
    rec("choose_file(" + std::string(title) + "," + def + ")");
    return g_log->chosen_file;
  };
  gui_set_viewer_hooks(&h);
}

}  // namespace binding_test
