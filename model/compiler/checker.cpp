#include "checker.h"

#include "csv_input.h"
#include "method_names.h"
#include "nearest_name.h"
#include "time_grid.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unordered_map>
#include <queue>
#include <set>
#include <strings.h>

namespace teskc {

namespace {

struct BuiltinInfo {
  const char *name;
  int id;
  int min_args, max_args; // max -1: any number
};

const BuiltinInfo builtins[] = {
    {"ABS", B_ABS, 1, 1},     {"LOG10", B_LOG10, 1, 1},    {"LOG", B_LOG, 1, 2},       {"LN", B_LOG, 1, 1},
    {"EXP", B_EXP, 1, 1},     {"SQRT", B_SQRT, 1, 1},      {"SIN", B_SIN, 1, 1},       {"COS", B_COS, 1, 1},
    {"TAN", B_TAN, 1, 1},     {"ATAN", B_ATAN, 1, 1},      {"FLOOR", B_FLOOR, 1, 1},   {"INT", B_FLOOR, 1, 1},
    {"ROUND", B_ROUND, 1, 1}, {"MIN", B_MIN, 1, -1},       {"MAX", B_MAX, 1, -1},      {"AVG", B_AVG, 1, -1},
    {"MOD", B_MOD, 2, 2},     {"UNIFORM", B_UNIFORM, 2, 2}, {"GAUSS", B_GAUSS, 2, 2},   {"LAST", B_LAST, 2, 2},
    {"INTEG", B_INTEG, 2, 2},
    {"MODULO", B_MOD, 2, 2},  {"QUANTUM", B_QUANTUM, 2, 2}, {"ARCSIN", B_ASIN, 1, 1},  {"ARCCOS", B_ACOS, 1, 1},
    {"ARCTAN", B_ATAN, 1, 1}, {"SINH", B_SINH, 1, 1},      {"COSH", B_COSH, 1, 1},     {"TANH", B_TANH, 1, 1},
    {"SAFEDIV", B_SAFEDIV, 2, 3}, {"ZIDZ", B_SAFEDIV, 2, 2}, {"XIDZ", B_SAFEDIV, 3, 3},
    {"STEP", B_STEP, 2, 2},   {"RAMP", B_RAMP, 2, 3},      {"PULSE", B_PULSE, 2, 3},
    {"INIT", B_INIT, 1, 1},   {"SMTH1", B_SMTH1, 2, 3},    {"SMTH3", B_SMTH3, 2, 3},   {"SMTHN", B_SMTHN, 3, 4},
    {"DELAY1", B_DELAY1, 2, 3}, {"DELAY3", B_DELAY3, 2, 3}, {"DELAYN", B_DELAYN, 3, 4}, {"TREND", B_TREND, 2, 3},
    {"FORECAST", B_FORECAST, 3, 4}, {"FORCST", B_FORECAST, 3, 4}, {"DELAY", B_DELAY, 2, 3},
    {"SUM", B_SUM, 1, 1},     {"PROD", B_PROD, 1, 1},      {"MEAN", B_MEAN, 1, -1},    {"STDDEV", B_STDDEV, 1, 1},
    {"SIZE", B_SIZE, 1, 1},
};

// Values of the run an equation reads by name: the step, start and end of
// the run as it is set when it starts (so they follow the run's options).
const BuiltinInfo run_values[] = {{"DT", B_DT, 0, 0}, {"STARTTIME", B_STARTTIME, 0, 0}, {"STOPTIME", B_STOPTIME, 0, 0}};

// The names of the variables of every module instance, in one array of
// slots with open addressing: a lookup reads one slot and the name it
// points to, where a table of one node per name pays several cache misses
// for each of a large model's many lookups.
class VarNames {
public:
  // Room for `n` names without growing.
  void reserve(size_t n) {
    size_t want = 16;
    while (want < 2 * n)
      want *= 2;
    if (want > slots_.size())
      rehash(want);
  }

  // The variable named `name` in instance `inst`, or -1.
  int find(int inst, const std::string &name) const { return lookup(inst, name, false); }

  // The variable whose name equals `name` ignoring letter case, or -1.
  int find_folded(int inst, const std::string &name) const { return lookup(inst, name, true); }

  // Enters a name that is not in the table yet; `name` must outlive the
  // table.
  void insert(int inst, const std::string &name, int var) {
    if (2 * (used_ + 1) > slots_.size())
      rehash(slots_.empty() ? 16 : 2 * slots_.size());
    place(Slot{hash(inst, name), &name, inst, var});
    ++used_;
  }

private:
  struct Slot {
    size_t hash = 0;
    const std::string *name = nullptr;
    int inst = 0;
    int var = -1; // -1: empty
  };

  // The hash ignores letter case, so that names differing only in case
  // meet in one chain of slots.
  static size_t hash(int inst, const std::string &name) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : name)
      h = (h ^ (c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ULL;
    return static_cast<size_t>(h ^ (h >> 29)) ^ (static_cast<size_t>(inst) * 0x9e3779b97f4a7c15ULL);
  }

  int lookup(int inst, const std::string &name, bool folded) const {
    if (slots_.empty())
      return -1;
    size_t h = hash(inst, name), mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot &s = slots_[i];
      if (s.var < 0)
        return -1;
      if (s.hash == h && s.inst == inst && (folded ? strcasecmp(s.name->c_str(), name.c_str()) == 0 : *s.name == name))
        return s.var;
    }
  }

  void place(const Slot &slot) {
    size_t mask = slots_.size() - 1, i = slot.hash & mask;
    while (slots_[i].var >= 0)
      i = (i + 1) & mask;
    slots_[i] = slot;
  }

  void rehash(size_t size) {
    std::vector<Slot> old(size);
    old.swap(slots_);
    for (const Slot &s : old)
      if (s.var >= 0)
        place(s);
  }

