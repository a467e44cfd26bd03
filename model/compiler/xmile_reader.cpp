/*
 * Translates an XMILE document into model text and compiles that text. libxml2 parses the
 * document; a Reader then loads dimensions and models into tables, settles the time's name, and
 * writes simulation settings, dimensions, macros and module instances, in that order. Each
 * equation is cut into tokens and rebuilt by a recursive descent whose functions return text.
 * Offsets into the written text are recorded with their XML line, so that a compiler message can
 * be led back to the document. A refusal is thrown from any depth and becomes one error text in
 * xmile_to_tesk().
 */
#include "xmile_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace teskc {

namespace {

// A refusal of the document: the XML line and the message.
struct Refusal {
  int line;
  std::string what;
};

int line_of(const xmlNode *n) {
  long l = n ? xmlGetLineNo(n) : 0;
  return l > 0 ? static_cast<int>(l) : 1;
}

// The element's name without its namespace prefix.
std::string tag(const xmlNode *n) { return reinterpret_cast<const char *>(n->name); }

// Whether the element belongs to a vendor's extension (isee:, or any
// namespace other than XMILE's own).
bool vendor(const xmlNode *n) {
  // An element without a namespace is taken as XMILE's own. The match is on a part of the
  // namespace name, so differences before or after that part do not matter.
  return n->ns && n->ns->href && !strstr(reinterpret_cast<const char *>(n->ns->href), "docs.oasis-open.org/xmile");
}

// An absent attribute and an empty one both give "", so callers that need a value test for empty.
// libxml2 hands over an allocated copy, which is freed here once the string has its own.
std::string attr(const xmlNode *n, const char *name) {
  xmlChar *v = xmlGetProp(n, reinterpret_cast<const xmlChar *>(name));
  if (!v)
    return std::string();
  std::string s = reinterpret_cast<const char *>(v);
  xmlFree(v);
  return s;
}

// Gathers the text of the node and of its descendants into one string; like attr(), it frees
// libxml2's copy.
std::string content(const xmlNode *n) {
  xmlChar *v = xmlNodeGetContent(n);
  if (!v)
    return std::string();
  std::string s = reinterpret_cast<const char *>(v);
  xmlFree(v);
  return s;
}

std::string trim(std::string s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks has no first character to keep; without this return the substr()
  // below would start at npos and throw.
  if (a == std::string::npos)
    return std::string();
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Child elements of `n` named `name` (XMILE's namespace or none).
std::vector<const xmlNode *> children(const xmlNode *n, const char *name = nullptr) {
  // A null `n` gives an empty list, so calls such as children(child(n, "dimensions"), "dim") need
  // no check between the two steps.
  std::vector<const xmlNode *> out;
  for (const xmlNode *c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && (!name || xmlStrEqual(c->name, reinterpret_cast<const xmlChar *>(name))) &&
        !vendor(c))
      out.push_back(c);
  return out;
}
// The first match counts; further elements of the same name are passed over without a message.
const xmlNode *child(const xmlNode *n, const char *name) {
  auto c = children(n, name);
  return c.empty() ? nullptr : c.front();
}

// The comparison ignores case, so a variable "Model" becomes "Model_" just as "model" becomes
// "model_".
bool is_keyword(const std::string &id) {
  static const std::set<std::string> words = {"const",   "dim",     "type",   "timedomain", "domain", "module",
                                              "model",   "rtefile", "input",  "lookup",     "macro",  "real",
                                              "integer", "boolean", "double", "byte",       "switch", "else",
                                              "and",     "or",      "not"};
  return words.count(lower(id)) != 0;
}

} // namespace

// XMILE name to identifier: every run of characters other than ASCII
// letters and digits (blanks, `\n`, underscores, signs, other letters)
// becomes one `_`, `_` is trimmed at both ends, and a leading digit gets
// `_` before it. A word of the language gets `_` after it.
std::string xmile_identifier(const std::string &name) {
  // "Birth Rate (%)" gives "Birth_Rate" and "2nd stage" gives "_2nd_stage". Feeding a result in
  // again gives the same result, so names may pass through more than once. Case is kept here; the
  // tables compare by lower() of the identifier. A name without an ASCII letter or digit gives "",
  // which the readers of dims, variables, macros and modules refuse.
  std::string out;
  bool gap = false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // The two characters backslash and n are how a line break in a name is written out; both are
    // skipped, or the `n` would end up as a letter of the identifier.
    if (c == '\\' && i + 1 < name.size() && name[i + 1] == 'n') {
      gap = true;
      ++i;
      continue;
    }
    if (std::isalnum(c) && c < 128) {
      // A gap is written only when a letter or digit follows it and something stands before it.
      // That is what trims `_` at both ends.
      if (gap && !out.empty())
        out += '_';
      gap = false;
      out += static_cast<char>(c);
    } else {
      gap = true;
    }
  }
  if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0])))
    out.insert(out.begin(), '_');
  if (is_keyword(out))
    out += '_';
  return out;
}

namespace {

struct Dim {
  // Spelled as in the document; the key in `dims_` is its lower-case form, and Var::dims holds
  // such keys.
  std::string id;
  // Equals elements.size() when names are given, otherwise the size attribute.
  int size = 0;
  std::vector<std::string> elements; // names, when given
  int line = 0;
};

struct Var {
  std::string kind; // stock, flow, aux, gf
  std::string id;
  std::string xml_name;
  int line = 0;
  // Points into the libxml2 document, which must outlive this. The equation stays there until
  // emit_var() or read_macro() translates it.
  const xmlNode *node = nullptr;
  std::vector<std::string> dims; // dimension keys
  bool has_gf = false;
  // Also true when the equations stand in `element` children; false for a gf of its own, which is
  // a bare lookup.
  bool has_eqn = false;
  // The variable's own id when it has no equation, since then the lookup takes its place;
  // otherwise the id with "_lookup", because both are written.
  std::string lookup_id; // the lookup's name, for a variable with a gf
};

struct ModelDef {
  std::string name; // XMILE name ("" for the root)
  const xmlNode *node = nullptr;
  std::vector<Var> vars;
  // Lower-case identifier to position in `vars`. Positions stay right while the vector grows,
  // where pointers would not.
  std::map<std::string, size_t> by_key;
  std::vector<const xmlNode *> modules; // module elements in it
};

struct Instance {
  std::string id;    // tesk instance name
  std::string klass; // tesk class name
  // Points into Reader::models_, so that vector must not grow once instances exist.
  const ModelDef *model = nullptr;
  const Instance *parent = nullptr;
  const xmlNode *module = nullptr; // the module element (none for the root)
  // Keyed by the module's plain name as equations write it; the value is the full instance id,
  // which for nested modules carries the parent's id in front.
  std::map<std::string, std::string> sub; // module key -> instance id
};

struct Macro {
  std::string id;
  std::vector<std::string> params;
};

// Tokens of an XMILE equation.
struct Tok {
  enum Kind { End, Num, Name, Op } kind = End;
  std::string text;
};

// Serves one document: tables, written text and notes build up in the members, so run() is called
// once per object. The nodes it keeps belong to the document, which has to live as long as the
// Reader.
class Reader {
public:
  Reader(const std::string &path) : path_(path) {}
  XmileText run(const xmlNode *root);

private:
  // Where the text stands and which XML line it is at.
  void at(int xml_line) {
    while (line_ < xml_line) {
      out_ += '\n';
      ++line_;
    }
    // A new entry is needed only when the XML line changes. It is made after the padding, so its
    // offset is where the statement itself begins, and offsets in the table never decrease.
    if (out.lines.empty() || out.lines.back().second != xml_line)
      out.lines.emplace_back(static_cast<int>(out_.size()), xml_line);
  }
  void put(int xml_line, const std::string &s) {
    at(xml_line);
    out_ += s;
    // The blank parts this statement from the next one, which may land on the same line.
    out_ += ' ';
  }
  void note(int line, const std::string &s) {
    out.notes += path_ + ":" + std::to_string(line) + ": note: " + s + "\n";
  }

  void read_dims(const xmlNode *root);
  void read_sim_specs(const xmlNode *sim);
  void read_model(ModelDef &m);
  void read_macro(const xmlNode *m);
  void emit_instance(const Instance &in);
  void emit_var(const Instance &in, const Var &v);
  std::string gf_points(const xmlNode *gf, int line);

