// Replays the inputs kept under fuzz/corpus/<harness>/ through a harness
// in the normal build, so every fault a fuzzer once found stays checked.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<uint8_t> bytes_of(const std::string &path) {
  std::vector<uint8_t> bytes;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    int c;
    while ((c = getc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    fclose(f);
  }
  return bytes;
}

TEST(FuzzReplay, EveryKeptInputPasses) {
  const char *dir = getenv("TESK_FUZZ_CORPUS");
  ASSERT_NE(dir, nullptr);
  DIR *d = opendir(dir);
  ASSERT_NE(d, nullptr) << dir;
  int replayed = 0;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string path = std::string(dir) + "/" + e->d_name;
    SCOPED_TRACE(path);
    std::vector<uint8_t> input = bytes_of(path);
    EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    ++replayed;
  }
  closedir(d);
  EXPECT_GT(replayed, 0);
}

}  // namespace
