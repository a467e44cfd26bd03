// Variable data files: the text format written and read by the runtime,
// and writing one variable's series through the step-data library.
#include "runtime_internal.h"
#include "text_numbers.h"

#include "osport.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

using namespace teskrt;
using tesk_text::BufferedText;

// While a command reads what the runtime writes into its pipe, a command
// that ends early must not end this process with SIGPIPE: the signal is
// blocked for the time of the write and a pending one is taken away.
class NoBrokenPipeSignal {
public:
  NoBrokenPipeSignal() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~NoBrokenPipeSignal() {
    if (!was_pending_) {
      struct timespec zero = {0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE)
        ;
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

private:
  sigset_t pipe_, old_;
  bool was_pending_ = false;
};

// ---- writing ------------------------------------------------------------------

const char *keyword_of(int type) {
  switch (type) {
  case MS_TYPE_REAL:
    return "real";
  case MS_TYPE_DOUBLE:
    return "double";
  case MS_TYPE_BYTE:
    return "byte";
  case MS_TYPE_INTEGER:
    return "integer";
  default:
    return "boolean";
  }
}

// Numbers in the shortest text that reads back to the same value, so the
// file stays readable ("0.1") and loses nothing; "%g"'s layout with at
// least 6 digits for reals and 15 for doubles, as the files always had.
void put_number(BufferedText &out, double x, bool single) {
  if (std::isnan(x))
    out.put("nan");
  else
    out.put_real(x, single, single ? 6 : 15);
}

void write_value(BufferedText &out, int type, const void *data, size_t i) {
  out.put(' ');
  switch (type) {
  case MS_TYPE_REAL:
    put_number(out, static_cast<const float *>(data)[i], true);
    break;
  case MS_TYPE_DOUBLE:
    put_number(out, static_cast<const double *>(data)[i], false);
    break;
  case MS_TYPE_BYTE:
    out.put_int(static_cast<const unsigned char *>(data)[i], 4);
    break;
  default:
    out.put_int(static_cast<const int *>(data)[i]);
  }
}

void write_entry(BufferedText &out, int var) {
  TESK_VARIABLE *v = MS_var(var);
  out.put(keyword_of(v->type));
  out.put(' ');
  out.put(v->name ? v->name : "");
  if (v->ndim > 0) {
    out.put('[');
    for (int k = 0; k < v->ndim; k++) {
      if (k)
        out.put(", ");
      out.put_int(v->dim_size[k]);
    }
    out.put(']');
  }
  if (v->domain >= 0) {
    const char *domain = MS_get_domain_name(v->domain);
    out.put('(');
    out.put(domain ? domain : "");
    out.put(')');
  }
  int n = 0;
  double *times = nullptr;
  void *values = nullptr;
  MS_get_var_data(var, &n, &times, &values);
  size_t size = static_cast<size_t>(v->size > 0 ? v->size : 0);
  if (n == 1) {
    out.put(" = ");
    if (size > 6)
      out.put("\n\t");
    for (size_t e = 0; e < size; e++) {
      write_value(out, v->type, values, e);
      if (e + 1 < size) {
        out.put(',');
        if ((e + 1) % 6 == 0)
          out.put("\n\t");
      }
    }
  } else if (n > 1) {
    out.put(" = [");
    for (int k = 0; k < n; k++) {
      out.put("\n\t");
      put_number(out, times[k], false);
      out.put(',');
      int items = 1;
      for (size_t e = 0; e < size; e++) {
        write_value(out, v->type, values, static_cast<size_t>(k) * size + e);
        bool very_last = k == n - 1 && e + 1 == size;
        if (!very_last) {
          out.put(',');
          if (++items % 6 == 0)
            out.put("\n\t");
        }
      }
    }
    out.put(']');
  }
  out.put(";\n\n");
}

// ---- reading --------------------------------------------------------------------

enum class Tok { End, Ident, Number, Char };

struct Token {
  Tok kind = Tok::End;
  std::string text;
  int line = 1;
};

// The tokens of a data file, read from memory.
class Lexer {
public:
  explicit Lexer(std::string text) : text_(std::move(text)) {}

  Token next() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
      // A line ends with "\n", "\r\n" or a "\r" alone.
      if (text_[pos_] == '\n' || (text_[pos_] == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] != '\n')))
        line_++;
      pos_++;
    }
    Token t;
    t.line = line_;
    if (pos_ >= text_.size())
      return t;
    size_t start = pos_;
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (std::isalpha(c)) {
      while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' ||
                                     text_[pos_] == '.'))
        pos_++;
      t.kind = Tok::Ident;
    } else if (std::isdigit(c) || c == '-' || c == '.') {
      pos_++;
      // "-inf" and "-nan" are one number.
      if (c == '-' && pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_])))
        while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_])))
          pos_++;
      else
        while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) ||
                                       std::strchr("+-.Ee", text_[pos_])))
          pos_++;
      t.kind = Tok::Number;
    } else {
      pos_++;
      t.kind = Tok::Char;
    }
    t.text = text_.substr(start, pos_ - start);
    return t;
  }

