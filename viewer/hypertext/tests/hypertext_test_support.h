// Helpers of the hypertext tests: the viewer in this process, and a script
// that records the arguments it is started with.
#ifndef TESK_HYPERTEXT_TEST_SUPPORT_H
#define TESK_HYPERTEXT_TEST_SUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "mainwin.h"
#include "notice.h"
#include "panelkit.h"
#include "startup.h"
#include "test_support.h"
#include "test_viewer.h"

// The main window with the shell's hooks, offscreen, unattended (once).
inline void start_viewer()
{
  static bool started = false;
  if (started) return;
  started = true;
  tesk_test::start_main_window("hypertext_tests");
  gui_set_unattended(1, 0);
}

// A script that writes its arguments, one a line, into "<script>.args"
// (renamed into place, so the file is whole once it is there).
inline std::string recorder(const TempDir &dir, const std::string &name)
{
  std::string path = dir.file(name);
  write_file(path, "#!/bin/sh\nout=\"$0.args\"\nfor a; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                   "mv \"$out.tmp\" \"$out\"\n");
  chmod(path.c_str(), 0755);
  return path;
}

inline bool exists(const std::string &path)
{
  return access(path.c_str(), F_OK) == 0;
}

// Waits up to five seconds for a file another process writes.
inline bool wait_for_file(const std::string &path)
{
  for (int i = 0; i < 500; i++) {
    if (exists(path)) return true;
    usleep(10000);
  }
  return exists(path);
}

#endif
