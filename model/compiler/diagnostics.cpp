#include "diagnostics.h"

namespace teskc {

Source::Source(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}

void Source::error(Loc loc, std::string message) {
  if (static_cast<int>(errors_.size()) >= max_errors) {
    ++dropped_;
    return;
  }
  errors_.push_back({loc, std::move(message)});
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

std::string Source::format() const {
  std::string out;
  for (const Diagnostic &d : errors_) {
    out += path_ + ":" + std::to_string(d.loc.line) + ":" + std::to_string(d.loc.column) + ": error: " + d.message +
           "\n";
    std::string line = line_text(d.loc.line);
    // Control characters other than tabs would garble a terminal: the
    // quoted line shows them as '?'.
    std::string caret;
    for (size_t i = 0; i < line.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (c < 0x20 && c != '\t')
        line[i] = '?';
      if (static_cast<int>(i) + 1 < d.loc.column)
        caret += c == '\t' ? '\t' : ' ';
    }
    out += "    " + line + "\n    " + caret + "^\n";
  }
  if (dropped_ > 0)
    out += path_ + ": " + std::to_string(dropped_) + " more errors not shown\n";
  return out;
}

} // namespace teskc
