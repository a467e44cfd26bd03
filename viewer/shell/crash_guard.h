/* The crash guard: fatal signals and std::terminate end in a crash report.
 *
 * The guard catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an
 * alternate signal stack (so a stack overflow is caught too) and escaping
 * exceptions through std::terminate. The handler only gathers what it can
 * with async-signal-safe calls and starts a fresh process of the report
 * program in crash-report mode ("--crash-report key=value ..."); that process
 * asks the user and appends the report to "TESK_EXCEPT.LOG". The crashed
 * process waits for it and then ends by the signal.
 */
#ifndef TESK_SHELL_CRASH_GUARD_H
#define TESK_SHELL_CRASH_GUARD_H

#include <stdio.h>

#include "shell_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the guard learned about one crash. Codes and names follow the table
 * of exception codes in crash_report.cpp. */
typedef struct TESK_CRASH_INFO {
  unsigned long long code;      /* exception code, e.g. 0xC0000005 */
  unsigned long long flags;     /* exception flags */
  unsigned long long address;   /* instruction address */
  int nested;                   /* a second crash while handling the first */
  int nparams;                  /* 0..2 */
  unsigned long long params[2]; /* access violation: 0 read / 1 write, address */
  int have_context;             /* registers below are valid */
  unsigned long long ip, cs, sp, ss, bp, flags_reg;
  unsigned long long si, di, ax, bx, cx, dx;
  unsigned long long ds, es, fs, gs;
  int signo;                    /* the signal, 0 for std::terminate */
} TESK_CRASH_INFO;

/* Installs the guard in this process. report_program is the program started
 * in crash-report mode (null: this program, /proc/self/exe). Returns 1 on
 * success, 0 when the signal stack or handlers could not be set. */
SHELL_API int gui_install_crash_guard(const char *report_program);

/* Puts the default handling of the fatal signals back (the report process
 * does this, so that a crash of its own does not start another one). */
SHELL_API void gui_remove_crash_guard(void);

/* Runs entry(argc, argv) inside the guard, with argv[0] cut to the program
 * file's name. Returns the entry's result. */
SHELL_API int gui_run_guarded(int (*entry)(int, char **), int argc, char **argv);

/* The name of an exception code ("ACCESS VIOLATION", ..., "UNKNOWN").
 * The text is static. */
SHELL_API const char *gui_exception_name(unsigned long long code);

/* The report file's path: $TESK_Path, a "/" unless it already ends in one,
 * "TESK_EXCEPT.LOG"; without TESK_Path the current folder. Writes it into
 * buf (size bytes); returns 0 when it does not fit, else 1. */
SHELL_API int gui_crash_log_path(char *buf, size_t size);

/* Writes one report for info to fp in the report layout, stamped with the
 * local time and the report path. */
SHELL_API void gui_write_crash_report(FILE *fp, const TESK_CRASH_INFO *info, const char *path);

/* Crash-report mode: reads the key=value words of argv[first..argc-1],
 * asks the user whether to log the crash and, on OK, appends the report.
 * Returns the exit status for the report process (0). */
SHELL_API int gui_crash_report_main(int argc, char **argv, int first);

/* Parses the key=value words that the guard hands to the report process.
 * Returns 1 when a code was found. */
SHELL_API int gui_parse_crash_words(TESK_CRASH_INFO *info, int argc, char **argv, int first);

#ifdef __cplusplus
}
#endif

#endif
