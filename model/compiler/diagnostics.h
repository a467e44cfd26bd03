// Diagnostics of the model compiler: every message carries the file, line
// and column of the place it is about, and is printed with that source line,
// a caret under the column and, where the compiler knows the repair, the
// text to write there. The same messages go out as JSON for editors.
#pragma once

#include <string>
#include <vector>

namespace teskc {

// A place in a source text: 1-based line and column (columns count
// characters, so UTF-8 text before the place counts one column a letter;
// a tab is one column), and the byte offset of that place.
struct Loc {
  int line = 0;
  int column = 0;
  int offset = 0;
};

enum class Severity { Error, Warning };

// A repair: replace `length` bytes at `at` by `text` (length 0 inserts).
struct FixIt {
  Loc at;
  int length = 0;
  std::string text;
};

struct Diagnostic {
  Loc loc;
  std::string message;
  Severity severity = Severity::Error;
  int length = 1;         // bytes the caret line marks from loc
  bool has_fix = false;
  FixIt fix;
};

// How messages are printed.
struct FormatOptions {
  bool color = false; // ANSI colours for a terminal
};

// The source text of one model file with the messages found in it.
class Source {
public:
  Source(std::string path, std::string text);

  const std::string &path() const { return path_; }
  const std::string &text() const { return text_; }

  // Records an error at `loc`. Errors beyond the limit are counted only.
  void error(Loc loc, std::string message);
  // An error whose repair is known: `fix` replaces the marked text.
  void error(Loc loc, std::string message, FixIt fix, int length = 1);
  // Records a warning: the model is still built.
  void warning(Loc loc, std::string message);

  int error_count() const { return errors_ + dropped_; }
  int warning_count() const { return warnings_ + dropped_warnings_; }
  // Errors and warnings, in the order they were found.
  const std::vector<Diagnostic> &diagnostics() const { return list_; }
  int dropped() const { return dropped_; }

  // The place of byte `offset` (line and column in characters).
  Loc loc_at(int offset) const;

  // The text of line `line` without its end of line.
  std::string line_text(int line) const;

  // Every message as "FILE:LINE:COLUMN: error: message", the source line
  // and a caret line, in the order of the text.
  std::string format(const FormatOptions &options = FormatOptions()) const;
  // The messages as one JSON array, one object per message.
  std::string format_json() const;

  // Most errors (and most warnings) kept and printed; a broken file gives
  // its first ones.
  static const int max_errors = 50;

private:
  void add(Diagnostic d);
  // The messages by their place in the text (messages at one place in the
  // order found).
  std::vector<const Diagnostic *> in_order() const;

  std::string path_;
  std::string text_;
  std::vector<Diagnostic> list_;
  int errors_ = 0;
  int warnings_ = 0;
  int dropped_ = 0;
  int dropped_warnings_ = 0;
};

// The number of characters of UTF-8 `text` in bytes [from, to).
int count_chars(const std::string &text, size_t from, size_t to);

} // namespace teskc
