// Reads a drawing area's backing store through the toolkit's inside.
#include "pk_probe.h"

#include "draw_area.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtMath>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Gives callers one pointer to test: null covers a missing area, one without drawing state and a
// backing image not created yet. The pointer leads to the area's own image, not a copy.
const QImage *backing_of(G_UI_object area)
{
  if (!area || !area->draw || area->draw->backing.isNull()) return nullptr;
  return &area->draw->backing;
}

}  // namespace

// Answers a colour index, -1 when the pixel matches no colour, or -2 when the point lies outside
// the area. Points count upwards from the bottom-left corner.
int pk_probe_index(G_UI_object area, int x, int y)
{
  const QImage *img = backing_of(area);
  // Drawing points are logical pixels; a HiDPI image holds several device
  // pixels for each, read at the point's top-left device pixel.
  const int w = area->draw ? area->draw->width : 0, h = area->draw ? area->draw->height : 0;
  if (!img || x < 0 || y < 0 || x >= w || y >= h) return -2;
  const qreal ratio = img->devicePixelRatio();
  // Image rows run downwards, so y is flipped before scaling. With height 50 and ratio 2, point
  // (3, 0) reads device pixel (6, 98).
  const QPoint at(qFloor(x * ratio), qFloor((h - 1 - y) * ratio));
  if (!img->rect().contains(at)) return -2;
  const QRgb px = img->pixel(at);
  // Direct colours (antialiased drawing) name the first entry of their
  // colour, or none.
  if (area->draw->direct) {
    for (int i = 0; i < G_UI_get_num_color(); ++i) {
      const float *rgb = G_UI_get_rgb_color(i);
      // The colormap turns fractions into bytes by truncation.
      auto byte = [](float f) { return f > 0.0f ? (f * 255.0f > 255.0f ? 255 : int(f * 255.0f)) : 0; };
      // The stored pixel's alpha is forced to opaque because qRgb always yields opaque values. A
      // component of 0.5 compares as 127. When entries share a colour, the lowest index wins.
      if (rgb && qRgb(byte(rgb[0]), byte(rgb[1]), byte(rgb[2])) == (px | 0xff000000u))
        return i;
    }
    return -1;
  }
  // Without direct colours the pixel carries the index itself, so entries of equal colour stay
  // distinct here.
  return pk_is_code(px) ? pk_code_index(px) : -1;
}

// Writes the image at device resolution: a 100 x 50 area at ratio 2 becomes a 200 x 100 file.
// Codes are translated through the colormap as it stands at the call, and a failed save answers 0.
int pk_probe_save_png(G_UI_object area, const char *file)
{
  const QImage *img = backing_of(area);
  if (!img || !file) return 0;
  QImage out(img->size(), QImage::Format_RGB32);
  for (int y = 0; y < img->height(); ++y)
    for (int x = 0; x < img->width(); ++x) {
      const QRgb px = img->pixel(x, y);
      if (!area->draw->direct && pk_is_code(px)) {
        const float *rgb = G_UI_get_rgb_color(pk_code_index(px));
        out.setPixel(x, y, rgb ? qRgb(int(rgb[0] * 255 + 0.5f), int(rgb[1] * 255 + 0.5f),
                                      int(rgb[2] * 255 + 0.5f))
                               : qRgb(0, 0, 0));
      } else {
        out.setPixel(x, y, px);
      }
    }
  return out.save(QString::fromLocal8Bit(file), "PNG") ? 1 : 0;
}

