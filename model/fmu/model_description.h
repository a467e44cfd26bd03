// The model description of an FMU (modelDescription.xml, FMI 2.0 or 3.0)
// as the adapter needs it: the interfaces the FMU offers, its default
// experiment, its variables with their types, causality and variability,
// start values, units and descriptions, its continuous states with their
// derivatives, and the number of event indicators. Read with libxml2; a
// refusal names the line of the element at fault.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fmu {

// Value types of a variable: the FMI 3.0 types, FMI 2.0's Real, Integer,
// Boolean, String and Enumeration mapping onto Float64, Int32, Boolean,
// String and Enumeration.
enum class ValueType {
  Float64, Float32, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64,
  Boolean, String, Enumeration, Binary, Clock
};

enum class Causality { Parameter, CalculatedParameter, Input, Output, Local, Independent, StructuralParameter };
enum class Variability { Constant, Fixed, Tunable, Discrete, Continuous };

struct Variable {
  std::string name;
  uint32_t value_reference = 0;
  ValueType type = ValueType::Float64;
  Causality causality = Causality::Local;
  Variability variability = Variability::Continuous;
  bool has_start = false;
  std::vector<double> start;  // one value per element (numbers, booleans 0/1, enumeration items)
  std::string unit, description;
  std::vector<int> dims;      // fixed sizes of an FMI 3.0 array, first first; empty for a scalar
  int line = 0;               // line of the element in the file
  int elements() const;       // product of dims, 1 for a scalar
};

struct Interface {
  bool present = false;
  std::string model_identifier;
};

struct Description {
  int version = 0;  // 2 or 3
  std::string model_name, token, description;  // token: guid (2.0) or instantiationToken (3.0)
  Interface co_simulation, model_exchange;
  bool can_vary_step = true;  // canHandleVariableCommunicationStepSize
  bool has_start = false, has_stop = false, has_tolerance = false, has_step = false;
  double start = 0, stop = 0, tolerance = 0, step = 0;
  std::vector<Variable> variables;
  // Continuous states in the FMU's order: each state's variable and its
  // derivative's variable (indices into `variables`).
  std::vector<int> states, derivatives;
  int event_indicators = 0;
};

// Reads a model description from `size` bytes of text. On failure returns
// false with a one-line reason in *error: "modelDescription.xml:LINE:
// what" for a fault of an element, or the parser's own message.
bool read_model_description(const char *text, size_t size, Description *out, std::string *error);

// The name of a value type as the model description writes it (FMI 3.0).
const char *value_type_name(ValueType type);

}  // namespace fmu
