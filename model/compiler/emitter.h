// The emitter: turns a checked model into the C code of a model library
// (description tables, accessors, state vectors, MS_do_step, the save and
// size functions). The same model gives the same code byte for byte.
// Names from the text become C identifiers of the emitter's own making and
// strings become escaped literals, so no text can change what the code does.
#pragma once

#include "model.h"

#include <string>

namespace teskc {

std::string emit_c(const Model &model);

// `s` as a C string literal: quotes, backslashes, '?', and every byte
// outside printable ASCII escaped.
std::string c_string(const std::string &s);

} // namespace teskc
