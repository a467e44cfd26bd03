// The Viewer Options dialog.
#include "options_dialog.h"

#include <stdio.h>
#include <string.h>

#include "options.h"
#include "tools.h"

namespace {

// Lets the user edit viewer options through controls kept by index in one table. A control's
// callback receives its index and passes it to gui_options_dialog_use, which hands the option's
// key and its value as text to gui_apply_option. The options themselves are what counts:
// gui_refresh_options_dialog copies them into the controls after building and before opening. The
// dialog has to be built first, since showing, refreshing and the freeze switch do nothing while
// the table is empty.
G_UI_object g_od[TESK_OD_COUNT];

// The number fields: option key, the largest value taken, the option.
struct number_field {
  int which;
  const char *key;
  int max;
  // A pointer to member, so that one loop can read the right field of whatever gui_options
  // returns.
  int TESK_OPTIONS::*option;
};
const number_field kNumbers[] = {
    {TESK_OD_ZOOM, "zoom", 100, &TESK_OPTIONS::zoom},
    {TESK_OD_AUTOSAVE, "autosave", 24 * 60, &TESK_OPTIONS::autosave},
    {TESK_OD_UPDATE, "update", 1000000000, &TESK_OPTIONS::update},
};

void show_number(int which, int value)
{
  char text[32];
  snprintf(text, sizeof text, "%d", value);
  G_UI_set_input_string(g_od[which], text);
}

// Applies one option as an options-file line does (its effects follow).
void apply(const char *key, int value)
{
  char text[32];
  snprintf(text, sizeof text, "%d", value);
  gui_apply_option(key, text);
}

// When gui_read_int_field reports failure nothing is applied. Either way the field is rewritten
// from the option, so text that was not taken gives way to the value in force.
void use_number(const number_field &f)
{
  int v = 0;
  if (gui_read_int_field(g_od[f.which], 0, f.max, &v)) apply(f.key, v);
  show_number(f.which, gui_options()->*f.option);
}

void on_control(G_UI_object, void *data)
{
  gui_options_dialog_use((int)(long)data);
}

G_UI_object add(int which, G_UI_object object, const char *help)
{
  g_od[which] = object;
  // The control's index travels in the callback's data pointer, and on_control casts it back.
  G_UI_set_callback(object, on_control, (void *)(long)which);
  if (help) gui_set_control_help(object, help);
  return object;
}

}  // namespace

void gui_create_options_dialog(void)
{
  if (g_od[TESK_OD_DIALOG]) return;
  G_UI_object d = G_UI_bgn_dialog(250, 220);
  g_od[TESK_OD_DIALOG] = d;
  G_UI_set_title(d, "TESK: Viewer Options");
  G_UI_set_icon_name(d, "Viewer Options");
  G_UI_object panel = G_UI_bgn_panel(0, 0, 250, 220);
  gui_set_control_help(panel, "Option Dialog/option");
  add(TESK_OD_FREEZE, G_UI_add_toggle_button(10, 8, 150, 22, "Freeze"), "Option Dialog/Freeze");
  add(TESK_OD_INTERPOLATION, G_UI_add_toggle_button(10, 33, 150, 22, "Interpolation"),
      "Option Dialog/Interpolation");
  add(TESK_OD_SINGLE_GIZMO, G_UI_add_toggle_button(10, 58, 150, 22, "Single Gizmo"), "Option Dialog/onlinehelp");
  const struct {
    int which;
    const char *before, *after, *help;
  } fields[] = {{TESK_OD_ZOOM, "Zoom", " frames", "Option Dialog/zoom"},
                {TESK_OD_AUTOSAVE, "Save after", " min", "Option Dialog/view saver"},
                {TESK_OD_UPDATE, "Update after", " steps", "Option Dialog/update interface"}};
  // Rows are 30 apart, so the three fields sit at y 88, 118 and 148, above the Ok button at 185.
  int y = 88;
  for (const auto &f : fields) {
    G_UI_add_label(10, y + 2, 85, 20, f.before);
    add(f.which, G_UI_add_input(95, y, 80, 24, 256), f.help);
    G_UI_add_label(178, y + 2, 60, 20, f.after);
    y += 30;
  }
  add(TESK_OD_OK, G_UI_add_push_button(170, 185, 70, 26, "Ok"), nullptr);
  G_UI_end_panel();
  G_UI_end_dialog();
  gui_refresh_options_dialog();
}

void gui_refresh_options_dialog(void)
{
  if (!g_od[TESK_OD_DIALOG]) return;
  const TESK_OPTIONS *o = gui_options();
  G_UI_set_button_state(g_od[TESK_OD_FREEZE], o->freeze != 0);
  G_UI_set_button_state(g_od[TESK_OD_INTERPOLATION], o->interpolation != 0);
  // This option is set to 1 when ticked and 2 when not, unlike the other toggles, so a plain truth
  // test would tick the box for 2 as well.
  G_UI_set_button_state(g_od[TESK_OD_SINGLE_GIZMO], o->singlegizmo == 1);
  for (const number_field &f : kNumbers) show_number(f.which, o->*f.option);
}

void gui_show_options_dialog(void)
{
  if (!g_od[TESK_OD_DIALOG]) return;
  gui_refresh_options_dialog();
  G_UI_open_dialog(g_od[TESK_OD_DIALOG], 1);
}

void gui_enable_freeze_toggle(int enabled)
{
  if (!g_od[TESK_OD_FREEZE]) return;
  if (enabled)
    G_UI_enable_object(g_od[TESK_OD_FREEZE]);
  else
    G_UI_disable_object(g_od[TESK_OD_FREEZE]);
}

G_UI_object gui_options_dialog_object(int which)
{
  return which >= 0 && which < TESK_OD_COUNT ? g_od[which] : nullptr;
}

void gui_options_dialog_use(int which)
{
  switch (which) {
  case TESK_OD_FREEZE: apply("freeze", G_UI_get_button_state(g_od[which])); break;
  case TESK_OD_INTERPOLATION: apply("interpolation", G_UI_get_button_state(g_od[which])); break;
  case TESK_OD_SINGLE_GIZMO: apply("singlegizmo", G_UI_get_button_state(g_od[which]) ? 1 : 2); break;
  case TESK_OD_OK: G_UI_close_dialog(g_od[TESK_OD_DIALOG]); break;
  default:
    // Indexes without a number field, such as the dialog's own, match nothing here and are
    // ignored.
    for (const number_field &f : kNumbers)
      if (f.which == which) use_number(f);
    break;
  }
}
