/*
 * fmi3_unit.h - the FMI 3.0 functions of a test FMU around its model, as
 * fmi2_unit.h does for FMI 2.0 (the same model functions; value
 * references 0.. of Float64 variables and 100.. of Int32 variables). An
 * FMU with an array of Float64 values defines ARRAY_VR and ARRAY_LEN: that
 * value reference stands for the ARRAY_LEN reals from r[ARRAY_VR] on.
 */
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fmi_api.h"

/* Puts the C interface of FMI 3.0 around a model, for model exchange and co-simulation alike. The
   including file first defines sizes and index lists such as NR, NX and STATES, then defines the
   model_ functions declared here. The instance handle is a Unit made by unit_new, and the calls
   that carry data work on its values and time. In model exchange the importer sets time and states
   and reads derivatives back; in co-simulation fmi3DoStep passes the interval to model_step and
   then moves the time. */
typedef struct Unit {
  /* NR or NI may be 0, and standard C has no arrays of length zero, hence at least one element. */
  double r[NR > 0 ? NR : 1];
  int i[NI > 0 ? NI : 1];
  double time;
  fmi3InstanceEnvironment env;
  fmi3LogMessageCallback log;
  int me;
} Unit;

/* Int32 reference 101 is i[1], while a Float64 reference indexes r directly. */
#define INT_BASE 100

/* A message longer than the buffer is cut to 511 characters plus the closing zero. The attribute
   avoids a warning in models that log nothing. */
__attribute__((unused)) static void unit_log(Unit *u, fmi3Status status, const char *fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (u->log) u->log(u->env, status, "logStatusError", text);
}

/* Runs on zeroed memory in unit_new but on a used Unit in fmi3Reset, so a start value of zero that
   must come back on a reset has to be assigned here too. */
static void model_start(Unit *u);
static void model_initialise(Unit *u);
static void model_derivatives(Unit *u);
static void model_indicators(Unit *u, double *z);
static int model_event(Unit *u);
static void model_time_event(Unit *u, int *defined, double *next);
/* Returns 0 when the step is done, 1 to have it discarded; other values mean an error. During the
   call u->time is still the time before the step. */
static int model_step(Unit *u, double t, double h);
/* Runs at every Float64 read, so repeating it must not change the result. */
static void model_outputs(Unit *u);

/* Maps position k of the importer's state vector to an element of r: with STATES {0, 2}, x[1] is
   r[2]. */
static const unsigned int unit_states[NX > 0 ? NX : 1] = STATES;
/* Entry k must be the derivative of the state in entry k of unit_states. */
static const unsigned int unit_derivs[NX > 0 ? NX : 1] = DERIVS;

static Unit *unit_new(fmi3InstanceEnvironment env, fmi3LogMessageCallback log, int me) {
  Unit *u = (Unit *)calloc(1, sizeof(Unit));
  if (!u) return NULL;
  u->env = env;
  u->log = log;
  u->me = me;
  /* Comes last, so the model can already use env, log and me. */
  model_start(u);
  return u;
}

FMI_EXPORT const char *fmi3GetVersion(void) { return "3.0"; }
FMI_EXPORT fmi3Status fmi3SetDebugLogging(fmi3Instance c, fmi3Boolean on, size_t n, const fmi3String cat[]) {
  (void)c; (void)on; (void)n; (void)cat;
  return fmi3OK;
}
FMI_EXPORT fmi3Instance fmi3InstantiateModelExchange(fmi3String name, fmi3String token, fmi3String resources,
                                                     fmi3Boolean visible, fmi3Boolean logging,
                                                     fmi3InstanceEnvironment env, fmi3LogMessageCallback log) {
  (void)name; (void)token; (void)resources; (void)visible; (void)logging;
  return unit_new(env, log, 1);
}
FMI_EXPORT fmi3Instance fmi3InstantiateCoSimulation(fmi3String name, fmi3String token, fmi3String resources,
                                                    fmi3Boolean visible, fmi3Boolean logging, fmi3Boolean event_mode,
                                                    fmi3Boolean early, const fmi3ValueReference req[], size_t nreq,
                                                    fmi3InstanceEnvironment env, fmi3LogMessageCallback log,
                                                    fmi3IntermediateUpdateCallback update) {
  (void)name; (void)token; (void)resources; (void)visible; (void)logging; (void)event_mode; (void)early;
  (void)req; (void)nreq; (void)update;
  return unit_new(env, log, 0);
}
/* A Unit is one block that owns nothing else, and free accepts null. */
FMI_EXPORT void fmi3FreeInstance(fmi3Instance c) { free(c); }
FMI_EXPORT fmi3Status fmi3EnterInitializationMode(fmi3Instance c, fmi3Boolean tol_defined, fmi3Float64 tol,
                                                  fmi3Float64 start, fmi3Boolean stop_defined, fmi3Float64 stop) {
  (void)tol_defined; (void)tol; (void)stop_defined; (void)stop;
  ((Unit *)c)->time = start;
  return fmi3OK;
}
/* Values set during initialization are in place by now. Outputs come last because they may depend
   on what the first two calls compute. */