  // Equations.
  struct Ctx {
    // Null while a macro is translated; find() then looks in `model` alone and does not step into
    // modules.
    const Instance *in = nullptr;
    const ModelDef *model = nullptr;
    const Var *target = nullptr;
    std::vector<std::string> elem; // indices of an element equation ("" none)
    // When the target has dimensions, either this is true and subscripts are the loop names `_i1`,
    // `_i2`, or `elem` holds one index per dimension. index_text() and reference() read `elem` by
    // position without checking its length.
    bool a2a = false;
    const std::set<std::string> *locals = nullptr; // macro parameters and locals
    int line = 0;
    // A count of the aggregate calls around the current token, so that leaving an inner one does
    // not end the outer one.
    int aggregate = 0; // inside SUM(...) and its kind
  };
  // Entry to the descent: the functions from expr() to primary() run from the loosest binding to
  // the tightest. Each consumes its tokens from `toks_` and returns finished text.
  std::string translate(const std::string &eqn, Ctx &ctx);
  std::string expr(Ctx &c);
  std::string orx(Ctx &c);
  std::string andx(Ctx &c);
  std::string eqx(Ctx &c);
  std::string relx(Ctx &c);
  std::string addx(Ctx &c);
  std::string mulx(Ctx &c);
  std::string unary(Ctx &c);
  std::string unary_operand(Ctx &c);
  std::string power(Ctx &c);
  std::string primary(Ctx &c);
  std::string reference(Ctx &c, const std::string &name);
  std::string call(Ctx &c, const std::string &name, std::vector<std::string> args);
  std::string index_text(const Ctx &c, const Var *v, size_t pos, const std::string &raw, bool *done);
  std::string element_index(const std::string &dim_key, const std::string &sub, int line);
  const Var *find(const Ctx &c, const std::string &name, const Instance **where = nullptr) const;
  std::string loops(const Var &v) const;
  std::string target_ref(const Var &v, const std::vector<std::string> &elem) const;
  std::vector<std::string> element_subs(const xmlNode *el, const Var &v);

  void tokenize(const std::string &eqn, int line);
  const Tok &peek() const { return toks_[pos_]; }
  // Stays on the closing End token instead of running past it, so peek() has a token to show even
  // after an equation that stops early.
  Tok next() { return pos_ < toks_.size() - 1 ? toks_[pos_++] : toks_.back(); }
  // Consumes the token only on a match, so callers can try one operator after another.
  bool accept_op(const char *op) {
    if (peek().kind == Tok::Op && peek().text == op) {
      ++pos_;
      return true;
    }
    return false;
  }
  // `w` has to be given in lower case, as only the token is lowered. Operators such as AND and MOD
  // arrive as names and are told apart here.
  bool accept_word(const char *w) {
    if (peek().kind == Tok::Name && lower(peek().text) == w) {
      ++pos_;
      return true;
    }
    return false;
  }
  [[noreturn]] void fail(int line, const std::string &what) { throw Refusal{line, what}; }

  std::string path_;
  XmileText out;
  std::string out_;
  // The line `out_` has reached. It is raised only in at(), so text given to put() must not
  // contain line breaks of its own.
  int line_ = 1;
  std::map<std::string, Dim> dims_;
  // Filled by read_dims() and held back until the time domain is written; the int is the XML line.
  std::vector<std::pair<int, std::string>> dim_text_;
  std::vector<ModelDef> models_;
  std::map<std::string, Macro> macros_;
  // Held by pointer so that `parent` and the pointers in run() stay valid while the vector grows.
  std::vector<std::unique_ptr<Instance>> instances_;
  std::string time_ = "t";
  // One token buffer for all equations: translate() refills it, so an equation must be finished
  // before the next is begun.
  std::vector<Tok> toks_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::string eqn_text_;
};

// Besides quoting, this keeps the literal on one line, which the line count in at() depends on.
// The text say "hi" becomes "say \"hi\""; a control character other than line break and tab
// becomes a blank.
std::string tesk_string(const std::string &s) {
  std::string o = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\')
      o += '\\', o += ch;
    else if (ch == '\n')
      o += "\\n";
    else if (ch == '\t')
      o += "\\t";
    else if (static_cast<unsigned char>(ch) < 32)
      o += ' ';
    else
      o += ch;
  }
  return o + "\"";
}

// A number of the XML (a sim_specs setting, a gf point) as the text writes it.
std::string number(const std::string &raw, int line, const char *what) {
  std::string s = trim(raw);
  char *end = nullptr;
  double v = strtod(s.c_str(), &end);
  // The whole text must be consumed, so "5 days" is refused, and `v != v` catches "nan", which
  // strtod accepts. The trimmed text is returned rather than the parsed value, so no digit changes
  // on the way.
  if (s.empty() || *end != '\0' || v != v)
    throw Refusal{line, std::string(what) + " '" + s + "' is not a number"};
  return s;
}

// Has to run before read_model(), which checks the dimensions of variables against `dims_`. The
// text of each dim is prepared here but written later.
void Reader::read_dims(const xmlNode *root) {
  for (const xmlNode *ds : children(root, "dimensions"))
    for (const xmlNode *d : children(ds, "dim")) {
      Dim dim;
      dim.line = line_of(d);
      dim.id = xmile_identifier(attr(d, "name"));
      if (dim.id.empty())
        fail(dim.line, "a dim needs a name");
      for (const xmlNode *e : children(d, "elem"))
        dim.elements.push_back(attr(e, "name"));
      // Element names decide the size; a size attribute beside them is not read.
      if (!dim.elements.empty()) {
        dim.size = static_cast<int>(dim.elements.size());
      } else {
        std::string s = trim(attr(d, "size"));
        char *end = nullptr;
        long n = strtol(s.c_str(), &end, 10);
        // Trailing characters, as in "3x", are refused with the rest. The upper bound also keeps
        // the value within int for the cast below.
        if (s.empty() || *end || n < 1 || n > 100000000)
          fail(dim.line, "dim '" + attr(d, "name") + "' needs elements or a whole size of 1 or more");
        dim.size = static_cast<int>(n);
      }
      std::string key = lower(dim.id);
      // Keys ignore case, so "Region" and "region" are the same dim.
      if (dims_.count(key))
        fail(dim.line, "dim '" + attr(d, "name") + "' is defined twice");
      dims_[key] = dim;
      // Gives `dim Region = {"North", "South"};` for named elements and `dim Age = 80;` for a bare
      // size.
      std::string text = "dim " + dim.id + " = ";
      if (dim.elements.empty()) {
        text += std::to_string(dim.size);
      } else {
        text += "{";
        for (size_t i = 0; i < dim.elements.size(); ++i)
          text += (i ? ", " : "") + tesk_string(dim.elements[i]);
        text += "}";
      }
      dim_text_.emplace_back(dim.line, text + ";");
    }
}

// Works without a sim_specs element too: the defaults then give `timedomain t = 0 to 100 step 1
// method euler;`. `time_` must have its final value before this runs.
void Reader::read_sim_specs(const xmlNode *sim) {
  int line = sim ? line_of(sim) : 1;
  std::string start = "0", stop = "100", dt = "1", save;
  std::string method = "euler";
  if (sim) {
    if (const xmlNode *n = child(sim, "start"))
      start = number(content(n), line_of(n), "start");
    if (const xmlNode *n = child(sim, "stop"))
      stop = number(content(n), line_of(n), "stop");
    if (const xmlNode *n = child(sim, "dt")) {
      dt = number(content(n), line_of(n), "dt");
      // A reciprocal dt counts steps per time unit: 4 is written as 0.25. Zero and negative values
      // are refused before the division.
      if (lower(attr(n, "reciprocal")) == "true") {
        double r = strtod(dt.c_str(), nullptr);
        if (r <= 0)
          fail(line_of(n), "a reciprocal dt must be above 0");
        std::ostringstream o;
        // 17 significant digits are enough to read back the same double; with the default of 6, a
        // dt of 1/3 would be written as 0.333333.
        o.precision(17);
        o << 1.0 / r;
        dt = o.str();
      }
    }
    if (const xmlNode *n = child(sim, "save_interval"))
      save = number(content(n), line_of(n), "save_interval");
    std::string m = lower(attr(sim, "method"));
    if (m.empty() || m == "euler")
      method = "euler";
    else if (m == "rk2" || m == "heun")
      method = "rk2";
    else if (m == "rk4")
      method = "rk4";
    else if (m == "rk45" || m == "rk5")
      method = "variable";
    else
      fail(line, "integration method '" + attr(sim, "method") + "' is not one of Euler, RK2, RK4, RK45");
  }
  std::string text = "timedomain " + time_ + " = " + start + " to " + stop + " step " + dt;
  // Without a save_interval no sample clause is written, which leaves the choice to the language.
  if (!save.empty())
    text += " sample " + save;
  put(line, text + " method " + method + ";");
}

