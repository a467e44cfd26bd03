// The scenario description file: one description after another, each a
// SCENARIO line, keyword lines with their values and a closing COLOR line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "binding_internal.h"
#include "binding_messages.h"
#include "osport.h"
#include "scenarios.h"

namespace {

// Lines are read up to this length, the line end included.
const size_t kMaxLine = 1024;

bool starts_with(const std::string &line, const char *keyword) {
  return line.compare(0, strlen(keyword), keyword) == 0;
}

// The value after a keyword: blanks and leading double quotes skipped, up
// to the next double quote or the line end.
std::string value_of(const std::string &line, const char *keyword) {
  size_t i = strlen(keyword);
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  while (i < line.size() && line[i] == '"') ++i;
  size_t end = line.find('"', i);
  return line.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

struct Reader {
  explicit Reader(FILE *f) : in(f) {}
  FILE *in;
  int line_no = 0;
  std::string problem;  // what is wrong, empty while all is well

  bool fail(const char *what) {
    problem = what;
    return false;
  }

  // The next line without its line end; false at the end of the file or
  // on a line too long (problem set).
  bool next_line(std::string *line) {
    line->clear();
    int c;
    while ((c = fgetc(in)) != EOF && c != '\n') {
      line->push_back(static_cast<char>(c));
      if (line->size() >= kMaxLine) {
        ++line_no;
        return fail(MSG_SCEN_FILE_LONG_LINE);
      }
    }
    if (c == EOF && line->empty()) return false;
    ++line_no;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
  }

  // Reads the next description into *d; false at the end of the file
  // (found stays false) or on an error (problem set).
  bool next(TESK_SCENARIO_DESCRIPTION *d, bool *found) {
    *found = false;
    std::string line;
    while (next_line(&line)) {
      if (line.empty() || static_cast<unsigned char>(line[0]) < 32 || line[0] == '#') continue;
      if (starts_with(line, "SCENARIO")) {
        if (*found) return fail(MSG_SCEN_FILE_MISSING);
        *d = TESK_SCENARIO_DESCRIPTION{};
        *found = true;
        continue;
      }
      if (!*found) continue;  // keywords before the first SCENARIO
      if (starts_with(line, "NAME")) {
        d->name = value_of(line, "NAME");
      } else if (starts_with(line, "LABEL")) {
        d->label = value_of(line, "LABEL");
      } else if (starts_with(line, "AUTHOR")) {
        d->author = value_of(line, "AUTHOR");
      } else if (starts_with(line, "DATE")) {
        d->date = value_of(line, "DATE");
      } else if (starts_with(line, "HELPDOC")) {
        d->helpdoc = value_of(line, "HELPDOC");
      } else if (starts_with(line, "COLOR")) {
        std::string v = value_of(line, "COLOR");
        char *end = nullptr;
        errno = 0;
        long colour = strtol(v.c_str(), &end, 10);
        while (end && (*end == ' ' || *end == '\t')) ++end;
        if (v.empty() || !end || *end || errno || colour < 0 || colour > 255) return fail(MSG_SCEN_FILE_COLOUR);
        d->colour = static_cast<int>(colour);
        return true;
      }
    }
    return problem.empty();
  }
};

std::string clean(const std::string &value) {
  std::string out = value;
  for (char &c : out) {
    if (c == '"') c = '\'';
    else if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return out;
}

struct Appending {
  const std::string *before;
  const std::string *added;
};

int write_appended(const char *temp, void *context) {
  const Appending *a = static_cast<const Appending *>(context);
  FILE *out = fopen(temp, "wb");
  if (!out) return 0;
  bool ok = fwrite(a->before->data(), 1, a->before->size(), out) == a->before->size() &&
            fwrite(a->added->data(), 1, a->added->size(), out) == a->added->size();
  ok = fflush(out) == 0 && ok;
  return (fclose(out) == 0 && ok) ? 1 : 0;
}

// The whole file into *text; a missing file is empty. False when the file
// exists but cannot be read.
bool read_whole(const char *file, std::string *text) {
  text->clear();
  FILE *in = fopen(file, "rb");
  if (!in) return errno == ENOENT;
  char buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0) text->append(buf, n);
  bool ok = !ferror(in);
  fclose(in);
  return ok;
}

}  // namespace

int gui_read_scenario_descriptions(const char *file, std::vector<TESK_SCENARIO_DESCRIPTION> *out,
                                   std::string *error) {
  out->clear();
  if (error) error->clear();
  if (!file || !*file) return 1;
  FILE *in = fopen(file, "rb");
  if (!in) return 1;  // no descriptions yet
  Reader r(in);
  TESK_SCENARIO_DESCRIPTION d;
  bool found = false;
  // A description cut short by the end of the file keeps colour 3.
  while (r.next(&d, &found) && found) out->push_back(d);
  fclose(in);
  if (r.problem.empty()) return 1;
  // A broken file gives no list at all: nothing of it is half loaded.
  out->clear();
  std::string where = std::string(file) + ", line " + std::to_string(r.line_no);
  if (error) *error = std::string(MSG_SCEN_FILE_SYNTAX) + " " + where + ": " + r.problem;
  binding::show_error(MSG_SCEN_FILE_SYNTAX, where.c_str(), r.problem.c_str());
  return 0;
}

std::string gui_format_scenario_description(const TESK_SCENARIO_DESCRIPTION &d) {
  std::string s = "SCENARIO\n";
  const std::pair<const char *, const std::string *> fields[] = {
      {"NAME", &d.name},     {"BASED", &d.based}, {"LABEL", &d.label},
      {"AUTHOR", &d.author}, {"DATE", &d.date},   {"HELPDOC", &d.helpdoc}};
  for (const auto &f : fields) s += std::string(f.first) + " \"" + clean(*f.second) + "\"\n";
  s += "COLOR " + std::to_string(d.colour) + "\n";
  return s;
}

int gui_append_scenario_description(const char *file, const TESK_SCENARIO_DESCRIPTION &d) {
  std::string before;
  if (!file || !*file || !read_whole(file, &before)) {
    binding::show_error(MSG_SCEN_FILE_OPEN_1, MSG_SCEN_FILE_OPEN_2, nullptr);
    return 0;
  }
  if (!before.empty() && before.back() != '\n') before += '\n';
  std::string added = gui_format_scenario_description(d);
  Appending a{&before, &added};
  if (!osport_replace_file(file, write_appended, &a)) {
    binding::show_error(MSG_SCEN_FILE_OPEN_1, MSG_SCEN_FILE_OPEN_2, nullptr);
    return 0;
  }
  return 1;
}
