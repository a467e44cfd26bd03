// Setting up a run of the loaded model, shared by teskrun and the Python
// package.
#ifndef TESKRUN_RUN_SETUP_H
#define TESKRUN_RUN_SETUP_H

#include <string>

#include "run_options.h"

namespace teskrun {

// Loads the model at `model`. What its runtime reports while it reads its
// input data (a damaged file beside it), and a faulty line of its options
// file, fail the load with one line in `error`; other lines the model
// prints are passed on.
bool load_checked(const std::string &model, std::string *error);

// Applies the time settings of `o` to the time domain "t" (domain 0);
// false with the reason when the end lies before the start.
bool apply_time_settings(const RunOptions &o, std::string *error);

// Refuses time settings a run cannot plan (more steps than the engine
// takes, steps that miss the end or the sample times).
bool check_step_count(std::string *error);

// Whether the last run stopped before its end (a run-time error): where it
// stopped and where it should have ended.
bool run_cut_short(double *stopped_at, double *end);

// Whether the last run stored no time point at all.
bool run_stored_nothing();

}  // namespace teskrun

#endif
