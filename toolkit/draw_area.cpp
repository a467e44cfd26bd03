// Drawing areas: the objects, their events, the page bracket, the output
// targets (window image, backing store, printer) and the viewport clip.
#include "draw_area.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

#include <QtMath>

#include <algorithm>
#include <cstring>

// ---- Library-wide state --------------------------------------------------------

pk_drawing_state &pk_drawing() {
  static pk_drawing_state state;
  return state;
}

static const char kNoArea[] = "No valid drawing area available\n";

pk_draw_area *pk_current_area(const char *function) {
  G_UI_object obj = pk_drawing().current;
  if (!obj || !obj->draw) {
    pk_warning(function, kNoArea);
    return nullptr;
  }
  return obj->draw;
}

pk_draw_area *pk_page_area(const char *function) {
  pk_draw_area *a = pk_current_area(function);
  return (a && a->in_page) ? a : nullptr;
}

// ---- Images and targets --------------------------------------------------------

// The device pixel ratio of the screen the area's window is on: the
// images hold that many pixels per drawing unit, so text and figures come
// out at the screen's own resolution (HiDPI at 1.25, 1.5, 2...), while the
// program keeps drawing in the window's logical pixels.
static qreal area_ratio(const pk_draw_area *a) {
  const qreal r = a->widget ? a->widget->devicePixelRatioF() : 1.0;
  return r > 0.0 ? r : 1.0;
}

// The images' size in device pixels for a logical size.
static QSize device_size(int width, int height, qreal ratio) {
  return QSize(std::max(1, qCeil((width > 0 ? width : 1) * ratio)), std::max(1, qCeil((height > 0 ? height : 1) * ratio)));
}

static QImage blank_image(const pk_draw_area *a, int width, int height) {
  const qreal ratio = area_ratio(a);
  QImage img(device_size(width, height, ratio), QImage::Format_RGB32);
  img.setDevicePixelRatio(ratio);
  img.fill(a->direct ? pk_color_rgb(0) : pk_code(0));
  return img;
}

// True when an image holds the area's current size at the current ratio.
static bool fits(const pk_draw_area *a, const QImage &img) {
  const qreal ratio = area_ratio(a);
  return !img.isNull() && img.size() == device_size(a->width, a->height, ratio) && img.devicePixelRatio() == ratio;
}

// What an erased window shows: the object's colour, else white.
static QRgb window_background(const pk_draw_area *a) {
  const int color = a->widget ? a->widget->object()->color : -1;
  if (a->direct) return color >= 0 ? pk_color_rgb(color) : qRgb(255, 255, 255);
  return color >= 0 ? pk_code(color) : pk_direct(qRgb(255, 255, 255));
}

void pk_area_images(pk_draw_area *a) {
  // A change between codes and direct colours starts both images afresh;
  // the program draws them again.
  if (!a->in_page && a->direct != pk_drawing().antialias) {
    a->direct = pk_drawing().antialias;
    a->backing = QImage();
    a->window_image = QImage();
    a->window_shows_backing = false;
  }
  if (!fits(a, a->backing)) a->backing = blank_image(a, a->width, a->height);
  if (!fits(a, a->window_image)) {
    a->window_image = blank_image(a, a->width, a->height);
    a->window_image.fill(window_background(a));
  }
}

QColor pk_target_color(const pk_draw_area *a, int index) {
  if (a->printing || a->direct) return QColor(pk_color_rgb(index));
  return QColor::fromRgb(pk_code(index));
}

QColor pk_target_direct(const pk_draw_area *a, QRgb rgb) {
  if (a->printing || a->direct) return QColor(rgb | 0xff000000u);
  return QColor::fromRgb(pk_direct(rgb));
}

// The viewport as a device rectangle (corners included after rounding).
// On the printer it is kept to the area, whose picture is all the sheet
// shows of it.
static QRect viewport_rect(const pk_draw_area *a) {
  int x1 = pk_round(a->viewport[0]), x2 = pk_round(a->viewport[2]);
  int y1 = pk_flip(a, pk_round(a->viewport[3])), y2 = pk_flip(a, pk_round(a->viewport[1]));
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const QRect r(QPoint(x1, y1), QPoint(x2, y2));
  return a->printing ? (r & QRect(0, 0, a->width, a->height)) : r;
}