private:
  std::string text_;
  size_t pos_ = 0;
  int line_ = 1;
};

bool is_char(const Token &t, char c) { return t.kind == Tok::Char && t.text.size() == 1 && t.text[0] == c; }

int keyword_type(const Token &t) {
  if (t.kind != Tok::Ident)
    return -1;
  static const struct {
    const char *word;
    int type;
  } words[] = {{"real", 0}, {"double", 4}, {"integer", 1}, {"byte", 5}, {"boolean", 2}};
  for (const auto &w : words)
    if (osport_strcasecmp(t.text.c_str(), w.word) == 0)
      return w.type;
  return -1;
}

// Numbers are read the way "%lf", "%f" and "%d" read them: the longest
// leading part of the token that forms a number counts and the rest of the
// token is passed over, so "2.5" in an integer field reads as 2 and
// "1.5e" as 1.5. A token without such a part is no number.

// A floating number token (identifiers "nan", "inf" and "infinity"
// included, as the writer puts non-finite values and "-infinity" reads).
bool is_floating_token(const Token &t) {
  if (t.kind == Tok::Number)
    return true;
  if (t.kind != Tok::Ident)
    return false;
  for (const char *word : {"nan", "inf", "infinity"})
    if (osport_strcasecmp(t.text.c_str(), word) == 0)
      return true;
  return false;
}

// A floating number in the precision of `convert` (strtod or strtof), so
// a real is rounded once, straight to single precision.
template <typename T> bool to_floating(const Token &t, T *out, T (*convert)(const char *, char **)) {
  if (!is_floating_token(t))
    return false;
  const char *s = t.text.c_str();
  char *end;
  errno = 0;
  T x = convert(s, &end);
  // Beyond the type's range is refused, as an integer out of range is,
  // rather than read as an infinity or zero; subnormal numbers read.
  if (end == s || (errno == ERANGE && (x == 0 || std::isinf(x))))
    return false;
  *out = x;
  return true;
}

bool to_double(const Token &t, double *out) { return to_floating<double>(t, out, std::strtod); }

bool to_float(const Token &t, float *out) { return to_floating<float>(t, out, std::strtof); }

// An integer that does not fit 32 bits is refused rather than wrapped.
bool to_int(const Token &t, long *out) {
  if (t.kind != Tok::Number)
    return false;
  const char *s = t.text.c_str();
  char *end;
  errno = 0;
  long x = std::strtol(s, &end, 10);
  if (end == s || errno == ERANGE || x < INT_MIN || x > INT_MAX)
    return false;
  *out = x;
  return true;
}

// Reads one entry after its type keyword; see MS_read_var_data.
class EntryReader {
public:
  EntryReader(Lexer &lex, const char *file) : lex_(lex), file_(file) {}

  // Reads entries until the end of the file; returns how many were stored.
  int read_all(int n, const int *vars) {
    int stored = 0;
    Token t = lex_.next();
    Token prev;
    while (t.kind != Tok::End) {
      int type = keyword_type(t);
      if (type < 0) {
        // A word right before a variable's name stands where its type
        // keyword belongs: a misspelled one, said, and its entry passed
        // over like any other that is not read. Other tokens are passed
        // over silently, as the data of an entry skipped after an error
        // or for an unknown variable.
        if (t.kind == Tok::Ident && prev.kind == Tok::Ident && keyword_type(prev) < 0 &&
            MS_get_var_id(t.text.c_str()) >= 0) {
          located_ = false;
          warn("Unknown type keyword", prev.text.c_str(), prev.line);
        }
        prev = t;
        t = lex_.next();
        continue;
      }
      prev = Token();
      stored += read_entry(type, n, vars, t) ? 1 : 0;
    }
    return stored;
  }

private:
  // Warns with the file and line of the entry first, once per entry.
  void warn(const char *msg, const char *detail, int line) {
    if (!located_) {
      char where[1200];
      std::snprintf(where, sizeof where, "%s, line %d", file_, line);
      MS_warning("Error in data file", where);
      located_ = true;
    }
    MS_warning(msg, detail);
  }

