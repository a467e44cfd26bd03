/*
 * Loads a model library and finds its ordinal table, and gives the tests a shared fixture model
 * and temporary folders. Setup failures abort the program, so tests need no checks. Libraries are
 * never closed, so bound entries stay valid until exit.
 */
#include "model_client.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace rt_test {

Model::Model(const std::string &path) {
  // RTLD_LOCAL keeps equal names in different models apart.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    std::abort();
  }
  table_ = static_cast<void *const *>(dlsym(handle_, "MDL_ordinal_table"));
  if (!table_) {
    std::fprintf(stderr, "%s has no ordinal table\n", path.c_str());
    std::abort();
  }
}

TempDir::TempDir() {
  // mkdtemp writes the name into this array, so it cannot be a literal.
  char tmpl[] = "/tmp/rt_test_XXXXXX";
  const char *made = mkdtemp(tmpl);
  if (!made) {
    std::perror("mkdtemp");
    std::abort();
  }
  path = made;
}

TempDir::~TempDir() {
  std::string cmd = "rm -rf '" + path + "'";
  if (std::system(cmd.c_str()) != 0)
    std::perror("rm");
}

std::string fixture_path() {
  const char *dir = std::getenv("TESK_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/testmodels/rtfixture.mdl";
}

Model &fixture() {
  static Model model(fixture_path());
  return model;
}

} // namespace rt_test
