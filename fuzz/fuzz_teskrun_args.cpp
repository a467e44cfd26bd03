// The command line of teskrun: any words (the input split at NUL bytes)
// are parsed without a crash, into options or a one-line reason.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "run_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> words(1, "teskrun");
  std::string word;
  for (size_t i = 0; i < size; i++) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (size) words.push_back(word);
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  teskrun::RunOptions options;
  std::string error;
  bool ok = teskrun::parse_run_options(static_cast<int>(words.size()), argv.data(), &options, &error);
  fuzz::check(ok || !error.empty(), "a refusal says why");
  fuzz::check(!ok || options.help || !options.model.empty() || !options.merge.empty(),
              "a run names its model, a merge its folder");
  fuzz::check(!ok || options.sweep.empty() == options.sweep_out.empty(), "a sweep names its plan and its folder");
  return 0;
}
