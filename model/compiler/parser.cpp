#include "parser.h"

#include <algorithm>
#include <set>
#include <strings.h>
#include <cstdlib>
#include <cstring>

namespace teskc {

namespace {

const char *const declaration_words[] = {"const", "dim",    "type",    "timedomain", "domain", "module",
                                         "model", "rtefile", "input",  "real",       "integer", "boolean",
                                         "double", "byte", "lookup", "macro"};

bool is_storage_word(std::string_view w) {
  return w == "real" || w == "integer" || w == "boolean" || w == "double" || w == "byte";
}

// A word against a keyword, ignoring the case of ASCII letters.
bool same_word(std::string_view word, const char *keyword) {
  size_t n = std::strlen(keyword);
  if (word.size() != n)
    return false;
  for (size_t i = 0; i < n; ++i) {
    char a = word[i], b = keyword[i];
    if (a >= 'A' && a <= 'Z')
      a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z')
      b = static_cast<char>(b - 'A' + 'a');
    if (a != b)
      return false;
  }
  return true;
}

// Thrown inside one statement to abandon it; caught at the statement level.
struct ParseError {};

class Parser {
public:
  explicit Parser(Source &src) : src_(src), toks_(tokenize(src, strings_, &dropped_)) {}

  Program run() {
    // A declaration or an equation ends at each ';': room for them all, so
    // a large model's lists are not copied as they grow.
    size_t statements = 0;
    for (const Token &t : toks_)
      statements += t.kind == Tok::Semicolon ? 1 : 0;
    prog_.vars.reserve(statements);
    prog_.equations.reserve(statements);
    while (peek().kind != Tok::End) {
      size_t start = pos_;
      depth_ = 0;
      naming_.clear();
      statement_start_ = start;
      try {
        statement();
      } catch (ParseError &) {
        if (!naming_.empty())
          prog_.broken.insert(naming_);
        recover(start);
      }
      if (pos_ == start) // never loop on the same token
        ++pos_;
    }
    return std::move(prog_);
  }

private:
  // A name's or a number's text as written, a string's decoded bytes; no
  // text for the other tokens.
  std::string_view text_of(const Token &t) const {
    if (t.string >= 0)
      return strings_[t.string];
    if (t.kind != Tok::Ident && t.kind != Tok::Number)
      return {};
    return std::string_view(src_.text()).substr(t.loc.offset, t.end - t.loc.offset);
  }

  const Token &peek(int ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < toks_.size() ? toks_[i] : toks_.back();
  }
  const Token &next() {
    const Token &t = peek();
    if (pos_ < toks_.size() - 1)
      ++pos_;
    return t;
  }
  bool at(Tok k) const { return peek().kind == k; }
  bool at_word(const char *w) const { return peek().kind == Tok::Ident && text_of(peek()) == w; }
  bool accept(Tok k) {
    if (!at(k))
      return false;
    next();
    return true;
  }

  // Reports a syntax error and abandons the statement; when a character
  // of the statement was refused already and left no token, the token
  // missing is that one mistake, which was reported.
  [[noreturn]] void fail(const Token &t, const std::string &what) {
    int from = toks_[statement_start_].loc.offset;
    auto it = std::lower_bound(dropped_.begin(), dropped_.end(), from);
    if (it == dropped_.end() || *it > t.loc.offset)
      src_.error(t.loc, what);
    throw ParseError();
  }
  [[noreturn]] void expected(const char *what) {
    const Token &t = peek();
    std::string found = t.kind == Tok::Ident ? "'" + std::string(text_of(t)) + "'" : token_name(t.kind);
    fail(t, std::string("expected ") + what + ", found " + found);
  }
  const Token &expect(Tok k, const char *what = nullptr) {
    if (!at(k))
      expected(what ? what : token_name(k));
    return next();
  }
  std::string expect_ident(const char *what) { return std::string(text_of(expect(Tok::Ident, what))); }
  // The name a declaration or an equation is about: remembered, so that
  // when the statement fails the name's other uses add no errors.
  std::string naming(const char *what) {
    if (at(Tok::String))
      naming_ = quoted_name(next());
    else
      naming_ = expect_ident(what);
    return naming_;
  }