// The gf's points as the language writes a lookup's.
std::string Reader::gf_points(const xmlNode *gf, int line) {
  // Splits at the separator and drops blank items, so "0, 0.5, 1," gives three points and the
  // trailing comma does no harm.
  auto values = [&](const xmlNode *n) {
    std::vector<std::string> v;
    std::string sep = attr(n, "sep");
    if (sep.empty())
      sep = ",";
    std::string s = content(n);
    size_t a = 0;
    // `<=` lets the loop take the piece after the last separator. The search end is then set to
    // the size, which moves `a` beyond it and stops the loop.
    while (a <= s.size()) {
      size_t b = s.find(sep, a);
      if (b == std::string::npos)
        b = s.size();
      std::string item = trim(s.substr(a, b - a));
      if (!item.empty())
        v.push_back(number(item, line_of(n), "the point"));
      a = b + sep.size();
    }
    return v;
  };
  const xmlNode *yp = child(gf, "ypts");
  if (!yp)
    fail(line, "a gf needs ypts");
  std::vector<std::string> ys = values(yp);
  if (ys.empty())
    fail(line_of(yp), "a gf needs at least one point");
  std::string text;
  // xpts win over an xscale when both are there. With xpts each point is written as a pair, "{0:
  // 1, 10: 2}"; with an xscale the y values stand alone, "{1, 2, 4} xscale 0 to 10".
  if (const xmlNode *xp = child(gf, "xpts")) {
    std::vector<std::string> xs = values(xp);
    // The pairs below are made by position, so unequal lists would leave points without a partner
    // or index past the end of `ys`.
    if (xs.size() != ys.size())
      fail(line_of(xp), "the gf has " + std::to_string(xs.size()) + " xpts but " + std::to_string(ys.size()) + " ypts");
    text = "{";
    for (size_t i = 0; i < xs.size(); ++i)
      text += (i ? ", " : "") + xs[i] + ": " + ys[i];
    text += "}";
  } else if (const xmlNode *xs = child(gf, "xscale")) {
    text = "{";
    for (size_t i = 0; i < ys.size(); ++i)
      text += (i ? ", " : "") + ys[i];
    text += "} xscale " + number(attr(xs, "min"), line_of(xs), "xscale min") + " to " +
            number(attr(xs, "max"), line_of(xs), "xscale max");
  } else {
    fail(line, "a gf needs xpts or an xscale");
  }
  if (child(gf, "yscale"))
    note(line_of(child(gf, "yscale")), "the gf's yscale only sets its display range; it is not kept");
  // No type and "continuous" add no word to the text; only the other two kinds do.
  std::string type = lower(attr(gf, "type"));
  if (type == "extrapolate")
    text += " extrapolate";
  else if (type == "discrete")
    text += " discrete";
  else if (!type.empty() && type != "continuous")
    fail(line, "gf type '" + attr(gf, "type") + "' is not continuous, extrapolate or discrete");
  return text;
}

// Records the variables of a model, or of a macro body, without translating equations. An equation
// may name variables that stand further down, so the table has to be complete first.
void Reader::read_model(ModelDef &m) {
  const xmlNode *vars = child(m.node, "variables");
  for (const xmlNode *n = vars ? vars->children : nullptr; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE)
      continue;
    if (vendor(n)) {
      note(line_of(n), "vendor element '" + tag(n) + "' is ignored");
      continue;
    }
    std::string k = tag(n);
    // Modules are only collected; run() makes instances of them once all models are known.
    if (k == "module") {
      m.modules.push_back(n);
      continue;
    }
    if (k == "group") {
      note(line_of(n), "group '" + attr(n, "name") + "' is ignored (its variables are read)");
      continue;
    }
    if (k != "stock" && k != "flow" && k != "aux" && k != "gf") {
      fail(line_of(n), "'" + k + "' is not a variable of XMILE 1.0 that this reader takes (stock, flow, aux, gf, module)");
    }
    Var v;
    v.kind = k;
    v.node = n;
    v.line = line_of(n);
    v.xml_name = attr(n, "name");
    v.id = xmile_identifier(v.xml_name);
    if (v.id.empty())
      fail(v.line, "the " + k + " needs a name with a letter or digit");
    for (const xmlNode *d : children(child(n, "dimensions"), "dim")) {
      std::string key = lower(xmile_identifier(attr(d, "name")));
      if (!dims_.count(key))
        fail(line_of(d), "dimension '" + attr(d, "name") + "' is not defined in the file's dimensions");
      v.dims.push_back(key);
    }
    // Such a stock is refused rather than read as a plain one, since its contents would not behave
    // as the document says.
    for (const char *kind : {"conveyor", "queue", "oven"})
      if (child(n, kind))
        fail(line_of(child(n, kind)), std::string("a ") + kind + " stock is not part of XMILE 1.0's core; '" +
                                          v.xml_name + "' is not read");
    v.has_gf = k == "gf" || child(n, "gf") != nullptr;
    v.has_eqn = child(n, "eqn") != nullptr || child(n, "element") != nullptr;
    // A gf of its own is never evaluated as an equation, whatever children it has.
    if (k == "gf")
      v.has_eqn = false;
    if (v.has_gf)
      v.lookup_id = v.has_eqn ? v.id + "_lookup" : v.id;
    // "Birth Rate" and "birth_rate" both have the key "birth_rate" and would be one name in the
    // text, so the second is refused with the line of the first.
    std::string key = lower(v.id);
    auto it = m.by_key.find(key);
    if (it != m.by_key.end())
      fail(v.line, "'" + v.xml_name + "' is the same name as '" + m.vars[it->second].xml_name + "' (line " +
                       std::to_string(m.vars[it->second].line) + "): both become " + v.id);
    // index_text() tells dimensions from variables by name, so a name may not be both.
    if (dims_.count(key))
      fail(v.line, "'" + v.xml_name + "' is also the name of a dimension");
    // The size before push_back is the position the variable is about to take.
    m.by_key[key] = m.vars.size();
    m.vars.push_back(v);
  }
}

// Writes a macro in its short form, `macro F(a, b) = ...;`, or with a block when it has variables
// of its own.
void Reader::read_macro(const xmlNode *m) {
  int line = line_of(m);
  Macro mac;
  mac.id = xmile_identifier(attr(m, "name"));
  if (mac.id.empty())
    fail(line, "a macro needs a name");
  // Parameters and variables of the macro, by lower-case key. reference() returns these names as
  // they are, before it tries variables or built-ins.
  std::set<std::string> locals;
  for (const xmlNode *p : children(m, "parm")) {
    mac.params.push_back(xmile_identifier(trim(content(p))));
    locals.insert(lower(mac.params.back()));
  }
  // Entered before the body is translated, so a call to itself is recognised. Macros are read in
  // document order, so a body can call those above it, while call() refuses one that comes later.
  macros_[lower(mac.id)] = mac;
  const xmlNode *eq = child(m, "eqn");
  if (!eq)
    fail(line, "macro '" + attr(m, "name") + "' needs an eqn");
  ModelDef body;
  body.node = m;
  read_model(body);
  for (const Var &v : body.vars) {
    if (!v.dims.empty() || v.has_gf)
      fail(v.line, "a variable of a macro may not have dimensions or a gf here");
    locals.insert(lower(v.id));
  }
  std::string head = "macro " + mac.id + "(";
  for (size_t i = 0; i < mac.params.size(); ++i)
    head += (i ? ", " : "") + mac.params[i];
  head += ")";
  Ctx c;
  // `body` and `locals` are local to this function; the context and its copies must not be kept
  // beyond it.
  c.model = &body;
  c.locals = &locals;
  c.line = line_of(eq);
  if (body.vars.empty()) {
    put(line, head + " = " + translate(content(eq), c) + ";");
    return;
  }
  put(line, head + " {");
  for (const Var &v : body.vars) {
    Ctx cv = c;
    cv.line = v.line;
    cv.target = &v;
    std::string rhs;
    if (v.kind == "stock") {
      // Flows are added up as text: inflow a and outflow b give "a - b", and an outflow alone
      // gives "0 - b" so the expression does not start with a bare operator. The names are locals
      // without subscripts, so they need no reference().
      std::string rate;
      for (const xmlNode *f : children(v.node, "inflow"))
        rate += (rate.empty() ? "" : " + ") + xmile_identifier(trim(content(f)));
      for (const xmlNode *f : children(v.node, "outflow"))
        rate += (rate.empty() ? "0 - " : " - ") + xmile_identifier(trim(content(f)));
      const xmlNode *e = child(v.node, "eqn");
      // A macro's stock without an eqn starts at 0, whereas emit_var() refuses a model's variable
      // without one.
      rhs = "INTEG(" + (rate.empty() ? std::string("0") : rate) + ", " +
            (e ? translate(content(e), cv) : std::string("0")) + ")";
    } else {
      const xmlNode *e = child(v.node, "eqn");
      if (!e)
        fail(v.line, "'" + v.xml_name + "' of macro '" + attr(m, "name") + "' has no eqn");
      rhs = translate(content(e), cv);
    }
    put(v.line, v.id + " = " + rhs + ";");
  }
  Ctx ce = c;
  put(line_of(eq), "return " + translate(content(eq), ce) + "; }");
}

