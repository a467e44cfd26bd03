// First part of the browser link: handing hlpmacro addresses to the running
// viewer's service; showing documents is not there yet and says so.
#include "hypertext.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "notice.h"

void gui_init_browser_link(int) {}
void gui_set_browser(int) {}

void gui_show_document(const char *, const char *doc, const char *)
{
  printf("Help document %s: the help browser link is not available yet.\n", doc ? doc : "");
  gui_feature_unavailable("Showing help documents");
}

int gui_service_folder(char *buf, unsigned long size)
{
  const char *runtime = getenv("XDG_RUNTIME_DIR");
  int n = (runtime && *runtime) ? snprintf(buf, size, "%s/teskvora", runtime)
                                : snprintf(buf, size, "/tmp/teskvora-%u", (unsigned)getuid());
  return n > 0 && (unsigned long)n < size;
}

int gui_forward_hlpmacro(const char *address)
{
  if (!address || !*address) {
    fprintf(stderr, "teskvora: --hlpmacro needs an address\n");
    return 2;
  }
  // One request is one line: an address that holds a line break or another
  // control character could pass for a second request.
  for (const char *p = address; *p; p++)
    if ((unsigned char)*p < 0x20 || *p == 0x7f) {
      fprintf(stderr, "teskvora: refusing an address with control characters\n");
      return 2;
    }
  char folder[4096];
  if (!gui_service_folder(folder, sizeof folder)) return 1;
  // Only a folder of this user that no one else may enter can hold the
  // viewer's service; anything else may be someone else's trap.
  struct stat st;
  if (lstat(folder, &st) != 0) {
    fprintf(stderr, "teskvora: no running viewer to hand %s to\n", address);
    return 1;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077)) {
    fprintf(stderr, "teskvora: refusing %s: it is not a private folder of this user\n", folder);
    return 1;
  }
  struct sockaddr_un sa;
  memset(&sa, 0, sizeof sa);
  sa.sun_family = AF_UNIX;
  if (snprintf(sa.sun_path, sizeof sa.sun_path, "%s/VORA", folder) >= (int)sizeof sa.sun_path) {
    fprintf(stderr, "teskvora: the service path under %s is too long\n", folder);
    return 1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, (struct sockaddr *)&sa, sizeof sa) != 0) {
    if (fd >= 0) close(fd);
    fprintf(stderr, "teskvora: no running viewer to hand %s to\n", address);
    return 1;
  }
  std::string request = std::string(address) + "\n";
  bool sent = write(fd, request.data(), request.size()) == (ssize_t)request.size();
  std::string answer;
  char c;
  while (sent && answer.size() < 4096 && read(fd, &c, 1) == 1 && c != '\n') answer += c;
  close(fd);
  if (!sent) {
    fprintf(stderr, "teskvora: the viewer did not take %s\n", address);
    return 1;
  }
  if (!answer.empty()) printf("%s\n", answer.c_str());
  return 0;
}