  // The name a quoted name stands for: its text with each run of
  // characters other than ASCII letters, digits and '_' made one '_', so
  // that clients, data files and scenario templates can write it.
  std::string quoted_name(const Token &t) {
    std::string written(text_of(t));
    std::string name = quoted_identifier(written);
    if (name.empty() || name == "_")
      fail(t, "\"" + written + "\" cannot be a name: it has no letter or digit");
    if (name[0] >= '0' && name[0] <= '9')
      fail(t, "\"" + written + "\" cannot be a name: its name '" + name + "' would begin with a digit");
    return name;
  }

  // A statement's closing ';'. When the next token begins a later line
  // the ';' was forgotten at the end of the line before: that is the
  // place reported, and the statement ends there as if it had it, so the
  // next line parses on its own.
  void end_statement() {
    if (accept(Tok::Semicolon))
      return;
    if (pos_ > 0 && (at(Tok::End) || peek().loc.line > toks_[pos_ - 1].loc.line)) {
      const Token &prev = toks_[pos_ - 1];
      Loc at = src_.loc_at(prev.end);
      src_.error(at, "expected ';' at the end of the statement", FixIt{at, 0, ";"});
      return;
    }
    expected("';'");
  }
  bool line_break_before() const { return pos_ > 0 && peek().loc.line > toks_[pos_ - 1].loc.line; }
  void expect_word(const char *w) {
    if (!at_word(w))
      expected((std::string("'") + w + "'").c_str());
    next();
  }

  // Skips to just past the next ';' (or to the end).
  // Skips to just past the next ';' (or to the end), or to a declaration
  // word that begins a later line: a statement that lost its ';' does not
  // swallow the declaration after it.
  void recover(size_t start) {
    int line = toks_[start].loc.line;
    while (!at(Tok::End) && !at(Tok::Semicolon)) {
      if (pos_ > start && peek().kind == Tok::Ident && is_declaration_word(text_of(peek())) && peek().loc.line > line &&
          toks_[pos_ - 1].loc.line < peek().loc.line)
        return;
      next();
    }
    accept(Tok::Semicolon);
  }

  void statement() {
    const Token &t = peek();
    if (t.kind == Tok::String) // an equation of a quoted name
      return equation();
    if (t.kind != Tok::Ident)
      expected("a declaration or an equation");
    std::string_view w = text_of(t);
    if (w == "const")
      return const_decl();
    if (w == "dim")
      return dim_decl();
    if (w == "type")
      return type_decl();
    if (w == "timedomain" || w == "domain")
      return domain_decl();
    if (w == "macro")
      return macro_decl();
    if (w == "module")
      return module_decl();
    if (w == "model") {
      next();
      prog_.model_name = expect_ident("the model's name");
      end_statement();
      return;
    }
    if (w == "rtefile") {
      next();
      prog_.rte_file = text_of(expect(Tok::String, "the run-time error file name as a string"));
      end_statement();
      return;
    }
    // Two names in a row begin a declaration (an equation begins with one
    // name), so a misspelt type is reported as an unknown type.
    if (w == "input" || w == "lookup" || is_storage_word(w) || peek(1).kind == Tok::Ident ||
        (peek(1).kind == Tok::String && user_types_.count(w)))
      return var_decl();
    equation();
  }

  void const_decl() {
    next();
    do {
      ConstDecl c;
      c.loc = peek().loc;
      c.name = naming("the constant's name");
      expect(Tok::Assign);
      c.value = expression();
      prog_.order.push_back({0, static_cast<int>(prog_.consts.size())});
      prog_.consts.push_back(std::move(c));
    } while (accept(Tok::Comma));
    end_statement();
  }

