// What the files of the hypertext part share: the installed hooks with
// their safe defaults, and starting outside programs.
#ifndef TESK_HYPERTEXT_INTERNAL_H
#define TESK_HYPERTEXT_INTERNAL_H

#include <sys/types.h>

#include "hypertext.h"

// Forms through the hooks; without a hook the lines go to standard output
// and a question is answered no.
void ht_error(const char *l1, const char *l2, const char *l3);
void ht_message(const char *l1, const char *l2, const char *l3);
void ht_titled(const char *title, const char *l1, const char *l2, const char *l3);
int ht_ask(const char *l1, const char *l2, const char *l3);
void ht_unavailable(const char *what);
const TESK_HYPERTEXT_HOOKS *ht_hooks();

// Asks before a link loads a model: loading runs the library's code (its
// constructors, in the load helper too). Every model a link names goes
// through here, whatever kind the loader picks for it (a model library, an
// FMU, ...), with its full path shown; No is the default answer. 1 for yes.
int ht_may_load_model(const char *path);

// Starts argv[0] (looked up along PATH) with argv, without a shell. With
// wait set, waits until it ends and gives its wait status in *status.
// Returns the process id, or -1 when it could not be started (errno set).
pid_t ht_spawn(const char *const *argv, int wait, int *status);

// 1 when a browser was chosen with -html (dialog control help needs it).
int ht_browser_chosen();

// Opens the own service "VORA" (once) and closes it.
void ht_open_service();
void ht_close_service();

// The longest address the link takes, without its terminating zero.
enum { HT_ADDRESS_MAX = 1023 };

#endif
