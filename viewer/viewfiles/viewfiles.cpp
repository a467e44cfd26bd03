// First part of the view files: the entry points exist; reading views is
// not there yet and says so.
#include "viewfiles.h"

#include <stdio.h>

void gui_backup_views(void) {}

int gui_load_view_file(const char *path)
{
  printf("Loading view files (%s) is not available yet.\n", path ? path : "");
  return 0;
}
