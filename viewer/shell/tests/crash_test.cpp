/*
 * Checks crash reporting at two levels. The first tests call the name lookup, the log path and the
 * report writer directly in this process. The guard tests fork the crash probe into a temporary
 * folder, let it die of a real fault or an outside signal, then read the log it left and its wait
 * status. Both levels pass their text to expect_reports, which holds it to the layout table, while
 * separate searches check the values that differ from case to case.
 */
#include <gtest/gtest.h>

#include <fnmatch.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>
#include <string>

#include "crash_guard.h"
#include "test_support.h"

namespace {

// The zero code has a name of its own, while a code without one, such as the 0xE06D7363 reported
// for a C++ exception, gives "UNKNOWN" rather than null.
TEST(CrashReport, ExceptionNames)
{
  struct Case {
    unsigned long long code;
    const char *name;
  } cases[] = {{0xC0000005, "ACCESS VIOLATION"}, {0xC00000FD, "STACK_OVERFLOW"},
               {0xC0000094, "INTEGER DIVIDE BY ZERO"}, {0x00000000, "WAIT 0"},
               {0xC000013A, "CONTROL C EXIT"}, {0xE06D7363, "UNKNOWN"}};
  for (const Case &c : cases) EXPECT_STREQ(gui_exception_name(c.code), c.name);
}

TEST(CrashReport, LogPath)
{
  char buf[4096];
  setenv("TESK_Path", "/var/tmp/", 1);
  ASSERT_EQ(gui_crash_log_path(buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/var/tmp/TESK_EXCEPT.LOG");
  // The same folder without its final slash must give the same path, so the separator is added
  // only when it is absent.
  setenv("TESK_Path", "/var/tmp", 1);
  gui_crash_log_path(buf, sizeof buf);
  EXPECT_STREQ(buf, "/var/tmp/TESK_EXCEPT.LOG");
  // The path needs 24 characters and a terminator, so ten bytes are too few and the call returns
  // 0.
  EXPECT_EQ(gui_crash_log_path(buf, 10), 0);
  unsetenv("TESK_Path");
  // With the variable unset, the log belongs in the current directory, hence the move into a
  // temporary one.
  TempDir dir;
  in_dir(dir.path(), [&] {
    gui_crash_log_path(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), dir.file("TESK_EXCEPT.LOG"));
  });
}

// The whole layout of one report, line by line, as shell patterns; lines
// marked optional may be missing.
struct LayoutLine {
  const char *pattern;
  bool optional;
};
// The order matters, since patterns are tried from top to bottom against successive lines. The
// bracket sets in the dangling pointer line let one pattern match both "reading" and "writing". An
// empty pattern matches only an empty line.
const LayoutLine kLayout[] = {
    {"------------------------------------------------------------------------", false},
    {"TESK EXCEPTION REPORT [0-9][0-9][0-9][0-9]/*/* [0-9][0-9]:[0-9][0-9] /*/TESK_EXCEPT.LOG",
     false},
    {"", false},
    {"SYSTEM INFORMATION", false},
    {"pagesize [0-9]*", false},
    {"application address range 0x*-0x*", false},
    {"number of processors [0-9]*; active processor mask 0x[0-9A-F]*", false},
    {"processor level [0-9]*; revision [0-9]*", false},
    {"", false},
    {"EXCEPTION INFO", false},
    {"Yep. It's the good old dangling pointer, this time while [rw][er][ai][dt]ing address "
     "[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]*",
     true},
    {"code [0-9A-F]* (*); flags [0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]",
     false},
    {"exception address 0x[0-9a-f]* *", false},
    {"parameters:*", false},
    {"", false},
    {"PROCESSOR STATE", false},
    {"CS:EIP [0-9A-F]*:[0-9A-F]*", true},
    {"SS:ESP [0-9A-F]*:[0-9A-F]*", true},
    {"EBP      EFLAGS", true},
    {"[0-9A-F]* [0-9A-F]*", true},
    {"ESI      EDI      EAX      EBX      ECX     EDX", true},
    {"[0-9A-F]* [0-9A-F]* [0-9A-F]* [0-9A-F]* [0-9A-F]* [0-9A-F]*", true},
    {"DS       ES       FS       GS", true},
    {"[0-9A-F]* [0-9A-F]* [0-9A-F]* [0-9A-F]*", true},
    {"", false},
    {"", false},
};

// Checks that text is exactly count reports in the layout.
void expect_reports(const std::string &text, int count)
{
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) {
      ADD_FAILURE() << "report does not end with a line feed:\n" << text;
      return;
    }
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  size_t at = 0;
  // An optional pattern that does not match uses up no line, so the next pattern is tried on the
  // same one. Empty text fails at the first rule line whenever count is above zero.
  for (int r = 0; r < count; r++) {
    for (const LayoutLine &l : kLayout) {
      // The bounds test must come first, as a short report runs out of lines. Flags of 0 let *
      // match slashes too, which the log path in the heading needs.
      bool ok = at < lines.size() && fnmatch(l.pattern, lines[at].c_str(), 0) == 0;
      if (ok) {
        at++;
      } else if (!l.optional) {
        ADD_FAILURE() << "report " << r << ": line " << at << " ("
                      << (at < lines.size() ? lines[at] : "<end>") << ") is not \"" << l.pattern
                      << "\"\n" << text;
        return;
      }
    }
  }
  // Lines left over mean more than count reports, or stray output after the last one.
  EXPECT_EQ(at, lines.size()) << text;
}

TEST(CrashReport, LayoutOfAnAccessViolation)
{
  TESK_CRASH_INFO info = {};
  info.code = 0xC0000005;
  info.address = 0x401000;
  info.nparams = 2;
  // For an access violation the first parameter gives the kind of access, 1 being a write, and the
  // second the address touched.
  info.params[0] = 1;
  info.params[1] = 0xdeadbeef;
  info.have_context = 1;
  info.ip = 0x401000;
  info.sp = 0x7ffc0000;
  char *buf = nullptr;
  size_t len = 0;
  FILE *fp = open_memstream(&buf, &len);
  gui_write_crash_report(fp, &info, "/tmp/TESK_EXCEPT.LOG");
  fclose(fp);
  // The stream's buffer and length are final only after fclose, and the buffer is the caller's to
  // free.
  std::string text(buf, len);
  free(buf);
  expect_reports(text, 1);
  EXPECT_NE(text.find("this time while writing address DEADBEEF\n"), std::string::npos);
  EXPECT_NE(text.find("code C0000005 (ACCESS VIOLATION); flags 00000000\n"), std::string::npos);
  EXPECT_NE(text.find("parameters: 00000001 DEADBEEF\n"), std::string::npos);
}

// Runs the crash probe with the given fault; returns its wait status.
int run_probe(const std::string &what, const TempDir &dir, const char *answer)
{
  std::string probe = build_dir() + "/bin/shell_crash_probe";
  pid_t pid = fork();
  if (pid == 0) {
    // Set in the child only, so the test process keeps its own environment.
    setenv("TESK_Path", dir.path().c_str(), 1);
    setenv("TESK_CRASH_ANSWER", answer, 1);
    execl(probe.c_str(), probe.c_str(), what.c_str(), (char *)nullptr);
    // Reached only when execl fails. The child then exits normally, which callers expecting death
    // by signal notice, and _exit skips the test program's exit handlers.
    _exit(126);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(CrashGuard, RealFaultsAreReportedAndTheProgramEnds)
{
  struct Case {
    const char *what;
    int signo;
    const char *line;
  } cases[] = {
      {"write", SIGSEGV, "this time while writing address 00000010\n"},
      {"read", SIGSEGV, "this time while reading address 00000020\n"},
      {"call", SIGSEGV, "exception address 0x0 \n"},
      {"overflow", SIGSEGV, "(STACK_OVERFLOW)"},
      {"divide", SIGFPE, "(INTEGER DIVIDE BY ZERO)"},
      {"throw", SIGABRT, "code E06D7363 (UNKNOWN); flags 00000001\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    int status = run_probe(c.what, dir, "ok");
    // The guard must not turn a crash into an ordinary exit: after the report, the process still
    // dies of the signal listed for the case.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signo);
    std::string text = read_file(dir.file("TESK_EXCEPT.LOG"));
    expect_reports(text, 1);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
  }
}

TEST(CrashGuard, ReportsAccumulateAndCancelWritesNothing)
{
  TempDir dir;
  run_probe("write", dir, "ok");
  run_probe("divide", dir, "ok");
  expect_reports(read_file(dir.file("TESK_EXCEPT.LOG")), 2);

  // A fresh folder is needed, because the first already holds a log.
  TempDir quiet;
  int status = run_probe("write", quiet, "cancel");
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_NE(access(quiet.file("TESK_EXCEPT.LOG").c_str(), F_OK), 0);
}

TEST(CrashGuard, SignalFromOutside)
{
  // A fault signal sent by another process touched no address: the report
  // names the kind and gives no address parameters.
  struct Case {
    int sig;
    const char *name;
  } cases[] = {{SIGBUS, "(IN PAGE ERROR)"}, {SIGSEGV, "(ACCESS VIOLATION)"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string probe = build_dir() + "/bin/shell_crash_probe";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      setenv("TESK_Path", dir.path().c_str(), 1);
      setenv("TESK_CRASH_ANSWER", "ok", 1);
      execl(probe.c_str(), probe.c_str(), "wait", (char *)nullptr);
      _exit(126);
    }
    // With the parent's write end closed, a probe that dies early makes the read return 0 instead
    // of blocking forever.
    close(out[1]);
    char buf[16] = {};
    // The probe prints only after its guard is installed, so waiting for output ensures the signal
    // meets the guard.
    ASSERT_GT(read(out[0], buf, sizeof buf - 1), 0);
    close(out[0]);
    kill(pid, c.sig);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig);
    std::string text = read_file(dir.file("TESK_EXCEPT.LOG"));
    expect_reports(text, 1);
    EXPECT_NE(text.find(c.name), std::string::npos) << text;
    EXPECT_NE(text.find("parameters:\n"), std::string::npos) << text;
    // The layout marks this line as optional, so its absence needs a check of its own.
    EXPECT_EQ(text.find("dangling pointer"), std::string::npos) << text;
  }
}

}  // namespace
