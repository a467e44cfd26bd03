// Parameter sweeps and Monte Carlo runs: teskrun MODEL --sweep PLAN --out
// DIR runs every point of a plan with the model loaded once, on worker
// processes of this machine or as one share of an outside engine's job;
// teskrun --merge DIR turns the parts into statistics the viewer loads as
// scenarios.
//
// DIR holds, for each block of runs one process ran (runs FIRST to END-1):
//   part-FIRST-END.csv     one row per run: its number, "ok" or "failed",
//                          the input values and, for a failed run, why
//   part-FIRST-END.bin     the kept variables of every run as doubles,
//                          one fixed-size record per run (a failed run's
//                          record is all NaN)
//   part-FIRST-END.layout  the model, the plan's run count, and each kept
//                          variable's element count and stored times
// and after the merge the statistics (see merge_sweep).
#ifndef TESKRUN_SWEEP_H
#define TESKRUN_SWEEP_H

#include <string>
#include <vector>

#include "run_options.h"

namespace teskrun {

// Runs the sweep of `options` on the loaded model (its time settings and
// data files applied). `argv` is teskrun's own command line, handed on to
// the worker processes. Returns the exit status.
int run_sweep(const RunOptions &options, int argc, char **argv);

// Merges the parts in the folder of --merge: per kept variable, element
// and time point the mean, standard deviation, minimum, maximum and the
// 5th, 50th and 95th percentiles of the runs that did not fail, written as
// the step-data files STAT.dat read by a scenario template MODEL.sce, with
// the scenario description file MODEL.msd; with --csv also as STAT.csv.
// It reads data only. With a model named, DIR/MODEL.mdl becomes a link
// to it, so that the viewer opens DIR/MODEL.mdl and loads "mean", "p5",
// ... as scenarios. Returns the exit status.
int merge_sweep(const RunOptions &options);

// The statistics in the order they are written.
const std::vector<std::string> &sweep_statistics();

}  // namespace teskrun

#endif