  // Reads the entry; `t` is left on the token after it. Returns true when
  // the variable's data was replaced.
  bool read_entry(int type, int n, const int *vars, Token &t) {
    located_ = false;
    int entry_line = t.line;
    t = lex_.next();
    if (t.kind != Tok::Ident) {
      warn("Identifier expected", "", t.line);
      return false;
    }
    std::string name = t.text;
    int var = MS_get_var_id(name.c_str());
    if (var < 0) {
      t = lex_.next();
      return false; // not a variable of this model: skipped silently
    }
    TESK_VARIABLE *v = MS_var(var);
    if (type != v->type) {
      warn("Mismatch in type variable", name.c_str(), entry_line);
      t = lex_.next();
      return false;
    }
    if (n > 0) {
      bool listed = false;
      for (int i = 0; i < n && !listed; i++)
        listed = vars[i] == var;
      if (!listed) {
        t = lex_.next();
        return false;
      }
    }
    t = lex_.next();
    if (v->ndim > 0 && !read_dimensions(v, t)) {
      warn("Mismatch in array declaration", name.c_str(), t.line);
      return false;
    }
    if (v->domain >= 0 && !read_domain(v, t)) {
      warn("Mismatch in domain declaration", name.c_str(), t.line);
      return false;
    }
    if (!read_data(v, var, t)) {
      warn("Failed to load data", name.c_str(), t.line);
      return false;
    }
    t = lex_.next();
    return true;
  }

  bool fail(const char *msg, int line) {
    warn(msg, "", line);
    return false;
  }

  bool read_dimensions(const TESK_VARIABLE *v, Token &t) {
    if (!is_char(t, '['))
      return fail("Missing '['", t.line);
    for (int k = 0; k < v->ndim; k++) {
      t = lex_.next();
      long size;
      if (!to_int(t, &size))
        return fail("Number expected", t.line);
      if (size != v->dim_size[k])
        return fail("Dimensions not the same size", t.line);
      t = lex_.next();
      if (k + 1 < v->ndim && !is_char(t, ','))
        return fail("Missing ','", t.line);
      if (k + 1 == v->ndim && !is_char(t, ']'))
        return fail("Missing ']'", t.line);
    }
    t = lex_.next();
    return true;
  }

  bool read_domain(const TESK_VARIABLE *v, Token &t) {
    if (!is_char(t, '('))
      return fail("Missing '('", t.line);
    t = lex_.next();
    if (t.kind != Tok::Ident)
      return fail("domain variable expected", t.line);
    const char *dname = MS_get_domain_name(v->domain);
    if (!dname || osport_strcasecmp(t.text.c_str(), dname) != 0)
      return fail("Mismatch in domain names", t.line);
    t = lex_.next();
    if (!is_char(t, ')'))
      return fail("Missing ')'", t.line);
    t = lex_.next();
    return true;
  }

  // Reads one value of `v` (its first token in `t`) into `out`, with
  // optional commas between the numbers. `t` is left on the next token.
  bool read_values(const TESK_VARIABLE *v, Token &t, char *out, bool first_given, bool series) {
    bool floating = v->type == MS_TYPE_REAL || v->type == MS_TYPE_DOUBLE;
    for (int e = 0; e < v->size; e++) {
      if (e > 0 || !first_given) {
        t = lex_.next();
        if (e > 0 && is_char(t, ','))
          t = lex_.next();
      }
      if (floating) {
        bool ok = v->type == MS_TYPE_REAL ? to_float(t, reinterpret_cast<float *>(out) + e)
                                          : to_double(t, reinterpret_cast<double *>(out) + e);
        if (!ok)
          return fail(e == 0 && series ? "Expected value" : "Failed to read floating point number", t.line);
      } else {
        long x;
        if (!to_int(t, &x))
          return fail(e == 0 && series ? "Expected value" : "Failed to read integer number", t.line);
        if (v->type == MS_TYPE_BYTE)
          reinterpret_cast<unsigned char *>(out)[e] = static_cast<unsigned char>(x & 0xff);
        else
          reinterpret_cast<int *>(out)[e] = static_cast<int>(x);
      }
    }
    t = lex_.next();
    return true;
  }

