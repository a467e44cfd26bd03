// Scratch folder and input files of the harnesses.
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

const std::string &scratch_dir() {
  static std::string dir = [] {
    // In memory where the machine has it: saving a file syncs it to disk.
    char shm[] = "/dev/shm/tesk_fuzz_XXXXXX", tmp[] = "/tmp/tesk_fuzz_XXXXXX";
    const char *made = access("/dev/shm", W_OK) == 0 ? mkdtemp(shm) : mkdtemp(tmp);
    if (!made || chdir(made) != 0) abort();
    return std::string(made);
  }();
  return dir;
}

std::string put_file(const char *name, const uint8_t *data, size_t size) {
  std::string path = scratch_dir() + "/" + name;
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size) fwrite(data, 1, size, f);
  fclose(f);
  return path;
}

void check(bool ok, const char *what) {
  if (ok) return;
  fprintf(stderr, "fuzz: property broken: %s\n", what);
  abort();
}

}  // namespace fuzz