  std::vector<std::string> labels() {
    std::vector<std::string> out;
    expect(Tok::LBrace);
    do
      out.emplace_back(text_of(expect(Tok::String, "an element name as a string")));
    while (accept(Tok::Comma));
    expect(Tok::RBrace);
    return out;
  }

  void dim_decl() {
    next();
    DimDecl d;
    d.loc = peek().loc;
    d.name = naming("the dimension's name");
    expect(Tok::Assign);
    if (at(Tok::LBrace))
      d.labels = labels();
    else
      d.size = expression();
    end_statement();
    prog_.order.push_back({1, static_cast<int>(prog_.dims.size())});
    prog_.dims.push_back(std::move(d));
  }

  void type_decl() {
    next();
    TypeDecl d;
    d.loc = peek().loc;
    d.name = naming("the type's name");
    expect(Tok::Assign);
    d.base_loc = peek().loc;
    d.base = expect_ident("the type it derives from");
    if (at(Tok::LBrace)) {
      d.labels = labels();
    } else if (!at(Tok::Semicolon) &&
               !(line_break_before() && at(Tok::Ident) && is_declaration_word(text_of(peek())))) {
      // A range may go on on the next line; a declaration there means the
      // ';' was left out.
      d.lo = expression();
      expect_word("to");
      d.hi = expression();
    }
    end_statement();
    user_types_.insert(d.name);
    prog_.order.push_back({2, static_cast<int>(prog_.types.size())});
    prog_.types.push_back(std::move(d));
  }

  void domain_decl() {
    DomainDecl d;
    d.time = text_of(next()) == "timedomain";
    d.loc = peek().loc;
    d.name = naming("the domain's name");
    expect(Tok::Assign);
    d.from = expression();
    expect_word("to");
    d.to = expression();
    while (at(Tok::Ident)) {
      std::string w(text_of(peek()));
      if (w == "step") {
        next();
        d.step = expression();
      } else if (w == "sample") {
        next();
        d.sample = expression();
      } else if (w == "relerror") {
        next();
        d.relerror = expression();
      } else if (w == "method") {
        next();
        d.method_loc = peek().loc;
        d.method = expect_ident("a method (euler, midpoint, rk4 or variable)");
      } else {
        if (line_break_before())
          break;
        expected("step, sample, method, relerror or ';'");
      }
    }
    end_statement();
    prog_.order.push_back({3, static_cast<int>(prog_.domains.size())});
    prog_.domains.push_back(std::move(d));
  }

  // macro NAME(a, b, ...) = value;
  // macro NAME(a, ...) { local = value; stock = INTEG(rate, initial); ... return value; }
  void macro_decl() {
    next();
    MacroDecl m;
    m.loc = peek().loc;
    m.name = expect_ident("the macro's name");
    expect(Tok::LParen);
    if (!at(Tok::RParen)) {
      do
        m.params.push_back(expect_ident("an argument name"));
      while (accept(Tok::Comma));
    }
    expect(Tok::RParen);
    if (accept(Tok::Assign)) {
      m.body = expression();
      end_statement();
    } else {
      expect(Tok::LBrace);
      while (!at_word("return")) {
        MacroLocal l;
        l.loc = peek().loc;
        l.name = expect_ident("a local of the macro (NAME = value;) or 'return'");
        expect(Tok::Assign);
        l.value = expression();
        expect(Tok::Semicolon);
        m.locals.push_back(std::move(l));
      }
      next();
      m.body = expression();
      expect(Tok::Semicolon);
      expect(Tok::RBrace);
      accept(Tok::Semicolon);
    }
    prog_.macros.push_back(std::move(m));
  }

  void module_decl() {
    next();
    ModuleDecl m;
    m.loc = peek().loc;
    m.modclass = expect_ident("the module class");
    m.inst = expect_ident("the module instance's name");
    while (accept(Tok::Comma)) {
      m.more_locs.push_back(peek().loc);
      m.more.push_back(expect_ident("the module instance's name"));
    }
    end_statement();
    module_ = static_cast<int>(prog_.modules.size());
    prog_.modules.push_back(std::move(m));
  }

