// Reading sweep plans and drawing their Monte Carlo values.
#include "sweep_plan.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace teskrun {

namespace {

// One piece of a plan line. The punct flag lets LineParser::word refuse a sign where a name or
// number belongs.
struct Token {
  std::string text;
  int column = 0;  // 1-based
  bool punct = false;
};

// Signs end a word even without blanks, so "x=1,2" splits into x, =, 1, "," and 2. A minus is no
// sign here, which keeps "-3" and "log-normal" whole.
bool is_punct(char c) { return c == '=' || c == '~' || c == ',' || c == '(' || c == ')'; }

// The words and signs of one line up to a '#'.
std::vector<Token> tokens_of(const std::string &line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '#') break;
    // The carriage return counts as a blank because read_sweep_plan reads in binary mode, so lines
    // ending in CR LF leave one here.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    Token t;
    t.column = static_cast<int>(i) + 1;
    if (is_punct(c)) {
      t.text = std::string(1, c);
      t.punct = true;
      ++i;
    } else {
      // The character at i is neither blank, sign nor '#', so the word has at least one character
      // and the outer loop moves on.
      size_t j = i;
      while (j < line.size() && !is_punct(line[j]) && line[j] != '#' && line[j] != ' ' && line[j] != '\t' &&
             line[j] != '\r')
        ++j;
      t.text = line.substr(i, j - i);
      i = j;
    }
    out.push_back(t);
  }
  return out;
}

// A cursor over the tokens of one line. The reading methods move past a token only when it fits;
// otherwise they write a message with file, line and column to `error` and return false. The
// exception is accept, which fails silently so that a caller can try another form.
class LineParser {
public:
  LineParser(const std::string &file, int line, const std::string &text)
      : file_(file), line_(line), end_column_(static_cast<int>(text.size()) + 1), tokens_(tokens_of(text)) {}

  bool at_end() const { return pos_ >= tokens_.size(); }
  const Token *peek() const { return at_end() ? nullptr : &tokens_[pos_]; }
  // At the end of the line this is the column after its last character: a bare "runs" reports
  // column 5.
  int column() const { return at_end() ? end_column_ : tokens_[pos_].column; }

  // Returns false in every case, so that callers can write "return fail(...)". Columns start at 1,
  // which leaves 0 free to mean the current token.
  bool fail(const std::string &what, std::string *error, int column = 0) const {
    *error = file_ + ":" + std::to_string(line_) + ":" + std::to_string(column ? column : this->column()) + ": " +
             what;
    return false;
  }
  bool word(std::string *out, const char *what, std::string *error) {
    if (at_end() || tokens_[pos_].punct) return fail(std::string("expected ") + what, error);
    *out = tokens_[pos_++].text;
    return true;
  }
  bool sign(char c, std::string *error) {
    if (at_end() || tokens_[pos_].text != std::string(1, c))
      return fail(std::string("expected '") + c + "'", error);
    ++pos_;
    return true;
  }
  bool accept(const char *text) {
    if (at_end() || strcasecmp(tokens_[pos_].text.c_str(), text) != 0) return false;
    ++pos_;
    return true;
  }
  bool number(double *out, std::string *error) {
    // Taken before word() moves on, so that a message about a bad number points at the number and
    // not at what follows it.
    int col = column();
    std::string text;
    if (!word(&text, "a number", error)) return false;
    char *end = nullptr;
    errno = 0;
    double v = strtod(text.c_str(), &end);
    // The whole word must be used up, so "3x" is refused. strtod also accepts "inf" and "nan",
    // which isfinite turns away; ERANGE catches values too large or too small for a double.
    if (*end != '\0' || !std::isfinite(v) || errno == ERANGE) return fail("'" + text + "' is not a number", error, col);
    *out = v;
    return true;
  }
  // Both bounds are inclusive. Only plain decimal integers pass: "1e3" stops at the 'e' and is
  // refused.
  bool whole(long long lo, long long hi, long long *out, const char *what, std::string *error) {
    int col = column();
    std::string text;
    if (!word(&text, what, error)) return false;
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi)
      return fail(std::string("expected ") + what + " from " + std::to_string(lo) + " to " + std::to_string(hi) +
                      ", not '" + text + "'",
                  error, col);
    *out = v;
    return true;
  }
  bool finish(std::string *error) const { return at_end() || fail("unexpected '" + peek()->text + "'", error); }

