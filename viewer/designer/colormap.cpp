// The colormap browser "TESK: Colormap Manager": 64 colours a page, the
// pick that every colour button of the gizmos waits on, the colour editor
// for the entries from 16 on, and loading and saving the model's colormap
// file.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "designer_internal.h"
#include "notice.h"
#include "render.h"
#include "viewer_state.h"

using namespace designer;

namespace {

// Runs a single dialog, built on first use and kept, with all its state in b. Cell k of the grid
// shows colour b.page + k, and the button, mouse and editor callbacks change b.page, b.selected or
// the colormap and then redraw. gui_pick_color opens the dialog and handles events itself until
// finish() sets b.done, then returns b.selected. Edits go straight into the live colormap, so
// closing without Ok puts back the selection but not the colours.
constexpr int kArea = 256;   // the square of 8 x 8 cells
constexpr int kEditor = 120; // what the editor adds to the height
constexpr int kHeight = kArea + 20;

struct Browser {
  G_UI_object dialog = nullptr, area = nullptr, edit = nullptr, buttons[6] = {};
  G_UI_object slider[3] = {}, input[3] = {}, caption[3] = {};
  // The first colour shown, a multiple of 64.
  int page = 0;
  // An index into the whole colormap, not a cell; it may lie on a page that is not shown.
  int selected = 0;
  // The selection at opening, put back when the dialog is closed without Ok.
  int start = 0;
  bool picking = false;
  bool done = false;
  bool editing = false;
  // Set while finish() runs, so that the close it causes is not taken for one by the user.
  bool closing = false;
} b;


// The y axis points up, so row 0 is the top one. Cell 10 is column 2 of row 1: s = 32, x = 64 and
// y = 256 - 64 = 192.
void cell_box(int k, float *x, float *y, float *s)
{
  *s = kArea / 8.0f;
  *x = (k % 8) * *s;
  *y = kArea - (k / 8 + 1) * *s;
}

void draw_cell(int k)
{
  float x, y, s;
  cell_box(k, &x, &y, &s);
  const int color = b.page + k;
  if (color >= G_UI_get_num_color()) {
    // Past the end of the colormap: an empty cell.
    G_UI_set_draw_color(0);
    G_UI_fill_rect(x, y, x + s - 1, y + s - 1);
    return;
  }
  if (color == b.selected) {
    // The selected cell is raised and crossed by two diagonals; the others are sunken.
    gui_draw_box(TESK_BOX_UP, x, y, s, s, color, 1, nullptr);
    G_UI_set_draw_color(1);
    G_UI_set_line_width(1);
    G_UI_bgn_line();
    G_UI_add_point(x + 1, y + 1);
    G_UI_add_point(x + s - 2, y + s - 2);
    G_UI_end_line();
    G_UI_bgn_line();
    G_UI_add_point(x + 1, y + s - 1);
    G_UI_add_point(x + s - 2, y + 2);
    G_UI_end_line();
  } else {
    gui_draw_box(TESK_BOX_DOWN, x, y, s, s, color, 1, nullptr);
  }
}

// A negative only_a draws the whole page, otherwise just the two given cells. A number of 64 or
// more matches no cell, so a colour on a later page needs no test by the caller.
void draw_cells(int only_a, int only_b)
{
  if (!b.area) return;
  G_UI_set_draw_area(b.area);
  if (!G_UI_bgn_page(only_a < 0)) return;
  G_UI_set_viewport(0, 0, kArea - 1, kArea - 1);
  for (int k = 0; k < 64; k++)
    if (only_a < 0 || k == only_a || k == only_b) draw_cell(k);
  G_UI_end_page();
}

void show_editor_values()
{
  const float *rgb = G_UI_get_rgb_color(b.selected);
  for (int i = 0; i < 3; i++) {
    // Adding 0.5 before the cut to int rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    const float v = rgb ? rgb[i] * 255.0f + 0.5f : 0;
    G_UI_set_slider_value(b.slider[i], (float)(int)v);
    char buf[16];
    snprintf(buf, sizeof buf, "%.0f", (double)(int)v);
    G_UI_set_input_string(b.input[i], buf);
  }
}

void show_editor(bool on)
{
  b.editing = on;
  // Sets the toggle as well, since the editor is also closed by code, as when one of the first 16
  // colours is refused.
  G_UI_set_button_state(b.edit, on);
  for (int i = 0; i < 3; i++) {
    if (on) {
      G_UI_show_object(b.slider[i]);
      G_UI_show_object(b.input[i]);
      G_UI_show_object(b.caption[i]);
    } else {
      G_UI_hide_object(b.slider[i]);
      G_UI_hide_object(b.input[i]);
      G_UI_hide_object(b.caption[i]);
    }
  }
  // The editor rows lie below the normal height, so the dialog grows from 276 to 396 to show them.
  G_UI_set_object_size(b.dialog, kArea + 80, kHeight + (on ? kEditor : 0));
}

// Loads the selected colour into the editor; the system's first 16 are
// refused.
void load_editor()
{
  if (b.selected < 16) {
    show_editor(false);
    gui_error_box("The first 16 colors in the colormap are allocated",
                  "by the system. All other colors are editable.", "Please choose one of those...");
    return;
  }
  show_editor(true);
  show_editor_values();
}

// Reads the sliders only; on_editor copies a typed number to its slider before calling this.
void apply_editor()
{
  if (b.selected < 16) return;
  float v[3];
  for (int i = 0; i < 3; i++) v[i] = (float)lroundf(G_UI_get_slider_value(b.slider[i])) / 255.0f;
  G_UI_map_color(b.selected, v[0], v[1], v[2]);
  const int k = b.selected - b.page;
  // After paging, the selected colour may be out of view, and then there is no cell to redraw.
  if (k >= 0 && k < 64) draw_cells(k, k);
}

void select_color(int color)
{
  // Taken before b.selected changes, so that the old cell loses its cross. With colour 5 selected
  // and page 64 shown it is -59, which redraws the whole page.
  const int old = b.selected - b.page;
  b.selected = color;
  draw_cells(old, color - b.page);
  if (b.editing) load_editor();
}

void on_area(G_UI_object area, void *)
{
  switch (G_UI_get_reason(area)) {
  case G_UI_REASON_EXPOSE:
    draw_cells(-1, -1);
    break;
  case G_UI_REASON_BUTTON_PRESS: {
    const int col = (int)(G_UI_get_draw_area_xpos(area) / (kArea / 8.0f));
    // The position counts from the bottom: 255 gives row 0 and 0 gives 255 / 32, cut to row 7.
    const int row = (int)((kArea - 1 - G_UI_get_draw_area_ypos(area)) / (kArea / 8.0f));
    const int color = b.page + col + 8 * row;
    if (col >= 0 && col < 8 && row >= 0 && row < 8 && color < G_UI_get_num_color())
      select_color(color);
    break;
  }
  default:
    break;
  }
}

// Shared by Ok, the window's close and gui_close_colormap_browser. It keeps b.selected as it
// stands, so a caller that wants the old colour back must set it first.
void finish()
{
  if (b.closing) return;
  b.closing = true;  // closing the dialog reports a close of its own
  show_editor(false);
  G_UI_close_dialog(b.dialog);
  // Ends the loop in gui_pick_color.
  b.done = true;
  b.closing = false;
}

void on_button(G_UI_object o, void *data)
{
  switch ((int)(long)data) {
  case 0:  // <<
    // Paging wraps round between 0 and 192 and leaves the selection alone.
    b.page = b.page == 0 ? 192 : b.page - 64;
    draw_cells(-1, -1);
    break;
  case 1:  // >>
    b.page = b.page == 192 ? 0 : b.page + 64;
    draw_cells(-1, -1);
    break;
  case 2:  // Edit...
    // load_editor may refuse the colour, and then releases the toggle again.
    if (G_UI_get_button_state(o)) load_editor();
    else show_editor(false);
    break;
  case 3:  // Load
    if (!gui_shell_load_colormap()) {
      char line[4200];
      TESK_GUI *g = gui_state();
      snprintf(line, sizeof line, "%s.mcm.", g ? g->model_base : "");
      gui_error_box("Unable to load colormap", line, "Using default colormap.");
    }
    draw_cells(-1, -1);
    redraw_all();
    break;
  case 4:  // Save
    gui_shell_save_colormap();  // says itself what went wrong
    break;
  case 5:  // Ok
    finish();
    break;
  default:
    break;
  }
}

void on_editor(G_UI_object o, void *data)
{
  // The slider and the input of one component carry the same index; comparing o tells which of
  // them was changed.
  const int i = (int)(long)data;
  if (o == b.slider[i]) {
    char buf[16];
    snprintf(buf, sizeof buf, "%ld", lroundf(G_UI_get_slider_value(o)));
    G_UI_set_input_string(b.input[i], buf);
  } else {
    double v = 0;
    char extra = 0;
    // The %c catches anything after the number: "12x" converts two items and is refused, while
    // "12" converts one.
    if (sscanf(G_UI_get_input_string(o), "%lf %c", &v, &extra) != 1 || v < 0 || v > 255) {
      gui_error_box("A colour value is a number from 0 to 255.", nullptr, nullptr);
      show_editor_values();
      return;
    }
    G_UI_set_slider_value(b.slider[i], (float)(int)v);
  }
  apply_editor();
}

void on_dialog(G_UI_object o, void *)
{
  const int reason = G_UI_get_reason(o);
  // Without the b.closing test, the close that finish() causes after Ok would reset the selection
  // to b.start.
  if ((reason == G_UI_REASON_CLOSE || reason == G_UI_REASON_QUIT) && !b.closing) {
    // Closed without Ok: the pick keeps the colour it started with.
    b.selected = b.start;
    finish();
  }
}

void build()
{
  if (b.dialog) return;
  b.dialog = G_UI_bgn_dialog(kArea + 80, kHeight);
  G_UI_set_title(b.dialog, "TESK: Colormap Manager");
  G_UI_set_callback(b.dialog, on_dialog, nullptr);
  b.area = G_UI_add_draw_area(5, 5, kArea, kArea);
  G_UI_set_callback(b.area, on_area, nullptr);
  const char *const labels[] = {"<<", ">>", "Edit...", "Load", "Save", "Ok"};
  for (int i = 0; i < 6; i++) {
    // The index is also the case number in on_button and the place in the names of
    // gui_colormap_control, so the three orders must agree.
    G_UI_object o = i == 2 ? G_UI_add_toggle_button(kArea + 12, 5 + i * 30, 60, 25, labels[i])
                           : G_UI_add_push_button(kArea + 12, 5 + i * 30, 60, 25, labels[i]);
    G_UI_set_callback(o, on_button, (void *)(long)i);
    b.buttons[i] = o;
    if (i == 2) b.edit = o;
  }
  const char *const rows[] = {"Red", "Green", "Blue"};
  for (int i = 0; i < 3; i++) {
    const int y = kHeight + 10 + i * 35;
    b.caption[i] = G_UI_add_label(10, y, 50, 25, rows[i]);
    b.slider[i] = G_UI_add_slider(60, y, 180, 25);
    G_UI_set_slider_range(b.slider[i], 0, 255);
    G_UI_set_slider_step(b.slider[i], 1);
    G_UI_set_callback(b.slider[i], on_editor, (void *)(long)i);
    b.input[i] = G_UI_add_input(250, y, 60, 25, 8);
    G_UI_set_callback(b.input[i], on_editor, (void *)(long)i);
  }
  G_UI_end_dialog();
  static const char *const help[] = {"Colormap Browser/next and previous",
                                     "Colormap Browser/next and previous", "Colormap Browser/edit",
                                     "Colormap Browser/load", "Colormap Browser/save",
                                     "Colormap Browser/dismiss"};
  G_UI_set_helpproc(b.area, gui_shell_dialog_help, (void *)"Colormap Browser/colored buttons");
  for (int i = 0; i < 6; i++) G_UI_set_helpproc(b.buttons[i], gui_shell_dialog_help, (void *)help[i]);
  show_editor(false);
}

}  // namespace

