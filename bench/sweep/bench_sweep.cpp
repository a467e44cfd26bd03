// bench_sweep [RUNS]: what a sweep gains over single runs (see
// CMakeLists.txt). Prints one figure per line.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Times runs that each start their own process against the same number of runs made by one sweep,
// with run() starting and waiting for every child process. main writes the plan and the input file
// into a temporary directory named after its process id, then measures single runs, a bare load, a
// one-job sweep, a sweep with one job per core and a merge. The merge works on the directory the
// all-core sweep filled, so it has to follow that sweep. Rates and ratios are derived from wall
// times.
extern char **environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  double seconds = 0;
  long peak_kib = 0;
  bool ok = false;
};

// Runs a program with its output thrown away; its time and peak memory.
Outcome run(std::vector<std::string> args) {
  // args is a copy, so its strings can be passed as writable pointers, and they stay alive until
  // the child has been started.
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Only descriptor 1 is redirected, so a child's error messages still reach the terminal.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 01, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Outcome o;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage ru {};
    // wait4 also hands back the usage of this one child, where ru_maxrss is in KiB on Linux. If
    // the spawn fails, this is skipped and ok stays false.
    wait4(pid, &status, 0, &ru);
    o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    o.peak_kib = ru.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&fa);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return o;
}

}  // namespace

int main(int argc, char **argv) {
  long runs = argc > 1 ? atol(argv[1]) : 1000;
  if (runs < 10) runs = 10;
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const std::string teskrun = TESK_BENCH_TESKRUN, model = TESK_BENCH_MODEL;
  fs::path dir = fs::temp_directory_path() / ("bench_sweep." + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string plan = (dir / "mc.plan").string();
  std::ofstream(plan) << "input main.LearnRate ~ uniform(0.1, 0.3)\nruns " << runs << "\nseed 1\noutput *\n";

  // The same runs one after another, each in a process of its own.
  std::string inputs = (dir / "in.dat").string(), csv = (dir / "one.csv").string();
  double single = 0;
  for (long k = 0; k < runs; ++k) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the child reads it. With 1000 runs, k = 500 gives 0.1 + 0.2 * 0.5 = 0.2.
    std::ofstream(inputs) << "real main.LearnRate = " << 0.1 + 0.2 * static_cast<double>(k) / static_cast<double>(runs)
                          << ";\n";
    Outcome o = run({teskrun, model, "--read", inputs, "--csv", csv});
    if (!o.ok) {
      fprintf(stderr, "bench_sweep: a single run failed\n");
      return 1;
    }
    single += o.seconds;
  }
  double per_single = single / static_cast<double>(runs);
  // The load alone: the model loaded and its variables listed.
  double load = 0;
  for (int k = 0; k < 20; ++k) load += run({teskrun, model, "--list"}).seconds / 20;

  Outcome one = run({teskrun, model, "--sweep", plan, "--out", (dir / "one").string(), "--jobs", "1"});
  Outcome all = run({teskrun, model, "--sweep", plan, "--out", (dir / "all").string(), "--jobs",
                     std::to_string(cores)});
  Outcome merge = run({teskrun, "--merge", (dir / "all").string()});
  if (!one.ok || !all.ok || !merge.ok) {
    fprintf(stderr, "bench_sweep: a sweep or the merge failed\n");
    return 1;
  }
  // Start-up cost is spread over the runs here: 1000 runs in 2 s count as 2 ms each.
  double per_worker_run = one.seconds / static_cast<double>(runs);
  double rate_single = 1 / per_single, rate_all = static_cast<double>(runs) / all.seconds;
  uintmax_t bytes = 0;
  for (const auto &f : fs::directory_iterator(dir / "all"))
    if (f.path().extension() == ".bin") bytes += f.file_size();

  printf("runs                                 %ld\n", runs);
  printf("cores                                %ld\n", cores);
  printf("single teskrun run (load + run)      %.2f ms\n", per_single * 1e3);
  printf("model load alone (teskrun --list)    %.2f ms\n", load * 1e3);
  printf("run inside one worker (--jobs 1)     %.3f ms\n", per_worker_run * 1e3);
  printf("saved per run against a run alone    %.2f ms\n", (per_single - per_worker_run) * 1e3);
  printf("sweep on every core                  %.3f s (%.0f runs/s)\n", all.seconds, rate_all);
  printf("throughput / (cores x single rate)   %.2f (target >= 0.8)\n",
         rate_all / (static_cast<double>(cores) * rate_single));
  printf("merge, every variable                %.3f s, peak %.1f MiB for %.1f MiB of results\n", merge.seconds, static_cast<double>(merge.peak_kib) / 1024, static_cast<double>(bytes) / 1048576);
  fs::remove_all(dir);
  return 0;
}
