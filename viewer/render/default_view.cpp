// The default view of a model: a view "Default" whose root container holds
// one box per module and, in each, the default widget of every variable,
// so that a model can be seen without a view file.
#include "render.h"

#include "model_items.h"
#include "model_loader.h"
#include "scenarios.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace {

// The gap between boxes, in fractions of the view.
constexpr float kGap = 0.005f;
// Boxes take this much of a container's height; its label band the rest.
constexpr float kInside = 0.9f;

const TESK_MODEL_SLOTS &ms()
{
  return *gui_model_slots();
}

struct Module {
  std::vector<int> vars;      // own variables, in index order
  std::vector<int> children;  // submodules, in table order
  int total = 0;              // variables of the whole subtree
};

struct Layout {
  std::vector<Module> modules;
  TESK_DIM_TEMPL *scenario = nullptr;
};

int count_subtree(Layout &l, int m, int depth)
{
  Module &mod = l.modules[(size_t)m];
  mod.total = (int)mod.vars.size();
  // A broken parent chain must not recurse for ever.
  if (depth > 64) return mod.total;
  for (int c : mod.children) mod.total += count_subtree(l, c, depth + 1);
  return mod.total;
}

// A stock: every equation of the variable is an integral, NAME = INTEG(...).
bool is_stock(int var)
{
  int n = 0;
  char **texts = nullptr;
  if (!ms().MS_get_var_equations(var, &n, &texts) || n <= 0 || !texts) return false;
  for (int i = 0; i < n; i++) {
    const char *eq = texts[i] ? std::strchr(texts[i], '=') : nullptr;
    if (!eq) return false;
    ++eq;
    while (*eq == ' ' || *eq == '\t') ++eq;
    if (strncasecmp(eq, "INTEG", 5) != 0) return false;
    eq += 5;
    while (*eq == ' ' || *eq == '\t') ++eq;
    if (*eq != '(') return false;
  }
  return true;
}

TESK_VIEWNODE *make_container(const std::string &name, float x, float y, float w, float h)
{
  TESK_VIEW *view = gui_creation_view();
  TESK_VIEWNODE *n = gui_create_item_named(name.c_str(), gui_new_id(view), TESK_CLASS_CONTAINER,
                                           TESK_TYPE_CONTAINER, 2, 1, x, y, w, h, nullptr);
  if (n) gui_change_item_header_color(n, 3);
  return n;
}

// k variables in a grid of floor(sqrt k) columns, filling each column from
// the bottom up.
void place_variables(Layout &l, const std::vector<int> &vars, float x, float y, float w, float h)
{
  const int k = (int)vars.size();
  if (k == 0) return;
  const int cols = std::max(1, (int)std::floor(std::sqrt((double)k)));
  const int rows = (k + cols - 1) / cols;
  const float cw = (w - (cols + 1) * kGap) / cols;
  const float ch = (kInside * h - (rows + 1) * kGap) / rows;
  if (cw <= 0 || ch <= 0) return;
  for (int i = 0; i < k; i++) {
    const int col = i / rows, row = i % rows;
    gui_default_widget(vars[(size_t)i], x + kGap + col * (cw + kGap), y + kGap + row * (ch + kGap),
                       cw, ch, l.scenario);
  }
}

void place_module(Layout &l, int m, float x, float y, float w, float h, int depth)
{
  const Module &mod = l.modules[(size_t)m];
  const char *name = ms().MS_get_modinst_name(m);
  std::string label = name ? name : "module";
  const bool only_vars = mod.children.empty();
  if (!make_container(only_vars ? label + "_vars" : label, x, y, w, h)) return;
  if (only_vars || depth > 64) {
    place_variables(l, mod.vars, x, y, w, h);
    return;
  }
  // The own-variable box and the submodules along a strip, each taking a
  // share of its length by its number of variables.
  struct Part { int module; int count; };
  std::vector<Part> parts;
  if (!mod.vars.empty()) parts.push_back({-1, (int)mod.vars.size()});
  for (int c : mod.children) parts.push_back({c, l.modules[(size_t)c].total});
  int total = 0;
  for (const Part &p : parts) total += p.count;
  const bool horizontal = depth % 2 == 0;
  const float band = kInside * h;
  const float length = (horizontal ? w : band) - (parts.size() + 1) * kGap;
  float at = horizontal ? x : y + band;
  for (const Part &p : parts) {
    float share = total > 0 ? length * p.count / total : length / parts.size();
    if (share <= 0) share = kGap / 2;
    float bx, by, bw, bh;
    if (horizontal) {
      at += kGap;
      bx = at, by = y + kGap, bw = share, bh = band - 2 * kGap;
      at += share;
    } else {
      at -= kGap + share;
      bx = x + kGap, by = at, bw = w - 2 * kGap, bh = share;
    }
    if (p.module < 0) {
      if (make_container(label + "_vars", bx, by, bw, bh)) place_variables(l, mod.vars, bx, by, bw, bh);
    } else {
      place_module(l, p.module, bx, by, bw, bh, depth + 1);
    }
  }
}

