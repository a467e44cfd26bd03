// pk_timers.h - the timer record behind a G_UI_timer handle, open to the
// toolkit's tests so that they can read the period a tick re-armed with.
#ifndef PK_TIMERS_H
#define PK_TIMERS_H

#include "pk_object.h"

class QTimer;

struct G_UI_timer_rec {
  QTimer *system_timer = nullptr;  // one-shot, re-armed at every tick
  int running = 0;
  int interval = 1000;             // wanted period, ms
  int current_period = 0;          // period the system timer was set to, ms
  unsigned int start_tick = 0;     // tick count when it was last set, ms
  G_UI_timer_proc proc = nullptr;
  void *client_data = nullptr;
};

// Milliseconds of a monotonic clock (the tick count).
unsigned int pk_timer_now();
// The period of the next tick: the interval shortened by a late tick's
// lateness or lengthened by an early one's, never below 0.  Inline so that
// the tests check the very rule the library runs.
inline int pk_timer_next_period(G_UI_timer t, unsigned int now) {
  int lag = 0;
  if (now > t->start_tick) lag = t->current_period - static_cast<int>(now - t->start_tick);
  return t->interval + lag > 0 ? t->interval + lag : 0;
}
// Delivers the tick of a system timer.
void pk_timer_tick(QTimer *system_timer);

#endif  // PK_TIMERS_H