void pk_apply_viewport(pk_draw_area *a) {
  if (!a->in_page) return;
  const QRect r = viewport_rect(a);
  // On the screen images a viewport that covers the whole area needs no
  // clip (the image ends there); leaving it off keeps the raster engine on
  // its fastest paths. The sheet goes on beyond the area, so the printer
  // always clips, to the area at most, and prints what the screen shows.
  const bool whole = !a->printing && r.contains(QRect(0, 0, a->width, a->height));
  for (int i = 0; i < a->num_targets; ++i) {
    if (whole)
      a->targets[i]->setClipping(false);
    else
      a->targets[i]->setClipRect(r);
  }
}

void pk_reset_attributes(pk_draw_area *a) {
  a->viewport[0] = 0.0f;
  a->viewport[1] = 0.0f;
  a->viewport[2] = static_cast<float>(a->width - 1);
  a->viewport[3] = static_cast<float>(a->height - 1);
  a->line_width = 1.0f;
  a->line_style = 0;
  a->draw_color = 1;
  a->xor_color = 1;
  a->xor_background = 0;
  a->fill_gray = -1;
  a->font = 38;
  a->draw_operation = 0;
  for (int i = 0; i < a->num_targets; ++i) a->targets[i]->setCompositionMode(QPainter::CompositionMode_SourceOver);
  pk_apply_viewport(a);
}

// Copies the backing store onto the window. The transfer itself waits
// until the window is drawn into directly (give_window_own_pixels).
static void copy_backup(pk_draw_area *a) {
  pk_area_images(a);
  a->window_shows_backing = true;
  if (a->widget) a->widget->self_update();
}

// Gives the window image its own copy of what the window shows.
static void give_window_own_pixels(pk_draw_area *a) {
  if (!a->window_shows_backing) return;
  a->window_shows_backing = false;
  pk_area_images(a);
  std::memcpy(a->window_image.bits(), a->backing.constBits(), static_cast<std::size_t>(a->backing.sizeInBytes()));
}

// ---- Event dispatch ------------------------------------------------------------

// Creates the colormap and the backing store before the first event of an
// area and reports G_UI_REASON_INIT ahead of that event.
static void area_dispatch(G_UI_object obj, int reason);

static void first_event(G_UI_object obj) {
  pk_draw_area *a = obj->draw;
  if (!a->first_event) return;
  a->first_event = 0;
  pk_colormap_ensure();
  pk_area_images(a);
  area_dispatch(obj, G_UI_REASON_INIT);
}

// Runs the area's callback with the area as the current drawing area; a
// nested dispatch (a callback that processes events) gives the outer
// callback its area back afterwards.
static void area_dispatch(G_UI_object obj, int reason) {
  pk_drawing_state &d = pk_drawing();
  pk_draw_area *a = obj->draw;
  first_event(obj);
  G_UI_object previous = d.current;
  d.current = obj;
  ++d.callback_depth;
  pk_dispatch(obj, reason);
  --d.callback_depth;
  d.current = d.callback_depth > 0 ? previous : nullptr;
  a->key = a->button = a->modifiers = a->x = a->y = 0;
}

static int modifiers_of(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0);
}

PkDrawWidget::PkDrawWidget(G_UI_object obj, QWidget *parent) : QWidget(parent), obj_(obj) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
}

// The window is gone (G_UI_exit): the area forgets it and its images.
PkDrawWidget::~PkDrawWidget() {
  pk_draw_area *a = obj_->draw;
  if (a->window_painter.isActive()) a->window_painter.end();
  if (a->backing_painter.isActive()) a->backing_painter.end();
  a->targets[0] = a->targets[1] = nullptr;
  a->num_targets = 0;
  a->in_page = false;
  a->widget = nullptr;
  a->backing = QImage();
  a->window_image = QImage();
  a->window_shows_backing = false;
}

void PkDrawWidget::self_update() { update(); }

// The redraw request of a shown or resized window reaches the program from
// the event loop, never from inside a paint: a program may do anything in
// its callback, open a dialog or even end the application.
void PkDrawWidget::request_expose() {
  if (expose_pending_) return;
  expose_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (!expose_pending_) return;
    expose_pending_ = false;
    if (isVisible()) area_dispatch(obj_, G_UI_REASON_EXPOSE);
  });
}

// Open, close and quit of a top-level area follow the rules of every
// top-level window; its size changes are reported by resizeEvent alone.
static void toplevel_dispatch(G_UI_object obj, int reason) {
  if (reason != G_UI_REASON_RESIZE) area_dispatch(obj, reason);
}