  // One data point's values: a single value or {v, v, ...}.
  void data_values(DataPoint &p) {
    if (accept(Tok::LBrace)) {
      do
        p.values.push_back(expression());
      while (accept(Tok::Comma));
      expect(Tok::RBrace);
    } else {
      p.values.push_back(expression());
    }
  }

  void var_decl() {
    VarDecl v;
    v.loc = peek().loc;
    v.module = module_;
    if (at_word("input")) {
      next();
      v.input = true;
    }
    v.type_loc = peek().loc;
    if (!v.input && at_word("lookup")) {
      // lookup [TYPE] NAME ...: an input whose points a call reads.
      next();
      v.input = v.lookup = true;
      v.type_loc = peek().loc;
      v.type_name = "real";
      if (peek(1).kind == Tok::Ident)
        v.type_name = expect_ident("a storage type (real or double)");
    } else {
      v.type_name = expect_ident("a storage type (real, integer, boolean, double, byte)");
    }
    v.loc = peek().loc;
    v.name = naming("the variable's name");
    if (accept(Tok::LBracket)) {
      do
        v.dims.push_back(expression());
      while (accept(Tok::Comma));
      expect(Tok::RBracket);
    }
    if (accept(Tok::LParen)) {
      v.domain_loc = peek().loc;
      v.domain = expect_ident("a domain name");
      expect(Tok::RParen);
    }
    while (!at(Tok::Semicolon) && !at(Tok::End)) {
      if (at(Tok::Assign)) {
        v.data_loc = next().loc;
        v.has_data = true;
        if (at(Tok::LBrace) && peek(1).kind == Tok::LBrace) {
          // Points of several elements without their x: {{...}, {...}}.
          next();
          do {
            DataPoint p;
            p.loc = peek().loc;
            data_values(p);
            v.data.push_back(std::move(p));
          } while (accept(Tok::Comma));
          expect(Tok::RBrace);
        } else if (at(Tok::LBrace)) {
          next();
          ExprP first = expression();
          if (accept(Tok::Colon)) {
            v.series = true;
            DataPoint p;
            p.loc = first->loc;
            p.time = std::move(first);
            data_values(p);
            v.data.push_back(std::move(p));
            while (accept(Tok::Comma)) {
              DataPoint q;
              q.loc = peek().loc;
              q.time = expression();
              expect(Tok::Colon);
              data_values(q);
              v.data.push_back(std::move(q));
            }
          } else {
            DataPoint p;
            p.loc = first->loc;
            p.values.push_back(std::move(first));
            while (accept(Tok::Comma))
              p.values.push_back(expression());
            v.data.push_back(std::move(p));
          }
          expect(Tok::RBrace);
        } else {
          DataPoint p;
          p.loc = peek().loc;
          p.values.push_back(expression());
          v.data.push_back(std::move(p));
        }
      } else if (at_word("file") || at_word("program")) {
        bool file = text_of(next()) == "file";
        v.file_loc = peek().loc;
        std::string s(text_of(expect(Tok::String, "a string")));
        (file ? v.file : v.program) = s;
      } else if (at_word("column")) {
        next();
        v.column_loc = peek().loc;
        v.column = text_of(expect(Tok::String, "the column's name as a string"));
      } else if (v.lookup && at_word("xscale")) {
        v.xscale_loc = next().loc;
        v.xlo = expression();
        expect_word("to");
        v.xhi = expression();
      } else if (v.lookup && (at_word("continuous") || at_word("extrapolate") || at_word("discrete"))) {
        std::string_view kind = text_of(next());
        v.lookup_kind = kind == "continuous" ? 0 : kind == "extrapolate" ? 1 : 2;
      } else if (at_word("nonnegative") || at_word("non_negative")) {
        v.nonneg_loc = next().loc;
        v.nonneg = true;
      } else if (at_word("unit")) {
        next();
        v.unit = text_of(expect(Tok::String, "the unit as a string"));
      } else if (at_word("help")) {
        next();
        v.help = text_of(expect(Tok::String, "the help text as a string"));
      } else {
        if (line_break_before())
          break;
        expected(v.lookup ? "'=', xscale, continuous, extrapolate, discrete, file, unit, help or ';'"
                          : "'=', file, program, nonnegative, unit, help or ';'");
      }
    }
    end_statement();
    prog_.vars.push_back(std::move(v));
  }

