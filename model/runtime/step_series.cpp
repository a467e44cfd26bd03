// Series of one variable through the step-data library, and the data
// errors that name the file or command being processed.
#include "runtime_internal.h"

#include "stepio.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace teskrt {

namespace {

// The file or command being processed, for data errors.
char g_data_file[1001];
bool g_have_data_file = false;

bool header_matches(const TESK_VARIABLE *v, const MD_header &h) {
  const char *name = v->name ? v->name : "";
  if (h.type != v->type) {
    data_error("Mismatch in type for reading %s", name);
    return false;
  }
  if (h.ndim != v->ndim) {
    data_error("Mismatch in number of dims for reading %s", name);
    return false;
  }
  for (int i = 0; i < v->ndim; i++)
    if (h.sizes[i] != v->dim_size[i]) {
      data_error("Mismatch in dimensions for reading %s", name);
      return false;
    }
  return true;
}

} // namespace

void set_data_file(const char *name) {
  g_have_data_file = name != nullptr;
  if (!name)
    return;
  size_t n = std::strlen(name);
  const char *tail = n > 1000 ? name + (n - 1000) : name;
  std::strncpy(g_data_file, tail, 1000);
  g_data_file[1000] = '\0';
}

void data_error(const char *fmt, ...) {
  char text[1200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  char msg[2400];
  if (g_have_data_file)
    std::snprintf(msg, sizeof msg, "FILE %s: <Read/write data> %s", g_data_file, text);
  else
    std::snprintf(msg, sizeof msg, "<Read/write data> %s", text);
  MS_error(msg);
}

int read_step_series(TESK_VARIABLE *v, FILE *stream) {
  const char *name = v && v->name ? v->name : "";
  MD_header h;
  std::memset(&h, 0, sizeof h);
  int handle = MD_open(stream, &h, "r");
  if (handle <= 0) {
    data_error("No step data header for reading %s", v ? name : h.name);
    return 0;
  }
  long nelem = MD_step_size(&h);
  size_t es = element_size(h.type);
  size_t point = static_cast<size_t>(nelem) * es;
  if (v && !header_matches(v, h)) {
    // Read over the steps, so a series that follows in the same stream
    // is found where it starts. The step size comes from the file, so a
    // size no memory holds is the file's fault, not a reason to end.
    if (char *skip = static_cast<char *>(std::malloc(point ? point : 1))) {
      double t;
      while (MD_read_step(handle, &t, skip))
        ;
      std::free(skip);
    }
    MD_close(handle);
    return 0;
  }
  // The steps go into arrays of their own; the variable's series is
  // replaced only once the whole series has been read and checked. A
  // matching header has the variable's own step size; a series read over
  // has the file's, which may be beyond any memory.
  int cap = 0, n = 0;
  double *times = nullptr;
  char *values = nullptr;
  char *scratch = v ? static_cast<char *>(alloc_or_exit(point, "malloc failed", "for reading defaults"))
                    : static_cast<char *>(std::malloc(point ? point : 1));
  if (!scratch) {
    data_error("Step data too large for reading %s", h.name);
    MD_close(handle);
    return 0;
  }
  double t, last_t = 0.0;
  bool backwards = false;
  bool keep_all = v && v->domain >= 0;
  // Always read up to the end mark: the next series of the stream starts
  // there, and a command writing into a pipe is not cut off.
  for (int k = 0; MD_read_step(handle, &t, scratch); k++) {
    if (!std::isfinite(t) || (k > 0 && t < last_t))
      backwards = true;
    last_t = t;
    if (!v || backwards || (n > 0 && !keep_all))
      continue;
    if (n == cap) {
      cap = cap ? cap * 2 : 16;
      times = static_cast<double *>(
          realloc_or_exit(times, sizeof(double) * static_cast<size_t>(cap), "malloc failed", "for reading defaults"));
      values = static_cast<char *>(realloc_or_exit(values, point * static_cast<size_t>(cap), "malloc failed", "for reading defaults"));
    }
    times[n] = t;
    std::memcpy(values + point * static_cast<size_t>(n), scratch, point);
    n++;
  }
  std::free(scratch);
  bool damaged = MD_failed(handle) != 0;
  MD_close(handle);
  if (damaged || backwards) {
    std::free(times);
    std::free(values);
    if (damaged)
      data_error("Incomplete step data for reading %s", v ? name : h.name);
    else
      data_error("Times not ascending in step data for reading %s", v ? name : h.name);
    return 0;
  }
  if (!v) {
    std::free(times);
    std::free(values);
    return 1;
  }
  adopt_series(v, n, times, values);
  return 1;
}

int write_step_series(TESK_VARIABLE *v, FILE *stream, const char *mode) {
  const char *name = v->name ? v->name : "";
  MD_header h;
  std::memset(&h, 0, sizeof h);
  std::snprintf(h.name, sizeof h.name, "%s", name);
  const TESK_DOMAIN *dom = v->domain >= 0 && v->domain < MS_get_ndomain() ? MS_domain(v->domain) : nullptr;
  std::snprintf(h.domain, sizeof h.domain, "%s", dom && dom->name ? dom->name : "");
  h.type = v->type;
  h.ndim = v->ndim;
  for (int i = 0; i < v->ndim && i < MD_MAX_DIMS; i++)
    h.sizes[i] = v->dim_size[i];
  int handle = v->ndim <= MD_MAX_DIMS ? MD_open(stream, &h, mode) : 0;
  if (handle <= 0) {
    data_error("Failed to write %s", name);
    return 0;
  }
  int ds = MS_get_dataset();
  int n = (v->ntime && MS_get_ndataset() > 0) ? v->ntime[ds] : 0;
  size_t point = static_cast<size_t>(v->size) * element_size(v->type);
  bool ok = true;
  for (int k = 0; k < n && ok; k++)
    ok = MD_write_step(handle, v->time[ds][k], static_cast<const char *>(v->data[ds]) + point * k) == 1;
  ok = MD_close(handle) == 1 && ok;
  if (!ok) {
    data_error("Failed to write %s", name);
    return 0;
  }
  return 1;
}

} // namespace teskrt
