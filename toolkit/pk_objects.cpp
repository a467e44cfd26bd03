// pk_objects.cpp - the generic object operations: tree, visibility,
// geometry, colours, cursors and labels.
#include "pk_controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>

namespace {

// Menu kinds stay out of the geometry, cursor and tooltip calls. A pulldown does carry a widget in
// window, its QMenu, so testing window for null is not enough: without this test a move or resize
// would act on the menu.
bool is_menu_type(int type) {
  return type == G_UI_TYPE_POPUP || type == G_UI_TYPE_PULLDOWN || type == G_UI_TYPE_MENU_ITEM;
}

// Tells the two sorts of menu item apart. An item of a pulldown has a live action that must change
// along with its record; for an item of a popup the record is enough.
bool is_pulldown_item(G_UI_object obj) {
  return obj->item && obj->item->menu && obj->item->menu->type == G_UI_TYPE_PULLDOWN;
}

// A pulldown takes input through its title in the menu bar: enabling it
// greys or restores the title, and a disabled title does not open.
void set_input_enabled(G_UI_object object, bool on) {
  // Must come before the menu test below, which counts a pulldown as a menu and would return
  // without touching the title.
  if (object->type == G_UI_TYPE_PULLDOWN) {
    if (auto *menu = qobject_cast<QMenu *>(object->window.data())) menu->menuAction()->setEnabled(on);
    return;
  }
  if (is_menu_type(object->type) || !object->window) return;
  object->window->setEnabled(on);
}

// Outer size of a widget: the frame counts for a top-level window.
QSize outer_size(QWidget *w) {
  return w->isWindow() ? w->frameGeometry().size() : w->size();
}

// Takes the frame, outer minus inner size, off the wanted size. A window of 400 by 300 in a frame
// of 416 by 339 loses 16 by 39, so asking for 800 by 600 gives an inner size of 784 by 561. For a
// child widget the difference is zero. A request smaller than the frame ends at 0, not below.
void set_outer_size(QWidget *w, QSize outer) {
  QSize frame = outer_size(w) - w->size();
  QSize inner = (outer - frame).expandedTo(QSize(0, 0));
  // Equal limits mark a widget of fixed size. Qt keeps resize() within the limits, so it would
  // change nothing here; setFixedSize() moves both limits.
  if (w->minimumSize() == w->maximumSize()) w->setFixedSize(inner);
  else w->resize(inner);
}

// Windows of one kind share their cursor, the way a window class does.
int cursor_class(int type) {
  // Window kinds return their own type. Controls share 0, so a caller that gets 0 must compare the
  // types as well.
  switch (type) {
    case G_UI_TYPE_MAIN_WINDOW:
    case G_UI_TYPE_FORM:
    case G_UI_TYPE_DIALOG:
    case G_UI_TYPE_PANEL:
    case G_UI_TYPE_DRAW_AREA:
      return type;
    default:
      return 0;  // the controls of one kind
  }
}

}  // namespace

void pk_apply_color(G_UI_object obj) {
  if (!obj || !obj->window) return;
  // Holds for the window kinds; controls switch to their own widget in the default case.
  QWidget *w = pk_parent_widget(obj);
  switch (obj->type) {
    case G_UI_TYPE_INPUT:
    case G_UI_TYPE_LIST:
      return;  // fields and lists keep the system's colours
    case G_UI_TYPE_FORM:
    case G_UI_TYPE_MAIN_WINDOW:
    case G_UI_TYPE_PANEL:
    case G_UI_TYPE_DRAW_AREA:
    case G_UI_TYPE_DIALOG:
      break;
    default:
      // Controls placed straight into a dialog keep the system's colours;
      // labels and push buttons paint their own colour, and repaint.
      if (obj->parent && obj->parent->type == G_UI_TYPE_DIALOG) {
        obj->window->update();
        return;
      }
      w = obj->window;
      break;
  }
  QPalette palette = w->palette();
  QColor color = obj->color < 0 ? QColor(pk_button_face()) : QColor(pk_color_rgb(obj->color));
  palette.setColor(QPalette::Window, color);
  if (obj->type != G_UI_TYPE_PUSH_BUTTON) palette.setColor(QPalette::Button, color);
  w->setPalette(palette);
  // Without this Qt leaves a child widget's background to its parent, and the Window role set
  // above would not be seen.
  w->setAutoFillBackground(true);
  w->update();
}

// ---- Object tree --------------------------------------------------------------------

int G_UI_get_object_type(G_UI_object object) { return object ? object->type : 0; }

// Answers for top-level windows alone. The search climbs the owning widgets and passes over those
// with no object of their own, so the nearest owner that has one is returned.
G_UI_object G_UI_get_parent_object(G_UI_object object) {
  if (!object || !object->window || is_menu_type(object->type)) return nullptr;
  QWidget *w = object->window;
  if (!w->isWindow()) return nullptr;
  for (QWidget *owner = w->parentWidget(); owner; owner = owner->parentWidget())
    if (G_UI_object o = pk_object_of(owner)) return o;
  return nullptr;
}

