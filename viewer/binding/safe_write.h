/* safe_write.h - writing a user's file through a temporary file that is
   put in place when complete, so that a failed write never leaves a half
   file. */
#ifndef TESK_SAFE_WRITE_H
#define TESK_SAFE_WRITE_H

#include "binding_export.h"

/* Writes `path` by calling `write` with the name of a fresh temporary file
   and putting that file in place when `write` returned non-zero (it is
   removed otherwise), by the rule every writer of the system shares
   (osport_save_open in osport.h): a plain file is replaced by renaming,
   through symbolic links the file they end at is replaced and the links
   stay, an existing file's rights are kept; an existing pipe, FIFO or
   device gets the complete data written into it; "-" is the standard
   output. Returns what `write` returned, or 0 when the temporary file
   could not be made or put in place (errno tells why; it is 0 when
   `write` failed without a system error). */
TESK_BINDING_API int gui_replace_file(const char *path, int (*write)(const char *temp_path, void *context),
                                      void *context);

#endif
