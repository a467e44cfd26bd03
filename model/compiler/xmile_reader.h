// The XMILE reader of teskc: a model in OASIS XMILE 1.0 (.xmile, .stmx)
// becomes the equivalent model text, which the ordinary front end checks
// and compiles, so every diagnostic and run-time check of the language
// applies to imported models too. Each statement of the text stands on
// the line of the XML element it comes from, so the places the checker and
// the runtime report are places in the XML file.
#pragma once

#include "compile.h"

#include <string>
#include <vector>

namespace teskc {

struct XmileText {
  bool ok = false;
  std::string tesk;                // the model text, when ok
  std::string errors;              // "FILE:LINE: error: ..." lines, when not ok
  std::string notes;               // "FILE:LINE: note: ..." lines (ignored parts)
  // Byte offsets into `tesk` where the text of an XML line begins, with
  // that line: the last entry at or before an offset names its XML line.
  std::vector<std::pair<int, int>> lines;
  // The XML line of byte `offset` of the text.
  int xml_line(int offset) const;
};

// The identifier an XMILE name becomes (see docs/models/xmile.md).
std::string xmile_identifier(const std::string &name);

// Whether `path` names an XMILE file (by its extension: .xmile, .stmx,
// .itmx, .xml).
bool is_xmile_path(const std::string &path);

// Reads the XMILE document `xml` (named `path` in messages).
XmileText xmile_to_tesk(const std::string &path, const std::string &xml);

// Reads and compiles an XMILE document; messages name the XML lines.
// `tesk` receives the model text when the XML could be read.
Compiled compile_xmile(const std::string &path, const std::string &xml, const CompileOptions &options,
                       std::string *tesk = nullptr, std::string *notes = nullptr);

} // namespace teskc
