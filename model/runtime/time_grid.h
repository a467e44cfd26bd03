// The times of a run's steps and whether the time settings fit them
// (header only), shared by the engine, the result store, the model
// compiler and teskrun, so that all of them agree on every time.
//
// Step k of a run lies at start + k * step. Where the start and the step
// are decimals of a few digits (0.1, 0.25, 1e-3) the time is computed in
// whole units of their last digit, so that it is the double nearest the
// decimal (0.3, not 0.30000000000000004) and is written as the step's
// digits have it; otherwise it is start + k * step in double.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tesk_time {

// A value written as a whole number of units of 10^-decimals (the
// shortest digits that read back to it), when it has at most 15
// significant digits.
struct Decimal {
  bool ok = false;
  long long units = 0;
  int decimals = 0;
};

inline Decimal decimal_of(double x) {
  Decimal d;
  if (!std::isfinite(x))
    return d;
  char buf[40];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  *r.ptr = '\0';
  // [-]d[.ddd]e(+|-)XX
  const char *p = buf;
  bool negative = *p == '-';
  if (negative)
    ++p;
  std::string digits;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.')
      digits += *p;
  int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  if (digits.size() > 15)
    return d;
  int decimals = static_cast<int>(digits.size()) - 1 - exponent;
  long long units = std::atoll(digits.c_str());
  // A whole number with trailing zeros beyond the digits (1e3): no decimals.
  for (; decimals < 0; ++decimals) {
    if (units > 100000000000000000LL)
      return d;
    units *= 10;
  }
  if (decimals > 18)
    return d;
  d.ok = true;
  d.units = negative ? -units : units;
  d.decimals = decimals;
  return d;
}

// `d` in units of 10^-decimals (decimals at least d's own); false when
// that does not fit in 53 bits.
inline bool scale_to(const Decimal &d, int decimals, long long *out) {
  long long u = d.units;
  for (int k = d.decimals; k < decimals; ++k) {
    if (std::llabs(u) > (1LL << 53) / 10)
      return false;
    u *= 10;
  }
  if (std::llabs(u) >= (1LL << 53))
    return false;
  *out = u;
  return true;
}

inline double power_of_ten(int n) {
  double p = 1.0;
  for (int k = 0; k < n; ++k)
    p *= 10.0; // exact up to 10^22
  return p;
}

// The times of one run's steps.
class Grid {
public:
  Grid() = default;
  Grid(double start, double step) : start_(start), step_(step) {
    Decimal a = decimal_of(start), b = decimal_of(step);
    if (!a.ok || !b.ok)
      return;
    int decimals = a.decimals > b.decimals ? a.decimals : b.decimals;
    if (decimals > 18 || !scale_to(a, decimals, &a_) || !scale_to(b, decimals, &b_) || b_ == 0)
      return;
    scale_ = power_of_ten(decimals);
    exact_ = true;
  }

  // The time of step k.
  double at(long long k) const {
    if (exact_) {
      long long limit = (1LL << 53) - std::llabs(a_);
      if (k >= 0 && (b_ == 0 || k <= limit / std::llabs(b_)))
        return static_cast<double>(a_ + k * b_) / scale_;
    }
    return start_ + static_cast<double>(k) * step_;
  }

private:
  double start_ = 0.0, step_ = 1.0;
  long long a_ = 0, b_ = 1;
  double scale_ = 1.0;
  bool exact_ = false;
};

// Whether `span` is a whole number of `step`s (at least 0); the count in
// *steps. Decimals are compared exactly, other values within a
// billionth of a step.
inline bool whole_steps(double span, double step, double *steps) {
  *steps = span / step;
  Decimal a = decimal_of(span), b = decimal_of(step);
  if (a.ok && b.ok) {
    int decimals = a.decimals > b.decimals ? a.decimals : b.decimals;
    long long ua = 0, ub = 0;
    if (scale_to(a, decimals, &ua) && scale_to(b, decimals, &ub) && ub != 0)
      return ua % ub == 0;
  }
  double n = std::round(*steps);
  return std::fabs(*steps - n) <= 1e-9 * (n > 1 ? n : 1);
}

// The shortest text of a time setting.
inline std::string text_of(double x) {
  char buf[40];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

// The step nearest `step` below it that divides `span` (and `also`, when
// that is above 0) and has few digits: span / m for the first m from the
// count of steps up whose text is short; empty when none is found.
inline std::string step_dividing(double span, double step, double also = 0.0) {
  if (!(span > 0) || !(step > 0))
    return std::string();
  double n = std::ceil(span / step - 1e-9);
  if (n < 1)
    n = 1;
  size_t digits = std::max(text_of(step).size(), text_of(span).size()) + 1;
  for (double m = n; m < 2 * n + 8 && m < n + 1000; m += 1) {
    double s = span / m;
    double count = 0;
    std::string text = text_of(s);
    if (text.size() <= digits && whole_steps(span, s, &count) && (!(also > 0) || whole_steps(also, s, &count)))
      return text;
  }
  return std::string();
}

// Checks the time settings of one time domain against the step the run
// takes (the smallest step of all time domains, `base`): the run's length
// and the sample interval must be whole numbers of the domain's step, and
// the domain's step a whole number of the base step, or the results would
// be stored under times they were not computed at. Returns an empty text
// when they fit, else what is wrong and the nearest settings that fit.
inline std::string check_settings(double start, double end, double step, double sample, double base) {
  if (!(step > 0) || !std::isfinite(step))
    return "the step " + text_of(step) + " is not above 0";
  if (!(sample > 0) || !std::isfinite(sample))
    return "the sample interval " + text_of(sample) + " is not above 0";
  double count = 0;
  if (base > 0 && base < step && !whole_steps(step, base, &count))
    return "the step " + text_of(step) + " is not a whole number of the smallest step " + text_of(base) +
           " of the model's time domains";
  double span = end > start ? end - start : 0.0;
  Grid grid(start, step);
  if (!whole_steps(span, step, &count)) {
    long long below = static_cast<long long>(std::floor(count));
    std::string text = "the run from " + text_of(start) + " to " + text_of(end) + " is not a whole number of steps of " +
                       text_of(step) + ": end it at ";
    text += below >= 1 ? text_of(grid.at(below)) + " or " + text_of(grid.at(below + 1))
                       : text_of(grid.at(below + 1));
    std::string divides = step_dividing(span, step);
    if (!divides.empty())
      text += ", or take the step " + divides;
    return text;
  }
  if (!whole_steps(sample, step, &count) || count < 1) {
    long long below = static_cast<long long>(std::floor(count + 1e-9));
    Grid multiples(0.0, step);
    std::string text = "the sample interval " + text_of(sample) + " is not a whole number of steps of " +
                       text_of(step) + ": sample every ";
    text += below >= 1 ? text_of(multiples.at(below)) + " or " + text_of(multiples.at(below + 1))
                       : text_of(multiples.at(1));
    std::string divides = step_dividing(sample, step, span);
    if (!divides.empty() && divides != text_of(step))
      text += ", or take the step " + divides;
    return text;
  }
  return std::string();
}

} // namespace tesk_time
