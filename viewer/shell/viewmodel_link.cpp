// The shell's side of the view model: the hooks through which views and
// panes reach the viewer state, the menus, the display and its window.
#include "viewmodel_link.h"

#include "cmdline.h"
#include "designer.h"
#include "hypertext.h"
#include "mainwin.h"
#include "model_link.h"
#include "notice.h"
#include "options.h"
#include "tools.h"
#include "viewer_state.h"
#include "viewfiles.h"
#include "window_adapter.h"

#ifndef TESK_SUPPORT_ADDRESS
// Connects the view model to the shell by filling its hook table with functions that read and
// change the shell's state. Some hooks go straight to shell functions; the rest go through small
// adapters here, which work on the one viewer state or on a display handed in by the caller. An
// adapter that needs the state or a display tests for it first, and without it does nothing or
// returns a fixed fallback.
#define TESK_SUPPORT_ADDRESS "support@tesk.example.org"
#endif

namespace {

// Looked up on each call and possibly null, so callers test it before use.
TESK_GUI *g()
{
  return gui_state();
}

void set_current_pane(TESK_SCREEN *pane)
{
  // A pane that is already current stops here, so its view's menus are not applied a second time.
  if (!g() || g()->current_pane == pane) return;
  g()->current_pane = pane;
  if (pane && pane->view) gui_apply_view_menus(pane->view);
}

void set_current_view(TESK_VIEW *view)
{
  if (g()) g()->current_view = view;
}

void set_selection(TESK_INSTANCE *instance)
{
  if (!g()) return;
  g()->selected = instance;
  // The node follows the instance; the two fields always change together, here and in
  // clear_tools_state.
  g()->selected_vn = gui_instance_node(instance);
}

TESK_INSTANCE *selection()
{
  return g() ? g()->selected : nullptr;
}

int design_mode()
{
  return g() && g()->mode == TESK_MODE_DESIGN;
}

int double_buffer()
{
  // Without a state the answer is 1, while the other queries on the state fall back to 0 or null.
  return g() ? g()->double_buffer : 1;
}

int zoom_frames()
{
  return gui_options()->zoom;
}

int placing_item()
{
  return g() && g()->designer_submode == 1;
}

const char *support_address()
{
  return TESK_SUPPORT_ADDRESS;
}

void clear_tools_state()
{
  if (!g()) return;
  g()->selected = nullptr;
  g()->selected_vn = nullptr;
  // Both selection fields are cleared before the refreshes, so whatever these read from the state
  // already shows nothing selected.
  gui_refresh_gizmos();
  gui_refresh_tool_dialogs();
}

void display_size(TESK_DISPLAY *d, float *w, float *h)
{
  // With a null display *w and *h keep their old values, so the caller must set them beforehand.
  if (!d) return;
  *w = d->width;
  *h = d->height;
}

TESK_SCREEN *display_root(TESK_DISPLAY *d) { return d ? d->root : nullptr; }
TESK_SCREEN *display_shown(TESK_DISPLAY *d) { return d ? d->shown : nullptr; }
void set_display_root(TESK_DISPLAY *d, TESK_SCREEN *p) { if (d) d->root = p; }
void set_display_shown(TESK_DISPLAY *d, TESK_SCREEN *p) { if (d) d->shown = p; }

void make_current(TESK_DISPLAY *d)
{
  if (d && d->window) gui_win_make_current(d->window);
}

void redraw_all()
{
  gui_redraw_all();
}

// A new display time redraws the time-dependent widgets of the main
// window only, on one page.
void redraw_time()
{
  if (!g() || !g()->display || !g()->display->draw_area) return;
  gui_redraw_time(g()->display->shown);
}

void show_panel_popup(TESK_SCREEN *pane, float x, float y, int side)
{
  // The popup is prepared for this pane and position before it is shown; without a popup object
  // nothing appears.
  gui_prepare_panel_popup_at(pane, x, y, side);
  if (G_UI_object popup = gui_popup(TESK_POPUP_PANEL)) G_UI_show_popup(popup);
}

}  // namespace

void shell_link_viewmodel(void)
{
  // Runs before the assignments, so nothing it sets up can replace them.
  gui_viewmodel_init();
  // This hook belongs to the viewer's own table, not to the view model's table filled below.
  gui_viewer_hooks()->redraw_time = redraw_time;
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  h->set_current_pane = set_current_pane;
  h->set_current_view = set_current_view;
  h->set_selection = set_selection;
  h->selection = selection;
  h->design_mode = design_mode;
  h->double_buffer = double_buffer;
  h->apply_menu_mask = gui_apply_menu_mask;
  h->show_error = gui_error_box;
  h->zoom_frames = zoom_frames;
  // This hook and the next share one function, so either request refreshes the same dialogs.
  h->refresh_view_manager = gui_refresh_tool_dialogs;
  h->refresh_tools = gui_refresh_tool_dialogs;
  h->release_name = gui_release_name;
  h->support_address = support_address;
  h->clear_tools_state = clear_tools_state;
  h->placing_item = placing_item;
  h->display_size = display_size;
  h->display_root = display_root;
  h->set_display_root = set_display_root;
  h->display_shown = display_shown;
  h->set_display_shown = set_display_shown;
  h->make_current = make_current;
  h->bgn_page = gui_bgn_page;
  h->end_page = gui_end_page;
  h->redraw_all = redraw_all;
  h->rubber_rect = gui_rubber_rect;
  h->show_panel_popup = show_panel_popup;
  h->redraw_main = gui_redraw_all;
  h->set_busy = gui_set_busy;
  h->apply_view_menus = gui_apply_view_menus;
  h->menu_item = gui_menu_item;
  h->release_label = gui_release_label;
  h->rerun_model = shell_rerun_model;
  h->load_view = gui_load_view;
  h->save_view = gui_save_view;
  h->load_view_file = gui_load_view_file;
  h->load_interface_file = gui_load_interface_file;
  h->save_interface = gui_save_interface;
  h->load_colormap = gui_load_colormap;
  h->save_colormap = gui_save_colormap;
  h->dialog_help = gui_dialog_help_proc;
}
