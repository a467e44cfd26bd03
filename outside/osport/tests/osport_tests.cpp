#include "osport.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string temp_dir() {
  char tmpl[] = "/tmp/osport_test_XXXXXX";
  const char *d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

TEST(Osport, TextComparisonAndNumbers) {
  EXPECT_EQ(osport_strcasecmp("Main.X", "main.x"), 0);
  EXPECT_NE(osport_strcasecmp("main.x", "main.y"), 0);
  EXPECT_NE(osport_strcasecmp(nullptr, "a"), 0);
  EXPECT_EQ(osport_strcasecmp(nullptr, nullptr), 0);
  EXPECT_TRUE(osport_finite(1.5));
  EXPECT_FALSE(osport_finite(INFINITY));
  EXPECT_FALSE(osport_finite(-INFINITY));
  EXPECT_FALSE(osport_finite(NAN));
  for (int i = 0; i < 1000; i++) {
    double u = osport_drand48();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(Osport, TheSameSeedGivesTheSameNumbersAnotherSeedOthers) {
  auto draws = [](unsigned long long seed) {
    osport_seed_random(seed);
    std::vector<double> out;
    for (int i = 0; i < 4; i++)
      out.push_back(osport_drand48());
    return out;
  };
  std::vector<double> a = draws(7), b = draws(7), c = draws(8), zero = draws(0);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // No seed gives the C library's unseeded start (a first number of 4e-14).
  EXPECT_GT(zero[0], 1e-6);
  EXPECT_GT(a[0], 1e-6);
}

TEST(Osport, FilesAndDirectories) {
  std::string dir = temp_dir();
  std::string path = dir + "/a.txt";
  FILE *f = osport_fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("hello\n", f);
  fclose(f);
  f = osport_fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {0};
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "hello\n");
  fclose(f);
  EXPECT_EQ(osport_fopen((dir + "/missing/x").c_str(), "r"), nullptr);

  char before[OSPORT_PATH_MAX];
  ASSERT_EQ(osport_getcurdir(before), 1);
  ASSERT_EQ(osport_chdir(dir.c_str()), 1);
  char now[OSPORT_PATH_MAX];
  ASSERT_EQ(osport_getcurdir(now), 1);
  EXPECT_EQ(std::string(now), dir);
  EXPECT_EQ(osport_chdir((dir + "/missing").c_str()), 0);
  EXPECT_EQ(osport_chdir(before), 1);
  unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST(Osport, PipesRunThroughTheShell) {
  FILE *p = osport_popen("printf 'a b\\n' | tr a-z A-Z", "rb");
  ASSERT_NE(p, nullptr);
  char buf[16] = {0};
  ASSERT_NE(fgets(buf, sizeof buf, p), nullptr);
  EXPECT_STREQ(buf, "A B\n");
  int status = osport_pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::string dir = temp_dir();
  std::string out = dir + "/out";
  p = osport_popen(("cat > '" + out + "'").c_str(), "wb");
  ASSERT_NE(p, nullptr);
  fputs("piped\n", p);
  osport_pclose(p); // waits for the command
  FILE *f = osport_fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "piped\n");
  fclose(f);

  p = osport_popen("exit 3", "r");
  ASSERT_NE(p, nullptr);
  status = osport_pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  EXPECT_EQ(osport_popen("true", "x"), nullptr);
  unlink(out.c_str());
  rmdir(dir.c_str());
}

std::string slurp(const std::string &path) {
  std::string text;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
      text.append(buf, n);
    fclose(f);
  }
  return text;
}

void put(const std::string &path, const char *text) {
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(text, f);
  fclose(f);
}

// Writes `text` to `path` through a save and ends it with `keep`.
int save_text(const std::string &path, const char *text, int keep = 1) {
  osport_save *save = osport_save_open(path.c_str(), "w");
  if (!save)
    return -1;
  fputs(text, osport_save_stream(save));
  return osport_save_close(save, keep);
}

int entries(const std::string &dir) {
  int n = 0;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
  }
  return n;
}

