// First part of the browser link: the entry points exist and tell the user
// plainly that documents cannot be shown yet.
#include "hypertext.h"

#include <stdio.h>

#include "notice.h"

void gui_init_browser_link(int) {}
void gui_set_browser(int) {}

void gui_show_document(const char *, const char *doc, const char *)
{
  printf("Help document %s: the help browser link is not available yet.\n", doc ? doc : "");
  gui_feature_unavailable("Showing help documents");
}

int gui_forward_hlpmacro(const char *address)
{
  fprintf(stderr, "teskvora: hlpmacro addresses (%s) are not handled yet\n",
          address ? address : "");
  return 1;
}
