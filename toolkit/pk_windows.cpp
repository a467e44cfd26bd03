// pk_windows.cpp - main windows, forms, dialogs and panels: construction,
// nesting rules, show states, modality, titles and the events every
// top-level window reports.
#include "pk_object.h"

#include <QCoreApplication>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace {

// How long a run of size changes must be quiet before it is reported: a
// drag of the frame reports once, when it ends.
const int resize_settle_ms = 150;

struct resize_watch {
  QPointer<QTimer> timer;  // goes with the window
  QSize reported;
  bool skip_next = false;   // the size change that follows a restore
};

QHash<G_UI_object, resize_watch> &resize_watches() {
  static auto *watches = new QHash<G_UI_object, resize_watch>;
  return *watches;
}

resize_watch &watch_of(G_UI_object obj, pk_dispatch_fn dispatch) {
  resize_watch &w = resize_watches()[obj];
  if (!w.timer && obj->window) {
    w.timer = new QTimer(obj->window);
    w.timer->setSingleShot(true);
    w.timer->setInterval(resize_settle_ms);
    QObject::connect(w.timer, &QTimer::timeout, [obj, dispatch]() {
      resize_watch &rw = resize_watches()[obj];
      obj->resize_pending = 0;
      if (!obj->window || obj->window->size() == rw.reported) return;
      rw.reported = obj->window->size();
      dispatch(obj, G_UI_REASON_RESIZE);
    });
    if (obj->window) w.reported = obj->window->size();
  }
  return w;
}

// A character typed while a top-level window itself has the focus goes to
// every drawing area inside it.
void forward_key(G_UI_object obj, QKeyEvent *e) {
  if (e->text().isEmpty()) return;
  std::vector<G_UI_object> todo(obj->children.begin(), obj->children.end());
  while (!todo.empty()) {
    G_UI_object child = todo.back();
    todo.pop_back();
    if (child->type == G_UI_TYPE_DRAW_AREA && child->window) {
      QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(),
                     e->count());
      QCoreApplication::sendEvent(child->window, &copy);
    }
    todo.insert(todo.end(), child->children.begin(), child->children.end());
  }
}

class main_window : public QMainWindow {
 public:
  QSize client_wanted;  // the client size asked for, until first shown
  QSize made_size;      // the size it was made with

  bool event(QEvent *e) override {
    // The menu bar has its height only once its pulldowns are in: the
    // window is fitted to the client size asked for as it first shows,
    // unless the program has set another size meanwhile.
    if (e->type() == QEvent::Show && !e->spontaneous() && client_wanted.isValid()) {
      if (size() == made_size)
        resize(client_wanted.width(), client_wanted.height() + menuBar()->sizeHint().height());
      client_wanted = QSize();
    }
    G_UI_object obj = pk_object_of(this);
    if (obj && pk_toplevel_event(obj, e, pk_dispatch)) return true;
    return QMainWindow::event(e);
  }
  void keyPressEvent(QKeyEvent *e) override {
    if (G_UI_object obj = pk_object_of(this)) forward_key(obj, e);
  }
};

class form_window : public QWidget {
 public:
  form_window() : QWidget(nullptr, Qt::Window) {}
  bool event(QEvent *e) override {
    G_UI_object obj = pk_object_of(this);
    if (obj && pk_toplevel_event(obj, e, pk_dispatch)) return true;
    return QWidget::event(e);
  }
  void keyPressEvent(QKeyEvent *e) override {
    if (G_UI_object obj = pk_object_of(this)) forward_key(obj, e);
  }
};

// A dialog is built once and shown many times: its close box and Escape
// hide it the way G_UI_close_dialog does.
class dialog_window : public QDialog {
 public:
  explicit dialog_window(QWidget *owner) : QDialog(owner) {}
  void reject() override {
    if (G_UI_object obj = pk_object_of(this)) G_UI_close_dialog(obj);
  }
  void closeEvent(QCloseEvent *e) override {
    e->ignore();
    reject();
  }
  void showEvent(QShowEvent *e) override {
    QDialog::showEvent(e);
    if (!e->spontaneous()) pk_dispatch(pk_object_of(this), G_UI_REASON_OPEN);
  }
  void hideEvent(QHideEvent *e) override {
    QDialog::hideEvent(e);
    if (!e->spontaneous()) pk_dispatch(pk_object_of(this), G_UI_REASON_CLOSE);
  }
  void keyPressEvent(QKeyEvent *e) override {
    // Enter does not press a default button: dialogs here have none.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(e);
  }
};