// A reader of a file a user names never waits on a FIFO and takes no
// folder or device for a file.
TEST(Osport, ReadersOpenRegularFilesOnly) {
  std::string dir = temp_dir();
  std::string file = dir + "/view.vdf", fifo = dir + "/fifo.vdf";
  put(file, "begin view\n");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FILE *f = osport_fopen_regular(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[32] = {0};
  EXPECT_NE(fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "begin view\n");
  fclose(f);
  struct {
    std::string path;
    int error;
  } refused[] = {{fifo, EINVAL}, {dir, EISDIR}, {"/dev/null", EINVAL}, {dir + "/missing", ENOENT}};
  for (const auto &r : refused) {
    errno = 0;
    EXPECT_EQ(osport_fopen_regular(r.path.c_str(), "r"), nullptr) << r.path;
    EXPECT_EQ(errno, r.error) << r.path;
    errno = 0;
    EXPECT_EQ(osport_open_regular(r.path.c_str()), -1) << r.path;
    EXPECT_EQ(errno, r.error) << r.path;
  }
  EXPECT_EQ(osport_fopen_regular(file.c_str(), "w"), nullptr);
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(OsportSave, PlainFilesAreReplacedWholeAndLinksKept) {
  std::string dir = temp_dir();
  std::string file = dir + "/data.txt", link = dir + "/link.txt", dangling = dir + "/dangling.txt";
  put(file, "old\n");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(symlink("data.txt", link.c_str()), 0); // relative, as users make them
  ASSERT_EQ(symlink("made.txt", dangling.c_str()), 0);

  // An abandoned save leaves the old file and no temporary file.
  EXPECT_EQ(save_text(file, "half", 0), 0);
  EXPECT_EQ(slurp(file), "old\n");
  EXPECT_EQ(entries(dir), 3);

  // Through a link the file it points at is replaced, with its rights.
  EXPECT_EQ(save_text(link, "new\n"), 1);
  EXPECT_EQ(slurp(file), "new\n");
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A dangling link names the file to make, and stays a link.
  EXPECT_EQ(save_text(dangling, "made\n"), 1);
  ASSERT_EQ(lstat(dangling.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(slurp(dir + "/made.txt"), "made\n");
  EXPECT_EQ(entries(dir), 4);

  EXPECT_EQ(osport_save_open((dir + "/missing/x.txt").c_str(), "w"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(osport_save_open(dir.c_str(), "w"), nullptr); // a folder is no file to write
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// A program ended by a signal while a save is under way removes the
// temporary file from its handler; tracked files of its own go too.
TEST(OsportSave, ASignalHandlerRemovesTheTemporaries) {
  std::string dir = temp_dir();
  put(dir + "/data.txt", "old\n");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGTERM, [](int) {
      osport_remove_temporaries();
      _exit(143);
    });
    std::string scratch = dir + "/.scratch";
    put(scratch, "part");
    osport_track_temporary(scratch.c_str());
    osport_save *save = osport_save_open((dir + "/data.txt").c_str(), "w");
    fputs("half", osport_save_stream(save));
    fflush(osport_save_stream(save));
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143);
  EXPECT_EQ(slurp(dir + "/data.txt"), "old\n");
  EXPECT_EQ(entries(dir), 1);
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(OsportSave, PipesFifosAndStandardOutputAreWrittenInPlace) {
  std::string dir = temp_dir();
  // A FIFO keeps being one, and its reader gets the data.
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  osport_save *save = osport_save_open(fifo.c_str(), "w");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(osport_save_temp_path(save), nullptr);
  fputs("through the fifo\n", osport_save_stream(save));
  EXPECT_EQ(osport_save_close(save, 1), 1);
  char buf[64] = {0};
  EXPECT_EQ(read(reader, buf, sizeof buf - 1), 17);
  EXPECT_STREQ(buf, "through the fifo\n");
  close(reader);
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // "-" and a link to the standard output (as /dev/stdout is) write into
  // the pipe the standard output is, and leave the link alone.
  std::string link = dir + "/stdout";
  ASSERT_EQ(symlink("/proc/self/fd/1", link.c_str()), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  fflush(stdout);
  int kept_stdout = dup(1);
  ASSERT_EQ(dup2(pipe_fds[1], 1), 1);
  int dash = save_text("-", "dash\n");
  int linked = save_text(link, "link\n");
  dup2(kept_stdout, 1);
  close(kept_stdout);
  close(pipe_fds[1]);
  EXPECT_EQ(dash, 1);
  EXPECT_EQ(linked, 1);
  std::string got;
  ssize_t n;
  while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0)
    got.append(buf, static_cast<size_t>(n));
  close(pipe_fds[0]);
  EXPECT_EQ(got, "dash\nlink\n");
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(entries(dir), 2);
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

int write_new(const char *temp, void *) {
  FILE *f = fopen(temp, "w");
  if (!f)
    return 0;
  fputs("new\n", f);
  return fclose(f) == 0;
}

int write_then_fail(const char *temp, void *) {
  write_new(temp, nullptr);
  return 0;
}

// A writer that opens its file by name replaces the target only after a
// complete write, through links and with the old file's rights; a FIFO
// gets the whole data in place and stays one.
TEST(OsportSave, WritersByNameReplaceOnlyAfterACompleteWrite) {
  std::string dir = temp_dir();
  std::string file = dir + "/data.txt", link = dir + "/link.txt", fifo = dir + "/fifo";
  put(file, "old\n");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);

  EXPECT_EQ(osport_replace_file(file.c_str(), write_then_fail, nullptr), 0);
  EXPECT_EQ(slurp(file), "old\n");
  EXPECT_EQ(entries(dir), 2); // no temporary file left

  EXPECT_EQ(osport_replace_file(link.c_str(), write_new, nullptr), 1);
  EXPECT_EQ(slurp(file), "new\n");
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  EXPECT_EQ(osport_replace_file((dir + "/missing/x.txt").c_str(), write_new, nullptr), 0);
  EXPECT_NE(errno, 0);

  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(osport_replace_file(fifo.c_str(), write_new, nullptr), 1);
  char buf[16] = {0};
  EXPECT_EQ(read(reader, buf, sizeof buf - 1), 4);
  EXPECT_STREQ(buf, "new\n");
  close(reader);
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(entries(dir), 3);
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

} // namespace
