// Running a sweep: the plan's runs in one process with the model loaded
// once, or spread over worker processes (teskrun started again on a block
// of runs each).
#include "sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model_items.h"
#include "model_loader.h"
#include "osport.h"
#include "sweep_files.h"
#include "sweep_plan.h"
#include "terminal_hooks.h"
#include "text_numbers.h"

extern char **environ;

namespace teskrun {

namespace {

const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

int complain(const std::string &message) {
  std::string line = message;
  for (char &c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  fprintf(stderr, "teskrun: %s\n", line.c_str());
  return 1;
}

// An input of the plan bound to the model: its series as loaded, whose
// every element takes the run's value.
struct BoundInput {
  int var = -1;
  int ntime = 1;
  std::vector<double> times;
  std::vector<double> values;
};

bool bind_inputs(const SweepPlan &plan, std::vector<BoundInput> *inputs, std::string *error) {
  for (const SweepInput &in : plan.inputs) {
    BoundInput b;
    b.var = gui_var_id(in.name.c_str());
    std::string where = plan.file + ":" + std::to_string(in.line) + ":" + std::to_string(in.column) + ": ";
    if (b.var < 0) {
      *error = where + "the model has no variable '" + in.name + "'";
      return false;
    }
    if (ms().MS_get_var_level(b.var) != 0) {
      *error = where + "'" + in.name + "' is computed by the model, not an input";
      return false;
    }
    int n = 0;
    double *times = nullptr;
    void *values = nullptr;
    if (ms().MS_get_var_data(b.var, &n, &times, &values) && n > 0 && times) {
      b.ntime = n;
      b.times.assign(times, times + n);
    } else {
      b.ntime = 1;
      b.times.assign(1, ms().MS_get_tmin());
    }
    b.values.assign(static_cast<size_t>(b.ntime) * ms().MS_get_var_size(b.var), 0.0);
    inputs->push_back(b);
  }
  return true;
}

bool bind_outputs(const SweepPlan &plan, std::vector<int> *ids, PartLayout *layout, std::string *error) {
  // "output *" keeps every variable.
  std::vector<std::string> names = plan.outputs;
  if (names.size() == 1 && names[0] == "*") {
    names.clear();
    for (int v = 0, n = ms().MS_get_nvar(); v < n; ++v)
      if (ms().MS_get_var_type(v) != MS_TYPE_VOID && ms().MS_get_var_size(v) > 0) names.push_back(ms().MS_get_var_name(v));
  }
  for (const std::string &name : names) {
    int id = gui_var_id(name.c_str());
    if (id < 0) {
      *error = plan.file + ":" + std::to_string(plan.outputs_line) + ": the model has no variable '" + name + "'";
      return false;
    }
    ids->push_back(id);
    KeptVariable v;
    v.name = ms().MS_get_var_name(id);
    v.size = ms().MS_get_var_size(id);
    v.type = ms().MS_get_var_type(id);
    int nd = 0, *domains = nullptr;
    if (ms().MS_get_var_domains(id, &nd, &domains) && nd > 0 && domains && domains[0] >= 0) {
      const char *domain = ms().MS_get_domain_name(domains[0]);
      v.domain = domain ? domain : "";
    }
    int ndim = 0, *sizes = nullptr;
    ms().MS_get_var_dimensions(id, &ndim, &sizes);
    for (int d = 0; d < ndim; ++d) {
      int lo = 0, hi = 0;
      if (!ms().MS_get_var_dim_range(id, d, &lo, &hi)) lo = 1, hi = sizes ? sizes[d] : 0;
      v.ranges.emplace_back(lo, hi);
    }
    layout->vars.push_back(v);
  }
  return true;
}

std::string absolute(const std::string &path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

void put_number(std::string *out, double x) {
  char buf[40];
  out->append(buf, static_cast<size_t>(tesk_text::shortest_text(buf, x, false, 17)));
}

// A CSV cell: quoted when it holds a separator or a quote.
void put_cell(std::string *out, const std::string &text) {
  if (text.find_first_of(",\"\n") == std::string::npos) {
    *out += text;
    return;
  }
  *out += '"';
  for (char c : text) {
    if (c == '"') *out += '"';
    *out += c == '\n' ? ' ' : c;
  }
  *out += '"';
}

// Why a finished run does not count: it stopped before its end (a
// run-time error), or a kept value is not finite. Empty for a good run.
std::string run_fault(const std::vector<int> &ids, const PartLayout &layout) {
  int clock = gui_run_clock_variable();
  double end = std::max(ms().MS_get_tmin(), ms().MS_get_tmax());
  if (clock >= 0) {
    int n = 0;
    double *times = nullptr;
    double reached = ms().MS_get_var_time(clock, &n, &times) && n > 0 && times ? times[n - 1] : ms().MS_get_tmin();
    if (reached < end) {
      char line[160];
      snprintf(line, sizeof line, "the run stopped at t = %g before its end at t = %g (a run-time error)", reached,
               end);
      return line;
    }
  }
  for (size_t k = 0; k < ids.size(); ++k) {
    int n = 0;
    double *times = nullptr;
    void *values = nullptr;
    if (!ms().MS_get_var_data(ids[k], &n, &times, &values) || !values) return layout.vars[k].name + " has no values";
    int type = ms().MS_get_var_type(ids[k]);
    long count = static_cast<long>(n) * layout.vars[k].size;
    for (long i = 0; i < count; ++i) {
      if (!std::isfinite(gui_element_value(values, type, i))) {
        char line[200];
        snprintf(line, sizeof line, "%s is not finite at t = %g", layout.vars[k].name.c_str(),
                 times[i / layout.vars[k].size]);
        return line;
      }
    }
  }
  return "";
}

// Runs `first` to `end` - 1 in this process and writes their part.
int run_block(const RunOptions &options, const SweepPlan &plan, long long first, long long end) {
  std::string error;
  std::vector<BoundInput> inputs;
  std::vector<int> ids;
  PartLayout layout;
  layout.model = absolute(options.model);
  layout.total = plan.run_count();
  layout.first = first;
  for (const SweepInput &in : plan.inputs) layout.inputs.push_back(in.name);
  if (!bind_inputs(plan, &inputs, &error) || !bind_outputs(plan, &ids, &layout, &error)) return complain(error);

  std::string csv = "run,status";
  for (const SweepInput &in : plan.inputs) csv += "," + in.name;
  csv += ",message\n";
  std::string stem = part_stem(options.sweep_out, first, end);
  std::string temp_bin = options.sweep_out + "/.part-" + std::to_string(first) + "-" +
                         std::to_string(getpid()) + ".bin";
  FILE *bin = fopen(temp_bin.c_str(), "wb");
  if (!bin) return complain("cannot write " + temp_bin + ": " + strerror(errno));
  // A signal that ends the worker at once takes the half part with it.
  osport_track_temporary(temp_bin.c_str());
  struct Untrack {
    const std::string &path;
    ~Untrack() { osport_untrack_temporary(path.c_str()); }
  } untrack{temp_bin};

  bool known = false;        // the layout's times are known from a good run
  long long pending = 0;     // failed runs before that, written as NaN later
  long long failed = 0, done = first;
  std::vector<double> record;
  for (long long run = first; run < end; ++run) {
    if (run_interrupted()) break;
    std::vector<double> values = plan.run_inputs(run);
    for (size_t k = 0; k < inputs.size(); ++k) {
      BoundInput &b = inputs[k];
      std::fill(b.values.begin(), b.values.end(), values[k]);
      set_series(b.var, b.ntime, b.times.data(), b.values.data());
    }
    // The model's own random draws (UNIFORM, GAUSS) follow a stream of the
    // run's own, so that each run draws the same numbers whatever ran
    // before it in this worker, and other numbers than every other run.
    osport_seed_random(plan.model_seed(run));
    gui_run_model();
    if (run_interrupted()) break;  // a run cut short by Ctrl+C is not kept
    std::string fault = run_fault(ids, layout);
    if (fault.empty() && !known) {
      for (size_t k = 0; k < ids.size(); ++k) {
        int n = 0;
        double *times = nullptr;
        ms().MS_get_var_time(ids[k], &n, &times);
        layout.vars[k].times.assign(times, times + n);
      }
      known = true;
      record.assign(static_cast<size_t>(layout.record_values()), NAN);
      for (; pending > 0; --pending) fwrite(record.data(), sizeof(double), record.size(), bin);
    }
    if (fault.empty()) {
      // The same times as the first good run, or the run does not count.
      size_t at = 0;
      for (size_t k = 0; k < ids.size() && fault.empty(); ++k) {
        int n = 0;
        double *times = nullptr;
        void *data = nullptr;
        ms().MS_get_var_data(ids[k], &n, &times, &data);
        const KeptVariable &v = layout.vars[k];
        if (static_cast<size_t>(n) != v.times.size() || !std::equal(v.times.begin(), v.times.end(), times)) {
          fault = v.name + " has other time points than in the first run";
          break;
        }
        int type = ms().MS_get_var_type(ids[k]);
        for (long i = 0, count = n * v.size; i < count; ++i) record[at++] = gui_element_value(data, type, i);
      }
    }
    csv += std::to_string(run) + (fault.empty() ? ",ok" : ",failed");
    for (double v : values) {
      csv += ',';
      put_number(&csv, v);
    }
    csv += ',';
    put_cell(&csv, fault);
    csv += '\n';
    if (!fault.empty()) {
      ++failed;
      if (!known) {
        ++pending;
        done = run + 1;
        continue;
      }
      std::fill(record.begin(), record.end(), NAN);
    }
    fwrite(record.data(), sizeof(double), record.size(), bin);
    done = run + 1;
  }
  bool written = fflush(bin) == 0 && !ferror(bin);
  int write_error = errno;
  if (fclose(bin) != 0 && written) written = false, write_error = errno;
  layout.end = done;
  stem = part_stem(options.sweep_out, first, done);
  if (!written) {
    unlink(temp_bin.c_str());
    return complain("cannot write the results of runs " + std::to_string(first) + " to " + std::to_string(end - 1) +
                    " into " + options.sweep_out + ": " + strerror(write_error ? write_error : EIO));
  }
  // Stopped before its first run ended: no part at all.
  if (done == first) {
    unlink(temp_bin.c_str());
    return interrupted_status();
  }
  if (rename(temp_bin.c_str(), (stem + ".bin").c_str()) != 0) {
    unlink(temp_bin.c_str());
    return complain("cannot write " + stem + ".bin: " + strerror(errno));
  }
  if (!write_text_file(stem + ".csv", csv, &error) || !write_layout(stem + ".layout", layout, &error))
    return complain(error);
  if (failed && options.runs_first < 0)
    fprintf(stderr, "teskrun: %lld of %lld runs failed; their inputs are in %s.csv\n", failed, done - first,
            stem.c_str());
  return done < end ? interrupted_status() : 0;
}

std::string self_path() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = 0;
  return buf;
}

// Starts teskrun again for runs `first` to `end` - 1: the same command
// line with one job and the block named. posix_spawn, so that nothing of
// this process but its command line reaches the worker.
pid_t start_worker(int argc, char **argv, long long first, long long end) {
  std::string exe = self_path();
  std::vector<std::string> args(argv, argv + argc);
  args.push_back("--jobs=1");
  args.push_back("--runs=" + std::to_string(first) + ":" + std::to_string(end));
  std::vector<char *> cargs;
  for (std::string &a : args) cargs.push_back(&a[0]);
  cargs.push_back(nullptr);
  // The worker knows itself by its environment: a signal that reaches it
  // twice (from a job engine and from this process) stops it only once.
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e)
    if (strncmp(*e, "TESKRUN_WORKER=", 15) != 0) env.push_back(*e);
  env.push_back("TESKRUN_WORKER=1");
  std::vector<char *> cenv;
  for (std::string &e : env) cenv.push_back(&e[0]);
  cenv.push_back(nullptr);
  pid_t pid = 0;
  if (exe.empty() || posix_spawn(&pid, exe.c_str(), nullptr, nullptr, cargs.data(), cenv.data()) != 0) return -1;
  return pid;
}

// Waits for a worker; a signal that stops this process while it waits is
// handed on to the workers that a terminal's Ctrl+C did not reach itself
// (SIGTERM or SIGHUP sent to this process alone), and the wait goes on.
pid_t wait_worker(pid_t pid, int *status, const std::vector<pid_t> &workers, bool *handed_on) {
  for (;;) {
    pid_t r = waitpid(pid, status, 0);
    if (r >= 0 || errno != EINTR) return r;
    int sig = stop_signal();
    if (sig && sig != SIGINT && !*handed_on) {
      for (pid_t w : workers)
        if (w > 0) kill(w, sig);
      *handed_on = true;
    }
  }
}

// The end of the part a block of runs left in `dir` (the block's first
// run when it left none): a stopped worker's part ends where it stopped.
long long part_end(const std::string &dir, long long first) {
  char prefix[32];
  snprintf(prefix, sizeof prefix, "part-%09lld-", first);
  long long end = first;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      long long a = 0, b = 0;
      char tail[16] = "";
      if (strncmp(e->d_name, prefix, strlen(prefix)) == 0 &&
          sscanf(e->d_name, "part-%lld-%lld.%15s", &a, &b, tail) == 3 && strcmp(tail, "layout") == 0 && b > end)
        end = b;
    }
    closedir(d);
  }
  return end;
}

