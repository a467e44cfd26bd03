/* Test FMU "ticks" (FMI 2.0, co-simulation and model exchange):
 * parameters of every type, an input, and discrete outputs. In model
 * exchange `ticks` counts the time events the FMU asks for at every whole
 * period.
 *   y               = gain * t + offset + u       (or offset + u when not enabled)
 *   wheel.speed[2]  = scale * y
 *   ticks           = the number of whole periods passed
 *   odd tick        = ticks is odd
 *   tick time       = when the last tick came (in model exchange: the time of
 *                     the event) */
#define NR 7
#define NI 2
#define NB 2
#define NX 0
#define STATES {0}
#define DERIVS {0}
#define NZ 0
#include "fmi2_unit.h"

enum { GAIN, OFFSET, PERIOD, Y, U, SPEED, TICK_TIME };
enum { TICKS, SCALE };
enum { ODD, ENABLED };

static void model_start(Unit *u) {
  u->r[GAIN] = 2;
  u->r[OFFSET] = 1;
  u->r[PERIOD] = 0.5;
  u->i[SCALE] = 3;
  u->b[ENABLED] = 1;
}
static void model_initialise(Unit *u) { (void)u; }
static void model_derivatives(Unit *u) { (void)u; }
static void model_indicators(Unit *u, double *z) { (void)u; (void)z; }
static double next_tick(const Unit *u) { return (u->i[TICKS] + 1) * u->r[PERIOD]; }
static int model_event(Unit *u) {
  if (u->me && u->r[PERIOD] > 0)
    while (u->time >= next_tick(u) - 1e-9) {
      u->i[TICKS]++;
      u->r[TICK_TIME] = u->time;
    }
  u->b[ODD] = u->i[TICKS] % 2 != 0;
  return 0;
}
static void model_time_event(Unit *u, int *defined, double *next) {
  *defined = u->me && u->r[PERIOD] > 0;
  *next = *defined ? next_tick(u) : 0;
}
static int model_step(Unit *u, double t, double h) { (void)u; (void)t; (void)h; return 0; }
static void model_outputs(Unit *u) {
  double t = u->time;
  u->r[Y] = (u->b[ENABLED] ? u->r[GAIN] * t : 0) + u->r[OFFSET] + u->r[U];
  u->r[SPEED] = u->i[SCALE] * u->r[Y];
  if (!u->me) {
    u->i[TICKS] = u->r[PERIOD] > 0 ? (int)floor(t / u->r[PERIOD] + 1e-9) : 0;
    u->b[ODD] = u->i[TICKS] % 2 != 0;
    u->r[TICK_TIME] = u->i[TICKS] * u->r[PERIOD];
  }
}
