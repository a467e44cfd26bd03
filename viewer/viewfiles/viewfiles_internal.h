/* What the parts of viewfiles share, and what the tests and the fuzz
 * harness reach in. Not for other rooms. */
#ifndef TESK_VIEWFILES_INTERNAL_H
#define TESK_VIEWFILES_INTERNAL_H

#include <string>

#include "viewfiles.h"

/* The colormap file's text for the toolkit's colormap. */
std::string gui_colormap_text(void);

#endif
