/* Step-data files: the layout is described in stepio.h. */
#include "stepio.h"

#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static const char MAGIC_BINARY[] = "TESKSTEP binary 1\n";
static const char MAGIC_TEXT[] = "TESKSTEP text 1\n";

enum { FORM_BINARY = 1, FORM_TEXT = 2, FORM_READABLE = 3 };

typedef struct Channel {
  FILE *stream;
  int in_use;
  int reading;
  int form;
  int failed;
  int ended;
  int elem_size;
  long nelem;
  MD_header header;
} Channel;

static Channel *channels;
static int nchannels;

/* A model library loads this library with it and unloads it with it; the
   channel table goes then too (and at exit). The streams are the callers'. */
__attribute__((destructor)) static void release_channels(void) {
  free(channels);
  channels = NULL;
  nchannels = 0;
}

static int element_size(int type) { return type == 4 ? 8 : type == 5 ? 1 : 4; }

static int valid_type(long type) { return type == 0 || type == 1 || type == 2 || type == 4 || type == 5; }

/* A name or domain as the text form can hold it: no line end inside. The
   binary form takes the same, so every series read can be saved again. */
static int valid_name(const char *s) { return !strpbrk(s, "\n\r"); }

STEPIO_API long MD_step_size(const MD_header *h) {
  if (!h || !valid_type(h->type) || h->ndim < 0 || h->ndim > MD_MAX_DIMS)
    return -1;
  long long n = 1;
  for (int i = 0; i < h->ndim; i++) {
    if (h->sizes[i] < 1)
      return -1;
    n *= h->sizes[i];
    /* Keep one step addressable with an int count of bytes. */
    if (n > INT_MAX / 8)
      return -1;
  }
  return (long)n;
}

static Channel *channel(int handle) {
  if (handle < 1 || handle > nchannels || !channels[handle - 1].in_use)
    return NULL;
  return &channels[handle - 1];
}

static int new_channel(void) {
  for (int i = 0; i < nchannels; i++)
    if (!channels[i].in_use)
      return i + 1;
  int n = nchannels ? nchannels * 2 : 8;
  Channel *c = realloc(channels, (size_t)n * sizeof *c);
  if (!c)
    return 0;
  memset(c + nchannels, 0, (size_t)(n - nchannels) * sizeof *c);
  channels = c;
  int handle = nchannels + 1;
  nchannels = n;
  return handle;
}

/* ---- little-endian encoding ------------------------------------------ */

static int host_is_little(void) {
  const uint16_t probe = 1;
  return *(const unsigned char *)&probe == 1;
}

static void swap_elements(void *data, long n, int size) {
  if (size == 1 || host_is_little())
    return;
  unsigned char *p = data;
  for (long i = 0; i < n; i++, p += size)
    for (int a = 0, b = size - 1; a < b; a++, b--) {
      unsigned char t = p[a];
      p[a] = p[b];
      p[b] = t;
    }
}

static int write_le(FILE *f, const void *data, long n, int size) {
  if (host_is_little() || size == 1)
    return fwrite(data, (size_t)size, (size_t)n, f) == (size_t)n;
  const unsigned char *p = data;
  for (long i = 0; i < n; i++, p += size) {
    unsigned char tmp[8];
    for (int k = 0; k < size; k++)
      tmp[k] = p[size - 1 - k];
    if (fwrite(tmp, (size_t)size, 1, f) != 1)
      return 0;
  }
  return 1;
}

/* Reads n elements; returns the number of whole bytes read. */
static size_t read_le(FILE *f, void *data, long n, int size) {
  size_t got = fread(data, 1, (size_t)n * (size_t)size, f);
  if (got == (size_t)n * (size_t)size)
    swap_elements(data, n, size);
  return got;
}

/* ---- text reading ------------------------------------------------------ */

/* Reads one line without its newline into buf; 0 at end, when too long
   or when it holds a NUL, which would cut it short. */
