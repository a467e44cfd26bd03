// The Print dialog and the print-at-once action.
#include "print_dialog.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "notice.h"
#include "tools.h"
#include "window_adapter.h"

namespace {

// Edits the toolkit's print settings in a dialog and prints the drawing area by redrawing it in
// printing mode. The toolkit holds the settings; the controls are filled from it on opening and
// written back by Save and Ok. Save keeps the values, while Ok stores them, prints through
// gui_print_now and then puts the earlier settings back. gui_print_now and gui_print_view_to_file
// share redraw_for_print and differ in the function they install to decide about an existing file.
G_UI_object g_pd[TESK_PD_COUNT];
int g_open = 0;

// The flag is cleared before the toolkit call, so that on_dialog, should it run with the close
// reason, finds the dialog already closed and does not close it again.
void close_dialog()
{
  g_open = 0;
  G_UI_close_dialog(g_pd[TESK_PD_DIALOG]);
}
const char *(*g_chooser)(const char *current) = nullptr;

// The sheet the settings describe, portrait, in cm.
const double kSheetWidth = 21.0, kSheetHeight = 29.7;

struct geometry {
  double lma, width, tma, height;
};

// The order must match the values array in store_settings: left margin, width, top margin, height.
const int kFields[4] = {TESK_PD_LMA, TESK_PD_WIDTH, TESK_PD_TMA, TESK_PD_HEIGHT};

geometry stored_geometry()
{
  return {G_UI_get_pr_lma(), G_UI_get_pr_width(), G_UI_get_pr_tma(), G_UI_get_pr_height()};
}

void show_field(int which, double v)
{
  char text[64];
  // One decimal of a centimetre is a millimetre; a stored 2.54 is shown as 2.5.
  snprintf(text, sizeof text, "%.1f", v);
  G_UI_set_input_string(g_pd[which], text);
}

// Writes the stored settings into the controls.
void show_settings()
{
  const geometry g = stored_geometry();
  show_field(TESK_PD_LMA, g.lma);
  show_field(TESK_PD_WIDTH, g.width);
  show_field(TESK_PD_TMA, g.tma);
  show_field(TESK_PD_HEIGHT, g.height);
  const int landscape = G_UI_get_pr_landscape();
  G_UI_set_button_state(g_pd[TESK_PD_LANDSCAPE], landscape);
  G_UI_set_button_state(g_pd[TESK_PD_PORTRAIT], !landscape);
  const int to_file = G_UI_get_pr_to_file();
  G_UI_set_button_state(g_pd[TESK_PD_TOFILE], to_file);
  G_UI_set_button_state(g_pd[TESK_PD_PRINTER], !to_file);
}

// Why a geometry does not fit on the sheet, or null when it does.
const char *misfit(const geometry &g)
{
  // The first check that fails gives the message, so the user sees one reason at a time.
  if (g.lma < 0 || g.tma < 0) return "Error: a margin must not be negative.";
  if (g.width <= 0 || g.height <= 0) return "Error: the width and the height must be above 0.";
  // The 1e-6 allows for rounding, since most tenths have no exact binary form. A left margin of
  // 2.0 with a width of 19.0 gives 21.0 and fits; with 19.5 it gives 21.5 and is refused.
  if (g.lma + g.width > kSheetWidth + 1e-6) return "Error: left margin and width exceed the page width (21.0 cm).";
  if (g.tma + g.height > kSheetHeight + 1e-6)
    return "Error: top margin and height exceed the page height (29.7 cm).";
  return nullptr;
}

// Stores the dialog's values as the toolkit's settings. A field that does
// not hold a number keeps its setting (and shows it again); a page geometry
// that does not fit on the sheet is refused whole. The radio pairs are
// always stored.
void store_settings()
{
  // Starting from the stored values means that a field which cannot be read brings its old value
  // into the fit test.
  geometry g = stored_geometry();
  double *values[4] = {&g.lma, &g.width, &g.tma, &g.height};
  for (int i = 0; i < 4; ++i) {
    double v = 0;
    if (gui_read_number_field(g_pd[kFields[i]], &v)) *values[i] = v;
  }
  // The four values are stored together or not at all, as a new margin may fit only with the width
  // entered beside it.
  if (const char *why = misfit(g)) {
    gui_error_box(why, "The page settings are kept.", nullptr);
  } else {
    G_UI_set_pr_lma((float)g.lma);
    G_UI_set_pr_width((float)g.width);
    G_UI_set_pr_tma((float)g.tma);
    G_UI_set_pr_height((float)g.height);
  }
  // Reading one button of each pair is enough, because radio_pair keeps the other its opposite.
  G_UI_set_pr_landscape(G_UI_get_button_state(g_pd[TESK_PD_LANDSCAPE]));
  G_UI_set_pr_to_file(G_UI_get_button_state(g_pd[TESK_PD_TOFILE]));
  // Read back from the toolkit, so that the fields show what is in force, also after a refusal.
  const geometry now = stored_geometry();
  show_field(TESK_PD_LMA, now.lma);
  show_field(TESK_PD_WIDTH, now.width);
  show_field(TESK_PD_TMA, now.tma);
  show_field(TESK_PD_HEIGHT, now.height);
}

// A click has inverted the button; exactly one of the pair stays ticked.
void radio_pair(int clicked, int other)
{
  // Clicking the ticked button has just unticked it and left both off, so it is ticked again.
  // Clicking the unticked one has left both on, and the next step clears the other.
  if (!G_UI_get_button_state(g_pd[clicked]) && !G_UI_get_button_state(g_pd[other]))
    G_UI_set_button_state(g_pd[clicked], 1);
  if (G_UI_get_button_state(g_pd[clicked])) G_UI_set_button_state(g_pd[other], 0);
}

const char *choose_print_file(const char *current)
{
  if (g_chooser) return g_chooser(current);
  // Pairs of label and pattern, each string ended by a zero byte. The zero written last and the
  // one the literal adds by itself end the list with an empty string.
  const char filter[] = "PDF files (*.pdf)\0*.pdf\0SVG files (*.svg)\0*.svg\0PNG images (*.png)\0*.png\0";
  return G_UI_show_save_fileselector(nullptr, "TESK: Print to file", ".", filter, current);
}

// A print file that exists is replaced only when the user agrees.
int g_declined = 0;
int ask_replace(const char *file)
{
  // The answer is kept so that gui_print_now can tell a print the user declined from one that
  // failed.
  g_declined = !gui_question_box("The file exists:", file, "Replace it?");
  return !g_declined;
}

struct saved_settings {
  int landscape, to_file;
  float lma, tma, width, height;
  // Strings of their own, because the setters called before restore may change what the toolkit's
  // pointers refer to.
  std::string file, command;
};

saved_settings remember()
{
  return {G_UI_get_pr_landscape(), G_UI_get_pr_to_file(), G_UI_get_pr_lma(),     G_UI_get_pr_tma(),
          G_UI_get_pr_width(),     G_UI_get_pr_height(),  G_UI_get_pr_filename(), G_UI_get_pr_command()};
}

void restore(const saved_settings &s)
{
  G_UI_set_pr_landscape(s.landscape);
  G_UI_set_pr_to_file(s.to_file);
  G_UI_set_pr_lma(s.lma);
  G_UI_set_pr_tma(s.tma);
  G_UI_set_pr_width(s.width);
  G_UI_set_pr_height(s.height);
  G_UI_set_pr_filename(s.file.c_str());
  G_UI_set_pr_command(s.command.c_str());
}

// Ok: prints with the dialog's values without keeping them.
void print_with_dialog_values()
{
  // Taken before the first change, since the file name is set ahead of store_settings. The chooser
  // also runs before any setter, so a cancel leaves nothing to restore.
  const saved_settings before = remember();
  if (G_UI_get_button_state(g_pd[TESK_PD_TOFILE])) {
    const char *path = choose_print_file(G_UI_get_pr_filename());
    if (!path || !*path) return;  // cancelled: nothing printed, the dialog stays
    G_UI_set_pr_filename(path);
  }
  store_settings();
  // The result is not needed here: gui_print_now tells the user of a failure itself, and the
  // settings are restored and the dialog closed either way.
  gui_print_now();
  restore(before);
  close_dialog();
}

void on_control(G_UI_object, void *data)
{
  gui_print_dialog_use((int)(long)data);
}

// The close box is Cancel.
void on_dialog(G_UI_object object, void *)
{
  if (G_UI_get_reason(object) == G_UI_REASON_CLOSE && g_open) close_dialog();
}

G_UI_object add(int which, G_UI_object object, const char *help)
{
  g_pd[which] = object;
  G_UI_set_callback(object, on_control, (void *)(long)which);
  gui_set_control_help(object, help);
  return object;
}

// Draws the whole drawing area on a printer page (the area in printing
// mode, everything redrawn, the area back to the screen).
int redraw_for_print()
{
  TESK_GUI *g = gui_state();
  if (!g || !g->display) return 0;
  gui_win_make_current(g->display->window);
  // The flag and the draw mode are set around this one redraw and put back whether or not it
  // printed, so that the next redraw goes to the screen again.
  g->printing = 1;
  gui_set_draw_mode(2);
  const int printed = gui_shell_redraw_all();
  gui_set_draw_mode(1);
  g->printing = 0;
  return printed;
}

}  // namespace

