// Helpers of the compiler tests: running teskc and teskrun as a user does,
// and reading teskrun's CSV output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace teskc_test {

std::string build_dir();
std::string source_dir();
// The build's teskc and teskrun.
std::string teskc();
std::string teskrun();

// Runs a program with arguments (no shell); returns its exit status and
// what it wrote on standard error.
int run(const std::vector<std::string> &argv, std::string *err = nullptr);

// Writes `text` into `path`.
void write_file(const std::string &path, const std::string &text);
bool file_exists(const std::string &path);

// teskrun's CSV: a header row of column names, then one row per time point.
struct Csv {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  int column(const std::string &name) const;
  // The row at `time` (within 1e-9), or -1.
  int row_at(double time) const;
  double at(int row, const std::string &name) const;
};
Csv read_csv(const std::string &path);

// A value a run must give: the CSV column at a time.
struct Expect {
  const char *column;
  double time;
  double value;
};
// Checks each expected value in the CSV, within relative * |value| + absolute.
void expect_values(const Csv &csv, const std::vector<Expect> &expect, double relative, double absolute);

// A test case's description as a test name: letters and digits kept, the
// rest '_'.
std::string test_name(const char *description);

} // namespace teskc_test
