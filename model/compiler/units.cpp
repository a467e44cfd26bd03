#include "units.h"

#include "checker.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace teskc {

Unit Unit::times(const Unit &o, int sign) const {
  Unit r = *this;
  for (const auto &p : o.powers) {
    int &n = r.powers[p.first];
    n += sign * p.second;
    if (n == 0)
      r.powers.erase(p.first);
  }
  return r;
}

Unit Unit::power(int n) const {
  Unit r;
  if (n == 0)
    return r;
  for (const auto &p : powers)
    r.powers[p.first] = p.second * n;
  return r;
}

std::string Unit::text() const {
  std::string num, den;
  for (const auto &p : powers) {
    int n = std::abs(p.second);
    std::string term = p.first + (n > 1 ? "^" + std::to_string(n) : "");
    if (p.second > 0)
      num += (num.empty() ? "" : "*") + term;
    else
      den += "/" + term;
  }
  return (num.empty() ? "1" : num) + den;
}

namespace {

// The reader of a unit string.
class UnitReader {
public:
  explicit UnitReader(const std::string &s) : s_(s) {}

  bool read(Unit &out) {
    if (!product(out))
      return false;
    skip();
    return pos_ == s_.size();
  }

private:
  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t'))
      ++pos_;
  }
  bool at_sign(const char *sign) const { return s_.compare(pos_, std::char_traits<char>::length(sign), sign) == 0; }

  // factor (('*' | '/' | 'per' | blank) factor)*
  bool product(Unit &out) {
    if (!factor(out))
      return false;
    for (;;) {
      skip();
      if (pos_ >= s_.size() || s_[pos_] == ')')
        return true;
      int sign = 1;
      if (at_sign("**")) {
        return false; // a power without a base
      } else if (s_[pos_] == '*') {
        ++pos_;
      } else if (at_sign("\xc2\xb7")) { // a middle dot
        pos_ += 2;
      } else if (s_[pos_] == '/') {
        ++pos_;
        sign = -1;
      } else if (word_is("per")) {
        pos_ += 3;
        sign = -1;
      }
      Unit f;
      if (!factor(f))
        return false;
      out = out.times(f, sign);
    }
  }

  bool word_is(const char *w) const {
    size_t n = std::char_traits<char>::length(w);
    return s_.compare(pos_, n, w) == 0 && (pos_ + n >= s_.size() || s_[pos_ + n] == ' ' || s_[pos_ + n] == '\t');
  }

  static bool name_char(char c) {
    return c != ' ' && c != '\t' && c != '*' && c != '/' && c != '^' && c != '(' && c != ')';
  }

  // primary ('^' | '**') [-+] digits
  bool factor(Unit &out) {
    skip();
    if (pos_ >= s_.size())
      return false;
    Unit base;
    if (s_[pos_] == '(') {
      ++pos_;
      if (!product(base))
        return false;
      skip();
      if (pos_ >= s_.size() || s_[pos_] != ')')
        return false;
      ++pos_;
    } else if (s_[pos_] >= '0' && s_[pos_] <= '9') {
      // Only "1" stands for a number: "1/yr". A factor of scale such as
      // "1000 people" is not a unit this check reads.
      if (s_[pos_] != '1' || (pos_ + 1 < s_.size() && name_char(s_[pos_ + 1])))
        return false;
      ++pos_;
    } else {
      size_t start = pos_;
      while (pos_ < s_.size() && name_char(s_[pos_]) && !at_sign("\xc2\xb7"))
        ++pos_;
      if (pos_ == start)
        return false;
      std::string name = s_.substr(start, pos_ - start);
      if (name == "dmnl" || name == "dimensionless" || name == "unitless") {
        // no unit
      } else {
        // The plural of a name is the name: "days" is "day".
        if (name.size() > 3 && name.back() == 's' && name[name.size() - 2] != 's')
          name.pop_back();
        base.powers[name] = 1;
      }
    }
    skip();
    if (pos_ < s_.size() && (s_[pos_] == '^' || at_sign("**"))) {
      pos_ += s_[pos_] == '^' ? 1 : 2;
      skip();
      int sign = 1;
      if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+'))
        sign = s_[pos_++] == '-' ? -1 : 1;
      size_t start = pos_;
      int n = 0;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 4)
        n = n * 10 + (s_[pos_++] - '0');
      if (pos_ == start)
        return false;
      base = base.power(sign * n);
    }
    out = base;
    return true;
  }

  const std::string &s_;
  size_t pos_ = 0;
};

// What an expression's unit is known to be: nothing (a name without a
// unit, an unreadable unit), a number's (whatever its place needs), or a
// unit.
struct U {
  enum Kind { Unknown, Any, Known } kind = Unknown;
  Unit unit;
  static U any() {
    U u;
    u.kind = Any;
    return u;
  }
  static U known(Unit x) {
    U u;
    u.kind = Known;
    u.unit = std::move(x);
    return u;
  }
  static U none() { return known(Unit()); }
};

