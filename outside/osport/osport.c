/* Portability functions over the C library and POSIX. */
#define _GNU_SOURCE
#include "osport.h"

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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

OSPORT_API int osport_open_regular(const char *path) {
  if (!path || !*path) {
    errno = EINVAL;
    return -1;
  }
  /* Non-blocking, so a FIFO without a writer does not hold the open. */
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return -1;
  struct stat st;
  int why = 0;
  if (fstat(fd, &st) != 0)
    why = errno;
  else if (S_ISDIR(st.st_mode))
    why = EISDIR;
  else if (!S_ISREG(st.st_mode))
    why = EINVAL;
  if (why) {
    close(fd);
    errno = why;
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0)
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

OSPORT_API FILE *osport_fopen_regular(const char *path, const char *mode) {
  if (!mode || mode[0] != 'r' || strchr(mode, '+')) {
    errno = EINVAL;
    return NULL;
  }
  int fd = osport_open_regular(path);
  if (fd < 0)
    return NULL;
  FILE *f = fdopen(fd, "r");
  if (!f)
    close(fd);
  return f;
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

OSPORT_API int osport_run(const char *command, const char *const *vars, int out_fd) {
  if (!command)
    return -1;
  size_t nvars = 0, nenv = 0;
  while (vars && vars[nvars])
    nvars++;
  while (environ[nenv])
    nenv++;
  const char **env = malloc((nenv + nvars + 1) * sizeof *env);
  if (!env)
    return -1;
  size_t n = 0;
  for (size_t i = 0; i < nenv; i++) {
    int replaced = 0;
    for (size_t k = 0; k < nvars && !replaced; k++) {
      const char *eq = strchr(vars[k], '=');
      size_t len = eq ? (size_t)(eq - vars[k]) : strlen(vars[k]);
      replaced = strncmp(environ[i], vars[k], len) == 0 && environ[i][len] == '=';
    }
    if (!replaced)
      env[n++] = environ[i];
  }
  for (size_t k = 0; k < nvars; k++)
    env[n++] = vars[k];
  env[n] = NULL;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd >= 0 && out_fd != STDOUT_FILENO)
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  char *argv[] = {(char *)"sh", (char *)"-c", (char *)command, NULL};
  pid_t pid;
  fflush(NULL);
  int rc = posix_spawn(&pid, "/bin/sh", &actions, NULL, argv, (char *const *)env);
  posix_spawn_file_actions_destroy(&actions);
  free(env);
  if (rc != 0)
    return -1;
  int status;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return -1;
  return status;
}

OSPORT_API int osport_strcasecmp(const char *a, const char *b) {
  if (!a || !b)
    return a == b ? 0 : (a ? 1 : -1);
  return strcasecmp(a, b);
}

/* The state of the generator behind osport_drand48. A process that never
   sets it takes a seed of its own on the first draw, so that two runs do
   not draw the same numbers (the C library's generator would start every
   process at the same point, its first number about 4e-14). */
static unsigned short random_state[3];
static int random_seeded = 0;

/* Spreads the bits of x over the whole word (a mixing function with good
   avalanche), so that near seeds give unrelated states. */
static unsigned long long spread(unsigned long long x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

OSPORT_API void osport_seed_random(unsigned long long seed) {
  unsigned long long x = spread(seed);
  random_state[0] = (unsigned short)(x & 0xffff);
  random_state[1] = (unsigned short)((x >> 16) & 0xffff);
  random_state[2] = (unsigned short)((x >> 32) & 0xffff);
  random_seeded = 1;
}

static void seed_of_its_own(void) {
  unsigned long long seed = 0;
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != (ssize_t)sizeof seed) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    seed = ((unsigned long long)now.tv_sec << 30) ^ (unsigned long long)now.tv_nsec ^
           ((unsigned long long)getpid() << 48);
  }
  osport_seed_random(seed);
}

OSPORT_API double osport_drand48(void) {
  if (!random_seeded)
    seed_of_its_own();
  return erand48(random_state);
}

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

/* ---- saving a file -------------------------------------------------------- */

enum save_kind { SAVE_REPLACE, SAVE_IN_PLACE, SAVE_STDOUT };

struct osport_save {
  enum save_kind kind;
  FILE *stream;
  char *target; /* the file a SAVE_REPLACE renames onto */
  char *temp;   /* its temporary file */
};

