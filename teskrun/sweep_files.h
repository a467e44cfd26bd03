// The files one block of a sweep leaves in the output folder, shared by
// the runs (sweep.cpp) and the merge (sweep_merge.cpp).
#ifndef TESKRUN_SWEEP_FILES_H
#define TESKRUN_SWEEP_FILES_H

#include <string>
#include <utility>
#include <vector>

namespace teskrun {

// One kept variable: its element count and stored times, the same in
// every run that did not fail.
struct KeptVariable {
  std::string name;
  long size = 1;
  std::vector<double> times;  // empty until a run completed
  // What a data file of the variable says of it without the model: its
  // storage type, domain ("" for none) and dimension sizes. A layout of
  // an older teskrun has none of these (type -1).
  int type = -1;
  std::string domain;
  std::vector<std::pair<int, int>> ranges;  // per dimension: lowest, highest index
};

// What part-FIRST-END.layout says.
struct PartLayout {
  std::string model;  // absolute path of the model run
  long long total = 0, first = 0, end = 0;
  std::vector<std::string> inputs;
  std::vector<KeptVariable> vars;
  // Doubles in one run's record: the sum of size x time points.
  long long record_values() const;
};

// "DIR/part-FIRST-END" (zero-padded, so that the names sort by run).
std::string part_stem(const std::string &dir, long long first, long long end);

bool write_layout(const std::string &path, const PartLayout &layout, std::string *error);
// Reads a layout, every number checked against what the part can hold;
// a fault is told as "PATH:LINE: what".
bool read_layout(const std::string &path, PartLayout *layout, std::string *error);

// Opens a file of a results folder for reading: a regular file only, and
// without waiting for a writer (a FIFO in its place is refused at once).
// Returns the descriptor, or -1 with the reason in `error`.
int open_part_file(const std::string &path, std::string *error);

// Replaces variable `var`'s series in the current dataset with `ntime`
// time points of `values` (ntime x size doubles, converted to the
// variable's storage type). False when the runtime refused it.
bool set_series(int var, int ntime, const double *times, const double *values);

// `n` doubles as elements of storage type `type` (MS_TYPE_*) into `out`
// (resized): integers rounded, a byte kept to its low 8 bits.
void to_storage(int type, const double *values, long n, std::vector<unsigned char> *out);

// Writes `text` to `path` through a temporary file renamed into place.
bool write_text_file(const std::string &path, const std::string &text, std::string *error);
// Reads the whole of the regular file at path into *text; false for a file
// that cannot be opened or is none (a FIFO or a device is refused at once).
bool read_text_file(const std::string &path, std::string *text);

}  // namespace teskrun

#endif
