// Reading the files of --read into the loaded model.
#include "data_input.h"

#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model_items.h"
#include "model_loader.h"
#include "nearest_name.h"
#include "stepio.h"

namespace teskrun {

namespace {

const TESK_MODEL_SLOTS &ms() { return *gui_model_slots(); }

const char kStandardInput[] = "standard input";

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The whole of a file, or of the standard input for "-".
// A file that cannot be read twice (a pipe) is told in *regular.
bool read_text(const std::string &file, std::string *text, bool *regular, std::string *error) {
  FILE *f = file == "-" ? stdin : fopen(file.c_str(), "rb");
  struct stat st;
  *regular = false;
  if (f && fstat(fileno(f), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      fclose(f);
      errno = EISDIR;
      f = nullptr;
    }
    *regular = file != "-" && S_ISREG(st.st_mode);
  }
  if (!f) {
    *error = "cannot read " + file + ": " + strerror(errno);
    return false;
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  bool ok = !ferror(f);
  int saved = errno;
  if (f != stdin) fclose(f);
  if (!ok) *error = "cannot read " + file + ": " + strerror(saved);
  return ok;
}

// ---- entries that name no variable ------------------------------------

// An entry whose name is no variable of the model: the name and the line
// of the data file it is on, or the word standing where the type keyword
// belongs when that is unknown too.
struct Unknown {
  std::string name, keyword;
  int line = 0;
};

bool is_type_keyword(const std::string &word) {
  for (const char *k : {"real", "double", "integer", "byte", "boolean"})
    if (lower(word) == k) return true;
  return false;
}

// The identifiers of a data file (a letter, then letters, digits, '_' and
// '.') and the ';' that ends each entry, with their lines; numbers and
// other signs are passed over, as the data of an entry.
struct Word {
  std::string text;
  int line;
};

std::vector<Word> words_of(const std::string &text) {
  std::vector<Word> out;
  int line = 1;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
    if (std::isalpha(c)) {
      size_t j = i;
      while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' || text[j] == '.'))
        ++j;
      out.push_back({text.substr(i, j - i), line});
      i = j;
    } else if (std::isdigit(c) || c == '-' || c == '.') {
      // A number: its letters ("1e5", "-inf") are no identifier.
      size_t j = i + 1;
      while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || strchr("+-.", text[j]))) ++j;
      i = j;
    } else {
      if (c == ';') out.push_back({";", line});
      ++i;
    }
  }
  return out;
}

// Every entry of a data file whose name the model does not have. An entry
// starts the file or follows a ';': its type keyword and name. A word in
// place of the keyword before a name the model has is told by the
// runtime's reader ("Unknown type keyword"); before an unknown name it is
// told here, with the name.
std::vector<Unknown> unknown_entries(const std::string &text) {
  std::vector<Unknown> out;
  std::vector<Word> words = words_of(text);
  bool at_start = true;
  for (size_t k = 0; k < words.size(); ++k) {
    const Word &w = words[k];
    if (w.text == ";") {
      at_start = true;
      continue;
    }
    bool keyword = is_type_keyword(w.text);
    bool named = k + 1 < words.size() && words[k + 1].text != ";";
    // A word at the start of an entry followed by a keyword is passed
    // over: the keyword starts the entry.
    if ((keyword || at_start) && named && !(!keyword && is_type_keyword(words[k + 1].text))) {
      const Word &name = words[k + 1];
      bool known = gui_var_id(name.text.c_str()) >= 0;
      if (!known) {
        Unknown u;
        u.name = name.text;
        u.line = name.line;
        if (!keyword) u.keyword = w.text;
        out.push_back(u);
      }
      if (keyword || !known) ++k;  // the name is no keyword of a next entry
    }
    at_start = false;
  }
  return out;
}

std::string unknown_message(const std::string &file, const std::vector<Unknown> &unknown) {
  const Unknown &u = unknown[0];
  std::string near = nearest_variable(u.name);
  std::string text = (file == "-" ? std::string(kStandardInput) : file) + ", line " + std::to_string(u.line) + ": ";
  if (!u.keyword.empty()) text += "unknown type keyword '" + u.keyword + "' and ";
  text += "no variable '" + u.name + "' in the model";
  if (!near.empty()) text += " (nearest: " + near + ")";
  size_t more = unknown.size() - 1;
  if (more) text += " (and " + std::to_string(more) + " more unknown " + (more == 1 ? "entry" : "entries") + ")";
  return text + "; --ignore-unknown passes over such entries";
}

// ---- data files, read by the model's runtime -----------------------------

struct ReadJob {
  const char *path;
  int stored;
};

void read_through_runtime(void *context) {
  ReadJob *job = static_cast<ReadJob *>(context);
  job->stored = ms().MS_read_var_data(job->path, 0, nullptr);
}

