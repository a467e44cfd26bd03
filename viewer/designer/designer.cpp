// First part of the designer: the entry points exist and tell the user
// plainly that the dialogs are not there yet.
#include "designer.h"

#include "mainwin.h"
#include "model_link.h"
#include "notice.h"
#include "render.h"

void gui_create_gizmos(void) {}
// Stays silent because select() in dispatch.cpp calls it on each change of selection, where a
// notice would interrupt ordinary clicks.
void gui_refresh_gizmos(void) {}
void gui_release_gizmo_lists(void) {}
void gui_close_gizmo(int) {}
void gui_pointer_event(int, int) {}

void gui_open_gizmo(int which)
{
  // Entries 1 to 5 follow the TESK_GIZMO_ numbering, so the two must change together; entry 0 is
  // the fallback.
  static const char *const names[] = {"The attribute gizmo", "The Domain gizmo",
                                      "The Dimension gizmo", "The Layout gizmo",
                                      "The Range gizmo", "The Widget gizmo"};
  // Keeps the index inside the table: 4 gives "The Range gizmo", while 7, 0 or a negative number
  // gives entry 0.
  gui_feature_unavailable(names[(which >= 1 && which <= 5) ? which : 0]);
}

void gui_open_widget_adder(void) { gui_feature_unavailable("Adding widgets"); }
void gui_designer_copy(void) { gui_feature_unavailable("Copying widgets"); }
void gui_designer_paste(void) { gui_feature_unavailable("Pasting widgets"); }
void gui_designer_delete(void) { gui_feature_unavailable("Deleting widgets"); }

void gui_default_view(TESK_SCREEN *pane)
{
  // Checked before pane is used, so a refusal leaves its view as it was.
  if (!shell_model_loaded()) {
    gui_error_box("The default view shows the loaded model:", "no model is loaded.", nullptr);
    return;
  }
  if (gui_show_default_view(pane)) gui_redraw_all();
}