// For dimensions of 3 and 80 elements this gives ", _i1=1 to 3, _i2=1 to 80", and "" for a scalar.
// No model name can clash with these: xmile_identifier() leaves a leading `_` only before a digit.
std::string Reader::loops(const Var &v) const {
  std::string s;
  for (size_t i = 0; i < v.dims.size(); ++i)
    s += ", _i" + std::to_string(i + 1) + "=1 to " + std::to_string(dims_.at(v.dims[i]).size);
  return s;
}

// With an empty `elem` the subscripts are the loop names that loops() declares, as in "x[_i1,
// _i2]"; otherwise the given element, as in "x[2, 1]". A scalar is its bare id.
std::string Reader::target_ref(const Var &v, const std::vector<std::string> &elem) const {
  if (v.dims.empty())
    return v.id;
  std::string s = v.id + "[";
  for (size_t i = 0; i < v.dims.size(); ++i)
    s += (i ? ", " : "") + (elem.empty() ? "_i" + std::to_string(i + 1) : elem[i]);
  return s + "]";
}

// The position (from 1) of an element of a dimension, by name or number.
std::string Reader::element_index(const std::string &dim_key, const std::string &raw, int line) {
  const Dim &d = dims_.at(dim_key);
  std::string s = trim(raw);
  std::string key = lower(xmile_identifier(s));
  // Names are tried before numbers: in a dimension with the elements "2" and "1", the subscript
  // "1" is position 2.
  for (size_t i = 0; i < d.elements.size(); ++i)
    if (lower(xmile_identifier(d.elements[i])) == key)
      return std::to_string(i + 1);
  char *end = nullptr;
  long n = strtol(s.c_str(), &end, 10);
  // Only a whole number from 1 to the size is a position; everything else falls through to the
  // refusal.
  if (!s.empty() && !*end && n >= 1 && n <= d.size)
    return std::to_string(n);
  fail(line, "'" + s + "' is not an element of dimension '" + d.id + "'");
}

// Turns a subscript attribute such as "North, 2" into one position per dimension, so that North as
// first element gives "1" and "2". The result fills Ctx::elem, which is why the count has to match
// the dimensions.
std::vector<std::string> Reader::element_subs(const xmlNode *el, const Var &v) {
  std::string subs = attr(el, "subscript");
  std::vector<std::string> parts;
  size_t a = 0;
  while (a <= subs.size()) {
    size_t b = subs.find(',', a);
    if (b == std::string::npos)
      b = subs.size();
    parts.push_back(trim(subs.substr(a, b - a)));
    a = b + 1;
  }
  if (parts.size() != v.dims.size())
    fail(line_of(el), "element '" + subs + "' of '" + v.xml_name + "' needs " + std::to_string(v.dims.size()) +
                          " subscripts");
  for (size_t i = 0; i < parts.size(); ++i)
    parts[i] = element_index(v.dims[i], parts[i], line_of(el));
  return parts;
}

// Writes a variable as up to three kinds of statement: its lookup, its declaration, its equation
// or equations. It returns early for a gf without an equation, for a plain number, and for a
// variable connected from outside.
void Reader::emit_var(const Instance &in, const Var &v) {
  const xmlNode *n = v.node;
  std::string decl_dims;
  if (!v.dims.empty()) {
    decl_dims = "[";
    for (size_t i = 0; i < v.dims.size(); ++i)
      decl_dims += (i ? ", " : "") + dims_.at(v.dims[i]).id;
    decl_dims += "]";
  }
  std::string extra;
  if (const xmlNode *u = child(n, "units"))
    if (!trim(content(u)).empty())
      extra += " unit " + tesk_string(trim(content(u)));
  if (const xmlNode *d = child(n, "doc"))
    if (!trim(content(d)).empty())
      extra += " help " + tesk_string(trim(content(d)));
  bool nonneg = child(n, "non_negative") != nullptr;
  if (nonneg && v.kind != "stock" && v.kind != "flow")
    note(line_of(child(n, "non_negative")), "non_negative is for stocks and flows; ignored on '" + v.xml_name + "'");
  // The word also decides below whether a number can be an input.
  std::string nn = nonneg && (v.kind == "stock" || v.kind == "flow") ? " nonnegative" : "";
  for (const xmlNode *c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && vendor(c))
      note(line_of(c), "vendor element '" + tag(c) + "' of '" + v.xml_name + "' is ignored");

  Ctx base;
  base.in = &in;
  base.model = in.model;
  base.target = &v;
  base.line = v.line;

  if (v.has_gf) {
    const xmlNode *gf = v.kind == "gf" ? n : child(n, "gf");
    if (!v.dims.empty())
      fail(v.line, "an arrayed gf is not read; give '" + v.xml_name + "' one gf per element in the model text");
    // The lookup carries unit and help only when it stands for the variable itself; otherwise they
    // go on the declaration below.
    put(v.line, "lookup " + v.lookup_id + " = " + gf_points(gf, line_of(gf)) + (v.has_eqn ? "" : extra) + ";");
    if (!v.has_eqn)
      return;
  }

  // A connection from the enclosing model replaces the equation.
  std::string connected;
  // The root has no module element and so no connections. A set `module` also means a set
  // `parent`, which is used below without a check.
  if (in.module)
    for (const xmlNode *cn : children(in.module, "connect")) {
      std::string to = attr(cn, "to"), from = attr(cn, "from");
      std::string mod = lower(xmile_identifier(attr(in.module, "name")));
      // Reduces the forms a target may take to the bare name: in module Market, ".demand",
      // "Market.demand" and "demand" all give "demand". A prefix that is not this module's name
      // stays and makes the comparison fail.
      auto strip = [&](std::string s) {
        if (!s.empty() && s[0] == '.')
          s.erase(0, 1);
        size_t dot = s.find('.');
        if (dot != std::string::npos && lower(xmile_identifier(s.substr(0, dot))) == mod)
          s.erase(0, dot + 1);
        return s;
      };
      if (lower(xmile_identifier(strip(to))) != lower(v.id))
        continue;
      // The source is looked up from the enclosing instance, not from this one. It may be a
      // variable there or, written with a dot, one of a module beside this one.
      Ctx pc;
      pc.in = in.parent;
      pc.model = in.parent->model;
      pc.line = line_of(cn);
      std::string f = from;
      if (!f.empty() && f[0] == '.')
        f.erase(0, 1);
      const Instance *where = nullptr;
      const Var *src = find(pc, f, &where);
      if (!src)
        fail(line_of(cn), "connect from '" + from + "': no such variable in the enclosing model");
      if (!src->dims.empty() || !v.dims.empty())
        fail(line_of(cn), "a connection of arrays is not read");
      // Qualified with the instance that find() reports, so for a module beside this one that
      // module's id is used. If several connections name this variable, the last one stands.
      connected = where->id + "." + src->id;
      base.line = line_of(cn);
    }

  std::string type = "real";
  // A stock's number is its start value, not a constant, and a connected variable, one with a gf
  // or one with element equations gets its value elsewhere, so none of these becomes an input.
  if (v.kind != "stock" && connected.empty() && !v.has_gf && child(n, "element") == nullptr) {
    // A number alone is an input of the model: the viewer and teskrun
    // set it like any other input.
    const xmlNode *e = child(n, "eqn");
    std::string s = e ? trim(content(e)) : std::string();
    char *end = nullptr;
    if (!s.empty()) {
      strtod(s.c_str(), &end);
      // The whole text must be a number, signed ones included: an aux with "0.03" is written as
      // `input real growth = 0.03;`. A nonnegative flow goes on as a declared variable instead,
      // since that word is written only on the declaration below.
      if (*end == '\0' && nn.empty()) {
        put(v.line, "input real " + v.id + decl_dims + " = " + s + extra + ";");
        return;
      }
    }
  }
  put(v.line, type + " " + v.id + decl_dims + "(" + time_ + ")" + nn + extra + ";");
  if (!connected.empty()) {
    put(base.line, v.id + " = " + connected + ";");
    return;
  }

  // Builds the net flow in the way read_macro() does, but through reference(), so that array flows
  // get the subscripts of the stock's current element.
  auto rate_of = [&](Ctx &c) {
    std::string rate;
    for (const xmlNode *f : children(n, "inflow"))
      rate += (rate.empty() ? "" : " + ") + reference(c, trim(content(f)));
    for (const xmlNode *f : children(n, "outflow"))
      rate += (rate.empty() ? "0 - " : " - ") + reference(c, trim(content(f)));
    return rate.empty() ? std::string("0") : rate;
  };
  // Wraps from the inside out: the equation, then the variable's lookup around it, then INTEG for
  // a stock. A stock with eqn 100, inflow births and outflow deaths gives "INTEG(births - deaths,
  // 100)".
  auto rhs = [&](Ctx &c, const xmlNode *eqn_node) {
    std::string e = translate(content(eqn_node), c);
    if (v.has_gf)
      e = v.lookup_id + "(" + e + ")";
    if (v.kind == "stock")
      return "INTEG(" + rate_of(c) + ", " + e + ")";
    return e;
  };

  auto elements = children(n, "element");
  if (!elements.empty()) {
    if (v.dims.empty())
      fail(line_of(elements[0]), "'" + v.xml_name + "' has element equations but no dimensions");
    // Each element becomes a statement with fixed indices. The context is copied for each one, so
    // no element's indices reach the next.
    for (const xmlNode *el : elements) {
      Ctx c = base;
      c.line = line_of(el);
      c.elem = element_subs(el, v);
      const xmlNode *e = child(el, "eqn");
      if (!e)
        fail(c.line, "element '" + attr(el, "subscript") + "' of '" + v.xml_name + "' has no eqn");
      put(c.line, target_ref(v, c.elem) + " = " + rhs(c, e) + ";");
    }
    // With element equations present, an eqn on the variable itself is not read.
    return;
  }
  const xmlNode *e = child(n, "eqn");
  if (!e)
    fail(v.line, "'" + v.xml_name + "' has no eqn");
  Ctx c = base;
  c.line = line_of(e);
  // The loop names in the target, in the translated right side and in loops() must agree:
  // `pop[_i1] = INTEG(births[_i1], 100), _i1=1 to 3;`.
  c.a2a = !v.dims.empty();
  put(c.line, target_ref(v, {}) + " = " + rhs(c, e) + loops(v) + ";");
}