void gui_create_print_dialog(void)
{
  // Besides building the controls twice, a second pass would also reset the destination,
  // orientation and file name set at the end.
  if (g_pd[TESK_PD_DIALOG]) return;
  G_UI_object d = G_UI_bgn_dialog(290, 185);
  g_pd[TESK_PD_DIALOG] = d;
  G_UI_set_title(d, "TESK: Print");
  G_UI_set_icon_name(d, "Print");
  G_UI_set_callback(d, on_dialog, nullptr);
  G_UI_bgn_panel(0, 0, 290, 185);
  const struct {
    int which;
    const char *label;
    const char *help;
    int x, y;
  } fields[] = {{TESK_PD_LMA, "Left Margin", "Print/Left Margin", 5, 8},
                {TESK_PD_WIDTH, "Width", "Print/Width", 150, 8},
                {TESK_PD_TMA, "Top Margin", "Print/Top Margin", 5, 38},
                {TESK_PD_HEIGHT, "Height", "Print/Height", 150, 38}};
  for (const auto &f : fields) {
    G_UI_add_label(f.x, f.y + 2, 75, 20, f.label);
    add(f.which, G_UI_add_input(f.x + 78, f.y, 55, 24, 256), f.help);
  }
  gui_set_control_help(G_UI_add_label(5, 72, 80, 20, "Orientation"), "Print/Orientation");
  add(TESK_PD_PORTRAIT, G_UI_add_radio_button(90, 70, 90, 24, "Portrait"), "Print/Orientation");
  add(TESK_PD_LANDSCAPE, G_UI_add_radio_button(185, 70, 100, 24, "Landscape"), "Print/Orientation");
  gui_set_control_help(G_UI_add_label(5, 102, 80, 20, "Destination"), "Print/destination");
  add(TESK_PD_TOFILE, G_UI_add_radio_button(90, 100, 90, 24, "To file"), "Print/Destination");
  add(TESK_PD_PRINTER, G_UI_add_radio_button(185, 100, 100, 24, "Printer"), "Print/Destination");
  const struct {
    int which;
    const char *label, *help;
  } buttons[] = {{TESK_PD_SAVE, "Save", "Print/Save"},
                 {TESK_PD_RESET, "Reset", "Print/Reset"},
                 {TESK_PD_CANCEL, "Cancel", "Print/Cancel"},
                 {TESK_PD_OK, "Ok", "Print/Ok"}};
  // Buttons 65 wide in steps of 71 start at 5, 76, 147 and 218; the last ends at 283 in a dialog
  // 290 wide.
  int x = 5;
  for (const auto &b : buttons) {
    add(b.which, G_UI_add_push_button(x, 150, 65, 28, b.label), b.help);
    x += 71;
  }
  G_UI_end_panel();
  G_UI_end_dialog();
  // The viewer prints portrait on the printer unless told otherwise.
  G_UI_set_pr_to_file(0);
  G_UI_set_pr_landscape(0);
  G_UI_set_pr_filename("tesk_image.pdf");
}

