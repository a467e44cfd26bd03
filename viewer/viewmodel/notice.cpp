/*
 * Shows the viewer's boxes, questions and notices and keeps the last text of each kind for later
 * reading. A box function first passes its lines to remember, which joins them and, in unattended
 * use, prints them. The toolkit's dialog follows only in attended use; otherwise questions return
 * the preset answer. Reports go another way: gui_report formats the text, stores it apart from the
 * box text and sends it to the binding's hook or to standard output.
 */
#include "notice.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "binding_hooks.h"
#include "panelkit.h"

namespace {

const char kCaption[] = "TESK Viewer";
bool g_unattended = false;
int g_answer = 1;
std::string g_last;
std::string g_last_report;

G_UI_object g_notice_dialog = nullptr;
G_UI_object g_notice_label = nullptr;

// Unattended, every box is also written on standard output, so scripted
// runs keep what the user would have seen.
void remember(const char *l1, const char *l2, const char *l3)
{
  // The third line counts only when there is a second: "a", null and "c" keep just "a".
  g_last = l1 ? l1 : "";
  if (l2) {
    g_last += "\n";
    g_last += l2;
    if (l3) {
      g_last += "\n";
      g_last += l3;
    }
  }
  // Flushed at once, so a script sees each box when it happens.
  if (g_unattended) {
    printf("%s\n", g_last.c_str());
    fflush(stdout);
  }
}

void on_notice_dismiss(G_UI_object, void *)
{
  G_UI_close_dialog(g_notice_dialog);
}

}  // namespace

int gui_window_system(void)
{
  // The Qt platform is looked at first, so "offscreen" gives 1 even where DISPLAY is set, and
  // another platform name gives 2 even where it is not.
  const char *qpa = getenv("QT_QPA_PLATFORM");
  if (qpa && (strcmp(qpa, "offscreen") == 0 || strcmp(qpa, "minimal") == 0)) return 1;
  if (qpa && *qpa) return 2;
  const char *x = getenv("DISPLAY"), *w = getenv("WAYLAND_DISPLAY");
  return ((x && *x) || (w && *w)) ? 2 : 0;
}

int gui_unattended(void)
{
  return g_unattended ? 1 : 0;
}

void gui_set_unattended(int on, int answer)
{
  g_unattended = on != 0;
  g_answer = answer;
}

const char *gui_last_notice(void)
{
  return g_last.c_str();
}

void gui_report(const char *format, ...)
{
  // Longer text is cut to 2047 characters; vsnprintf still ends it with a zero.
  char line[2048];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format ? format : "", ap);
  va_end(ap);
  std::string text = line;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // Stored without a line end; one is then added, so "x" and "x\n\n" are both sent as "x\n".
  g_last_report = text;
  text += '\n';
  if (const TESK_VIEWER_HOOKS *h = gui_viewer_hooks(); h && h->print_problem) {
    h->print_problem(text.c_str());
  } else {
    fputs(text.c_str(), stdout);
    fflush(stdout);
  }
}

const char *gui_last_report(void)
{
  return g_last_report.c_str();
}

void gui_error_box(const char *l1, const char *l2, const char *l3)
{
  remember(l1, l2, l3);
  if (!g_unattended) G_UI_show_error(nullptr, kCaption, l1, l2, l3);
}

void gui_message_box(const char *l1, const char *l2, const char *l3)
{
  remember(l1, l2, l3);
  if (!g_unattended) G_UI_show_message(nullptr, kCaption, l1, l2, l3);
}

void gui_titled_box(const char *title, const char *l1, const char *l2, const char *l3)
{
  remember(l1, l2, l3);
  if (!g_unattended) G_UI_show_message(nullptr, title ? title : kCaption, l1, l2, l3);
}

int gui_question_box(const char *l1, const char *l2, const char *l3)
{
  return gui_question_box_titled(kCaption, l1, l2, l3);
}

int gui_question_box_titled(const char *caption, const char *l1, const char *l2, const char *l3)
{
  remember(l1, l2, l3);
  if (g_unattended) return g_answer;
  return G_UI_show_question(nullptr, caption, l1, l2, l3);
}

int gui_choice_box(const char *l1, const char *l2, const char *l3)
{
  remember(l1, l2, l3);
  if (g_unattended) return g_answer;
  return G_UI_show_choice(nullptr, kCaption, l1, l2, l3);
}

int gui_caution_box(const char *l1, const char *l2, const char *l3)
{
  remember(l1, l2, l3);
  if (g_unattended) return g_answer;
  return G_UI_show_question_default_no(nullptr, kCaption, l1, l2, l3);
}

void gui_about_box(const char *title, const char *text)
{
  remember(text ? text : "", nullptr, nullptr);
  if (!g_unattended) G_UI_show_about(nullptr, title, text);
}

void gui_feature_unavailable(const char *what)
{
  std::string text = std::string(what ? what : "This feature") + " is not available yet.";
  remember(text.c_str(), nullptr, nullptr);
  // In unattended use remember has already printed the text, so going on would print it twice and
  // open a window.
  if (g_unattended) return;
  printf("%s\n", text.c_str());
  // The dialog is built on the first call and then kept; later calls only change its label before
  // opening it.
  if (!g_notice_dialog) {
    g_notice_dialog = G_UI_bgn_dialog(360, 90);
    G_UI_set_title(g_notice_dialog, kCaption);
    g_notice_label = G_UI_add_label(10, 10, 340, 40, "");
    G_UI_object ok = G_UI_add_push_button(140, 55, 80, 25, "Dismiss");
    G_UI_set_callback(ok, on_notice_dismiss, nullptr);
    G_UI_end_dialog();
  }
  G_UI_set_object_label(g_notice_label, text.c_str());
  G_UI_open_dialog(g_notice_dialog, 1);
}
