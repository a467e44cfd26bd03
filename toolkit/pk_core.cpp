// pk_core.cpp - object records, building state, callback dispatch, the
// report forms and text conversion shared by the whole toolkit.
#include "pk_object.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QStringDecoder>
#include <QVariant>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Process-wide state lives on the heap and is never freed, so that nothing
// of it is torn down while Qt objects may still refer to it at exit.
pk_building_state *building_state = new pk_building_state;
// Records stand in creation order; pk_new_object is the one place that appends. pk_all_objects
// hands out this very vector, so creating an object during a loop over it can invalidate the
// loop's iterators.
std::vector<G_UI_object> *all_objects = new std::vector<G_UI_object>;

// Links a widget back to its record: written by pk_new_object and pk_bind_widget, read by
// pk_object_of.
const char *const object_property = "panelkit_object";

}  // namespace

pk_building_state &pk_building() { return *building_state; }

// ---- Reports ----------------------------------------------------------------

void pk_fatal(const char *function, const char *format, ...) {
  // Buffered program output goes out first, so that it comes before the report when both streams
  // share a terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "\nFunction: %s, FATAL ERROR\n", function);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
  // Callers count on this not returning: pk_current_parent has no return value after its call.
  std::exit(-1);
}

void pk_warning(const char *function, const char *format, ...) {
  std::fprintf(stderr, "\nFunction: %s, WARNING\n", function);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}

void pk_not_implemented(const char *function) {
  std::printf("%s: not implemented\n", function);
  std::fflush(stdout);
}

// ---- Text -------------------------------------------------------------------

QString pk_qstring(const char *text) {
  if (!text) return QString();
  QByteArrayView bytes(text);
  // Stateless makes a sequence cut off at the end of the text count as an error, instead of being
  // held for a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Decoding takes place on conversion to QString, so the type must be spelled out: with auto,
  // hasError() would be asked before anything was decoded.
  QString decoded = utf8.decode(bytes);
  if (!utf8.hasError()) return decoded;
  // One invalid byte turns the whole text to Latin-1: a lone E9 shows as é, but a valid pair C3 A9
  // in the same text then shows as two characters.
  return QString::fromLatin1(bytes.data(), bytes.size());
}

std::string pk_crlf(const char *text) {
  std::string out;
  if (!text) return out;
  char previous = 0;
  for (const char *p = text; *p; ++p) {
    // "a\nb" becomes "a\r\nb", while "a\r\nb" passes unchanged, so converting twice does no harm.
    if (*p == '\n' && previous != '\r') out.push_back('\r');
    out.push_back(*p);
    previous = *p;
  }
  return out;
}

