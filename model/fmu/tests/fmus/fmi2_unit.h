/*
 * fmi2_unit.h - the FMI 2.0 functions of a test FMU around its model.
 *
 * A test FMU's C file defines its sizes and model functions, then includes
 * this file, which defines every exported fmi2 function on top of them:
 *   NR, NI, NB            numbers of real, integer and boolean variables
 *                         (value references 0.. of each type)
 *   NX, STATES, DERIVS    continuous states: value references of the states
 *                         and of their derivatives (real)
 *   NZ                    event indicators
 *   void model_start(Unit *u)                 start values
 *   void model_initialise(Unit *u)            states from the parameters
 *   void model_derivatives(Unit *u)           derivatives from states
 *   void model_indicators(Unit *u, double *z) event indicators
 *   int  model_event(Unit *u)                 event update; returns 1 when
 *                                             the states changed
 *   void model_time_event(Unit *u, int *defined, double *next)
 *   int  model_step(Unit *u, double t, double h)  co-simulation step from t;
 *                                             0 OK, else a refusal (logged)
 *   void model_outputs(Unit *u)               outputs from states
 */
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fmi_api.h"

/* Wraps a model in the FMI 2.0 calls. fmi2Instantiate allocates a Unit, whose pointer is the
   component handle given to the later calls. The arrays r, i and b hold the variables, indexed
   directly by value reference, and the states and derivatives are picked out of r. Setters write
   these arrays, and the model functions recompute derivatives and outputs in place. A run sets
   values, then calls fmi2ExitInitializationMode to derive the states from the parameters, and
   after that either drives the states through the model exchange functions or calls fmi2DoStep. */
typedef struct Unit {
  /* C has no arrays of length zero, so a type without variables still gets one element; the
     accessors check against the real count and never reach it. */
  double r[NR > 0 ? NR : 1];
  int i[NI > 0 ? NI : 1];
  int b[NB > 0 ? NB : 1];
  double time;
  fmi2CallbackFunctions cb;
  char name[64];
  int me;
} Unit;

/* Formats here and passes the result as an argument to "%s", so a percent sign in the finished
   text is not taken as a format again. Text beyond 511 characters is cut. The attribute silences
   the warning in models that log nothing, such as ball2. */
__attribute__((unused)) static void unit_log(Unit *u, fmi2Status status, const char *fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (u->cb.logger) u->cb.logger(u->cb.componentEnvironment, u->name, status, "logStatusError", "%s", text);
}

/* The including C file defines these after the include, so they are declared here for the
   functions below. Being static, they must all be defined in that same file. */
static void model_start(Unit *u);
static void model_initialise(Unit *u);
static void model_derivatives(Unit *u);
static void model_indicators(Unit *u, double *z);
static int model_event(Unit *u);
static void model_time_event(Unit *u, int *defined, double *next);
static int model_step(Unit *u, double t, double h);
static void model_outputs(Unit *u);

/* With NX 0 the array still has one element, so STATES and DERIVS need a value even then. Entry k
   of both lists belongs to the same state. */
static const unsigned int unit_states[NX > 0 ? NX : 1] = STATES;
static const unsigned int unit_derivs[NX > 0 ? NX : 1] = DERIVS;

FMI_EXPORT const char *fmi2GetTypesPlatform(void) { return "default"; }
FMI_EXPORT const char *fmi2GetVersion(void) { return "2.0"; }
FMI_EXPORT fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean on, size_t n, const fmi2String cat[]) {
  (void)c; (void)on; (void)n; (void)cat;
  return fmi2OK;
}

FMI_EXPORT fmi2Component fmi2Instantiate(fmi2String name, fmi2Type type, fmi2String guid, fmi2String resources,
                                         const fmi2CallbackFunctions *cb, fmi2Boolean visible, fmi2Boolean logging) {
  (void)guid; (void)resources; (void)visible; (void)logging;
  /* Zeroed memory means that variables model_start does not set read as 0 until initialisation.
     fmi2FreeInstance releases it. */
  Unit *u = (Unit *)calloc(1, sizeof(Unit));
  if (!u) return NULL;
  /* Copied by value, so the caller's struct need not outlive this call; cb itself must not be
     null. */
  u->cb = *cb;
  snprintf(u->name, sizeof u->name, "%s", name ? name : "");
  u->me = type == fmi2ModelExchange;
  model_start(u);
  return u;
}

