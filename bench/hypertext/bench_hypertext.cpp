// Macro and link benchmark.
//
//   bench_hypertext [requests]     (default 40)
//
// Prints, one per line: argument lookups per second in a 255-character
// statement; statements per second of a macro the interpreter passes over;
// then, against a viewer started offscreen on the sample model, the median
// and the worst time of one request over the service socket, and the
// median of a whole "teskvora --hlpmacro" run (process start included),
// one request while 8 connections stay silent, and how long 200 requests
// sent at once take until the last is answered (and how many were).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hypertext.h"

namespace {

double now_ms()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string build_dir()
{
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string self = n > 0 ? std::string(buf, (size_t)n) : "./bin/bench_hypertext";
  std::string bin = self.substr(0, self.rfind('/'));
  return bin.substr(0, bin.rfind('/'));
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// One request over the socket: connect, one line out, one line back.
double request(const std::string &socket_path, const char *line)
{
  double start = now_ms();
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sa = {};
  sa.sun_family = AF_UNIX;
  snprintf(sa.sun_path, sizeof sa.sun_path, "%s", socket_path.c_str());
  if (fd < 0 || connect(fd, (sockaddr *)&sa, sizeof sa) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  std::string out = std::string(line) + "\n";
  if (write(fd, out.data(), out.size()) != (ssize_t)out.size()) {
    close(fd);
    return -1;
  }
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') {
  }
  close(fd);
  return now_ms() - start;
}

// A connection that is not waited on: -1 when refused or the queue is full.
int open_quiet(const std::string &socket_path)
{
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un sa = {};
  sa.sun_family = AF_UNIX;
  snprintf(sa.sun_path, sizeof sa.sun_path, "%s", socket_path.c_str());
  if (fd >= 0 && connect(fd, (sockaddr *)&sa, sizeof sa) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Sends `count` requests at once; the time until the last answer, and in
// *answered how many came.
double burst(const std::string &socket_path, int count, int *answered)
{
  double start = now_ms();
  std::vector<int> fds;
  for (int i = 0; i < count; i++) fds.push_back(open_quiet(socket_path));
  const std::string line = "hlpmacro:vora(action=redraw)\n";
  for (int fd : fds)
    if (fd >= 0 && write(fd, line.data(), line.size()) != (ssize_t)line.size()) {
    }
  *answered = 0;
  int open = 0;
  for (int fd : fds) open += fd >= 0;
  while (open > 0 && now_ms() - start < 60000) {
    for (int &fd : fds) {
      if (fd < 0) continue;
      char buf[16];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0 && buf[0] == 'N') ++*answered;
      if (n >= 0 || errno != EAGAIN) {
        close(fd);
        fd = -1;
        open--;
      }
    }
    usleep(1000);
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
  return now_ms() - start;
}

pid_t start(const std::vector<std::string> &args, bool quiet)
{
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    if (quiet && (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)))
      _exit(126);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

int main(int argc, char **argv)
{
  int requests = argc > 1 ? atoi(argv[1]) : 40;
  if (requests < 1) requests = 1;

  // the interpreter alone
  std::string statement = "vora(action=load,view=" + std::string(200, 'v') + ",object=o,file=f.dat)";
  statement.resize(255);
  char buf[256];
  const int lookups = 200000;
  double t0 = now_ms();
  int found = 0;
  for (int i = 0; i < lookups; i++) found += gui_macro_argument(statement.c_str(), "file", buf, sizeof buf);
  double t1 = now_ms();
  printf("argument lookups per second (255-character statement): %.0f\n", lookups / ((t1 - t0) / 1e3));
  std::string macro;
  for (int i = 0; i < 100; i++) macro += "vora(action=nothing,object=main.Supply);note(x);";
  const int rounds = 2000;
  t0 = now_ms();
  for (int i = 0; i < rounds; i++) gui_run_macro(macro.c_str());
  t1 = now_ms();
  printf("statements passed over per second: %.0f\n", rounds * 200 / ((t1 - t0) / 1e3));

  // a viewer with its service
  char dir[] = "/tmp/bench-hypertext-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  setenv("XDG_RUNTIME_DIR", dir, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("TESK_STARTUP_PROBE", "stay", 1);
  setenv("TESK_UNATTENDED", "no", 1);
  std::string viewer_program = build_dir() + "/bin/teskvora";
  pid_t viewer = start({viewer_program, build_dir() + "/models/trial1.mdl"}, true);
  std::string socket_path = std::string(dir) + "/teskvora/VORA";
  double ready = -1;
  for (int i = 0; i < 3000 && ready < 0; i++) {
    ready = request(socket_path, "hlpmacro:vora(action=redraw)");
    if (ready < 0) usleep(10000);
  }
  if (ready < 0) {
    fprintf(stderr, "bench_hypertext: the viewer's service did not come up\n");
    kill(viewer, SIGKILL);
    return 1;
  }
  std::vector<double> direct, forwarded;
  for (int i = 0; i < requests; i++) {
    direct.push_back(request(socket_path, "hlpmacro:vora(action=redraw)"));
    usleep(7000);  // links are clicked one by one, not in step with the service
  }
  for (int i = 0; i < requests / 4 + 1; i++) {
    double s = now_ms();
    pid_t p = start({viewer_program, "--hlpmacro", "hlpmacro:vora(action=redraw)"}, true);
    int status;
    waitpid(p, &status, 0);
    forwarded.push_back(now_ms() - s);
  }
  printf("service request, median ms: %.1f\n", median(direct));
  printf("service request, worst ms: %.1f\n", *std::max_element(direct.begin(), direct.end()));
  printf("teskvora --hlpmacro run, median ms: %.1f\n", median(forwarded));
  std::vector<int> silent;
  for (int i = 0; i < 8; i++) silent.push_back(open_quiet(socket_path));
  printf("service request beside 8 silent connections, ms: %.1f\n",
         request(socket_path, "hlpmacro:vora(action=redraw)"));
  for (int fd : silent)
    if (fd >= 0) close(fd);
  int answered = 0;
  double all = burst(socket_path, 200, &answered);
  printf("200 requests at once, ms until the last answer: %.1f (%d answered)\n", all, answered);
  kill(viewer, SIGTERM);
  int status;
  waitpid(viewer, &status, 0);
  std::string rm = std::string("rm -rf '") + dir + "'";
  return system(rm.c_str()) == 0 && found == lookups ? 0 : 1;
}
