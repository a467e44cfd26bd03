/*
 * Collects the errors and warnings found in one source text and turns them into terminal text or a
 * JSON array. The error and warning calls build a Diagnostic and hand it to add, which keeps it or
 * only counts it; the two formatters then walk in_order, a sorted list of pointers into the stored
 * messages. Places travel as a byte offset with a line and column: loc_at makes the latter from
 * the former, and line_text fetches the line to quote. Columns count characters while spans count
 * bytes, so count_chars converts where the two meet.
 */
#include "diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace teskc {

namespace {

bool continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// ANSI attributes of the parts of a message on a terminal.
const char *const bold = "\033[1m";
const char *const reset = "\033[0m";
const char *severity_colour(Severity s) { return s == Severity::Error ? "\033[1;31m" : "\033[1;35m"; }
const char *const caret_colour = "\033[1;32m";

const char *severity_word(Severity s) { return s == Severity::Error ? "error" : "warning"; }

// `s` as a JSON string: quotes, backslashes and control characters escaped,
// a byte that is not part of well-formed UTF-8 replaced by U+FFFD, so an
// editor's parser takes whatever bytes a model text holds.
std::string json_string(const std::string &s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == 0x7f) {
        char buf[8];
        snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // The lead byte tells the length of the sequence; 0 marks a byte that cannot start one, such
    // as a stray continuation byte, or 0xc0 and 0xc1, whose two-byte forms would be overlong. From
    // 0xf5 up this expression gives 3, which the next statement sets back to 0.
    size_t n = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (c >= 0xf5)
      n = 0;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k)
      ok = continuation(static_cast<unsigned char>(s[i + k]));
    if (ok && n == 3) { // no overlong form, no surrogate
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      ok = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0);
    }
    if (ok && n == 4) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      ok = !(c == 0xf0 && d < 0x90) && !(c == 0xf4 && d >= 0x90);
    }
    if (ok) {
      out.append(s, i, n);
      i += n;
    } else {
      // One bad byte is replaced and skipped, and reading resumes right after it: 0xc3 followed by
      // 'a' gives U+FFFD and then a plain 'a'.
      out += "\xef\xbf\xbd";
      ++i;
    }
  }
  return out + "\"";
}

} // namespace

int count_chars(const std::string &text, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from; i < to && i < text.size(); ++i)
    n += continuation(static_cast<unsigned char>(text[i])) ? 0 : 1;
  return n;
}

Source::Source(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}

// Errors and warnings have limits of their own, so a flood of warnings cannot push out errors.
// What exceeds the limit is still counted: 60 errors leave 50 in the list and dropped_ at 10.
void Source::add(Diagnostic d) {
  if (d.severity == Severity::Error) {
    if (errors_ >= max_errors) {
      ++dropped_;
      return;
    }
    ++errors_;
  } else {
    if (warnings_ >= max_errors) {
      ++dropped_warnings_;
      return;
    }
    ++warnings_;
  }
  list_.push_back(std::move(d));
}

void Source::error(Loc loc, std::string message) {
  Diagnostic d;
  d.loc = loc;
  d.message = std::move(message);
  add(std::move(d));
}

void Source::error(Loc loc, std::string message, FixIt fix, int length) {
  Diagnostic d;
  d.loc = loc;
  d.message = std::move(message);
  d.length = length;
  d.has_fix = true;
  d.fix = std::move(fix);
  add(std::move(d));
}

void Source::warning(Loc loc, std::string message) {
  Diagnostic d;
  d.loc = loc;
  d.message = std::move(message);
  d.severity = Severity::Warning;
  add(std::move(d));
}

Loc Source::loc_at(int offset) const {
  Loc loc;
  size_t end = offset < 0 ? 0 : static_cast<size_t>(offset);
  if (end > text_.size())
    end = text_.size();
  size_t line_start = 0;
  int line = 1;
  for (size_t i = 0; i < end; ++i)
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  loc.line = line;
  loc.column = count_chars(text_, line_start, end) + 1;
  loc.offset = static_cast<int>(end);
  return loc;
}

std::string Source::line_text(int line) const {
  size_t start = 0;
  for (int l = 1; l < line && start < text_.size(); ++l) {
    size_t nl = text_.find('\n', start);
    if (nl == std::string::npos)
      return std::string();
    start = nl + 1;
  }
  size_t end = text_.find('\n', start);
  std::string s = text_.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (!s.empty() && s.back() == '\r')
    s.pop_back();
  return s;
}

