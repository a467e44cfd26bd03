// The layout file of a sweep part, and the series writes of sweeps.
#include "sweep_files.h"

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
#include "text_numbers.h"

namespace teskrun {

namespace {

// write_layout puts this on the first line and read_layout requires an exact match, so changing
// the text makes existing layouts unreadable.
const char kLayoutHeading[] = "teskrun sweep part 1";

int write_string(const char *temp_path, void *context) {
  const std::string &text = *static_cast<const std::string *>(context);
  FILE *f = fopen(temp_path, "wb");
  if (!f) return 0;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the condition so that the file is closed even after a short write.
  return fclose(f) == 0 && ok;
}

void put_double(std::string *out, double x) {
  char buf[40];
  // The length comes from shortest_text, so append does not depend on a terminating zero in buf.
  out->append(buf, static_cast<size_t>(tesk_text::shortest_text(buf, x, false, 17)));
}

}  // namespace

long long PartLayout::record_values() const {
  long long n = 0;
  // Size times number of times, summed: size 3 at 10 times and size 1 at 5 times give 35. The cast
  // keeps the product in long long.
  for (const KeptVariable &v : vars) n += v.size * static_cast<long long>(v.times.size());
  return n;
}

std::string part_stem(const std::string &dir, long long first, long long end) {
  char name[64];
  // Zero padding makes the names sort in run order up to nine digits: 0 and 250 give
  // "/part-000000000-000000250". Longer numbers widen the name and still fit the buffer.
  snprintf(name, sizeof name, "/part-%09lld-%09lld", first, end);
  return dir + name;
}

bool write_text_file(const std::string &path, const std::string &text, std::string *error) {
  std::string copy = text;
  if (osport_replace_file(path.c_str(), write_string, &copy)) return true;
  *error = "cannot write " + path + ": " + (errno ? strerror(errno) : "the write failed");
  return false;
}

// Line by line: the heading, "model PATH", "runs TOTAL FIRST END",
// "input NAME" for each input, then for each kept variable "var NAME SIZE
// NTIME" and a line of its times.
bool write_layout(const std::string &path, const PartLayout &layout, std::string *error) {
  std::string text = std::string(kLayoutHeading) + "\nmodel " + layout.model + "\n";
  text += "runs " + std::to_string(layout.total) + " " + std::to_string(layout.first) + " " +
          std::to_string(layout.end) + "\n";
  // read_layout takes input and variable names as single words, so they must not contain white
  // space; the model path may.
  for (const std::string &in : layout.inputs) text += "input " + in + "\n";
  for (const KeptVariable &v : layout.vars) {
    text += "var " + v.name + " " + std::to_string(v.size) + " " + std::to_string(v.times.size()) + "\n";
    for (size_t k = 0; k < v.times.size(); ++k) {
      if (k) text += ' ';
      put_double(&text, v.times[k]);
    }
    // Written even for a variable without times, since read_layout takes the line after each "var"
    // line as its times.
    text += "\n";
  }
  return write_text_file(path, text, error);
}

bool read_text_file(const std::string &path, std::string *text) {
  text->clear();
  FILE *f = osport_fopen_regular(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

// Reads back what write_layout wrote. On failure the error gives path and line number, and the
// layout may hold the lines accepted before the faulty one.
bool read_layout(const std::string &path, PartLayout *layout, std::string *error) {
  *layout = PartLayout();
  std::string text;
  // Also false when reading broke off midway, so a partly read text is refused with the heading
  // check.
  const bool opened = read_text_file(path, &text);
  std::istringstream in(text);
  std::string line;
  int number = 1;
  auto bad = [&](const char *what) {
    *error = path + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  if (!opened || !std::getline(in, line) || line != kLayoutHeading) return bad("not a sweep part layout");
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "model") {
      // "model " is six characters; the rest of the line is the path, spaces included. A bare
      // "model" leaves it empty, which the check at the end refuses.
      layout->model = line.size() > 6 ? line.substr(6) : "";
    } else if (key == "runs") {
      // Requires 0 <= first <= end <= total: with a total of 100, 50 to 100 passes and 50 to 101
      // does not. An empty range with first equal to end is accepted.
      if (!(words >> layout->total >> layout->first >> layout->end) || layout->first < 0 ||
          layout->end < layout->first || layout->end > layout->total)
        return bad("a faulty run range");
    } else if (key == "input") {
      std::string name;
      words >> name;
      layout->inputs.push_back(name);
    } else if (key == "var") {
      KeptVariable v;
      long long ntime = 0;
      // The limit on ntime is tested before the resize, so a damaged count cannot ask for an
      // enormous vector.
      if (!(words >> v.name >> v.size >> ntime) || v.size < 1 || ntime < 0 || ntime > 100000000)
        return bad("a faulty variable line");
      // Counted before reading, so that errors about the times name their own line.
      ++number;
      if (!std::getline(in, line)) return bad("the times are missing");
      std::istringstream times(line);
      v.times.resize(static_cast<size_t>(ntime));
      for (double &t : v.times)
        if (!(times >> t)) return bad("fewer times than the variable line says");
      // A blank line yields an empty key and is skipped.
      layout->vars.push_back(v);
    } else if (!key.empty()) {
      return bad("an unknown line");
    }
  }
  if (layout->model.empty() || layout->vars.empty()) return bad("the model or the variables are missing");
  return true;
}

// Converts the doubles to the variable's stored type before handing them to the model; values must
// hold ntime times the variable's size elements.
bool set_series(int var, int ntime, const double *times, const double *values) {
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  int type = ms.MS_get_var_type(var);
  long n = static_cast<long>(ntime) * ms.MS_get_var_size(var);
  // Eight bytes per element fit the widest type written here, a double. The extra eight keep the
  // buffer non-empty when n is 0; two times of size 3 take 56 bytes.
  std::vector<unsigned char> buf(static_cast<size_t>(n) * 8 + 8);
  for (long k = 0; k < n; ++k) {
    double v = values[k];
    switch (type) {
      case MS_TYPE_DOUBLE:
        reinterpret_cast<double *>(buf.data())[k] = v;
        break;
      case MS_TYPE_REAL:
        reinterpret_cast<float *>(buf.data())[k] = static_cast<float>(v);
        break;
      case MS_TYPE_BYTE:
        buf[static_cast<size_t>(k)] = static_cast<unsigned char>(v);
        break;
      default:
        // Rounds to the nearest integer, halves away from zero: 2.9999 becomes 3, where a plain
        // cast would give 2.
        reinterpret_cast<int32_t *>(buf.data())[k] = static_cast<int32_t>(std::lround(v));
    }
  }
  return ms.MS_set_var_data(var, ntime, times, buf.data()) == 1;
}

}  // namespace teskrun