int G_UI_get_num_children(G_UI_object object) {
  return object ? static_cast<int>(object->children.size()) : 0;
}

G_UI_object G_UI_get_child_object(G_UI_object object, int index) {
  if (!object || index < 0 || index >= static_cast<int>(object->children.size())) return nullptr;
  return object->children[static_cast<size_t>(index)];
}

// ---- Visibility and input ---------------------------------------------------------------

void G_UI_show_object(G_UI_object object) {
  if (!object) return;
  // A menu item is a record, so showing it sets a flag and touches no widget. This test comes
  // before the menu test, which would return and leave the flag as it was.
  if (object->item) {
    object->item->shown = 1;
    return;
  }
  if (is_menu_type(object->type) || !object->window) return;
  object->window->show();
}

void G_UI_hide_object(G_UI_object object) {
  if (!object) return;
  if (object->item) {
    object->item->shown = 0;
    return;
  }
  if (is_menu_type(object->type) || !object->window) return;
  object->window->hide();
}

void G_UI_enable_object(G_UI_object object) {
  if (!object) return;
  if (object->item) {
    object->item->enabled = 1;
    // A pulldown's action is live and has to follow the flag at once. It may be null, and then the
    // flag alone is kept.
    if (is_pulldown_item(object) && object->item->action) object->item->action->setEnabled(true);
    return;
  }
  set_input_enabled(object, true);
}

void G_UI_disable_object(G_UI_object object) {
  if (!object) return;
  if (object->item) {
    object->item->enabled = 0;
    if (is_pulldown_item(object) && object->item->action) object->item->action->setEnabled(false);
    return;
  }
  set_input_enabled(object, false);
}

// ---- Geometry ----------------------------------------------------------------------------

void G_UI_set_object_pos(G_UI_object object, int x, int y) {
  if (!object || is_menu_type(object->type) || !object->window) return;
  object->window->move(x, y);
}

// Moves along one axis by reading the other first: an object at (10, 20) given x 50 goes to (50,
// 20).
void G_UI_set_object_x(G_UI_object object, int x) {
  G_UI_set_object_pos(object, x, G_UI_get_object_y(object));
}

void G_UI_set_object_y(G_UI_object object, int y) {
  G_UI_set_object_pos(object, G_UI_get_object_x(object), y);
}

// Either pointer may be null, which the single-axis getters below rely on. A null object, a menu
// kind or an object without a widget reports (0, 0).
void G_UI_get_object_pos(G_UI_object object, int *x, int *y) {
  QPoint p;
  if (object && !is_menu_type(object->type) && object->window) p = object->window->pos();
  if (x) *x = p.x();
  if (y) *y = p.y();
}

int G_UI_get_object_x(G_UI_object object) {
  int x = 0;
  G_UI_get_object_pos(object, &x, nullptr);
  return x;
}

int G_UI_get_object_y(G_UI_object object) {
  int y = 0;
  G_UI_get_object_pos(object, nullptr, &y);
  return y;
}

void G_UI_set_object_size(G_UI_object object, int width, int height) {
  if (!object || is_menu_type(object->type) || !object->window) return;
  set_outer_size(object->window, QSize(width, height));
}

// The height read and the height set are both outer sizes, so the frame is not added again with
// each call.
void G_UI_set_object_width(G_UI_object object, int width) {
  G_UI_set_object_size(object, width, G_UI_get_object_height(object));
}

void G_UI_set_object_height(G_UI_object object, int height) {
  G_UI_set_object_size(object, G_UI_get_object_width(object), height);
}

void G_UI_get_object_size(G_UI_object object, int *width, int *height) {
  QSize s;
  if (object && !is_menu_type(object->type) && object->window) s = outer_size(object->window);
  if (width) *width = s.width();
  if (height) *height = s.height();
}

void G_UI_get_client_size(G_UI_object object, int *width, int *height) {
  QSize s;
  // Leaves the frame out: the client widget's size when there is one, otherwise the inner size of
  // the object's own widget.
  if (object && !is_menu_type(object->type) && object->window)
    s = object->client ? object->client->size() : object->window->size();
  if (width) *width = s.width();
  if (height) *height = s.height();
}

int G_UI_get_object_width(G_UI_object object) {
  int w = 0;
  G_UI_get_object_size(object, &w, nullptr);
  return w;
}

int G_UI_get_object_height(G_UI_object object) {
  int h = 0;
  G_UI_get_object_size(object, nullptr, &h);
  return h;
}

// ---- Colour and cursor ---------------------------------------------------------------------