QString pk_shown_text(const std::string &crlf_text) {
  QString shown = pk_qstring(crlf_text.c_str());
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

std::string pk_bytes_crlf(const QString &text) {
  QByteArray utf8 = text.toUtf8();
  return pk_crlf(utf8.constData());
}

// The pointer holds until the buffer is next changed, so each getter passes a static buffer of its
// own.
const char *pk_keep(std::string &buffer, const std::string &value) {
  buffer = value;
  return buffer.c_str();
}

// ---- Building state -------------------------------------------------------------

G_UI_object pk_current_parent() {
  pk_building_state &b = pk_building();
  // An open panel takes precedence over the window, the same order in which pk_new_object picks a
  // parent.
  if (b.current_panel) return b.current_panel;
  if (b.current_window) return b.current_window;
  pk_fatal("G_UI_GetCurParent", "No current parent object available");
}

void pk_check_no_window(const char *function) {
  if (pk_building().current_window)
    pk_fatal(function, "G_UI_end... not called for previous window\n");
}

void pk_make_current(G_UI_object obj, bool toplevel) {
  pk_building_state &b = pk_building();
  b.current_window = obj;
  if (toplevel) {
    b.last_toplevel = obj;
    b.toplevels.push_back(obj);
    // The title a window was made with is its window text from the start.
    if (obj->label.empty() && obj->window)
      obj->label = obj->window->windowTitle().toUtf8().toStdString();
  }
}

void pk_end_window(const char *function, const char *message) {
  pk_building_state &b = pk_building();
  if (!b.current_window) {
    pk_warning(function, "%s", message);
    return;
  }
  // The panel is cleared too, or later objects would still be put into it.
  b.current_window = nullptr;
  b.current_panel = nullptr;
}

// ---- Objects ----------------------------------------------------------------------

G_UI_object pk_new_object(int type, QWidget *window) {
  G_UI_object obj = new G_UI_object_rec;
  obj->type = type;
  obj->window = window;
  // Children go into the client widget, which is the window itself unless it is set otherwise.
  obj->client = window;
  all_objects->push_back(obj);
  if (window) window->setProperty(object_property, QVariant::fromValue<void *>(obj));
  pk_building_state &b = pk_building();
  // Read directly, not through pk_current_parent, which would end the process when an object is
  // made with no parent open.
  G_UI_object parent = b.current_panel ? b.current_panel : b.current_window;
  if (parent) {
    obj->parent = parent;
    parent->children.push_back(obj);
  }
  return obj;
}

void pk_bind_widget(G_UI_object obj, QWidget *window) {
  obj->window = window;
  if (!obj->client) obj->client = window;
  if (window) window->setProperty(object_property, QVariant::fromValue<void *>(obj));
}

G_UI_object pk_object_of(const QObject *widget) {
  if (!widget) return nullptr;
  QVariant v = widget->property(object_property);
  // A widget without the property gives null, which pk_dispatch ignores, so signal handlers can
  // pass the result on unchecked.
  return v.isValid() ? static_cast<G_UI_object>(v.value<void *>()) : nullptr;
}

const std::vector<G_UI_object> &pk_all_objects() { return *all_objects; }

QWidget *pk_parent_widget(G_UI_object obj) {
  // A menu holds menu items only: a control or panel made there has no
  // window to go into.
  if (!obj || obj->type == G_UI_TYPE_PULLDOWN || obj->type == G_UI_TYPE_POPUP) return nullptr;
  return obj->client ? obj->client.data() : obj->window.data();
}

bool pk_is_toplevel(G_UI_object obj) {
  if (!obj) return false;
  switch (obj->type) {
    case G_UI_TYPE_FORM:
    case G_UI_TYPE_MAIN_WINDOW:
    case G_UI_TYPE_DIALOG:
      return true;
    case G_UI_TYPE_DRAW_AREA:
      // A drawing area may be embedded in a parent or stand alone; only the second kind counts.
      return obj->window && obj->window->isWindow();
    default:
      return false;
  }
}

QWidget *pk_toplevel_widget(G_UI_object obj) {
  if (!obj || !obj->window) return nullptr;
  if (obj->type == G_UI_TYPE_PULLDOWN || obj->type == G_UI_TYPE_POPUP ||
      obj->type == G_UI_TYPE_MENU_ITEM)
    return nullptr;
  return obj->window->window();
}

// ---- Callbacks ----------------------------------------------------------------------

void pk_dispatch(G_UI_object obj, int reason) {
  if (!obj || !obj->callback) return;
  // The previous reason comes back afterwards, so that a callback that runs
  // nested inside another callback of the same object does not clear it.
  int previous = obj->reason;
  obj->reason = reason;
  obj->callback(obj, obj->client_data);
  // The record is written after the callback returns, so it must outlive the callback.
  obj->reason = previous;
}

// ---- Clipboard ------------------------------------------------------------------

void G_UI_set_clipboard_text(const char *text) {
  pk_app();
  if (QClipboard *c = QGuiApplication::clipboard()) c->setText(QString::fromUtf8(text ? text : ""));
}

const char *G_UI_get_clipboard_text(void) {
  // Keeps the returned bytes alive until the next call; with no clipboard text the result is an
  // empty string, not null.
  static QByteArray held;
  pk_app();
  QClipboard *c = QGuiApplication::clipboard();
  held = c ? c->text().toUtf8() : QByteArray();
  return held.constData();
}
