// The layout file of a sweep part, and the series writes of sweeps.
#include "sweep_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model_loader.h"
#include "osport.h"
#include "sweep_plan.h"
#include "text_numbers.h"

namespace teskrun {

namespace {

// Stores what one part of a sweep says about itself as a line-based text layout and reads it back,
// and puts computed series into the current dataset. Writing builds the whole text in memory and
// hands it to the file replacement helper, with write_string as the callback that fills the
// temporary file. Reading takes the whole file first and then checks it line by line, so a fault
// can be told with its line number. The writer and the reader share the headings and the order of
// words, so a change to one needs the same change in the other.
const char kLayoutHeading[] = "teskrun sweep part 2";
// Without the type, domain and dimensions of the variables.
const char kOldLayoutHeading[] = "teskrun sweep part 1";

// The most a layout may say: elements of one variable, time points, and
// doubles in one run's record (16 GiB).
const long long kMaxElements = 2147483647LL;
const long long kMaxTimes = 100000000LL;
const long long kMaxRecordValues = 1LL << 31;

// Returns 0 on failure. A failing fclose counts too, because buffered bytes may only reach the
// file there.
int write_string(const char *temp_path, void *context) {
  const std::string &text = *static_cast<const std::string *>(context);
  FILE *f = fopen(temp_path, "wb");
  if (!f) return 0;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

// The merge compares the times of parts for exact equality, so the text must read back as the same
// double; 17 significant digits are enough for that.
void put_double(std::string *out, double x) {
  char buf[40];
  out->append(buf, static_cast<size_t>(tesk_text::shortest_text(buf, x, false, 17)));
}

}  // namespace

long long PartLayout::record_values() const {
  long long n = 0;
  // A variable of 3 elements at 101 times and one of 1 element at 1 time give 304. The sum is 0
  // when no variable has times, which is how the merge recognises a part without a completed run.
  for (const KeptVariable &v : vars) n += v.size * static_cast<long long>(v.times.size());
  return n;
}

std::string part_stem(const std::string &dir, long long first, long long end) {
  char name[64];
  // Runs 0 to 250 give "/part-000000000-000000250". The merge relies on the sorted names being in
  // run order when it looks for overlaps.
  snprintf(name, sizeof name, "/part-%09lld-%09lld", first, end);
  return dir + name;
}

bool write_text_file(const std::string &path, const std::string &text, std::string *error) {
  // The callback's context is a non-const pointer, hence the copy.
  std::string copy = text;
  if (osport_replace_file(path.c_str(), write_string, &copy)) return true;
  *error = "cannot write " + path + ": " + (errno ? strerror(errno) : "the write failed");
  return false;
}

// Line by line: the heading, "model PATH", "runs TOTAL FIRST END",
// "input NAME" for each input, then for each kept variable "var NAME SIZE
// NTIME TYPE DOMAIN RANGES" (DOMAIN "-" for none, RANGES "LO:HI" per
// dimension) and a line of its times.
bool write_layout(const std::string &path, const PartLayout &layout, std::string *error) {
  std::string text = std::string(kLayoutHeading) + "\nmodel " + layout.model + "\n";
  text += "runs " + std::to_string(layout.total) + " " + std::to_string(layout.first) + " " +
          std::to_string(layout.end) + "\n";
  for (const std::string &in : layout.inputs) text += "input " + in + "\n";
  for (const KeptVariable &v : layout.vars) {
    // The "-" holds the place of an empty domain; without it the reader would take the first range
    // for the domain.
    text += "var " + v.name + " " + std::to_string(v.size) + " " + std::to_string(v.times.size()) + " " +
            std::to_string(v.type) + " " + (v.domain.empty() ? "-" : v.domain);
    for (const auto &r : v.ranges) text += " " + std::to_string(r.first) + ":" + std::to_string(r.second);
    text += "\n";
    for (size_t k = 0; k < v.times.size(); ++k) {
      if (k) text += ' ';
      put_double(&text, v.times[k]);
    }
    // Written even when there are no times, since the reader takes the line after each "var" line
    // as times.
    text += "\n";
  }
  return write_text_file(path, text, error);
}

int open_part_file(const std::string &path, std::string *error) {
  int fd = osport_open_regular(path.c_str());
  if (fd < 0)
    *error = "cannot read " + path + ": " + (errno == EINVAL ? "it is not a regular file" : strerror(errno));
  return fd;
}

bool read_text_file(const std::string &path, std::string *text) {
  text->clear();
  FILE *f = osport_fopen_regular(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool read_layout(const std::string &path, PartLayout *layout, std::string *error) {
  *layout = PartLayout();
  std::string text;
  if (!read_text_file(path, &text)) {
    *error = "cannot read " + path + ": " + (errno == EINVAL ? "it is not a regular file" : strerror(errno));
    return false;
  }
  std::istringstream in(text);
  std::string line;
  int number = 1;
  auto bad = [&](const char *what) {
    *error = path + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  if (!std::getline(in, line)) return bad("not a sweep part layout");
  bool old_form = line == kOldLayoutHeading;
  if (!old_form && line != kLayoutHeading) return bad("not a sweep part layout");
  long long values = 0;  // of one run's record, checked as it grows
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "model") {
      // The rest of the line after "model " is taken whole, so a path with spaces survives.
      layout->model = line.size() > 6 ? line.substr(6) : "";
    } else if (key == "runs") {
      // Accepts 0 <= first <= end <= total <= kMaxSweepRuns; end is one past the last run.
      if (!(words >> layout->total >> layout->first >> layout->end) || layout->first < 0 ||
          layout->end < layout->first || layout->end > layout->total || layout->total > kMaxSweepRuns)
        return bad("a faulty run range");
    } else if (key == "input") {
      std::string name;
      words >> name;
      layout->inputs.push_back(name);
    } else if (key == "var") {
      KeptVariable v;
      long long size = 0, ntime = 0;
      // Zero times is valid: it is what a part without a completed run has.
      if (!(words >> v.name >> size >> ntime) || size < 1 || size > kMaxElements || ntime < 0 || ntime > kMaxTimes)
        return bad("a faulty variable line");
      v.size = static_cast<long>(size);
      // The doubles of one run's record: a count no file can hold is
      // refused before anything is made for it.
      long long count = 0;
      if (__builtin_mul_overflow(size, ntime, &count) || __builtin_add_overflow(values, count, &values) ||
          values > kMaxRecordValues)
        return bad("the variables hold more values than a part can");
      if (!old_form) {
        std::string domain, range;
        if (!(words >> v.type >> domain) || v.type < 0 || v.type > 5 || v.type == 3)
          return bad("a faulty variable line");
        v.domain = domain == "-" ? "" : domain;
        // Starting from 1 makes a variable without ranges a scalar, which must then have size 1.
        long long elements = 1;
        while (words >> range) {
          int lo = 0, hi = 0;
          char tail = 0;
          // The trailing %c catches leftovers: "0:3" converts two items, "0:3x" three and is
          // refused.
          if (sscanf(range.c_str(), "%d:%d%c", &lo, &hi, &tail) != 2 || hi < lo || v.ranges.size() >= 276)
            return bad("a faulty variable line");
          // Widened before subtracting, as hi - lo may not fit an int. Checking after each factor
          // keeps the product within 64 bits: below 2^31 before, times at most 2^32.
          elements *= static_cast<long long>(hi) - lo + 1;
          if (elements > kMaxElements) return bad("a faulty variable line");
          v.ranges.emplace_back(lo, hi);
        }
        // Ranges "0:2 1:4" give 3 x 4 = 12 elements, so the size must be 12.
        if (elements != size) return bad("the variable's dimensions do not give its size");
      }
      ++number;
      if (!std::getline(in, line)) return bad("the times are missing");
      std::istringstream times(line);
      double t = 0;
      // The vector grows with the numbers actually found, so a large count on a short line
      // reserves nothing up front.
      for (long long k = 0; k < ntime; ++k) {
        if (!(times >> t)) return bad("fewer times than the variable line says");
        v.times.push_back(t);
      }
      layout->vars.push_back(v);
    } else if (!key.empty()) {
      return bad("an unknown line");
    }
  }
  if (layout->model.empty() || layout->vars.empty()) return bad("the model or the variables are missing");
  return true;
}

void to_storage(int type, const double *values, long n, std::vector<unsigned char> *out) {
  // The 8 extra zero bytes keep the buffer non-empty even when n is 0.
  out->assign(static_cast<size_t>(n) * MS_ELEMENT_SIZE(type) + 8, 0);
  for (long k = 0; k < n; ++k) {
    double v = values[k];
    switch (type) {
      case MS_TYPE_DOUBLE:
        reinterpret_cast<double *>(out->data())[k] = v;
        break;
      case MS_TYPE_REAL:
        reinterpret_cast<float *>(out->data())[k] = static_cast<float>(v);
        break;
      // Rounded first, then cut to the low 8 bits: 257 becomes 1 and -1 becomes 255. Infinities
      // and NaN become 0.
      case MS_TYPE_BYTE:
        (*out)[static_cast<size_t>(k)] = static_cast<unsigned char>(std::isfinite(v) ? std::lround(v) & 0xff : 0);
        break;
      default:
        // Halves round away from zero, so 2.5 becomes 3. NaN, infinities and magnitudes from
        // 2147483647 up become 0, because converting a value outside the int32_t range would not
        // keep it.
        reinterpret_cast<int32_t *>(out->data())[k] =
            std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<int32_t>(std::lround(v)) : 0;
    }
  }
}

bool set_series(int var, int ntime, const double *times, const double *values) {
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  std::vector<unsigned char> buf;
  // Widened to long before multiplying, so the element count is not computed in int.
  to_storage(ms.MS_get_var_type(var), values, static_cast<long>(ntime) * ms.MS_get_var_size(var), &buf);
  return ms.MS_set_var_data(var, ntime, times, buf.data()) == 1;
}

}  // namespace teskrun
