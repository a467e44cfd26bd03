// Reading modelDescription.xml with libxml2. The file is outside input:
// no network, no external entities, no DTD loading; every refusal says
// which line of the file it is about.
#include "model_description.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace fmu {

namespace {

// Turns the XML text into a Description. read_model_description parses it into a libxml2 tree and
// hands the root to a Reader, which walks the root's children, then the variables, then the model
// structure. That order matters, because types supply units to variables and states are resolved
// through tables the variables fill. The free helpers read single attributes and convert their
// text. A fault found in the tree is thrown as a Refusal from whatever depth and caught in
// read_model_description, which turns it into a one-line reason and clears the output.
const char *const kFile = "modelDescription.xml";

// A refusal of the element at `node`.
struct Refusal {
  int line;
  std::string what;
};

// Text and comment nodes sit among an element's children too, so the node type is checked before
// the name.
bool is(const xmlNode *n, const char *name) {
  return n->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char *>(n->name), name) == 0;
}

int line_of(const xmlNode *n) { return static_cast<int>(xmlGetLineNo(const_cast<xmlNode *>(n))); }

// Returns false and leaves *out as it was when the attribute is absent; a present but empty
// attribute returns true with an empty string.
bool attr(const xmlNode *n, const char *name, std::string *out) {
  // xmlGetProp returns a copy that the caller owns, hence the xmlFree once the text is in *out.
  xmlChar *v = xmlGetProp(const_cast<xmlNode *>(n), reinterpret_cast<const xmlChar *>(name));
  if (!v) return false;
  *out = reinterpret_cast<const char *>(v);
  xmlFree(v);
  return true;
}

std::string attr_or(const xmlNode *n, const char *name, const char *fallback = "") {
  std::string v;
  return attr(n, name, &v) ? v : std::string(fallback);
}

// Unwinds to the catch in read_model_description. Being noreturn, it can stand as the last
// statement of a function with a result, as in variable_by_vr, and code after a check may rely on
// the check having passed.
[[noreturn]] void refuse(const xmlNode *n, const std::string &what) { throw Refusal{line_of(n), what}; }

// A number written as the file writes numbers (never the user's locale).
bool parse_number(const std::string &text, double *out) {
  // The ends are trimmed by hand because std::from_chars skips no whitespace.
  const char *b = text.data(), *e = b + text.size();
  while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r')) --e;
  // from_chars takes a leading minus but no plus, so "+2.5" is cut to "2.5" first.
  if (b < e && *b == '+') ++b;
  if (b == e) return false;
  auto r = std::from_chars(b, e, *out);
  // Both halves are needed: ec catches text that is no number or is out of range, such as "1e400",
  // and ptr must reach the end so that "1.5m" is not read as 1.5.
  return r.ec == std::errc() && r.ptr == e;
}

// An absent attribute is no fault here: it gives 0 with *present false. One that is present but
// does not parse refuses the file. Callers that must tell a written 0 from an absent one look at
// *present.
double number_attr(const xmlNode *n, const char *name, bool *present) {
  std::string text;
  *present = attr(n, name, &text);
  if (!*present) return 0;
  double v = 0;
  if (!parse_number(text, &v)) refuse(n, std::string("attribute ") + name + " is not a number: \"" + text + "\"");
  return v;
}

bool parse_boolean(const std::string &word, double *out) {
  if (word == "true" || word == "1") *out = 1;
  else if (word == "false" || word == "0") *out = 0;
  else return false;
  return true;
}

// The words of a space-separated list.
std::vector<std::string> words(const std::string &text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && strchr(" \t\r\n", text[i])) ++i;
    size_t j = i;
    while (j < text.size() && !strchr(" \t\r\n", text[j])) ++j;
    // Trailing whitespace leaves j equal to i, which would otherwise add an empty word: " 1  2 "
    // gives just "1" and "2".
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