// The modal state: the window that was active when a modal dialog opened.
QPointer<QWidget> &remembered_window() {
  static auto *w = new QPointer<QWidget>;
  return *w;
}

void enable_toplevels(bool enable, QWidget *except) {
  for (G_UI_object obj : pk_building().toplevels) {
    if (!obj->window || obj->window == except) continue;
    obj->window->setEnabled(enable);
  }
  // A disabled owner must not leave its own dialog disabled.
  if (except) except->setEnabled(true);
}

// Sizes of the frame the library adds for a sizing border.
int sizing_frame() {
  return QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
}

bool fixed_size(QWidget *w) { return w->minimumSize() == w->maximumSize(); }

void set_window_flag(QWidget *w, Qt::WindowType flag, bool on) {
  bool visible = w->isVisible();
  QPoint pos = w->pos();
  w->setWindowFlag(flag, on);
  if (visible) {
    w->move(pos);
    w->show();
  }
}

}  // namespace

int pk_menu_bar_height() {
  // An empty menu bar measures nothing: the metric is that of a bar
  // holding one line of pulldowns.
  pk_app();
  static const int height = [] {
    QMenuBar probe;
    probe.addMenu(QStringLiteral("File"));
    return probe.sizeHint().height();
  }();
  return height;
}

// ---- Events of top-level windows -------------------------------------------------

bool pk_toplevel_event(G_UI_object obj, QEvent *e, pk_dispatch_fn dispatch) {
  QWidget *w = obj->window;
  if (!w) return false;
  switch (e->type()) {
    case QEvent::WindowStateChange: {
      Qt::WindowStates old_state = static_cast<QWindowStateChangeEvent *>(e)->oldState();
      Qt::WindowStates now = w->windowState();
      if ((now & Qt::WindowMinimized) && !(old_state & Qt::WindowMinimized)) {
        dispatch(obj, G_UI_REASON_CLOSE);
      } else if ((old_state & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) {
        watch_of(obj, dispatch).skip_next = true;
        dispatch(obj, G_UI_REASON_OPEN);
      }
      if ((now & Qt::WindowMaximized) && !(old_state & Qt::WindowMaximized)) {
        resize_watch &rw = watch_of(obj, dispatch);
        if (rw.timer) rw.timer->stop();
        obj->resize_pending = 0;
        rw.reported = w->size();
        dispatch(obj, G_UI_REASON_RESIZE);
      }
      return false;
    }
    case QEvent::Close:
      e->ignore();
      dispatch(obj, G_UI_REASON_QUIT);
      G_UI_exit();
      return true;
    case QEvent::Resize: {
      if (obj->type == G_UI_TYPE_DRAW_AREA) return false;
      resize_watch &rw = watch_of(obj, dispatch);
      if (rw.skip_next) {
        rw.skip_next = false;
        rw.reported = w->size();
        return false;
      }
      if (w->size() != rw.reported && rw.timer) {
        obj->resize_pending = 1;
        rw.timer->start();
      }
      return false;
    }
    default:
      return false;
  }
}

// ---- Construction --------------------------------------------------------------------

G_UI_object G_UI_bgn_main_window(int width, int height) {
  pk_check_no_window("G_UI_bgn_main_window");
  pk_app();
  auto *w = new main_window;
  auto *client = new QWidget;
  w->setCentralWidget(client);
  w->menuBar();  // an empty menu bar from the start
  w->setWindowTitle(QStringLiteral("Main"));
  w->resize(width, height + pk_menu_bar_height());
  w->client_wanted = QSize(width, height);
  w->made_size = w->size();
  if (QScreen *screen = QGuiApplication::primaryScreen())
    w->move(screen->availableGeometry().topLeft());
  G_UI_object obj = pk_new_object(G_UI_TYPE_MAIN_WINDOW, w);
  obj->client = client;
  obj->label = "Main";
  pk_make_current(obj, true);
  return obj;
}

void G_UI_end_main_window(void) {
  pk_end_window("G_UI_end_main_window", "No current window available\n");
}

G_UI_object G_UI_bgn_form(int width, int height) {
  pk_check_no_window("G_UI_bgn_form");
  pk_app();
  auto *w = new form_window;
  w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  w->setFixedSize(width, height);
  w->setWindowTitle(QStringLiteral("form"));
  G_UI_object obj = pk_new_object(G_UI_TYPE_FORM, w);
  obj->label = "form";
  pk_make_current(obj, true);
  return obj;
}

void G_UI_end_form(void) { pk_end_window("G_UI_end_form", "No current window available\n"); }

G_UI_object G_UI_bgn_dialog(int width, int height) {
  pk_check_no_window("G_UI_bgn_dialog");
  pk_app();
  pk_building_state &b = pk_building();
  QWidget *owner = b.last_toplevel ? b.last_toplevel->window.data() : nullptr;
  auto *w = new dialog_window(owner);
  w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                    Qt::WindowCloseButtonHint);
  w->setFixedSize(width, height);
  w->setWindowTitle(QStringLiteral("Dialog"));
  G_UI_object obj = pk_new_object(G_UI_TYPE_DIALOG, w);
  obj->label = "Dialog";
  b.toplevels.push_back(obj);
  b.current_window = obj;
  return obj;
}

