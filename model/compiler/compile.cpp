#include "compile.h"

#include "checker.h"
#include "emitter.h"
#include "parser.h"

namespace teskc {

Compiled compile_text(const std::string &path, const std::string &text, bool emit) {
  Source src(path, text);
  Compiled out;
  Program program = parse(src);
  // A text that does not parse is still checked as far as it went, so one
  // run shows the errors of both kinds.
  Model model = check(src, std::move(program));
  out.errors = src.error_count();
  out.ok = out.errors == 0;
  if (!out.ok) {
    out.diagnostics = src.format();
    return out;
  }
  if (emit)
    out.c_code = emit_c(model);
  return out;
}

} // namespace teskc
