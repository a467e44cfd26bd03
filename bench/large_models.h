// Generated models for the size benchmarks: a chain of stocks, each fed
// by an auxiliary that reads the stock before it, as large models are
// built. `n` counts equations by element: without arrays n / 2 stocks and
// n / 2 auxiliaries; with arrays the same chain over variables of 10
// elements (n / 20 stocks and as many auxiliaries, each one equation
// over its elements). The teacup is the smallest such model.
#pragma once

#include <string>

namespace bench_models {

inline std::string chain_model(int n, bool arrays) {
  std::string s = "timedomain t = 0 to 100 step 0.01 sample 1;\ninput real k = 0.1;\ninput real c = 2;\n";
  if (arrays)
    s += "const N = 10;\n";
  int links = arrays ? n / 20 : n / 2;
  for (int i = 0; i < links; ++i) {
    std::string a = "a" + std::to_string(i), x = "x" + std::to_string(i), prev = "x" + std::to_string(i - 1);
    if (arrays) {
      std::string in = i ? prev + "[j]" : std::string("c");
      s += "real " + a + "[N](t);\n" + a + "[j] = k * " + in + " + c / j, j=1 to N;\n";
      s += "double " + x + "[N](t);\n" + x + "[j] = INTEG(" + a + "[j] - k * " + x + "[j], 1), j=1 to N;\n";
    } else {
      std::string in = i ? prev : std::string("c");
      s += "real " + a + "(t);\n" + a + " = k * " + in + " + c;\n";
      s += "double " + x + "(t);\n" + x + " = INTEG(" + a + " - k * " + x + ", 1);\n";
    }
  }
  return s;
}

// Newton's cooling of a cup of tea: one stock, one flow.
inline std::string teacup_model() {
  return "timedomain t = 0 to 100 step 0.001 sample 1;\ninput double room = 20;\ninput double tau = 10;\n"
         "double cooling(t);\ncooling = (tea - room) / tau;\n"
         "double tea(t);\ntea = INTEG(-cooling, 90);\n";
}

} // namespace bench_models
