// The variable list, data files and CSV files of teskrun.
#include "run_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model_items.h"
#include "model_loader.h"
#include "safe_write.h"

namespace teskrun {

namespace {

// The model calls of this file go through the loader's slots. The slots are null until
// gui_load_model_library has succeeded once, so list_variables, write_data_file and write_csv need
// a loaded model.
const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

// Dimension ranges of a variable (lowest, highest index value).
std::vector<std::pair<int, int>> dim_ranges(int var) {
  std::vector<std::pair<int, int>> ranges;
  int ndim = 0;
  int *sizes = nullptr;
  ms().MS_get_var_dimensions(var, &ndim, &sizes);
  for (int d = 0; d < ndim; ++d) {
    int lo = 0, hi = 0;
    // A dimension without a range of its own counts from 1, so size 3 gives 1..3. Without sizes
    // the range becomes 1..0, which element_names takes as an empty dimension.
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
  // The stored type follows in parentheses when its code differs from the declared one.
  if (org != storage) text += std::string(" (") + (stored ? stored : "???") + ")";
  return text;
}

std::string dims_text(int var) {
  int ndim = 0;
  int *sizes = nullptr;
  if (!ms().MS_get_var_dimensions(var, &ndim, &sizes) || ndim == 0 || !sizes) return "-";
  std::string text = "[";
  // Sizes 3 and 4 give "[3,4]".
  for (int d = 0; d < ndim; ++d) text += (d ? "," : "") + std::to_string(sizes[d]);
  return text + "]";
}

std::string domain_text(int var) {
  int n = 0;
  int *domains = nullptr;
  if (!ms().MS_get_var_domains(var, &n, &domains) || n < 1 || !domains) return "-";
  int d = domains[0];
  // Checks the first domain's index before the name lookup; an index outside the model's domains
  // shows as "-".
  if (d < 0 || d >= ms().MS_get_ndomain()) return "-";
  const char *name = ms().MS_get_domain_name(d);
  return name ? name : "-";
}

// Column names of a variable's elements, row-major.
void element_names(int var, std::vector<std::string> *names) {
  const char *base = ms().MS_get_var_name(var);
  std::string name = base ? base : "";
  std::vector<std::pair<int, int>> ranges = dim_ranges(var);
  // A variable without dimensions is a single column under its bare name.
  if (ranges.empty()) {
    names->push_back(name);
    return;
  }
  std::vector<int> index;
  for (auto &r : ranges) {
    if (r.second < r.first) return;  // an empty dimension has no elements
    index.push_back(r.first);
  }
  // Counts through the indices like an odometer: ranges 1..2 and 0..1 give [1][0], [1][1], [2][0],
  // [2][1].
  for (;;) {
    std::string column = name;
    for (int i : index) column += "[" + std::to_string(i) + "]";
    names->push_back(column);
    // Next index, last dimension fastest.
    int d = static_cast<int>(index.size()) - 1;
    // Dimensions at their upper end go back to their lowest index and carry to the one before; a
    // carry out of the first dimension (d is -1) means that the last element has been named.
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

void format_value(FILE *out, const void *values, int type, long i) {
  double v = gui_element_value(values, type, i);
  // Nine significant digits are enough to read a float back unchanged, and 17 do the same for a
  // double. The other types are printed without decimals.
  switch (type) {
    case MS_TYPE_REAL:
      fprintf(out, "%.9g", v);
      break;
    case MS_TYPE_DOUBLE:
      fprintf(out, "%.17g", v);
      break;
    default:
      fprintf(out, "%.0f", v);
  }
}

struct CsvJob {
  std::vector<int> vars;
};

// Callback of gui_replace_file, which puts the temporary file in place only when this returns
// non-zero. The first pass writes the heading and collects the times, the second writes one row
// per distinct time.
int write_csv_file(const char *temp_path, void *context) {
  const CsvJob &job = *static_cast<const CsvJob *>(context);
  FILE *out = fopen(temp_path, "w");
  if (!out) return 0;

  std::vector<int> widths;  // columns per variable
  std::vector<double> rows;
  fputs("time", out);
  for (int var : job.vars) {
    std::vector<std::string> names;
    element_names(var, &names);
    for (const std::string &n : names) fprintf(out, ",%s", n.c_str());
    // Added even when it is 0, so that widths[k] belongs to job.vars[k].
    widths.push_back(static_cast<int>(names.size()));
    int n = 0;
    double *times = nullptr;
    if (ms().MS_get_var_time(var, &n, &times) && times) rows.insert(rows.end(), times, times + n);
  }
  fputc('\n', out);
  std::sort(rows.begin(), rows.end());
  // unique drops only neighbouring equals, hence the sort before it. Times 0, 1, 2 and 0, 0.5, 1
  // merge into the rows 0, 0.5, 1, 2.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  for (double t : rows) {
    fprintf(out, "%.17g", t);
    for (size_t k = 0; k < job.vars.size(); ++k) {
      int var = job.vars[k];
      int type = ms().MS_get_var_type(var);
      int n = 0;
      double *times = nullptr;
      // A variable with a single time counts for every row; otherwise the row must lie between its
      // first and last time. With times 0 to 10, the row at 12 gets empty cells.
      bool covered = ms().MS_get_var_time(var, &n, &times) && times && n > 0 &&
                     (n == 1 || (t >= times[0] && t <= times[n - 1]));
      int ntime = 0, nelem = 0;
      double *sel_times = nullptr;
      void *values = nullptr;
      // The element count must match the heading's columns, because the loop over e reads that
      // many elements from values.
      bool have = covered && ms().MS_get_var_sel_data(var, t, t, nullptr, &ntime, &nelem, &sel_times, &values) &&
                  values && ntime >= 1 && nelem == widths[k];
      // The commas are written with or without data, so later columns stay in line: three missing
      // elements give ",,,".
      for (int e = 0; e < widths[k]; ++e) {
        fputc(',', out);
        if (have) format_value(out, values, type, e);
      }
    }
    fputc('\n', out);
  }
  bool ok = !ferror(out);
  // Buffered data may reach the disk only at fclose, so its result counts as a write error too.
  if (fclose(out) != 0) ok = false;
  return ok ? 1 : 0;
}

std::string reason(const std::string &path) { return "cannot write " + path + ": " + strerror(errno); }

}  // namespace

void list_variables(FILE *out) {
  int n = ms().MS_get_nvar();
  // Starts at the length of the heading "name"; the first pass widens it to the longest variable
  // name.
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
  // The model writes the file through a temporary one itself.
  int n = static_cast<int>(vars.size());
  // An empty list stands for the whole model: the call then gets 0 and a null pointer, and success
  // is measured against the number of all variables.
  int wanted = n > 0 ? n : ms().MS_get_nvar();
  if (ms().MS_write_var_data(path.c_str(), n, vars.empty() ? nullptr : vars.data()) < wanted) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool write_csv(const std::string &path, const std::vector<int> &vars, std::string *error) {
  CsvJob job;
  job.vars = vars.empty() ? all_variables() : vars;
  // Cleared so that a zero after the call means a failure without a system error; the message then
  // names just the path.
  errno = 0;
  if (!gui_replace_file(path.c_str(), write_csv_file, &job)) {
    *error = errno ? reason(path) : "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace teskrun
