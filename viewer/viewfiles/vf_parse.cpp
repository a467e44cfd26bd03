// Reading view sections and interface files into plain descriptions: every
// syntax rule of the format and its message, each naming the file and line.
#include "vf_parse.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "model_items.h"
#include "notice.h"

namespace vf {

namespace {

// Goes by the first character alone, so a line whose first token starts with plus or minus is
// taken for a banner even when a number follows, and never reaches the key handling.
bool is_banner(const std::vector<std::string> &t)
{
  return !t.empty() && (t[0][0] == '+' || t[0][0] == '-');
}

// A banner whose second word is "Version" gives the version text.
void note_banner(const std::vector<std::string> &t)
{
  // The text outlives the reader: read_node compares it with "2.5" when it starts a widget, so a
  // banner counts for the widgets begun after it.
  if (t.size() >= 3 && t[1] == "Version") version_text() = t[2];
}

// The next line that carries something: blank lines are skipped and
// banners noted and skipped. False at the end of the file. An empty token
// list means a line of blanks only.
bool next_significant(LineReader &in, std::string &line, std::vector<std::string> &t)
{
  while (in.next(line)) {
    if (is_blank_line(line)) continue;
    t = tokens(line);
    if (is_banner(t)) {
      note_banner(t);
      continue;
    }
    // The list can still be empty here, when the line is not blank but yields no token. Callers
    // therefore test t.empty() or the size before they look at t[0].
    return true;
  }
  return false;
}

// Token 0 is the key, so the first value of a line is at 1. A missing token gives the same false
// as one that is not a number.
bool int_after(const std::vector<std::string> &t, size_t at, int *out)
{
  return t.size() > at && to_int(t[at], out);
}

// As int_after, for a float. The value is read as a double and *out is written only on success, so
// a failed read leaves the field as it was.
bool float_after(const std::vector<std::string> &t, size_t at, float *out)
{
  double v;
  // The limit lies a little below the largest float, about 3.4e38, so the cast below cannot
  // overflow; a value such as 1e39 is refused instead.
  if (t.size() <= at || !to_double(t[at], &v) || fabs(v) > 3.0e38) return false;
  *out = (float)v;
  return true;
}

bool double_after(const std::vector<std::string> &t, size_t at, double *out)
{
  return t.size() > at && to_double(t[at], out);
}

// A colour read from a file: taken modulo 256 as a real number, so that
// the sign stays (300 gives 44, -1 stays -1).
int colour_mod(double v)
{
  // For a finite v the remainder lies strictly between -256 and 256, so it fits an int whatever
  // the size of v. The cast drops a fraction: 300.7 gives 44.
  return (int)fmod(v, 256.0);
}

bool colour_after(const std::vector<std::string> &t, size_t at, int *out)
{
  double v;
  if (!double_after(t, at, &v)) return false;
  *out = colour_mod(v);
  return true;
}

// "|a|b|c|" after the key: the names between bars. An empty text between
// two bars is an empty name; what follows the last bar is not a name.
std::vector<std::string> bar_list(const std::string &line, size_t max)
{
  // With max 3, "key: |a||b" gives "a" and "": the b has no bar after it. A max of 0 gives an
  // empty list, which lets a widget with no dimensions pass the check on the number of names.
  std::vector<std::string> out;
  size_t bar = line.find('|');
  if (bar == std::string::npos) return out;
  size_t at = bar + 1;
  while (out.size() < max) {
    size_t next = line.find('|', at);
    if (next == std::string::npos) break;
    out.push_back(line.substr(at, next - at));
    at = next + 1;
  }
  return out;
}

// Takes spaces and tabs off both ends and keeps those inside: "  half way " becomes "half way". A
// text of blanks only becomes empty, which the early return handles because there is no first
// character to cut at.
std::string trim_blanks(const std::string &s)
{
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

}  // namespace

// One text for the whole process, made at the first call and empty until a version banner is met.
// It is not cleared between files, so a file without a banner is read under the version noted
// last.
std::string &version_text()
{
  static std::string text;
  return text;
}

// The two lookups are handed over as functions and run during parsing, against the model as it is
// then; only the loaded flag is fixed at the time of this call.
ModelInfo loaded_model()
{
  ModelInfo m;
  m.loaded = gui_model_loaded() != 0;
  m.var_id = gui_var_id;
  m.domain_index = gui_domain_index;
  return m;
}

// Reports one error twice: all texts joined by " / " go to in.problem, and the same texts go to an
// error box with the place added to the last one given. With "A", "B" and null, the problem is "A
// / B" and the box shows "A" and then "B" with the place in brackets.
void box(const LineReader &in, const char *l1, const char *l2, const char *l3)
{
  std::string place = "(" + in.where() + ")";
  std::string last = std::string(l3 ? l3 : l2 ? l2 : l1 ? l1 : "") + " " + place;
  std::string joined = std::string(l1 ? l1 : "");
  if (l2) joined += std::string(" / ") + l2;
  if (l3) joined += std::string(" / ") + l3;
  in.problem(joined);
  box_shown() = true;
  if (l3) gui_error_box(l1, l2, last.c_str());
  else if (l2) gui_error_box(l1, last.c_str(), nullptr);
  else gui_error_box(last.c_str(), nullptr, nullptr);
}

namespace {

// ---- templates ----------------------------------------------------------

enum class Step { ok, discarded, fail };

// The texts of one template kind: the template's name, its block's name,
// and the tail of the message for a line without tokens (domains and
// dimensions have always written "aboring" there).
struct KindTexts {
  const char *one;
  const char *many;
  const char *syntax_tail;
};

// The names in these tables are part of the format as well as of the messages: template_key
// compares them with the word after "end", so changing one changes what ends a template.
const KindTexts kDomainTexts = {"domain", "domains", "file, aboring load operation"};
const KindTexts kDimensionTexts = {"dimension", "dimensions", "file, aboring load operation"};
const KindTexts kRangeTexts = {"range", "ranges", "file, aborting load operation"};

// The next key line of a template, after its "begin <kind>" line: true with
// the line in line and t. False at the template's end, with *end ok after
// "end <kind>", discarded after "end <kinds>" (the block ends early: the
// template is dropped and the line read again), fail at the end of the file
// or a line without tokens. Other "begin" and "end" lines are skipped.
bool template_key(LineReader &in, const KindTexts &kind, std::string &line,
                  std::vector<std::string> &t, Step *end)
{
  *end = Step::fail;
  while (true) {
    // *end is still fail from the start of the function, so the returns for end of file and for a
    // line without tokens need not set it.
    if (!next_significant(in, line, t)) {
      in.problem(format("Error: end of file inside a %s template", kind.one));
      return false;
    }
    if (t.empty()) {
      box(in, "Syntax error in TESK definition", kind.syntax_tail, nullptr);
      return false;
    }
    // A second "begin" opens nothing new. If a template lacks its end line, the keys of the
    // following one go on filling the same entry and overwrite its values.
    if (t[0] == "begin") continue;
    if (t[0] != "end") return true;
    if (t.size() > 1 && t[1] == kind.many) {
      box(in, format("Error while reading %s in view definition", kind.many).c_str(),
          format("encountered end %s while reading %s", kind.many, kind.one).c_str(),
          format("Discarding %s entry", kind.one).c_str());
      // The line belongs to the block, not to the template. Read again by read_templates, it
      // closes the block and is counted among the three ends; without this the count would come
      // out one short.
      in.unread();
      *end = Step::discarded;
      return false;
    }
    if (t.size() > 1 && t[1] == kind.one) {
      *end = Step::ok;
      return false;
    }
  }
}

// The text after a template's key that names it: false after the message
// when it is empty.
bool name_text(LineReader &in, const std::string &line, std::string &out, const char *what)
{
  // The message says the load is aborted, and the callers make it so by returning Step::fail,
  // which ends the reading of the whole section and not just of this template.
  out = rest_of_line(line);
  if (!out.empty()) return true;
  box(in, "Syntax Error in TESK definition file", format("Undefined name for %s", what).c_str(),
      "Aborting load operation");
  return false;
}

// One domain, after its "begin domain" line.
Step read_domain(LineReader &in, LoadLists &lists, const ModelInfo &model)
{
  // The entry is built here and joins the list only after its own end line, so a failed or
  // discarded domain leaves nothing half filled in lists.
  PDomain d;
  d.line = in.line_no();
  std::string line;
  std::vector<std::string> t;
  bool named = false;
  Step end;
  while (template_key(in, kDomainTexts, line, t, &end)) {
    const std::string &k = t[0];
    if (key_is(k, "name:")) {
      if (!name_text(in, line, d.name, "dimension")) return Step::fail;
      // A model without a lookup function is treated like an unknown name: both give -1, and the
      // name is cleared while the remaining keys are still read.
      d.model_domain = model.domain_index ? model.domain_index(d.name.c_str()) : -1;
      if (d.model_domain < 0) {
        in.problem(format("Unknown domain referenced, removing domain template %s", d.name.c_str()));
        d.name.clear();
      }
      named = true;
    } else if (key_is(k, "label:")) {
      if (!name_text(in, line, d.label, "domain")) return Step::fail;
    } else if (key_is(k, "unit:")) {
      d.unit = rest_of_line(line);
      d.has_unit = true;
    } else if (key_is(k, "format:")) {
      // The comma operator reports the problem first and then yields Step::fail as the value
      // returned. The same form is used for the other number keys.
      if (!int_after(t, 1, &d.format)) return in.problem("In domain - format"), Step::fail;
    } else if (key_is(k, "min:")) {
      if (!double_after(t, 1, &d.min)) return in.problem("In domain - min"), Step::fail;
    } else if (key_is(k, "max:")) {
      if (!double_after(t, 1, &d.max)) return in.problem("In domain - max"), Step::fail;
    } else if (key_is(k, "ndec:")) {
      if (!int_after(t, 1, &d.ndec)) return in.problem("In dom - ndec"), Step::fail;
    } else if (key_is(k, "nticks:")) {
      if (!int_after(t, 1, &d.nticks)) return in.problem("In domain - nticks"), Step::fail;
    }
  }
  if (end != Step::ok) return end;
  (void)named;
  // Widgets look domains up by label and refuse an empty one, so clearing the label keeps them
  // from linking to a domain the model does not have. It waits until the end because "label:" may
  // come after "name:". The entry itself stays in the list.
  if (d.name.empty()) d.label.clear();
  lists.domains.push_back(std::move(d));
  return Step::ok;
}

// Element indices until "-1" (every element) or one out of range.
void read_selection(const std::vector<std::string> &t, PDim &d)
{
  // With size 5, "selclass: 1 3 9 4" marks elements 1 and 3, stops at 9 and never looks at 4. What
  // was marked before the stop stays marked, and nothing is reported.
  for (size_t i = 1; i < t.size(); i++) {
    int v;
    if (!to_int(t[i], &v)) break;
    if (v == -1) {
      std::fill(d.selected.begin(), d.selected.end(), 1);
      break;
    }
    if (v < 0 || v >= d.size) break;
    d.selected[(size_t)v] = 1;
  }
}

// The order of keys matters here. "size:" rebuilds the labels, the selection and the colours with
// defaults, so it has to come before the lines that fill them, and "type:" and "lineset:" decide
// whether later "labels:" and "linecol:" lines are read at all.
Step read_dimension(LineReader &in, LoadLists &lists)
{
  PDim d;
  d.line = in.line_no();
  bool sized = false;
  std::string line;
  std::vector<std::string> t;
  Step end;
  while (template_key(in, kDimensionTexts, line, t, &end)) {
    const std::string &k = t[0];
    if (key_is(k, "name:")) {
      if (!name_text(in, line, d.name, "dimension")) return Step::fail;
    } else if (key_is(k, "size:")) {
      int size;
      // The bound is checked before the vectors are made, so a damaged number cannot ask for a
      // huge allocation. Zero is accepted and gives a dimension without elements.
      if (!int_after(t, 1, &size) || size < 0 || size > kMaxDimSize) {
        in.problem("In dim -size");
        return Step::fail;
      }
      // This total runs over all dimensions read into the same lists, so many large ones together
      // are stopped too. Each "size:" line adds to it, including a repeated one and one in a
      // template that is discarded later.
      if (lists.elements + size > kMaxElements) {
        in.problem(format("Error: more than %ld dimension elements in one read", kMaxElements));
        return Step::fail;
      }
      lists.elements += size;
      d.size = size;
      d.labels.assign((size_t)size, std::string());
      // Default labels count from 1 while the index counts from 0: element 0 is "1". They remain
      // for elements that a "labels:" line does not reach.
      for (int i = 0; i < size; i++) d.labels[(size_t)i] = format("%d", i + 1);
      d.selected.assign((size_t)size, 0);
      d.colors.assign((size_t)size, 0);
      // Default colours run from 2 to 255 and start over: element 0 gets 2, element 253 gets 255
      // and element 254 gets 2 again, so 0 and 1 are not handed out.
      for (int i = 0; i < size; i++) d.colors[(size_t)i] = (i % 254) + 2;
      sized = true;
    } else if (key_is(k, "label:")) {
      d.label = rest_of_line(line);
      d.has_label = !d.label.empty();
    } else if (key_is(k, "scen:")) {
      int v;
      if (int_after(t, 1, &v)) d.scenario = v;
    } else if (key_is(k, "type:")) {
      int v;
      if (!int_after(t, 1, &v)) return in.problem("In dim -type"), Step::fail;
      // An unknown class does not fail the read; it is reported and becomes 2. Since labels are
      // read only for class 1, such a dimension keeps its numbered labels from there on.
      if (v != 1 && v != 2) {
        in.problem(format("Warning: encountered unknown class %d for dimension %s", v, d.name.c_str()));
        v = 2;
      }
      d.type = v;
    } else if (key_is(k, "some:")) {
      int v;
      if (int_after(t, 1, &v)) d.some = v;
    } else if (key_is(k, "mapfile:")) {
      d.mapfile = rest_of_line(line);
      d.has_map = !d.mapfile.empty();
    } else if (key_is(k, "labels:")) {
      if (d.type != 1) continue;
      // One name more than fits is asked for, so a surplus shows without splitting the rest of the
      // line. With size 3, "|a|b|c|d|e|" gives four names, a message, and a list cut back to
      // three.
      std::vector<std::string> names = bar_list(line, (size_t)d.size + 1);
      if (names.size() > (size_t)d.size) {
        in.problem("scan_dim error: encountered too many labels");
        names.resize((size_t)d.size);
      }
      // Fewer names than elements is allowed: with size 3, "|Coal|Gas|" leaves "3" as the last
      // label. An empty text between bars does replace the number, giving an empty label.
      for (size_t i = 0; i < names.size(); i++) d.labels[i] = trim_blanks(names[i]);
    } else if (key_is(k, "selclass:")) {
      read_selection(t, d);
    } else if (key_is(k, "lineset:")) {
      int v;
      // Any number but -1 turns the line colours on, zero included. A value that is not a number
      // leaves the setting alone.
      if (int_after(t, 1, &v)) d.lineset = v != -1;
    } else if (key_is(k, "linecol:")) {
      if (!d.lineset) continue;
      // Token 1 is the colour of element 0, hence the i - 1 below. A -1 turns the set colours off
      // and ends the line, a token that is no number just ends it, and colours beyond the last
      // element are dropped. Unlike widget colours, these are not reduced modulo 256.
      for (size_t i = 1; i < t.size(); i++) {
        int v;
        if (!to_int(t[i], &v)) break;
        if (v == -1) {
          d.lineset = 0;
          break;
        }
        if (i - 1 < d.colors.size()) d.colors[i - 1] = v;
      }
    }
  }
  if (end != Step::ok) return end;
  // A dimension without a size fails the whole read, while most other keys may be left out. A
  // "size: 0" line counts as given.
  if (!sized) {
    in.problem("In dim -size");
    return Step::fail;
  }
  lists.dims.push_back(std::move(d));
  return Step::ok;
}

// " value colour label|" repeated, each label up to the next bar or the
// end of the line.
void read_qualifiers(const std::string &line, PRange &r)
{
  size_t colon = line.find(':');
  // Without a colon p starts at the end of the line, so the loop does not run and no qualifier is
  // added.
  const char *p = line.c_str() + (colon == std::string::npos ? line.size() : colon + 1);
  while (*p) {
    char *end;
    double value = strtod(p, &end);
    // Neither a missing number nor an infinite one is an error: the line simply ends there and the
    // qualifiers already taken stay. strtod passes over leading blanks and accepts exponents such
    // as 5e-1.
    if (end == p || !isfinite(value)) break;
    p = end;
    long colour = strtol(p, &end, 10);
    if (end == p) break;
    p = end;
    // Just the one separating blank is passed over; further blanks belong to the label. So " 0 3
    // low|0.5 4 half way|" gives 0 with colour 3 and "low", then 0.5 with colour 4 and "half way".
    if (*p == ' ' || *p == '\t') p++;
    const char *bar = strchr(p, '|');
    std::string label = bar ? std::string(p, (size_t)(bar - p)) : std::string(p);
    p = bar ? bar + 1 : p + strlen(p);
    PQualifier q;
    q.value = value;
    // The clamp is done on the long, before the cast, so that a colour too large for an int cannot
    // wrap around.
    q.color = (int)std::max(-1000000L, std::min(1000000L, colour));
    q.label = label;
    // After the last one whose value is smaller: equal values go first.
    auto at = std::lower_bound(r.qualifiers.begin(), r.qualifiers.end(), value,
                               [](const PQualifier &a, double v) { return a.value < v; });
    // Inserting at this place keeps the list sorted, which the next binary search depends on.
    // Values read as 0.5, 0, 0.5 end up as 0, the second 0.5, the first 0.5.
    r.qualifiers.insert(at, q);
  }
}

// Works as read_domain does, but needs no model: a range is known by its own name, which widgets
// give in "range:". Repeated "qualifiers:" lines add to one list, whereas other repeated keys
// replace the earlier value.
Step read_range(LineReader &in, LoadLists &lists)
{
  PRange r;
  r.line = in.line_no();
  std::string line;
  std::vector<std::string> t;
  Step end;
  while (template_key(in, kRangeTexts, line, t, &end)) {
    const std::string &k = t[0];
    if (key_is(k, "name:")) {
      if (!name_text(in, line, r.name, "range")) return Step::fail;
    } else if (key_is(k, "min:")) {
      if (!double_after(t, 1, &r.min)) return in.problem("In range - min"), Step::fail;
    } else if (key_is(k, "max:")) {
      if (!double_after(t, 1, &r.max)) return in.problem("In range - max"), Step::fail;
    } else if (key_is(k, "ndec:")) {
      if (!int_after(t, 1, &r.ndec)) return in.problem("In dim -ndec"), Step::fail;
    } else if (key_is(k, "nticks:")) {
      if (!int_after(t, 1, &r.nticks)) return in.problem("In dim -nticks"), Step::fail;
    } else if (key_is(k, "format:")) {
      if (!int_after(t, 1, &r.format)) return in.problem("In dim -ndec"), Step::fail;
    } else if (key_is(k, "qualifiers:")) {
      read_qualifiers(line, r);
    } else if (key_is(k, "unit:")) {
      // The unit counts as given even when the text is empty, so an empty unit differs from a
      // missing one.
      r.unit = rest_of_line(line);
      r.has_unit = true;
    }
  }
  if (end != Step::ok) return end;
  lists.ranges.push_back(std::move(r));
  return Step::ok;
}

// The three template blocks, up to their third "end" line.
bool read_templates(LineReader &in, LoadLists &lists, const ModelInfo &model)
{
  std::string line;
  std::vector<std::string> t;
  // End lines are counted, not kinds, so the blocks may come in any order.
  int ends = 0;
  std::string open;  // the block begun and not yet ended
  while (ends < 3) {
    // The end of the file is not an error at this point. If the view announced widgets, read_node
    // meets the same end and fails the section; a view of no widgets is complete.
    if (!next_significant(in, line, t)) return true;
    if (t.empty()) {
      box(in, "Syntax error in TESK definition", "file, aborting load operation", nullptr);
      return false;
    }
    if (t[0] == "begin") {
      std::string what = t.size() > 1 ? t[1] : "";
      if (what != "domains" && what != "dimensions" && what != "ranges") {
        box(in, "Syntax Error in TESK def. file", "Encountered unknown begin statement",
            "Aborting load operation");
        return false;
      }
      const char *count_key = what == "domains" ? "no_domains:"
                              : what == "dimensions" ? "no_dimensions:" : "no_ranges:";
      int count;
      // The count has to be the next line that carries something after the block's begin line; a
      // key in between is an error.
      if (!next_significant(in, line, t) || t.empty() || !key_is(t[0], count_key) ||
          !int_after(t, 1, &count) || count < 0) {
        box(in, "Syntax Error in TESK definition file", "Number of templates expected",
            "Aborting load operation");
        return false;
      }
      open = what;
      // Each template begins with its "begin" line; an "end" of the block
      // where a template was due ends the block early.
      for (int i = 0; i < count; i++) {
        // A count that is too high does no harm, as the block's end line stops the loop. One that
        // is too low does: the next "begin domain" then reaches the outer loop as an unknown begin
        // statement and the read fails.
        if (!next_significant(in, line, t)) return true;
        if (t.size() > 1 && t[0] == "end" && t[1] == what) {
          in.unread();
          break;
        }
        // Dropping the last letter turns "domains" into "domain"; it works for all three names,
        // which were checked above.
        std::string one = what.substr(0, what.size() - 1);
        if (t.empty() || t[0] != "begin" || t.size() < 2 || t[1] != one) {
          // An end line for a single template, met where a begin was due, means that its begin
          // line is missing, so it gets a message of its own.
          if (t.size() > 1 && t[0] == "end" && t[1] == one) {
            if (one == "domain")
              box(in, "Syntax error in TESK's view definition file", "Missing begin for domain",
                  "Please check your vdf file");
            else if (one == "dimension")
              box(in, "Syntax error in TESK definition file", "Missing begin for dimension",
                  "Please check your .vdf file");
            else
              box(in, "Syntax error in TESK view definition file", "Missing begin for range",
                  "Please check your .vdf file");
          } else {
            box(in, "Syntax Error in TESK definition file",
                format("begin %s expected", one.c_str()).c_str(), "Aborting load operation");
          }
          return false;
        }
        Step s = what == "domains" ? read_domain(in, lists, model)
                 : what == "dimensions" ? read_dimension(in, lists)
                                        : read_range(in, lists);
        if (s == Step::fail) return false;
        // Only the broken template is lost. template_key has put the block's end line back, and
        // the outer loop reads it next and closes the block.
        if (s == Step::discarded) break;
      }
    } else if (t[0] == "end") {
      std::string what = t.size() > 1 ? t[1] : "";
      if (what != "domains" && what != "dimensions" && what != "ranges") {
        box(in, "Syntax Error in TESK def. file", "Encountered unknown end statement",
            "Aborting load operation");
        return false;
      }
      if (what != open) {
        box(in, "Syntax Error in TESK definition file", "Missing begin", "Aborting load operation");
        return false;
      }
      // With the name cleared, a second end line for the same block no longer matches and is
      // reported as a missing begin.
      open.clear();
      ends++;
    }
  }
  return true;
}

// ---- widgets --------------------------------------------------------------

template <class T>
int find_latest(const std::vector<T> &list, const std::string &key, std::string T::*field)
{
  // Searching from the back makes the latest of several entries with the same key win. The test
  // decrements i only after comparing it with 0, so the unsigned index serves an empty list as
  // well.
  for (size_t i = list.size(); i-- > 0;)
    if (list[i].*field == key) return (int)i;
  return -1;
}

// What read_view_section does next depends on this: it keeps the widget on ok, drops it and goes
// on with the next on broken, and gives up the whole section on eof.
enum class NodeEnd { ok, broken, eof };

// The value of a key that needs a number: false after the message.
bool need_int(LineReader &in, const std::vector<std::string> &t, int *out, const char *message)
{
  if (int_after(t, 1, out)) return true;
  in.problem(message);
  return false;
}

// Reads one widget block into n. A broken widget is read on to its end line
// (so its remaining lines do not spill into the next widget) and dropped.
NodeEnd read_node(LineReader &in, LoadLists &lists, PNode &n, const ModelInfo &model)
{
  // The versions are compared as text. An empty text, when no banner has been seen, sorts before
  // "2.5" and so also turns the header off. A banner inside this widget comes too late for it.
  if (version_text() < "2.5") n.header_off = true;
  bool begun = false, broken = false;
  std::string line;
  std::vector<std::string> t;
  while (true) {
    if (!in.next(line)) {
      if (!in.failed()) in.problem("Error: end of file inside a viewnode");
      return NodeEnd::eof;
    }
    if (is_blank_line(line)) continue;
    t = tokens(line);
    if (is_banner(t)) {
      note_banner(t);
      continue;
    }
    // A line without tokens costs only this widget, whereas inside the templates it ends the whole
    // read.
    if (t.empty()) {
      in.problem("Error: syntax error");
      broken = true;
      continue;
    }
    const std::string &k = t[0];
    if (k == "begin" && t.size() > 1 && t[1] == "viewnode") {
      if (begun) {
        // A widget without its end line: this line begins the next one.
        if (!broken) in.problem("Error: end viewnode expected");
        // The begin line is put back so that the next call starts with it; otherwise the following
        // widget would lose its begin and be dropped as well.
        in.unread();
        return NodeEnd::broken;
      }
      begun = true;
      n.line = in.line_no();
      continue;
    }
    if (k == "end" && t.size() > 1 && t[1] == "viewnode") {
      // An end line before any begin is reported and passed over, and the search for the begin
      // line goes on in the same call.
      if (!begun) {
        in.problem("Error missing begin");
        continue;
      }
      return broken ? NodeEnd::broken : NodeEnd::ok;
    }
    if (broken) continue;
    // These five keys may stand before the begin line. They go into the same n, and the begin line
    // sets just the line number, so their values are kept for the widget that follows.
    bool needs_begin = !(key_is(k, "picture:") || key_is(k, "texture:") || key_is(k, "overlay:") ||
                         key_is(k, "macro:") || key_is(k, "helptext:"));
    // Keys not listed here are skipped before the branches below are reached, so a new key has to
    // be added both here and as a branch.
    static const char *const known[] = {
        "name:", "label:", "box:", "cross:", "cross_selected:", "used:", "class:", "type:",
        "subtype:", "boxtype:", "colors:", "header:", "lblcolor:", "axiscolor:", "lblsize:",
        "lblstyle:", "lblalign:", "linecolor:", "mesh:", "input:", "risk:", "shortcut:",
        "range:", "ndimensions:", "dims:", "seldims:", "ndomains:", "domains:", "seldoms:",
        "picture:", "texture:", "overlay:", "macro:", "helptext:"};
    bool is_known = false;
    for (const char *key : known) is_known = is_known || key_is(k, key);
    if (!is_known) continue;  // unknown keys are skipped
    if (needs_begin && !begun) {
      in.problem("ERROR: did not encounter a begin viewitem");
      // Without its begin line nothing of this widget can be trusted; the
      // reading goes on with the next line as the start of a widget.
      return NodeEnd::broken;
    }
    // Both depend on lines already read: the id comes from "name:" and class 41 from "class:".
    // These must come before the template keys, because a range, dimension or domain line that
    // does not apply yet is skipped without a message.
    bool variable = n.id != -1;
    bool var_or_selector = variable || n.vclass == 41;
    if (key_is(k, "name:")) {
      n.name = rest_of_line(line);
      if (n.name.empty()) {
        in.problem("Error in reading name");
        broken = true;
        continue;
      }
      // A name the model does not know is no error. The id becomes -1, and the widget is kept
      // without range and domains.
      n.id = model.var_id ? model.var_id(n.name.c_str()) : -1;
    } else if (key_is(k, "label:")) {
      std::string l = rest_of_line(line);
      n.has_label = true;
      // A lone "*" stands for an empty label. has_label is set either way, so an empty label can
      // be told from a missing one.
      n.label = l == "*" ? std::string() : l;
    } else if (key_is(k, "box:")) {
      if (!float_after(t, 1, &n.x) || !float_after(t, 2, &n.y) || !float_after(t, 3, &n.w) ||
          !float_after(t, 4, &n.h)) {
        in.problem("Error in reading box");
        broken = true;
        continue;
      }
      n.has_box = true;
    } else if (key_is(k, "cross_selected:")) {
      // The numbers are checked but not kept; a malformed line still drops the widget.
      double a, b;
      if (!double_after(t, 1, &a) || !double_after(t, 2, &b)) {
        in.problem("Error in reading viewit box");
        broken = true;
      }
    } else if (key_is(k, "cross:") || key_is(k, "shortcut:")) {
      // Older files; no widget type uses these.
    } else if (key_is(k, "used:")) {
      if (!need_int(in, t, &n.used, "Error: number expected for used")) {
        broken = true;
        continue;
      }
      if (n.used != 1 && n.used != 2) {
        in.problem(format("Unknown used flag for %s.. fixing", n.name.c_str()));
        n.used = 1;
      }
      n.has_used = true;
    } else if (key_is(k, "class:")) {
      if (!need_int(in, t, &n.vclass, "Error: number expected for class")) {
        broken = true;
        continue;
      }
      // Any other class is turned into 30 without a message, so 25 is read as 30. An unknown used
      // flag is likewise mended above, but reported.
      if (n.vclass != 10 && n.vclass != 20 && n.vclass != 30 && n.vclass != 41) n.vclass = 30;
      n.has_class = true;
    } else if (key_is(k, "type:")) {
      if (!need_int(in, t, &n.type, "Error: number expected for type")) {
        broken = true;
        continue;
      }
      n.has_type = true;
    } else if (key_is(k, "subtype:")) {
      if (!need_int(in, t, &n.subtype, "Error: number expected for type")) {
        broken = true;
        continue;
      }
      n.has_subtype = true;
    } else if (key_is(k, "boxtype:")) {
      if (!need_int(in, t, &n.boxtype, "Error: number expected for type")) {
        broken = true;
        continue;
      }
      n.has_boxtype = true;
    } else if (key_is(k, "colors:")) {
      if (!colour_after(t, 1, &n.color1) || !colour_after(t, 2, &n.color2)) {
        in.problem("Error: number expected for color");
        broken = true;
        continue;
      }
      n.has_colors = true;
    } else if (key_is(k, "header:")) {
      if (!need_int(in, t, &n.header, "Error: boolean expected for header")) {
        broken = true;
        continue;
      }
      if (!colour_after(t, 2, &n.header_color)) {
        in.problem("Error: color expected for header");
        broken = true;
        continue;
      }
      n.has_header = true;
      // The texture is an optional third value: "header: 1 7 bar.gif" gives the flag 1, colour 7
      // and the texture "bar.gif".
      if (t.size() > 3) {
        n.has_header_texture = true;
        n.header_texture = t[3];
      }
    } else if (key_is(k, "lblcolor:")) {
      if (!colour_after(t, 1, &n.lblcolor)) {
        in.problem("Error: number expected for lblcolor");
        broken = true;
        continue;
      }
      n.has_lblcolor = true;
    } else if (key_is(k, "axiscolor:")) {
      double v;
      // This colour is not reduced modulo 256 as the others are. The limit keeps the cast within
      // an int, whose largest value is about 2.147e9.
      if (!double_after(t, 1, &v) || fabs(v) > 2.0e9) {
        in.problem("Error: nr expected for axiscolor");
        broken = true;
        continue;
      }
      n.axiscolor = (int)v;
      n.has_axiscolor = true;
    } else if (key_is(k, "lblsize:")) {
      if (!need_int(in, t, &n.lblsize, "Error: number expected for lsize")) {
        broken = true;
        continue;
      }
      n.has_lblsize = true;
    } else if (key_is(k, "lblstyle:")) {
      if (!need_int(in, t, &n.lblstyle, "Error: number expected for ltype")) {
        broken = true;
        continue;
      }
      n.has_lblstyle = true;
    } else if (key_is(k, "lblalign:")) {
      if (!need_int(in, t, &n.lblalign, "Error: number expected for ltype")) {
        broken = true;
        continue;
      }
      n.has_lblalign = true;
    } else if (key_is(k, "linecolor:")) {
      if (!colour_after(t, 1, &n.linecolor)) {
        in.problem("Error: number expected for lcolor");
        broken = true;
        continue;
      }
      n.has_linecolor = true;
    } else if (key_is(k, "mesh:")) {
      if (!need_int(in, t, &n.mesh, "Error: number expected for mesh")) {
        broken = true;
        continue;
      }
      n.has_mesh = true;
    } else if (key_is(k, "input:")) {
      if (!need_int(in, t, &n.input, "Error: boolean expected for input")) {
        broken = true;
        continue;
      }
      n.has_input = true;
    } else if (key_is(k, "risk:")) {
      if (!need_int(in, t, &n.risk, "Error: number expected for risk")) {
        broken = true;
        continue;
      }
      n.has_risk = true;
      // Kind 1 carries no value. Otherwise the kind decides where the values go: "risk: 2 0.75"
      // sets riskx, "risk: 4 10 0.25" sets riskx to 10 and risky to 0.25, and another kind such as
      // 3 sets risky alone.
      if (n.risk == 1) continue;
      float v;
      if (!float_after(t, 2, &v)) {
        in.problem("Error: value expected for risk");
        broken = true;
        continue;
      }
      if (n.risk == 2 || n.risk == 4) {
        n.riskx = v;
        n.has_riskx = true;
      } else {
        n.risky = v;
        n.has_risky = true;
      }
      if (n.risk == 4) {
        if (!float_after(t, 3, &v)) {
          in.problem("Error: value expected for riskx");
          broken = true;
          continue;
        }
        n.risky = v;
        n.has_risky = true;
      }
    } else if (key_is(k, "picture:")) {
      n.has_picture = t.size() > 1;
      n.picture = t.size() > 1 ? t[1] : "";
    } else if (key_is(k, "texture:")) {
      n.has_texture = t.size() > 1;
      n.texture = t.size() > 1 ? t[1] : "";
    } else if (key_is(k, "overlay:")) {
      n.has_overlay = t.size() > 1;
      n.overlay = t.size() > 1 ? t[1] : "";
    } else if (key_is(k, "macro:")) {
      // A macro takes the rest of the line because it may contain blanks, as in "RUN main.Supply";
      // the file names around it take one token.
      n.macro = rest_of_line(line);
      n.has_macro = !n.macro.empty();
    } else if (key_is(k, "helptext:")) {
      n.has_helptext = t.size() > 1;
      n.helptext = t.size() > 1 ? t[1] : "";
      // A name without a dot gets the ending: "costs" becomes "costs.htm", while "costs.txt" is
      // left alone.
      if (n.has_helptext && n.helptext.find('.') == std::string::npos) n.helptext += ".htm";
    } else if (key_is(k, "range:")) {
      if (!variable) continue;
      std::string name = rest_of_line(line);
      if (name.empty()) {
        in.problem("Error: label expected for range");
        broken = true;
        continue;
      }
      // The link is kept as an index into lists.ranges, which stays right when the vector grows.
      // The templates are read before the widgets, so the range must already be there.
      n.range = find_latest(lists.ranges, name, &PRange::name);
      if (n.range < 0) {
        in.problem(format("range <%s> not found", name.c_str()));
        in.problem("Error rn not found");
        broken = true;
      }
    } else if (key_is(k, "ndimensions:")) {
      if (!var_or_selector) continue;
      int v;
      if (!int_after(t, 1, &v) || v < 0 || v > kMaxNodeArrays) {
        in.problem("Error: int expected for ndims");
        broken = true;
        continue;
      }
      n.has_ndims = true;
      n.ndims = v;
      // Every slot starts at -1, not linked. "dims:" and "seldims:" work within this size, so they
      // have to follow "ndimensions:", and repeating that key clears what they set.
      n.dims.assign((size_t)v, -1);
      n.seldims.assign((size_t)v, 0);
    } else if (key_is(k, "dims:")) {
      if (!var_or_selector) continue;
      std::vector<std::string> names = bar_list(line, (size_t)n.ndims);
      // Too few names drop the widget; names beyond the count are not looked at. The names are not
      // trimmed, so a blank next to a bar makes the lookup fail.
      if (names.size() < (size_t)n.ndims) {
        in.problem("Error: string expected dims");
        broken = true;
        continue;
      }
      for (int i = 0; i < n.ndims && !broken; i++) {
        int at = find_latest(lists.dims, names[(size_t)i], &PDim::name);
        if (at < 0) {
          in.problem(format("dim <%s> not found", names[(size_t)i].c_str()));
          in.problem("Error:dim not found");
          broken = true;
        }
        n.dims[(size_t)i] = at;
      }
    } else if (key_is(k, "seldims:")) {
      if (!variable) continue;
      for (size_t i = 1; i < t.size() && !broken; i++) {
        int v;
        if (!to_int(t[i], &v)) break;
        // An index outside the widget's dimensions drops the widget, unlike in read_selection,
        // where it just ends the list. With two dimensions, "seldims: 0 2" fails at the 2. There
        // is also no -1 for all of them.
        if (v < 0 || v >= n.ndims) {
          in.problem("Error: index out of bounds");
          broken = true;
          break;
        }
        n.seldims[(size_t)v] = 1;
      }
    } else if (key_is(k, "ndomains:")) {
      if (!variable) continue;
      int v;
      if (!int_after(t, 1, &v) || v < 0 || v > kMaxNodeArrays) {
        in.problem("Error: int expected for ndomains");
        broken = true;
        continue;
      }
      n.has_ndomains = true;
      n.ndomains = v;
      n.domains.assign((size_t)v, -1);
      n.seldoms.assign((size_t)v, 0);
    } else if (key_is(k, "domains:")) {
      if (!variable) continue;
      std::vector<std::string> names = bar_list(line, (size_t)n.ndomains);
      if (names.size() < (size_t)n.ndomains) {
        in.problem("Error: string expected dims");
        broken = true;
        continue;
      }
      for (int i = 0; i < n.ndomains && !broken; i++) {
        // Domains are matched by label, where dimensions and ranges go by name. The empty text is
        // refused because it would match a domain whose label read_domain has cleared.
        int at = find_latest(lists.domains, names[(size_t)i], &PDomain::label);
        if (at < 0 || names[(size_t)i].empty()) {
          in.problem("Warning: domain not found");
          broken = true;
        }
        n.domains[(size_t)i] = at;
      }
    } else if (key_is(k, "seldoms:")) {
      if (!variable) continue;
      for (size_t i = 1; i < t.size() && !broken; i++) {
        int v;
        if (!to_int(t[i], &v)) break;
        if (v < 0 || v >= n.ndomains) {
          in.problem("Error: index out of bounds");
          broken = true;
          break;
        }
        n.seldoms[(size_t)v] = 1;
      }
    }
  }
}

}  // namespace

// Reads a section in its fixed order: header, template blocks, widgets. The order matters, since
// widgets refer to templates by index and so need them in lists first. On false, view and lists
// may hold what was read up to then, so the caller should use neither.
bool read_view_section(LineReader &in, LoadLists &lists, PView &view, const ModelInfo &model)
{
  view.file = in.name();
  std::string line;
  bool begun = false;
  int items = 0;
  bool name_seen = false, nobjs_seen = false;
  // The header has five items, and it ends at the fifth, at the max id whatever the count, or at
  // the first begin line after "begin view". A key given twice counts twice.
  while (items < 5) {
    if (!in.next(line)) break;
    if (is_blank_line(line)) continue;
    std::vector<std::string> t = tokens(line);
    if (t.empty()) {
      in.problem("syntax error:invalid line.");
      return false;
    }
    if (is_banner(t)) {
      note_banner(t);
      continue;
    }
    const std::string &k = t[0];
    if (k == "begin" && t.size() > 1 && t[1] == "view") {
      begun = true;
      view.line = in.line_no();
      continue;
    }
    if (k == "begin" && begun) {
      // A header without its max id: the templates begin here.
      in.unread();
      break;
    }
    // Both spellings are accepted. This key is left out of header_key, so when it comes before
    // "begin view" it ends the loop, and the check after the loop reports the missing begin.
    bool maxid = key_is(k, "maxid:") || key_is(k, "max_id:");
    bool header_key = key_is(k, "viewname:") || key_is(k, "menus:") || key_is(k, "no_of_objects:") ||
                      key_is(k, "passwd:");
    if (header_key && !begun) {
      in.problem("missing: begin");
      return false;
    }
    if (key_is(k, "viewname:")) {
      view.name = rest_of_line(line);
      if (view.name.empty()) {
        in.problem("Name expected for view");
        return false;
      }
      name_seen = true;
      items++;
    } else if (key_is(k, "menus:")) {
      view.menus = rest_of_line(line);
      view.has_menus = true;
      items++;
    } else if (key_is(k, "no_of_objects:")) {
      if (!int_after(t, 1, &view.nobjs) || view.nobjs < 0) {
        in.problem("nobjs expected for view");
        return false;
      }
      if (view.nobjs > kMaxObjects) {
        in.problem(format("Error: a view of %d widgets is more than the %d a view may hold",
                          view.nobjs, kMaxObjects));
        return false;
      }
      nobjs_seen = true;
      items++;
    } else if (key_is(k, "passwd:")) {
      view.passwd = rest_of_line(line);
      view.has_passwd = !view.passwd.empty();
      items++;
    } else if (maxid) {
      int v;
      // Clamped to between -1 and kMaxId: -7 becomes -1. A value that is not a number leaves
      // max_id alone, yet the line still ends the header.
      if (int_after(t, 1, &v)) view.max_id = std::min(std::max(v, -1), kMaxId);
      items++;
      break;
    }
  }
  if (in.failed()) return false;
  if (!begun || !name_seen) {
    in.problem(begun ? "Name expected for view" : "missing: begin");
    return false;
  }
  (void)nobjs_seen;
  // Variable and domain names are resolved against the model while reading, so without one every
  // name would look unknown; the read stops before the templates instead.
  if (!model.loaded) {
    in.problem("Error: no model is loaded, the view cannot be read");
    return false;
  }
  if (!read_templates(in, lists, model)) return false;
  // nobjs counts the attempts, including widgets that are dropped, so view.nodes may end up
  // shorter. With fewer widgets in the file than announced, the next call meets the end of the
  // file and the section fails.
  for (int i = 0; i < view.nobjs; i++) {
    PNode n;
    NodeEnd e = read_node(in, lists, n, model);
    if (e == NodeEnd::eof) return false;
    if (e == NodeEnd::ok) view.nodes.push_back(std::move(n));
  }
  return !in.failed();
}

// ---- interfaces -----------------------------------------------------------

bool read_views_list(LineReader &in, PInterface &out)
{
  std::string line;
  std::vector<std::string> t;
  // -1 means the count has not been seen, which sets it apart from a valid count of 0.
  int count = -1;
  while (next_significant(in, line, t)) {
    if (t.empty()) continue;
    if (key_is(t[0], "no_of_views:")) {
      if (!int_after(t, 1, &count) || count < 0) {
        in.problem("Error: number expected for no_of_views");
        return false;
      }
    } else if (key_is(t[0], "views:")) {
      if (count < 0) {
        in.problem("Error: no_of_views expected before views");
        return false;
      }
      // Names beyond the count are ignored: with a count of 2, "|a| b |c|" gives "a" and "b".
      // Fewer names than announced are accepted, and blank ones are left out, so the size of
      // view_files is what counts afterwards.
      std::vector<std::string> names = bar_list(line, (size_t)std::min(count, 10000));
      for (std::string &n : names) {
        n = trim_blanks(n);
        if (!n.empty()) out.view_files.push_back(n);
      }
      return true;
    }
  }
  in.problem("Error: the interface has no list of views");
  return false;
}

// Expects to run after the number of screens is still to come in the file. That number counts the
// screens that are not split; split ones are stored as well but do not count towards it.
bool read_layout(LineReader &in, PInterface &out)
{
  std::string line;
  std::vector<std::string> t;
  bool counted = false;
  // counted is tested first, so once the number is found no further line is taken; in the other
  // order the line after it would be lost.
  while (!counted && next_significant(in, line, t)) {
    if (t.empty() || !key_is(t[0], "no_of_screens:")) continue;
    if (!int_after(t, 1, &out.nscreens) || out.nscreens < 1 || out.nscreens > kMaxScreens) {
      in.problem("Number expected fo #screens");
      return false;
    }
    counted = true;
  }
  if (!counted) {
    in.problem("Number expected fo #screens");
    return false;
  }
  PScreen s;
  bool begun = false;
  int leaves = 0;
  // Reading stops at the end line of the last unsplit screen, so a split screen written after it
  // is not read. A file that ends sooner is accepted with the screens it has.
  while (leaves < out.nscreens && next_significant(in, line, t)) {
    if (t.empty()) continue;
    const std::string &k = t[0];
    if (k == "begin" && t.size() > 1 && t[1] == "screen") {
      // Each begin line starts from a fresh screen, so no value carries over from the one before,
      // and a screen whose end line is missing is dropped.
      s = PScreen();
      s.line = in.line_no();
      begun = true;
      continue;
    }
    bool known = key_is(k, "id:") || key_is(k, "splittype:") || key_is(k, "splitvalue:") ||
                 key_is(k, "childs:") || key_is(k, "view:") || key_is(k, "root:") ||
                 key_is(k, "instance:") || (k == "end" && t.size() > 1 && t[1] == "screen");
    // Unknown keys are skipped anywhere, but a known one outside a screen is an error.
    if (!known) continue;
    if (!begun) {
      in.problem("missing: begin");
      return false;
    }
    if (key_is(k, "id:")) {
      if (!int_after(t, 1, &s.id)) return in.problem("Number expected fo #screens"), false;
    } else if (key_is(k, "splittype:")) {
      if (!int_after(t, 1, &s.splittype) || s.splittype < 0 || s.splittype > 2)
        return in.problem("Number expected fo #screens"), false;
    } else if (key_is(k, "splitvalue:")) {
      float v;
      if (!float_after(t, 1, &v)) return in.problem("Value expected for screen"), false;
      s.splitvalue = v;
    } else if (key_is(k, "childs:")) {
      if (!int_after(t, 1, &s.child1) || !int_after(t, 2, &s.child2))
        return in.problem("Id expected for screen"), false;
    } else if (key_is(k, "view:")) {
      s.view = rest_of_line(line);
      if (s.view.empty()) return in.problem("View name expected"), false;
      s.has_view = true;
    } else if (key_is(k, "root:")) {
      s.root = rest_of_line(line);
      if (s.root.empty()) return in.problem("root name expected for screen"), false;
      s.has_root = true;
    } else if (key_is(k, "instance:")) {
      std::string v = rest_of_line(line);
      size_t bar = v.find('|');
      // The first bar divides the name from the open flag: "Land|1" gives "Land" and 1. Without a
      // bar the whole text becomes the name, which the message then shows.
      std::string name = v.substr(0, bar);
      int open;
      if (bar == std::string::npos || !to_int(v.substr(bar + 1), &open)) {
        in.problem(format("Open field expected for inst %s", name.c_str()));
        return false;
      }
      // Instances beyond the limit are dropped without a message and the reading goes on.
      if (s.instances.size() < (size_t)kMaxObjects) s.instances.emplace_back(name, open);
    } else {  // end screen
      begun = false;
      if (s.splittype == 0) leaves++;
      // Splitting in two needs one split fewer than there are unsplit screens: 4 of those take 3
      // splits, 7 in all. Twice the maximum therefore holds any proper layout, and the check stops
      // a file that goes on listing splits.
      if ((int)out.screens.size() >= 2 * kMaxScreens) {
        in.problem("Error: too many screens");
        return false;
      }
      out.screens.push_back(s);
    }
  }
  return !in.failed();
}

}  // namespace vf