std::string model_title()
{
  std::string name = gui_model_name();
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string free_view_name()
{
  std::string name = "Default";
  while (gui_find_view(name.c_str()) && name.size() < 255) name += "_";
  return name;
}

TESK_DIM_TEMPL *scenario_template(const char *view_name)
{
  const std::string name = gui_scenario_dimension_name(view_name);
  TESK_DIM_TEMPL *t = gui_find_dim_templ(name.c_str(), nullptr);
  if (t && t->scenario) return t;
  t = gui_new_dim_templ(name.c_str(), 1, TESK_DIM_NOMINAL);
  gui_set_dim_templ_label(t, GUI_SCENARIO_DIMENSION_LABEL);
  t->scenario = 1;
  t->some = 0;
  t->selection[0] = 1;
  gui_add_dim_templ(nullptr, t);
  return t;
}

}  // namespace

TESK_VIEWNODE *gui_default_widget(int var, float x, float y, float w, float h,
                                  TESK_DIM_TEMPL *scenario_dim)
{
  if (!gui_model_loaded() || var < 0 || var >= ms().MS_get_nvar()) return nullptr;
  const int type = ms().MS_get_var_type(var);
  int ndim = 0, *sizes = nullptr;
  ms().MS_get_var_dimensions(var, &ndim, &sizes);
  int ndom = 0, *doms = nullptr;
  ms().MS_get_var_domains(var, &ndom, &doms);
  int item_class = ndom > 0 ? TESK_CLASS_DOMAIN_VAR : TESK_CLASS_VARIABLE;
  int widget;
  if (type == MS_TYPE_VOID) {
    item_class = TESK_CLASS_CONTAINER;
    widget = TESK_TYPE_CONTAINER;
  } else if (type == MS_TYPE_BOOLEAN) {
    widget = TESK_TYPE_BUTTON;
  } else if (ndim == 2) {
    widget = TESK_TYPE_GRID;
  } else if (ndom > 0) {
    widget = TESK_TYPE_GRAPH;
  } else if (ndim == 0) {
    // An input is set with a value slider; a computed value is only shown,
    // in a text widget that does not look draggable.
    widget = ms().MS_get_var_level(var) == 0 ? TESK_TYPE_VALUE_SLIDER : TESK_TYPE_TEXT;
  } else {
    widget = TESK_TYPE_BAR_CHART;
  }
  TESK_VIEWNODE *n = gui_create_widget(item_class, widget, 1, x, y, w, h, ms().MS_get_var_name(var));
  if (!n) return nullptr;
  if (widget == TESK_TYPE_VALUE_SLIDER) gui_change_item_subtype(n, 2);
  const int level = ms().MS_get_var_level(var);
  n->level = level;
  if (level != 0) gui_change_item_input(n, 0);
  gui_change_item_boxtype(n, level == 0 ? TESK_BOX_UP : TESK_BOX_FRAME);
  if (widget != TESK_TYPE_CONTAINER) {
    gui_domains_from_model(n);
    gui_dims_from_model(n);
    // A chart or a graph of an array shows the whole array (a curve per
    // class), unless it is too long to read; a grid spreads both of its
    // dimensions over its cells.
    if (widget == TESK_TYPE_BAR_CHART || widget == TESK_TYPE_PIE_CHART || widget == TESK_TYPE_GRAPH)
      for (int d = 0; d < n->ndims; d++)
        if (n->dims[d] && n->dims[d]->size <= 32) gui_set_dim_selected(n->dims[d], -1, 1);
    if (widget == TESK_TYPE_GRAPH && n->ndims > 0 && n->dims[0] && n->dims[0]->size <= 32 && n->seldims)
      n->seldims[0] = 1;
    if (widget == TESK_TYPE_GRID && n->ndims == 2 && n->seldims) {
      for (int d = 0; d < 2; d++) {
        if (n->dims[d]) gui_set_dim_selected(n->dims[d], -1, 1);
        n->seldims[d] = 1;
      }
    }
    gui_set_range(n, gui_default_range_templ(var));
    // Tick labels with no more decimals than the ticks need, so that they
    // fit the narrow margins of the generated widgets.
    TESK_RANGE_TEMPL *r = n->range;
    if (r && (type == MS_TYPE_REAL || type == MS_TYPE_DOUBLE) && r->max > r->min) {
      const double step = gui_nice_step(r->max - r->min, r->nticks);
      int ndec = std::max(0, std::min(6, (int)std::ceil(-std::log10(step) - 1e-9)));
      // A slider shows its value with the same decimals: a small input
      // (0.004 on a 0 to 1 range) keeps two significant digits instead of
      // reading "0.0".
      if (widget == TESK_TYPE_VALUE_SLIDER || widget == TESK_TYPE_SLIDER) {
        double lo = 0, hi = 0;
        gui_var_min_max(var, &lo, &hi);
        const double v = std::max(std::fabs(lo), std::fabs(hi));
        if (v > 0 && std::isfinite(v))
          ndec = std::max(ndec, std::min(6, (int)std::ceil(-std::log10(v) - 1e-9) + 1));
      }
      gui_set_range_ndec(r, ndec);
    }
  }
  const bool compares = widget == TESK_TYPE_GRAPH || widget == TESK_TYPE_BAR_CHART ||
                        widget == TESK_TYPE_PIE_CHART;
  if (compares && scenario_dim) {
    const int d = n->ndims;
    gui_set_ndims(n, d + 1);
    gui_link_dim_node(n, scenario_dim, d);
    n->seldims[d] = 0;
  }
  // A widget's graph record follows its input flag.
  if (widget == TESK_TYPE_GRAPH && n->private_data)
    ((TESK_GRAPH_DATA *)n->private_data)->mode =
        n->input && level == 0 ? TESK_GRAPH_EDIT_FREE : TESK_GRAPH_SHOW_VALUE;
  return n;
}