bool PkDrawWidget::event(QEvent *e) {
  if (isWindow() && pk_toplevel_event(obj_, e, toplevel_dispatch)) return true;
  // A new object colour erases the window with it and asks for a redraw.
  if (e->type() == QEvent::PaletteChange && obj_->color != erased_color_) {
    erased_color_ = obj_->color;
    pk_draw_area *a = obj_->draw;
    pk_area_images(a);
    a->window_shows_backing = false;
    if (!a->window_painter.isActive()) a->window_image.fill(window_background(a));
    request_expose();
  }
  return QWidget::event(e);
}

void PkDrawWidget::showEvent(QShowEvent *e) {
  request_expose();
  QWidget::showEvent(e);
}

void PkDrawWidget::paintEvent(QPaintEvent *e) {
  pk_draw_area *a = obj_->draw;
  pk_area_images(a);
  // While a double-buffered page is being drawn the window keeps showing
  // what it showed; the end of the page repaints it.
  if (a->window_shows_backing && a->backing_painter.isActive()) return;
  const QImage &pixels = pk_window_pixels(a);
  const QRect r = e->rect() & QRect(0, 0, a->width, a->height);
  QPainter p(this);
  if (r.isEmpty()) return;
  // The exposed rectangle in the images' device pixels, and back.
  const qreal ratio = pixels.devicePixelRatio();
  const QRect dr = QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toAlignedRect() & pixels.rect();
  if (dr.isEmpty()) return;
  const QRectF target(dr.x() / ratio, dr.y() / ratio, dr.width() / ratio, dr.height() / ratio);
  if (a->direct) {
    p.drawImage(target, pixels, dr);
    return;
  }
  const QRgb *table = pk_color_table().data();
  QImage shown(dr.size(), QImage::Format_RGB32);
  for (int y = 0; y < dr.height(); ++y) {
    const QRgb *src = reinterpret_cast<const QRgb *>(pixels.constScanLine(dr.y() + y)) + dr.x();
    QRgb *dst = reinterpret_cast<QRgb *>(shown.scanLine(y));
    for (int x = 0; x < dr.width(); ++x) dst[x] = pk_resolve(src[x], table);
  }
  p.drawImage(target, shown, shown.rect());
}

void PkDrawWidget::resizeEvent(QResizeEvent *e) {
  pk_draw_area *a = obj_->draw;
  const QSize s = e->size();
  if (s.width() == a->width && s.height() == a->height) return;
  first_event(obj_);
  give_window_own_pixels(a);
  a->width = s.width();
  a->height = s.height();
  // The backing store starts blank; the window keeps what it showed.
  QImage old = a->window_image;
  a->backing = blank_image(a, a->width, a->height);
  a->window_image = blank_image(a, a->width, a->height);
  a->window_image.fill(window_background(a));
  if (!old.isNull()) {
    QPainter p(&a->window_image);
    p.drawImage(0, 0, old);
  }
  area_dispatch(obj_, G_UI_REASON_RESIZE);
  request_expose();
}

// Reports one typed character: its byte (Latin-1, sign-extended; '?' for
// what Latin-1 cannot hold), the modifiers and the pointer position.
static void report_key(G_UI_object obj, int key, Qt::KeyboardModifiers mods) {
  pk_draw_area *a = obj->draw;
  first_event(obj);
  a->key = key;
  a->modifiers = modifiers_of(mods);
  if (a->widget) {
    const QPoint pos = a->widget->mapFromGlobal(QCursor::pos());
    a->x = pos.x();
    a->y = pos.y();
  }
  area_dispatch(obj, G_UI_REASON_KEY);
}

static int key_of(QChar ch) { return static_cast<signed char>(ch.unicode() < 256 ? ch.unicode() : '?'); }

void PkDrawWidget::keyPressEvent(QKeyEvent *e) {
  const QString text = e->text();
  if (text.isEmpty()) {
    // The arrows have no character: they get codes of their own.
    int key = 0;
    switch (e->key()) {
      case Qt::Key_Left: key = G_UI_KEY_LEFT; break;
      case Qt::Key_Right: key = G_UI_KEY_RIGHT; break;
      case Qt::Key_Up: key = G_UI_KEY_UP; break;
      case Qt::Key_Down: key = G_UI_KEY_DOWN; break;
      default: break;
    }
    if (key) report_key(obj_, key, e->modifiers());
    else QWidget::keyPressEvent(e);
    return;
  }
  report_key(obj_, key_of(text.at(0)), e->modifiers());
}

