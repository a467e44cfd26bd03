// The viewer's service "VORA": a local socket in a folder of this user that
// no one else may enter, checked again on every connection by the peer's
// user id. A request is one line holding an address; the answer is one
// line. The event loop watches the socket and every connection through
// toolkit file handlers and reads what has arrived without waiting for
// the rest, each connection into a buffer of its own, so a peer that sends
// slowly or not at all holds up nothing; a complete line runs its macro on
// the viewer's one thread between two events. Also the other end: handing
// an address to the running viewer (teskvora --hlpmacro URL).
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "hypertext_internal.h"
#include "model_items.h"
#include "notice.h"
#include "panelkit.h"

namespace {

// Connections read at once; more wait in the socket's queue (as long as
// the system allows) until one of these is done.
const size_t kMaxConnections = 256;
// A connection that has not sent its line by then is closed.
const long kRequestLimitMs = 10000;
// How often waiting requests are tried again while links are held.
const int kRetryMs = 20;
// How long the --hlpmacro client waits for the viewer, unless
// TESK_LINK_TIMEOUT (seconds) says otherwise.
const double kClientTimeoutSeconds = 60;

long now_ms()
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// One accepted connection: what it sent so far, until its line is complete.
struct Connection {
  int fd = -1;
  G_UI_filehdr handler = nullptr;
  std::string line;
  bool complete = false;  // the line is there; waiting to be served
  long opened_ms = 0;
};

int g_listen = -1;
std::string g_socket_path;
G_UI_filehdr g_listener = nullptr;
std::vector<Connection *> g_connections;  // open ones, in order of arrival
std::vector<G_UI_filehdr> g_spare;         // handlers of closed connections
G_UI_timer g_timer = nullptr;              // retries and the request limit
bool g_serving = false; // a request is being handled (its macro may dispatch events)
bool g_accepting = true; // links are taken (held during start-up)
void (*g_macro_proc)(const char *) = nullptr;

void update_timer();
void on_listener(G_UI_filehdr, void *);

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

void write_all(int fd, const std::string &text)
{
  size_t done = 0;
  long deadline = now_ms() + 1000;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && now_ms() < deadline) {
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 10);
      continue;
    }
    if (n <= 0) return;
    done += (size_t)n;
  }
}

void close_connection(Connection *c)
{
  // The handler lets go of the descriptor before it is closed.
  G_UI_stop_filehdr(c->handler);
  G_UI_set_filehdr_fd(c->handler, -1);
  g_spare.push_back(c->handler);
  close(c->fd);
  for (size_t i = 0; i < g_connections.size(); i++)
    if (g_connections[i] == c) {
      g_connections.erase(g_connections.begin() + (long)i);
      break;
    }
  delete c;
  // Room again for what waits in the socket's queue.
  if (g_listener && g_listen >= 0 && g_connections.size() < kMaxConnections) G_UI_start_filehdr(g_listener);
}

// Runs the complete requests in order of arrival, when links are taken.
void serve_waiting()
{
  // A macro that dispatches events (a run, a question) must not start the
  // next request inside itself: that one waits for its end. Links wait
  // during start-up and while a model runs, so a macro never acts on a
  // half-made viewer or on results being computed.
  if (g_serving || !g_accepting || gui_model_running()) {
    update_timer();
    return;
  }
  g_serving = true;
  for (;;) {
    Connection *next = nullptr;
    for (Connection *c : g_connections)
      if (c->complete) {
        next = c;
        break;
      }
    if (!next) break;
    char answer[64];
    gui_service_request(next->line.c_str(), answer, sizeof answer);
    // The macro may have closed the service (and with it the connection).
    bool still_open = false;
    for (Connection *c : g_connections) still_open = still_open || c == next;
    if (!still_open) break;
    write_all(next->fd, std::string(answer) + "\n");
    close_connection(next);
    if (!g_accepting || gui_model_running()) break;
  }
  g_serving = false;
  update_timer();
}