  // The equation's text: its tokens as written, from the target to the
  // ';'; a gap that spans lines or holds a comment becomes one blank.
  std::string equation_text(size_t first, size_t last) {
    const std::string &s = src_.text();
    std::string out;
    for (size_t i = first; i <= last; ++i) {
      const Token &t = toks_[i];
      if (i > first) {
        size_t gap_start = toks_[i - 1].end;
        std::string gap = s.substr(gap_start, t.loc.offset - gap_start);
        if (gap.find_first_of("\n#") != std::string::npos || gap.find("//") != std::string::npos)
          gap = " ";
        out += gap;
      }
      out += s.substr(t.loc.offset, t.end - t.loc.offset);
    }
    return out;
  }

  void equation() {
    size_t first = pos_;
    Equation e;
    e.loc = peek().loc;
    e.module = module_;
    e.target = naming("a declaration or an equation");
    if (accept(Tok::LBracket)) {
      do
        e.indices.push_back(expression());
      while (accept(Tok::Comma));
      expect(Tok::RBracket);
    } else if (accept(Tok::LParen)) {
      e.function_form = true;
      e.argument_loc = peek().loc;
      e.argument = expect_ident("the function's argument name");
      expect(Tok::RParen);
    }
    if (!at(Tok::Assign))
      expected("'=' after the name of the variable an equation defines");
    next();
    e.rhs = expression();
    while (accept(Tok::Comma)) {
      Range r;
      r.loc = peek().loc;
      r.name = expect_ident("an index name (i=1 to N)");
      expect(Tok::Assign);
      r.lo = expression();
      expect_word("to");
      r.hi = expression();
      e.ranges.push_back(std::move(r));
    }
    if (at_word("except")) {
      // The elements a general equation leaves to others: except [i, ...], ...
      e.except_loc = next().loc;
      do {
        expect(Tok::LBracket);
        std::vector<ExprP> element;
        do
          element.push_back(expression());
        while (accept(Tok::Comma));
        expect(Tok::RBracket);
        e.except.push_back(std::move(element));
      } while (accept(Tok::Comma));
    }
    size_t last = pos_;
    end_statement();
    if (last == pos_) // the ';' was missing: the text ends at the last token
      --last;
    e.text = equation_text(first, last);
    prog_.equations.push_back(std::move(e));
  }

  // ---- Expressions ---------------------------------------------------------
  // or < and < not < comparison < + - < * / < unary - + < ** < primary

  ExprP make(ExprKind k, const Token &t) {
    ExprP e = prog_.arena->make();
    e->kind = k;
    e->loc = t.loc;
    e->begin = t.loc.offset;
    e->end = t.end;
    return e;
  }
  ExprP binary(Tok op, ExprP l, ExprP r) {
    ExprP e = prog_.arena->make();
    e->kind = ExprKind::Binary;
    e->op = op;
    e->loc = l->loc;
    e->begin = l->begin;
    e->end = r->end;
    e->args.push_back(std::move(l));
    e->args.push_back(std::move(r));
    return e;
  }

  ExprP expression() {
    if (++depth_ > 200)
      fail(peek(), "expression nested too deeply");
    ExprP e = or_expr();
    --depth_;
    return e;
  }

  bool at_keyword(const char *w) const {
    return peek().kind == Tok::Ident && same_word(text_of(peek()), w);
  }

