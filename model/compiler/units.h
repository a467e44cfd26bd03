// Units of measure as the `unit` strings of a model text write them:
// products of powers of base names ("kg/m^3", "1/yr", "PJ/yr", "W/(m^2*K)",
// "people per day"), and the check that the two sides of an equation and
// the operands of '+' and '-' agree in them.
#pragma once

#include "diagnostics.h"
#include "model.h"

#include <map>
#include <string>

namespace teskc {

// A unit: each base name with its power ("kg/m^3": kg 1, m -3). Empty is
// dimensionless ("1").
struct Unit {
  std::map<std::string, int> powers;

  bool operator==(const Unit &o) const { return powers == o.powers; }
  bool operator!=(const Unit &o) const { return powers != o.powers; }
  Unit times(const Unit &o, int sign = 1) const;
  Unit power(int n) const;
  // The unit written out: "kg/m^3", "1/yr", "1".
  std::string text() const;
};

// Reads a unit string; false when the text is not a product of powers of
// names (then the unit is unknown and nothing is checked against it).
// The plural of a name longer than three letters counts as the name
// ("days" is "day"); "1", "dmnl" and "dimensionless" are no unit at all.
bool parse_unit(const std::string &text, Unit &out);

// Warns where the units of an equation's two sides, or of the operands of
// '+' and '-', disagree; names without a unit and unreadable units are
// left alone, and a number takes the unit its place needs.
void check_units(const Model &model, Source &src);

} // namespace teskc
