/* A small hand-written model for the runtime tests, in the form generated
   model code takes: tables, counts, accessors, state vectors, the step and
   the save functions. Written in C to keep the interface header honest.

   Variables (index: name, type, dimensions, domain, level, initial data):
     0 main.k      real     scalar  none  0  built-in: 2.5
     1 main.inp    real     scalar  t     0  built-in: (0,1) (5,3) (10,2)
     2 main.grid   real     [3,4]   t     1  grid[i,j] = inp * (i + j)
     3 main.count  integer  scalar  t     0  built-in: (0,1) (10,2)
     4 main.flags  byte     [5]     none  0  built-in: 1 2 3 4 250
     5 main.dd     double   [2]     t     1  dd = {t, 2t}; keeps history
     6 main.on     boolean  scalar  none  0  none
     7 main.y      real     scalar  t     1  y = INTEG(-y, k)
     8 main.colour integer  scalar  none  0  built-in: 2; declared "shade"
     9 main.f      real     scalar  x     1  user function 3x; no data
    10 main.prev   real     scalar  t     1  prev = LAST(y, k) */
#include "tesk_model.h"

#include <string.h>

/* The accessors below check their index against these counts, so a new table row needs its count
   raised too. NTIMEDOMAIN must not exceed NDOMAIN. */
#define NVAR 11
#define NTYPE 9
#define NDOMAIN 3
#define NTIMEDOMAIN 2

static char *colour_names[] = {"red", "green", "blue"};

/* The "shade" row has no element names of its own: its parent, row 6 "colour", holds them, so a
   lookup has to climb from parent to parent. Built-in types name themselves as parent, which is
   where such a climb ends. */
static TESK_TYPE types[NTYPE] = {
    {"real", 0, 0, 0, 0, 0.0, 0.0, 0},    {"integer", 1, 1, 0, 0, 0.0, 0.0, 0},
    {"boolean", 2, 2, 0, 0, 0.0, 0.0, 0}, {"void", 3, 3, 0, 0, 0.0, 0.0, 0},
    {"double", 4, 4, 0, 0, 0.0, 0.0, 0},  {"byte", 5, 5, 0, 0, 0.0, 0.0, 0},
    {"colour", 1, 1, 1, 3, 0.0, 0.0, colour_names},
    {"shade", 6, 1, 1, 3, 0.0, 0.0, 0},
    {"percent", 0, 0, 0, 0, 0.0, 100.0, 0},
};

/* Time domains must come first: the save functions treat indices 0 to NTIMEDOMAIN - 1 as time
   domains, which here leaves "x" at index 2 out. */
static TESK_DOMAIN domains[NDOMAIN] = {
    {"t", 4, 1, 0.0, 10.0, 1.0, 1.0, 0.001, 1},
    {"t2", 4, 1, 0.0, 10.0, 2.0, 0.5, 0.01, 1},
    {"x", 4, 0, 0.0, 4.0, 1.0, 1.0, 0.001, 0},
};

static TESK_MODCLASS modclasses[2] = {{"global"}, {"MAIN"}};
static TESK_MODINST modinsts[2] = {{"global", 0, 0}, {"main", 1, 0}};

/* Current values. */
static float v_k, v_inp, v_grid[12], v_prev;
static int v_count, v_on, v_colour;
static unsigned char v_flags[5];
static double v_dd[2];
/* Value of y at the latest history save of domain 0, kept for prev = LAST(y, k). */
static float last_y;

float MS_state_float[1];
float MS_dstate_float[1];
/* One pair of first and last state index per time domain, both inclusive. Domain 0 owns element 0;
   the pair 0, -1 is an empty range, so domain 1 has no states. */
int MS_staterange_float[2 * NTIMEDOMAIN] = {0, 0, 0, -1};
double MS_state_double[1];
double MS_dstate_double[1];
/* Both ranges are empty, matching the count of 0 from MS_get_nstate_double. The double arrays
   still have one element because standard C has no zero-length arrays. */
int MS_staterange_double[2 * NTIMEDOMAIN] = {0, -1, 0, -1};

/* A user function returns its variable's storage type, float for "real". */
static float user_f(double x) { return (float)(3.0 * x); }

/* Built-in data. */
static double k_times[] = {0.0};
static float k_data[] = {2.5f};
static double inp_times[] = {0.0, 5.0, 10.0};
static float inp_data[] = {1.0f, 3.0f, 2.0f};
static double count_times[] = {0.0, 10.0};
static int count_data[] = {1, 2};
static double flags_times[] = {0.0};
static unsigned char flags_data[] = {1, 2, 3, 4, 250};
static double colour_times[] = {0.0};
static int colour_data[] = {2};

