// Allocation for the viewer: a failure is reported once, here, and the
// caller abandons what it was doing.
#include "notice.h"
#include "render.h"

#include <cstdio>
#include <cstdlib>

void *tesk_malloc(size_t size)
{
  void *p = std::malloc(size ? size : 1);
  if (!p) gui_report("tesk_malloc: Can't allocate memory.\n");
  return p;
}

void *tesk_realloc(void *memory, size_t size)
{
  void *p = std::realloc(memory, size ? size : 1);
  if (!p) gui_report("tesk_malloc: Can't allocate memory.\n");
  return p;
}