static int read_line(FILE *f, char *buf, size_t cap) {
  size_t n = 0;
  int c;
  while ((c = getc(f)) != EOF && c != '\n') {
    if (n + 1 >= cap || c == '\0')
      return 0;
    buf[n++] = (char)c;
  }
  if (c == EOF && n == 0)
    return 0;
  if (n > 0 && buf[n - 1] == '\r')
    n--;
  buf[n] = '\0';
  return 1;
}

/* Reads the next blank-separated token; '#' comments run to the end of
   the line. Returns 1, or 0 at the end of the stream (or a token too long,
   or one holding a NUL). */
static int read_token(FILE *f, char *buf, size_t cap) {
  int c;
  for (;;) {
    c = getc(f);
    if (c == EOF)
      return 0;
    if (c == '#') {
      while ((c = getc(f)) != EOF && c != '\n')
        ;
      continue;
    }
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
      break;
  }
  size_t n = 0;
  while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
    if (n + 1 >= cap || c == '\0')
      return 0;
    buf[n++] = (char)c;
    c = getc(f);
  }
  buf[n] = '\0';
  return 1;
}

/* A number beyond its type's range is refused, as an integer is, rather
   than taken as an infinity or zero; "inf" itself and the smallest
   (subnormal) numbers read as written. */
static int out_of_range(double v) { return errno == ERANGE && (v == 0 || isinf(v)); }

static int parse_double(const char *s, double *out) {
  char *end;
  errno = 0;
  double v = strtod(s, &end);
  if (end == s || *end || out_of_range(v))
    return 0;
  *out = v;
  return 1;
}

static int parse_long(const char *s, long *out) {
  char *end;
  errno = 0;
  long v = strtol(s, &end, 10);
  if (end == s || *end || errno)
    return 0;
  *out = v;
  return 1;
}

/* Parses one element of `type` from token s into the i-th slot of values. */
static int parse_element(int type, const char *s, void *values, long i) {
  if (type == 0) {
    char *end;
    errno = 0;
    float v = strtof(s, &end);
    if (end == s || *end || out_of_range(v))
      return 0;
    ((float *)values)[i] = v;
    return 1;
  }
  if (type == 4)
    return parse_double(s, &((double *)values)[i]);
  long v;
  if (!parse_long(s, &v))
    return 0;
  if (type == 5) {
    if (v < 0 || v > 255)
      return 0;
    ((unsigned char *)values)[i] = (unsigned char)v;
    return 1;
  }
  if (v < INT_MIN || v > INT_MAX)
    return 0;
  ((int *)values)[i] = (int)v;
  return 1;
}

static int read_text_header(FILE *f, MD_header *h) {
  char line[2 * MD_NAME_SIZE + 16];
  memset(h, 0, sizeof *h);
  if (!read_line(f, line, sizeof line) || strncmp(line, "name ", 5) != 0 || strlen(line + 5) >= MD_NAME_SIZE ||
      !valid_name(line + 5))
    return 0;
  strcpy(h->name, line + 5);
  if (!read_line(f, line, sizeof line) || strncmp(line, "domain", 6) != 0)
    return 0;
  const char *d = line + 6;
  if (*d == ' ')
    d++;
  else if (*d)
    return 0;
  if (strlen(d) >= MD_NAME_SIZE || !valid_name(d))
    return 0;
  strcpy(h->domain, d);
  char tok[64];
  long v;
  if (!read_token(f, tok, sizeof tok) || strcmp(tok, "type") || !read_token(f, tok, sizeof tok) ||
      !parse_long(tok, &v) || !valid_type(v))
    return 0;
  h->type = (int)v;
  if (!read_token(f, tok, sizeof tok) || strcmp(tok, "dims") || !read_token(f, tok, sizeof tok) ||
      !parse_long(tok, &v) || v < 0 || v > MD_MAX_DIMS)
    return 0;
  h->ndim = (int)v;
  for (int i = 0; i < h->ndim; i++) {
    if (!read_token(f, tok, sizeof tok) || !parse_long(tok, &v) || v < 1 || v > INT_MAX)
      return 0;
    h->sizes[i] = (int)v;
  }
  return 1;
}

