// What the harnesses share: a scratch folder to work in and a file with
// the fuzzer's bytes.
#ifndef TESK_FUZZ_SUPPORT_H
#define TESK_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A folder of this process's own, made on first use, which becomes the
// current folder: whatever an input makes the code write lands there.
const std::string &scratch_dir();

// Writes the bytes into `name` inside the scratch folder; returns its path.
std::string put_file(const char *name, const uint8_t *data, size_t size);

// Stops the process with a message when `ok` is false: a property the
// input broke, reported as a crash so the fuzzer keeps the input.
void check(bool ok, const char *what);

}  // namespace fuzz

#endif