// The statements after the module line are that instance's. A model used by two modules is written
// out twice, each time translated in the scope of its own instance.
void Reader::emit_instance(const Instance &in) {
  put(in.module ? line_of(in.module) : line_of(in.model->node), "module " + in.klass + " " + in.id + ";");
  for (const Var &v : in.model->vars)
    emit_var(in, v);
}

// ---- equations ----

void Reader::tokenize(const std::string &s, int line) {
  // Clears what the last equation left; `line` serves only the messages.
  toks_.clear();
  pos_ = 0;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char ch = static_cast<unsigned char>(s[i]);
    if (std::isspace(ch)) {
      ++i;
    } else if (ch == '{') { // a comment
      // Comments do not nest: the first '}' ends one.
      size_t e = s.find('}', i);
      if (e == std::string::npos)
        fail(line, "the comment '{' in the equation is not closed");
      i = e + 1;
    } else if (std::isdigit(ch) || (ch == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t a = i;
      // Takes all digits and dots greedily, so "1.2.3" becomes one piece, which the strtod test
      // below refuses as a whole.
      while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
        ++i;
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t b = i + 1;
        if (b < s.size() && (s[b] == '+' || s[b] == '-'))
          ++b;
        // An `e` belongs to the number only when digits follow: "2e-3" is one token, while in "2e"
        // the `e` is left to start a name.
        if (b < s.size() && std::isdigit(static_cast<unsigned char>(s[b]))) {
          i = b;
          while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        }
      }
      std::string num = s.substr(a, i - a);
      char *end = nullptr;
      strtod(num.c_str(), &end);
      if (*end)
        fail(line, "'" + num + "' in the equation is not a number");
      toks_.push_back({Tok::Num, num});
    } else if (std::isalpha(ch) || ch == '_' || ch == '$' || ch >= 128) {
      size_t a = i;
      while (i < s.size()) {
        // Bytes from 128 up are parts of UTF-8 letters and are kept whole here; xmile_identifier()
        // turns them into `_` later.
        unsigned char c2 = static_cast<unsigned char>(s[i]);
        if (std::isalnum(c2) || c2 == '_' || c2 == '$' || c2 >= 128)
          ++i;
        else if (c2 == '.' && i + 1 < s.size() &&
                 (std::isalpha(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_' || s[i + 1] == '"'))
          ++i; // a qualified name: module.variable
        else
          break;
      }
      toks_.push_back({Tok::Name, s.substr(a, i - a)});
    } else if (ch == '"') {
      size_t e = s.find('"', i + 1);
      if (e == std::string::npos)
        fail(line, "the quoted name in the equation is not closed");
      // The quotes are dropped, so a quoted name is looked up like an unquoted one and may contain
      // blanks.
      toks_.push_back({Tok::Name, s.substr(i + 1, e - i - 1)});
      i = e + 1;
    } else {
      // The two-character operators stand first because the first match is taken; otherwise "<="
      // would be read as "<" and "=".
      static const char *ops[] = {"<>", "<=", ">=", "==", "!=", "+", "-", "*", "/", "^", "(", ")",
                                  "[", "]", ",", "=", "<", ">", ":"};
      bool found = false;
      for (const char *op : ops)
        if (s.compare(i, strlen(op), op) == 0) {
          toks_.push_back({Tok::Op, op});
          i += strlen(op);
          found = true;
          break;
        }
      if (!found)
        fail(line, "the equation '" + trim(s) + "' is not an expression ('" + std::string(1, static_cast<char>(ch)) +
                       "' at character " + std::to_string(i + 1) + ")");
    }
  }
  // The End token keeps peek() within the vector, even for an equation that holds nothing but a
  // comment.
  toks_.push_back({Tok::End, ""});
}

// Refuses a blank equation, then needs the descent to use up every token: "a b" parses as "a" and
// is refused for the "b" left over.
std::string Reader::translate(const std::string &eqn, Ctx &c) {
  std::string text = trim(eqn);
  if (text.empty())
    fail(c.line, "the equation is empty");
  // Messages quote the equation, a long one by its beginning.
  eqn_text_ = text.size() > 80 ? text.substr(0, 77) + "..." : text;
  tokenize(text, c.line);
  // The count is shared by expr() and unary() and starts anew for each equation.
  depth_ = 0;
  std::string e = expr(c);
  if (peek().kind != Tok::End)
    fail(c.line, "the equation '" + eqn_text_ + "' is not an expression (unexpected '" + peek().text + "')");
  return e;
}

std::string Reader::expr(Ctx &c) {
  // Nesting is bounded, so no equation can exhaust the stack.
  if (++depth_ > 200)
    fail(c.line, "the equation '" + eqn_text_ + "' nests deeper than 200 levels");
  std::string e = orx(c);
  --depth_;
  return e;
}

// Each two-sided result is put in parentheses, here and in the functions below, so the text keeps
// the XMILE grouping whatever precedence the language has. The loop groups from the left: "a or b
// or c" gives "((a OR b) OR c)".
std::string Reader::orx(Ctx &c) {
  std::string l = andx(c);
  while (accept_word("or"))
    l = "(" + l + " OR " + andx(c) + ")";
  return l;
}
std::string Reader::andx(Ctx &c) {
  std::string l = eqx(c);
  while (accept_word("and"))
    l = "(" + l + " AND " + eqx(c) + ")";
  return l;
}
// Takes both spellings of each comparison and writes one: "==" becomes "=" and "!=" becomes "<>".
std::string Reader::eqx(Ctx &c) {
  std::string l = relx(c);
  for (;;) {
    if (accept_op("=") || accept_op("=="))
      l = "(" + l + " = " + relx(c) + ")";
    else if (accept_op("<>") || accept_op("!="))
      l = "(" + l + " <> " + relx(c) + ")";
    else
      return l;
  }
}
// Binds tighter than equality, so "a < b = c" gives "((a < b) = c)".
std::string Reader::relx(Ctx &c) {
  std::string l = addx(c);
  for (;;) {
    const char *op = nullptr;
    for (const char *o : {"<=", ">=", "<", ">"})
      if (accept_op(o)) {
        op = o;
        break;
      }
    if (!op)
      return l;
    l = "(" + l + " " + op + " " + addx(c) + ")";
  }
}
// Grouping from the left matters for subtraction: "a - b - c" gives "((a - b) - c)".
std::string Reader::addx(Ctx &c) {
  std::string l = mulx(c);
  for (;;) {
    if (accept_op("+"))
      l = "(" + l + " + " + mulx(c) + ")";
    else if (accept_op("-"))
      l = "(" + l + " - " + mulx(c) + ")";
    else
      return l;
  }
}
// MOD ranks with * and / but is written as a call: "a mod b * c" gives "(MOD(a, b) * c)".
std::string Reader::mulx(Ctx &c) {
  std::string l = unary(c);
  for (;;) {
    if (accept_op("*"))
      l = "(" + l + " * " + unary(c) + ")";
    else if (accept_op("/"))
      l = "(" + l + " / " + unary(c) + ")";
    else if (accept_word("mod"))
      l = "MOD(" + l + ", " + unary(c) + ")";
    else
      return l;
  }
}
// Signs, NOT and the right side of '^' recurse here without passing expr(), so a long chain of
// them needs its own test against the shared depth.
std::string Reader::unary(Ctx &c) {
  if (++depth_ > 400)
    fail(c.line, "the equation '" + eqn_text_ + "' nests deeper than 200 levels");
  std::string e = unary_operand(c);
  --depth_;
  return e;
}
// Binds tighter than the comparisons, so "not a = b" gives "((NOT a) = b)". A leading plus is
// dropped.
std::string Reader::unary_operand(Ctx &c) {
  if (accept_op("-"))
    return "(-" + unary(c) + ")";
  if (accept_op("+"))
    return unary(c);
  if (accept_word("not"))
    return "(NOT " + unary(c) + ")";
  return power(c);
}
// The base is a primary, so "-a^2" gives "(-(a ^ 2))". The exponent goes back to unary(), which
// allows "2^-1" and groups from the right: "a^b^c" gives "(a ^ (b ^ c))".
std::string Reader::power(Ctx &c) {
  std::string b = primary(c);
  if (accept_op("^"))
    return "(" + b + " ^ " + unary(c) + ")";
  return b;
}

// Reads a number, a parenthesis, an IF, a call, a subscripted name or a plain name. What follows
// the name tells a call from a reference.
std::string Reader::primary(Ctx &c) {
  Tok t = next();
  if (t.kind == Tok::Num)
    return t.text;
  if (t.kind == Tok::Op && t.text == "(") {
    std::string e = expr(c);
    if (!accept_op(")"))
      fail(c.line, "the equation '" + eqn_text_ + "' is not an expression (')' missing)");
    return "(" + e + ")";
  }
  if (t.kind != Tok::Name)
    fail(c.line, "the equation '" + eqn_text_ + "' is not an expression" +
                     (t.kind == Tok::End ? std::string(" (it ends too early)") : " (unexpected '" + t.text + "')"));
  std::string w = lower(t.text);
  // The ELSE part is a full expression and reaches as far as it can: "if a then b else c + 1"
  // gives "SWITCH(a ? b ELSE (c + 1))".
  if (w == "if") {
    std::string cond = expr(c);
    if (!accept_word("then"))
      fail(c.line, "IF without THEN in '" + eqn_text_ + "'");
    std::string a = expr(c);
    if (!accept_word("else"))
      fail(c.line, "IF without ELSE in '" + eqn_text_ + "'");
    std::string b = expr(c);
    return "SWITCH(" + cond + " ? " + a + " ELSE " + b + ")";
  }
  if (accept_op("(")) {
    std::vector<std::string> args;
    bool agg = false;
    static const std::set<std::string> aggregates = {"sum", "prod", "mean", "stddev", "size", "min", "max"};
    agg = aggregates.count(w) != 0;
    // Raised before the arguments are read, so that an array named in them without subscripts
    // stands whole, and lowered after them. A refusal in between ends the whole translation, so
    // the count needs no restoring.
    if (agg)
      ++c.aggregate;
    // The first argument is taken as a bare token because expr() would turn a gf without an
    // equation into its value at the current time. A LOOKUP that starts with something else goes
    // on to call(), which refuses it.
    if (w == "lookup" && peek().kind == Tok::Name) {
      // The graphical function by its name.
      std::string gf = next().text;
      const Var *v = find(c, gf);
      if (!v || !v->has_gf)
        fail(c.line, "LOOKUP needs a variable with a gf, not '" + gf + "'");
      if (!accept_op(","))
        fail(c.line, "LOOKUP takes the gf and a value");
      std::string x = expr(c);
      if (!accept_op(")"))
        fail(c.line, "LOOKUP takes the gf and a value");
      return v->lookup_id + "(" + x + ")";
    }
    // An immediate ')' leaves the list empty, as in TIME().
    if (!accept_op(")")) {
      do
        args.push_back(expr(c));
      while (accept_op(","));
      if (!accept_op(")"))
        fail(c.line, "the equation '" + eqn_text_ + "' is not an expression (')' missing after the arguments of " +
                         t.text + ")");
    }
    if (agg)
      --c.aggregate;
    return call(c, t.text, args);
  }
  // A subscripted reference.
  if (peek().kind == Tok::Op && peek().text == "[") {
    next();
    const Var *v = find(c, t.text);
    std::vector<std::string> idx;
    size_t p = 0;
    do {
      std::string raw;
      if (accept_op("*")) {
        idx.push_back("*");
      } else {
        // A dimension or element name stands for itself; other indices are expressions.
        bool done = false;
        // The name is only looked at here and consumed once index_text() has settled it; otherwise
        // it is still there for expr(). An unknown variable, or more subscripts than it has
        // dimensions, goes straight to expr().
        if (peek().kind == Tok::Name && v && p < v->dims.size()) {
          std::string s = index_text(c, v, p, peek().text, &done);
          if (done) {
            next();
            idx.push_back(s);
          }
        }
        if (!done) {
          std::string e = expr(c);
          // A range "a:b" is written as "a to b".
          if (accept_op(":"))
            e += " to " + expr(c);
          idx.push_back(e);
        }
      }
      ++p;
    } while (accept_op(","));
    if (!accept_op("]"))
      fail(c.line, "']' missing in '" + eqn_text_ + "'");
    // The mark tells reference() to leave out the subscripts it would add by itself. XML 1.0 does
    // not allow this character in a document, so no name can contain it already.
    std::string name = reference(c, t.text + "\x01"); // the name without its implicit subscripts
    std::string s = name + "[";
    for (size_t i = 0; i < idx.size(); ++i)
      s += (i ? ", " : "") + idx[i];
    return s + "]";
  }
  return reference(c, t.text);
}

// An index written as a name: the target's dimension (its loop index in an
// apply-to-all equation), an element of the dimension at that place.
std::string Reader::index_text(const Ctx &c, const Var *v, size_t pos, const std::string &raw, bool *done) {
  // `*done` false means that the name is no index by itself and the caller reads it as an
  // expression; the returned string has no meaning then.
  std::string key = lower(xmile_identifier(raw));
  *done = false;
  const std::string &dk = v->dims[pos];
  if (dims_.count(key)) {
    // For a target over Region and Age, the index Age gives "_i2" in an apply-to-all equation and
    // the second fixed index in an element equation.
    if (c.target)
      for (size_t i = 0; i < c.target->dims.size(); ++i)
        if (c.target->dims[i] == key) {
          *done = true;
          return c.a2a ? "_i" + std::to_string(i + 1) : c.elem[i];
        }
    // Inside an aggregate, a dimension that the target does not have means all of its elements, so
    // SUM(pop[Region]) becomes SUM(pop[*]).
    if (key == dk && c.aggregate) {
      *done = true;
      return "*";
    }
    return std::string();
  }
  const Dim &d = dims_.at(dk);
  for (size_t i = 0; i < d.elements.size(); ++i)
    if (lower(xmile_identifier(d.elements[i])) == key) {
      // A variable of that name comes first.
      if (find(c, raw))
        return std::string();
      *done = true;
      return std::to_string(i + 1);
    }
  return std::string();
}

// Looks a name up without regard to case, in the current model or, for "module.variable", one
// level down in a module of the current instance. It returns null for an unknown name and leaves
// the message to the caller. `where` receives the instance that holds the variable.
const Var *Reader::find(const Ctx &c, const std::string &name, const Instance **where) const {
  if (!c.model)
    return nullptr;
  std::string n = name;
  const Instance *in = c.in;
  const ModelDef *m = c.model;
  size_t dot = n.find('.');
  if (dot != std::string::npos && in) {
    auto it = in->sub.find(lower(xmile_identifier(n.substr(0, dot))));
    if (it == in->sub.end())
      return nullptr;
    // Instance ids are unique, which run() enforces, so at most one matches.
    for (auto &i : instances_)
      if (i->id == it->second) {
        in = i.get();
        m = i->model;
      }
    n = n.substr(dot + 1);
  }
  auto it = m->by_key.find(lower(xmile_identifier(n)));
  if (it == m->by_key.end())
    return nullptr;
  if (where)
    *where = in;
  return &m->vars[it->second];
}

// A name read in an equation. A trailing \x01 marks a name with its own
// subscripts; without them an array takes the target's (an apply-to-all
// or element equation reads the same element), or stands whole in an
// aggregate.
std::string Reader::reference(Ctx &c, const std::string &raw) {
  bool subscripted = !raw.empty() && raw.back() == '\x01';
  std::string name = subscripted ? raw.substr(0, raw.size() - 1) : raw;
  // Locals come first, so a macro parameter called "time" hides the built-in.
  if (c.locals && c.locals->count(lower(xmile_identifier(name))))
    return xmile_identifier(name);
  const Instance *where = nullptr;
  const Var *v = find(c, name, &where);
  // The built-in names are tried only when no variable has the name, so a variable "pi" hides the
  // constant.
  if (!v) {
    std::string w = lower(name);
    if (w == "time")
      return "TIME";
    if (w == "dt" || w == "starttime" || w == "stoptime" || w == "pi")
      return upper(w);
    // Infinity is written as a large finite number.
    if (w == "inf")
      return "1e300";
    // A dimension of the target stands for the element's index in it.
    std::string key = lower(xmile_identifier(name));
    if (c.target && dims_.count(key))
      for (size_t i = 0; i < c.target->dims.size(); ++i)
        if (c.target->dims[i] == key)
          return c.a2a ? "_i" + std::to_string(i + 1) : c.elem[i];
    if (macros_.count(lower(xmile_identifier(name))))
      fail(c.line, "macro '" + name + "' is used without arguments");
    // The checker reports the name, with the nearest one in scope.
    size_t dot = name.find('.');
    if (dot != std::string::npos)
      return xmile_identifier(name.substr(0, dot)) + "." + xmile_identifier(name.substr(dot + 1));
    return xmile_identifier(name);
  }
  std::string id = v->id;
  // A variable of another instance needs that instance's id in front, as in "Market.price".
  if (where && where != c.in)
    id = where->id + "." + id;
  // A gf without an equation has no value of its own, so reading it as a plain name means its
  // lookup at the current time.
  if (v->has_gf && !v->has_eqn)
    return v->lookup_id + "(TIME)";
  if (subscripted || v->dims.empty())
    return id;
  if (c.aggregate)
    return id;
  // Implicit subscripts: the target's dimensions by name.
  if (c.target) {
    std::string s = id + "[";
    // Subscripts are matched by dimension, not by position: a target over Age and Region that
    // reads pop, declared over Region and Age, gets "pop[_i2, _i1]". A dimension the target lacks
    // has no current element, hence the refusal.
    for (size_t i = 0; i < v->dims.size(); ++i) {
      size_t k = 0;
      while (k < c.target->dims.size() && c.target->dims[k] != v->dims[i])
        ++k;
      if (k == c.target->dims.size())
        fail(c.line, "'" + name + "' has dimension '" + dims_.at(v->dims[i]).id + "', which '" +
                         c.target->xml_name + "' does not have: give its subscripts");
      s += (i ? ", " : "") + (c.a2a ? "_i" + std::to_string(k + 1) : c.elem[k]);
    }
    return s + "]";
  }
  return id;
}

// Receives arguments already translated and picks the first meaning that fits: a function kept
// under its name, a renamed one, a refused one, a variable with a gf, a macro. A built-in
// therefore wins over a gf or macro of the same name.
std::string Reader::call(Ctx &c, const std::string &name, std::vector<std::string> args) {
  std::string w = lower(name);
  auto join = [&](const std::string &f) {
    std::string s = f + "(";
    for (size_t i = 0; i < args.size(); ++i)
      s += (i ? ", " : "") + args[i];
    return s + ")";
  };
  auto need = [&](size_t lo, size_t hi) {
    if (args.size() < lo || args.size() > hi)
      fail(c.line, upper(name) + " takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) +
                       " arguments, not " + std::to_string(args.size()));
  };
  // Functions that keep their name in upper case, each with the fewest and the most arguments it
  // takes.
  static const std::map<std::string, std::pair<int, int>> same = {
      {"abs", {1, 1}},    {"exp", {1, 1}},    {"sqrt", {1, 1}},   {"sin", {1, 1}},    {"cos", {1, 1}},
      {"tan", {1, 1}},    {"arcsin", {1, 1}}, {"arccos", {1, 1}}, {"arctan", {1, 1}}, {"sinh", {1, 1}},
      {"cosh", {1, 1}},   {"tanh", {1, 1}},   {"int", {1, 1}},    {"round", {1, 1}},  {"log10", {1, 1}},
      {"ln", {1, 1}},     {"max", {1, 99}},   {"min", {1, 99}},   {"mean", {1, 99}},  {"sum", {1, 1}},
      {"prod", {1, 1}},   {"stddev", {1, 1}}, {"size", {1, 1}},   {"step", {2, 2}},   {"ramp", {2, 3}},
      {"pulse", {2, 3}},  {"smth1", {2, 3}},  {"smth3", {2, 3}},  {"smthn", {3, 4}},  {"delay", {2, 3}},
      {"delay1", {2, 3}}, {"delay3", {2, 3}}, {"delayn", {3, 4}}, {"trend", {2, 3}},  {"forcst", {3, 4}},
      {"init", {1, 1}},   {"safediv", {2, 3}}, {"mod", {2, 2}},   {"modulo", {2, 2}}, {"quantum", {2, 2}},
      {"log", {1, 2}},    {"zidz", {2, 2}},   {"xidz", {3, 3}}};
  auto s = same.find(w);
  if (s != same.end()) {
    need(s->second.first, s->second.second);
    return join(upper(w));
  }
  if (w == "time" || w == "dt" || w == "starttime" || w == "stoptime" || w == "pi") {
    need(0, 0);
    return w == "time" ? "TIME" : upper(w);
  }
  if (w == "previous") {
    need(1, 2);
    // Without a second argument the start value is the argument's own initial value: PREVIOUS(x)
    // gives "LAST(x, INIT(x))".
    return "LAST(" + args[0] + ", " + (args.size() > 1 ? args[1] : "INIT(" + args[0] + ")") + ")";
  }
  if (w == "random") {
    need(2, 3);
    // RANDOM(0, 1, 42) becomes "UNIFORM(0, 1)"; the dropped third argument is told in a note, not
    // an error.
    if (args.size() == 3)
      note(c.line, "the seed of RANDOM is not kept (teskrun --seed fixes the run's)");
    return "UNIFORM(" + args[0] + ", " + args[1] + ")";
  }
  if (w == "normal") {
    need(2, 3);
    if (args.size() == 3)
      note(c.line, "the seed of NORMAL is not kept (teskrun --seed fixes the run's)");
    return "GAUSS(" + args[0] + ", " + args[1] + ")";
  }
  // primary() handles LOOKUP when a name comes first, so reaching this point means that it did
  // not.
  if (w == "lookup")
    fail(c.line, "LOOKUP takes the name of a variable with a gf first");
  // Listed so the message can say that the function is known but not translated, instead of
  // calling the name unknown.
  static const std::set<std::string> refused = {"exprnd", "lognormal", "poisson", "beta", "binomial", "gamma",
                                                "pareto", "triangular", "weibull", "combinations", "factorial",
                                                "gammaln", "invnorm", "normalcdf", "permutations", "rank",
                                                "montecarlo", "self"};
  if (refused.count(w))
    fail(c.line, upper(name) + " is an XMILE built-in that this reader does not translate");
  // A variable with a gf, called as a function.
  const Var *v = find(c, name);
  if (v && v->has_gf) {
    need(1, 1);
    return v->lookup_id + "(" + args[0] + ")";
  }
  // Holds the macros read so far; for the equations of models that is all of them, as run() reads
  // macros first.
  auto m = macros_.find(lower(xmile_identifier(name)));
  if (m != macros_.end()) {
    if (args.size() != m->second.params.size())
      fail(c.line, "macro '" + name + "' takes " + std::to_string(m->second.params.size()) + " arguments, not " +
                       std::to_string(args.size()));
    return join(m->second.id);
  }
  fail(c.line, "'" + name + "' is neither an XMILE built-in nor a macro defined in this file");
}

// The order of steps is fixed by what each one needs: models check their dimensions, the time's
// name depends on the variables of all models, and equations need macros and instances to be
// known.
XmileText Reader::run(const xmlNode *root) {
  if (tag(root) != "xmile")
    fail(line_of(root), "the root element is <" + tag(root) + ">, not <xmile>");
  // Names that would meet the time's name.
  for (const xmlNode *n = root->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && vendor(n))
      note(line_of(n), "vendor element '" + tag(n) + "' is ignored");
  read_dims(root);
  for (const xmlNode *m : children(root, "model")) {
    ModelDef md;
    md.node = m;
    md.name = attr(m, "name");
    read_model(md);
    models_.push_back(std::move(md));
  }
  if (models_.empty())
    fail(line_of(root), "the file has no model");
  // A variable with the key "t" in any model would clash with the time's usual name. This has to
  // be settled before read_sim_specs() writes the name into the text.
  for (const ModelDef &m : models_)
    if (m.by_key.count("t"))
      time_ = "time_t";
  const xmlNode *sim = child(root, "sim_specs");
  read_sim_specs(sim);
  for (const auto &d : dim_text_)
    put(d.first, d.second);
  for (const xmlNode *mac : children(root, "macro"))
    read_macro(mac);
  for (const char *ignored : {"behavior", "style", "data", "model_units", "prefs", "views"})
    for (const xmlNode *n : children(root, ignored))
      note(line_of(n), "<" + std::string(ignored) + "> is ignored");

  // From here on `models_` must not change size: this pointer and those in the instances point
  // into it.
  const ModelDef *main_model = nullptr;
  for (const ModelDef &m : models_)
    if (m.name.empty()) {
      if (main_model)
        fail(line_of(m.node), "a second model without a name (the root model comes once)");
      main_model = &m;
    }
  if (!main_model) {
    // A document with a single model may give it a name; it is then the root all the same.
    if (models_.size() == 1)
      main_model = &models_[0];
    else
      fail(line_of(root), "no model without a name: the root model is missing");
  }
  auto root_in = std::make_unique<Instance>();
  root_in->id = "main";
  root_in->klass = "MAIN";
  root_in->model = main_model;
  std::vector<Instance *> order{root_in.get()};
  instances_.push_back(std::move(root_in));
  std::set<std::string> ids{"main"};
  // Module instances, depth first, each with its own copy of its model.
  for (size_t k = 0; k < order.size(); ++k) {
    Instance *in = order[k];
    int depth = 0;
    for (const Instance *p = in; p->parent; p = p->parent)
      ++depth;
    // The depth is the number of parents. A model that holds itself gets a new, longer id at each
    // level, so the test for equal ids would not stop it; this one does.
    if (depth > 32)
      fail(line_of(in->module), "modules nest deeper than 32 levels (a model that holds itself?)");
    for (const xmlNode *mod : in->model->modules) {
      std::string mname = attr(mod, "model");
      // A module without a model attribute uses the model that has the module's own name.
      if (mname.empty())
        mname = attr(mod, "name");
      const ModelDef *md = nullptr;
      for (const ModelDef &m : models_)
        if (!m.name.empty() && lower(xmile_identifier(m.name)) == lower(xmile_identifier(mname)))
          md = &m;
      if (!md)
        fail(line_of(mod), "module '" + attr(mod, "name") + "' names model '" + mname + "', which the file does not have");
      auto sub = std::make_unique<Instance>();
      std::string id = xmile_identifier(attr(mod, "name"));
      if (id.empty())
        fail(line_of(mod), "a module needs a name");
      // Below the root's own modules the parent's id goes in front: a pump inside plant becomes
      // "plant_pump". Ids are compared without case, and "main" is taken from the start, so no
      // module can have it.
      if (in->parent)
        id = in->id + "_" + id;
      if (!ids.insert(lower(id)).second)
        fail(line_of(mod), "module instance '" + id + "' is there twice");
      sub->id = id;
      sub->klass = upper(id);
      sub->model = md;
      sub->parent = in;
      sub->module = mod;
      in->sub[lower(xmile_identifier(attr(mod, "name")))] = id;
      // The plain pointer is taken before the unique_ptr moves into `instances_`; the move leaves
      // the object where it is.
      order.push_back(sub.get());
      instances_.push_back(std::move(sub));
    }
  }
  for (const ModelDef &m : models_) {
    bool used = false;
    for (auto &i : instances_)
      used = used || i->model == &m;
    if (!used)
      note(line_of(m.node), "model '" + m.name + "' is used by no module; it is not read");
  }
  // In the order of the file where one instance each.
  std::vector<Instance *> sorted = order;
  // Following the document keeps the written lines close to the XML lines, since at() can only
  // move forward. Instances of one model share a line, and the stable sort keeps them in the order
  // they were made. Writing waits until all instances exist, because an equation may name a
  // variable in a module.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Instance *a, const Instance *b) {
    return line_of(a->model->node) < line_of(b->model->node);
  });
  for (Instance *in : sorted)
    emit_instance(*in);
  // Set last, so a result marked ok holds the complete text.
  out.ok = true;
  out_ += '\n';
  out.tesk = out_;
  return out;
}