// Reads what a connection has sent; a complete line waits to be served.
void on_readable(G_UI_filehdr, void *data)
{
  Connection *c = static_cast<Connection *>(data);
  char buf[512];
  for (;;) {
    ssize_t n = read(c->fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;  // the rest later
    if (n <= 0) {
      gui_report("Error: hlpmacro request refused: not one line of at most %d characters\n", HT_ADDRESS_MAX);
      close_connection(c);
      return;
    }
    for (ssize_t i = 0; i < n; i++) {
      if (buf[i] == '\n') {
        // One line is the whole request: what follows it is not read.
        G_UI_stop_filehdr(c->handler);
        c->complete = true;
        serve_waiting();
        return;
      }
      c->line += buf[i];
      if (c->line.size() > HT_ADDRESS_MAX) {
        gui_report("Error: hlpmacro request refused: not one line of at most %d characters\n",
                   HT_ADDRESS_MAX);
        close_connection(c);
        return;
      }
    }
  }
}

void accept_one(int fd)
{
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
    gui_report("Error: hlpmacro request from another user refused\n");
    close(fd);
    return;
  }
  Connection *c = new Connection;
  c->fd = fd;
  c->opened_ms = now_ms();
  if (!g_spare.empty()) {
    c->handler = g_spare.back();
    g_spare.pop_back();
  } else {
    c->handler = G_UI_create_filehdr();
  }
  G_UI_set_filehdrproc(c->handler, on_readable, c);
  G_UI_set_filehdr_fd(c->handler, fd);
  G_UI_start_filehdr(c->handler);
  g_connections.push_back(c);
}

void on_listener(G_UI_filehdr, void *)
{
  while (g_connections.size() < kMaxConnections) {
    int fd = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    accept_one(fd);
  }
  // Full: the rest stay in the socket's queue until a connection is done.
  if (g_connections.size() >= kMaxConnections) G_UI_stop_filehdr(g_listener);
  update_timer();
}

// Waiting requests are tried again, and connections past the limit closed.
void on_tick(G_UI_timer, void *)
{
  long now = now_ms();
  std::vector<Connection *> late;
  for (Connection *c : g_connections)
    if (!c->complete && now - c->opened_ms > kRequestLimitMs) late.push_back(c);
  for (Connection *c : late) {
    gui_report("Error: hlpmacro request refused: no line within %ld seconds\n", kRequestLimitMs / 1000);
    close_connection(c);
  }
  serve_waiting();
}

// The timer runs only while there is a connection to watch.
void update_timer()
{
  if (!g_timer) return;
  if (g_connections.empty()) {
    G_UI_stop_timer(g_timer);
  } else if (!G_UI_timer_running(g_timer)) {
    G_UI_start_timer(g_timer);
  }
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

namespace {

// TESK_LINK_TIMEOUT in seconds when it is a positive number, else the
// default.
double link_timeout_seconds()
{
  const char *text = getenv("TESK_LINK_TIMEOUT");
  char *end = nullptr;
  double v = text && *text ? strtod(text, &end) : 0;
  return end && *end == '\0' && v > 0 && v < 1e6 ? v : kClientTimeoutSeconds;
}

long left_ms(long deadline)
{
  long left = deadline - now_ms();
  return left > 0 ? left : 0;
}

// Connects to the service by the deadline; a queue that is full now may
// have room in a moment. 0 with *out set, else the error (ETIMEDOUT when
// the time ran out).
int connect_until(const struct sockaddr_un *sa, long deadline, int *out)
{
  for (;;) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    if (connect(fd, (const struct sockaddr *)sa, sizeof *sa) == 0) {
      *out = fd;
      return 0;
    }
    int err = errno;
    close(fd);
    if (err != EAGAIN && err != EINTR) return err;
    if (left_ms(deadline) == 0) return ETIMEDOUT;
    poll(nullptr, 0, 10);
  }
}

bool send_until(int fd, const std::string &text, long deadline)
{
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += (size_t)n;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    struct pollfd p = {fd, POLLOUT, 0};
    if (left_ms(deadline) == 0 || poll(&p, 1, (int)left_ms(deadline)) < 0) return false;
  }
  return true;
}

