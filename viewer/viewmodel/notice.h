/* Messages the viewer shows the user, in one place: error and message boxes
 * with the caption "TESK Viewer", yes/no questions, and the notice for a
 * feature that is not available yet. */
#ifndef TESK_VIEWER_NOTICE_H
#define TESK_VIEWER_NOTICE_H

#include "viewer_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shows an error box (warning beep) of up to three lines. */
VIEWER_API void gui_error_box(const char *l1, const char *l2, const char *l3);
/* Shows a message box of up to three lines. */
VIEWER_API void gui_message_box(const char *l1, const char *l2, const char *l3);
/* Shows a message box with its own title, up to three lines. */
VIEWER_API void gui_titled_box(const char *title, const char *l1, const char *l2, const char *l3);
/* Asks a yes/no question; returns 1 for yes. */
VIEWER_API int gui_question_box(const char *l1, const char *l2, const char *l3);
/* Asks Yes, No or Cancel; returns 1 yes, 0 no, 2 cancel (unattended: the
 * unattended answer). */
VIEWER_API int gui_choice_box(const char *l1, const char *l2, const char *l3);
/* The same question under its own caption. */
VIEWER_API int gui_question_box_titled(const char *caption, const char *l1, const char *l2,
                                       const char *l3);
/* The same question with No as its default, so that Enter or a stray key
 * press declines: for questions before a command runs or a file is
 * replaced at the request of something the user did not write. */
VIEWER_API int gui_caution_box(const char *l1, const char *l2, const char *l3);

/* Reports a problem or a remark that needs no answer, as printf would
 * format it (a final newline is added when missing), through the viewer's
 * one message path: the binding's print_problem hook when it is set, else
 * standard output. */
VIEWER_API void gui_report(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* The text of the last report, without its final newline ("" when none). */
VIEWER_API const char *gui_last_report(void);

/* Shows the About box with its title and text. */
VIEWER_API void gui_about_box(const char *title, const char *text);

/* Tells the user, in a window that does not block, that a feature is not
 * available yet: "<what> is not available yet." */
VIEWER_API void gui_feature_unavailable(const char *what);

/* What windows can be shown on: 0 nothing (no display), 1 a surface no one
 * sees (QT_QPA_PLATFORM offscreen or minimal), 2 a display. */
VIEWER_API int gui_window_system(void);

/* Unattended use (scripts, tests): with it on, boxes are not shown but
 * written on standard output, and questions take the answer given here
 * (1 yes, 0 no). The program turns it on when TESK_UNATTENDED is set
 * ("no" answers questions with no, anything else with yes). */
VIEWER_API void gui_set_unattended(int on, int answer);
/* 1 while unattended use is on. */
VIEWER_API int gui_unattended(void);
/* The text of the last box or notice (lines joined by "\n"), "" when none.
 * Kept here; valid until the next one. */
VIEWER_API const char *gui_last_notice(void);

#ifdef __cplusplus
}
#endif

#endif
