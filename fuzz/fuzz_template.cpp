// Scenario templates: any template runs in both directions without a
// crash, and an argument or environment value never reaches a command's
// text, whatever the template does with it.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "osport.h"
#include "tesk_model.h"

namespace {

const char kArg1[] = "$(touch FUZZ_ARG)";
const char kArg2[] = "`touch FUZZ_TICK` x'y\"z";
const char kEnv[] = "$(touch FUZZ_ENV);'";
std::string g_template;

bool template_has(const char *text) { return g_template.find(text) != std::string::npos; }

// A path that stays inside the scratch folder: no template the fuzzer
// makes may write elsewhere on this machine.
bool confined(const char *path) {
  return path && path[0] != '/' && !strstr(path, "..");
}

}  // namespace

// The commands of RUN and HEADER are looked at, never run.
extern "C" int osport_run(const char *command, const char *const *, int) {
  std::string text = command ? command : "";
  for (const char *value : {kArg1, kArg2, kEnv})
    if (!template_has(value)) fuzz::check(text.find(value) == std::string::npos, "a value reaches a command's text");
  return 0;
}

// Saved files only inside the scratch folder.
extern "C" osport_save *osport_save_open(const char *path, const char *mode) {
  using Open = osport_save *(*)(const char *, const char *);
  static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "osport_save_open"));
  if (!confined(path)) return nullptr;
  return real(path, mode);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = (MS_init(), setenv("FUZZ_V", kEnv, 1), true);
  (void)ready;
  g_template.assign(reinterpret_cast<const char *>(data), size);
  std::string path = fuzz::put_file("t.sce", data, size);
  char a1[sizeof kArg1], a2[sizeof kArg2];
  memcpy(a1, kArg1, sizeof kArg1);
  memcpy(a2, kArg2, sizeof kArg2);
  char *argv[] = {a1, a2};
  MS_save_scenario(path.c_str(), 2, argv);
  MS_load_scenario(path.c_str(), 2, argv);
  return 0;
}
