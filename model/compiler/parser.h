// The parser of model texts: hand-written recursive descent with one token
// of lookahead. A statement with an error is reported and skipped up to its
// ';', so one run reports the errors of every statement.
#pragma once

#include "ast.h"

#include <string_view>

namespace teskc {

// Parses the text of `src`; errors go to `src`.
Program parse(Source &src);

// True for the words that begin a declaration (they cannot name a variable).
bool is_declaration_word(std::string_view word);

} // namespace teskc
