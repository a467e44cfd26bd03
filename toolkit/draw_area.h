// draw_area.h - the inside of drawing areas, shared by the drawing,
// picture and printing code of panelkit.
//
// Pixels of the window image and of the backing store hold colour codes,
// unless the area draws antialiased (see `direct` below),
// not colours: a pixel drawn with colormap entry i holds pk_code(i), and a
// pixel of a picture holds its own RGB value, nudged so that it never looks
// like a code. The widget resolves codes through the colormap when it
// paints, so a colormap entry change recolours everything drawn with that
// entry without the program drawing again, and XOR works on entries the way
// a palette display does it.
#ifndef PK_DRAW_AREA_H
#define PK_DRAW_AREA_H

#include "pk_object.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <vector>

#include <QPrinter>

// ---- Colour codes ------------------------------------------------------------

// The pixel value that stands for colormap entry `index` (0..255).
inline QRgb pk_code(int index) { return 0xff000000u | (static_cast<unsigned>(index & 0xff) << 8); }
// True when a pixel value is a colormap code rather than a direct colour.
inline bool pk_is_code(QRgb pixel) { return (pixel & 0x00ff00ffu) == 0; }
// The colormap entry of a code pixel.
inline int pk_code_index(QRgb pixel) { return static_cast<int>((pixel >> 8) & 0xffu); }
// A direct colour as stored in a code image: pure greens and black move one
// step of blue away from the codes.
inline QRgb pk_direct(QRgb rgb) { return pk_is_code(rgb) ? (rgb | 0xff000001u) : (rgb | 0xff000000u); }
// The colour a stored pixel shows with the colormap `table` (256 entries).
inline QRgb pk_resolve(QRgb pixel, const QRgb *table) {
  return pk_is_code(pixel) ? table[pk_code_index(pixel)] : pixel;
}

// ---- Drawing-area record -----------------------------------------------------

class PkDrawWidget;

// Type data of a drawing-area object (G_UI_object_rec::draw).
struct pk_draw_area {
  int first_event = 1;   // 1 until the backing store exists after an event
  int tracking = 0;
  int hover = 0;         // report moves without a button and the leave
  int key = 0;
  int button = 0;
  int modifiers = 0;
  int x = 0, y = 0;      // event position, window pixels, origin top-left
  PkDrawWidget *widget = nullptr;  // null once the window is destroyed
  QImage window_image;   // what the window shows (colour codes)
  QImage backing;        // the off-screen copy (colour codes)
  // Set when the window shows the backing store as it is (after a copy of
  // it onto the window): the copy is made only when the window is drawn
  // into directly, so a double-buffered page costs no transfer.
  bool window_shows_backing = false;
  // Set while the images hold direct colours rather than codes: blended
  // (antialiased) edges have no colormap entry, so an area that draws
  // smoothly keeps real colours and draws again when an entry changes.
  // XOR then works on the colours, and stays exact.
  bool direct = false;
  int width = 0, height = 0;
  int mode = 0;          // 0 normal, 1 feedback, 2 printing
  int double_buffer = 0;
  int backup = 0;
  float viewport[4] = {0, 0, 0, 0};
  int draw_operation = 0;  // 0 copy, 1 XOR
  float line_width = 1.0f;
  int line_style = 0;
  int draw_color = 1;
  int xor_color = 1, xor_background = 0;
  int fill_gray = -1;
  int font = 38;
  int halign = 1, valign = 5;
  bool smooth = false;   // the open page draws antialiased (XOR never does)

  // Page state: valid between G_UI_bgn_page and G_UI_end_page.
  bool in_page = false;
  QPainter window_painter;
  QPainter backing_painter;
  QPainter *targets[2] = {nullptr, nullptr};
  int num_targets = 0;
  bool printing = false;         // the one target is the printer
  // The page device: a QPrinter (CUPS or PDF), an SVG generator, or
  // print_image for a PNG file.
  std::unique_ptr<QPaintDevice> printer;
  QImage print_image;
  int print_format = 0;          // a pk_print_format
  QPainter printer_painter;
  QString print_temp;            // file written while printing to a file
  QString print_final;           // its final name
  int print_sx = 1, print_sy = 1;
  double print_scale = 1.0;      // device pixels per drawing unit on the page
};

