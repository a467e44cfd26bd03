// panelkit-demo: a small program written only against panelkit.h, to try
// the toolkit on a desktop: a main window with pulldowns and a popup, a
// form with a panel holding every control, a dialog and the message forms.
//
//   panelkit-demo                 runs until the main window is closed
//   PANELKIT_DEMO_QUIT_MS=500     ends by itself after that many ms
#include "demo_drawing.h"
#include "panelkit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Builds the demo's windows once, then lets the toolkit's event loop drive everything through
// callbacks. The handles here are shared by all the callbacks, so each builder must fill its own
// before the loop can deliver an event that uses them. Menu callbacks tell their items apart by a
// small integer passed as client data, while one control callback goes by object type. Most
// results end up as text in the main window's status label. Forms are built once and afterwards
// only opened, never rebuilt.
G_UI_object main_window, controls_form, drawing_form, settings_dialog, status_label;
G_UI_object grid_toggle, popup_hidden_item;
G_UI_object slider, slider_label, input, list, choice, table, editor;
int grid_on = 0;

// Needs build_main_window to have run, because the label is created there.
void status(const std::string &text) { G_UI_set_object_label(status_label, text.c_str()); }

// ---- Menus -------------------------------------------------------------------------

void on_file(G_UI_object, void *data) {
  // The client data is a number stored in the pointer itself, not an address. Codes 0 to 5 are
  // positions in file_items and 6 is Exit, so reordering that array means renumbering these cases.
  switch (reinterpret_cast<long>(data)) {
    case 0: {
      // The explicit \0 after the last pattern and the literal's own terminator together form the
      // double zero that ends the filter list.
      static const char filter[] = "Gif files (*.gif)\0*.gif\0All files\0*\0";
      const char *path = G_UI_show_fileselector(main_window, "Open a file", ".", filter, nullptr);
      // A cancelled selector gives null, hence the test before the concatenation. The path lies in
      // a library buffer, and the new string copies it.
      status(path ? std::string("Chose ") + path : "Nothing chosen");
      break;
    }
    case 1:
      G_UI_show_message(main_window, "panelkit demo", "A message", "with a second line",
                        "and a third");
      break;
    case 2:
      G_UI_show_error(main_window, "panelkit demo", "Something went wrong", nullptr, nullptr);
      break;
    case 3:
      status(G_UI_show_question(main_window, "panelkit demo", "Do you like it?", nullptr,
                                nullptr)
                 ? "Yes"
                 : "No");
      break;
    case 4: {
      // Indexed directly by the result of G_UI_show_choice (0 No, 1 Yes, 2 Cancel), so the order
      // is fixed. The close box also gives 2.
      static const char *answers[] = {"No", "Yes", "Cancel"};
      status(answers[G_UI_show_choice(main_window, "panelkit demo", "Save the changes?",
                                      nullptr, nullptr)]);
      break;
    }
    case 5:
      G_UI_show_about(main_window, "About", "panelkit demo\n" "@(#) toolkit demonstration");
      break;
    case 6:
      G_UI_exit();
      break;
  }
}

void on_window(G_UI_object, void *data) {
  // Codes are 0 for the controls and 2 for the drawing; anything else, in practice 1, opens the
  // settings. The 0 passed to G_UI_open_dialog makes it modal.
  if (reinterpret_cast<long>(data) == 0) G_UI_open_win(controls_form);
  else if (reinterpret_cast<long>(data) == 2) G_UI_open_win(drawing_form);
  else G_UI_open_dialog(settings_dialog, 0);
}

void on_grid(G_UI_object, void *) {
  // Flips between 0 and 1. The check mark changes only through G_UI_set_menu_state, and the popup
  // picks the value up when it next opens.
  grid_on = !grid_on;
  G_UI_set_menu_state(grid_toggle, grid_on);
  status(grid_on ? "Grid on" : "Grid off");
}

void on_popup(G_UI_object popup, void *) {
  // The callback also hears the close reason after a choice; only the opening, which comes before
  // the menu is shown, may decide what it contains.
  if (G_UI_get_reason(popup) == G_UI_REASON_OPEN) {
    // Rebuilt at every showing: the item follows the grid setting.
    if (grid_on) G_UI_show_object(popup_hidden_item);
    else G_UI_hide_object(popup_hidden_item);
  }
}

void on_popup_item(G_UI_object item, void *) {
  status(std::string("Popup: ") + G_UI_get_object_text(item));
}

// ---- Controls ----------------------------------------------------------------------------