uint32_t value_reference(const xmlNode *n) {
  std::string text;
  if (!attr(n, "valueReference", &text)) refuse(n, "valueReference is missing");
  double v = 0;
  // Going through a double loses nothing, since whole numbers up to 4294967295 are exact in it.
  // The floor comparison refuses 1.5 and also NaN, which neither range test catches but which
  // differs from itself.
  if (!parse_number(text, &v) || v < 0 || v > 4294967295.0 || v != std::floor(v))
    refuse(n, "valueReference is not a whole number from 0 to 4294967295: \"" + text + "\"");
  return static_cast<uint32_t>(v);
}

// An absent causality counts as "local"; an unlisted word refuses the file instead of falling back
// to that.
Causality causality_of(const xmlNode *n) {
  std::string c = attr_or(n, "causality", "local");
  static const std::map<std::string, Causality> names = {
      {"parameter", Causality::Parameter}, {"calculatedParameter", Causality::CalculatedParameter},
      {"input", Causality::Input},         {"output", Causality::Output},
      {"local", Causality::Local},         {"independent", Causality::Independent},
      {"structuralParameter", Causality::StructuralParameter}};
  auto it = names.find(c);
  if (it == names.end()) refuse(n, "unknown causality \"" + c + "\"");
  return it->second;
}

// The default depends on the type, so the type must be settled before the call: without the
// attribute a Float64 or Float32 is continuous and any other type discrete.
Variability variability_of(const xmlNode *n, ValueType type) {
  bool real = type == ValueType::Float64 || type == ValueType::Float32;
  std::string v = attr_or(n, "variability", real ? "continuous" : "discrete");
  static const std::map<std::string, Variability> names = {{"constant", Variability::Constant},
                                                            {"fixed", Variability::Fixed},
                                                            {"tunable", Variability::Tunable},
                                                            {"discrete", Variability::Discrete},
                                                            {"continuous", Variability::Continuous}};
  auto it = names.find(v);
  if (it == names.end()) refuse(n, "unknown variability \"" + v + "\"");
  return it->second;
}

// Start values from the text of a start attribute.
void read_start(const xmlNode *n, const std::string &text, Variable *v) {
  v->has_start = true;
  v->start.clear();
  // For these types only has_start records that there is a start; the vector stays empty, so code
  // using it can't count on one value per element.
  if (v->type == ValueType::String || v->type == ValueType::Binary || v->type == ValueType::Clock) return;
  for (const std::string &w : words(text)) {
    double x = 0;
    bool ok = v->type == ValueType::Boolean ? parse_boolean(w, &x) : parse_number(w, &x);
    if (!ok) refuse(n, "start value of " + v->name + " is not a " + value_type_name(v->type) + ": \"" + w + "\"");
    v->start.push_back(x);
  }
  // A start of "" or of spaces alone yields no words, and would otherwise leave has_start true
  // with no value behind it.
  if (v->start.empty()) refuse(n, "start value of " + v->name + " is empty");
}

struct Reader {
  Description *d;
  std::map<std::string, std::string> type_units;  // declared type -> unit
  std::map<std::string, int> by_name;
  std::map<uint32_t, std::vector<int>> by_vr[2];  // [0] reals, [1] others: FMI 3.0 derivatives name real vrs
  std::vector<int> derivative_of;                 // per variable: the FMU's derivative attribute, or -1

  // Registers a finished variable in the lookup tables and the list. The index stored is the
  // list's size before push_back, which is the position the variable is about to get. variables[k]
  // and derivative_of[k] must describe the same variable, so both grow here together.
  void add(Variable v, const xmlNode *n, long derivative) {
    if (v.name.empty()) refuse(n, "a variable has no name");
    if (!by_name.emplace(v.name, static_cast<int>(d->variables.size())).second)
      refuse(n, "variable name \"" + v.name + "\" is used twice");
    v.line = line_of(n);
    bool real = v.type == ValueType::Float64 || v.type == ValueType::Float32;
    // Variables may share a value reference; their indices are kept in file order and lookups take
    // the first.
    by_vr[real ? 0 : 1][v.value_reference].push_back(static_cast<int>(d->variables.size()));
    d->variables.push_back(std::move(v));
    derivative_of.push_back(static_cast<int>(derivative));
  }

