/* The table editor link: the selected widget's variable shown in the
 * outside table editor (celltool), the edited values written back into the
 * model (then rerun) or, with the model frozen, into the widget's own edit
 * buffer. One table is open at a time. */
#ifndef TESK_TABLE_LINK_H
#define TESK_TABLE_LINK_H

#include "viewmodel.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TE_editor TE_editor;

/* Shows the table of instance's widget (nothing for containers, selectors
 * and widgets without a model variable). Returns 1 when a table opened. */
int gui_show_table(TESK_INSTANCE *instance);
/* The open table editor, or null. */
TE_editor *gui_table_editor(void);
/* The open table's title and the heading of its column axis c (from 0):
 * the table's time, dimension or value headings; null past the last. */
const char *gui_table_title(void);
const char *gui_table_heading(int c);
/* What the table editor's callback does (TE_CLOSED, TE_APPLY). */
void gui_table_editor_done(int code);

#ifdef __cplusplus
}
#endif

#endif