// Characters composed by an input method (dead keys, compose sequences)
// arrive as committed text.
void PkDrawWidget::inputMethodEvent(QInputMethodEvent *e) {
  const QString text = e->commitString();
  for (QChar ch : text) report_key(obj_, key_of(ch), QGuiApplication::keyboardModifiers());
  e->accept();
}

static int button_of(Qt::MouseButton b, Qt::KeyboardModifiers m) {
  switch (b) {
    case Qt::LeftButton: return (m & Qt::AltModifier) ? 2 : 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
  }
}

static void set_pointer(pk_draw_area *a, QMouseEvent *e) {
  const QPoint pos = e->position().toPoint();
  a->x = pos.x();
  a->y = pos.y();
  a->modifiers = modifiers_of(e->modifiers());
}

// Reports a button going down or up with its position and modifiers.
static void report_button(G_UI_object obj, QMouseEvent *e, int reason) {
  const int b = button_of(e->button(), e->modifiers());
  if (!b) return;
  first_event(obj);
  set_pointer(obj->draw, e);
  obj->draw->button = b;
  area_dispatch(obj, reason);
}

void PkDrawWidget::mousePressEvent(QMouseEvent *e) { report_button(obj_, e, G_UI_REASON_BUTTON_PRESS); }

void PkDrawWidget::mouseReleaseEvent(QMouseEvent *e) { report_button(obj_, e, G_UI_REASON_BUTTON_RELEASE); }

void PkDrawWidget::mouseMoveEvent(QMouseEvent *e) {
  pk_draw_area *a = obj_->draw;
  const Qt::MouseButtons held = e->buttons();
  if (a->hover && !a->tracking && held == Qt::NoButton) {
    first_event(obj_);
    set_pointer(a, e);
    area_dispatch(obj_, G_UI_REASON_HOVER);
    return;
  }
  if (!a->tracking && held == Qt::NoButton) return;
  first_event(obj_);
  set_pointer(a, e);
  if (a->tracking) {
    area_dispatch(obj_, G_UI_REASON_MOTION);
    return;
  }
  a->button = (held & Qt::LeftButton) ? 1 : (held & Qt::MiddleButton) ? 2 : 3;
  area_dispatch(obj_, G_UI_REASON_DRAG);
}

void PkDrawWidget::leaveEvent(QEvent *e) {
  if (obj_->draw->hover) area_dispatch(obj_, G_UI_REASON_LEAVE);
  QWidget::leaveEvent(e);
}

// ---- Creation ----------------------------------------------------------------------

static G_UI_object new_area(QWidget *parent, int width, int height) {
  pk_app();
  auto *a = new pk_draw_area;
  a->width = width > 0 ? width : 1;
  a->height = height > 0 ? height : 1;
  pk_reset_attributes(a);
  // The object record exists before the widget so the widget can name it.
  G_UI_object obj = pk_new_object(G_UI_TYPE_DRAW_AREA, nullptr);
  obj->draw = a;
  a->widget = new PkDrawWidget(obj, parent);
  pk_bind_widget(obj, a->widget);
  return obj;
}

G_UI_object G_UI_bgn_draw_area(int width, int height) {
  pk_check_no_window("G_UI_bgn_draw_area");
  G_UI_object obj = new_area(nullptr, width, height);
  PkDrawWidget *w = obj->draw->widget;
  w->setWindowTitle(QStringLiteral("Draw"));
  w->resize(obj->draw->width, obj->draw->height);
  pk_make_current(obj, true);
  return obj;
}

void G_UI_end_draw_area(void) { pk_end_window("G_UI_end_draw_area", "No current drawing area available\n"); }

G_UI_object G_UI_add_draw_area(int x, int y, int width, int height) {
  // A child area needs a window or panel to live in; a menu holds none.
  QWidget *parent = pk_parent_widget(pk_current_parent());
  if (!parent) pk_fatal("G_UI_add_draw_area", "Can't create drawing area\n");
  G_UI_object obj = new_area(parent, width, height);
  PkDrawWidget *w = obj->draw->widget;
  w->setGeometry(x, y, obj->draw->width, obj->draw->height);
  w->show();
  return obj;
}

void G_UI_set_draw_area(G_UI_object area) {
  pk_drawing().current = (area && area->draw) ? area : nullptr;
}

G_UI_object G_UI_get_draw_area(void) { return pk_drawing().current; }

// ---- Event details ----------------------------------------------------------------

static pk_draw_area *area_of(G_UI_object area) { return (area && area->draw) ? area->draw : nullptr; }

