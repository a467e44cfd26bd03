// Figures of the view model: a press's pane, border and instance search for
// a growing number of panes showing one view of 200 widgets in nested
// containers, and the cost of a split (which makes the new pane's
// instances).
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "viewmodel.h"

// Measures how long it takes to find what lies under a press as one view is shown in more and more
// panes, and how long the splitting takes. The program supplies its own display type, holding just
// two pane pointers, and the hooks let the view model reach them without a window. For each target
// count main splits panes, opens the container instances the splits have made, then times a run of
// random presses. The hooks are installed before the first pane is made.
struct TESK_DISPLAY {
  TESK_SCREEN *root = nullptr, *shown = nullptr;
};

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

TESK_DISPLAY g_display;

void install_hooks()
{
  TESK_VIEWMODEL_HOOKS h = {};
  h.display_size = [](TESK_DISPLAY *, float *w, float *hh) {
    *w = 1600;
    *hh = 1000;
  };
  h.display_root = [](TESK_DISPLAY *d) { return d->root; };
  h.display_shown = [](TESK_DISPLAY *d) { return d->shown; };
  h.set_display_root = [](TESK_DISPLAY *d, TESK_SCREEN *p) { d->root = p; };
  h.set_display_shown = [](TESK_DISPLAY *d, TESK_SCREEN *p) { d->shown = p; };
  h.bgn_page = [](int) { return 0; };
  gui_set_viewmodel_hooks(&h);
}

// 8 x 5 containers, each holding 4 widgets: 200 widgets, 241 nodes.
TESK_VIEW *make_view(TESK_SCREEN *pane)
{
  TESK_VIEW *v = gui_new_view("Bench");
  gui_make_root_container(v, "Bench");
  gui_open_view(v, pane);
  gui_set_creation_view(v, pane);
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 5; j++) {
      // Widget boxes are given in the same coordinates as the container's, not relative to it. The
      // last column starts at 0.01 + 7 * 0.123 = 0.871 and ends at 0.991, so the grid stays below
      // 1.
      float x = 0.01f + i * 0.123f, y = 0.01f + j * 0.197f;
      gui_create_item(gui_new_id(v), TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 2, 1, x, y, 0.12f,
                      0.19f, nullptr);
      for (int k = 0; k < 4; k++)
        gui_create_item(gui_new_id(v), TESK_CLASS_VARIABLE, TESK_TYPE_GRAPH, 1, 1,
                        x + 0.005f + (k % 2) * 0.057f, y + 0.005f + (k / 2) * 0.09f, 0.055f, 0.085f,
                        nullptr);
    }
  return v;
}

// Opens every container's instance in every pane, so presses reach the
// widgets inside.
void open_all(TESK_VIEW *v)
{
  for (TESK_VIEWNODE *c = v->root->child; c; c = c->next)
    for (TESK_INSTANCE *i = c->instances; i; i = i->next) i->open = 1;
}

void split_all(TESK_SCREEN *p, int depth, int type)
{
  if (depth == 0) return;
  // A pane already split passes the request down without using up depth, so a call with depth 1
  // splits each leaf once, doubling the count when every split succeeds.
  if (p->split_type) {
    split_all(p->first, depth, type);
    split_all(p->second, depth, type);
    return;
  }
  // Splits along x stop at their size limit; y takes over there.
  if (type == TESK_SPLIT_X && (*p->x1 - *p->x0) * 0.5f < 0.1f) type = TESK_SPLIT_Y;
  float mid = type == TESK_SPLIT_X ? *p->x0 + (*p->x1 - *p->x0) * 0.5f : *p->y0 + (*p->y1 - *p->y0) * 0.5f;
  if (!gui_split_pane(p, type, mid)) return;
  split_all(p->first, depth - 1, type == TESK_SPLIT_X ? TESK_SPLIT_Y : TESK_SPLIT_X);
  split_all(p->second, depth - 1, type == TESK_SPLIT_X ? TESK_SPLIT_Y : TESK_SPLIT_X);
}

}  // namespace

int main()
{
  install_hooks();
  TESK_SCREEN *root = gui_new_pane(2);
  root->display = &g_display;
  g_display.root = g_display.shown = root;
  TESK_VIEW *view = make_view(root);
  // The fixed seed repeats the same presses on every start of the program, though each pane count
  // gets the next stretch of the sequence.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const int presses = 200000;
  int depth = 0;
  for (int want : {1, 4, 16, 64, 256}) {
    auto t0 = Clock::now();
    while (gui_count_panes(g_display.root) < want) split_all(g_display.root, 1, depth++ % 2 ? TESK_SPLIT_Y : TESK_SPLIT_X);
    double split_s = seconds(t0);
    // Has to follow the splitting, because new panes bring new instances that this has not yet
    // marked open.
    open_all(view);
    int panes = gui_count_panes(g_display.root);
    long hits = 0;
    auto t1 = Clock::now();
    for (int k = 0; k < presses; k++) {
      float x = u(rng), y = u(rng);
      TESK_SCREEN *p = gui_find_pane(g_display.shown, x, y);
      int side, low;
      if (gui_on_border(p, x, y, &side, &low)) continue;
      TESK_INSTANCE *i = gui_hit_instance(x, y, p);
      if (i && i->node->type == TESK_TYPE_GRAPH) hits++;
    }
    // Border presses leave the loop early but still count in the divisor, and drawing the random
    // point is timed too. A total of 0.1 s over 200000 presses gives 500 ns.
    double per = seconds(t1) / presses * 1e9;
    std::printf("press with %d panes: %.0f ns (pane, border, instance; %ld of %d on widgets)\n", panes,
                per, hits, presses);
    if (want > 1) std::printf("splitting up to %d panes: %.2f ms\n", panes, split_s * 1e3);
  }
  gui_free_pane_tree(g_display.root);
  gui_free_view_model();
  return 0;
}
