// The load tried in a helper process: the program itself started again
// through posix_spawn (not a fork, which would copy a process with other
// threads running), so that a library that crashes or hangs the system
// loader takes down only the helper.
#include "model_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "binding_messages.h"

extern char **environ;

namespace binding {

namespace {

using Clock = std::chrono::steady_clock;

const int kReasonFd = 3;          // the helper writes its refusal here
const size_t kMaxReason = 4096;

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

// Starts the helper with its reason pipe on descriptor 3, nothing on its
// standard input and its output thrown away (a model may print while it
// loads; it will again in the program itself). Signals start at their
// defaults, unblocked, so that a crash ends the helper.
int spawn_helper(const char *program, const char *path, int pipe_write, pid_t *pid) {
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&files);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&files, pipe_write, kReasonFd);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char *argv[] = {const_cast<char *>(program), const_cast<char *>("--probe-model"), const_cast<char *>(path),
                  nullptr};
  int rc = posix_spawn(pid, program, &files, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  return rc;
}

}  // namespace

bool probe_model_library(const char *program, const char *path, int timeout_ms, std::string *why) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *why = format(MSG_PROBE_NOT_STARTED, strerror(errno));
    return false;
  }
  pid_t pid = 0;
  int rc = spawn_helper(program, path, fds[1], &pid);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    *why = format(MSG_PROBE_NOT_STARTED, strerror(rc));
    return false;
  }

  // Reads what the helper says until it ends or the time is up; a helper
  // that closed its pipe and still runs is waited for in short steps.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string reason;
  bool pipe_open = true, timed_out = false;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      timed_out = true;
      break;
    }
    if (!pipe_open) {
      poll(nullptr, 0, 1);
      continue;
    }
    struct pollfd p = {fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[512];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      if (reason.size() < kMaxReason) reason.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      pipe_open = false;
    }
  }
  // What the helper wrote just before it ended is still in the pipe.
  if (!timed_out && pipe_open) {
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char buf[512];
    ssize_t n;
    while (reason.size() < kMaxReason && (n = read(fds[0], buf, sizeof buf)) > 0)
      reason.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);

  if (timed_out) {
    *why = format(MSG_PROBE_TIMEOUT, timeout_ms / 1000.0);
    return false;
  }
  if (WIFSIGNALED(status)) {
    *why = format(MSG_PROBE_CRASHED, strsignal(WTERMSIG(status)));
    return false;
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 0) return true;
  if (code == 1 && !reason.empty()) {
    *why = reason;
    return false;
  }
  *why = format(MSG_PROBE_STATUS, code);
  return false;
}

}  // namespace binding
