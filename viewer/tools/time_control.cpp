// The time and video control: its state, the playing timer and the dialog
// "TESK: Time Control".
#include "time_control.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "binding_hooks.h"
#include "panelkit.h"

namespace {

// Holds the one play-time state and drives it from three sides: the dialog's controls, a repeating
// timer and the viewer's time hooks. A control event goes through on_control to
// gui_time_control_use, and a tick through on_tick to gui_play_tick. Play, step and slider moves
// end in gui_set_play_time, which clamps to the window, asks the viewer to redraw and updates the
// dialog. The object table stays null until gui_create_time_control has run, so the state can be
// set and played without a dialog. Loading a model writes the state directly and then refreshes
// the sliders and fields.
TESK_TIME_CONTROL g_tc = {TESK_PLAY_STOPPED, 0, 0, 0, 0, 1, 1.0, 0, -1.0, "%.0f", 0, 0};
G_UI_object g_obj[TESK_TC_COUNT];
G_UI_timer g_timer = nullptr;

// Layout of the dialog.
const int kWidth = 380;
// With a width of 380 this is 290 / 8 = 36 in whole numbers. Seven picture buttons and the status
// column, 10 apart, share the row, so the upper panel becomes 36 + 55 = 91 high.
const int kButton = (kWidth - 90) / 8;
const int kUpper = kButton + 55;
const int kLower = 130;

// The format comes in at run time and must take exactly one double. Output longer than the buffer
// is cut, not overrun.
void show_value(G_UI_object field, double v, const char *format)
{
  if (!field) return;
  char text[64];
  snprintf(text, sizeof text, format, v);
  G_UI_set_input_string(field, text);
}

// The dialog shows the state's times.
void show_times()
{
  if (!g_obj[TESK_TC_DIALOG]) return;
  G_UI_set_slider_value(g_obj[TESK_TC_TIME_SLIDER], (float)g_tc.now);
  show_value(g_obj[TESK_TC_TIME_FIELD], g_tc.now, g_tc.format);
  G_UI_set_slider_value(g_obj[TESK_TC_START_SLIDER], (float)g_tc.start);
  show_value(g_obj[TESK_TC_START_FIELD], g_tc.start, g_tc.format);
  G_UI_set_slider_value(g_obj[TESK_TC_STOP_SLIDER], (float)g_tc.stop);
  show_value(g_obj[TESK_TC_STOP_FIELD], g_tc.stop, g_tc.format);
  // The state keeps speed as a factor while the dialog shows percent: 1.5 appears as 150.
  G_UI_set_slider_value(g_obj[TESK_TC_SPEED_SLIDER], (float)(g_tc.speed * 100.0));
  show_value(g_obj[TESK_TC_SPEED_FIELD], g_tc.speed * 100.0, "%.0f");
  G_UI_set_button_state(g_obj[TESK_TC_REPEAT], g_tc.repeat);
}

void set_status(const char *text)
{
  if (g_obj[TESK_TC_STATUS]) G_UI_set_object_label(g_obj[TESK_TC_STATUS], text);
}

// The narrower time redraw is preferred, and the full redraw is used only when that hook is not
// filled. With neither hook nothing is drawn, but the state has already changed.
void redraw_widgets()
{
  const TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  if (h->redraw_time)
    h->redraw_time();
  else if (h->redraw_all)
    h->redraw_all();
}

// Returns the bound itself, not a computed value, so a clamped time compares exactly equal to
// start or stop. gui_play_tick relies on that to see that an end was reached.
double clamp(double t)
{
  if (t < g_tc.start) return g_tc.start;
  if (t > g_tc.stop) return g_tc.stop;
  return t;
}

void on_tick(G_UI_timer, void *)
{
  gui_play_tick();
}

// The ranges of the three time sliders and their step.
void set_slider_ranges(double lo, double hi, double step)
{
  if (!g_obj[TESK_TC_DIALOG]) return;
  for (int which : {TESK_TC_TIME_SLIDER, TESK_TC_START_SLIDER, TESK_TC_STOP_SLIDER}) {
    G_UI_set_slider_range(g_obj[which], (float)lo, (float)hi);
    // A step of zero, or one wider than the range, is not passed on, and the slider keeps the step
    // it had. For a range of 0 to 10, a step of 20 is skipped.
    if (step > 0 && step <= hi - lo) G_UI_set_slider_step(g_obj[which], (float)step);
  }
}

// A number typed into a field; false (field restored) for anything else.
bool read_field(int which, double *out)
{
  const char *text = G_UI_get_input_string(g_obj[which]);
  char *end = nullptr;
  double v = strtod(text, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // An empty field leaves end at text, "12x" leaves a character over, and "inf" or an overflowing
  // number fails isfinite. Each case puts the state's values back into the dialog. Blanks after
  // the number are accepted.
  if (end == text || !end || *end || !isfinite(v)) {
    show_times();
    return false;
  }
  *out = v;
  return true;
}

void set_extended(int on)
{
  // Returning when nothing changes matters because the height below is changed relative to its
  // present value: a second call with the same flag would add the panel's height again. The flag
  // must be 0 or 1 to compare properly.
  if (on == g_tc.extended) return;
  g_tc.extended = on;
  if (!g_obj[TESK_TC_DIALOG]) return;
  G_UI_set_object_label(g_obj[TESK_TC_EXTEND], on ? "<<" : ">>");
  if (on)
    G_UI_show_object(g_obj[TESK_TC_LOWER]);
  else
    G_UI_hide_object(g_obj[TESK_TC_LOWER]);
  // The dialog's size counts its frame: it grows and shrinks by the panel.
  G_UI_object dialog = g_obj[TESK_TC_DIALOG];
  // Works from the present height, so a size that differs from the one built is kept apart from
  // the 130 added or removed.
  int height = G_UI_get_object_height(dialog) + (on ? kLower : -kLower);
  G_UI_set_object_size(dialog, G_UI_get_object_width(dialog), height);
}

// The dialog's start and stop: each kept on its side of the other.
void dialog_start(double v)
{
  // A start beyond the stop becomes the stop: with a window of 10 to 50, typing 70 gives 50. The
  // show_times call afterwards also restores the slider and field when the setter refused the
  // value.
  gui_set_start_time(v > g_tc.stop ? g_tc.stop : v);
  show_times();
}

void dialog_stop(double v)
{
  gui_set_stop_time(v < g_tc.start ? g_tc.start : v);
  show_times();
}

void on_control(G_UI_object object, void *data)
{
  // The control's index travels as the callback's data pointer, put there by add, so one callback
  // serves all the controls.
  gui_time_control_use((int)(long)data, G_UI_get_reason(object));
}

// --- the time hooks of the viewer ---

double hook_get_time()
{
  return g_tc.now;
}

// Returns 0 and leaves both outputs untouched until a model's times are set, so a caller must test
// the result before using them.
int hook_get_range(double *lo, double *hi)
{
  if (!g_tc.has_model) return 0;
  *lo = g_tc.start;
  *hi = g_tc.stop;
  return 1;
}

void hook_set_time(double t, int redraw)
{
  gui_set_play_time(t, redraw);
}

// The third value is ignored. The play window and step come from the other three.
void hook_set_time_control(double tmin, double tmax, double, double tsample)
{
  gui_time_model_loaded(tmin, tmax, tsample);
}

void hook_update()
{
  show_times();
}

// The 25 x 25 pictures of the seven play buttons, drawn from their shapes
// once and kept for the program's life.
const int kPicture = 25;

bool triangle(int x, int y, int left, int right)
{
  // pointing right when left < right, left otherwise; centred on row 12
  int from = left < right ? left : right, to = left < right ? right : left;
  if (x < from || x > to) return false;
  // The reach is the distance from the flat side at left. The half height falls from 6 rows there
  // to 0 at the tip. For triangle(x, y, 8, 18), column 8 covers rows 6 to 18, column 13 gives 5 *
  // 6 / 10 = 3 and so rows 9 to 15, and column 18 only row 12.
  int reach = left < right ? x - left : left - x;
  return abs(y - 12) <= (to - from - reach) * 6 / (to - from);
}

bool pixel(int which, int x, int y)
{
  bool bar_rows = y >= 6 && y <= 18;
  switch (which) {
  case TESK_TC_PLAY: return triangle(x, y, 8, 18);
  case TESK_TC_BACKWARD: return triangle(x, y, 16, 6);
  case TESK_TC_REVERSE: return triangle(x, y, 10, 3) || triangle(x, y, 14, 21);
  case TESK_TC_PAUSE: return bar_rows && ((x >= 7 && x <= 10) || (x >= 14 && x <= 17));
  case TESK_TC_PREV: return (bar_rows && x >= 6 && x <= 8) || triangle(x, y, 19, 9);
  case TESK_TC_NEXT: return (bar_rows && x >= 16 && x <= 18) || triangle(x, y, 5, 15);
  case TESK_TC_STOP: return x >= 7 && x <= 17 && y >= 7 && y <= 17;
  default: return false;
  }
}

void install_picture(int which)
{
  static G_UI_picture pictures[TESK_TC_COUNT];
  if (!pictures[which]) {
    // Rows are padded to whole bytes: 25 pixels take (25 + 7) / 8 = 4 bytes, 100 for the picture.
    // The lowest bit is the leftmost pixel, so x = 10 sets bit 2 of the row's second byte.
    const int row = (kPicture + 7) / 8;
    unsigned char bits[row * kPicture] = {};
    for (int y = 0; y < kPicture; ++y)
      for (int x = 0; x < kPicture; ++x)
        if (pixel(which, x, y)) bits[y * row + x / 8] |= (unsigned char)(1 << (x % 8));
    pictures[which] = G_UI_create_bitmap(kPicture, kPicture, bits, 1, 0);
  }
  // Without a picture the button keeps its text.
  if (pictures[which]) G_UI_set_object_picture(g_obj[which], pictures[which]);
}

// Records the object under its index before wiring the callback, since the callback finds its
// control again through g_obj.
G_UI_object add(int which, G_UI_object object)
{
  g_obj[which] = object;
  G_UI_set_callback(object, on_control, (void *)(long)which);
  return object;
}

// One row of the lower panel: label, slider and field.
void add_row(int y, const char *label, int slider, int field)
{
  G_UI_add_label(10, y, 50, 20, label);
  add(slider, G_UI_add_slider(65, y, 220, 20));
  add(field, G_UI_add_input(295, y - 2, 70, 24, 32));
}

}  // namespace

const TESK_TIME_CONTROL *gui_time_control(void)
{
  return &g_tc;
}

void gui_set_play_time(double t, int redraw)
{
  // A NaN would pass both comparisons in clamp and become the play time, so it is refused here.
  if (!isfinite(t)) return;
  g_tc.previous = g_tc.now;
  g_tc.now = clamp(t);
  // The new time must be stored before this call, because widgets that ask for it through the
  // get_display_time hook read g_tc.now.
  if (redraw) redraw_widgets();
  if (g_obj[TESK_TC_DIALOG]) {
    G_UI_set_slider_value(g_obj[TESK_TC_TIME_SLIDER], (float)g_tc.now);
    show_value(g_obj[TESK_TC_TIME_FIELD], g_tc.now, g_tc.format);
  }
}

void gui_set_start_time(double v)
{
  if (v < 0 || !isfinite(v)) return;
  // The bound is stored first, since gui_set_play_time clamps against it. With the time at 5 and a
  // new start of 20, the time moves to 20.
  g_tc.start = v;
  if (g_tc.now <= v) gui_set_play_time(v, 1);
}

void gui_set_stop_time(double v)
{
  if (v < 0 || !isfinite(v)) return;
  g_tc.stop = v;
  if (g_tc.now >= v) gui_set_play_time(v, 1);
}

void gui_set_play_speed(double v)
{
  if (isfinite(v)) g_tc.speed = v;
}

void gui_set_paused(int on)
{
  // Pausing leaves the timer running, and gui_play_tick returns early until the flag is cleared.
  // The status text changes only during play, so a stopped dialog goes on showing its own text.
  g_tc.paused = on != 0;
  if (g_tc.play_state != TESK_PLAY_STOPPED) set_status(on ? "Pause" : "Play");
}

void gui_set_repeat(int on)
{
  g_tc.repeat = on != 0;
  if (g_obj[TESK_TC_REPEAT]) G_UI_set_button_state(g_obj[TESK_TC_REPEAT], g_tc.repeat);
}

// Unknown states count as stopped. Starting also clears the pause, which is how Play goes on after
// Pause, from the current time. The timer is made on first use and then kept, only started and
// stopped.
void gui_set_play_state(int state)
{
  if (state != TESK_PLAY_FORWARD && state != TESK_PLAY_BACKWARD) state = TESK_PLAY_STOPPED;
  g_tc.play_state = state;
  g_tc.paused = 0;
  set_status(state ? "Play" : "Stop");
  if (!g_timer) {
    g_timer = G_UI_create_timer();
    G_UI_set_timerproc(g_timer, on_tick, nullptr);
    G_UI_set_timer_interval(g_timer, TESK_PLAY_FRAME_MS);
  }
  if (state)
    G_UI_start_timer(g_timer);
  else
    G_UI_stop_timer(g_timer);
}

void gui_play_tick(void)
{
  if (g_tc.paused || g_tc.play_state == TESK_PLAY_STOPPED) return;
  double move = g_tc.speed * g_tc.step;
  if (g_tc.play_state == TESK_PLAY_FORWARD) {
    // The exact comparison works because clamp returns the bound itself. With a window of 0 to 10
    // and a move of 4, the ticks show 4, 8 and 10. With repeat the next tick shows 0, so the end
    // stays visible for one tick. Without repeat, play stops in the tick that reaches 10.
    if (g_tc.repeat && g_tc.now == g_tc.stop)
      gui_set_play_time(g_tc.start, 1);
    else
      gui_set_play_time(g_tc.now + move, 1);
    if (g_tc.now == g_tc.stop && !g_tc.repeat) gui_set_play_state(TESK_PLAY_STOPPED);
  } else {
    if (g_tc.repeat && g_tc.now == g_tc.start)
      gui_set_play_time(g_tc.stop, 1);
    else
      gui_set_play_time(g_tc.now - move, 1);
    // Backward play mirrors the forward case: the start is the end that wraps or stops it.
    if (g_tc.now == g_tc.start && !g_tc.repeat) gui_set_play_state(TESK_PLAY_STOPPED);
  }
}

void gui_time_model_loaded(double tmin, double tmax, double tsample)
{
  // Another model's times: playing the old window makes no sense.
  if (g_tc.play_state != TESK_PLAY_STOPPED) gui_set_play_state(TESK_PLAY_STOPPED);
  g_tc.has_model = 1;
  g_tc.start = tmin;
  g_tc.stop = tmax;
  g_tc.step = tsample;
  // Written directly, not through gui_set_play_time, so loading neither redraws the widgets here
  // nor changes the previous time.
  g_tc.now = tmin;
  snprintf(g_tc.format, sizeof g_tc.format, "%s", tmin < 1.0 ? "%.2f" : "%.0f");
  // Does nothing while the dialog is not built. gui_create_time_control sets the ranges later from
  // the stored values, which is what has_model is for.
  set_slider_ranges(tmin, tmax, tsample);
  show_times();
}

void gui_time_model_range(double tmin, double tmax, double tsample)
{
  g_tc.step = tsample;
  set_slider_ranges(tmin, tmax, tsample);
  g_tc.start = tmin;
  g_tc.stop = tmax;
  // The new window must already be stored, because the unchanged time is passed in just to be
  // clamped and redrawn. With the time at 80 and a new range of 0 to 50 it becomes 50. Unlike
  // loading, this keeps a time inside the range and does not stop play.
  if (g_tc.now < tmin || g_tc.now > tmax) gui_set_play_time(g_tc.now, 1);
  show_times();
}

// The reason is looked at only for the time, start and stop sliders. The other controls act on
// whatever event they report.
void gui_time_control_use(int which, int reason)
{
  if (!g_obj[TESK_TC_DIALOG]) return;
  double v = 0;
  switch (which) {
  case TESK_TC_TIME_SLIDER:
    if (reason == G_UI_REASON_VALUE_DRAG || reason == G_UI_REASON_VALUE_CHANGED) {
      double t = G_UI_get_slider_value(g_obj[which]);
      // A slider that reports the time already shown causes no redraw and leaves the previous time
      // alone.
      if (t != g_tc.now) gui_set_play_time(t, 1);
    }
    break;
  case TESK_TC_TIME_FIELD:
    if (read_field(which, &v)) gui_set_play_time(v, 1);
    break;
  case TESK_TC_PLAY: gui_set_play_state(TESK_PLAY_FORWARD); break;
  case TESK_TC_BACKWARD: gui_set_play_state(TESK_PLAY_BACKWARD); break;
  case TESK_TC_REVERSE:
    // Only the direction flips. The timer already runs and a pause stays in force, so
    // gui_set_play_state, which would clear the pause, is not used. When stopped, nothing happens.
    if (g_tc.play_state == TESK_PLAY_FORWARD)
      g_tc.play_state = TESK_PLAY_BACKWARD;
    else if (g_tc.play_state == TESK_PLAY_BACKWARD)
      g_tc.play_state = TESK_PLAY_FORWARD;
    break;
  case TESK_TC_PAUSE:
    g_tc.paused = 1;
    set_status("Pause");
    break;
  case TESK_TC_PREV: gui_set_play_time(g_tc.now - g_tc.speed * g_tc.step, 1); break;
  case TESK_TC_NEXT: gui_set_play_time(g_tc.now + g_tc.speed * g_tc.step, 1); break;
  case TESK_TC_STOP:
    // Going back to the start belongs to this button only; gui_set_play_state alone leaves the
    // time where it is.
    gui_set_play_time(g_tc.start, 1);
    gui_set_play_state(TESK_PLAY_STOPPED);
    break;
  case TESK_TC_EXTEND: set_extended(!g_tc.extended); break;
  case TESK_TC_REPEAT: g_tc.repeat = G_UI_get_button_state(g_obj[which]); break;
  case TESK_TC_START_SLIDER:
    if (reason == G_UI_REASON_VALUE_CHANGED || reason == G_UI_REASON_VALUE_DRAG)
      dialog_start(G_UI_get_slider_value(g_obj[which]));
    break;
  case TESK_TC_START_FIELD:
    if (read_field(which, &v)) dialog_start(v);
    break;
  case TESK_TC_STOP_SLIDER:
    if (reason == G_UI_REASON_VALUE_CHANGED || reason == G_UI_REASON_VALUE_DRAG)
      dialog_stop(G_UI_get_slider_value(g_obj[which]));
    break;
  case TESK_TC_STOP_FIELD:
    if (read_field(which, &v)) dialog_stop(v);
    break;
  case TESK_TC_SPEED_SLIDER:
    g_tc.speed = G_UI_get_slider_value(g_obj[which]) * 0.01;
    show_value(g_obj[TESK_TC_SPEED_FIELD], g_tc.speed * 100.0, "%.0f");
    break;
  case TESK_TC_SPEED_FIELD:
    // Percent from 0 to 200 is accepted, so 50 gives a factor of 0.5. Anything else leaves the
    // speed alone, and the line after the block writes the valid percentage back into the field.
    if (read_field(which, &v) && v >= 0 && v <= 200) {
      g_tc.speed = v * 0.01;
      G_UI_set_slider_value(g_obj[TESK_TC_SPEED_SLIDER], (float)v);
    }
    show_value(g_obj[TESK_TC_SPEED_FIELD], g_tc.speed * 100.0, "%.0f");
    break;
  default: break;
  }
}

G_UI_object gui_time_control_object(int which)
{
  return which >= 0 && which < TESK_TC_COUNT ? g_obj[which] : nullptr;
}

void gui_enable_time_control(int enabled)
{
  if (!g_obj[TESK_TC_UPPER]) return;
  if (enabled)
    G_UI_enable_object(g_obj[TESK_TC_UPPER]);
  else
    G_UI_disable_object(g_obj[TESK_TC_UPPER]);
}

void gui_create_time_control(void)
{
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  // The hooks are filled on every call, before the check for an existing dialog, while the dialog
  // itself is built once.
  h->get_display_time = hook_get_time;
  h->get_time_range = hook_get_range;
  h->set_display_time = hook_set_time;
  h->set_time_control = hook_set_time_control;
  h->update_time_control = hook_update;
  if (g_obj[TESK_TC_DIALOG]) return;

  G_UI_object dialog = G_UI_bgn_dialog(kWidth, kUpper + 20);
  g_obj[TESK_TC_DIALOG] = dialog;
  G_UI_set_title(dialog, "TESK: Time Control");
  G_UI_set_icon_name(dialog, "Time Control");

  g_obj[TESK_TC_UPPER] = G_UI_bgn_panel(5, 5, kWidth - 10, kUpper);
  G_UI_add_label(10, 10, 40, 20, "Time");
  add(TESK_TC_TIME_SLIDER, G_UI_add_slider(55, 10, 230, 20));
  add(TESK_TC_TIME_FIELD, G_UI_add_input(295, 8, 70, 24, 32));
  // The buttons show pictures: each says what it does when the pointer
  // rests on it.
  const struct {
    int which;
    const char *label, *tip;
  } buttons[] = {{TESK_TC_PLAY, "Play", "Play forward"},
                 {TESK_TC_REVERSE, "<>", "Reverse the direction of play"},
                 {TESK_TC_BACKWARD, "bw", "Play backward"},
                 {TESK_TC_PAUSE, "Pause", "Pause (press again to go on)"},
                 {TESK_TC_PREV, "Prev", "One step back"},
                 {TESK_TC_NEXT, "Next", "One step forward"},
                 {TESK_TC_STOP, "Stop", "Stop and go back to the start time"}};
  int x = 5;
  for (const auto &b : buttons) {
    G_UI_object button = add(b.which, G_UI_add_push_button(x, 45, kButton, kButton, b.label));
    G_UI_set_tooltip(button, b.tip);
    G_UI_set_object_color(button, 0);
    install_picture(b.which);
    x += kButton + 10;
  }
  g_obj[TESK_TC_STATUS] = G_UI_add_label(x, 45, kButton + 10, kButton / 2 - 2, "Stop");
  add(TESK_TC_EXTEND, G_UI_add_push_button(x, 45 + kButton / 2, kButton, kButton / 2 - 2, ">>"));
  G_UI_set_tooltip(g_obj[TESK_TC_EXTEND], "Repeat, start, stop and speed of play");
  G_UI_end_panel();

  g_obj[TESK_TC_LOWER] = G_UI_bgn_panel(5, kUpper + 10, kWidth - 10, kLower);
  add(TESK_TC_REPEAT, G_UI_add_toggle_button(10, 10, 100, 22, "Repeat"));
  add_row(45, "Start", TESK_TC_START_SLIDER, TESK_TC_START_FIELD);
  add_row(70, "Stop", TESK_TC_STOP_SLIDER, TESK_TC_STOP_FIELD);
  add_row(95, "Speed", TESK_TC_SPEED_SLIDER, TESK_TC_SPEED_FIELD);
  G_UI_end_panel();
  G_UI_end_dialog();

  G_UI_set_slider_range(g_obj[TESK_TC_SPEED_SLIDER], 0, 200);
  G_UI_set_slider_step(g_obj[TESK_TC_SPEED_SLIDER], 1);
  // The dialog was created only high enough for the upper panel, 91 + 20 = 111. The lower one
  // starts hidden to match the cleared extended flag, and set_extended adds its 130.
  G_UI_hide_object(g_obj[TESK_TC_LOWER]);
  if (g_tc.has_model) set_slider_ranges(g_tc.start, g_tc.stop, g_tc.step);
  show_times();
}
