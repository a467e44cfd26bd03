/*
 * Turns a Model into C source: state vectors and current values, description tables, the step
 * function with its equations, the save functions and the helpers they call. run appends these
 * sections to one string in an order that lets later text use names declared earlier. Expressions
 * come back as C expression strings, while statements they need first go into the buffer their
 * context points to. When the equations outnumber a given block size, step moves them into
 * functions of their own, and units spreads those over further sources that declare what they
 * share.
 */
#include "emitter.h"

#include "checker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace teskc {

// The escapes have a fixed width of three octal digits, because C reads at most three: byte 0xc3
// followed by the character 1 comes out as \3031, and the 1 stays a character of its own. A
// hexadecimal escape would go on and swallow the digit.
std::string c_string(const std::string &s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '?': out += "\\?"; break; // no trigraph can form
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    default:
      if (c < 0x20 || c >= 0x7f) {
        char buf[8];
        snprintf(buf, sizeof buf, "\\%03o", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out + "\"";
}

namespace {

// The result has to be a C constant of type double, so a number printed without a point or
// exponent gets ".0": 1.0 / 2.0 is 0.5 where 1 / 2 would be 0. Seventeen significant digits bring
// a double back exactly. Negative values stand in parentheses so that a minus sign written in
// front does not join theirs into "--".
std::string num(double v) {
  if (std::isnan(v))
    return "NAN";
  if (std::isinf(v))
    return v > 0 ? "INFINITY" : "(-INFINITY)";
  char buf[40];
  snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  if (s.find_first_of(".en") == std::string::npos)
    s += ".0";
  return v < 0 ? "(" + s + ")" : s;
}

std::string str(long long v) { return std::to_string(v); }

// c_type, element_size, convert and curval decide by the same type number, and one they do not
// list is handled as a four-byte int. A new storage type has to be added to them together, or the
// byte counts of the saves no longer match the declared arrays.
const char *c_type(int type) {
  switch (type) {
  case 0: return "float";
  case 4: return "double";
  case 5: return "unsigned char";
  default: return "int";
  }
}

int element_size(int type) { return type == 4 ? 8 : type == 5 ? 1 : 4; }

// A name from the text as a part of a C identifier: names are ASCII
// letters, digits and '_' already; long ones are left out.
std::string ident_part(const std::string &name) {
  // Leaving the name out costs only readability, as the number in front already makes the C name
  // unique: variable 12 called price is v12_price, and with a name of 41 characters simply v12.
  if (name.size() > 40)
    return std::string();
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return std::string();
  return "_" + name;
}

// Holds the text written so far and the counters and maps behind its names, so an object serves
// for one call of run or units. A second run would go on from the places, temporaries and blocks
// of the first.
class Emitter {
public:
  Emitter(const Model &m, int block) : m_(m), has_site_(m.vars.size(), 0) {
    for (const Site &st : m.sites)
      has_site_[st.var] = 1;
    size_t equations = 0;
    for (const Variable &var : m.vars)
      equations += var.equations.size();
    // A block of 0, as emit_c passes it, keeps the model in one unit however many equations it
    // has.
    multi_ = block > 0 && equations > static_cast<size_t>(block);
    block_ = block;
  }

  // The code of a large model in units: the first holds the tables, the
  // accessors, MS_do_step and the save functions; the others hold the
  // blocks of equations MS_do_step calls in turn, a few blocks each.
  std::vector<std::string> units() {
    std::vector<std::string> out;
    // run comes first because it fills blocks_ and shared_, which block_unit reads. Ten blocks at
    // four to a unit give the main unit and three more, with blocks 0 to 3, 4 to 7 and 8 to 9. A
    // small model leaves blocks_ empty and gives one unit.
    out.push_back(run());
    for (size_t b = 0; b < blocks_.size(); b += blocks_per_unit)
      out.push_back(block_unit(b, std::min(blocks_.size(), b + blocks_per_unit)));
    return out;
  }

  std::string run() {
    // Room for the code at once (it runs to some 7 to 15 bytes per byte of
    // text), so a large model's code is not copied from buffer to buffer
    // as it grows, with two buffers alive at each copy; pages of the room
    // left unused are never touched.
    out_.reserve(16 * m_.source_text.size() + 65536);
    if (multi_) {
      // Every equation has its place from the start, so a changed equation
      // leaves the numbers (and the code) of the other units as they were.
      for (size_t v = 0; v < m_.vars.size(); ++v)
        for (int k : m_.vars[v].equations)
          place_of(static_cast<int>(v), k);
    }
    // The order is that of C declarations: the tables take addresses of what storage declares, and
    // the step and save functions use the var_ records of the tables. place_table has to be last,
    // because functions and step still add places while they emit equations, and the table is
    // written at its final size.
    header();
    storage();
    tables();
    functions();
    step();
    saves();
    place_table();
    return std::move(out_); // the code of a large model is not copied again
  }

private:
  // ---- Names ------------------------------------------------------------------
  std::string value_name(int v) const { return "v" + str(v) + ident_part(m_.vars[v].name); }
  std::string rec(int v) const { return "var_" + str(v); }

  // The C lvalue of element `offset` (a C int expression) of variable v.
  std::string element(int v, const std::string &offset) const {
    // A state has no array of its own: its elements lie in the state vector of its type from
    // state_offset on, so element 2 of a double state at offset 5 is MS_state_double[5 + 2].
    // Another variable of size 1 is declared as a plain scalar, so the offset is left out.
    const Variable &var = m_.vars[v];
    if (var.state)
      return std::string(var.type == 4 ? "MS_state_double[" : "MS_state_float[") + str(var.state_offset) + " + " +
             offset + "]";
    if (var.size == 1)
      return value_name(v);
    return value_name(v) + "[" + offset + "]";
  }
  // Names the previous-value copy that MS_do_save_hist_data refreshes. The copy is an array of its
  // own even for a state, so the offset is used without state_offset.
  std::string last_element(int v, const std::string &offset) const {
    const Variable &var = m_.vars[v];
    return "l" + str(v) + (var.size == 1 ? std::string() : "[" + offset + "]");
  }

  // Turns a double expression into one of the storage type. With whole set, the caller vouches
  // that x is already an int within the type's range, and the rounding and clamping of the tk_
  // helpers are skipped.
  std::string convert(int type, const std::string &x, bool whole = false) const {
    if (whole)
      return type == 5 ? "(unsigned char)" + x : x;
    switch (type) {
    case 0: return "(float)(" + x + ")";
    case 4: return x;
    case 2: return "tk_bool(" + x + ")";
    case 5: return "tk_byte(" + x + ")";
    default: return "tk_int(" + x + ")";
    }
  }

  // ---- Expressions --------------------------------------------------------------
  // An expression is emitted as a C expression of type double; reductions
  // and conditional parts that need statements put them into `pre`, at the
  // indentation `ind`, before the statement that uses the expression.
  struct Ctx {
    // Copying a Ctx copies these pointers, so a copy writes into the same buffer and index map
    // until it is given another. That is why code for a conditional part sets pre to a string of
    // its own, and why a loop puts the map back as it was when it is done.
    std::string *pre;
    int ind;
    std::map<std::string, std::string> *indices; // index name -> C loop variable
    std::string argument;                          // user function argument name
    // Where the code stands, for the messages of run-time checks: the
    // equation's entry in the place table (-1: none) and the target
    // element's offset (a C int expression; "-1": every element).
    int place = -1;
    std::string offset = "-1";
  };

  // An entry of the place table: the variable an equation defines and the
  // equation, named in the messages of the checks that fail in it.
  int place_of(int var, int eq) {
    // The number returned is the entry's index in tk_places, as place_table writes places_ in this
    // order. Asking again for the same pair gives the same number, so run can hand out a large
    // model's numbers before an equation is emitted.
    auto key = std::make_pair(var, eq);
    auto it = place_index_.find(key);
    if (it != place_index_.end())
      return it->second;
    int n = static_cast<int>(places_.size());
    places_.push_back(key);
    place_index_[key] = n;
    return n;
  }

  // An operand checked when the step runs (check and fallback as for
  // MS_check_float_range); a failing one is reported with its place.
  std::string checked(const std::string &x, int check, const char *bound, const Expr &operand, const char *fn,
                      const Ctx &c) {
    return "tk_range(" + x + ", " + str(check) + ", " + bound + ", " + what(operand) + ", \"" + fn + "\", " +
           str(c.place) + ", " + c.offset + ")";
  }

  std::string pad(int ind) const { return std::string(static_cast<size_t>(ind) * 2, ' '); }
  // One counter serves the different prefixes: after r1 and n2 comes k3. Some constants are
  // declared straight in a function's body without braces around them, where a repeated number
  // would declare the same name twice.
  std::string temp(const char *prefix) { return prefix + str(++temps_); }

  std::string what(const Expr &e) const {
    const std::string &text = m_.source_text;
    if (e.begin < 0 || e.end > static_cast<int>(text.size()) || e.begin > e.end)
      return c_string(std::string());
    return c_string(text.substr(e.begin, e.end - e.begin));
  }

  std::string ex(const Expr &e, Ctx &c) {
    // A value already known is written as a number whatever the node's kind, so a constant call or
    // loop costs nothing when the step runs. Code that walks the tree itself, such as chain,
    // levels and held_terms, has to test is_constant too.
    if (e.is_constant)
      return num(e.value);
    switch (e.kind) {
    case ExprKind::Number: return num(e.number);
    case ExprKind::Name:
      switch (e.ref) {
      // Loop variables are C ints and stored values may be ints or bytes, so they are cast to keep
      // the rule that ex yields a double. Without the casts i / j for i = 1 and j = 2 would be 0,
      // not 0.5.
      case Ref::LoopIndex: return "(double)" + c.indices->at(e.text);
      case Ref::Time: return "tk_t";
      case Ref::Argument: return "a_x";
      case Ref::Variable: return "(double)" + element(e.var, "0");
      case Ref::RunValue: return e.builtin == B_DT ? "tk_dt" : e.builtin == B_STARTTIME ? "tk_start" : "tk_stop";
      default: return "0.0";
      }
    case ExprKind::Index: return "(double)" + element(e.var, offset(e, m_.vars[e.var], c));
    case ExprKind::Unary:
      // Tok::Ident marks an operator written as a word: NOT here, AND and OR among the binary
      // operations.
      if (e.op == Tok::Ident)
        return "(double)!(" + cond(*e.args[0], c) + ")";
      return e.op == Tok::Minus ? "(-" + ex(*e.args[0], c) + ")" : ex(*e.args[0], c);
    case ExprKind::Binary: return ex_form(chain(e, c));
    case ExprKind::Switch: {
      std::string cd = cond(*e.args[0], c);
      return choose(cd, *e.args[1], *e.args[2], c);
    }
    case ExprKind::Reduce: return reduce(e, c);
    case ExprKind::Call: return call(e, c);
    }
    return "0.0";
  }

  // SUM, PROD, MEAN, MIN, MAX, STDDEV over the starred dimensions of an
  // element read: a loop per star, the first star outermost, so the
  // elements come in their stored order.
  std::string aggregate(const Expr &e, Ctx &c) {
    // The loops go into code and the element read into body, which has a context of its own so
    // that statements the other indices need land inside the innermost loop. The finished text
    // goes to c.pre in one piece, and the caller gets the accumulator's name. Over no elements
    // MEAN and STDDEV give 0 through the test of n.
    const Expr &a = *e.args[0];
    const Variable &var = m_.vars[a.var];
    std::string r = temp("r"), n = temp("n");
    std::string code = pad(c.ind) + "double " + r + " = " + (e.builtin == B_PROD ? "1.0" : "0.0") + ";\n";
    bool extreme = e.builtin == B_MIN || e.builtin == B_MAX;
    bool spread = e.builtin == B_STDDEV;
    std::string m2 = spread ? temp("m") : std::string();
    if (spread)
      code += pad(c.ind) + "double " + m2 + " = 0.0;\n";
    if (extreme || spread || e.builtin == B_MEAN)
      code += pad(c.ind) + "int " + n + " = 0;\n";
    int depth = c.ind;
    std::vector<std::pair<std::string, std::string>> saved;
    for (size_t d = 0; d < a.args.size(); ++d) {
      const Expr &ix = *a.args[d];
      // A starred dimension is a loop index whose name begins with '*'; other indices are left for
      // offset to write. offset looks the starred name up again, so the map has to point it at the
      // new loop variable before the element is emitted.
      if (ix.ref != Ref::LoopIndex || ix.text.empty() || ix.text[0] != '*')
        continue;
      std::string k = temp("k");
      auto it = c.indices->find(ix.text);
      saved.push_back({ix.text, it == c.indices->end() ? std::string() : it->second});
      (*c.indices)[ix.text] = k;
      code += pad(depth) + "for (int " + k + " = " + str(ix.lo) + "; " + k + " <= " + str(ix.hi) + "; ++" + k + ") {\n";
      ++depth;
    }
    std::string body;
    Ctx inner = c;
    inner.pre = &body;
    inner.ind = depth;
    std::string x = "(double)" + element(a.var, offset(a, var, inner));
    std::string v = temp("e");
    body += pad(depth) + "const double " + v + " = " + x + ";\n";
    switch (e.builtin) {
    case B_SUM: body += pad(depth) + r + " += " + v + ";\n"; break;
    case B_PROD: body += pad(depth) + r + " *= " + v + ";\n"; break;
    case B_MEAN: body += pad(depth) + r + " += " + v + ";\n" + pad(depth) + "++" + n + ";\n"; break;
    case B_STDDEV: {
      // Welford's running mean and sum of squared deviations.
      std::string dv = temp("d");
      // For the elements 2 and 4 the first round makes r 2 and leaves the sum at 2 * (2 - 2) = 0;
      // the second has a deviation of 2, makes r 3 and adds 2 * (4 - 3) = 2. The result is sqrt(2
      // / 2) = 1: the sum is divided by n, not n - 1.
      body += pad(depth) + "++" + n + ";\n" + pad(depth) + "const double " + dv + " = " + v + " - " + r + ";\n" +
              pad(depth) + r + " += " + dv + " / " + n + ";\n" + pad(depth) + m2 + " += " + dv + " * (" + v + " - " +
              r + ");\n";
      break;
    }
    default:
      // The first element is taken whatever its value, through n++ == 0, because r starts at 0.0:
      // without that the maximum of -3 and -5 would come out as 0.
      body += pad(depth) + "if (" + n + "++ == 0 || " + v + (e.builtin == B_MAX ? " > " : " < ") + r + ")\n" +
              pad(depth + 1) + r + " = " + v + ";\n";
    }
    code += body;
    for (size_t k = saved.size(); k > 0; --k)
      code += pad(c.ind + static_cast<int>(k) - 1) + "}\n";
    // The map is shared with the surrounding expression, so a name that stood there before is put
    // back and a new one removed; otherwise code emitted afterwards could refer to a loop variable
    // whose loop is closed.
    for (auto &[name, old] : saved) {
      if (old.empty())
        c.indices->erase(name);
      else
        (*c.indices)[name] = old;
    }
    if (e.builtin == B_MEAN)
      code += pad(c.ind) + r + " = " + n + " ? " + r + " / " + n + " : 0.0;\n";
    if (spread)
      code += pad(c.ind) + r + " = " + n + " ? sqrt(" + m2 + " / " + n + ") : 0.0;\n";
    *c.pre += code;
    return r;
  }

  // `cd ? a : b`, with the statements of a part run only when it is chosen.
  std::string choose(const std::string &cd, const Expr &a, const Expr &b, Ctx &c) {
    // The two parts are emitted into buffers of their own. If neither needs statements, a C
    // conditional does; otherwise they go into an if and else around a new variable, since a
    // reduction loop placed in front would run even when its part is not chosen.
    std::string pa, pb;
    Ctx ca = c, cb = c;
    ca.pre = &pa;
    cb.pre = &pb;
    ca.ind = cb.ind = c.ind + 1;
    std::string xa = ex(a, ca), xb = ex(b, cb);
    if (pa.empty() && pb.empty())
      return "(" + cd + " ? " + xa + " : " + xb + ")";
    std::string s = temp("s");
    *c.pre += pad(c.ind) + "double " + s + ";\n" + pad(c.ind) + "if (" + cd + ") {\n" + pa + pad(c.ind + 1) + s +
              " = " + xa + ";\n" + pad(c.ind) + "} else {\n" + pb + pad(c.ind + 1) + s + " = " + xb + ";\n" +
              pad(c.ind) + "}\n";
    return s;
  }

  static bool is_condition(const Expr &e) {
    if (e.kind == ExprKind::Unary && e.op == Tok::Ident)
      return true;
    if (e.kind != ExprKind::Binary)
      return false;
    switch (e.op) {
    case Tok::Assign:
    case Tok::NotEq:
    case Tok::Less:
    case Tok::LessEq:
    case Tok::Greater:
    case Tok::GreaterEq:
    case Tok::Ident: return true;
    default: return false;
    }
  }

  // A C condition (an int expression) for `e`.
  std::string cond(const Expr &e, Ctx &c) {
    if (e.is_constant)
      return e.value != 0 ? "1" : "0";
    if (e.kind == ExprKind::Binary)
      return cond_form(chain(e, c));
    if (!is_condition(e))
      return "(" + ex(e, c) + " != 0.0)";
    return "!(" + cond(*e.args[0], c) + ")"; // NOT
  }

  // Storage type of a plain variable read, or -1 for anything else.
  int read_type(const Expr &e) const {
    if (e.is_constant || e.ref != Ref::Variable || (e.kind != ExprKind::Name && e.kind != ExprKind::Index))
      return -1;
    int t = m_.vars[e.var].type;
    // Types 2 and 5 are reported as 1 because C compares their values as ints anyway, so a byte
    // and an int can be compared directly and exactly. A float and an int get different numbers
    // and go through double.
    return t == 2 || t == 5 ? 1 : t;
  }

  // An operand of a comparison. Two reads of the same storage kind (two
  // floats, two whole numbers) compare as they are stored: widening both to
  // double first would give the same answer, only slower.
  std::string operand(const Expr &e, const Expr &other, Ctx &c) {
    // The caller asks twice, with the operands the other way round, so both sides come out in the
    // same form. Two float reads give v3_a < v4_b without casts; in v3_a < 2.5 read_type gives -1
    // for the number, and v3_a is cast to double.
    int t = read_type(e);
    if (t >= 0 && t == read_type(other) && t != 4) {
      const Variable &var = m_.vars[e.var];
      return element(e.var, e.kind == ExprKind::Index ? offset(e, var, c) : std::string("0"));
    }
    return ex(e, c);
  }

  // The code of a binary operation: a condition (an int expression) or a
  // value (a double expression). A long chain wraps its code at the front
  // once per term, so the code is kept as the fronts added (the last added
  // goes first) and the rest, and is put together once: each term costs
  // its own length, not the length of the chain so far.
  struct Piece {
    bool condition = false;
    std::vector<std::string> fronts;
    std::string rest;

    // Starting from the leaf a, wrapping with "(" and " + b)" and then with "pow(" and ", c)"
    // leaves the fronts "(" and "pow(" and the rest "a + b), c)". text puts the last front first
    // and gives pow((a + b), c).
    void wrap(const char *front, const std::string &back) {
      fronts.push_back(front);
      rest += back;
    }
    std::string text() const {
      size_t n = rest.size();
      for (const std::string &f : fronts)
        n += f.size();
      std::string out;
      out.reserve(n);
      for (size_t k = fronts.size(); k-- > 0;)
        out += fronts[k];
      return out + rest;
    }
  };
  // The cast binds only to what follows it directly, so a condition's code has to be a single
  // operand: a name, a number, a parenthesised expression or a negated one. The flag must be kept
  // in step with the text, or the cast or the != 0.0 test goes missing.
  static Piece as_value(Piece p) {
    if (p.condition) {
      p.wrap("(double)", "");
      p.condition = false;
    }
    return p;
  }
  static Piece as_condition(Piece p) {
    if (!p.condition) {
      p.wrap("(", " != 0.0)");
      p.condition = true;
    }
    return p;
  }
  static Piece leaf(bool condition, std::string text) {
    Piece p;
    p.condition = condition;
    p.rest = std::move(text);
    return p;
  }
  static std::string ex_form(const Piece &p) { return as_value(p).text(); }
  static std::string cond_form(const Piece &p) { return as_condition(p).text(); }

  // A chain of binary operations (1 + 1 + ... + 1) leans to the left and
  // is as deep as it is long: its left spine is emitted in a loop, from
  // the first operand up, each operation taking the code of the one below
  // it as its left operand, so that no term takes a stack frame.
  Piece chain(const Expr &e, Ctx &c) {
    // spine holds the operations from the outermost down to the innermost, ending before the first
    // node that is constant or not binary. For a + b + c it is the sum with c, then a + b;
    // emission goes backwards and starts with a + b, the one operation called without left code.
    std::vector<const Expr *> spine;
    const Expr *node = &e;
    while (node->kind == ExprKind::Binary && !node->is_constant) {
      spine.push_back(node);
      node = node->args[0].get();
    }
    Piece below;
    for (size_t k = spine.size(); k-- > 0;) {
      below = operation(*spine[k], k + 1 < spine.size() ? &below : nullptr, c);
      // Every so many terms the chain so far goes into a variable of its
      // own, so that the C compiler, which parses nested parentheses by
      // recursion, never meets a nesting as deep as the chain.
      if (k > 0 && (spine.size() - k) % chain_piece == 0) {
        // With 300 operations the cuts come after 128 and 256, and the last 44 are returned as
        // they are; k > 0 keeps a chain of exactly 128 from being stored needlessly. The
        // variable's type follows the condition flag, so a condition stays one for the operation
        // above it.
        std::string s = temp("s");
        *c.pre += pad(c.ind) + (below.condition ? "int " : "double ") + s + " = " + below.text() + ";\n";
        below = leaf(below.condition, s);
      }
    }
    return below;
  }
  static const size_t chain_piece = 128;

  // One binary operation; `left` is the code of its left operand when that
  // is an operation already emitted (it is taken over), null when the
  // operand is to be emitted here.
  Piece operation(const Expr &e, Piece *left, Ctx &c) {
    if (e.op == Tok::Ident) { // AND, OR: the right side only when it decides
      // The right side is emitted into its own buffer. Without statements && and || give the short
      // circuit by themselves. With them, the left value goes into a variable and the statements
      // run inside an if: for AND when it is true, for OR when it is false. In that case the right
      // side's value is the result, so s takes it.
      Piece a = left ? as_condition(std::move(*left)) : leaf(true, cond(*e.args[0], c));
      std::string pb;
      Ctx cb = c;
      cb.pre = &pb;
      cb.ind = c.ind + 1;
      std::string b = cond(*e.args[1], cb);
      bool is_and = e.text == "AND";
      if (pb.empty()) {
        a.wrap("(", (is_and ? " && " : " || ") + b + ")");
        return a;
      }
      std::string s = temp("s");
      *c.pre += pad(c.ind) + "int " + s + " = " + a.text() + ";\n" + pad(c.ind) + "if (" + (is_and ? "" : "!") + s +
                ") {\n" + pb + pad(c.ind + 1) + s + " = " + b + ";\n" + pad(c.ind) + "}\n";
      return leaf(true, s);
    }
    if (is_condition(e)) {
      static const std::map<Tok, const char *> ops = {{Tok::Assign, " == "}, {Tok::NotEq, " != "},
                                                      {Tok::Less, " < "},    {Tok::LessEq, " <= "},
                                                      {Tok::Greater, " > "}, {Tok::GreaterEq, " >= "}};
      // Left code from chain is used as a double, and the right side then comes back as a double
      // as well, since read_type gives -1 for a binary left operand.
      Piece a = left ? as_value(std::move(*left)) : leaf(false, operand(*e.args[0], *e.args[1], c));
      a.wrap("(", ops.at(e.op) + operand(*e.args[1], *e.args[0], c) + ")");
      a.condition = true;
      return a;
    }
    Piece a = left ? as_value(std::move(*left)) : leaf(false, ex(*e.args[0], c));
    std::string b = ex(*e.args[1], c);
    switch (e.op) {
    case Tok::Plus: a.wrap("(", " + " + b + ")"); break;
    case Tok::Minus: a.wrap("(", " - " + b + ")"); break;
    case Tok::Star: a.wrap("(", " * " + b + ")"); break;
    case Tok::Slash: a.wrap("(", " / " + b + ")"); break;
    case Tok::Power: a.wrap("pow(", ", " + b + ")"); break;
    default: return leaf(false, "0.0");
    }
    return a;
  }

  static bool int_operation(const Expr &e) {
    return e.kind == ExprKind::Binary && (e.op == Tok::Plus || e.op == Tok::Minus || e.op == Tok::Star) &&
           e.args[0]->bounded && e.args[1]->bounded;
  }

  // A whole-number expression with a known range as a C int expression.
  std::string int_ex(const Expr &e, Ctx &c) {
    if (e.is_constant)
      return str(static_cast<long long>(e.value));
    if (e.kind == ExprKind::Name && e.ref == Ref::LoopIndex)
      return c.indices->at(e.text);
    if (int_operation(e)) {
      // A chain (i + 1 + 1 ...) is walked in a loop, as in chain().
      std::vector<const Expr *> spine;
      const Expr *node = &e;
      while (int_operation(*node) && !node->is_constant) {
        spine.push_back(node);
        node = node->args[0].get();
      }
      // The opening parentheses can be written at once, as the operations nest to the left: i + 1
      // + 2 has two entries in spine, so "((" and the loop variable come first, then " + 1)" and "
      // + 2)", giving ((i0_i + 1) + 2).
      std::string code(spine.size(), '(');
      code += int_ex(*node, c);
      for (size_t k = spine.size(); k-- > 0;) {
        Tok op = spine[k]->op;
        code += (op == Tok::Plus ? " + " : op == Tok::Minus ? " - " : " * ") + int_ex(*spine[k]->args[1], c) + ")";
      }
      return code;
    }
    if (e.kind == ExprKind::Unary && e.op == Tok::Minus && e.args[0]->bounded)
      return "(-" + int_ex(*e.args[0], c) + ")";
    if (e.kind == ExprKind::Switch && e.args[1]->bounded && e.args[2]->bounded) {
      std::string pre;
      Ctx inner = c;
      // The two values share the buffer pre. If it stays empty, the choice is written as an int
      // conditional; if not, the code falls through to the last line, where ex emits the SWITCH
      // with the statements under its if and else.
      inner.pre = &pre;
      std::string cd = cond(*e.args[0], c);
      std::string a = int_ex(*e.args[1], inner), b = int_ex(*e.args[2], inner);
      if (pre.empty())
        return "(" + cd + " ? " + a + " : " + b + ")";
    }
    if (is_condition(e))
      return cond(e, c);
    return "(int)" + ex(e, c); // a whole number within int range: exact
  }

  // The offset of an element read x[i, j, ...]: indices known to lie in
  // their dimension go straight in, others are checked when the step runs.
  std::string offset(const Expr &e, const Variable &var, Ctx &c) {
    // The layout is row-major: a dimension's stride is the product of the sizes after it. For
    // dimensions 3 and 4, x[i, 2] gets stride 4 for i and stride 1 for the 2, and becomes (i0_i -
    // 1) * 4 + 1. target_offset and tk_where follow the same layout and must change with it.
    std::string off;
    for (size_t d = 0; d < var.dims.size() && d < e.args.size(); ++d) {
      const Expr &ix = *e.args[d];
      long long stride = 1;
      for (size_t k = d + 1; k < var.dims.size(); ++k)
        stride *= var.dims[k];
      std::string zero_based;
      // An index whose known range lies within its dimension is written bare. One that is bounded
      // but may leave the dimension is checked by tk_ix in ints, and one without a known range by
      // tk_ixd, which rounds it first. After a failed check both return 0, so the read stays
      // inside the array.
      if (ix.bounded && ix.lo >= 1 && ix.hi <= var.dims[d]) {
        std::string i = int_ex(ix, c);
        zero_based = i == "1" ? "0" : "(" + i + " - 1)";
        if (ix.is_constant)
          zero_based = str(static_cast<long long>(ix.value) - 1);
      } else {
        std::string where = c_string(var.name);
        std::string place = ", " + str(c.place) + ", " + c.offset + ")";
        zero_based = ix.bounded ? "tk_ix(" + int_ex(ix, c) + ", " + str(var.dims[d]) + ", " + where + place
                                : "tk_ixd(" + ex(ix, c) + ", " + str(var.dims[d]) + ", " + where + place;
      }
      std::string term = stride == 1 ? zero_based : zero_based + " * " + str(stride);
      off = off.empty() ? term : off + " + " + term;
    }
    return off.empty() ? "0" : off;
  }

  std::string reduce(const Expr &e, Ctx &c) {
    std::string kind = e.text;
    for (char &ch : kind)
      ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    // The loop is opened in c.pre, the operand is emitted with pre still pointing there, and then
    // the loop is closed, so statements the operand needs land inside it. The order of these
    // appends is the structure of the emitted code. LAVG over i = 1 to 4 divides the sum by 4.0
    // after the loop; a range with hi below lo leaves 0.0.
    std::string r = temp("r");
    std::string k = temp("k");
    long long lo = e.lo, hi = e.hi;
    *c.pre += pad(c.ind) + "double " + r + " = 0.0;\n";
    *c.pre += pad(c.ind) + "for (int " + k + " = " + str(lo) + "; " + k + " <= " + str(hi) + "; ++" + k + ") {\n";
    std::string name = e.args[0]->text;
    // An inner reduction may reuse the name of an outer index. The outer C variable is remembered
    // here and put back at the end, so the inner one hides it only within its own operand.
    auto saved = c.indices->find(name) == c.indices->end() ? std::string() : c.indices->at(name);
    (*c.indices)[name] = k;
    Ctx inner = c;
    inner.ind = c.ind + 1;
    std::string x = ex(*e.args[3], inner);
    if (kind == "LMAX" || kind == "LMIN") {
      std::string y = temp("e");
      *c.pre += pad(c.ind + 1) + "double " + y + " = " + x + ";\n";
      *c.pre += pad(c.ind + 1) + "if (" + k + " == " + str(lo) + " || " + y + (kind == "LMAX" ? " > " : " < ") + r +
                ")\n" + pad(c.ind + 2) + r + " = " + y + ";\n";
    } else {
      *c.pre += pad(c.ind + 1) + r + " += " + x + ";\n";
    }
    *c.pre += pad(c.ind) + "}\n";
    if (kind == "LAVG" && hi >= lo)
      *c.pre += pad(c.ind) + r + " = " + r + " / " + num(static_cast<double>(hi - lo + 1)) + ";\n";
    if (saved.empty())
      c.indices->erase(name);
    else
      (*c.indices)[name] = saved;
    return r;
  }

  std::string call(const Expr &e, Ctx &c) {
    if (e.builtin < 0 && m_.vars[e.var].lookup) {
      // A lookup call has one argument per dimension to pick the element and then the point to
      // look up, which is therefore at dims.size(). offset stops at the number of dimensions and
      // does not take that last argument for an index.
      const Variable &var = m_.vars[e.var];
      std::string element = var.dims.empty() ? std::string("0") : offset(e, var, c);
      return "MS_lookup(&" + rec(e.var) + ", " + element + ", " + ex(*e.args[var.dims.size()], c) + ", " +
             str(var.lookup_kind) + ")";
    }
    if (e.builtin < 0) // a user function
      return "(double)uf" + str(e.var) + "(" + ex(*e.args[0], c) + ")";
    // A call with storage only reads what its own block computed earlier in the step; its
    // arguments are not emitted again here. step therefore has to write the site's block before
    // the expression.
    if (e.site >= 0)
      return site_output(m_.sites[e.site], c);
    if (e.builtin == B_STOCKREF)
      return site_output(m_.sites[e.target->site], c);
    if (e.builtin == B_MACRO)
      return ex(*e.args[0], c);
    if (e.aggregate)
      return aggregate(e, c);
    // MIN and MAX come in two forms, so the aggregate test has to precede the switch: over starred
    // dimensions they have already gone to aggregate, and with separate arguments they are handled
    // below.
    auto arg = [&](size_t k) { return ex(*e.args[k], c); };
    size_t n = e.args.size();
    switch (e.builtin) {
    case B_INIT: return arg(0); // in a constant of the run
    case B_QUANTUM: return "tk_quantum(" + arg(0) + ", " + arg(1) + ")";
    case B_SAFEDIV: return "tk_safediv(" + arg(0) + ", " + arg(1) + ", " + (n == 3 ? arg(2) : std::string("0.0")) + ")";
    // The second argument of checked chooses the test in tk_range: 2 accepts values from -1 to 1,
    // 3 accepts values from the given bound up, and 4 accepts values from 0 up. With the bound
    // 1e-300 a logarithm of 0 goes to tk_range_fail and not straight into log.
    case B_ASIN: return "asin(" + checked(arg(0), 2, "1.0", *e.args[0], "ARCSIN", c) + ")";
    case B_ACOS: return "acos(" + checked(arg(0), 2, "1.0", *e.args[0], "ARCCOS", c) + ")";
    case B_SINH: return "sinh(" + arg(0) + ")";
    case B_COSH: return "cosh(" + arg(0) + ")";
    case B_TANH: return "tanh(" + arg(0) + ")";
    case B_STEP: return "tk_step(" + arg(0) + ", " + arg(1) + ")";
    case B_RAMP: return "tk_ramp(" + arg(0) + ", " + arg(1) + ", " + (n == 3 ? arg(2) : std::string("INFINITY")) + ")";
    // With magnitude 10, first 0, interval 5 and a step of 1, tk_pulse at time 5 finds a pulse at
    // 5 and returns 10 / 1. At time 6 the latest pulse is still the one at 5, before the step, and
    // the result is 0. Without a third argument the interval is 0 and there is one pulse.
    case B_PULSE: return "tk_pulse(" + arg(0) + ", " + arg(1) + ", " + (n == 3 ? arg(2) : std::string("0.0")) + ")";
    case B_ABS: return "fabs(" + arg(0) + ")";
    case B_LOG10: return "log10(" + checked(arg(0), 3, "1e-300", *e.args[0], "LOG10", c) + ")";
    case B_LOG:
      if (n == 2)
        return "(log(" + checked(arg(0), 3, "1e-300", *e.args[0], "LOG", c) + ") / log(" +
               checked(arg(1), 3, "1e-300", *e.args[1], "LOG", c) + "))";
      return "log(" + checked(arg(0), 3, "1e-300", *e.args[0], "LOG", c) + ")";
    case B_SQRT: return "sqrt(" + checked(arg(0), 4, "0.0", *e.args[0], "SQRT", c) + ")";
    case B_EXP: return "exp(" + arg(0) + ")";
    case B_SIN: return "sin(" + arg(0) + ")";
    case B_COS: return "cos(" + arg(0) + ")";
    case B_TAN: return "tan(" + arg(0) + ")";
    case B_ATAN: return "atan(" + arg(0) + ")";
    case B_FLOOR: return "floor(" + arg(0) + ")";
    case B_ROUND: return "round(" + arg(0) + ")";
    case B_MOD: return "mod(" + arg(0) + ", " + arg(1) + ")";
    case B_UNIFORM: return "uniform(" + arg(0) + ", " + arg(1) + ")";
    case B_GAUSS: return "gauss(" + arg(0) + ", " + arg(1) + ")";
    case B_MIN:
    case B_MAX:
    case B_AVG: {
      // A 4 goes before each value and -1 ends the list, so MIN(3, x) becomes varmin(4, 3.0, 4,
      // (double)v5_x, -1). 4 is the type number of a double, so the values have to be doubles:
      // this relies on the casts in ex and on num writing 3.0, not 3.
      std::string s = e.builtin == B_MIN ? "varmin(" : e.builtin == B_MAX ? "varmax(" : "avg(";
      for (size_t k = 0; k < e.args.size(); ++k)
        s += "4, " + arg(k) + ", ";
      return s + "-1)";
    }
    case B_LAST: {
      const Expr &x = *e.args[0];
      // The first argument is read from the previous-value copy and not evaluated, so it has to be
      // a plain variable or element with last_copy set; storage declares the copy only then.
      std::string prev = "(double)" + last_element(x.var, x.kind == ExprKind::Index
                                                              ? offset(x, m_.vars[x.var], c)
                                                              : std::string("0"));
      return choose_last(prev, *e.args[1], c);
    }
    }
    return "0.0";
  }

  std::string choose_last(const std::string &prev, const Expr &initial, Ctx &c) {
    std::string p;
    Ctx ci = c;
    ci.pre = &p;
    ci.ind = c.ind + 1;
    std::string xi = ex(initial, ci);
    if (p.empty())
      return "(tk_initial ? " + xi + " : " + prev + ")";
    std::string s = temp("s");
    *c.pre += pad(c.ind) + "double " + s + " = " + prev + ";\n" + pad(c.ind) + "if (tk_initial) {\n" + p +
              pad(c.ind + 1) + s + " = " + xi + ";\n" + pad(c.ind) + "}\n";
    return s;
  }

  // ---- Built-ins with storage of their own ------------------------------------------
  // Each call (a site) has one instance per element of the loops around it.
  // Its output and, at the first step, its initial value are computed in a
  // block of their own before the equation that holds the call, so a call
  // inside a SWITCH keeps integrating when the other value is chosen; the
  // derivatives of its hidden states (and the input a pipeline delay keeps)
  // are computed at the end of the step, when everything they read is.

  // The instance of a site at the loop variables of `c`, as a C int.
  std::string site_instance(const Site &st, const Ctx &c) const {
    // Built from the innermost loop outwards, with a stride that is the product of the lengths
    // inside. For i from 1 to 3 around j from 1 to 4 this gives (i - 1) * 4 + (j - 1), with the C
    // loop variables for i and j. The lower bound is subtracted because a loop need not start at
    // 1.
    std::string off;
    long long stride = 1;
    for (size_t k = st.loops.size(); k-- > 0;) {
      const SiteLoop &l = st.loops[k];
      std::string term = "(" + c.indices->at(l.name) + " - " + str(l.lo) + ")";
      if (stride != 1)
        term += " * " + str(stride);
      off = off.empty() ? term : term + " + " + off;
      stride *= l.hi - l.lo + 1;
    }
    return off.empty() ? "0" : off;
  }

  // Where the hidden states of instance `inst` begin, in `vec`.
  static std::string site_states(const char *vec, const Site &st, const std::string &inst) {
    // An instance takes as many consecutive doubles as the site has stages: with offset 10 and 3
    // stages, instance 2 begins at 10 + 2 * 3 = 16. The result is a sum without parentheses, so
    // callers put them around it before they index it.
    std::string base = std::string(vec) + " + " + str(st.state_offset);
    if (inst == "0")
      return base;
    return base + " + (" + inst + ")" + (st.stages == 1 ? std::string() : " * " + str(st.stages));
  }

  // What a site is, for a comment beside its storage: the built-in and
  // the variable (a name of the emitter's own making).
  std::string site_title(const Site &st) const {
    static const char *const names[] = {"INIT", "SMTH1", "SMTH3", "SMTHN", "DELAY1", "DELAY3",
                                        "DELAYN", "TREND", "FORECAST", "DELAY"};
    // The array is indexed from B_INIT, so its order has to follow the enumerators. B_STOCK has no
    // entry; storage asks for a title only for sites with an output array, which leaves stocks
    // out.
    return std::string(names[st.builtin - B_INIT]) + " in " + value_name(st.var);
  }

  static bool smooth(int b) { return b == B_SMTH1 || b == B_SMTH3 || b == B_SMTHN; }
  static bool stage_delay(int b) { return b == B_DELAY1 || b == B_DELAY3 || b == B_DELAYN; }

  std::string site_output(const Site &st, const Ctx &c) const {
    // Smoothing and stock sites have no output array: their value is the last of their states. The
    // others read h, which site_block computes, and storage declares h by the same distinction.
    // The number si comes from the site's address, so st must be an element of m_.sites and not a
    // copy.
    std::string inst = site_instance(st, c);
    int si = static_cast<int>(&st - &m_.sites[0]);
    if (smooth(st.builtin) || st.builtin == B_STOCK)
      return "(" + site_states("MS_state_double", st, inst) + ")[" + str(st.stages - 1) + "]";
    return "h" + str(si) + "[" + inst + "]";
  }

  // The sites in `e`, each after the sites in its own arguments, the
  // arguments in their order (a macro's stocks in the order of its locals).
  static void sites_in(const Expr &e, std::vector<int> &out) {
    // An explicit stack replaces recursion, so a long chain does not use up the C++ stack. A site
    // is added after its arguments have been walked, which puts the inner call of
    // SMTH1(DELAY1(...), ...) first; its output must exist before the outer block reads it.
    std::vector<std::pair<const Expr *, size_t>> stack{{&e, 0}}; // node, next argument
    out.clear();
    while (!stack.empty()) {
      auto &[x, next] = stack.back();
      if (next < x->args.size()) {
        // next is a reference into the stack, so it is advanced before push_back, which may move
        // the elements; the loop then takes a fresh reference.
        const Expr *a = x->args[next++].get();
        stack.push_back({a, 0});
        continue;
      }
      if (x->kind == ExprKind::Call && x->site >= 0)
        out.push_back(x->site);
      stack.pop_back();
    }
  }

  // Opens the loops of a site at `ind` into `code`; returns the depth inside.
  int site_loops(const Site &st, int ind, std::map<std::string, std::string> &indices, std::string &code) {
    int depth = ind;
    for (const SiteLoop &l : st.loops) {
      std::string k = temp("k");
      indices[l.name] = k;
      code += pad(depth) + "for (int " + k + " = " + str(l.lo) + "; " + k + " <= " + str(l.hi) + "; ++" + k +
              ") {\n";
      ++depth;
    }
    return depth;
  }
  void close_loops(const Site &st, int ind, std::string &code) const {
    for (size_t k = st.loops.size(); k > 0; --k)
      code += pad(ind + static_cast<int>(k) - 1) + "}\n";
  }

  // `x` evaluated into a new constant of the block.
  std::string value_of(const Expr &x, Ctx &c, const char *prefix) {
    // ex runs before the declaration is appended, because it may itself append statements to the
    // same buffer that the value depends on. The name lets callers use the value several times
    // while it is computed once.
    std::string v = ex(x, c);
    std::string name = temp(prefix);
    *c.pre += pad(c.ind) + "const double " + name + " = " + v + ";\n";
    return name;
  }

  std::string time_arg(const Expr &call, const std::string &x, bool pipeline) {
    // The stages and averages divide by their time, so tk_time turns down 0 as well as negative
    // values. A pipeline delay only subtracts its time from the current one, so tk_delay_time
    // accepts 0.
    return std::string(pipeline ? "tk_delay_time(" : "tk_time(") + x + ", " + what(call) + ")";
  }

  // The blocks of the sites in `e`, at `ind`.
  void site_blocks(const Expr &e, int ind, std::string &out) {
    std::vector<int> list;
    sites_in(e, list);
    for (int si : list)
      site_block(si, ind, out);
  }

  // Collects three parts for one site: body with the constants needed at each step, init for the
  // first step alone, and outs with the output. They are found in mixed order below and joined at
  // the end. Smoothing and stock sites leave outs empty, as site_output reads their states.
  void site_block(int si, int ind, std::string &out) {
    const Site &st = m_.sites[si];
    const Expr &e = *st.call;
    int b = st.builtin;
    std::map<std::string, std::string> indices;
    std::string code;
    int depth = site_loops(st, ind, indices, code);
    std::string body;
    // The place stays at -1 in this context, so a range check that fails inside a site's arguments
    // is reported with the time but without an equation.
    Ctx c{&body, depth + 1, &indices, std::string()};
    std::string inst = site_instance(st, c);
    std::string h = "h" + str(si) + "[" + inst + "]";
    std::string init, outs; // the initial part; the output's statement
    Ctx ci{&init, depth + 2, &indices, std::string()};
    // SMTHN, DELAYN and FORECAST have one more argument before the optional initial value than the
    // others. Without that value a smoothing or delay starts from its input, args[0]. For TREND
    // and FORECAST the argument is a growth rate and defaults to 0.0.
    int initial_arg = b == B_SMTHN || b == B_DELAYN || b == B_FORECAST ? 3 : b == B_STOCK ? 1 : 2;
    auto initial_value = [&]() { return value_of(*e.args[st.has_initial ? initial_arg : 0], ci, "v"); };
    auto set_states = [&](const std::string &v) {
      std::string states = site_states("MS_state_double", st, inst);
      if (st.stages <= 4) {
        for (int k = 0; k < st.stages; ++k)
          init += pad(depth + 2) + "(" + states + ")[" + str(k) + "] = " + v + ";\n";
      } else {
        init += pad(depth + 2) + "for (int s = 0; s < " + str(st.stages) + "; ++s)\n" + pad(depth + 3) + "(" +
                states + ")[s] = " + v + ";\n";
      }
    };
    if (b == B_INIT) {
      std::string x = ex(*e.args[0], ci);
      init += pad(depth + 2) + h + " = " + x + ";\n";
    } else if (smooth(b) || b == B_STOCK) {
      set_states(initial_value());
    } else if (stage_delay(b)) {
      // A delay's stages hold what is in transit, so they start at the value times the stage time,
      // and the output divides by that time again. DELAY3 with a time of 6 and an initial value of
      // 10 has a stage time of 2, states of 20 and an output of 20 / 2 = 10.
      std::string d = value_of(*e.args[1], c, "d");
      std::string per = temp("P");
      body += pad(depth + 1) + "const double " + per + " = " + time_arg(e, d, false) + " / " + num(st.stages) + ";\n";
      std::string v = initial_value();
      set_states(v + " * " + per);
      outs += pad(depth + 1) + h + " = (" + site_states("MS_state_double", st, inst) + ")[" + str(st.stages - 1) +
              "] / " + per + ";\n";
    } else if (b == B_TREND || b == B_FORECAST) {
      // The average starts where the trend comes out as the given rate: with an input of 110, r =
      // 0.05 and T = 2 it is 110 / 1.1 = 100, and tk_trend gives (110 - 100) / (2 * 100) = 0.05.
      // FORECAST extends the input by that trend over the horizon.
      std::string in = value_of(*e.args[0], c, "in");
      std::string T = value_of(*e.args[1], c, "T");
      std::string r = st.has_initial ? value_of(*e.args[initial_arg], ci, "r") : std::string("0.0");
      std::string state = "(" + site_states("MS_state_double", st, inst) + ")[0]";
      init += pad(depth + 2) + state + " = " + in + " / (1.0 + " + r + " * " + T + ");\n";
      std::string trend = "tk_trend(" + in + ", " + state + ", " + time_arg(e, T, false) + ")";
      if (b == B_TREND) {
        outs += pad(depth + 1) + h + " = " + trend + ";\n";
      } else {
        std::string horizon = value_of(*e.args[2], c, "hz");
        outs += pad(depth + 1) + h + " = " + in + " * (1.0 + " + trend + " * " + horizon + ");\n";
      }
    } else if (b == B_DELAY) {
      // The pipe is cleared at the first step so that inputs of an earlier run do not come out in
      // this one. While the time asked for lies before the start, the output is hi; the tolerance
      // of a billionth of a step keeps rounding in the subtraction from pushing a time at the
      // start to the wrong side.
      std::string d = value_of(*e.args[1], c, "d");
      std::string hi = "hi" + str(si) + "[" + inst + "]";
      std::string pipe = "&p" + str(si) + "[" + inst + "]";
      std::string v = initial_value();
      init += pad(depth + 2) + "MS_pipe_clear(" + pipe + ");\n" + pad(depth + 2) + hi + " = " + v + ";\n";
      std::string back = temp("b");
      body += pad(depth + 1) + "const double " + back + " = tk_t - " + time_arg(e, d, true) + ";\n";
      outs += pad(depth + 1) + h + " = " + back + " < tk_start - 1e-9 * tk_dt ? " + hi + " : MS_pipe_at(" + pipe +
              ", " + back + ", 1e-9 * tk_dt, " + hi + ");\n";
    }
    // The block's constants, then the initial part, then the output (which
    // reads the states the initial part sets).
    code += pad(depth) + "{\n" + body;
    if (!init.empty())
      code += pad(depth + 1) + "if (tk_initial) {\n" + init + pad(depth + 1) + "}\n";
    code += outs + pad(depth) + "}\n";
    close_loops(st, ind, code);
    out += code;
  }

  // The derivatives of the sites' hidden states and the inputs the
  // pipeline delays keep, at the end of the step.
  void site_rates(std::string &out) {
    for (size_t si = 0; si < m_.sites.size(); ++si) {
      const Site &st = m_.sites[si];
      int b = st.builtin;
      if (b == B_INIT)
        continue;
      const Expr &e = *st.call;
      std::map<std::string, std::string> indices;
      std::string code;
      int depth = site_loops(st, 1, indices, code);
      std::string body;
      Ctx c{&body, depth + 1, &indices, std::string()};
      std::string inst = site_instance(st, c);
      std::string in = value_of(*e.args[0], c, "in");
      if (b == B_DELAY) {
        // The input is only parked in q here. MS_do_save_hist_data pushes it into the pipe
        // together with the time, so the pipe grows when that function is called, not with each
        // evaluation of the step.
        body += pad(depth + 1) + "q" + str(static_cast<long long>(si)) + "[" + inst + "] = " + in + ";\n";
      } else if (b == B_STOCK) {
        body += pad(depth + 1) + "(" + site_states("MS_dstate_double", st, inst) + ")[0] = " + in + ";\n";
      } else {
        std::string T = value_of(*e.args[1], c, "T");
        std::string per = st.stages == 1 ? time_arg(e, T, false)
                                         : "(" + time_arg(e, T, false) + " / " + num(st.stages) + ")";
        std::string S = "S" + str(++temps_), D = "D" + str(temps_);
        body += pad(depth + 1) + "const double *" + S + " = " + site_states("MS_state_double", st, inst) + ";\n" +
                pad(depth + 1) + "double *" + D + " = " + site_states("MS_dstate_double", st, inst) + ";\n";
        std::string P = "P" + str(temps_);
        body += pad(depth + 1) + "const double " + P + " = " + per + ";\n";
        // A smoothing stage moves towards its input by (prev - S) / P, while a delay stage gains
        // its inflow and loses S / P. That loss is the inflow of the next stage, so what leaves
        // one enters the other. With P = 2, S = 20 and an inflow of 10 the derivative is 10 - 20 /
        // 2 = 0.
        auto stage = [&](const std::string &k, const std::string &prev) {
          if (stage_delay(b))
            return pad(depth + 1) + D + "[" + k + "] = " + prev + " - " + S + "[" + k + "] / " + P + ";\n";
          return pad(depth + 1) + D + "[" + k + "] = (" + prev + " - " + S + "[" + k + "]) / " + P + ";\n";
        };
        std::string first = in;
        body += stage("0", first);
        auto prev_of = [&](const std::string &k) {
          return stage_delay(b) ? S + "[" + k + "] / " + P : S + "[" + k + "]";
        };
        if (st.stages <= 4) {
          for (int k = 1; k < st.stages; ++k)
            body += stage(str(k), prev_of(str(k - 1)));
        } else {
          body += pad(depth + 1) + "for (int s = 1; s < " + str(st.stages) + "; ++s)\n  " +
                  stage("s", prev_of("s - 1"));
        }
      }
      code += pad(depth) + "{\n" + body + pad(depth) + "}\n";
      close_loops(st, 1, code);
      out += code;
    }
  }

  // ---- Equations ------------------------------------------------------------------
  // The offset of an indexed equation's target element: its loop indices
  // and fixed numbers, as a C int expression.
  std::string target_offset(const Equation &eq, const Variable &var,
                            const std::map<std::string, std::string> &indices) const {
    // Unlike offset, this needs no run-time check, as a target index is either a loop index or a
    // fixed number. In dimensions 5 and 4 the target x[i, 3] gives (i0_i - 1) * 4 + 2.
    std::string off;
    for (size_t d = 0; d < eq.indices.size(); ++d) {
      const Expr &ix = *eq.indices[d];
      long long stride = 1;
      for (size_t k = d + 1; k < var.dims.size(); ++k)
        stride *= var.dims[k];
      std::string z = ix.ref == Ref::LoopIndex ? "(" + indices.at(ix.text) + " - 1)"
                                               : str(static_cast<long long>(ix.value) - 1);
      std::string term = stride == 1 ? z : z + " * " + str(stride);
      off = off.empty() ? term : off + " + " + term;
    }
    return off.empty() ? "0" : off;
  }

  // Emits `lhs(offset) = value` for one equation over its ranges.
  void assign(const Equation &eq, int v, const Expr &value, int ind, bool rate, std::string &out) {
    // The range loops are kept in open and the statements the value needs in body, because the
    // skip test is known last but has to come first inside the loops. Between them the assignment
    // is formed for one of three cases: a scalar, a whole array or an indexed element.
    const Variable &var = m_.vars[v];
    std::map<std::string, std::string> indices;
    std::string body;
    int depth = ind;
    std::string open;
    for (const Range &r : eq.ranges) {
      long long lo = static_cast<long long>(r.lo->value), hi = static_cast<long long>(r.hi->value);
      std::string k = "i" + str(static_cast<long long>(indices.size())) + ident_part(r.name);
      indices[r.name] = k;
      open += pad(depth) + "for (int " + k + " = " + str(lo) + "; " + k + " <= " + str(hi) + "; ++" + k + ") {\n";
      ++depth;
    }
    Ctx c{&body, depth, &indices, std::string()};
    // The equation's number comes from its address, so eq must be an element of
    // m_.program.equations. An array assigned as a whole reports the offset -1, as no single
    // element is meant.
    c.place = place_of(v, static_cast<int>(&eq - &m_.program.equations[0]));
    c.offset = eq.indices.empty() ? (var.size == 1 ? "0" : "-1") : target_offset(eq, var, indices);
    int type = var.type;
    // A whole number known to fit the storage type is stored as it is.
    bool fits = !rate && !var.nonneg && value.bounded && type != 0 && type != 4 &&
                (type == 1 || (type == 5 && value.lo >= 0 && value.hi <= 255) ||
                 (type == 2 && value.lo >= 0 && value.hi <= 1));
    // A nonnegative stock's rate goes through tk_held_rate; its initial value, like other
    // nonnegative values, is cut at 0 by tk_nonneg. With a stock of 10, a step of 0.5, an inflow
    // of 4 and outflows of 15 and 20 there is 10 / 0.5 + 4 = 24 to give: the first takes 15, the
    // second the 9 left, and the rate is 4 - 15 - 9 = -20, which just empties the stock.
    bool held = rate && var.nonneg;
    std::string x = held ? held_terms(value, c) : fits ? int_ex(value, c) : ex(value, c);
    if (var.nonneg && !rate)
      x = "tk_nonneg(" + x + ")";
    auto lhs = [&](const std::string &off) {
      if (rate)
        return std::string(var.type == 4 ? "MS_dstate_double[" : "MS_dstate_float[") + str(var.state_offset) + " + " +
               off + "]";
      return element(v, off);
    };
    // A nonnegative stock's rate at element `off`: its outflows held to
    // what it holds and takes in within the step.
    auto rate_at = [&](const std::string &off, const std::string &xs) {
      return held ? "tk_held_rate((double)" + element(v, off) + ", " + x + ")" : xs;
    };
    std::string stmt;
    if (eq.indices.empty()) {
      if (var.size == 1) {
        stmt = pad(depth) + lhs("0") + " = " + convert(type, rate_at("0", x), fits) + ";\n";
      } else if (held) {
        stmt = pad(depth) + "for (int e = 0; e < " + str(var.size) + "; ++e)" + skip("e", eq) + "\n" + pad(depth + 1) +
               lhs("e") + " = " + convert(type, rate_at("e", x)) + ";\n";
      } else {
        // The value is computed once and then copied to the elements. A held rate cannot be shared
        // like that, as it depends on what each element holds, so the branch above calls
        // tk_held_rate inside the loop.
        std::string s = temp("b");
        stmt = pad(depth) + "const " + std::string(fits ? "int " : "double ") + s + " = " + x + ";\n" + pad(depth) +
               "for (int e = 0; e < " + str(var.size) + "; ++e)" + skip("e", eq) + "\n" + pad(depth + 1) + lhs("e") +
               " = " + convert(type, s, fits) + ";\n";
      }
    } else {
      std::string off = target_offset(eq, var, indices);
      stmt = pad(depth) + lhs(off) + " = " + convert(type, rate_at(off, x), fits) + ";\n";
      if (!eq.except_offsets.empty()) {
        // The elements left to other equations are skipped before anything
        // of this one is computed for them.
        std::string cond;
        for (long long o : eq.except_offsets)
          cond += (cond.empty() ? "" : " || ") + std::string("o == ") + str(o);
        // The test goes in front of body, which itself goes inside the loops, so continue moves on
        // to the next round of the innermost range loop before a statement of this element runs.
        // The braces keep the name o to the test.
        body = pad(depth) + "{\n" + pad(depth + 1) + "const int o = " + off + ";\n" + pad(depth + 1) + "if (" + cond +
               ") continue;\n" + pad(depth) + "}\n" + body;
      }
    }
    // Statements of an equation without ranges would stand bare in the function, so braces give
    // them a scope of their own; with ranges, the loops' braces do that.
    bool block = !body.empty() && eq.ranges.empty();
    if (block)
      out += pad(ind) + "{\n";
    out += open + (block ? indent(body) : body) + (block ? indent(stmt) : stmt);
    for (size_t k = eq.ranges.size(); k > 0; --k)
      out += pad(ind + static_cast<int>(k) - 1) + "}\n";
    if (block)
      out += pad(ind) + "}\n";
  }

  // The terms of a nonnegative stock's rate, in the order written: those
  // added are its inflows, those subtracted its outflows (the order is
  // their priority). Returns "in, (const double[]){o1, ...}, n" for
  // tk_held_rate, the terms computed into constants of the statement.
  std::string held_terms(const Expr &rate, Ctx &c) {
    // The right operand is pushed first, so the left one comes off first and the terms keep their
    // written order. The flag is turned over on the right of a minus and under a unary minus: a -
    // (b - c) + d gives a, c and d as inflows and b as the one outflow. Products and other
    // expressions are taken whole, under the sign they stand in.
    std::vector<std::pair<const Expr *, bool>> terms, stack{{&rate, false}};
    while (!stack.empty()) {
      auto [e, minus] = stack.back();
      stack.pop_back();
      if (!e->is_constant && e->kind == ExprKind::Binary && (e->op == Tok::Plus || e->op == Tok::Minus)) {
        stack.push_back({e->args[1].get(), e->op == Tok::Minus ? !minus : minus});
        stack.push_back({e->args[0].get(), minus});
      } else if (!e->is_constant && e->kind == ExprKind::Unary && e->op == Tok::Minus) {
        stack.push_back({e->args[0].get(), !minus});
      } else {
        terms.push_back({e, minus});
      }
    }
    std::string in, outs;
    int nout = 0;
    for (auto [e, minus] : terms) {
      std::string x = ex(*e, c);
      if (minus) {
        // The outflows become named constants listed in a compound literal, and their order there
        // is the order in which tk_held_rate serves them. Without outflows NULL and 0 are passed.
        std::string o = temp("o");
        *c.pre += pad(c.ind) + "const double " + o + " = " + x + ";\n";
        outs += (nout++ ? ", " : "") + o;
      } else {
        in = in.empty() ? x : "(" + in + " + " + x + ")";
      }
    }
    std::string total = temp("in");
    *c.pre += pad(c.ind) + "const double " + total + " = " + (in.empty() ? std::string("0.0") : in) + ";\n";
    return total + ", " + (nout ? "(const double[]){" + outs + "}" : std::string("NULL")) + ", " + str(nout);
  }

  // " { if (e == 3 || ...) continue; }": the broadcast loop skips the
  // elements an equation leaves to others.
  static std::string skip(const char *e, const Equation &eq) {
    if (eq.except_offsets.empty())
      return std::string();
    std::string cond;
    for (long long o : eq.except_offsets)
      cond += (cond.empty() ? "" : " || ") + std::string(e) + " == " + str(o);
    // The text returned, such as " if (!(e == 3 || e == 7))", governs the single assignment on the
    // line after the for.
    return " if (!(" + cond + "))";
  }

  static std::string indent(const std::string &s) {
    std::string out;
    size_t start = 0;
    // The text must end with a newline: after a last line without one, find gives npos, nl + 1
    // wraps to 0 and the loop would start over.
    while (start < s.size()) {
      size_t nl = s.find('\n', start);
      out += "  " + s.substr(start, nl - start + 1);
      start = nl + 1;
    }
    return out;
  }

  // ---- Sections -----------------------------------------------------------------------
  void header() { out_ += header_text(multi_ ? 1 : 0); }

  // The opening of a unit: 0 the one unit of a small model, 1 the first
  // unit of a large one (which defines what the units share), 2 a unit of
  // equation blocks (which declares it).
  std::string header_text(int kind) const {
    std::string h;
    // Apart from the names replaced at the end of this method, the helpers are static and repeated
    // in each unit. tk_stream goes around the cache only for aligned copies of at least 1024 bytes
    // and uses memcpy otherwise. Its streamed stores are weakly ordered, which is why
    // MS_do_save_data ends with a fence.
    h += "/* Model code generated by teskc: the description tables, the current values,\n"
            "   the equation step and the save functions of one model. */\n"
            "#define _GNU_SOURCE\n#include \"tesk_model.h\"\n\n#include <dlfcn.h>\n#include <math.h>\n"
            "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n#ifdef __SSE2__\n#include <emmintrin.h>\n"
            "#endif\n\n";
    h += "#define NVAR " + str(static_cast<long long>(m_.vars.size())) + "\n";
    h += "#define NTYPE " + str(static_cast<long long>(m_.types.size())) + "\n";
    h += "#define NDOMAIN " + str(static_cast<long long>(m_.domains.size())) + "\n";
    h += "#define NTIMEDOMAIN " + str(m_.time_domain >= 0 ? 1 : 0) + "\n";
    h += "#define NMODCLASS " + str(static_cast<long long>(m_.classes.size())) + "\n";
    h += "#define NMODINST " + str(static_cast<long long>(m_.instances.size())) + "\n\n";
    if (kind != 2)
      h += "static const char tk_source[] __attribute__((used)) = " + c_string(m_.source_path) + ";\n";
    h += "static double tk_t;   /* the current time */\n"
            "static int tk_initial; /* set during the first step of a run */\n\n"
            "/* Conversions into the storage types: to the nearest whole number,\n"
            "   held within the type's range (NaN gives 0). */\n"
            "static inline int tk_int(double x) {\n"
            "  if (!(x > -2147483648.5)) return x != x ? 0 : (-2147483647 - 1);\n"
            "  if (x >= 2147483647.5) return 2147483647;\n"
            "  return (int)lround(x);\n}\n"
            "static inline unsigned char tk_byte(double x) {\n"
            "  if (!(x > 0.0)) return 0;\n  if (x >= 255.0) return 255;\n  return (unsigned char)lround(x);\n}\n"
            "static inline int tk_bool(double x) { return x != 0.0; }\n\n"
            "/* An index checked when the step runs: outside its dimension it stops\n"
            "   the run with a message and reads the first element. */\n"
            "/* Where a run-time check failed: \" in main.y[2] at t = 3 (m.tesk:5)\",\n"
            "   from the place table of the equations (at the end) and the offset of\n"
            "   the element being computed (-1: every element). */\n"
            "static void tk_where(char *buf, size_t size, int site, int offset);\n"
            "static void tk_index_error(const char *name, double index, int size, int site, int offset) {\n"
            "  char where[400], msg[600];\n"
            "  tk_where(where, sizeof where, site, offset);\n"
            "  snprintf(msg, sizeof msg, \"index %.15g of %.60s outside 1 to %d%s\", index, name, size, where);\n"
            "  MS_error(msg);\n}\n"
            "static inline int tk_ix(long long i, int size, const char *name, int site, int offset) {\n"
            "  if (i >= 1 && i <= size) return (int)(i - 1);\n"
            "  tk_index_error(name, (double)i, size, site, offset);\n  return 0;\n}\n"
            "static inline int tk_ixd(double x, int size, const char *name, int site, int offset) {\n"
            "  double r = round(x);\n"
            "  if (r >= 1.0 && r <= (double)size) return (int)r - 1;\n"
            "  tk_index_error(name, x, size, site, offset);\n  return 0;\n}\n"
            "/* An operand checked when the step runs, as MS_check_float_range checks\n"
            "   it; one that fails is reported with its place and value. */\n"
            "static double tk_range_fail(double x, int check, double bound, const char *what, const char *fn,\n"
            "                            int site, int offset) {\n"
            "  char where[400], place[600], operand[300];\n"
            "  tk_where(where, sizeof where, site, offset);\n"
            "  snprintf(place, sizeof place, \"%s%s\", fn, where);\n"
            "  snprintf(operand, sizeof operand, \"%.200s = %.15g\", what, x);\n"
            "  return MS_check_float_range(x, check, bound, operand, place);\n}\n"
            "static inline double tk_range(double x, int check, double bound, const char *what, const char *fn,\n"
            "                              int site, int offset) {\n"
            "  if (check == 2 ? fabs(x) <= 1.0 : check == 3 ? x >= bound : x >= 0.0) return x;\n"
            "  return tk_range_fail(x, check, bound, what, fn, site, offset);\n}\n\n"
            "/* The run's step, start and end, read at its first step. */\n"
            "static double tk_dt = 1.0, tk_start = 0.0, tk_stop = 0.0;\n"
            "static void tk_run_values(void) {\n"
            "  if (NTIMEDOMAIN == 0) return;\n"
            "  tk_dt = MS_get_domain_step(0);\n"
            "  if (!(tk_dt > 0.0)) tk_dt = 1000.0;\n"
            "  tk_start = MS_get_domain_min(0);\n  tk_stop = MS_get_domain_max(0);\n}\n\n"
            "/* Test inputs. A time within a billionth of a step of an event counts\n"
            "   as at the event. */\n"
            "static inline double tk_step(double height, double start) {\n"
            "  return tk_t >= start - 1e-9 * tk_dt ? height : 0.0;\n}\n"
            "static inline double tk_ramp(double slope, double start, double end) {\n"
            "  if (tk_t <= start) return 0.0;\n"
            "  return slope * ((tk_t < end ? tk_t : end) - start);\n}\n"
            "/* magnitude / DT in the step that holds a pulse: at first, then every\n"
            "   interval (one pulse when the interval is not above 0). */\n"
            "static inline double tk_pulse(double magnitude, double first, double interval) {\n"
            "  double tol = 1e-9 * tk_dt, end = tk_t + tk_dt - tol;\n"
            "  if (!(first < end)) return 0.0;\n"
            "  double p = first;\n"
            "  if (interval > 0.0) p = first + floor((end - first) / interval) * interval;\n"
            "  if (p >= end) p -= interval;\n"
            "  return p >= tk_t - tol ? magnitude / tk_dt : 0.0;\n}\n\n"
            "/* A nonnegative flow: 0 for a negative value. */\n"
            "static inline double tk_nonneg(double x) { return x < 0.0 ? 0.0 : x; }\n"
            "/* A nonnegative stock's rate: its outflows, in their order, take what\n"
            "   the stock holds and takes in within the step, and no more. */\n"
            "static double tk_held_rate(double stock, double in, const double *out, int n) {\n"
            "  double left = stock / tk_dt + in, rate = in;\n"
            "  for (int k = 0; k < n; ++k) {\n"
            "    double o = out[k];\n"
            "    if (o > 0.0 && o > left) o = left > 0.0 ? left : 0.0;\n"
            "    left -= o;\n    rate -= o;\n  }\n"
            "  /* a negative inflow drains it no further either */\n"
            "  if (stock >= 0.0 && rate < -stock / tk_dt) rate = -stock / tk_dt;\n  return rate;\n}\n\n"
            "static inline double tk_quantum(double x, double q) { return q <= 0.0 ? x : q * trunc(x / q); }\n"
            "static inline double tk_safediv(double a, double b, double on_zero) { return b == 0.0 ? on_zero : a / b; }\n"
            "static inline double tk_trend(double input, double average, double time) {\n"
            "  return average == 0.0 ? 0.0 : (input - average) / (time * fabs(average));\n}\n"
            "/* Averaging and delay times: one not above 0 (a pipeline delay's:\n"
            "   below 0) stops the run with a message. */\n"
            "static void tk_time_error(double x, const char *where, int pipeline) {\n"
            "  char msg[200];\n"
            "  snprintf(msg, sizeof msg, \"%.100s: the time must be %s 0, not %.6g\", where, pipeline ? \"at least\" : \"above\", x);\n"
            "  MS_error(msg);\n}\n"
            "static inline double tk_time(double x, const char *where) {\n"
            "  if (x > 0.0) return x;\n  tk_time_error(x, where, 0);\n  return 1.0;\n}\n"
            "static inline double tk_delay_time(double x, const char *where) {\n"
            "  if (x >= 0.0) return x;\n  tk_time_error(x, where, 1);\n  return 0.0;\n}\n\n"
            "/* Copies a value into its series; large ones go around the cache. */\n"
            "static inline void tk_stream(char *dst, const void *src, size_t bytes) {\n"
            "#ifdef __SSE2__\n"
            "  if (bytes >= 1024 && bytes % 16 == 0 && ((size_t)dst | (size_t)src) % 16 == 0) {\n"
            "    __m128i *d = (__m128i *)dst;\n    const __m128i *s = (const __m128i *)src;\n"
            "    for (size_t k = 0; k < bytes / 16; ++k) _mm_stream_si128(d + k, _mm_load_si128(s + k));\n"
            "    return;\n  }\n#endif\n  memcpy(dst, src, bytes);\n}\n\n";
    if (kind == 0)
      return h;
    // What the units share is defined once, in the first unit.
    const char *const shared[][3] = {
        {"static double tk_t;", "double tk_t;", "extern double tk_t;"},
        {"static int tk_initial;", "int tk_initial;", "extern int tk_initial;"},
        {"static void tk_where(", "void tk_where(", "void tk_where("},
        {"static double tk_dt = 1.0, tk_start = 0.0, tk_stop = 0.0;", "double tk_dt = 1.0, tk_start = 0.0, tk_stop = 0.0;",
         "extern double tk_dt, tk_start, tk_stop;"}};
    // The first column is searched for as literal text, so it has to match the string above to the
    // letter; otherwise find gives npos and replace throws. kind picks the column: 1 for the
    // definition in the first unit, 2 for the declaration in the others.
    for (const auto &row : shared) {
      size_t at = h.find(row[0]);
      h.replace(at, strlen(row[0]), row[kind]);
    }
    return h;
  }

  void storage() {
    out_ += "/* ---- State vectors ---- */\n";
    // C has no arrays of length 0, so a vector without states still gets one element. The range
    // beside it is then {0, -1}, which is empty.
    long long nf = m_.nstate_float, nd = m_.nstate_double;
    out_ += "float MS_state_float[" + str(nf > 0 ? nf : 1) + "];\n";
    out_ += "float MS_dstate_float[" + str(nf > 0 ? nf : 1) + "];\n";
    out_ += "int MS_staterange_float[2] = {0, " + str(nf - 1) + "};\n";
    out_ += "double MS_state_double[" + str(nd > 0 ? nd : 1) + "];\n";
    out_ += "double MS_dstate_double[" + str(nd > 0 ? nd : 1) + "];\n";
    out_ += "int MS_staterange_double[2] = {0, " + str(nd - 1) + "};\n\n";
    out_ += "/* ---- Current values and previous-value copies ---- */\n";
    for (size_t v = 0; v < m_.vars.size(); ++v) {
      const Variable &var = m_.vars[v];
      // States live in the vectors above and user functions have code in place of a value, so
      // neither gets a variable here. tables makes the same distinction when it fills in .value.
      if (var.state || var.user_function)
        continue;
      long long bytes = static_cast<long long>(var.size) * element_size(var.type);
      // tk_stream takes its fast path only from a source aligned to 16 bytes, so arrays large
      // enough for it are declared that way.
      std::string align = bytes >= 1024 ? " __attribute__((aligned(16)))" : "";
      std::string dims = var.size == 1 ? "" : "[" + str(var.size) + "]";
      std::string name = value_name(static_cast<int>(v));
      out_ += shared() + std::string(c_type(var.type)) + " " + name + dims + align + ";\n";
      share(name, std::string(c_type(var.type)) + " " + name + dims);
    }
    for (size_t si = 0; si < m_.sites.size(); ++si) {
      const Site &st = m_.sites[si];
      std::string n = str(static_cast<long long>(si)), count = "[" + str(st.instances) + "]";
      if (!smooth(st.builtin) && st.builtin != B_STOCK) {
        out_ += shared() + "double h" + n + count + "; /* " + site_title(st) + " */\n";
        share("h" + n, "double h" + n + count);
      }
      if (st.builtin == B_DELAY) {
        out_ += shared() + "double hi" + n + count + ", q" + n + count + ";\n" + shared() + "TESK_PIPE p" + n + count +
                ";\n";
        share("hi" + n, "double hi" + n + count);
        share("q" + n, "double q" + n + count);
        share("p" + n, "TESK_PIPE p" + n + count);
      }
    }
    for (size_t v = 0; v < m_.vars.size(); ++v) {
      const Variable &var = m_.vars[v];
      if (var.last_copy) {
        std::string decl = std::string(c_type(var.type)) + " l" + str(static_cast<long long>(v)) +
                           (var.size == 1 ? "" : "[" + str(var.size) + "]");
        out_ += shared() + decl + ";\n";
        share("l" + str(static_cast<long long>(v)), decl);
      }
    }
    out_ += "\n";
  }

  std::string data_literal(const Variable &var, size_t k) const {
    double x = var.init_values[k];
    if (var.type == 0) {
      // A float gets the float nearest its decimal, as a float literal does.
      const std::string &t = var.init_texts[k];
      char buf[40];
      // Going through double would round twice, and a decimal close to the middle between two
      // floats could land on the wrong one. Nine significant digits bring a float back exactly.
      // The f suffix needs the ".0" in front of it, as 2f is not valid C.
      float f = t.empty() ? static_cast<float>(x) : std::strtof(t.c_str(), nullptr);
      if (std::isnan(f))
        return "NAN";
      if (std::isinf(f))
        return f > 0 ? "INFINITY" : "(-INFINITY)";
      snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
      std::string s = buf;
      if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
      return s + "f";
    }
    if (var.type == 4)
      return num(x);
    return str(static_cast<long long>(x));
  }

  void tables() {
    // What a table points to is written before it: label lists before the types, and the arrays
    // dimsN, eqN, depN, itN and idN before the variable records. Both loops form the names from
    // the variable's number, and the condition for writing an array has to match the one for
    // pointing to it.
    out_ += "/* ---- Description tables ---- */\n";
    for (size_t k = 0; k < m_.types.size(); ++k)
      if (!m_.types[k].labels.empty()) {
        out_ += "static char *tl" + str(static_cast<long long>(k)) + "[] = {";
        for (size_t l = 0; l < m_.types[k].labels.size(); ++l)
          out_ += (l ? ", " : "") + c_string(m_.types[k].labels[l]);
        out_ += "};\n";
      }
    out_ += "static TESK_TYPE types[NTYPE] = {\n";
    for (size_t k = 0; k < m_.types.size(); ++k) {
      const TypeEntry &t = m_.types[k];
      out_ += "  {" + c_string(t.name) + ", " + str(t.parent) + ", " + str(t.base) + ", " + str(t.imin) + ", " +
              str(t.imax) + ", " + num(t.dmin) + ", " + num(t.dmax) + ", " +
              (t.labels.empty() ? "NULL" : "tl" + str(static_cast<long long>(k))) + "},\n";
    }
    out_ += "};\nstatic TESK_DOMAIN domains[" + str(std::max<long long>(1, m_.domains.size())) + "] = {\n";
    for (const DomainEntry &d : m_.domains)
      out_ += "  {" + c_string(d.name) + ", 4, " + str(d.method) + ", " + num(d.min) + ", " + num(d.max) + ", " +
              num(d.sample) + ", " + num(d.step) + ", " + num(d.relerror) + ", " + (d.time ? "1" : "0") + "},\n";
    out_ += "};\nstatic TESK_MODCLASS modclasses[NMODCLASS] = {";
    for (size_t k = 0; k < m_.classes.size(); ++k)
      out_ += (k ? ", {" : "{") + c_string(m_.classes[k]) + "}";
    out_ += "};\nstatic TESK_MODINST modinsts[NMODINST] = {";
    for (size_t k = 0; k < m_.instances.size(); ++k)
      out_ += (k ? ", {" : "{") + c_string(m_.instances[k].name) + ", " + str(m_.instances[k].modclass) + ", 0}";
    out_ += "};\n\n";

    for (size_t vi = 0; vi < m_.vars.size(); ++vi) {
      const Variable &var = m_.vars[vi];
      std::string n = str(static_cast<long long>(vi));
      if (!var.dims.empty()) {
        std::string sizes, lower, types;
        for (size_t d = 0; d < var.dims.size(); ++d) {
          sizes += (d ? ", " : "") + str(var.dims[d]);
          lower += d ? ", 1" : "1";
          types += (d ? ", " : "") + str(var.dim_types[d]);
        }
        out_ += "static int dims" + n + "[] = {" + sizes + "}, lower" + n + "[] = {" + lower + "}, dtype" + n +
                "[] = {" + types + "};\n";
      }
      if (!var.equations.empty()) {
        out_ += "static char *eq" + n + "[] = {";
        for (size_t k = 0; k < var.equations.size(); ++k)
          out_ += (k ? ", " : "") + c_string(m_.program.equations[var.equations[k]].text);
        out_ += "};\n";
      }
      if (!var.deps.empty()) {
        out_ += "static int dep" + n + "[] = {";
        for (size_t k = 0; k < var.deps.size(); ++k)
          out_ += (k ? ", " : "") + str(var.deps[k]);
        out_ += "};\n";
      }
      if (var.init_kind == 1) {
        out_ += "static double it" + n + "[] = {";
        for (size_t k = 0; k < var.init_times.size(); ++k)
          out_ += (k ? ", " : "") + num(var.init_times[k]);
        out_ += "};\nstatic " + std::string(c_type(var.type)) + " id" + n + "[] = {";
        for (size_t k = 0; k < var.init_values.size(); ++k)
          out_ += (k ? ", " : "") + data_literal(var, k);
        out_ += "};\n";
      }
    }
    for (size_t vi = 0; vi < m_.vars.size(); ++vi)
      if (m_.vars[vi].user_function) {
        // The records below hold the functions' addresses while the bodies follow only in
        // functions, so prototypes are needed here.
        std::string name = "uf" + str(static_cast<long long>(vi));
        out_ += shared() + std::string(c_type(m_.vars[vi].type)) + " " + name + "(double a_x);\n";
        share(name, std::string(c_type(m_.vars[vi].type)) + " " + name + "(double a_x)");
      }
    out_ += "\n";
    for (size_t vi = 0; vi < m_.vars.size(); ++vi) {
      const Variable &var = m_.vars[vi];
      std::string n = str(static_cast<long long>(vi));
      // The address the record gives for the current value: the function, the place in the state
      // vector or the variable itself. An array's name already is an address, so & is added only
      // for size 1.
      std::string value;
      if (var.user_function)
        value = "(void *)uf" + n;
      else if (var.state)
        value = std::string(var.type == 4 ? "&MS_state_double[" : "&MS_state_float[") + str(var.state_offset) + "]";
      else
        value = (var.size == 1 ? "&" : "") + value_name(static_cast<int>(vi));
      std::string init_data = "NULL";
      if (var.init_kind == 1)
        init_data = "id" + n;
      else if (var.init_kind >= 2)
        init_data = "(void *)" + c_string(var.init_text);
      bool dims = !var.dims.empty();
      share(rec(static_cast<int>(vi)), "TESK_VARIABLE " + rec(static_cast<int>(vi)));
      out_ += shared() + "TESK_VARIABLE " + rec(static_cast<int>(vi)) + " = {\n    .name = " + c_string(var.full_name) +
              ", .id = " + n + ", .modinst = " + str(var.modinst) + ", .type = " + str(var.type) +
              ", .org_type = " + str(var.org_type) + ",\n    .ndim = " + str(static_cast<long long>(var.dims.size())) +
              ", .dim_size = " + (dims ? "dims" + n : "NULL") + ", .dim_lower = " + (dims ? "lower" + n : "NULL") +
              ", .dim_type = " + (dims ? "dtype" + n : "NULL") + ", .size = " + str(var.size) +
              ", .used = " + (var.used ? "1" : "0") + ",\n    .value = " + value + ", .init_kind = " +
              str(var.init_kind) + ", .ninit = " + str(static_cast<long long>(var.init_times.size())) +
              ", .init_times = " + (var.init_kind == 1 ? "it" + n : "NULL") + ", .init_data = " + init_data +
              ",\n    .neq = " + str(static_cast<long long>(var.equations.size())) + ", .eq = " +
              (var.equations.empty() ? "NULL" : "eq" + n) + ", .level = " + str(var.level) + ", .ndep = " +
              str(static_cast<long long>(var.deps.size())) + ", .dep = " + (var.deps.empty() ? "NULL" : "dep" + n) +
              ", .domain = " + str(var.domain) + "};\n";
    }
    out_ += "\nstatic TESK_VARIABLE *variables[" + str(std::max<long long>(1, m_.vars.size())) + "] = {";
    for (size_t vi = 0; vi < m_.vars.size(); ++vi)
      out_ += std::string(vi % 8 ? " " : "\n    ") + "&" + rec(static_cast<int>(vi)) + ",";
    out_ += "\n};\n\n";

    // Units and help texts stay with the tables, for readers of the library.
    out_ += "static const char *const tk_units[][2] __attribute__((used)) = {\n";
    for (const Variable &var : m_.vars)
      out_ += "    {" + c_string(var.unit) + ", " + c_string(var.help) + "},\n";
    out_ += "    {NULL, NULL}};\n\n";

    // Data files named without a folder are found beside the library.
    bool files = false;
    for (const Variable &var : m_.vars)
      files = files || (var.init_kind == 2 && !var.init_text.empty() && var.init_text[0] != '/');
    if (files) {
      // The constructor runs when the library is loaded, and dladdr finds the library's path from
      // the address of a function in it. folder counts the slash too: for /m/lib.so it is 3, and
      // the new path is /m/ followed by the name with its terminating zero, which sizeof includes.
      // If a step fails, the record keeps the name as written.
      out_ += "__attribute__((constructor)) static void tk_locate_files(void) {\n"
              "  Dl_info info;\n"
              "  if (!dladdr((void *)&MS_do_step, &info) || !info.dli_fname) return;\n"
              "  const char *slash = strrchr(info.dli_fname, '/');\n"
              "  if (!slash) return;\n"
              "  size_t folder = (size_t)(slash - info.dli_fname) + 1;\n";
      for (size_t vi = 0; vi < m_.vars.size(); ++vi) {
        const Variable &var = m_.vars[vi];
        if (var.init_kind != 2 || var.init_text.empty() || var.init_text[0] == '/')
          continue;
        out_ += "  {\n    static const char name[] = " + c_string(var.init_text) + ";\n"
                "    char *path = malloc(folder + sizeof name);\n"
                "    if (path) {\n      memcpy(path, info.dli_fname, folder);\n"
                "      memcpy(path + folder, name, sizeof name);\n      " +
                rec(static_cast<int>(vi)) + ".init_data = path;\n    }\n  }\n";
      }
      out_ += "}\n\n";
    }
  }

  void functions() {
    out_ += "/* ---- Counts and accessors ---- */\n"
            "int MDL_get_version(void) { return MDL_INTERFACE_VERSION; }\n"
            "int MS_get_nvar(void) { return NVAR; }\n"
            "int MS_get_ntype(void) { return NTYPE; }\n"
            "int MS_get_ndomain(void) { return NDOMAIN; }\n"
            "int MS_get_ntimedomain(void) { return NTIMEDOMAIN; }\n"
            "int MS_get_nmodclass(void) { return NMODCLASS; }\n"
            "int MS_get_nmodinst(void) { return NMODINST; }\n"
            "int MS_get_nstate_float(void) { return " +
            str(m_.nstate_float) + "; }\nint MS_get_nstate_double(void) { return " + str(m_.nstate_double) +
            "; }\nconst char *MU_get_rte_filename(void) { return " +
            (m_.rte_file.empty() ? std::string("NULL") : c_string(m_.rte_file)) +
            "; }\n"
            "TESK_VARIABLE *MS_var(int v) { return v >= 0 && v < NVAR ? variables[v] : NULL; }\n"
            "TESK_TYPE *MS_type(int k) { return k >= 0 && k < NTYPE ? &types[k] : NULL; }\n"
            "TESK_DOMAIN *MS_domain(int d) { return d >= 0 && d < NDOMAIN ? &domains[d] : NULL; }\n"
            "TESK_MODCLASS *MS_modclass(int c) { return c >= 0 && c < NMODCLASS ? &modclasses[c] : NULL; }\n"
            "TESK_MODINST *MS_modinst(int m) { return m >= 0 && m < NMODINST ? &modinsts[m] : NULL; }\n"
            "void MS_write_output(void) {}\n\n";
    for (size_t vi = 0; vi < m_.vars.size(); ++vi) {
      const Variable &var = m_.vars[vi];
      if (!var.user_function || var.equations.empty())
        continue;
      // No loops stand around a user function, so its index map starts empty; the argument is read
      // as a_x. Statements the expression needs go into body, ahead of the return.
      const Equation &eq = m_.program.equations[var.equations[0]];
      std::map<std::string, std::string> indices;
      std::string body;
      Ctx c{&body, 1, &indices, eq.argument};
      c.place = place_of(static_cast<int>(vi), var.equations[0]);
      std::string x = ex(*eq.rhs, c);
      out_ += shared() + std::string(c_type(var.type)) + " uf" + str(static_cast<long long>(vi)) +
              "(double a_x) {\n  (void)a_x;\n" + body + "  return " + convert(var.type, x) + ";\n}\n\n";
    }
  }

  static const char *curval(int type) {
    switch (type) {
    case 0: return "MS_set_curval_float";
    case 4: return "MS_set_curval_double";
    case 5: return "MS_set_curval_Byte";
    default: return "MS_set_curval_int";
    }
  }

  void step() {
    out_ += "/* ---- The equation step ---- */\n";
    // Inputs are set before the equations that read them: constants of the run in the first step,
    // the others at the current time in each step. tk_run_values comes before both, because the
    // test inputs and the pipeline delays use tk_dt and tk_start.
    std::string head = "void MS_do_step(int initial, const int *active, const double *times) {\n"
                       "  (void)active;\n  tk_t = times[0];\n  tk_initial = initial;\n  if (initial)\n"
                       "    tk_run_values();\n";
    std::string first, every;
    for (size_t vi = 0; vi < m_.vars.size(); ++vi) {
      const Variable &var = m_.vars[vi];
      if (!var.input || !var.used || var.lookup) // a lookup's points are read by its calls
        continue;
      std::string call = std::string(curval(var.type)) + "(&" + rec(static_cast<int>(vi)) + ", ";
      if (var.domain < 0)
        first += "    " + call + "0.0);\n";
      else
        every += "  " + call + "tk_t);\n";
    }
    if (!first.empty())
      head += "  if (initial) {\n" + first + "  }\n";
    head += every;
    // The equations go into blocks (one, for a small model) of their own
    // text, kept apart from the rest of the code while they are written.
    std::string rest = std::move(out_);
    // The content of a moved-from string is unspecified, so it is cleared before it is filled
    // again. rest comes back once the equations are written.
    out_.clear();
    bool in_initial = false;
    size_t in_block = 0;
    // A large model's block ends after so many equations, at a variable's
    // boundary; the next one goes on where it stood.
    auto next_block = [&]() {
      if (!multi_ || in_block < static_cast<size_t>(block_))
        return;
      // An if cannot reach across functions, so an open if (initial) is closed here and opened
      // again in the next block. temps_ starts over as well, so an extra temporary in one block
      // does not renumber those in the blocks after it.
      if (in_initial)
        out_ += "  }\n";
      blocks_.push_back(std::move(out_));
      out_.clear();
      in_block = 0;
      temps_ = 0;
      if (in_initial)
        out_ += "  if (initial) {\n";
    };
    for (size_t pos = 0; pos < m_.order.size(); ++pos) {
      int v = m_.order[pos];
      const Variable &var = m_.vars[v];
      if (var.user_function)
        continue;
      next_block();
      // Constants and the initial values of states are computed in the first step alone.
      // Neighbours of the same sort share one if, so the brace is written where the sort changes,
      // and in_initial must stay true to what out_ has open.
      bool only_initial = var.domain < 0 || var.state;
      if (only_initial != in_initial) {
        out_ += only_initial ? "  if (initial) {\n" : "  }\n";
        in_initial = only_initial;
      }
      std::vector<int> group = reduction_group(pos);
      if (group.size() > 1) {
        // The whole group is written at once, so pos moves to its last member and the loop's own
        // ++ goes past it.
        fused_reductions(group, in_initial ? 2 : 1);
        pos += group.size() - 1;
        in_block += group.size();
        continue;
      }
      for (int k : var.equations) {
        const Equation &eq = m_.program.equations[k];
        // A state's right side carries two expressions: args[1] is the initial value, emitted
        // here, and args[0] the rate. The rates follow in a loop of their own below, when the
        // values they read are in place.
        const Expr &value = var.state ? *eq.rhs->args[1] : *eq.rhs;
        int ind = var.state || in_initial ? 2 : 1;
        if (has_site_[v])
          site_blocks(value, ind, out_);
        assign(eq, v, value, ind, false, out_);
      }
      in_block += var.equations.size();
    }
    if (in_initial)
      out_ += "  }\n";
    in_initial = false;
    for (int v : m_.order) {
      const Variable &var = m_.vars[v];
      if (!var.state)
        continue;
      next_block();
      for (int k : var.equations) {
        const Equation &eq = m_.program.equations[k];
        if (has_site_[v])
          site_blocks(*eq.rhs->args[0], 1, out_);
        assign(eq, v, *eq.rhs->args[0], 1, true, out_);
      }
      in_block += var.equations.size();
    }
    site_rates(out_);
    std::string body = std::move(out_);
    out_ = std::move(rest);
    if (!multi_) {
      out_ += head + body + "}\n\n";
      return;
    }
    // What is left in out_ becomes the last block, however short. MS_do_step calls the blocks by
    // number, which keeps the order of the equations, and the prototypes go in front of it because
    // the bodies stand in other units.
    blocks_.push_back(std::move(body));
    for (size_t b = 0; b < blocks_.size(); ++b)
      out_ += "void tk_block" + str(static_cast<long long>(b)) + "(int initial);\n";
    out_ += head;
    for (size_t b = 0; b < blocks_.size(); ++b)
      out_ += "  tk_block" + str(static_cast<long long>(b)) + "(initial);\n";
    out_ += "}\n\n";
  }

  // A unit of the blocks [from, to): the shared opening, the declarations
  // of what its blocks use (found by name in their code), the blocks.
  std::string block_unit(size_t from, size_t to) const {
    std::string code;
    for (size_t b = from; b < to; ++b)
      code += "void tk_block" + str(static_cast<long long>(b)) + "(int initial) {\n  (void)initial;\n" + blocks_[b] +
              "}\n\n";
    std::set<std::string> used;
    // A scan for words is enough here: a false match would only cost an unneeded declaration.
    // Literals are passed over, minding escaped quotes, because they may quote model text. The set
    // holds each name once and in sorted order.
    for (size_t k = 0; k < code.size();) {
      char ch = code[k];
      if (ch == '"') { // a literal: its text names nothing
        for (++k; k < code.size() && code[k] != '"'; ++k)
          if (code[k] == '\\')
            ++k;
        ++k;
      } else if (isalpha(static_cast<unsigned char>(ch)) || ch == '_') {
        size_t end = k;
        while (end < code.size() && (isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_'))
          ++end;
        std::string word = code.substr(k, end - k);
        if (shared_.count(word))
          used.insert(word);
        k = end;
      } else {
        ++k;
      }
    }
    std::string out = header_text(2) + "/* ---- What these blocks share with the other units ---- */\n";
    for (const std::string &name : used)
      out += "extern " + shared_.at(name) + ";\n";
    return out + "\n/* ---- Blocks of the equation step ---- */\n" + code;
  }

  // ---- Reductions over the same ranges, side by side -----------------------------
  // Variables next to each other in the order, each defined by one plain
  // equation that is a reduction (LAVG(i=1 to N, LMAX(j=1 to M, ...))) of
  // the same nesting and ranges, share one set of loops: each keeps its
  // own sums in its own order, so the values are those of separate loops,
  // but the data is walked once.
  const Expr *reduction_of(int v) const {
    const Variable &var = m_.vars[v];
    // A scalar with one unindexed equation has a single result, which can be assigned after the
    // shared loops. Variables with sites are turned away because a site's block has to run before
    // the equation, and the fused code does not write any.
    if (var.state || var.user_function || var.size != 1 || var.equations.size() != 1)
      return nullptr;
    const Equation &eq = m_.program.equations[var.equations[0]];
    if (!eq.indices.empty() || eq.rhs->is_constant || eq.rhs->kind != ExprKind::Reduce || has_site_[v])
      return nullptr;
    return eq.rhs.get();
  }

  static std::vector<const Expr *> levels(const Expr *e) {
    std::vector<const Expr *> out;
    // Follows the nesting through args[3], the operand: LAVG over LMAX over x gives two entries,
    // outermost first. A reduction that is only part of an operand, as in 1 + LMAX(...), ends the
    // walk and is emitted inside the innermost shared loop.
    while (e && e->kind == ExprKind::Reduce && !e->is_constant) {
      out.push_back(e);
      e = e->args[3].get();
    }
    return out;
  }

  static bool same_ranges(const std::vector<const Expr *> &a, const std::vector<const Expr *> &b) {
    if (a.size() != b.size())
      return false;
    for (size_t d = 0; d < a.size(); ++d)
      if (a[d]->lo != b[d]->lo || a[d]->hi != b[d]->hi)
        return false;
    return true;
  }

  std::vector<int> reduction_group(size_t pos) const {
    std::vector<int> group;
    const Expr *first = reduction_of(m_.order[pos]);
    if (!first)
      return group;
    std::vector<const Expr *> shape = levels(first);
    bool initial = m_.vars[m_.order[pos]].domain < 0;
    group.push_back(m_.order[pos]);
    for (size_t k = pos + 1; k < m_.order.size(); ++k) {
      int v = m_.order[k];
      const Expr *r = reduction_of(v);
      if (!r || (m_.vars[v].domain < 0) != initial || !same_ranges(shape, levels(r)))
        break;
      // The group's results are assigned after the loops, so a variable that reads another member
      // would see its old value. The search stops at the first variable that does not fit; passing
      // over it could move a later one ahead of something it depends on.
      bool reads_group = false;
      for (int d : m_.vars[v].deps)
        reads_group = reads_group || std::find(group.begin(), group.end(), d) != group.end();
      if (reads_group)
        break;
      group.push_back(v);
    }
    return group;
  }

  static std::string upper(const std::string &s) {
    std::string u = s;
    for (char &ch : u)
      ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return u;
  }

  // Adds `x` into the accumulator `r` of a reduction of kind `kind`.
  std::string accumulate(const std::string &kind, const std::string &r, const std::string &x, const std::string &k,
                         long long lo, int ind) {
    if (kind == "LMAX" || kind == "LMIN") {
      std::string y = temp("e");
      return pad(ind) + "double " + y + " = " + x + ";\n" + pad(ind) + "if (" + k + " == " + str(lo) + " || " + y +
             (kind == "LMAX" ? " > " : " < ") + r + ")\n" + pad(ind + 1) + r + " = " + y + ";\n";
    }
    return pad(ind) + r + " += " + x + ";\n";
  }

  void fused_reductions(const std::vector<int> &group, int ind) {
    // There is an accumulator per member and level, and one loop variable per level, entered into
    // the members' maps under their own index names. LAVG over i = 1 to 2 of LMAX over the rows
    // (1, 5, 2) and (4, 3, 0) has the inner results 5 and 4; the outer accumulator adds them to 9
    // and is divided by 2.0, giving 4.5.
    size_t n = group.size();
    std::vector<std::vector<const Expr *>> lv(n);
    std::vector<std::map<std::string, std::string>> indices(n);
    std::vector<std::vector<std::string>> acc(n);
    for (size_t g = 0; g < n; ++g) {
      lv[g] = levels(reduction_of(group[g]));
      for (size_t d = 0; d < lv[g].size(); ++d)
        acc[g].push_back(temp("r"));
    }
    size_t depth = lv[0].size();
    std::vector<std::string> loop(depth);
    for (size_t d = 0; d < depth; ++d) {
      loop[d] = temp("k");
      for (size_t g = 0; g < n; ++g)
        indices[g][lv[g][d]->args[0]->text] = loop[d];
    }
    std::string code = pad(ind) + "{\n";
    // Opens level d: its accumulators, then its loop.
    for (size_t d = 0; d < depth; ++d) {
      int at = ind + 1 + static_cast<int>(d);
      // The accumulators of a level are declared inside the loop around it, so an inner one starts
      // at 0.0 again in each outer round.
      for (size_t g = 0; g < n; ++g)
        code += pad(at) + "double " + acc[g][d] + " = 0.0;\n";
      code += pad(at) + "for (int " + loop[d] + " = " + str(lv[0][d]->lo) + "; " + loop[d] + " <= " +
              str(lv[0][d]->hi) + "; ++" + loop[d] + ") {\n";
    }
    int inner = ind + 1 + static_cast<int>(depth);
    for (size_t g = 0; g < n; ++g) {
      std::string pre;
      Ctx c{&pre, inner, &indices[g], std::string()};
      c.place = place_of(group[g], m_.vars[group[g]].equations[0]);
      c.offset = "0";
      std::string x = ex(*lv[g][depth - 1]->args[3], c);
      code += pre + accumulate(upper(lv[g][depth - 1]->text), acc[g][depth - 1], x, loop[depth - 1],
                               lv[g][depth - 1]->lo, inner);
    }
    // Closes the levels, innermost first: a level's result goes into the
    // accumulator of the level around it.
    for (size_t d = depth; d-- > 0;) {
      int at = ind + 1 + static_cast<int>(d);
      code += pad(at) + "}\n";
      for (size_t g = 0; g < n; ++g) {
        const Expr *r = lv[g][d];
        // LAVG is divided before its result is passed to the level around it, which must see the
        // average and not the sum.
        if (upper(r->text) == "LAVG" && r->hi >= r->lo)
          code += pad(at) + acc[g][d] + " = " + acc[g][d] + " / " + num(static_cast<double>(r->hi - r->lo + 1)) +
                  ";\n";
        if (d > 0)
          code += accumulate(upper(lv[g][d - 1]->text), acc[g][d - 1], acc[g][d], loop[d - 1], lv[g][d - 1]->lo, at);
      }
    }
    for (size_t g = 0; g < n; ++g)
      code += pad(ind + 1) + element(group[g], "0") + " = " + convert(m_.vars[group[g]].type, acc[g][0]) + ";\n";
    out_ += code + pad(ind) + "}\n";
  }

  void saves() {
    std::vector<int> constants, timed, copies;
    long long bytes_constant = 0, bytes_timed = 0;
    for (size_t vi = 0; vi < m_.vars.size(); ++vi) {
      const Variable &var = m_.vars[vi];
      long long bytes = static_cast<long long>(var.size) * element_size(var.type);
      // Inputs and user functions are not saved. The byte totals gathered below are what
      // MS_get_save_var_size reports, so the lists and the sums have to leave out the same
      // variables.
      if (var.input || var.user_function)
        continue;
      if (var.domain < 0) {
        constants.push_back(static_cast<int>(vi));
        bytes_constant += bytes;
      } else {
        timed.push_back(static_cast<int>(vi));
        bytes_timed += bytes;
      }
    }
    auto save = [&](int v, const char *slot) {
      const Variable &var = m_.vars[v];
      long long bytes = static_cast<long long>(var.size) * element_size(var.type);
      std::string src = var.state ? std::string(var.type == 4 ? "&MS_state_double[" : "&MS_state_float[") +
                                        str(var.state_offset) + "]"
                                  : (var.size == 1 ? "&" : "") + value_name(v);
      // Slot n begins n times the variable's bytes into the data: 3 doubles take 24 bytes, so slot
      // 2 starts at 48. The slot is cast to size_t before the product, which keeps a long series
      // from overflowing an int.
      std::string dst = "(char *)" + rec(v) + ".data[ds] + (size_t)" + slot + " * " + str(bytes);
      std::string copy = bytes >= 1024 ? "tk_stream(" + dst + ", " + src + ", " + str(bytes) + ");"
                                       : "memcpy(" + dst + ", " + src + ", " + str(bytes) + ");";
      return "    " + copy + "\n    " + rec(v) + ".ntime[ds]++;\n";
    };
    out_ += "/* ---- Save functions ---- */\n";
    if (multi_) {
      // A large model's saves are a table walked by one loop, not a copy
      // in the code per variable.
      auto table = [&](const char *name, const std::vector<int> &vars) {
        out_ += "static const TK_SAVE " + std::string(name) + "[" + str(std::max<long long>(1, vars.size())) + "] = {\n";
        for (int v : vars) {
          const Variable &var = m_.vars[v];
          std::string src = var.state ? std::string(var.type == 4 ? "&MS_state_double[" : "&MS_state_float[") +
                                            str(var.state_offset) + "]"
                                      : (var.size == 1 ? "&" : "") + value_name(v);
          out_ += "    {&" + rec(v) + ", " + src + ", " +
                  str(static_cast<long long>(var.size) * element_size(var.type)) + "},\n";
        }
        // The table always has at least one row; for an empty list this placeholder fills it, and
        // the count of 0 passed to tk_save keeps it from being read.
        if (vars.empty())
          out_ += "    {NULL, NULL, 0},\n";
        out_ += "};\n";
      };
      out_ += "typedef struct { TESK_VARIABLE *var; const void *value; size_t bytes; } TK_SAVE;\n";
      table("tk_save_constant", constants);
      table("tk_save_timed", timed);
      out_ += "static void tk_save(const TK_SAVE *t, size_t n, int ds, int slot) {\n"
              "  for (size_t k = 0; k < n; ++k) {\n"
              "    char *dst = (char *)t[k].var->data[ds] + (size_t)slot * t[k].bytes;\n"
              "    if (t[k].bytes >= 1024)\n      tk_stream(dst, t[k].value, t[k].bytes);\n"
              "    else\n      memcpy(dst, t[k].value, t[k].bytes);\n"
              "    t[k].var->ntime[ds]++;\n  }\n}\n";
    }
    out_ += "void MS_do_save_data(int domain, int slot) {\n"
            "  int ds = MS_get_dataset();\n  (void)ds;\n  (void)slot;\n  if (domain == -1 && slot == 0) {\n";
    // Constants are saved with domain -1 at slot 0 and time series with domain 0; other
    // combinations pass both tests by and copy nothing.
    if (multi_)
      out_ += "    tk_save(tk_save_constant, " + str(static_cast<long long>(constants.size())) + ", ds, 0);\n";
    else
      for (int v : constants)
        out_ += save(v, "0");
    out_ += "  }";
    if (m_.time_domain >= 0) {
      out_ += " else if (domain == 0) {\n";
      if (multi_)
        out_ += "    tk_save(tk_save_timed, " + str(static_cast<long long>(timed.size())) + ", ds, slot);\n";
      else
        for (int v : timed)
          out_ += save(v, "slot");
      out_ += "  }";
    }
    out_ += "\n#ifdef __SSE2__\n  _mm_sfence(); /* the streamed stores are seen before anyone reads them */\n"
            "#endif\n}\n\n";
    // After this call the copies hold the values of the step just done, which the next step reads
    // as its previous ones. It therefore belongs after the step's values are final and before the
    // next step begins.
    out_ += "void MS_do_save_hist_data(int domain, int slot) {\n  (void)slot;\n  if (domain != 0) return;\n";
    for (size_t vi = 0; vi < m_.vars.size(); ++vi) {
      const Variable &var = m_.vars[vi];
      if (!var.last_copy)
        continue;
      long long bytes = static_cast<long long>(var.size) * element_size(var.type);
      std::string src = var.state ? std::string(var.type == 4 ? "&MS_state_double[" : "&MS_state_float[") +
                                        str(var.state_offset) + "]"
                                  : (var.size == 1 ? "&" : "") + value_name(static_cast<int>(vi));
      out_ += "  memcpy(" + std::string(var.size == 1 ? "&" : "") + "l" + str(static_cast<long long>(vi)) + ", " +
              src + ", " + str(bytes) + ");\n";
    }
    // The pipeline delays keep their inputs of the step just done.
    for (size_t si = 0; si < m_.sites.size(); ++si)
      if (m_.sites[si].builtin == B_DELAY) {
        std::string n = str(static_cast<long long>(si));
        out_ += "  for (int o = 0; o < " + str(m_.sites[si].instances) + "; ++o)\n    MS_pipe_push(&p" + n +
                "[o], tk_t, q" + n + "[o]);\n";
      }
    out_ += "}\n\n";
    bool pipes = false;
    for (const Site &st : m_.sites)
      pipes = pipes || st.builtin == B_DELAY;
    if (pipes) {
      out_ += "__attribute__((destructor)) static void tk_free_pipes(void) {\n";
      for (size_t si = 0; si < m_.sites.size(); ++si)
        if (m_.sites[si].builtin == B_DELAY)
          out_ += "  MS_pipe_free(p" + str(static_cast<long long>(si)) + ", " + str(m_.sites[si].instances) + ");\n";
      out_ += "}\n\n";
    }
    // The product is formed in long long and held at the largest int, as the function returns an
    // int: 1000 bytes for each of 3000000 samples make 3000000000, which would not fit.
    out_ += "int MS_get_save_var_size(int domain, int nsample) {\n"
            "  if (domain == -1) return " +
            str(bytes_constant) + ";\n  if (domain != 0 || NTIMEDOMAIN == 0) return 0;\n  long long bytes = " +
            str(bytes_timed) + "LL * nsample;\n  return bytes > 2147483647LL ? 2147483647 : (int)bytes;\n}\n\n"
            "int MS_get_save_var_hist_size(int domain, int nsteps) { (void)domain; (void)nsteps; return 0; }\n\n"
            "int MS_get_total_save_var_hist_size(const int *nsteps) { (void)nsteps; return 0; }\n";
  }

  // The place table of the run-time checks and tk_where, which names the
  // variable, the element, the time and the equation's place.
  void place_table() {
    out_ += "/* ---- Where run-time checks stand ---- */\n"
            "typedef struct { const char *var; const char *place; int ndim; const int *dims; int timed; } TK_PLACE;\n";
    // A number given out by place_of is an index into this table, so the rows must follow places_
    // exactly. The dimsN arrays they point to come from tables, in the same unit.
    out_ += "static const TK_PLACE tk_places[" + str(std::max<long long>(1, places_.size())) + "] = {\n";
    for (const auto &[v, eq] : places_) {
      const Variable &var = m_.vars[v];
      const Equation &e = m_.program.equations[eq];
      std::string n = str(v);
      out_ += "    {" + c_string(var.full_name) + ", " + c_string(m_.source_path + ":" + std::to_string(e.loc.line)) +
              ", " + str(static_cast<long long>(var.dims.size())) + ", " + (var.dims.empty() ? "NULL" : "dims" + n) +
              ", " + (var.domain >= 0 && !var.user_function ? "1" : "0") + "},\n";
    }
    if (places_.empty())
      out_ += "    {NULL, NULL, 0, NULL, 0},\n";
    // tk_where turns the offset back into indices from the last dimension forward: with dimensions
    // 3 and 4, offset 6 gives 6 % 4 + 1 = 3 and a rest of 1, then 1 % 3 + 1 = 2, so the message
    // says [2][3]. A negative offset names the variable without an element, and a site of -1
    // leaves the time alone.
    out_ += "};\n"
            + shared() + "void tk_where(char *buf, size_t size, int site, int offset) {\n"
            "  if (site < 0 || site >= (int)(sizeof tk_places / sizeof tk_places[0]) || !tk_places[site].var) {\n"
            "    snprintf(buf, size, \" at t = %.15g\", tk_t);\n"
            "    return;\n"
            "  }\n"
            "  const TK_PLACE *s = &tk_places[site];\n"
            "  char element[160] = \"\";\n"
            "  if (offset >= 0 && s->ndim > 0) {\n"
            "    int index[16], rest = offset, n = s->ndim < 16 ? s->ndim : 16;\n"
            "    for (int d = n - 1; d >= 0; --d) {\n"
            "      index[d] = rest % s->dims[d] + 1;\n"
            "      rest /= s->dims[d];\n"
            "    }\n"
            "    size_t used = 0;\n"
            "    for (int d = 0; d < n && used < sizeof element; ++d)\n"
            "      used += (size_t)snprintf(element + used, sizeof element - used, \"[%d]\", index[d]);\n"
            "  }\n"
            "  if (s->timed)\n"
            "    snprintf(buf, size, \" in %.100s%s at t = %.15g (%.200s)\", s->var, element, tk_t, s->place);\n"
            "  else\n"
            "    snprintf(buf, size, \" in %.100s%s (%.200s)\", s->var, element, s->place);\n"
            "}\n";
  }

  std::vector<std::pair<int, int>> places_; // (variable, equation) of each site
  std::map<std::pair<int, int>, int> place_index_;
  const Model &m_;
  std::vector<char> has_site_; // per variable: its equations hold calls with storage
  std::string out_;
  int temps_ = 0;
  // A large model's code in units (see units()).
  bool multi_ = false;
  int block_ = 0;
  static const size_t blocks_per_unit = 4;
  std::vector<std::string> blocks_;
  std::map<std::string, std::string> shared_; // name -> its declaration
  // In a single unit the names are static; with several they need external linkage, and share
  // records their declarations for block_unit. A name defined through shared() has to be passed to
  // share too, or be declared to the other units another way, as header_text does for tk_where.
  std::string shared() const { return multi_ ? "" : "static "; }
  void share(const std::string &name, const std::string &decl) {
    if (multi_)
      shared_[name] = decl;
  }
};

} // namespace

std::string emit_c(const Model &model) {
  Emitter e(model, 0);
  return e.run();
}

// The sources returned have to be compiled and linked together, as the first one calls the block
// functions defined in the others.
std::vector<std::string> emit_units(const Model &model, int block) {
  Emitter e(model, block);
  return e.units();
}

} // namespace teskc
