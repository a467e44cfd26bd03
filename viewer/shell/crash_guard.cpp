// The signal side of the crash guard. Everything reachable from the signal
// handler uses only async-signal-safe calls: no allocation, no stdio, no
// locks. The report itself is written by a fresh process (crash_report.cpp).
#include "crash_guard.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ucontext.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <exception>

// Handed on to the report process, so settings such as TESK_CRASH_ANSWER reach it.
extern char **environ;

namespace {

// Installing, masking and removing all walk this list, so a signal added here is covered by all
// three; classify would report it as kAbort until it gets its own case.
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Exception codes the report names; they are the codes the report layout
// has always used, so earlier logs and new ones read alike.
const unsigned long long kAccessViolation = 0xC0000005ull;
const unsigned long long kInPageError = 0xC0000006ull;
const unsigned long long kMisaligned = 0x80000002ull;
const unsigned long long kIllegal = 0xC000001Dull;
const unsigned long long kPrivileged = 0xC0000096ull;
const unsigned long long kArrayBounds = 0xC000008Cull;
const unsigned long long kFloatDivide = 0xC000008Eull;
const unsigned long long kFloatInexact = 0xC000008Full;
const unsigned long long kFloatInvalid = 0xC0000090ull;
const unsigned long long kFloatOverflow = 0xC0000091ull;
const unsigned long long kFloatUnderflow = 0xC0000093ull;
const unsigned long long kIntDivide = 0xC0000094ull;
const unsigned long long kIntOverflow = 0xC0000095ull;
const unsigned long long kStackOverflow = 0xC00000FDull;
const unsigned long long kAbort = 0x40000015ull;       // fatal application exit
// Set only by on_terminate; classify never yields it.
const unsigned long long kCxxException = 0xE06D7363ull; // escaped C++ exception

// Static, because the handler can't allocate and, after a stack overflow, has no room on the
// normal stack.
alignas(16) char g_altstack[256 * 1024];
// Filled at installation, so the handler has no path to look up.
char g_program[PATH_MAX];
// A low bound of 0 means the bounds are unknown, and is_stack_overflow then answers false.
uintptr_t g_stack_lo, g_stack_hi;
volatile sig_atomic_t g_crashing;
TESK_CRASH_INFO g_info;

// Words handed to the report process: "key=" plus up to 16 hex digits.
const int kMaxWords = 40;
// The longest word is 20 key characters, "=", 16 digits and the terminator, 38 bytes in all, so it
// fits in 40.
char g_words[kMaxWords][40];
// Room for the words, the program name, the mode word and the closing null.
char *g_argv[kMaxWords + 3];

// Formats by hand because stdio is not allowed in the handler. Digits come out lowest first and
// are copied back reversed: 0x1f yields 'f', '1' and is written as "1f". The do loop runs at least
// once, so 0 is written as "0". Words beyond the table are dropped.
void put_word(int *n, const char *key, unsigned long long value)
{
  if (*n >= kMaxWords) return;
  char *w = g_words[*n];
  size_t k = 0;
  while (key[k] && k < 20) {
    w[k] = key[k];
    k++;
  }
  w[k++] = '=';
  char digits[17];
  int d = 0;
  do {
    digits[d++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value && d < 16);
  while (d) w[k++] = digits[--d];
  w[k] = '\0';
  (*n)++;
}

void say(const char *text)
{
  ssize_t r = write(2, text, strlen(text));
  (void)r;
}

void fill_context(TESK_CRASH_INFO *info, const void *uc_void)
{
  if (!uc_void) return;
  const ucontext_t *uc = (const ucontext_t *)uc_void;
#if defined(__x86_64__)
  const greg_t *g = uc->uc_mcontext.gregs;
  info->have_context = 1;
  info->ip = (unsigned long long)g[REG_RIP];
  info->sp = (unsigned long long)g[REG_RSP];
  info->bp = (unsigned long long)g[REG_RBP];
  info->flags_reg = (unsigned long long)g[REG_EFL];
  info->si = (unsigned long long)g[REG_RSI];
  info->di = (unsigned long long)g[REG_RDI];
  info->ax = (unsigned long long)g[REG_RAX];
  info->bx = (unsigned long long)g[REG_RBX];
  info->cx = (unsigned long long)g[REG_RCX];
  info->dx = (unsigned long long)g[REG_RDX];
  // Four 16-bit selectors share this register slot, from the low end cs, gs, fs and ss. For
  // example 0x002b000000000033 gives cs 0x33 and ss 0x2b.
  unsigned long long csgsfs = (unsigned long long)g[REG_CSGSFS];
  info->cs = csgsfs & 0xffff;
  info->gs = (csgsfs >> 16) & 0xffff;
  info->fs = (csgsfs >> 32) & 0xffff;
  info->ss = (csgsfs >> 48) & 0xffff;
  // The reported address is the instruction that was running; the memory address it touched
  // travels separately in params[1].
  info->address = info->ip;
#else
  (void)uc;
#endif
}

// Tells a stack overflow from an ordinary bad access by how close the fault or the stack pointer
// lies to the recorded bottom of the stack.
bool is_stack_overflow(uintptr_t fault, uintptr_t sp)
{
  if (!g_stack_lo) return false;
  // A fault just below the lowest usable page of the stack, or at the stack
  // pointer when the stack pointer itself has run past the bottom.
  const uintptr_t slack = 64 * 1024;
  // Accepts from 16 MiB below the bottom up to, but not including, 64 KiB above it. The 16 MiB is
  // added to the fault instead of taken from the bound, so a low bound can't wrap around.
  if (fault + 16 * 1024 * 1024 >= g_stack_lo && fault < g_stack_lo + slack) return true;
  // Catches faults the first test misses: with sp 32 KiB above the bottom and the fault 80 KiB
  // above it, the two are 48 KiB apart and count as an overflow.
  return sp && sp < g_stack_lo + slack && sp + 16 * 1024 * 1024 >= g_stack_lo &&
         (fault <= sp + slack && fault + slack >= sp);
}

// Expects a zeroed info, since fields that don't apply to a signal are simply left alone.
void classify(TESK_CRASH_INFO *info, int sig, const siginfo_t *si, const void *uc)
{
  // Must run first: the stack overflow test below reads info->sp.
  fill_context(info, uc);
  info->signo = sig;
  uintptr_t fault = si ? (uintptr_t)si->si_addr : 0;
  int code = si ? si->si_code : 0;
  switch (sig) {
  case SIGSEGV:
    // A positive si_code means the kernel raised the signal, so the fault address can be believed.
    if (code > 0 && is_stack_overflow(fault, (uintptr_t)info->sp)) {
      info->code = kStackOverflow;
      break;
    }
    info->code = kAccessViolation;
    // Sent by another process (kill, sigqueue): no address was touched, and
    // the field holds the sender's process id.
    if (code <= 0) break;
    // Two parameters follow the code: 1 for a write or 0 otherwise, then the address.
    info->nparams = 2;
#if defined(__x86_64__)
    // Page-fault error code: bit 1 set for a write.
    if (uc && code > 0)
      info->params[0] = (((const ucontext_t *)uc)->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
#endif
    info->params[1] = fault;
    break;
  case SIGBUS:
    if (code == BUS_ADRALN) {
      info->code = kMisaligned;
    } else {
      info->code = kInPageError;
      if (code <= 0) break;  // sent by another process: no address
      info->nparams = 2;
      info->params[1] = fault;
    }
    break;
  case SIGFPE:
    switch (code) {
    case FPE_INTDIV: info->code = kIntDivide; break;
    case FPE_INTOVF: info->code = kIntOverflow; break;
    case FPE_FLTDIV: info->code = kFloatDivide; break;
    case FPE_FLTOVF: info->code = kFloatOverflow; break;
    case FPE_FLTUND: info->code = kFloatUnderflow; break;
    case FPE_FLTRES: info->code = kFloatInexact; break;
    case FPE_FLTSUB: info->code = kArrayBounds; break;
    // Also takes a SIGFPE sent by another process, whose code matches none of the cases.
    default: info->code = kFloatInvalid; break;
    }
    break;
  case SIGILL:
    info->code = (code == ILL_PRVOPC || code == ILL_PRVREG) ? kPrivileged : kIllegal;
    break;
  default:
    info->code = kAbort;
    break;
  }
}

// Starts the report process and waits for it. Async-signal-safe.
void run_report(const TESK_CRASH_INFO *info)
{
  // At most 24 words are produced, 6 fixed, 2 parameters and 16 registers, well within kMaxWords.
  int n = 0;
  put_word(&n, "sig", (unsigned long long)info->signo);
  put_word(&n, "code", info->code);
  put_word(&n, "flags", info->flags);
  put_word(&n, "addr", info->address);
  put_word(&n, "nested", (unsigned long long)info->nested);
  put_word(&n, "nparams", (unsigned long long)info->nparams);
  for (int i = 0; i < info->nparams && i < 2; i++) put_word(&n, i ? "p1" : "p0", info->params[i]);
  if (info->have_context) {
    put_word(&n, "ip", info->ip);
    put_word(&n, "cs", info->cs);
    put_word(&n, "sp", info->sp);
    put_word(&n, "ss", info->ss);
    put_word(&n, "bp", info->bp);
    put_word(&n, "efl", info->flags_reg);
    put_word(&n, "si", info->si);
    put_word(&n, "di", info->di);
    put_word(&n, "ax", info->ax);
    put_word(&n, "bx", info->bx);
    put_word(&n, "cx", info->cx);
    put_word(&n, "dx", info->dx);
    // fill_context sets neither ds nor es, so both are sent as 0.
    put_word(&n, "ds", info->ds);
    put_word(&n, "es", info->es);
    put_word(&n, "fs", info->fs);
    put_word(&n, "gs", info->gs);
  }
  int a = 0;
  g_argv[a++] = (char *)"teskvora";
  // gui_parse_command_line knows this mode only as the first argument, and the key words must
  // start right after it, at index 2.
  g_argv[a++] = (char *)"--crash-report";
  for (int i = 0; i < n; i++) g_argv[a++] = g_words[i];
  g_argv[a] = nullptr;

  // Unlike fork, _Fork runs no atfork handlers, which could need a lock that the crashed thread
  // holds.
  pid_t pid = _Fork();
  if (pid == 0) {
    execve(g_program, g_argv, environ);
    say("teskvora: the crash report could not be started\n");
    // Reached only if execve failed. _exit skips the exit handlers and stdio buffers copied from
    // the crashed parent.
    _exit(127);
  }
  if (pid < 0) {
    say("teskvora: the crash report could not be started\n");
    return;
  }
  int status;
  // Another signal can interrupt the wait, so it is repeated; any other error ends it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Ends the process by the signal itself, so the parent sees the true cause of death and a core
// dump remains possible.
[[noreturn]] void die_by(int sig)
{
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  sigaction(sig, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // Inside the handler the signal is blocked; without this the raise would stay pending and the
  // process would leave through _exit instead.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  // Fallback in case raise returns; SIGSEGV, 11 on Linux, would give 139.
  _exit(128 + sig);
}

void on_fatal_signal(int sig, siginfo_t *si, void *uc)
{
  if (g_crashing) {
    // A crash inside the crash handling: do not ask twice.
    die_by(sig);
  }
  // Set before any other work, so a fault during classification or reporting can't start a second
  // report.
  g_crashing = 1;
  memset(&g_info, 0, sizeof g_info);
  classify(&g_info, sig, si, uc);
  run_report(&g_info);
  die_by(sig);
}

// Reports an exception nobody caught. No register context exists here and signo stays 0, so the
// report gets "sig=0" and no register words.
void on_terminate()
{
  if (g_crashing) die_by(SIGABRT);
  g_crashing = 1;
  // Not in a signal handler: the escaping exception's text may be read.
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception &ex) {
      say("teskvora: unhandled exception: ");
      say(ex.what());
      say("\n");
    } catch (...) {
      say("teskvora: unhandled exception\n");
    }
  }
  memset(&g_info, 0, sizeof g_info);
  g_info.code = kCxxException;
  g_info.flags = 1;  // not continuable
  // The place in the runtime that called this handler, not the place of the throw.
  g_info.address = (unsigned long long)(uintptr_t)__builtin_return_address(0);
  run_report(&g_info);
  die_by(SIGABRT);
}

// Describes the calling thread's stack. Done at installation because these pthread calls are not
// async-signal-safe; if they fail, an overflow is reported as an access violation.
void record_stack_bounds()
{
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void *addr = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
    g_stack_lo = (uintptr_t)addr;
    g_stack_hi = g_stack_lo + size;
  }
  pthread_attr_destroy(&attr);
}

}  // namespace

int gui_install_crash_guard(const char *report_program)
{
  if (report_program && *report_program) {
    size_t len = strlen(report_program);
    // Refused before any handler is installed; the terminator needs a byte as well.
    if (len >= sizeof g_program) return 0;
    memcpy(g_program, report_program, len + 1);
  } else {
    // readlink writes no terminator, so one byte is kept free for it.
    ssize_t len = readlink("/proc/self/exe", g_program, sizeof g_program - 1);
    if (len <= 0) return 0;
    g_program[len] = '\0';
  }
  record_stack_bounds();

  stack_t ss;
  memset(&ss, 0, sizeof ss);
  ss.ss_sp = g_altstack;
  ss.ss_size = sizeof g_altstack;
  // Must precede the handlers, whose SA_ONSTACK flag relies on it. The alternate stack belongs to
  // the calling thread alone.
  if (sigaltstack(&ss, nullptr) != 0) return 0;

  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = on_fatal_signal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  // Blocks all five signals while the handler runs, so a different one can't interrupt the report.
  for (int s : kSignals) sigaddset(&sa.sa_mask, s);
  for (int s : kSignals)
    if (sigaction(s, &sa, nullptr) != 0) return 0;
  std::set_terminate(on_terminate);
  return 1;
}

void gui_remove_crash_guard(void)
{
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  // The alternate stack stays registered, which does no harm because its memory is static.
  for (int s : kSignals) sigaction(s, &sa, nullptr);
  std::set_terminate(std::abort);
}

// Installs nothing itself; gui_install_crash_guard must run before entry for crashes in it to be
// reported.
int gui_run_guarded(int (*entry)(int, char **), int argc, char **argv)
{
  if (argc > 0 && argv[0]) {
    const char *slash = strrchr(argv[0], '/');
    // Moves the caller's own argv[0] past the last slash, so "/opt/bin/vora" becomes "vora"; no
    // text is copied.
    if (slash) argv[0] = (char *)slash + 1;
  }
  return entry(argc, argv);
}
