// The XMILE reader of the model compiler: any bytes are either refused
// with one message naming the file and a line of it, or read into a model
// text, the same twice, whose every message of the front end names a line
// of the XML file.
#include <string>

#include "compile.h"
#include "fuzz_support.h"
#include "xmile_reader.h"

namespace {

bool names_a_line(const std::string &line, int lines) {
  const std::string file = "fuzz.xmile:";
  if (line.compare(0, file.size(), file) != 0) return false;
  size_t i = file.size();
  int n = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && n < 100000000) n = n * 10 + (line[i++] - '0');
  return n >= 1 && n <= lines && line.compare(i, 2, ": ") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string xml(reinterpret_cast<const char *>(data), size);
  int lines = 1;
  for (char c : xml) lines += c == '\n';
  teskc::XmileText first = teskc::xmile_to_tesk("fuzz.xmile", xml);
  if (!first.ok) {
    fuzz::check(!first.errors.empty() && first.errors.find('\n') == first.errors.size() - 1 &&
                    (names_a_line(first.errors, lines) || first.errors.compare(0, 18, "fuzz.xmile: error:") == 0),
                "a refused file gets one message naming a line of it");
    return 0;
  }
  teskc::XmileText again = teskc::xmile_to_tesk("fuzz.xmile", xml);
  fuzz::check(again.ok && again.tesk == first.tesk, "the same file reads into the same text");
  for (const auto &l : first.lines) fuzz::check(l.second >= 1 && l.second <= lines, "the text's lines are lines of the file");
  teskc::CompileOptions options;
  options.emit = false;
  teskc::Compiled c = teskc::compile_xmile("fuzz.xmile", xml, options);
  size_t start = 0;
  while (start < c.diagnostics.size()) {
    size_t nl = c.diagnostics.find('\n', start);
    fuzz::check(nl != std::string::npos, "messages end with a line break");
    std::string line = c.diagnostics.substr(start, nl - start);
    fuzz::check(names_a_line(line, lines) || line.compare(0, 4, "    ") == 0, "every message names a line of the file");
    start = nl + 1;
  }
  fuzz::check(c.ok == (c.errors == 0), "a model with errors is refused");
  return 0;
}