// Reads one line (at most 4,096 characters) by the deadline; a viewer that
// closes without a newline has said all it says.
bool receive_line_until(int fd, long deadline, std::string *line)
{
  char c;
  for (;;) {
    ssize_t n = read(fd, &c, 1);
    if (n == 1) {
      if (c == '\n' || line->size() >= 4096) return true;
      *line += c;
      continue;
    }
    if (n == 0) return true;
    if (errno != EAGAIN && errno != EINTR) return true;
    long left = left_ms(deadline);
    if (left == 0) return false;
    struct pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, (int)left);
  }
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
    gui_report("Error: hlpmacro address longer than %d characters refused\n", HT_ADDRESS_MAX);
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
      gui_report("Error: hlpmacro address with control characters refused\n");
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
    gui_report("Error: the hlpmacro service folder name is too long; the service stays off\n");
    return;
  }
  if (!private_folder(folder)) {
    gui_report("Error: %s is not a private folder of this user; the hlpmacro service stays off\n",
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
      gui_report("Another viewer receives the hlpmacro links of this user\n");
      close(fd);
      return;
    }
    unlink(sa.sun_path);
    if (bind(fd, (struct sockaddr *)&sa, sizeof sa) != 0) {
      close(fd);
      return;
    }
  }
  // As long a queue as the system gives: a page that sends many links at
  // once finds room for every one while the viewer reads them.
  if (listen(fd, SOMAXCONN) != 0) {
    close(fd);
    return;
  }
  g_listen = fd;
  g_socket_path = sa.sun_path;
  if (!g_listener) g_listener = G_UI_create_filehdr();
  G_UI_set_filehdrproc(g_listener, on_listener, nullptr);
  G_UI_set_filehdr_fd(g_listener, fd);
  G_UI_start_filehdr(g_listener);
  if (!g_timer) g_timer = G_UI_create_timer();
  G_UI_set_timerproc(g_timer, on_tick, nullptr);
  G_UI_set_timer_interval(g_timer, kRetryMs);
}

void ht_close_service()
{
  if (g_timer) G_UI_stop_timer(g_timer);
  while (!g_connections.empty()) close_connection(g_connections.front());
  if (g_listen < 0) return;
  G_UI_stop_filehdr(g_listener);
  G_UI_set_filehdr_fd(g_listener, -1);
  close(g_listen);
  g_listen = -1;
  unlink(g_socket_path.c_str());
  g_socket_path.clear();
}

void gui_accept_links(int on)
{
  g_accepting = on != 0;
  // Links that arrived while they were held are served now.
  if (g_accepting && !g_connections.empty()) serve_waiting();
}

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
  // Every step is bounded: a viewer that is stuck, or busy with a dialog,
  // must not leave the desktop's handler hanging for good.
  double seconds = link_timeout_seconds();
  long deadline = now_ms() + (long)(seconds * 1000);
  int fd = -1;
  int rc = connect_until(&sa, deadline, &fd);
  if (rc == ENOENT || rc == ECONNREFUSED) {
    fprintf(stderr, "teskvora: no running viewer to hand %s to\n", address);
    return 1;
  }
  if (rc != 0) {
    fprintf(stderr, "teskvora: the running viewer did not take %s within %g seconds (%s)\n", address, seconds,
            rc == ETIMEDOUT ? "it takes no links at the moment" : strerror(rc));
    return 1;
  }
  std::string request = std::string(address) + "\n";
  std::string answer;
  bool sent = send_until(fd, request, deadline);
  bool answered = sent && receive_line_until(fd, deadline, &answer);
  close(fd);
  if (!sent) {
    fprintf(stderr, "teskvora: the viewer did not take %s\n", address);
    return 1;
  }
  if (!answered) {
    fprintf(stderr,
            "teskvora: the viewer did not answer %s within %g seconds; it may still be busy with it "
            "(TESK_LINK_TIMEOUT sets the wait in seconds)\n",
            address, seconds);
    return 1;
  }
  if (!answer.empty()) printf("%s\n", answer.c_str());
  return 0;
}
