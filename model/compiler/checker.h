// The checker: resolves every name of a parsed model text, checks types,
// dimensions, indices and where LAST and INTEG stand, folds the named
// constants, orders the equations (each after what it depends on, an
// algebraic loop reported with its whole cycle) and computes levels,
// dependency lists and the flags of the variable table.
#pragma once

#include "model.h"

namespace teskc {

// Built-in functions an expression may call (Expr::builtin).
enum Builtin {
  B_ABS, B_LOG10, B_LOG, B_EXP, B_SQRT, B_SIN, B_COS, B_TAN, B_ATAN, B_FLOOR, B_ROUND,
  B_MIN, B_MAX, B_AVG, B_MOD, B_UNIFORM, B_GAUSS, B_LAST, B_INTEG,
  // Arithmetic
  B_QUANTUM, B_ASIN, B_ACOS, B_SINH, B_COSH, B_TANH, B_SAFEDIV,
  // Test inputs: functions of the time
  B_STEP, B_RAMP, B_PULSE,
  // Values of the run, written as names (Ref::RunValue)
  B_DT, B_STARTTIME, B_STOPTIME,
  // With storage of their own per call (Model::sites)
  B_INIT, B_SMTH1, B_SMTH3, B_SMTHN, B_DELAY1, B_DELAY3, B_DELAYN, B_TREND, B_FORECAST, B_DELAY,
  // Aggregates over whole dimensions (x[*]); MIN, MAX and AVG of one array
  // argument are aggregates too
  B_SUM, B_PROD, B_MEAN, B_STDDEV, B_SIZE,
  // A macro's stock at one call (args: rate, initial; a site) and a read of
  // it (Expr::var: the site)
  B_STOCK, B_STOCKREF,
  // An expanded macro call: args[0] its value, args[1...] its stocks
  B_MACRO,
};

// True for the built-ins that keep storage of their own at each call.
inline bool has_site(int builtin) { return (builtin >= B_INIT && builtin <= B_DELAY) || builtin == B_STOCK; }

// Checks `program` (parsed from `src`) into a model; errors and warnings
// go to `src`. The model is complete only when src.error_count() is 0.
Model check(Source &src, Program program);

} // namespace teskc
