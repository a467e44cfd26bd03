/* Viewer options files ("teskvora.mop" and "<model>.mop").
 *
 * The viewer keeps six user settings and, in a model's own file, the time
 * settings of the model's time domain. One line per setting: key, "=", value.
 * What applying a setting does to the rest of the viewer (dialog toggles, the
 * backup timer) goes through the effects table below, which the program
 * fills at start-up; every entry may be null. Without model entries of its
 * own the table acts on time domain 0 of the model loaded through the
 * binding, so the viewer and teskrun read a model's file alike.
 */
#ifndef TESK_OPTIONS_H
#define TESK_OPTIONS_H

#include "binding_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the settings ------------------------------------------------------ */

typedef struct TESK_OPTIONS {
  int freeze;        /* edits of inputs do not rerun the model */
  int singlegizmo;   /* 1: opening one attribute gizmo closes the others */
  int interpolation; /* widgets interpolate at the display time */
  int zoom;          /* zoom setting used by views */
  int autosave;      /* backup interval in minutes; 0 stops the timer */
  int update;        /* progress handler interval in base steps; 0 = none */
  int antialias;     /* 1: figures and text are drawn smoothly; 0: the classic
                      * look (key "antialias", written only when 0) */
} TESK_OPTIONS;

/* The process-wide settings record, filled with the defaults (0, 2, 1, 5, 5,
 * 0, 1) before anything is read. Owned by the shell; never free it. */
TESK_BINDING_API TESK_OPTIONS *gui_options(void);

/* Puts every setting back to its default (does not call the effects). */
TESK_BINDING_API void gui_reset_options(void);

/* ---- what applying a setting does -------------------------------------- */

/* Time settings of domain 0 of the loaded model. */
enum { TESK_TIME_MIN, TESK_TIME_MAX, TESK_TIME_SAMPLE, TESK_TIME_STEP,
       TESK_TIME_ERROR, TESK_TIME_COUNT };

typedef struct TESK_OPTION_EFFECTS {
  /* freeze was set (previous: the value before); the shell reruns the
   * model when it went from on to off */
  void (*freeze_changed)(int value, int previous);
  /* singlegizmo, interpolation, zoom, update or antialias changed (key is
   * the name) */
  void (*setting_changed)(const char *key, int value);
  /* autosave changed: stop the backup timer, restart when minutes != 0 */
  void (*autosave_changed)(int minutes);
  /* 1 while a model is loaded; without it no time key applies (null:
   * gui_model_loaded) */
  int (*model_loaded)(void);
  /* read and write one time setting of domain 0 (which: TESK_TIME_...);
   * null: the model slots of the loaded model */
  double (*get_time)(int which);
  void (*set_time)(int which, double value);
  int (*get_method)(void);
  void (*set_method)(int method);
  /* after a time setting changed: refresh the Model Manager and the time
   * control's range */
  void (*time_changed)(void);
  /* an error box of up to three lines (null lines are left out) */
  void (*show_error)(const char *l1, const char *l2, const char *l3);
  /* a message line of the reader, without its newline (null: printed on
   * standard output) */
  void (*print_line)(const char *line);
} TESK_OPTION_EFFECTS;

/* Installs the effects table (copied). Null clears every effect. */
TESK_BINDING_API void gui_set_option_effects(const TESK_OPTION_EFFECTS *effects);
/* The installed effects table. Never null; owned by the options. */
TESK_BINDING_API const TESK_OPTION_EFFECTS *gui_option_effects(void);

/* ---- files ------------------------------------------------------------- */

/* Reads "teskvora.mop" when name is empty, else "<name>.mop", and applies
 * each setting in file order; the start and end of the time domain are
 * applied together at the end of the file, so that a file may move the
 * whole range. A malformed line is reported on standard output and ends
 * the reading; the settings before it stay applied. A value that holds no
 * number ("t.max=abc"), a time with more after its number, a step or
 * sample interval of 0 or below, a time that is not finite and a method
 * the engine does not have are refused with a message and leave the
 * setting as it was. Every message names the file and line ("m.mop:3: ").
 * Returns 0 for a null name or a file that cannot be opened, else 1. */
TESK_BINDING_API int gui_read_options(const char *name);

/* The number of lines (and refused time ranges) the last read reported;
 * a program that must not go on with a setting it did not get (teskrun)
 * refuses to. */
TESK_BINDING_API int gui_options_faults(void);

/* Writes the same file: the six settings, then, when a model is loaded and
 * the file is not the global one, the six time settings of domain 0 (each
 * time in the shortest "%g" form that reads back exactly). The
 * file is written under a temporary name and renamed into place. Returns 0
 * when it cannot be written (the old file is then left as it was), else 1. */
TESK_BINDING_API int gui_write_options(const char *name);

/* Applies one "key=value" setting as a line of an options file would.
 * Returns 1 when the key matched a setting, 0 when it was ignored. */
TESK_BINDING_API int gui_apply_option(const char *key, const char *value);

#ifdef __cplusplus
}
#endif

#endif
