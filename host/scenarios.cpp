// The scenario table: which scenario lives in which dataset, and loading,
// saving and unloading them through the model's scenario template.
#include "scenarios.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "binding_internal.h"
#include "binding_messages.h"
#include "model_items.h"

namespace {

struct Entry {
  int dataset = -1;
  std::string name, label, author, date, helpdoc;
  int colour = 0;
};

struct Table {
  Entry entries[GUI_MAX_SCENARIOS];
  int count = 0;
  std::string default_name;
};

Table &table() {
  static Table t;
  return t;
}

// Runs the template with the model's folder as the current folder for the
// length of the call, so that the scenario files named in it are found
// beside the model. One thread: nothing else sees the change.
int run_template(bool load, const char *name) {
  const TESK_MODEL_SLOTS &ms = binding::ms();
  std::string tpl = gui_scenario_template_file();
  size_t slash = tpl.rfind('/');
  int back = -1;
  if (slash != std::string::npos) {
    back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string folder = slash == 0 ? std::string("/") : tpl.substr(0, slash);
    if (back < 0 || chdir(folder.c_str()) != 0) {
      if (back >= 0) close(back);
      return 0;
    }
    tpl.erase(0, slash + 1);
  }
  char *argv[] = {const_cast<char *>(name), nullptr};
  int ok = load ? ms.MS_load_scenario(tpl.c_str(), 1, argv) : ms.MS_save_scenario(tpl.c_str(), 1, argv);
  if (back >= 0) {
    if (fchdir(back) != 0) binding::print(MSG_SCEN_FOLDER_LOST);
    close(back);
  }
  return ok;
}

void changed() { BINDING_HOOK(scenarios_changed); }

bool busy() { return !gui_model_loaded() || gui_model_running(); }

const char *text(const char *s) { return s ? s : ""; }

}  // namespace

void gui_set_default_scenario(const char *name) { table().default_name = text(name); }

const char *gui_default_scenario(void) { return table().default_name.c_str(); }

void gui_reset_scenarios(void) {
  Table &t = table();
  for (Entry &e : t.entries) e = Entry{};
  Entry &base = t.entries[0];
  base.dataset = 0;
  base.name = t.default_name;
  base.label = t.default_name;
  base.colour = GUI_BASE_SCENARIO_COLOUR;
  t.count = 1;
  changed();
}

int gui_scenario_count(void) { return table().count; }

int gui_get_scenario(int entry, TESK_SCENARIO *out) {
  Table &t = table();
  if (entry < 0 || entry >= t.count || !out) return 0;
  const Entry &e = t.entries[entry];
  *out = TESK_SCENARIO{e.dataset,         e.name.c_str(), e.label.c_str(), e.author.c_str(),
                       e.date.c_str(),    e.helpdoc.c_str(), e.colour};
  return 1;
}

int gui_free_dataslot(void) {
  Table &t = table();
  for (int d = 0; d < GUI_MAX_SCENARIOS; ++d) {
    bool used = false;
    for (int i = 0; i < t.count && !used; ++i) used = t.entries[i].dataset == d;
    if (!used) return d;
  }
  binding::print(MSG_NO_FREE_DATASLOT);
  return -1;
}

int gui_scenario_dataset(int entry) {
  if (entry < 0 || entry >= GUI_MAX_SCENARIOS) {
    binding::print(MSG_SCEN_DATASET_INDEX, entry);
    return -1;
  }
  return table().entries[entry].dataset;
}

int gui_dataset_scenario(int dataset) {
  if (dataset < 0 || dataset >= GUI_MAX_SCENARIOS) {
    binding::print(MSG_DATASET_SCEN_INDEX, dataset);
    return -1;
  }
  Table &t = table();
  for (int i = 0; i < t.count; ++i)
    if (t.entries[i].dataset == dataset) return i;
  return -1;
}

