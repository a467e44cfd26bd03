// The names of the integration methods (header only), one table for the
// model language (timedomain ... method NAME), teskrun --method and
// anything else that reads a method by name.
#pragma once

#include <strings.h>

namespace tesk_methods {

struct MethodName {
  const char *name;
  int code; // the engine's method code
};

// Each method by its name and its other name; the first of a code is the
// one written out.
inline constexpr MethodName names[] = {{"euler", 0}, {"midpoint", 1}, {"rk2", 1},
                                       {"rk4", 2},   {"variable", 3}, {"rk5", 3}};

// What a message lists as the known names.
inline constexpr const char *list = "euler, midpoint (or rk2), rk4, or variable (or rk5)";

// The method code of `name` (letter case ignored), or -1.
inline int code_of(const char *name) {
  for (const MethodName &m : names)
    if (strcasecmp(name, m.name) == 0)
      return m.code;
  return -1;
}

// The name written out for a method code, or null.
inline const char *name_of(int code) {
  for (const MethodName &m : names)
    if (m.code == code)
      return m.name;
  return nullptr;
}

} // namespace tesk_methods
