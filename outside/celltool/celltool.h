/* celltool: a table editor for the values of one model variable.
 *
 * The caller describes the variable's axes (an optional time column and one
 * column per dimension, each with its labels) and hands over a pointer to
 * the values in row-major order (first axis slowest). The editor copies the
 * values, shows them in a table and lets the user edit the copy; a value is
 * accepted only when it fits the variable's storage type (the cell keeps its
 * old value otherwise, and the editor says why). Nothing is ever written
 * into the caller's values: the caller reads the edited copy back with
 * TE_get_data or TE_get_data_ptr when the callback says "apply".
 *
 * Table layout: the last axis runs across the table's columns, all earlier
 * axes together down its rows (a single axis gives one column of values).
 *
 * Everything runs on the thread of the application's event loop. */
#ifndef CELLTOOL_H
#define CELLTOOL_H

#if defined(CELLTOOL_BUILD)
#define CELLTOOL_API __attribute__((visibility("default")))
#else
#define CELLTOOL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Up to this many axes (columns of the descriptor). */
#define TE_MAX_COLUMNS 21

/* Storage type codes of the values. */
enum { TE_REAL = 0, TE_INTEGER = 1, TE_BOOLEAN = 2, TE_VOID = 3, TE_DOUBLE = 4, TE_BYTE = 5 };

/* Callback codes. */
enum { TE_CLOSED = 0, TE_APPLY = 1 };

typedef struct TE_editor TE_editor;

/* One axis: its label, its number of entries and one label per entry. */
typedef struct TE_column {
  const char *label;
  int nentries;
  const char *const *entries;
} TE_column;

/* What the editor shows. The strings and the values are read during
 * TE_create_table_editor only (the editor keeps copies). */
typedef struct TE_descriptor {
  const char *title;
  int ncolumns;                     /* axes used, 1..TE_MAX_COLUMNS */
  TE_column columns[TE_MAX_COLUMNS];
  int type;                         /* TE_REAL ... TE_BYTE (not TE_VOID) */
  const void *values;               /* product of the nentries values */
  int width;                        /* characters per cell (10) */
  int ndec;                         /* decimals shown for real values */
  int read_only;                    /* 1: the values may not be edited */
  /* Called with TE_CLOSED when the user closes the editor without
   * applying, TE_APPLY when the user applies the edited values. The
   * callback may destroy the editor. */
  void (*callback)(TE_editor *editor, int code);
  void *user_data;                  /* for the caller; TE_get_user_data */
} TE_descriptor;

/* Creates the editor, hidden. Null for a bad descriptor (no axes, an axis
 * without entries, more than TE_MAX_COLUMNS axes, an unknown or void type,
 * no values, or more values than fit in memory). */
CELLTOOL_API TE_editor *TE_create_table_editor(const TE_descriptor *descriptor);
/* Shows (and raises) the editor's window. */
CELLTOOL_API void TE_show_table_editor(TE_editor *editor);
/* Closes the window and frees the editor (safe inside its callback). */
CELLTOOL_API void TE_destroy_table_editor(TE_editor *editor);
/* Copies the edited values into destination (TE_get_data_size bytes). */
CELLTOOL_API void TE_get_data(const TE_editor *editor, void *destination);
/* The editor's own edited values (valid until it is destroyed). */
CELLTOOL_API const void *TE_get_data_ptr(const TE_editor *editor);
/* Number of values and their size in bytes. */
CELLTOOL_API long TE_get_data_count(const TE_editor *editor);
CELLTOOL_API long TE_get_data_size(const TE_editor *editor);
/* Edits value `index` (row-major, as in the values) as if the user typed
 * text into its cell. Returns 1 when the value was taken, 0 when it was
 * refused (read-only table, index outside the table, text the type cannot
 * hold); the reason then shows under the table. */
CELLTOOL_API int TE_edit_cell(TE_editor *editor, long index, const char *text);
/* Why the last edit was refused ("" after an accepted one). Owned by the
 * editor; valid until the next edit. */
CELLTOOL_API const char *TE_get_message(const TE_editor *editor);
/* The descriptor's user_data. */
CELLTOOL_API void *TE_get_user_data(const TE_editor *editor);

#ifdef __cplusplus
}
#endif

#endif
