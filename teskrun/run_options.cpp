// Parsing the command line of teskrun.
#include "run_options.h"

#include "method_names.h"
#include "text_numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace teskrun {

namespace {

// Turns the words of the command line into one RunOptions and holds the help text. A single pass
// over argv splits each word at its '=', matches it against the option names and converts its
// value with the small parsers above the main function. Each value is checked on its own as it is
// met; rules that tie options together wait until the pass is over, because options may come in
// any order. The first problem ends the parse with one line of text. The help text is a plain
// string that nothing ties to the parser, so a new option or limit has to be entered in both.
const char kUsage[] =
    "Usage: teskrun MODEL.mdl [options]\n"
    "Runs a model without a window and writes chosen results.\n"
    "\n"
    "Time settings of the time domain \"t\" (the model's options file MODEL.mop,\n"
    "when there is one, sets them first; these override it):\n"
    "  --start T              start time\n"
    "  --end T                end time\n"
    "  --step DT              integration step (above 0)\n"
    "  --sample DT            sample interval of the stored results (above 0)\n"
    "                         The run's length and the sample interval must be\n"
    "                         whole numbers of steps; others are refused with the\n"
    "                         nearest settings that fit\n"
    "  --method M             euler, midpoint (rk2), rk4 or variable (rk5), as in\n"
    "                         the model language (or the codes 0 to 3)\n"
    "  --relerror E           relative error bound of the variable step (above 0)\n"
    "  --seed N               seed of the model's random numbers (UNIFORM, GAUSS): the\n"
    "                         same seed draws the same numbers; without it every\n"
    "                         run draws others. In a sweep it replaces the plan's seed\n"
    "  --no-options           do not read the options file MODEL.mop; a faulty line\n"
    "                         there (told with file and line) refuses the run\n"
    "  --max-memory SIZE      most memory a run's results may take (512M, 4G; K, M,\n"
    "                         G, T count in 1024s); a run needing more is refused.\n"
    "                         Default: TESK_MAX_MEMORY, else the memory available\n"
    "\n"
    "Data:\n"
    "  --read FILE.dat        read a data file into the model before the run\n"
    "                         (may be given more than once, read in order; \"-\"\n"
    "                         reads the standard input); a data file or a step-data\n"
    "                         file such as the statistics of --merge (mean.dat...)\n"
    "  --ignore-unknown       pass over entries of --read files that name no\n"
    "                         variable of the model (they are refused otherwise)\n"
    "  --write FILE.dat [VAR...]  after the run, write the variables as a data\n"
    "                         file (every variable when none is named)\n"
    "  --csv FILE.csv [VAR...]    after the run, write the variables as CSV: a\n"
    "                         time column, one column per element, one row per\n"
    "                         sample time of the run (every variable when none is\n"
    "                         named; user functions, which have no time, are not\n"
    "                         written as CSV)\n"
    "  --list                 print the variables with their types, dimensions,\n"
    "                         domains and levels; without --write or --csv the\n"
    "                         model is then not run\n"
    "  -h, --help             print this text\n"
    "  --version              print the version of teskrun\n"
    "\n"
    "Sweeps and Monte Carlo runs (see docs/sweeps.md):\n"
    "  --sweep PLAN           run every point of the sweep plan PLAN, the model\n"
    "                         loaded once; needs --out\n"
    "  --out DIR              the folder of the sweep's results\n"
    "  --jobs N               worker processes (default: the number of cores)\n"
    "  --shard K/N            run only the K-th of N equal shares of the runs\n"
    "  --runs FIRST:END       run only the runs FIRST to END-1 (to resume a sweep)\n"
    "  --merge DIR            statistics of the runs in DIR as scenarios (mean,\n"
    "                         sd, min, max, p5, p50, p95); reads data only. With\n"
    "                         MODEL.mdl named, DIR/MODEL.mdl becomes a link to it\n"
    "                         for the viewer; with --csv (no file) the statistics\n"
    "                         are also written as DIR/mean.csv, DIR/sd.csv ...\n"
    "\n"
    "Variables are named in full, with their module instance (main.X).\n"
    "Options take their value as the next word or after '=' (--end=50).\n"
    "Ctrl+C or SIGTERM stops a run; the samples computed so far are still\n"
    "written (a sweep keeps the runs finished so far).\n"
    "Exit status: 0 success, 1 a model, data or file problem or a run cut short\n"
    "by a run-time error (the samples before the failed step are still written),\n"
    "2 a bad option, 130 a\n"
    "run stopped by Ctrl+C, 143 a run stopped by SIGTERM.\n";

// Accepts the text only when strtod uses it up to the end, so "5s" fails. `out` is written on
// success alone.
bool parse_number(const std::string &text, double *out) {
  // On an empty text strtod stops at once on the closing zero, which would pass the test below as
  // the number 0.
  if (text.empty()) return false;
  char *end = nullptr;
  double v = strtod(text.c_str(), &end);
  // The finite test turns away "inf" and "nan", which strtod reads, and numbers too large for a
  // double, such as 1e999.
  if (*end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// A method by the name the model language gives it, or by its code.
bool parse_method(const std::string &text, int *out) {
  // Only a text of one character can be a code: "2" gives 2, while "4" or "12" is looked up as a
  // name. A negative result means the name is unknown.
  int code = text.size() == 1 && text[0] >= '0' && text[0] <= '3' ? text[0] - '0' : tesk_methods::code_of(text.c_str());
  if (code < 0) return false;
  *out = code;
  return true;
}

// Two dashes are required, so "-" (a standard stream) and "-5" count as plain words and can stand
// as a file or a value.
bool is_option(const char *arg) { return strncmp(arg, "--", 2) == 0; }

}  // namespace

const char *run_usage() { return kUsage; }

// `out` is reset first, so nothing of an earlier parse stays in it. After a failure it holds
// whatever was read before the bad word and should not be used.
bool parse_run_options(int argc, char **argv, RunOptions *out, std::string *error) {
  *out = RunOptions();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The short forms every user tries first.
    if (arg == "-h" || arg == "-help") {
      // Parsing goes on after a request for help, so a bad option later in the line still fails.
      out->help = true;
      continue;
    }
    // A bare word reaches this point only when no option before it took it as a value or a
    // variable; the first is the model and a second one is refused.
    if (!is_option(argv[i])) {
      if (!out->model.empty()) {
        *error = "unexpected argument '" + arg + "'";
        return false;
      }
      out->model = arg;
      continue;
    }
    std::string name = arg, value;
    // Kept apart from `value` so that "--end=" counts as an empty value given, and does not take
    // the next word instead.
    bool inline_value = false;
    size_t eq = arg.find('=');
    // The split is at the first '=', so a value may contain others: "--csv=a=b.csv" names the file
    // "a=b.csv".
    if (eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_value = true;
    }
    // The value of an option: after '=' or the next word.
    auto take_value = [&](std::string *v) {
      if (inline_value) {
        *v = value;
        return true;
      }
      // The next word is taken as it stands, without asking whether it looks like an option. `i`
      // is captured by reference, so the loop then steps past the word.
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    if (name == "--help") {
      out->help = true;
    } else if (name == "--version") {
      out->version = true;
    } else if (name == "--list") {
      out->list = true;
    } else if (name == "--ignore-unknown") {
      out->ignore_unknown = true;
    } else if (name == "--no-options") {
      out->no_options = true;
    } else if (name == "--start" || name == "--end" || name == "--step" || name == "--sample" ||
               name == "--relerror") {
      std::string text;
      double v = 0;
      if (!take_value(&text)) {
        *error = name + " needs a number";
        return false;
      }
      if (!parse_number(text, &v)) {
        *error = name + ": '" + text + "' is not a number";
        return false;
      }
      // Start and end may be zero or negative; these three may not.
      if ((name == "--step" || name == "--sample" || name == "--relerror") && v <= 0) {
        *error = name + " must be above 0";
        return false;
      }
      // The has_ flags tell a given 0 from an option left out, since the fields also start at 0.
      if (name == "--start") out->has_start = true, out->start = v;
      if (name == "--end") out->has_end = true, out->end = v;
      if (name == "--step") out->has_step = true, out->step = v;
      if (name == "--sample") out->has_sample = true, out->sample = v;
      if (name == "--relerror") out->has_relerror = true, out->relerror = v;
    } else if (name == "--method") {
      std::string text;
      if (!take_value(&text) || !parse_method(text, &out->method)) {
        *error = std::string("--method needs ") + tesk_methods::list + " (or the codes 0 to 3)";
        return false;
      }
      out->has_method = true;
    } else if (name == "--seed") {
      std::string text;
      char *end = nullptr;
      // strtoull reports overflow only through errno and does not clear it on success, so an old
      // ERANGE would refuse a good seed.
      errno = 0;
      // The order matters: `end` is set only once strtoull has run. A leading '-' is refused
      // beforehand because strtoull would wrap it: "-1" would become 18446744073709551615.
      if (!take_value(&text) || text.empty() || text[0] == '-' ||
          (out->seed = strtoull(text.c_str(), &end, 10), *end != '\0') || errno == ERANGE) {
        *error = "--seed needs a whole number from 0 to 18446744073709551615";
        return false;
      }
      out->has_seed = true;
    } else if (name == "--max-memory") {
      double bytes = 0;
      // The size is parsed here only to check it; the text itself is kept and `bytes` is dropped.
      if (!take_value(&out->max_memory) || !tesk_text::parse_memory_size(out->max_memory.c_str(), &bytes)) {
        *error = "--max-memory needs a size such as 512M or 4G";
        return false;
      }
    } else if (name == "--read") {
      std::string file;
      if (!take_value(&file) || file.empty()) {
        *error = "--read needs a file";
        return false;
      }
      // Repeated --read options add up in the order given, unlike single settings, where the last
      // one wins.
      out->reads.push_back(file);
    } else if (name == "--write" || name == "--csv") {
      RunOutput output;
      output.kind = name == "--write" ? RunOutput::kDataFile : RunOutput::kCsv;
      // The CSV files of a merge are named after the statistics: --csv
      // stands alone there.
      bool alone = !inline_value && (i + 1 >= argc || is_option(argv[i + 1]));
      // With "--csv --merge DIR" the next word is an option, so the path stays empty and is judged
      // after the loop. "--csv=" is not alone and is refused here.
      if (!(name == "--csv" && alone) && (!take_value(&output.path) || output.path.empty())) {
        *error = name + " needs a file";
        return false;
      }
      while (i + 1 < argc && !is_option(argv[i + 1])) output.vars.push_back(argv[++i]);
      // The variables are all the words up to the next option, so a model named after them would
      // be taken as a variable: it belongs before this option or after another one.
      out->outputs.push_back(output);
    } else if (name == "--sweep" || name == "--out" || name == "--merge") {
      std::string *target = name == "--sweep" ? &out->sweep : name == "--out" ? &out->sweep_out : &out->merge;
      if (!take_value(target) || target->empty()) {
        *error = name + (name == "--sweep" ? " needs a plan file" : " needs a folder");
        return false;
      }
    } else if (name == "--jobs") {
      std::string text;
      char *end = nullptr;
      // An empty text gives 0 and an overflowing one the largest long, so the range test refuses
      // both.
      if (!take_value(&text) || (out->jobs = strtol(text.c_str(), &end, 10), *end != '\0') || out->jobs < 1 ||
          out->jobs > 4096) {
        *error = "--jobs needs a number of processes from 1 to 4096";
        return false;
      }
    } else if (name == "--shard" || name == "--runs") {
      // K/N for a share; FIRST:END for the block of a worker.
      std::string text;
      long long a = 0, b = 0;
      char tail = 0;
      // The trailing %c catches leftovers: "2/4" converts two items and passes, "2/4x" converts
      // three and "2/" only one, and both are refused.
      bool ok = take_value(&text) &&
                sscanf(text.c_str(), name == "--shard" ? "%lld/%lld%c" : "%lld:%lld%c", &a, &b, &tail) == 2;
      // The condition picks one of two tests. A share counts from 1, so 4/4 is the last of four; a
      // block counts from 0 and may be empty, as 5:5 is.
      if (name == "--shard" ? !ok || b < 1 || a < 1 || a > b : !ok || a < 0 || b < a) {
        *error = name + " needs " + (name == "--shard" ? "K/N with 1 <= K <= N" : "FIRST:END");
        return false;
      }
      if (name == "--shard") out->shard_k = a, out->shard_n = b;
      else out->runs_first = a, out->runs_end = b;
    } else {
      *error = "unknown option '" + arg + "'";
      return false;
    }
  }
  // The two negations turn the strings into booleans, so this holds when exactly one of the pair
  // is given.
  if (!out->sweep.empty() != !out->sweep_out.empty()) {
    *error = out->sweep.empty() ? "--out needs --sweep PLAN" : "--sweep needs --out DIR";
    return false;
  }
  if (!out->sweep.empty() && !out->outputs.empty()) {
    *error = "a sweep keeps the variables its plan names (output ...), not --write or --csv";
    return false;
  }
  // Compares with the defaults: jobs 0, one share, first run -1. "--shard 1/1" equals its default
  // and so passes without a sweep.
  if (out->sweep.empty() && (out->jobs || out->shard_n > 1 || out->runs_first >= 0)) {
    *error = "--jobs and --shard go with --sweep";
    return false;
  }
  // An empty path can come only from a --csv standing alone, which has a meaning only with
  // --merge.
  for (const RunOutput &o : out->outputs) {
    if (o.path.empty() && out->merge.empty()) {
      *error = "--csv needs a file";
      return false;
    }
  }
  if (!out->merge.empty()) {
    // Exactly one bare --csv may go with a merge; a second output, or one with a file, is refused
    // below.
    bool csv_alone = out->outputs.size() == 1 && out->outputs[0].path.empty() && out->outputs[0].vars.empty();
    if (!out->sweep.empty() || !out->reads.empty() || out->list || (!out->outputs.empty() && !csv_alone)) {
      *error = "--merge takes the folder of a sweep, and optionally the model and --csv (without a file)";
      return false;
    }
  }
  // Help, version and a merge can do without a model; a sweep cannot.
  if (!out->help && !out->version && out->model.empty() && out->merge.empty()) {
    *error = "no model given";
    return false;
  }
  return true;
}

}  // namespace teskrun