  std::vector<Slot> slots_; // a power of two of them, at most half used
  size_t used_ = 0;
};

const BuiltinInfo *find_builtin(const std::string &name) {
  for (const BuiltinInfo &b : builtins)
    if (strcasecmp(b.name, name.c_str()) == 0)
      return &b;
  return nullptr;
}

const char *const storage_names[] = {"real", "integer", "boolean", "void", "double", "byte"};

std::string plural(long long n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

const long long int_limit = 1LL << 31;

// Where an expression stands, while it is checked.
struct Scope {
  struct Index {
    std::string name;
    long long lo, hi;
  };
  int var = -1;             // the variable whose equation this is
  std::vector<Index> indices;
  std::string argument;     // a user function's argument
  std::vector<int> *deps = nullptr;   // every variable read, first reads first
  std::vector<int> *edges = nullptr;  // reads that order the equations
  // Reads of what a built-in with storage computes before the equation
  // (its output, its initial value): they order the equation even inside
  // an argument that does not (null: `edges`).
  std::vector<int> *block_edges = nullptr;
  int eq = -1;                // the equation, for reads of the variable itself
  // False where the code of a read is not evaluated element by element in
  // the equation's own loops (the arguments computed before it).
  bool element_order = true;
};

class Checker {
public:
  Checker(Source &src, Program program) : src_(src) { m_.program = std::move(program); }

  Model run() {
    m_.source_path = src_.path();
    m_.source_text = src_.text();
    m_.rte_file = m_.program.rte_file;
    builtin_types();
    for (auto [kind, index] : m_.program.order) {
      switch (kind) {
      case 0: const_decl(m_.program.consts[index]); break;
      case 1: dim_decl(m_.program.dims[index]); break;
      case 2: type_decl(m_.program.types[index]); break;
      case 3: domain_decl(m_.program.domains[index]); break;
      }
    }
    place_time_domain_first();
    macros();
    instance_copies();
    modules();
    variables();
    equations();
    if (src_.error_count() == 0)
      order();
    return std::move(m_);
  }

private:
  // ---- Names -----------------------------------------------------------------
  struct Global {
    int kind; // 0 const, 1 dim, 2 type, 3 domain
    int index;
    Loc loc;
  };

  bool declare_global(const std::string &name, Loc loc, int kind, int index) {
    auto it = globals_.find(name);
    if (it != globals_.end()) {
      src_.error(loc, "'" + name + "' is defined twice (first on line " + std::to_string(it->second.loc.line) + ")");
      return false;
    }
    auto f = global_folded_.find(folded(name));
    if (f != global_folded_.end() && !case_clash(name, loc, f->second, globals_[f->second].loc))
      return false;
    globals_[name] = {kind, index, loc};
    global_folded_[folded(name)] = name;
    return true;
  }

  static std::string folded(const std::string &name) {
    std::string out = name;
    for (char &c : out)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    return out;
  }

  // Names are matched ignoring letter case by every client of a model
  // (data files, sweep plans, teskrun), so two names of one scope that
  // differ only in case would be one name to them: refused, naming both
  // places. A name the compiler made itself (the time t of a model without
  // a time domain) has no place and clashes with nothing.
  bool case_clash(const std::string &name, Loc loc, const std::string &other, Loc other_loc) {
    if (other_loc.line == 0)
      return true;
    src_.error(loc, "'" + name + "' differs from '" + other + "' (" + src_.path() + ":" +
                        std::to_string(other_loc.line) + ":" + std::to_string(other_loc.column) +
                        ") only in letter case; names are matched ignoring case, so give it another name");
    return false;
  }

  // Folds a constant expression (numbers, named constants, arithmetic and
  // the pure built-in functions); reports and returns false otherwise.
  bool constant(Expr &e, double &out, const char *what) {
    Scope scope;
    std::vector<int> deps, edges;
    scope.deps = &deps;
    scope.edges = &edges;
    int before = src_.error_count();
    expr(e, scope, false);
    if (src_.error_count() != before)
      return false;
    if (!e.is_constant) {
      src_.error(e.loc, std::string(what) + " must be a constant (numbers and named constants only)");
      return false;
    }
    out = e.value;
    return true;
  }

  bool whole(Expr &e, long long &out, const char *what, long long min) {
    double v;
    if (!constant(e, v, what))
      return false;
    // Whole numbers stay well inside int, so that no loop or offset of the
    // generated code can overflow.
    if (!(v == std::floor(v)) || v < min || v >= (1LL << 30) || v <= -(1LL << 30)) {
      src_.error(e.loc, std::string(what) + " must be a whole number of at least " + std::to_string(min));
      return false;
    }
    out = static_cast<long long>(v);
    return true;
  }

  // ---- Constants, dimensions, types, domains -----------------------------------
  void builtin_types() {
    for (int k = 0; k < 6; ++k) {
      TypeEntry t;
      t.name = storage_names[k];
      t.parent = t.base = k;
      m_.types.push_back(t);
    }
  }

  struct ConstValue {
    double value;
  };
  struct DimValue {
    int size;
    int type;
  };

  void const_decl(ConstDecl &c) {
    double v = 0.0;
    bool ok = constant(*c.value, v, "the value of a constant");
    if (declare_global(c.name, c.loc, 0, static_cast<int>(consts_.size())))
      consts_.push_back({ok ? v : 0.0});
  }

  void dim_decl(DimDecl &d) {
    DimValue dv{1, 1};
    if (!d.labels.empty()) {
      TypeEntry t;
      t.name = d.name;
      t.parent = t.base = 1;
      t.imin = 1;
      t.imax = static_cast<int>(d.labels.size());
      t.labels = d.labels;
      dv.size = t.imax;
      dv.type = static_cast<int>(m_.types.size());
      m_.types.push_back(t);
      type_names_[d.name] = dv.type;
    } else {
      long long n = 1;
      if (whole(*d.size, n, "the size of a dimension", 1))
        dv.size = static_cast<int>(n);
    }
    if (declare_global(d.name, d.loc, 1, static_cast<int>(dims_.size())))
      dims_.push_back(dv);
  }

  int storage_code(const std::string &name) const {
    for (int k = 0; k < 6; ++k)
      if (k != 3 && name == storage_names[k])
        return k;
    return -1;
  }

  // Type-table index of a type name, or -1.
  int find_type(const std::string &name) const {
    int k = storage_code(name);
    if (k >= 0)
      return k;
    auto it = type_names_.find(name);
    return it == type_names_.end() ? -1 : it->second;
  }

  void type_decl(TypeDecl &d) {
    int parent = find_type(d.base);
    if (parent < 0) {
      unknown_type(d.base, d.base_loc);
      return;
    }
    TypeEntry t;
    t.name = d.name;
    t.parent = parent;
    t.base = m_.types[parent].base;
    bool whole_base = t.base != 0 && t.base != 4;
    if (!d.labels.empty()) {
      if (!whole_base) {
        src_.error(d.base_loc, "element names need a whole-number type (integer or byte), not '" + d.base + "'");
        return;
      }
      t.imin = 1;
      t.imax = static_cast<int>(d.labels.size());
      t.labels = d.labels;
    } else if (d.lo) {
      double lo = 0, hi = 0;
      if (!constant(*d.lo, lo, "the lower bound of a type") || !constant(*d.hi, hi, "the upper bound of a type"))
        return;
      if (!(lo < hi)) {
        src_.error(d.lo->loc, "the lower bound of a type must be below its upper bound");
        return;
      }
      if (whole_base) {
        if (lo != std::floor(lo) || hi != std::floor(hi) || lo < -int_limit || hi >= int_limit) {
          src_.error(d.lo->loc, "the bounds of a whole-number type must be whole numbers");
          return;
        }
        t.imin = static_cast<int>(lo);
        t.imax = static_cast<int>(hi);
      } else {
        t.dmin = lo;
        t.dmax = hi;
      }
    } else {
      t.imin = m_.types[parent].imin;
      t.imax = m_.types[parent].imax;
      t.dmin = m_.types[parent].dmin;
      t.dmax = m_.types[parent].dmax;
    }
    if (declare_global(d.name, d.loc, 2, static_cast<int>(m_.types.size()))) {
      type_names_[d.name] = static_cast<int>(m_.types.size());
      m_.types.push_back(t);
    }
  }

  void domain_decl(DomainDecl &d) {
    DomainEntry e;
    e.name = d.name;
    e.time = d.time;
    bool ok = constant(*d.from, e.min, "the start of a domain") && constant(*d.to, e.max, "the end of a domain");
    if (ok && !(e.min <= e.max)) {
      src_.error(d.to->loc, "the end of a domain must not be below its start");
      ok = false;
    }
    if (d.step && constant(*d.step, e.step, "a step") && !(e.step > 0)) {
      src_.error(d.step->loc, "the step must be above 0");
    }
    e.sample = e.step;
    if (d.sample && constant(*d.sample, e.sample, "a sample interval") && !(e.sample > 0)) {
      src_.error(d.sample->loc, "the sample interval must be above 0");
    }
    if (d.relerror && constant(*d.relerror, e.relerror, "a relative error") && !(e.relerror > 0)) {
      src_.error(d.relerror->loc, "the relative error must be above 0");
    }
    if (!d.method.empty()) {
      int code = tesk_methods::code_of(d.method.c_str());
      if (code < 0)
        src_.error(d.method_loc, "unknown method '" + d.method + "' (" + tesk_methods::list + ")");
      e.method = code < 0 ? 0 : code;
    }
    if (d.time) {
      for (const DomainEntry &other : m_.domains)
        if (other.time) {
          src_.error(d.loc, "a model has one time domain ('" + other.name + "' is already declared)");
          return;
        }
      // Steps that do not meet the end or the sample times would store
      // results under times they were not computed at.
      std::string wrong = ok && e.step > 0 && e.sample > 0
                              ? tesk_time::check_settings(e.min, e.max, e.step, e.sample, e.step)
                              : std::string();
      if (!wrong.empty()) {
        bool sampling = wrong.rfind("the sample interval", 0) == 0;
        src_.error(sampling && d.sample ? d.sample->loc : d.step ? d.step->loc : d.to->loc, wrong);
      }
    }
    if (declare_global(d.name, d.loc, 3, static_cast<int>(m_.domains.size())))
      m_.domains.push_back(e);
  }

  // Time domains come first in the domain table.
  void place_time_domain_first() {
    for (size_t k = 0; k < m_.domains.size(); ++k)
      if (m_.domains[k].time) {
        std::rotate(m_.domains.begin(), m_.domains.begin() + k, m_.domains.begin() + k + 1);
        m_.time_domain = 0;
        for (auto &g : globals_)
          if (g.second.kind == 3)
            g.second.index = g.second.index == static_cast<int>(k) ? 0
                             : g.second.index < static_cast<int>(k) ? g.second.index + 1
                                                                    : g.second.index;
        return;
      }
    // Without a declared time domain a model runs over t = 0 to 100 in
    // steps of 1, unless it uses the name t for something else.
    if (!globals_.count("t")) {
      DomainEntry t;
      t.name = "t";
      t.time = true;
      t.max = 100.0;
      m_.domains.insert(m_.domains.begin(), t);
      for (auto &g : globals_)
        if (g.second.kind == 3)
          ++g.second.index;
      globals_["t"] = {3, 0, Loc{}};
      m_.time_domain = 0;
    }
  }

  // ---- Modules -------------------------------------------------------------------
  // A module class declared with several instances: every further instance
  // becomes a module statement of its own after the others, with copies of
  // the first instance's declarations and equations, so each instance has
  // its own variables and inputs and its equations read its own.
  void instance_copies() {
    Program &p = m_.program;
    size_t nmodules = p.modules.size(), nvars = p.vars.size(), neqs = p.equations.size();
    auto none = [](const Expr &) { return ExprP(); };
    auto copy = [&](const ExprP &e) { return e ? clone(*e, none) : ExprP(); };
    for (size_t m = 0; m < nmodules; ++m) {
      for (size_t k = 0; k < p.modules[m].more.size(); ++k) {
        ModuleDecl extra;
        extra.loc = p.modules[m].more_locs[k];
        extra.modclass = p.modules[m].modclass;
        extra.inst = p.modules[m].more[k];
        int index = static_cast<int>(p.modules.size());
        p.modules.push_back(std::move(extra));
        for (size_t v = 0; v < nvars; ++v) {
          if (p.vars[v].module != static_cast<int>(m))
            continue;
          const VarDecl &d = p.vars[v];
          VarDecl c;
          c.loc = d.loc;
          c.module = index;
          c.input = d.input;
          c.type_name = d.type_name;
          c.type_loc = d.type_loc;
          c.name = d.name;
          for (const ExprP &x : d.dims)
            c.dims.push_back(copy(x));
          c.domain = d.domain;
          c.domain_loc = d.domain_loc;
          c.has_data = d.has_data;
          c.series = d.series;
          for (const DataPoint &dp : d.data) {
            DataPoint q;
            q.loc = dp.loc;
            q.time = copy(dp.time);
            for (const ExprP &x : dp.values)
              q.values.push_back(copy(x));
            c.data.push_back(std::move(q));
          }
          c.data_loc = d.data_loc;
          c.file = d.file;
          c.program = d.program;
          c.file_loc = d.file_loc;
          c.column = d.column;
          c.column_loc = d.column_loc;
          c.unit = d.unit;
          c.help = d.help;
          c.lookup = d.lookup;
          c.lookup_kind = d.lookup_kind;
          c.xlo = copy(d.xlo);
          c.xhi = copy(d.xhi);
          c.xscale_loc = d.xscale_loc;
          c.nonneg = d.nonneg;
          c.nonneg_loc = d.nonneg_loc;
          p.vars.push_back(std::move(c));
        }
        for (size_t q = 0; q < neqs; ++q) {
          if (p.equations[q].module != static_cast<int>(m))
            continue;
          const Equation &e = p.equations[q];
          Equation c;
          c.loc = e.loc;
          c.module = index;
          c.target = e.target;
          for (const ExprP &x : e.indices)
            c.indices.push_back(copy(x));
          c.function_form = e.function_form;
          c.argument = e.argument;
          c.argument_loc = e.argument_loc;
          c.rhs = copy(e.rhs);
          for (const Range &r : e.ranges) {
            Range cr;
            cr.loc = r.loc;
            cr.name = r.name;
            cr.lo = copy(r.lo);
            cr.hi = copy(r.hi);
            c.ranges.push_back(std::move(cr));
          }
          for (const std::vector<ExprP> &element : e.except) {
            std::vector<ExprP> ce;
            for (const ExprP &x : element)
              ce.push_back(copy(x));
            c.except.push_back(std::move(ce));
          }
          c.except_loc = e.except_loc;
          c.text = e.text;
          p.equations.push_back(std::move(c));
        }
      }
    }
  }

  void modules() {
    m_.classes.push_back("global");
    m_.instances.push_back({"global", 0});
    if (m_.program.modules.empty()) {
      m_.classes.push_back("MAIN");
      m_.instances.push_back({"main", 1});
      return;
    }
    for (ModuleDecl &md : m_.program.modules) {
      auto c = std::find(m_.classes.begin(), m_.classes.end(), md.modclass);
      int cls = static_cast<int>(c - m_.classes.begin());
      if (c == m_.classes.end())
        m_.classes.push_back(md.modclass);
      for (size_t k = 0; k < m_.instances.size(); ++k) {
        const InstanceEntry &i = m_.instances[k];
        if (i.name == md.inst) {
          src_.error(md.loc, "module instance '" + md.inst + "' is declared twice");
          break;
        }
        if (strcasecmp(i.name.c_str(), md.inst.c_str()) == 0) {
          // Full names carry the instance: econ.Rate and Econ.Rate would
          // be one name to the model's clients.
          Loc at = k >= 1 ? m_.program.modules[k - 1].loc : Loc{};
          case_clash(md.inst, md.loc, i.name, at);
          break;
        }
      }
      m_.instances.push_back({md.inst, cls});
    }
  }

  // Module-instance index of a statement's module number.
  int instance_of(int module, Loc loc) {
    if (m_.program.modules.empty())
      return 1;
    if (module < 0) {
      src_.error(loc, "declare the module (module CLASS instance;) before its variables and equations");
      return 1;
    }
    return module + 1;
  }

  // ---- Variables -------------------------------------------------------------------
  int category(const VarDecl &v, int domain) const {
    if (v.input)
      return 0;
    if (domain < 0)
      return 1;
    return m_.domains[domain].time ? 2 : 3;
  }

  void variables() {
    std::vector<std::pair<int, int>> sorted; // (category, declaration)
    std::vector<int> domain_of(m_.program.vars.size(), -1);
    std::vector<char> bad_domain(m_.program.vars.size(), 0);
    sorted.reserve(m_.program.vars.size());
    m_.vars.reserve(m_.program.vars.size());
    decl_of_.reserve(m_.program.vars.size());
    for (size_t k = 0; k < m_.program.vars.size(); ++k) {
      VarDecl &d = m_.program.vars[k];
      if (!d.domain.empty()) {
        auto g = globals_.find(d.domain);
        if (g == globals_.end() || g->second.kind != 3) {
          src_.error(d.domain_loc, "unknown domain '" + d.domain + "'");
          bad_domain[k] = 1;
        } else
          domain_of[k] = g->second.index;
      }
      if (d.lookup) {
        // A lookup's points are stored like an input's series over time,
        // so the viewer and data files change them as they change inputs.
        if (!d.domain.empty())
          src_.error(d.domain_loc, "a lookup has no domain: its points give y for x");
        else if (m_.time_domain < 0)
          src_.error(d.loc, "a lookup needs the model's time domain");
        domain_of[k] = m_.time_domain;
      }
      sorted.push_back({category(d, domain_of[k]), static_cast<int>(k)});
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    decl_of_.clear();
    named_.clear();
    named_.reserve(m_.program.vars.size());
    spoken_for_.clear();
    var_names_.reserve(m_.program.vars.size());
    for (auto [cat, k] : sorted) {
      (void)cat;
      int errors_before = src_.error_count();
      VarDecl &d = m_.program.vars[k];
      Variable v;
      v.name = d.name;
      v.loc = d.loc;
      v.modinst = instance_of(d.module, d.loc);
      v.full_name = m_.instances[v.modinst].name + "." + d.name;
      v.domain = domain_of[k];
      v.input = d.input;
      v.unit = d.unit;
      v.help = d.help;
      v.org_type = find_type(d.type_name);
      if (v.org_type < 0) {
        unknown_type(d.type_name, d.type_loc);
        v.org_type = 0;
      }
      v.type = m_.types[v.org_type].base;
      long long size = 1;
      for (ExprP &de : d.dims) {
        int dsize = 1, dtype = 1;
        auto g = de->kind == ExprKind::Name ? globals_.find(de->text) : globals_.end();
        if (g != globals_.end() && g->second.kind == 1) {
          dsize = dims_[g->second.index].size;
          dtype = dims_[g->second.index].type;
        } else {
          long long n = 1;
          if (whole(*de, n, "a dimension", 1))
            dsize = static_cast<int>(n);
        }
        v.dims.push_back(dsize);
        v.dim_types.push_back(dtype);
        size *= dsize;
        if (size > 10000000) {
          src_.error(de->loc, "'" + d.name + "' has more than 10000000 elements");
          size = 1;
          break;
        }
      }
      v.size = static_cast<int>(size);
      if (v.domain >= 0 && !m_.domains[v.domain].time) {
        v.user_function = true;
        if (d.input)
          src_.error(d.domain_loc, "an input cannot be over the domain '" + d.domain +
                                       "': only the time domain and user functions have domains");
      }
      bool named = false; // false for a second definition of the name
      int dup = var_names_.find(v.modinst, d.name);
      if (dup >= 0) {
        src_.error(d.loc, "'" + d.name + "' is defined twice (first on line " +
                              std::to_string(m_.vars[dup].loc.line) + ")");
      } else if (globals_.count(d.name)) {
        src_.error(d.loc, "'" + d.name + "' is defined twice (first on line " +
                              std::to_string(globals_[d.name].loc.line) + ")");
      } else if (int other = var_names_.find_folded(v.modinst, d.name); other >= 0) {
        case_clash(d.name, d.loc, m_.vars[other].name, m_.vars[other].loc);
        clashed_.insert({v.modinst, d.name});
      } else if (auto g = global_folded_.find(folded(d.name));
                 g != global_folded_.end() && !case_clash(d.name, d.loc, g->second, globals_[g->second].loc)) {
        clashed_.insert({v.modinst, d.name});
      } else {
        // A call of a name is a built-in function first, so only a user
        // function may not share a built-in function's name.
        if (v.user_function && find_builtin(d.name))
          src_.error(d.loc, "'" + d.name + "' is the name of a built-in function; call the user function otherwise");
        var_names_.insert(v.modinst, d.name, static_cast<int>(m_.vars.size()));
        named = true;
      }
      if (d.lookup) {
        v.lookup = true;
        v.lookup_kind = d.lookup_kind;
        if (v.type != 0 && v.type != 4)
          src_.error(d.type_loc, "a lookup is real or double, not " + std::string(storage_names[v.type]));
      }
      if (d.nonneg) {
        if (d.input)
          src_.error(d.nonneg_loc, "an input is not held nonnegative: its data is what it is given");
        v.nonneg = true;
      }
      if (d.input && (!d.lookup || lookup_points(d)))
        input_data(d, v);
      else if (d.has_data || !d.file.empty() || !d.program.empty())
        src_.error(d.has_data ? d.data_loc : d.file_loc,
                   "only an input has data; '" + d.name + "' is computed by its equations (declare it 'input')");
      decl_of_.push_back(k);
      named_.push_back(named);
      // A declaration with an error says all there is to say about it.
      spoken_for_.push_back(src_.error_count() != errors_before || bad_domain[k]);
      m_.vars.push_back(std::move(v));
    }
  }

  bool check_value(Variable &v, double x, Loc loc) {
    const TypeEntry &t = m_.types[v.org_type];
    if (v.type != 0 && v.type != 4) {
      if (x != std::floor(x)) {
        src_.error(loc, "'" + v.name + "' is " + storage_names[v.type] + ": its data must be whole numbers");
        return false;
      }
      long long lo = v.type == 5 ? 0 : v.type == 2 ? 0 : -int_limit;
      long long hi = v.type == 5 ? 255 : v.type == 2 ? 1 : int_limit - 1;
      if (x < lo || x > hi) {
        src_.error(loc, "value out of the range of " + std::string(storage_names[v.type]) + " (" + std::to_string(lo) +
                            " to " + std::to_string(hi) + ")");
        return false;
      }
      if (t.imin < t.imax && (x < t.imin || x > t.imax)) {
        src_.error(loc, "value out of the range of type '" + t.name + "' (" + std::to_string(t.imin) + " to " +
                            std::to_string(t.imax) + ")");
        return false;
      }
    } else if (t.dmin < t.dmax && (x < t.dmin || x > t.dmax)) {
      src_.error(loc, "value out of the range of type '" + t.name + "'");
      return false;
    }
    return true;
  }

  // The literal a data value was written as (a number, or minus a number),
  // kept so that a real gets exactly the float its decimal names.
  static std::string literal_text(const Expr &e) {
    if (e.kind == ExprKind::Number)
      return e.text;
    if (e.kind == ExprKind::Unary && e.op == Tok::Minus && e.args[0]->kind == ExprKind::Number)
      return "-" + e.args[0]->text;
    return std::string();
  }

  // Points given as y values only spread evenly over the xscale range;
  // a lookup needs its points one way or the other.
  bool lookup_points(VarDecl &d) {
    if (!d.xlo) {
      if (d.file.empty() && (!d.has_data || !d.series)) {
        src_.error(d.has_data ? d.data_loc : d.loc,
                   "a lookup needs points: {x: y, ...}, or {y, ...} xscale FROM to TO");
        return false;
      }
      return true;
    }
    double lo = 0, hi = 0;
    if (!constant(*d.xlo, lo, "the start of an xscale") || !constant(*d.xhi, hi, "the end of an xscale"))
      return false;
    if (d.series || !d.has_data) {
      src_.error(d.xscale_loc, "xscale goes with points given as y values only ({y, ...})");
      return false;
    }
    // One point of several values is a list of scalar points.
    if (d.data.size() == 1 && d.dims.empty() && d.data[0].values.size() > 1) {
      std::vector<DataPoint> points;
      for (ExprP &value : d.data[0].values) {
        DataPoint p;
        p.loc = value->loc;
        p.values.push_back(std::move(value));
        points.push_back(std::move(p));
      }
      d.data = std::move(points);
    }
    size_t n = d.data.size();
    if (n > 1 && !(lo < hi)) {
      src_.error(d.xlo->loc, "the xscale must run from a lower to a higher x");
      return false;
    }
    for (size_t k = 0; k < n; ++k) {
      ExprP x = m_.program.arena->make();
      x->kind = ExprKind::Number;
      x->loc = d.data[k].loc;
      x->number = n == 1 ? lo : lo + (hi - lo) * static_cast<double>(k) / static_cast<double>(n - 1);
      d.data[k].time = std::move(x);
    }
    d.series = true;
    return true;
  }

  static bool csv_file(const std::string &name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".csv") == 0;
  }

  // An input from a CSV file is read now, beside the model text, and kept
  // as the input's built-in data.
  void csv_data(VarDecl &d, Variable &v) {
    if (v.domain < 0 || v.user_function) {
      src_.error(d.file_loc, "'" + d.name + "' has no time domain, so a CSV file of times has nothing to give it: "
                             "declare it '" + d.name + "(t)'");
      return;
    }
    std::string path = d.file;
    size_t slash = src_.path().rfind('/');
    if (path[0] != '/' && slash != std::string::npos)
      path = src_.path().substr(0, slash + 1) + path;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (!in || !(text << in.rdbuf())) {
      src_.error(d.file_loc, "cannot read '" + d.file + "': " + std::strerror(errno ? errno : ENOENT));
      return;
    }
    CsvSeries series;
    std::string error;
    if (!read_csv_series(text.str(), d.file, d.column.empty() ? d.name : d.column, m_.instances[v.modinst].name,
                         v.dims, series, error)) {
      src_.error(d.column.empty() ? d.file_loc : d.column_loc, error);
      return;
    }
    for (size_t k = 0; k < series.values.size(); ++k)
      if (!check_value(v, series.values[k], d.file_loc))
        return;
    v.init_kind = 1;
    v.init_times = std::move(series.times);
    v.init_values = std::move(series.values);
    v.init_texts = std::move(series.texts);
  }

  void input_data(VarDecl &d, Variable &v) {
    int sources = (d.has_data ? 1 : 0) + (d.file.empty() ? 0 : 1) + (d.program.empty() ? 0 : 1);
    if (sources > 1) {
      src_.error(d.file_loc, "an input takes its data from one place: built-in data, a file or a program");
      return;
    }
    if (!d.column.empty() && !csv_file(d.file)) {
      src_.error(d.column_loc, "'column' names a column of a CSV file (file \"data.csv\" column \"" + d.column + "\")");
      return;
    }
    if (csv_file(d.file))
      return csv_data(d, v);
    if (!d.file.empty() || !d.program.empty()) {
      v.init_kind = d.file.empty() ? 3 : 2;
      v.init_text = d.file.empty() ? d.program : d.file;
      if (v.init_text.empty())
        src_.error(d.file_loc, "the file name or command is empty");
      return;
    }
    if (!d.has_data)
      return;
    if (d.series && v.domain < 0) {
      src_.error(d.data_loc, "'" + d.name + "' has no domain, so its data has no times: declare it '" + d.name +
                                 "(t)' or give one value");
      return;
    }
    v.init_kind = 1;
    double last_time = 0.0;
    for (size_t p = 0; p < d.data.size(); ++p) {
      DataPoint &dp = d.data[p];
      double time = 0.0;
      if (dp.time) {
        if (!constant(*dp.time, time, "a time of built-in data"))
          return;
        if (p > 0 && !(time > last_time)) {
          src_.error(dp.time->loc, "the times of built-in data must ascend");
          return;
        }
        last_time = time;
      }
      if (dp.values.size() != 1 && static_cast<int>(dp.values.size()) != v.size) {
        src_.error(dp.values[0]->loc, "'" + d.name + "' has " + plural(v.size, "element", "elements") + ", but " +
                                          plural(static_cast<long long>(dp.values.size()), "value is", "values are") +
                                          " given");
        return;
      }
      std::vector<double> vals;
      std::vector<std::string> texts;
      for (ExprP &ve : dp.values) {
        double x;
        if (!constant(*ve, x, "built-in data") || !check_value(v, x, ve->loc))
          return;
        vals.push_back(x);
        texts.push_back(literal_text(*ve));
      }
      v.init_times.push_back(time);
      for (int e = 0; e < v.size; ++e) {
        size_t k = vals.size() == 1 ? 0 : static_cast<size_t>(e);
        v.init_values.push_back(vals[k]);
        v.init_texts.push_back(texts[k]);
      }
    }
  }

  // ---- Equations ---------------------------------------------------------------------
  int find_var(const std::string &name, int modinst) const {
    size_t dot = name.find('.');
    if (dot == std::string::npos)
      return find_in(modinst, name);
    // "inst.name": the last instance of that name, as a later entry of the
    // instance table stands for the name.
    for (size_t i = m_.instances.size(); i-- > 0;)
      if (m_.instances[i].name.compare(0, std::string::npos, name, 0, dot) == 0)
        return find_in(static_cast<int>(i), name.substr(dot + 1));
    return -1;
  }
  int find_in(int modinst, const std::string &name) const { return var_names_.find(modinst, name); }

  void equations() {
    Program &p = m_.program;
    edges_.assign(m_.vars.size(), {});
    std::vector<Cover> covers(m_.vars.size());
    for (size_t k = 0; k < p.equations.size(); ++k) {
      Equation &eq = p.equations[k];
      int inst = instance_of(eq.module, eq.loc);
      int vi = find_var(eq.target, inst);
      if (vi < 0 && clashed_.count({inst, eq.target}))
        continue; // its declaration is reported
      if (vi < 0) {
        if (m_.program.broken.count(eq.target))
          continue;
        std::string near = nearest_var(eq.target, inst, nullptr);
        if (!near.empty()) {
          misspelt(eq.loc, "'" + eq.target + "' is not declared", eq.target, near);
          // The equation meant for it is the one misspelt.
          int meant = find_var(near, inst);
          if (meant >= 0)
            spoken_for_[meant] = 1;
        } else
          src_.error(eq.loc, "'" + eq.target + "' is not declared (declare it with its type, e.g. 'real " +
                                 eq.target + ";')");
        continue;
      }
      Variable &v = m_.vars[vi];
      spoken_for_[vi] = 1; // an equation that fails is its own error, not a missing one
      if (v.input) {
        src_.error(eq.loc, "'" + eq.target + "' is an input: it takes its data, not an equation");
        continue;
      }
      Scope scope;
      scope.var = vi;
      scope.eq = static_cast<int>(k);
      scope.deps = &v.deps;
      scope.edges = &edges_[vi];
      scope.block_edges = &edges_[vi];
      if (v.user_function != eq.function_form) {
        if (v.user_function)
          src_.error(eq.loc, "'" + v.name + "' is a function of '" + m_.domains[v.domain].name + "': write " + v.name +
                                 "(" + m_.domains[v.domain].name + ") = ...");
        else
          src_.error(eq.loc, "'" + v.name + "' is not a user function (declare it over a domain: real " + v.name +
                                 "(x);)");
        continue;
      }
      if (v.user_function) {
        if (eq.argument != m_.domains[v.domain].name) {
          src_.error(eq.argument_loc, "the argument of '" + v.name + "' is its domain '" +
                                          m_.domains[v.domain].name + "'");
          continue;
        }
        if (!v.equations.empty()) {
          src_.error(eq.loc, "'" + v.name + "' has more than one equation");
          continue;
        }
        scope.argument = eq.argument;
      }
      if (!target(eq, static_cast<int>(k), v, scope, covers[vi]))
        continue;
      v.equations.push_back(static_cast<int>(k));
      // INTEG stands only as the whole right-hand side.
      Expr &rhs = *eq.rhs;
      bool integ = rhs.kind == ExprKind::Call && find_builtin(rhs.text) && find_builtin(rhs.text)->id == B_INTEG;
      if (integ) {
        if (v.domain < 0 || v.user_function) {
          src_.error(rhs.loc, "INTEG needs a variable of the time domain: '" + v.name + "' has no time domain");
          continue;
        }
        if (v.type != 0 && v.type != 4) {
          src_.error(rhs.loc, "INTEG needs a real or double variable; '" + v.name + "' is " + storage_names[v.type]);
          continue;
        }
        if (!v.state && v.equations.size() > 1) {
          src_.error(rhs.loc, "'" + v.name + "' mixes INTEG with other equations");
          continue;
        }
        v.state = true;
        if (rhs.args.size() != 2) {
          src_.error(rhs.loc, "INTEG takes 2 arguments (rate, initial value), " +
                                  std::to_string(rhs.args.size()) + " given");
          continue;
        }
        rhs.builtin = B_INTEG;
        // The rate is read at the end of the step: it does not order.
        std::vector<int> no_edges;
        Scope rate = scope;
        rate.edges = &no_edges;
        rate.block_edges = &no_edges; // the rate's built-ins are computed at the end of the step
        expr(*rhs.args[0], rate, false);
        expr(*rhs.args[1], scope, false);
      } else {
        if (v.state)
          src_.error(eq.loc, "'" + v.name + "' mixes INTEG with other equations");
        expr(rhs, scope, false);
      }
    }
    for (size_t k = 0; k < m_.vars.size(); ++k) {
      Variable &v = m_.vars[k];
      if (!v.input && v.equations.empty() && named_[k] && !spoken_for_[k] && !m_.program.broken.count(v.name))
        src_.error(v.loc, "'" + v.name + "' has no equation (give it one, or declare it 'input')");
    }
  }

  // The elements the equations of one variable assign so far: single
  // elements by offset, and boxes (a range or all elements per dimension)
  // for the others, each with its equation.
  struct Box {
    std::vector<std::pair<long long, long long>> dims; // first and last index per dimension
    int eq = -1;
    std::set<long long> holes; // offsets the equation leaves to others (except)
  };
  struct Cover {
    std::map<long long, int> singles; // offset -> equation
    std::vector<Box> boxes;
  };

  // "x[2]" or "x[2, 3]" for the element at 0-based `offset` of `v`.
  static std::string element_name(const Variable &v, long long offset) {
    std::string idx;
    for (size_t d = v.dims.size(); d-- > 0;) {
      idx = std::to_string(offset % v.dims[d] + 1) + (idx.empty() ? "" : ", " + idx);
      offset /= v.dims[d];
    }
    return v.name + (v.dims.empty() ? "" : "[" + idx + "]");
  }

  static long long offset_of(const Variable &v, const std::vector<long long> &index) {
    long long offset = 0;
    for (size_t d = 0; d < v.dims.size(); ++d)
      offset = offset * v.dims[d] + (index[d] - 1);
    return offset;
  }

  // Reports the equation `eq` that assigns element `offset` of `v` again,
  // naming the equation `other` that assigned it first.
  void overlap(const Equation &eq, const Variable &v, long long offset, int other) {
    const Equation &first = m_.program.equations[other];
    std::string place = "'" + first.text + "' (" + src_.path() + ":" + std::to_string(first.loc.line) + ":" +
                        std::to_string(first.loc.column) + ")";
    src_.error(eq.loc, "'" + v.name + "' already has an equation for this element: " +
                           (v.dims.empty() ? place : element_name(v, offset) + " is also assigned by " + place));
  }

  // Enters the box of equation `k` into `cover`, or reports the first
  // element it shares with an equation before it.
  bool cover_box(const Equation &eq, int k, const Variable &v, Box box, Cover &cover) {
    bool single = true;
    std::vector<long long> first(box.dims.size());
    for (size_t d = 0; d < box.dims.size(); ++d) {
      single = single && box.dims[d].first == box.dims[d].second;
      first[d] = box.dims[d].first;
    }
    auto inside = [&](const Box &b, long long offset) {
      if (b.holes.count(offset))
        return false;
      for (size_t d = b.dims.size(); d-- > 0;) {
        long long i = offset % v.dims[d] + 1;
        offset /= v.dims[d];
        if (i < b.dims[d].first || i > b.dims[d].second)
          return false;
      }
      return true;
    };
    if (single) {
      long long offset = offset_of(v, first);
      auto it = cover.singles.find(offset);
      if (it != cover.singles.end()) {
        overlap(eq, v, offset, it->second);
        return false;
      }
      for (const Box &b : cover.boxes)
        if (inside(b, offset)) {
          overlap(eq, v, offset, b.eq);
          return false;
        }
      cover.singles[offset] = k;
      return true;
    }
    for (const Box &b : cover.boxes) {
      std::vector<long long> common(box.dims.size());
      bool meet = true;
      for (size_t d = 0; d < box.dims.size() && meet; ++d) {
        common[d] = std::max(b.dims[d].first, box.dims[d].first);
        meet = common[d] <= std::min(b.dims[d].second, box.dims[d].second);
      }
      if (meet && (b.holes.empty() && box.holes.empty())) {
        overlap(eq, v, offset_of(v, common), b.eq);
        return false;
      }
      if (meet) {
        // Boxes with holes: the first element of the common part that is
        // a hole of neither (at most holes + 1 elements to look at).
        std::vector<long long> at = common;
        size_t limit = b.holes.size() + box.holes.size() + 1;
        for (size_t step = 0; step < limit; ++step) {
          long long offset = offset_of(v, at);
          if (!b.holes.count(offset) && !box.holes.count(offset)) {
            overlap(eq, v, offset, b.eq);
            return false;
          }
          size_t d = at.size();
          while (d-- > 0) {
            if (++at[d] <= std::min(b.dims[d].second, box.dims[d].second))
              break;
            at[d] = common[d];
          }
          if (d == static_cast<size_t>(-1))
            break; // the common part is all holes
        }
      }
    }
    box.eq = k;
    for (const auto &[offset, other] : cover.singles)
      if (inside(box, offset)) {
        overlap(eq, v, offset, other);
        return false;
      }
    cover.boxes.push_back(std::move(box));
    return true;
  }

  // Checks an equation's target and ranges; binds the range indices.
  bool target(Equation &eq, int eq_index, Variable &v, Scope &scope, Cover &cover) {
    Box box;
    if (eq.indices.empty()) {
      if (!eq.ranges.empty()) {
        src_.error(eq.ranges[0].loc, "index '" + eq.ranges[0].name + "' is not used in the target");
        return false;
      }
      for (int n : v.dims)
        box.dims.push_back({1, n});
      if (!eq.except.empty() && !exceptions(eq, v, box))
        return false;
      return cover_box(eq, eq_index, v, std::move(box), cover);
    }
    if (eq.indices.size() != v.dims.size()) {
      src_.error(eq.indices[0]->loc, "'" + v.name + "' has " + plural(static_cast<long long>(v.dims.size()),
                                                                        "dimension", "dimensions") +
                                         ", but " + plural(static_cast<long long>(eq.indices.size()), "index is",
                                                           "indices are") +
                                         " given");
      return false;
    }
    std::vector<bool> range_used(eq.ranges.size(), false);
    for (size_t d = 0; d < eq.indices.size(); ++d) {
      Expr &ix = *eq.indices[d];
      int r = -1;
      if (ix.kind == ExprKind::Name)
        for (size_t k = 0; k < eq.ranges.size(); ++k)
          if (eq.ranges[k].name == ix.text)
            r = static_cast<int>(k);
      if (r >= 0) {
        if (range_used[r]) {
          src_.error(ix.loc, "index '" + ix.text + "' is used twice in the target");
          return false;
        }
        range_used[r] = true;
        Range &rg = eq.ranges[r];
        long long lo, hi;
        // Element names may bound the range: r=East to West.
        bool lo_label = label_index(*rg.lo, v, d), hi_label = label_index(*rg.hi, v, d);
        if (lo_label)
          lo = static_cast<long long>(rg.lo->value);
        if (hi_label)
          hi = static_cast<long long>(rg.hi->value);
        if ((!lo_label && !whole(*rg.lo, lo, "the start of an index range", -int_limit + 1)) ||
            (!hi_label && !whole(*rg.hi, hi, "the end of an index range", -int_limit + 1)))
          return false;
        if (lo > hi) {
          src_.error(rg.lo->loc, "index '" + rg.name + "' runs from " + std::to_string(lo) + " down to " +
                                     std::to_string(hi) + ": it covers no element");
          return false;
        }
        if (lo < 1 || hi > v.dims[d]) {
          src_.error(rg.loc, "index '" + rg.name + "' runs from " + std::to_string(lo) + " to " + std::to_string(hi) +
                                 ", but dimension " + std::to_string(d + 1) + " of '" + v.name + "' has " +
                                 plural(v.dims[d], "element", "elements"));
          return false;
        }
        ix.ref = Ref::LoopIndex;
        ix.bounded = ix.integral = true;
        ix.lo = lo;
        ix.hi = hi;
        box.dims.push_back({lo, hi});
        continue;
      }
      long long n;
      if (label_index(ix, v, d)) {
        n = static_cast<long long>(ix.value);
        box.dims.push_back({n, n});
        continue;
      }
      if (ix.kind == ExprKind::Name && !globals_.count(ix.text) && find_var(ix.text, v.modinst) < 0) {
        src_.error(ix.loc, "index '" + ix.text + "' has no range (write " + ix.text + "=1 to N after the expression)");
        return false;
      }
      if (!whole(ix, n, "an index of the target", 1))
        return false;
      if (n > v.dims[d]) {
        src_.error(ix.loc, "index " + std::to_string(n) + " is beyond dimension " + std::to_string(d + 1) + " of '" +
                               v.name + "' (" + plural(v.dims[d], "element", "elements") + ")");
        return false;
      }
      box.dims.push_back({n, n});
    }
    for (size_t k = 0; k < eq.ranges.size(); ++k) {
      if (!range_used[k]) {
        src_.error(eq.ranges[k].loc, "index '" + eq.ranges[k].name + "' is not used in the target");
        return false;
      }
      for (size_t j = 0; j < k; ++j)
        if (eq.ranges[j].name == eq.ranges[k].name) {
          src_.error(eq.ranges[k].loc, "index '" + eq.ranges[k].name + "' is given twice");
          return false;
        }
      if (clashes(eq.ranges[k].name, v.modinst, eq.ranges[k].loc))
        return false;
    }
    if (!eq.except.empty() && !exceptions(eq, v, box))
      return false;
    if (!cover_box(eq, eq_index, v, std::move(box), cover))
      return false;
    for (size_t d = 0; d < eq.indices.size(); ++d)
      if (eq.indices[d]->ref == Ref::LoopIndex)
        scope.indices.push_back({eq.indices[d]->text, eq.indices[d]->lo, eq.indices[d]->hi});
    return true;
  }

  // The elements an equation leaves to others: each within the elements it
  // would assign, given by constant indices or element names.
  bool exceptions(Equation &eq, const Variable &v, Box &box) {
    bool single = true;
    for (const auto &d : box.dims)
      single = single && d.first == d.second;
    if (single) {
      src_.error(eq.except_loc, "an equation of one element has no exceptions");
      return false;
    }
    for (std::vector<ExprP> &element : eq.except) {
      if (element.size() != v.dims.size()) {
        src_.error(element[0]->loc, "'" + v.name + "' has " + plural(static_cast<long long>(v.dims.size()), "dimension", "dimensions") +
                                        ", but the exception gives " + plural(static_cast<long long>(element.size()), "index", "indices"));
        return false;
      }
      std::vector<long long> index(element.size());
      for (size_t d = 0; d < element.size(); ++d) {
        Expr &ix = *element[d];
        if (label_index(ix, v, d))
          index[d] = static_cast<long long>(ix.value);
        else if (!whole(ix, index[d], "an index of an exception", 1))
          return false;
        if (index[d] < box.dims[d].first || index[d] > box.dims[d].second) {
          src_.error(ix.loc, "the exception is not among the elements the equation assigns (index " +
                                 std::to_string(index[d]) + " of dimension " + std::to_string(d + 1) + ")");
          return false;
        }
      }
      long long offset = offset_of(v, index);
      box.holes.insert(offset);
      eq.except_offsets.push_back(offset);
    }
    return true;
  }

  // An index name may not hide a constant or a variable.
  bool clashes(const std::string &name, int modinst, Loc loc) {
    if (globals_.count(name) || find_var(name, modinst) >= 0) {
      src_.error(loc, "index '" + name + "' has the name of a constant, dimension or variable");
      return true;
    }
    return false;
  }

  // ---- Expressions ---------------------------------------------------------------------
  static void add_unique(std::vector<int> *list, int v) {
    if (list && std::find(list->begin(), list->end(), v) == list->end())
      list->push_back(v);
  }

  void fold(Expr &e, double v) {
    e.is_constant = true;
    e.value = v;
    if (v == std::floor(v) && std::fabs(v) < static_cast<double>(int_limit)) {
      e.integral = e.bounded = true;
      e.lo = e.hi = static_cast<long long>(v);
    }
  }

  // Reads of variable `vi` from the scope's equation.
  void read(Expr &e, int vi, Scope &scope, bool through_last) {
    e.ref = Ref::Variable;
    e.var = vi;
    Variable &r = m_.vars[vi];
    add_unique(scope.deps, vi);
    if (!through_last)
      add_unique(scope.edges, vi);
    if (!through_last && vi == scope.var && scope.var >= 0 && scope.edges == &edges_[vi]) {
      // A read of the variable itself: it may read elements computed
      // before the one being computed (order_by_element decides).
      SelfRead r;
      r.eq = scope.eq;
      r.read = &e;
      r.indices = scope.indices;
      r.orderable = scope.element_order && scope.eq >= 0;
      self_reads_[vi].push_back(std::move(r));
    }
    if (scope.var >= 0) {
      Variable &self = m_.vars[scope.var];
      if (!through_last && (self.domain < 0 || self.user_function) && r.domain >= 0 && !r.user_function)
        src_.error(e.loc, "'" + self.name + "' has no time domain, so it cannot depend on '" + r.name +
                              "', which changes with " + m_.domains[r.domain].name);
    }
    if (r.type == 1 || r.type == 2 || r.type == 5) {
      e.integral = true;
      if (r.type != 1) {
        e.bounded = true;
        e.lo = 0;
        e.hi = r.type == 2 ? 1 : 255;
      }
    }
  }

  // Checks the indices of an element read; returns false after an error.
  bool element(Expr &e, Variable &r, Scope &scope) {
    if (e.args.size() != r.dims.size()) {
      src_.error(e.loc, "'" + r.name + "' has " + plural(static_cast<long long>(r.dims.size()), "dimension",
                                                          "dimensions") +
                            ", but " + plural(static_cast<long long>(e.args.size()), "index is", "indices are") +
                            " given");
      return false;
    }
    for (size_t d = 0; d < e.args.size(); ++d) {
      Expr &ix = *e.args[d];
      if (find_index(scope, ix.text) == nullptr && label_index(ix, r, d))
        continue;
      expr(ix, scope, false);
      if (ix.bounded && (ix.hi < 1 || ix.lo > r.dims[d])) {
        src_.error(ix.loc, "index " + (ix.lo == ix.hi ? std::to_string(ix.lo)
                                                      : std::to_string(ix.lo) + " to " + std::to_string(ix.hi)) +
                               " is outside dimension " + std::to_string(d + 1) + " of '" + r.name + "' (1 to " +
                               std::to_string(r.dims[d]) + ")");
        return false;
      }
    }
    return true;
  }

  const Scope::Index *find_index(const Scope &scope, const std::string &name) const {
    for (auto it = scope.indices.rbegin(); it != scope.indices.rend(); ++it)
      if (it->name == name)
        return &*it;
    return nullptr;
  }

  void expr(Expr &e, Scope &scope, bool in_last) {
    switch (e.kind) {
    case ExprKind::Number:
      fold(e, e.number);
      return;
    case ExprKind::Name:
      return name(e, scope);
    case ExprKind::Index: {
      int vi = data_var(e, scope);
      if (vi < 0) return;
      Variable &r = m_.vars[vi];
      read(e, vi, scope, in_last);
      element(e, r, scope);
      return;
    }
    case ExprKind::Call:
      return call(e, scope);
    case ExprKind::Unary: {
      Expr &a = *e.args[0];
      expr(a, scope, false);
      if (a.is_constant)
        fold(e, e.op == Tok::Minus ? -a.value : e.op == Tok::Plus ? a.value : (a.value == 0 ? 1.0 : 0.0));
      else if (e.op == Tok::Minus && a.integral) {
        e.integral = true;
        if (a.bounded) {
          e.bounded = true;
          e.lo = -a.hi;
          e.hi = -a.lo;
        }
      }
      if (e.op == Tok::Ident)
        bool_result(e);
      return;
    }
    case ExprKind::Binary: {
      // A chain of operators (1 + 1 + ... + 1) leans to the left and is as
      // deep as it is long: its left spine is walked in a loop, from the
      // first operand up, so that no term takes a stack frame.
      std::vector<Expr *> spine;
      Expr *left = &e;
      while (left->kind == ExprKind::Binary) {
        spine.push_back(left);
        left = left->args[0].get();
      }
      expr(*left, scope, false);
      for (size_t k = spine.size(); k-- > 0;) {
        expr(*spine[k]->args[1], scope, false);
        binary_result(*spine[k]);
      }
      return;
    }
    case ExprKind::Switch: {
      for (ExprP &a : e.args)
        expr(*a, scope, false);
      Expr &c = *e.args[0], &x = *e.args[1], &y = *e.args[2];
      if (c.is_constant && x.is_constant && y.is_constant)
        fold(e, c.value != 0 ? x.value : y.value);
      else if (x.integral && y.integral) {
        e.integral = true;
        if (x.bounded && y.bounded) {
          e.bounded = true;
          e.lo = std::min(x.lo, y.lo);
          e.hi = std::max(x.hi, y.hi);
        }
      }
      return;
    }
    case ExprKind::Reduce:
      return reduce(e, scope);
    }
  }

  // The folded value, whole-number range or truth value of a binary
  // operation whose operands are checked.
  void binary_result(Expr &e) {
    Expr &a = *e.args[0], &b = *e.args[1];
    if (a.is_constant && b.is_constant) {
      fold(e, apply(e, a.value, b.value));
      return;
    }
    if (e.op == Tok::Plus || e.op == Tok::Minus || e.op == Tok::Star) {
      if (a.integral && b.integral)
        e.integral = true;
      if (a.bounded && b.bounded) {
        long long c[4];
        int n = 0;
        if (e.op == Tok::Star) {
          c[n++] = a.lo * b.lo;
          c[n++] = a.lo * b.hi;
          c[n++] = a.hi * b.lo;
          c[n++] = a.hi * b.hi;
        } else if (e.op == Tok::Plus) {
          c[n++] = a.lo + b.lo;
          c[n++] = a.hi + b.hi;
        } else {
          c[n++] = a.lo - b.hi;
          c[n++] = a.hi - b.lo;
        }
        long long lo = *std::min_element(c, c + n), hi = *std::max_element(c, c + n);
        if (lo > -int_limit && hi < int_limit) {
          e.bounded = true;
          e.lo = lo;
          e.hi = hi;
        }
      }
    } else if (e.op != Tok::Slash && e.op != Tok::Power) {
      bool_result(e);
    }
  }

  static void bool_result(Expr &e) {
    e.integral = e.bounded = true;
    e.lo = 0;
    e.hi = 1;
  }

  static double apply(const Expr &e, double a, double b) {
    switch (e.op) {
    case Tok::Plus: return a + b;
    case Tok::Minus: return a - b;
    case Tok::Star: return a * b;
    case Tok::Slash: return a / b;
    case Tok::Power: return std::pow(a, b);
    case Tok::Assign: return a == b;
    case Tok::NotEq: return a != b;
    case Tok::Less: return a < b;
    case Tok::LessEq: return a <= b;
    case Tok::Greater: return a > b;
    case Tok::GreaterEq: return a >= b;
    default: return e.text == "AND" ? (a != 0 && b != 0) : (a != 0 || b != 0);
    }
  }

  // The variable a name reads as data in the scope's module instance, or -1
  // after saying why it cannot (undefined, or a user function).
  int data_var(Expr &e, Scope &scope) {
    int vi = scope.var >= 0 ? find_var(e.text, m_.vars[scope.var].modinst) : -1;
    if (vi < 0) {
      undefined(e, scope);
      return -1;
    }
    const Variable &r = m_.vars[vi];
    if (r.user_function) {
      src_.error(e.loc, "'" + r.name + "' is a user function: call it as " + r.name + "(value)");
      return -1;
    }
    if (r.lookup) {
      src_.error(e.loc, "'" + r.name + "' is a lookup: call it as " + r.name + (r.dims.empty() ? "" : "[...]") +
                            "(x)");
      return -1;
    }
    return vi;
  }

  void undefined(Expr &e, Scope &scope) {
    if (scope.var >= 0 && clashed_.count({m_.vars[scope.var].modinst, e.text}))
      return; // its declaration is reported
    if (m_.program.broken.count(e.text))
      return; // its declaration did not parse, which was reported
    std::string hint;
    if (scope.var < 0 && (find_var(e.text, 1) >= 0)) {
      hint = " (a variable cannot stand where a constant is needed)";
    } else if (e.text.find('.') == std::string::npos) {
      std::string near = nearest_var(e.text, scope.var >= 0 ? m_.vars[scope.var].modinst : -1, &scope);
      if (!near.empty())
        return misspelt(e.loc, "undefined name '" + e.text + "'", e.text, near);
    }
    src_.error(e.loc, "undefined name '" + e.text + "'" + hint);
  }

  // "MESSAGE; did you mean 'NEAR'?" with the repair of `written` at `loc`.
  // The repair replaces the name as written: a quoted name with its quotes.
  void misspelt(Loc loc, const std::string &message, const std::string &written, const std::string &near) {
    bool only_case = strcasecmp(written.c_str(), near.c_str()) == 0;
    const std::string &text = src_.text();
    int length = static_cast<int>(written.size());
    size_t at = static_cast<size_t>(loc.offset);
    if (at < text.size() && text[at] == '"') {
      size_t close = text.find('"', at + 1);
      if (close != std::string::npos)
        length = static_cast<int>(close + 1 - at);
    }
    src_.error(loc, message + "; did you mean '" + near + "'?" + (only_case ? " (letter case counts in names)" : ""),
               FixIt{loc, length, near}, length);
  }

  // The name in scope nearest to `name`: the indices and argument of the
  // scope, constants and dimensions, the time, and the variables of module
  // instance `inst` (none when -1); offered in the order of the text, so
  // the first of equally near names wins.
  std::string nearest_var(const std::string &name, int inst, const Scope *scope) const {
    tesk_names::Nearest near(name);
    if (scope) {
      for (auto it = scope->indices.rbegin(); it != scope->indices.rend(); ++it)
        near.offer(it->name);
      near.offer(scope->argument);
    }
    std::vector<std::pair<int, const std::string *>> globals;
    for (const auto &g : globals_)
      if (g.second.kind == 0 || g.second.kind == 1 || (g.second.kind == 3 && g.second.index == m_.time_domain))
        globals.push_back({g.second.loc.offset, &g.first});
    std::sort(globals.begin(), globals.end());
    for (const auto &g : globals)
      near.offer(*g.second);
    if (inst >= 0)
      for (const Variable &v : m_.vars)
        if (v.modinst == inst && !v.user_function)
          near.offer(v.name);
    return near.best();
  }

  void unknown_type(const std::string &name, Loc loc) {
    tesk_names::Nearest near(name);
    for (int k = 0; k < 6; ++k)
      if (k != 3)
        near.offer(storage_names[k]);
    for (const TypeEntry &t : m_.types)
      if (type_names_.count(t.name))
        near.offer(t.name);
    if (!near.best().empty())
      misspelt(loc, "unknown type '" + name + "'", name, near.best());
    else
      src_.error(loc, "unknown type '" + name + "'");
  }

  void name(Expr &e, Scope &scope) {
    if (e.text == "*") {
      src_.error(e.loc, "'*' (a whole dimension) stands only in SUM, PROD, MEAN, MIN, MAX, STDDEV or SIZE");
      return;
    }
    if (const Scope::Index *ix = find_index(scope, e.text)) {
      e.ref = Ref::LoopIndex;
      e.integral = e.bounded = true;
      e.lo = ix->lo;
      e.hi = ix->hi;
      return;
    }
    if (!scope.argument.empty() && e.text == scope.argument) {
      e.ref = Ref::Argument;
      return;
    }
    auto g = globals_.find(e.text);
    if (g != globals_.end()) {
      if (g->second.kind == 0) {
        e.ref = Ref::Constant;
        fold(e, consts_[g->second.index].value);
        return;
      }
      if (g->second.kind == 1) {
        // A dimension's name stands for its size.
        e.ref = Ref::Constant;
        fold(e, dims_[g->second.index].size);
        return;
      }
      if (g->second.kind == 3 && g->second.index == m_.time_domain && m_.time_domain >= 0) {
        if (scope.var >= 0) {
          Variable &self = m_.vars[scope.var];
          if (self.domain != m_.time_domain) {
            src_.error(e.loc, "'" + self.name + "' has no time domain, so it cannot depend on " + e.text);
            return;
          }
          e.ref = Ref::Time;
          return;
        }
      }
      src_.error(e.loc, "'" + e.text + "' cannot stand in an expression");
      return;
    }
    if ((scope.var < 0 || find_var(e.text, m_.vars[scope.var].modinst) < 0) && run_value(e, scope))
      return;
    int vi = data_var(e, scope);
    if (vi < 0) return;
    Variable &r = m_.vars[vi];
    if (r.size != 1) {
      src_.error(e.loc, "'" + r.name + "' has " + plural(static_cast<long long>(r.dims.size()), "dimension",
                                                          "dimensions") +
                            ": give its " + (r.dims.size() == 1 ? "index" : "indices") + " (" + r.name + "[...])");
      return;
    }
    read(e, vi, scope, false);
  }

  // The names of the run's values (DT, STARTTIME, STOPTIME, TIME) and PI,
  // in any case, where no constant or variable has the name; false for any
  // other name.
  bool run_value(Expr &e, Scope &scope) {
    if (strcasecmp(e.text.c_str(), "PI") == 0) {
      e.ref = Ref::Constant;
      fold(e, 3.14159265358979323846);
      return true;
    }
    if (strcasecmp(e.text.c_str(), "TIME") == 0) {
      if (scope.var >= 0 && m_.time_domain >= 0) {
        Variable &self = m_.vars[scope.var];
        if (self.domain != m_.time_domain) {
          src_.error(e.loc, "'" + self.name + "' has no time domain, so it cannot depend on " + e.text);
          return true;
        }
        e.ref = Ref::Time;
        return true;
      }
      return false;
    }
    for (const BuiltinInfo &b : run_values)
      if (strcasecmp(b.name, e.text.c_str()) == 0) {
        if (scope.var < 0) {
          src_.error(e.loc, "'" + e.text + "' is known only when a run starts: it cannot stand where a constant is needed");
          return true;
        }
        e.ref = Ref::RunValue;
        e.builtin = b.id;
        return true;
      }
    return false;
  }

  // True when the scope's equation belongs to a variable of the time
  // domain; otherwise says that `what` needs one.
  bool needs_time(Expr &e, Scope &scope, const char *what) {
    if (scope.var >= 0 && m_.vars[scope.var].domain >= 0 && !m_.vars[scope.var].user_function &&
        m_.vars[scope.var].domain == m_.time_domain)
      return true;
    src_.error(e.loc, std::string(what) + " needs a variable of the time domain: '" +
                          (scope.var >= 0 ? m_.vars[scope.var].name : std::string("this")) +
                          "' has no time domain");
    return false;
  }

  // A call of a built-in that keeps storage of its own. Its output and its
  // initial value are computed before the equation that holds it, so the
  // arguments they need order that equation; the input of a smooth or a
  // delay given its initial value, and a smooth's averaging time, are read
  // only at the end of the step for the derivatives and do not.
  void site(Expr &e, Scope &scope, const BuiltinInfo &b) {
    int n = static_cast<int>(e.args.size());
    if (b.id == B_INIT && scope.var >= 0 && m_.vars[scope.var].domain < 0) {
      // A constant of the run is computed at the start: its INIT(x) is x.
      expr(*e.args[0], scope, false);
      if (e.args[0]->is_constant)
        fold(e, e.args[0]->value);
      return;
    }
    if (!needs_time(e, scope, b.name))
      return;
    Site st;
    st.builtin = b.id;
    st.var = scope.var;
    st.call = &e;
    long long instances = 1;
    for (const Scope::Index &ix : scope.indices) {
      st.loops.push_back({ix.name, ix.lo, ix.hi});
      instances *= std::max<long long>(1, ix.hi - ix.lo + 1);
      if (instances > 10000000) {
        src_.error(e.loc, std::string(b.name) + " stands in loops of more than 10000000 elements");
        return;
      }
    }
    st.instances = static_cast<int>(instances);
    int initial = b.id == B_SMTHN || b.id == B_DELAYN || b.id == B_FORECAST ? 3 : b.id == B_STOCK ? 1 : 2;
    st.has_initial = b.id != B_INIT && n > initial;
    std::vector<int> no_edges;
    Scope ordering = scope, free = scope;
    ordering.edges = scope.block_edges ? scope.block_edges : scope.edges;
    ordering.element_order = false;
    free.edges = &no_edges;
    for (int k = 0; k < n; ++k) {
      bool orders = b.id == B_INIT || k == initial || b.id == B_TREND || b.id == B_FORECAST ||
                    (k == 0 && !st.has_initial) ||
                    (k == 1 && (b.id == B_DELAY1 || b.id == B_DELAY3 || b.id == B_DELAYN || b.id == B_DELAY));
      expr(*e.args[k], orders ? ordering : free, false);
    }
    switch (b.id) {
    case B_SMTH1: case B_DELAY1: case B_TREND: case B_FORECAST: case B_STOCK: st.stages = 1; break;
    case B_SMTH3: case B_DELAY3: st.stages = 3; break;
    case B_SMTHN: case B_DELAYN: {
      Expr &order = *e.args[2];
      if (!order.is_constant || order.value != std::floor(order.value) || order.value < 1 || order.value > 1000) {
        src_.error(order.loc, std::string("the order of ") + b.name +
                                  " must be a whole number from 1 to 1000 known when the model is compiled");
        return;
      }
      st.stages = static_cast<int>(order.value);
      break;
    }
    default: st.stages = 0;
    }
    e.site = static_cast<int>(m_.sites.size());
    m_.sites.push_back(st);
  }

  // True when `e` names array data as a whole: x[*, ...] or the bare name
  // of an array variable.
  bool whole_array(const Expr &e, Scope &scope) {
    if (e.kind == ExprKind::Index) {
      for (const ExprP &a : e.args)
        if (a->kind == ExprKind::Name && a->text == "*")
          return true;
      return false;
    }
    if (e.kind != ExprKind::Name || find_index(scope, e.text) || globals_.count(e.text) || scope.var < 0)
      return false;
    int vi = find_var(e.text, m_.vars[scope.var].modinst);
    return vi >= 0 && m_.vars[vi].size > 1 && !m_.vars[vi].user_function && !m_.vars[vi].lookup;
  }

  // SUM(x[*]), MIN(m[i, *]), SIZE(x), ...: over the starred dimensions of
  // one array read (a bare array name stars them all); the other indices
  // are expressions as in any element read.
  void aggregate(Expr &e, Scope &scope, const BuiltinInfo &b) {
    Expr &a = *e.args[0];
    if (a.kind == ExprKind::Name) {
      // The bare name of an array: every dimension starred.
      if (!whole_array(a, scope)) {
        src_.error(a.loc, std::string(b.name) + " needs array data: x[*] (a whole dimension) or an array's name");
        return;
      }
      int vi = find_var(a.text, m_.vars[scope.var].modinst);
      a.kind = ExprKind::Index;
      for (size_t d = 0; d < m_.vars[vi].dims.size(); ++d) {
        ExprP star = m_.program.arena->make();
        star->kind = ExprKind::Name;
        star->loc = a.loc;
        star->begin = a.begin;
        star->end = a.end;
        star->text = "*";
        a.args.push_back(std::move(star));
      }
    }
    if (a.kind != ExprKind::Index || !whole_array(a, scope)) {
      src_.error(a.loc, std::string(b.name) + " needs array data: x[*] (a whole dimension) or an array's name");
      return;
    }
    int vi = data_var(a, scope);
    if (vi < 0)
      return;
    Variable &r = m_.vars[vi];
    if (a.args.size() != r.dims.size()) {
      src_.error(a.loc, "'" + r.name + "' has " + plural(static_cast<long long>(r.dims.size()), "dimension", "dimensions") +
                            ", but " + plural(static_cast<long long>(a.args.size()), "index is", "indices are") + " given");
      return;
    }
    read(a, vi, scope, false);
    long long count = 1;
    for (size_t d = 0; d < a.args.size(); ++d) {
      Expr &ix = *a.args[d];
      if (ix.kind == ExprKind::Name && ix.text == "*") {
        // Each star is a loop over its dimension (or the part a to b of
        // it), named by its place.
        long long lo = 1, hi = r.dims[d];
        if (ix.args.size() == 2) {
          for (int k = 0; k < 2; ++k) {
            Expr &bound = *ix.args[k];
            long long &value = k ? hi : lo;
            if (label_index(bound, r, d))
              value = static_cast<long long>(bound.value);
            else if (!whole(bound, value, k ? "the end of a part of a dimension" : "the start of a part of a dimension", 1))
              return;
          }
          if (lo > hi || hi > r.dims[d]) {
            src_.error(ix.loc, "the part " + std::to_string(lo) + " to " + std::to_string(hi) + " is not within dimension " +
                                   std::to_string(d + 1) + " of '" + r.name + "' (1 to " + std::to_string(r.dims[d]) + ")");
            return;
          }
        }
        ix.text = "*" + std::to_string(d);
        ix.ref = Ref::LoopIndex;
        ix.integral = ix.bounded = true;
        ix.lo = lo;
        ix.hi = hi;
        count *= hi - lo + 1;
        continue;
      }
      if (label_index(ix, r, d))
        continue;
      expr(ix, scope, false);
      if (ix.bounded && (ix.hi < 1 || ix.lo > r.dims[d])) {
        src_.error(ix.loc, "index " + (ix.lo == ix.hi ? std::to_string(ix.lo) : std::to_string(ix.lo) + " to " + std::to_string(ix.hi)) +
                               " is outside dimension " + std::to_string(d + 1) + " of '" + r.name + "' (1 to " +
                               std::to_string(r.dims[d]) + ")");
        return;
      }
    }
    e.builtin = b.id == B_AVG ? B_MEAN : b.id;
    e.aggregate = true;
    if (b.id == B_SIZE)
      fold(e, static_cast<double>(count));
  }

  // An index that is the name of one of its dimension's elements
  // (Share[North] for dim Region = {"North", ...}) stands for that element's
  // number, where no index, constant or variable has the name.
  bool label_index(Expr &ix, const Variable &r, size_t d) {
    if (ix.kind != ExprKind::Name || d >= r.dim_types.size())
      return false;
    const TypeEntry &type = m_.types[r.dim_types[d]];
    if (type.labels.empty() || globals_.count(ix.text) || find_var(ix.text, r.modinst) >= 0)
      return false;
    for (size_t k = 0; k < type.labels.size(); ++k)
      if (strcasecmp(type.labels[k].c_str(), ix.text.c_str()) == 0) {
        ix.ref = Ref::Constant;
        fold(ix, static_cast<double>(k + 1));
        return true;
      }
    return false;
  }

  // L(x), or L[i, ...](x) for an element of an array of lookups.
  void lookup_call(Expr &e, int vi, Scope &scope) {
    Variable &r = m_.vars[vi];
    size_t n = r.dims.size();
    if (static_cast<size_t>(e.indexed) != n) {
      src_.error(e.loc, "'" + r.name + "' has " + plural(static_cast<long long>(n), "dimension", "dimensions") +
                            (n ? ": call an element, " + r.name + "[...](x)" : std::string(": call it as ") + r.name + "(x)"));
      return;
    }
    if (e.args.size() != n + 1) {
      src_.error(e.loc, "'" + r.name + "' takes 1 argument, " + std::to_string(e.args.size() - n) + " given");
      return;
    }
    for (size_t d = 0; d <= n; ++d) {
      Expr &a = *e.args[d];
      if (d < n && !find_index(scope, a.text) && label_index(a, r, d))
        continue;
      expr(a, scope, false);
      if (d < n && a.bounded && (a.hi < 1 || a.lo > r.dims[d])) {
        src_.error(a.loc, "index " + (a.lo == a.hi ? std::to_string(a.lo) : std::to_string(a.lo) + " to " + std::to_string(a.hi)) +
                              " is outside dimension " + std::to_string(d + 1) + " of '" + r.name + "' (1 to " +
                              std::to_string(r.dims[d]) + ")");
        return;
      }
    }
    e.var = vi;
    add_unique(scope.deps, vi);
    r.used = true;
  }

  // ---- Macros ----------------------------------------------------------------------------
  static std::string lower(const std::string &s) {
    std::string l = s;
    for (char &c : l)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    return l;
  }

  void macros() {
    for (size_t k = 0; k < m_.program.macros.size(); ++k) {
      MacroDecl &md = m_.program.macros[k];
      if (find_builtin(md.name)) {
        src_.error(md.loc, "'" + md.name + "' is the name of a built-in function; call the macro otherwise");
        continue;
      }
      auto it = macro_names_.find(lower(md.name));
      if (it != macro_names_.end()) {
        src_.error(md.loc, "macro '" + md.name + "' is defined twice (first on line " +
                               std::to_string(m_.program.macros[it->second].loc.line) + ")");
        continue;
      }
      for (size_t p = 0; p < md.params.size(); ++p)
        for (size_t q = 0; q < p; ++q)
          if (lower(md.params[p]) == lower(md.params[q]))
            src_.error(md.loc, "macro '" + md.name + "' names its argument '" + md.params[p] + "' twice");
      macro_names_[lower(md.name)] = static_cast<int>(k);
    }
  }

  ExprP fresh(const Expr &like) {
    ExprP c = m_.program.arena->make();
    c->kind = like.kind;
    c->loc = like.loc;
    c->begin = like.begin;
    c->end = like.end;
    c->number = like.number;
    c->text = like.text;
    c->op = like.op;
    c->indexed = like.indexed;
    return c;
  }

  // A copy of `e` in which each name `replace` knows is its replacement.
  ExprP clone(const Expr &e, const std::function<ExprP(const Expr &)> &replace) {
    if (e.kind == ExprKind::Name) {
      ExprP r = replace(e);
      if (r)
        return r;
    }
    ExprP c = fresh(e);
    for (const ExprP &a : e.args)
      c->args.push_back(clone(*a, replace));
    return c;
  }

  // Expands the call `e` of macro `md` in place: its arguments and locals
  // put into its value, each of its stocks a new hidden state of this call.
  void expand(Expr &e, Scope &scope, const MacroDecl &md) {
    if (e.args.size() != md.params.size() || e.indexed) {
      src_.error(e.loc, "macro '" + md.name + "' takes " + plural(static_cast<long long>(md.params.size()), "argument", "arguments") +
                            ", " + std::to_string(e.args.size()) + " given");
      return;
    }
    if (expanding_ >= 32) {
      src_.error(e.loc, "macro '" + md.name + "' is expanded 32 deep: a macro calls itself");
      return;
    }
    ExprP root = fresh(e);
    root->builtin = B_MACRO;
    root->args.emplace_back(); // the value, below
    std::vector<Expr *> stocks(md.locals.size(), nullptr);
    for (size_t k = 0; k < md.locals.size(); ++k) {
      const Expr &v = *md.locals[k].value;
      if (v.kind == ExprKind::Call && strcasecmp(v.text.c_str(), "INTEG") == 0 && v.args.size() == 2) {
        ExprP stock = fresh(v);
        stock->builtin = B_STOCK;
        stocks[k] = stock.get();
        root->args.push_back(std::move(stock));
      }
    }
    std::vector<char> busy(md.locals.size(), 0);
    bool failed = false;
    std::function<ExprP(const Expr &)> replace = [&](const Expr &n) -> ExprP {
      if (!n.args.empty())
        return ExprP();
      for (size_t p = 0; p < md.params.size(); ++p)
        if (strcasecmp(md.params[p].c_str(), n.text.c_str()) == 0)
          return clone(*e.args[p], [](const Expr &) { return ExprP(); });
      for (size_t k = 0; k < md.locals.size(); ++k)
        if (strcasecmp(md.locals[k].name.c_str(), n.text.c_str()) == 0) {
          if (stocks[k]) {
            ExprP ref = fresh(n);
            ref->kind = ExprKind::Call;
            ref->builtin = B_STOCKREF;
            ref->target = stocks[k];
            return ref;
          }
          if (busy[k]) {
            if (!failed)
              src_.error(md.locals[k].loc, "local '" + md.locals[k].name + "' of macro '" + md.name +
                                               "' needs itself (make it a stock with INTEG)");
            failed = true;
            return fresh(n);
          }
          busy[k] = 1;
          ExprP value = clone(*md.locals[k].value, replace);
          busy[k] = 0;
          return value;
        }
      return ExprP();
    };
    for (size_t k = 0; k < md.locals.size(); ++k)
      if (stocks[k])
        for (const ExprP &a : md.locals[k].value->args)
          stocks[k]->args.push_back(clone(*a, replace));
    root->args[0] = clone(*md.body, replace);
    if (failed)
      return;
    Loc loc = e.loc;
    e = std::move(*root);
    e.loc = loc;
    ++expanding_;
    call(e, scope);
    --expanding_;
  }

  void call(Expr &e, Scope &scope) {
    if (e.builtin == B_STOCKREF)
      return; // reads its stock's state
    if (e.builtin == B_STOCK) {
      static const BuiltinInfo stock{"INTEG", B_STOCK, 2, 2};
      return site(e, scope, stock);
    }
    if (e.builtin == B_MACRO) {
      for (ExprP &a : e.args)
        expr(*a, scope, false);
      const Expr &v = *e.args[0];
      if (v.is_constant && e.args.size() == 1)
        fold(e, v.value);
      e.integral = v.integral;
      return;
    }
    const BuiltinInfo *b = find_builtin(e.text);
    if (!b) {
      auto mac = macro_names_.find(lower(e.text));
      if (mac != macro_names_.end())
        return expand(e, scope, m_.program.macros[mac->second]);
    }
    if (!b) {
      int vi = scope.var >= 0 ? find_var(e.text, m_.vars[scope.var].modinst) : -1;
      if (vi >= 0 && m_.vars[vi].lookup)
        return lookup_call(e, vi, scope);
      if (e.indexed) {
        src_.error(e.loc, "'" + e.text + "' is not a lookup: only an element of an array of lookups is called");
        return;
      }
      if (vi >= 0 && m_.vars[vi].user_function) {
        if (e.args.size() != 1) {
          src_.error(e.loc, "'" + e.text + "' takes 1 argument, " + std::to_string(e.args.size()) + " given");
          return;
        }
        expr(*e.args[0], scope, false);
        read(e, vi, scope, false);
        if (scope.var == vi)
          src_.error(e.loc, "'" + e.text + "' calls itself");
        return;
      }
      if (vi >= 0) {
        src_.error(e.loc, "'" + e.text + "' is not a function (write " + e.text + "[...] for an element)");
        return;
      }
      if (m_.program.broken.count(e.text))
        return;
      // Built-in functions are named in any letter case: they are
      // compared in capitals and offered as the reference writes them.
      std::string upper = e.text;
      for (char &c : upper)
        if (c >= 'a' && c <= 'z')
          c = static_cast<char>(c - 'a' + 'A');
      tesk_names::Nearest near(upper);
      for (const BuiltinInfo &bi : builtins)
        if (bi.id != B_INTEG)
          near.offer(bi.name);
      std::string best = near.best();
      if (best.empty() && scope.var >= 0) {
        tesk_names::Nearest user(e.text);
        for (const Variable &v : m_.vars)
          if (v.user_function && v.modinst == m_.vars[scope.var].modinst)
            user.offer(v.name);
        best = user.best();
      }
      if (!best.empty())
        return misspelt(e.loc, "unknown function '" + e.text + "'", e.text, best);
      src_.error(e.loc, "unknown function '" + e.text + "'");
      return;
    }
    if (e.indexed) {
      src_.error(e.loc, "'" + e.text + "' is a built-in function: it has no elements");
      return;
    }
    e.builtin = b->id;
    int n = static_cast<int>(e.args.size());
    if (n < b->min_args || (b->max_args >= 0 && n > b->max_args)) {
      std::string want = b->max_args < 0                ? "at least " + std::to_string(b->min_args)
                         : b->max_args == b->min_args + 1 ? std::to_string(b->min_args) + " or " + std::to_string(b->max_args)
                         : b->max_args > b->min_args       ? std::to_string(b->min_args) + " to " + std::to_string(b->max_args)
                                                           : std::to_string(b->min_args);
      src_.error(e.loc, std::string(b->name) + " takes " + want + (b->min_args == 1 && b->max_args == 1 ? " argument" : " arguments") +
                            ", " + std::to_string(n) + " given");
      return;
    }
    if (b->id == B_INTEG) {
      src_.error(e.loc, "INTEG must be the whole right-hand side of its equation (X = INTEG(rate, initial);)");
      return;
    }
    if (b->id == B_LAST)
      return last(e, scope);
    if (has_site(b->id))
      return site(e, scope, *b);
    if (b->id == B_SUM || b->id == B_PROD || b->id == B_STDDEV || b->id == B_SIZE ||
        ((b->id == B_MIN || b->id == B_MAX || b->id == B_AVG || b->id == B_MEAN) && n == 1 && whole_array(*e.args[0], scope)))
      return aggregate(e, scope, *b);
    if (b->id == B_MEAN)
      e.builtin = B_AVG; // of several values
    if ((b->id == B_STEP || b->id == B_RAMP || b->id == B_PULSE) && !needs_time(e, scope, b->name))
      return;
    bool all_constant = true;
    for (ExprP &a : e.args) {
      expr(*a, scope, false);
      all_constant = all_constant && a->is_constant;
    }
    if (b->id == B_UNIFORM || b->id == B_GAUSS)
      return;
    if (all_constant) {
      double x = e.args[0]->value;
      double v = 0.0;
      switch (b->id) {
      case B_ABS: v = std::fabs(x); break;
      case B_LOG10: v = std::log10(x); break;
      case B_LOG: v = n == 2 ? std::log(x) / std::log(e.args[1]->value) : std::log(x); break;
      case B_ASIN: v = std::asin(x); break;
      case B_ACOS: v = std::acos(x); break;
      case B_SINH: v = std::sinh(x); break;
      case B_COSH: v = std::cosh(x); break;
      case B_TANH: v = std::tanh(x); break;
      case B_QUANTUM: {
        double q = e.args[1]->value;
        v = q <= 0 ? x : q * std::trunc(x / q);
        break;
      }
      case B_SAFEDIV: {
        double d = e.args[1]->value;
        v = d == 0 ? (n == 3 ? e.args[2]->value : 0.0) : x / d;
        break;
      }
      case B_EXP: v = std::exp(x); break;
      case B_SQRT: v = std::sqrt(x); break;
      case B_SIN: v = std::sin(x); break;
      case B_COS: v = std::cos(x); break;
      case B_TAN: v = std::tan(x); break;
      case B_ATAN: v = std::atan(x); break;
      case B_FLOOR: v = std::floor(x); break;
      case B_ROUND: v = std::round(x); break;
      case B_MOD: v = std::fmod(x, e.args[1]->value); break;
      case B_MIN:
      case B_MAX:
      case B_AVG: {
        v = x;
        double sum = 0;
        for (ExprP &a : e.args) {
          sum += a->value;
          v = b->id == B_MIN ? std::min(v, a->value) : std::max(v, a->value);
        }
        if (b->id == B_AVG)
          v = sum / n;
        break;
      }
      default: return;
      }
      fold(e, v);
      return;
    }
    if (b->id == B_FLOOR || b->id == B_ROUND)
      e.integral = true;
  }

  void last(Expr &e, Scope &scope) {
    Expr &x = *e.args[0];
    if (scope.var < 0 || m_.vars[scope.var].domain < 0 || m_.vars[scope.var].user_function) {
      src_.error(e.loc, "LAST needs a variable of the time domain: '" +
                            (scope.var >= 0 ? m_.vars[scope.var].name : std::string("this")) +
                            "' has no previous value to read");
      return;
    }
    if (x.kind != ExprKind::Name && x.kind != ExprKind::Index) {
      src_.error(x.loc, "the first argument of LAST must be a variable or one of its elements");
      return;
    }
    int vi = find_var(x.text, m_.vars[scope.var].modinst);
    if (vi < 0 || find_index(scope, x.text)) {
      if (vi < 0 && globals_.count(x.text))
        src_.error(x.loc, "the first argument of LAST must be a variable, not '" + x.text + "'");
      else
        undefined(x, scope);
      return;
    }
    Variable &r = m_.vars[vi];
    if (r.domain < 0 || r.user_function) {
      src_.error(x.loc, "LAST needs a time-dependent variable: '" + r.name + "' has no time domain");
      return;
    }
    if (x.kind == ExprKind::Index) {
      read(x, vi, scope, true);
      if (!element(x, r, scope))
        return;
    } else if (r.size != 1) {
      src_.error(x.loc, "'" + r.name + "' has " + plural(static_cast<long long>(r.dims.size()), "dimension",
                                                          "dimensions") +
                            ": give its indices (LAST(" + r.name + "[...], value))");
      return;
    }
    read(x, vi, scope, true);
    r.last_copy = true;
    expr(*e.args[1], scope, false);
    if (x.integral && e.args[1]->integral)
      e.integral = true;
  }

  void reduce(Expr &e, Scope &scope) {
    Expr &index = *e.args[0];
    long long lo, hi;
    if (!whole(*e.args[1], lo, "the start of an index range", -int_limit + 1) ||
        !whole(*e.args[2], hi, "the end of an index range", -int_limit + 1))
      return;
    if (find_index(scope, index.text)) {
      src_.error(index.loc, "index '" + index.text + "' is already in use here");
      return;
    }
    if (clashes(index.text, scope.var >= 0 ? m_.vars[scope.var].modinst : 1, index.loc) ||
        index.text == scope.argument)
      return;
    if (hi - lo > 10000000) {
      src_.error(e.args[1]->loc, "an index range of more than 10000000 values");
      return;
    }
    scope.indices.push_back({index.text, lo, hi});
    expr(*e.args[3], scope, false);
    scope.indices.pop_back();
    e.lo = lo; // the range, for the emitter (the result is not integral)
    e.hi = hi;
  }

  // ---- Recurrences over the elements of one array -------------------------------------
  // A read of a variable by its own equation (c[k] = c[k - 1] + 1).
  struct SelfRead {
    int eq = -1;
    const Expr *read = nullptr;       // a Name or an Index read
    std::vector<Scope::Index> indices; // the loop and reduction indices around it
    bool orderable = false;
  };

  // The value of a whole-number index expression under `bound` (innermost
  // last), or false when it is not a function of indices and constants.
  static bool index_value(const Expr &e, const std::vector<std::pair<std::string, long long>> &bound, long long *out) {
    if (e.is_constant) {
      if (e.value != std::floor(e.value) || std::fabs(e.value) > 1e15)
        return false;
      *out = static_cast<long long>(e.value);
      return true;
    }
    if (e.kind == ExprKind::Name && e.ref == Ref::LoopIndex) {
      for (auto it = bound.rbegin(); it != bound.rend(); ++it)
        if (it->first == e.text) {
          *out = it->second;
          return true;
        }
      return false;
    }
    long long a = 0, b = 0;
    if (e.kind == ExprKind::Unary && e.op == Tok::Minus && index_value(*e.args[0], bound, &a)) {
      *out = -a;
      return true;
    }
    if (e.kind == ExprKind::Unary && e.op == Tok::Plus)
      return index_value(*e.args[0], bound, out);
    if (e.kind == ExprKind::Binary && (e.op == Tok::Plus || e.op == Tok::Minus || e.op == Tok::Star) &&
        index_value(*e.args[0], bound, &a) && index_value(*e.args[1], bound, &b)) {
      *out = e.op == Tok::Plus ? a + b : e.op == Tok::Minus ? a - b : a * b;
      return true;
    }
    return false;
  }

  // Whether the equations of `v`, evaluated as the code does (in the order
  // of the text, each over its loops from the first index up), compute
  // every element that a read of `v` itself takes before the element that
  // reads it: then the reads are no algebraic loop. Decided by walking
  // every element (up to a limit of work; beyond it the loop is reported).
  bool order_by_element(int v) {
    auto found = self_reads_.find(v);
    if (found == self_reads_.end() || found->second.empty())
      return false;
    const Variable &var = m_.vars[v];
    std::map<int, std::vector<const SelfRead *>> by_eq;
    for (const SelfRead &r : found->second) {
      if (!r.orderable)
        return false;
      by_eq[r.eq].push_back(&r);
    }
    long long budget = 4000000;
    std::vector<long long> position(static_cast<size_t>(var.size), -1); // -1: not assigned yet
    long long next = 0;
    for (int k : var.equations) {
      const Equation &eq = m_.program.equations[k];
      std::vector<std::pair<std::string, long long>> bound;
      const std::vector<const SelfRead *> &reads = by_eq[k];
      // The target elements in the code's order: the ranges as listed,
      // the first outermost, each from its start up.
      std::vector<long long> at;
      for (const Range &r : eq.ranges)
        at.push_back(static_cast<long long>(r.lo->value));
      for (;;) {
        bound.clear();
        for (size_t d = 0; d < eq.ranges.size(); ++d)
          bound.push_back({eq.ranges[d].name, at[d]});
        // The elements this iteration assigns: one, or all for a plain
        // equation of an array.
        std::vector<long long> targets;
        if (eq.indices.empty()) {
          for (long long e = 0; e < var.size; ++e)
            targets.push_back(e);
        } else {
          long long offset = 0;
          for (size_t d = 0; d < eq.indices.size(); ++d) {
            long long i = 0;
            if (!index_value(*eq.indices[d], bound, &i))
              return false;
            offset = offset * var.dims[d] + (i - 1);
          }
          targets.push_back(offset);
        }
        long long here = next++;
        for (const SelfRead *r : reads)
          if (!read_is_earlier(var, *r, bound, position, here, budget))
            return false;
        for (long long t : targets)
          position[static_cast<size_t>(t)] = here;
        if ((budget -= static_cast<long long>(targets.size())) < 0)
          return false;
        // The next iteration: the last range fastest.
        size_t d = eq.ranges.size();
        while (d > 0) {
          --d;
          if (++at[d] <= static_cast<long long>(eq.ranges[d].hi->value))
            break;
          at[d] = static_cast<long long>(eq.ranges[d].lo->value);
          if (d == 0) {
            d = eq.ranges.size() + 1;
            break;
          }
        }
        if (eq.ranges.empty() || d == eq.ranges.size() + 1)
          break;
      }
    }
    return true;
  }

  // Whether read `r` takes only elements assigned before position `here`
  // (or by no equation at all), over every value of the reduction indices
  // around it.
  bool read_is_earlier(const Variable &var, const SelfRead &r, std::vector<std::pair<std::string, long long>> bound,
                       const std::vector<long long> &position, long long here, long long &budget) {
    // The indices around the read beyond the equation's own loops.
    std::vector<Scope::Index> extra;
    for (const Scope::Index &ix : r.indices) {
      bool own = false;
      for (const auto &b : bound)
        own = own || b.first == ix.name;
      if (!own)
        extra.push_back(ix);
    }
    std::vector<long long> at;
    for (const Scope::Index &ix : extra) {
      if (ix.lo > ix.hi)
        return true; // an empty reduction reads nothing
      at.push_back(ix.lo);
    }
    size_t own = bound.size();
    for (;;) {
      bound.resize(own);
      for (size_t d = 0; d < extra.size(); ++d)
        bound.push_back({extra[d].name, at[d]});
      if (--budget < 0)
        return false;
      long long offset = 0;
      bool inside = true;
      if (r.read->kind == ExprKind::Index) {
        for (size_t d = 0; d < r.read->args.size(); ++d) {
          long long i = 0;
          if (!index_value(*r.read->args[d], bound, &i))
            return false;
          inside = inside && i >= 1 && i <= var.dims[d];
          offset = offset * var.dims[d] + (i - 1);
        }
      }
      // An index outside the dimension stops the run when it is read.
      if (inside) {
        long long p = position[static_cast<size_t>(offset)];
        bool later = false;
        // Not assigned yet: assigned later (a loop) unless no equation
        // assigns it at all.
        if (p < 0)
          later = assigned_by_some_equation(var, offset);
        if (p >= here || later)
          return false;
      }
      size_t d = extra.size();
      while (d > 0) {
        --d;
        if (++at[d] <= extra[d].hi)
          break;
        at[d] = extra[d].lo;
        if (d == 0) {
          d = extra.size() + 1;
          break;
        }
      }
      if (extra.empty() || d == extra.size() + 1)
        return true;
    }
  }

  // Whether any equation of `var` assigns element `offset`.
  bool assigned_by_some_equation(const Variable &var, long long offset) {
    for (int k : var.equations) {
      const Equation &eq = m_.program.equations[k];
      if (eq.indices.empty())
        return true;
      long long rest = offset;
      bool in = true;
      for (size_t d = eq.indices.size(); d-- > 0 && in;) {
        long long i = rest % var.dims[d] + 1;
        rest /= var.dims[d];
        const Expr &ix = *eq.indices[d];
        if (ix.ref == Ref::LoopIndex)
          in = i >= ix.lo && i <= ix.hi;
        else
          in = ix.is_constant && static_cast<long long>(ix.value) == i;
      }
      if (in)
        return true;
    }
    return false;
  }

  // ---- Order, levels, flags ------------------------------------------------------------
  void order() {
    size_t n = m_.vars.size();
    // Kahn's method over the ordering reads; among the ready variables the
    // first in the table goes first, so the order is the same on every run.
    std::vector<int> pending(n, 0);
    std::vector<std::vector<int>> readers(n);
    for (size_t v = 0; v < n; ++v) {
      for (int d : edges_[v]) {
        if (d == static_cast<int>(v)) {
          if (order_by_element(static_cast<int>(v)))
            continue;
          src_.error(first_eq_loc(v), "algebraic loop: " + m_.vars[v].name + " -> " + m_.vars[v].name +
                                          " (use LAST to read its previous value)");
          return;
        }
        if (m_.vars[d].input)
          continue;
        ++pending[v];
        readers[d].push_back(static_cast<int>(v));
      }
    }
    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
    for (size_t v = 0; v < n; ++v)
      if (!m_.vars[v].input && pending[v] == 0)
        ready.push(static_cast<int>(v));
    std::vector<int> pos(n, -1);
    while (!ready.empty()) {
      int v = ready.top();
      ready.pop();
      pos[v] = static_cast<int>(m_.order.size());
      m_.order.push_back(v);
      for (int r : readers[v])
        if (--pending[r] == 0)
          ready.push(r);
    }
    size_t computed = 0;
    for (size_t v = 0; v < n; ++v)
      computed += m_.vars[v].input ? 0 : 1;
    if (m_.order.size() != computed) {
      report_cycle(pending);
      return;
    }
    // The variables without a domain are evaluated only at the first step:
    // they go first (none of them reads a time-dependent one).
    std::stable_sort(m_.order.begin(), m_.order.end(), [&](int a, int b) {
      return (m_.vars[a].domain >= 0) < (m_.vars[b].domain >= 0);
    });
    levels();
    for (size_t v = 0; v < n; ++v)
      for (int d : m_.vars[v].deps)
        m_.vars[d].used = true;
    int nf = 0, nd = 0;
    for (Variable &v : m_.vars)
      if (v.state) {
        v.state_offset = v.type == 4 ? nd : nf;
        (v.type == 4 ? nd : nf) += v.size;
      }
    // The hidden states of the built-ins follow the variables' own.
    for (Site &st : m_.sites) {
      st.state_offset = nd;
      nd += st.stages * st.instances;
    }
    m_.nstate_float = nf;
    m_.nstate_double = nd;
  }

  Loc first_eq_loc(size_t v) const {
    const Variable &var = m_.vars[v];
    return var.equations.empty() ? var.loc : m_.program.equations[var.equations[0]].loc;
  }

  // Finds one cycle among the variables left over and reports it whole.
  void report_cycle(const std::vector<int> &pending) {
    size_t n = m_.vars.size();
    int start = -1;
    for (size_t v = 0; v < n && start < 0; ++v)
      if (!m_.vars[v].input && pending[v] > 0)
        start = static_cast<int>(v);
    // Walk back along unresolved reads until a variable repeats.
    std::vector<int> seen(n, -1), path;
    int v = start;
    if (v < 0)
      return;
    while (seen[v] < 0) {
      seen[v] = static_cast<int>(path.size());
      path.push_back(v);
      int next = -1;
      for (int d : edges_[v])
        if (d != v && !m_.vars[d].input && pending[d] > 0) {
          next = d;
          break;
        }
      if (next < 0) {
        v = -1;
        break;
      }
      v = next;
    }
    if (v < 0) {
      src_.error(first_eq_loc(start), "algebraic loop through '" + m_.vars[start].name + "'");
      return;
    }
    std::vector<int> cycle(path.begin() + seen[v], path.end());
    // Begin the cycle at its first variable in the text.
    auto first = std::min_element(cycle.begin(), cycle.end(), [&](int a, int b) {
      return first_eq_loc(a).offset < first_eq_loc(b).offset;
    });
    std::rotate(cycle.begin(), first, cycle.end());
    std::string text;
    for (int c : cycle)
      text += m_.vars[c].name + " -> ";
    text += m_.vars[cycle[0]].name;
    src_.error(first_eq_loc(cycle[0]), "algebraic loop: " + text + " (each needs the other in the same step; "
                                                                   "use LAST or INTEG to break it)");
  }

  // Level 0 for inputs; a computed variable is one above the highest level
  // of what it reads (its own previous value aside). An integrated
  // variable's value is known from the start of the step, so it sits one
  // above its initial value's inputs. A LAST read counts once its variable
  // has a level, which the evaluation order gives it first where it can.
  void levels() {
    std::vector<bool> done(m_.vars.size(), false);
    for (size_t v = 0; v < m_.vars.size(); ++v)
      if (m_.vars[v].input)
        done[v] = true;
    auto level_of = [&](int v) {
      int lv = 0;
      for (int d : (m_.vars[v].state ? edges_[v] : m_.vars[v].deps))
        if (d != v && done[d])
          lv = std::max(lv, m_.vars[d].level);
      return lv + 1;
    };
    for (int v : m_.order) {
      m_.vars[v].level = level_of(v);
      done[v] = true;
    }
    // A second pass gives LAST readers evaluated before their variable the
    // level of what they read.
    for (int v : m_.order)
      if (!m_.vars[v].state)
        m_.vars[v].level = std::max(m_.vars[v].level, level_of(v));
  }

  Source &src_;
  Model m_;
  std::unordered_map<std::string, Global> globals_;
  std::unordered_map<std::string, std::string> global_folded_; // lower-case name -> the name as declared
  std::set<std::pair<int, std::string>> clashed_; // (instance, name) of variables refused for a case clash
  std::map<int, std::vector<SelfRead>> self_reads_; // per variable: its equations' reads of itself
  std::map<std::string, int> type_names_;
  VarNames var_names_; // (module instance, name) -> variable; the names are the declarations' own
  std::vector<ConstValue> consts_;
  std::vector<DimValue> dims_;
  std::vector<int> decl_of_;
  std::vector<char> named_; // per variable: its name is in var_names_ (not a second definition)
  std::vector<char> spoken_for_; // per variable: an error about its declaration or an equation came first
  std::vector<std::vector<int>> edges_;
  std::map<std::string, int> macro_names_; // lower case -> index into Program::macros
  int expanding_ = 0;                      // macro expansions under way
};

} // namespace

Model check(Source &src, Program program) { return Checker(src, std::move(program)).run(); }

} // namespace teskc
