#include "lexer.h"

#include <cstdio>

namespace teskc {

const char *token_name(Tok kind) {
  switch (kind) {
  case Tok::End: return "the end of the file";
  case Tok::Ident: return "a name";
  case Tok::Number: return "a number";
  case Tok::String: return "a string";
  case Tok::LParen: return "'('";
  case Tok::RParen: return "')'";
  case Tok::LBracket: return "'['";
  case Tok::RBracket: return "']'";
  case Tok::LBrace: return "'{'";
  case Tok::RBrace: return "'}'";
  case Tok::Comma: return "','";
  case Tok::Semicolon: return "';'";
  case Tok::Colon: return "':'";
  case Tok::Question: return "'?'";
  case Tok::Dot: return "'.'";
  case Tok::Assign: return "'='";
  case Tok::Plus: return "'+'";
  case Tok::Minus: return "'-'";
  case Tok::Star: return "'*'";
  case Tok::Slash: return "'/'";
  case Tok::Power: return "'**'";
  case Tok::EqEq: return "'=='";
  case Tok::Less: return "'<'";
  case Tok::LessEq: return "'<='";
  case Tok::Greater: return "'>'";
  case Tok::GreaterEq: return "'>='";
  case Tok::NotEq: return "'<>'";
  }
  return "?";
}

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
public:
  Lexer(Source &src, std::vector<std::string> &strings) : src_(src), s_(src.text()), strings_(strings) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    // Room for the tokens of a dense text (a token in two bytes or more),
    // so a large model is not copied from buffer to buffer as it grows;
    // pages of the room left unused are never touched.
    out.reserve(s_.size() / 2 + 16);
    for (;;) {
      skip_space();
      Token t;
      t.loc = here();
      if (pos_ >= s_.size()) {
        t.end = static_cast<int>(pos_);
        out.push_back(t);
        return out;
      }
      if (lex_one(t)) {
        t.end = static_cast<int>(pos_);
        out.push_back(std::move(t));
      }
    }
  }

private:
  Loc here() const { return Loc{line_, static_cast<int>(pos_ - line_start_) + 1, static_cast<int>(pos_)}; }

  void advance() {
    if (s_[pos_] == '\n') {
      ++line_;
      line_start_ = pos_ + 1;
    }
    ++pos_;
  }

  void skip_space() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        advance();
      } else if (c == '#' || (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/')) {
        while (pos_ < s_.size() && s_[pos_] != '\n')
          ++pos_;
      } else {
        return;
      }
    }
  }

  bool lex_one(Token &t) {
    char c = s_[pos_];
    if (is_alpha(c)) {
      while (pos_ < s_.size() && (is_alpha(s_[pos_]) || is_digit(s_[pos_])))
        ++pos_;
      t.kind = Tok::Ident;
      return true;
    }
    if (is_digit(c) || (c == '.' && pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1])))
      return lex_number(t);
    if (c == '"')
      return lex_string(t);
    auto two = [&](char next) { return pos_ + 1 < s_.size() && s_[pos_ + 1] == next; };
    Tok k;
    size_t len = 1;
    switch (c) {
    case '(': k = Tok::LParen; break;
    case ')': k = Tok::RParen; break;
    case '[': k = Tok::LBracket; break;
    case ']': k = Tok::RBracket; break;
    case '{': k = Tok::LBrace; break;
    case '}': k = Tok::RBrace; break;
    case ',': k = Tok::Comma; break;
    case ';': k = Tok::Semicolon; break;
    case ':': k = Tok::Colon; break;
    case '?': k = Tok::Question; break;
    case '.': k = Tok::Dot; break;
    case '=':
      // '==' is read as the equality '=' (the parser notes it).
      k = two('=') ? Tok::EqEq : Tok::Assign;
      len = two('=') ? 2 : 1;
      break;
    case '^': k = Tok::Power; break; // a second spelling of '**'
    case '+': k = Tok::Plus; break;
    case '-': k = Tok::Minus; break;
    case '/': k = Tok::Slash; break;
    case '*':
      k = two('*') ? Tok::Power : Tok::Star;
      len = two('*') ? 2 : 1;
      break;
    case '<':
      if (two('=')) {
        k = Tok::LessEq;
        len = 2;
      } else if (two('>')) {
        k = Tok::NotEq;
        len = 2;
      } else {
        k = Tok::Less;
      }
      break;
    case '>':
      k = two('=') ? Tok::GreaterEq : Tok::Greater;
      len = two('=') ? 2 : 1;
      break;
    default: {
      unsigned char u = static_cast<unsigned char>(c);
      char buf[64];
      if (u >= 0x21 && u < 0x7f)
        snprintf(buf, sizeof buf, "unexpected character '%c'", c);
      else
        snprintf(buf, sizeof buf, "unexpected byte 0x%02x", u);
      src_.error(here(), buf);
      ++pos_;
      return false;
    }
    }
    t.kind = k;
    pos_ += len;
    return true;
  }

  bool lex_number(Token &t) {
    size_t start = pos_;
    while (pos_ < s_.size() && is_digit(s_[pos_]))
      ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      while (pos_ < s_.size() && is_digit(s_[pos_]))
        ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      size_t p = pos_ + 1;
      if (p < s_.size() && (s_[p] == '+' || s_[p] == '-'))
        ++p;
      if (p < s_.size() && is_digit(s_[p])) {
        pos_ = p;
        while (pos_ < s_.size() && is_digit(s_[pos_]))
          ++pos_;
      } else {
        Loc at = t.loc;
        at.column += static_cast<int>(pos_ - start);
        at.offset += static_cast<int>(pos_ - start);
        src_.error(at, "exponent of a number needs digits");
        pos_ = p;
        return false;
      }
    }
    if (pos_ < s_.size() && (is_alpha(s_[pos_]))) {
      src_.error(t.loc, "a number cannot run into a name ('" + s_.substr(start, pos_ + 1 - start) + "')");
      while (pos_ < s_.size() && (is_alpha(s_[pos_]) || is_digit(s_[pos_])))
        ++pos_;
      return false;
    }
    t.kind = Tok::Number;
    return true;
  }

  bool lex_string(Token &t) {
    ++pos_;
    std::string value;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char c = s_[pos_];
      if (c == '\n') {
        src_.error(t.loc, "string runs past the end of the line (a '\"' is missing)");
        return false;
      }
      if (c == '\\' && pos_ + 1 < s_.size()) {
        char e = s_[pos_ + 1];
        pos_ += 2;
        switch (e) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case '\\': value += '\\'; break;
        case '"': value += '"'; break;
        default: {
          Loc at = here();
          at.column -= 2;
          at.offset -= 2;
          src_.error(at, std::string("unknown escape '\\") + (e >= 0x21 && e < 0x7f ? e : '?') +
                             "' in a string (use \\n, \\t, \\\\ or \\\")");
        }
        }
        continue;
      }
      value += c;
      ++pos_;
    }
    if (pos_ >= s_.size()) {
      src_.error(t.loc, "string runs past the end of the file (a '\"' is missing)");
      return false;
    }
    ++pos_;
    t.kind = Tok::String;
    t.string = static_cast<int>(strings_.size());
    strings_.push_back(std::move(value));
    return true;
  }

  Source &src_;
  const std::string &s_;
  std::vector<std::string> &strings_;
  size_t pos_ = 0;
  size_t line_start_ = 0;
  int line_ = 1;
};

} // namespace

std::vector<Token> tokenize(Source &src, std::vector<std::string> &strings) { return Lexer(src, strings).run(); }

} // namespace teskc
