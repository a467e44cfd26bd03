// Number formats, unit factors and tick values, as strings and numbers.
#include "render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The shortest text that reads back as exactly v.
std::string shortest(double v)
{
  char buf[40];
  for (int digits = 1; digits <= 17; digits++) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

std::string format(double v, int fmt, int dec)
{
  char buf[64];
  return gui_format_number(buf, sizeof buf, v, fmt, dec);
}

TEST(NumberFormat, TemplatesAndValues)
{
  EXPECT_STREQ(gui_number_format(1, 2), "%1.2f");
  EXPECT_STREQ(gui_number_format(2, 3), "%1.3e");
  EXPECT_STREQ(gui_number_format(7, 0), "%1.0f");  // any code but 2 is decimal
  EXPECT_STREQ(gui_number_format(1, -4), "%1.0f");  // never a broken format
  EXPECT_STREQ(gui_number_format(2, 99), "%1.30e");

  struct Case {
    double value;
    int fmt, dec;
    const char *shown;
  } cases[] = {
      {2.5, 1, 1, "2.5"},        {0.30000000000000004, 1, 2, "0.30"},
      {-0.001, 1, 2, "0.00"},    {-0.0, 2, 1, "0.0e+00"},
      {-0.25, 1, 2, "-0.25"},    {12345.678, 2, 2, "1.23e+04"},
      {-0.0, 1, 0, "0"},         {1e30, 2, 0, "1e+30"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(format(c.value, c.fmt, c.dec), c.shown) << c.value;
}

TEST(NumberFormat, UnitFactor)
{
  struct Case {
    const char *unit;
    float factor;
  } cases[] = {
      {"kg*1000", 0.001f}, {"kg * *1000", 0.001f}, {"%/100", 100.0f}, {"m/", 1.0f},
      {"m/s", 1.0f},       {"ton", 1.0f},          {"", 1.0f},        {nullptr, 1.0f},
      {"x*0", 1.0f},       {"x/0", 1.0f},          {"x*inf", 1.0f},   {"a/2*4", 0.25f},
      {"a*4/2", 0.25f},    {"EUR*1e6", 1e-6f},
  };
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(gui_unit_factor(c.unit), c.factor) << (c.unit ? c.unit : "(null)");
  // The shown value of 2500 with *1000 is 2.5; of 0.25 with /100 it is 25.
  EXPECT_EQ(format(2500 * gui_unit_factor("kWh*1000"), 1, 1), "2.5");
  EXPECT_EQ(format(0.25 * gui_unit_factor("share/100"), 1, 0), "25");
}

TEST(Ticks, NiceStepAndFirstTick)
{
  struct Step {
    double span;
    int n;
    double step;
  } steps[] = {
      {7.3, 5, 2},    {100, 5, 50},     {-7.3, 5, 2},       {1, 10, 0.2},
      {0, 10, 1e-16}, {1e-9, 10, 2e-10}, {1e30, 10, 2e29},   {NAN, 5, 1},
      {INFINITY, 5, 1}, {10, 0, 20},    {3, 1, 5},
  };
  for (const Step &s : steps) EXPECT_DOUBLE_EQ(gui_nice_step(s.span, s.n), s.step) << s.span;
  EXPECT_EQ(gui_nice_step(1, 10), 0.2);  // the double nearest 0.2 itself
  EXPECT_DOUBLE_EQ(gui_first_tick(-3.7, 2), -2);
  EXPECT_DOUBLE_EQ(gui_first_tick(3.7, 2), 4);
  EXPECT_DOUBLE_EQ(gui_first_tick(4, 2), 4);
  EXPECT_DOUBLE_EQ(gui_first_tick(3.9999, 2), 4);  // within a thousandth of a step
}

// The tick values of ranges, printed in the shortest form that reads back exactly: they
// are the decimal numbers themselves, never 0.30000000000000004.
TEST(Ticks, ValuesAreTheDecimalNumbers)
{
  struct Case {
    double lo, hi;
    int n;
    const char *ticks;
  } cases[] = {
      {0, 1, 10, "0 0.2 0.4 0.6 0.8 1"},
      {0, 1, 11, "0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1"},
      {-1, 1, 11, "-1 -0.8 -0.6 -0.4 -0.2 0 0.2 0.4 0.6 0.8 1"},
      {-0.35, 0.05, 10, "-0.35 -0.3 -0.25 -0.2 -0.15 -0.1 -0.05 0 0.05"},
      {1e-12, 5e-12, 5, "1e-12 2e-12 3e-12 4e-12 5e-12"},
      {0, 3e30, 4, "0 1e+30 2e+30 3e+30"},
      {5, 5, 10, "5"},
  };
  for (const Case &c : cases) {
    TESK_AXIS a = {};
    a.min = (float)c.lo, a.max = (float)c.hi, a.ticks = c.n;
    // Float ranges as the templates hold them.
    TESK_TICK t[64];
    int n = gui_axis_ticks(&a, 0, 100, 1.0f, t, 64);
    std::string got;
    for (int i = 0; i < n; i++) {
      got += (i ? " " : "") + shortest(t[i].value);
    }
    EXPECT_EQ(got, c.ticks) << c.lo << " .. " << c.hi;
  }
}

}  // namespace
