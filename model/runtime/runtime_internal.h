// Helpers shared by the files of the runtime; not part of the model
// interface (hidden in every model library).
#pragma once

#include "rt_messages.h"
#include "tesk_model.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

struct osport_save; // osport.h

namespace teskrt {

// Variable record of `var`, or null for an index outside the table.
TESK_VARIABLE *var_or_null(int var);

// Element size in bytes of a storage type code.
inline int element_size(int type) { return MS_ELEMENT_SIZE(type); }

// malloc and realloc that end the process through MS_error_exit(msg,
// detail, 1) when the memory cannot be had. A request of 0 bytes still
// returns a valid pointer; the caller frees the result.
void *alloc_or_exit(size_t bytes, const char *msg, const char *detail);
void *realloc_or_exit(void *old, size_t bytes, const char *msg, const char *detail);

// Asks the system to back a large series block with huge pages, so reads
// at random time points of a long series miss the address cache less.
// Does nothing for small blocks or where the system declines.
void advise_long_series(void *block, size_t bytes);

// Frees every array given and sets its pointer to null.
template <typename... P> void free_all(P *&...arrays) { ((std::free(arrays), arrays = nullptr), ...); }

// Product a * b * c as a byte count, or 0 when it does not fit.
size_t byte_count(size_t a, size_t b, size_t c);

// Element `i` of `data` in storage type `type`, as a double.
double element_value(int type, const void *data, size_t i);

// Stores `x` into element `i` of `data` in storage type `type`; integer
// and byte results are truncated toward zero.
void store_element(int type, void *data, size_t i, double x);

// ---- saving files ------------------------------------------------------------

// A file the user saves, by the rule shared by every writer of the system
// (osport_save_open): a plain file is written under a temporary name
// beside it and renamed into place by commit(), so a failed or abandoned
// write never leaves half a file (the destructor drops what was not
// committed); a pipe, FIFO or device is written in place; "-" is the
// standard output.
class SafeFile {
public:
  explicit SafeFile(const char *target);
  ~SafeFile();
  SafeFile(const SafeFile &) = delete;
  SafeFile &operator=(const SafeFile &) = delete;
  // The stream to write, or null when the file cannot be made.
  FILE *stream() const;
  // Closes the file and puts it in place; false when anything failed.
  bool commit();

private:
  ::osport_save *save_;
};

// ---- data errors -----------------------------------------------------------

// Sets (null: clears) the name of the file or command being processed;
// data errors name it. Keeps the last 1000 characters of a longer name.
void set_data_file(const char *name);

// Reports a data error through MS_error: "FILE <name>: <Read/write data>
// <text>" while a data file is set, else "<Read/write data> <text>".
void data_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- the store ---------------------------------------------------------------

// Replaces the current dataset's series of `v` with arrays the store takes
// over (times: ntime doubles, values: ntime x size elements, both from
// malloc); the old arrays are freed.
void adopt_series(TESK_VARIABLE *v, int ntime, double *times, void *values);

// Frees the current dataset's series of `v`, leaving it without data.
void clear_series(TESK_VARIABLE *v);

// Time lists shared by several series: the sample times of a run, one list
// per time domain and dataset, which every computed variable of the domain
// points to. hold_times takes one more reference on a list from malloc
// (null is ignored); release_times drops one and frees the list with the
// last, and frees a list that is not shared at once. Series arrays are
// given back through release_times only.
void hold_times(double *list);
void release_times(double *times);
// `times` when the series owns it alone, else null after dropping the
// series' reference: the caller then needs an array of its own.
double *take_own_times(double *times);

// Tells the store that the current dataset's times of `v` were rewritten
// in place (the store keeps a search aid beside them). Returns nothing.
void series_times_changed(const TESK_VARIABLE *v);

// ---- the run plan -------------------------------------------------------------

// Announces the engine's even time grid for the next MS_init_save_hist:
// base step i lies at tmin + i * dt and history point k of domain d at
// base step k * step_mult[d] (the array stays valid for the run).
void announce_history_grid(double tmin, double dt, const int *step_mult);

// Bytes of result and history storage a run will allocate, from the
// model's size functions and the plan's counts per time domain.
double planned_storage_bytes(int ndomain, const int *nsample, const int *nhist);

// Bytes of the current dataset's results that a new run reuses.
double reusable_storage_bytes(int ndomain);

// Forgets the second number gauss keeps from its last pair, so that the
// draws of a run depend only on the generator's state when it starts.
void reset_random_pair();

// ---- step-data records ---------------------------------------------------------

// Reads one step-data series from `stream` (the current data file must be
// set by the caller) into the current dataset of `v`. With a null `v` the
// series is read and dropped. The variable keeps its old data unless the
// series is complete, matches the variable and its times never go
// backwards; every refusal is reported as a data error. Returns 1 when a
// series was stored (or dropped cleanly), else 0.
int read_step_series(TESK_VARIABLE *v, FILE *stream);

// Writes the current dataset's series of `v` as one step-data series in
// `mode` ("wa", "wb", "wt"). Reports "Failed to write <name>" as a data
// error on failure. Returns 1 on success.
int write_step_series(TESK_VARIABLE *v, FILE *stream, const char *mode);

// ---- events of a model with discontinuities -------------------------------------

// A model whose states jump at events (an FMU for model exchange) installs
// these hooks. In every base step of a model with one time domain the
// engine then stops at the model's time events, locates by bisection where
// an event indicator changed sign, and lets the model handle the event
// there before it integrates the rest of the step with the same method.
struct StepEvents {
  // Time of the next time event after the last accepted point; +inf for
  // none.
  double (*next_time_event)();
  // True when an event indicator changed sign between the last accepted
  // point and the states now in place (left by the last MS_do_step).
  bool (*crossed)();
  // False for a model without event indicators: nothing is ever located
  // by bisection, so the states at the start of a step need no copy.
  bool (*has_indicators)();
  // The states in place at time `t` are accepted; `event` is true when a
  // time event or a located crossing ends the step there. The model
  // completes the step and handles its events; when they change the
  // states it writes them and their derivatives in place. False stops the
  // step (the model has reported why through MS_error).
  bool (*accept)(double t, bool event);
};

// Installs the hooks (null: none); they stay until replaced.
void set_step_events(const StepEvents *events);

// Most events handled within one base step before the run is stopped
// with an error (a model that keeps triggering events at one instant).
const int kMaxEventsPerStep = 1000;

// ---- unloading -----------------------------------------------------------------

// Each frees everything its part of the runtime holds on the heap (the
// variables' series and dataset arrays included); the library's destructor
// calls them when the model is unloaded and at process exit. They touch
// only the runtime's own state and the model's tables, never another
// library's, and no stream they do not own.
void release_engine();
void release_results();
void release_store();

} // namespace teskrt
