// Diagnostics of the model compiler: every message carries the file, line
// and column of the place it is about, and is printed with that source line
// and a caret under the column, the way C compilers report.
#pragma once

#include <string>
#include <vector>

namespace teskc {

// A place in a source text: 1-based line and column (columns count bytes,
// a tab is one column), and the byte offset of that place.
struct Loc {
  int line = 0;
  int column = 0;
  int offset = 0;
};

struct Diagnostic {
  Loc loc;
  std::string message;
};

// The source text of one model file with the messages found in it.
class Source {
public:
  Source(std::string path, std::string text);

  const std::string &path() const { return path_; }
  const std::string &text() const { return text_; }

  // Records an error at `loc`. Errors beyond the limit are counted only.
  void error(Loc loc, std::string message);

  int error_count() const { return static_cast<int>(errors_.size()) + dropped_; }
  const std::vector<Diagnostic> &errors() const { return errors_; }

  // The text of line `line` without its end of line.
  std::string line_text(int line) const;

  // Every error as "FILE:LINE:COLUMN: error: message", the source line and
  // a caret line, in the order they were found.
  std::string format() const;

  // Most errors kept and printed; a broken file gives its first ones.
  static const int max_errors = 50;

private:
  std::string path_;
  std::string text_;
  std::vector<Diagnostic> errors_;
  int dropped_ = 0;
};

} // namespace teskc