FMI_EXPORT fmi3Status fmi3ExitInitializationMode(fmi3Instance c) {
  Unit *u = (Unit *)c;
  model_initialise(u);
  model_derivatives(u);
  model_outputs(u);
  return fmi3OK;
}
FMI_EXPORT fmi3Status fmi3EnterEventMode(fmi3Instance c) { (void)c; return fmi3OK; }
FMI_EXPORT fmi3Status fmi3Terminate(fmi3Instance c) { (void)c; return fmi3OK; }
FMI_EXPORT fmi3Status fmi3Reset(fmi3Instance c) { model_start((Unit *)c); return fmi3OK; }

#ifndef ARRAY_VR
/* Without an array this matches no reference, since fmi3GetFloat64 refuses NR and above before it
   compares. */
#define ARRAY_VR NR
#define ARRAY_LEN 1
#endif

/* n counts references and nv counts values, which differ once an array is read: references 0 and 5
   of a model with ARRAY_VR 5 and ARRAY_LEN 2 need n = 2 and nv = 3. */
FMI_EXPORT fmi3Status fmi3GetFloat64(fmi3Instance c, const fmi3ValueReference vr[], size_t n, fmi3Float64 v[],
                                     size_t nv) {
  Unit *u = (Unit *)c;
  size_t at = 0;
  model_outputs(u); /* for the time and states set last */
  for (size_t k = 0; k < n; ++k) {
    if (vr[k] >= NR) return fmi3Error;
    size_t len = vr[k] == ARRAY_VR ? ARRAY_LEN : 1;
    /* Checked before the copy, so nothing is written past nv values. */
    if (at + len > nv) return fmi3Error;
    for (size_t e = 0; e < len; ++e) v[at++] = u->r[vr[k] + e];
  }
  /* Space left over is refused as well: nv has to match exactly. */
  return at == nv ? fmi3OK : fmi3Error;
}
FMI_EXPORT fmi3Status fmi3SetFloat64(fmi3Instance c, const fmi3ValueReference vr[], size_t n, const fmi3Float64 v[],
                                     size_t nv) {
  Unit *u = (Unit *)c;
  if (nv != n) return fmi3Error;
  for (size_t k = 0; k < n; ++k) {
    if (vr[k] >= NR) return fmi3Error;
    u->r[vr[k]] = v[k];
  }
  return fmi3OK;
}
FMI_EXPORT fmi3Status fmi3GetInt32(fmi3Instance c, const fmi3ValueReference vr[], size_t n, fmi3Int32 v[],
                                   size_t nv) {
  Unit *u = (Unit *)c;
  if (nv != n) return fmi3Error;
  for (size_t k = 0; k < n; ++k) {
    /* With NI 1 only reference 100 passes; with NI 0 none does. */
    if (vr[k] < INT_BASE || vr[k] >= INT_BASE + NI) return fmi3Error;
    v[k] = u->i[vr[k] - INT_BASE];
  }
  return fmi3OK;
}
FMI_EXPORT fmi3Status fmi3SetInt32(fmi3Instance c, const fmi3ValueReference vr[], size_t n, const fmi3Int32 v[],
                                   size_t nv) {
  Unit *u = (Unit *)c;
  if (nv != n) return fmi3Error;
  for (size_t k = 0; k < n; ++k) {
    if (vr[k] < INT_BASE || vr[k] >= INT_BASE + NI) return fmi3Error;
    u->i[vr[k] - INT_BASE] = v[k];
  }
  return fmi3OK;
}

