// The sweep plan of teskrun --sweep: which inputs take which values, how
// many Monte Carlo runs and from which seed, and which variables each run
// keeps.
#ifndef TESKRUN_SWEEP_PLAN_H
#define TESKRUN_SWEEP_PLAN_H

#include <cstdint>
#include <string>
#include <vector>

namespace teskrun {

// One input of the plan: a list of values (a range is stored as its
// list) or a distribution drawn once per run.
struct SweepInput {
  enum Kind { kValues, kUniform, kNormal, kTriangular, kLogNormal } kind = kValues;
  std::string name;
  std::vector<double> values;  // kValues
  double a = 0, b = 0, c = 0;  // the distribution's parameters, in the order written
  int line = 0, column = 0;    // where the plan names it
};

struct SweepPlan {
  std::string file;
  std::vector<SweepInput> inputs;
  long long draws = 1;     // Monte Carlo runs per grid point ("runs")
  bool has_draws = false;
  uint64_t seed = 1;
  std::vector<std::string> outputs;
  int outputs_line = 0;

  // Grid points: the product of the value lists' lengths.
  long long grid_points() const;
  // Every run of the plan: grid points x draws.
  long long run_count() const;
  // The value of every input in run `run` (0-based), in plan order. The
  // first listed input varies slowest, and a grid point's draws follow
  // one another; a draw depends on the seed, the run and the input only,
  // so every way of splitting the runs gives the same values.
  std::vector<double> run_inputs(long long run) const;
  // The seed of the model's own random numbers (UNIFORM, GAUSS) in run
  // `run`: made from the plan's seed and the run alone, so every way of
  // splitting the runs over shards and jobs gives each run its stream, and
  // apart from the draws of the plan's distributions.
  uint64_t model_seed(long long run) const;
};

// Reads a plan. Returns false with "FILE:LINE:COLUMN: what is wrong" in
// `error`.
bool read_sweep_plan(const std::string &file, SweepPlan *plan, std::string *error);
// The same from a text (`file` only names it in messages).
bool parse_sweep_plan(const std::string &text, const std::string &file, SweepPlan *plan, std::string *error);

// The largest number of runs a plan may have.
const long long kMaxSweepRuns = 100000000;

}  // namespace teskrun

#endif