void G_UI_end_dialog(void) { pk_end_window("G_UI_end_dialog", "No current window available\n"); }

G_UI_object G_UI_bgn_panel(int x, int y, int width, int height) {
  pk_building_state &b = pk_building();
  if (b.current_panel) pk_fatal("G_UI_bgn_panel", "G_UI_end... not called for previous panel\n");
  G_UI_object parent = pk_current_parent();
  QWidget *parent_widget = pk_parent_widget(parent);
  if (!parent_widget) pk_fatal("G_UI_bgn_panel", "Can't create panel\n");
  auto *w = new QFrame(parent_widget);
  w->setFrameStyle(QFrame::Panel | QFrame::Plain);
  w->setGeometry(x, y, width, height);
  w->show();
  G_UI_object obj = pk_new_object(G_UI_TYPE_PANEL, w);
  b.current_panel = obj;
  return obj;
}

void G_UI_end_panel(void) {
  pk_building_state &b = pk_building();
  if (!b.current_panel) {
    pk_warning("G_UI_end_panel", "No current panel available\n");
    return;
  }
  b.current_panel = nullptr;
}

void G_UI_bgn_window(G_UI_object object) {
  pk_check_no_window("G_UI_bgn_window");
  if (!object) pk_fatal("G_UI_bgn_window", "Incorrect object type");
  switch (object->type) {
    case G_UI_TYPE_FORM:
    case G_UI_TYPE_DRAW_AREA:
    case G_UI_TYPE_MAIN_WINDOW:
      if (pk_is_toplevel(object)) pk_building().last_toplevel = object;
      [[fallthrough]];
    case G_UI_TYPE_DIALOG:
    case G_UI_TYPE_POPUP:
      pk_building().current_window = object;
      return;
    default:
      pk_fatal("G_UI_bgn_window", "Incorrect object type");
  }
}

void G_UI_end_window(void) { pk_end_window("G_UI_end_window", "No current window available\n"); }

// ---- Dialogs ----------------------------------------------------------------------------

void G_UI_open_dialog(G_UI_object dialog, int nonmodal) {
  if (!dialog || !dialog->window) return;
  QWidget *w = dialog->window;
  if (nonmodal == 0) {
    QWidget *active = QApplication::activeWindow();
    if (active != w) remembered_window() = active;
    enable_toplevels(false, w);
  } else {
    remembered_window() = nullptr;
  }
  w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->show();
  w->raise();
  w->activateWindow();
  w->repaint();
}

void G_UI_close_dialog(G_UI_object dialog) {
  if (!dialog || !dialog->window) return;
  dialog->window->hide();
  enable_toplevels(true, nullptr);
  QPointer<QWidget> &back = remembered_window();
  if (back) {
    back->activateWindow();
    back = nullptr;
  }
}

// ---- Show states -------------------------------------------------------------------------

void G_UI_open_win(G_UI_object object) {
  QWidget *w = pk_toplevel_widget(object);
  if (!w) return;
  object->show_state = 1;
  w->showNormal();
}