// The unit two values that must agree share: a number takes the other's,
// and two units that differ give nothing further to check.
U unify(const U &a, const U &b) {
  if (a.kind == U::Any)
    return b;
  if (b.kind == U::Any)
    return a;
  if (a.kind == U::Known && b.kind == U::Known && a.unit == b.unit)
    return a;
  return U();
}

class UnitChecker {
public:
  UnitChecker(const Model &m, Source &src) : m_(m), src_(src) {
    units_.resize(m.vars.size());
    for (size_t v = 0; v < m.vars.size(); ++v) {
      Unit u;
      if (!m.vars[v].unit.empty() && parse_unit(m.vars[v].unit, u))
        units_[v] = U::known(u);
    }
  }

  void run() {
    find_time_unit();
    for (const Variable &v : m_.vars)
      for (int k : v.equations)
        equation(v, m_.program.equations[k]);
  }

private:
  const Expr *integ_of(const Equation &eq) const {
    const Expr &rhs = *eq.rhs;
    return rhs.kind == ExprKind::Call && rhs.builtin == B_INTEG && rhs.args.size() == 2 ? &rhs : nullptr;
  }

  // The model's unit of time, from its first state whose unit and rate's
  // unit differ by one base name ("PJ" from "PJ/yr": yr).
  void find_time_unit() {
    for (size_t v = 0; v < m_.vars.size() && !time_known_; ++v) {
      const Variable &var = m_.vars[v];
      if (!var.state || units_[v].kind != U::Known)
        continue;
      for (int k : var.equations) {
        const Expr *integ = integ_of(m_.program.equations[k]);
        if (!integ)
          continue;
        U rate = quiet_unit(*integ->args[0]);
        if (rate.kind != U::Known)
          continue;
        Unit implied = units_[v].unit.times(rate.unit, -1);
        if (implied.powers.size() == 1 && implied.powers.begin()->second == 1) {
          time_unit_ = implied;
          time_known_ = true;
          break;
        }
      }
    }
  }

  // The unit of an expression without warning about its inside.
  U quiet_unit(const Expr &e) {
    bool was = quiet_;
    quiet_ = true;
    U u = unit(e);
    quiet_ = was;
    return u;
  }

  void equation(const Variable &v, const Equation &eq) {
    const U &target = units_[&v - m_.vars.data()];
    if (const Expr *integ = integ_of(eq)) {
      U rate = unit(*integ->args[0]);
      U init = unit(*integ->args[1]);
      if (target.kind != U::Known)
        return;
      if (init.kind == U::Known && init.unit != target.unit)
        src_.warning(integ->args[1]->loc, "the initial value of '" + v.name + "' is in " + init.unit.text() +
                                              ", but '" + v.name + "' is in " + target.unit.text());
      if (rate.kind == U::Known && time_known_ && rate.unit.times(time_unit_) != target.unit)
        src_.warning(integ->args[0]->loc, "the rate of '" + v.name + "' is in " + rate.unit.text() + ", but '" +
                                              v.name + "' in " + target.unit.text() + " changes by " +
                                              target.unit.times(time_unit_, -1).text());
      return;
    }
    U rhs = unit(*eq.rhs);
    if (target.kind == U::Known && rhs.kind == U::Known && rhs.unit != target.unit)
      src_.warning(eq.loc, "the unit of '" + v.name + "' is " + target.unit.text() + ", but its equation gives " +
                               rhs.unit.text());
  }

  // The place of the operator between the two operands of a binary node.
  Loc operator_loc(const Expr &e, char op) const {
    const std::string &s = src_.text();
    size_t from = static_cast<size_t>(e.args[0]->end), to = static_cast<size_t>(e.args[1]->begin);
    for (size_t i = from; i < to && i < s.size(); ++i)
      if (s[i] == op)
        return src_.loc_at(static_cast<int>(i));
    return e.loc;
  }

