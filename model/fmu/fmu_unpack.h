// Unpacking an FMU (a zip file) once into the per-user cache,
// $XDG_CACHE_HOME/tesk/fmu/<sha256 of the file>/ (~/.cache when the
// variable is unset). Entries that would land outside that folder (an
// absolute name or a ".." part) refuse the whole FMU.
#pragma once

#include <string>

namespace fmu {

// The folder the FMU at `path` is unpacked in, unpacking it when the cache
// has no such folder yet. False with a one-line reason in *error.
bool unpack_fmu(const std::string &path, std::string *folder, std::string *error);

// Whether a zip entry's name is safe to unpack: relative, without a ".."
// part, without a NUL or backslash.
bool safe_entry_name(const std::string &name);

}  // namespace fmu