static int zero_padded(const char *field) {
  size_t n = strnlen(field, MD_NAME_SIZE);
  if (n == MD_NAME_SIZE)
    return 0;
  for (size_t i = n; i < MD_NAME_SIZE; i++)
    if (field[i])
      return 0;
  return 1;
}

static int read_binary_header(FILE *f, MD_header *h) {
  memset(h, 0, sizeof *h);
  int32_t fields[2];
  if (fread(h->name, 1, MD_NAME_SIZE, f) != MD_NAME_SIZE || fread(h->domain, 1, MD_NAME_SIZE, f) != MD_NAME_SIZE)
    return 0;
  /* Each field is its text, then zeros to the end: a field without a
     terminator, or with more after it, is no name the writer makes. */
  if (!zero_padded(h->name) || !zero_padded(h->domain) || !valid_name(h->name) || !valid_name(h->domain))
    return 0;
  if (read_le(f, fields, 2, 4) != sizeof fields)
    return 0;
  h->type = fields[0];
  h->ndim = fields[1];
  if (!valid_type(h->type) || h->ndim < 0 || h->ndim > MD_MAX_DIMS)
    return 0;
  if (read_le(f, h->sizes, h->ndim, 4) != (size_t)h->ndim * 4)
    return 0;
  return 1;
}

/* ---- writing ------------------------------------------------------------- */

static int write_header(Channel *c) {
  const MD_header *h = &c->header;
  FILE *f = c->stream;
  if (c->form == FORM_BINARY) {
    char name[MD_NAME_SIZE] = {0}, domain[MD_NAME_SIZE] = {0};
    /* MD_open has terminated both fields within their size. */
    memcpy(name, h->name, strlen(h->name));
    memcpy(domain, h->domain, strlen(h->domain));
    int32_t fields[2] = {h->type, h->ndim};
    return fputs(MAGIC_BINARY, f) >= 0 && fwrite(name, 1, sizeof name, f) == sizeof name &&
           fwrite(domain, 1, sizeof domain, f) == sizeof domain && write_le(f, fields, 2, 4) &&
           write_le(f, h->sizes, h->ndim, 4);
  }
  if (fputs(MAGIC_TEXT, f) < 0 || fprintf(f, "name %.*s\n", MD_NAME_SIZE - 1, h->name) < 0 ||
      fprintf(f, h->domain[0] ? "domain %.*s\n" : "domain\n", MD_NAME_SIZE - 1, h->domain) < 0 ||
      fprintf(f, "type %d\ndims %d", h->type, h->ndim) < 0)
    return 0;
  for (int i = 0; i < h->ndim; i++)
    if (fprintf(f, " %d", h->sizes[i]) < 0)
      return 0;
  return fputc('\n', f) != EOF;
}

static int write_element(FILE *f, int type, const void *values, long i) {
  switch (type) {
  case 0:
    return fprintf(f, "%.9g", (double)((const float *)values)[i]) > 0;
  case 4:
    return fprintf(f, "%.17g", ((const double *)values)[i]) > 0;
  case 5:
    return fprintf(f, "%u", (unsigned)((const unsigned char *)values)[i]) > 0;
  default:
    return fprintf(f, "%d", ((const int *)values)[i]) > 0;
  }
}

/* A first line read without its newline names the form `magic` (which
   ends in one). The line may fill its whole buffer, so nothing is
   appended to it. */
static int is_magic_line(const char *line, const char *magic) {
  size_t n = strlen(magic) - 1;
  return strlen(line) == n && !memcmp(line, magic, n);
}

