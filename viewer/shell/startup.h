/* Start-up of the viewer: command line, toolkit, main window, model. */
#ifndef TESK_SHELL_STARTUP_H
#define TESK_SHELL_STARTUP_H

#include "cmdline.h"
#include "shell_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The viewer's entry function: reads the command line, starts the viewer
 * and runs its event loop. Returns the process's exit status. */
SHELL_API int gui_viewer_main(int argc, char **argv);

/* Connects the shell with the model binding and the options: the viewer
 * hooks the binding calls and what applying a setting does. Start-up does
 * this before the main window is built. */
SHELL_API void gui_connect_viewer(void);

/* Connects the widget drawing after the main window is built: the drawing
 * frame and the widget families (gui_render_init) and the hooks through
 * which widgets reach the shell (scenario labels, the table editor).
 * legends 0 leaves legends out (-noleg). */
SHELL_API void gui_connect_renderer(int legends);

/* The start-up settings of this run (filled by gui_viewer_main). Owned by
 * the shell; never free it. */
SHELL_API TESK_STARTUP *gui_startup(void);

#ifdef __cplusplus
}
#endif

#endif
