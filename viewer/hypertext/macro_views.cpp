// The macro actions on views: zooming, opening and closing widgets in every
// pane that shows a matching view, switching and deleting views, through
// the view model; view and interface files through the view files.
#include "macro_views.h"

#include <string.h>

#include <string>

#include <unistd.h>

#include "binding_hooks.h"
#include "hypertext_internal.h"
#include "model_items.h"
#include "viewmodel.h"

namespace {

// A view matches when its name begins with the given text; every view
// matches a null text.
bool matches(const TESK_VIEW *view, const char *prefix)
{
  return !prefix || (view->name && strncmp(view->name, prefix, strlen(prefix)) == 0);
}

// A view by its name; views read from a file are named after the file, so
// "Supply" also finds "Supply.vdf".
TESK_VIEW *find_view(const char *name)
{
  if (!name) return nullptr;
  if (TESK_VIEW *v = gui_find_view(name)) return v;
  std::string file = std::string(name) + ".vdf";
  return gui_find_view(file.c_str());
}

TESK_SCREEN *current_pane()
{
  const TESK_HYPERTEXT_HOOKS *h = ht_hooks();
  return h->current_pane ? h->current_pane() : nullptr;
}

// Calls act on the instance of the node named object (the view's top
// widget for null) in every pane of every matching view; the pane list is
// read before each call, since an action may change it.
template <class Act>
int for_each_instance(const char *view, const char *object, Act act)
{
  int changed = 0;
  for (TESK_VIEW *v = gui_first_view(); v; v = v->next) {
    if (!matches(v, view)) continue;
    TESK_VIEWNODE *node = object ? gui_find_vn_by_name(v, object) : v->root;
    if (!node) continue;
    for (TESK_PANE_ENTRY *e = v->panes; e; e = e->next) {
      TESK_INSTANCE *instance = gui_lookup_instance(node, e->pane);
      if (instance) changed |= act(instance) ? 1 : 0;
    }
  }
  return changed;
}

}  // namespace

std::string ht_readable(const std::string &name)
{
  if (name.empty() || name[0] == '/' || access(name.c_str(), F_OK) == 0 || !gui_model_loaded())
    return name;
  std::string model = gui_model_name();
  size_t slash = model.rfind('/');
  if (slash == std::string::npos) return name;
  std::string beside = model.substr(0, slash + 1) + name;
  return access(beside.c_str(), F_OK) == 0 ? beside : name;
}

int ht_view_load_interface(const char *file)
{
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  if (h->set_busy) h->set_busy(1);
  int loaded = gui_shell_load_interface_file(file);
  if (h->set_busy) h->set_busy(0);
  return loaded;
}

int ht_view_save_interface(const char *file)
{
  gui_shell_save_interface(file);
  return 0;
}

int ht_view_load(const char *name)
{
  std::string file = name;
  auto ends = [&file](const char *e) {
    return file.size() >= 4 && file.compare(file.size() - 4, 4, e) == 0;
  };
  if (!ends(".vdf") && !ends(".idf")) file += ".vdf";
  return gui_shell_load_view_file(ht_readable(file).c_str());
}

int ht_view_zoom(const char *view, const char *object, int in)
{
  return for_each_instance(view, object, [in](TESK_INSTANCE *i) {
    return in ? gui_zoom_in(i, 0) : gui_zoom_out(i, 0);
  });
}

int ht_view_open(const char *view, const char *object, int open, int all)
{
  return for_each_instance(view, object, [open, all](TESK_INSTANCE *i) {
    if (all) gui_set_open_recursive(i, open);
    else if (i->open == open) return 0;
    else gui_open_instance(i, open);
    return 1;
  });
}

int ht_view_next(const char *view)
{
  TESK_SCREEN *pane = current_pane();
  if (!pane || pane->split_type != TESK_SPLIT_NONE) return 0;
  if (!view) return gui_next_view(pane);
  TESK_VIEW *v = find_view(view);
  // A view that is not loaded is read from its file into the current pane.
  if (!v) return ht_view_load(view);
  if (v == pane->view) return 0;
  return gui_open_view(v, pane);
}

int ht_view_delete(const char *view)
{
  TESK_VIEW *v = find_view(view);
  return v && gui_unload_view(v, current_pane()) ? 1 : 0;
}
