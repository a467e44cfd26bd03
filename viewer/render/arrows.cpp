// Dependency arrows: the model's dependencies read once into a table, and
// for a pane the arrows from each shown variable to the shown variables
// that use it, directly or through variables no widget of the pane shows.
#include "render.h"

#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "panelkit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// One variable's place in the dependency graph; its index in g_table is the variable's id. The
// mark belongs to the pane being drawn and visited to the current search, while count stays -1
// until dependencies are stored, which tells an unfilled entry from one that has none.
struct Entry {
  int mark = 0;
  int visited = 0;
  int count = -1;
  std::vector<int> deps;
};

std::vector<Entry> g_table;
std::vector<int> g_result;

// Depth-first search from r that stops at marked variables and passes through unmarked ones. If 3
// depends on 5 and 5 on 7, with 3 and 7 marked, searching from 3 lists 7; were 5 marked too, it
// would list 5 and go no further. The start is expanded despite its own mark, and visited ends
// cycles.
void visit(int v, int r)
{
  if (v < 0 || v >= (int)g_table.size()) return;
  Entry &e = g_table[v];
  if (e.visited) return;
  if (v == r || !e.mark) {
    e.visited = 1;
    for (int d : e.deps) visit(d, r);
    return;
  }
  if (g_result.size() >= g_table.size()) {
    gui_report("error: gui_arrow_drw, too many entries for dependency list\n");
    return;
  }
  g_result.push_back(v);
}

bool is_variable(const TESK_VIEWNODE *n) { return n && gui_var_exists(n->name); }

// The end an arrow of node n takes in the pane: its instance, or its
// outermost closed ancestor's, or in mode 2 its father's.
TESK_INSTANCE *arrow_end(TESK_VIEWNODE *n, TESK_SCREEN *pane)
{
  TESK_INSTANCE *i = gui_lookup_instance(n, pane);
  if (!i) return nullptr;
  TESK_VIEWNODE *outer = nullptr;
  // The pane's root is exempt and stands for itself. The lookups can still give null, so callers
  // check both ends.
  if (n != pane->root && gui_closed_ancestor(i, &outer) && outer)
    return gui_lookup_instance(outer, pane);
  if (pane->arrow_mode == 2 && n->father) return gui_lookup_instance(n->father, pane);
  return i;
}

void mark_tree(TESK_VIEWNODE *n)
{
  for (; n; n = n->next) {
    if (is_variable(n)) gui_arrow_mark(n->id, 1);
    mark_tree(n->child);
  }
}

void arrows_of_tree(TESK_VIEWNODE *n, TESK_SCREEN *pane)
{
  for (; n; n = n->next) {
    if (is_variable(n) && gui_lookup_instance(n, pane)) {
      // Flags left by the previous variable's search would cut this one short.
      for (Entry &e : g_table) e.visited = 0;
      int len = 0;
      const int *from = gui_arrow_drw(n->id, &len);
      TESK_INSTANCE *head = arrow_end(n, pane);
      // Copied because the returned pointer leads into g_result, which the next search overwrites.
      const std::vector<int> tails(from, from + len);
      for (int u : tails) {
        if (u == n->id) continue;
        TESK_VIEWNODE *t = gui_find_vn_by_id(n->view, u);
        if (!is_variable(t) || !gui_lookup_instance(t, pane)) continue;
        TESK_INSTANCE *tail = arrow_end(t, pane);
        if (tail && head) gui_draw_arrow(tail, head, 1);
      }
    }
    arrows_of_tree(n->child, pane);
  }
}

// Moves p towards q onto the border of the box (x0, x1, y0, y1) around p.
void to_border(float *px, float *py, float qx, float qy, const float b[4])
{
  // Share of the way from p to q at which one axis leaves the box; b is read as x, y, width,
  // height. The smaller share wins: from (5, 2) in a 10 by 4 box at the origin towards (25, 12), x
  // gives 0.25 and y 0.2, so p moves to (9, 4). An axis without movement returns 1000 to leave the
  // choice to the other.
  auto along = [](float p, float q, float lo, float hi) {
    const float d = q - p;
    if (d == 0) return 1000.0f;
    return std::max((lo - p) / d, (hi - p) / d);
  };
  const float t = std::min(along(*px, qx, b[0], b[0] + b[2]), along(*py, qy, b[1], b[1] + b[3]));
  *px += t * (qx - *px);
  *py += t * (qy - *py);
}

void draw_pane_arrows(TESK_SCREEN *pane) { gui_draw_arrows(pane); }

}  // namespace

void gui_arrow_init(int n)
{
  g_table.assign((size_t)std::max(n, 0), Entry{});
  g_result.clear();
  g_result.reserve(g_table.size());
}

void gui_arrow_add_dependency(int var, int count, const int *list)
{
  if (var < 0 || var >= (int)g_table.size()) {
    gui_report("error: gui_arrow_add_dependency out of range\n");
    return;
  }
  Entry &e = g_table[var];
  // The first list stored for a variable stands until gui_arrow_init resets the table.
  if (e.count != -1) {
    gui_report("gui_arrow_add_dependency: trying to overwrite entry\n");
    return;
  }
  e.count = std::max(count, 0);
  e.deps.assign(list, list + (list ? e.count : 0));
}

