// Backup copies of the views, written on the autosave timer in design mode
// into the user's state folder ($XDG_STATE_HOME/tesk/backup, by default
// ~/.local/state/tesk/backup), never into the folder the viewer runs in.
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "viewfiles.h"

namespace {

// Makes the folder and the ones above it (only this user may read them).
bool make_folders(const std::string &path)
{
  for (size_t at = 1; at <= path.size(); at++) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

const char *gui_backup_folder(void)
{
  static std::string folder;
  folder.clear();
  const char *state = getenv("XDG_STATE_HOME");
  std::string base;
  // Only an absolute XDG path counts; a relative one is ignored, as the
  // base directory rules say.
  if (state && state[0] == '/') {
    base = state;
  } else {
    const char *home = getenv("HOME");
    if (!home || home[0] != '/') return folder.c_str();
    base = std::string(home) + "/.local/state";
  }
  folder = base + "/tesk/backup";
  return folder.c_str();
}

void gui_backup_views(void)
{
  // A folder that cannot be made means no copies this time; the views
  // themselves are untouched.
  const std::string folder = gui_backup_folder();
  if (folder.empty() || !make_folders(folder)) return;
  gui_shell_set_busy(1);
  gui_write_views_to((folder + "/").c_str());
  gui_shell_set_busy(0);
}
