// The lexer of model texts: identifiers (ASCII letters, digits and '_'),
// numbers, double-quoted strings with C-like escapes, operators, and
// comments from "//" or "#" to the end of the line.
#pragma once

#include "diagnostics.h"

#include <string>
#include <string_view>
#include <vector>

namespace teskc {

enum class Tok : unsigned char {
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
  Power, // '**' or '^'
  EqEq,  // '==', equality as '=' is
  Less,
  LessEq,
  Greater,
  GreaterEq,
  NotEq, // '<>'
};

// A token is its kind and place only, so a large text's tokens take little
// room: a name's or a number's text is the source from loc.offset to end, a
// string's decoded bytes are in the side list that tokenize() fills.
struct Token {
  Loc loc;
  int end = 0;     // byte offset just past the token
  int string = -1; // String: index of its bytes in the side list; Ident: its
                   // text there when it stands for another word ('&&': AND)
  Tok kind = Tok::End;
};

// Splits the whole text into tokens (the last is Tok::End). Bad characters,
// broken numbers and unterminated strings are reported to `src` and skipped;
// a name with a non-ASCII letter is reported once and kept as a name; the
// operators of other languages ('&&', '||', '!=', '!') are reported with
// the repair and read as the ones meant (AND, OR, '<>', NOT).
// The decoded bytes of the strings go to `strings`; the offsets of the
// places where a reported mistake left no token go to `dropped`.
std::vector<Token> tokenize(Source &src, std::vector<std::string> &strings, std::vector<int> *dropped = nullptr);

// The name a quoted name ("Birth rate") stands for: the text with each run
// of characters other than ASCII letters, digits and '_' made one '_'
// ("Birth_rate").
std::string quoted_identifier(std::string_view text);

// How a token kind reads in a message ("';'", "a name").
const char *token_name(Tok kind);

} // namespace teskc
