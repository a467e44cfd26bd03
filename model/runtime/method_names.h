// The names of the integration methods, as the model language, the viewer
// and teskrun write them, with the MS_METHOD_* code each stands for. Some
// codes have two names: the method's own and the one it is known by.
#ifndef TESK_METHOD_NAMES_H
#define TESK_METHOD_NAMES_H

#include "tesk_model.h"

struct TeskMethodName {
  const char *name;
  int code;
};

inline constexpr TeskMethodName kTeskMethodNames[] = {
    {"euler", MS_METHOD_EULER},   {"midpoint", MS_METHOD_RK2},      {"rk2", MS_METHOD_RK2},
    {"rk4", MS_METHOD_RK4},       {"variable", MS_METHOD_VARIABLE}, {"rk5", MS_METHOD_VARIABLE},
};

// How messages list them: each code once, by its first name.
inline constexpr const char kTeskMethodList[] = "euler, midpoint, rk4 or variable";

#endif
