// Internal to the model runtime: the run-time error stream and the
// engine's error flag, shared by the runtime's source files.
#ifndef TESK_RT_MESSAGES_H
#define TESK_RT_MESSAGES_H

#include <cstdio>

// The stream every runtime message goes to: the run-time error file while
// one is open (between MS_rte_start and MS_rte_stop), else standard error.
FILE *rt_rte_stream();

// printf-style write of one message to the run-time error stream, flushed.
void rt_rte_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The error flag: set by MS_error, read by MS_test_handler, cleared at the
// start of MS_init and MS_run.
int rt_error_flag();
void rt_clear_error_flag();

#endif
