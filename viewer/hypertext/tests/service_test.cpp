// The viewer's service: requests as they arrive, and end to end a viewer
// started offscreen on the sample model that takes addresses from a second
// process (teskvora --hlpmacro URL).
#include <gtest/gtest.h>

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <errno.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hypertext.h"
#include "hypertext_internal.h"
#include "hypertext_test_support.h"

namespace {

std::string g_macro;
int g_calls = 0;
void record_macro(const char *macro)
{
  g_macro = macro;
  g_calls++;
}

std::string request(const std::string &text)
{
  char answer[64] = "unset";
  gui_service_request(text.c_str(), answer, sizeof answer);
  return answer;
}

TEST(Service, RequestsTakeTheMacroAfterTheAddressesFirstColon)
{
  start_viewer();
  gui_set_macro_proc(record_macro);
  std::string too_long = "hlpmacro:" + std::string(1015, 'x');
  struct Case {
    const char *request, *answer, *macro;
  } cases[] = {
      {"hlpmacro:vora(action=redraw)", "N/A", "vora(action=redraw)"},
      // an item as a browser sends it: the quoted address, then a window
      {"\"hlpmacro:vora(action=run);vora(action=redraw)\",0xFFFFFFFF", "N/A",
       "vora(action=run);vora(action=redraw)"},
      {"hlpmacro:shell(action=a:b)", "N/A", "shell(action=a:b)"},
      {"hlpmacro:shell(action=touch%20a%20b)", "N/A", "shell(action=touch a b)"},
      {"no colon here", "", nullptr},
      {"hlpmacro:vora(action=load%0Ashell)", "", nullptr}, // a line break inside
      {too_long.c_str(), "", nullptr},
  };
  for (const Case &c : cases) {
    g_macro = "none";
    g_calls = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(request(c.request), c.answer) << c.request;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_calls, c.macro ? 1 : 0) << c.request;
    if (c.macro) {
      EXPECT_EQ(g_macro, c.macro);
    }
  }
  // the longest address the link takes still runs
  g_calls = 0;
  EXPECT_EQ(request("hlpmacro:" + std::string(1014, 'x')), "N/A");
  EXPECT_EQ(g_calls, 1);

