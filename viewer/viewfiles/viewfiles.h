/* View, interface and colormap files and the backup copies of views. Only
 * the entry points the main window calls exist yet. */
#ifndef TESK_VIEWFILES_H
#define TESK_VIEWFILES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the backup copies of all views (the autosave timer). */
void gui_backup_views(void);
/* Loads a view file into the current view (-view). Returns 0/1. */
int gui_load_view_file(const char *path);

#ifdef __cplusplus
}
#endif

#endif
