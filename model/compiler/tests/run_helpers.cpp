/*
 * Runs programs for the tests and turns their CSV output into values that can be checked.
 * Locations come from the environment, with fallbacks relative to the working directory. A run
 * sends standard error to a temporary file and discards standard output, so results must come back
 * through a file, which is then parsed into string cells. Cells become numbers only on lookup,
 * where a missing row or column gives NaN instead of an error.
 */
#include "run_helpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace teskc_test {

std::string build_dir() {
  const char *d = std::getenv("TESK_BUILD_DIR");
  return d ? d : ".";
}

std::string source_dir() {
  const char *d = std::getenv("TESK_SOURCE_DIR");
  return d ? d : "..";
}

std::string teskc() { return build_dir() + "/bin/teskc"; }
std::string teskrun() { return build_dir() + "/bin/teskrun"; }

// A missing row or column ends the whole check, leaving later entries untested; a value out of
// tolerance lets it go on. With value 100, relative 1e-5 and absolute 0.001, the allowed
// difference is 0.002.
void expect_values(const Csv &csv, const std::vector<Expect> &expect, double relative, double absolute) {
  for (const Expect &e : expect) {
    int row = csv.row_at(e.time);
    ASSERT_GE(row, 0) << "no row at time " << e.time;
    ASSERT_GE(csv.column(e.column), 0) << "no column " << e.column;
    EXPECT_NEAR(csv.at(row, e.column), e.value, relative * std::fabs(e.value) + absolute) << e.column << " at " << e.time;
  }
}

int run(const std::vector<std::string> &argv, std::string *err) {
  char tmpl[] = "/tmp/teskc_err_XXXXXX";
  int fd = mkstemp(tmpl);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd, 2);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char *> args;
  // The pointers borrow the strings of argv, which outlive the spawn.
  for (const std::string &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // Stays -1 if the spawn fails, which does not count as a normal exit, so the result is -1, as
  // for a program ended by a signal.
  int status = -1;
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&fa);
  close(fd);
  if (err) {
    std::ifstream in(tmpl);
    std::stringstream ss;
    ss << in.rdbuf();
    *err = ss.str();
  }
  unlink(tmpl);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool file_exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

int Csv::column(const std::string &name) const {
  for (size_t k = 0; k < columns.size(); ++k)
    if (columns[k] == name)
      return static_cast<int>(k);
  return -1;
}

// Gives the first match; without a "time" column each comparison is with NaN and fails, giving -1.
int Csv::row_at(double time) const {
  for (size_t r = 0; r < rows.size(); ++r)
    if (std::fabs(at(static_cast<int>(r), "time") - time) < 1e-9)
      return static_cast<int>(r);
  return -1;
}

// "rk4, step 0.5" becomes "rk4__step_0_5"; descriptions differing only in punctuation collide.
std::string test_name(const char *description) {
  std::string n;
  for (const char *p = description; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
}

double Csv::at(int row, const std::string &name) const {
  int c = column(name);
  if (c < 0 || row < 0 || row >= static_cast<int>(rows.size()) || c >= static_cast<int>(rows[row].size()))
    return std::nan("");
  return std::strtod(rows[row][c].c_str(), nullptr);
}

Csv read_csv(const std::string &path) {
  Csv csv;
  std::ifstream in(path);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::string cell;
    std::stringstream ss(line);
    // Splits at every comma, quoted or not, and yields no cell after a trailing comma, so a row
    // can be shorter than the header.
    while (std::getline(ss, cell, ','))
      cells.push_back(cell);
    if (header)
      csv.columns = cells;
    else
      csv.rows.push_back(cells);
    header = false;
  }
  return csv;
}

} // namespace teskc_test
