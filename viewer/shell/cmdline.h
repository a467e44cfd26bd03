/* The viewer's command line: "teskvora [model] options". */
#ifndef TESK_SHELL_CMDLINE_H
#define TESK_SHELL_CMDLINE_H

#include "shell_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Help browser chosen with -html. */
enum { TESK_BROWSER_DEFAULT = 0, TESK_BROWSER_NETSCAPE = 1, TESK_BROWSER_IEXPLORE = 2,
       TESK_BROWSER_NONE = 3 };

/* What the program does after reading its command line. */
enum { TESK_START_RUN = 0,   /* go on with start-up */
       TESK_START_EXIT = 1,  /* end at once with exit_status (-help, -version, -remote,
                               an unknown option) */
       TESK_START_HLPMACRO = 2, /* hand hlpmacro to the running viewer (--hlpmacro URL) */
       TESK_START_CRASH_REPORT = 3 /* ask about and write a crash report */ };

#define TESK_MODEL_PATH_MAX 256

typedef struct TESK_STARTUP {
  int autorun;              /* 1; -noaut sets 0 */
  int width, height;        /* main window size; 0 = screen size - 1 */
  int ncolors;              /* 180; -ncols (stored only) */
  int indicator;            /* 3; -indic sets 4 (stored only) */
  int rcs;                  /* 0; revision control */
  int interpolation;        /* 1; -noint sets 0 */
  int varhelp;              /* 0; -varhelp sets 1 */
  int nolegends;            /* 0; -noleg sets 1 */
  int browser;              /* TESK_BROWSER_...; set by -html */
  int browser_set;          /* 1 when -html chose a browser */
  char print_target[4096];  /* -print file; empty = no print mode */
  char default_scenario[256]; /* -scdef */
  char model[TESK_MODEL_PATH_MAX]; /* model path; empty = none */
  char **views;  int nviews;   /* -view files, in command-line order */
  char **scens;  int nscens;   /* -scen names, in command-line order */
  int action;               /* TESK_START_... */
  int exit_status;          /* for TESK_START_EXIT */
  int first_extra;          /* for HLPMACRO and CRASH_REPORT: index of the
                               first argument after the mode word */
} TESK_STARTUP;

/* Fills s with the start-up defaults (sizes 0 until the screen is known). */
SHELL_API void gui_startup_defaults(TESK_STARTUP *s);

/* Reads the command line (argv[0] is the program) into s, printing the
 * usage and version texts to standard output as it goes. An unknown
 * option ends the reading: "Unknown option: ..." and the usage go to
 * standard error, and the action is TESK_START_EXIT with status 2.
 * s->action tells what to do next. Returns s->action. The view and scenario
 * lists are owned by s: release them with gui_startup_free. */
SHELL_API int gui_parse_command_line(TESK_STARTUP *s, int argc, char **argv);

/* Frees the view and scenario lists of s. */
SHELL_API void gui_startup_free(TESK_STARTUP *s);

/* The release code name of this build (a build setting). Static text. */
SHELL_API const char *gui_release_name(void);
/* The release label of this build (the project version). Static text. */
SHELL_API const char *gui_release_label(void);

#ifdef __cplusplus
}
#endif

#endif