private:
  std::string file_;
  int line_;
  int end_column_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

// "= v1, v2, ..." or "= FROM to TO step STEP".
bool parse_values(LineParser &p, SweepInput *in, std::string *error) {
  // Both forms begin with a number; only the word after it tells a range from a list.
  double first = 0;
  if (!p.number(&first, error)) return false;
  if (p.accept("to")) {
    double last = 0, step = 0;
    if (!p.number(&last, error)) return false;
    if (!p.accept("step")) return p.fail("expected 'step' after the range", error);
    int col = p.column();
    if (!p.number(&step, error)) return false;
    // The product is negative when the step leads away from the last value. "5 to 1 step -2" gives
    // (-4) * (-2) = 8 and passes, yielding 5, 3, 1. Equal ends pass with any non-zero step and
    // give one value.
    if (step == 0 || (last - first) * step < 0)
      return p.fail("the step must be non-zero and lead from the first value to the last", error, col);
    // A tolerance of a millionth of a step keeps the last value of
    // "0 to 1 step 0.1" that rounding would lose.
    double count = std::floor((last - first) / step + 1e-6) + 1;
    // Tested while still a double, before the cast to an integer and before any memory is filled.
    if (count > 1e6) return p.fail("the range has more than a million values", error, col);
    // Each value is computed from the first one, so rounding errors do not add up along the range.
    // The end is kept only if a step lands on it: "0 to 1 step 0.3" gives 0, 0.3, 0.6 and 0.9.
    for (long long k = 0; k < static_cast<long long>(count); ++k) in->values.push_back(first + k * step);
    return true;
  }
  in->values.push_back(first);
  while (p.peek() && p.peek()->text == ",") {
    // The result can be ignored, since peek has just shown the comma. A comma with nothing after
    // it fails in number() below.
    p.sign(',', error);
    double v = 0;
    if (!p.number(&v, error)) return false;
    in->values.push_back(v);
  }
  return true;
}

// "~ uniform(MIN, MAX)", "~ normal(MEAN, SD)", "~ triangular(MIN, MODE,
// MAX)" or "~ lognormal(MU, SIGMA)".
bool parse_distribution(LineParser &p, SweepInput *in, std::string *error) {
  struct Kind {
    const char *name;
    SweepInput::Kind kind;
    int params;
  } const kinds[] = {{"uniform", SweepInput::kUniform, 2},
                     {"normal", SweepInput::kNormal, 2},
                     {"triangular", SweepInput::kTriangular, 3},
                     {"lognormal", SweepInput::kLogNormal, 2},
                     {"log-normal", SweepInput::kLogNormal, 2}};
  // Kept for the parameter checks at the end too, whose messages point at the distribution's name.
  int col = p.column();
  std::string name;
  if (!p.word(&name, "a distribution (uniform, normal, triangular or lognormal)", error)) return false;
  const Kind *kind = nullptr;
  for (const Kind &k : kinds)
    if (strcasecmp(k.name, name.c_str()) == 0) kind = &k;
  if (!kind)
    return p.fail("unknown distribution '" + name + "' (uniform, normal, triangular or lognormal)", error, col);
  in->kind = kind->kind;
  if (!p.sign('(', error)) return false;
  // Sized for the longest parameter list in the table. Parameters a distribution does not have
  // stay 0.
  double v[3] = {0, 0, 0};
  for (int k = 0; k < kind->params; ++k) {
    if (k > 0 && !p.sign(',', error)) return false;
    if (!p.number(&v[k], error)) return false;
  }
  if (!p.sign(')', error)) return false;
  in->a = v[0], in->b = v[1], in->c = v[2];
  const char *bad = nullptr;
  switch (in->kind) {
    case SweepInput::kUniform:
      if (!(in->a < in->b)) bad = "uniform(MIN, MAX) needs MIN below MAX";
      break;
    case SweepInput::kNormal:
      if (!(in->b > 0)) bad = "normal(MEAN, SD) needs SD above 0";
      break;
    case SweepInput::kTriangular:
      // The mode may sit on either end, but the width must be positive because draw() divides by
      // it.
      if (!(in->a < in->c && in->a <= in->b && in->b <= in->c))
        bad = "triangular(MIN, MODE, MAX) needs MIN <= MODE <= MAX and MIN below MAX";
      break;
    case SweepInput::kLogNormal:
      if (!(in->b > 0)) bad = "lognormal(MU, SIGMA) needs SIGMA above 0";
      break;
    default:
      break;
  }
  return bad ? p.fail(bad, error, col) : true;
}

