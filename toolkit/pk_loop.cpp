// pk_loop.cpp - the application object, the event loop with its work and
// exit procedures, the help key, popups on right-button release, and the
// library identification and screen queries.
#include "pk_object.h"

#include <QApplication>
#include <QCursor>
#include <QAbstractEventDispatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

struct loop_state {
  G_UI_work_proc work_proc = nullptr;
  void *work_data = nullptr;
  G_UI_exit_proc exit_proc = nullptr;
  void *exit_data = nullptr;
  unsigned quits = 0;   // quit messages taken from the queue so far
  int help_x = 0, help_y = 0;
};

loop_state &ls() {
  static loop_state *state = new loop_state;
  return *state;
}

const QEvent::Type quit_event_type = static_cast<QEvent::Type>(QEvent::User + 0x6b1);

// Receives the quit message posted by G_UI_exit.
class quit_receiver : public QObject {
 public:
  bool event(QEvent *e) override {
    if (e->type() != quit_event_type) return QObject::event(e);
    ++ls().quits;
    // The top-level windows asked to go by G_UI_exit go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
  }
};

quit_receiver *quit_target() {
  static quit_receiver *target = new quit_receiver;
  return target;
}

// Help key: walk from the widget under the cursor up through its ancestors
// (a dialog's ancestor is the window that owns it).  The position is
// recorded at every library object on the way; the first object with a
// help procedure gets the call and the key is consumed.
bool help_key(void) {
  QPoint global = QCursor::pos();
  QWidget *w = QApplication::widgetAt(global);
  if (!w) w = QApplication::activeWindow();
  bool called = false;
  for (; w && !called; w = w->parentWidget()) {
    G_UI_object obj = pk_object_of(w);
    if (!obj) continue;
    QWidget *client = pk_parent_widget(obj);
    if (!client) client = w;
    QPoint local = client->mapFromGlobal(global);
    ls().help_x = local.x();
    ls().help_y = local.y();
    if (obj->type == G_UI_TYPE_DRAW_AREA) ls().help_y = client->height() - 1 - local.y();
    if (obj->help_proc) {
      obj->help_proc(obj, obj->help_data);
      called = true;
    }
  }
  return called;
}

// Popup: a right-button release over a widget whose object has an attached
// popup shows that popup instead of reaching the widget.
bool popup_release(QWidget *receiver) {
  for (QWidget *w = receiver; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    G_UI_object obj = pk_object_of(w);
    if (!obj) continue;
    if (!obj->popup) return false;
    G_UI_show_popup(obj->popup);
    return true;
  }
  return false;
}

// The application: every event passes notify() once at its first receiver,
// which is where the help key and the popups are taken off the stream.
class application : public QApplication {
 public:
  application(int &argc, char **argv) : QApplication(argc, argv) {}
  bool notify(QObject *receiver, QEvent *e) override {
    if (receiver->isWidgetType()) {
      if (e->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_F1 && !k->isAutoRepeat() && help_key()) return true;
      } else if (e->type() == QEvent::MouseButtonRelease) {
        auto *m = static_cast<QMouseEvent *>(e);
        if (m->button() == Qt::RightButton && popup_release(static_cast<QWidget *>(receiver)))
          return true;
      }
    }
    return QApplication::notify(receiver, e);
  }
};

// Asks the event dispatcher whether anything waits, without taking it:
// 1 yes, 0 no, -1 when the dispatcher cannot tell.  Qt's glib dispatcher
// (the one of Linux desktops and of the offscreen platform) answers
// through the default main context of glib, which Qt has loaded already.
int events_waiting() {
  using pending_fn = int (*)(void *);
  static pending_fn pending = reinterpret_cast<pending_fn>(dlsym(RTLD_DEFAULT, "g_main_context_pending"));
  QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
  if (pending && d && QByteArray(d->metaObject()->className()).contains("Glib"))
    return pending(nullptr) ? 1 : 0;
  return -1;
}

}  // namespace

// The program's name as the window system knows its windows (the
// instance part of their class); "panelkit" until G_UI_init_app names it.
static char g_program_name[64] = "panelkit";