int G_UI_get_draw_area_key(G_UI_object area) {
  pk_draw_area *a = area_of(area);
  return a ? a->key : 0;
}

int G_UI_get_draw_area_but(G_UI_object area) {
  pk_draw_area *a = area_of(area);
  return a ? a->button : 0;
}

int G_UI_get_draw_area_mod(G_UI_object area) {
  pk_draw_area *a = area_of(area);
  return a ? a->modifiers : 0;
}

float G_UI_get_draw_area_xpos(G_UI_object area) {
  pk_draw_area *a = area_of(area);
  return a ? static_cast<float>(a->x) : 0.0f;
}

float G_UI_get_draw_area_ypos(G_UI_object area) {
  pk_draw_area *a = area_of(area);
  return a ? static_cast<float>(a->height - 1 - a->y) : 0.0f;
}

void G_UI_enable_tracking(G_UI_object area) {
  if (pk_draw_area *a = area_of(area)) {
    a->tracking = 1;
    if (a->widget) a->widget->setMouseTracking(true);
  }
}

void G_UI_disable_tracking(G_UI_object area) {
  if (pk_draw_area *a = area_of(area)) {
    a->tracking = 0;
    if (a->widget) a->widget->setMouseTracking(a->hover != 0);
  }
}

void G_UI_set_hover(G_UI_object area, int on) {
  if (pk_draw_area *a = area_of(area)) {
    a->hover = on ? 1 : 0;
    if (a->widget) a->widget->setMouseTracking(a->hover || a->tracking);
  }
}

// ---- Sizes, modes, buffering ------------------------------------------------------

float G_UI_get_image_width(void) {
  pk_draw_area *a = pk_current_area("G_UI_get_image_width");
  return a ? static_cast<float>(a->width) : 1.0f;
}

float G_UI_get_image_height(void) {
  pk_draw_area *a = pk_current_area("G_UI_get_image_height");
  return a ? static_cast<float>(a->height) : 1.0f;
}

void G_UI_select_mode(int mode) {
  pk_draw_area *a = pk_current_area("G_UI_select_mode");
  if (!a) return;
  if (mode == 1) {
    if (pk_color_mode() == 0 && !pk_feedback_disabled()) pk_warning("G_UI_select_mode", "Feedback not implemented\n");
    return;
  }
  if (mode == 0 || mode == 2) a->mode = mode;
}

int G_UI_current_mode(void) {
  pk_draw_area *a = pk_current_area("G_UI_current_mode");
  return a ? a->mode : 0;
}

void G_UI_enable_double_buffer(void) {
  if (pk_draw_area *a = pk_current_area("G_UI_enable_double_buffer")) a->double_buffer = 1;
}

void G_UI_disable_double_buffer(void) {
  if (pk_draw_area *a = pk_current_area("G_UI_disable_double_buffer")) a->double_buffer = 0;
}

void G_UI_enable_backup(void) {
  if (pk_draw_area *a = pk_current_area("G_UI_enable_backup")) a->backup = 1;
}

void G_UI_disable_backup(void) {
  if (pk_draw_area *a = pk_current_area("G_UI_disable_backup")) a->backup = 0;
}

void G_UI_copy_backup(void) {
  if (pk_draw_area *a = pk_current_area("G_UI_copy_backup")) copy_backup(a);
}

// ---- Page bracket --------------------------------------------------------------------

static void close_targets(pk_draw_area *a) {
  if (a->window_painter.isActive()) a->window_painter.end();
  if (a->backing_painter.isActive()) a->backing_painter.end();
  a->targets[0] = a->targets[1] = nullptr;
  a->num_targets = 0;
}

static void prepare(QPainter *p, bool smooth) {
  p->setRenderHint(QPainter::Antialiasing, smooth);
  p->setRenderHint(QPainter::TextAntialiasing, smooth);
  p->setRenderHint(QPainter::SmoothPixmapTransform, false);
  p->setBackgroundMode(Qt::TransparentMode);
}

