#include "crash_dialog.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

const char kQuestion[] =
    "A critical exception has occurred in the TESK Software\n"
    "Press OK to log the exception information\n"
    "or press Cancel to abort the program rightaway";

// 1 ok, 0 cancel, -1 not given.
int preset_answer()
{
  const char *a = getenv("TESK_CRASH_ANSWER");
  if (!a || !*a) return -1;
  return strcasecmp(a, "cancel") != 0 && strcasecmp(a, "no") != 0;
}

}  // namespace

int crash_dialog_ask(void)
{
  int preset = preset_answer();
  if (preset >= 0) return preset;
  fprintf(stderr, "TESK Critical Exception\n%s\n(no window can be shown: logging it)\n", kQuestion);
  return 1;
}

void crash_dialog_tell(const char *title, const char *text)
{
  fprintf(stderr, "%s: %s\n", title, text);
}
