// The lexer of model texts: identifiers (ASCII letters, digits and '_'),
// numbers, double-quoted strings with C-like escapes, operators, and
// comments from "//" or "#" to the end of the line.
#pragma once

#include "diagnostics.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace teskc {

enum class Tok {
  End,
  Ident,
  Number,
  String,
  LParen,
  RParen,
  LBracket,
  RBracket,
  LBrace,
  RBrace,
  Comma,
  Semicolon,
  Colon,
  Question,
  Dot,
  Assign, // '=': an equation's assignment, or equality inside an expression
  Plus,
  Minus,
  Star,
  Slash,
  Power, // '**'
  Less,
  LessEq,
  Greater,
  GreaterEq,
  NotEq, // '<>'
};

// A token views its text: identifiers and numbers in the source itself, a
// string's decoded bytes in the side list that tokenize() fills, so a
// token is small and a large text's tokens are not a string each.
struct Token {
  Tok kind = Tok::End;
  Loc loc;
  int end = 0;           // byte offset just past the token
  std::string_view text; // identifier, number as written, or the string's bytes
  double number = 0.0;
};

// Splits the whole text into tokens (the last is Tok::End). Bad characters,
// broken numbers and unterminated strings are reported to `src` and skipped.
// The tokens view `src`'s text and the decoded strings put in `strings`,
// which must outlive them.
std::vector<Token> tokenize(Source &src, std::deque<std::string> &strings);

// How a token kind reads in a message ("';'", "a name").
const char *token_name(Tok kind);

} // namespace teskc
