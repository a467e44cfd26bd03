// Input data from a CSV file, as spreadsheets and teskrun write them: a
// header row of column names, the time in the first column, and an input's
// values in the column of its name (an array's elements in columns such as
// "Price[2]" or "Price[2][3]").
#pragma once

#include <string>
#include <vector>

namespace teskc {

struct CsvSeries {
  std::vector<double> times;
  std::vector<double> values;      // times.size() x the variable's size, time by time
  std::vector<std::string> texts;  // per value: the number as written
};

// Reads the series of the column `column` (an array's columns `column[i]`,
// one per element of `dims`, row-major) from the CSV text `text` (named
// `file` in messages). Column names match ignoring a leading "INSTANCE."
// and comparing names as quoted names do ("Oil price" is Oil_price). The
// separator is the commonest of ',', ';' and tab in the header; with ';'
// or tab a decimal comma is read as a point. Rows whose cells of the
// column are all empty are left out. On failure `error` says why.
bool read_csv_series(const std::string &text, const std::string &file, const std::string &column,
                     const std::string &instance, const std::vector<int> &dims, CsvSeries &out, std::string &error);

} // namespace teskc
