// pk_menus.cpp - pulldown menus of the main window's menu bar and popup
// menus attached to windows, with their items.
//
// Pulldown items live in the menu bar and are numbered library-wide in one
// command table.  Popup items live only in the library's records; the menu
// on the screen is rebuilt at every showing, leaving hidden items out.
#include "pk_object.h"

#include <QAction>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

struct menu_state {
  std::vector<G_UI_object> commands;  // pulldown items by command number
  G_UI_object active_popup = nullptr;
};

menu_state &ms() {
  static menu_state *state = new menu_state;
  return *state;
}

// A chosen pulldown item: the menu bar's own toggling of the check mark is
// undone, because the program owns the state (G_UI_set_menu_state).
void pulldown_command(int command) {
  menu_state &s = ms();
  if (command < 0 || command >= static_cast<int>(s.commands.size())) return;
  G_UI_object item = s.commands[static_cast<size_t>(command)];
  QAction *a = item->item->action;
  if (a && a->isCheckable()) a->setChecked(item->item->toggle != 0);
  pk_dispatch(item, G_UI_REASON_ACTIVATE);
}

G_UI_object add_item(const char *label, bool toggle) {
  G_UI_object parent = pk_current_parent();
  if (parent->type != G_UI_TYPE_POPUP && parent->type != G_UI_TYPE_PULLDOWN)
    pk_fatal("G_UI_add_menu_item", "current parent must be a popup or pulldown menu\n");
  G_UI_object obj = pk_new_object(G_UI_TYPE_MENU_ITEM, nullptr);
  obj->item = new pk_menu_item;
  obj->item->menu = parent;
  obj->item->separator = (label == nullptr);
  if (label) obj->label = label;
  parent->menu->items.push_back(obj);
  if (parent->type == G_UI_TYPE_POPUP) {
    if (toggle) obj->item->toggle = 0;
    return obj;
  }
  auto *menu = qobject_cast<QMenu *>(parent->window.data());
  if (!menu) pk_fatal("G_UI_add_menu_item", "AppendMenu() failed\n");
  menu_state &s = ms();
  obj->item->command = static_cast<int>(s.commands.size());
  s.commands.push_back(obj);
  QAction *action = label ? menu->addAction(pk_qstring(label)) : menu->addSeparator();
  obj->item->action = action;
  int command = obj->item->command;
  if (label) QObject::connect(action, &QAction::triggered, [command]() { pulldown_command(command); });
  return obj;
}

}  // namespace

G_UI_object G_UI_bgn_pulldown(G_UI_object main_window, const char *label) {
  pk_check_no_window("G_UI_bgn_pulldown");
  if (!main_window || main_window->type != G_UI_TYPE_MAIN_WINDOW)
    pk_fatal("G_UI_bgn_pulldown", "owner must be a main window\n");
  auto *w = qobject_cast<QMainWindow *>(main_window->window.data());
  if (!w || !w->menuBar()) pk_fatal("G_UI_bgn_pulldown", "owner does not have a menubar\n");
  QMenu *menu = w->menuBar()->addMenu(pk_qstring(label));
  if (!menu) pk_fatal("G_UI_bgn_pulldown", "CreateMenu() failed\n");
  w->menuBar()->update();
  G_UI_object obj = pk_new_object(G_UI_TYPE_PULLDOWN, menu);
  obj->menu = new pk_menu;
  obj->menu->owner = main_window;
  if (label) obj->label = label;
  pk_building().current_window = obj;
  return obj;
}

void G_UI_end_pulldown(void) {
  pk_end_window("G_UI_end_pulldown", "No current window available\n");
}

G_UI_object G_UI_bgn_popup(G_UI_object owner, int attach) {
  pk_check_no_window("G_UI_bgn_popup");
  G_UI_object obj = pk_new_object(G_UI_TYPE_POPUP, nullptr);
  obj->menu = new pk_menu;
  obj->menu->owner = owner;
  if (owner && attach) {
    owner->popup = obj;
    // The right button belongs to the popup: no built-in context menu.
    if (owner->window) owner->window->setContextMenuPolicy(Qt::PreventContextMenu);
  }
  pk_building().current_window = obj;
  return obj;
}

void G_UI_end_popup(void) { pk_end_window("G_UI_end_popup", "No current window available\n"); }

G_UI_object G_UI_add_menu_item(const char *label) { return add_item(label, false); }

G_UI_object G_UI_add_menu_toggle(const char *label) { return add_item(label, true); }

G_UI_object G_UI_add_menu_separator(void) { return add_item(nullptr, false); }

void G_UI_set_menu_state(G_UI_object item, int state) {
  if (!item || !item->item) return;
  item->item->toggle = state;
  if (QAction *a = item->item->action) {
    a->setCheckable(true);
    a->setChecked(state != 0);
  }
}

void G_UI_show_popup(G_UI_object popup) {
  if (!popup || popup->type != G_UI_TYPE_POPUP)
    pk_fatal("G_UI_show_popup", "object must be a popup menu\n");
  pk_app();
  // The program may change labels, states and visibility first.
  pk_dispatch(popup, G_UI_REASON_OPEN);
  menu_state &s = ms();
  s.active_popup = popup;
  G_UI_object owner = popup->menu->owner;
  QWidget *owner_widget = owner && owner->window ? owner->window.data() : nullptr;
  QMenu menu(owner_widget);
  const std::vector<G_UI_object> &items = popup->menu->items;
  for (size_t i = 0; i < items.size(); ++i) {
    pk_menu_item *it = items[i]->item;
    if (!it->shown) continue;
    if (it->separator) {
      menu.addSeparator();
      continue;
    }
    QAction *a = menu.addAction(pk_shown_text(items[i]->label));
    a->setData(static_cast<int>(i));  // the item's index, hidden ones counted
    if (it->toggle == 1) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    a->setEnabled(it->enabled != 0);
  }
  QAction *chosen = menu.exec(QCursor::pos());
  int index = chosen ? chosen->data().toInt() : -1;
  s.active_popup = nullptr;
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  pk_dispatch(items[static_cast<size_t>(index)], G_UI_REASON_ACTIVATE);
  pk_dispatch(popup, G_UI_REASON_CLOSE);
}
