/* safe_write.h - writing a user's file through a temporary file that is
   renamed into place, so that a failed write never leaves a half file. */
#ifndef TESK_SAFE_WRITE_H
#define TESK_SAFE_WRITE_H

#include "binding_export.h"

/* Writes `path` by calling `write` with the name of a fresh temporary file
   beside it, then renaming that onto `path` when `write` returned non-zero
   (the temporary file is removed otherwise). Through a symbolic link the
   file it points at is replaced; an existing file's rights are kept.
   Returns what `write` returned, or 0 when the temporary file could not be
   made or renamed (errno tells why; it is 0 when `write` failed without a
   system error). */
TESK_BINDING_API int gui_replace_file(const char *path, int (*write)(const char *temp_path, void *context),
                                      void *context);

#endif
