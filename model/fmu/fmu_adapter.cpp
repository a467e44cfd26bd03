// The FMU adapter: the model code half of a model library, written for
// whichever FMU is open. Its tables describe the FMU's variables (inputs
// and parameters as inputs, outputs and locals as computed variables of
// the time domain "t"); its MS_do_step drives the FMU, co-simulation by
// one DoStep per base step of the engine, model exchange by handing the
// engine the FMU's continuous states and derivatives and its events
// through the engine's event hooks. Outputs are read from the FMU when a
// sample is saved, not at every step.
#include "fmu_adapter.h"

#include <dlfcn.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "fmu_model.h"
#include "fmu_unpack.h"
#include "runtime_internal.h"

namespace {

using fmu::ValueType;

// Capacity of the exported state vectors: the interface exports them as
// arrays of the model, so their size is fixed when the adapter is built.
// Untouched pages cost nothing.
constexpr int kMaxStates = 1 << 20;

}  // namespace

extern "C" {
// The model has no single-precision states, so these arrays are mere placeholders of one element
// and the range below is empty.
MS_API float MS_state_float[1];
MS_API float MS_dstate_float[1];
MS_API int MS_staterange_float[2] = {0, -1};
// With 1 << 20 doubles of 8 bytes, each of these two vectors takes 8 MiB of address space. The FMU
// reads its states from and writes its derivatives to them directly, so open_fmu refuses a
// model-exchange FMU with more states than fit.
MS_API double MS_state_double[kMaxStates];
MS_API double MS_dstate_double[kMaxStates];
// First and last index of the states in use, both inclusive, so {0, -1} means none. build_tables
// sets the range and close_fmu empties it again.
MS_API int MS_staterange_double[2] = {0, -1};
}

namespace {

// Names of the folder under binaries/ that holds the shared library. FMI 2.0 and FMI 3.0 name the
// same platform differently, so open_fmu picks one by the version of the description.
const char *const kPlatform2 = "linux64";
const char *const kPlatform3 = "x86_64-linux";

// Everything that belongs to the open FMU: what was read from its description, the loaded binary
// with its functions, the tables shown to the engine, and the state of the current run. open_fmu
// builds it and hands it to g_fmu; close_fmu deletes it.
struct OpenFmu {
  fmu::Description md;
  std::string folder;
  void *binary = nullptr;
  bool me = false;  // model exchange (else co-simulation)
  fmu::Fmi2Functions f2;
  fmu::Fmi3Functions f3;
  fmi2CallbackFunctions callbacks{};

  // Held by pointer because the records, and the pointers inside them to names, dimensions and
  // values, must keep their addresses while the vector grows.
  std::vector<std::unique_ptr<fmu::ModelVariable>> vars;
  // Points to the record inside each entry of `vars`, at the same index. MS_var hands these out,
  // so they are valid until close_fmu.
  std::vector<TESK_VARIABLE *> records;
  std::vector<fmu::ValueGroup> outputs;        // computed, of the time domain; by access type
  std::vector<fmu::ValueGroup> fixed_results;  // computed, without a domain
  std::vector<fmu::ValueGroup> parameters;  // inputs without a domain
  std::vector<fmu::ValueGroup> inputs;      // inputs of the time domain
  int nstates = 0;
  int nindicators = 0;

  TESK_DOMAIN domain{};
  std::string model_name;

