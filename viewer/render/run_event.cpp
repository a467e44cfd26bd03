// The run-mode dispatch: a pointer event goes to the widget's event
// procedure; changed data are written into the model, which then reruns.
#include "render.h"

#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"

namespace {

// The instance that took the last press: its drag and release events go
// to it even when the pointer has left it.
TESK_INSTANCE *g_pressed = nullptr;

bool takes_pointer(const TESK_INSTANCE *instance)
{
  const TESK_VIEWNODE *n = instance ? instance->node : nullptr;
  return n && instance->open && n->type != TESK_TYPE_CONTAINER && n->type != TESK_TYPE_GRID &&
         n->item_class != TESK_CLASS_CONTAINER;
}

}  // namespace

int gui_run_event(TESK_INSTANCE *instance, float x, float y, int event)
{
  if (event == TESK_EV_PRESS) {
    g_pressed = instance;
  } else if (event == TESK_EV_DRAG || event == TESK_EV_RELEASE) {
    if (g_pressed) instance = g_pressed;
    if (event == TESK_EV_RELEASE) g_pressed = nullptr;
  }
  if (!takes_pointer(instance)) return 0;
  TESK_VIEWNODE *n = instance->node;
  TESK_SCREEN *pane = instance->entry ? instance->entry->pane : nullptr;
  const int changed = gui_send_event(instance, event, x, y);

  int written = 0;
  if (changed == 1 && n->data.edit) {
    gui_select_pane_dataset(pane);
    written = gui_write_back(n, nullptr);
    if (written) gui_redraw_item(n);
  }
  const TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  const bool rerun = (changed == 1 || written) && !(h->frozen && h->frozen());
  // Changed while the model is frozen: the widget remembers it.
  if ((changed == 1 || written) && !rerun) n->data.dirty = 1;
  // The macro may change the views: nothing of the widget or its pane is
  // used after it.
  const int dataset = pane ? pane->scenario : 0;
  const TESK_VIEWMODEL_HOOKS *vh = gui_viewmodel_hooks();
  const TESK_RENDER_HOOKS *rh = gui_render_hooks();
  if (event == TESK_EV_RELEASE && !(vh->design_mode && vh->design_mode()) && n->macro &&
      *n->macro && rh->run_macro)
    rh->run_macro(instance, n->macro);
  if (!rerun) return 0;
  if (gui_model_loaded()) gui_model_slots()->MS_set_dataset(dataset);
  if (h->set_busy) h->set_busy(1);
  gui_run_model();
  if (h->set_busy) h->set_busy(0);
  if (h->redraw_all) h->redraw_all();
  return 1;
}
