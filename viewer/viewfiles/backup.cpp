// Backup copies of the views, written on the autosave timer in design mode
// into "backup/" below the current folder.
#include <errno.h>
#include <sys/stat.h>

#include "viewfiles.h"

void gui_backup_views(void)
{
  // A folder that cannot be made (say, a read-only current folder) means
  // no copies this time; the views themselves are untouched.
  if (mkdir("backup", 0777) != 0 && errno != EEXIST) return;
  gui_shell_set_busy(1);
  gui_write_views_to("./backup/");
  gui_shell_set_busy(0);
}