  // without a macro procedure the request is reported and still answered
  gui_set_macro_proc(nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(request("hlpmacro:vora(action=run)"), "N/A");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to run macro\nProcedure undefined\n");
  gui_set_macro_proc(gui_run_macro);
}

// Starts the program (the built viewer unless named) with extra environment
// in dir; output into files there.
pid_t start(const std::vector<std::string> &args, const std::vector<std::string> &env,
            const TempDir &dir, const std::string &out, std::string program = "")
{
  if (program.empty()) program = build_dir() + "/bin/teskvora";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    for (const std::string &e : env) putenv(strdup(e.c_str()));
    freopen((out + ".out").c_str(), "w", stdout);
    freopen((out + ".err").c_str(), "w", stderr);
    unsetenv("TESK_DOCROOT");
    unsetenv("TESK_HELPROOT");
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int wait_exit(pid_t pid)
{
  int status = -1;
  for (int i = 0; i < 3000; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

// A viewer that takes no links (busy, or stopped) with its queue full must not
// hold up the start of the next one, which leaves the service to it.
TEST(Service, ABusyViewerWithAFullQueueKeepsTheServiceWithoutHoldingUpTheNext)
{
  start_viewer();
  TempDir dir;
  std::string folder = dir.file("teskvora");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct sockaddr_un sa = {};
  sa.sun_family = AF_UNIX;
  snprintf(sa.sun_path, sizeof sa.sun_path, "%s/VORA", folder.c_str());
  int busy = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(busy, (struct sockaddr *)&sa, sizeof sa), 0);
  ASSERT_EQ(listen(busy, 0), 0);
  std::vector<int> queued;
  for (int i = 0; i < 64; i++) {
    int c = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    queued.push_back(c);
    if (connect(c, (struct sockaddr *)&sa, sizeof sa) != 0) break;
  }
  ASSERT_EQ(errno, EAGAIN);

  const char *old_runtime = getenv("XDG_RUNTIME_DIR");
  std::string saved = old_runtime ? old_runtime : "";
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  alarm(20);  // a probe that waits for the busy viewer ends the test here
  testing::internal::CaptureStdout();
  ht_open_service();
  std::string out = testing::internal::GetCapturedStdout();
  alarm(0);
  if (old_runtime) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  EXPECT_NE(out.find("Another viewer receives the hlpmacro links of this user"), std::string::npos)
      << out;
  for (int c : queued) close(c);
  close(busy);
}

TEST(Service, AViewerTakesMacrosFromASecondProcess)
{
  TempDir dir;
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir.path(), "TESK_UNATTENDED=no",
                                  "TESK_STARTUP_PROBE=stay", "QT_QPA_PLATFORM=offscreen"};
  pid_t viewer = start({build_dir() + "/models/trial1.mdl"}, env, dir, "viewer");
  ASSERT_TRUE(wait_for_file(dir.file("teskvora/VORA"))) << read_file(dir.file("viewer.err"));

  pid_t sender = start({"--hlpmacro", "hlpmacro:vora(action=save,object=main.Supply,file=OUT.dat)"},
                       env, dir, "save");
  EXPECT_EQ(wait_exit(sender), 0) << read_file(dir.file("save.err"));
  EXPECT_EQ(read_file(dir.file("save.out")), "N/A\n");
  EXPECT_EQ(read_file(dir.file("OUT.dat")).rfind("real main.Supply(t) = [", 0), 0u);

  // answered no by TESK_UNATTENDED=no: the command does not run
  sender = start({"--hlpmacro", "hlpmacro:shell(action=touch RAN)"}, env, dir, "shell");
  EXPECT_EQ(wait_exit(sender), 0) << read_file(dir.file("shell.err"));
  EXPECT_EQ(read_file(dir.file("shell.out")), "N/A\n");
  EXPECT_FALSE(exists(dir.file("RAN")));

  // nor is another model loaded: the sample model still saves its variable
  std::string other = build_dir() + "/models/epidemic.mdl";
  sender = start({"--hlpmacro", "hlpmacro:vora(action=load,model=" + other +
                                    ");vora(action=save,object=main.Supply,file=AFTER.dat)"},
                 env, dir, "model");
  EXPECT_EQ(wait_exit(sender), 0) << read_file(dir.file("model.err"));
  EXPECT_EQ(read_file(dir.file("AFTER.dat")).rfind("real main.Supply(t) = [", 0), 0u);

  // an address longer than the link takes is not sent
  sender = start({"--hlpmacro", "hlpmacro:vora(action=save,object=main.Supply,file=" +
                                    std::string(1000, 'L') + ".dat)"},
                 env, dir, "long");
  EXPECT_EQ(wait_exit(sender), 2);
  EXPECT_NE(read_file(dir.file("long.err")).find("longer than 1023"), std::string::npos);

  kill(viewer, SIGTERM);
  wait_exit(viewer);
  EXPECT_NE(read_file(dir.file("viewer.out")).find("A help page asks to run:\ntouch RAN\n"),
            std::string::npos)
      << read_file(dir.file("viewer.out"));
  char real[PATH_MAX];
  ASSERT_NE(realpath(other.c_str(), real), nullptr);
  EXPECT_NE(read_file(dir.file("viewer.out")).find("A help page asks to load the model\n" + std::string(real) + "\n"),
            std::string::npos)
      << read_file(dir.file("viewer.out"));
}

// A connection to the service folder's socket, not blocking; -1 when the
// connection is refused or the queue is full.
int connect_to(const std::string &socket_path)
{
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  struct sockaddr_un sa;
  memset(&sa, 0, sizeof sa);
  sa.sun_family = AF_UNIX;
  snprintf(sa.sun_path, sizeof sa.sun_path, "%s", socket_path.c_str());
  if (fd >= 0 && connect(fd, (struct sockaddr *)&sa, sizeof sa) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// A child viewer offscreen on the sample model, with its own runtime folder.
struct ChildViewer {
  TempDir dir;
  std::vector<std::string> env;
  pid_t pid = -1;
  std::string socket_path;
  ChildViewer()
  {
    env = {"XDG_RUNTIME_DIR=" + dir.path(), "TESK_UNATTENDED=no", "TESK_STARTUP_PROBE=stay",
           "QT_QPA_PLATFORM=offscreen", "TESK_LINK_TIMEOUT=20"};
    socket_path = dir.file("teskvora/VORA");
    pid = start({build_dir() + "/models/trial1.mdl"}, env, dir, "viewer");
  }
  // Up when it has drawn its window (links are taken from then on).
  bool up()
  {
    for (int i = 0; i < 3000; i++) {
      if (read_file(dir.file("viewer.err")).find("first draw") != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }
  ~ChildViewer()
  {
    kill(pid, SIGTERM);
    wait_exit(pid);
  }
};

// Connections that send nothing, or only part of a line, hold up no other
// request: the viewer reads each as it comes, and leaves them open.
TEST(Service, SilentConnectionsHoldUpNoOtherRequest)
{
  ChildViewer v;
  ASSERT_TRUE(v.up()) << read_file(v.dir.file("viewer.err"));
  std::vector<int> silent;
  for (int i = 0; i < 8; i++) {
    int fd = connect_to(v.socket_path);
    ASSERT_GE(fd, 0);
    if (i % 2) {
      ASSERT_EQ(write(fd, "hlpmacro:vora(", 14), 14);  // a line begun
    }
    silent.push_back(fd);
  }
  pid_t sender = start({"--hlpmacro", "hlpmacro:vora(action=save,object=main.Supply,file=OUT.dat)"},
                       v.env, v.dir, "save");
  EXPECT_EQ(wait_exit(sender), 0) << read_file(v.dir.file("save.err"));
  EXPECT_EQ(read_file(v.dir.file("save.out")), "N/A\n");
  EXPECT_EQ(read_file(v.dir.file("OUT.dat")).rfind("real main.Supply(t) = [", 0), 0u);
  // The silent ones are still open: nothing was waited for on them.
  for (int fd : silent) {
    struct pollfd p = {fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "closed by the viewer";
    close(fd);
  }
}

// Two hundred requests at once all find room in the queue and are all
// answered.
TEST(Service, TwoHundredRequestsAtOnceAreAllAnswered)
{
  ChildViewer v;
  ASSERT_TRUE(v.up()) << read_file(v.dir.file("viewer.err"));
  const int n = 200;
  std::vector<int> fds;
  for (int i = 0; i < n; i++) fds.push_back(connect_to(v.socket_path));
  int connected = 0;
  for (int fd : fds) connected += fd >= 0;
  ASSERT_EQ(connected, n) << "the queue refused some";
  const std::string line = "hlpmacro:vora(action=redraw)\n";
  for (int fd : fds) ASSERT_EQ(write(fd, line.data(), line.size()), (ssize_t)line.size());
  std::vector<std::string> answers(n);
  int done = 0;
  for (int round = 0; round < 3000 && done < n; round++) {
    for (int i = 0; i < n; i++) {
      if (fds[i] < 0) continue;
      char buf[16];
      ssize_t got = read(fds[i], buf, sizeof buf);
      if (got > 0) answers[i].append(buf, (size_t)got);
      if (got == 0 || (got < 0 && errno != EAGAIN)) {
        close(fds[i]);
        fds[i] = -1;
        done++;
      }
    }
    if (done < n) usleep(10000);
  }
  EXPECT_EQ(done, n);
  for (int i = 0; i < n; i++) EXPECT_EQ(answers[i], "N/A\n") << i;
}

// The sender of a link waits for the viewer only so long, then says why.
TEST(Service, TheSenderGivesUpOnAViewerThatDoesNotAnswer)
{
  TempDir dir;
  std::string folder = dir.file("teskvora");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  int srv = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_un sa;
  memset(&sa, 0, sizeof sa);
  sa.sun_family = AF_UNIX;
  snprintf(sa.sun_path, sizeof sa.sun_path, "%s/VORA", folder.c_str());
  ASSERT_EQ(bind(srv, (struct sockaddr *)&sa, sizeof sa), 0);
  ASSERT_EQ(listen(srv, 0), 0);
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir.path(), "TESK_LINK_TIMEOUT=0.5"};

  // taken into the queue, never answered
  pid_t sender = start({"--hlpmacro", "hlpmacro:vora(action=redraw)"}, env, dir, "late");
  EXPECT_EQ(wait_exit(sender), 1);
  EXPECT_NE(read_file(dir.file("late.err"))
                .find("teskvora: the viewer did not answer hlpmacro:vora(action=redraw) within 0.5 seconds"),
            std::string::npos)
      << read_file(dir.file("late.err"));

  // the queue full: not even taken
  std::vector<int> queued;
  for (int fd; (fd = connect_to(sa.sun_path)) >= 0;) queued.push_back(fd);
  sender = start({"--hlpmacro", "hlpmacro:vora(action=redraw)"}, env, dir, "full");
  EXPECT_EQ(wait_exit(sender), 1);
  EXPECT_NE(read_file(dir.file("full.err"))
                .find("teskvora: the running viewer did not take hlpmacro:vora(action=redraw) within 0.5 "
                      "seconds (it takes no links at the moment)"),
            std::string::npos)
      << read_file(dir.file("full.err"));

  // a viewer that starts beside the stuck one is not held up by it: it
  // leaves the links to it and comes up
  std::vector<std::string> viewer_env = {"XDG_RUNTIME_DIR=" + dir.path(), "TESK_UNATTENDED=1",
                                         "TESK_STARTUP_PROBE=1", "QT_QPA_PLATFORM=offscreen"};
  pid_t viewer = start({build_dir() + "/models/trial1.mdl"}, viewer_env, dir, "beside");
  EXPECT_EQ(wait_exit(viewer), 0) << read_file(dir.file("beside.err"));
  EXPECT_NE(read_file(dir.file("beside.out")).find("Another viewer receives the hlpmacro links of this user"),
            std::string::npos);
  for (int fd : queued) close(fd);
  close(srv);
}

TEST(Installed, TheDesktopStartShowsTheInstalledPagesAtStartUp)
{
  TempDir dir;
  std::string root = dir.file("root");
  std::string cmd = "cmake --install '" + build_dir() + "' --prefix '" + root + "' > '" +
                    dir.file("install.txt") + "' 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0) << read_file(dir.file("install.txt"));
  EXPECT_TRUE(exists(root + "/share/doc/tesk/vora/vorafront.htm"));
  EXPECT_TRUE(exists(root + "/share/doc/tesk/vora/VORA_46.htm"));
  EXPECT_NE(read_file(root + "/share/applications/teskvora.desktop")
                .find("Exec=\"" + root + "/lib/tesk/teskvora-start\" %f\n"),
            std::string::npos);

  std::string browser = recorder(dir, "browser");
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir.path(), "TESK_UNATTENDED=1",
                                  "TESK_STARTUP_PROBE=1", "QT_QPA_PLATFORM=offscreen",
                                  "TESK_BROWSER=" + browser, "KOBU_HOME=trial1.htm"};
  pid_t viewer = start({root + "/lib/tesk/models/trial1.mdl"}, env, dir, "viewer",
                       root + "/lib/tesk/teskvora-start");
  EXPECT_EQ(wait_exit(viewer), 0) << read_file(dir.file("viewer.err"));
  ASSERT_TRUE(wait_for_file(browser + ".args"));
  EXPECT_EQ(read_file(browser + ".args"), "file://localhost/" + root + "/lib/tesk/models/trial1.htm\n");
}

}  // namespace
