// The emitter: turns a checked model into the C code of a model library
// (description tables, accessors, state vectors, MS_do_step, the save and
// size functions). The same model gives the same code byte for byte.
// Names from the text become C identifiers of the emitter's own making and
// strings become escaped literals, so no text can change what the code does.
#pragma once

#include "model.h"

#include <string>
#include <vector>

namespace teskc {

std::string emit_c(const Model &model);

// The code in units compiled apart and linked together: a model of more
// than `block` equations (block > 0) gets MS_do_step's equations in
// functions of `block` equations each, in the order they run, a few to a
// unit after the first; a smaller one gets the one unit emit_c gives.
std::vector<std::string> emit_units(const Model &model, int block);

// `s` as a C string literal: quotes, backslashes, '?', and every byte
// outside printable ASCII escaped.
std::string c_string(const std::string &s);

} // namespace teskc