  ExprP or_expr() {
    ExprP l = and_expr();
    while (at_keyword("OR")) {
      next();
      l = binary(Tok::Ident, std::move(l), and_expr());
      l->text = "OR";
    }
    return l;
  }
  ExprP and_expr() {
    ExprP l = not_expr();
    while (at_keyword("AND")) {
      next();
      l = binary(Tok::Ident, std::move(l), not_expr());
      l->text = "AND";
    }
    return l;
  }
  ExprP not_expr() {
    if (at_keyword("NOT")) {
      const Token &t = next();
      ExprP e = make(ExprKind::Unary, t);
      e->op = Tok::Ident;
      e->text = "NOT";
      ExprP operand = not_expr();
      e->end = operand->end;
      e->args.push_back(std::move(operand));
      return e;
    }
    return comparison();
  }
  ExprP comparison() {
    ExprP l = additive();
    for (;;) {
      Tok k = peek().kind;
      if (k != Tok::Assign && k != Tok::EqEq && k != Tok::Less && k != Tok::LessEq && k != Tok::Greater &&
          k != Tok::GreaterEq && k != Tok::NotEq)
        return l;
      const Token &op = next();
      if (k == Tok::EqEq) {
        src_.warning(op.loc, "'==' is read as '=', the equality test of model texts");
        k = Tok::Assign;
      }
      l = binary(k, std::move(l), additive());
    }
  }
  ExprP additive() {
    ExprP l = multiplicative();
    while (at(Tok::Plus) || at(Tok::Minus)) {
      Tok k = next().kind;
      l = binary(k, std::move(l), multiplicative());
    }
    return l;
  }
  ExprP multiplicative() {
    ExprP l = unary();
    while (at(Tok::Star) || at(Tok::Slash)) {
      Tok k = next().kind;
      l = binary(k, std::move(l), unary());
    }
    return l;
  }
  ExprP unary() {
    if (at(Tok::Minus) || at(Tok::Plus)) {
      if (++depth_ > 200)
        fail(peek(), "expression nested too deeply");
      const Token &t = next();
      ExprP e = make(ExprKind::Unary, t);
      e->op = t.kind;
      ExprP operand = unary();
      e->end = operand->end;
      e->args.push_back(std::move(operand));
      --depth_;
      return e;
    }
    return power();
  }
  // a ** b ** c is a ** (b ** c); -a ** 2 is -(a ** 2); a ** -b is allowed.
  ExprP power() {
    ExprP base = primary();
    if (at(Tok::Power)) {
      next();
      if (++depth_ > 200)
        fail(peek(), "expression nested too deeply");
      ExprP exp = unary();
      --depth_;
      return binary(Tok::Power, std::move(base), std::move(exp));
    }
    return base;
  }

  static bool is_reduction(const std::string &w) {
    static const char *const names[] = {"LAVG", "LMAX", "LMIN", "LSUM"};
    for (const char *n : names)
      if (strcasecmp(w.c_str(), n) == 0)
        return true;
    return false;
  }