QApplication *pk_app() {
  if (!QCoreApplication::instance()) {
    // The program's own arguments are not handed to Qt: they belong to the
    // program.  QApplication keeps references to these for its lifetime.
    static int argc = 1;
    static char *argv[] = {g_program_name, nullptr};
    new application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
  }
  return static_cast<QApplication *>(QCoreApplication::instance());
}

// ---- Application and loop -----------------------------------------------------

void G_UI_init_app(int *argc, char **argv) {
  if (!QCoreApplication::instance() && argc && *argc > 0 && argv && argv[0] && *argv[0]) {
    const char *base = strrchr(argv[0], '/');
    snprintf(g_program_name, sizeof g_program_name, "%s", base ? base + 1 : argv[0]);
  }
  pk_app();
  // Desktops that match windows to their desktop entry by name.
  QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(g_program_name));
  G_UI_reset_pr_setup();
}

void G_UI_main_loop(void) {
  pk_app();
  for (G_UI_object obj : pk_building().toplevels) {
    if (!obj->window || obj->type == G_UI_TYPE_DIALOG) continue;
    if (obj->show_state == 1) obj->window->show();
    else if (obj->show_state == 2) obj->window->showMinimized();
  }
  // A quit message taken by a nested step (inside a callback) ends the
  // loop as well.
  unsigned quits = ls().quits;
  while (G_UI_next_event() && ls().quits == quits) {
  }
  // Windows that G_UI_exit asked to go from inside a callback go now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int G_UI_next_event(void) {
  pk_app();
  loop_state &s = ls();
  // Idle work runs in single short steps, and only while nothing waits.
  int waiting = 0;
  while (s.work_proc && (waiting = events_waiting()) == 0) s.work_proc(s.work_data);
  unsigned quits = s.quits;
  if (waiting < 0 && s.work_proc) {
    // A dispatcher that cannot tell: one step of work, then whatever is
    // there, without waiting, so that the work goes on.
    s.work_proc(s.work_data);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  } else {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return s.quits == quits ? 1 : 0;
}

int G_UI_pending_event(void) {
  pk_app();
  return events_waiting() > 0 ? 1 : 0;
}

void G_UI_set_workproc(G_UI_work_proc proc, void *data) {
  ls().work_proc = proc;
  ls().work_data = data;
}

void G_UI_set_exitproc(G_UI_exit_proc proc, void *data) {
  ls().exit_proc = proc;
  ls().exit_data = data;
}

void G_UI_exit(void) {
  loop_state &s = ls();
  if (s.exit_proc && s.exit_proc(s.exit_data) == 0) return;
  pk_app();
  for (G_UI_object obj : pk_building().toplevels) {
    if (!obj->window) continue;
    obj->window->hide();
    obj->window->deleteLater();
  }
  QCoreApplication::postEvent(quit_target(), new QEvent(quit_event_type));
}

const char *G_UI_get_sccs_id(void) { return "@(#) G_UI: Release: 5.1 Created: 95/12/20"; }

int G_UI_get_version_id(void) { return 3; }

int G_UI_get_screen_width(void) {
  pk_app();
  QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().width() : 0;
}

int G_UI_get_screen_height(void) {
  pk_app();
  QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen) return 0;
  QStyle *style = QApplication::style();
  int caption = style->pixelMetric(QStyle::PM_TitleBarHeight);
  int frame = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  return screen->availableGeometry().height() - caption - frame - pk_menu_bar_height();
}

void G_UI_beep(void) {
  pk_app();
  QApplication::beep();
}

// ---- Callbacks and help -------------------------------------------------------------

void G_UI_set_callback(G_UI_object object, G_UI_callback_proc proc, void *client_data) {
  if (!object) return;
  object->callback = proc;
  object->client_data = client_data;
  object->reason = 0;
}

int G_UI_get_reason(G_UI_object object) { return object ? object->reason : 0; }

void G_UI_set_helpproc(G_UI_object object, G_UI_help_proc proc, void *help_data) {
  if (!object) return;
  object->help_proc = proc;
  object->help_data = help_data;
}

void *G_UI_get_helpdata(G_UI_object object) { return object ? object->help_data : nullptr; }

int G_UI_get_help_xpos(void) { return ls().help_x; }

int G_UI_get_help_ypos(void) { return ls().help_y; }
