/* safe_write.h - writing a user's file through a temporary file that is
   renamed into place, so that a failed write never leaves a half file. */
#ifndef TESK_SAFE_WRITE_H
#define TESK_SAFE_WRITE_H

#include "binding_export.h"

/* Writes `path` by calling `write` with the name of a fresh temporary file
   in the same folder, then renaming it onto `path` when `write` returned
   non-zero (the temporary file is removed otherwise). An existing file's
   permissions are kept. Returns what `write` returned, or 0 when the
   temporary file could not be made or renamed (errno tells why; it is 0
   when `write` failed without a system error). */
TESK_BINDING_API int gui_replace_file(const char *path, int (*write)(const char *temp_path, void *context),
                                      void *context);

/* Writes variables as a data file (MS_write_var_data) through
   gui_replace_file: the `n` listed ones, every variable (n = 0) or every
   input (n < 0). Returns the number of entries written, or 0 when not
   all of them could be written, and the file is then left as it was.
   Needs a loaded model. */
TESK_BINDING_API int gui_save_var_data(const char *path, int n, const int *vars);

#endif
