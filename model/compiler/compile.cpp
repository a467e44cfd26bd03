#include "compile.h"

#include "checker.h"
#include "emitter.h"
#include "parser.h"
#include "warnings.h"

#include <iterator>

namespace teskc {

Compiled compile_text(const std::string &path, const std::string &text, const CompileOptions &options) {
  auto src = std::make_shared<Source>(path, text);
  Compiled out;
  Program program = parse(*src);
  // A text that does not parse is still checked as far as it went, so one
  // run shows the errors of both kinds.
  Model model = check(*src, std::move(program));
  if (src->error_count() == 0) {
    WarningOptions warning_options;
    warning_options.unit_check = options.unit_check;
    warn_model(model, *src, warning_options);
  }
  out.errors = src->error_count();
  out.warnings = src->warning_count();
  out.ok = out.errors == 0;
  out.diagnostics = src->format();
  out.source = src;
  if (out.ok && options.emit) {
    if (options.block > 0) {
      std::vector<std::string> units = emit_units(model, options.block);
      out.c_code = std::move(units[0]);
      out.c_units.assign(std::make_move_iterator(units.begin() + 1), std::make_move_iterator(units.end()));
    } else {
      out.c_code = emit_c(model);
    }
  }
  return out;
}

} // namespace teskc
