// A program that crashes on purpose inside the crash guard, so the tests can
// watch the guard handle real faults: a write through a wild pointer, a call
// through a null function pointer, a stack overflow, an integer division by
// zero, an escaping exception, or a wait for a signal sent from outside.
// Started in crash-report mode it writes the report as the viewer does.
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <stdexcept>

#include "crash_guard.h"

namespace {

volatile int g_zero = 0;
volatile int g_limit = 1 << 30;
volatile uintptr_t g_wild_write = 0x10, g_wild_read = 0x20;
int (*volatile g_null_function)(void) = nullptr;

__attribute__((noinline)) int recurse(int depth)
{
  volatile char pad[4096];
  pad[0] = (char)depth;
  if (depth > g_limit) return pad[0];
  return recurse(depth + 1) + pad[0];
}

int entry(int argc, char **argv)
{
  if (argc > 1 && strcmp(argv[1], "--crash-report") == 0)
    return gui_crash_report_main(argc, argv, 2);
  const char *what = argc > 1 ? argv[1] : "";
  if (strcmp(what, "write") == 0) {
    *(volatile int *)g_wild_write = 1;
  } else if (strcmp(what, "read") == 0) {
    return *(volatile int *)g_wild_read;
  } else if (strcmp(what, "call") == 0) {
    return g_null_function();
  } else if (strcmp(what, "overflow") == 0) {
    return recurse(0);
  } else if (strcmp(what, "divide") == 0) {
#if defined(__x86_64__)
    // The processor's own division, which no sanitizer check stands before.
    asm volatile("xorl %%ecx, %%ecx\n\tmovl $7, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx",
                 "edx");
#endif
    return 7 / g_zero;
  } else if (strcmp(what, "throw") == 0) {
    throw std::runtime_error("probe exception");
  } else if (strcmp(what, "wait") == 0) {
    printf("ready\n");
    fflush(stdout);
    pause();
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv)
{
  gui_install_crash_guard(nullptr);
  return gui_run_guarded(entry, argc, argv);
}