void gui_show_print_dialog(void)
{
  if (!g_pd[TESK_PD_DIALOG]) return;
  // Filling the controls on opening drops edits left in them by an earlier Cancel.
  show_settings();
  G_UI_set_title(g_pd[TESK_PD_DIALOG], "TESK: Print");
  g_open = 1;
  G_UI_open_dialog(g_pd[TESK_PD_DIALOG], 0);
}

int gui_print_dialog_is_open(void) { return g_open; }

G_UI_object gui_print_dialog_object(int which)
{
  return which >= 0 && which < TESK_PD_COUNT ? g_pd[which] : nullptr;
}

void gui_set_print_file_chooser(const char *(*chooser)(const char *current))
{
  g_chooser = chooser;
}

void gui_print_dialog_use(int which)
{
  switch (which) {
  case TESK_PD_PORTRAIT: radio_pair(TESK_PD_PORTRAIT, TESK_PD_LANDSCAPE); break;
  case TESK_PD_LANDSCAPE: radio_pair(TESK_PD_LANDSCAPE, TESK_PD_PORTRAIT); break;
  case TESK_PD_TOFILE: radio_pair(TESK_PD_TOFILE, TESK_PD_PRINTER); break;
  case TESK_PD_PRINTER: radio_pair(TESK_PD_PRINTER, TESK_PD_TOFILE); break;
  case TESK_PD_SAVE: store_settings(); break;
  case TESK_PD_RESET:
    // Reset changes the toolkit's settings at once, so a later Cancel does not bring the old ones
    // back. The same holds for Save.
    G_UI_reset_pr_setup();
    show_settings();
    break;
  case TESK_PD_CANCEL: close_dialog(); break;
  case TESK_PD_OK: print_with_dialog_values(); break;
  default: break;
  }
}

