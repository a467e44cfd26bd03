// bench_toolkit: figures of the toolkit's own layer, offscreen when no
// display is set.  Run: QT_QPA_PLATFORM=offscreen build/bin/bench_toolkit
#include "panelkit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using clock_type = std::chrono::steady_clock;

double us_since(clock_type::time_point start, int count) {
  return std::chrono::duration<double, std::micro>(clock_type::now() - start).count() / count;
}

int callbacks = 0;
void count_callback(G_UI_object, void *) { ++callbacks; }

}  // namespace

int main(int argc, char **argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  G_UI_init_app(&argc, argv);
  G_UI_set_num_color(180);
  G_UI_create_colormap();
  G_UI_init_colormap();

  // Pending checks on an idle queue: what a long run pays per look.
  const int looks = 100000;
  while (G_UI_pending_event()) G_UI_next_event();
  auto t = clock_type::now();
  for (int i = 0; i < looks; ++i) G_UI_pending_event();
  std::printf("pending_event_idle_us %.3f\n", us_since(t, looks));

  // One loop step that runs the work procedure and finds one event.
  static int work = 0;
  G_UI_timer wake = G_UI_create_timer();
  G_UI_set_timer_interval(wake, 0);
  G_UI_set_timerproc(wake, [](G_UI_timer, void *) {}, nullptr);
  G_UI_start_timer(wake);
  G_UI_set_workproc([](void *) { ++work; }, nullptr);
  const int steps = 20000;
  t = clock_type::now();
  for (int i = 0; i < steps; ++i) G_UI_next_event();
  std::printf("next_event_step_us %.3f\n", us_since(t, steps));
  G_UI_set_workproc(nullptr, nullptr);
  G_UI_stop_timer(wake);

  // Building a form of 200 controls.
  t = clock_type::now();
  G_UI_object form = G_UI_bgn_form(800, 600);
  G_UI_object first = nullptr;
  for (int i = 0; i < 50; ++i) {
    G_UI_object b = G_UI_add_push_button(0, i * 10, 60, 10, "Push");
    if (!first) first = b;
    G_UI_add_toggle_button(70, i * 10, 60, 10, "Toggle");
    G_UI_add_label(140, i * 10, 60, 10, "Label");
    G_UI_add_input(210, i * 10, 60, 10, 20);
  }
  G_UI_end_form();
  std::printf("form_200_controls_ms %.3f\n", us_since(t, 1) / 1000.0);

  // A colormap change while 20 drawing areas show colormap colours.
  G_UI_bgn_window(form);
  for (int i = 0; i < 20; ++i) G_UI_add_draw_area(300 + (i % 5) * 100, (i / 5) * 100, 90, 90);
  G_UI_end_window();
  G_UI_open_win(form);
  while (G_UI_pending_event()) G_UI_next_event();
  const int changes = 2000;
  t = clock_type::now();
  for (int i = 0; i < changes; ++i) G_UI_map_color(20 + i % 100, 0.1f * (i % 10), 0.5f, 0.5f);
  std::printf("map_color_with_20_areas_us %.3f\n", us_since(t, changes));
  // ... and the repaint of the 20 areas from what they hold.
  const int repaints = 50;
  t = clock_type::now();
  for (int i = 0; i < repaints; ++i) {
    G_UI_map_color(0, 0.02f * i, 1.0f, 1.0f);
    while (G_UI_pending_event()) G_UI_next_event();
  }
  std::printf("map_color_repaint_20_areas_ms %.3f\n", us_since(t, repaints) / 1000.0);

  // Reasons and callbacks: what the library adds per delivered event.
  G_UI_set_callback(first, count_callback, nullptr);
  const int calls = 200000;
  t = clock_type::now();
  for (int i = 0; i < calls; ++i) G_UI_set_object_label(first, "Push");
  std::printf("set_object_label_us %.3f\n", us_since(t, calls));
  return 0;
}
