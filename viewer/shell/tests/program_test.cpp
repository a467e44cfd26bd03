// The real program, started as a process: command-line exits, start-up on
// the sample model to the first drawn window, options files read at
// start-up, and a fatal signal sent to the running viewer.
#include <gtest/gtest.h>

#include <ctype.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

pid_t start(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
            const TempDir &dir, bool headless_env = false)
{
  std::string prog = build_dir() + "/bin/teskvora";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    if (!freopen((dir.path() + "/out.txt").c_str(), "w", stdout)) _exit(126);
    if (!freopen((dir.path() + "/err.txt").c_str(), "w", stderr)) _exit(126);
    if (headless_env) {
      unsetenv("QT_QPA_PLATFORM");
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
    }
    // The viewer's link service lives in the test's own folder, never in the
    // one that other viewers of this user (and other tests) share.
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    for (const auto &kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    std::vector<char *> argv = {const_cast<char *>(prog.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits up to seconds for pid; kills it when it is still running then.
int finish(pid_t pid, double seconds)
{
  int status = 0;
  for (int i = 0; i < seconds * 100; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

ProgramRun run(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
        const TempDir &dir, bool headless_env = false, double seconds = 30)
{
  ProgramRun r;
  r.status = finish(start(args, env, dir, headless_env), seconds);
  r.out = read_file(dir.file("out.txt"));
  r.err = read_file(dir.file("err.txt"));
  return r;
}

// A copy of the sample model in dir, so that its options file may be
// written beside it.
std::string copy_model(const TempDir &dir)
{
  std::string models = build_dir() + "/models/";
  std::string cmd = "cp '" + models + "trial1.mdl' '" + models + "trial1_land.sdf' '" +
                    dir.path() + "/' 2>/dev/null";
  if (system(cmd.c_str()) != 0) {
  }
  return dir.file("trial1.mdl");
}

bool exited_with(int status, int code)
{
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

TEST(Program, EndingOptionsNeedNoDisplay)
{
  TempDir dir;
  ProgramRun help = run({"-help"}, {}, dir, true);
  EXPECT_TRUE(exited_with(help.status, 0)) << help.status;
  EXPECT_EQ(help.out.rfind("Usage: vora [model.mdl] options\n", 0), 0u) << help.out;

  ProgramRun version = run({"-version"}, {}, dir, true);
  EXPECT_TRUE(exited_with(version.status, 0));
  EXPECT_EQ(version.out.rfind("version: ", 0), 0u);

  ProgramRun remote = run({"-remote", "open"}, {}, dir, true);
  EXPECT_TRUE(exited_with(remote.status, 1));
  EXPECT_EQ(remote.out, "");

  // an unknown option: the usage, status 2, no window (with no display the
  // program would otherwise say there is none and end with 1)
  ProgramRun unknown = run({"--version"}, {}, dir, true);
  EXPECT_TRUE(exited_with(unknown.status, 2)) << unknown.status << unknown.err;
  EXPECT_EQ(unknown.err.rfind("Unknown option: --version\nUsage: vora [model.mdl] options\n", 0), 0u)
      << unknown.err;
  EXPECT_EQ(unknown.out, "");
}

TEST(Program, StartsOnTheSampleModelToTheFirstDrawnWindow)
{
  TempDir dir;
  std::string model = copy_model(dir);
  ProgramRun r = run({model, "-size", "640x480"},
              {{"TESK_STARTUP_PROBE", "1"}, {"TESK_UNATTENDED", "1"}}, dir);
  EXPECT_TRUE(exited_with(r.status, 0)) << r.status << "\n" << r.out << r.err;
  EXPECT_NE(r.err.find("teskvora: first draw"), std::string::npos) << r.err;
}

TEST(Program, ReadsTheOptionsFilesAtStartUp)
{
  TempDir dir;
  std::string model = copy_model(dir);
  // the global file: a malformed line is reported, the rest applies
  write_file(dir.file("teskvora.mop"), "zoom\nupdate=2\n");
  // the model's file: a start above the end is refused with its message
  write_file(dir.file("trial1.mop"), "t.min=1e9\n");
  ProgramRun r = run({model, "-noaut"}, {{"TESK_STARTUP_PROBE", "1"}, {"TESK_UNATTENDED", "1"}}, dir);
  EXPECT_TRUE(exited_with(r.status, 0)) << r.out << r.err;
  EXPECT_NE(r.out.find("argument expected\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error: minimum value exceeded current\nmaximum value for simulated domain"),
            std::string::npos)
      << r.out;
}

// A printed page rendered by pdftoppm at 100 dpi: grey values, or RGB
// triples with colour set.
struct Page {
  int width = 0, height = 0;
  std::string pixels;
};

Page raster_page(const TempDir &dir, const char *pdf, bool colour)
{
  Page page;
  std::string cmd = std::string("pdftoppm ") + (colour ? "" : "-gray ") + "-r 100 '" +
                    dir.file(pdf) + "' '" + dir.file("page") + "'";
  if (system(cmd.c_str()) != 0) return page;
  std::string data = read_file(dir.file(colour ? "page-1.ppm" : "page-1.pgm"));
  if (data.rfind(colour ? "P6" : "P5", 0) != 0) return page;
  // the header: the magic, width, height and the largest value, then one blank
  size_t at = 2;
  int fields[3] = {0, 0, 0};
  for (int &field : fields) {
    while (at < data.size() && isspace((unsigned char)data[at])) at++;
    while (at < data.size() && isdigit((unsigned char)data[at])) field = field * 10 + (data[at++] - '0');
  }
  at++;
  const size_t size = (size_t)fields[0] * fields[1] * (colour ? 3 : 1);
  if (data.size() < at + size) return page;
  page.width = fields[0], page.height = fields[1];
  page.pixels = data.substr(at, size);
  return page;
}

TEST(Program, PrintModePrintsTheViewIntoAFileAndEnds)
{
  TempDir dir;
  std::string model = copy_model(dir);
  write_file(dir.file("view.pdf"), "an older printout");
  ProgramRun r = run({model, "-print", dir.file("view.pdf")}, {{"TESK_UNATTENDED", "1"}}, dir);
  EXPECT_TRUE(exited_with(r.status, 0)) << r.out << r.err;
  EXPECT_EQ(read_file(dir.file("view.pdf")).rfind("%PDF-", 0), 0u);
  std::string info;
  FILE *p = popen(("pdfinfo '" + dir.file("view.pdf") + "' 2>&1").c_str(), "r");
  char buf[256];
  while (p && fgets(buf, sizeof buf, p)) info += buf;
  if (p) pclose(p);
  // one page of A4, portrait
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;

  // the page carries the drawing: not every pixel is white
  Page page = raster_page(dir, "view.pdf", false);
  ASSERT_GT(page.width, 0);
  size_t dark = 0;
  for (unsigned char v : page.pixels)
    if (v < 230) dark++;
  EXPECT_GT(dark, 0u);
}

// Without a view file the model is printed in its default view: the
// module's box in its green header and, inside it, the red curves of the
// graphs.
TEST(Program, PrintModePrintsTheDefaultViewWithItsGraphs)
{
  TempDir dir;
  std::string model = copy_model(dir);
  ProgramRun r = run({model, "-print", dir.file("out.pdf")}, {{"TESK_UNATTENDED", "1"}}, dir);
  ASSERT_TRUE(exited_with(r.status, 0)) << r.out << r.err;
  Page page = raster_page(dir, "out.pdf", true);
  ASSERT_GT(page.width, 0);
  auto rgb = [&](int x, int y, int c) {
    return (int)(unsigned char)page.pixels[((size_t)y * page.width + x) * 3 + c];
  };
  auto is = [&](int x, int y, int r, int g, int b) {
    return abs(rgb(x, y, 0) - r) < 40 && abs(rgb(x, y, 1) - g) < 40 && abs(rgb(x, y, 2) - b) < 40;
  };
  // The green band of the module's container bounds the box the graphs
  // lie in (the root's own red face lies outside it).
  int x0 = page.width, x1 = -1, y_band = page.height;
  for (int y = 0; y < page.height; y++)
    for (int x = 0; x < page.width; x++)
      if (is(x, y, 0, 255, 0)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y_band = std::min(y_band, y);
      }
  ASSERT_GT(x1 - x0, page.width / 3) << "no green header band";
  int yellow = 0, red_inside = 0;
  for (int y = 0; y < page.height; y++)
    for (int x = 0; x < page.width; x++) {
      yellow += is(x, y, 255, 255, 0);
      if (y > y_band + 20 && x > x0 + 5 && x < x1 - 5) red_inside += is(x, y, 255, 0, 0);
    }
  EXPECT_GT(yellow, 1000);     // the root's header, named after the model
  EXPECT_GT(red_inside, 500);  // the curves
}

TEST(Program, AMissingModelLeavesTheViewerRunning)
{
  TempDir dir;
  ProgramRun r = run({dir.file("none.mdl"), "-view", build_dir() + "/models/trial1.idf"},
                     {{"TESK_STARTUP_PROBE", "1"}, {"TESK_UNATTENDED", "1"}}, dir);
  EXPECT_TRUE(exited_with(r.status, 0)) << r.out << r.err;
  // The box names the file and why it could not be loaded.
  EXPECT_NE(r.out.find("Failed to load model.\n" + dir.file("none.mdl") + ": no such file\nPlease try again.\n"),
            std::string::npos)
      << r.out;
  // The views of the model are not read, and no box about them follows.
  EXPECT_EQ(r.out.find("reading a view"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not loaded: the model"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("teskvora: first draw"), std::string::npos);
}

// Printing without a person to answer: a model that cannot be loaded is
// one line on standard error, exit status 1 and no file; a library that
// crashes while it loads is refused the same way, the viewer still alive.
TEST(Program, PrintModeWithAModelThatCannotBeLoadedPrintsNothing)
{
  TempDir dir;
  std::string crashing = build_dir() + "/testmodels/binding/stub_crash.mdl";
  struct Case {
    std::string model, reason;
  } cases[] = {
      {dir.file("missing.mdl"), dir.file("missing.mdl") + ": no such file"},
      {crashing, crashing + ": not a usable model library: "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    ProgramRun r = run({c.model, "-print", dir.file("out.pdf")}, {}, dir);
    EXPECT_TRUE(exited_with(r.status, 1)) << r.status << r.out << r.err;
    EXPECT_NE(r.err.find("teskvora: cannot load model " + c.reason), std::string::npos) << r.err;
    struct stat st;
    EXPECT_NE(stat(dir.file("out.pdf").c_str(), &st), 0);
  }
}

// A view or scenario named on the command line that cannot be loaded ends
// print mode at once, with nothing printed: nobody is there to answer a
// box, and a printout without what was asked for is no printout.
TEST(Program, PrintModeWithAViewOrScenarioThatCannotBeLoadedPrintsNothing)
{
  TempDir dir;
  std::string model = copy_model(dir);
  std::string cmd = "cp '" + build_dir() + "/models/trial1'*.s* '" + dir.path() + "/'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::string out = dir.file("out.pdf");
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{model, "-view", "/nonexistent.vdf", "-print", out}, "cannot load view file /nonexistent.vdf"},
      {{model, "-noaut", "-scen", "nosuch", "-print", out}, "cannot load scenario nosuch"},
      {{model, "-noaut", "-scen", "trial1_low_learning", "-scen", "nosuch", "-print", out},
       "cannot load scenario nosuch"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    ProgramRun r = run(c.args, {}, dir);
    EXPECT_TRUE(exited_with(r.status, 1)) << r.status << r.out << r.err;
    EXPECT_NE(r.err.find("teskvora: " + c.reason + "; nothing printed\n"), std::string::npos) << r.err;
    struct stat st;
    EXPECT_NE(stat(out.c_str(), &st), 0);
  }
  // scenarios that load are printed, each of them
  ProgramRun r = run({model, "-noaut", "-scen", "trial1_low_learning", "-scen", "trial1_high_learning",
                      "-scen", "trial1_no_subsidy", "-print", out},
                     {}, dir);
  EXPECT_TRUE(exited_with(r.status, 0)) << r.status << r.out << r.err;
  EXPECT_EQ(read_file(out).rfind("%PDF-", 0), 0u);
}

TEST(Program, ScenariosOnTheCommandLineRunTheModelsTemplate)
{
  TempDir dir;
  std::string model = copy_model(dir);
  std::string cmd = "cp '" + build_dir() + "/models/trial1.sce' '" + dir.path() + "/'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  ProgramRun r = run({model, "-noaut", "-scen", "nosuch"},
                     {{"TESK_STARTUP_PROBE", "1"}, {"TESK_UNATTENDED", "1"}}, dir);
  EXPECT_TRUE(exited_with(r.status, 0)) << r.out << r.err;
  EXPECT_NE(r.out.find("Failed to load scenario:\nnosuch\nPlease check the name or template\n"),
            std::string::npos)
      << r.out;
}

TEST(Program, InstallsWithItsLibrariesModelAndDesktopEntries)
{
  TempDir dir;
  std::string cmd = "cmake --install '" + build_dir() + "' --prefix '" + dir.file("root") +
                    "' > '" + dir.file("install.txt") + "' 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0) << read_file(dir.file("install.txt"));
  for (const char *f : {"bin/teskvora", "lib/tesk/libpanelkit.so", "lib/tesk/models/trial1.mdl",
                        "share/applications/teskvora.desktop",
                        "share/applications/teskvora-hlpmacro.desktop",
                        "share/icons/hicolor/scalable/apps/teskvora.svg"})
    EXPECT_EQ(access(dir.file(std::string("root/") + f).c_str(), F_OK), 0) << f;
  std::string entry = read_file(dir.file("root/share/applications/teskvora-hlpmacro.desktop"));
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/hlpmacro;\n"), std::string::npos);
  // the desktop runs the installed viewer, whatever the PATH holds
  EXPECT_NE(entry.find("Exec=\"" + dir.file("root/bin/teskvora") + "\" --hlpmacro %u\n"),
            std::string::npos)
      << entry;

  // the installed program finds its libraries and loads the installed model
  std::string run = "cd '" + dir.path() + "' && TESK_STARTUP_PROBE=1 TESK_UNATTENDED=1 '" +
                    dir.file("root/bin/teskvora") + "' '" +
                    dir.file("root/lib/tesk/models/trial1.mdl") + "' > run.txt 2>&1";
  EXPECT_EQ(system(run.c_str()), 0) << read_file(dir.file("run.txt"));
  EXPECT_NE(read_file(dir.file("run.txt")).find("first draw"), std::string::npos);
  EXPECT_EQ(read_file(dir.file("run.txt")).find("Failed to load model"), std::string::npos);
}

TEST(Program, HlpmacroAddressesGoToTheRunningViewersService)
{
  TempDir dir;
  std::string folder = dir.file("teskvora");
  std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", dir.path()}};

  // no service folder: no running viewer
  ProgramRun none = run({"--hlpmacro", "hlpmacro:open(a.vdf)"}, env, dir, true);
  EXPECT_TRUE(exited_with(none.status, 1));
  EXPECT_NE(none.err.find("no running viewer"), std::string::npos) << none.err;

  // a folder others may enter is refused
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  chmod(folder.c_str(), 0755);
  ProgramRun wide = run({"--hlpmacro", "hlpmacro:open(a.vdf)"}, env, dir, true);
  EXPECT_TRUE(exited_with(wide.status, 1));
  EXPECT_NE(wide.err.find("not a private folder"), std::string::npos) << wide.err;
  chmod(folder.c_str(), 0700);

  // an address with a line break is never sent
  ProgramRun two = run({"--hlpmacro", "hlpmacro:a\nhlpmacro:b"}, env, dir, true);
  EXPECT_TRUE(exited_with(two.status, 2));

  // the service gets the address as one line and its answer is printed
  int srv = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un sa;
  memset(&sa, 0, sizeof sa);
  sa.sun_family = AF_UNIX;
  snprintf(sa.sun_path, sizeof sa.sun_path, "%s/VORA", folder.c_str());
  ASSERT_EQ(bind(srv, (struct sockaddr *)&sa, sizeof sa), 0);
  ASSERT_EQ(listen(srv, 1), 0);
  pid_t pid = start({"--hlpmacro", "hlpmacro:open(a.vdf)"}, env, dir, true);
  int peer = accept(srv, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  std::string line;
  char c;
  while (read(peer, &c, 1) == 1 && c != '\n') line += c;
  EXPECT_EQ(line, "hlpmacro:open(a.vdf)");
  ASSERT_EQ(write(peer, "N/A\n", 4), 4);
  close(peer);
  close(srv);
  EXPECT_TRUE(exited_with(finish(pid, 30), 0));
  EXPECT_EQ(read_file(dir.file("out.txt")), "N/A\n");
}

TEST(Program, FatalSignalWritesTheCrashReport)
{
  TempDir dir;
  std::string model = copy_model(dir);
  pid_t pid = start({model},
                    {{"TESK_STARTUP_PROBE", "stay"},
                     {"TESK_CRASH_ANSWER", "ok"},
                     {"TESK_Path", dir.path()}},
                    dir);
  // wait until the window is up
  bool up = false;
  for (int i = 0; i < 3000 && !up; i++) {
    up = read_file(dir.file("err.txt")).find("first draw") != std::string::npos;
    if (!up) usleep(10000);
  }
  if (!up) finish(pid, 0);  // a viewer that never came up is not left behind
  ASSERT_TRUE(up) << read_file(dir.file("err.txt"));
  kill(pid, SIGSEGV);
  int status = finish(pid, 30);
  EXPECT_TRUE(status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  std::string log = read_file(dir.file("TESK_EXCEPT.LOG"));
  EXPECT_EQ(log.rfind("------------------------------------------------------------------------\n"
                      "TESK EXCEPTION REPORT ",
                      0),
            0u)
      << log;
  EXPECT_NE(log.find("code C0000005 (ACCESS VIOLATION)"), std::string::npos) << log;
  EXPECT_NE(read_file(dir.file("err.txt")).find("Exception information has been logged to file"),
            std::string::npos);
}

}  // namespace
