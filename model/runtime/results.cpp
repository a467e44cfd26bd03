// Results and history of a run, and the values the model code reads from
// the store: inputs at the current time, earlier values and previous
// values of history points.
#include "runtime_internal.h"
#include "time_grid.h"

#include <cstdlib>
#include <cstring>

namespace teskrt {

namespace {

// Sample counts of the last run, per time domain.
int g_nsave_domain = 0;
int *g_nsample = nullptr;

// History of the last run. The history times of a domain are kept in a
// list only where something needs them stored: a variable of the domain
// keeps history values, a client asked for the list, or a point was saved
// at a time off the run's even grid. Otherwise the time of point k is the
// engine's tmin + k * step_mult * dt, computed when asked, so a run whose
// model keeps no history needs no memory per base step.
int g_nhist_domain = 0;
char *g_hist_block = nullptr;
double **g_hist_times = nullptr; // per domain: the list, or null
int *g_hist_cap = nullptr;
int *g_hist_saved = nullptr;
int *g_hist_mult = nullptr;      // per domain: base steps per history point
double g_hist_tmin = 0.0, g_hist_dt = 0.0;
tesk_time::Grid g_hist_grid; // the times of base steps from g_hist_tmin in steps of g_hist_dt
// The even grid the engine announced for the next MS_init_save_hist.
bool g_grid_pending = false;
double g_grid_tmin = 0.0, g_grid_dt = 0.0;
const int *g_grid_mult = nullptr;
// Which variables the model code marked as keeping history (non-null
// `hist` in its tables), remembered before the runtime first replaces it.
unsigned char *g_hist_marked = nullptr;

void free_sample_counts() {
  std::free(g_nsample);
  g_nsample = nullptr;
  g_nsave_domain = 0;
}

void free_history() {
  for (int d = 0; d < g_nhist_domain; d++)
    std::free(g_hist_times[d]);
  free_all(g_hist_times, g_hist_cap, g_hist_saved, g_hist_mult, g_hist_block);
  g_nhist_domain = 0;
}

// Time of history point k of domain d on the run's even grid (the engine
// saves point k at base step k * step_mult, at tmin + step * dt).
double grid_hist_time(int d, int k) {
  long long step = static_cast<long long>(k) * g_hist_mult[d];
  return g_hist_grid.at(step);
}

// The stored history time list of domain d, made from the grid on first
// need; the points saved later are written into it.
double *hist_list(int d) {
  if (!g_hist_times[d]) {
    size_t n = static_cast<size_t>(g_hist_cap[d]);
    double *list = static_cast<double *>(
        alloc_or_exit(sizeof(double) * (n ? n : 1), "malloc failed", "for saving time step history values"));
    for (int k = 0; k < g_hist_saved[d] && k < g_hist_cap[d]; k++)
      list[k] = grid_hist_time(d, k);
    g_hist_times[d] = list;
  }
  return g_hist_times[d];
}

// Time of saved history point k of domain d.
double hist_time(int d, int k) { return g_hist_times[d] ? g_hist_times[d][k] : grid_hist_time(d, k); }

// Prepares one computed variable's result series in the current dataset;
// `times` is the shared sample time list of its domain (null without one).
void prepare_results(TESK_VARIABLE *v, int ndomain, double tmin, double *times) {
  int ds = MS_get_dataset();
  bool timed = v->domain >= 0 && v->domain < ndomain;
  int nsample = timed ? g_nsample[v->domain] : 1;
  size_t vbytes = byte_count(static_cast<size_t>(nsample), static_cast<size_t>(v->size), element_size(v->type));
  if (nsample <= 0 || vbytes == 0) {
    clear_series(v);
    return;
  }
  const char *name = v->name ? v->name : "";
  // The last run's arrays are resized in place rather than freed: a rerun
  // of the same length then writes into memory that is already mapped.
  v->ntime[ds] = 0;
  series_times_changed(v);
  void *data = std::realloc(v->data[ds], vbytes);
  if (!data)
    MS_error_exit("Malloc failed for data of ", name, 1);
  v->data[ds] = data;
  advise_long_series(data, vbytes);
  if (timed) {
    // Every series of the domain in this dataset shares the one list.
    release_times(v->time[ds]);
    hold_times(times);
  } else {
    times = static_cast<double *>(std::realloc(take_own_times(v->time[ds]), sizeof(double)));
    if (!times)
      MS_error_exit("Malloc failed for timestamps of ", name, 1);
    times[0] = tmin;
  }
  v->time[ds] = times;
  v->data[ds] = data;
  v->ntime[ds] = 0; // grows as samples are saved
}

// Locates t in n ascending times: indices and weights of the two points
// around it. The search starts from a linear guess and walks from there,
// so evenly spaced times cost a step or two.
struct Located {
  int i0 = 0, i1 = 0;
  double w0 = 0.0, w1 = 0.0;
};

Located locate(const double *T, int n, double t) {
  Located r;
  if (n <= 0)
    return r;
  if (n == 1 || t <= T[0]) {
    r.w0 = 1.0;
    return r;
  }
  if (t >= T[n - 1]) {
    r.i0 = r.i1 = n - 1;
    r.w0 = 1.0;
    return r;
  }
  int k = 0;
  if (T[n - 1] != T[0]) {
    double guess = (n - 2) * (t - T[0]) / (T[n - 1] - T[0]);
    k = guess > 0 ? static_cast<int>(guess) : 0;
    if (k > n - 2)
      k = n - 2;
  }
  if (t == T[k]) {
    r.i0 = r.i1 = k;
    r.w0 = 1.0;
    return r;
  }
  if (t < T[k]) {
    while (k > 0 && t <= T[k])
      k--;
  } else {
    while (k <= n - 2 && t > T[k + 1])
      k++;
  }
  r.i0 = k;
  r.i1 = k + 1;
  if (T[r.i1] == T[r.i0]) {
    r.w0 = r.w1 = 0.5;
  } else {
    r.w1 = (t - T[r.i0]) / (T[r.i1] - T[r.i0]);
    r.w0 = 1.0 - r.w1;
  }
  return r;
}

void set_curval(TESK_VARIABLE *v, double t) {
  if (!v || !v->value || v->size <= 0)
    return;
  int ds = MS_get_dataset();
  int n = (v->ntime && MS_get_ndataset() > 0) ? v->ntime[ds] : 0;
  size_t size = static_cast<size_t>(v->size);
  if (n == 0) {
    std::memset(v->value, 0, size * element_size(v->type));
    return;
  }
  Located at = locate(v->time[ds], n, t);
  const char *D = static_cast<const char *>(v->data[ds]);
  size_t point = size * element_size(v->type);
  if (at.i0 == at.i1 && at.w0 == 1.0) {
    std::memcpy(v->value, D + at.i0 * point, point);
    return;
  }
  const char *p0 = D + at.i0 * point;
  const char *p1 = D + at.i1 * point;
  for (size_t e = 0; e < size; e++)
    store_element(v->type, v->value, e, at.w0 * element_value(v->type, p0, e) + at.w1 * element_value(v->type, p1, e));
}

int saved_points(const TESK_VARIABLE *v) {
  return v->domain >= 0 && v->domain < g_nhist_domain ? g_hist_saved[v->domain] : 0;
}

// Value of one element of an input's series at time t.
double input_value_at(const TESK_VARIABLE *v, int element, double t) {
  int ds = MS_get_dataset();
  int n = (v->ntime && MS_get_ndataset() > 0) ? v->ntime[ds] : 0;
  if (n == 0)
    return 0.0;
  Located at = locate(v->time[ds], n, t);
  const void *D = v->data[ds];
  size_t size = static_cast<size_t>(v->size);
  return at.w0 * element_value(v->type, D, at.i0 * size + element) +
         at.w1 * element_value(v->type, D, at.i1 * size + element);
}

// Value of one element at an earlier time t (history or input series).
double earlier_value(const TESK_VARIABLE *v, int element, double t) {
  if (!v || element < 0 || element >= v->size)
    return 0.0;
  if (v->level <= 0)
    return input_value_at(v, element, t);
  int s = saved_points(v);
  double current = v->value ? element_value(v->type, v->value, element) : 0.0;
  if (s == 0 || !v->hist)
    return current;
  const double *H = hist_list(v->domain);
  double last = H[s - 1];
  if (t >= last && (s <= 1 || t - last > 1e-6 * (last - H[s - 2])))
    return current;
  Located at = locate(H, s, t);
  size_t size = static_cast<size_t>(v->size);
  return at.w0 * element_value(v->type, v->hist, at.i0 * size + element) +
         at.w1 * element_value(v->type, v->hist, at.i1 * size + element);
}

// Value of one element n history points back, or `fallback`.
double previous_value(const TESK_VARIABLE *v, int element, int n, double fallback) {
  if (!v || element < 0 || element >= v->size || n <= 0)
    return fallback;
  int s = saved_points(v);
  if (v->level > 0) {
    if (s >= n && v->hist)
      return element_value(v->type, v->hist, static_cast<size_t>(s - n) * v->size + element);
    return fallback;
  }
  int ds = MS_get_dataset();
  int cnt = (v->ntime && MS_get_ndataset() > 0) ? v->ntime[ds] : 0;
  if (cnt < 2 || s < n)
    return fallback;
  double t = hist_time(v->domain, s - n);
  const double *T = v->time[ds];
  if (t < T[0] || t > T[cnt - 1])
    return fallback;
  return input_value_at(v, element, t);
}

// Whether MS_init_save_var prepares results for `v` (`timed`: of a time
// domain of the run).
bool gets_results(const TESK_VARIABLE *v, int ndomain, bool *timed) {
  *timed = v && v->domain >= 0 && v->domain < ndomain;
  return v && v->level > 0 && (v->domain < 0 || *timed || v->neq == 0);
}

// Bytes of a count of items of `per` bytes; a negative size counts none.
double times_bytes(int per, int count) { return per > 0 && count > 0 ? static_cast<double>(per) * count : 0.0; }

} // namespace

void announce_history_grid(double tmin, double dt, const int *step_mult) {
  g_grid_pending = true;
  g_grid_tmin = tmin;
  g_grid_dt = dt;
  g_grid_mult = step_mult;
}

double planned_storage_bytes(int ndomain, const int *nsample, const int *nhist) {
  // The size functions count int bytes, so they are asked for one sample
  // or history point and the plan's counts multiply that here.
  double bytes = times_bytes(MS_get_save_var_size(-1, 1), 1);
  for (int d = 0; d < ndomain; d++) {
    bytes += times_bytes(MS_get_save_var_size(d, 1), nsample[d]);
    bytes += times_bytes(static_cast<int>(sizeof(double)), nsample[d]); // the shared sample times
    double hist = times_bytes(MS_get_save_var_hist_size(d, 1), nhist[d]);
    if (hist > 0)
      bytes += hist + times_bytes(static_cast<int>(sizeof(double)), nhist[d]);
  }
  int nvar = MS_get_nvar();
  for (int i = 0; i < nvar; i++) {
    bool timed = false;
    if (gets_results(MS_var(i), ndomain, &timed) && !timed)
      bytes += sizeof(double); // the one time of a result without a domain
  }
  return bytes;
}

double reusable_storage_bytes(int ndomain) {
  if (MS_get_ndataset() <= 0)
    return 0.0;
  int ds = MS_get_dataset();
  double bytes = 0.0;
  int nvar = MS_get_nvar();
  for (int i = 0; i < nvar; i++) {
    TESK_VARIABLE *v = MS_var(i);
    bool timed = false;
    if (gets_results(v, ndomain, &timed) && v->ntime)
      bytes += times_bytes(v->size * element_size(v->type), v->ntime[ds]);
  }
  for (int d = 0; d < g_nhist_domain; d++)
    if (g_hist_times[d])
      bytes += times_bytes(static_cast<int>(sizeof(double)), g_hist_cap[d]);
  return bytes + (g_hist_block ? MS_get_total_save_var_hist_size(g_hist_cap) : 0);
}

void release_results() {
  free_sample_counts();
  free_history();
  free_all(g_hist_marked);
  g_grid_pending = false;
  g_grid_mult = nullptr;
}

} // namespace teskrt

