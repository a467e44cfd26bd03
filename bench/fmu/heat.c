/* Benchmark FMU "heat" (FMI 2.0, co-simulation and model exchange): heat
 * conduction along a rod of 100 cells, T[i]' = k (T[i-1] - 2 T[i] + T[i+1]),
 * the ends held at 1 and 0. A co-simulation step takes `substeps` Euler
 * steps of its own. The lists of states and derivatives are written out
 * for the unit's tables. */
#define NR 201
#define NI 1
#define NB 0
#define NX 100
#define STATES {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99}
#define DERIVS {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199}
#define NZ 0
#include "fmi2_unit.h"

enum { CELLS = 100, K = 2 * CELLS };

static void model_start(Unit *u) {
  u->r[K] = 0.2;
  u->i[0] = 4;
}
static void model_initialise(Unit *u) {
  for (int c = 0; c < CELLS; ++c) u->r[c] = 0;
}
static void rates(const double *T, double k, double *dT) {
  for (int c = 0; c < CELLS; ++c) {
    double left = c == 0 ? 1.0 : T[c - 1], right = c == CELLS - 1 ? 0.0 : T[c + 1];
    dT[c] = k * (left - 2 * T[c] + right);
  }
}
static void model_derivatives(Unit *u) { rates(u->r, u->r[K], u->r + CELLS); }
static void model_indicators(Unit *u, double *z) { (void)u; (void)z; }
static int model_event(Unit *u) { (void)u; return 0; }
static void model_time_event(Unit *u, int *defined, double *next) { (void)u; *defined = 0; *next = 0; }
static int model_step(Unit *u, double t, double h) {
  (void)t;
  int n = u->i[0] > 0 ? u->i[0] : 1;
  double dt = h / n, dT[CELLS];
  for (int s = 0; s < n; ++s) {
    rates(u->r, u->r[K], dT);
    for (int c = 0; c < CELLS; ++c) u->r[c] += dt * dT[c];
  }
  return 0;
}
static void model_outputs(Unit *u) { (void)u; }
