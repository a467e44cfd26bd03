// The macro actions on views. Until the view model can zoom, open and
// close widgets, those actions say so and do nothing else.
#include "macro_views.h"

#include "hypertext_internal.h"
#include "viewfiles.h"

int ht_view_load_interface(const char *)
{
  ht_unavailable("Loading interfaces from a macro");
  return 0;
}

int ht_view_save_interface(const char *)
{
  ht_unavailable("Saving interfaces from a macro");
  return 0;
}

int ht_view_load(const char *name)
{
  return gui_load_view_file(name);
}

int ht_view_zoom(const char *, const char *, int)
{
  ht_unavailable("Zooming widgets from a macro");
  return 0;
}

int ht_view_open(const char *, const char *, int, int)
{
  ht_unavailable("Opening and closing widgets from a macro");
  return 0;
}

int ht_view_next(const char *)
{
  ht_unavailable("Switching views from a macro");
  return 0;
}

int ht_view_delete(const char *)
{
  ht_unavailable("Deleting views from a macro");
  return 0;
}
