// The model compiler's front end: any bytes are either refused with
// diagnostics in the compiler's form, or accepted; an accepted text gives
// the same code twice, that code builds into a model library, and the
// library loads and answers with consistent tables.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "build_library.h"
#include "compile.h"
#include "fuzz_support.h"
#include "tesk_model.h"

namespace {

// Every diagnostic names the file; a line that quotes the source or
// carries the caret is indented.
bool well_formed(const std::string &diagnostics) {
  size_t start = 0;
  while (start < diagnostics.size()) {
    size_t nl = diagnostics.find('\n', start);
    if (nl == std::string::npos) return false;
    std::string line = diagnostics.substr(start, nl - start);
    if (line.compare(0, 10, "fuzz.tesk:") != 0 && line.compare(0, 4, "    ") != 0) return false;
    start = nl + 1;
  }
  return !diagnostics.empty();
}

// Loads the library and checks its tables, in a child process: a library
// built with the fuzzer's coverage must not be unloaded under it.
void check_library(const std::string &path) {
  void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  fuzz::check(lib != nullptr, "the model library loads");
  auto table = static_cast<void *const *>(dlsym(lib, "MDL_ordinal_table"));
  fuzz::check(table != nullptr, "the library has its ordinal table");
  auto version = reinterpret_cast<int (*)(void)>(table[MDL_ORD_MDL_get_version]);
  fuzz::check(version() == MDL_INTERFACE_VERSION, "the library answers the interface version");
  auto nvar = reinterpret_cast<int (*)(void)>(table[MDL_ORD_MS_get_nvar]);
  auto var = reinterpret_cast<TESK_VARIABLE *(*)(int)>(table[MDL_ORD_MS_var]);
  int n = nvar();
  for (int i = 0; i < n; ++i) {
    TESK_VARIABLE *v = var(i);
    fuzz::check(v && v->id == i && v->name && std::strchr(v->name, '.'), "every variable has its record");
    long long size = 1;
    for (int d = 0; d < v->ndim; ++d) size *= v->dim_size[d];
    fuzz::check(size == v->size, "a variable's size is the product of its dimensions");
    for (int k = 0; k < v->ndep; ++k) fuzz::check(v->dep[k] >= 0 && v->dep[k] < n, "dependencies are variables");
  }
  fuzz::check(var(n) == nullptr && var(-1) == nullptr, "the accessor checks its index");
}

void loads(const std::string &path) {
  pid_t pid = fork();
  if (pid == 0) {
    check_library(path);
    _exit(0);
  }
  int status = 0;
  fuzz::check(pid > 0 && waitpid(pid, &status, 0) == pid, "the loading process runs");
  fuzz::check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the model library loads with consistent tables");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  teskc::Compiled first = teskc::compile_text("fuzz.tesk", text);
  if (!first.ok) {
    fuzz::check(first.errors > 0 && well_formed(first.diagnostics), "a refused text gets its diagnostics");
    return 0;
  }
  teskc::Compiled again = teskc::compile_text("fuzz.tesk", text);
  fuzz::check(again.ok && again.c_code == first.c_code, "the same text gives the same code");

  static teskc::Toolchain tc = [] {
    teskc::Toolchain t;
    std::string error;
    fuzz::check(teskc::find_toolchain(t, error), "the runtime is found beside the program");
#ifdef TESK_FUZZ_CC
    t.compiler = TESK_FUZZ_CC;
#endif
    t.optimize = "-O0";
    return t;
  }();
  fuzz::put_file("m.c", reinterpret_cast<const uint8_t *>(first.c_code.data()), first.c_code.size());
  std::string dir = fuzz::scratch_dir(), error;
  fuzz::check(teskc::build_library(tc, dir + "/m.c", dir + "/m.mdl", error), "accepted code builds");
  loads(dir + "/m.mdl");
  return 0;
}