  // Absence is -1 and not 0, because 0 can be a value reference in FMI 3.0.
  long derivative_attr(const xmlNode *n) {
    bool present = false;
    double x = number_attr(n, "derivative", &present);
    if (!present) return -1;
    if (x < 0 || x > 4294967295.0 || x != std::floor(x)) refuse(n, "derivative is not a whole number");
    return static_cast<long>(x);
  }

  // The variable's own unit attribute wins, then the unit of its declared type. An unknown type,
  // or one without a unit, leaves the unit empty. type_units must already be filled by then.
  void unit_of(const xmlNode *n, Variable *v) {
    if (!attr(n, "unit", &v->unit)) {
      std::string declared;
      if (attr(n, "declaredType", &declared)) {
        auto it = type_units.find(declared);
        if (it != type_units.end()) v->unit = it->second;
      }
    }
  }

  // FMI 2.0: <ScalarVariable> with one type element inside.
  void scalar_variable2(const xmlNode *n) {
    Variable v;
    // The result is ignored on purpose: a missing name leaves v.name empty, which add() refuses.
    attr(n, "name", &v.name);
    v.value_reference = value_reference(n);
    attr(n, "description", &v.description);
    const xmlNode *t = nullptr;
    for (const xmlNode *c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) t = c;
    if (!t) refuse(n, "variable " + v.name + " has no type element");
    static const std::map<std::string, ValueType> types = {{"Real", ValueType::Float64},
                                                           {"Integer", ValueType::Int32},
                                                           {"Boolean", ValueType::Boolean},
                                                           {"String", ValueType::String},
                                                           {"Enumeration", ValueType::Enumeration}};
    auto it = types.find(reinterpret_cast<const char *>(t->name));
    if (it == types.end()) refuse(t, std::string("unknown variable type ") + reinterpret_cast<const char *>(t->name));
    // Set before the calls below because variability_of and read_start choose by it. Causality and
    // variability are read from the outer element n, but start, unit and derivative from the inner
    // type element t.
    v.type = it->second;
    v.causality = causality_of(n);
    v.variability = variability_of(n, v.type);
    std::string start;
    if (attr(t, "start", &start)) read_start(t, start, &v);
    unit_of(t, &v);
    add(std::move(v), n, derivative_attr(t));
  }

  // FMI 3.0: one element per variable, named after its type.
  void variable3(const xmlNode *n) {
    static const std::map<std::string, ValueType> types = {
        {"Float64", ValueType::Float64}, {"Float32", ValueType::Float32}, {"Int8", ValueType::Int8},
        {"UInt8", ValueType::UInt8},     {"Int16", ValueType::Int16},     {"UInt16", ValueType::UInt16},
        {"Int32", ValueType::Int32},     {"UInt32", ValueType::UInt32},   {"Int64", ValueType::Int64},
        {"UInt64", ValueType::UInt64},   {"Boolean", ValueType::Boolean}, {"String", ValueType::String},
        {"Enumeration", ValueType::Enumeration}, {"Binary", ValueType::Binary}, {"Clock", ValueType::Clock}};
    auto it = types.find(reinterpret_cast<const char *>(n->name));
    if (it == types.end()) refuse(n, std::string("unknown variable type ") + reinterpret_cast<const char *>(n->name));
    Variable v;
    v.type = it->second;
    attr(n, "name", &v.name);
    v.value_reference = value_reference(n);
    attr(n, "description", &v.description);
    v.causality = causality_of(n);
    v.variability = variability_of(n, v.type);
    unit_of(n, &v);
    for (const xmlNode *c = n->children; c; c = c->next) {
      if (is(c, "Dimension")) {
        bool present = false;
        double size = number_attr(c, "start", &present);
        if (!present)
          refuse(c, "array " + v.name + " takes its size from a structural parameter, which is not supported");
        if (size < 1 || size > 1e6 || size != std::floor(size)) refuse(c, "array size of " + v.name + " is not 1 to 1000000");
        v.dims.push_back(static_cast<int>(size));
        if (v.elements() > 1000000) refuse(c, "array " + v.name + " has more than 1000000 elements");
      } else if (is(c, "Start") && v.type == ValueType::String) {
        // The text of a Start child is not kept, just as read_start keeps none for a string.
        v.has_start = true;
      }
    }
    // Comes after the loop over the children because the dimensions must be known before the start
    // values can be counted against them.
    std::string start;
    if (attr(n, "start", &start)) {
      read_start(n, start, &v);
      size_t want = static_cast<size_t>(v.elements());
      // One value stands for the whole array: sizes 2 and 3 with start "0" give six zeros, while
      // two values for those six elements are refused. An empty vector here belongs to a string,
      // binary or clock and is left alone.
      if (!v.start.empty() && v.start.size() != want) {
        if (v.start.size() != 1) refuse(n, "start of " + v.name + " has " + std::to_string(v.start.size()) +
                                               " values for " + std::to_string(want) + " elements");
        v.start.assign(want, v.start[0]);
      }
    }
    add(std::move(v), n, derivative_attr(n));
  }

