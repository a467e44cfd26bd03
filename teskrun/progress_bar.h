// The progress line teskrun draws on a terminal during a long run.
#ifndef TESKRUN_PROGRESS_BAR_H
#define TESKRUN_PROGRESS_BAR_H

#include <string>

namespace teskrun {

// The progress line for a run `fraction` (0 ... 1) done at time `t`, on a
// terminal `columns` wide: "teskrun: [####------]  45%  t = 12.5", the bar
// as wide as fits up to 30 characters, left out on a narrow terminal, and
// the whole line cut to leave the last column free, so that it never wraps.
std::string progress_line(int columns, double fraction, double t);

// The width of the terminal on `fd`, or 80 when it does not tell.
int terminal_columns(int fd);

}  // namespace teskrun

#endif
