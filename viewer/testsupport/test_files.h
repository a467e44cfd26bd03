// Temporary folders and whole files for the viewer's tests.
#ifndef TESK_TEST_FILES_H
#define TESK_TEST_FILES_H

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tesk_test {

// A new folder "/tmp/tesk-<tag>-XXXXXX"; empty when it cannot be made.
inline std::string make_temp_folder(const char *tag)
{
  std::string tmpl = std::string("/tmp/tesk-") + tag + "-XXXXXX";
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// A temporary folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  explicit TempDir(const char *tag) : path_(make_temp_folder(tag)) {}
  ~TempDir()
  {
    if (path_.empty()) return;
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string &path, const std::string &text)
{
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace tesk_test

#endif
