/* View, interface and colormap files and the backup copies of views.
 *
 * A view file (.vdf) holds one view with the templates its widgets use; an
 * interface file (.idf) lists the view files written beside it and the pane
 * tree of the main window with each pane's view, root and open states. The
 * format is described in docs/view-files.md. Every file is written through
 * a temporary file renamed into place, so an interrupted save leaves the
 * old file whole. Readers report problems with the file name and line and
 * build nothing from a file they refuse. */
#ifndef TESK_VIEWFILES_H
#define TESK_VIEWFILES_H

#include <stdio.h>

#include "viewmodel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- writing ----------------------------------------------------------- */

/* Writes the view section of view to an open file. Returns 0/1. */
int gui_write_view(TESK_VIEW *view, FILE *file);
/* "Save view": the file selector, the overwrite question, the file (header,
 * view section, footer); the view takes the file's name. Returns 0/1. */
int gui_save_view(TESK_VIEW *view);
/* Saves view to path without dialog (lower-cased, ".vdf" added when
 * missing), asking before it replaces a file; the view takes the file's
 * name. For the View Manager and macros. Returns 0/1. */
int gui_save_view_file(TESK_VIEW *view, const char *path);
/* Saves the interface at path: every view to "<base>_<view>.vdf" in the
 * current folder (each view takes that name), then the interface file with
 * the views list and the pane layout. Returns 0/1. */
int gui_save_interface(const char *path);
/* A digest of what a saved interface would hold (every view, the pane
 * layout): two equal digests mean nothing changed in between. */
unsigned long long gui_interface_digest(void);
/* Writes every view to "<prefix><view name>.vdf" as a view section alone;
 * a file that cannot be written is skipped. Returns the number written. */
int gui_write_views_to(const char *prefix);

/* ---- reading ----------------------------------------------------------- */

/* "Load view...": the file selector until a view file opens or the user
 * cancels; the view is built and opened in pane. Returns 0 on cancel. */
int gui_load_view(TESK_SCREEN *pane);
/* Loads a named view file (".vdf" added when missing) and opens it in pane
 * (the current pane for null). A name ending in ".idf" is read as an
 * interface. Returns 0/1. */
int gui_load_view_file_in(TESK_SCREEN *pane, const char *path);
/* The same in the current pane (-view). */
int gui_load_view_file(const char *path);
/* Reads an interface file: its view files, then its pane layout, which
 * replaces the main window's. A file that cannot be read whole changes
 * nothing. Returns 0/1. */
int gui_load_interface_file(const char *path);
/* The same from an open file (its view files in the current folder);
 * the file stays open. */
int gui_load_interface(FILE *file);

/* ---- colormap files and backups -------------------------------------- */

/* Saves the colormap entries from 8 on to "<model base>.mcm", asking before
 * it replaces the file. Returns 0/1. */
int gui_save_colormap(void);
/* Reads "<model base>.mcm" when it exists: entries from 16 on are applied.
 * Returns 0 without file or on a syntax error. */
int gui_load_colormap(void);
/* Reads the colormap file at path (the same rules). */
int gui_load_colormap_file(const char *path);
/* The binding's hook after a model load: reads "<model name>.mcm". */
void gui_read_model_colormap(const char *model_name);

/* Writes the backup copies of all views into gui_backup_folder() (the
 * autosave timer's procedure), one VIEW.vdf a view. */
void gui_backup_views(void);
/* The folder of the backup copies: $XDG_STATE_HOME/tesk/backup, else
 * $HOME/.local/state/tesk/backup; "" when neither is known. The text
 * lasts until the next call. */
const char *gui_backup_folder(void);

#ifdef __cplusplus
}
#endif

#endif
