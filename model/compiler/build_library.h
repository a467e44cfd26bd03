// Building a model library from generated C: the system C compiler, the
// runtime archive libteskrt.a and the interface header, found beside the
// teskc program (in the build tree or where `cmake --install` put them).
#pragma once

#include <string>
#include <vector>

namespace teskc {

struct Toolchain {
  std::string compiler;   // the C compiler program
  std::string include_dir; // holds tesk_model.h
  std::string lib_dir;     // holds libteskrt.a, libosport.so and libstepio.so
  std::string rpath;       // where the library finds libosport.so and libstepio.so
                           // when loaded (default: lib_dir)
  std::string optimize = "-O3"; // the same results at every level; -O0 builds fastest
};

// Finds the runtime beside the running program; on failure returns false
// and says what is missing in `error`.
bool find_toolchain(Toolchain &tc, std::string &error);

// The compiler's command line that builds `c_file` into `output`.
std::vector<std::string> compiler_command(const Toolchain &tc, const std::string &c_file, const std::string &output);

// Compiles `c_file` into the model library `output` (written under a
// temporary name and renamed into place). Returns false with a message.
bool build_library(const Toolchain &tc, const std::string &c_file, const std::string &output, std::string &error);

} // namespace teskc