void gui_open_colormap_browser(int current)
{
  build();
  if (current < 0 || current >= G_UI_get_num_color()) current = 0;
  b.selected = b.start = current;
  // Integer division finds the page that holds the colour: 200 / 64 * 64 = 192.
  b.page = current / 64 * 64;
  b.done = false;
  G_UI_open_dialog(b.dialog, 1);
  draw_cells(-1, -1);
}

// Returns -1 if a pick is already waiting, which can happen because callbacks run inside the loop
// below. Closing without Ok returns the starting colour, or 0 if current was out of range.
int gui_pick_color(int current, int, int)
{
  if (b.picking) return -1;  // one pick at a time
  gui_open_colormap_browser(current);
  b.picking = true;
  while (!b.done)
    if (!G_UI_next_event()) break;
  b.picking = false;
  return b.selected;
}

// Unlike the window's own close, this keeps the current selection, and a waiting pick returns it.
void gui_close_colormap_browser(void)
{
  if (b.dialog) finish();
}

int gui_colormap_page(void) { return b.page; }
int gui_colormap_selected(void) { return b.selected; }

// Finds a control by its label, building the dialog if needed. "Red" is the slider and "Red input"
// its field; an unknown name gives null.
G_UI_object gui_colormap_control(const char *name)
{
  build();
  static const char *const names[] = {"<<", ">>", "Edit...", "Load", "Save", "Ok"};
  for (int i = 0; i < 6; i++)
    if (!strcmp(name, names[i])) return b.buttons[i];
  if (!strcmp(name, "area")) return b.area;
  if (!strcmp(name, "dialog")) return b.dialog;
  static const char *const rows[] = {"Red", "Green", "Blue"};
  for (int i = 0; i < 3; i++) {
    if (!strcmp(name, rows[i])) return b.slider[i];
    // The strncmp comes first: it makes sure that the name is long enough for the offset after it.
    if (!strncmp(name, rows[i], strlen(rows[i])) && !strcmp(name + strlen(rows[i]), " input"))
      return b.input[i];
  }
  return nullptr;
}