namespace {

// Builds the default view; shown in pane (may be null) from the start, so
// that its widgets take the pane's scenario dimension, as a view read from
// a file does, and get their instances there, open.
TESK_VIEW *build_default_view(TESK_SCREEN *pane)
{
  if (!gui_model_loaded()) return nullptr;
  const std::string name = free_view_name();
  TESK_VIEW *view = gui_new_view(name.c_str());
  if (!view) return nullptr;
  gui_set_max_id(view, ms().MS_get_nvar() + 1);
  TESK_VIEW *old_view = gui_creation_view();
  TESK_SCREEN *old_pane = gui_creation_pane();
  gui_set_creation_view(view, pane);
  gui_make_root_container(view, model_title().c_str());
  if (pane && !gui_open_view(view, pane)) pane = nullptr;

  Layout l;
  const int nmod = std::max(1, ms().MS_get_nmodinst());
  l.modules.resize((size_t)nmod);
  for (int m = 1; m < nmod; m++) {
    const int parent = ms().MS_get_modinst_parent(m);
    if (parent >= 0 && parent < nmod && parent != m) l.modules[(size_t)parent].children.push_back(m);
  }
  const int nvar = ms().MS_get_nvar();
  for (int v = 0; v < nvar; v++) {
    int m = ms().MS_get_var_parent(v);
    if (m < 0 || m >= nmod) m = 0;
    l.modules[(size_t)m].vars.push_back(v);
  }
  // Stocks first in every module: they are what a modeller looks at first.
  for (Module &mod : l.modules) std::stable_partition(mod.vars.begin(), mod.vars.end(), is_stock);
  count_subtree(l, 0, 0);
  l.scenario = pane && pane->scenario_dim ? pane->scenario_dim : scenario_template(name.c_str());

  const float top = kInside;  // below the root's label band
  Module &global = l.modules[0];
  const bool global_empty = global.vars.empty() &&
                            (global.children.empty() ||
                             (global.children.size() == 1 && global.children[0] == 1));
  if (nmod < 2 || global.total == 0) {
    place_module(l, 0, kGap, kGap, 1 - 2 * kGap, top - 2 * kGap, 0);
  } else if (global_empty) {
    place_module(l, 1, kGap, kGap, 1 - 2 * kGap, top - 2 * kGap, 0);
  } else {
    // Module 1 at the bottom, module 0 (its own variables and the other
    // submodules) above, the heights split by their variable counts.
    std::vector<int> rest;
    for (int c : global.children)
      if (c != 1) rest.push_back(c);
    global.children = rest;
    count_subtree(l, 0, 0);
    const int low = l.modules[1].total, high = global.total;
    const float span = top - 3 * kGap;
    const float h1 = low + high > 0 ? span * low / (low + high) : span / 2;
    place_module(l, 1, kGap, kGap, 1 - 2 * kGap, h1, 1);
    place_module(l, 0, kGap, 2 * kGap + h1, 1 - 2 * kGap, span - h1, 0);
  }
  gui_set_creation_view(old_view, old_pane);
  if (TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks(); h->refresh_view_manager)
    h->refresh_view_manager();
  return view;
}

}  // namespace

TESK_VIEW *gui_make_default_view(void)
{
  return build_default_view(nullptr);
}

TESK_VIEW *gui_show_default_view(TESK_SCREEN *pane)
{
  if (!pane || pane->split_type) return nullptr;
  TESK_VIEW *view = build_default_view(pane);
  if (!view || pane->view != view) return view;
  // Every widget of the new view starts open, as "Open all" leaves them.
  struct Opener {
    static void open(TESK_VIEWNODE *n, TESK_SCREEN *p)
    {
      for (; n; n = n->next) {
        if (TESK_INSTANCE *i = gui_lookup_instance(n, p)) i->open = 1;
        open(n->child, p);
      }
    }
  };
  Opener::open(view->root, pane);
  return view;
}
