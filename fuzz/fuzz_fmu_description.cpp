// FMU model descriptions: any bytes are read without a crash; a refusal
// names the file and a line ("modelDescription.xml:LINE: why"); an accepted
// description is consistent (FMI 2.0 or 3.0, an interface with a model
// identifier that is a plain file name, every state paired with a real
// derivative, start values for every element or none, array sizes above
// 0) and reads the same a second time.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "model_description.h"

namespace {

bool names_a_line(const std::string &error) {
  const std::string head = "modelDescription.xml:";
  if (error.compare(0, head.size(), head) != 0) return false;
  size_t i = head.size();
  size_t digits = 0;
  while (i < error.size() && error[i] >= '0' && error[i] <= '9') ++i, ++digits;
  if (digits > 0) return error.compare(i, 2, ": ") == 0 && error.size() > i + 2;
  // What is about the file as a whole has no line.
  for (const char *whole : {" the file is too large", " not well-formed XML", " the file holds no element"})
    if (error == head + whole) return true;
  return false;
}

bool plain_file_name(const std::string &id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
         id.find('\\') == std::string::npos;
}

bool real(fmu::ValueType t) { return t == fmu::ValueType::Float64 || t == fmu::ValueType::Float32; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  fmu::Description d;
  std::string error;
  if (!fmu::read_model_description(text, size, &d, &error)) {
    fuzz::check(names_a_line(error), "a refusal names the file and a line");
    return 0;
  }
  fuzz::check(d.version == 2 || d.version == 3, "the version is 2.0 or 3.0");
  fuzz::check(d.co_simulation.present || d.model_exchange.present, "an interface is offered");
  if (d.co_simulation.present) fuzz::check(plain_file_name(d.co_simulation.model_identifier), "a plain identifier");
  if (d.model_exchange.present) fuzz::check(plain_file_name(d.model_exchange.model_identifier), "a plain identifier");
  fuzz::check(d.states.size() == d.derivatives.size(), "every state has its derivative");
  for (size_t k = 0; k < d.states.size(); ++k) {
    int s = d.states[k], dv = d.derivatives[k];
    fuzz::check(s >= 0 && static_cast<size_t>(s) < d.variables.size(), "a state is a variable");
    fuzz::check(dv >= 0 && static_cast<size_t>(dv) < d.variables.size(), "a derivative is a variable");
    fuzz::check(real(d.variables[static_cast<size_t>(s)].type), "a state is real");
  }
  fuzz::check(d.event_indicators >= 0, "the event indicators are counted");
  for (const fmu::Variable &v : d.variables) {
    fuzz::check(!v.name.empty(), "a variable has a name");
    for (int n : v.dims) fuzz::check(n >= 1, "array sizes are above 0");
    fuzz::check(v.start.empty() || v.start.size() == static_cast<size_t>(v.elements()),
                "start values for every element or none");
  }
  fmu::Description again;
  std::string error2;
  fuzz::check(fmu::read_model_description(text, size, &again, &error2), "an accepted description reads again");
  fuzz::check(again.variables.size() == d.variables.size() && again.states == d.states &&
                  again.token == d.token && again.event_indicators == d.event_indicators,
              "it reads the same");
  return 0;
}
