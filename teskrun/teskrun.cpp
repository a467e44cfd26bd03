// teskrun: runs a model without a window, through the viewer's own loader
// and model items, and writes chosen results as data files or CSV.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "data_input.h"
#include "model_items.h"
#include "model_loader.h"
#include "options.h"
#include "osport.h"
#include "run_options.h"
#include "run_output.h"
#include "run_setup.h"
#include "sweep.h"
#include "terminal_hooks.h"

namespace {

const int kExitFailure = 1;
const int kExitBadOption = 2;

// Every failure is one line: a control character that came in with a
// name (a line feed in an argument or a file name) is shown as '?', and
// cannot break the line or send the terminal a command.
int fail(const std::string &message, int status = kExitFailure) {
  std::string line = message;
  for (char &c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  fprintf(stderr, "teskrun: %s\n", line.c_str());
  return status;
}

const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

// A file can be written when its folder takes new files and the name is
// not a folder; checked before the run so that a long run is not wasted.
// The standard output ("-"), a pipe, a FIFO or a device is written in
// place, and an existing file that may be written is too, where its folder
// takes no new file.
bool check_writable(const std::string &path, std::string *error) {
  if (path == "-") return true;
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    *error = "cannot write " + path + ": it is a folder";
    return false;
  }
  if (exists && (!S_ISREG(st.st_mode) || access(path.c_str(), W_OK) == 0)) return true;
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  return true;
}

// The file a path names, when there is one: two paths name the same file
// when their device and inode agree (through links and "./" alike).
bool same_file(const std::string &a, const std::string &b) {
  if (a == b) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// No output may replace what the run reads (the model, its options file,
// a data file) or another output of the same run. The standard output
// and a pipe or device, written in place, replace nothing.
bool outputs_apart(const teskrun::RunOptions &o, std::string *error) {
  std::vector<std::string> inputs = {o.model};
  size_t dot = o.model.rfind('.');
  inputs.push_back((dot == std::string::npos || o.model.find('/', dot) != std::string::npos ? o.model
                                                                                              : o.model.substr(0, dot)) +
                   ".mop");
  for (const std::string &r : o.reads)
    if (r != "-") inputs.push_back(r);
  if (!o.sweep.empty()) inputs.push_back(o.sweep);
  for (size_t k = 0; k < o.outputs.size(); ++k) {
    const std::string &path = o.outputs[k].path;
    struct stat st;
    if (path.empty() || path == "-" || (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) continue;
    for (const std::string &in : inputs) {
      if (!in.empty() && same_file(path, in)) {
        *error = "cannot write " + path + ": it is one of the run's inputs (" + in + ")";
        return false;
      }
    }
    for (size_t j = 0; j < k; ++j) {
      if (same_file(path, o.outputs[j].path)) {
        *error = "cannot write " + path + " twice in one run";
        return false;
      }
    }
  }
  return true;
}

// Variables that are not series over time (user functions, whose x
// values are no times) have no place among the rows of a CSV file: named
// there they are refused, and left out of "every variable".
bool has_time_rows(int var) {
  int n = 0;
  int *domains = nullptr;
  if (!ms().MS_get_var_domains(var, &n, &domains) || n < 1 || !domains || domains[0] < 0) return true;
  return ms().MS_get_domain_istime(domains[0]) != 0;
}

bool resolve_outputs(const teskrun::RunOptions &o, std::vector<std::vector<int>> *ids, std::string *error) {
  for (const teskrun::RunOutput &out : o.outputs) {
    std::vector<int> vars;
    for (const std::string &name : out.vars) {
      int id = gui_var_id(name.c_str());
      if (id < 0) {
        std::string near = teskrun::nearest_variable(name);
        *error = "unknown variable '" + name + "'" + (near.empty() ? "" : " (nearest: " + near + ")");
        return false;
      }
      if (out.kind == teskrun::RunOutput::kCsv && !has_time_rows(id)) {
        *error = "cannot write " + name + " as CSV: it is a user function, whose x values are no times (write it "
                 "with --write into a file of its own)";
        return false;
      }
      vars.push_back(id);
    }
    if (out.kind == teskrun::RunOutput::kCsv && vars.empty())
      for (int v = 0, n = ms().MS_get_nvar(); v < n; ++v)
        if (has_time_rows(v)) vars.push_back(v);
    if (!check_writable(out.path, error)) return false;
    ids->push_back(vars);
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  // A model that crashes the loading is refused with a one-line reason.
  int probe = gui_model_probe_main(argc, argv);
  if (probe >= 0) return probe;
  teskrun::RunOptions options;
  std::string error;
  if (!teskrun::parse_run_options(argc, argv, &options, &error))
    return fail(error + " (see teskrun --help)", kExitBadOption);
  if (options.help) {
    fputs(teskrun::run_usage(), stdout);
    return 0;
  }
  if (options.version) {
    printf("teskrun %s\n", TESK_VERSION_TEXT);
    return 0;
  }
  if (!outputs_apart(options, &error)) return fail(error, kExitBadOption);

  // The runtime inside the model reads the limit from the environment.
  if (!options.max_memory.empty()) setenv("TESK_MAX_MEMORY", options.max_memory.c_str(), 1);
  teskrun::install_terminal_hooks();
  teskrun::read_model_options(!options.no_options);
  teskrun::catch_interrupt();
  if (!options.merge.empty()) return teskrun::merge_sweep(options);
  if (!teskrun::load_checked(options.model, &error)) return fail(error);

  std::vector<std::vector<int>> output_vars;
  if (!teskrun::apply_time_settings(options, &error) || !teskrun::check_step_count(&error)) return fail(error, kExitBadOption);
  if (!teskrun::read_data_files(options, &error) || !resolve_outputs(options, &output_vars, &error)) return fail(error);

  if (options.list) teskrun::list_variables(stdout);
  if (options.list && options.outputs.empty()) return 0;
  if (!options.sweep.empty()) return teskrun::run_sweep(options, argc, argv);

  // Ctrl+C before the run: nothing was computed, nothing is written.
  if (teskrun::run_interrupted()) return fail("stopped before the run", teskrun::interrupted_status());
  if (options.has_seed) osport_seed_random(options.seed);
  teskrun::begin_run();
  gui_run_model();
  teskrun::end_run();
  bool interrupted = teskrun::run_interrupted();
  if (interrupted)
    fprintf(stderr, "teskrun: run stopped at t = %g; the samples computed so far are kept\n",
            teskrun::last_time_reached());
  double stopped_at = 0, end = 0;
  bool cut_short = !interrupted && teskrun::run_cut_short(&stopped_at, &end);
  // Files the user has are not replaced by empty ones.
  if (cut_short && teskrun::run_stored_nothing()) return fail("the run computed nothing, so no file was written");

  for (size_t k = 0; k < options.outputs.size(); ++k) {
    const teskrun::RunOutput &out = options.outputs[k];
    bool ok = out.kind == teskrun::RunOutput::kCsv ? teskrun::write_csv(out.path, output_vars[k], &error)
                                                   : teskrun::write_data_file(out.path, output_vars[k], &error);
    if (!ok) return fail(error);
  }
  gui_unload_model();
  if (cut_short) {
    char line[160];
    snprintf(line, sizeof line, "the run stopped at t = %g before its end at t = %g (a run-time error)", stopped_at,
             end);
    return fail(line);
  }
  return interrupted ? teskrun::interrupted_status() : 0;
}