// The widget of a drawing area: shows the window image and turns Qt events
// into the area's reasons.
class PkDrawWidget : public QWidget {
 public:
  PkDrawWidget(G_UI_object obj, QWidget *parent);
  ~PkDrawWidget() override;
  G_UI_object object() const { return obj_; }
  // Marks the next paint as the program's own, not an expose.
  void self_update();
  // Asks the program to draw the area again, from the event loop.
  void redraw_request() { request_expose(); }

 protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  // Tab is a character for the program, not a focus move.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // Reports G_UI_REASON_EXPOSE from the event loop, once per request.
  void request_expose();

  G_UI_object obj_;
  bool expose_pending_ = false;
  int erased_color_ = -1;  // the object colour the window was last erased with
};

// ---- Library-wide drawing state ----------------------------------------------

struct pk_drawing_state {
  G_UI_object current = nullptr;   // the current drawing area
  int callback_depth = 0;          // drawing-area callbacks running
  std::vector<QPointF> points;     // point buffer, drawing coordinates
  std::vector<QPoint> scratch;     // the points in device pixels, rounded
  std::vector<QPointF> scratch_f;  // the points in device coordinates
  bool antialias = false;          // new pages draw smoothly
  float string_x = 0.0f, string_y = 0.0f;
  int marker_type = 5, marker_style = 3;
  float marker_height = 8.0f;
  int marker_color = 2, marker_outline = 1;
};
pk_drawing_state &pk_drawing();

// The current drawing area's record; warns with `function` and returns
// null when there is none.
pk_draw_area *pk_current_area(const char *function);
// The current drawing area's record when a page is open on it, else null
// (with the no-area warning when there is no current area at all).
pk_draw_area *pk_page_area(const char *function);

// Rounds a drawing coordinate half away from zero, limited to a range
// every device can take.
inline int pk_round(float v) {
  if (!(v > -1.0e8f)) return -100000000;  // also catches NaN
  if (v > 1.0e8f) return 100000000;
  return static_cast<int>(v > 0.0f ? v + 0.5f : v - 0.5f);
}
// Truncates a drawing coordinate toward zero, limited alike.
inline int pk_trunc(float v) {
  if (!(v > -1.0e8f)) return -100000000;
  if (v > 1.0e8f) return 100000000;
  return static_cast<int>(v);
}
// Device row of a rounded drawing row (y upwards, 0 = bottom row).
inline int pk_flip(const pk_draw_area *a, int y) { return a->height - 1 - y; }

// True when the area's next page draws antialiased: on the screen images
// and on the printer alike, whenever the library draws smoothly.
inline bool pk_smooth(const pk_draw_area *) { return pk_drawing().antialias; }

// Makes sure both images exist at the area's size (blank: colour 0), in
// the encoding the library draws in now (codes, or direct colours while
// antialiased).
void pk_area_images(pk_draw_area *a);
// The pixels the window shows.
inline const QImage &pk_window_pixels(const pk_draw_area *a) {
  return a->window_shows_backing ? a->backing : a->window_image;
}
// Sets the clip of every open target from the viewport.
void pk_apply_viewport(pk_draw_area *a);
// The colour a colormap entry has on the area's targets: its code on the
// screen images, its RGB value on the printer.
QColor pk_target_color(const pk_draw_area *a, int index);
// The colour a direct RGB value has on the area's targets.
QColor pk_target_direct(const pk_draw_area *a, QRgb rgb);
// Resets the attributes as every page begins.
void pk_reset_attributes(pk_draw_area *a);

// What a page printed into a file becomes, by the file name's extension.
enum pk_print_format { PK_PRINT_PRINTER, PK_PRINT_PDF, PK_PRINT_SVG, PK_PRINT_PNG };
pk_print_format pk_print_format_for(const QString &file_name);

// Printing: opens the printer page for the area (false: nothing opened,
// the page must not proceed) and closes it, sending the page.
bool pk_print_open(pk_draw_area *a);
void pk_print_close(pk_draw_area *a);

#endif  // PK_DRAW_AREA_H