std::vector<const Diagnostic *> Source::in_order() const {
  // The pointers lead into list_, so they hold only until the next add, which may move the
  // vector's storage.
  std::vector<const Diagnostic *> out;
  out.reserve(list_.size());
  for (const Diagnostic &d : list_)
    out.push_back(&d);
  std::stable_sort(out.begin(), out.end(),
                   [](const Diagnostic *a, const Diagnostic *b) { return a->loc.offset < b->loc.offset; });
  return out;
}

std::string Source::format(const FormatOptions &options) const {
  auto paint = [&](const char *attr, const std::string &s) {
    return options.color ? attr + s + reset : s;
  };
  std::string out;
  for (const Diagnostic *dp : in_order()) {
    const Diagnostic &d = *dp;
    out += paint(bold, path_ + ":" + std::to_string(d.loc.line) + ":" + std::to_string(d.loc.column) + ":") + " " +
           paint(severity_colour(d.severity), std::string(severity_word(d.severity)) + ":") + " " +
           paint(bold, d.message) + "\n";
    std::string line = line_text(d.loc.line);
    // Control characters other than tabs would garble a terminal: the
    // quoted line shows them as '?'. The caret line keeps the tabs of the
    // quoted line and one blank for every other character before the
    // column, so the caret stands under its character in any tab setting.
    std::string lead;
    int column = 1;
    for (size_t i = 0; i < line.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (c < 0x20 && c != '\t')
        line[i] = '?';
      if (continuation(c))
        continue;
      if (column < d.loc.column)
        lead += c == '\t' ? '\t' : ' ';
      ++column;
    }
    // The marked text: from the caret over the diagnostic's bytes, within
    // the line.
    std::string marks = "^";
    // length counts bytes but the marks count characters: a span over "Öl" has 3 bytes and 2
    // characters and is marked "^~".
    if (d.length > 1 && d.loc.offset >= 0 && static_cast<size_t>(d.loc.offset) < text_.size()) {
      size_t from = static_cast<size_t>(d.loc.offset), to = from + static_cast<size_t>(d.length);
      size_t nl = text_.find('\n', from);
      if (nl != std::string::npos && to > nl)
        to = nl;
      int n = count_chars(text_, from, to);
      if (n > 1)
        marks += std::string(static_cast<size_t>(n - 1), '~');
    }
    out += "    " + line + "\n    " + lead + paint(caret_colour, marks) + "\n";
    // The replacement is drawn under the caret by reusing lead, which fits only when the repair
    // starts at the message's own place. Of the two formats, a fix elsewhere shows in the JSON one
    // alone.
    if (d.has_fix && !d.fix.text.empty() && d.fix.at.line == d.loc.line && d.fix.at.column == d.loc.column)
      out += "    " + lead + paint(caret_colour, d.fix.text) + "\n";
  }
  if (dropped_ > 0)
    out += path_ + ": " + std::to_string(dropped_) + " more errors not shown\n";
  if (dropped_warnings_ > 0)
    out += path_ + ": " + std::to_string(dropped_warnings_) + " more warnings not shown\n";
  return out;
}

std::string Source::format_json() const {
  std::string out = "[";
  std::vector<const Diagnostic *> list = in_order();
  for (size_t k = 0; k < list.size(); ++k) {
    const Diagnostic &d = *list[k];
    out += k ? ",\n " : "";
    out += "{\"file\":" + json_string(path_) + ",\"line\":" + std::to_string(d.loc.line) +
           ",\"column\":" + std::to_string(d.loc.column) + ",\"severity\":\"" + severity_word(d.severity) +
           "\",\"message\":" + json_string(d.message) + ",\"fixits\":[";
    if (d.has_fix) {
      // The end is worked out from the byte offset, not by adding to the column, so a replaced
      // span holding multi-byte letters or a newline still ends at the right line and column.
      Loc end = loc_at(d.fix.at.offset + d.fix.length);
      out += "{\"line\":" + std::to_string(d.fix.at.line) + ",\"column\":" + std::to_string(d.fix.at.column) +
             ",\"end_line\":" + std::to_string(end.line) + ",\"end_column\":" + std::to_string(end.column) +
             ",\"text\":" + json_string(d.fix.text) + "}";
    }
    out += "]}";
  }
  return out + "]\n";
}

} // namespace teskc
