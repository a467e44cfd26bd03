// What teskrun prints and writes: the variable list, data files and CSV.
#ifndef TESKRUN_RUN_OUTPUT_H
#define TESKRUN_RUN_OUTPUT_H

#include <cstdio>
#include <string>
#include <vector>

namespace teskrun {

// The results of the last run as rows and columns: a row per sample time
// of the run (of the time domains of the variables), a column per element
// (main.A[1][2] for arrays). A constant is on every row, an input is given
// as the model reads it at the row's time, and a cell is absent (present
// 0) where a computed variable has no sample at that time.
struct ResultTable {
  std::vector<std::string> columns;
  std::vector<int> vars, types;  // per column: its variable and storage type
  std::vector<double> times;
  std::vector<double> values;  // times.size() x columns.size(), row by row
  std::vector<char> present;
};

// The table of the variables (an empty list: every variable).
void result_table(const std::vector<int> &vars, ResultTable *table);

// The column names of a variable's elements in the table, row-major.
std::vector<std::string> element_columns(int var);

// The type (declared, and stored where they differ), dimensions ("[3,2]",
// "-" for none) and time domain ("-" for none) of a variable, as --list
// prints them.
std::string variable_type_text(int var);
std::string variable_dims_text(int var);
std::string variable_domain_text(int var);

// Prints every variable of the loaded model: name, type, dimensions,
// domain and level, one line each under a heading.
void list_variables(FILE *out);

// Writes the variables as a data file (an empty list: every variable); the
// model writes it through a temporary file renamed into place. Returns false with the
// reason in `error`.
bool write_data_file(const std::string &path, const std::vector<int> &vars, std::string *error);

// Writes the table of the variables (result_table) as CSV: a "time"
// column, then its columns, an absent cell empty, through a temporary
// file renamed into place. Returns false with the reason in `error`.
bool write_csv(const std::string &path, const std::vector<int> &vars, std::string *error);

}  // namespace teskrun

#endif
