// The variable list, data files and CSV files of teskrun.
#include "run_output.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>

#include "data_input.h"
#include "model_items.h"
#include "model_loader.h"
#include "osport.h"
#include "text_numbers.h"

namespace teskrun {

namespace {

const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

// Dimension ranges of a variable (lowest, highest index value).
std::vector<std::pair<int, int>> dim_ranges(int var) {
  std::vector<std::pair<int, int>> ranges;
  int ndim = 0;
  int *sizes = nullptr;
  ms().MS_get_var_dimensions(var, &ndim, &sizes);
  for (int d = 0; d < ndim; ++d) {
    int lo = 0, hi = 0;
    if (!ms().MS_get_var_dim_range(var, d, &lo, &hi)) {
      lo = 1;
      hi = sizes ? sizes[d] : 0;
    }
    ranges.emplace_back(lo, hi);
  }
  return ranges;
}

std::string type_text(int var) {
  int org = ms().MS_get_var_org_type(var);
  int storage = ms().MS_get_var_type(var);
  const char *declared = ms().MS_get_type_name(org);
  std::string text = declared ? declared : "???";
  const char *stored = ms().MS_get_type_name(storage);
  if (org != storage) text += std::string(" (") + (stored ? stored : "???") + ")";
  return text;
}

std::string dims_text(int var) {
  int ndim = 0;
  int *sizes = nullptr;
  if (!ms().MS_get_var_dimensions(var, &ndim, &sizes) || ndim == 0 || !sizes) return "-";
  std::string text = "[";
  for (int d = 0; d < ndim; ++d) text += (d ? "," : "") + std::to_string(sizes[d]);
  return text + "]";
}

std::string domain_text(int var) {
  int n = 0;
  int *domains = nullptr;
  if (!ms().MS_get_var_domains(var, &n, &domains) || n < 1 || !domains) return "-";
  int d = domains[0];
  if (d < 0 || d >= ms().MS_get_ndomain()) return "-";
  const char *name = ms().MS_get_domain_name(d);
  return name ? name : "-";
}

// Column names of a variable's elements, row-major.
void element_names(int var, std::vector<std::string> *names) {
  const char *base = ms().MS_get_var_name(var);
  std::string name = base ? base : "";
  std::vector<std::pair<int, int>> ranges = dim_ranges(var);
  if (ranges.empty()) {
    names->push_back(name);
    return;
  }
  std::vector<int> index;
  for (auto &r : ranges) {
    if (r.second < r.first) return;  // an empty dimension has no elements
    index.push_back(r.first);
  }
  for (;;) {
    std::string column = name;
    for (int i : index) column += "[" + std::to_string(i) + "]";
    names->push_back(column);
    // Next index, last dimension fastest.
    int d = static_cast<int>(index.size()) - 1;
    while (d >= 0 && index[d] == ranges[d].second) {
      index[d] = ranges[d].first;
      --d;
    }
    if (d < 0) return;
    ++index[d];
  }
}

std::vector<int> all_variables() {
  std::vector<int> vars;
  for (int v = 0, n = ms().MS_get_nvar(); v < n; ++v) vars.push_back(v);
  return vars;
}

// Values in the shortest text that reads back exactly, laid out as "%.9g"
// (reals) and "%.17g" (doubles and times) lay them out; whole numbers for
// the other types. Each cell of a row keeps the text it wrote: a value
// equal (bit for bit) to the one in the row above, as most inputs and many
// results are from row to row, is copied instead of formatted again.
struct CellText {
  double value = 0;
  int length = -1;  // -1: nothing written yet
  char text[40];
};

// One variable's columns: its stored series, walked along with the rows.
struct CsvColumn {
  int var = 0, type = 0, width = 0;
  int n = 0;
  double *times = nullptr;
  void *values = nullptr;
  int next = 0;  // first stored point not before the current row
  bool computed = false, constant = false;
};

// The time domain of a variable, -1 for none.
int domain_of(int var) {
  int n = 0;
  int *domains = nullptr;
  return ms().MS_get_var_domains(var, &n, &domains) && n > 0 && domains ? domains[0] : -1;
}

// The sample times the run stored for time domain d: those of its
// computed variables (a run cut short stored fewer). A domain without a
// computed variable has its times from its settings.
std::vector<double> sample_times(int d) {
  for (int v = 0, n = ms().MS_get_nvar(); v < n; ++v) {
    if (ms().MS_get_var_level(v) <= 0 || domain_of(v) != d) continue;
    int count = 0;
    double *times = nullptr;
    if (ms().MS_get_var_time(v, &count, &times) && times) return std::vector<double>(times, times + count);
  }
  std::vector<double> out;
  double lo = ms().MS_get_domain_min(d), hi = ms().MS_get_domain_max(d), step = ms().MS_get_domain_sample(d);
  if (!(step > 0) || !(hi >= lo) || (hi - lo) / step > 1e8) return out;
  for (long k = 0; lo + static_cast<double>(k) * step < hi; ++k) out.push_back(lo + static_cast<double>(k) * step);
  out.push_back(hi);
  return out;
}

// Formats one cell of a CSV row: the shortest text that reads back as the
// stored value. A value equal (bit for bit) to the one the cell wrote last
// is copied instead of formatted again.
void put_cell_value(tesk_text::BufferedText &out, CellText &cell, double v, int type) {
  if (cell.length >= 0 && std::memcmp(&v, &cell.value, sizeof v) == 0) {
    out.put(cell.text, static_cast<size_t>(cell.length));
    return;
  }
  switch (type) {
    case MS_TYPE_REAL:
      cell.length = tesk_text::shortest_text(cell.text, v, true, 9);
      break;
    case MS_TYPE_DOUBLE:
      cell.length = tesk_text::shortest_text(cell.text, v, false, 17);
      break;
    default:
      cell.length = static_cast<int>(
          std::to_chars(cell.text, cell.text + sizeof cell.text, static_cast<long long>(v)).ptr - cell.text);
  }
  cell.value = v;
  out.put(cell.text, static_cast<size_t>(cell.length));
}

int write_csv_file(const char *temp_path, void *context) {
  const ResultTable &table = *static_cast<const ResultTable *>(context);
  FILE *out = fopen(temp_path, "w");
  if (!out) return 0;
  {
    tesk_text::BufferedText text(out);
    text.put("time");
    for (const std::string &n : table.columns) {
      text.put(',');
      text.put(n.c_str(), n.size());
    }
    text.put('\n');
    size_t width = table.columns.size();
    std::vector<CellText> cells(width);
    for (size_t r = 0; r < table.times.size(); ++r) {
      text.put_real(table.times[r], false, 17);
      for (size_t c = 0; c < width; ++c) {
        text.put(',');
        if (table.present[r * width + c]) put_cell_value(text, cells[c], table.values[r * width + c], table.types[c]);
      }
      text.put('\n');
    }
    text.flush();
  }
  bool ok = !ferror(out);
  if (fclose(out) != 0) ok = false;
  return ok ? 1 : 0;
}

std::string reason(const std::string &path) { return "cannot write " + path + ": " + strerror(errno); }

}  // namespace

void result_table(const std::vector<int> &vars_in, ResultTable *table) {
  std::vector<int> vars = vars_in.empty() ? all_variables() : vars_in;
  *table = ResultTable();
  // The rows are the run's sample times, whatever the variables are: the
  // data points of an input add none.
  std::vector<CsvColumn> columns;
  std::vector<double> &rows = table->times;
  std::vector<int> domains_done;
  for (int var : vars) {
    std::vector<std::string> names;
    element_names(var, &names);
    CsvColumn c;
    c.var = var;
    c.type = ms().MS_get_var_type(var);
    c.width = static_cast<int>(names.size());
    c.computed = ms().MS_get_var_level(var) > 0;
    for (std::string &n : names) {
      table->columns.push_back(std::move(n));
      table->vars.push_back(var);
      table->types.push_back(c.type);
    }
    int d = domain_of(var);
    c.constant = d < 0;
    if (d < 0 && ms().MS_get_ndomain() > 0) d = 0;
    if (d >= 0 && std::find(domains_done.begin(), domains_done.end(), d) == domains_done.end()) {
      domains_done.push_back(d);
      std::vector<double> times = sample_times(d);
      rows.insert(rows.end(), times.begin(), times.end());
    }
    columns.push_back(c);
  }
  if (domains_done.empty()) rows.push_back(0);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // The store's arrays stay put while nothing is set or run.
  for (CsvColumn &c : columns)
    if (!ms().MS_get_var_data(c.var, &c.n, &c.times, &c.values) || !c.times || !c.values) c.n = 0;

  size_t width = table->columns.size();
  table->values.assign(rows.size() * width, 0.0);
  table->present.assign(rows.size() * width, 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    double t = rows[r];
    size_t at = r * width;
    for (CsvColumn &c : columns) {
      // A constant's one point is on every row; a computed variable's
      // sample at the row's time, where it has one (another time domain
      // may have other times); an input's value at that time, read
      // between its data points as the model reads it.
      const void *values = nullptr;
      long first = 0;
      if (c.n > 0 && c.constant) {
        values = c.values;
      } else if (c.n > 0 && c.computed) {
        while (c.next < c.n && c.times[c.next] < t) ++c.next;
        if (c.next < c.n && c.times[c.next] == t) {
          values = c.values;
          first = static_cast<long>(c.next) * c.width;
        }
      } else if (c.n == 1) {
        values = c.values;
      } else if (c.n > 1) {
        int ntime = 0, nelem = 0;
        double *sel_times = nullptr;
        void *sel = nullptr;
        if (ms().MS_get_var_sel_data(c.var, t, t, nullptr, &ntime, &nelem, &sel_times, &sel) && sel && ntime >= 1 &&
            nelem == c.width)
          values = sel;
      }
      for (int e = 0; e < c.width; ++e, ++at) {
        if (!values) continue;
        table->values[at] = gui_element_value(values, c.type, first + e);
        table->present[at] = 1;
      }
    }
  }
}

std::vector<std::string> element_columns(int var) {
  std::vector<std::string> names;
  element_names(var, &names);
  return names;
}

std::string variable_type_text(int var) { return type_text(var); }
std::string variable_dims_text(int var) { return dims_text(var); }
std::string variable_domain_text(int var) { return domain_text(var); }

void list_variables(FILE *out) {
  int n = ms().MS_get_nvar();
  size_t width = 4;
  for (int v = 0; v < n; ++v) {
    const char *name = ms().MS_get_var_name(v);
    if (name) width = std::max(width, strlen(name));
  }
  int w = static_cast<int>(width);
  fprintf(out, "%-*s  %-16s %-14s %-8s %s\n", w, "name", "type", "dimensions", "domain", "level");
  for (int v = 0; v < n; ++v) {
    const char *name = ms().MS_get_var_name(v);
    fprintf(out, "%-*s  %-16s %-14s %-8s %d\n", w, name ? name : "", type_text(v).c_str(), dims_text(v).c_str(),
            domain_text(v).c_str(), ms().MS_get_var_level(v));
  }
}

bool write_data_file(const std::string &path, const std::vector<int> &vars, std::string *error) {
  // The model writes the file through a temporary one itself; its own
  // warning is told here in one line, with the reason.
  int n = static_cast<int>(vars.size());
  int wanted = n > 0 ? n : ms().MS_get_nvar();
  struct Job {
    const std::string &path;
    int n;
    const int *vars;
    int written;
    int error;
  } job = {path, n, vars.empty() ? nullptr : vars.data(), 0, 0};
  caught_stderr_lines(
      [](void *context) {
        Job &j = *static_cast<Job *>(context);
        errno = 0;
        j.written = ms().MS_write_var_data(j.path.c_str(), j.n, j.vars);
        j.error = errno;
      },
      &job);
  if (job.written < wanted) {
    *error = "cannot write " + path + (job.error ? std::string(": ") + strerror(job.error) : "");
    return false;
  }
  return true;
}

bool write_csv(const std::string &path, const std::vector<int> &vars, std::string *error) {
  ResultTable table;
  result_table(vars, &table);
  errno = 0;
  if (!osport_replace_file(path.c_str(), write_csv_file, &table)) {
    *error = errno ? reason(path) : "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace teskrun