// The caller's buffer must hold width * height * 3 bytes, filled from the top row down without
// padding. The suffix, in either case, picks the reader. On failure the buffer is left untouched.
int pk_probe_page_rgb(const char *file, int width, int height, unsigned char *rgb)
{
  if (!file || !rgb || width <= 0 || height <= 0) return 0;
  const QString name = QString::fromLocal8Bit(file);
  const QString ext = QFileInfo(name).suffix().toLower();
  QImage page;
  if (ext == QLatin1String("svg")) {
    QSvgRenderer renderer(name);
    if (!renderer.isValid()) return 0;
    page = QImage(width, height, QImage::Format_RGB32);
    // A new QImage has undefined contents, and an SVG need not paint its whole page.
    page.fill(Qt::white);
    QPainter p(&page);
    renderer.render(&p);
  } else if (ext == QLatin1String("pdf")) {
    // The directory is deleted when this block ends, so the rendered page has to be loaded before
    // then.
    QTemporaryDir dir;
    if (!dir.isValid()) return 0;
    const std::string prefix = (dir.path() + QStringLiteral("/page")).toStdString();
    // With -singlefile the output is named prefix.png without a page number, which is the name
    // loaded below. Setting both scales forces the requested size.
    const std::string cmd = "pdftoppm -png -singlefile -scale-to-x " + std::to_string(width) + " -scale-to-y " +
                            std::to_string(height) + " '" + std::string(file) + "' '" + prefix + "'";
    if (std::system(cmd.c_str()) != 0) return 0;
    page = QImage(QString::fromStdString(prefix + ".png"));
  } else {
    page = QImage(name);
    if (!page.isNull()) page = page.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (page.isNull() || page.width() != width || page.height() != height) return 0;
  page = page.convertToFormat(QImage::Format_RGB888);
  // QImage pads each row to a multiple of four bytes: at width 5 a row is 16 bytes for 15 of
  // pixels. Copying row by row drops the padding.
  for (int y = 0; y < height; ++y)
    std::memcpy(rgb + static_cast<size_t>(y) * width * 3, page.constScanLine(y), static_cast<size_t>(width) * 3);
  return 1;
}

// Kind 0 presses, 1 moves and anything else releases; modifiers add up, so 5 is Shift with Alt.
// Handlers have run by the time this returns, and 1 means the event was sent, not that it was
// accepted.
int pk_probe_mouse(G_UI_object area, int kind, int button, int modifiers, int x, int y)
{
  if (!area || !area->draw || !area->draw->widget) return 0;
  QWidget *w = area->draw->widget;
  const Qt::MouseButton b = button == 2 ? Qt::MiddleButton : button == 3 ? Qt::RightButton
                                                                          : Qt::LeftButton;
  Qt::KeyboardModifiers mods;
  if (modifiers & 1) mods |= Qt::ShiftModifier;
  if (modifiers & 2) mods |= Qt::ControlModifier;
  if (modifiers & 4) mods |= Qt::AltModifier;
  const QPointF at(x, area->draw->height - 1 - y);
  const QEvent::Type type = kind == 0   ? QEvent::MouseButtonPress
                            : kind == 1 ? QEvent::MouseMove
                                        : QEvent::MouseButtonRelease;
  // The held buttons describe the state after the event: none after a release, while a move keeps
  // the button down and so counts as a drag.
  const Qt::MouseButtons held = kind == 2 ? Qt::NoButton : Qt::MouseButtons(b);
  QMouseEvent e(type, at, w->mapToGlobal(at), kind == 1 ? Qt::NoButton : b, held, mods);
  QCoreApplication::sendEvent(w, &e);
  return 1;
}

// Moves with no button held, unlike a move from pk_probe_mouse. A negative coordinate stands for
// the pointer leaving the widget.
int pk_probe_hover(G_UI_object area, int x, int y)
{
  if (!area || !area->draw || !area->draw->widget) return 0;
  QWidget *w = area->draw->widget;
  if (x < 0 || y < 0) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
    return 1;
  }
  const QPointF at(x, area->draw->height - 1 - y);
  QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
  return 1;
}

int pk_probe_key(G_UI_object area, int key, int modifiers)
{
  if (!area || !area->draw || !area->draw->widget) return 0;
  QWidget *w = area->draw->widget;
  Qt::KeyboardModifiers mods;
  if (modifiers & 1) mods |= Qt::ShiftModifier;
  if (modifiers & 2) mods |= Qt::ControlModifier;
  if (modifiers & 4) mods |= Qt::AltModifier;
  int code = 0;
  QString text;
  switch (key) {
  case G_UI_KEY_LEFT: code = Qt::Key_Left; break;
  case G_UI_KEY_RIGHT: code = Qt::Key_Right; break;
  case G_UI_KEY_UP: code = Qt::Key_Up; break;
  case G_UI_KEY_DOWN: code = Qt::Key_Down; break;
  default:
    // Characters other than space travel only in the event's text, so 'a' arrives as an unknown
    // key with text "a". Arrow keys are the reverse: a code and no text.
    code = key == ' ' ? Qt::Key_Space : Qt::Key_unknown;
    text = QString(QChar(key));
  }
  QKeyEvent press(QEvent::KeyPress, code, mods, text);
  QCoreApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, code, mods, text);
  QCoreApplication::sendEvent(w, &release);
  return 1;
}

