// Replacing a user's file by the rule every writer of the system shares
// (osport_save_open), for writers that open the file by name.
#include "safe_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "osport.h"

namespace {

// Copies the whole of file `from` into `to`; false on a read or write error.
bool copy_into(const char *from, FILE *to) {
  FILE *in = fopen(from, "rbe");
  if (!in) return false;
  char buf[65536];
  size_t n;
  bool ok = true;
  while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0) ok = fwrite(buf, 1, n, to) == n;
  ok = ok && !ferror(in);
  fclose(in);
  return ok;
}

// A writer that opens its file by name writes a target with no temporary
// file beside it (standard output, a pipe, a device) through a scratch
// file, copied into the target when complete.
int write_through_scratch(osport_save *save, int (*write)(const char *, void *), void *context) {
  const char *tmpdir = getenv("TMPDIR");
  std::string scratch = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/tesk-save.XXXXXX";
  int fd = mkostemp(&scratch[0], O_CLOEXEC);
  if (fd < 0) return 0;
  close(fd);
  osport_track_temporary(scratch.c_str());
  errno = 0;
  int result = write(scratch.c_str(), context);
  int saved = errno;
  if (result && !copy_into(scratch.c_str(), osport_save_stream(save))) {
    result = 0;
    saved = errno ? errno : EIO;
  }
  unlink(scratch.c_str());
  osport_untrack_temporary(scratch.c_str());
  errno = saved;
  return result;
}

}  // namespace

int gui_replace_file(const char *path, int (*write)(const char *temp_path, void *context), void *context) {
  if (!path || !*path || !write) {
    errno = EINVAL;
    return 0;
  }
  osport_save *save = osport_save_open(path, "w");
  if (!save) return 0;
  int result;
  if (const char *temp = osport_save_temp_path(save)) {
    errno = 0;  // a writer that fails without a system error leaves it 0
    result = write(temp, context);
  } else {
    result = write_through_scratch(save, write, context);
  }
  int saved = errno;
  if (!osport_save_close(save, result != 0)) {
    if (result) return 0;  // errno tells why the file could not be put in place
    errno = saved;
    return 0;
  }
  return result;
}
