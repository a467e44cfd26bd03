/* What the parts of viewfiles share, and what the tests and the fuzz
 * harness reach in. Not for other rooms. */
#ifndef TESK_VIEWFILES_INTERNAL_H
#define TESK_VIEWFILES_INTERNAL_H

#include <string>

#include "viewfiles.h"

/* The colormap file's text for the toolkit's colormap. */
std::string gui_colormap_text(void);
/* The view section of a view / a whole view file (header, section,
 * footer) / the layout part of an interface for the current panes. */
std::string gui_view_section_text(TESK_VIEW *view);
std::string gui_view_file_text(TESK_VIEW *view);
std::string gui_interface_layout_text(void);
/* The base name of the interface last loaded or saved ("trial1" for
 * trial1.idf), whose prefix its views' names carry; "" before any. */
std::string &gui_interface_base(void);
/* The path "Save view" writes for a chosen one: the file's own name in
 * lower case, ".vdf" added when it has none. */
std::string gui_view_save_path(const char *chosen);

#endif