int gui_print_now(void)
{
  // Cleared first, as a refusal left from an earlier print would hide the failure message of this
  // one.
  g_declined = 0;
  G_UI_set_pr_valid_func(ask_replace);
  const int printed = redraw_for_print();
  // Removed after the redraw, so that the question belongs to this print alone.
  G_UI_set_pr_valid_func(nullptr);
  // A declined replacement returns without a message, since the user made that choice.
  if (printed || g_declined) return printed;
  // A page the toolkit refused: the user learns why and what else works.
  if (G_UI_get_pr_to_file())
    gui_error_box("Could not print into the file", G_UI_get_pr_filename(), nullptr);
  else
    gui_message_box("There is no printer to print on: nothing was printed.",
                    "Print into a file with File > Print... > To file, or start the viewer",
                    "with -print FILE.pdf (or .svg, .png) to print the current view.");
  return 0;
}

namespace {
// -print names its target on purpose: an existing file is replaced.
int replace_existing(const char *)
{
  // The same answer ask_replace gives when the user agrees.
  return 1;
}
}  // namespace

int gui_print_view_to_file(const char *file)
{
  TESK_GUI *g = gui_state();
  if (!file || !*file || !g || !g->display) return 0;
  // These settings are not put back afterwards: destination, file name and portrait stay as set
  // here, unlike those of a print started by the dialog's Ok.
  G_UI_set_pr_to_file(1);
  G_UI_set_pr_filename(file);
  G_UI_set_pr_landscape(0);
  G_UI_set_pr_valid_func(replace_existing);
  G_UI_reset_pr_page(g->display->draw_area);
  int ok = redraw_for_print();
  G_UI_set_pr_valid_func(nullptr);
  // Failure is reported as text and by the result, with no box to answer as in gui_print_now.
  if (!ok) gui_report("Error: could not print into %s\n", file);
  return ok;
}
