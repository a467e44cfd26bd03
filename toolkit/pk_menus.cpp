// pk_menus.cpp - pulldown menus of the main window's menu bar and popup
// menus attached to windows, with their items.
#include "pk_object.h"

void G_UI_show_popup(G_UI_object popup) {
  if (!popup || popup->type != G_UI_TYPE_POPUP)
    pk_fatal("G_UI_show_popup", "object must be a popup menu\n");
  pk_warning("G_UI_show_popup", "Not available yet\n");
}
