/* Help documents and the browser link. Only the entry points the main
 * window calls exist yet. */
#ifndef TESK_HYPERTEXT_H
#define TESK_HYPERTEXT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the browser link with the browser kind of the command line
 * (0 default, 1 Netscape, 2 Internet Explorer, 3 none). */
void gui_init_browser_link(int browser);
/* Changes the browser kind at once (-html). */
void gui_set_browser(int browser);
/* Shows a document in the help browser: doc relative to the folder named by
 * the environment variable root_env (TESK_DOCROOT or TESK_HELPROOT), at the
 * anchor when it is not null or empty. */
void gui_show_document(const char *root_env, const char *doc, const char *anchor);
/* The folder of the viewer's service "VORA": $XDG_RUNTIME_DIR/teskvora, or
 * /tmp/teskvora-UID without it. Writes it into buf; returns 0 when it does
 * not fit, else 1. */
int gui_service_folder(char *buf, unsigned long size);

/* Hands a hlpmacro address to the running viewer's service (one line out,
 * one line of answer back, printed on standard output). The service folder
 * must be this user's own with no rights for others. Returns the exit
 * status for the program started with --hlpmacro: 0 when handed over. */
int gui_forward_hlpmacro(const char *address);

#ifdef __cplusplus
}
#endif

#endif
