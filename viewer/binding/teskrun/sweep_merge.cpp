// Merging the parts of a sweep into statistics, written as scenarios of
// the model that the viewer loads side by side.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_items.h"
#include "model_loader.h"
#include "scenarios.h"
#include "sweep.h"
#include "sweep_files.h"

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
  std::string text;
  const bool opened = read_text_file(p->stem + ".csv", &text);
  std::istringstream in(text);
  std::string line;
  long long expect = p->layout.first;
  if (!opened || !std::getline(in, line)) {
    *error = "cannot read " + p->stem + ".csv";
    return false;
  }
  while (std::getline(in, line)) {
    size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    if (atoll(line.substr(0, comma).c_str()) != expect++) {
      *error = p->stem + ".csv: the runs are not those of its layout";
      return false;
    }
    p->ok.push_back(line.compare(comma + 1, 3, "ok,") == 0);
  }
  if (static_cast<long long>(p->ok.size()) != p->layout.end - p->layout.first) {
    *error = p->stem + ".csv: the runs are not those of its layout";
    return false;
  }
  return true;
}

bool same_variables(const PartLayout &a, const PartLayout &b) {
  if (a.model != b.model || a.total != b.total || a.vars.size() != b.vars.size()) return false;
  for (size_t k = 0; k < a.vars.size(); ++k)
    if (a.vars[k].name != b.vars[k].name || a.vars[k].size != b.vars[k].size) return false;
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

// DIR/NAME as a link to the file `source` of that name. A file
// that is not a link is left alone: it is someone's own.
bool link_beside(const std::string &dir, const std::string &source, std::string *error) {
  std::string link = dir + source.substr(source.rfind('/'));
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

// The model and the files it reads beside itself (its options file, maps
// and data files: every file named after the model), but not its own
// scenarios.
bool link_model_files(const std::string &dir, const std::string &model, std::string *error) {
  size_t slash = model.rfind('/');
  std::string folder = slash == std::string::npos ? "." : model.substr(0, slash), base = base_name(model);
  DIR *d = opendir(folder.c_str());
  if (!d) return true;
  std::vector<std::string> files;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n.rfind(base, 0) != 0 || n.size() <= base.size() || (n[base.size()] != '.' && n[base.size()] != '_')) continue;
    std::string ext = n.substr(n.rfind('.') == std::string::npos ? n.size() : n.rfind('.'));
    if (ext == ".sce" || ext == ".msd" || ext == ".scn") continue;
    files.push_back(n);
  }
  closedir(d);
  for (const std::string &n : files)
    if (!link_beside(dir, folder + "/" + n, error)) return false;
  return true;
}

// A scenario template or description file already in DIR that the merge
// did not write is the user's own: it is not replaced.
bool foreign_template(const std::string &sce) {
  std::ifstream in(sce);
  std::string first;
  return in && std::getline(in, first) && first != kTemplateMark;
}

}  // namespace

int merge_sweep(const std::string &dir) {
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
  long long good = covered - failed;
  if (!reference || good == 0) return complain("every run failed: there is nothing to merge");

  // The runs that count, as (part, record).
  std::vector<std::pair<size_t, long long>> runs;
  long long record = reference->record_values();
  for (size_t k = 0; k < parts.size(); ++k) {
    Part &p = parts[k];
    if (p.layout.record_values() == 0) continue;
    // Non-blocking, so a FIFO in the part's place is refused at once.
    p.fd = open((p.stem + ".bin").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    long long n = p.layout.end - p.layout.first;
    if (p.fd < 0 || fstat(p.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != n * record * 8)
      return complain(p.stem + ".bin is missing or not of the size its layout says");
    for (long long r = 0; r < n; ++r)
      if (p.ok[static_cast<size_t>(r)]) runs.emplace_back(k, r);
  }

  // Per variable, a block of time points at a time: the values of every
  // run at those points, then their statistics.
  const size_t nstat = sweep_statistics().size();
  std::vector<std::vector<std::vector<double>>> stats(nstat);  // [stat][var] -> time x element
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
  for (Part &p : parts)
    if (p.fd >= 0) close(p.fd);

  // The scenario template and the link to the model, then the model loaded
  // through the link, so that its scenario code writes the statistics.
  std::string model = reference->model, base = base_name(model);
  std::string sce = dir + "/" + base + ".sce", msd = dir + "/" + base + ".msd";
  struct stat st;
  if (foreign_template(sce) || (stat(sce.c_str(), &st) != 0 && stat(msd.c_str(), &st) == 0)) return complain(sce + " is a scenario template of its own; merge into another folder");
  std::string text = std::string(kTemplateMark) + "\n! Each statistic ($1) of the kept variables in its data file $1.dat.\n";
  text += "FILE(\"$1.dat\", \"rw\") =\n   ";
  for (size_t k = 0; k < reference->vars.size(); ++k)
    text += (k ? ", " : " ") + reference->vars[k].name;
  text += ";\n";
  if (!write_text_file(sce, text, &error) || !link_model_files(dir, model, &error)) return complain(error);
  // The link has the model's own name: "MODEL.mdl", or "MODEL.fmu" for an FMU.
  size_t slash = model.rfind('/');
  std::string linked = dir + "/" + (slash == std::string::npos ? model : model.substr(slash + 1));
  if (!gui_load_model(linked.c_str(), 0)) return complain("cannot load model " + linked + ": " + gui_model_load_error());
  gui_reset_scenarios();
  char date[32];
  time_t now = time(nullptr);
  strftime(date, sizeof date, "%Y-%m-%d", localtime(&now));
  std::string descriptions;
  for (size_t s = 0; s < nstat; ++s) {
    const std::string &name = sweep_statistics()[s];
    for (size_t k = 0; k < reference->vars.size(); ++k) {
      const KeptVariable &v = reference->vars[k];
      int var = gui_var_id(v.name.c_str());
      if (var < 0 || !set_series(var, static_cast<int>(v.times.size()), v.times.data(), stats[s][k].data()))
        return complain("the model " + model + " cannot take the statistics of " + v.name);
    }
    TESK_SCENARIO_DESCRIPTION desc;
    desc.name = name;
    desc.label = name;
    desc.author = "teskrun --merge";
    desc.date = date;
    desc.colour = s < sizeof kStatisticColour / sizeof kStatisticColour[0] ? kStatisticColour[s] : GUI_NEW_SCENARIO_COLOUR;
    if (!gui_save_scenario(0, name.c_str(), name.c_str(), "", desc.colour)) return complain("cannot write " + dir + "/" + name + ".dat");
    descriptions += gui_format_scenario_description(desc);
  }
  gui_unload_model();
  if (!write_text_file(msd, descriptions, &error)) return complain(error);
  printf("merged %lld of %lld runs into %s: %lld failed and left out", good, total, dir.c_str(), failed);
  if (covered < total) printf(", %lld not run (a part is missing)", total - covered);
  printf("\n");
  return 0;
}

}  // namespace teskrun