static int grid_size[] = {3, 4}, grid_lower[] = {1, 1}, grid_dtype[] = {1, 1};
static int flags_size[] = {5}, flags_lower[] = {1}, flags_dtype[] = {1};
/* The lower bound is 0 here, not 1 as in the other arrays, so the index range of dd is 0 to 1. */
static int dd_size[] = {2}, dd_lower[] = {0}, dd_dtype[] = {1};

static char *eq_grid[] = {"grid[i,j]\t= inp * (i + j), i=1 to 3, j=1 to 4;"};
static char *eq_dd[] = {"dd[1]\t= t;", "dd[2]\t= 2 * t;"};
static char *eq_y[] = {"y\t= INTEG(-y, k);"};
static char *eq_f[] = {"f(x)\t= 3 * x;"};
static char *eq_prev[] = {"prev\t= LAST(y, k);"};
static int dep_grid[] = {1};
static int dep_y[] = {0};
static int dep_prev[] = {7, 0};

/* A row's position must equal its id, because dependencies and MS_var use the position. The last
   field is the domain, -1 for none. y has no separate value: its row points at MS_state_float, so
   a change of the state is at once the current value. The row of f holds a function pointer
   instead of data. The (void *)1 in dd and y only marks that history is kept; it must be replaced
   by real storage before MS_do_save_hist_data copies into it. */
static TESK_VARIABLE vars[NVAR] = {
    {"main.k", 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, &v_k, 1, 1, k_times, k_data, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1},
    {"main.inp", 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, &v_inp, 1, 3, inp_times, inp_data, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"main.grid", 2, 1, 0, 0, 2, grid_size, grid_lower, grid_dtype, 12, 0, v_grid, 0, 0, 0, 0, 0, 0, 0, 0, 1,
     eq_grid, 1, 1, dep_grid, 0},
    {"main.count", 3, 1, 1, 1, 0, 0, 0, 0, 1, 1, &v_count, 1, 2, count_times, count_data, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0},
    {"main.flags", 4, 1, 5, 5, 1, flags_size, flags_lower, flags_dtype, 5, 0, v_flags, 1, 1, flags_times,
     flags_data, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1},
    {"main.dd", 5, 1, 4, 4, 1, dd_size, dd_lower, dd_dtype, 2, 0, v_dd, 0, 0, 0, 0, 0, 0, 0, (void *)1, 2, eq_dd, 1,
     0, 0, 0},
    {"main.on", 6, 1, 2, 2, 0, 0, 0, 0, 1, 0, &v_on, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1},
    {"main.y", 7, 1, 0, 0, 0, 0, 0, 0, 1, 1, MS_state_float, 0, 0, 0, 0, 0, 0, 0, (void *)1, 1, eq_y, 1, 1, dep_y, 0},
    {"main.colour", 8, 1, 1, 7, 0, 0, 0, 0, 1, 0, &v_colour, 1, 1, colour_times, colour_data, 0, 0, 0, 0, 0, 0, 0, 0,
     0, -1},
    {"main.f", 9, 1, 0, 0, 0, 0, 0, 0, 1, 0, (void *)user_f, 0, 0, 0, 0, 0, 0, 0, 0, 1, eq_f, 1, 0, 0, 2},
    {"main.prev", 10, 1, 0, 0, 0, 0, 0, 0, 1, 0, &v_prev, 0, 0, 0, 0, 0, 0, 0, 0, 1, eq_prev, 2, 2, dep_prev, 0},
};

MS_API int MDL_get_version(void) { return MDL_INTERFACE_VERSION; }
MS_API int MS_get_nvar(void) { return NVAR; }
MS_API int MS_get_ntype(void) { return NTYPE; }
MS_API int MS_get_ndomain(void) { return NDOMAIN; }
MS_API int MS_get_ntimedomain(void) { return NTIMEDOMAIN; }
MS_API int MS_get_nmodclass(void) { return 2; }
MS_API int MS_get_nmodinst(void) { return 2; }
MS_API int MS_get_nstate_float(void) { return 1; }
MS_API int MS_get_nstate_double(void) { return 0; }
/* This and the next four accessors return null for an index outside the table. Otherwise they
   return the table entry itself, so a change through the pointer changes the model. */
MS_API TESK_VARIABLE *MS_var(int i) { return i >= 0 && i < NVAR ? &vars[i] : 0; }
MS_API TESK_TYPE *MS_type(int i) { return i >= 0 && i < NTYPE ? &types[i] : 0; }
MS_API TESK_DOMAIN *MS_domain(int i) { return i >= 0 && i < NDOMAIN ? &domains[i] : 0; }
MS_API TESK_MODCLASS *MS_modclass(int i) { return i >= 0 && i < 2 ? &modclasses[i] : 0; }
MS_API TESK_MODINST *MS_modinst(int i) { return i >= 0 && i < 2 ? &modinsts[i] : 0; }
MS_API const char *MU_get_rte_filename(void) { return 0; }

