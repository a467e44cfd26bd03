// Paths and temporary folders shared by the binding tests.
#ifndef BINDING_FIXTURES_H
#define BINDING_FIXTURES_H

#include <cstdlib>
#include <string>

namespace binding_test {

// Build output folder, from the test environment.
inline std::string build_dir() {
  const char *dir = getenv("TESK_BUILD_DIR");
  return dir ? dir : ".";
}

// A fixture library built for these tests.
inline std::string fixture(const std::string &name) { return build_dir() + "/testmodels/binding/" + name + ".mdl"; }

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes `text` into a file; returns false on failure.
bool write_text(const std::string &path, const std::string &text);

// The whole content of a file ("" when it cannot be read).
std::string read_text(const std::string &path);

}  // namespace binding_test

#endif