// A stopped sweep says, once (not from each worker), which runs are still
// to do and how to run them into the same folder.
int stopped_note(const RunOptions &options, const std::vector<std::pair<long long, long long>> &blocks, int status) {
  const char *worker = getenv("TESKRUN_WORKER");
  if (!stop_signal() || status != interrupted_status() || (worker && *worker)) return status;
  std::string missing;
  for (const auto &b : blocks) {
    long long done = part_end(options.sweep_out, b.first);
    if (done < b.second) missing += (missing.empty() ? " " : ", ") + ("--runs " + std::to_string(done) + ":" + std::to_string(b.second));
  }
  fprintf(stderr, "teskrun: the sweep was stopped; the runs finished are kept in %s; to finish it, run the same "
                  "command once with each of:%s\n",
          options.sweep_out.c_str(), missing.empty() ? " nothing (every run is done)" : missing.c_str());
  return status;
}

long long count_failed(const std::string &csv_path) {
  FILE *f = fopen(csv_path.c_str(), "r");
  if (!f) return 0;
  long long n = 0;
  char line[4096];
  while (fgets(line, sizeof line, f))
    if (strstr(line, ",failed,")) ++n;
  fclose(f);
  return n;
}

}  // namespace

const std::vector<std::string> &sweep_statistics() {
  static const std::vector<std::string> names = {"mean", "sd", "min", "max", "p5", "p50", "p95"};
  return names;
}

