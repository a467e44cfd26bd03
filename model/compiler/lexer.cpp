#include "lexer.h"

#include <cstdio>
#include <set>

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

std::string quoted_identifier(std::string_view text) {
  std::string out;
  bool in_run = false; // the character before was one of the others
  for (char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (keep)
      out += c;
    else if (!in_run)
      out += '_';
    in_run = !keep;
  }
  return out;
}

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_high(char c) { return static_cast<unsigned char>(c) >= 0x80; }

class Lexer {
public:
  Lexer(Source &src, std::vector<std::string> &strings, std::vector<int> *dropped)
      : src_(src), s_(src.text()), strings_(strings), dropped_(dropped) {}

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
      } else if (dropped_) {
        dropped_->push_back(t.loc.offset);
      }
    }
  }

private:
  // The place of pos_, its column counted in characters: the count goes
  // on from the last place asked for on the same line, so a long line is
  // not counted again for each of its tokens.
  Loc here() const {
    if (col_pos_ < line_start_ || col_pos_ > pos_) {
      col_pos_ = line_start_;
      col_chars_ = 0;
    }
    col_chars_ += count_chars(s_, col_pos_, pos_);
    col_pos_ = pos_;
    return Loc{line_, col_chars_ + 1, static_cast<int>(pos_)};
  }

  // The length in bytes of the UTF-8 character that begins at `p` (1 for
  // a stray byte).
  size_t char_length(size_t p) const {
    unsigned char u = static_cast<unsigned char>(s_[p]);
    size_t n = u >= 0xf0 ? 4 : u >= 0xe0 ? 3 : u >= 0xc0 ? 2 : 1;
    for (size_t k = 1; k < n; ++k)
      if (p + k >= s_.size() || (static_cast<unsigned char>(s_[p + k]) & 0xc0) != 0x80)
        return 1;
    return n;
  }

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
    if (is_alpha(c) || high_letter(pos_) > 0) {
      // A run of letters, digits, '_' and non-ASCII characters is one
      // word: a name with a letter such as 'ö' is one mistake, reported
      // once for each such name, and still a name to the parser.
      size_t start = pos_;
      bool ascii = true;
      while (pos_ < s_.size()) {
        if (is_alpha(s_[pos_]) || is_digit(s_[pos_])) {
          ++pos_;
        } else if (size_t n = high_letter(pos_)) {
          pos_ += n;
          ascii = false;
        } else {
          break;
        }
      }
      if (!ascii) {
        std::string word = s_.substr(start, pos_ - start);
        if (bad_names_.insert(word).second)
          src_.error(t.loc, "'" + word + "' is not a name: names are made of ASCII letters, digits and '_' "
                            "(quoted, \"" + word + "\" is the name " + quoted_identifier(word) + ")");
      }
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
    case '&':
    case '|':
      if (two(c))
        return substitute(t, 2, c == '&' ? "AND" : "OR", Tok::Ident);
      return bad_character(t);
    case '!':
      if (two('='))
        return substitute(t, 2, "<>", Tok::NotEq);
      return substitute(t, 1, "NOT", Tok::Ident);
    default:
      return bad_character(t);
    }
    t.kind = k;
    pos_ += len;
    return true;
  }

  // An operator of other languages: one error that names the operator of
  // this language, with the repair, and the token it stands for, so the
  // statement parses on as meant.
  bool substitute(Token &t, size_t len, const char *ours, Tok kind) {
    std::string theirs = s_.substr(pos_, len);
    FixIt fix{t.loc, static_cast<int>(len), ours};
    src_.error(t.loc, "'" + theirs + "' is not an operator here; write '" + ours + "'", fix, static_cast<int>(len));
    pos_ += len;
    t.kind = kind;
    if (kind == Tok::Ident) {
      t.string = static_cast<int>(strings_.size());
      strings_.push_back(ours);
    }
    return true;
  }

  // The length of the non-ASCII letter at `p` (Latin, Greek, Cyrillic,
  // kana, Chinese characters, Hangul), or 0 for anything else: a letter
  // joins a name (to be reported), a sign such as '\xc3\x97' does not.
  size_t high_letter(size_t p) const {
    if (p >= s_.size() || !is_high(s_[p]))
      return 0;
    size_t n = char_length(p);
    if (n == 1)
      return 0;
    unsigned code = static_cast<unsigned char>(s_[p]) & (n == 2 ? 0x1f : n == 3 ? 0x0f : 0x07);
    for (size_t k = 1; k < n; ++k)
      code = (code << 6) | (static_cast<unsigned char>(s_[p + k]) & 0x3f);
    bool letter = (code >= 0xc0 && code <= 0x24f && code != 0xd7 && code != 0xf7) ||
                  (code >= 0x370 && code <= 0x52f) || (code >= 0x3040 && code <= 0x30ff) ||
                  (code >= 0x4e00 && code <= 0x9fff) || (code >= 0xac00 && code <= 0xd7af);
    return letter ? n : 0;
  }

  // A character that begins no token: one error for it (a UTF-8 character
  // whole). A sign that looks like an operator ('\xc3\x97', '\xe2\x89\xa4') is
  // reported with the operator to write and read as that operator, so the
  // statement parses on as meant.
  bool bad_character(Token &t) {
    Loc at = here();
    unsigned char u = static_cast<unsigned char>(s_[pos_]);
    size_t len = char_length(pos_);
    struct LookAlike {
      const char *sign, *ours;
      Tok kind; // Tok::End: no token (a blank or a quote)
    };
    static const LookAlike look_alikes[] = {
        {"\xc3\x97", "*", Tok::Star},         {"\xc3\xb7", "/", Tok::Slash},
        {"\xe2\x88\x92", "-", Tok::Minus},    {"\xe2\x89\xa4", "<=", Tok::LessEq},
        {"\xe2\x89\xa5", ">=", Tok::GreaterEq}, {"\xe2\x89\xa0", "<>", Tok::NotEq},
        {"\xe2\x80\x9c", "\"", Tok::End},      {"\xe2\x80\x9d", "\"", Tok::End},
        {"\xc2\xa0", " ", Tok::End}};
    std::string ch = s_.substr(pos_, len);
    pos_ += len;
    if (u < 0x21 || u == 0x7f || (u >= 0x80 && len == 1)) {
      char buf[64];
      snprintf(buf, sizeof buf, "unexpected byte 0x%02x", u);
      src_.error(at, buf);
      return false;
    }
    for (const LookAlike &l : look_alikes)
      if (ch == l.sign) {
        std::string what = l.kind == Tok::End && l.ours[0] == ' ' ? "a no-break space" : "'" + ch + "'";
        src_.error(at, "unexpected character " + what + "; write '" + l.ours + "'",
                   FixIt{at, static_cast<int>(len), l.ours}, static_cast<int>(len));
        t.kind = l.kind;
        return l.kind != Tok::End;
      }
    src_.error(at, "unexpected character '" + ch + "'");
    return false;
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
  std::vector<int> *dropped_;
  size_t pos_ = 0;
  size_t line_start_ = 0;
  int line_ = 1;
  mutable size_t col_pos_ = 0; // here(): the byte whose column was counted last
  mutable int col_chars_ = 0;  // and the characters of its line before it
  std::set<std::string> bad_names_; // non-ASCII names reported already
};

} // namespace

std::vector<Token> tokenize(Source &src, std::vector<std::string> &strings, std::vector<int> *dropped) {
  return Lexer(src, strings, dropped).run();
}

} // namespace teskc
