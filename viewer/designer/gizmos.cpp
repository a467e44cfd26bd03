// The attribute gizmos, the "Adding Widgets" dialog and the copy dialog.
#include <stdio.h>

#include "designer_internal.h"
#include "notice.h"

using namespace designer;

void gui_create_gizmos(void) {}
void gui_refresh_gizmos(void) {}
void gui_release_gizmo_lists(void) {}
void gui_close_gizmo(int) {}

void gui_open_gizmo(int which)
{
  static const char *const names[] = {"The attribute gizmo", "The Domain gizmo",
                                      "The Dimension gizmo", "The Layout gizmo",
                                      "The Range gizmo", "The Widget gizmo"};
  gui_feature_unavailable(names[(which >= 1 && which <= 5) ? which : 0]);
}

void gui_open_widget_adder(void) { gui_feature_unavailable("Adding widgets"); }
void gui_open_copy_dialog(void) {}
void gui_default_view(TESK_SCREEN *) { gui_feature_unavailable("The default view"); }

void gui_set_adding_item(const char *name)
{
  snprintf(st().adding_item, sizeof st().adding_item, "%s", name ? name : "");
}

const char *gui_adding_item(void)
{
  return st().adding_item[0] ? st().adding_item : nullptr;
}

void gui_adding_advance(void) {}
