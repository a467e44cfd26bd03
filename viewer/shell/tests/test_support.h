// Small helpers shared by the shell's tests.
#ifndef TESK_SHELL_TEST_SUPPORT_H
#define TESK_SHELL_TEST_SUPPORT_H

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "test_files.h"

// A temporary folder, removed with everything in it at the end of the test.
class TempDir : public tesk_test::TempDir {
 public:
  TempDir() : tesk_test::TempDir("shell") {}
};

using tesk_test::read_file;
using tesk_test::write_file;

// Runs the body with the current folder switched to dir.
template <class F>
void in_dir(const std::string &dir, F body)
{
  char old[4096];
  if (!getcwd(old, sizeof old)) old[0] = '\0';
  if (chdir(dir.c_str()) != 0) return;
  body();
  if (chdir(old) != 0) {
  }
}

// The build folder: TESK_BUILD_DIR under CTest, else the folder above the
// test program's own bin/.
inline std::string build_dir()
{
  if (const char *d = getenv("TESK_BUILD_DIR")) return d;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self = n > 0 ? std::string(exe, (size_t)n) : "./bin/x";
  std::string bin = self.substr(0, self.rfind('/'));
  return bin.substr(0, bin.rfind('/'));
}

#endif
