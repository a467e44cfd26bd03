// Start-up benchmark: the time from starting the viewer on the sample model
// to its first drawn main window (model loaded and run), next to the time a
// minimal Qt 6 program takes to show one window, in the same run.
//
//   bench_startup [runs]     (default 7; the median of the runs is printed)
//
// Prints, one per line: the two medians in milliseconds and their ratio.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string here()
{
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string self = n > 0 ? std::string(buf, (size_t)n) : "./bench_startup";
  return self.substr(0, self.rfind('/'));
}

double now_ms()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs the program to its end; returns the wall time in ms, or -1.
double time_run(const std::vector<std::string> &args)
{
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  double start = now_ms();
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  double t = now_ms() - start;
  return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? t : -1;
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
  int runs = argc > 1 ? atoi(argv[1]) : 7;
  if (runs < 1) runs = 1;
  setenv("QT_QPA_PLATFORM", getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "offscreen", 1);
  setenv("TESK_STARTUP_PROBE", "1", 1);
  std::string bin = here();
  std::string model = bin + "/../models/trial1.mdl";
  std::vector<std::string> qt = {bin + "/bench_startup_qt"};
  std::vector<std::string> viewer = {bin + "/teskvora", model, "-size", "800x600"};

  std::vector<double> tq, tv;
  // One warm-up of each, so both find their libraries in the page cache.
  time_run(qt);
  time_run(viewer);
  for (int i = 0; i < runs; i++) {
    double a = time_run(qt), b = time_run(viewer);
    if (a < 0 || b < 0) {
      fprintf(stderr, "bench_startup: a run failed (%s)\n", a < 0 ? "minimal Qt" : "teskvora");
      return 1;
    }
    tq.push_back(a);
    tv.push_back(b);
  }
  double mq = median(tq), mv = median(tv);
  printf("minimal_qt_first_window_ms %.1f\n", mq);
  printf("teskvora_first_window_with_model_ms %.1f\n", mv);
  printf("ratio %.2f\n", mv / mq);
  return 0;
}
