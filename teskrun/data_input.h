// The files of --read: data files (read by the model's runtime) and
// step-data files such as the statistics of a merge (read through the
// step-data library), each checked for entries that name no variable.
#ifndef TESKRUN_DATA_INPUT_H
#define TESKRUN_DATA_INPUT_H

#include <string>
#include <vector>

#include "run_options.h"

namespace teskrun {

// Reads every --read file of `options` into the loaded model, in order.
// The first file that cannot be read whole, or that has an entry naming
// no variable (unless --ignore-unknown), fails with one line in `error`:
// the file, the line and what is wrong. A file with an unknown entry
// changes nothing.
bool read_data_files(const RunOptions &options, std::string *error);

// The model variable whose name is nearest to `name`, when one is near
// enough to be a slip of the keyboard; empty otherwise.
std::string nearest_variable(const std::string &name);

// The lines a function writes to standard error while it runs, caught
// instead of shown.
std::vector<std::string> caught_stderr_lines(void (*fn)(void *), void *context);

}  // namespace teskrun

#endif