  U unit(const Expr &e) {
    switch (e.kind) {
    case ExprKind::Number:
      return U::any();
    case ExprKind::Name:
      switch (e.ref) {
      case Ref::Constant:
      case Ref::LoopIndex:
        return U::any();
      case Ref::Variable:
        return e.var >= 0 ? units_[e.var] : U();
      case Ref::Time:
      case Ref::RunValue: // DT, STARTTIME, STOPTIME
        return time_known_ ? U::known(time_unit_) : U();
      default:
        return U();
      }
    case ExprKind::Index:
      for (const ExprP &a : e.args)
        unit(*a);
      return e.var >= 0 ? units_[e.var] : U();
    case ExprKind::Call:
      return call(e);
    case ExprKind::Unary: {
      U a = unit(*e.args[0]);
      return e.op == Tok::Minus || e.op == Tok::Plus ? a : U::none();
    }
    case ExprKind::Binary: {
      // A chain of operators leans to the left and is as deep as it is
      // long: its left spine is walked in a loop, so no term takes a
      // stack frame.
      std::vector<const Expr *> spine;
      const Expr *left = &e;
      while (left->kind == ExprKind::Binary) {
        spine.push_back(left);
        left = left->args[0].get();
      }
      U a = unit(*left);
      for (size_t k = spine.size(); k-- > 0;)
        a = binary(*spine[k], a, unit(*spine[k]->args[1]));
      return a;
    }
    case ExprKind::Switch: {
      unit(*e.args[0]);
      U a = unit(*e.args[1]), b = unit(*e.args[2]);
      return unify(a, b);
    }
    case ExprKind::Reduce:
      return e.args.size() == 4 ? unit(*e.args[3]) : U();
    }
    return U();
  }

  U call(const Expr &e) {
    std::vector<U> a;
    for (const ExprP &x : e.args)
      a.push_back(unit(*x));
    if (e.builtin < 0)
      return e.var >= 0 && e.ref == Ref::Variable ? units_[e.var] : U();
    if (a.empty())
      return U();
    switch (e.builtin) {
    case B_ABS:
    case B_FLOOR:
    case B_ROUND:
    case B_MOD:
    case B_QUANTUM:
    case B_STEP: // a height
    case B_INIT:
    case B_SMTH1:
    case B_SMTH3:
    case B_SMTHN:
    case B_DELAY1:
    case B_DELAY3:
    case B_DELAYN:
    case B_DELAY:
    case B_FORECAST:
      return a[0];
    case B_MIN:
    case B_MAX:
    case B_AVG:
    case B_UNIFORM:
    case B_GAUSS:
    case B_LAST: {
      U u = a[0];
      for (size_t k = 1; k < a.size(); ++k)
        u = unify(u, a[k]);
      return u;
    }
    case B_SQRT: {
      if (a[0].kind != U::Known)
        return a[0];
      Unit r;
      for (const auto &p : a[0].unit.powers) {
        if (p.second % 2 != 0)
          return U();
        r.powers[p.first] = p.second / 2;
      }
      return U::known(r);
    }
    case B_EXP:
    case B_LOG:
    case B_LOG10:
    case B_SIN:
    case B_COS:
    case B_TAN:
    case B_ATAN:
    case B_ASIN:
    case B_ACOS:
    case B_SINH:
    case B_COSH:
    case B_TANH:
      return U::none();
    default:
      return U();
    }
  }

  // The unit of a binary node from those of its operands.
  U binary(const Expr &e, const U &a, const U &b) {
    switch (e.op) {
    case Tok::Plus:
    case Tok::Minus:
      if (a.kind == U::Known && b.kind == U::Known && a.unit != b.unit) {
        if (!quiet_)
          src_.warning(operator_loc(e, e.op == Tok::Plus ? '+' : '-'),
                       std::string("the operands of '") + (e.op == Tok::Plus ? '+' : '-') +
                           "' are in different units: " + a.unit.text() + " and " + b.unit.text());
        return U();
      }
      return unify(a, b);
    case Tok::Star:
    case Tok::Slash: {
      if (a.kind == U::Any && b.kind == U::Any)
        return U::any();
      // A number as a factor is as often a coefficient with a unit of its
      // own (0.0005 K/Mt) as a pure number: the product's unit is not
      // known, and nothing is checked against it.
      if (a.kind != U::Known || b.kind != U::Known)
        return U();
      return U::known(a.unit.times(b.unit, e.op == Tok::Star ? 1 : -1));
    }
    case Tok::Power: {
      if (a.kind == U::Any)
        return U::any();
      if (a.kind != U::Known)
        return U();
      if (a.unit.powers.empty())
        return a;
      const Expr &n = *e.args[1];
      if (n.is_constant && n.value == std::floor(n.value) && std::fabs(n.value) <= 100)
        return U::known(a.unit.power(static_cast<int>(n.value)));
      return U();
    }
    default: // comparisons, AND, OR: a condition, 1 or 0
      return U::none();
    }
  }

  const Model &m_;
  Source &src_;
  std::vector<U> units_; // per variable
  Unit time_unit_;
  bool time_known_ = false;
  bool quiet_ = false;
};

} // namespace

bool parse_unit(const std::string &text, Unit &out) {
  out = Unit();
  return UnitReader(text).read(out);
}

void check_units(const Model &model, Source &src) { UnitChecker(model, src).run(); }

} // namespace teskc
