// The macro actions on views, interfaces and widgets, through the view
// model and the view files. Each returns 1 when it changed what the views
// show (the interpreter then redraws), else 0.
#ifndef TESK_MACRO_VIEWS_H
#define TESK_MACRO_VIEWS_H

#include <string>

// A file a page names for reading, as it stands; a relative name that is
// not in the current folder is looked for beside the model.
std::string ht_readable(const std::string &name);

// Reads an interface file with the busy state shown / writes one.
int ht_view_load_interface(const char *file);
int ht_view_save_interface(const char *file);
// Loads the named view file (".vdf" added when the name has no view or
// interface ending) into the current pane.
int ht_view_load(const char *name);
// In every view whose name begins with view (every view for null), zooms
// into (1) or out of (0) the widget object in every pane showing the view.
int ht_view_zoom(const char *view, const char *object, int in);
// Opens (1) or closes (0) the widget object in the matching views; with
// all set also everything inside it (the view's top widget for a null
// object).
int ht_view_open(const char *view, const char *object, int open, int all);
// In the current pane, when it is not split: shows view (loading it by
// name when needed), or the view after the one shown for null.
int ht_view_next(const char *view);
// Deletes the named view unless it is the only one.
int ht_view_delete(const char *view);

#endif
