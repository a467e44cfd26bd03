// Saving a file safely: written under a temporary name beside its target
// and renamed into place when complete.
#include "runtime_internal.h"

#include "osport.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace teskrt {

SafeFile::SafeFile(const char *target) : target_(target ? target : "") {
  if (target_.empty())
    return;
  // Through a symbolic link, the file it points at is the one replaced.
  if (char *real = realpath(target_.c_str(), nullptr)) {
    target_ = real;
    std::free(real);
  }
  struct stat st;
  bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    stream_ = osport_fopen(target_.c_str(), "w");
    in_place_ = true;
    return;
  }
  temp_ = target_ + ".XXXXXX";
  // Close-on-exec, like every file the runtime opens: commands started
  // while it is written do not inherit it.
  int fd = mkostemp(&temp_[0], O_CLOEXEC);
  if (fd < 0) {
    stream_ = osport_fopen(target_.c_str(), "w");
    in_place_ = true;
    return;
  }
  mode_t mask = umask(0);
  umask(mask);
  // Keep the rights of a file being replaced; a new one gets the usual.
  fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
  stream_ = fdopen(fd, "w");
  if (!stream_) {
    close(fd);
    unlink(temp_.c_str());
  }
}

SafeFile::~SafeFile() {
  if (stream_) {
    std::fclose(stream_);
    if (!in_place_)
      unlink(temp_.c_str());
  }
}

bool SafeFile::commit() {
  if (!stream_)
    return false;
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  ok = std::fclose(stream_) == 0 && ok;
  stream_ = nullptr;
  if (in_place_)
    return ok;
  if (ok && std::rename(temp_.c_str(), target_.c_str()) == 0)
    return true;
  unlink(temp_.c_str());
  return false;
}

} // namespace teskrt
