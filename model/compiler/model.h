// The checked model: what the checker found in a model text and the emitter
// turns into model code. Variables are in table order (inputs, then
// computed variables without a domain, then those of the time domain, then
// user functions), each group in the order of the text.
#pragma once

#include "ast.h"

#include <string>
#include <vector>

namespace teskc {

struct TypeEntry {
  std::string name;
  int parent = 0, base = 0;
  int imin = 0, imax = 0;
  double dmin = 0.0, dmax = 0.0;
  std::vector<std::string> labels;
};

struct DomainEntry {
  std::string name;
  int method = 0;
  double min = 0.0, max = 0.0, sample = 1.0, step = 1.0, relerror = 0.001;
  bool time = false;
};

struct InstanceEntry {
  std::string name;
  int modclass = 0;
};

struct Variable {
  std::string name;      // own name
  std::string full_name; // "inst.name"
  Loc loc;
  int modinst = 1;
  int type = 0;     // storage type code
  int org_type = 0; // declared type (type-table index)
  std::vector<int> dims, dim_types;
  int size = 1;
  int domain = -1;
  bool input = false;
  int init_kind = 0;
  std::vector<double> init_times;
  std::vector<double> init_values; // ninit x size
  std::vector<std::string> init_texts; // per value: the literal as written, for exact floats
  std::string init_text;               // file name or program
  std::vector<int> equations;          // indices into Program::equations
  bool state = false;
  int state_offset = 0; // first slot in the float or double state vector
  bool user_function = false;
  bool nonneg = false;  // a stock whose outflows are held to what it holds, or a flow held at 0 or above
  bool lookup = false;  // an input of points (x: y) that calls read
  int lookup_kind = 0;  // 0 continuous, 1 extrapolate, 2 discrete
  bool used = false;
  bool last_copy = false; // read with LAST: keeps a previous-value copy
  std::vector<int> deps;
  int level = 0;
  std::string unit, help;
};

// A call of a built-in that keeps storage of its own (INIT, the smooths,
// the delays): one instance per element of the loops around the call (the
// ranges of its equation and the reductions it stands in), each with its
// own hidden states in the double state vector.
struct SiteLoop {
  std::string name;
  long long lo = 0, hi = 0;
};

struct Site {
  int builtin = 0;
  int var = 0;                // the variable whose equation holds the call
  const Expr *call = nullptr; // the call itself
  std::vector<SiteLoop> loops;
  int instances = 1;    // product of the loops' sizes
  int stages = 0;       // hidden states per instance
  int state_offset = 0; // first slot in MS_state_double
  bool has_initial = false; // the optional initial value is given
};

struct Model {
  std::string source_path;
  std::string source_text;
  std::string rte_file;
  std::vector<TypeEntry> types;
  std::vector<DomainEntry> domains; // the time domain first
  int time_domain = -1;             // index of the time domain, -1 when none
  std::vector<std::string> classes;
  std::vector<InstanceEntry> instances;
  std::vector<Variable> vars;
  std::vector<int> order; // evaluation order of the computed variables
  int nstate_float = 0, nstate_double = 0; // the hidden states of sites included
  std::vector<Site> sites;
  Program program;
};

} // namespace teskc
