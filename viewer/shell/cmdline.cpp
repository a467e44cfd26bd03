/*
 * Turns the program's arguments into a TESK_STARTUP record and tells the caller what to do next.
 * gui_startup_defaults must fill the record first, since the parser changes only the fields its
 * options name, plus the action. The parser checks the special mode words, then an optional model
 * path, then the options from left to right, where a later single-valued option replaces an
 * earlier one. The view and scenario lists grow on the heap and are released with
 * gui_startup_free.
 */
#include "cmdline.h"
#include "notice.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef TESK_RELEASE_NAME
// The build may define this and the label below beforehand; these values are the fallback.
#define TESK_RELEASE_NAME "Heron"
#endif
#ifndef TESK_RELEASE_LABEL
#define TESK_RELEASE_LABEL "0.1"
#endif

namespace {

const char *const kUsage[] = {
    "Usage: vora [model.mdl] options\n",
    "Options:\n",
    "   -view file.vdf         : load view (file.idf: interface)\n",
    "   -norcs                 : disable RCS (unix only)\n",
    "   -noint                 : disable interpolation\n",
    "   -noaut                 : disable automatic running during startup\n",
    "   -size wxh              : set size TESK viewer\n",
    "   -scen name             : load scenario (each further one beside it)\n",
    "   -scdef name            : set default scenario name\n",
    "   -print file.pdf        : print the current view into the file and end\n",
    "   -noleg                 : draw widgets without legends\n",
    "   -varhelp               : widget help opens the page of its variable\n",
    "   -ncols n               : number of colours (accepted, not used)\n",
    "   -indic                 : indicator mode 4 (accepted, not used)\n",
    "   -html [netscape|iexplore|none]: set alternative help browser\n",
    "   -help                  : print this text\n",
    "   -version               : print version info\n",
};

void print_usage(FILE *out)
{
  for (const char *line : kUsage) fputs(line, out);
}

bool starts_with(const char *text, const char *prefix)
{
  // Only the prefix is compared, so longer spellings such as "-noautorun" match "-noaut" too.
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

void append(char ***list, int *count, const char *text)
{
  // Grows by one slot for each call. A null list works, because realloc then allocates afresh. On
  // failure the old list stays valid and the new entry is dropped.
  char **grown = (char **)realloc(*list, sizeof(char *) * (size_t)(*count + 1));
  if (!grown) return;
  *list = grown;
  // The count goes up only after a successful copy, so entries below it are never null.
  grown[*count] = strdup(text);
  if (grown[*count]) (*count)++;
}

void copy_text(char *dst, size_t size, const char *src)
{
  snprintf(dst, size, "%s", src);
}

// A window side from the command line; sizes no screen has keep the default.
int window_side(const char *text)
{
  // strtol stops at the first character that is not a digit, so "800x600" reads as 800. Zero,
  // negative and oversized numbers give 0, which stands for the default size.
  long v = strtol(text, nullptr, 10);
  return (v > 0 && v <= 32767) ? (int)v : 0;
}

void read_size(TESK_STARTUP *s, const char *arg)
{
  // "800x600" sets 800 and 600, and "x600" sets width 0 and height 600. Without an x neither side
  // changes, and a height starting with 0 leaves the stored height alone.
  const char *x = strchr(arg, 'x');
  if (!x) return;
  s->width = window_side(arg);
  if (x[1] != '0') s->height = window_side(x + 1);
}

void read_browser(TESK_STARTUP *s, const char *arg)
{
  // Four characters decide, so "netscape" and "nets" are the same choice. An unknown name leaves
  // both browser and browser_set untouched.
  if (strncmp(arg, "nets", 4) == 0) s->browser = TESK_BROWSER_NETSCAPE;
  else if (strncmp(arg, "iexp", 4) == 0) s->browser = TESK_BROWSER_IEXPLORE;
  else if (strncmp(arg, "none", 4) == 0) s->browser = TESK_BROWSER_NONE;
  else {
    gui_report("Unknown option argument for -h\n");
    return;
  }
  s->browser_set = 1;
}

int finish(TESK_STARTUP *s, int action, int status)
{
  s->action = action;
  s->exit_status = status;
  return action;
}

}  // namespace

const char *gui_release_name(void)
{
  return TESK_RELEASE_NAME;
}

const char *gui_release_label(void)
{
  return TESK_RELEASE_LABEL;
}

void gui_startup_defaults(TESK_STARTUP *s)
{
  // Also gives the lists their null pointers and zero counts, which append and gui_startup_free
  // rely on. Calling this on a record that still holds lists would leak them.
  memset(s, 0, sizeof *s);
  s->autorun = 1;
  s->ncolors = 180;
  s->indicator = 3;
  s->interpolation = 1;
}

void gui_startup_free(TESK_STARTUP *s)
{
  for (int i = 0; i < s->nviews; i++) free(s->views[i]);
  for (int i = 0; i < s->nscens; i++) free(s->scens[i]);
  free(s->views);
  free(s->scens);
  // Clearing the pointers and counts makes a second call harmless and lets the lists be filled
  // again.
  s->views = s->scens = nullptr;
  s->nviews = s->nscens = 0;
}

int gui_parse_command_line(TESK_STARTUP *s, int argc, char **argv)
{
  s->action = TESK_START_RUN;
  // The mode words count only as the first argument; further along they would be unknown options.
  if (argc > 1 && starts_with(argv[1], "-remote")) return finish(s, TESK_START_EXIT, 1);
  if (argc > 1 && strcmp(argv[1], "--hlpmacro") == 0) {
    // Index 0 is the program and 1 the mode word, so the mode's own arguments start at 2.
    s->first_extra = 2;
    return finish(s, TESK_START_HLPMACRO, 0);
  }
  if (argc > 1 && strcmp(argv[1], "--crash-report") == 0) {
    s->first_extra = 2;
    return finish(s, TESK_START_CRASH_REPORT, 0);
  }

  int i = 1;
  // A model path is accepted only in first place; a later word without a dash that no option
  // consumes ends as an unknown option.
  if (argc > 1 && argv[1][0] != '-') {
    // Up to 255 characters fit beside the terminator. A longer path is refused, since a shortened
    // one could name a different file.
    if (strlen(argv[1]) >= TESK_MODEL_PATH_MAX)
      gui_report("Error: model path longer than %d characters, no model loaded: %s\n",
             TESK_MODEL_PATH_MAX - 1, argv[1]);
    else
      copy_text(s->model, sizeof s->model, argv[1]);
    i = 2;
  }

  for (; i < argc; i++) {
    const char *a = argv[i];
    // Options that need a value stop the reading when they come last, and start-up goes on with
    // what was read so far.
    bool last = i + 1 >= argc;
    if (starts_with(a, "-varhelp")) {
      s->varhelp = 1;
    } else if (starts_with(a, "-help") || strcmp(a, "--help") == 0) {
      print_usage(stdout);
      return finish(s, TESK_START_EXIT, 0);
    } else if (starts_with(a, "-view")) {
      if (last) break;
      // The increment consumes the value, so the loop doesn't read it as an option, even if it
      // starts with a dash.
      append(&s->views, &s->nviews, argv[++i]);
    } else if (starts_with(a, "-scen")) {
      if (last) break;
      append(&s->scens, &s->nscens, argv[++i]);
    } else if (starts_with(a, "-print")) {
      if (last) break;
      copy_text(s->print_target, sizeof s->print_target, argv[++i]);
    } else if (starts_with(a, "-norcs")) {
      s->rcs = 0;
    } else if (starts_with(a, "-noint")) {
      s->interpolation = 0;
    } else if (starts_with(a, "-indic")) {
      s->indicator = 4;
    } else if (starts_with(a, "-html")) {
      if (last) break;
      read_browser(s, argv[++i]);
    } else if (starts_with(a, "-ncols")) {
      // The value is optional: in "-ncols -noleg" the count stays 180 and -noleg is handled on the
      // next turn.
      if (!last && argv[i + 1][0] != '-') s->ncolors = atoi(argv[++i]);
    } else if (starts_with(a, "-noaut")) {
      s->autorun = 0;
    } else if (starts_with(a, "-size")) {
      if (last) break;
      read_size(s, argv[++i]);
    } else if (starts_with(a, "-noleg")) {
      s->nolegends = 1;
    } else if (starts_with(a, "-version")) {
      printf("version: %s, %s\n", gui_release_name(), gui_release_label());
      return finish(s, TESK_START_EXIT, 0);
    } else if (starts_with(a, "-scdef")) {
      if (!last && argv[i + 1][0] != '-')
        copy_text(s->default_scenario, sizeof s->default_scenario, argv[++i]);
    } else {
      // A script that passes what the viewer does not know must not find
      // a window waiting for it.
      fprintf(stderr, "Unknown option: %s\n", a);
      print_usage(stderr);
      return finish(s, TESK_START_EXIT, 2);
    }
  }
  // Still TESK_START_RUN here, because the other actions return through finish.
  return s->action;
}