// A counter-based generator: the value for (seed, run, input, k) is a
// hash of the four, so no state passes from run to run.
uint64_t mix(uint64_t x) {
  // Without this addition 0 would map to 0. Every step can be undone (the multipliers are odd), so
  // two different inputs never give the same result; unsigned overflow simply wraps.
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A uniform number in (0, 1), never 0 or 1.
double uniform01(uint64_t seed, long long run, size_t input, int k) {
  uint64_t h = mix(seed);
  h = mix(h ^ static_cast<uint64_t>(run));
  // The shift leaves the low 8 bits to k, so the pairs (input, k) stay distinct while k is below
  // 256; the callers use 0 and 1.
  h = mix(h ^ (static_cast<uint64_t>(input) << 8) ^ static_cast<uint64_t>(k));
  // The shift keeps the top 53 bits, as many as a double holds exactly, and the divisor is 2^53.
  // The added half makes the smallest result 2^-54 rather than 0, which the logarithm in
  // standard_normal needs.
  return (static_cast<double>(h >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

// The Box-Muller transform: two independent uniform numbers, told apart by k, make one normal
// value.
double standard_normal(uint64_t seed, long long run, size_t input) {
  double u1 = uniform01(seed, run, input, 0), u2 = uniform01(seed, run, input, 1);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// `index` is the input's place among all inputs of the plan, value lists included. Reordering the
// plan's inputs therefore changes their draws, while renaming one does not.
double draw(const SweepInput &in, uint64_t seed, long long run, size_t index) {
  switch (in.kind) {
    case SweepInput::kUniform:
      return in.a + (in.b - in.a) * uniform01(seed, run, index, 0);
    case SweepInput::kNormal:
      return in.a + in.b * standard_normal(seed, run, index);
    case SweepInput::kLogNormal:
      return std::exp(in.a + in.b * standard_normal(seed, run, index));
    case SweepInput::kTriangular: {
      // The inverse of the distribution function.
      double u = uniform01(seed, run, index, 0), lo = in.a, mode = in.b, hi = in.c;
      // The chance of a value below the mode. For triangular(0, 1, 4) it is 0.25: u = 0.04 gives
      // sqrt(0.04 * 4 * 1) = 0.4, and u = 0.52 gives 4 - sqrt(0.48 * 4 * 3) = 1.6.
      double split = (mode - lo) / (hi - lo);
      return u < split ? lo + std::sqrt(u * (hi - lo) * (mode - lo)) : hi - std::sqrt((1 - u) * (hi - lo) * (hi - mode));
    }
    default:
      return 0;
  }
}

}  // namespace

long long SweepPlan::grid_points() const {
  // A plan without value lists has one grid point. The product is not checked here;
  // parse_sweep_plan refuses plans above kMaxSweepRuns.
  long long n = 1;
  for (const SweepInput &in : inputs)
    if (in.kind == SweepInput::kValues) n *= static_cast<long long>(in.values.size());
  return n;
}

long long SweepPlan::run_count() const { return grid_points() * draws; }

std::vector<double> SweepPlan::run_inputs(long long run) const {
  std::vector<double> out(inputs.size());
  // Expects 0 <= run < run_count(). The point is then split like a number with mixed digits: with
  // lists of 2 and 3 values and 10 draws, run 47 is point 4, which takes values[4 % 3 = 1] of the
  // second list and values[1] of the first.
  long long point = run / draws;
  // The last listed grid input varies fastest.
  for (size_t k = inputs.size(); k-- > 0;) {
    const SweepInput &in = inputs[k];
    if (in.kind != SweepInput::kValues) continue;
    long long n = static_cast<long long>(in.values.size());
    out[k] = in.values[static_cast<size_t>(point % n)];
    point /= n;
  }
  // Draws use the full run number, not the draw's place within its grid point, so grid points do
  // not share their draws.
  for (size_t k = 0; k < inputs.size(); ++k)
    if (inputs[k].kind != SweepInput::kValues) out[k] = draw(inputs[k], seed, run, k);
  return out;
}

uint64_t SweepPlan::model_seed(long long run) const {
  // A tag of its own keeps the model's stream apart from uniform01's.
  return mix(mix(seed ^ 0x6d6f64656c2d7264ULL) ^ static_cast<uint64_t>(run));
}

// Handles one keyword per line, in any order, and stops at the first error. Rules that concern the
// whole plan wait until all lines are read. After a false return the plan may be half filled.
bool parse_sweep_plan(const std::string &text, const std::string &file, SweepPlan *plan, std::string *error) {
  *plan = SweepPlan();
  plan->file = file;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool has_seed = false, random = false;
  while (std::getline(lines, line)) {
    ++number;
    LineParser p(file, number, line);
    if (p.at_end()) continue;
    int col = p.column();
    std::string key;
    // A line that starts with a sign leaves the key empty and ends in the unknown-keyword error
    // below, which overwrites this message.
    p.word(&key, "a keyword", error);
    if (strcasecmp(key.c_str(), "input") == 0) {
      SweepInput in;
      in.line = number;
      in.column = p.column();
      if (!p.word(&in.name, "the name of an input", error)) return false;
      for (const SweepInput &other : plan->inputs)
        if (strcasecmp(other.name.c_str(), in.name.c_str()) == 0)
          return p.fail("'" + in.name + "' is already given on line " + std::to_string(other.line), error,
                        in.column);
      const Token *t = p.peek();
      if (t && t->text == "=") {
        p.sign('=', error);
        if (!parse_values(p, &in, error)) return false;
      } else if (t && t->text == "~") {
        p.sign('~', error);
        if (!parse_distribution(p, &in, error)) return false;
        random = true;
      } else {
        return p.fail("expected '=' and values, or '~' and a distribution", error);
      }
      if (!p.finish(error)) return false;
      plan->inputs.push_back(in);
    } else if (strcasecmp(key.c_str(), "runs") == 0) {
      // A later "runs" line replaces an earlier one. The count also applies to plans of value
      // lists alone, where it repeats each grid point.
      if (!p.whole(1, kMaxSweepRuns, &plan->draws, "a number of runs", error) || !p.finish(error)) return false;
      plan->has_draws = true;
    } else if (strcasecmp(key.c_str(), "seed") == 0) {
      long long seed = 0;
      // The upper limit is the largest long long, the type whole() reads into.
      if (!p.whole(0, 9223372036854775807LL, &seed, "a seed", error) || !p.finish(error)) return false;
      plan->seed = static_cast<uint64_t>(seed);
      has_seed = true;
    } else if (strcasecmp(key.c_str(), "output") == 0) {
      if (p.at_end()) return p.fail("expected the variables to keep", error);
      // Names are separated by blanks; a comma is refused by word(). Several output lines add to
      // one list.
      while (!p.at_end()) {
        std::string name;
        if (!p.word(&name, "a variable name", error)) return false;
        plan->outputs.push_back(name);
      }
      if (!plan->outputs_line) plan->outputs_line = number;
    } else {
      return p.fail("unknown keyword '" + key + "' (input, runs, seed or output)", error, col);
    }
  }
  // No single line is at fault in the checks below, so they name the line after the last.
  std::string where = file + ":" + std::to_string(number + 1) + ":1: ";
  if (plan->inputs.empty()) {
    *error = where + "the plan names no input";
    return false;
  }
  if (plan->outputs.empty()) {
    *error = where + "the plan names no output variable (output NAME...)";
    return false;
  }
  if (random && !plan->has_draws) {
    *error = where + "a plan with distributions needs a number of runs (runs N)";
    return false;
  }
  if (random && !has_seed) {
    *error = where + "a plan with distributions needs a seed (seed N), so that its draws can be repeated";
    return false;
  }
  // Multiplied as a double because an integer could overflow: three lists of a million values with
  // 100000000 draws make 1e26 runs.
  double runs = static_cast<double>(plan->draws);
  for (const SweepInput &in : plan->inputs)
    if (in.kind == SweepInput::kValues) runs *= static_cast<double>(in.values.size());
  if (runs > kMaxSweepRuns) {
    *error = where + "the plan has more than " + std::to_string(kMaxSweepRuns) + " runs";
    return false;
  }
  return true;
}

bool read_sweep_plan(const std::string &file, SweepPlan *plan, std::string *error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot read the sweep plan " + file + ": " + strerror(errno);
    return false;
  }
  std::ostringstream text;
  // An empty file leaves the text empty, and the parser then reports that the plan names no input.
  text << in.rdbuf();
  return parse_sweep_plan(text.str(), file, plan, error);
}

}  // namespace teskrun
