// Saving a file safely, by the rule every writer of the system shares
// (osport_save_open): a temporary file renamed into place for a plain
// file, a pipe or device written in place, "-" the standard output.
#include "runtime_internal.h"

#include "osport.h"

namespace teskrt {

SafeFile::SafeFile(const char *target) : save_(osport_save_open(target, "w")) {}

SafeFile::~SafeFile() {
  if (save_)
    osport_save_close(save_, 0);
}

FILE *SafeFile::stream() const { return osport_save_stream(save_); }

bool SafeFile::commit() {
  if (!save_)
    return false;
  bool ok = osport_save_close(save_, 1) != 0;
  save_ = nullptr;
  return ok;
}

} // namespace teskrt
