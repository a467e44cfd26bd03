/* The shell's side of the view model: installs the view model's hooks
 * (viewer state, menus, display, pages) and the binding hooks it owns. */
#ifndef TESK_SHELL_VIEWMODEL_LINK_H
#define TESK_SHELL_VIEWMODEL_LINK_H

#include "shell_api.h"

/* Installs the hooks; called once at start-up before the main window. */
SHELL_API void shell_link_viewmodel(void);

#endif
