/*
 * Keeps the viewer's single state record, which the first gui_init_state fills; before that
 * gui_state answers null and gui_get_mode falls back to use mode.
 */
#include "viewer_state.h"

namespace {
TESK_GUI g_gui;
bool g_ready = false;
}  // namespace

TESK_GUI *gui_init_state(void)
{
  if (!g_ready) {
    g_gui = TESK_GUI{};
    g_gui.mode = TESK_MODE_USE;
    g_gui.new_item_kind = 1;
    g_gui.designer_submode = 2;
    g_gui.double_buffer = 1;
    g_gui.full_redraw = 1;
    g_ready = true;
  }
  return &g_gui;
}

TESK_GUI *gui_state(void)
{
  return g_ready ? &g_gui : nullptr;
}

int gui_get_mode(void)
{
  TESK_GUI *g = gui_state();
  return g ? g->mode : TESK_MODE_USE;
}