  // Fills type_units for unit_of. Definitions without a name or a unit are passed over, as the
  // unit is all that is taken from them.
  void type_definitions(const xmlNode *n) {
    for (const xmlNode *c = n->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      std::string name;
      if (!attr(c, "name", &name)) continue;
      // In FMI 3.0 the type element carries the unit itself. In FMI 2.0 it sits on the first
      // element inside, so t moves there and ends up null when there is none.
      const xmlNode *t = c;
      if (d->version == 2)
        for (t = c->children; t && t->type != XML_ELEMENT_NODE; t = t->next) {
        }
      std::string unit;
      if (t && attr(t, "unit", &unit)) type_units[name] = unit;
    }
  }

  // The variable a state's derivative attribute names: FMI 2.0 by its
  // 1-based position, FMI 3.0 by the value reference of a real variable.
  int state_of(const xmlNode *n, int deriv) {
    long ref = derivative_of[deriv];
    const std::string &name = d->variables[deriv].name;
    if (ref < 0) refuse(n, "derivative " + name + " names no state (no derivative attribute)");
    if (d->version == 2) {
      if (ref < 1 || ref > static_cast<long>(d->variables.size()))
        refuse(n, "derivative " + name + " names variable " + std::to_string(ref) + ", which does not exist");
      // Positions count from 1 and indices from 0: derivative="1" means variables[0].
      return static_cast<int>(ref - 1);
    }
    // Searches the reals alone, so a value reference that only an integer variable has counts as
    // not found.
    auto it = by_vr[0].find(static_cast<uint32_t>(ref));
    if (it == by_vr[0].end())
      refuse(n, "derivative " + name + " names value reference " + std::to_string(ref) + ", which no real variable has");
    return it->second.front();
  }

  // Tries the reals before the other types and returns the first variable in file order among
  // those sharing the reference. The type found is left for the caller to judge.
  int variable_by_vr(const xmlNode *n) {
    uint32_t vr = value_reference(n);
    for (int k = 0; k < 2; ++k) {
      auto it = by_vr[k].find(vr);
      if (it != by_vr[k].end()) return it->second.front();
    }
    refuse(n, "value reference " + std::to_string(vr) + " is no variable's");
  }

  void add_state(const xmlNode *n, int deriv) {
    int state = state_of(n, deriv);
    const Variable &s = d->variables[state];
    // FMI 3.0 lookups have searched among reals already, but an FMI 2.0 position can point at a
    // variable of any type.
    if (s.type != ValueType::Float64 && s.type != ValueType::Float32) refuse(n, "state " + s.name + " is not real");
    if (!s.dims.empty() || !d->variables[deriv].dims.empty())
      refuse(n, "array state " + s.name + " is not supported");
    // Pushed together so that states[k] and derivatives[k] stay a pair.
    d->states.push_back(state);
    d->derivatives.push_back(deriv);
  }

