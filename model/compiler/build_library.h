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

// A large model's code in units: each unit compiled into an object by
// itself, as many at once as there are processors, and the objects
// linked into the model library `output` (written under a temporary name
// and renamed into place). With a `cache_dir`, an object is kept there
// under a key of its unit's text and the compiler's command, and a unit
// met again is not compiled again; an entry that does not read back
// whole is compiled anew. Returns false with a message.
struct UnitBuild {
  std::string cache_dir;  // empty: no cache
  int jobs = 0;           // compilers at once (0: one per processor)
  int compiled = 0;       // out: units compiled
  int cached = 0;         // out: units taken from the cache
};
bool build_units(const Toolchain &tc, const std::vector<std::string> &units, const std::string &output,
                 UnitBuild &build, std::string &error);

// The compiler's command line that compiles `c_file` into the object
// `object`, and the one that links objects into the model library.
std::vector<std::string> unit_command(const Toolchain &tc, const std::string &c_file, const std::string &object);
std::vector<std::string> link_command(const Toolchain &tc, const std::vector<std::string> &objects,
                                      const std::string &output);

// The folder of the compiled units' cache: $XDG_CACHE_HOME/tesk/teskc, or
// ~/.cache/tesk/teskc; empty when neither is known.
std::string default_cache_dir();

} // namespace teskc
