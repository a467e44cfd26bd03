/* Macros, help documents and the browser link.
 *
 * Help pages open in an outside browser: the words of TESK_BROWSER (run
 * without a shell, the address as the last argument), else xdg-open. Pages
 * drive the viewer back through links "hlpmacro:MACRO": the desktop hands
 * such a link to "teskvora --hlpmacro URL", which passes it over the
 * viewer's service "VORA" (a local socket of this user only) to the running
 * viewer, whose macro interpreter runs it between two events.
 *
 * What this part must ask of the shell above it (message forms, questions,
 * the current pane, the print dialog, the video control) goes through the
 * hooks below, which the shell installs at start-up. An empty entry does
 * nothing (a question answers no). */
#ifndef TESK_HYPERTEXT_H
#define TESK_HYPERTEXT_H

#include "panelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- hooks ------------------------------------------------------------ */

/* Video settings of a macro, in the order the keywords are tried. */
enum { TESK_VIDEO_TNOW = 0, TESK_VIDEO_TMAX, TESK_VIDEO_TMIN, TESK_VIDEO_SPEED,
       TESK_VIDEO_PAUSE, TESK_VIDEO_REPEAT, TESK_VIDEO_PLAY, TESK_VIDEO_BPLAY,
       TESK_VIDEO_STOP };

typedef struct TESK_HYPERTEXT_HOOKS {
  /* Error form (warning beep) and message form captioned "TESK Viewer",
     up to three lines (a null line is left out). */
  void (*show_error)(const char *l1, const char *l2, const char *l3);
  void (*show_message)(const char *l1, const char *l2, const char *l3);
  /* Message form with a title of its own (the browser link's forms). */
  void (*show_titled)(const char *title, const char *l1, const char *l2, const char *l3);
  /* Yes/no question captioned "TESK Viewer" whose default answer is no
     (Enter declines): this part asks only before it runs a command or
     replaces a file a help page asks for. 1 for yes. */
  int (*ask)(const char *l1, const char *l2, const char *l3);
  /* Tells the user that `what` is not available yet. */
  void (*feature_unavailable)(const char *what);
  /* The current pane of the main window, or null. */
  struct TESK_SCREEN *(*current_pane)(void);
  /* Opens the Print dialog. */
  void (*open_print_dialog)(void);
  /* A video setting (TESK_VIDEO_...) with its value (unused by PLAY, BPLAY
     and STOP). Returns 0 when the time control cannot do it yet. */
  int (*video)(int setting, double value);
} TESK_HYPERTEXT_HOOKS;

/* Installs the hooks (copied; null clears every entry). */
void gui_set_hypertext_hooks(const TESK_HYPERTEXT_HOOKS *hooks);
/* The installed hooks. Never null; owned by this part. */
const TESK_HYPERTEXT_HOOKS *gui_hypertext_hooks(void);

/* ---- browser link ----------------------------------------------------- */

/* Browser kinds as the command line gives them (-html): 0 default,
   1 Netscape, 2 Internet Explorer, 3 none. */

/* Sets up the link once at start-up with the kind from the command line:
   "none" leaves it off; otherwise the browser command is found and the
   service "VORA" is opened, with the macro interpreter as its macro
   procedure. */
void gui_init_browser_link(int browser);
/* Changes the browser kind at once (-html); 3 turns the link off. */
void gui_set_browser(int browser);
/* 1 while the link is on (a browser command was found), else 0. */
int gui_browser_link_on(void);
/* Closes the service and withdraws its socket (program exit). */
void gui_close_browser_link(void);

/* Whether the service takes the links that wait for it (1, the default) or
 * leaves them queued (0). The start-up holds them until the model has run
 * and the views are loaded, so a link never acts on a half-made viewer; a
 * link that arrives while a model runs waits for the run's end as well. */
void gui_accept_links(int on);

/* Asks the browser to open address (at most 1,023 characters). Does
   nothing and returns 0 while the link is off; returns 1 when the browser
   command was started. A command that cannot be started is reported in a
   message form titled with the command. */
int gui_open_address(const char *address);

/* The browser command as words: TESK_BROWSER split on blanks, else
   "xdg-open". Returns the number of words written to words (at most max);
   the texts live in buf. */
int gui_browser_command(char *buf, unsigned long size, const char **words, int max);

/* The folder of the viewer's service "VORA": $XDG_RUNTIME_DIR/teskvora, or
   /tmp/teskvora-UID without it. Writes it into buf; returns 0 when it does
   not fit, else 1. */
int gui_service_folder(char *buf, unsigned long size);

/* Hands a hlpmacro address to the running viewer's service (one line out,
   one line of answer back, printed on standard output). The service folder
   must be this user's own with no rights for others. Returns the exit
   status for the program started with --hlpmacro: 0 when handed over. */
int gui_forward_hlpmacro(const char *address);

/* One request to the own service, as it arrives (at most 1,023
   characters): the address is the text between the first pair of double
   quotes, else the whole request; the macro after its first colon is run
   by the macro procedure. Writes the answer ("N/A", or "" when the address
   has no colon or is refused) into answer. The service calls it for every
   connection; exposed for tests. */
void gui_service_request(const char *request, char *answer, unsigned long size);

/* The macro procedure of the service: null until the link is set up. */
void gui_set_macro_proc(void (*proc)(const char *macro));

/* ---- help addresses --------------------------------------------------- */

/* Makes the address of document doc (null: "unknown.htm") under the folder
   named by the environment variable root_env ("/" when null or unset), with
   "#anchor" when anchor is given: TESK_URL ("file://") + TESK_SERVER
   ("localhost/") + root + "/" + doc. Backslashes of the root become slashes.
   Writes at most size - 1 characters; returns 0 when the address does not
   fit into 1,023 characters or size, else 1. */
int gui_make_address(char *buf, unsigned long size, const char *root_env, const char *doc,
                     const char *anchor);

/* Shows a document in the browser: the address of gui_make_address,
   opened with gui_open_address. */
void gui_show_document(const char *root_env, const char *doc, const char *anchor);

/* The page of the user guide for a help topic: the first entry of the
   topic table whose label begins with topic, else "/vora/unknown.html".
   Static text. */
const char *gui_topic_page(const char *topic);
/* Number of entries of the topic table, and entry i (label:page), or null. */
int gui_topic_count(void);
const char *gui_topic_entry(int i);

/* Help of a dialog control with its help key "Topic/anchor": opens that
   section of the user guide under TESK_DOCROOT, only when a browser was
   chosen with -html. The dialogs install gui_dialog_help_proc with
   G_UI_set_helpproc and the control's help key as help data. */
void gui_control_help(const char *help_topic);
void gui_dialog_help_proc(G_UI_object object, void *help_data);

/* ---- macros ----------------------------------------------------------- */

/* Runs a macro text: statements separated by ";", each "vora(...)",
   "play(file=...)" or "shell(action=...)". The text is not changed. */
void gui_run_macro(const char *macro);

/* Finds argument name in a statement. The arguments are the pieces
   between the statement's "(" and ")" separated by ","; each is a name
   (blanks around it ignored), then "=" and its value up to the next "=",
   "," or ")". Names are compared whole, so a name inside another value
   ("file=preview.dat") is no argument. Returns 1 and the value of the
   first argument of that name in buf (cut to size; "" for one without
   "="), or 0 when the statement has no such argument. */
int gui_macro_argument(const char *statement, const char *name, char *buf, unsigned long size);

/* 1 while drawing is paused by a "pause" action. */
int gui_macro_paused(void);

#ifdef __cplusplus
}
#endif

#endif
