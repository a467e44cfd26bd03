// The viewer hooks of teskrun: messages on standard error, a progress bar
// for long runs on a terminal, and Ctrl+C stopping the run.
#ifndef TESKRUN_TERMINAL_HOOKS_H
#define TESKRUN_TERMINAL_HOOKS_H

namespace teskrun {

// Fills the viewer hooks of the binding with the terminal versions; a
// model's options file is read at its load, as in the viewer.
void install_terminal_hooks();

// Catches Ctrl+C from now on: it stops a run through the progress handler;
// a second Ctrl+C ends the program at once.
void catch_interrupt();

// Around one run: begin starts the clock of the progress bar, end removes
// the bar.
void begin_run();
void end_run();

// True once Ctrl+C was pressed.
bool run_interrupted();

// The last time the run reported (the start time before any report).
double last_time_reached();

}  // namespace teskrun

#endif