bool replace_all(std::string *text, const std::string &from, const std::string &to) {
  bool any = false;
  for (size_t at = 0; !from.empty() && (at = text->find(from, at)) != std::string::npos; at += to.size()) {
    text->replace(at, from.size(), to);
    any = true;
  }
  return any;
}

// The runtime reads a file by its name: the standard input and a pipe,
// which cannot be read again, go through a temporary file first, told by
// their own names.
bool read_data_file(const std::string &file, const std::string &text, bool regular, std::string *error) {
  std::string path = file, temp;
  if (!regular) {
    const char *dir = getenv("TMPDIR");
    temp = std::string(dir && *dir ? dir : "/tmp") + "/teskrun-input-XXXXXX";
    int fd = mkstemp(&temp[0]);
    bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int saved = errno;
    if (fd >= 0) close(fd);
    if (!ok) {
      if (fd >= 0) unlink(temp.c_str());
      *error = "cannot keep " + (file == "-" ? std::string(kStandardInput) : file) + " in a temporary file: " + strerror(saved);
      return false;
    }
    path = temp;
  }
  ReadJob job = {path.c_str(), 0};
  std::vector<std::string> lines = caught_stderr_lines(read_through_runtime, &job);
  if (!temp.empty()) {
    unlink(temp.c_str());
    for (std::string &line : lines) replace_all(&line, temp, file == "-" ? std::string(kStandardInput) : file);
  }
  // "Error in data file: FILE, line N" opens the report of an entry. An
  // entry declared without data ("boolean main.on;", as the writer puts
  // a variable that has none) is reported by "Failed to load data" alone:
  // it leaves the variable as it was and is no fault of the file.
  const std::string opening = "Error in data file: ";
  std::vector<std::vector<std::string>> reports;
  for (const std::string &line : lines) {
    if (reports.empty() || line.rfind(opening, 0) == 0) reports.emplace_back();
    reports.back().push_back(line);
  }
  size_t without_data = 0;
  for (size_t k = reports.size(); k-- > 0;) {
    const std::vector<std::string> &r = reports[k];
    if (r.size() == 2 && r[0].rfind(opening, 0) == 0 && r[1].rfind("Failed to load data: ", 0) == 0) {
      reports.erase(reports.begin() + static_cast<long>(k));
      ++without_data;
    }
  }
  if (!reports.empty()) {
    const std::vector<std::string> &first = reports[0];
    std::string message;
    size_t k = 0;
    if (first[0].rfind(opening, 0) == 0) message = first[k++].substr(opening.size()) + ":";
    for (; k < first.size(); ++k) message += " " + first[k] + ";";
    if (!message.empty() && message.back() == ';') message.pop_back();
    size_t more = reports.size() - 1;
    if (more) message += " (and " + std::to_string(more) + " more faulty " + (more == 1 ? "entry" : "entries") + ")";
    *error = message;
    return false;
  }
  if (job.stored == 0 && without_data == 0) {
    *error = (file == "-" ? std::string(kStandardInput) : file) + ": no variable of the model could be read from it";
    return false;
  }
  return true;
}

// ---- step-data files, read through the step-data library ---------------

// One series read whole, before anything of the model changes.
struct Series {
  int var = -1;
  int ntime = 0;
  std::vector<double> times;
  std::vector<unsigned char> values;
};

