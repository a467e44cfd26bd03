/*
 * osport.h - small portability functions shared by the model runtime, the
 * viewer and the toolkit. A thin layer over the C library and POSIX.
 *
 * Streams returned by osport_fopen are closed with the standard fclose;
 * streams returned by osport_popen with osport_pclose.
 */
#ifndef OSPORT_H
#define OSPORT_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The one export macro of this library. */
#define OSPORT_API __attribute__((visibility("default")))

/* Size of the buffer osport_getcurdir writes into, terminator included. */
#define OSPORT_PATH_MAX 4096

/* Opens a file like the standard fopen (modes "r", "rb", "w", "wb", "a",
   ...). Returns the stream, owned by the caller (close with fclose), or
   null when the file cannot be opened. */
OSPORT_API FILE *osport_fopen(const char *path, const char *mode);

/* Opens a regular file for reading (mode "r" or "rb"), never waiting:
   a FIFO, a device or a folder in its place is refused at once (errno
   EINVAL, or EISDIR for a folder) instead of blocking until a writer
   comes. Returns the stream (close with fclose), or null. For every
   reader of files a user names (views, interfaces, colormaps, maps). */
OSPORT_API FILE *osport_fopen_regular(const char *path, const char *mode);
/* The same as a file descriptor (read only, close-on-exec; close with
   close), or -1 with errno set. */
OSPORT_API int osport_open_regular(const char *path);

/* Starts `command` through /bin/sh -c with a pipe to its standard output
   (mode "r" or "rb") or its standard input (mode "w" or "wb"). Returns the
   stream (close with osport_pclose), or null when it cannot be started. */
OSPORT_API FILE *osport_popen(const char *command, const char *mode);

/* Closes a pipe opened by osport_popen and waits for the command to end.
   Returns the command's wait status, or -1 on failure. */
OSPORT_API int osport_pclose(FILE *stream);

/* Runs `command` through /bin/sh -c and waits for it to end. The entries
   of `vars` ("NAME=value", ended by a null pointer; null for none) are
   added to the command's environment, in place of variables of the same
   names, so a command can take outside values as "$NAME" without the
   shell ever reading them as code. The command's standard output goes to
   `out_fd`, or stays the process's own when it is -1. Returns the
   command's wait status, or -1 when it cannot be started. */
OSPORT_API int osport_run(const char *command, const char *const *vars, int out_fd);

/* Compares two texts ignoring letter case (ASCII). Returns 0 when equal,
   otherwise the sign of the first difference. Null sorts before text. */
OSPORT_API int osport_strcasecmp(const char *a, const char *b);

/* A uniformly distributed pseudo-random number in [0, 1), from the
   48-bit generator of the C library (its erand48, with a state of this
   library's own). Until osport_seed_random is called the process draws
   from a seed of its own, so that two processes draw other numbers. */
OSPORT_API double osport_drand48(void);

/* Sets the generator of osport_drand48 to a state made from all 64 bits
   of `seed`: the same seed gives the same numbers, another seed others. */
OSPORT_API void osport_seed_random(unsigned long long seed);

/* Non-zero for a finite number, 0 for an infinity or a not-a-number. */
OSPORT_API int osport_finite(double x);

/* Makes `path` the process's current directory. Returns 1 on success,
   0 on failure (the current directory is then unchanged). */
OSPORT_API int osport_chdir(const char *path);

/* Writes the current directory, terminated, into `buffer`, which must
   hold OSPORT_PATH_MAX bytes. Returns 1 on success; 0 on failure (path
   longer than the buffer, or removed), with an empty text written. */
OSPORT_API int osport_getcurdir(char *buffer);

/* ---- saving a file ------------------------------------------------------

   Every file the system saves goes through these calls, so that one rule
   holds for all of them:
   - "-" is the standard output;
   - an existing target that is no regular file (a pipe, a FIFO, a
     character device) is written in place, as it stands;
   - otherwise the data goes into a temporary file beside the target,
     which takes the target's place only when the whole write succeeded;
     through symbolic links the file they end at is the one replaced (a
     dangling link names the file to make) and the links stay; a replaced
     file keeps its rights, a new one gets those the umask gives. */

typedef struct osport_save osport_save;

/* Starts saving `path` with a write mode of fopen ("w" or "wb"). Returns
   the handle (end it with osport_save_close), or null with errno set when
   nothing can be written there. */
OSPORT_API osport_save *osport_save_open(const char *path, const char *mode);

/* The stream to write; it belongs to the handle. */
OSPORT_API FILE *osport_save_stream(const osport_save *save);

/* The name of the temporary file behind the stream, for a writer that
   opens the file by name itself; null when the stream writes its target
   directly (standard output, a pipe, a device). */
OSPORT_API const char *osport_save_temp_path(const osport_save *save);

/* Ends the save and frees the handle. With `keep` non-zero the data is
   flushed to disk and put in place; returns 1 when every write and the
   renaming succeeded, else 0 with errno set (the target is then as it was
   before, unless it is written in place). With `keep` 0 the temporary
   file is removed and 0 is returned. */
OSPORT_API int osport_save_close(osport_save *save, int keep);

/* Temporary files under way: every save's own, and any other a program
   names (the scratch file of a writer, a part of a long result). A signal
   handler that ends the program calls osport_remove_temporaries, which
   only unlinks (async-signal-safe), so that nothing half written is left
   behind. Up to 32 are kept track of; the names must stay valid until
   they are untracked. */
OSPORT_API void osport_track_temporary(const char *path);
OSPORT_API void osport_untrack_temporary(const char *path);
OSPORT_API void osport_remove_temporaries(void);

/* Saves `path` by the same rule for a writer that opens its file by name:
   `write` is called with the name of a fresh temporary file (a scratch
   file, copied into the target when complete, where the target is
   written in place) and the file takes the target's place only when
   `write` returned non-zero; it is removed otherwise. Returns what
   `write` returned, or 0 when the file could not be made or put in place
   (errno tells why; it is 0 when `write` failed without a system error). */
OSPORT_API int osport_replace_file(const char *path, int (*write)(const char *temp_path, void *context),
                                   void *context);

#ifdef __cplusplus
}
#endif

#endif /* OSPORT_H */
