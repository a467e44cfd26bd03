/*
 * Replaces a file in one step: gui_save_begin opens a temporary file beside the target, and
 * gui_save_commit syncs it and renames it over the target, or gui_save_abandon deletes it. Both
 * files share a folder because rename cannot cross file systems. A null fp marks a save that is
 * not open; commit then returns 0 and abandon does nothing.
 */
#include "safe_save.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

FILE *gui_save_begin(TESK_SAVE *save, const char *path)
{
  if (!save) return nullptr;
  save->fp = nullptr;
  save->tmp[0] = save->path[0] = '\0';
  if (!path || !*path) return nullptr;
  size_t len = strlen(path);
  // Leaves room for the seven characters of ".XXXXXX" and the ending null.
  if (len + 16 >= sizeof save->tmp) return nullptr;
  memcpy(save->path, path, len + 1);
  snprintf(save->tmp, sizeof save->tmp, "%s.XXXXXX", path);
  int fd = mkstemp(save->tmp);
  if (fd < 0) {
    save->tmp[0] = '\0';
    return nullptr;
  }
  // mkstemp makes the file private; give it the rights the target has, or
  // those a plain fopen would have given a new file.
  struct stat st;
  mode_t mode;
  if (stat(path, &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is put back at once; a mask of 022 gives mode
    // 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  save->fp = fdopen(fd, "w");
  if (!save->fp) {
    close(fd);
    unlink(save->tmp);
    save->tmp[0] = '\0';
  }
  return save->fp;
}

int gui_save_commit(TESK_SAVE *save)
{
  if (!save || !save->fp) return 0;
  int ok = fflush(save->fp) == 0 && !ferror(save->fp);
  // EINVAL means that the file does not support syncing, which does not count as a failed save.
  if (ok) ok = fsync(fileno(save->fp)) == 0 || errno == EINVAL;
  if (fclose(save->fp) != 0) ok = 0;
  save->fp = nullptr;
  if (ok) ok = rename(save->tmp, save->path) == 0;
  if (!ok) unlink(save->tmp);
  save->tmp[0] = '\0';
  return ok;
}

void gui_save_abandon(TESK_SAVE *save)
{
  if (!save || !save->fp) return;
  fclose(save->fp);
  save->fp = nullptr;
  unlink(save->tmp);
  save->tmp[0] = '\0';
}