void G_UI_set_object_color(G_UI_object object, int color) {
  if (!object) return;
  // Stored first because pk_apply_color reads the colour from the object. The repaint() below
  // draws at once, where the update() in that function waits for the event loop.
  object->color = color;
  pk_apply_color(object);
  if (object->window && !is_menu_type(object->type)) object->window->repaint();
}

void G_UI_set_object_cursor(G_UI_object object, int kind) {
  if (!object || is_menu_type(object->type)) return;
  int cls = cursor_class(object->type);
  // Changes every widget of the same kind, not just the one passed in: setting the cursor of one
  // panel sets it for all panels.
  for (G_UI_object o : pk_all_objects()) {
    if (!o->window || is_menu_type(o->type) || cursor_class(o->type) != cls) continue;
    // Class 0 mixes the controls of all kinds, so the type decides: a push button changes the push
    // buttons and leaves the labels alone.
    if (cls == 0 && o->type != object->type) continue;
    if (kind == 1) o->window->setCursor(Qt::WaitCursor);
    else o->window->setCursor(Qt::ArrowCursor);
  }
}

// ---- Labels ----------------------------------------------------------------------------------

void G_UI_set_tooltip(G_UI_object object, const char *text) {
  if (!object || is_menu_type(object->type) || !object->window) return;
  object->window->setToolTip(text ? pk_qstring(text) : QString());
}

void G_UI_set_object_label(G_UI_object object, const char *text) {
  if (!object) return;
  std::string converted = pk_crlf(text);
  // Fields, editors and tables take the text through their own setters, and object->label stays as
  // it was. G_UI_get_object_label makes the same split when reading, so the two switches must
  // agree.
  switch (object->type) {
    case G_UI_TYPE_INPUT:
      G_UI_set_input_string(object, converted.c_str());
      return;
    case G_UI_TYPE_TEXT_EDIT:
      G_UI_set_text_string(object, converted.c_str());
      return;
    case G_UI_TYPE_TABLE:
      G_UI_set_table_string(object, converted.c_str());
      return;
    default:
      break;
  }
  object->label = converted;
  QString shown = pk_shown_text(converted);
  if (object->item) {
    if (is_pulldown_item(object)) {
      if (object->item->action) object->item->action->setText(shown);
    } else {
      // A popup is rebuilt from its records: an item with a label is a
      // string item at the next showing, one without is a separator.
      object->item->separator = (text == nullptr);
    }
    return;
  }
  if (!object->window) return;
  switch (object->type) {
    case G_UI_TYPE_FORM:
    case G_UI_TYPE_MAIN_WINDOW:
    case G_UI_TYPE_DIALOG:
      object->window->setWindowTitle(shown);
      break;
    case G_UI_TYPE_DRAW_AREA:
      // A draw area can also be a child widget, which has no title bar.
      if (object->window->isWindow()) object->window->setWindowTitle(shown);
      break;
    case G_UI_TYPE_PULLDOWN:
      if (auto *menu = qobject_cast<QMenu *>(object->window.data())) menu->setTitle(shown);
      break;
    case G_UI_TYPE_PUSH_BUTTON:
    case G_UI_TYPE_TOGGLE_BUTTON:
    case G_UI_TYPE_RADIO_BUTTON:
      if (auto *b = qobject_cast<QAbstractButton *>(object->window.data())) b->setText(shown);
      break;
    default:
      object->window->update();
      break;
  }
}

const char *G_UI_get_object_label(G_UI_object object) {
  static std::string buffer;
  // A null object gives an empty string here but a null pointer in G_UI_get_object_text, whose
  // callers must test the result.
  if (!object) return pk_keep(buffer, "");
  switch (object->type) {
    case G_UI_TYPE_INPUT:
      return pk_keep(buffer, pk_input_text(object));
    case G_UI_TYPE_TEXT_EDIT:
    case G_UI_TYPE_TABLE:
      return pk_keep(buffer, pk_editor_text(object));
    default:
      return pk_keep(buffer, object->label);
  }
}

const char *G_UI_get_object_text(G_UI_object object) {
  static std::string buffer;
  if (!object) return nullptr;
  switch (object->type) {
    case G_UI_TYPE_FORM:
    case G_UI_TYPE_DRAW_AREA:
    case G_UI_TYPE_DIALOG:
    case G_UI_TYPE_POPUP:
    case G_UI_TYPE_MAIN_WINDOW: {
      std::string title;
      return pk_title(object, &title) ? pk_keep(buffer, title) : nullptr;
    }
    case G_UI_TYPE_LABEL:
    case G_UI_TYPE_PUSH_BUTTON:
    case G_UI_TYPE_TOGGLE_BUTTON:
    case G_UI_TYPE_RADIO_BUTTON:
    case G_UI_TYPE_MENU_ITEM:
      return pk_keep(buffer, object->label);
    default:
      return nullptr;
  }
}
