/* Test FMU "vanderpol" (FMI 3.0, co-simulation and model exchange):
 * x0' = x1, x1' = mu (1 - x0^2) x1 - x0, from (2, 0). A co-simulation step
 * takes `substeps` classical fourth-order Runge-Kutta steps. The array
 * `x` repeats both states; `der_x0_` is a local whose name meets the
 * model's name of der(x0). */
#define NR 8
#define ARRAY_VR 5
#define ARRAY_LEN 2
#define NI 1
#define NX 2
#define STATES {0, 2}
#define DERIVS {1, 3}
#define NZ 0
#include "fmi3_unit.h"

enum { X0, DX0, X1, DX1, MU, XA, XB, CLASH };
enum { SUBSTEPS };

static void model_start(Unit *u) {
  u->r[X0] = 2;
  u->r[X1] = 0;
  u->r[MU] = 1;
  u->i[SUBSTEPS] = 10;
}
static void model_initialise(Unit *u) { (void)u; }
static void rates(const Unit *u, double a, double b, double *da, double *db) {
  *da = b;
  *db = u->r[MU] * (1 - a * a) * b - a;
}
static void model_derivatives(Unit *u) { rates(u, u->r[X0], u->r[X1], &u->r[DX0], &u->r[DX1]); }
static void model_indicators(Unit *u, double *z) { (void)u; (void)z; }
static int model_event(Unit *u) { (void)u; return 0; }
static void model_time_event(Unit *u, int *defined, double *next) { (void)u; *defined = 0; *next = 0; }
static int model_step(Unit *u, double t, double h) {
  (void)t;
  int n = u->i[SUBSTEPS] > 0 ? u->i[SUBSTEPS] : 1;
  double dt = h / n, a = u->r[X0], b = u->r[X1];
  for (int k = 0; k < n; ++k) {
    double a1, b1, a2, b2, a3, b3, a4, b4;
    rates(u, a, b, &a1, &b1);
    rates(u, a + 0.5 * dt * a1, b + 0.5 * dt * b1, &a2, &b2);
    rates(u, a + 0.5 * dt * a2, b + 0.5 * dt * b2, &a3, &b3);
    rates(u, a + dt * a3, b + dt * b3, &a4, &b4);
    a += dt / 6 * (a1 + 2 * a2 + 2 * a3 + a4);
    b += dt / 6 * (b1 + 2 * b2 + 2 * b3 + b4);
  }
  u->r[X0] = a;
  u->r[X1] = b;
  return 0;
}
static void model_outputs(Unit *u) {
  model_derivatives(u);
  u->r[XA] = u->r[X0];
  u->r[XB] = u->r[X1];
  u->r[CLASH] = -1;
}
