// Pieces every render benchmark shares: processor-time clock, the median of
// repeated runs, and the offscreen drawing area with the viewer's colours.
#ifndef TESK_BENCH_RENDER_COMMON_H
#define TESK_BENCH_RENDER_COMMON_H

#include "panelkit.h"
#include "render.h"

#include <algorithm>
#include <vector>

#include <time.h>

// Processor time of this thread in ms: a loaded machine leaves it alone.
inline double bench_cpu_ms()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline double bench_median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Starts the toolkit with the viewer's 180-colour colormap and its fixed
// colours, and opens a double-buffered drawing area of width x height.
inline G_UI_object bench_open_area(int width, int height)
{
  G_UI_init_app(nullptr, nullptr);
  G_UI_set_mode_colormap(0);
  G_UI_set_num_color(180);
  G_UI_disable_feedback();
  G_UI_create_colormap();
  G_UI_init_colormap();
  gui_map_fixed_colors();
  G_UI_object area = G_UI_bgn_draw_area(width, height);
  G_UI_end_draw_area();
  G_UI_open_win(area);
  while (G_UI_pending_event()) G_UI_next_event();
  G_UI_set_draw_area(area);
  G_UI_enable_double_buffer();
  return area;
}

#endif
