// The report side of the crash guard: runs in a fresh process started in
// crash-report mode, so it may use stdio, the toolkit and the heap freely.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "crash_dialog.h"
#include "crash_guard.h"

#ifndef TESK_SUPPORT_ADDRESS
// Default used unless the build defines the macro; help.cpp carries the same default for the About
// box, so change both together.
#define TESK_SUPPORT_ADDRESS "support@tesk.example.org"
#endif

namespace {

struct CodeName {
  unsigned long long code;
  const char *name;
};

const CodeName kCodeNames[] = {
    {0x00000000, "WAIT 0"},
    {0x00000080, "ABANDONED WAIT 0"},
    {0x000000C0, "USER APC"},
    {0x00000102, "TIMEOUT"},
    {0x00000103, "PENDING"},
    {0x80000002, "DATATYPE MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE STEP"},
    {0xC0000005, "ACCESS VIOLATION"},
    {0xC0000006, "IN PAGE ERROR"},
    {0xC0000017, "NO MEMORY"},
    {0xC000001D, "ILLEGAL INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE EXCEPTION"},
    {0xC0000026, "INVALID DISPOSITION"},
    {0xC000008C, "ARRAY BOUNDS EXCEEDED"},
    {0xC000008D, "FLOAT DENORMAL OPERAND"},
    {0xC000008E, "FLOAT DIVIDE BY ZERO"},
    {0xC000008F, "FLOAT INEXACT RESULT"},
    {0xC0000090, "FLOAT INVALID OPERATION"},
    {0xC0000091, "FLOAT OVERFLOW"},
    {0xC0000092, "FLOAT STACK CHECK"},
    {0xC0000093, "FLOAT UNDERFLOW"},
    {0xC0000094, "INTEGER DIVIDE BY ZERO"},
    {0xC0000095, "INTEGER OVERFLOW"},
    {0xC0000096, "PRIVILEGED INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
    {0xC000013A, "CONTROL C EXIT"},
};

// Ties a word's key to the byte offset of its field in TESK_CRASH_INFO. The parser stores through
// that offset as unsigned long long, so a field of another type must not be listed.
struct Word {
  const char *key;
  size_t offset;
};

#define F(k, field) {k, offsetof(TESK_CRASH_INFO, field)}
// The int fields signo, nested and nparams are absent because an eight-byte store would overrun
// them; gui_parse_crash_words handles their words by hand.
const Word kWords[] = {
    F("code", code), F("flags", flags), F("addr", address), F("p0", params[0]),
    F("p1", params[1]), F("ip", ip), F("cs", cs), F("sp", sp), F("ss", ss), F("bp", bp),
    F("efl", flags_reg), F("si", si), F("di", di), F("ax", ax), F("bx", bx), F("cx", cx),
    F("dx", dx), F("ds", ds), F("es", es), F("fs", fs), F("gs", gs),
};
#undef F

// Lowest and highest address a program may map.
void address_range(unsigned long long *lo, unsigned long long *hi)
{
  *lo = 0x10000;
  // The default above stays when the file cannot be read or holds 0.
  if (FILE *fp = fopen("/proc/sys/vm/mmap_min_addr", "r")) {
    unsigned long long v;
    if (fscanf(fp, "%llu", &v) == 1 && v) *lo = v;
    fclose(fp);
  }
  // The upper end leaves out the last page below 2^47: with 4096-byte pages it is 0x7FFFFFFFEFFF.
  long page = sysconf(_SC_PAGESIZE);
  *hi = (1ull << 47) - (unsigned long long)(page > 0 ? page : 4096) - 1;
}

// Processor family and, as model << 8 | stepping, its revision.
void processor_level(int *level, int *revision)
{
  *level = *revision = 0;
  FILE *fp = fopen("/proc/cpuinfo", "r");
  if (!fp) return;
  char line[512];
  int model = 0, stepping = 0, seen = 0;
  // Stops once three values are found, normally those of the first processor listed. A blank in
  // the sscanf formats matches any run of white space, tabs included, and "model : %d" does not
  // match the "model name" line because a colon must follow. A value that is not found stays 0.
  // For example, model 158 with stepping 10 gives revision 158 * 256 + 10 = 40458.
  while (fgets(line, sizeof line, fp) && seen < 3) {
    int v;
    if (sscanf(line, "cpu family : %d", &v) == 1) { *level = v; seen++; }
    else if (sscanf(line, "model : %d", &v) == 1) { model = v; seen++; }
    else if (sscanf(line, "stepping : %d", &v) == 1) { stepping = v; seen++; }
  }
  fclose(fp);
  *revision = (model << 8) | stepping;
}

// One bit for each processor this process may run on. Processors from 64 up have no bit in the
// result, and 0 means the affinity could not be read.
unsigned long long active_processor_mask()
{
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  unsigned long long mask = 0;
  for (int i = 0; i < 64; i++)
    if (CPU_ISSET(i, &set)) mask |= 1ull << i;
  return mask;
}

}  // namespace

const char *gui_exception_name(unsigned long long code)
{
  for (const CodeName &c : kCodeNames)
    if (c.code == code) return c.name;
  return "UNKNOWN";
}

int gui_crash_log_path(char *buf, size_t size)
{
  const char *dir = getenv("TESK_Path");
  char cwd[PATH_MAX];
  // An empty variable counts as unset; this also keeps dir from being empty, which the dir[len -
  // 1] below relies on.
  if (!dir || !*dir) {
    dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
  }
  size_t len = strlen(dir);
  const char *sep = dir[len - 1] == '/' ? "" : "/";
  int n = snprintf(buf, size, "%s%sTESK_EXCEPT.LOG", dir, sep);
  // snprintf returns the length the whole path needs without its terminator, so a result equal to
  // size is already too long.
  return n >= 0 && (size_t)n < size;
}

// The time stamp and the system section are taken here, when the report is written, and describe
// the process that writes it; the exception and register sections come from info alone.
void gui_write_crash_report(FILE *fp, const TESK_CRASH_INFO *info, const char *path)
{
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  fprintf(fp,
          "------------------------------------------------------------------------\n"
          "TESK EXCEPTION REPORT %d/%d/%d %02d:%02d %s\n",
          lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, path);

  unsigned long long lo, hi;
  address_range(&lo, &hi);
  int level, revision;
  processor_level(&level, &revision);
  fprintf(fp,
          "\nSYSTEM INFORMATION\npagesize %d\napplication address range %p-%p\n"
          "number of processors %d; active processor mask 0x%llX\n"
          "processor level %d; revision %d\n",
          (int)sysconf(_SC_PAGESIZE), (void *)(uintptr_t)lo, (void *)(uintptr_t)hi,
          (int)sysconf(_SC_NPROCESSORS_ONLN), active_processor_mask(), level, revision);

  fprintf(fp, "\nEXCEPTION INFO\n");
  // Needs both parameters: the first picks the stem, giving "writing" or "reading", and the second
  // is the address that was touched.
  if (info->code == 0xC0000005ull && info->nparams >= 2)
    fprintf(fp, "Yep. It's the good old dangling pointer, this time while %sing address %08llX\n",
            info->params[0] ? "writ" : "read", info->params[1]);
  // The address as "%p" prints it, but a null one in digits too ("0x0", not
  // "(nil)"): a call through a null function pointer faults at address 0.
  fprintf(fp, "code %llX (%s); flags %08llX\nexception address 0x%llx %s\nparameters:",
          info->code, gui_exception_name(info->code), info->flags, info->address,
          info->nested ? "(nested)" : "");
  // The second bound protects params, which has two elements, from a larger count in an info that
  // was not filled by the parser.
  for (int i = 0; i < info->nparams && i < 2; i++) fprintf(fp, " %08llX", info->params[i]);
  fprintf(fp, "\n");

  fprintf(fp, "\nPROCESSOR STATE\n");
  if (info->have_context) {
    fprintf(fp, "CS:EIP %llX:%08llX\nSS:ESP %llX:%08llX\nEBP      EFLAGS\n%08llX %08llX\n",
            info->cs, info->ip, info->ss, info->sp, info->bp, info->flags_reg);
    fprintf(fp,
            "ESI      EDI      EAX      EBX      ECX     EDX\n"
            "%08llX %08llX %08llX %08llX %08llX %08llX\n",
            info->si, info->di, info->ax, info->bx, info->cx, info->dx);
    fprintf(fp, "DS       ES       FS       GS\n%08llX %08llX %08llX %08llX\n", info->ds,
            info->es, info->fs, info->gs);
  }
  fprintf(fp, "\n\n");
}

// Words may come in any order; unknown keys and words without "=" are skipped, and a repeated key
// overwrites the earlier value. Fields without a word stay 0 from the memset.
int gui_parse_crash_words(TESK_CRASH_INFO *info, int argc, char **argv, int first)
{
  memset(info, 0, sizeof *info);
  int have_code = 0;
  for (int i = first; i < argc; i++) {
    const char *eq = strchr(argv[i], '=');
    if (!eq) continue;
    size_t klen = (size_t)(eq - argv[i]);
    // Each value is read as hexadecimal, with or without "0x", counts and the signal number
    // included: "sig=b" gives signal 11. Text that is no number gives 0.
    unsigned long long v = strtoull(eq + 1, nullptr, 16);
    if (klen == 3 && strncmp(argv[i], "sig", 3) == 0) {
      info->signo = (int)v;
      continue;
    }
    if (klen == 6 && strncmp(argv[i], "nested", 6) == 0) {
      info->nested = v != 0;
      continue;
    }
    if (klen == 7 && strncmp(argv[i], "nparams", 7) == 0) {
      // Capped while still unsigned, so a huge value becomes 2 before the cast to int.
      info->nparams = v > 2 ? 2 : (int)v;
      continue;
    }
    for (const Word &w : kWords) {
      // The key in argv ends at "=", not at a null, so the lengths are compared first; otherwise
      // "c" would match "code".
      if (strlen(w.key) == klen && strncmp(argv[i], w.key, klen) == 0) {
        *(unsigned long long *)((char *)info + w.offset) = v;
        // An instruction pointer marks the registers as present; without an "ip" word the report
        // leaves the processor state empty.
        if (klen == 2 && strncmp(w.key, "ip", 2) == 0) info->have_context = 1;
        if (strcmp(w.key, "code") == 0) have_code = 1;
        break;
      }
    }
  }
  return have_code;
}

int gui_crash_report_main(int argc, char **argv, int first)
{
  // Comes first, so that a crash in the parsing or the dialogs below does not start another report
  // process.
  gui_remove_crash_guard();
  TESK_CRASH_INFO info;
  if (!gui_parse_crash_words(&info, argc, argv, first)) {
    fprintf(stderr, "teskvora: --crash-report is started by the crash guard only\n");
    // Without a "code" word there is nothing to report: status 2, before any dialog opens.
    return 2;
  }
  // Declining ends here, before the log file is opened or created.
  if (!crash_dialog_ask()) return 0;

  char path[PATH_MAX + 32];
  char text[2 * PATH_MAX];
  // Append mode keeps earlier reports. A path that does not fit takes the same way out as a file
  // that cannot be opened.
  FILE *fp = gui_crash_log_path(path, sizeof path) ? fopen(path, "a") : nullptr;
  if (!fp) {
    snprintf(text, sizeof text,
             "Could not open exception logging file\n\"%s\"\nPlease report this to the TESK "
             "developers (%s).",
             path, TESK_SUPPORT_ADDRESS);
    crash_dialog_tell("TESK Exception Logger", text);
    return 0;
  }
  gui_write_crash_report(fp, &info, path);
  fclose(fp);
  snprintf(text, sizeof text,
           "Exception information has been logged to file\n\"%s\"\nPlease send that file to the "
           "TESK developers (%s).",
           path, TESK_SUPPORT_ADDRESS);
  crash_dialog_tell("TESK Exception Logger", text);
  return 0;
}
