// Step-data files: any bytes are read without a crash, and a series read
// whole is written in every form and reads back with the same header,
// times and values.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "stepio.h"

namespace {

// The input is read into memory as a list of steps, then written to a temporary file in each of
// three modes and read back through the same read_series. Values are kept as raw bytes, whose
// width and comparison depend on the header's type. An input that does not read whole ends the run
// quietly, but a written series that does not is a failure.
struct Step {
  double time;
  std::vector<unsigned char> values;
};

int element_size(int type) { return type == 4 ? 8 : type == 5 ? 1 : 4; }

// Reads a whole series; false when the stream holds none.
bool read_series(FILE *f, MD_header *h, std::vector<Step> *steps) {
  int r = MD_open(f, h, "r");
  if (r <= 0) return false;
  long n = MD_step_size(h);
  fuzz::check(n >= 0, "an opened header has a step size");
  size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(element_size(h->type));
  // The limit is 65536 bytes: 8192 values of type 4, at 8 bytes each, still pass, while 8193 make
  // the series count as not read.
  bool whole = bytes <= (1u << 16);  // larger steps are not kept here
  // The extra byte gives data() real storage even when a step has no values.
  std::vector<unsigned char> buf(whole ? bytes + 1 : 1);
  Step s;
  while (whole && MD_read_step(r, &s.time, buf.data())) {
    s.values.assign(buf.begin(), buf.begin() + static_cast<long>(bytes));
    steps->push_back(s);
  }
  // The loop's end alone does not tell a finished series from a broken one, so MD_failed is asked
  // before r is closed.
  whole = whole && !MD_failed(r);
  MD_close(r);
  return whole;
}

bool same_values(int type, const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
  if (a.size() != b.size()) return false;
  if (type != 0 && type != 4) return a == b;
  size_t es = static_cast<size_t>(element_size(type));
  for (size_t off = 0; off < a.size(); off += es) {
    double x, y;
    if (type == 0) {
      float fx, fy;
      memcpy(&fx, &a[off], 4);
      memcpy(&fy, &b[off], 4);
      x = fx, y = fy;
    } else {
      memcpy(&x, &a[off], 8);
      memcpy(&y, &b[off], 8);
    }
    if (std::isnan(x) ? !std::isnan(y) : (x != y || std::signbit(x) != std::signbit(y))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!in) return 0;
  MD_header h;
  std::vector<Step> steps;
  bool whole = read_series(in, &h, &steps);
  fclose(in);
  if (!whole) return 0;
  for (const char *mode : {"wb", "wt", "wa"}) {
    FILE *f = tmpfile();
    // MD_open gets a writable pointer, so each mode works on a copy and h stays as first read.
    MD_header written = h;
    int w = MD_open(f, &written, mode);
    fuzz::check(w > 0, "a header read can be written again");
    for (const Step &s : steps) fuzz::check(MD_write_step(w, s.time, s.values.data()) == 1, "steps are written");
    fuzz::check(MD_close(w) == 1, "the series is closed");
    // A stream must be repositioned between writing and reading.
    rewind(f);
    MD_header back;
    std::vector<Step> again;
    fuzz::check(read_series(f, &back, &again), "a written series reads back whole");
    fclose(f);
    fuzz::check(!strcmp(back.name, h.name) && !strcmp(back.domain, h.domain) && back.type == h.type &&
                    back.ndim == h.ndim && !memcmp(back.sizes, h.sizes, sizeof(int) * static_cast<size_t>(h.ndim)),
                "the header reads back");
    fuzz::check(again.size() == steps.size(), "every step reads back");
    for (size_t k = 0; k < steps.size(); k++) {
      // NaN never equals itself, so two NaN times need their own test.
      fuzz::check(again[k].time == steps[k].time || (std::isnan(again[k].time) && std::isnan(steps[k].time)),
                  "times read back");
      fuzz::check(same_values(h.type, again[k].values, steps[k].values), "values read back");
    }
  }
  return 0;
}
