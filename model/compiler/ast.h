// The syntax tree of a model text, as the parser builds it and the checker
// annotates it.
#pragma once

#include "diagnostics.h"
#include "lexer.h"

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace teskc {

struct Expr;

// A handle on an expression node. Nodes live in their program's ExprArena
// and go with it, a few large blocks at once, instead of one allocation per
// node; the handle moves like an owning pointer (the source becomes null)
// so a subtree has one place in the tree.
class ExprP {
public:
  ExprP() = default;
  ExprP(std::nullptr_t) {}
  explicit ExprP(Expr *e) : p_(e) {}
  ExprP(ExprP &&o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ExprP &operator=(ExprP &&o) noexcept {
    p_ = o.p_;
    o.p_ = nullptr;
    return *this;
  }
  ExprP(const ExprP &) = delete;
  ExprP &operator=(const ExprP &) = delete;

  Expr *get() const { return p_; }
  Expr *operator->() const { return p_; }
  Expr &operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

private:
  Expr *p_ = nullptr;
};

enum class ExprKind {
  Number, // a literal
  Name,   // a name: constant, variable, index, domain value
  Index,  // name[index, ...]
  Call,   // name(argument, ...): built-in or user function
  Unary,  // op args[0]
  Binary, // args[0] op args[1]
  Switch, // SWITCH(args[0] ? args[1] ELSE args[2])
  Reduce, // LAVG/LMAX/...(name=args[0] to args[1], args[2])
};

// What a name stands for, found by the checker.
enum class Ref { None, Constant, Variable, Time, Argument, LoopIndex, RunValue };

struct Expr {
  ExprKind kind = ExprKind::Number;
  Loc loc;
  int begin = 0, end = 0; // byte offsets of the whole expression in the source
  double number = 0.0;
  std::string text; // number as written; name (qualified "inst.X" kept whole); function name
  Tok op = Tok::End;
  std::vector<ExprP> args;

  // Filled by the checker.
  Ref ref = Ref::None;
  int var = -1;          // Variable: index into the checked model's variables
  int builtin = -1;      // Call: built-in function id, or -1 for a user function; RunValue: which
  int site = -1;         // Call of a built-in with storage of its own: index into Model::sites
  int indexed = 0;       // Call of an element of an array of lookups, L[i](x): the indices lead args
  bool aggregate = false; // Call of SUM, MIN, ... over the starred dimensions of args[0] (an Index)
  const Expr *target = nullptr; // B_STOCKREF: the macro's stock (a B_STOCK call) it reads
  bool is_constant = false;
  double value = 0.0;    // the folded value when is_constant
  bool integral = false; // always a whole number (loop index, integer variable, ...)
  bool bounded = false;  // integral with a known range [lo, hi]
  long long lo = 0, hi = 0;
};

// The expression nodes of one program, made in blocks of many nodes and
// destroyed together with the program.
class ExprArena {
public:
  ExprArena() = default;
  ExprArena(const ExprArena &) = delete;
  ExprArena &operator=(const ExprArena &) = delete;
  ~ExprArena();

  ExprP make();

private:
  static const size_t block_nodes = 1024;
  std::vector<Expr *> blocks_;
  size_t used_ = block_nodes; // nodes made in the last block
};

struct Range {
  Loc loc;
  std::string name;
  ExprP lo, hi;
};

// One point of an input's built-in data: a time (absent for constant data)
// and the values of every element (one value fills all).
struct DataPoint {
  Loc loc;
  ExprP time;
  std::vector<ExprP> values;
};

struct ConstDecl {
  Loc loc;
  std::string name;
  ExprP value;
};

struct DimDecl {
  Loc loc;
  std::string name;
  ExprP size;                       // null when labels give the size
  std::vector<std::string> labels;  // element names (an enumeration)
};

struct TypeDecl {
  Loc loc;
  std::string name;
  std::string base;
  Loc base_loc;
  ExprP lo, hi;
  std::vector<std::string> labels;
};

struct DomainDecl {
  Loc loc;
  std::string name;
  bool time = false;
  ExprP from, to, step, sample, relerror;
  std::string method;
  Loc method_loc;
};

struct ModuleDecl {
  Loc loc;
  std::string modclass, inst;
  // More instances of the class (module REGION north, south;): each gets
  // its own copy of the module's declarations and equations.
  std::vector<std::string> more;
  std::vector<Loc> more_locs;
};

struct VarDecl {
  Loc loc;
  int module = 0; // index into Program::modules, -1 for the default module
  bool input = false;
  std::string type_name;
  Loc type_loc;
  std::string name;
  std::vector<ExprP> dims; // a dimension name or a constant size each
  std::string domain;
  Loc domain_loc;
  bool has_data = false;
  bool series = false; // data given at time points
  std::vector<DataPoint> data;
  Loc data_loc;
  std::string file, program;
  Loc file_loc;
  std::string column; // the column of a CSV file (default: the variable's name)
  Loc column_loc;
  std::string unit, help;
  // A lookup: its kind (0 continuous, 1 extrapolate, 2 discrete) and, when
  // its points are given as values only, the range of x they spread over.
  bool lookup = false;
  int lookup_kind = 0;
  bool nonneg = false; // declared nonnegative
  Loc nonneg_loc;
  ExprP xlo, xhi;
  Loc xscale_loc;
};

struct Equation {
  Loc loc;
  int module = 0;
  std::string target;
  std::vector<ExprP> indices;
  bool function_form = false; // f(x) = ...
  std::string argument;
  Loc argument_loc;
  ExprP rhs;
  std::vector<Range> ranges;
  // Elements the equation leaves to others (except [i, ...], ...), and
  // their 0-based offsets in the variable once checked.
  std::vector<std::vector<ExprP>> except;
  Loc except_loc;
  std::vector<long long> except_offsets;
  std::string text; // the equation as written, one line
};

// A macro: a function of several arguments written in the text, expanded
// at each call. Its locals are plain values or stocks (NAME = INTEG(rate,
// initial)); each call gets its own stocks.
struct MacroLocal {
  Loc loc;
  std::string name;
  ExprP value;
};

struct MacroDecl {
  Loc loc;
  std::string name;
  std::vector<std::string> params;
  std::vector<MacroLocal> locals;
  ExprP body; // the value
};

struct Program {
  // Owns every expression node of the declarations and equations below.
  std::unique_ptr<ExprArena> arena = std::make_unique<ExprArena>();
  std::string model_name;
  std::string rte_file;
  std::vector<ConstDecl> consts;
  std::vector<DimDecl> dims;
  std::vector<TypeDecl> types;
  std::vector<DomainDecl> domains;
  std::vector<ModuleDecl> modules;
  std::vector<VarDecl> vars;
  std::vector<Equation> equations;
  std::vector<MacroDecl> macros;
  // Constants, dimensions and types in the order written, since each may
  // use the ones before it: kind 0 const, 1 dim, 2 type, 3 domain; index.
  std::vector<std::pair<int, int>> order;
  // Names whose declaration or equation did not parse: the error said so
  // already, so the checker adds no "undefined" or "has no equation".
  std::set<std::string, std::less<>> broken;
};

} // namespace teskc