FMI_EXPORT void fmi2FreeInstance(fmi2Component c) { free(c); }

FMI_EXPORT fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean tol_defined, fmi2Real tol, fmi2Real start,
                                          fmi2Boolean stop_defined, fmi2Real stop) {
  (void)tol_defined; (void)tol; (void)stop_defined; (void)stop;
  ((Unit *)c)->time = start;
  return fmi2OK;
}

FMI_EXPORT fmi2Status fmi2EnterInitializationMode(fmi2Component c) { (void)c; return fmi2OK; }
/* The order counts: the states come from the parameters set so far, the derivatives from those
   states, and the outputs last. In ball2 an H0 of 1 gives H 1, DH 0 and DV -9.81. */
FMI_EXPORT fmi2Status fmi2ExitInitializationMode(fmi2Component c) {
  Unit *u = (Unit *)c;
  model_initialise(u);
  model_derivatives(u);
  model_outputs(u);
  return fmi2OK;
}
FMI_EXPORT fmi2Status fmi2Terminate(fmi2Component c) { (void)c; return fmi2OK; }
FMI_EXPORT fmi2Status fmi2Reset(fmi2Component c) { model_start((Unit *)c); return fmi2OK; }

/* Generates the getter and setter for one type. A reference at or beyond count ends the call with
   fmi2Error, but the entries before it are already copied: with NR 7, references 0, 6, 7 handle
   the first two and fail on the third. A setter that fails this way also skips model_outputs. */
#define UNIT_ACCESS(Name, T, field, count)                                                                  \
  FMI_EXPORT fmi2Status fmi2Get##Name(fmi2Component c, const fmi2ValueReference vr[], size_t n, T value[]) { \
    Unit *u = (Unit *)c;                                                                                    \
    model_outputs(u); /* for the time and states set last */                                                \
    for (size_t k = 0; k < n; ++k) {                                                                        \
      if ((long)vr[k] >= (long)(count)) return fmi2Error;                                                               \
      value[k] = u->field[vr[k]];                                                                           \
    }                                                                                                       \
    return fmi2OK;                                                                                          \
  }                                                                                                         \
  FMI_EXPORT fmi2Status fmi2Set##Name(fmi2Component c, const fmi2ValueReference vr[], size_t n,             \
                                      const T value[]) {                                                    \
    Unit *u = (Unit *)c;                                                                                    \
    for (size_t k = 0; k < n; ++k) {                                                                        \
      if ((long)vr[k] >= (long)(count)) return fmi2Error;                                                               \
      u->field[vr[k]] = value[k];                                                                           \
    }                                                                                                       \
    model_outputs(u);                                                                                       \
    return fmi2OK;                                                                                          \
  }
UNIT_ACCESS(Real, fmi2Real, r, NR)
UNIT_ACCESS(Integer, fmi2Integer, i, NI)
UNIT_ACCESS(Boolean, fmi2Boolean, b, NB)
#undef UNIT_ACCESS

FMI_EXPORT fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2String v[]) {
  (void)c; (void)vr; (void)n; (void)v;
  /* The unit holds no string variables, so there is nothing to read. */
  return fmi2Error;
}
FMI_EXPORT fmi2Status fmi2SetString(fmi2Component c, const fmi2ValueReference vr[], size_t n, const fmi2String v[]) {
  (void)c; (void)vr; (void)n; (void)v;
  return fmi2Error;
}

