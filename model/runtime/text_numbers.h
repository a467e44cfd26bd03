// Number texts shared by the runtime and its clients (header only): the
// shortest text of a value that reads back exactly, and memory sizes as
// users write them ("512M").
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tesk_text {

// Writes the shortest text of `x` that reads back to the same value (as a
// float when `single`), laid out as printf's "%.Pg" lays it out, where P
// is the number of significant digits needed but at least `precision`:
// fixed notation unless the decimal exponent is below -4 or not below P,
// then "d.ddde+XX". With `precision` 6 for floats and 15 for doubles the
// text is that of the smallest "%.Pg" from there up that reads back, the
// form the data files have always had; a larger `precision` only moves
// the switch to the exponent form (CSV keeps that of "%.9g"). Non-finite
// values are written as printf writes them ("inf", "-inf", "nan",
// "-nan"). `buf` takes at least 32 characters; returns the length (no
// terminating zero is written).
inline int shortest_text(char *buf, double x, bool single, int precision) {
  if (!std::isfinite(x)) {
    const char *t = std::isnan(x) ? (std::signbit(x) ? "-nan" : "nan") : x > 0 ? "inf" : "-inf";
    size_t n = std::strlen(t);
    std::memcpy(buf, t, n);
    return static_cast<int>(n);
  }
  // The shortest digits, in scientific form: [-]d[.ddd]e(+|-)XX.
  char sci[40];
  float f = static_cast<float>(x);
  std::to_chars_result r = single ? std::to_chars(sci, sci + sizeof sci, f, std::chars_format::scientific)
                                  : std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific);
  // A subnormal value has fewer bits than its digits suggest: with fewer
  // shortest digits than `precision`, "%.Pg" rounds it to P digits, which
  // need not be the shortest ones followed by zeros. (For normal values
  // they are, at the precisions the writers use.)
  if (single ? std::fpclassify(f) == FP_SUBNORMAL : std::fpclassify(x) == FP_SUBNORMAL) {
    int digits = 0;
    for (const char *q = sci; q < r.ptr && *q != 'e'; q++)
      digits += *q >= '0' && *q <= '9';
    if (digits < precision)
      r = single ? std::to_chars(sci, sci + sizeof sci, f, std::chars_format::scientific, precision - 1)
                 : std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, precision - 1);
  }
  const char *end = r.ptr;
  const char *p = sci;
  char *out = buf;
  if (*p == '-')
    *out++ = *p++;
  char digits[24];
  int nd = 0;
  for (; p < end && *p != 'e'; p++)
    if (*p != '.')
      digits[nd++] = *p;
  int exp10 = 0; // "e+06" -> 6 (the text has no terminating zero)
  bool negative_exp = p + 1 < end && p[1] == '-';
  for (const char *q = p + 2; q < end; q++)
    exp10 = 10 * exp10 + (*q - '0');
  if (negative_exp)
    exp10 = -exp10;
  while (nd > 1 && digits[nd - 1] == '0')
    nd--;
  int P = nd > precision ? nd : precision;
  if (exp10 < -4 || exp10 >= P) {
    *out++ = digits[0];
    if (nd > 1) {
      *out++ = '.';
      for (int k = 1; k < nd; k++)
        *out++ = digits[k];
    }
    *out++ = 'e';
    *out++ = exp10 < 0 ? '-' : '+';
    int e = exp10 < 0 ? -exp10 : exp10;
    if (e >= 100)
      *out++ = static_cast<char>('0' + e / 100);
    *out++ = static_cast<char>('0' + e / 10 % 10);
    *out++ = static_cast<char>('0' + e % 10);
  } else if (exp10 < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int k = -1; k > exp10; k--)
      *out++ = '0';
    for (int k = 0; k < nd; k++)
      *out++ = digits[k];
  } else {
    // exp10 + 1 digits before the point, zeros filling past the digits.
    for (int k = 0; k <= exp10; k++)
      *out++ = k < nd ? digits[k] : '0';
    if (nd > exp10 + 1) {
      *out++ = '.';
      for (int k = exp10 + 1; k < nd; k++)
        *out++ = digits[k];
    }
  }
  return static_cast<int>(out - buf);
}

