// Makes the sample scenarios shipped beside trial1.mdl: loads the model
// through the host side of models, changes a few inputs per scenario, runs it
// and saves it through the model's scenario template and the description
// file, as the Scenario Manager does.
//
//   make_scenarios MODEL.mdl
//
// The scenario files and MODEL.msd are written beside the model; the
// descriptions of other scenarios in an old MODEL.msd are kept after the
// samples.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model_items.h"
#include "model_loader.h"
#include "scenarios.h"

namespace {

struct Setting {
  const char *var;
  double value;
};

struct Sample {
  const char *name;
  const char *label;
  int colour;
  std::vector<Setting> settings;
};

// Every time point of a real or boolean input gets `value`.
bool set_input(const Setting &s) {
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  int var = gui_var_id(s.var);
  int ntime = 0;
  double *times = nullptr;
  void *values = nullptr;
  if (var < 0 || !ms.MS_get_var_data(var, &ntime, &times, &values) || ntime < 1) return false;
  int size = ms.MS_get_var_size(var);
  int type = ms.MS_get_var_type(var);
  long n = static_cast<long>(ntime) * size;
  std::vector<double> t(times, times + ntime);
  std::vector<float> reals(n, static_cast<float>(s.value));
  std::vector<int> ints(n, static_cast<int>(s.value));
  const void *data = type == MS_TYPE_REAL ? static_cast<const void *>(reals.data()) : ints.data();
  if (type != MS_TYPE_REAL && type != MS_TYPE_BOOLEAN && type != MS_TYPE_INTEGER) return false;
  return ms.MS_set_var_data(var, ntime, t.data(), data) != 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_scenarios MODEL.mdl\n");
    return 2;
  }
  if (!gui_load_model(argv[1], 0)) {
    fprintf(stderr, "make_scenarios: %s\n", gui_model_load_error());
    return 1;
  }
  const std::vector<Sample> samples = {
      {"trial1_base", "Base run (learning 20%, subsidy)", 4, {}},
      {"trial1_high_learning", "High learning rate (30%)", 5, {{"main.LearnRate", 0.3}}},
      {"trial1_low_learning", "Low learning rate (10%)", 6, {{"main.LearnRate", 0.1}}},
      {"trial1_no_subsidy", "Without subsidy", 7, {{"main.SubsidyOn", 0}}},
  };
  // Descriptions a user saved beside the model stay, after the samples.
  const char *msd = gui_scenario_description_file();
  std::vector<TESK_SCENARIO_DESCRIPTION> kept;
  std::string why;
  if (!gui_read_scenario_descriptions(msd, &kept, &why)) {
    std::string aside = std::string(msd) + ".broken";
    fprintf(stderr, "make_scenarios: %s; kept as %s\n", why.c_str(), aside.c_str());
    rename(msd, aside.c_str());
  }
  remove(msd);
  gui_reset_scenarios();
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  for (const Sample &s : samples) {
    ms.MS_set_dataset(0);
    ms.MS_init();
    for (const Setting &set : s.settings)
      if (!set_input(set)) {
        fprintf(stderr, "make_scenarios: cannot set %s\n", set.var);
        return 1;
      }
    gui_run_model();
    std::string help = std::string(s.name) + ".htm";
    TESK_SCENARIO_DESCRIPTION d;
    d.name = s.name;
    d.based = "trial1";
    d.label = s.label;
    d.author = "TESK";
    d.date = "01/01/2026";
    d.helpdoc = help;
    d.colour = s.colour;
    if (!gui_save_scenario(0, s.name, s.label, help.c_str(), s.colour) ||
        !gui_append_scenario_description(msd, d)) {
      fprintf(stderr, "make_scenarios: cannot save %s\n", s.name);
      return 1;
    }
  }
  for (const TESK_SCENARIO_DESCRIPTION &d : kept) {
    bool sample = false;
    for (const Sample &s : samples) sample = sample || d.name == s.name;
    if (!sample && !gui_append_scenario_description(msd, d)) return 1;
  }
  gui_unload_model();
  return 0;
}