using namespace teskrt;

extern "C" {

MS_API void MS_init_save_var(int ndomain, const int *nsample, const int *sample_mult, double tmin, double tend,
                             double dt) {
  if (MS_get_ndataset() == 0)
    MS_set_ndataset(1);
  free_sample_counts();
  if (ndomain < 0)
    ndomain = 0;
  size_t nd = static_cast<size_t>(ndomain ? ndomain : 1);
  g_nsample = static_cast<int *>(std::calloc(nd, sizeof(int)));
  double **lists = static_cast<double **>(std::calloc(nd, sizeof(double *)));
  if (!lists || !g_nsample)
    MS_error_exit("malloc failed", "for saving time step data", 1);
  g_nsave_domain = ndomain;
  for (int d = 0; d < ndomain; d++) {
    int ns = nsample[d] > 0 ? nsample[d] : 0;
    g_nsample[d] = ns;
    if (ns == 0)
      continue;
    // One list per domain and dataset: the series of the domain's computed
    // variables all point to it (the store frees it with the last of them).
    size_t bytes = sizeof(double) * static_cast<size_t>(ns);
    lists[d] = static_cast<double *>(alloc_or_exit(bytes, "malloc failed", "for saving time values"));
    advise_long_series(lists[d], bytes);
    // Sample j lies at base step j * sample_mult, the last at the end.
    tesk_time::Grid grid(tmin, dt);
    for (int j = 0; j < ns; j++) {
      double t = j == ns - 1 ? tend : grid.at(static_cast<long long>(j) * sample_mult[d]);
      lists[d][j] = t > tend ? tend : t;
    }
    hold_times(lists[d]);
  }
  int nvar = MS_get_nvar();
  for (int i = 0; i < nvar; i++) {
    TESK_VARIABLE *v = MS_var(i);
    bool timed = false;
    if (gets_results(v, ndomain, &timed))
      prepare_results(v, ndomain, tmin, timed ? lists[v->domain] : nullptr);
  }
  // Lists no series took are freed here.
  for (int d = 0; d < ndomain; d++)
    release_times(lists[d]);
  std::free(lists);
}

MS_API void MS_save_time_step_data(int domain, double, int slot) {
  // The model code writes into the slot unchecked; keep it inside what
  // MS_init_save_var prepared.
  if (domain == -1 ? slot != 0 : (domain < 0 || domain >= g_nsave_domain || slot < 0 || slot >= g_nsample[domain]))
    return;
  MS_do_save_data(domain, slot);
}

MS_API void MS_init_save_hist(int ndomain, const int *nsteps) {
  free_history();
  int nvar = MS_get_nvar();
  if (!g_hist_marked) {
    g_hist_marked = static_cast<unsigned char *>(std::calloc(static_cast<size_t>(nvar > 0 ? nvar : 1), 1));
    if (!g_hist_marked)
      MS_error_exit("malloc failed", "for saving history data", 1);
    for (int i = 0; i < nvar; i++)
      if (TESK_VARIABLE *v = MS_var(i))
        g_hist_marked[i] = v->hist != nullptr;
  }
  if (ndomain < 0)
    ndomain = 0;
  int total = ndomain > 0 ? MS_get_total_save_var_hist_size(nsteps) : 0;
  if (total > 0)
    g_hist_block = static_cast<char *>(alloc_or_exit(static_cast<size_t>(total), "malloc failed", "for saving history data"));
  size_t nd = static_cast<size_t>(ndomain ? ndomain : 1);
  g_hist_times = static_cast<double **>(std::calloc(nd, sizeof(double *)));
  g_hist_cap = static_cast<int *>(std::calloc(nd, sizeof(int)));
  g_hist_saved = static_cast<int *>(std::calloc(nd, sizeof(int)));
  g_hist_mult = static_cast<int *>(std::calloc(nd, sizeof(int)));
  if (!g_hist_times || !g_hist_cap || !g_hist_saved || !g_hist_mult)
    MS_error_exit("malloc failed", "for saving time step history data", 1);
  g_nhist_domain = ndomain;
  // Without the engine's grid (a client preparing history itself) every
  // domain keeps its list, as the times saved can be anything.
  bool grid = g_grid_pending;
  g_grid_pending = false;
  g_hist_tmin = g_grid_tmin;
  g_hist_dt = g_grid_dt;
  g_hist_grid = tesk_time::Grid(g_hist_tmin, g_hist_dt);
  for (int d = 0; d < ndomain; d++) {
    g_hist_cap[d] = nsteps[d] > 0 ? nsteps[d] : 0;
    g_hist_mult[d] = grid && g_grid_mult[d] > 0 ? g_grid_mult[d] : 1;
    if (!grid)
      hist_list(d);
  }
  // Consecutive pieces of the block in variable order; a variable outside
  // the block's size (tables and size functions disagreeing) keeps none.
  size_t offset = 0;
  for (int i = 0; i < nvar; i++) {
    TESK_VARIABLE *v = MS_var(i);
    if (!v || !g_hist_marked[i])
      continue;
    bool timed = v->domain >= 0 && v->domain < ndomain;
    size_t bytes = timed ? byte_count(static_cast<size_t>(g_hist_cap[v->domain]), static_cast<size_t>(v->size),
                                      element_size(v->type))
                         : 0;
    if (!timed || bytes == 0 || offset + bytes > static_cast<size_t>(total)) {
      v->hist = nullptr;
      continue;
    }
    v->hist = g_hist_block + offset;
    offset += bytes;
    // Reading earlier values interpolates in the domain's history times.
    hist_list(v->domain);
  }
}

MS_API void MS_save_hist_data(int domain, double t, int slot) {
  if (domain < 0 || domain >= g_nhist_domain || slot < 0 || slot >= g_hist_cap[domain])
    return;
  MS_do_save_hist_data(domain, slot);
  g_hist_saved[domain]++;
  // A time on the grid is known without storing it; the first one off it
  // makes the domain keep its list.
  double *list = g_hist_times[domain];
  if (!list && (slot != g_hist_saved[domain] - 1 || t != grid_hist_time(domain, slot)))
    list = hist_list(domain);
  if (list)
    list[slot] = t;
}

MS_API int MS_get_nhist_step_saved(int domain) {
  return domain >= 0 && domain < g_nhist_domain ? g_hist_saved[domain] : 0;
}

MS_API double *MS_get_hist_tlist(int domain) {
  return domain >= 0 && domain < g_nhist_domain ? hist_list(domain) : nullptr;
}

MS_API double MS_lookup(const TESK_VARIABLE *v, int element, double x, int kind) {
  if (!v || element < 0 || element >= v->size)
    return 0.0;
  int ds = MS_get_dataset();
  int n = (v->ntime && MS_get_ndataset() > 0) ? v->ntime[ds] : 0;
  if (n == 0)
    return 0.0;
  const double *X = v->time[ds];
  const void *D = v->data[ds];
  size_t size = static_cast<size_t>(v->size);
  auto y = [&](int k) { return element_value(v->type, D, static_cast<size_t>(k) * size + element); };
  if (kind == 2) {
    // The last point at or before x: a binary search, the points ascend.
    int lo = 0, hi = n - 1;
    if (!(x >= X[0]))
      return y(0);
    while (lo < hi) {
      int mid = lo + (hi - lo + 1) / 2;
      if (X[mid] <= x)
        lo = mid;
      else
        hi = mid - 1;
    }
    return y(lo);
  }
  if (kind == 1 && n >= 2 && (x < X[0] || x > X[n - 1])) {
    int a = x < X[0] ? 0 : n - 2;
    double dx = X[a + 1] - X[a];
    if (dx > 0)
      return y(a) + (y(a + 1) - y(a)) * (x - X[a]) / dx;
  }
  if (x != x)
    return x; // NaN in, NaN out
  Located at = locate(X, n, x);
  return at.w0 * y(at.i0) + at.w1 * y(at.i1);
}

MS_API void MS_set_curval_float(TESK_VARIABLE *v, double t) { set_curval(v, t); }
MS_API void MS_set_curval_double(TESK_VARIABLE *v, double t) { set_curval(v, t); }
MS_API void MS_set_curval_int(TESK_VARIABLE *v, double t) { set_curval(v, t); }
MS_API void MS_set_curval_Byte(TESK_VARIABLE *v, double t) { set_curval(v, t); }

MS_API float MS_ipol_hist_float(TESK_VARIABLE *v, int element, double t) {
  return static_cast<float>(earlier_value(v, element, t));
}

MS_API double MS_ipol_hist_double(TESK_VARIABLE *v, int element, double t) { return earlier_value(v, element, t); }

MS_API int MS_ipol_hist_int(TESK_VARIABLE *v, int element, double t) {
  int out = 0;
  store_element(MS_TYPE_INTEGER, &out, 0, earlier_value(v, element, t));
  return out;
}

MS_API int MS_nlast_int(TESK_VARIABLE *v, int element, int n, int fallback) {
  int out = 0;
  store_element(MS_TYPE_INTEGER, &out, 0, previous_value(v, element, n, fallback));
  return out;
}

MS_API float MS_nlast_float(TESK_VARIABLE *v, int element, int n, double fallback) {
  return static_cast<float>(previous_value(v, element, n, fallback));
}

MS_API double MS_nlast_double(TESK_VARIABLE *v, int element, int n, double fallback) {
  return previous_value(v, element, n, fallback);
}

} // extern "C"