  // Needs the complete variable list, since positions and value references are resolved through
  // it. Sections not handled here are skipped without a refusal.
  void model_structure(const xmlNode *n) {
    for (const xmlNode *c = n->children; c; c = c->next) {
      if (d->version == 2 && is(c, "Derivatives")) {
        for (const xmlNode *u = c->children; u; u = u->next) {
          if (!is(u, "Unknown")) continue;
          bool present = false;
          double index = number_attr(u, "index", &present);
          // The range is tested while the index is still a double, so the cast below can't
          // overflow. With 7 variables, 1 to 7 pass and become 0 to 6.
          if (!present || index < 1 || index > static_cast<double>(d->variables.size()) || index != std::floor(index))
            refuse(u, "index of a derivative is not a variable's position");
          add_state(u, static_cast<int>(index) - 1);
        }
      } else if (d->version == 3 && is(c, "ContinuousStateDerivative")) {
        add_state(c, variable_by_vr(c));
      } else if (d->version == 3 && is(c, "EventIndicator")) {
        // Called for its refusal alone: an unknown value reference stops the reading before the
        // indicator is counted.
        variable_by_vr(c);
        ++d->event_indicators;
      }
    }
  }

  void interface(const xmlNode *n, Interface *i) {
    i->present = true;
    if (!attr(n, "modelIdentifier", &i->model_identifier) || i->model_identifier.empty())
      refuse(n, std::string(reinterpret_cast<const char *>(n->name)) + " has no modelIdentifier");
    // The identifier names the binary's file: no folder may hide in it.
    for (char ch : i->model_identifier)
      if (ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20)
        refuse(n, "modelIdentifier \"" + i->model_identifier + "\" is not a file name");
    // These two pass the character loop above, yet name a folder and not a file.
    if (i->model_identifier == "." || i->model_identifier == "..")
      refuse(n, "modelIdentifier \"" + i->model_identifier + "\" is not a file name");
  }

  void root(const xmlNode *r) {
    if (!is(r, "fmiModelDescription")) refuse(r, "the root element is not fmiModelDescription");
    std::string version = attr_or(r, "fmiVersion");
    // rfind at position 0 is a prefix test: "2.0" passes, "20" does not. The version is settled
    // first because the attribute names and layouts read afterwards depend on it.
    if (version.rfind("2.", 0) == 0) d->version = 2;
    else if (version.rfind("3.", 0) == 0) d->version = 3;
    else refuse(r, "FMI version \"" + version + "\" is not supported (2.0 and 3.0 are)");
    attr(r, "modelName", &d->model_name);
    attr(r, "description", &d->description);
    if (!attr(r, d->version == 2 ? "guid" : "instantiationToken", &d->token))
      refuse(r, d->version == 2 ? "guid is missing" : "instantiationToken is missing");
    if (d->version == 2) {
      bool present = false;
      double n = number_attr(r, "numberOfEventIndicators", &present);
      // An absent attribute arrives as 0 and passes, meaning no indicators.
      if (n < 0 || n > 1e6 || n != std::floor(n)) refuse(r, "numberOfEventIndicators is not 0 to 1000000");
      d->event_indicators = static_cast<int>(n);
    }
    // The loop only remembers these two sections. They are read after it, so that unit_of finds
    // the type definitions and model_structure finds the variables in whatever order the file has
    // them.
    const xmlNode *variables = nullptr, *structure = nullptr;
    for (const xmlNode *c = r->children; c; c = c->next) {
      if (is(c, "CoSimulation")) {
        interface(c, &d->co_simulation);
        d->can_vary_step = attr_or(c, "canHandleVariableCommunicationStepSize", "false") == "true";
      } else if (is(c, "ModelExchange")) {
        interface(c, &d->model_exchange);
      } else if (is(c, "TypeDefinitions")) {
        type_definitions(c);
      } else if (is(c, "DefaultExperiment")) {
        // An absent value stays 0 with its has_ flag false, which tells it apart from a written 0.
        d->start = number_attr(c, "startTime", &d->has_start);
        d->stop = number_attr(c, "stopTime", &d->has_stop);
        d->tolerance = number_attr(c, "tolerance", &d->has_tolerance);
        d->step = number_attr(c, "stepSize", &d->has_step);
      } else if (is(c, "ModelVariables")) {
        variables = c;
      } else if (is(c, "ModelStructure")) {
        structure = c;
      }
    }
    if (!d->co_simulation.present && !d->model_exchange.present)
      refuse(r, "the FMU offers neither co-simulation nor model exchange");
    if (!variables) refuse(r, "ModelVariables is missing");
    for (const xmlNode *c = variables->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (d->version == 2) {
        if (!is(c, "ScalarVariable")) refuse(c, "ModelVariables holds an element other than ScalarVariable");
        scalar_variable2(c);
      } else {
        variable3(c);
      }
    }
    // A description without ModelStructure is accepted and simply ends up with no states.
    if (structure) model_structure(structure);
  }
};

