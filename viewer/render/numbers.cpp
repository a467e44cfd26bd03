// Number formats, unit factors and the nice tick steps of the axes.
#include "render.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// 10^e for a whole e within the doubles' range, each the double nearest
// the decimal power (pow is exact up to 10^22 and correctly rounded above).
const double *powers_of_ten()
{
  static double table[309];
  static bool made = false;
  if (!made) {
    for (int e = 0; e <= 308; e++) table[e] = std::pow(10.0, e);
    made = true;
  }
  return table;
}

double power_of_ten(int e)
{
  const double *p = powers_of_ten();
  if (e > 308) return HUGE_VAL;
  if (e < -308) return 0.0;
  return e >= 0 ? p[e] : 1.0 / p[-e];
}

// m x 10^e rounded once: a multiplication for e >= 0, else a division by
// the power, so 3 x 10^-1 is the double nearest 0.3.
double scaled(double m, int e)
{
  const double *p = powers_of_ten();
  if (e > 308) return HUGE_VAL;
  if (e >= 0) return m * p[e];
  if (e >= -308) return m / p[-e];
  return 0.0;
}

// Reads the number after the last `mark` of unit, skipping blanks and
// '*'. Returns 1 with *value set when a finite, non-zero number is there.
int number_after(const char *unit, char mark, double *value)
{
  const char *p = std::strrchr(unit, mark);
  if (!p) return 0;
  p++;
  while (*p == ' ' || *p == '\t' || *p == '*') p++;
  // Only plain decimal numbers: strtod would also take "inf", "nan" and
  // hexadecimal forms, which no unit text means.
  if (!(std::isdigit((unsigned char)*p) || *p == '.' || *p == '+' || *p == '-')) return 0;
  char *end = nullptr;
  double v = std::strtod(p, &end);
  if (end == p || !std::isfinite(v) || v == 0.0) return 0;
  *value = v;
  return 1;
}

}  // namespace

const char *gui_number_format(int format, int decimals)
{
  static char buffer[32];
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  std::snprintf(buffer, sizeof buffer, format == TESK_FORMAT_EXPONENTIAL ? "%%1.%de" : "%%1.%df",
                decimals);
  return buffer;
}

char *gui_format_number(char *buf, size_t size, double value, int format, int decimals)
{
  if (!buf || size == 0) return buf;
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  if (format == TESK_FORMAT_EXPONENTIAL)
    std::snprintf(buf, size, "%1.*e", decimals, value);
  else
    std::snprintf(buf, size, "%1.*f", decimals, value);
  // "-0.00" and "-0.0e+00": a value that rounds to zero shows as zero.
  if (buf[0] == '-') {
    bool zero = true;
    for (const char *p = buf + 1; *p && *p != 'e'; p++)
      if (*p != '0' && *p != '.') zero = false;
    if (zero) {
      std::memmove(buf, buf + 1, std::strlen(buf));
      if (char *e = std::strchr(buf, 'e'))
        if (e[1] == '-') e[1] = '+';
    }
  }
  return buf;
}

float gui_unit_factor(const char *unit)
{
  if (!unit) return 1.0f;
  double v;
  if (std::strchr(unit, '*')) return number_after(unit, '*', &v) ? (float)(1.0 / v) : 1.0f;
  if (std::strchr(unit, '/')) return number_after(unit, '/', &v) ? (float)v : 1.0f;
  return 1.0f;
}

double gui_nice_step(double span, int n)
{
  static const int kMantissa[3] = {1, 2, 5};
  span = std::fabs(span);
  if (!std::isfinite(span)) return 1.0;
  if (n < 1) n = 1;
  // From 1e-16 upwards, but no step below a tenth of span / n can pass,
  // so the search starts a decade under that; a span beyond the doubles'
  // decimal range gets the largest step tried.
  int e = -16;
  if (span / n > 1e-15) e = std::max(-16, (int)std::floor(std::log10(span / n)) - 1);
  double step = 1.0;
  for (; e <= 300; e++)
    for (int m : kMantissa) {
      step = scaled(m, e);
      if (span / step < n) return step;
    }
  return step;
}

double gui_first_tick(double min, double step)
{
  if (!(step > 0.0) || !std::isfinite(min)) return min;
  double t = min - std::fmod(min, step);
  // fmod rounds towards zero, so below zero t is the multiple above min:
  // the one below it is still taken when it lies within a thousandth of a
  // step (a minimum like -0.35 stored as a float a little above it).
  if (t - step >= min - 0.001 * step) return t - step;
  return t >= min - 0.001 * step ? t : t + step;
}

double gui_tick_value(double first, double step, int k)
{
  double raw = first + k * step;
  if (!(step > 0.0) || !std::isfinite(raw)) return raw;
  double steps = first / step;
  // A first tick off the grid of steps keeps the plain sum.
  if (std::fabs(steps - std::round(steps)) > 1e-6) return raw;
  // The step as a whole mantissa times 10^e, with digits to spare so that
  // any step of up to four significant digits is exact; the tick is then
  // a whole number times 10^e, read back as the double nearest that
  // decimal number.
  int e = (int)std::floor(std::log10(step)) - 3;
  double mantissa = std::round(step / power_of_ten(e));
  double units = (std::round(steps) + k) * mantissa;
  if (std::fabs(units) > 9.0e15) return raw;
  if (units == 0.0) return 0.0;
  char text[48];
  std::snprintf(text, sizeof text, "%.0fe%d", units, e);
  return std::strtod(text, nullptr);
}