// Callback for libxml2; `ctx` is the pair that xmile_to_tesk() registers. Warnings are skipped,
// and once a message is stored later ones are ignored, as they are often consequences of the
// first.
void keep_first_error(void *ctx, xmlErrorPtr e) {
  auto *text = static_cast<std::pair<int, std::string> *>(ctx);
  if (!text->second.empty() || !e || e->level < XML_ERR_ERROR)
    return;
  std::string msg = e->message ? e->message : "malformed XML";
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
    msg.pop_back();
  // One message, one line: libxml2 puts the bytes it stumbled on below.
  for (size_t i; (i = msg.find('\n')) != std::string::npos;)
    msg.replace(i, 1, "; ");
  *text = {e->line > 0 ? e->line : 1, msg};
}

} // namespace

int XmileText::xml_line(int offset) const {
  int line = 1;
  for (const auto &l : lines) {
    if (l.first > offset)
      break;
    line = l.second;
  }
  return line;
}

bool is_xmile_path(const std::string &path) {
  size_t dot = path.rfind('.');
  // A '/' after the last dot means that the dot belongs to a directory, as in "v1.2/model", which
  // has no extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return false;
  std::string ext = lower(path.substr(dot));
  return ext == ".xmile" || ext == ".stmx" || ext == ".itmx" || ext == ".xml";
}

