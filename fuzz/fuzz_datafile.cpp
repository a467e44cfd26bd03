// Data files: any bytes are read without a crash, and whatever the reader
// stored, the writer writes and the reader reads back unchanged.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tesk_model.h"

namespace {

// Feeds arbitrary bytes to the data file reader, then checks that what it stored survives being
// written and read again. series() copies each variable's points out of the model as doubles, so
// the first reading can still be compared after the model's data has been cleared and refilled
// from the written file.
struct Series {
  int n = 0;
  std::vector<double> times;
  std::vector<double> values;  // every element as a double
};

Series series(int var) {
  Series s;
  double *t = nullptr;
  void *v = nullptr;
  MS_get_var_data(var, &s.n, &t, &v);
  TESK_VARIABLE *rec = MS_var(var);
  for (int k = 0; k < s.n; k++) s.times.push_back(t[k]);
  // Each point holds rec->size elements: 3 points of size 4 give 12 values but only 3 times.
  size_t count = static_cast<size_t>(s.n) * static_cast<size_t>(rec->size);
  for (size_t i = 0; i < count; i++) {
    switch (rec->type) {
      case MS_TYPE_REAL: s.values.push_back(static_cast<float *>(v)[i]); break;
      case MS_TYPE_DOUBLE: s.values.push_back(static_cast<double *>(v)[i]); break;
      case MS_TYPE_BYTE: s.values.push_back(static_cast<unsigned char *>(v)[i]); break;
      default: s.values.push_back(static_cast<int *>(v)[i]);
    }
  }
  return s;
}

// NaN never equals itself, so a NaN that comes back as NaN has to be accepted separately.
bool same(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The static initialiser makes MS_init run once per process, while the lines below run for every
  // input.
  static bool ready = (MS_init(), true);
  (void)ready;
  MS_init_input_values();
  std::string in = fuzz::put_file("in.dat", data, size);
  MS_read_var_data(in.c_str(), 0, nullptr);

  int nvar = MS_get_nvar();
  std::vector<Series> before;
  for (int v = 0; v < nvar; v++) before.push_back(series(v));
  std::string out = fuzz::scratch_dir() + "/out.dat";
  fuzz::check(MS_write_var_data(out.c_str(), 0, nullptr) == nvar, "every variable is written");
  // Emptied first, so that the second reading cannot pass on data left over from the first.
  for (int v = 0; v < nvar; v++) MS_set_var_data(v, 0, nullptr, nullptr);
  MS_read_var_data(out.c_str(), 0, nullptr);
  for (int v = 0; v < nvar; v++) {
    Series after = series(v);
    const Series &b = before[v];
    fuzz::check(after.n == b.n, "a written file reads back the same number of points");
    // A single point is written without its time and reads back at 0.
    for (int k = 0; k < b.n && b.n > 1; k++) fuzz::check(same(after.times[k], b.times[k]), "times read back");
    for (size_t i = 0; i < b.values.size(); i++) fuzz::check(same(after.values[i], b.values[i]), "values read back");
  }
  return 0;
}
