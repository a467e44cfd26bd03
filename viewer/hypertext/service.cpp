// The viewer's service "VORA": a local socket in a folder of this user that
// no one else may enter, checked again on every connection by the peer's
// user id. A request is one line holding an address; the answer is one
// line. The socket is polled from a toolkit timer every 20 ms (a request
// waits about 13 ms on average, bench_hypertext), so a macro runs on the
// viewer's one thread between two events. Also the other end: handing an
// address to the running viewer (teskvora --hlpmacro URL).
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "hypertext_internal.h"
#include "model_items.h"
#include "panelkit.h"

namespace {

int g_listen = -1;
std::string g_socket_path;
G_UI_timer g_timer = nullptr;
bool g_serving = false; // a request is being handled (its macro may dispatch events)
bool g_accepting = true; // links are taken (held during start-up)
void (*g_macro_proc)(const char *) = nullptr;

bool make_address(struct sockaddr_un *sa, const char *folder)
{
  memset(sa, 0, sizeof *sa);
  sa->sun_family = AF_UNIX;
  return snprintf(sa->sun_path, sizeof sa->sun_path, "%s/VORA", folder) < (int)sizeof sa->sun_path;
}

// The folder must be a folder of this user with no rights for others;
// created so when it is missing.
bool private_folder(const char *folder)
{
  struct stat st;
  if (lstat(folder, &st) != 0) {
    if (errno != ENOENT || mkdir(folder, 0700) != 0 || lstat(folder, &st) != 0) return false;
  }
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

long now_ms()
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Reads one line of at most HT_ADDRESS_MAX characters within two seconds.
// Returns 1 with the line, 0 when it is too long, cut short or late.
int read_request(int fd, std::string *line)
{
  long deadline = now_ms() + 2000;
  char buf[512];
  for (;;) {
    long left = deadline - now_ms();
    if (left <= 0) return 0;
    struct pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, (int)left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return 0;
    for (ssize_t i = 0; i < n; i++) {
      if (buf[i] == '\n') return 1;
      *line += buf[i];
      if (line->size() > HT_ADDRESS_MAX) return 0;
    }
  }
}

void write_all(int fd, const std::string &text)
{
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    done += (size_t)n;
  }
}

void serve(int fd)
{
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
    printf("Error: hlpmacro request from another user refused\n");
    close(fd);
    return;
  }
  // The line is read in blocking steps bounded by poll.
  std::string line;
  if (!read_request(fd, &line)) {
    printf("Error: hlpmacro request refused: not one line of at most %d characters\n",
           HT_ADDRESS_MAX);
    close(fd);
    return;
  }
  char answer[64];
  gui_service_request(line.c_str(), answer, sizeof answer);
  write_all(fd, std::string(answer) + "\n");
  close(fd);
}

void on_tick(G_UI_timer, void *)
{
  // A macro that dispatches events (a run, a question) must not start the
  // next request inside itself: that one waits in the socket's queue.
  // Links wait in the queue during start-up and while a model runs, so a
  // macro never acts on a half-made viewer or on results being computed.
  if (g_serving || g_listen < 0 || !g_accepting || gui_model_running()) return;
  g_serving = true;
  for (;;) {
    int fd = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    serve(fd);
  }
  g_serving = false;
}

int hex_digit(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Browsers hand links on with %XX escapes (a blank becomes %20).
std::string percent_decoded(const std::string &text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    int hi, lo;
    if (text[i] == '%' && i + 2 < text.size() && (hi = hex_digit(text[i + 1])) >= 0 &&
        (lo = hex_digit(text[i + 2])) >= 0) {
      out += (char)(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

void gui_set_macro_proc(void (*proc)(const char *macro))
{
  g_macro_proc = proc;
}

void gui_service_request(const char *request, char *answer, unsigned long size)
{
  if (!answer || size == 0) return;
  answer[0] = '\0';
  if (!request) return;
  if (strlen(request) > HT_ADDRESS_MAX) {
    printf("Error: hlpmacro address longer than %d characters refused\n", HT_ADDRESS_MAX);
    return;
  }
  if (!g_macro_proc) {
    ht_titled("HLP_SERVER_NETSCAPE", "Unable to run macro", "Procedure undefined", nullptr);
    snprintf(answer, size, "N/A");
    return;
  }
  std::string address = request;
  size_t q1 = address.find('"');
  if (q1 != std::string::npos) {
    size_t q2 = address.find('"', q1 + 1);
    if (q2 != std::string::npos) address = address.substr(q1 + 1, q2 - q1 - 1);
  }
  size_t colon = address.find(':');
  if (colon == std::string::npos) return;
  std::string macro = percent_decoded(address.substr(colon + 1));
  for (char c : macro)
    if ((unsigned char)c < 0x20 || c == 0x7f) {
      printf("Error: hlpmacro address with control characters refused\n");
      return;
    }
  g_macro_proc(macro.c_str());
  snprintf(answer, size, "N/A");
}

void ht_open_service()
{
  if (g_listen >= 0) return;
  char folder[4096];
  struct sockaddr_un sa;
  if (!gui_service_folder(folder, sizeof folder) || !make_address(&sa, folder)) {
    printf("Error: the hlpmacro service folder name is too long; the service stays off\n");
    return;
  }
  if (!private_folder(folder)) {
    printf("Error: %s is not a private folder of this user; the hlpmacro service stays off\n",
           folder);
    return;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (bind(fd, (struct sockaddr *)&sa, sizeof sa) != 0 && errno == EADDRINUSE) {
    // A viewer that answers keeps the service; a socket left behind by one
    // that ended is replaced. The probe does not wait: a viewer that is busy
    // (its queue full) is as alive as one that answers at once, and must not
    // hold this one up.
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool alive = probe >= 0 && (connect(probe, (struct sockaddr *)&sa, sizeof sa) == 0 ||
                                errno == EAGAIN || errno == EINPROGRESS);
    if (probe >= 0) close(probe);
    struct stat st;
    if (alive || lstat(sa.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode)) {
      printf("Another viewer receives the hlpmacro links of this user\n");
      close(fd);
      return;
    }
    unlink(sa.sun_path);
    if (bind(fd, (struct sockaddr *)&sa, sizeof sa) != 0) {
      close(fd);
      return;
    }
  }
  if (listen(fd, 8) != 0) {
    close(fd);
    return;
  }
  g_listen = fd;
  g_socket_path = sa.sun_path;
  if (!g_timer) g_timer = G_UI_create_timer();
  G_UI_set_timerproc(g_timer, on_tick, nullptr);
  G_UI_set_timer_interval(g_timer, 20);
  G_UI_start_timer(g_timer);
}

void ht_close_service()
{
  if (g_timer) G_UI_stop_timer(g_timer);
  if (g_listen < 0) return;
  close(g_listen);
  g_listen = -1;
  unlink(g_socket_path.c_str());
  g_socket_path.clear();
}

void gui_accept_links(int on) { g_accepting = on != 0; }

void gui_close_browser_link(void)
{
  ht_close_service();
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
  if (strlen(address) > HT_ADDRESS_MAX) {
    fprintf(stderr, "teskvora: refusing an address longer than %d characters\n", HT_ADDRESS_MAX);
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
  if (!make_address(&sa, folder)) {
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