// Returns either a result with `ok` set or one whose `errors` holds a single message; a Refusal
// does not leave this function.
XmileText xmile_to_tesk(const std::string &path, const std::string &xml) {
  XmileText result;
  // xmlReadMemory takes the size as an int, so a larger text would be cut or turned negative by
  // the cast below.
  if (xml.size() > 0x7fffffff) {
    result.errors = path + ": error: the file is too large\n";
    return result;
  }
  std::pair<int, std::string> parse_error{0, ""};
  xmlSetStructuredErrorFunc(&parse_error, keep_first_error);
  // No network, no entity expansion: a model needs neither.
  // Lines past 65535 are counted too (a large model is that long).
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), path.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES);
  // The handler is library state that outlasts this call, while `parse_error` is a local; left in
  // place, a later parse would write through a dangling pointer.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (!doc) {
    result.errors = path + ":" + std::to_string(parse_error.first > 0 ? parse_error.first : 1) +
                    ": error: malformed XML: " + (parse_error.second.empty() ? "not well-formed" : parse_error.second) +
                    "\n";
    return result;
  }
  // Frees the document on each return below. It is declared before the Reader, so it is destroyed
  // after it, as the Reader's tables point into the document.
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> hold(doc, xmlFreeDoc);
  // A document type declaration is where entities are defined, so a document that has one is
  // refused before its contents are read.
  if (doc->intSubset || doc->extSubset) {
    result.errors = path + ":1: error: a document type declaration is not allowed in an XMILE file\n";
    return result;
  }
  const xmlNode *root = xmlDocGetRootElement(doc);
  if (!root) {
    result.errors = path + ":1: error: the file holds no element\n";
    return result;
  }
  Reader reader(path);
  try {
    return reader.run(root);
  } catch (const Refusal &r) {
    // One message, one line, also where it quotes text with line breaks.
    std::string what = r.what;
    for (char &ch : what)
      if (ch == '\n' || ch == '\r' || ch == '\t')
        ch = ' ';
    result.errors = path + ":" + std::to_string(r.line) + ": error: " + what + "\n";
    return result;
  }
}