void on_control(G_UI_object obj, void *) {
  // Serves eleven controls. The typed cases read the global handles rather than obj, so a second
  // slider or list would need its own handling here.
  char text[128];
  switch (G_UI_get_object_type(obj)) {
    case G_UI_TYPE_SLIDER:
      // While the thumb is dragged the text gets a trailing mark: "12.5 ..." during the drag,
      // "12.5" once the value is set.
      std::snprintf(text, sizeof text, "%.1f%s", G_UI_get_slider_value(slider),
                    G_UI_get_reason(obj) == G_UI_REASON_VALUE_DRAG ? " ..." : "");
      G_UI_set_object_label(slider_label, text);
      return;
    case G_UI_TYPE_INPUT:
      status(std::string("Input: ") + G_UI_get_input_string(input));
      return;
    case G_UI_TYPE_LIST: {
      // The getter writes one index per selected row, so the array must have room for every row
      // that can be selected; the list holds five. With n at 0, rows[0] is unset and must not be
      // read.
      int n = 0, rows[8];
      G_UI_get_list_items(list, &n, rows);
      status(n ? std::string("List: ") + G_UI_get_list_string(list, rows[0]) : "List: none");
      return;
    }
    case G_UI_TYPE_CHOICE:
      status(std::string("Choice: ") + G_UI_get_choice_string(choice, G_UI_get_choice_item(choice)));
      return;
    case G_UI_TYPE_TABLE:
      std::snprintf(text, sizeof text, "Table: row %d, column %d", G_UI_get_table_row(table),
                    G_UI_get_table_column(table));
      status(text);
      return;
    case G_UI_TYPE_TEXT_EDIT:
      std::snprintf(text, sizeof text, "Text: line %d", G_UI_get_text_linenr(editor) + 1);
      status(text);
      return;
    default:
      // Push, bitmap, toggle and radio buttons arrive here. A toggle is inverted before its
      // callback, so the state shown is the new one, such as "Toggle: 1" after ticking.
      std::snprintf(text, sizeof text, "%s: %d", G_UI_get_object_text(obj),
                    G_UI_get_button_state(obj));
      status(text);
  }
}

void on_help(G_UI_object obj, void *data) {
  char text[160];
  // The position is relative to the object that owns the help procedure: F1 over the slider
  // reports coordinates in the controls form.
  std::snprintf(text, sizeof text, "Help on %s at (%d, %d)", static_cast<const char *>(data),
                G_UI_get_help_xpos(), G_UI_get_help_ypos());
  (void)obj;
  status(text);
}

void build_main_window() {
  main_window = G_UI_bgn_main_window(520, 220);
  G_UI_set_title(main_window, "panelkit demo");
  status_label = G_UI_add_label(10, 10, 500, 24, "Right-click for the popup, F1 for help");
  G_UI_end_main_window();
  G_UI_set_helpproc(main_window, on_help, const_cast<char *>("the main window"));

  G_UI_bgn_pulldown(main_window, "&File");
  const char *file_items[] = {"&Open...", "&Message", "&Error", "&Question", "&Choice", "&About"};
  // Each index becomes the item's code in on_file.
  for (long i = 0; i < 6; ++i) G_UI_set_callback(G_UI_add_menu_item(file_items[i]), on_file, reinterpret_cast<void *>(i));
  G_UI_add_menu_separator();
  G_UI_set_callback(G_UI_add_menu_item("E&xit"), on_file, reinterpret_cast<void *>(6));
  G_UI_end_pulldown();

  G_UI_bgn_pulldown(main_window, "&Window");
  G_UI_set_callback(G_UI_add_menu_item("&Controls"), on_window, reinterpret_cast<void *>(0));
  G_UI_set_callback(G_UI_add_menu_item("&Drawing"), on_window, reinterpret_cast<void *>(2));
  G_UI_set_callback(G_UI_add_menu_item("&Settings..."), on_window, reinterpret_cast<void *>(1));
  G_UI_add_menu_separator();
  grid_toggle = G_UI_add_menu_toggle("&Grid");
  G_UI_set_callback(grid_toggle, on_grid, nullptr);
  G_UI_end_pulldown();

  G_UI_object popup = G_UI_bgn_popup(main_window, 1);
  G_UI_set_callback(popup, on_popup, nullptr);
  G_UI_set_callback(G_UI_add_menu_item("Cut"), on_popup_item, nullptr);
  G_UI_set_callback(G_UI_add_menu_item("Copy"), on_popup_item, nullptr);
  G_UI_add_menu_separator();
  // Its shown flag is set from grid_on at each opening, so no initial state is needed here.
  popup_hidden_item = G_UI_add_menu_item("Only with the grid");
  G_UI_set_callback(popup_hidden_item, on_popup_item, nullptr);
  G_UI_end_popup();
}

