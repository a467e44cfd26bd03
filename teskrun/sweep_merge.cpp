// Merging the parts of a sweep into statistics, written as scenarios of
// the model that the viewer loads side by side.
#include <dirent.h>
#include <limits.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "model_items.h"
#include "model_loader.h"
#include "osport.h"
#include "scenarios.h"
#include "stepio.h"
#include "sweep.h"
#include "sweep_files.h"
#include "text_numbers.h"

namespace teskrun {

namespace {

const char kTemplateMark[] = "! Statistics of a sweep, written by teskrun --merge.";
// Colour of each statistic's scenario, in the order of sweep_statistics():
// green, blue, yellow, cyan, magenta, teal, brown. Each stands out on the
// grey plot and the white page and none is the base run's red, so that a
// band of p5, mean and p95 shows all three curves.
const int kStatisticColour[] = {3, 4, 5, 6, 7, 46, 54};
// At most this many bytes of values are read at once: a block of time
// points of every run, at least one time point.
const double kReadBudget = 4.0 * 1024 * 1024;

int complain(const std::string &message) {
  fprintf(stderr, "teskrun: %s\n", message.c_str());
  return 1;
}

struct Part {
  PartLayout layout;
  std::string stem;
  std::vector<char> ok;  // per run of the part
  int fd = -1;
};

// The statuses of the part's runs, in order, from its CSV file.
bool read_statuses(Part *p, std::string *error) {
  std::string path = p->stem + ".csv";
  std::string text;
  if (!read_text_file(path, &text)) {
    *error = "cannot read " + path + ": " + (errno == EINVAL ? "it is not a regular file" : strerror(errno));
    return false;
  }
  std::istringstream in(text);
  std::string line;
  long long expect = p->layout.first;
  bool ok = static_cast<bool>(std::getline(in, line));
  while (ok && std::getline(in, line)) {
    size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    if (atoll(line.substr(0, comma).c_str()) != expect++ || expect > p->layout.end) {
      ok = false;
      break;
    }
    p->ok.push_back(line.compare(comma + 1, 3, "ok,") == 0);
  }
  if (!ok || static_cast<long long>(p->ok.size()) != p->layout.end - p->layout.first) {
    *error = path + ": the runs are not those of its layout";
    return false;
  }
  return true;
}

bool same_variables(const PartLayout &a, const PartLayout &b) {
  if (a.model != b.model || a.total != b.total || a.vars.size() != b.vars.size()) return false;
  for (size_t k = 0; k < a.vars.size(); ++k)
    if (a.vars[k].name != b.vars[k].name || a.vars[k].size != b.vars[k].size || a.vars[k].type != b.vars[k].type ||
        a.vars[k].domain != b.vars[k].domain || a.vars[k].ranges != b.vars[k].ranges)
      return false;
  return true;
}

// The 100 p-th percentile of x (sorted in place partly), between the
// two nearest values in order.
double percentile(std::vector<double> &x, double p) {
  double h = (static_cast<double>(x.size()) - 1) * p;
  size_t lo = static_cast<size_t>(std::floor(h));
  std::nth_element(x.begin(), x.begin() + static_cast<long>(lo), x.end());
  double a = x[lo];
  if (lo + 1 >= x.size()) return a;
  double b = *std::min_element(x.begin() + static_cast<long>(lo) + 1, x.end());
  return a + (h - static_cast<double>(lo)) * (b - a);
}

// mean, sd, min, max, p5, p50, p95 of the values.
void statistics(std::vector<double> &x, double out[7]) {
  double sum = 0, lo = x[0], hi = x[0];
  for (double v : x) sum += v, lo = std::min(lo, v), hi = std::max(hi, v);
  double mean = sum / static_cast<double>(x.size()), squares = 0;
  for (double v : x) squares += (v - mean) * (v - mean);
  out[0] = mean;
  out[1] = x.size() > 1 ? std::sqrt(squares / static_cast<double>(x.size() - 1)) : 0;
  out[2] = lo;
  out[3] = hi;
  out[4] = percentile(x, 0.05);
  out[5] = percentile(x, 0.5);
  out[6] = percentile(x, 0.95);
}

std::string base_name(const std::string &path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// DIR/NAME as a link to the model the user named, under the model's own
// name ("MODEL.mdl", or "MODEL.fmu" for an FMU). A file there that is not
// a link is left alone: it is someone's own.
bool link_model(const std::string &dir, const std::string &model, std::string *error) {
  char buf[PATH_MAX];
  std::string source = realpath(model.c_str(), buf) ? std::string(buf) : model;
  size_t slash = model.rfind('/');
  std::string link = dir + "/" + (slash == std::string::npos ? model : model.substr(slash + 1));
  struct stat st;
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return true;
    unlink(link.c_str());
  }
  if (symlink(source.c_str(), link.c_str()) != 0) {
    *error = "cannot make the link " + link + ": " + strerror(errno);
    return false;
  }
  return true;
}

// A name the files of the merge can take: not empty, no folder, no
// hidden file.
bool plain_name(const std::string &name) {
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

// The statistic of every kept variable as one step-data series after
// another: what the scenario template reads back ("rw" is the readable
// text form).
struct StatisticFile {
  const std::vector<KeptVariable> *vars;
  const std::vector<std::vector<double>> *values;  // [var] -> time x element
};

int write_statistic(const char *temp_path, void *context) {
  const StatisticFile &job = *static_cast<const StatisticFile *>(context);
  FILE *f = fopen(temp_path, "w");
  if (!f) return 0;
  bool ok = true;
  std::vector<unsigned char> step;
  for (size_t k = 0; k < job.vars->size() && ok; ++k) {
    const KeptVariable &v = (*job.vars)[k];
    MD_header h;
    memset(&h, 0, sizeof h);
    snprintf(h.name, sizeof h.name, "%s", v.name.c_str());
    snprintf(h.domain, sizeof h.domain, "%s", v.domain.c_str());
    h.type = v.type;
    h.ndim = static_cast<int>(v.ranges.size());
    for (size_t d = 0; d < v.ranges.size(); ++d) h.sizes[d] = v.ranges[d].second - v.ranges[d].first + 1;
    int handle = MD_open(f, &h, "wa");
    if (handle <= 0) {
      ok = false;
      break;
    }
    const std::vector<double> &values = (*job.values)[k];
    for (size_t j = 0; j < v.times.size() && ok; ++j) {
      to_storage(v.type, values.data() + j * static_cast<size_t>(v.size), v.size, &step);
      ok = MD_write_step(handle, v.times[j], step.data()) == 1;
    }
    ok = MD_close(handle) == 1 && ok;
  }
  ok = !ferror(f) && ok;
  int saved = errno;
  if (fclose(f) != 0) ok = false;
  else errno = saved;
  return ok ? 1 : 0;
}

// The column names of a kept variable's elements, row-major, as teskrun
// --csv names them (main.A[1][2]).
void element_names(const KeptVariable &v, std::vector<std::string> *names) {
  if (v.ranges.empty()) {
    names->push_back(v.name);
    return;
  }
  std::vector<int> index;
  for (const auto &r : v.ranges) index.push_back(r.first);
  for (;;) {
    std::string column = v.name;
    for (int i : index) column += "[" + std::to_string(i) + "]";
    names->push_back(column);
    int d = static_cast<int>(index.size()) - 1;
    while (d >= 0 && index[d] == v.ranges[d].second) index[d] = v.ranges[d].first, --d;
    if (d < 0) return;
    ++index[d];
  }
}

// One statistic as CSV: a time column, one column per element, a row per
// time point of the variables with a domain (those without one, constants
// of the run, are on every row).
int write_statistic_csv(const char *temp_path, void *context) {
  const StatisticFile &job = *static_cast<const StatisticFile *>(context);
  const std::vector<KeptVariable> &vars = *job.vars;
  std::vector<double> rows;
  for (const KeptVariable &v : vars)
    if (!v.domain.empty() || v.type < 0) rows.insert(rows.end(), v.times.begin(), v.times.end());
  if (rows.empty())
    for (const KeptVariable &v : vars) rows.insert(rows.end(), v.times.begin(), v.times.end());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::string text = "time";
  for (const KeptVariable &v : vars) {
    std::vector<std::string> names;
    element_names(v, &names);
    for (const std::string &n : names) text += "," + n;
  }
  text += "\n";
  char buf[40];
  std::vector<size_t> at(vars.size(), 0);
  for (double t : rows) {
    text.append(buf, static_cast<size_t>(tesk_text::shortest_text(buf, t, false, 17)));
    for (size_t k = 0; k < vars.size(); ++k) {
      const KeptVariable &v = vars[k];
      bool constant = v.domain.empty() && v.times.size() == 1;
      while (!constant && at[k] < v.times.size() && v.times[at[k]] < t) ++at[k];
      bool here = constant || (at[k] < v.times.size() && v.times[at[k]] == t);
      size_t point = constant ? 0 : at[k];
      for (long e = 0; e < v.size; ++e) {
        text += ',';
        if (!here) continue;
        double x = (*job.values)[k][point * static_cast<size_t>(v.size) + static_cast<size_t>(e)];
        if (v.type != MS_TYPE_REAL && v.type != MS_TYPE_DOUBLE) x = std::round(x);
        text.append(buf, static_cast<size_t>(tesk_text::shortest_text(buf, x, v.type == MS_TYPE_REAL,
                                                                          v.type == MS_TYPE_REAL ? 9 : 17)));
      }
    }
    text += '\n';
  }
  FILE *f = fopen(temp_path, "w");
  if (!f) return 0;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

bool write_with_reason(const std::string &path, int (*write)(const char *, void *), void *context,
                       std::string *error) {
  errno = 0;
  if (osport_replace_file(path.c_str(), write, context)) return true;
  *error = "cannot write " + path + (errno ? std::string(": ") + strerror(errno) : "");
  return false;
}

// A scenario template or description file already in DIR that the merge
// did not write is the user's own: it is not replaced.
bool foreign_template(const std::string &sce) {
  std::ifstream in(sce);
  std::string first;
  return in && std::getline(in, first) && first != kTemplateMark;
}

}  // namespace

// The merge reads data only: the parts' layouts say all it needs, and the
// library a layout names is never loaded (a results folder from elsewhere
// runs no code). A model is loaded only when the user names it, to check
// the parts against it and to link it beside the statistics for the viewer.
int merge_sweep(const RunOptions &options) {
  const std::string &dir = options.merge;
  std::string error;
  std::vector<Part> parts;
  DIR *d = opendir(dir.c_str());
  if (!d) return complain("cannot read the folder " + dir + ": " + strerror(errno));
  std::vector<std::string> names;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n.rfind("part-", 0) == 0 && n.size() > 7 && n.compare(n.size() - 7, 7, ".layout") == 0)
      names.push_back(n.substr(0, n.size() - 7));
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  if (names.empty()) return complain(dir + " holds no sweep results (part-*.layout)");
  const PartLayout *reference = nullptr;
  for (const std::string &n : names) {
    Part p;
    p.stem = dir + "/" + n;
    if (!read_layout(p.stem + ".layout", &p.layout, &error) || !read_statuses(&p, &error)) return complain(error);
    parts.push_back(p);
  }
  // Parts whose every run failed know no time points; the others must
  // agree on them.
  for (const Part &p : parts) {
    if (!same_variables(p.layout, parts[0].layout))
      return complain(p.stem + ".layout: another model, plan or variables than " + parts[0].stem + ".layout");
    if (p.layout.record_values() == 0) continue;
    if (!reference) reference = &p.layout;
    for (size_t k = 0; k < p.layout.vars.size(); ++k)
      if (p.layout.vars[k].times != reference->vars[k].times)
        return complain(p.stem + ".layout: other time points than " + parts[0].stem + ".layout");
  }
  long long total = parts[0].layout.total, covered = 0, failed = 0, last_end = 0;
  for (const Part &p : parts) {
    if (p.layout.first < last_end)
      return complain(p.stem + ": its runs overlap those of another part (results of two sweeps in one folder?)");
    last_end = p.layout.end;
    covered += p.layout.end - p.layout.first;
    for (char ok : p.ok) failed += !ok;
  }
  // A part whose runs all failed has no values of a good run; with no
  // good run anywhere there is nothing to take statistics of.
  long long good = 0;
  for (const Part &p : parts)
    if (p.layout.record_values() > 0)
      for (char ok : p.ok) good += ok;
  if (!reference || good == 0) return complain("every run failed: there is nothing to merge");

  // The variables as the statistics' files describe them: from the layout,
  // or from the model the user named (the layouts of an older teskrun
  // have no types).
  std::vector<KeptVariable> vars = reference->vars;
  std::string base;
  if (!options.model.empty()) {
    if (!gui_load_model(options.model.c_str(), 0))
      return complain("cannot load model " + options.model + ": " + gui_model_load_error());
    const TESK_MODEL_SLOTS &ms = *gui_model_slots();
    for (KeptVariable &v : vars) {
      int var = gui_var_id(v.name.c_str());
      if (var < 0 || ms.MS_get_var_size(var) != v.size) {
        gui_unload_model();
        return complain("the model " + options.model + " has no variable " + v.name + " of " +
                        std::to_string(v.size) + " elements, as the parts of " + dir + " have");
      }
      v.type = ms.MS_get_var_type(var);
      int nd = 0, *domains = nullptr;
      v.domain.clear();
      if (ms.MS_get_var_domains(var, &nd, &domains) && nd > 0 && domains && domains[0] >= 0) {
        const char *name = ms.MS_get_domain_name(domains[0]);
        v.domain = name ? name : "";
      }
      v.ranges.clear();
      int ndim = 0, *sizes = nullptr;
      ms.MS_get_var_dimensions(var, &ndim, &sizes);
      for (int k = 0; k < ndim; ++k) {
        int lo = 0, hi = 0;
        if (!ms.MS_get_var_dim_range(var, k, &lo, &hi)) lo = 1, hi = sizes ? sizes[k] : 0;
        v.ranges.emplace_back(lo, hi);
      }
    }
    gui_unload_model();
    base = base_name(options.model);
  } else {
    for (const KeptVariable &v : vars)
      if (v.type < 0)
        return complain(parts[0].stem + ".layout was written by an older teskrun and does not say the variables' "
                        "types: name the model (teskrun MODEL.mdl --merge " + dir + ")");
    base = base_name(reference->model);
  }
  if (!plain_name(base)) return complain(parts[0].stem + ".layout: the model's name '" + base + "' names no file");

  // The runs that count, as (part, record).
  std::vector<std::pair<size_t, long long>> runs;
  long long record = reference->record_values();
  for (size_t k = 0; k < parts.size(); ++k) {
    Part &p = parts[k];
    if (p.layout.record_values() == 0) continue;
    std::string bin = p.stem + ".bin";
    p.fd = open_part_file(bin, &error);
    if (p.fd < 0) return complain(error);
    struct stat st;
    long long n = p.layout.end - p.layout.first, bytes = 0;
    if (fstat(p.fd, &st) != 0 || __builtin_mul_overflow(n, record, &bytes) ||
        __builtin_mul_overflow(bytes, 8LL, &bytes) || st.st_size != bytes)
      return complain(bin + " is not of the size its layout says");
    for (long long r = 0; r < n; ++r)
      if (p.ok[static_cast<size_t>(r)]) runs.emplace_back(k, r);
  }

  // Per variable, a block of time points at a time: the values of every
  // run at those points, then their statistics.
  const size_t nstat = sweep_statistics().size();
  std::vector<std::vector<std::vector<double>>> stats(nstat);  // [stat][var] -> time x element
  try {
    std::vector<double> block, column(runs.size());
    long long offset = 0;
    for (const KeptVariable &v : reference->vars) {
      long long ntime = static_cast<long long>(v.times.size()), size = v.size;
      for (size_t s = 0; s < nstat; ++s) stats[s].emplace_back(static_cast<size_t>(ntime * size));
      long long step = std::max(1LL, static_cast<long long>(kReadBudget / (8.0 * size * runs.size())));
      for (long long j0 = 0; j0 < ntime; j0 += step) {
        long long j1 = std::min(ntime, j0 + step), width = (j1 - j0) * size;
        block.resize(static_cast<size_t>(width) * runs.size());
        for (size_t r = 0; r < runs.size(); ++r) {
          off_t at = static_cast<off_t>((runs[r].second * record + offset + j0 * size) * 8);
          size_t bytes = static_cast<size_t>(width) * 8;
          if (pread(parts[runs[r].first].fd, &block[r * static_cast<size_t>(width)], bytes, at) !=
              static_cast<ssize_t>(bytes))
            return complain("cannot read " + parts[runs[r].first].stem + ".bin: " + strerror(errno));
        }
        for (long long e = 0; e < width; ++e) {
          for (size_t r = 0; r < runs.size(); ++r) column[r] = block[r * static_cast<size_t>(width) + e];
          double out[7];
          statistics(column, out);
          for (size_t s = 0; s < nstat; ++s) stats[s].back()[static_cast<size_t>(j0 * size + e)] = out[s];
        }
      }
      offset += ntime * size;
    }
  } catch (const std::bad_alloc &) {
    return complain("not enough memory for the statistics of " + dir);
  }
  for (Part &p : parts)
    if (p.fd >= 0) close(p.fd);

  // The statistics as step-data files, the scenario template that reads
  // them and their descriptions.
  std::string sce = dir + "/" + base + ".sce", msd = dir + "/" + base + ".msd";
  struct stat st;
  if (foreign_template(sce) || (stat(sce.c_str(), &st) != 0 && stat(msd.c_str(), &st) == 0))
    return complain(sce + " is a scenario template of its own; merge into another folder");
  std::string text = std::string(kTemplateMark) + "\n! Each statistic ($1) of the kept variables in its data file $1.dat.\n";
  text += "FILE(\"$1.dat\", \"rw\") =\n   ";
  for (size_t k = 0; k < vars.size(); ++k) text += (k ? ", " : " ") + vars[k].name;
  text += ";\n";
  if (!write_text_file(sce, text, &error)) return complain(error);
  bool csv = !options.outputs.empty();
  char date[32];
  time_t now = time(nullptr);
  strftime(date, sizeof date, "%Y-%m-%d", localtime(&now));
  std::string descriptions;
  for (size_t s = 0; s < nstat; ++s) {
    const std::string &name = sweep_statistics()[s];
    StatisticFile job = {&vars, &stats[s]};
    if (!write_with_reason(dir + "/" + name + ".dat", write_statistic, &job, &error) ||
        (csv && !write_with_reason(dir + "/" + name + ".csv", write_statistic_csv, &job, &error)))
      return complain(error);
    TESK_SCENARIO_DESCRIPTION desc;
    desc.name = name;
    desc.label = name;
    desc.author = "teskrun --merge";
    desc.date = date;
    desc.colour = s < sizeof kStatisticColour / sizeof kStatisticColour[0] ? kStatisticColour[s] : GUI_NEW_SCENARIO_COLOUR;
    descriptions += gui_format_scenario_description(desc);
  }
  if (!write_text_file(msd, descriptions, &error)) return complain(error);
  if (!options.model.empty() && !link_model(dir, options.model, &error)) return complain(error);
  printf("merged %lld of %lld runs into %s: %lld failed and left out", good, total, dir.c_str(), failed);
  if (covered < total) printf(", %lld not run (a part is missing)", total - covered);
  printf("\n");
  if (options.model.empty())
    printf("to load them in the viewer, name the model: teskrun %s.mdl --merge %s links it into %s\n", base.c_str(),
           dir.c_str(), dir.c_str());
  return 0;
}

}  // namespace teskrun