int gui_load_scenario_data(const char *name) {
  if (!gui_model_loaded() || !name) return 0;
  if (run_template(true, name)) return 1;
  binding::show_error(MSG_SCEN_LOAD_FAILED, name, MSG_SCEN_CHECK);
  return 0;
}

namespace {

// Variables the scenario's files left without data in its dataset (an
// input they do not list, a result they do not store, such as the land
// zones) take the base run's, so that widgets of them still show
// something; returns their names, separated by ", ".
std::string keep_base_inputs(int slot) {
  const TESK_MODEL_SLOTS &ms = binding::ms();
  const Table &t = table();
  const int base = t.count > 0 && t.entries[0].dataset >= 0 ? t.entries[0].dataset : 0;
  std::string kept;
  if (base == slot) return kept;
  const int nvar = ms.MS_get_nvar();
  for (int var = 0; var < nvar; ++var) {
    int n = 0;
    double *times = nullptr;
    void *values = nullptr;
    ms.MS_set_dataset(slot);
    if (ms.MS_get_var_data(var, &n, &times, &values) && n > 0) continue;
    ms.MS_set_dataset(base);
    if (!ms.MS_get_var_data(var, &n, &times, &values) || n <= 0 || !times || !values) continue;
    const size_t bytes = (size_t)n * (size_t)std::max(ms.MS_get_var_size(var), 1) *
                         (size_t)gui_get_sizeof(ms.MS_get_var_type(var));
    // Copies: the store may move the base run's arrays on the next call.
    std::vector<double> t_copy(times, times + n);
    std::vector<unsigned char> v_copy(static_cast<unsigned char *>(values),
                                      static_cast<unsigned char *>(values) + bytes);
    ms.MS_set_dataset(slot);
    if (!ms.MS_set_var_data(var, n, t_copy.data(), v_copy.data())) continue;
    const char *name = ms.MS_get_var_name(var);
    if (!kept.empty()) kept += ", ";
    kept += name ? name : "?";
  }
  ms.MS_set_dataset(slot);
  return kept;
}

}  // namespace

int gui_find_scenario(const char *name) {
  const Table &t = table();
  for (int i = 0; name && i < t.count; ++i)
    if (t.entries[i].dataset >= 0 && t.entries[i].name == name) return i;
  return -1;
}

int gui_load_scenario(const char *name, const char *label, const char *author, const char *date,
                      const char *helpdoc, int colour) {
  if (!name || !*name) {
    binding::show_error(MSG_SCEN_EMPTY_NAME_1, MSG_SCEN_EMPTY_NAME_2, MSG_SCEN_EMPTY_NAME_3);
    return 0;
  }
  if (busy()) return 0;
  Table &t = table();
  // A scenario loaded already is shown again, not loaded a second time.
  const int loaded = gui_find_scenario(name);
  if (loaded > 0) {
    BINDING_HOOK(show_pane_dataset, t.entries[loaded].dataset);
    binding::print("Scenario %s is loaded already: it is shown", name);
    return 1;
  }
  int slot = t.count < GUI_MAX_SCENARIOS ? gui_free_dataslot() : -1;
  if (slot < 0) {
    binding::show_error(MSG_SCEN_LIMIT_1, MSG_SCEN_LIMIT_2, MSG_SCEN_LIMIT_3);
    return 0;
  }
  const TESK_MODEL_SLOTS &ms = binding::ms();
  int before = ms.MS_get_dataset();
  ms.MS_set_dataset(slot);
  ms.MS_init();
  int entry = t.count++;
  t.entries[entry] = Entry{};
  t.entries[entry].dataset = slot;
  if (!gui_load_scenario_data(name)) {
    // The entry goes again with whatever the template read before it
    // failed; a run afterwards must not land in the freed dataset.
    gui_unload_scenario(entry);
    ms.MS_set_dataset(before);
    return 0;
  }
  const std::string kept = keep_base_inputs(slot);
  Entry &e = t.entries[entry];
  e.name = name;
  e.label = text(label);
  e.author = text(author);
  e.date = text(date);
  e.helpdoc = text(helpdoc);
  e.colour = colour;
  // Said on the message path, not in a box at every load of the sample.
  if (!kept.empty())
    binding::print("Scenario %s has no values of %s: the base run's are kept", name, kept.c_str());
  BINDING_HOOK(show_pane_dataset, slot);
  changed();
  return 1;
}