// Reads a memory size: a positive number of bytes, or of kibibytes,
// mebibytes, gibibytes or tebibytes with the suffix K, M, G or T (either
// case, "B" or "iB" may follow: "512M", "1.5GiB"). False for anything else.
inline bool parse_memory_size(const char *text, double *bytes) {
  if (!text)
    return false;
  char *end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || !std::isfinite(v) || !(v > 0))
    return false;
  while (*end == ' ')
    end++;
  double unit = 1.0;
  const char *units = "KMGT";
  if (*end) {
    const char *u = std::strchr(units, *end >= 'a' && *end <= 'z' ? *end - 'a' + 'A' : *end);
    if (u && *u) {
      for (const char *k = units; k <= u; k++)
        unit *= 1024.0;
      end++;
      if (*end == 'i')
        end++;
    }
    if (*end == 'B' || *end == 'b')
      end++;
  }
  if (*end)
    return false;
  *bytes = v * unit;
  return true;
}

// Writes a byte count for people: "812 KiB", "5.2 GiB".
inline void memory_size_text(char *buf, size_t cap, double bytes) {
  const char *names[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  int k = 0;
  while (bytes >= 1024.0 && k < 4) {
    bytes /= 1024.0;
    k++;
  }
  std::snprintf(buf, cap, k == 0 || bytes >= 100 ? "%.0f %s" : "%.1f %s", bytes, names[k]);
}

} // namespace tesk_text

namespace tesk_text {

// Text written into a stream in large pieces rather than call by call: the
// writers of data files and CSV put millions of short numbers. A failed
// write shows in the stream's error flag, as with fprintf.
class BufferedText {
public:
  explicit BufferedText(FILE *stream) : stream_(stream) {}
  ~BufferedText() { flush(); }
  BufferedText(const BufferedText &) = delete;
  BufferedText &operator=(const BufferedText &) = delete;

  void put(char c) {
    if (used_ == sizeof buf_)
      flush();
    buf_[used_++] = c;
  }
  void put(const char *text, size_t n) {
    if (n <= 40 && n <= sizeof buf_ - used_) {
      // Numbers and separators: a call of memcpy costs more than the copy.
      for (size_t k = 0; k < n; k++)
        buf_[used_ + k] = text[k];
      used_ += n;
      return;
    }
    if (n > sizeof buf_ - used_) {
      flush();
      if (n > sizeof buf_) {
        std::fwrite(text, 1, n, stream_);
        return;
      }
    }
    std::memcpy(buf_ + used_, text, n);
    used_ += n;
  }
  void put(const char *text) { put(text, std::strlen(text)); }
  // An integer as "%*lld" writes it: right-aligned in `width` characters.
  void put_int(long long v, int width = 0) {
    char num[24];
    int n = static_cast<int>(std::to_chars(num, num + sizeof num, v).ptr - num);
    for (int k = n; k < width; k++)
      put(' ');
    room(sizeof num);
    for (int k = 0; k < n; k++)
      buf_[used_++] = num[k];
  }
  // A value in its shortest exact text (see shortest_text), formatted in
  // place.
  void put_real(double x, bool single, int precision) {
    room(40);
    used_ += static_cast<size_t>(shortest_text(buf_ + used_, x, single, precision));
  }
  void flush() {
    if (used_)
      std::fwrite(buf_, 1, used_, stream_);
    used_ = 0;
  }

private:
  void room(size_t n) {
    if (sizeof buf_ - used_ < n)
      flush();
  }

  FILE *stream_;
  size_t used_ = 0;
  char buf_[1 << 16];
};

} // namespace tesk_text
