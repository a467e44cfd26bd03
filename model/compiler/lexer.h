// The lexer of model texts: identifiers (ASCII letters, digits and '_'),
// numbers, double-quoted strings with C-like escapes, operators, and
// comments from "//" or "#" to the end of the line.
#pragma once

#include "diagnostics.h"

#include <string>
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

struct Token {
  Tok kind = Tok::End;
  Loc loc;
  int end = 0;      // byte offset just past the token
  std::string text; // identifier, number as written, or the string's bytes
  double number = 0.0;
};

// Splits the whole text into tokens (the last is Tok::End). Bad characters,
// broken numbers and unterminated strings are reported to `src` and skipped.
std::vector<Token> tokenize(Source &src);

// How a token kind reads in a message ("';'", "a name").
const char *token_name(Tok kind);

} // namespace teskc
