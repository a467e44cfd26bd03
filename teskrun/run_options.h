// The command line of teskrun.
#ifndef TESKRUN_RUN_OPTIONS_H
#define TESKRUN_RUN_OPTIONS_H

#include <string>
#include <vector>

namespace teskrun {

// One file to write after the run.
struct RunOutput {
  enum Kind { kDataFile, kCsv } kind;
  std::string path;  // "-": the standard output; empty: --csv of --merge
  std::vector<std::string> vars;  // empty: every variable
};

// What the command line asks for.
struct RunOptions {
  std::string model;
  bool has_start = false, has_end = false, has_step = false, has_sample = false, has_method = false,
       has_relerror = false;
  double start = 0, end = 0, step = 0, sample = 0, relerror = 0;
  int method = 0;
  std::vector<std::string> reads;  // "-": the standard input
  bool ignore_unknown = false;     // entries naming no variable are passed over
  bool no_options = false;         // the options file beside the model is not read
  std::vector<RunOutput> outputs;
  std::string max_memory;  // --max-memory as given (checked), or empty
  bool has_seed = false;   // --seed: the model's random numbers repeat
  unsigned long long seed = 0;
  bool list = false;
  bool help = false;
  bool version = false;
  // A sweep (sweep.h): the plan, the output folder, the worker count (0:
  // the cores), this share of the runs, and the block a worker runs.
  std::string sweep, sweep_out, merge;
  long jobs = 0;
  long long shard_k = 1, shard_n = 1;
  long long runs_first = -1, runs_end = -1;
};

// Parses argv[1..argc-1]. Returns true with `out` filled, or false with a
// one-line reason in `error`.
bool parse_run_options(int argc, char **argv, RunOptions *out, std::string *error);

// The usage text of --help.
const char *run_usage();

}  // namespace teskrun

#endif