// Answers 0 when the control's widget is not a button. A disabled button ignores click(), yet the
// answer is still 1.
int pk_probe_click(G_UI_object control)
{
  auto *b = control ? qobject_cast<QAbstractButton *>(control->window.data()) : nullptr;
  if (!b) return 0;
  b->click();
  return 1;
}

// Only a visible top-level window qualifies. The answer is 1 even if the window refuses to close,
// so check pk_probe_visible afterwards.
int pk_probe_close_box(G_UI_object window)
{
  QWidget *w = window ? window->window.data() : nullptr;
  if (!w || !w->isWindow() || !w->isVisible()) return 0;
  // What the window manager's close request becomes: a close event that
  // the window may take or refuse.
  QCloseEvent close;
  QCoreApplication::sendEvent(w, &close);
  QCoreApplication::processEvents();
  return 1;
}

int pk_probe_visible(G_UI_object window)
{
  QWidget *w = window ? window->window.data() : nullptr;
  return w && w->isVisible() ? 1 : 0;
}

int pk_probe_enabled(G_UI_object window)
{
  QWidget *w = window ? window->window.data() : nullptr;
  return w && w->isEnabled() ? 1 : 0;
}

// The text lives in one static string that the next call overwrites; copy it before asking for
// another.
const char *pk_probe_tooltip(G_UI_object object)
{
  static std::string tip;
  QWidget *w = object ? object->window.data() : nullptr;
  tip = w ? w->toolTip().toStdString() : std::string();
  return tip.c_str();
}

// Replaces the whole text, null counting as empty, then sends Return so that the field's entry
// handling runs.
int pk_probe_type(G_UI_object input, const char *text)
{
  auto *e = input ? qobject_cast<QLineEdit *>(input->window.data()) : nullptr;
  if (!e) return 0;
  e->setText(QString::fromUtf8(text ? text : ""));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QCoreApplication::sendEvent(e, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
  QCoreApplication::sendEvent(e, &release);
  return 1;
}

int pk_probe_slide(G_UI_object slider, int value)
{
  auto *s = slider ? qobject_cast<QAbstractSlider *>(slider->window.data()) : nullptr;
  if (!s) return 0;
  // The value set, then the move reported as a finished change, as a
  // mouse-wheel step reports it.
  G_UI_set_slider_value(slider, (float)value);
  // SliderMove changes no position by itself; it raises actionTriggered, so the value has to be
  // set first.
  s->triggerAction(QAbstractSlider::SliderMove);
  return 1;
}

int pk_probe_choose(G_UI_object choice, int index)
{
  auto *c = choice ? qobject_cast<QComboBox *>(choice->window.data()) : nullptr;
  if (!c || index < 0 || index >= c->count()) return 0;
  c->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt keeps for a user's choice. Emitting it here
  // also reports choosing the current entry again.
  emit c->activated(index);
  return 1;
}

// Choosing the row that is already current raises no change signal.
int pk_probe_select_row(G_UI_object list, int row)
{
  auto *l = list ? qobject_cast<QListWidget *>(list->window.data()) : nullptr;
  if (!l || row < 0 || row >= l->count()) return 0;
  l->setCurrentRow(row);
  return 1;
}

namespace {

// Counts only forms that Return itself closed. It is never reset, so compare readings taken before
// and after.
int g_forms_entered = 0;

// Looks for the modal form every 20 ms, for up to 5 s.
void enter_when_shown(int tries_left)
{
  QWidget *box = QApplication::activeModalWidget();
  if (!box || !box->isVisible()) {
    // Rescheduling instead of looping leaves the event loop free to show the form.
    if (tries_left > 0) QTimer::singleShot(20, qApp, [=] { enter_when_shown(tries_left - 1); });
    return;
  }
  QWidget *target = box->focusWidget() ? box->focusWidget() : box;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
  QCoreApplication::sendEvent(target, &release);
  // Events are sent synchronously, so visibility already tells whether Return worked. A form still
  // open is asked to close, so that its modal loop does not hold up the caller.
  if (box->isVisible()) box->close();
  else ++g_forms_entered;
}

}  // namespace

// Call this before opening the form, since a modal form blocks its caller. It returns at once, and
// the timer fires inside the form's own event loop.
void pk_probe_enter_next_form(void)
{
  QTimer::singleShot(20, qApp, [] { enter_when_shown(250); });
}

int pk_probe_forms_entered(void)
{
  return g_forms_entered;
}