int G_UI_bgn_page(int clear) {
  G_UI_object obj = pk_drawing().current;
  pk_draw_area *a = pk_current_area("G_UI_bgn_page");
  if (!a) return 0;
  if (a->in_page) G_UI_end_page();
  a->printing = false;
  if (a->mode == 2) {
    if (!pk_print_open(a)) return 0;
    a->targets[0] = &a->printer_painter;
    a->num_targets = 1;
    a->printing = true;
  } else {
    pk_area_images(a);
    const bool visible = obj->window && obj->window->isVisible();
    if (!a->double_buffer && visible) give_window_own_pixels(a);
    if (!a->double_buffer && visible && a->window_painter.begin(&a->window_image))
      a->targets[a->num_targets++] = &a->window_painter;
    if ((a->double_buffer || a->backup) && a->backing_painter.begin(&a->backing))
      a->targets[a->num_targets++] = &a->backing_painter;
  }
  a->smooth = pk_smooth(a);
  for (int i = 0; i < a->num_targets; ++i) prepare(a->targets[i], a->smooth);
  a->in_page = true;
  pk_reset_attributes(a);
  if (clear) {
    const QColor background = pk_target_color(a, 0);
    for (int i = 0; i < a->num_targets; ++i) a->targets[i]->fillRect(QRect(0, 0, a->width, a->height), background);
  }
  return 1;
}

void G_UI_end_page(void) {
  pk_draw_area *a = pk_current_area("G_UI_end_page");
  if (!a || !a->in_page) return;
  const bool window_drawn = a->window_painter.isActive();
  a->in_page = false;
  if (a->printing) {
    a->targets[0] = nullptr;
    a->num_targets = 0;
    pk_print_close(a);
    a->printing = false;
    return;
  }
  close_targets(a);
  if (a->double_buffer)
    copy_backup(a);
  else if (window_drawn && a->widget)
    a->widget->self_update();
}

// ---- Viewport and clip ------------------------------------------------------------------

void G_UI_set_viewport(float xmin, float ymin, float xmax, float ymax) {
  pk_draw_area *a = pk_current_area("G_UI_set_viewport");
  if (!a) return;
  a->viewport[0] = xmin;
  a->viewport[1] = ymin;
  a->viewport[2] = xmax;
  a->viewport[3] = ymax;
  pk_apply_viewport(a);
}

void G_UI_get_viewport(float *xmin, float *ymin, float *xmax, float *ymax) {
  pk_draw_area *a = pk_current_area("G_UI_get_viewport");
  if (!a) return;
  if (xmin) *xmin = a->viewport[0];
  if (ymin) *ymin = a->viewport[1];
  if (xmax) *xmax = a->viewport[2];
  if (ymax) *ymax = a->viewport[3];
}

void G_UI_bgn_clip(void) {
  pk_draw_area *a = pk_current_area("G_UI_bgn_clip");
  if (!a) return;
  pk_drawing().points.clear();
  pk_apply_viewport(a);
}

void G_UI_end_clip(void) {
  pk_draw_area *a = pk_current_area("G_UI_end_clip");
  if (!a) return;
  const std::vector<QPointF> &pts = pk_drawing().points;
  if (pts.size() <= 2 || !a->in_page) return;
  QPolygon poly;
  poly.reserve(static_cast<int>(pts.size()));
  for (const QPointF &p : pts)
    poly << QPoint(pk_round(static_cast<float>(p.x())), pk_flip(a, pk_round(static_cast<float>(p.y()))));
  const QRegion region = QRegion(poly, Qt::WindingFill) & viewport_rect(a);
  for (int i = 0; i < a->num_targets; ++i) a->targets[i]->setClipRegion(region);
}

// ---- Antialiasing --------------------------------------------------------------------

void G_UI_set_antialias(int flag) {
  pk_drawing_state &d = pk_drawing();
  if (d.antialias == (flag != 0)) return;
  d.antialias = flag != 0;
  // Every shown area changes its encoding and draws again.
  for (G_UI_object obj : pk_all_objects()) {
    if (obj->type != G_UI_TYPE_DRAW_AREA || !obj->draw || !obj->draw->widget) continue;
    pk_area_images(obj->draw);
    obj->draw->widget->redraw_request();
  }
}

int G_UI_get_antialias(void) { return pk_drawing().antialias ? 1 : 0; }

float G_UI_get_device_scale(void) {
  pk_draw_area *a = pk_current_area("G_UI_get_device_scale");
  if (!a || !a->in_page) return 1.0f;
  if (a->printing) return static_cast<float>(a->print_scale > 0.0 ? a->print_scale : 1.0);
  // The classic look rounds every point to its pixel.
  if (!a->smooth) return 1.0f;
  const QPaintDevice *device = a->num_targets > 0 ? a->targets[0]->device() : nullptr;
  return device ? static_cast<float>(device->devicePixelRatioF()) : 1.0f;
}