/* Model exchange */
FMI_EXPORT fmi2Status fmi2EnterEventMode(fmi2Component c) { (void)c; return fmi2OK; }
FMI_EXPORT fmi2Status fmi2NewDiscreteStates(fmi2Component c, fmi2EventInfo *info) {
  Unit *u = (Unit *)c;
  /* Clearing the struct also leaves newDiscreteStatesNeeded and terminateSimulation false, so a
     single call completes the event. */
  memset(info, 0, sizeof *info);
  info->valuesOfContinuousStatesChanged = model_event(u);
  model_time_event(u, &info->nextEventTimeDefined, &info->nextEventTime);
  /* model_event may have changed the states, as a bounce does, so derivatives and outputs are
     computed again after it. */
  model_derivatives(u);
  model_outputs(u);
  return fmi2OK;
}
FMI_EXPORT fmi2Status fmi2EnterContinuousTimeMode(fmi2Component c) { (void)c; return fmi2OK; }
/* Never asks for event mode from here; state events show through the event indicators instead. */
FMI_EXPORT fmi2Status fmi2CompletedIntegratorStep(fmi2Component c, fmi2Boolean no_set, fmi2Boolean *enter,
                                                  fmi2Boolean *terminate) {
  (void)c; (void)no_set;
  *enter = fmi2False;
  *terminate = fmi2False;
  return fmi2OK;
}
/* Only stores the time; outputs that depend on it are refreshed by the next getter. */
FMI_EXPORT fmi2Status fmi2SetTime(fmi2Component c, fmi2Real t) { ((Unit *)c)->time = t; return fmi2OK; }
FMI_EXPORT fmi2Status fmi2SetContinuousStates(fmi2Component c, const fmi2Real x[], size_t nx) {
  Unit *u = (Unit *)c;
  if (nx != NX) return fmi2Error;
  /* x is packed while r is not: in ball2 x[0] goes to r[0] and x[1] to r[2]. */
  for (size_t k = 0; k < nx; ++k) u->r[unit_states[k]] = x[k];
  /* fmi2GetDerivatives only copies, so the derivatives must be brought up to date here. */
  model_derivatives(u);
  model_outputs(u);
  return fmi2OK;
}
FMI_EXPORT fmi2Status fmi2GetContinuousStates(fmi2Component c, fmi2Real x[], size_t nx) {
  Unit *u = (Unit *)c;
  if (nx != NX) return fmi2Error;
  for (size_t k = 0; k < nx; ++k) x[k] = u->r[unit_states[k]];
  return fmi2OK;
}
/* Returns the derivatives as last computed, without evaluating the model. */
FMI_EXPORT fmi2Status fmi2GetDerivatives(fmi2Component c, fmi2Real dx[], size_t nx) {
  Unit *u = (Unit *)c;
  if (nx != NX) return fmi2Error;
  for (size_t k = 0; k < nx; ++k) dx[k] = u->r[unit_derivs[k]];
  return fmi2OK;
}
FMI_EXPORT fmi2Status fmi2GetEventIndicators(fmi2Component c, fmi2Real z[], size_t nz) {
  /* The count must match NZ exactly, as model_indicators fills z without being told its length. */
  if (nz != NZ) return fmi2Error;
  model_indicators((Unit *)c, z);
  return fmi2OK;
}
FMI_EXPORT fmi2Status fmi2GetNominalsOfContinuousStates(fmi2Component c, fmi2Real x[], size_t nx) {
  (void)c;
  for (size_t k = 0; k < nx; ++k) x[k] = 1;
  return fmi2OK;
}

/* Co-simulation */
FMI_EXPORT fmi2Status fmi2DoStep(fmi2Component c, fmi2Real t, fmi2Real h, fmi2Boolean no_set) {
  (void)no_set;
  Unit *u = (Unit *)c;
  int refused = model_step(u, t, h);
  /* A result of 1 becomes fmi2Discard, as when decay falls below its limit, and any other nonzero
     one fmi2Error, as in ball2, which has no co-simulation step. The time moves on only after a
     successful step. */
  if (refused) return refused == 1 ? fmi2Discard : fmi2Error;
  u->time = t + h;
  model_outputs(u);
  return fmi2OK;
}
/* fmi2DoStep finishes before it returns, so there is never a pending step to cancel. */
FMI_EXPORT fmi2Status fmi2CancelStep(fmi2Component c) { (void)c; return fmi2Error; }
