/*
 * Asks the user whether to log a crash and later reports the outcome. Both entry points first look
 * for an answer preset in the environment and for a usable window system, and fall back to
 * standard error without a dialog. The callbacks pass the user's choice to the waiting loop
 * through g_answer.
 */
#include "crash_dialog.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "notice.h"
#include "panelkit.h"

namespace {

const char kQuestion[] =
    "A critical exception has occurred in the TESK Software\n"
    "Press OK to log the exception information\n"
    "or press Cancel to abort the program rightaway";

bool g_toolkit = false;
// Stays -1 until a button or the close box decides; the event loop waits on this.
int g_answer = -1;
G_UI_object g_dialog = nullptr;

// 1 ok, 0 cancel, -1 not given.
int preset_answer()
{
  const char *a = getenv("TESK_CRASH_ANSWER");
  if (!a || !*a) return -1;
  // Case is ignored, and anything but "cancel" or "no" counts as OK, so "NO" gives 0 and "yes"
  // gives 1.
  return strcasecmp(a, "cancel") != 0 && strcasecmp(a, "no") != 0;
}

// Whether a person can see a window.
bool can_show_windows()
{
  return gui_window_system() == 2;
}

void start_toolkit()
{
  // Asking and telling can happen in one process, so the toolkit is started just once.
  if (g_toolkit) return;
  static int argc = 1;
  static char name[] = "teskvora";
  static char *argv[] = {name, nullptr};
  G_UI_init_app(&argc, argv);
  g_toolkit = true;
}

void on_button(G_UI_object, void *data)
{
  // OK is registered with a non-null data pointer and Cancel with null.
  g_answer = data ? 1 : 0;
  G_UI_close_dialog(g_dialog);
}

void on_dialog(G_UI_object object, void *)
{
  // The close box counts as Cancel.
  if (G_UI_get_reason(object) == G_UI_REASON_CLOSE && g_answer < 0) g_answer = 0;
}

}  // namespace

int crash_dialog_ask(void)
{
  int preset = preset_answer();
  if (preset >= 0) return preset;
  if (!can_show_windows()) {
    fprintf(stderr, "TESK Critical Exception\n%s\n(no window can be shown: logging it)\n",
            kQuestion);
    return 1;
  }
  start_toolkit();
  g_dialog = G_UI_bgn_dialog(420, 120);
  G_UI_set_title(g_dialog, "TESK Critical Exception");
  G_UI_set_callback(g_dialog, on_dialog, nullptr);
  G_UI_add_label(12, 10, 396, 60, kQuestion);
  G_UI_object ok = G_UI_add_push_button(110, 82, 90, 28, "OK");
  G_UI_object cancel = G_UI_add_push_button(220, 82, 90, 28, "Cancel");
  G_UI_set_callback(ok, on_button, (void *)1);
  G_UI_set_callback(cancel, on_button, nullptr);
  G_UI_end_dialog();
  G_UI_open_dialog(g_dialog, 0);
  // If events run out before an answer, g_answer is still -1 and the result is 0, as for Cancel.
  while (g_answer < 0 && G_UI_next_event()) {
  }
  return g_answer > 0;
}

void crash_dialog_tell(const char *title, const char *text)
{
  if (preset_answer() >= 0 || !can_show_windows()) {
    fprintf(stderr, "%s: %s\n", title, text);
    return;
  }
  start_toolkit();
  G_UI_show_error(nullptr, title, text, nullptr, nullptr);
}