bool read_step_file(const std::string &file, const std::string &text, bool ignore_unknown, std::string *error) {
  std::string shown = file == "-" ? kStandardInput : file;
  FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
  if (!f) {
    *error = "cannot read " + shown + ": " + strerror(errno);
    return false;
  }
  std::vector<Series> read;
  std::vector<Unknown> unknown;
  bool ok = true;
  for (int index = 1; ok; ++index) {
    // Series follow one another up to the end of the file.
    int c;
    while ((c = fgetc(f)) != EOF && std::isspace(c)) {
    }
    if (c == EOF) break;
    ungetc(c, f);
    std::string where = shown + ", series " + std::to_string(index);
    MD_header h;
    memset(&h, 0, sizeof h);
    int handle = MD_open(f, &h, "r");
    if (handle <= 0) {
      *error = where + ": not a step-data series (its header cannot be read)";
      ok = false;
      break;
    }
    Series s;
    s.var = gui_var_id(h.name);
    bool has_domain = false;
    long nelem = MD_step_size(&h);
    int type = s.var >= 0 ? ms().MS_get_var_type(s.var) : h.type;
    std::string problem;
    if (s.var < 0) {
      Unknown u;
      u.name = h.name;
      u.line = index;
      unknown.push_back(u);
    } else {
      int ndim = 0, *sizes = nullptr, nd = 0, *domains = nullptr;
      ms().MS_get_var_dimensions(s.var, &ndim, &sizes);
      const char *domain = "";
      if (ms().MS_get_var_domains(s.var, &nd, &domains) && nd > 0 && domains && domains[0] >= 0) {
        const char *dn = ms().MS_get_domain_name(domains[0]);
        domain = dn ? dn : "";
        has_domain = true;
      }
      bool same_dims = ndim == h.ndim;
      for (int d = 0; same_dims && d < ndim; ++d) same_dims = sizes && sizes[d] == h.sizes[d];
      if (h.type != type)
        problem = "its type is not the type of " + std::string(h.name);
      else if (!same_dims)
        problem = "its dimensions are not those of " + std::string(h.name);
      else if (strcasecmp(h.domain, domain) != 0)
        problem = "its domain '" + std::string(h.domain) + "' is not that of " + h.name + " ('" + domain + "')";
    }
    bool keep = s.var >= 0 && problem.empty();
    size_t point = static_cast<size_t>(nelem > 0 ? nelem : 0) * MS_ELEMENT_SIZE(type);
    // A step takes at least a byte of the file for each of its elements
    // (a digit and a blank in the text forms): a header that says more is
    // damaged, and nothing is made for it.
    if (nelem < 0 || static_cast<size_t>(nelem) > text.size()) {
      MD_close(handle);
      *error = where + " (" + h.name + "): its header says more values than the file holds";
      ok = false;
      break;
    }
    std::vector<unsigned char> step(point ? point : 1);
    double t = 0;
    while (MD_read_step(handle, &t, step.data())) {
      if (!keep) continue;
      // Two points at one time are a step, kept as the data files keep it.
      if (!std::isfinite(t) || (!s.times.empty() && t < s.times.back())) {
        char line[160];
        snprintf(line, sizeof line, "its times go backwards (%.17g after %.17g)", t, s.times.back());
        problem = s.times.empty() ? "a time is not finite" : line;
        keep = false;
        continue;
      }
      if (!has_domain && !s.times.empty()) continue;  // a variable without a domain keeps its first point
      s.times.push_back(t);
      s.values.insert(s.values.end(), step.begin(), step.begin() + static_cast<long>(point));
    }
    bool damaged = MD_failed(handle) != 0;
    MD_close(handle);
    if (damaged) problem = "it is damaged or cut short";
    if (!problem.empty()) {
      *error = where + " (" + h.name + "): " + problem;
      ok = false;
      break;
    }
    if (keep && s.times.empty()) {
      *error = where + " (" + h.name + "): it holds no time point";
      ok = false;
      break;
    }
    s.ntime = static_cast<int>(s.times.size());
    if (keep) read.push_back(std::move(s));
  }
  fclose(f);
  if (!ok) return false;
  if (!unknown.empty() && !ignore_unknown) {
    std::string message = unknown_message(file, unknown);
    // A step-data file counts series, not lines.
    replace_all(&message, ", line ", ", series ");
    *error = message;
    return false;
  }
  if (read.empty()) {
    *error = shown + ": no variable of the model could be read from it";
    return false;
  }
  for (const Series &s : read) {
    if (ms().MS_set_var_data(s.var, s.ntime, s.times.data(), s.values.data()) != 1) {
      *error = shown + ": the model did not take the data of " + ms().MS_get_var_name(s.var);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string nearest_variable(const std::string &name) {
  tesk_names::Nearest nearest(name);
  for (int v = 0, n = ms().MS_get_nvar(); v < n; ++v)
    if (const char *candidate = ms().MS_get_var_name(v)) nearest.offer(candidate);
  return nearest.best();
}

std::vector<std::string> caught_stderr_lines(void (*fn)(void *), void *context) {
  FILE *caught = tmpfile();
  int saved = caught ? dup(STDERR_FILENO) : -1;
  fflush(stderr);
  if (saved >= 0) dup2(fileno(caught), STDERR_FILENO);
  fn(context);
  fflush(stderr);
  std::vector<std::string> lines;
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
    rewind(caught);
    char buf[2048];
    while (fgets(buf, sizeof buf, caught)) {
      std::string text = buf;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (!text.empty()) lines.push_back(text);
    }
  }
  if (caught) fclose(caught);
  return lines;
}

bool read_data_files(const RunOptions &options, std::string *error) {
  bool stdin_read = false;
  for (const std::string &file : options.reads) {
    if (file == "-" && stdin_read) {
      *error = "--read - is given twice: the standard input is read once";
      return false;
    }
    stdin_read = stdin_read || file == "-";
    std::string text;
    bool regular = false;
    if (!read_text(file, &text, &regular, error)) return false;
    if (text.rfind("TESKSTEP ", 0) == 0) {
      if (!read_step_file(file, text, options.ignore_unknown, error)) return false;
      continue;
    }
    if (!options.ignore_unknown) {
      std::vector<Unknown> unknown = unknown_entries(text);
      if (!unknown.empty()) {
        *error = unknown_message(file, unknown);
        return false;
      }
    }
    if (!read_data_file(file, text, regular, error)) return false;
  }
  return true;
}

}  // namespace teskrun