  ExprP primary() {
    const Token &t = peek();
    if (t.kind == Tok::Number) {
      next();
      ExprP e = make(ExprKind::Number, t);
      e->number = std::strtod(std::string(text_of(t)).c_str(), nullptr);
      e->text = text_of(t);
      return e;
    }
    if (t.kind == Tok::LParen) {
      next();
      ExprP e = expression();
      const Token &close = expect(Tok::RParen);
      e->begin = t.loc.offset; // the operand's text keeps its parentheses
      e->end = close.end;
      return e;
    }
    // A quoted name ("Birth rate") is a name like any other; it is never
    // a word of the language.
    bool quoted = t.kind == Tok::String;
    if (t.kind != Tok::Ident && !quoted)
      expected("an expression");
    next();
    std::string name = quoted ? quoted_name(t) : std::string(text_of(t));
    if (!quoted && strcasecmp(name.c_str(), "SWITCH") == 0 && at(Tok::LParen)) {
      ExprP e = make(ExprKind::Switch, t);
      next();
      e->args.push_back(expression());
      expect(Tok::Question, "'?' after the condition of SWITCH");
      e->args.push_back(expression());
      if (!at_keyword("ELSE"))
        expected("ELSE in SWITCH(condition ? value ELSE value)");
      next();
      e->args.push_back(expression());
      e->end = expect(Tok::RParen).end;
      return e;
    }
    if (!quoted && is_reduction(name) && at(Tok::LParen)) {
      ExprP e = make(ExprKind::Reduce, t);
      e->text = name;
      next();
      e->loc = peek().loc; // the index's place, for messages about it
      e->number = 0;
      Token idx = expect(Tok::Ident, "an index name (k=1 to N)");
      expect(Tok::Assign);
      e->args.push_back(expression());
      expect_word("to");
      e->args.push_back(expression());
      expect(Tok::Comma);
      e->args.push_back(expression());
      e->end = expect(Tok::RParen).end;
      e->op = Tok::Ident;
      // The index name travels in a Name node first among the arguments.
      ExprP index = make(ExprKind::Name, idx);
      index->text = text_of(idx);
      e->args.insert(e->args.begin(), std::move(index));
      e->loc = t.loc;
      return e;
    }
    // A qualified name inst.X names a variable of another module.
    if (!quoted && at(Tok::Dot) && (peek(1).kind == Tok::Ident || peek(1).kind == Tok::String)) {
      next();
      name += '.';
      const Token &own = next();
      name += own.kind == Tok::String ? quoted_name(own) : std::string(text_of(own));
    }
    if (at(Tok::LParen)) {
      ExprP e = make(ExprKind::Call, t);
      e->text = name;
      next();
      if (!at(Tok::RParen)) {
        do
          e->args.push_back(expression());
        while (accept(Tok::Comma));
      }
      e->end = expect(Tok::RParen).end;
      return e;
    }
    if (at(Tok::LBracket)) {
      ExprP e = make(ExprKind::Index, t);
      e->text = name;
      next();
      do {
        if (at(Tok::Star) && (peek(1).kind == Tok::Comma || peek(1).kind == Tok::RBracket)) {
          // x[*]: the whole dimension, for the aggregates.
          ExprP star = make(ExprKind::Name, next());
          star->text = "*";
          e->args.push_back(std::move(star));
        } else {
          ExprP index = expression();
          if (at_word("to")) {
            // x[a to b]: a part of the dimension, for the aggregates.
            next();
            ExprP star = prog_.arena->make();
            star->kind = ExprKind::Name;
            star->loc = index->loc;
            star->begin = index->begin;
            star->text = "*";
            star->args.push_back(std::move(index));
            star->args.push_back(expression());
            star->end = star->args[1]->end;
            index = std::move(star);
          }
          e->args.push_back(std::move(index));
        }
      } while (accept(Tok::Comma));
      e->end = expect(Tok::RBracket).end;
      if (at(Tok::LParen)) {
        // An element of an array of lookups called: L[i](x).
        next();
        e->kind = ExprKind::Call;
        e->indexed = static_cast<int>(e->args.size());
        if (!at(Tok::RParen)) {
          do
            e->args.push_back(expression());
          while (accept(Tok::Comma));
        }
        e->end = expect(Tok::RParen).end;
      }
      return e;
    }
    ExprP e = make(ExprKind::Name, t);
    e->text = name;
    e->end = toks_[pos_ - 1].end;
    return e;
  }

  Source &src_;
  std::vector<std::string> strings_; // the decoded strings of the String tokens
  std::vector<int> dropped_;         // offsets where the lexer left out a token, ascending
  std::vector<Token> toks_;
  size_t pos_ = 0;
  int depth_ = 0;
  int module_ = -1;
  std::string naming_; // the name the current statement declares or defines
  size_t statement_start_ = 0; // its first token
  Program prog_;
  std::set<std::string, std::less<>> user_types_;
};

} // namespace

bool is_declaration_word(std::string_view word) {
  for (const char *w : declaration_words)
    if (word == w)
      return true;
  return false;
}

Program parse(Source &src) { return Parser(src).run(); }

} // namespace teskc
