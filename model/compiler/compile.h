// The front end in one call: a model text in, generated C or the
// diagnostics out. Used by teskc, its tests, the benchmark and the fuzzer.
#pragma once

#include <string>

namespace teskc {

struct Compiled {
  bool ok = false;
  int errors = 0;
  std::string diagnostics; // formatted messages, empty when ok
  std::string c_code;      // the model code, when ok and asked for
};

// Parses and checks `text` (named `path` in messages); emits C when
// `emit` is set and the text has no error.
Compiled compile_text(const std::string &path, const std::string &text, bool emit = true);

} // namespace teskc