int run_sweep(const RunOptions &options, int argc, char **argv) {
  SweepPlan plan;
  std::string error;
  if (!read_sweep_plan(options.sweep, &plan, &error)) return complain(error);
  if (options.has_seed) plan.seed = options.seed;  // --seed takes the plan's place
  // The inputs and outputs are checked here, before a folder is made or
  // a worker starts.
  {
    std::vector<BoundInput> inputs;
    std::vector<int> ids;
    PartLayout layout;
    if (!bind_inputs(plan, &inputs, &error) || !bind_outputs(plan, &ids, &layout, &error)) return complain(error);
  }
  mkdir(options.sweep_out.c_str(), 0777);
  struct stat st;
  if (stat(options.sweep_out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      access(options.sweep_out.c_str(), W_OK | X_OK) != 0)
    return complain("cannot write into the folder " + options.sweep_out);

  long long total = plan.run_count();
  long long first = total * (options.shard_k - 1) / options.shard_n;
  long long end = total * options.shard_k / options.shard_n;
  if (options.runs_first >= 0) {
    first = std::min(options.runs_first, total);
    end = std::min(std::max(options.runs_end, first), total);
  }
  long long jobs = options.jobs > 0 ? options.jobs : std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  jobs = std::max(1LL, std::min(jobs, end - first));
  if (jobs == 1) return stopped_note(options, {{first, end}}, run_block(options, plan, first, end));

  std::vector<pid_t> pids;
  std::vector<std::pair<long long, long long>> blocks;
  for (long long j = 0; j < jobs; ++j) {
    long long a = first + (end - first) * j / jobs, b = first + (end - first) * (j + 1) / jobs;
    pid_t pid = start_worker(argc, argv, a, b);
    if (pid < 0) complain("cannot start a worker process: " + std::string(strerror(errno)));
    pids.push_back(pid);
    blocks.emplace_back(a, b);
  }
  int status = 0;
  long long failed = 0;
  bool handed_on = false;
  for (size_t j = 0; j < pids.size(); ++j) {
    int ws = 0;
    if (pids[j] < 0 || wait_worker(pids[j], &ws, pids, &handed_on) < 0 || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0) {
      int code = pids[j] > 0 && WIFEXITED(ws) ? WEXITSTATUS(ws) : 1;
      bool stopped = code == 129 || code == 130 || code == 143;
      if (!stopped)
        complain("the worker of runs " + std::to_string(blocks[j].first) + " to " +
                 std::to_string(blocks[j].second - 1) + " failed");
      if (!stopped) status = 1;
      else if (status == 0) status = code;
      continue;
    }
    failed += count_failed(part_stem(options.sweep_out, blocks[j].first, blocks[j].second) + ".csv");
  }
  if (status == 0 && failed)
    fprintf(stderr, "teskrun: %lld of %lld runs failed; their inputs are in the part files of %s\n", failed,
            end - first, options.sweep_out.c_str());
  // A stop this process saw while its workers ended on their own.
  if (status == 0 && run_interrupted()) status = interrupted_status();
  return stopped_note(options, blocks, status);
}

}  // namespace teskrun
