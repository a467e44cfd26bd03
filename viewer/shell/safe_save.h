/* Saving a file without ever leaving a half-written one in its place: the
 * text is written to a temporary file in the same folder, which is renamed
 * over the target only when everything was written. */
#ifndef TESK_SHELL_SAFE_SAVE_H
#define TESK_SHELL_SAFE_SAVE_H

#include <stdio.h>

#include "shell_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TESK_SAVE {
  FILE *fp;            /* write the file's text here */
  char tmp[4096];      /* the temporary file's path */
  char path[4096];     /* the target */
} TESK_SAVE;

/* Opens a temporary file beside path for writing. Returns the stream (also in
 * save->fp) or null when it cannot be created; the caller ends it with
 * gui_save_commit or gui_save_abandon. */
SHELL_API FILE *gui_save_begin(TESK_SAVE *save, const char *path);

/* Flushes and closes the stream and renames the temporary file over the
 * target, keeping the target's access rights. Returns 1 on success; on any
 * failure removes the temporary file, leaves the target alone and returns 0. */
SHELL_API int gui_save_commit(TESK_SAVE *save);

/* Closes and removes the temporary file; the target is left alone. */
SHELL_API void gui_save_abandon(TESK_SAVE *save);

#ifdef __cplusplus
}
#endif

#endif
