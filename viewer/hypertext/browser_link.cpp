// The browser link: choosing the browser, starting its command with an
// address, and the hooks with their defaults.
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hypertext_internal.h"
#include "notice.h"

extern char **environ;

namespace {

// Browser kinds of the command line.
enum { kDefault = 0, kNetscape = 1, kExplorer = 2, kNone = 3 };

TESK_HYPERTEXT_HOOKS g_hooks = {};
int g_option = kDefault; // the kind given with -html
bool g_on = false;       // a browser command was found and the link is set up
std::vector<pid_t> g_browsers; // started browser commands not yet reaped

void print_lines(const char *l1, const char *l2, const char *l3)
{
  gui_report("%s%s%s%s%s\n", l1 ? l1 : "", l2 ? "\n" : "", l2 ? l2 : "", l3 ? "\n" : "", l3 ? l3 : "");
}

// A started browser command usually hands the address to a browser that
// runs already and ends at once; it is reaped at the next address.
void reap_browsers()
{
  for (size_t i = 0; i < g_browsers.size();) {
    int status;
    pid_t r = waitpid(g_browsers[i], &status, WNOHANG);
    if (r == 0) {
      i++;
      continue;
    }
    g_browsers.erase(g_browsers.begin() + (long)i);
  }
}

// Is the command's program there: a path that can be run, or a name found
// along PATH.
bool command_exists(const char *program)
{
  if (strchr(program, '/')) return access(program, X_OK) == 0;
  const char *path = getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

const TESK_HYPERTEXT_HOOKS *ht_hooks()
{
  return &g_hooks;
}

const TESK_HYPERTEXT_HOOKS *gui_hypertext_hooks(void)
{
  return &g_hooks;
}

void gui_set_hypertext_hooks(const TESK_HYPERTEXT_HOOKS *hooks)
{
  if (hooks) g_hooks = *hooks;
  else g_hooks = TESK_HYPERTEXT_HOOKS();
}

void ht_error(const char *l1, const char *l2, const char *l3)
{
  if (g_hooks.show_error) g_hooks.show_error(l1, l2, l3);
  else print_lines(l1, l2, l3);
}

void ht_message(const char *l1, const char *l2, const char *l3)
{
  if (g_hooks.show_message) g_hooks.show_message(l1, l2, l3);
  else print_lines(l1, l2, l3);
}

void ht_titled(const char *title, const char *l1, const char *l2, const char *l3)
{
  if (g_hooks.show_titled) g_hooks.show_titled(title, l1, l2, l3);
  else print_lines(l1, l2, l3);
}

int ht_ask(const char *l1, const char *l2, const char *l3)
{
  if (g_hooks.ask) return g_hooks.ask(l1, l2, l3) ? 1 : 0;
  print_lines(l1, l2, l3);
  return 0;
}

void ht_unavailable(const char *what)
{
  if (g_hooks.feature_unavailable) g_hooks.feature_unavailable(what);
  else gui_report("%s is not available yet.\n", what);
}

pid_t ht_spawn(const char *const *argv, int wait, int *status)
{
  if (!argv || !argv[0] || !*argv[0]) {
    errno = ENOENT;
    return -1;
  }
  pid_t pid;
  int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char *const *>(argv), environ);
  if (err != 0) {
    errno = err;
    return -1;
  }
  if (wait) {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (status) *status = st;
  }
  return pid;
}

int gui_browser_command(char *buf, unsigned long size, const char **words, int max)
{
  const char *env = getenv("TESK_BROWSER");
  const char *text = env && *env ? env : "xdg-open";
  if (!buf || size == 0 || !words || max <= 0) return 0;
  snprintf(buf, size, "%s", text);
  int n = 0;
  char *save = nullptr;
  for (char *w = strtok_r(buf, " \t", &save); w && n < max; w = strtok_r(nullptr, " \t", &save))
    words[n++] = w;
  return n;
}

int ht_browser_chosen()
{
  return g_option != kDefault && g_option != kNone;
}

void gui_set_browser(int browser)
{
  g_option = browser;
  if (browser == kNone) g_on = false;
}

int gui_browser_link_on(void)
{
  return g_on;
}

void gui_init_browser_link(int browser)
{
  g_option = browser;
  g_on = false;
  if (browser == kNone) return;
  // Both browser kinds use the same command; the link is on when there is
  // a command to start.
  char buf[1024];
  const char *words[64];
  int n = gui_browser_command(buf, sizeof buf, words, 64);
  if (n > 0 && command_exists(words[0])) g_on = true;
  else gui_report("No help browser found (%s); help pages will not open.\n", n > 0 ? words[0] : "");
  gui_set_macro_proc(gui_run_macro);
  // The service runs even without a browser command: pages opened in a
  // browser by hand still send their links to the viewer.
  ht_open_service();
}

int gui_open_address(const char *address)
{
  if (!g_on || !address) return 0;
  if (strlen(address) > HT_ADDRESS_MAX) {
    gui_report("Error: help address longer than %d characters: not opened\n", HT_ADDRESS_MAX);
    return 0;
  }
  reap_browsers();
  char buf[1024];
  const char *words[65];
  int n = gui_browser_command(buf, sizeof buf, words, 63);
  if (n <= 0) return 0;
  words[n++] = address;
  words[n] = nullptr;
  pid_t pid = ht_spawn(words, 0, nullptr);
  if (pid < 0) {
    std::string first = std::string("Helpserver ") +
                        (g_option == kNetscape ? "NETSCAPE" : "IEXPLORE") + " cannot be started";
    ht_titled(getenv("TESK_BROWSER") && *getenv("TESK_BROWSER") ? getenv("TESK_BROWSER")
                                                                  : "xdg-open",
              first.c_str(), "Please check your environment settings", "or select another browser.");
    return 0;
  }
  g_browsers.push_back(pid);
  return 1;
}
