/* Test FMU "ball2" (FMI 2.0, model exchange): the bouncing ball of ball.c
 * through the FMI 2.0 interface. */
#define NR 7
#define NI 1
#define NB 0
#define NX 2
/* Indices into r that must match the enum below: H and V are the states, DH and DV their
   derivatives in the same order. */
#define STATES {0, 2}
#define DERIVS {1, 3}
#define NZ 1
#include "fmi2_unit.h"

enum { H, DH, V, DV, G, E, H0 };
enum { BOUNCES };

static void model_start(Unit *u) {
  u->r[G] = 9.81;
  u->r[E] = 0.8;
  u->r[H0] = 1;
}
static void model_initialise(Unit *u) {
  u->r[H] = u->r[H0];
  u->r[V] = 0;
  u->i[BOUNCES] = 0;
}
static void model_derivatives(Unit *u) {
  u->r[DH] = u->r[V];
  u->r[DV] = -u->r[G];
}
static void model_indicators(Unit *u, double *z) { z[0] = u->r[H]; }
static int model_event(Unit *u) {
  /* The test for V < 0 keeps a ball already sent upwards from being turned back: arriving at -4 it
     leaves at 3.2 and no longer matches. */
  if (u->r[H] <= 0 && u->r[V] < 0) {
    u->r[H] = 0;
    u->r[V] = -u->r[E] * u->r[V];
    u->i[BOUNCES]++;
    return 1;
  }
  return 0;
}
static void model_time_event(Unit *u, int *defined, double *next) { (void)u; *defined = 0; *next = 0; }
static int model_step(Unit *u, double t, double h) { (void)u; (void)t; (void)h; return 2; }
static void model_outputs(Unit *u) { (void)u; }