  bool read_data(TESK_VARIABLE *v, int var, Token &t) {
    if (is_char(t, ';'))
      return false; // declared without data
    if (!is_char(t, '='))
      return fail("Expected '=' or ';'", t.line);
    size_t point = static_cast<size_t>(v->size) * element_size(v->type);
    std::vector<double> times;
    std::vector<char> values;
    t = lex_.next();
    if (!is_char(t, '[')) {
      values.resize(point);
      if (!read_values(v, t, values.data(), true, false))
        return false;
      times.push_back(0.0);
    } else {
      t = lex_.next();
      for (;;) {
        double time;
        if (!to_double(t, &time))
          return fail("Floating point number expected", t.line);
        // Interpolation needs times that never go backwards, as the
        // step-data reader demands too.
        if (!std::isfinite(time) || (!times.empty() && time < times.back())) {
          warn("Times not ascending", t.text.c_str(), t.line);
          return false;
        }
        t = lex_.next();
        bool first_given = !is_char(t, ',');
        values.resize(values.size() + point);
        if (!read_values(v, t, values.data() + values.size() - point, first_given, true))
          return false;
        times.push_back(time);
        if (is_char(t, ']'))
          break;
        if (is_char(t, ','))
          t = lex_.next();
        else if (t.kind != Tok::Number) {
          std::string msg = "Expected ']' instead of";
          warn(msg.c_str(), t.text.c_str(), t.line);
          return false;
        }
      }
      t = lex_.next();
    }
    // The entry is complete only with its ';'; until then nothing changes.
    if (!is_char(t, ';'))
      return fail("Expected ';'", t.line);
    if (!MS_set_var_data(var, static_cast<int>(times.size()), times.data(), values.data()))
      return fail("Failed to allocate memory for data", t.line);
    return true;
  }

  Lexer &lex_;
  const char *file_;
  bool located_ = false;
};

bool read_whole_file(FILE *f, std::string &text) {
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, n);
  return !std::ferror(f);
}

int write_var_data(const char *file, int n, const int *vars) {
  SafeFile out(file);
  if (!out.stream()) {
    MS_warning("Could not open", file ? file : "");
    return 0;
  }
  int written = 0;
  int nvar = MS_get_nvar();
  BufferedText text(out.stream());
  if (n > 0) {
    for (int i = 0; i < n; i++)
      if (vars && var_or_null(vars[i])) {
        write_entry(text, vars[i]);
        written++;
      }
  } else {
    for (int i = 0; i < nvar; i++) {
      const TESK_VARIABLE *v = MS_var(i);
      if (v && (n == 0 || v->level == 0)) {
        write_entry(text, i);
        written++;
      }
    }
  }
  text.flush();
  if (!out.commit()) {
    MS_warning("Could not write", file);
    return 0;
  }
  return written;
}

int read_var_data(const char *file, int n, const int *vars) {
  FILE *f = file ? osport_fopen(file, "r") : nullptr;
  if (!f) {
    MS_warning("Could not open", file ? file : "");
    return 0;
  }
  std::string text;
  bool ok = read_whole_file(f, text);
  std::fclose(f);
  if (!ok) {
    MS_warning("Could not open", file);
    return 0;
  }
  Lexer lex(std::move(text));
  EntryReader reader(lex, file);
  return reader.read_all(n > 0 && vars ? n : 0, vars);
}

void write_var_to_file(int kind, TESK_VARIABLE *v, const char *target, const char *format) {
  if (!v || !target)
    return;
  const char *name = v->name ? v->name : "";
  const char *mode;
  if (!format || !*format)
    mode = kind == MS_INIT_FILE ? "wa" : "wb";
  else if (format[0] == 'a')
    mode = "wa";
  else if (format[0] == 'b')
    mode = "wb";
  else if (format[0] == 't')
    mode = "wt";
  else {
    data_error("Unknown format %s for variable %s", format, name);
    return;
  }
  if (var_or_null(v->id) == v)
    MS_make_var_data_available(v->id);
  if (kind == MS_INIT_FILE) {
    SafeFile out(target);
    if (!out.stream()) {
      data_error("Failed to open file %s", target);
      return;
    }
    set_data_file(target);
    if (write_step_series(v, out.stream(), mode) && !out.commit())
      data_error("Failed to write %s", name);
    set_data_file(nullptr);
    return;
  }
  NoBrokenPipeSignal guard;
  FILE *p = osport_popen(target, "wb");
  if (!p) {
    data_error("Failed to start command %s", target);
    return;
  }
  set_data_file(target);
  write_step_series(v, p, mode);
  set_data_file(nullptr);
  osport_pclose(p);
}

} // namespace

// The text and strings of these functions live in standard containers;
// running out of memory there ends the process like every other failed
// allocation of the runtime, and nothing is thrown across the interface.
extern "C" {

MS_API int MS_write_var_data(const char *file, int n, const int *vars) {
  try {
    return write_var_data(file, n, vars);
  } catch (...) {
    MS_error_exit("malloc failed", "for writing a data file", 1);
  }
}

MS_API int MS_read_var_data(const char *file, int n, const int *vars) {
  try {
    return read_var_data(file, n, vars);
  } catch (...) {
    MS_error_exit("malloc failed", "for reading a data file", 1);
  }
}

MS_API void MS_write_var_to_file(int kind, TESK_VARIABLE *v, const char *target, const char *format) {
  try {
    write_var_to_file(kind, v, target, format);
  } catch (...) {
    MS_error_exit("malloc failed", "for writing step data", 1);
  }
}

} // extern "C"
