// Building views from what vf_parse read: the templates into load lists,
// the widgets with the repairs a changed model needs, the real view, and
// the merge of the load lists into the viewer's template lists. Also the
// loading procedures (with and without dialog, single views and
// interfaces).
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "binding_hooks.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "osport.h"
#include "vf_parse.h"
#include "viewer_state.h"
#include "viewfiles.h"
#include "viewfiles_internal.h"

namespace {

// The load lists as template records, before they are merged.
struct Made {
  TESK_DOMAIN_TEMPL *domains = nullptr;
  TESK_DIM_TEMPL *dims = nullptr;
  TESK_RANGE_TEMPL *ranges = nullptr;
  std::vector<TESK_DOMAIN_TEMPL *> held_domains;
  std::vector<TESK_DIM_TEMPL *> held_dims;
  std::vector<TESK_RANGE_TEMPL *> held_ranges;
};

// Each template is held by one extra reference while widgets are made, so
// a widget thrown away on the way cannot free a template another one will
// use; the merge sees the true counts.
void make_templates(vf::LoadLists &lists, Made &m)
{
  for (vf::PDomain &d : lists.domains) {
    if (d.made || d.label.empty()) continue;
    TESK_DOMAIN_TEMPL *t = gui_new_domain_templ_in(&m.domains, d.model_domain, d.name.c_str(),
                                                   d.label.c_str(), (float)d.min, (float)d.max,
                                                   d.ndec);
    if (!t) continue;
    gui_set_domain_nticks(t, d.nticks);
    gui_set_domain_format(t, d.format);
    if (d.has_unit) gui_set_domain_unit(t, d.unit.c_str());
    t->refcount++;
    m.held_domains.push_back(t);
    d.made = t;
  }
  for (vf::PDim &d : lists.dims) {
    if (d.made) continue;
    TESK_DIM_TEMPL *t = gui_new_dim_templ(d.name.c_str(), d.size, d.type);
    if (!t) continue;
    if (d.has_label) gui_set_dim_templ_label(t, d.label.c_str());
    t->scenario = d.scenario;
    t->some = d.some;
    if (d.has_map) gui_set_dim_map_file(t, d.mapfile.c_str());
    for (int i = 0; i < d.size; i++) {
      gui_set_dim_label(t, i, d.labels[(size_t)i].empty() ? nullptr : d.labels[(size_t)i].c_str());
      if (t->selection) t->selection[i] = d.selected[(size_t)i] ? 1 : 0;
      if (t->line_colors) t->line_colors[i] = d.colors[(size_t)i];
    }
    t->line_set = d.lineset ? 1 : 0;
    gui_add_dim_templ(&m.dims, t);
    t->refcount++;
    m.held_dims.push_back(t);
    d.made = t;
  }
  for (vf::PRange &r : lists.ranges) {
    if (r.made) continue;
    TESK_RANGE_TEMPL *t = gui_new_range_templ_in(&m.ranges, r.name.c_str(), (float)r.min,
                                                 (float)r.max, r.ndec, r.format);
    if (!t) continue;
    gui_set_range_nticks(t, r.nticks);
    if (r.has_unit) gui_set_range_unit(t, r.unit.c_str());
    // Added from the last: an equal value goes in front, so the file's
    // order of equal values is kept.
    for (size_t i = r.qualifiers.size(); i-- > 0;)
      gui_add_qualifier(t, r.qualifiers[i].value, r.qualifiers[i].label.c_str(),
                        r.qualifiers[i].color);
    t->refcount++;
    m.held_ranges.push_back(t);
    r.made = t;
  }
}

void merge(Made &m)
{
  for (TESK_DOMAIN_TEMPL *t : m.held_domains) t->refcount--;
  for (TESK_DIM_TEMPL *t : m.held_dims) t->refcount--;
  for (TESK_RANGE_TEMPL *t : m.held_ranges) t->refcount--;
  gui_merge_templates(&m.dims, &m.ranges, &m.domains);
  m = Made();
}

std::string short_name(const std::string &name)
{
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// The dimensions of a widget against its model variable.
void check_dimensions(TESK_VIEWNODE *node, const vf::PNode &p, const vf::LineReader *where)
{
  const TESK_MODEL_SLOTS *s = gui_model_slots();
  int ndim = 0;
  int *sizes = nullptr;
  if (!s->MS_get_var_dimensions || !s->MS_get_var_dimensions(node->id, &ndim, &sizes)) ndim = 0;
  if (gui_ndims(node) != ndim) {
    gui_report("name <%s>\n", node->name);
    gui_report("ndims %d and dim %d differ", gui_ndims(node), ndim);
    gui_report("init dims . not specified\n");
    (void)where;
    gui_set_ndims(node, 0);
    if (ndim > 0) {
      gui_set_ndims(node, ndim);
      bool select = ndim == 2 || (ndim == 1 && node->ndomains == 0);
      for (int i = 0; i < ndim; i++) {
        TESK_DIM_TEMPL *t = gui_default_dim_templ(node->id, i);
        if (!t) continue;
        if (select) {
          gui_set_dim_selected(t, -1, 1);
        }
        gui_link_dim_node(node, t, i);
        if (node->seldims) node->seldims[i] = select ? 1 : 0;
      }
    }
  }
  for (int i = 0; i < ndim && i < node->ndims; i++) {
    TESK_DIM_TEMPL *t = node->dims[i];
    if (!t || !sizes || t->size == sizes[i]) continue;
    gui_report("Warning: Sizes of dimensions in template %s do not match: fixing\n", t->name);
    TESK_DIM_TEMPL *fresh = gui_default_dim_templ(node->id, i);
    if (fresh) gui_link_dim_node(node, fresh, i);
  }
  (void)p;
}

// Makes the widget of p, or null when it is left out of the view.
TESK_VIEWNODE *make_node(const vf::PNode &p, TESK_VIEW *view,
                         const vf::LineReader &in)
{
  int vclass = p.vclass;
  bool variable = p.id != -1;
  int type = p.has_type ? p.type : 0;
  if (!variable && vclass != TESK_CLASS_SELECTOR && type != TESK_TYPE_CONTAINER) {
    gui_report("%s:%d: %s is no variable of the model: the widget is left out\n", in.name().c_str(),
           p.line, p.name.c_str());
    return nullptr;
  }
  if (!p.has_used || p.used != 1) return nullptr;
  float w = p.w, h = p.h;
  if (w == 0) w = 0.01f;
  if (h == 0) h = 0.01f;
  TESK_VIEWNODE *n = gui_new_viewnode(p.x, p.y, w, h, vclass, p.name.c_str(), nullptr);
  if (!n) return nullptr;
  n->view = view;
  n->used = 1;
  if (p.has_type) change_item_type(n, p.type);
  if (p.has_subtype) gui_change_item_subtype(n, p.subtype);
  if (p.has_label) {
    gui_change_item_label(n, p.label.c_str());
    if (variable) gui_change_item_helptext(n, short_name(p.name).c_str());
  }
  if (p.has_boxtype) gui_change_item_boxtype(n, p.boxtype);
  if (p.has_colors) {
    gui_change_item_color1(n, p.color1);
    gui_change_item_color2(n, p.color2);
  }
  if (p.header_off) gui_change_item_header(n, 0);
  if (p.has_header) {
    gui_change_item_header(n, p.header);
    gui_change_item_header_color(n, p.header_color);
  }
  if (p.has_header_texture) gui_change_item_header_texture(n, p.header_texture.c_str());
  if (p.has_lblcolor) gui_change_item_label_color(n, p.lblcolor);
  if (p.has_axiscolor) gui_change_item_axis_color(n, p.axiscolor);
  if (p.has_lblsize) gui_change_lsize(n, p.lblsize);
  if (p.has_lblstyle) gui_change_lstyle(n, p.lblstyle);
  if (p.has_lblalign) gui_change_item_align(n, p.lblalign);
  if (p.has_linecolor) gui_change_item_line_color(n, p.linecolor);
  if (p.has_mesh) gui_change_item_par(n, p.mesh);
  if (n->type == TESK_TYPE_CONTAINER) gui_change_item_input(n, 1);
  else if (p.has_input) gui_change_item_input(n, p.input);
  if (p.has_risk) gui_change_item_risk(n, p.risk);
  if (p.has_riskx) gui_change_item_risk_value(n, 0, p.riskx);
  if (p.has_risky) gui_change_item_risk_value(n, 1, p.risky);
  if (p.has_picture) gui_change_item_picture(n, p.picture.c_str());
  if (p.has_texture) gui_change_item_texture(n, p.texture.c_str());
  if (p.has_overlay) gui_change_item_overlay(n, p.overlay.c_str());
  if (p.has_macro) gui_change_item_macro(n, p.macro.c_str());
  if (p.has_helptext) gui_change_item_helptext(n, p.helptext.c_str());
  return n;
}

// Links the templates the widget names (the made records of lists).
void link_templates(TESK_VIEWNODE *n, const vf::PNode &p, vf::LoadLists &lists)
{
  bool variable = p.id != -1;
  if (variable && p.has_ndomains) {
    gui_set_ndomains(n, p.ndomains);
    for (int i = 0; i < p.ndomains && i < n->ndomains; i++) {
      int at = p.domains[(size_t)i];
      if (at >= 0) gui_link_domain(n, (TESK_DOMAIN_TEMPL *)lists.domains[(size_t)at].made, i);
      if (n->seldoms) n->seldoms[i] = p.seldoms[(size_t)i];
    }
  }
  if ((variable || p.vclass == TESK_CLASS_SELECTOR) && p.has_ndims) {
    gui_set_ndims(n, p.ndims);
    for (int i = 0; i < p.ndims && i < n->ndims; i++) {
      int at = p.dims[(size_t)i];
      if (at >= 0) gui_link_dim_node(n, (TESK_DIM_TEMPL *)lists.dims[(size_t)at].made, i);
      if (n->seldims) n->seldims[i] = p.seldims[(size_t)i];
    }
  }
  if (variable && p.range >= 0)
    gui_set_range(n, (TESK_RANGE_TEMPL *)lists.ranges[(size_t)p.range].made);
}

// The repairs of a widget of a model variable whose shape changed.
void finish_node(TESK_VIEWNODE *n, const vf::PNode &p, TESK_SCREEN *pane,
                 const vf::LineReader &in)
{
  if (p.id == -1) {
    n->level = -1;
    return;
  }
  n->id = p.id;
  gui_check_domain_dependency(n);
  check_dimensions(n, p, &in);
  int t = n->type;
  if ((t == TESK_TYPE_GRAPH || t == TESK_TYPE_BAR_CHART || t == TESK_TYPE_PIE_CHART) && pane &&
      pane->scenario_dim) {
    int k = n->ndims;
    gui_set_ndims(n, k + 1);
    gui_link_dim_node(n, pane->scenario_dim, k);
    if (n->seldims) n->seldims[k] = 0;
  }
  if (!n->range && n->item_class != TESK_CLASS_CONTAINER) {
    gui_report("init range . not specified\n");
    TESK_RANGE_TEMPL *r = gui_default_range_templ(n->id);
    if (r) gui_set_range(n, r);
  }
  const TESK_MODEL_SLOTS *s = gui_model_slots();
  n->level = s->MS_get_var_level ? s->MS_get_var_level(n->id) : -1;
}

// Children come out of the insertion in the reverse of their file order;
// turning every child list round gives the file's order back, so a view
// saved and read again draws its widgets in the same order.
void reverse_children(TESK_VIEWNODE *node)
{
  std::vector<TESK_VIEWNODE *> stack;
  if (node) stack.push_back(node);
  while (!stack.empty()) {
    TESK_VIEWNODE *n = stack.back();
    stack.pop_back();
    TESK_VIEWNODE *prev = nullptr, *c = n->child;
    while (c) {
      TESK_VIEWNODE *next = c->next;
      c->next = prev;
      prev = c;
      c = next;
    }
    n->child = prev;
    for (c = n->child; c; c = c->next) stack.push_back(c);
  }
}

// Builds the view of p under name; templates must have been made.
// Finds, for each node a view file adds, the father the view model's own
// search would find (from the root down, the newest child whose box holds
// the node's box, as deep as it goes) without walking every child of a
// node with many: the children of such a node are kept in cells of a grid
// over its box, each in the cells its box covers, a wide one in a list of
// its own. A view of 50,000 widgets side by side then loads in time that
// grows with its widgets, not with their square.
class FatherIndex {
 public:
  TESK_VIEWNODE *find(TESK_VIEWNODE *root, const TESK_VIEWNODE *node)
  {
    TESK_VIEWNODE *found = nullptr;
    for (TESK_VIEWNODE *n = root; n && holds(n, node);) {
      found = n;
      n = newest_holder(n, node);
    }
    return found;
  }
  // The node was linked under father as its newest child.
  void added(TESK_VIEWNODE *father, TESK_VIEWNODE *node)
  {
    Children &c = kids_[father];
    c.all.push_back({node, true});
    if (c.indexed) place(father, c, c.all.size() - 1);
    else if (c.all.size() > kLinear) build(father, c);
  }
  // The newest child of father, just added, was taken out again.
  void removed(TESK_VIEWNODE *father, TESK_VIEWNODE *node)
  {
    auto it = kids_.find(father);
    if (it == kids_.end()) return;
    for (Entry &e : it->second.all)
      if (e.node == node) e.alive = false;
  }

 private:
  static constexpr size_t kLinear = 32; // fewer children are simply walked
  static constexpr int kGrid = 64;      // cells along each side of the father's box
  static constexpr int kWide = 16;      // a child over more cells is wide
  struct Entry {
    TESK_VIEWNODE *node;
    bool alive;
  };
  struct Children {
    std::vector<Entry> all;  // in the order added: the newest last
    bool indexed = false;
    std::unordered_map<int, std::vector<size_t>> cells;
    std::vector<size_t> wide;
  };

  static bool holds(const TESK_VIEWNODE *n, const TESK_VIEWNODE *b)
  {
    return n->x <= b->x && b->x + b->w <= n->x + n->w && n->y <= b->y && b->y + b->h <= n->y + n->h;
  }
  // The cell of a coordinate along the father's extent, or -1 when it
  // cannot be placed (an empty extent, a coordinate that is no number).
  static int cell(double v, double from, double size)
  {
    if (!(size > 0)) return -1;
    double c = std::floor((v - from) / size * kGrid);
    if (!std::isfinite(c)) return -1;
    return (int)std::min<double>(std::max<double>(c, 0), kGrid - 1);
  }
  void place(const TESK_VIEWNODE *father, Children &c, size_t i)
  {
    const TESK_VIEWNODE *n = c.all[i].node;
    // The ends as the box test sums them, in float.
    const float xe = n->x + n->w, ye = n->y + n->h;
    int x0 = cell(n->x, father->x, father->w), x1 = cell(xe, father->x, father->w);
    int y0 = cell(n->y, father->y, father->h), y1 = cell(ye, father->y, father->h);
    if (x0 < 0 || x1 < 0 || y0 < 0 || y1 < 0 || x1 < x0 || y1 < y0 || (x1 - x0 + 1) * (y1 - y0 + 1) > kWide) {
      c.wide.push_back(i);
      return;
    }
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) c.cells[y * kGrid + x].push_back(i);
  }
  void build(const TESK_VIEWNODE *father, Children &c)
  {
    c.indexed = true;
    for (size_t i = 0; i < c.all.size(); i++)
      if (c.all[i].alive) place(father, c, i);  // a node taken out again is freed
  }
  TESK_VIEWNODE *newest_holder(TESK_VIEWNODE *father, const TESK_VIEWNODE *node)
  {
    auto it = kids_.find(father);
    if (it == kids_.end()) return nullptr;
    Children &c = it->second;
    long best = -1;
    auto consider = [&](size_t i) {
      if ((long)i > best && c.all[i].alive && holds(c.all[i].node, node)) best = (long)i;
    };
    if (!c.indexed) {
      for (size_t i = c.all.size(); i-- > 0;)
        if (c.all[i].alive && holds(c.all[i].node, node)) return c.all[i].node;
      return nullptr;
    }
    // A child that holds the node's box holds its lower left corner, and
    // is listed in that corner's cell or among the wide ones.
    int x = cell(node->x, father->x, father->w), y = cell(node->y, father->y, father->h);
    if (x >= 0 && y >= 0 && node->w >= 0 && node->h >= 0) {
      auto at = c.cells.find(y * kGrid + x);
      if (at != c.cells.end())
        for (size_t i : at->second) consider(i);
    } else {
      for (size_t i = 0; i < c.all.size(); i++) consider(i);
    }
    for (size_t i : c.wide) consider(i);
    return best >= 0 ? c.all[(size_t)best].node : nullptr;
  }

  std::unordered_map<const TESK_VIEWNODE *, Children> kids_;
};

TESK_VIEW *build_view(const vf::PView &p, const char *name, vf::LoadLists &lists,
                      TESK_SCREEN *pane)
{
  FILE *none = nullptr;
  vf::LineReader in(none, p.file);
  TESK_VIEW *view = gui_new_view(name);
  if (!view) return nullptr;
  if (p.has_menus) gui_set_view_menus(view, p.menus.c_str());
  if (p.has_passwd) {
    bool ok;
    if (p.passwd.size() == 10) {
      unsigned char field[10];
      memcpy(field, p.passwd.data(), 10);
      ok = gui_set_view_password_old(view, field) != 0;
    } else {
      ok = gui_set_view_password_digest(view, p.passwd.c_str()) != 0;
    }
    if (!ok)
      gui_report("%s:%d: Warning: the password of view %s cannot be read; the view is not protected\n",
             p.file.c_str(), p.line, name);
  }
  const TESK_MODEL_SLOTS *s = gui_model_slots();
  int nvar = gui_model_loaded() && s->MS_get_nvar ? s->MS_get_nvar() : 0;
  // Widgets that show no variable are numbered from the number of
  // variables on, and the view's max id stays above them: reading a saved
  // view again gives the same ids and the same max id.
  int next_id = nvar;
  FatherIndex fathers;
  for (const vf::PNode &pn : p.nodes) {
    TESK_VIEWNODE *n = make_node(pn, view, in);
    if (!n) continue;
    link_templates(n, pn, lists);
    finish_node(n, pn, pane, in);
    if (pn.id == -1) n->id = next_id++;
    TESK_VIEWNODE *father = view->root ? fathers.find(view->root, n) : nullptr;
    if (father ? !gui_add_vn_under(view, n, father) : !gui_add_vn_to_view(view, n)) continue;
    if (father) fathers.added(father, n);
    // Containers nested without end would make every walk of the tree
    // deep; a widget that far down is left out.
    int depth = 0;
    for (TESK_VIEWNODE *f = n->father; f; f = f->father) depth++;
    if (depth > vf::kMaxDepth) {
      gui_report("%s:%d: Error: %s lies inside more than %d containers: the widget is left out\n",
             p.file.c_str(), pn.line, pn.name.c_str(), vf::kMaxDepth);
      fathers.removed(n->father, n);
      gui_throw_vn2trash(n, view);
    }
  }
  gui_set_max_id(view, std::max(p.max_id, next_id));
  reverse_children(view->root);
  return view;
}

// ---- reading one view file ------------------------------------------------

// A view file read whole, not built yet.
struct ReadFile {
  vf::PView view;
  bool ok = false;
};

bool read_view_file(const std::string &path, vf::LoadLists &lists, vf::PView &out)
{
  FILE *f = osport_fopen_regular(path.c_str(), "rb");
  if (!f) return false;
  vf::LineReader in(f, path);
  size_t nd = lists.domains.size(), nm = lists.dims.size(), nr = lists.ranges.size();
  bool ok = vf::read_view_section(in, lists, out, vf::loaded_model());
  fclose(f);
  if (!ok) {
    // Nothing of a refused file stays.
    lists.domains.resize(nd);
    lists.dims.resize(nm);
    lists.ranges.resize(nr);
  }
  return ok;
}

bool ends_with_nocase(const std::string &s, const char *tail)
{
  size_t n = strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

std::string with_slashes(std::string s)
{
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

TESK_SCREEN *current_pane()
{
  TESK_GUI *g = gui_state();
  return g ? g->current_pane : nullptr;
}

void redraw()
{
  if (gui_state() && gui_state()->display) gui_shell_redraw_all();
}

// Reads, builds and opens one view file under name. 0 when the file does
// not open, -1 when it was refused (messages given), 1 on success.
int load_single(const std::string &path, const std::string &name, TESK_SCREEN *pane)
{
  FILE *probe = osport_fopen_regular(path.c_str(), "rb");
  if (!probe) return 0;
  fclose(probe);
  gui_shell_set_busy(1);
  vf::LoadLists lists;
  vf::PView pv;
  vf::box_shown() = false;
  vf::last_problem().clear();
  bool ok = read_view_file(path, lists, pv);
  // A refused file is told in a box once, with its first problem's place.
  if (!ok && !vf::box_shown())
    gui_error_box("Unable to load view definition file", path.c_str(), vf::last_problem().c_str());
  if (ok) {
    Made m;
    make_templates(lists, m);
    TESK_VIEW *view = build_view(pv, name.c_str(), lists, pane);
    merge(m);
    if (view && pane) gui_open_view(view, pane);
    gui_shell_refresh_tools();
  }
  gui_shell_set_busy(0);
  redraw();
  return ok ? 1 : -1;
}

std::string unique_view_name(std::string name)
{
  while (gui_find_view(name.c_str()) && name.size() < 255) name += "_";
  return name;
}

}  // namespace

int gui_load_view(TESK_SCREEN *pane)
{
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  while (true) {
    const char *chosen = h->choose_file
                             ? h->choose_file("TESK File selector: Load view", "Views (*.vdf)\0*.vdf\0",
                                              nullptr, 0)
                             : nullptr;
    if (!chosen || !*chosen) return 0;
    std::string path = chosen;
    std::string lower = path;
    for (char &c : lower) c = (char)tolower((unsigned char)c);
    if (lower.find(".vdf") == std::string::npos) path += ".vdf";
    std::string name = vf::file_part(path);
    if (ends_with_nocase(name, ".vdf")) name.resize(name.size() - 4);
    int r = load_single(path, unique_view_name(name), pane ? pane : current_pane());
    if (r != 0) return 1;
    gui_error_box("Unable to load view definition file", path.c_str(), nullptr);
  }
}

int gui_load_view_file_in(TESK_SCREEN *pane, const char *given)
{
  if (!given || !*given) return 0;
  std::string path = with_slashes(given);
  if (ends_with_nocase(path, ".idf")) return gui_load_interface_file(path.c_str());
  std::string lower = path;
  for (char &c : lower) c = (char)tolower((unsigned char)c);
  if (lower.find(".vdf") == std::string::npos) path += ".vdf";
  std::string name = vf::file_part(path);
  size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  int r = load_single(path, unique_view_name(name), pane ? pane : current_pane());
  if (r == 0) gui_report("Error: cannot open view file %s\n", path.c_str());
  return r == 1 ? 1 : 0;
}

int gui_load_view_file(const char *path)
{
  return gui_load_view_file_in(nullptr, path);
}

// ---- interfaces -------------------------------------------------------------

namespace {

struct Layout {
  const vf::PInterface *itf;
  std::vector<std::pair<std::string, TESK_VIEW *>> views;  // by name
  size_t at = 0;
};

TESK_VIEW *view_named(const Layout &l, const std::string &name)
{
  for (const auto &v : l.views)
    if (v.first == name) return v.second;
  return nullptr;
}

// Checks the pane blocks from `at` as one subtree over the extent (x0, y0,
// x1, y1): split values inside their pane, every leaf naming a loaded
// view and one of its widgets as root. Nothing is changed.
bool check_subtree(const vf::PInterface &itf, size_t &at, float x0, float y0, float x1, float y1,
                   const std::vector<std::string> &names, int depth)
{
  if (at >= itf.screens.size() || depth > 64) {
    vf::report("%s: Error: the layout ends inside the pane tree", itf.file.c_str());
    return false;
  }
  const vf::PScreen &s = itf.screens[at++];
  if (s.splittype == 0) {
    if (s.has_view && std::find(names.begin(), names.end(), s.view) == names.end()) {
      vf::report("%s:%d: Serious Error: view not found", itf.file.c_str(), s.line);
      return false;
    }
    return true;
  }
  float v = s.splitvalue;
  if (s.splittype == 1 ? !(v - x0 >= 0.1f && v - x0 <= 0.9f && v < x1) : !(v > y0 && v < y1)) {
    vf::report("%s:%d: Error: split value %f lies outside its pane", itf.file.c_str(), s.line, (double)v);
    return false;
  }
  if (s.splittype == 1)
    return check_subtree(itf, at, x0, y0, v, y1, names, depth + 1) &&
           check_subtree(itf, at, v, y0, x1, y1, names, depth + 1);
  return check_subtree(itf, at, x0, y0, x1, v, names, depth + 1) &&
         check_subtree(itf, at, x0, v, x1, y1, names, depth + 1);
}

void skip_subtree(Layout &l)
{
  if (l.at >= l.itf->screens.size()) return;
  if (l.itf->screens[l.at++].splittype == 0) return;
  skip_subtree(l);
  skip_subtree(l);
}

void apply_subtree(Layout &l, TESK_SCREEN *pane)
{
  const vf::PScreen &s = l.itf->screens[l.at++];
  if (s.splittype != 0) {
    if (!gui_split_pane(pane, s.splittype, s.splitvalue) || !pane->first || !pane->second) {
      // The pane stays whole; its two subtrees are passed over.
      skip_subtree(l);
      skip_subtree(l);
      return;
    }
    apply_subtree(l, pane->first);
    apply_subtree(l, pane->second);
    return;
  }
  if (!s.has_view) return;
  TESK_VIEW *view = view_named(l, s.view);
  if (!view) return;
  if (pane->view != view) gui_open_view(view, pane);
  if (s.has_root) {
    TESK_VIEWNODE *root = gui_find_vn_by_name(view, s.root.c_str());
    if (root) {
      pane->root = root;
      if (TESK_INSTANCE *i = gui_lookup_instance(root, pane)) i->open = 1;
    } else {
      vf::report("%s:%d: Error: viewnode %s not found", l.itf->file.c_str(), s.line, s.root.c_str());
    }
  }
  for (const auto &inst : s.instances) {
    TESK_VIEWNODE *n = gui_find_vn_by_name(view, inst.first.c_str());
    if (!n) {
      vf::report("%s:%d: Error: viewnode %s not found", l.itf->file.c_str(), s.line, inst.first.c_str());
      continue;
    }
    TESK_INSTANCE *i = gui_lookup_instance(n, pane);
    if (!i) {
      vf::report("%s:%d: Error: inst not found for %s.", l.itf->file.c_str(), s.line, inst.first.c_str());
      continue;
    }
    i->open = inst.second ? 1 : 0;
  }
}

}  // namespace

namespace {

// Reads the interface from f (named path in messages; its view files are
// looked for in folder, then the current folder) and applies it.
int load_interface(FILE *f, const std::string &path, const std::string &folder);

}  // namespace

int gui_load_interface_file(const char *path_given)
{
  if (!path_given || !*path_given) return 0;
  std::string path = with_slashes(path_given);
  FILE *f = osport_fopen_regular(path.c_str(), "rb");
  if (!f) {
    gui_report("Error: cannot open file %s\n", path.c_str());
    return 0;
  }
  int r = load_interface(f, path, vf::folder_part(path));
  fclose(f);
  return r;
}

int gui_load_interface(FILE *file)
{
  return file ? load_interface(file, "interface", std::string()) : 0;
}

namespace {

int load_interface(FILE *f, const std::string &path, const std::string &folder)
{
  vf::box_shown() = false;
  vf::last_problem().clear();
  vf::LineReader in(f, path);
  vf::PInterface itf;
  itf.file = path;
  bool ok = vf::read_views_list(in, itf);
  // The view files lie beside the interface; a relative name not found
  // there is looked for in the current folder.
  vf::LoadLists lists;
  std::vector<vf::PView> views;
  if (itf.view_files.size() > (size_t)vf::kMaxViews) {
    vf::report("%s: Error: an interface of more than %d views", path.c_str(), vf::kMaxViews);
    ok = false;
  }
  std::vector<std::string> seen;
  for (size_t i = 0; ok && i < itf.view_files.size(); i++) {
    std::string name = with_slashes(itf.view_files[i]);
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;  // listed twice
    seen.push_back(name);
    std::string file = name;
    if (name[0] != '/' && !folder.empty() && vf::file_exists(folder + name)) file = folder + name;
    if (!vf::file_exists(file)) {
      vf::report("Error: cannot open file %s", file.c_str());
      ok = false;
      break;
    }
    vf::PView pv;
    if (!read_view_file(file, lists, pv)) {
      std::string where = "Aborting load operation (" + file + ")";
      gui_error_box("Error occurred while reading a view", "Please check your View Definition File",
                    where.c_str());
      vf::box_shown() = true;
      ok = false;
      break;
    }
    bool twice = false;
    for (const vf::PView &v : views) twice = twice || v.name == pv.name;
    if (twice) {
      vf::report("%s: Warning: a second view named %s is left out", file.c_str(), pv.name.c_str());
      continue;
    }
    views.push_back(std::move(pv));
  }
  if (ok) ok = vf::read_layout(in, itf);
  std::vector<std::string> names;
  for (const vf::PView &v : views) names.push_back(v.name);
  if (ok) {
    size_t at = 0;
    ok = check_subtree(itf, at, 0, 0, 1, 1, names, 0);
  }
  if (ok && views.empty()) {
    vf::report("%s: Error: the interface lists no view", path.c_str());
    ok = false;
  }
  if (!ok) {
    vf::report("%s: the interface was not loaded; the views stay as they were", path.c_str());
    if (!vf::box_shown())
      gui_error_box("Unable to load interface", path.c_str(), vf::last_problem().c_str());
    return 0;
  }

  gui_shell_set_busy(1);
  Made m;
  make_templates(lists, m);
  TESK_GUI *g = gui_state();
  TESK_DISPLAY *d = g ? g->display : nullptr;
  TESK_SCREEN *root = nullptr;
  if (d) {
    // Nothing may keep pointing into the panes that go.
    if (TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks(); h->set_selection) h->set_selection(nullptr);
    if (d->root) gui_free_pane_tree(d->root);
    root = gui_new_pane(2);
    root->display = d;
    d->root = d->shown = root;
    g->current_pane = root;
  }
  Layout l;
  l.itf = &itf;
  // Built from the last, so the list of views keeps the file's order.
  for (size_t i = views.size(); i-- > 0;) {
    TESK_VIEW *v = build_view(views[i], views[i].name.c_str(), lists, root);
    if (v) l.views.insert(l.views.begin(), {views[i].name, v});
  }
  merge(m);
  if (root && !l.views.empty()) {
    gui_open_view(l.views.front().second, root);
    apply_subtree(l, root);
  }
  std::string base = vf::file_part(path);
  if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".idf") == 0) base.resize(base.size() - 4);
  gui_interface_base() = base;
  gui_shell_refresh_tools();
  gui_shell_set_busy(0);
  redraw();
  return 1;
}

}  // namespace
