// An interface save killed at random moments leaves every file either the
// old version or the new one, never a mixture or a part.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "vf_test_support.h"

namespace {

std::vector<std::string> files_in(const std::string &dir)
{
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
  }
  return out;
}

pid_t start_probe(const std::string &dir, const char *mode)
{
  std::string probe = std::string(getenv("TESK_BUILD_DIR")) + "/bin/viewfiles_save_probe";
  pid_t pid = fork();
  if (pid == 0) {
    // The probe's messages are not the test's.
    if (!freopen("/dev/null", "w", stdout)) _exit(9);
    execl(probe.c_str(), probe.c_str(), dir.c_str(), mode, (char *)nullptr);
    _exit(9);
  }
  return pid;
}

TEST(KillDuringSave, EveryFileIsTheOldOrTheNewVersion)
{
  vftest::TempDir dir;
  for (const char *sub : {"a", "b", "live"}) mkdir(dir.file(sub).c_str(), 0700);
  int status = 0;
  pid_t ref = start_probe(dir.path(), "ref");
  ASSERT_GT(ref, 0);
  waitpid(ref, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<std::string> names = files_in(dir.file("a"));
  ASSERT_EQ(names.size(), 6u);  // the interface, the first view and the four made here
  std::mt19937 random(20261218);
  int killed_while_saving = 0;
  for (int round = 0; round < 40; round++) {
    std::string started = dir.file("started");
    unlink(started.c_str());
    pid_t pid = start_probe(dir.path(), "loop");
    ASSERT_GT(pid, 0);
    // Wait for the first whole save, then kill at a random moment.
    for (int i = 0; i < 2000 && access(started.c_str(), F_OK) != 0; i++) usleep(1000);
    usleep(std::uniform_int_distribution<int>(0, 30000)(random));
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) killed_while_saving++;
    for (const std::string &name : names) {
      std::string live = vftest::read_file(dir.file("live/" + name));
      std::string a = vftest::read_file(dir.file("a/" + name));
      std::string b = vftest::read_file(dir.file("b/" + name));
      EXPECT_TRUE(live == a || live == b) << name << " in round " << round << " is neither version ("
                                          << live.size() << " bytes)";
    }
  }
  EXPECT_GT(killed_while_saving, 30);
}

}  // namespace
