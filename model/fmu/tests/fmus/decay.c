/* Test FMU "decay" (FMI 2.0, co-simulation and model exchange):
 * x' = -k x, x(0) = x0. A co-simulation step is exact, x(t + h) =
 * x(t) exp(-k h); a step from below `fail_below` is refused (discarded)
 * with a log message. */
#define NR 5
#define NI 0
#define NB 0
#define NX 1
#define STATES {0}
#define DERIVS {1}
#define NZ 0
#include "fmi2_unit.h"

enum { X, DX, K, X0, FAIL_BELOW };

static void model_start(Unit *u) {
  u->r[K] = 0.5;
  u->r[X0] = 1;
  u->r[FAIL_BELOW] = -1;
}
static void model_initialise(Unit *u) { u->r[X] = u->r[X0]; }
static void model_derivatives(Unit *u) { u->r[DX] = -u->r[K] * u->r[X]; }
static void model_indicators(Unit *u, double *z) { (void)u; (void)z; }
static int model_event(Unit *u) { (void)u; return 0; }
static void model_time_event(Unit *u, int *defined, double *next) { (void)u; *defined = 0; *next = 0; }
static int model_step(Unit *u, double t, double h) {
  if (u->r[X] < u->r[FAIL_BELOW]) {
    unit_log(u, fmi2Discard, "x = %g is below the limit %g at t = %g", u->r[X], u->r[FAIL_BELOW], t);
    return 1;
  }
  u->r[X] *= exp(-u->r[K] * h);
  return 0;
}
static void model_outputs(Unit *u) { model_derivatives(u); }