/* Inputs are set first, then the variables computed from them, then the derivative. Every call
   evaluates all equations at times[0], whichever domains are active. The state is only read after
   the initial call; advancing it is left to the caller. */
MS_API void MS_do_step(int initial, const int *active, const double *times) {
  (void)active;
  double t = times[0];
  if (initial) {
    MS_set_curval_float(&vars[0], 0.0);
    MS_set_curval_int(&vars[8], 0.0);
    MS_set_curval_Byte(&vars[4], 0.0);
    /* k must have its value by now, since it is the initial value of y. last_y gets the same
       value, so prev equals k until the first history save. */
    MS_state_float[0] = v_k;
    last_y = v_k;
  }
  MS_set_curval_float(&vars[1], t);
  MS_set_curval_int(&vars[3], t);
  /* The array is stored row by row with the last index running fastest. For grid[2,3] the offset
     is 1 * 4 + 2 = 6, and with inp = 3 the value is 3 * 5 = 15. */
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 4; j++)
      v_grid[(i - 1) * 4 + (j - 1)] = v_inp * (float)(i + j);
  v_dd[0] = t;
  v_dd[1] = 2.0 * t;
  /* last_y changes only at a history save, so repeated calls within one step all see the same
     previous value. */
  v_prev = last_y;
  MS_dstate_float[0] = -MS_state_float[0];
}

/* Computed variables saved per sample of domain d (-1: no domain). */
static int saves(const TESK_VARIABLE *v, int domain) {
  if (v->level <= 0 || v->domain != domain)
    return 0;
  /* Domain 2 is refused here, which keeps f out of the saved data: its value pointer is a function
     and must not be copied as a number. */
  return domain == -1 || (domain >= 0 && domain < NTIMEDOMAIN);
}

/* For domain 0 one sample takes 48 bytes for grid, 16 for dd and 4 each for y and prev, 72 in all,
   so 10 samples need 720. Without a domain a variable has one value, and nsample is ignored. */
MS_API int MS_get_save_var_size(int domain, int nsample) {
  int bytes = 0;
  for (int i = 0; i < NVAR; i++)
    if (saves(&vars[i], domain))
      bytes += (domain == -1 ? 1 : nsample) * vars[i].size * MS_ELEMENT_SIZE(vars[i].type);
  return bytes;
}

/* Only dd (16 bytes) and y (4 bytes) count in domain 0, so 11 steps need 220 bytes. Domain 1 needs
   none. */
MS_API int MS_get_save_var_hist_size(int domain, int nsteps) {
  int bytes = 0;
  for (int i = 0; i < NVAR; i++)
    if (vars[i].hist && vars[i].domain == domain)
      bytes += nsteps * vars[i].size * MS_ELEMENT_SIZE(vars[i].type);
  return bytes;
}

/* nsteps must hold one count for each time domain. */
MS_API int MS_get_total_save_var_hist_size(const int *nsteps) {
  int bytes = 0;
  for (int d = 0; d < NTIMEDOMAIN; d++)
    bytes += MS_get_save_var_hist_size(d, nsteps[d]);
  return bytes;
}

MS_API void MS_do_save_data(int domain, int slot) {
  /* There is room for a single value without a domain, so later slots are ignored. */
  if (domain == -1 && slot != 0)
    return;
  int ds = MS_get_dataset();
  for (int i = 0; i < NVAR; i++) {
    TESK_VARIABLE *v = &vars[i];
    /* A variable without storage for the current dataset is skipped, and its count stays as it
       was. */
    if (!saves(v, domain) || !v->data || !v->data[ds])
      continue;
    size_t bytes = (size_t)v->size * MS_ELEMENT_SIZE(v->type);
    /* A slot holds the whole variable, elements together: slot 2 of grid starts at byte 2 * 48 =
       96. */
    memcpy((char *)v->data[ds] + (size_t)slot * bytes, v->value, bytes);
    /* This counts calls, not distinct slots, so saving the same slot twice counts twice. */
    v->ntime[ds]++;
  }
}

MS_API void MS_do_save_hist_data(int domain, int slot) {
  /* This must happen even when no history is stored, because prev reads last_y and not the history
     array. */
  if (domain == 0)
    last_y = MS_state_float[0];
  for (int i = 0; i < NVAR; i++) {
    TESK_VARIABLE *v = &vars[i];
    if (!v->hist || v->domain != domain)
      continue;
    size_t bytes = (size_t)v->size * MS_ELEMENT_SIZE(v->type);
    memcpy((char *)v->hist + (size_t)slot * bytes, v->value, bytes);
  }
}

MS_API void MS_write_output(void) {}
