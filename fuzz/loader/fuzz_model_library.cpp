// Damaged model libraries: each input is a whole library file. The file
// checks must refuse it or let it through without a fault; what passes
// them is loaded through the loader with the load tried in a helper
// process (this program started again), so that a library that crashes
// the system loader is refused and the fuzzer goes on.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "library_check.h"
#include "model_loader.h"

namespace {
std::string g_file;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  // Started again as the load helper: do that and end.
  int probe = gui_model_probe_main(*argc, *argv);
  if (probe >= 0) _exit(probe);
  gui_set_model_probe("/proc/self/exe", 2000);
  const char *dir = getenv("TMPDIR");
  g_file = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_model_library." + std::to_string(getpid()) + ".mdl";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string why;
  if (!binding::check_library_image(data, size, &why)) return 0;
  FILE *out = fopen(g_file.c_str(), "wb");
  if (!out) return 0;
  fwrite(data, 1, size, out);
  fclose(out);
  if (gui_load_model_library(g_file.c_str())) gui_load_model_library(nullptr);
  unlink(g_file.c_str());
  return 0;
}
