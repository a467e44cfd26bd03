#include "startup.h"

#include <stdio.h>

#include "crash_guard.h"
#include "options.h"

namespace {
TESK_STARTUP g_startup;
}

TESK_STARTUP *gui_startup(void)
{
  return &g_startup;
}

int gui_viewer_main(int argc, char **argv)
{
  TESK_STARTUP *s = &g_startup;
  gui_startup_defaults(s);
  switch (gui_parse_command_line(s, argc, argv)) {
  case TESK_START_EXIT:
    fflush(stdout);
    return s->exit_status;
  case TESK_START_CRASH_REPORT:
    return gui_crash_report_main(argc, argv, s->first_extra);
  default:
    break;
  }
  gui_options()->interpolation = s->interpolation;
  gui_read_options("");
  gui_startup_free(s);
  return 0;
}