void gui_arrow_build(void)
{
  gui_arrow_free();
  if (!gui_model_loaded()) return;
  const TESK_MODEL_SLOTS *ms = gui_model_slots();
  const int n = ms->MS_get_nvar();
  gui_arrow_init(n);
  for (int i = 0; i < n; i++) {
    int count = 0, *deps = nullptr;
    // A failed query is stored as an empty list, so the entry still counts as filled.
    if (!ms->MS_get_var_dependency(i, &count, &deps)) count = 0;
    gui_arrow_add_dependency(i, count, deps);
  }
}

void gui_arrow_free(void)
{
  g_table.clear();
  g_table.shrink_to_fit();
  g_result.clear();
  g_result.shrink_to_fit();
}

int gui_arrow_count(void) { return (int)g_table.size(); }

void gui_arrow_mark(int var, int value)
{
  if (var < 0 || var >= (int)g_table.size()) {
    gui_report("error: gui_arrow_mark, %d out of range [%d, %d]\n", var, 0, (int)g_table.size());
    return;
  }
  g_table[var].mark = value;
}

void gui_arrow_clear_marks(void)
{
  for (Entry &e : g_table) e.mark = 0;
}

void gui_arrow_clear_visited(void)
{
  for (Entry &e : g_table) e.visited = 0;
}

// The caller clears the visited flags first, and the marks must already be set. The pointer holds
// until the next search or table reset.
const int *gui_arrow_drw(int var, int *length)
{
  g_result.clear();
  visit(var, var);
  if (length) *length = (int)g_result.size();
  return g_result.data();
}

void gui_draw_arrow(TESK_INSTANCE *a, TESK_INSTANCE *b, int)
{
  // Two variables inside the same closed ancestor share one end, and so get no arrow.
  if (!a || !b || !a->node || !b->node || a->node->id == b->node->id) return;
  TESK_SCREEN *pane = gui_instance_pane(a);
  if (!pane || gui_instance_pane(b) != pane) return;
  float ba[4], bb[4], p[4];
  if (!gui_node_pixel_box(a->node, pane, &ba[0], &ba[1], &ba[2], &ba[3]) ||
      !gui_node_pixel_box(b->node, pane, &bb[0], &bb[1], &bb[2], &bb[3]))
    return;
  gui_pane_pixel_box(pane, &p[0], &p[1], &p[2], &p[3]);
  const float tol = pane->tolerance;
  // Tests just the box's x, y corner, so a box may reach past the pane's far edges.
  auto inside = [&](const float *box) {
    return box[0] > p[0] + tol && box[0] < p[0] + p[2] - tol && box[1] > p[1] + tol &&
           box[1] < p[1] + p[3] - tol;
  };
  if (!inside(ba) || !inside(bb)) return;
  float ax = ba[0] + ba[2] / 2, ay = ba[1] + ba[3] / 2;
  float bx = bb[0] + bb[2] / 2, by = bb[1] + bb[3] / 2;
  // Kept because the first call moves ax, ay; with overlapping boxes the moved point could lie
  // beyond b's centre and reverse the second direction.
  const float cax = ax, cay = ay;
  to_border(&ax, &ay, bx, by, ba);
  to_border(&bx, &by, cax, cay, bb);
  G_UI_set_line_style(is_variable(a->node) && is_variable(b->node) ? 0 : 2);
  G_UI_bgn_line();
  G_UI_add_point(ax, ay);
  G_UI_add_point(bx, by);
  G_UI_end_line();
  G_UI_set_line_style(0);
  const float dx = bx - ax, dy = by - ay, len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0)) return;
  const float sx = dx / len * 20, sy = dy / len * 20;
  // A quarter of the 20 pixel head length, turned at right angles: an arrow pointing right has its
  // rear corners 20 behind the tip and 5 to either side, before the half pixel shift.
  const float qx = -0.25f * sy, qy = 0.25f * sx;
  G_UI_bgn_polygon();
  G_UI_add_point(bx, by);
  G_UI_add_point(bx - sx + qx + 0.5f, by - sy + qy + 0.5f);
  G_UI_add_point(bx - sx - qx + 0.5f, by - sy - qy + 0.5f);
  G_UI_end_polygon();
}

void gui_draw_arrows(TESK_SCREEN *pane)
{
  if (!pane || !pane->root || !gui_model_loaded()) return;
  // The table is read once a model: at its loading, or here the first time.
  if ((int)g_table.size() != gui_model_slots()->MS_get_nvar()) gui_arrow_build();
  G_UI_set_line_width(1.0f);
  G_UI_set_draw_color(11);
  // Marks are shared by all panes, so the last pane's must go before this tree is marked, and
  // marking must finish before any search.
  gui_arrow_clear_marks();
  mark_tree(pane->root);
  arrows_of_tree(pane->root, pane);
}

void gui_arrows_init(void)
{
  gui_viewmodel_hooks()->draw_arrows = draw_pane_arrows;
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  // A rebuild hook that is already set is kept, whereas draw_arrows is replaced unconditionally.
  if (!h->rebuild_arrows) h->rebuild_arrows = gui_arrow_build;
}
