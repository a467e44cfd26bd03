/* Portability functions over the C library and POSIX. */
#define _GNU_SOURCE
#include "osport.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

OSPORT_API FILE *osport_fopen(const char *path, const char *mode) {
  if (!path || !mode || !*path)
    return NULL;
  /* Close-on-exec, so commands started later do not inherit the file. */
  char m[16];
  size_t n = strlen(mode);
  if (n + 2 > sizeof m)
    return NULL;
  memcpy(m, mode, n);
  m[n] = 'e';
  m[n + 1] = '\0';
  return fopen(path, m);
}

OSPORT_API FILE *osport_popen(const char *command, const char *mode) {
  if (!command || !mode)
    return NULL;
  /* glibc's popen runs /bin/sh -c and takes "r" or "w" (plus 'e'); the
     binary letter means nothing on this system and is dropped. */
  const char *m;
  if (mode[0] == 'r')
    m = "re";
  else if (mode[0] == 'w')
    m = "we";
  else
    return NULL;
  return popen(command, m);
}

OSPORT_API int osport_pclose(FILE *stream) {
  if (!stream)
    return -1;
  return pclose(stream);
}

OSPORT_API int osport_strcasecmp(const char *a, const char *b) {
  if (!a || !b)
    return a == b ? 0 : (a ? 1 : -1);
  return strcasecmp(a, b);
}

OSPORT_API double osport_drand48(void) { return drand48(); }

OSPORT_API int osport_finite(double x) { return isfinite(x) ? 1 : 0; }

OSPORT_API int osport_chdir(const char *path) {
  if (!path || !*path)
    return 0;
  return chdir(path) == 0 ? 1 : 0;
}

OSPORT_API int osport_getcurdir(char *buffer) {
  if (!buffer)
    return 0;
  if (!getcwd(buffer, OSPORT_PATH_MAX)) {
    buffer[0] = '\0';
    return 0;
  }
  return 1;
}