/* The file that `path` ends at through symbolic links, as a name of its
   own (malloc); a dangling link gives the name it points at. */
static char *link_end(const char *path) {
  char *cur = strdup(path);
  for (int hops = 0; cur && hops < 40; hops++) {
    struct stat st;
    if (lstat(cur, &st) != 0 || !S_ISLNK(st.st_mode))
      return cur;
    char buf[OSPORT_PATH_MAX];
    ssize_t n = readlink(cur, buf, sizeof buf - 1);
    if (n < 0 || n == (ssize_t)sizeof buf - 1) {
      free(cur);
      if (n >= 0)
        errno = ENAMETOOLONG;
      return NULL;
    }
    buf[n] = '\0';
    char *next;
    const char *slash = strrchr(cur, '/');
    if (buf[0] == '/' || !slash) {
      next = strdup(buf);
    } else {
      size_t dir = (size_t)(slash - cur) + 1;
      next = malloc(dir + (size_t)n + 1);
      if (next) {
        memcpy(next, cur, dir);
        memcpy(next + dir, buf, (size_t)n + 1);
      }
    }
    free(cur);
    cur = next;
  }
  if (cur) {
    free(cur);
    errno = ELOOP;
  }
  return NULL;
}

/* The temporary files under way; a slot holds a name or null. */
#define TEMPORARY_SLOTS 32
static const char *volatile temporaries[TEMPORARY_SLOTS];

OSPORT_API void osport_track_temporary(const char *path) {
  for (int i = 0; path && i < TEMPORARY_SLOTS; i++)
    if (!temporaries[i]) {
      temporaries[i] = path;
      return;
    }
}

OSPORT_API void osport_untrack_temporary(const char *path) {
  for (int i = 0; path && i < TEMPORARY_SLOTS; i++)
    if (temporaries[i] == path)
      temporaries[i] = NULL;
}

OSPORT_API void osport_remove_temporaries(void) {
  for (int i = 0; i < TEMPORARY_SLOTS; i++) {
    const char *path = temporaries[i];
    if (path)
      unlink(path);
  }
}

static osport_save *new_save(enum save_kind kind, FILE *stream) {
  osport_save *save = calloc(1, sizeof *save);
  if (!save) {
    if (stream)
      fclose(stream);
    errno = ENOMEM;
    return NULL;
  }
  save->kind = kind;
  save->stream = stream;
  return save;
}

static osport_save *open_in_place(const char *path) {
  FILE *f = osport_fopen(path, "w");
  return f ? new_save(SAVE_IN_PLACE, f) : NULL;
}

