/*
 * Gives tests a scratch folder that lives as long as its object, plus whole-file reads and writes.
 */
#include "binding_fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace binding_test {

TempDir::TempDir() {
  std::string pattern = "/tmp/binding_test.XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
  // Still empty if mkdtemp failed, so there is nothing to remove.
  if (path_.empty()) return;
  std::string command = "rm -rf '" + path_ + "'";
  if (system(command.c_str()) != 0) perror("rm");
}

bool write_text(const std::string &path, const std::string &text) {
  // Opening truncates: earlier content is replaced.
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace binding_test
