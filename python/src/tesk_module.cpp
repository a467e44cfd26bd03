// The native side of the tesk Python package: the host side of models
// (loader, model items) and teskrun's run set-up and result table, bound
// for Python. One model is loaded in a process at a time, as in the
// viewer and teskrun; the Python classes load the model they stand for
// again when another one was loaded since.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "data_input.h"
#include "model_items.h"
#include "model_loader.h"
#include "osport.h"
#include "run_options.h"
#include "run_output.h"
#include "run_setup.h"
#include "sweep_files.h"
#include "sweep_plan.h"
#include "terminal_hooks.h"

namespace py = pybind11;

namespace {

const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

// The error every failure of a model, its inputs or its run raises.
struct ModelError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string loaded_path;

void require_model() {
  if (!gui_model_loaded()) throw ModelError("no model is loaded");
}

void setup(const std::string &probe_program) {
  teskrun::install_terminal_hooks();
  teskrun::read_model_options(true);
  // Each load is tried first in teskrun started as the load helper, so a
  // library that crashes while it loads takes down the helper, not Python.
  if (!probe_program.empty()) gui_set_model_probe(probe_program.c_str(), 0);
}

void load(const std::string &path) {
  std::string error;
  if (!teskrun::load_checked(path, &error)) {
    loaded_path.clear();
    throw ModelError(error);
  }
  loaded_path = path;
}

std::string current() { return gui_model_loaded() ? loaded_path : std::string(); }

int var_id(const std::string &name) {
  int id = gui_var_id(name.c_str());
  if (id < 0) {
    std::string near = teskrun::nearest_variable(name);
    throw ModelError("the model has no variable '" + name + "'" + (near.empty() ? "" : " (nearest: " + near + ")"));
  }
  return id;
}

// The Python name of a table column: element names where the index type
// of a dimension has them (main.Share[North]), else the index values of
// the table's name (main.A[1][2]).
std::string element_label(int var, const std::string &column) {
  size_t open = column.find('[');
  if (open == std::string::npos) return column;
  std::string name = column.substr(0, open);
  int d = 0;
  for (size_t at = open; at != std::string::npos; at = column.find('[', at + 1), ++d) {
    int index = std::atoi(column.c_str() + at + 1);
    const char *label = ms().MS_get_type_element_name(ms().MS_get_var_dim_type(var, d), index);
    name += "[" + (label && *label ? std::string(label) : std::to_string(index)) + "]";
  }
  return name;
}

py::list variables() {
  require_model();
  py::list rows;
  for (int v = 0, n = ms().MS_get_nvar(); v < n; ++v) {
    const char *name = ms().MS_get_var_name(v);
    py::dict row;
    row["name"] = name ? name : "";
    row["type"] = teskrun::variable_type_text(v);
    row["dims"] = teskrun::variable_dims_text(v);
    row["domain"] = teskrun::variable_domain_text(v);
    row["size"] = ms().MS_get_var_size(v);
    row["input"] = ms().MS_get_var_level(v) == 0 && ms().MS_get_var_type(v) != MS_TYPE_VOID;
    rows.append(row);
  }
  return rows;
}

// One parameter of a run, checked before anything is set.
struct Param {
  int var = -1;
  std::vector<double> times;   // the series' own times, or the input's
  std::vector<double> values;  // times x elements
};

Param check_param(const std::string &name, py::object times_obj, py::array_t<double, py::array::c_style> values) {
  Param p;
  p.var = var_id(name);
  if (ms().MS_get_var_level(p.var) != 0 || ms().MS_get_var_type(p.var) == MS_TYPE_VOID)
    throw ModelError("'" + name + "' is computed by the model, not an input");
  long size = ms().MS_get_var_size(p.var);
  long given = static_cast<long>(values.size());
  const double *data = values.data();
  for (long i = 0; i < given; ++i)
    if (!std::isfinite(data[i])) throw ModelError("'" + name + "' is given a value that is not finite");
  if (!times_obj.is_none()) {
    auto times = times_obj.cast<py::array_t<double, py::array::c_style | py::array::forcecast>>();
    long nt = static_cast<long>(times.size());
    if (nt < 1) throw ModelError("'" + name + "' is given an empty series");
    if (given != nt * size)
      throw ModelError("'" + name + "' has " + std::to_string(size) + " element(s): a series of " + std::to_string(nt) +
                       " time(s) needs " + std::to_string(nt * size) + " values, not " + std::to_string(given));
    p.times.assign(times.data(), times.data() + nt);
    for (long k = 0; k < nt; ++k) {
      if (!std::isfinite(p.times[k]) || (k > 0 && !(p.times[k] > p.times[k - 1])))
        throw ModelError("the times of '" + name + "' must be finite and increasing");
    }
    p.values.assign(data, data + given);
    return p;
  }
  if (given != 1 && given != size)
    throw ModelError("'" + name + "' has " + std::to_string(size) + " element(s) (dimensions " +
                     teskrun::variable_dims_text(p.var) + "), not " + std::to_string(given));
  // A value without times holds at every time point of the input.
  int n = 0;
  double *t = nullptr;
  void *v = nullptr;
  if (ms().MS_get_var_data(p.var, &n, &t, &v) && n > 0 && t) p.times.assign(t, t + n);
  else p.times.assign(1, ms().MS_get_tmin());
  p.values.resize(p.times.size() * static_cast<size_t>(size));
  for (size_t k = 0; k < p.values.size(); ++k) p.values[k] = data[given == 1 ? 0 : static_cast<long>(k) % size];
  return p;
}

// The time settings of domain "t" and the method, kept across a run with
// settings of its own.
struct TimeSettings {
  bool any = false;
  double min = 0, max = 0, step = 0, sample = 0;
  int method = 0;
  void save() {
    any = ms().MS_get_ndomain() > 0;
    if (!any) return;
    min = ms().MS_get_domain_min(0), max = ms().MS_get_domain_max(0);
    step = ms().MS_get_domain_step(0), sample = ms().MS_get_domain_sample(0);
    method = ms().MS_get_method();
  }
  void restore() const {
    if (!any) return;
    ms().MS_set_domain_min(0, min), ms().MS_set_domain_max(0, max);
    ms().MS_set_domain_step(0, step), ms().MS_set_domain_sample(0, sample);
    ms().MS_set_method(method);
  }
};

py::tuple run(py::list params, py::object columns, py::dict settings, py::object seed) {
  require_model();
  if (gui_model_running()) throw ModelError("a run is going on");
  teskrun::RunOptions o;
  auto take = [&](const char *key, bool *has, double *value) {
    if (!settings.contains(key) || settings[key].is_none()) return;
    *has = true;
    *value = settings[key].cast<double>();
    if (!std::isfinite(*value)) throw ModelError(std::string(key) + " must be a finite number");
  };
  take("start", &o.has_start, &o.start);
  take("end", &o.has_end, &o.end);
  take("step", &o.has_step, &o.step);
  take("sample", &o.has_sample, &o.sample);
  if (settings.contains("method") && !settings["method"].is_none()) {
    o.has_method = true;
    o.method = settings["method"].cast<int>();
  }

  // Everything is checked before the model is changed.
  std::vector<Param> checked;
  for (py::handle h : params) {
    py::tuple t = h.cast<py::tuple>();
    checked.push_back(check_param(t[0].cast<std::string>(), t[1], t[2].cast<py::array_t<double, py::array::c_style |
                                                                                                   py::array::forcecast>>()));
  }
  std::vector<int> vars;
  if (!columns.is_none())
    for (py::handle h : columns) vars.push_back(var_id(h.cast<std::string>()));
  if (columns.is_none())
    for (int v = 0, n = ms().MS_get_nvar(); v < n; ++v) {
      int nd = 0, *domains = nullptr;
      if (ms().MS_get_var_type(v) == MS_TYPE_VOID) continue;
      // User functions, whose x values are no times, have no rows.
      if (ms().MS_get_var_domains(v, &nd, &domains) && nd > 0 && domains && domains[0] >= 0 &&
          !ms().MS_get_domain_istime(domains[0]))
        continue;
      vars.push_back(v);
    }

  TimeSettings kept;
  kept.save();
  // Whatever happens, the run's parameters and settings are undone after it.
  struct Undo {
    const TimeSettings &kept;
    std::vector<int> inputs;
    ~Undo() {
      for (int v : inputs) ms().MS_reset_var_data(v);
      kept.restore();
    }
  } undo{kept, {}};
  std::string error;
  if (!teskrun::apply_time_settings(o, &error) || !teskrun::check_step_count(&error)) throw ModelError(error);
  for (const Param &p : checked) {
    undo.inputs.push_back(p.var);
    if (!teskrun::set_series(p.var, static_cast<int>(p.times.size()), p.times.data(), p.values.data()))
      throw ModelError(std::string("the model refused the values of '") + ms().MS_get_var_name(p.var) + "'");
  }
  if (!seed.is_none()) osport_seed_random(seed.cast<unsigned long long>());
  {
    py::gil_scoped_release release;
    gui_run_model();
  }
  double stopped_at = 0, end = 0;
  if (teskrun::run_cut_short(&stopped_at, &end) && teskrun::run_stored_nothing())
    throw ModelError("the run computed nothing");
  teskrun::ResultTable table;
  teskrun::result_table(vars, &table);
  size_t rows = table.times.size(), width = table.columns.size();
  py::array_t<double> times(static_cast<py::ssize_t>(rows));
  std::memcpy(times.mutable_data(), table.times.data(), rows * sizeof(double));
  py::array_t<double> values({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(width)});
  double *out = values.mutable_data();
  for (size_t i = 0; i < rows * width; ++i) out[i] = table.present[i] ? table.values[i] : NAN;
  py::list names, types;
  for (size_t c = 0; c < width; ++c) {
    names.append(element_label(table.vars[c], table.columns[c]));
    types.append(table.types[c]);
  }
  std::string cut;
  if (teskrun::run_cut_short(&stopped_at, &end)) {
    char line[160];
    snprintf(line, sizeof line, "the run stopped at t = %g before its end at t = %g (a run-time error)", stopped_at,
             end);
    cut = line;
  }
  return py::make_tuple(times, values, names, types, cut);
}

py::dict time_settings() {
  require_model();
  py::dict d;
  if (ms().MS_get_ndomain() < 1) return d;
  d["start"] = ms().MS_get_domain_min(0);
  d["end"] = ms().MS_get_domain_max(0);
  d["step"] = ms().MS_get_domain_step(0);
  d["sample"] = ms().MS_get_domain_sample(0);
  d["method"] = ms().MS_get_method();
  return d;
}

// The kept variables of a sweep's parts, read as teskrun wrote them:
// per part its layout and its records, one per run.
py::tuple read_part(const std::string &stem) {
  teskrun::PartLayout layout;
  std::string error;
  if (!teskrun::read_layout(stem + ".layout", &layout, &error)) throw ModelError(error);
  long long runs = layout.end - layout.first, per = layout.record_values();
  int fd = teskrun::open_part_file(stem + ".bin", &error);
  if (fd < 0) throw ModelError(error);
  py::array_t<double> data({static_cast<py::ssize_t>(runs), static_cast<py::ssize_t>(per)});
  size_t want = static_cast<size_t>(runs * per) * sizeof(double), got = 0;
  char *buf = reinterpret_cast<char *>(data.mutable_data());
  while (got < want) {
    ssize_t n = read(fd, buf + got, want - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != want) throw ModelError(stem + ".bin is shorter than its layout says");
  py::list vars;
  for (const teskrun::KeptVariable &v : layout.vars) {
    py::list ranges;
    for (auto &r : v.ranges) ranges.append(py::make_tuple(r.first, r.second));
    vars.append(py::make_tuple(v.name, v.size, py::cast(v.times), ranges));
  }
  return py::make_tuple(layout.first, layout.end, vars, data);
}

// The element names of the loaded model's variable, as run() names its
// columns.
std::vector<std::string> column_names(const std::string &name) {
  require_model();
  int var = var_id(name);
  std::vector<std::string> out;
  for (const std::string &column : teskrun::element_columns(var)) out.push_back(element_label(var, column));
  return out;
}

// The seed of the model's own random numbers in each of the runs of a
// plan, as the sweep engine seeds them.
std::vector<unsigned long long> plan_seeds(const std::string &file, const std::vector<long long> &runs,
                                           py::object seed) {
  teskrun::SweepPlan plan;
  std::string error;
  if (!teskrun::read_sweep_plan(file, &plan, &error)) throw ModelError(error);
  if (!seed.is_none()) plan.seed = seed.cast<uint64_t>();
  std::vector<unsigned long long> out;
  for (long long r : runs) out.push_back(plan.model_seed(r));
  return out;
}

}  // namespace

PYBIND11_MODULE(_tesk, m) {
  m.doc() = "The native side of the tesk package (use the tesk module).";
  py::register_exception<ModelError>(m, "ModelError");
  m.def("setup", &setup, "Installs the hooks of a run without a window; the load helper program.");
  m.def("load", &load, "Loads a model library (checked, as teskrun loads it).");
  m.def("current", &current, "The path of the loaded model, '' for none.");
  m.def("variables", &variables, "Rows of the variable table of the loaded model.");
  m.def("run", &run, "One run of the loaded model: (times, values, columns, types, cut short).");
  m.def("time_settings", &time_settings, "The time settings of the domain t.");
  m.def("read_part", &read_part, "One part of a sweep's results folder.");
  m.def("plan_seeds", &plan_seeds, "The model seeds of runs of a sweep plan.");
  m.def("column_names", &column_names, "The column names of a variable's elements.");
}
