// The data store: datasets, the series of every variable in the current
// dataset, resetting inputs, lazily loaded input data, minimum and maximum,
// selected reads and edits, and the check for non-finite values.
#include "runtime_internal.h"

#include "osport.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace teskrt {

namespace {

int g_ndataset = 0;
int g_current = 0;

// Lazy file table: per variable null, or an array of one owned file name
// (or null) per dataset.
char ***g_lazy = nullptr;

// Output buffers of the selection read, replaced at every call.
double *g_sel_times = nullptr;
void *g_sel_values = nullptr;

// Non-finite report, sized for all variables on first use.
int *g_bad_vars = nullptr;
double *g_bad_times = nullptr;

// Evenly spaced times. Most series are sampled at even steps; for those the
// time of point i is t0 + i * h exactly, and finding a time needs neither
// to read the time array nor to wait for it. On a long series read at a
// random time the time array is the larger part of what would come from
// memory, so the store keeps, per variable and dataset, how many leading
// points were checked to lie exactly on such a grid. The check runs at the
// next read over the points added since the last one, so appending samples
// during a run costs nothing extra; any other change of the times forgets it.
struct Grid {
  const double *times = nullptr; // the time array checked
  int checked = 0;               // points looked at so far
  int even = 0;                  // leading points with T[i] == t0 + i * h
  double t0 = 0.0;
  double h = 0.0;
};
Grid *g_grids = nullptr; // nvar x ndataset entries, variable after variable
size_t g_ngrids = 0;

// Time of grid point i. The check and the search must compute it alike to
// the last bit, so this file is built without contracting a multiply and
// an add into one instruction (see CMakeLists.txt).
inline double grid_time(const Grid &g, int i) { return g.t0 + static_cast<double>(i) * g.h; }

void forget_grids() {
  for (size_t i = 0; i < g_ngrids; i++)
    g_grids[i] = Grid();
}

// The grid entry of `var` in the current dataset, brought up to the
// series' `n` points at `T`; null when the table has no entry for it.
Grid *grid_of(int var, const double *T, int n) {
  size_t at = static_cast<size_t>(var) * static_cast<size_t>(g_ndataset) + static_cast<size_t>(g_current);
  if (!g_grids || var < 0 || at >= g_ngrids)
    return nullptr;
  Grid &g = g_grids[at];
  if (g.times != T || g.checked > n) {
    g = Grid();
    g.times = T;
  }
  if (g.checked == n)
    return &g;
  if (g.checked == 0 && n >= 2) {
    g.t0 = T[0];
    g.h = T[1] - T[0];
    if (!(g.h > 0.0) || !std::isfinite(g.h) || !std::isfinite(g.t0)) {
      g.checked = n; // not a grid; even stays 0
      return &g;
    }
  }
  if (n >= 2 && g.even == g.checked) {
    int i = g.checked;
    // Bit for bit, so that a computed time is the stored one even in its
    // sign (-0 and 0 compare equal).
    for (double x; i < n && (x = grid_time(g, i), std::memcmp(&x, &T[i], sizeof x) == 0);)
      i++;
    g.even = i;
  }
  if (n >= 2)
    g.checked = n;
  return &g;
}

// Index of the first time not below t (Strict: above t) when the answer
// lies among the grid's even points, else -1.
template <bool Strict> int grid_search(const Grid *g, double t) {
  if (!g || g->even < 2)
    return -1;
  auto below = [t](double x) { return Strict ? x <= t : x < t; };
  if (below(grid_time(*g, g->even - 1)) || !(t == t))
    return -1;
  double k = (t - g->t0) / g->h;
  int i = k <= 0.0 ? 0 : k >= g->even - 1 ? g->even - 1 : static_cast<int>(k);
  while (i > 0 && !below(grid_time(*g, i - 1)))
    i--;
  while (below(grid_time(*g, i)))
    i++;
  return i;
}

bool has_datasets(const TESK_VARIABLE *v) { return g_ndataset > 0 && v->ntime && v->time && v->data; }

int count_of(const TESK_VARIABLE *v) { return has_datasets(v) ? v->ntime[g_current] : 0; }

// Resizes a per-dataset array from `old_n` to `n` entries, zeroing new ones.
template <typename T> T *resize_per_dataset(T *array, int old_n, int n, const char *what) {
  if (n == 0) {
    std::free(array);
    return nullptr;
  }
  T *a = static_cast<T *>(realloc_or_exit(array, static_cast<size_t>(n) * sizeof(T), "malloc failed", what));
  for (int i = old_n; i < n; i++)
    a[i] = T();
  return a;
}

// Element offsets of a selection, as contiguous blocks: `nblock` starts,
// each `block` elements long. Fails for a selection outside the variable's
// index ranges.
struct Selection {
  size_t nelem = 0;
  size_t block = 0;
  size_t nblock = 0;
  size_t *starts = nullptr;
  size_t single_start = 0;