STEPIO_API int MD_open(FILE *stream, MD_header *header, const char *mode) {
  if (!stream || !header || !mode)
    return 0;
  int reading = 0, form = 0;
  if (!strcmp(mode, "r") || !strcmp(mode, "rb") || !strcmp(mode, "rt"))
    reading = 1;
  else if (!strcmp(mode, "wb"))
    form = FORM_BINARY;
  else if (!strcmp(mode, "wt"))
    form = FORM_TEXT;
  else if (!strcmp(mode, "wa"))
    form = FORM_READABLE;
  else
    return 0;

  MD_header h;
  if (reading) {
    char line[32];
    if (!read_line(stream, line, sizeof line))
      return 0;
    if (is_magic_line(line, MAGIC_BINARY)) {
      form = FORM_BINARY;
      if (!read_binary_header(stream, &h))
        return 0;
    } else if (is_magic_line(line, MAGIC_TEXT)) {
      form = FORM_TEXT;
      if (!read_text_header(stream, &h))
        return 0;
    } else {
      return 0;
    }
  } else {
    h = *header;
    h.name[MD_NAME_SIZE - 1] = '\0';
    h.domain[MD_NAME_SIZE - 1] = '\0';
    if (!valid_name(h.name) || !valid_name(h.domain))
      return 0;
  }
  long nelem = MD_step_size(&h);
  if (nelem < 0)
    return 0;

  int handle = new_channel();
  if (!handle)
    return 0;
  Channel *c = &channels[handle - 1];
  memset(c, 0, sizeof *c);
  c->stream = stream;
  c->reading = reading;
  c->form = form;
  c->elem_size = element_size(h.type);
  c->nelem = nelem;
  c->header = h;
  if (!reading && !write_header(c))
    return 0;
  if (reading)
    *header = h;
  c->in_use = 1;
  return handle;
}

STEPIO_API int MD_read_step(int handle, double *time, void *values) {
  Channel *c = channel(handle);
  if (!c || !c->reading || c->failed || c->ended || !time || (!values && c->nelem > 0))
    return 0;
  if (c->form == FORM_BINARY) {
    int tag = getc(c->stream);
    if (tag == 'E') {
      c->ended = 1;
      return 0;
    }
    double t;
    if (tag != 'S' || read_le(c->stream, &t, 1, 8) != 8 || read_le(c->stream, values, c->nelem, c->elem_size) != (size_t)c->nelem * (size_t)c->elem_size) {
      c->failed = 1;
      return 0;
    }
    *time = t;
    return 1;
  }
  char tok[128];
  if (!read_token(c->stream, tok, sizeof tok)) {
    c->failed = 1; /* the end of the stream came before the end mark */
    return 0;
  }
  if (!strcmp(tok, "end")) {
    c->ended = 1;
    return 0;
  }
  double t;
  if (strcmp(tok, "step") || !read_token(c->stream, tok, sizeof tok) || !parse_double(tok, &t)) {
    c->failed = 1;
    return 0;
  }
  for (long i = 0; i < c->nelem; i++)
    if (!read_token(c->stream, tok, sizeof tok) || !parse_element(c->header.type, tok, values, i)) {
      c->failed = 1;
      return 0;
    }
  *time = t;
  return 1;
}

STEPIO_API int MD_write_step(int handle, double time, const void *values) {
  Channel *c = channel(handle);
  if (!c || c->reading || c->failed || (!values && c->nelem > 0))
    return 0;
  FILE *f = c->stream;
  int ok;
  if (c->form == FORM_BINARY) {
    ok = putc('S', f) != EOF && write_le(f, &time, 1, 8) && write_le(f, values, c->nelem, c->elem_size);
  } else {
    long row = c->header.ndim > 0 ? c->header.sizes[c->header.ndim - 1] : c->nelem;
    ok = fprintf(f, "step %.17g", time) > 0;
    for (long i = 0; ok && i < c->nelem; i++) {
      char sep = (c->form == FORM_READABLE && i % row == 0) ? '\n' : ' ';
      ok = fputc(sep, f) != EOF && write_element(f, c->header.type, values, i);
    }
    ok = ok && fputc('\n', f) != EOF;
  }
  if (!ok)
    c->failed = 1;
  return ok;
}

STEPIO_API int MD_failed(int handle) {
  Channel *c = channel(handle);
  return c ? c->failed : 1;
}

STEPIO_API int MD_close(int handle) {
  Channel *c = channel(handle);
  if (!c)
    return 0;
  int ok = !c->failed;
  if (!c->reading) {
    if (ok && fputs(c->form == FORM_BINARY ? "E" : "end\n", c->stream) < 0)
      ok = 0;
    if (fflush(c->stream) != 0)
      ok = 0;
  }
  c->in_use = 0;
  c->stream = NULL;
  return ok;
}
