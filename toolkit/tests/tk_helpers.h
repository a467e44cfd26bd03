// tk_helpers.h - small helpers shared by the toolkit tests.
#ifndef TK_HELPERS_H
#define TK_HELPERS_H

#include "panelkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// The widget behind an object: tests reach it through the object record's
// second field the way the toolkit lays it out.  Only the tests use this.
QWidget *tk_widget(G_UI_object obj);

// Runs the event loop for about ms milliseconds.
inline void tk_pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until done() holds or a generous deadline passes, so
// that a busy machine only makes a test slower, never wrong.  Returns done().
inline bool tk_pump_until(const std::function<bool()> &done, int deadline_ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < deadline_ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// Runs fn from the event loop after ms milliseconds (answers modal forms).
inline void tk_later(int ms, std::function<void()> fn) { QTimer::singleShot(ms, qApp, fn); }

// Every callback delivered: (object, reason, client data).
struct tk_call {
  G_UI_object object;
  int reason;
  void *data;
};
std::vector<tk_call> &tk_calls();
void tk_record(G_UI_object object, void *data);

// Starts the application the way a program does.
inline void tk_start() {
  static int argc = 1;
  static char name[] = "toolkit_tests";
  static char *argv[] = {name, nullptr};
  G_UI_init_app(&argc, argv);
}

#endif  // TK_HELPERS_H