void build_controls_form() {
  controls_form = G_UI_bgn_form(560, 420);
  G_UI_set_title(controls_form, "Controls");
  G_UI_object heading = G_UI_add_label(10, 5, 540, 20, "Every control of the toolkit");
  G_UI_set_label_align(heading, 2);
  // Until G_UI_end_panel, positions count from the panel's corner, not the form's.
  G_UI_bgn_panel(10, 30, 260, 380);
  G_UI_object push = G_UI_add_push_button(10, 10, 110, 26, "Push");
  G_UI_object coloured = G_UI_add_push_button(130, 10, 110, 26, "Coloured");
  G_UI_set_object_color(coloured, 5);
  G_UI_object toggle = G_UI_add_toggle_button(10, 45, 110, 24, "Toggle");
  G_UI_object radio = G_UI_add_radio_button(130, 45, 110, 24, "Radio");
  // Button pictures show their first stored row at the bottom: an up arrow.
  static const unsigned char arrow[] = {0x18, 0x18, 0x18, 0x18, 0xff, 0x7e, 0x3c, 0x18};
  G_UI_object bitmap = G_UI_add_bitmap_button(10, 78, 40, 30);
  G_UI_set_object_bitmap(bitmap, 8, 8, arrow);
  G_UI_add_label(60, 78, 60, 30, "Bitmap");
  input = G_UI_add_input(10, 115, 240, 32, 40);
  G_UI_set_input_string(input, "Type and press Enter");
  slider = G_UI_add_slider(10, 155, 180, 20);
  // Range comes first: the step is checked against it and the value is limited to it. Here 10 in 0
  // to 50 lands on position 2000 of 10000.
  G_UI_set_slider_range(slider, 0, 50);
  G_UI_set_slider_step(slider, 2.5f);
  G_UI_set_slider_value(slider, 10);
  // The starting text repeats the slider's initial value by hand, since on_control is not attached
  // yet.
  slider_label = G_UI_add_label(195, 155, 60, 20, "10.0");
  choice = G_UI_add_choice(10, 185, 240, 26);
  const char *choices[] = {"Euler", "Runge-Kutta 2", "Runge-Kutta 4", "Adams"};
  G_UI_new_choice_items(choice, 4, choices);
  G_UI_set_choice_item(choice, 2);
  list = G_UI_add_list(10, 220, 240, 150);
  const char *rows[] = {"main.X", "main.Y", "main.Growth", "main.Decay", "main.Area"};
  G_UI_new_list_items(list, 5, rows);
  G_UI_end_panel();
  table = G_UI_add_table(280, 30, 270, 150);
  G_UI_set_table_string(table,
                        "Name    Value\n"
                        "X       1.000\n"
                        "Y       2.500\n"
                        "Growth  0.125\n");
  // Ends are inclusive character positions: in "Growth  0.125" the columns cover 0 to 6 and 8 to
  // 12, so the value cell is exactly five characters wide.
  const int start[] = {0, 8}, end[] = {6, 12};
  G_UI_set_table_columns(table, 2, start, end);
  editor = G_UI_add_text_edit(280, 190, 270, 220);
  G_UI_set_text_string(editor, "A multi-line text editor.\nClick to see the line number.\n");
  G_UI_end_form();
  // Without this the main loop would show the form at startup.
  G_UI_hide_win(controls_form);
  G_UI_set_helpproc(controls_form, on_help, const_cast<char *>("the controls form"));

  // Attached last, so filling the controls above cannot reach on_control.
  for (G_UI_object o : {push, coloured, toggle, radio, bitmap, input, slider, choice, list, table, editor})
    G_UI_set_callback(o, on_control, nullptr);
}

void on_dialog_button(G_UI_object, void *) { G_UI_close_dialog(settings_dialog); }

void build_dialog() {
  // Dialogs start hidden, so no G_UI_hide_win is needed. The owner is the last top-level window
  // created before this call.
  settings_dialog = G_UI_bgn_dialog(300, 120);
  G_UI_set_title(settings_dialog, "Settings");
  G_UI_add_label(10, 10, 280, 20, "A modal dialog: the other windows wait.");
  G_UI_add_toggle_button(10, 40, 200, 24, "Autosave views");
  G_UI_object ok = G_UI_add_push_button(200, 80, 90, 28, "OK");
  G_UI_set_callback(ok, on_dialog_button, nullptr);
  G_UI_end_dialog();
}

}  // namespace

int main(int argc, char **argv) {
  // Must precede every other toolkit call. The colour mode and count follow, because they are
  // fixed once the colormap exists, and the default colours are loaded before any window is built.
  G_UI_init_app(&argc, argv);
  G_UI_set_mode_colormap(0);
  G_UI_set_num_color(180);
  G_UI_disable_feedback();
  G_UI_create_colormap();
  G_UI_init_colormap();
  build_main_window();
  build_controls_form();
  drawing_form = demo_build_drawing_form();
  G_UI_hide_win(drawing_form);
  build_dialog();
  // For unattended runs: both forms are opened so that they get shown too, and the first timer
  // tick ends the loop.
  if (const char *quit = std::getenv("PANELKIT_DEMO_QUIT_MS")) {
    G_UI_timer t = G_UI_create_timer();
    G_UI_set_timer_interval(t, std::atoi(quit));
    G_UI_set_timerproc(t, [](G_UI_timer, void *) { G_UI_exit(); }, nullptr);
    G_UI_open_win(controls_form);
    G_UI_open_win(drawing_form);
    G_UI_start_timer(t);
  }
  G_UI_main_loop();
  return 0;
}