  // The instance of the current run.
  void *instance = nullptr;
  // Set once initialisation has succeeded. It decides whether free_instance calls Terminate, lets
  // MS_do_step run steps, and tells handle_event that the very first states have yet to be
  // fetched.
  bool initialised = false;
  // Set by fail and cleared by start_run. While it is set, steps, event hooks and saving do
  // nothing.
  bool failed = false;
  // The time reached so far: the start of the next co-simulation step, or the last accepted time
  // in model exchange.
  double t_prev = 0;
  // Event indicators at the last accepted point and at the point being tried. crossed compares
  // their signs; both are sized once, in build_tables.
  std::vector<double> z_ref, z_now;
  // next_event has a meaning only while this flag is set. Both are refreshed by each pass of the
  // event iteration.
  bool next_event_defined = false;
  double next_event = 0;
  // Text of the latest log message with a status of warning or worse. fail appends it, so it is
  // cleared where an old message would mislead.
  std::string last_message;
};

// The one open FMU, or null. The exported functions test it first; the helpers that run the FMU
// use it without a test and must be called only while an FMU is open.
OpenFmu *g_fmu = nullptr;

TESK_TYPE g_types[6] = {
    {"real", 0, 0, 0, 0, 0.0, 0.0, nullptr},   {"integer", 1, 1, 0, 0, 0.0, 0.0, nullptr},
    {"boolean", 2, 2, 0, 0, 0.0, 0.0, nullptr}, {"void", 3, 3, 0, 0, 0.0, 0.0, nullptr},
    {"double", 4, 4, 0, 0, 0.0, 0.0, nullptr}, {"byte", 5, 5, 0, 0, 0.0, 0.0, nullptr},
};
TESK_MODCLASS g_modclasses[2] = {{"global"}, {"MAIN"}};
// build_tables places each variable in instance 1, which matches the "main." prefix that
// model_name_of gives the names.
TESK_MODINST g_modinsts[2] = {{"global", 0, 0}, {"main", 1, 0}};

// ---- messages ---------------------------------------------------------------

const char *status_word(int status) {
  // Indexed by the status number. One table serves both FMI versions because they number OK to
  // Fatal alike; Pending, 5, exists in FMI 2.0.
  static const char *const words[] = {"OK", "Warning", "Discard", "Error", "Fatal", "Pending"};
  return status >= 0 && status <= 5 ? words[status] : "unknown status";
}

// The FMU's log goes to the run-time message stream; what it says about a
// failure is kept for the message that stops the run.
void log_line(int status, const char *category, const char *text) {
  // A message can arrive when no FMU is registered, and then there is no model name to put before
  // it.
  if (!g_fmu) return;
  std::string head = "FMU " + g_fmu->model_name;
  std::string detail;
  if (status != 0) detail += std::string(status_word(status)) + ": ";
  if (category && *category) detail += std::string("[") + category + "] ";
  detail += text ? text : "";
  MS_warning(head.c_str(), detail.c_str());
  // Plain OK messages do not overwrite the text, so an informative line logged after an error does
  // not hide the error.
  if (status >= 1) g_fmu->last_message = text ? text : "";
}

// FMI 2.0 passes a printf format with its arguments, so the text is put together here; vsnprintf
// cuts it at 2047 characters. The FMI 3.0 logger below receives finished text.
void logger2(fmi2ComponentEnvironment, fmi2String, fmi2Status status, fmi2String category, fmi2String message, ...) {
  char text[2048];
  va_list args;
  va_start(args, message);
  vsnprintf(text, sizeof text, message ? message : "", args);
  va_end(args);
  log_line(status, category, text);
}

void logger3(fmi3InstanceEnvironment, fmi3Status status, fmi3String category, fmi3String message) {
  log_line(status, category, message);
}

// Stops the run: `what` failed with `status`, followed by the FMU's own
// last word on it.
void fail(const std::string &what, int status) {
  OpenFmu &f = *g_fmu;
  // The first failure wins. Later calls that fail as a consequence would otherwise report again
  // and bury the cause.
  if (f.failed) return;
  f.failed = true;
  std::string msg = "FMU " + f.model_name + ": " + what + " (" + status_word(status) + ")";
  if (!f.last_message.empty()) msg += ": " + f.last_message;
  MS_error(msg.c_str());
}

// Checks a status; `what` names the call for the message that stops the
// run (a plain text, so the check costs nothing when it passes).
bool ok2(int status, const char *what) {
  // OK (0) and Warning (1) let the run go on; Discard (2), Error (3) and Fatal (4) stop it. The
  // numbers agree in FMI 2.0 and 3.0, so both versions are checked here.
  if (status <= fmi2Warning) return true;
  fail(what, status);
  return false;
}

// ---- reading and writing values ----------------------------------------------

// Width in bytes of a value of an FMI 3.0 type in its getter's array.
size_t width3(ValueType t) {
  // The widths must match the element types used in the casts of get_group and set_group, since
  // they set both the buffer size and the offset of element k.
  switch (t) {
    case ValueType::Float64: case ValueType::Int64: case ValueType::UInt64: case ValueType::Enumeration: return 8;
    case ValueType::Float32: case ValueType::Int32: case ValueType::UInt32: return 4;
    case ValueType::Int16: case ValueType::UInt16: return 2;
    default: return 1;
  }
}

// Reads a group's values from the FMU into its `values`. False on failure
// (the run is stopped).
bool get_group(fmu::ValueGroup &g) {
  OpenFmu &f = *g_fmu;
  // With nothing to read the FMU is not called at all, which also avoids handing it null arrays.
  if (g.vrs.empty()) return true;
  size_t n = g.vrs.size();
  int st = 0;
  if (f.md.version == 2) {
    if (g.access == ValueType::Float64) {
      st = f.f2.GetReal(f.instance, g.vrs.data(), n, g.values.data());
    } else {
      // FMI 2.0 integers and booleans are both C ints, so one int buffer serves either getter
      // before the values are widened to double.
      std::vector<int> ints(n);
      st = g.access == ValueType::Boolean ? f.f2.GetBoolean(f.instance, g.vrs.data(), n, ints.data())
                                          : f.f2.GetInteger(f.instance, g.vrs.data(), n, ints.data());
      for (size_t k = 0; k < n; ++k) g.values[k] = ints[k];
    }
    return ok2(st, "reading outputs");
  }
  if (g.access == ValueType::Float64) {
    // FMI 3.0 takes two counts: n value references and nvalues elements. A scalar and an array of
    // 3 read together give n = 2 and nvalues = 4.
    st = f.f3.GetFloat64(f.instance, g.vrs.data(), n, g.values.data(), g.nvalues);
    return ok2(st, "reading outputs");
  }
  // The other types go through a byte buffer of the exact element width. For example, 5 Int16
  // values take 5 * 2 = 10 bytes, and element 3 starts at byte 6.
  std::vector<unsigned char> raw(g.nvalues * width3(g.access));
  void *p = raw.data();
  switch (g.access) {
    case ValueType::Float32: st = f.f3.GetFloat32(f.instance, g.vrs.data(), n, static_cast<float *>(p), g.nvalues); break;
    case ValueType::Int8: st = f.f3.GetInt8(f.instance, g.vrs.data(), n, static_cast<int8_t *>(p), g.nvalues); break;
    case ValueType::UInt8: st = f.f3.GetUInt8(f.instance, g.vrs.data(), n, static_cast<uint8_t *>(p), g.nvalues); break;
    case ValueType::Int16: st = f.f3.GetInt16(f.instance, g.vrs.data(), n, static_cast<int16_t *>(p), g.nvalues); break;
    case ValueType::UInt16: st = f.f3.GetUInt16(f.instance, g.vrs.data(), n, static_cast<uint16_t *>(p), g.nvalues); break;
    case ValueType::Int32: st = f.f3.GetInt32(f.instance, g.vrs.data(), n, static_cast<int32_t *>(p), g.nvalues); break;
    case ValueType::UInt32: st = f.f3.GetUInt32(f.instance, g.vrs.data(), n, static_cast<uint32_t *>(p), g.nvalues); break;
    case ValueType::Int64: case ValueType::Enumeration:
      st = f.f3.GetInt64(f.instance, g.vrs.data(), n, static_cast<int64_t *>(p), g.nvalues); break;
    case ValueType::UInt64: st = f.f3.GetUInt64(f.instance, g.vrs.data(), n, static_cast<uint64_t *>(p), g.nvalues); break;
    case ValueType::Boolean: st = f.f3.GetBoolean(f.instance, g.vrs.data(), n, static_cast<bool *>(p), g.nvalues); break;
    default: return true;
  }
  // Widens each element to double, the common form in which the groups hold values.
  for (size_t k = 0; k < g.nvalues; ++k) {
    const unsigned char *q = raw.data() + k * width3(g.access);
    double v = 0;
    switch (g.access) {
      case ValueType::Float32: v = *reinterpret_cast<const float *>(q); break;
      case ValueType::Int8: v = *reinterpret_cast<const int8_t *>(q); break;
      case ValueType::UInt8: v = *q; break;
      case ValueType::Int16: v = *reinterpret_cast<const int16_t *>(q); break;
      case ValueType::UInt16: v = *reinterpret_cast<const uint16_t *>(q); break;
      case ValueType::Int32: v = *reinterpret_cast<const int32_t *>(q); break;
      case ValueType::UInt32: v = *reinterpret_cast<const uint32_t *>(q); break;
      // A double holds whole numbers exactly up to 2^53; beyond that the value is rounded, so
      // 9007199254740993 becomes 9007199254740992.
      case ValueType::Int64: case ValueType::Enumeration: v = static_cast<double>(*reinterpret_cast<const int64_t *>(q)); break;
      case ValueType::UInt64: v = static_cast<double>(*reinterpret_cast<const uint64_t *>(q)); break;
      case ValueType::Boolean: v = *reinterpret_cast<const bool *>(q) ? 1 : 0; break;
      default: break;
    }
    g.values[k] = v;
  }
  return ok2(st, "reading outputs");
}

// Writes a group's `values` into the FMU.
bool set_group(fmu::ValueGroup &g, const char *what) {
  // The mirror image of get_group: the doubles are narrowed to the FMU's type first and then
  // written in a single call. The caller fills `values` beforehand, normally through
  // inputs_into_group.
  OpenFmu &f = *g_fmu;
  if (g.vrs.empty()) return true;
  size_t n = g.vrs.size();
  int st = 0;
  if (f.md.version == 2) {
    if (g.access == ValueType::Float64) {
      st = f.f2.SetReal(f.instance, g.vrs.data(), n, g.values.data());
    } else {
      std::vector<int> ints(n);
      // The cast drops any fraction towards zero: 2.7 becomes 2 and -2.7 becomes -2.
      for (size_t k = 0; k < n; ++k) ints[k] = static_cast<int>(g.values[k]);
      st = g.access == ValueType::Boolean ? f.f2.SetBoolean(f.instance, g.vrs.data(), n, ints.data())
                                          : f.f2.SetInteger(f.instance, g.vrs.data(), n, ints.data());
    }
    return ok2(st, what);
  }
  if (g.access == ValueType::Float64) return ok2(f.f3.SetFloat64(f.instance, g.vrs.data(), n, g.values.data(), g.nvalues), what);
  std::vector<unsigned char> raw(g.nvalues * width3(g.access));
  for (size_t k = 0; k < g.nvalues; ++k) {
    unsigned char *q = raw.data() + k * width3(g.access);
    double v = g.values[k];
    switch (g.access) {
      case ValueType::Float32: *reinterpret_cast<float *>(q) = static_cast<float>(v); break;
      case ValueType::Int8: *reinterpret_cast<int8_t *>(q) = static_cast<int8_t>(v); break;
      case ValueType::UInt8: *q = static_cast<uint8_t>(v); break;
      case ValueType::Int16: *reinterpret_cast<int16_t *>(q) = static_cast<int16_t>(v); break;
      case ValueType::UInt16: *reinterpret_cast<uint16_t *>(q) = static_cast<uint16_t>(v); break;
      case ValueType::Int32: *reinterpret_cast<int32_t *>(q) = static_cast<int32_t>(v); break;
      case ValueType::UInt32: *reinterpret_cast<uint32_t *>(q) = static_cast<uint32_t>(v); break;
      case ValueType::Int64: case ValueType::Enumeration: *reinterpret_cast<int64_t *>(q) = static_cast<int64_t>(v); break;
      case ValueType::UInt64: *reinterpret_cast<uint64_t *>(q) = static_cast<uint64_t>(v); break;
      // Any value other than zero counts as true.
      case ValueType::Boolean: *reinterpret_cast<bool *>(q) = v != 0; break;
      default: break;
    }
  }
  void *p = raw.data();
  switch (g.access) {
    case ValueType::Float32: st = f.f3.SetFloat32(f.instance, g.vrs.data(), n, static_cast<float *>(p), g.nvalues); break;
    case ValueType::Int8: st = f.f3.SetInt8(f.instance, g.vrs.data(), n, static_cast<int8_t *>(p), g.nvalues); break;
    case ValueType::UInt8: st = f.f3.SetUInt8(f.instance, g.vrs.data(), n, static_cast<uint8_t *>(p), g.nvalues); break;
    case ValueType::Int16: st = f.f3.SetInt16(f.instance, g.vrs.data(), n, static_cast<int16_t *>(p), g.nvalues); break;
    case ValueType::UInt16: st = f.f3.SetUInt16(f.instance, g.vrs.data(), n, static_cast<uint16_t *>(p), g.nvalues); break;
    case ValueType::Int32: st = f.f3.SetInt32(f.instance, g.vrs.data(), n, static_cast<int32_t *>(p), g.nvalues); break;
    case ValueType::UInt32: st = f.f3.SetUInt32(f.instance, g.vrs.data(), n, static_cast<uint32_t *>(p), g.nvalues); break;
    case ValueType::Int64: case ValueType::Enumeration:
      st = f.f3.SetInt64(f.instance, g.vrs.data(), n, static_cast<int64_t *>(p), g.nvalues); break;
    case ValueType::UInt64: st = f.f3.SetUInt64(f.instance, g.vrs.data(), n, static_cast<uint64_t *>(p), g.nvalues); break;
    case ValueType::Boolean: st = f.f3.SetBoolean(f.instance, g.vrs.data(), n, static_cast<bool *>(p), g.nvalues); break;
    default: return true;
  }
  return ok2(st, what);
}

// Copies an input's current value (set by the store for time `t`) into
// the group, for every variable of the group.
void inputs_into_group(fmu::ValueGroup &g, double t) {
  // k runs on through all variables while e restarts for each one. With element counts 1, 3 and 2,
  // the variables start at values 0, 1 and 4, the layout the getters and setters expect.
  size_t k = 0;
  for (size_t i = 0; i < g.vrs.size(); ++i) {
    TESK_VARIABLE *v = g.records[i];
    // The store has to bring the record's current value to time t first, because the loop below
    // reads it from v->value. Booleans and integers share the int form.
    if (v->type == MS_TYPE_DOUBLE) MS_set_curval_double(v, t);
    else MS_set_curval_int(v, t);
    for (size_t e = 0; e < g.counts[i]; ++e, ++k) g.values[k] = teskrt::element_value(v->type, v->value, e);
  }
}

// Stores a group's values as sample `slot` of their variables' series in
// the current dataset.
void group_into_series(fmu::ValueGroup &g, int slot) {
  int ds = MS_get_dataset();
  size_t n = g.records.size();
  // The first sample of a run (or of another dataset) looks the series
  // up; the samples after it go straight there.
  if (slot == 0 || ds != g.series_dataset) {
    g.series.assign(n, nullptr);
    g.counts_stored.assign(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
      TESK_VARIABLE *v = g.records[i];
      // A variable without storage in this dataset keeps a null series and is skipped below.
      if (v->data && v->ntime && v->data[ds]) {
        g.series[i] = v->data[ds];
        g.counts_stored[i] = &v->ntime[ds];
      }
    }
    g.series_dataset = ds;
  }
  const double *value = g.values.data();
  for (size_t i = 0; i < n; ++i) {
    size_t count = g.counts[i];
    void *data = g.series[i];
    if (data) {
      // Samples lie one after another, each with all elements of the variable: slot 4 of a
      // variable with 3 elements starts at element 12.
      size_t base = static_cast<size_t>(slot) * count;
      int type = g.records[i]->type;
      if (type == MS_TYPE_DOUBLE) {
        double *out = static_cast<double *>(data) + base;
        for (size_t e = 0; e < count; ++e) out[e] = value[e];
      } else {
        for (size_t e = 0; e < count; ++e) teskrt::store_element(type, data, base + e, value[e]);
      }
      // Counts the sample in the variable's own length for this dataset, so each slot must be
      // stored once and in order.
      ++*g.counts_stored[i];
    }
    // Advances for variables without a series too; otherwise the variables after them would get
    // the wrong values.
    value += count;
  }
}

// ---- running -------------------------------------------------------------------

void free_instance() {
  OpenFmu &f = *g_fmu;
  if (!f.instance) return;
  // An instance that never completed initialisation is freed without Terminate, because FMI does
  // not allow that call before the FMU is initialised.
  if (f.initialised) {
    if (f.md.version == 2) f.f2.Terminate(f.instance);
    else f.f3.Terminate(f.instance);
  }
  if (f.md.version == 2) f.f2.FreeInstance(f.instance);
  else f.f3.FreeInstance(f.instance);
  // Clearing the pointer makes a second call harmless; start_run and close_fmu both call this
  // without checking.
  f.instance = nullptr;
  f.initialised = false;
}

std::string resource_uri(const std::string &folder) {
  // A file URI of the resources folder: characters outside the unreserved
  // set (and '/') are written as %XX.
  std::string uri = "file://";
  std::string path = folder + "/resources";
  static const char *hex = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if (std::isalnum(c) || strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      // The high four bits give the first digit and the low four the second: a space, 0x20,
      // becomes %20.
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// Event iteration in event mode, then back to continuous time: the new
// states and the next time event come from the FMU.
bool handle_event() {
  // The FMU must be in event mode on entry. On success it is in continuous-time mode,
  // MS_state_double agrees with it, and next_event is up to date.
  OpenFmu &f = *g_fmu;
  bool states_changed = false;
  for (int iter = 0;; ++iter) {
    // Each pass may ask for another one. The limit keeps an FMU whose discrete states never settle
    // from hanging the run; it is hit after 1001 passes.
    if (iter > 1000) {
      fail("event iteration does not settle", fmi2Error);
      return false;
    }
    bool more = false, terminate = false, changed = false;
    if (f.md.version == 2) {
      fmi2EventInfo info{};
      if (!ok2(f.f2.NewDiscreteStates(f.instance, &info), "event iteration")) return false;
      more = info.newDiscreteStatesNeeded;
      terminate = info.terminateSimulation;
      changed = info.valuesOfContinuousStatesChanged;
      f.next_event_defined = info.nextEventTimeDefined;
      f.next_event = info.nextEventTime;
    } else {
      fmi3Boolean need = false, term = false, nominals = false, values = false, defined = false;
      fmi3Float64 next = 0;
      if (!ok2(f.f3.UpdateDiscreteStates(f.instance, &need, &term, &nominals, &values, &defined, &next),
               "event iteration"))
        return false;
      more = need;
      terminate = term;
      changed = values;
      f.next_event_defined = defined;
      f.next_event = next;
    }
    // Collected over all passes: the states may change in the first pass while the last one
    // reports no change, and they must still be read again.
    states_changed = states_changed || changed;
    if (terminate) {
      // This is an end the FMU asked for, not an error, so an earlier warning must not be attached
      // to the message as its cause.
      f.last_message.clear();
      fail("the FMU ended the simulation", fmi2OK);
      return false;
    }
    if (!more) break;
  }
  if (!ok2(f.md.version == 2 ? static_cast<int>(f.f2.EnterContinuousTimeMode(f.instance))
                               : static_cast<int>(f.f3.EnterContinuousTimeMode(f.instance)),
           "entering continuous time"))
    return false;
  // During start_run the initial states have not been read yet, so they are fetched whether or not
  // the FMU reports a change. Later they are read only when an event changed them.
  if (states_changed || !f.initialised) {
    size_t n = static_cast<size_t>(f.nstates);
    int st = f.md.version == 2 ? static_cast<int>(f.f2.GetContinuousStates(f.instance, MS_state_double, n))
                               : static_cast<int>(f.f3.GetContinuousStates(f.instance, MS_state_double, n));
    if (!ok2(st, "reading the states")) return false;
  }
  return true;
}

bool read_indicators(std::vector<double> &z) {
  OpenFmu &f = *g_fmu;
  // An FMU without indicators counts as read successfully, so callers need no case of their own.
  // Otherwise z must already have nindicators elements.
  if (f.nindicators == 0) return true;
  size_t n = static_cast<size_t>(f.nindicators);
  int st = f.md.version == 2 ? static_cast<int>(f.f2.GetEventIndicators(f.instance, z.data(), n))
                             : static_cast<int>(f.f3.GetEventIndicators(f.instance, z.data(), n));
  return ok2(st, "reading the event indicators");
}

// Model exchange: the states in place at time t, inputs at t, derivatives
// into the engine's array.
bool evaluate(double t) {
  // Called for each evaluation the engine asks for, including trial points it may give up later.
  // It therefore leaves t_prev and z_ref alone; accept moves those on.
  OpenFmu &f = *g_fmu;
  size_t n = static_cast<size_t>(f.nstates);
  for (auto &g : f.inputs) {
    inputs_into_group(g, t);
    if (!set_group(g, "setting inputs")) return false;
  }
  if (f.md.version == 2) {
    if (!ok2(f.f2.SetTime(f.instance, t), "setting the time")) return false;
    // An FMU may have no continuous states at all. Time and inputs are still set then, but the
    // calls that take state arrays are left out.
    if (n && !ok2(f.f2.SetContinuousStates(f.instance, MS_state_double, n), "setting the states")) return false;
    return !n || ok2(f.f2.GetDerivatives(f.instance, MS_dstate_double, n), "computing the derivatives");
  }
  if (!ok2(f.f3.SetTime(f.instance, t), "setting the time")) return false;
  if (n && !ok2(f.f3.SetContinuousStates(f.instance, MS_state_double, n), "setting the states")) return false;
  return !n || ok2(f.f3.GetContinuousStateDerivatives(f.instance, MS_dstate_double, n), "computing the derivatives");
}

// The engine's event hooks for model exchange.
double next_time_event() {
  OpenFmu &f = *g_fmu;
  // Infinity means no time event is pending, so it never limits the engine's step.
  return f.next_event_defined && !f.failed ? f.next_event : std::numeric_limits<double>::infinity();
}

bool crossed() {
  OpenFmu &f = *g_fmu;
  // A failed read has already stopped the run through ok2, so it is reported as no crossing and
  // the engine does not start locating an event.
  if (f.failed || f.nindicators == 0 || !read_indicators(f.z_now)) return false;
  // Zero counts with the negative side: from 0.5 to 0 is a crossing, from 0 to -1 is not.
  for (int j = 0; j < f.nindicators; ++j)
    if ((f.z_ref[static_cast<size_t>(j)] > 0) != (f.z_now[static_cast<size_t>(j)] > 0)) return true;
  return false;
}

// Called once a step is final, with `event` telling whether the engine located an event at t.
// Returns false when the run has to stop, on a failure as well as when the FMU asks to end.
bool accept(double t, bool event) {
  OpenFmu &f = *g_fmu;
  if (f.failed) return false;
  bool enter = false, terminate = false;
  if (f.md.version == 2) {
    fmi2Boolean e = fmi2False, term = fmi2False;
    // The fmi2True argument tells the FMU that no earlier state will be restored; the adapter does
    // not use the functions that save and restore FMU states.
    if (!ok2(f.f2.CompletedIntegratorStep(f.instance, fmi2True, &e, &term), "completing the step")) return false;
    enter = e;
    terminate = term;
  } else {
    fmi3Boolean e = false, term = false;
    if (!ok2(f.f3.CompletedIntegratorStep(f.instance, true, &e, &term), "completing the step")) return false;
    enter = e;
    terminate = term;
  }
  if (terminate) {
    f.last_message.clear();
    fail("the FMU ended the simulation at t = " + std::to_string(t), fmi2OK);
    return false;
  }
  // Reaching a scheduled time is an event even if the engine did not say so. The margin absorbs
  // rounding: at t = 2 it is 2e-12, and below 1 in size it stays at 1e-12.
  if (f.next_event_defined && t >= f.next_event - 1e-12 * std::max(1.0, std::fabs(t))) event = true;
  if (event || enter) {
    if (!ok2(f.md.version == 2 ? static_cast<int>(f.f2.EnterEventMode(f.instance))
                               : static_cast<int>(f.f3.EnterEventMode(f.instance)),
             "entering event mode"))
      return false;
    // The event may have changed states and derivatives, so they are evaluated again at the same t
    // before the engine continues from there.
    if (!handle_event() || !evaluate(t)) return false;
  }
  f.t_prev = t;
  // Taken after any event handling, so the next step is compared with the signs after the event
  // and the same crossing is not reported again.
  return read_indicators(f.z_ref);
}

bool has_indicators() { return g_fmu->nindicators > 0; }

// The order of the entries must follow the members of teskrt::StepEvents. open_fmu installs the
// table for model exchange and close_fmu removes it.
const teskrt::StepEvents kEvents = {next_time_event, crossed, has_indicators, accept};

// Runs between instantiation and initialisation mode, so the FMU computes its initial state from
// the user's parameters and inputs at the start time.
bool set_start_values() {
  OpenFmu &f = *g_fmu;
  double t0 = MS_get_tmin();
  for (auto &g : f.parameters) {
    inputs_into_group(g, t0);
    if (!set_group(g, "setting parameters")) return false;
  }
  for (auto &g : f.inputs) {
    inputs_into_group(g, t0);
    if (!set_group(g, "setting inputs")) return false;
  }
  return true;
}

void start_run() {
  OpenFmu &f = *g_fmu;
  // Each run gets a new instance. The one from the previous run is kept until here, or until the
  // FMU is closed.
  free_instance();
  f.failed = false;
  f.last_message.clear();
  f.next_event_defined = false;
  double t0 = MS_get_tmin(), t1 = MS_get_tmax();
  bool tol = f.md.has_tolerance;
  double tolerance = f.md.has_tolerance ? f.md.tolerance : 0;
  // An FMU can name a different model identifier for each interface, so the one that fits the
  // chosen interface is used.
  const std::string &id = f.me ? f.md.model_exchange.model_identifier : f.md.co_simulation.model_identifier;
  bool debug = getenv("TESK_FMU_DEBUG_LOG") && *getenv("TESK_FMU_DEBUG_LOG") == '1';
  if (f.md.version == 2) {
    f.instance = f.f2.Instantiate(id.c_str(), f.me ? fmi2ModelExchange : fmi2CoSimulation, f.md.token.c_str(),
                                  resource_uri(f.folder).c_str(), &f.callbacks, fmi2False, debug);
  } else {
    // FMI 3.0 takes a plain path that ends in a separator, whereas FMI 2.0 takes the URI built by
    // resource_uri.
    std::string resources = f.folder + "/resources/";
    f.instance = f.me ? f.f3.InstantiateModelExchange(id.c_str(), f.md.token.c_str(), resources.c_str(), false, debug,
                                                      nullptr, logger3)
                      : f.f3.InstantiateCoSimulation(id.c_str(), f.md.token.c_str(), resources.c_str(), false, debug,
                                                     false, false, nullptr, 0, nullptr, logger3, nullptr);
  }
  if (!f.instance) {
    fail("the FMU could not be instantiated", fmi2Error);
    return;
  }
  // A failure from here on leaves the instance in place with `initialised` false; MS_do_step then
  // does nothing, and the next free_instance releases it.
  if (!set_start_values()) return;
  if (f.md.version == 2) {
    // FMI 2.0 passes tolerance, start and stop time in a call of its own before initialisation
    // mode; FMI 3.0 passes them on entering that mode.
    if (!ok2(f.f2.SetupExperiment(f.instance, tol, tolerance, t0, fmi2True, t1), "setting up the experiment") ||
        !ok2(f.f2.EnterInitializationMode(f.instance), "entering initialisation") ||
        !ok2(f.f2.ExitInitializationMode(f.instance), "initialising"))
      return;
  } else {
    if (!ok2(f.f3.EnterInitializationMode(f.instance, tol, tolerance, t0, true, t1), "entering initialisation") ||
        !ok2(f.f3.ExitInitializationMode(f.instance), "initialising"))
      return;
  }
  if (f.me) {
    // Leaving initialisation puts a model-exchange FMU in event mode.
    if (!handle_event()) return;
    // Must come after handle_event, which takes a false flag as the sign to read the first states,
    // and before evaluate, which writes those states back to the FMU.
    f.initialised = true;
    if (!evaluate(t0) || !read_indicators(f.z_ref)) return;
  }
  f.initialised = true;
  f.t_prev = t0;
}

void co_simulation_step(double t) {
  OpenFmu &f = *g_fmu;
  double h = t - f.t_prev;
  // The engine may ask for the time already reached, which needs no DoStep. Written with a
  // negation, the test also rejects a NaN.
  if (!(h > 0)) return;
  for (auto &g : f.inputs) {
    // Inputs are taken at the start of the step and stay constant over it: the step from 0.2 to
    // 0.3 uses the inputs at 0.2.
    inputs_into_group(g, f.t_prev);
    if (!set_group(g, "setting inputs")) return;
  }
  int status = 0;
  fmi3Boolean event = false, terminate = false, early = false;
  fmi3Float64 last = t;
  if (f.md.version == 2)
    status = f.f2.DoStep(f.instance, f.t_prev, h, fmi2True);
  else
    status = f.f3.DoStep(f.instance, f.t_prev, h, true, &event, &terminate, &early, &last);
  // Discard counts as a failure too, as the step is not tried again with a smaller size.
  if (status > fmi2Warning) {
    char what[120];
    snprintf(what, sizeof what, "the step from t = %g to %g failed", f.t_prev, t);
    fail(what, status);
    return;
  }
  if (f.md.version == 3) {
    if (terminate) {
      f.last_message.clear();
      fail("the FMU ended the simulation at t = " + std::to_string(last), fmi2OK);
      return;
    }
  }
  // Moves on only after a successful step, so the next DoStep starts exactly where this one ended.
  f.t_prev = t;
}

// ---- opening --------------------------------------------------------------------

// The model's name of an FMU variable: "main." and the FMU's name with each
// run of characters other than letters, digits, '.', '[', ']' and ','
// written as one '_'.
std::string model_name_of(const std::string &fmu_name) {
  // For example "der(x 1).v[2,3]" becomes "main.der_x_1_.v[2,3]". Different FMU names can give the
  // same result, which build_tables sorts out.
  std::string out = "main.";
  bool run = false;
  for (unsigned char c : fmu_name) {
    // Limiting letters to ASCII makes a multi-byte UTF-8 character a run of its bytes, written as
    // one '_'.
    bool keep = (c < 0x80 && std::isalnum(c)) || c == '.' || c == '[' || c == ']' || c == ',';
    if (keep) {
      out += static_cast<char>(c);
      run = false;
    } else if (!run) {
      out += '_';
      run = true;
    }
  }
  return out;
}

// build_tables uses it to treat names that differ only in case as equal.
std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const char *causality_word(fmu::Causality c) {
  // Indexed by the enumerator's number, so the words must stay in the order of fmu::Causality.
  static const char *const words[] = {"parameter", "calculated parameter", "input", "output",
                                      "local",     "independent",          "structural parameter"};
  return words[static_cast<int>(c)];
}

int storage_type(ValueType t) {
  // Types whose range exceeds a 32-bit int are stored as double, such as UInt32 with values up to
  // 4294967295. The small integers and enumerations are stored as integers.
  switch (t) {
    case ValueType::Float64: case ValueType::Float32: case ValueType::Int64: case ValueType::UInt32:
    case ValueType::UInt64:
      return MS_TYPE_DOUBLE;
    case ValueType::Boolean: return MS_TYPE_BOOLEAN;
    default: return MS_TYPE_INTEGER;
  }
}

// The getter a value type is read with in this FMU.
ValueType access_of(int version, ValueType t) {
  // FMI 2.0 has a single integer getter, which also serves enumerations, so both share the Int32
  // group.
  if (version == 2) return t == ValueType::Boolean ? ValueType::Boolean : t == ValueType::Float64 ? t : ValueType::Int32;
  return t;
}

void add_to_groups(std::vector<fmu::ValueGroup> &groups, ValueType access, uint32_t vr, size_t count, int var) {
  // There is one group per access type, so a whole group can be read or written with one FMU call.
  auto it = std::find_if(groups.begin(), groups.end(), [&](const fmu::ValueGroup &g) { return g.access == access; });
  if (it == groups.end()) {
    groups.emplace_back();
    it = groups.end() - 1;
    it->access = access;
  }
  // vrs, counts and vars run in parallel, one entry per variable, while values has one per
  // element. The order of adding fixes where a variable's elements lie in values.
  it->vrs.push_back(vr);
  it->counts.push_back(count);
  it->vars.push_back(var);
  it->nvalues += count;
  it->values.resize(it->nvalues);
}

// Turns the description into the engine's tables. Each usable variable gets a record and a place
// in one of the four groups; then come the domain and the state range.
void build_tables(OpenFmu &f) {
  std::set<std::string> taken;
  const fmu::Description &md = f.md;
  for (size_t i = 0; i < md.variables.size(); ++i) {
    const fmu::Variable &fv = md.variables[i];
    // Strings, binaries and clocks have no numeric form that the engine's tables could hold.
    if (fv.type == ValueType::String || fv.type == ValueType::Binary || fv.type == ValueType::Clock) continue;
    // The independent variable is the time itself, which the domain "t" already represents.
    if (fv.causality == fmu::Causality::Independent || fv.causality == fmu::Causality::StructuralParameter) continue;
    bool input = fv.causality == fmu::Causality::Parameter || fv.causality == fmu::Causality::Input;
    // A constant's value is fixed: it can be shown, not changed.
    if (fv.variability == fmu::Variability::Constant) input = false;
    bool timed = fv.causality != fmu::Causality::Parameter && fv.causality != fmu::Causality::CalculatedParameter &&
                 fv.variability != fmu::Variability::Constant;
    if (fv.causality == fmu::Causality::Input) timed = true;
    auto mv = std::make_unique<fmu::ModelVariable>();
    mv->fmu_var = static_cast<int>(i);
    std::string name = model_name_of(fv.name);
    std::string unique = name;
    // If "a b" and "a-b" both give main.a_b, the second becomes main.a_b_2 and a third main.a_b_3.
    for (int k = 2; taken.count(lower(unique)); ++k) unique = name + "_" + std::to_string(k);
    taken.insert(lower(unique));
    mv->name = unique;
    int type = storage_type(fv.type);
    int elements = fv.elements();
    int esize = MS_ELEMENT_SIZE(type);
    mv->value.assign(static_cast<size_t>(elements) * static_cast<size_t>(esize), 0);
    mv->dims = fv.dims;
    mv->lower.assign(fv.dims.size(), 1);
    mv->dim_types.assign(fv.dims.size(), MS_TYPE_INTEGER);
    mv->equation = fv.name + ": " + causality_word(fv.causality) + " of the FMU";
    if (!fv.unit.empty()) mv->equation += ", unit " + fv.unit;
    if (!fv.description.empty()) mv->equation += "; " + fv.description;
    // Taken after the last append, because a growing string may move its characters.
    mv->equations[0] = &mv->equation[0];
    TESK_VARIABLE &r = mv->record;
    // The record borrows this and the pointers below from the ModelVariable, so those members must
    // not be resized or reassigned afterwards.
    r.name = mv->name.c_str();
    r.id = static_cast<int>(f.vars.size());
    r.modinst = 1;
    r.type = type;
    r.org_type = type;
    r.ndim = static_cast<int>(fv.dims.size());
    r.dim_size = mv->dims.empty() ? nullptr : mv->dims.data();
    r.dim_lower = mv->lower.empty() ? nullptr : mv->lower.data();
    r.dim_type = mv->dim_types.empty() ? nullptr : mv->dim_types.data();
    r.size = elements;
    r.used = input ? 1 : 0;
    r.value = mv->value.data();
    r.neq = 1;
    r.eq = mv->equations;
    // Level 0 marks what the user supplies and 1 what the FMU computes; MS_get_save_var_size
    // counts the latter.
    r.level = input ? 0 : 1;
    // 0 is the index of the only domain, "t"; -1 stands for a value without a domain.
    r.domain = timed ? 0 : -1;
    if (input) {
      mv->init_value.assign(mv->value.size(), 0);
      for (int e = 0; e < elements; ++e) {
        // A start list shorter than the variable falls back to its first value: {5} fills all 3
        // elements with 5, and no list at all gives zeros.
        double x = fv.start.empty() ? 0 : fv.start[static_cast<size_t>(e) < fv.start.size() ? static_cast<size_t>(e) : 0];
        teskrt::store_element(type, mv->init_value.data(), static_cast<size_t>(e), x);
      }
      mv->init_time = md.has_start ? md.start : 0;
      r.init_kind = MS_INIT_BUILTIN;
      r.ninit = 1;
      r.init_times = &mv->init_time;
      r.init_data = mv->init_value.data();
    }
    int index = static_cast<int>(f.vars.size());
    ValueType access = access_of(md.version, fv.type);
    // Parameters go to `parameters` and inputs to `inputs`. Outputs and locals go to `outputs`,
    // while calculated parameters and constants end up in `fixed_results`, which is saved under
    // domain -1.
    auto &groups = input ? (timed ? f.inputs : f.parameters) : (timed ? f.outputs : f.fixed_results);
    add_to_groups(groups, access, fv.value_reference, static_cast<size_t>(elements), index);
    f.vars.push_back(std::move(mv));
  }
  for (auto &mv : f.vars) f.records.push_back(&mv->record);
  // The groups noted indexes while the tables were growing. Now that the list of records is
  // complete, each index is turned into its record, in the same order as vrs.
  for (auto *groups : {&f.outputs, &f.fixed_results, &f.parameters, &f.inputs})
    for (fmu::ValueGroup &g : *groups)
      for (int var : g.vars) g.records.push_back(f.records[static_cast<size_t>(var)]);
  TESK_DOMAIN &d = f.domain;
  d.name = "t";
  d.kind = 4;
  // In co-simulation the FMU integrates by itself and the engine sees no states, so the simplest
  // method is enough to step through time. Model exchange leaves the integration to the engine.
  d.method = f.me ? MS_METHOD_RK4 : MS_METHOD_EULER;
  d.min = md.has_start ? md.start : 0;
  // Without a stop time after the start, the run lasts one time unit.
  d.max = md.has_stop && md.stop > d.min ? md.stop : d.min + 1;
  // Without a step size the span is split into 500 steps: 0 to 10 gives 0.02.
  double step = md.has_step && md.step > 0 ? md.step : (d.max - d.min) / 500;
  d.step = step;
  d.sample = step;
  d.relerror = md.has_tolerance && md.tolerance > 0 ? md.tolerance : 1e-4;
  d.istime = 1;
  f.nstates = static_cast<int>(md.states.size());
  f.nindicators = md.event_indicators;
  f.z_ref.assign(static_cast<size_t>(f.nindicators), 0);
  f.z_now.assign(static_cast<size_t>(f.nindicators), 0);
  MS_staterange_double[0] = 0;
  // Three states give the range 0 to 2. Co-simulation, or model exchange without states, gives -1,
  // an empty range.
  MS_staterange_double[1] = f.me ? f.nstates - 1 : -1;
}

// Platforms the FMU has binaries for, as a list for a message.
std::string platforms_of(const std::string &folder) {
  std::string list;
  DIR *dir = opendir((folder + "/binaries").c_str());
  // Without a binaries folder the list stays empty, which open_fmu words as a message of its own.
  if (!dir) return list;
  std::vector<std::string> names;
  while (dirent *e = readdir(dir))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(dir);
  // readdir returns entries in no particular order; sorting keeps the message the same each time.
  std::sort(names.begin(), names.end());
  for (const std::string &n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

template <typename T> bool find(void *lib, const char *name, T **out, std::string *missing) {
  *out = reinterpret_cast<T *>(dlsym(lib, name));
  // Keeps the first missing name only, so bind_functions can look up all functions in a row and
  // check once at the end.
  if (!*out && missing->empty()) *missing = name;
  return *out != nullptr;
}

// Looks up only what the chosen version and interface need, so a co-simulation FMU is not refused
// for lacking model-exchange functions. On failure `missing` holds the text for the message.
bool bind_functions(OpenFmu &f, std::string *missing) {
  void *l = f.binary;
  if (f.md.version == 2) {
    fmu::Fmi2Functions &b = f.f2;
    find(l, "fmi2Instantiate", &b.Instantiate, missing);
    find(l, "fmi2FreeInstance", &b.FreeInstance, missing);
    find(l, "fmi2SetupExperiment", &b.SetupExperiment, missing);
    find(l, "fmi2EnterInitializationMode", &b.EnterInitializationMode, missing);
    find(l, "fmi2ExitInitializationMode", &b.ExitInitializationMode, missing);
    find(l, "fmi2Terminate", &b.Terminate, missing);
    find(l, "fmi2GetReal", &b.GetReal, missing);
    find(l, "fmi2GetInteger", &b.GetInteger, missing);
    find(l, "fmi2GetBoolean", &b.GetBoolean, missing);
    find(l, "fmi2SetReal", &b.SetReal, missing);
    find(l, "fmi2SetInteger", &b.SetInteger, missing);
    find(l, "fmi2SetBoolean", &b.SetBoolean, missing);
    if (!f.me) {
      find(l, "fmi2DoStep", &b.DoStep, missing);
    } else {
      find(l, "fmi2EnterEventMode", &b.EnterEventMode, missing);
      find(l, "fmi2NewDiscreteStates", &b.NewDiscreteStates, missing);
      find(l, "fmi2EnterContinuousTimeMode", &b.EnterContinuousTimeMode, missing);
      find(l, "fmi2CompletedIntegratorStep", &b.CompletedIntegratorStep, missing);
      find(l, "fmi2SetTime", &b.SetTime, missing);
      find(l, "fmi2SetContinuousStates", &b.SetContinuousStates, missing);
      find(l, "fmi2GetDerivatives", &b.GetDerivatives, missing);
      find(l, "fmi2GetEventIndicators", &b.GetEventIndicators, missing);
      find(l, "fmi2GetContinuousStates", &b.GetContinuousStates, missing);
    }
    return missing->empty();
  }
  fmu::Fmi3Functions &b = f.f3;
  if (f.me) find(l, "fmi3InstantiateModelExchange", &b.InstantiateModelExchange, missing);
  else find(l, "fmi3InstantiateCoSimulation", &b.InstantiateCoSimulation, missing);
  find(l, "fmi3FreeInstance", &b.FreeInstance, missing);
  find(l, "fmi3EnterInitializationMode", &b.EnterInitializationMode, missing);
  find(l, "fmi3ExitInitializationMode", &b.ExitInitializationMode, missing);
  find(l, "fmi3Terminate", &b.Terminate, missing);
  find(l, "fmi3GetFloat64", &b.GetFloat64, missing);
  find(l, "fmi3SetFloat64", &b.SetFloat64, missing);
  // The other getters and setters are needed only for variables of their type.
  std::string unused;
#define FMI3_BIND(Name)                                  \
  find(l, "fmi3Get" #Name, &b.Get##Name, &unused); \
  find(l, "fmi3Set" #Name, &b.Set##Name, &unused);
  FMI3_BIND(Float32) FMI3_BIND(Int8) FMI3_BIND(UInt8) FMI3_BIND(Int16) FMI3_BIND(UInt16) FMI3_BIND(Int32)
  FMI3_BIND(UInt32) FMI3_BIND(Int64) FMI3_BIND(UInt64) FMI3_BIND(Boolean)
#undef FMI3_BIND
  if (!f.me) {
    find(l, "fmi3DoStep", &b.DoStep, missing);
  } else {
    find(l, "fmi3EnterEventMode", &b.EnterEventMode, missing);
    find(l, "fmi3UpdateDiscreteStates", &b.UpdateDiscreteStates, missing);
    find(l, "fmi3EnterContinuousTimeMode", &b.EnterContinuousTimeMode, missing);
    find(l, "fmi3CompletedIntegratorStep", &b.CompletedIntegratorStep, missing);
    find(l, "fmi3SetTime", &b.SetTime, missing);
    find(l, "fmi3SetContinuousStates", &b.SetContinuousStates, missing);
    find(l, "fmi3GetContinuousStateDerivatives", &b.GetContinuousStateDerivatives, missing);
    find(l, "fmi3GetEventIndicators", &b.GetEventIndicators, missing);
    find(l, "fmi3GetContinuousStates", &b.GetContinuousStates, missing);
  }
  if (!missing->empty()) return false;
  // Every type the FMU's variables use needs its getter and setter.
  for (const fmu::Variable &v : f.md.variables) {
    bool have = true;
    switch (v.type) {
// Checks the pointers left by the lookups above, where a missing one was not yet an error. An FMU
// without Int8 functions is accepted as long as no variable has that type.
#define FMI3_HAVE(T) case ValueType::T: have = b.Get##T && b.Set##T; break;
      FMI3_HAVE(Float32) FMI3_HAVE(Int8) FMI3_HAVE(UInt8) FMI3_HAVE(Int16) FMI3_HAVE(UInt16) FMI3_HAVE(Int32)
      FMI3_HAVE(UInt32) FMI3_HAVE(Int64) FMI3_HAVE(UInt64) FMI3_HAVE(Boolean)
#undef FMI3_HAVE
      case ValueType::Enumeration: have = b.GetInt64 && b.SetInt64; break;
      default: break;
    }
    if (!have) {
      *missing = std::string("the getter and setter of ") + fmu::value_type_name(v.type);
      return false;
    }
  }
  return true;
}

bool read_file(const std::string &path, std::string *text) {
  FILE *in = fopen(path.c_str(), "rb");
  if (!in) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0) text->append(buf, n);
  // fread returns 0 at the end of the file as well as on an error; ferror tells the two apart.
  bool ok = !ferror(in);
  fclose(in);
  return ok;
}

// Whether to use model exchange when the FMU offers both interfaces.
bool prefer_model_exchange() {
  const char *v = getenv("TESK_FMU_INTERFACE");
  // Any other value, or none, leaves co-simulation as the choice when both interfaces are offered.
  return v && (strcmp(v, "model-exchange") == 0 || strcmp(v, "me") == 0);
}

// Nothing becomes visible to the engine until every check has passed. Each early return fills
// `why` and leaves g_fmu null.
bool open_fmu(const char *path, std::string *why) {
  auto f = std::make_unique<OpenFmu>();
  std::string folder;
  if (!fmu::unpack_fmu(path, &folder, why)) return false;
  f->folder = folder;
  std::string xml;
  if (!read_file(folder + "/modelDescription.xml", &xml)) {
    *why = "not an FMU: it holds no modelDescription.xml";
    return false;
  }
  if (!fmu::read_model_description(xml.data(), xml.size(), &f->md, why)) return false;
  const fmu::Description &md = f->md;
  // An FMU with one interface is run through that one; the preference matters only if it has both.
  f->me = md.model_exchange.present && (!md.co_simulation.present || prefer_model_exchange());
  if (f->me && md.states.size() > static_cast<size_t>(kMaxStates)) {
    *why = "the FMU has " + std::to_string(md.states.size()) + " states, more than " + std::to_string(kMaxStates);
    return false;
  }
  const std::string &id = f->me ? md.model_exchange.model_identifier : md.co_simulation.model_identifier;
  const char *platform = md.version == 2 ? kPlatform2 : kPlatform3;
  std::string binary = folder + "/binaries/" + platform + "/" + id + ".so";
  struct stat st;
  // Tested before loading so that the message can list the platforms the FMU does support, which a
  // loader error would not tell.
  if (stat(binary.c_str(), &st) != 0) {
    std::string have = platforms_of(folder);
    *why = "the FMU has no binary for " + std::string(platform) + " (" + id + ".so); " +
           (have.empty() ? "it has no binaries at all" : "it has binaries for " + have);
    return false;
  }
  // RTLD_NOW resolves all symbols here, so an unresolved one is reported on opening and not in the
  // middle of a run. RTLD_LOCAL keeps the FMU's symbols from serving other libraries.
  f->binary = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!f->binary) {
    const char *e = dlerror();
    *why = "the FMU's binary cannot be loaded (" + std::string(e ? e : "unknown error") + ")";
    return false;
  }
  std::string missing;
  if (!bind_functions(*f, &missing)) {
    *why = "the FMU's binary lacks " + missing;
    dlclose(f->binary);
    return false;
  }
  f->model_name = md.model_name.empty() ? id : md.model_name;
  // The FMU keeps the pointer to this structure for as long as its instance lives, which is why it
  // is a member of OpenFmu and not a local.
  f->callbacks.logger = logger2;
  f->callbacks.allocateMemory = calloc;
  f->callbacks.freeMemory = free;
  build_tables(*f);
  // Ownership passes to the global pointer, and close_fmu deletes the object.
  g_fmu = f.release();
  if (g_fmu->me) teskrt::set_step_events(&kEvents);
  return true;
}

void close_fmu() {
  if (!g_fmu) return;
  // The order matters: the instance goes first, while the FMU's code is still loaded, then the
  // runtime's arrays that refer to the records, then the binary, and the tables last.
  free_instance();
  // The runtime's results and work arrays belong to this FMU's tables.
  teskrt::release_engine();
  teskrt::release_results();
  teskrt::release_store();
  MS_rte_stop();
  teskrt::set_step_events(nullptr);
  if (g_fmu->binary) dlclose(g_fmu->binary);
  delete g_fmu;
  g_fmu = nullptr;
  MS_staterange_double[1] = -1;
}

int open_entry(const char *path, char *why, int why_size) {
  // Whatever was open is closed first, even if the new FMU then fails to open. A null path just
  // closes and counts as success; the result is 1 for success and 0 for failure.
  close_fmu();
  if (!path) return 1;
  std::string reason;
  if (open_fmu(path, &reason)) return 1;
  if (why && why_size > 0) snprintf(why, static_cast<size_t>(why_size), "%s", reason.c_str());
  return 0;
}

// Ordinal 1 of the adapter is its open function (the loader calls it, never
// MDL_get_version).
__attribute__((constructor)) void install_open_entry() {
  MDL_ordinal_table[1] = reinterpret_cast<void *>(&open_entry);
}

// Covers unloading the adapter while an FMU is still open. With none open close_fmu returns at
// once.
__attribute__((destructor)) void close_at_unload() { close_fmu(); }

}  // namespace

// ---- the model code half of the interface ----------------------------------------

extern "C" {

int MDL_get_version(void) { return TESK_FMU_INTERFACE_VERSION; }
int MS_get_nvar(void) { return g_fmu ? static_cast<int>(g_fmu->records.size()) : 0; }
int MS_get_ntype(void) { return 6; }
int MS_get_ndomain(void) { return g_fmu ? 1 : 0; }
int MS_get_ntimedomain(void) { return g_fmu ? 1 : 0; }
int MS_get_nmodclass(void) { return 2; }
int MS_get_nmodinst(void) { return 2; }
int MS_get_nstate_float(void) { return 0; }
// Zero in co-simulation even if the description lists states, since the FMU integrates those
// itself.
int MS_get_nstate_double(void) { return g_fmu && g_fmu->me ? g_fmu->nstates : 0; }
const char *MU_get_rte_filename(void) { return nullptr; }

// MS_get_nvar is 0 when no FMU is open, so the range check also keeps g_fmu from being used while
// null.
TESK_VARIABLE *MS_var(int v) { return v >= 0 && v < MS_get_nvar() ? g_fmu->records[static_cast<size_t>(v)] : nullptr; }
TESK_TYPE *MS_type(int t) { return t >= 0 && t < 6 ? &g_types[t] : nullptr; }
TESK_DOMAIN *MS_domain(int d) { return d == 0 && g_fmu ? &g_fmu->domain : nullptr; }
TESK_MODCLASS *MS_modclass(int c) { return c >= 0 && c < 2 ? &g_modclasses[c] : nullptr; }
TESK_MODINST *MS_modinst(int m) { return m >= 0 && m < 2 ? &g_modinsts[m] : nullptr; }

// The engine's entry into the model. An initial call starts a fresh run; later calls compute
// derivatives at times[0] in model exchange or advance the FMU to that time in co-simulation.
void MS_do_step(int initial, const int *, const double *times) {
  if (!g_fmu) return;
  OpenFmu &f = *g_fmu;
  if (initial) {
    start_run();
    return;
  }
  // After a failure the engine may still call until it has stopped; the FMU must not be called any
  // more by then.
  if (f.failed || !f.initialised) return;
  if (f.me) evaluate(times[0]);
  else co_simulation_step(times[0]);
}

void MS_do_save_data(int domain, int slot) {
  if (!g_fmu || g_fmu->failed || !g_fmu->instance) return;
  auto &groups = domain == 0 ? g_fmu->outputs : domain == -1 ? g_fmu->fixed_results : g_fmu->outputs;
  if (domain != 0 && domain != -1) return;
  for (auto &g : groups) {
    // A failed read has stopped the run already, so neither this group nor the ones after it store
    // a sample.
    if (!get_group(g)) return;
    group_into_series(g, slot);
  }
}

void MS_do_save_hist_data(int, int) {}

// Bytes needed to save the computed variables of a domain: one double scalar over 501 samples
// takes 8 * 501 = 4008. Values without a domain are stored once, whatever nsample is.
int MS_get_save_var_size(int domain, int nsample) {
  if (!g_fmu || (domain != 0 && domain != -1)) return 0;
  long bytes = 0;
  for (auto &mv : g_fmu->vars)
    if (mv->record.level > 0 && mv->record.domain == domain)
      bytes += static_cast<long>(mv->record.size) * MS_ELEMENT_SIZE(mv->record.type);
  bytes *= domain == -1 ? 1 : nsample;
  // The sum is kept in a long and capped at the largest int, as the interface returns an int.
  return bytes > 0x7fffffff ? 0x7fffffff : static_cast<int>(bytes);
}

int MS_get_save_var_hist_size(int, int) { return 0; }
int MS_get_total_save_var_hist_size(const int *) { return 0; }
void MS_write_output(void) {}

}  // extern "C"
