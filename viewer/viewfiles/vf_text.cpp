// The text side of the view files: bounded line reading with line numbers,
// tokens, numbers, formatting and whole-file writing.
#include "vf_text.h"

#include <errno.h>
#include <math.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <climits>

#include "notice.h"
#include "osport.h"

namespace vf {

// A line handed back through again_ is served from last_ without touching the file or line_no_.
// Once failed_ is set, nothing more is read from the file.
bool LineReader::next(std::string &line)
{
  if (again_) {
    again_ = false;
    line = last_;
    return true;
  }
  if (failed_ || !file_) return false;
  line.clear();
  int c;
  bool any = false;
  while ((c = getc(file_)) != EOF) {
    any = true;
    if (c == '\n') break;
    // The newline is tested first, so a line of exactly kMaxLine characters still passes. The
    // count is raised before problem() because the normal increment below is not reached, and the
    // message must name this line.
    if (line.size() >= kMaxLine) {
      ++line_no_;
      failed_ = true;
      problem(format("Error: line longer than %zu characters", kMaxLine));
      return false;
    }
    line.push_back((char)c);
  }
  // End of file is reported only when no byte was read: an empty line gives true with "", and a
  // last line lacking its newline is still delivered.
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++line_no_;
  last_ = line;
  return true;
}

std::string LineReader::where() const
{
  return format("%s line %d", name_.c_str(), line_no_);
}

// The text goes through "%s" because it may quote file content holding percent signs.
void LineReader::problem(const std::string &text) const
{
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  last_problem() = format("%s:%d: %s", name_.c_str(), line_no_, t.c_str());
  gui_report("%s", last_problem().c_str());
}

std::string &last_problem()
{
  static std::string text;
  return text;
}

bool &box_shown()
{
  static bool shown = false;
  return shown;
}

std::vector<std::string> tokens(const std::string &line, const char *separators)
{
  std::vector<std::string> out;
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && strchr(separators, line[i]) && line[i]) i++;
    size_t start = i;
    while (i < n && !(strchr(separators, line[i]) && line[i])) i++;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// This is a prefix test: the token "viewnode" matches the key "view", so callers must test the
// longer key first.
bool key_is(const std::string &token, const char *key)
{
  return token.compare(0, strlen(key), key) == 0;
}

// Drops the first word and trims the rest: "label  My view " gives "My view", and a lone word
// gives "".
std::string rest_of_line(const std::string &line)
{
  size_t i = 0, n = line.size();
  while (i < n && (line[i] == ' ' || line[i] == '\t')) i++;
  while (i < n && line[i] != ' ' && line[i] != '\t') i++;
  while (i < n && (line[i] == ' ' || line[i] == '\t')) i++;
  size_t end = n;
  while (end > i && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) end--;
  return line.substr(i, end - i);
}

bool is_blank_line(const std::string &line)
{
  return line.empty() || (unsigned char)line[0] < ' ';
}

// Trailing text is accepted, so "12abc" gives 12. On failure *out keeps its old value.
bool to_int(const std::string &token, int *out)
{
  const char *s = token.c_str();
  char *end = nullptr;
  errno = 0;
  long v = strtol(s, &end, 10);
  if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *out = (int)v;
  return true;
}

bool to_double(const std::string &token, double *out)
{
  const char *s = token.c_str();
  char *end = nullptr;
  double v = strtod(s, &end);
  // Overflow yields infinity, so isfinite refuses it along with a literal "inf" or "nan".
  if (end == s || !isfinite(v)) return false;
  *out = v;
  return true;
}

namespace {
void vappend(std::string &out, const char *fmt, va_list ap)
{
  char buf[512];
  va_list copy;
  // The first vsnprintf uses up its argument list, and long text needs a second pass over ap.
  va_copy(copy, ap);
  int n = vsnprintf(buf, sizeof buf, fmt, copy);
  va_end(copy);
  if (n < 0) return;
  if ((size_t)n < sizeof buf) {
    out.append(buf, (size_t)n);
    return;
  }
  size_t at = out.size();
  // The extra byte holds the terminating zero and is cut off afterwards: n = 600 grows the string
  // by 601, then leaves 600.
  out.resize(at + (size_t)n + 1);
  vsnprintf(&out[at], (size_t)n + 1, fmt, ap);
  out.resize(at + (size_t)n);
}
}  // namespace

std::string format(const char *fmt, ...)
{
  std::string out;
  va_list ap;
  va_start(ap, fmt);
  vappend(out, fmt, ap);
  va_end(ap);
  return out;
}

void append(std::string &out, const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  vappend(out, fmt, ap);
  va_end(ap);
}

void report(const char *fmt, ...)
{
  std::string text;
  va_list ap;
  va_start(ap, fmt);
  vappend(text, fmt, ap);
  va_end(ap);
  gui_report("%s", text.c_str());
  last_problem() = text;
}

namespace {
int write_text(const char *temp_path, void *context)
{
  const std::string &text = *static_cast<const std::string *>(context);
  FILE *f = fopen(temp_path, "wb");
  if (!f) return 0;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  // The call stands before && so that flush and close run even after a failed write.
  ok = (fflush(f) == 0) && ok;
  ok = (fclose(f) == 0) && ok;
  return ok ? 1 : 0;
}
}  // namespace

int write_whole_file(const std::string &path, const std::string &text)
{
  return osport_replace_file(path.c_str(), write_text, const_cast<std::string *>(&text));
}

std::string file_part(const std::string &path)
{
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The slash is kept, so folder_part plus file_part gives the path back.
std::string folder_part(const std::string &path)
{
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool file_exists(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace vf
