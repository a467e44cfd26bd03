/* The crash-report process's exchange with the user (internal). */
#ifndef TESK_SHELL_CRASH_DIALOG_H
#define TESK_SHELL_CRASH_DIALOG_H

/* Asks "TESK Critical Exception": 1 for OK (log it), 0 for Cancel. The
 * answer may be given beforehand in TESK_CRASH_ANSWER ("ok" or "cancel"),
 * for unattended machines; without a display the crash is logged. */
int crash_dialog_ask(void);

/* Tells the user the outcome in a box with the given title (or on standard
 * error when no box can be shown). */
void crash_dialog_tell(const char *title, const char *text);

#endif