OSPORT_API osport_save *osport_save_open(const char *path, const char *mode) {
  if (!path || !*path || !mode || mode[0] != 'w') {
    errno = EINVAL;
    return NULL;
  }
  if (strcmp(path, "-") == 0) {
    /* A stream of its own on the standard output, so that closing it
       leaves the process's standard output open; what was printed
       before goes out first. */
    fflush(stdout);
    int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    FILE *f = fd >= 0 ? fdopen(fd, "w") : NULL;
    if (!f) {
      if (fd >= 0)
        close(fd);
      return NULL;
    }
    return new_save(SAVE_STDOUT, f);
  }
  struct stat st;
  int exists = stat(path, &st) == 0;
  /* A pipe, FIFO or device cannot be replaced by a file without breaking
     whoever reads it: it gets the data itself. */
  if (exists && !S_ISREG(st.st_mode))
    return open_in_place(path);

  char *target = link_end(path);
  if (!target)
    return NULL;
  const char *slash = strrchr(target, '/');
  size_t dir = slash ? (size_t)(slash - target) + 1 : 0;
  size_t len = strlen(target);
  char *temp = malloc(len + 10);
  if (!temp) {
    free(target);
    errno = ENOMEM;
    return NULL;
  }
  /* ".name.XXXXXX" in the target's folder, so the rename stays within
     one file system and a listing does not show it. */
  memcpy(temp, target, dir);
  temp[dir] = '.';
  memcpy(temp + dir + 1, target + dir, len - dir);
  memcpy(temp + len + 1, ".XXXXXX", 8);
  int fd = mkostemp(temp, O_CLOEXEC);
  if (fd < 0) {
    int saved = errno;
    free(temp);
    free(target);
    /* A folder that takes no new file still lets its owner's file be
       saved, in place, when the file itself may be written. */
    if (saved == EACCES && exists && access(path, W_OK) == 0)
      return open_in_place(path);
    errno = saved;
    return NULL;
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
  FILE *f = fdopen(fd, "w");
  osport_save *save = f ? new_save(SAVE_REPLACE, f) : NULL;
  if (!save) {
    int saved = errno;
    if (!f)
      close(fd);
    unlink(temp);
    free(temp);
    free(target);
    errno = saved;
    return NULL;
  }
  save->target = target;
  save->temp = temp;
  osport_track_temporary(temp);
  return save;
}

OSPORT_API FILE *osport_save_stream(const osport_save *save) { return save ? save->stream : NULL; }

OSPORT_API const char *osport_save_temp_path(const osport_save *save) {
  return save && save->kind == SAVE_REPLACE ? save->temp : NULL;
}

OSPORT_API int osport_save_close(osport_save *save, int keep) {
  if (!save) {
    errno = EINVAL;
    return 0;
  }
  int ok = keep != 0;
  int saved = 0;
  if (ok && (fflush(save->stream) != 0 || ferror(save->stream))) {
    ok = 0;
    saved = errno ? errno : EIO;
  }
  /* On disk before it takes the old file's place. */
  if (ok && save->kind == SAVE_REPLACE && fsync(fileno(save->stream)) != 0 && errno != EINVAL) {
    ok = 0;
    saved = errno;
  }
  if (fclose(save->stream) != 0 && ok) {
    ok = 0;
    saved = errno;
  }
  if (save->kind == SAVE_REPLACE) {
    if (ok && rename(save->temp, save->target) != 0) {
      ok = 0;
      saved = errno;
    }
    if (!ok)
      unlink(save->temp);
    osport_untrack_temporary(save->temp);
    free(save->temp);
    free(save->target);
  }
  free(save);
  errno = saved;
  return ok;
}

/* Copies the whole of file `from` into `to`; 0 on a read or write error. */
static int copy_into(const char *from, FILE *to) {
  FILE *in = osport_fopen(from, "rb");
  if (!in)
    return 0;
  char buf[65536];
  size_t n;
  int ok = 1;
  while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0)
    ok = fwrite(buf, 1, n, to) == n;
  ok = ok && !ferror(in);
  fclose(in);
  return ok;
}

/* A target with no temporary file beside it (standard output, a pipe, a
   device) is written through a scratch file, copied into it when whole. */
static int write_through_scratch(osport_save *save, int (*write)(const char *, void *), void *context) {
  const char *tmpdir = getenv("TMPDIR");
  if (!tmpdir || !*tmpdir)
    tmpdir = "/tmp";
  size_t len = strlen(tmpdir);
  char *scratch = malloc(len + sizeof "/tesk-save.XXXXXX");
  if (!scratch) {
    errno = ENOMEM;
    return 0;
  }
  memcpy(scratch, tmpdir, len);
  memcpy(scratch + len, "/tesk-save.XXXXXX", sizeof "/tesk-save.XXXXXX");
  int fd = mkostemp(scratch, O_CLOEXEC);
  if (fd < 0) {
    free(scratch);
    return 0;
  }
  close(fd);
  osport_track_temporary(scratch);
  errno = 0;
  int result = write(scratch, context);
  int saved = errno;
  if (result && !copy_into(scratch, osport_save_stream(save))) {
    result = 0;
    saved = errno ? errno : EIO;
  }
  unlink(scratch);
  osport_untrack_temporary(scratch);
  free(scratch);
  errno = saved;
  return result;
}

OSPORT_API int osport_replace_file(const char *path, int (*write)(const char *temp_path, void *context),
                                   void *context) {
  if (!path || !*path || !write) {
    errno = EINVAL;
    return 0;
  }
  osport_save *save = osport_save_open(path, "w");
  if (!save)
    return 0;
  int result;
  const char *temp = osport_save_temp_path(save);
  if (temp) {
    errno = 0; /* a writer that fails without a system error leaves it 0 */
    result = write(temp, context);
  } else {
    result = write_through_scratch(save, write, context);
  }
  int saved = errno;
  if (!osport_save_close(save, result != 0)) {
    if (result)
      return 0; /* errno tells why the file could not be put in place */
    errno = saved;
    return 0;
  }
  return result;
}
