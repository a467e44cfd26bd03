// The progress line of teskrun, fitted to the terminal's width.
#include "progress_bar.h"

#include <sys/ioctl.h>

#include <cstdio>
#include <cstring>

namespace teskrun {

namespace {

const int kMaxBar = 30;
const int kMinBar = 5;  // narrower than this, the bar says nothing

}  // namespace

std::string progress_line(int columns, double fraction, double t) {
  if (!(fraction >= 0)) fraction = 0;
  if (fraction > 1) fraction = 1;
  char tail[64];
  snprintf(tail, sizeof tail, "%3d%%  t = %g", static_cast<int>(fraction * 100), t);
  std::string head = "teskrun: ";
  int room = columns - 1;  // a character in the last column wraps on some terminals
  // The bar's width leaves room for a time of 12 characters, so that it
  // keeps its width while the time's digits change.
  int bar = room - static_cast<int>(head.size() + 3 + strlen("100%  t = ") + 12);
  if (bar > kMaxBar) bar = kMaxBar;
  std::string line = head;
  if (bar >= kMinBar) {
    int filled = static_cast<int>(fraction * bar + 0.5);
    line += "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(bar - filled), '-') + "] ";
  }
  line += tail;
  if (room < 0) room = 0;
  if (line.size() > static_cast<size_t>(room)) line.resize(static_cast<size_t>(room));
  return line;
}

int terminal_columns(int fd) {
  struct winsize size;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace teskrun