int gui_save_scenario(int entry, const char *name, const char *label, const char *helpdoc, int colour) {
  Table &t = table();
  if (!name || !*name || entry < 0 || entry >= t.count || t.entries[entry].dataset < 0 || busy()) return 0;
  binding::ms().MS_set_dataset(t.entries[entry].dataset);
  if (!run_template(false, name)) {
    binding::show_error(MSG_SCEN_SAVE_FAILED, name, MSG_SCEN_CHECK);
    return 0;
  }
  Entry &e = t.entries[entry];
  e.name = name;
  e.label = text(label);
  e.helpdoc = text(helpdoc);
  e.colour = colour;
  changed();
  return 1;
}

void gui_unload_scenario(int entry) {
  Table &t = table();
  if (entry < 0 || entry >= t.count) return;
  int dataset = t.entries[entry].dataset;
  if (dataset >= 0 && gui_model_loaded() && !gui_model_running()) {
    // A later scenario in this dataset reads its own files.
    const TESK_MODEL_SLOTS &ms = binding::ms();
    ms.MS_set_dataset(dataset);
    int n = ms.MS_get_nvar();
    for (int v = 0; v < n; ++v) ms.MS_clear_var_lazy_data(v);
  }
  for (int i = entry; i + 1 < t.count; ++i) t.entries[i] = t.entries[i + 1];
  t.entries[t.count - 1] = Entry{};
  t.count--;
  if (dataset > 0) BINDING_HOOK(replace_pane_dataset, dataset, 0);
  changed();
}

void gui_unload_scenarios(void) {
  while (table().count > 0) gui_unload_scenario(0);
}

int gui_load_described_scenario(const char *name) {
  if (!name || !gui_model_loaded()) return 0;
  std::vector<TESK_SCENARIO_DESCRIPTION> list;
  if (!gui_read_scenario_descriptions(gui_scenario_description_file(), &list)) return 0;
  for (const TESK_SCENARIO_DESCRIPTION &d : list)
    if (d.name == name)
      return gui_load_scenario(d.name.c_str(), d.label.c_str(), d.author.c_str(), d.date.c_str(),
                               d.helpdoc.c_str(), d.colour);
  return 0;
}

int gui_save_inputs(const char *file) {
  if (!file || !*file || busy()) return 0;
  if (binding::ms().MS_write_var_data(file, -1, nullptr) > 0) return 1;
  char line[1200];
  snprintf(line, sizeof line, MSG_SAVE_INPUTS_FAILED, file);
  binding::show_error(line, nullptr, nullptr);
  return 0;
}

std::string gui_scenario_dimension_name(const char *view_name) {
  return std::string("Scenario_") + (view_name ? view_name : table().default_name.c_str());
}

const std::string kBaseRun = "Base run";

std::vector<TESK_SCENARIO_ELEMENT> gui_scenario_dimension(int pane_dataset) {
  Table &t = table();
  std::vector<TESK_SCENARIO_ELEMENT> out;
  for (int i = 0; i < t.count; ++i) {
    const Entry &e = t.entries[i];
    // A class is never blank: the base run without a label is named so.
    const std::string &label = !e.label.empty() ? e.label : !e.name.empty() ? e.name : kBaseRun;
    out.push_back(TESK_SCENARIO_ELEMENT{label, e.colour, e.dataset, e.dataset == pane_dataset ? 1 : 0});
  }
  return out;
}
