// pk_timers.cpp - periodic timers delivered through the event loop.
//
// Each tick re-arms the timer with the interval corrected by the lateness
// of the tick just delivered (time spent in the procedure included), so
// that ticks keep to the interval on average.
#include "pk_timers.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

QElapsedTimer &tick_clock() {
  static QElapsedTimer *c = [] {
    auto *t = new QElapsedTimer;
    t->start();
    return t;
  }();
  return *c;
}

std::vector<G_UI_timer> &all_timers() {
  static auto *timers = new std::vector<G_UI_timer>;
  return *timers;
}

void arm(G_UI_timer t, int period) {
  t->current_period = period;
  t->start_tick = pk_timer_now();
  t->system_timer->start(period);
}

}  // namespace

unsigned int pk_timer_now() { return static_cast<unsigned int>(tick_clock().elapsed()); }

void pk_timer_tick(QTimer *system_timer) {
  G_UI_timer t = nullptr;
  for (G_UI_timer candidate : all_timers())
    if (candidate->system_timer == system_timer) t = candidate;
  if (!t) {
    pk_warning("G_UI_CallTimerProc", "Unknown timer\n");
    return;
  }
  if (t->proc) t->proc(t, t->client_data);
  if (!t->running) return;  // the procedure stopped it
  // Stopped and started again inside the procedure: it is armed afresh
  // with its interval, and a correction for this tick would double it.
  if (t->system_timer->isActive()) return;
  unsigned int now = pk_timer_now();
  int period = pk_timer_next_period(t, now);
  t->system_timer->stop();
  t->current_period = period;
  t->start_tick = now;
  t->system_timer->start(period);
}

G_UI_timer G_UI_create_timer(void) {
  pk_app();
  auto *t = new G_UI_timer_rec;
  t->system_timer = new QTimer;
  t->system_timer->setTimerType(Qt::PreciseTimer);
  t->system_timer->setSingleShot(true);
  QTimer *system_timer = t->system_timer;
  QObject::connect(system_timer, &QTimer::timeout, [system_timer]() { pk_timer_tick(system_timer); });
  all_timers().push_back(t);
  return t;
}

void G_UI_set_timerproc(G_UI_timer timer, G_UI_timer_proc proc, void *client_data) {
  if (!timer) return;
  timer->proc = proc;
  timer->client_data = client_data;
}

void G_UI_set_timer_interval(G_UI_timer timer, int milliseconds) {
  if (timer) timer->interval = milliseconds;
}

void G_UI_start_timer(G_UI_timer timer) {
  if (!timer || timer->running) return;
  if (timer->interval < 0) {
    pk_warning("G_UI_start_timer", "Failed to start timer\n");
    return;
  }
  timer->running = 1;
  arm(timer, timer->interval);
}

void G_UI_stop_timer(G_UI_timer timer) {
  if (!timer || !timer->running) return;
  timer->system_timer->stop();
  timer->running = 0;
}

int G_UI_timer_running(G_UI_timer timer) { return timer ? timer->running : 0; }
