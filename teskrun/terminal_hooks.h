// The viewer hooks of teskrun: messages on standard error, a progress bar
// for long runs on a terminal, and Ctrl+C stopping the run.
#ifndef TESKRUN_TERMINAL_HOOKS_H
#define TESKRUN_TERMINAL_HOOKS_H

#include <string>
#include <vector>

namespace teskrun {

// Fills the viewer hooks of the binding with the terminal versions; a
// model's options file is read at its load, as in the viewer.
void install_terminal_hooks();

// Catches Ctrl+C (SIGINT), SIGTERM and SIGHUP from now on: the first
// stops a run through the progress handler, and the program ends as
// usual with the files it writes complete; a second ends the program at
// once, its temporary files removed.
void catch_interrupt();

// The signal that stopped the program (0: none), and the exit status that
// tells it: 130 for Ctrl+C, 143 for SIGTERM, 129 for SIGHUP.
int stop_signal();
int interrupted_status();

// Whether a model's options file is read at its load (--no-options: not),
// and what its reader refused at the last load, one line each.
void read_model_options(bool read);
const std::vector<std::string> &option_messages();

// Around one run: begin starts the clock of the progress bar, end removes
// the bar.
void begin_run();
void end_run();

// True once Ctrl+C was pressed (or SIGTERM or SIGHUP came).
bool run_interrupted();

// The last time the run reported (the start time before any report).
double last_time_reached();

}  // namespace teskrun

#endif