  ~Selection() {
    if (starts != &single_start)
      std::free(starts);
  }
};

bool make_selection(const TESK_VARIABLE *v, const MS_selection *sel, Selection &s) {
  if (!sel || v->ndim <= 0) {
    s.nelem = s.block = static_cast<size_t>(v->size > 0 ? v->size : 0);
    s.nblock = 1;
    s.starts = &s.single_start;
    return true;
  }
  int nd = v->ndim;
  // count[k]: selected indices of dimension k; first/full checks per dim.
  size_t total = 1;
  for (int k = 0; k < nd; k++) {
    int lower = v->dim_lower ? v->dim_lower[k] : 0;
    int lo = sel[k][0], hi = sel[k][1];
    if (lo > hi || lo < lower || hi > lower + v->dim_size[k] - 1)
      return false;
    total *= static_cast<size_t>(hi - lo + 1);
  }
  s.nelem = total;
  // The trailing dimensions selected over their whole range, together with
  // the last partly selected one, form one contiguous block.
  int k = nd - 1;
  size_t block = 1;
  while (k > 0 && sel[k][1] - sel[k][0] + 1 == v->dim_size[k]) {
    block *= static_cast<size_t>(v->dim_size[k]);
    k--;
  }
  block *= static_cast<size_t>(sel[k][1] - sel[k][0] + 1);
  s.block = block;
  s.nblock = total / block;
  s.starts = static_cast<size_t *>(alloc_or_exit(s.nblock * sizeof(size_t), "malloc failed", "for data selection"));
  // Walk the leading indices 0..k-1 like an odometer; the block of each
  // combination starts at the selected lowest index of dimension k.
  size_t stride_k = block / static_cast<size_t>(sel[k][1] - sel[k][0] + 1);
  int idx[64];
  int *index = nd <= 64 ? idx : static_cast<int *>(alloc_or_exit(sizeof(int) * nd, "malloc failed", "for data selection"));
  for (int j = 0; j < k; j++)
    index[j] = sel[j][0];
  for (size_t b = 0; b < s.nblock; b++) {
    size_t off = 0;
    for (int j = 0; j < k; j++) {
      int lower = v->dim_lower ? v->dim_lower[j] : 0;
      off = off * static_cast<size_t>(v->dim_size[j]) + static_cast<size_t>(index[j] - lower);
    }
    int lower_k = v->dim_lower ? v->dim_lower[k] : 0;
    off = off * static_cast<size_t>(v->dim_size[k]) + static_cast<size_t>(sel[k][0] - lower_k);
    s.starts[b] = off * stride_k;
    for (int j = k - 1; j >= 0; j--) {
      if (++index[j] <= sel[j][1])
        break;
      index[j] = sel[j][0];
    }
  }
  if (index != idx)
    std::free(index);
  return true;
}

// Copies the selected elements of one stored point into `out`.
void gather(const Selection &s, const char *point, char *out, size_t es) {
  for (size_t b = 0; b < s.nblock; b++) {
    std::memcpy(out, point + s.starts[b] * es, s.block * es);
    out += s.block * es;
  }
}

// Writes the selected elements of one stored point from `in`.
void scatter(const Selection &s, char *point, const char *in, size_t es) {
  for (size_t b = 0; b < s.nblock; b++) {
    std::memcpy(point + s.starts[b] * es, in, s.block * es);
    in += s.block * es;
  }
}

// Interpolates the selected elements between two stored points.
void gather_mix(const TESK_VARIABLE *v, const Selection &s, const char *p0, const char *p1, double w0, double w1,
                char *out) {
  size_t n = 0;
  for (size_t b = 0; b < s.nblock; b++)
    for (size_t e = 0; e < s.block; e++, n++) {
      size_t i = s.starts[b] + e;
      store_element(v->type, out, n, w0 * element_value(v->type, p0, i) + w1 * element_value(v->type, p1, i));
    }
}

// Where t would sit in n ascending times if they were evenly spaced.
int guess_index(const double *T, int n, double t) {
  if (n < 2 || !(T[n - 1] > T[0]))
    return 0;
  double g = (n - 1) * ((t - T[0]) / (T[n - 1] - T[0]));
  return g < 0 ? 0 : g > n - 1 ? n - 1 : static_cast<int>(g);
}

// Index of the first time not below t (Strict: above t), n when there is
// none, in n ascending times. Stored times are mostly evenly spaced, so the
// search starts at a guess (guess_index), widens from there by doubling and
// ends with a bisection of the bracket found: one or two probes for even
// spacing, never more than about twice a plain bisection.
template <bool Strict> int search_times(const double *T, int n, double t, int k) {
  auto below = [t](double x) { return Strict ? x <= t : x < t; };
  if (n == 0 || !below(T[0]))
    return 0;
  if (below(T[n - 1]))
    return n;
  int lo = 0, hi = n - 1; // below(T[lo]), !below(T[hi])
  if (k > lo && k < hi) {
    if (!below(T[k])) {
      hi = k;
      for (int step = 1; hi - step > lo; step *= 2) {
        if (below(T[hi - step])) {
          lo = hi - step;
          break;
        }
        hi -= step;
      }
    } else {
      lo = k;
      for (int step = 1; lo + step < hi; step *= 2) {
        if (!below(T[lo + step])) {
          hi = lo + step;
          break;
        }
        lo += step;
      }
    }
  }
  while (hi - lo > 1) {
    int mid = lo + (hi - lo) / 2;
    if (below(T[mid]))
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

int first_at_least(const double *T, int n, double t) { return search_times<false>(T, n, t, guess_index(T, n, t)); }

int first_above(const double *T, int n, double t) { return search_times<true>(T, n, t, guess_index(T, n, t)); }

// Where a read at time t begins in the current series of a variable: the
// index of the first time not below t, exact on the even points of its
// grid, else a linear guess for the search to start from.
struct Window {
  const Grid *grid = nullptr;
  int k = -1;         // -1: nothing stored to look at
  bool exact = false; // k is the answer, found on the grid
};

// Finds where a read at t begins in the current series of `var` and
// starts fetching the stored values there (and, off the grid, the times),
// so they are on their way while the rest of the read is prepared.
Window prefetch_window(int var, const TESK_VARIABLE *v, double t) {
  Window w;
  int n = count_of(v);
  if (n < 2)
    return w;
  const double *T = v->time[g_current];
  w.grid = grid_of(var, T, n);
  w.k = grid_search<false>(w.grid, t);
  w.exact = w.k >= 0;
  if (!w.exact)
    w.k = guess_index(T, n, t);
  int k = w.k < n ? w.k : n - 1;
  int k0 = k > 0 ? k - 1 : 0;
  size_t point = static_cast<size_t>(v->size) * element_size(v->type);
  const char *D = static_cast<const char *>(v->data[g_current]);
  __builtin_prefetch(D + static_cast<size_t>(k0) * point);
  __builtin_prefetch(D + static_cast<size_t>(k) * point);
  if (!w.exact) {
    int k1 = k + 1 < n ? k + 1 : k;
    __builtin_prefetch(T + k0);
    __builtin_prefetch(T + k);
    __builtin_prefetch(T + k1);
    __builtin_prefetch(D + static_cast<size_t>(k1) * point);
  }
  return w;
}

// Replaces the output buffers of the selection read with room for `count`
// points of `point_bytes` each.
void alloc_selection_buffers(int count, size_t point_bytes) {
  std::free(g_sel_times);
  std::free(g_sel_values);
  g_sel_times = static_cast<double *>(alloc_or_exit(sizeof(double) * static_cast<size_t>(count), "malloc failed",
                                                    "for MS_get_var_sel_data"));
  g_sel_values = alloc_or_exit(static_cast<size_t>(count) * point_bytes, "malloc failed", "for MS_get_var_sel_data");
}

int copy_builtin_data(TESK_VARIABLE *v) {
  int n = v->ninit;
  if (n <= 0 || !v->init_times || !v->init_data) {
    clear_series(v);
    return 1;
  }
  size_t vbytes = byte_count(static_cast<size_t>(n), static_cast<size_t>(v->size), element_size(v->type));
  double *t = static_cast<double *>(alloc_or_exit(sizeof(double) * n, "malloc failed", "for copy default"));
  void *d = alloc_or_exit(vbytes ? vbytes : 1, "malloc failed", "for copy default");
  std::memcpy(t, v->init_times, sizeof(double) * n);
  std::memcpy(d, v->init_data, vbytes);
  adopt_series(v, n, t, d);
  return 1;
}

// Reads the series of `v` from a file or a command named by init_data.
int read_external(TESK_VARIABLE *v, bool program) {
  const char *name = static_cast<const char *>(v->init_data);
  if (!name || !*name)
    return 0;
  FILE *f = program ? osport_popen(name, "rb") : osport_fopen(name, "rb");
  if (!f) {
    data_error(program ? "Unable to open program %s" : "Unable to open file %s", name);
    return 0;
  }
  set_data_file(name);
  int ok = read_step_series(v, f);
  set_data_file(nullptr);
  if (program)
    osport_pclose(f);
  else
    std::fclose(f);
  return ok;
}

const char *lazy_file(int var) {
  if (!g_lazy || !g_lazy[var] || g_current >= g_ndataset)
    return nullptr;
  return g_lazy[var][g_current];
}

template <typename T> bool better(bool want_max, T a, T b) { return want_max ? a > b : a < b; }

template <typename T> int scan_extreme(const TESK_VARIABLE *v, bool want_max, void *out) {
  size_t n = static_cast<size_t>(count_of(v)) * static_cast<size_t>(v->size);
  const T *p = static_cast<const T *>(v->data[g_current]);
  T best = p[0];
  for (size_t i = 1; i < n; i++)
    if (better(want_max, p[i], best))
      best = p[i];
  std::memcpy(out, &best, sizeof(T));
  return 1;
}

int extreme(int var, void *out, bool want_max) {
  TESK_VARIABLE *v = var_or_null(var);
  if (!v || !out)
    return 0;
  MS_make_var_data_available(var);
  if (count_of(v) == 0 || v->size <= 0) {
    std::memset(out, 0, element_size(v->type));
    return 0;
  }
  switch (v->type) {
  case MS_TYPE_REAL:
    return scan_extreme<float>(v, want_max, out);
  case MS_TYPE_DOUBLE:
    return scan_extreme<double>(v, want_max, out);
  case MS_TYPE_BYTE:
    return scan_extreme<unsigned char>(v, want_max, out);
  default:
    return scan_extreme<int>(v, want_max, out);
  }
}

} // namespace

TESK_VARIABLE *var_or_null(int var) { return var >= 0 && var < MS_get_nvar() ? MS_var(var) : nullptr; }

void *alloc_or_exit(size_t bytes, const char *msg, const char *detail) {
  void *p = std::malloc(bytes ? bytes : 1);
  if (!p)
    MS_error_exit(msg, detail, 1);
  return p;
}

void *realloc_or_exit(void *old, size_t bytes, const char *msg, const char *detail) {
  void *p = std::realloc(old, bytes ? bytes : 1);
  if (!p)
    MS_error_exit(msg, detail, 1);
  return p;
}

void advise_long_series(void *block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  const uintptr_t huge = 2u << 20;
  if (!block || bytes < 2 * huge)
    return;
  uintptr_t start = (reinterpret_cast<uintptr_t>(block) + huge - 1) & ~(huge - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(huge - 1);
  if (end > start)
    madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

size_t byte_count(size_t a, size_t b, size_t c) {
  if (a == 0 || b == 0 || c == 0)
    return 0;
  if (a > SIZE_MAX / b || a * b > SIZE_MAX / c)
    return 0;
  return a * b * c;
}

double element_value(int type, const void *data, size_t i) {
  switch (type) {
  case MS_TYPE_REAL:
    return static_cast<const float *>(data)[i];
  case MS_TYPE_DOUBLE:
    return static_cast<const double *>(data)[i];
  case MS_TYPE_BYTE:
    return static_cast<const unsigned char *>(data)[i];
  default:
    return static_cast<const int *>(data)[i];
  }
}

void store_element(int type, void *data, size_t i, double x) {
  switch (type) {
  case MS_TYPE_REAL:
    static_cast<float *>(data)[i] = static_cast<float>(x);
    break;
  case MS_TYPE_DOUBLE:
    static_cast<double *>(data)[i] = x;
    break;
  case MS_TYPE_BYTE:
    // Truncated toward zero and kept to the low 8 bits, as the type holds.
    static_cast<unsigned char *>(data)[i] =
        static_cast<unsigned char>(std::isfinite(x) && std::fabs(x) < 2147483647.0 ? static_cast<int>(x) : 0);
    break;
  default:
    static_cast<int *>(data)[i] =
        std::isfinite(x) && std::fabs(x) < 2147483647.0 ? static_cast<int>(x) : (x > 0 ? INT32_MAX : INT32_MIN);
  }
}

void series_times_changed(const TESK_VARIABLE *v) {
  if (!g_grids)
    return;
  if (v && var_or_null(v->id) == v) {
    size_t at = static_cast<size_t>(v->id) * static_cast<size_t>(g_ndataset) + static_cast<size_t>(g_current);
    if (at < g_ngrids)
      g_grids[at] = Grid();
  } else {
    forget_grids();
  }
}

namespace {

// Shared time lists and their reference counts; a handful at most (time
// domains x datasets), so a plain table does.
struct SharedList {
  double *list;
  int refs;
};
SharedList *g_shared = nullptr;
int g_nshared = 0, g_shared_cap = 0;

SharedList *shared_entry(const double *times) {
  for (int i = 0; times && i < g_nshared; i++)
    if (g_shared[i].list == times)
      return &g_shared[i];
  return nullptr;
}

} // namespace

void hold_times(double *list) {
  if (!list)
    return;
  if (SharedList *e = shared_entry(list)) {
    e->refs++;
    return;
  }
  if (g_nshared == g_shared_cap) {
    g_shared_cap = g_shared_cap ? 2 * g_shared_cap : 16;
    g_shared = static_cast<SharedList *>(realloc_or_exit(g_shared, sizeof(SharedList) * static_cast<size_t>(g_shared_cap),
                                                         "malloc failed", "for saving data"));
  }
  g_shared[g_nshared++] = SharedList{list, 1};
}

void release_times(double *times) {
  SharedList *e = shared_entry(times);
  if (!e) {
    std::free(times);
    return;
  }
  if (--e->refs > 0)
    return;
  std::free(e->list);
  *e = g_shared[--g_nshared];
}

double *take_own_times(double *times) {
  SharedList *e = shared_entry(times);
  if (!e)
    return times;
  release_times(times);
  return nullptr;
}

void clear_series(TESK_VARIABLE *v) {
  if (!has_datasets(v))
    return;
  series_times_changed(v);
  release_times(v->time[g_current]);
  std::free(v->data[g_current]);
  v->time[g_current] = nullptr;
  v->data[g_current] = nullptr;
  v->ntime[g_current] = 0;
}

void adopt_series(TESK_VARIABLE *v, int ntime, double *times, void *values) {
  if (!has_datasets(v)) {
    std::free(times);
    std::free(values);
    return;
  }
  clear_series(v);
  if (ntime <= 0) {
    std::free(times);
    std::free(values);
    return;
  }
  v->time[g_current] = times;
  v->data[g_current] = values;
  v->ntime[g_current] = ntime;
}

void release_store() {
  int nvar = MS_get_nvar();
  for (int i = 0; i < nvar; i++) {
    TESK_VARIABLE *v = MS_var(i);
    if (!v)
      continue;
    for (int ds = 0; ds < g_ndataset; ds++) {
      if (v->time)
        release_times(v->time[ds]);
      if (v->data)
        std::free(v->data[ds]);
    }
    free_all(v->ntime, v->time, v->data);
    if (g_lazy && g_lazy[i]) {
      for (int ds = 0; ds < g_ndataset; ds++)
        std::free(g_lazy[i][ds]);
      std::free(g_lazy[i]);
    }
  }
  free_all(g_lazy);
  // Every series has given its reference back; a list still held would be
  // one no series points to any more.
  for (int i = 0; i < g_nshared; i++)
    std::free(g_shared[i].list);
  free_all(g_shared);
  g_nshared = g_shared_cap = 0;
  free_all(g_sel_times, g_sel_values, g_bad_vars, g_bad_times, g_grids);
  g_ngrids = 0;
  g_ndataset = 0;
  g_current = 0;
}

} // namespace teskrt

using namespace teskrt;

extern "C" {

MS_API void MS_set_ndataset(int n) {
  if (n <= 0 || n == g_ndataset)
    return;
  int old_n = g_ndataset;
  int nvar = MS_get_nvar();
  for (int i = 0; i < nvar; i++) {
    TESK_VARIABLE *v = MS_var(i);
    if (!v)
      continue;
    for (int ds = n; ds < old_n; ds++) {
      release_times(v->time[ds]);
      std::free(v->data[ds]);
    }
    v->ntime = resize_per_dataset(v->ntime, old_n, n, "for datasets");
    v->time = resize_per_dataset(v->time, old_n, n, "for datasets");
    v->data = resize_per_dataset(v->data, old_n, n, "for datasets");
  }
  MS_adapt_lazy_for_ndataset_change(old_n, n);
  g_ndataset = n;
  // The grid table is laid out by dataset count, so it starts afresh; it
  // only speeds up searches, and without memory for it they go on without.
  std::free(g_grids);
  g_ngrids = static_cast<size_t>(nvar > 0 ? nvar : 0) * static_cast<size_t>(n);
  g_grids = g_ngrids ? static_cast<Grid *>(std::calloc(g_ngrids, sizeof(Grid))) : nullptr;
  if (!g_grids)
    g_ngrids = 0;
  if (g_current >= n)
    g_current = n - 1;
}

MS_API int MS_get_ndataset(void) { return g_ndataset; }

MS_API int MS_set_dataset(int i) {
  if (i >= 0 && i < g_ndataset)
    g_current = i;
  return i;
}

MS_API int MS_get_dataset(void) { return g_current; }

MS_API int MS_get_var_data(int var, int *ntime, double **times, void **values) {
  TESK_VARIABLE *v = var_or_null(var);
  if (!v) {
    if (ntime)
      *ntime = 0;
    return 0;
  }
  MS_make_var_data_available(var);
  int n = count_of(v);
  if (ntime)
    *ntime = n;
  if (times)
    *times = n ? v->time[g_current] : nullptr;
  if (values)
    *values = n ? v->data[g_current] : nullptr;
  return n > 0 ? 1 : 0;
}

MS_API int MS_get_var_time(int var, int *ntime, double **times) {
  TESK_VARIABLE *v = var_or_null(var);
  if (!v)
    return 0;
  MS_make_var_data_available(var);
  int n = count_of(v);
  if (ntime)
    *ntime = n;
  if (times)
    *times = n ? v->time[g_current] : nullptr;
  return n > 0 ? 1 : 0;
}

MS_API int MS_set_var_data(int var, int ntime, const double *times, const void *values) {
  TESK_VARIABLE *v = var_or_null(var);
  if (!v || !has_datasets(v) || ntime < 0 || (ntime > 0 && (!times || !values)))
    return 0;
  size_t es = element_size(v->type);
  size_t vbytes = byte_count(static_cast<size_t>(ntime), static_cast<size_t>(v->size), es);
  if (ntime == 0) {
    clear_series(v);
    return 1;
  }
  int &count = v->ntime[g_current];
  if (count == ntime && !shared_entry(v->time[g_current])) {
    // Same count: the arrays are reused (not a time list other series
    // share). The source may be the store's own arrays, hence memmove.
    series_times_changed(v);
    std::memmove(v->time[g_current], times, sizeof(double) * ntime);
    std::memmove(v->data[g_current], values, vbytes);
    return 1;
  }
  // New arrays are filled before the old ones go, so a caller may pass a
  // part of the stored series itself.
  double *t = vbytes ? static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(ntime))) : nullptr;
  void *d = t ? std::malloc(vbytes) : nullptr;
  if (!t || !d) {
    std::free(t);
    clear_series(v);
    rt_rte_printf("Malloc failed in MS_set_var_data\n");
    return 0;
  }
  advise_long_series(t, sizeof(double) * static_cast<size_t>(ntime));
  advise_long_series(d, vbytes);
  std::memcpy(t, times, sizeof(double) * ntime);
  std::memcpy(d, values, vbytes);
  adopt_series(v, ntime, t, d);
  return 1;
}

MS_API int MS_do_reset_var_data(TESK_VARIABLE *v) {
  if (!v || v->level != 0)
    return 0;
  clear_series(v);
  if (!has_datasets(v))
    return 0;
  switch (v->init_kind) {
  case MS_INIT_BUILTIN:
    return copy_builtin_data(v);
  case MS_INIT_FILE:
    return read_external(v, false);
  case MS_INIT_PROGRAM:
    return read_external(v, true);
  default:
    return 0;
  }
}

MS_API int MS_reset_var_data(int var) {
  TESK_VARIABLE *v = var_or_null(var);
  return v ? MS_do_reset_var_data(v) : 0;
}

MS_API void MS_init_input_values(void) {
  int n = MS_get_nvar();
  for (int i = 0; i < n; i++)
    if (TESK_VARIABLE *v = MS_var(i))
      MS_do_reset_var_data(v);
}

MS_API int MS_get_var_min(int var, void *out) { return extreme(var, out, false); }

MS_API int MS_get_var_max(int var, void *out) { return extreme(var, out, true); }

MS_API int MS_get_var_sel_data(int var, double t0, double t1, const MS_selection *sel, int *ntime, int *nelem,
                               double **times, void **values) {
  if (ntime)
    *ntime = 0;
  if (nelem)
    *nelem = 0;
  TESK_VARIABLE *v = var_or_null(var);
  if (!v)
    return 0;
  if (t1 < t0)
    t1 = t0; // a reversed window reads the one point at t0
  // On a long series the stored points the window begins at lie far away
  // in memory, and waiting for them is most of the cost of a read at a
  // random time. Their fetch starts first; the bookkeeping below (output
  // buffers, selection) runs while they arrive.
  Window start = prefetch_window(var, v, t0);
  MS_make_var_data_available(var);
  Selection s;
  if (!make_selection(v, sel, s))
    return 0;
  if (nelem)
    *nelem = static_cast<int>(s.nelem);
  int n = count_of(v);
  if (n == 0 || s.nelem == 0)
    return 0;
  const double *T = v->time[g_current];
  const char *D = static_cast<const char *>(v->data[g_current]);
  size_t es = element_size(v->type);
  size_t point = static_cast<size_t>(v->size) * es;
  if (start.k < 0 && n >= 2) // the data was loaded just now
    start = Window{grid_of(var, T, n), guess_index(T, n, t0), false};
  const Grid *grid = start.grid;
  // Times of the grid's even points are computed, not read.
  auto time_at = [&](int i) { return grid && i < grid->even ? grid_time(*grid, i) : T[i]; };

  // A read at one time gives one point (two for a single stored point and
  // a real window); its buffers are made before the search.
  std::free(g_sel_times);
  std::free(g_sel_values);
  g_sel_times = nullptr;
  g_sel_values = nullptr;
  int planned = n == 1 ? (t0 < t1 ? 2 : 1) : (t1 == t0 ? 1 : 0);
  if (planned > 0)
    alloc_selection_buffers(planned, s.nelem * es);

  int first = 0, last = 0, count = 0, code = 1;
  bool ipol_start = false, ipol_end = false;
  if (n == 1) {
    count = t0 < t1 ? 2 : 1;
  } else {
    if (t0 >= time_at(0)) {
      first = start.exact ? start.k : search_times<false>(T, n, t0, start.k);
      if (first == n)
        return 0;
      ipol_start = time_at(first) != t0;
    }
    if (t1 == t0) {
      last = ipol_start ? first - 1 : first;
      count = 1;
    } else {
      if (t1 > T[n - 1]) {
        last = n - 1;
      } else {
        int above = grid_search<true>(grid, t1);
        last = (above >= 0 ? above : first_above(T, n, t1)) - 1;
        if (last < 0)
          return 0;
        ipol_end = time_at(last) != t1;
      }
      count = last - first + 1 + (ipol_start ? 1 : 0) + (ipol_end ? 1 : 0);
    }
    code = ipol_start ? (ipol_end ? 4 : 2) : (ipol_end ? 3 : 1);
  }
  if (count <= 0)
    return 0;
  if (planned != count)
    alloc_selection_buffers(count, s.nelem * es);
  double *ot = g_sel_times;
  char *ov = static_cast<char *>(g_sel_values);
  size_t out_point = s.nelem * es;

  auto interpolated = [&](double t, int a, int b) {
    double ta = time_at(a);
    double w = (t - ta) / (time_at(b) - ta);
    *ot++ = t;
    gather_mix(v, s, D + a * point, D + b * point, 1.0 - w, w, ov);
    ov += out_point;
  };
  auto stored = [&](int i, double t) {
    *ot++ = t;
    gather(s, D + i * point, ov, es);
    ov += out_point;
  };

  if (n == 1) {
    stored(0, t0);
    if (count == 2)
      stored(0, t1);
  } else if (t1 == t0) {
    if (ipol_start)
      interpolated(t0, first - 1, first);
    else
      stored(first, time_at(first));
  } else {
    if (ipol_start)
      interpolated(t0, first - 1, first);
    for (int i = first; i <= last; i++)
      stored(i, T[i]);
    if (ipol_end)
      interpolated(t1, last, last + 1);
  }
  if (ntime)
    *ntime = count;
  if (times)
    *times = g_sel_times;
  if (values)
    *values = g_sel_values;
  return code;
}

MS_API int MS_edit_var_data(int var, int ntime, const MS_selection *sel, const double *times, const void *values) {
  TESK_VARIABLE *v = var_or_null(var);
  if (!v || ntime <= 0 || !times || !values)
    return 0;
  bool time_domain = v->domain >= 0 && v->domain < MS_get_ntimedomain();
  if (v->domain >= 0 && !time_domain && v->neq > 0)
    return 0; // a user function: its data is computed
  MS_make_var_data_available(var);
  int n = count_of(v);
  Selection s;
  if (n == 0 || !make_selection(v, sel, s))
    return 0;
  size_t es = element_size(v->type);
  size_t point = static_cast<size_t>(v->size) * es;
  char *D = static_cast<char *>(v->data[g_current]);
  const char *in = static_cast<const char *>(values);
  if (v->domain < 0) {
    if (ntime > 1)
      return 0;
    scatter(s, D, in, es);
    return 1;
  }
  const double *T = v->time[g_current];
  // The first stored time equal to the first given one (times ascend).
  int first = first_at_least(T, n, times[0]);
  if (first == n || T[first] != times[0])
    return 0;
  int m = std::min(ntime, n - first);
  for (int k = 0; k < m; k++)
    if (times[k] != T[first + k])
      return 0;
  for (int k = 0; k < m; k++)
    scatter(s, D + static_cast<size_t>(first + k) * point, in + k * s.nelem * es, es);
  return 1;
}

MS_API void MS_check_infinite_data(int *n, int **vars, double **times) {
  int nvar = MS_get_nvar();
  if (!g_bad_vars) {
    size_t cap = static_cast<size_t>(nvar > 0 ? nvar : 1);
    g_bad_vars = static_cast<int *>(alloc_or_exit(sizeof(int) * cap, "malloc failed", "for data check"));
    g_bad_times = static_cast<double *>(alloc_or_exit(sizeof(double) * cap, "malloc failed", "for data check"));
  }
  int found = 0;
  for (int i = 0; i < nvar; i++) {
    TESK_VARIABLE *v = MS_var(i);
    if (!v || (v->type != MS_TYPE_REAL && v->type != MS_TYPE_DOUBLE))
      continue;
    int cnt = count_of(v);
    const void *d = cnt ? v->data[g_current] : nullptr;
    for (int k = 0; k < cnt; k++) {
      bool bad = false;
      for (int e = 0; e < v->size && !bad; e++)
        bad = !osport_finite(element_value(v->type, d, static_cast<size_t>(k) * v->size + e));
      if (bad) {
        g_bad_vars[found] = i;
        g_bad_times[found] = v->time[g_current][k];
        found++;
        break;
      }
    }
  }
  // Selection sort: earliest time first, then lower level, then table order.
  for (int p = 0; p < found; p++) {
    int best = p;
    for (int q = p + 1; q < found; q++) {
      if (g_bad_times[q] < g_bad_times[best] ||
          (g_bad_times[q] == g_bad_times[best] && MS_var(g_bad_vars[q])->level < MS_var(g_bad_vars[best])->level))
        best = q;
    }
    std::swap(g_bad_vars[p], g_bad_vars[best]);
    std::swap(g_bad_times[p], g_bad_times[best]);
  }
  if (n)
    *n = found;
  if (vars)
    *vars = g_bad_vars;
  if (times)
    *times = g_bad_times;
}

MS_API int MS_set_lazy_filename(int var, const char *file) {
  TESK_VARIABLE *v = var_or_null(var);
  if (!v || g_ndataset == 0)
    return 0;
  int nvar = MS_get_nvar();
  if (!g_lazy) {
    g_lazy = static_cast<char ***>(std::calloc(static_cast<size_t>(nvar), sizeof(char **)));
    if (!g_lazy) {
      MS_error("Failed to allocate memory for lazy evaluation");
      return 0;
    }
  }
  if (!g_lazy[var]) {
    g_lazy[var] = static_cast<char **>(std::calloc(static_cast<size_t>(g_ndataset), sizeof(char *)));
    if (!g_lazy[var]) {
      MS_error("Failed to allocate memory for lazy evaluation");
      return 0;
    }
  }
  char *copy = nullptr;
  if (file) {
    copy = strdup(file);
    if (!copy) {
      MS_error("Failed to allocate memory for lazy evaluation");
      return 0;
    }
  }
  std::free(g_lazy[var][g_current]);
  g_lazy[var][g_current] = copy;
  MS_set_var_data(var, 0, nullptr, nullptr);
  return 1;
}

MS_API int MS_make_var_data_available(int var) {
  TESK_VARIABLE *v = var_or_null(var);
  if (!v)
    return 0;
  if (count_of(v) > 0)
    return 1;
  const char *file = lazy_file(var);
  if (!file)
    return 0;
  FILE *f = osport_fopen(file, "rb");
  if (!f) {
    data_error("Unable to open file %s", file);
    return 0;
  }
  set_data_file(file);
  read_step_series(v, f);
  set_data_file(nullptr);
  std::fclose(f);
  return count_of(v) > 0 ? 1 : 0;
}

MS_API void MS_clear_var_lazy_data(int var) {
  if (var_or_null(var) && lazy_file(var))
    MS_set_var_data(var, 0, nullptr, nullptr);
}

MS_API void MS_adapt_lazy_for_ndataset_change(int old_n, int new_n) {
  if (!g_lazy || new_n <= 0)
    return;
  int nvar = MS_get_nvar();
  for (int i = 0; i < nvar; i++) {
    if (!g_lazy[i])
      continue;
    for (int ds = new_n; ds < old_n; ds++)
      std::free(g_lazy[i][ds]);
    g_lazy[i] = resize_per_dataset(g_lazy[i], old_n, new_n, "for lazy evaluation");
  }
}

} // extern "C"