// Translates and compiles, and gives a Compiled in either case. `tesk` and `notes` may be null;
// `tesk` is written only when the translation succeeds.
Compiled compile_xmile(const std::string &path, const std::string &xml, const CompileOptions &options,
                       std::string *tesk, std::string *notes) {
  XmileText x = xmile_to_tesk(path, xml);
  if (notes)
    *notes = x.notes;
  if (!x.ok) {
    Compiled c;
    c.errors = 1;
    c.diagnostics = x.errors;
    // An empty source, so that a caller can use `source` without a null check after a refusal too.
    c.source = std::make_shared<Source>(path, std::string());
    return c;
  }
  if (tesk)
    *tesk = x.tesk;
  Compiled c = compile_text(path, x.tesk, options);
  // The messages name the XML line of the element; the line of model text
  // it became is quoted under them.
  std::string text;
  // The messages are built anew from the structured diagnostics, and the text that compile_text()
  // made is replaced. Each offset into the model text goes through xml_line(), because the line
  // counted in that text can differ from the XML's where elements were written out of order.
  for (const Diagnostic &d : c.source->diagnostics()) {
    text += path + ":" + std::to_string(x.xml_line(d.loc.offset)) + ": " +
            (d.severity == Severity::Error ? "error: " : "warning: ") + d.message + "\n";
    std::string l = trim(c.source->line_text(d.loc.line));
    if (!l.empty())
      text += "    in the model text: " + l + "\n";
  }
  c.diagnostics = text;
  return c;
}

} // namespace teskc