/* The event is handled in one pass, so the importer is never asked to repeat the call. */
FMI_EXPORT fmi3Status fmi3UpdateDiscreteStates(fmi3Instance c, fmi3Boolean *need, fmi3Boolean *terminate,
                                               fmi3Boolean *nominals, fmi3Boolean *values, fmi3Boolean *defined,
                                               fmi3Float64 *next) {
  Unit *u = (Unit *)c;
  int d = 0;
  *need = false;
  *terminate = false;
  *nominals = false;
  *values = model_event(u) != 0;
  /* Follows model_event, so the next event time is computed from the state after this event. */
  model_time_event(u, &d, next);
  *defined = d != 0;
  /* The event may have changed states or parameters that these values depend on. */
  model_derivatives(u);
  model_outputs(u);
  return fmi3OK;
}
FMI_EXPORT fmi3Status fmi3EnterContinuousTimeMode(fmi3Instance c) { (void)c; return fmi3OK; }
FMI_EXPORT fmi3Status fmi3CompletedIntegratorStep(fmi3Instance c, fmi3Boolean no_set, fmi3Boolean *enter,
                                                  fmi3Boolean *terminate) {
  (void)c; (void)no_set;
  *enter = false;
  *terminate = false;
  return fmi3OK;
}
FMI_EXPORT fmi3Status fmi3SetTime(fmi3Instance c, fmi3Float64 t) { ((Unit *)c)->time = t; return fmi3OK; }
FMI_EXPORT fmi3Status fmi3SetContinuousStates(fmi3Instance c, const fmi3Float64 x[], size_t nx) {
  Unit *u = (Unit *)c;
  if (nx != NX) return fmi3Error;
  for (size_t k = 0; k < nx; ++k) u->r[unit_states[k]] = x[k];
  model_derivatives(u);
  model_outputs(u);
  return fmi3OK;
}
FMI_EXPORT fmi3Status fmi3GetContinuousStates(fmi3Instance c, fmi3Float64 x[], size_t nx) {
  Unit *u = (Unit *)c;
  if (nx != NX) return fmi3Error;
  for (size_t k = 0; k < nx; ++k) x[k] = u->r[unit_states[k]];
  return fmi3OK;
}
/* Only copies what the last model_derivatives left in r; setting the states refreshes it. */
FMI_EXPORT fmi3Status fmi3GetContinuousStateDerivatives(fmi3Instance c, fmi3Float64 dx[], size_t nx) {
  Unit *u = (Unit *)c;
  if (nx != NX) return fmi3Error;
  for (size_t k = 0; k < nx; ++k) dx[k] = u->r[unit_derivs[k]];
  return fmi3OK;
}
FMI_EXPORT fmi3Status fmi3GetEventIndicators(fmi3Instance c, fmi3Float64 z[], size_t nz) {
  if (nz != NZ) return fmi3Error;
  model_indicators((Unit *)c, z);
  return fmi3OK;
}
FMI_EXPORT fmi3Status fmi3GetNumberOfEventIndicators(fmi3Instance c, size_t *n) { (void)c; *n = NZ; return fmi3OK; }
FMI_EXPORT fmi3Status fmi3GetNumberOfContinuousStates(fmi3Instance c, size_t *n) { (void)c; *n = NX; return fmi3OK; }

FMI_EXPORT fmi3Status fmi3EnterStepMode(fmi3Instance c) { (void)c; return fmi3OK; }
FMI_EXPORT fmi3Status fmi3DoStep(fmi3Instance c, fmi3Float64 t, fmi3Float64 h, fmi3Boolean no_set,
                                 fmi3Boolean *event, fmi3Boolean *terminate, fmi3Boolean *early, fmi3Float64 *last) {
  (void)no_set;
  Unit *u = (Unit *)c;
  *event = false;
  *terminate = false;
  *early = false;
  /* Time moves only after success; a refused step reports t as the last time reached. */
  int refused = model_step(u, t, h);
  if (refused) {
    *last = t;
    return refused == 1 ? fmi3Discard : fmi3Error;
  }
  u->time = t + h;
  *last = u->time;
  model_outputs(u);
  return fmi3OK;
}