void G_UI_close_win(G_UI_object object) {
  QWidget *w = pk_toplevel_widget(object);
  if (!w) return;
  object->show_state = 2;
  w->showMinimized();
}

void G_UI_hide_win(G_UI_object object) {
  QWidget *w = pk_toplevel_widget(object);
  if (!w) return;
  object->show_state = 3;
  w->hide();
}

void G_UI_enable_resize(G_UI_object object) {
  QWidget *w = pk_toplevel_widget(object);
  if (!w || !fixed_size(w)) return;
  QPoint corner = w->pos();
  QSize grown = w->size() + QSize(2 * sizing_frame(), 2 * sizing_frame());
  w->setMinimumSize(0, 0);
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  set_window_flag(w, Qt::WindowMaximizeButtonHint, true);
  w->resize(grown);
  w->move(corner);
}

void G_UI_disable_resize(G_UI_object object) {
  QWidget *w = pk_toplevel_widget(object);
  if (!w || fixed_size(w)) return;
  QPoint corner = w->pos();
  QSize shrunk = (w->size() - QSize(2 * sizing_frame(), 2 * sizing_frame()))
                     .expandedTo(QSize(1, 1));
  set_window_flag(w, Qt::WindowMaximizeButtonHint, false);
  w->setFixedSize(shrunk);
  w->move(corner);
}

// ---- Titles and positions ---------------------------------------------------------------------

void G_UI_set_title(G_UI_object object, const char *title) {
  if (!object || object->type == G_UI_TYPE_POPUP) return;
  QWidget *w = pk_toplevel_widget(object);
  if (!w) return;
  G_UI_object top = pk_object_of(w);
  if (top) top->label = title ? title : "";
  w->setWindowTitle(pk_qstring(title));
  // A dialog of fixed size narrower than its title gets wide enough for
  // the window manager to show the title whole ("TESK: Sce...o Manager"
  // otherwise): the title in a bold font, the icon and three buttons.
  if (top && top->type == G_UI_TYPE_DIALOG && fixed_size(w) && title && *title) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(pk_qstring(title)) + 4 * 26 + 16;
    if (w->width() < needed) w->setFixedSize(needed, w->height());
  }
}

bool pk_title(G_UI_object object, std::string *title) {
  if (!object || object->type == G_UI_TYPE_POPUP) return false;
  QWidget *w = pk_toplevel_widget(object);
  if (!w) return false;
  G_UI_object top = pk_object_of(w);
  *title = top ? top->label : w->windowTitle().toStdString();
  return true;
}

const char *G_UI_get_title(G_UI_object object) {
  static std::string buffer;
  std::string title;
  return pk_title(object, &title) ? pk_keep(buffer, title) : nullptr;
}

void G_UI_set_pref_pos(G_UI_object object, int x, int y) {
  if (QWidget *w = pk_toplevel_widget(object)) w->move(x, y);
}

void G_UI_get_pref_pos(G_UI_object object, int *x, int *y) {
  QWidget *w = pk_toplevel_widget(object);
  QPoint p = w ? w->pos() : QPoint();
  if (x) *x = p.x();
  if (y) *y = p.y();
}

void G_UI_set_icon_name(G_UI_object object, const char *name) {
  if (!object || !name || object->type == G_UI_TYPE_POPUP) return;
  QWidget *w = pk_toplevel_widget(object);
  if (!w) return;
  // The name the desktop shows for the window when it is iconified.
  w->setWindowIconText(pk_qstring(name));
  // The main window's name is also the class of the program's windows
  // (the desktop groups them under it); it must be set before the first
  // window shows, which is when the window system reads it.
  if (object->type == G_UI_TYPE_MAIN_WINDOW) QCoreApplication::setApplicationName(pk_qstring(name));
}

void G_UI_set_icon_bitmap(G_UI_object object, int width, int height,
                          const unsigned char *bits) {
  (void)object;
  (void)width;
  (void)height;
  (void)bits;
}

int G_UI_set_icon_picture(G_UI_object object, G_UI_picture picture) {
  (void)object;
  (void)picture;
  pk_not_implemented("G_UI_set_icon_picture");
  return 0;
}
