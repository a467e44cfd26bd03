/* The time and video control: the play time every widget shows, its play
 * window (start and stop time), playing forward and backward at a speed,
 * stepping and repeating, and the dialog "TESK: Time Control" that drives
 * them. Every change of the play time redraws the time-dependent content of
 * every open widget through the viewer's redraw_time hook.
 *
 * Playing moves the play time by speed x the model's sample interval at
 * every tick of a timer (TESK_PLAY_FRAME_MS apart), so that playback keeps
 * the same pace however quickly the widgets draw. */
#ifndef TESK_TIME_CONTROL_H
#define TESK_TIME_CONTROL_H

#include "panelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Milliseconds between two playing steps. */
#define TESK_PLAY_FRAME_MS 50

enum { TESK_PLAY_STOPPED = 0, TESK_PLAY_FORWARD = 1, TESK_PLAY_BACKWARD = 2 };

/* The time control state (one in the program; owned by the tools). */
typedef struct TESK_TIME_CONTROL {
  int play_state;   /* TESK_PLAY_... */
  int paused;       /* playing is suspended */
  int repeat;       /* at an end of the window playing goes on from the other */
  double start;     /* the play window */
  double stop;
  double step;      /* the model's sample interval */
  double speed;     /* multiplier of the step; 1 is normal speed */
  double now;       /* the play time */
  double previous;  /* the play time before the last change (-1 at first) */
  char format[8];   /* "%.0f", or "%.2f" when the model starts below 1 */
  int extended;     /* the dialog shows its lower panel */
  int has_model;    /* a model's times are set */
} TESK_TIME_CONTROL;

/* The state, read-only for everyone but the time control. */
const TESK_TIME_CONTROL *gui_time_control(void);

/* Sets the play time: clamped to the window, then every widget redraws at
 * it (with redraw 0 only the dialog follows). */
void gui_set_play_time(double t, int redraw);
/* Start and stop time; a negative value is ignored. The play time follows
 * when it falls outside. The dialog keeps start <= stop itself. */
void gui_set_start_time(double v);
void gui_set_stop_time(double v);
void gui_set_play_speed(double v);
void gui_set_paused(int on);
void gui_set_repeat(int on);
/* 0 stops (the play time stays), 1 plays forward, 2 backward. */
void gui_set_play_state(int state);
/* One playing step, as a timer tick does it. */
void gui_play_tick(void);

/* A model was loaded: window, play time and step from its times. */
void gui_time_model_loaded(double tmin, double tmax, double tsample);

/* The model's time settings changed: the sliders take the new range and
 * the window is set to it as start and stop times are. */
void gui_time_model_range(double tmin, double tmax, double tsample);

/* The dialog's controls, for the dialog's callbacks and for tests. */
enum { TESK_TC_TIME_SLIDER, TESK_TC_TIME_FIELD, TESK_TC_PLAY, TESK_TC_REVERSE, TESK_TC_BACKWARD,
       TESK_TC_PAUSE, TESK_TC_PREV, TESK_TC_NEXT, TESK_TC_STOP, TESK_TC_STATUS, TESK_TC_EXTEND,
       TESK_TC_REPEAT, TESK_TC_START_SLIDER, TESK_TC_START_FIELD, TESK_TC_STOP_SLIDER,
       TESK_TC_STOP_FIELD, TESK_TC_SPEED_SLIDER, TESK_TC_SPEED_FIELD, TESK_TC_UPPER, TESK_TC_LOWER,
       TESK_TC_DIALOG, TESK_TC_COUNT };

/* Builds the dialog, hidden (once), and fills the time hooks of the
 * viewer. */
void gui_create_time_control(void);
/* Control `which` of the dialog (null before it is built). */
G_UI_object gui_time_control_object(int which);
/* What the control does when the user uses it, with the toolkit reason
 * (G_UI_REASON_ACTIVATE for a button, VALUE_DRAG or VALUE_CHANGED for a
 * slider, VALUE_CHANGED for Enter in a field). */
void gui_time_control_use(int which, int reason);
/* Enables (1) or disables (0) the upper panel (no model). */
void gui_enable_time_control(int enabled);

#ifdef __cplusplus
}
#endif

#endif