// The parser's first complaint, with its line.
void keep_first_error(void *ctx, xmlErrorPtr e) {
  // libxml2 may call this many times for one broken file; once *text is filled, later calls return
  // at once. Warnings rank below XML_ERR_ERROR and are dropped. Trailing newlines are cut from the
  // message to keep the reason on one line.
  auto *text = static_cast<std::string *>(ctx);
  if (!text->empty() || !e || e->level < XML_ERR_ERROR) return;
  std::string msg = e->message ? e->message : "malformed XML";
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  *text = std::string(kFile) + ":" + std::to_string(e->line) + ": " + msg;
}

}  // namespace

int Variable::elements() const {
  long n = 1;
  for (int s : dims) n *= s;
  return static_cast<int>(n);
}

const char *value_type_name(ValueType type) {
  // Indexed by the enum's numeric value, so the names must keep the order of ValueType in the
  // header. A bad start of an FMI 2.0 Integer is therefore reported as Int32.
  static const char *const names[] = {"Float64", "Float32", "Int8",    "UInt8",  "Int16",       "UInt16", "Int32", "UInt32",
                                      "Int64",   "UInt64",  "Boolean", "String", "Enumeration", "Binary", "Clock"};
  return names[static_cast<int>(type)];
}

bool read_model_description(const char *text, size_t size, Description *out, std::string *error) {
  *out = Description();
  // xmlReadMemory takes the size as an int, so a larger one would not survive the cast below.
  if (size > 0x7fffffff) {
    *error = std::string(kFile) + ": the file is too large";
    return false;
  }
  std::string parse_error;
  xmlSetStructuredErrorFunc(&parse_error, keep_first_error);
  // No network, no entity expansion, no DTD: the description needs none.
  xmlDocPtr doc = xmlReadMemory(text, static_cast<int>(size), kFile, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // The handler holds the address of parse_error, a local, so it must be removed before this
  // function returns.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (!doc) {
    *error = parse_error.empty() ? std::string(kFile) + ": not well-formed XML" : parse_error;
    return false;
  }
  // Frees the tree on each way out from here, also after a refusal. The nodes Reader walks belong
  // to it.
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> hold(doc, xmlFreeDoc);
  // A description needs no DTD; one could only bring entities to expand.
  if (doc->intSubset || doc->extSubset) {
    int line = doc->intSubset ? static_cast<int>(xmlGetLineNo(reinterpret_cast<xmlNode *>(doc->intSubset))) : 1;
    *error = std::string(kFile) + ":" + std::to_string(line > 0 ? line : 1) + ": a document type declaration is not allowed";
    return false;
  }
  const xmlNode *root = xmlDocGetRootElement(doc);
  if (!root) {
    *error = std::string(kFile) + ": the file holds no element";
    return false;
  }
  Reader reader{out, {}, {}, {}, {}};
  try {
    // Reader writes straight into *out, so a refusal halfway leaves it partly filled; the catch
    // resets it so that the caller never gets half a description with the false.
    reader.root(root);
  } catch (const Refusal &r) {
    *error = std::string(kFile) + ":" + std::to_string(r.line) + ": " + r.what;
    *out = Description();
    return false;
  }
  return true;
}

}  // namespace fmu
