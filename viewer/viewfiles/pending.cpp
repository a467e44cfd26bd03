// Entry points whose records are not there yet.
#include <stdio.h>

#include "viewfiles.h"

void gui_backup_views(void) {}

int gui_load_view_file(const char *path)
{
  printf("Loading view files (%s) is not available yet.\n", path ? path : "");
  return 0;
}
