// The front end in one call: a model text in, generated C or the
// diagnostics out. Used by teskc, its tests, the benchmark and the fuzzer.
#pragma once

#include "diagnostics.h"

#include <memory>
#include <string>
#include <vector>

namespace teskc {

struct CompileOptions {
  bool emit = true;       // generate the C code when the text has no error
  bool unit_check = true; // warn where the units of an equation disagree
  // A model of more equations than this (when above 0) gets its code in
  // several units (see emit_units); 0 keeps it in one.
  int block = 0;
};

struct Compiled {
  bool ok = false;
  int errors = 0;
  int warnings = 0;
  std::string diagnostics; // formatted messages (errors and warnings), empty when there are none
  std::string c_code;      // the model code, when ok and asked for
  std::vector<std::string> c_units; // the further units of a large model's code
  // The text with its messages, for printing them in colour or as JSON.
  std::shared_ptr<const Source> source;
};

// Parses and checks `text` (named `path` in messages); emits C when asked
// and the text has no error.
Compiled compile_text(const std::string &path, const std::string &text, const CompileOptions &options);
inline Compiled compile_text(const std::string &path, const std::string &text, bool emit = true) {
  CompileOptions o;
  o.emit = emit;
  return compile_text(path, text, o);
}

} // namespace teskc
