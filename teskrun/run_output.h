// What teskrun prints and writes: the variable list, data files and CSV.
#ifndef TESKRUN_RUN_OUTPUT_H
#define TESKRUN_RUN_OUTPUT_H

#include <cstdio>
#include <string>
#include <vector>

namespace teskrun {

// Prints every variable of the loaded model: name, type, dimensions,
// domain and level, one line each under a heading.
void list_variables(FILE *out);

// Writes the variables as a data file (an empty list: every variable); the
// model writes it through a temporary file renamed into place. Returns false with the
// reason in `error`.
bool write_data_file(const std::string &path, const std::vector<int> &vars, std::string *error);

// Writes the variables as CSV: a "time" column, then one column per
// element (main.A[1][2] for arrays), one row per sample time of the run
// (of the time domains of the variables), through a temporary file
// renamed into place. A constant is on every row, an input is given as the
// model reads it at the row's time, and a cell is empty where a computed
// variable has no sample at that time. Returns false with the reason in
// `error`.
bool write_csv(const std::string &path, const std::vector<int> &vars, std::string *error);

}  // namespace teskrun

#endif
