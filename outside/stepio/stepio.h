/*
 * stepio.h - step-data files: the series of one model variable as a header
 * followed by steps, each step a time and the variable's elements.
 *
 * The caller opens and closes the stream (a file or a pipe); this library
 * reads or writes through it between MD_open and MD_close.
 *
 * File layout. Every file starts with one text line naming its form:
 *
 *   "TESKSTEP binary 1\n"  or  "TESKSTEP text 1\n"
 *
 * Binary form (mode "wb"). After the line, all numbers little-endian:
 *   name    256 bytes, zero-padded (the variable's full name)
 *   domain  256 bytes, zero-padded (empty for no domain)
 *   type    int32 (storage type code: 0 real, 1 integer, 2 boolean,
 *           4 double, 5 byte)
 *   ndim    int32 (0 .. MD_MAX_DIMS)
 *   sizes   ndim x int32
 *   then per step: the byte 'S', the time as an IEEE double (8 bytes),
 *   then size elements of the storage type (float 4, int32 4, double 8,
 *   unsigned byte 1), row-major; after the last step the byte 'E'.
 *
 * Text forms (modes "wt" and "wa"). After the line, one header line each:
 *   name <full name>
 *   domain <domain name, may be empty>
 *   type <code>
 *   dims <ndim> <size 1> ... <size ndim>
 * then per step the word "step", the time and the size elements, separated
 * by blanks, and after the last step the word "end". Mode "wt" puts a step on one line; mode "wa" writes the time
 * on the "step" line and the elements below it, one row of the last
 * dimension per line, so a person can read it. Doubles are written with 17
 * significant digits, floats with 9, integers in decimal, so a text file
 * reads back exactly; "nan", "inf" and "-inf" stand for non-finite values.
 * A line starting with '#' between steps is a comment.
 *
 * MD_close writes the end mark, so several series can follow each other in
 * one stream: a reader opens the next one where the last one ended.
 *
 * A reader recognises the form itself (mode "r"). A step cut short, a
 * missing end mark, a malformed number or a value outside its type (an
 * integer beyond 32 bits, a real or double beyond its range, which would
 * otherwise read as an infinity or zero) ends the reading like the end
 * mark does, and MD_failed then tells the two apart. A header is refused
 * when a type code is no storage type, or when a name or domain holds a
 * line end or (in either form) a NUL, which would cut it short: names
 * with line ends are refused by the writer too, so every series read can
 * be written again.
 */
#ifndef STEPIO_H
#define STEPIO_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The one export macro of this library. */
#define STEPIO_API __attribute__((visibility("default")))

/* Length of the name and domain fields, terminator included. */
#define MD_NAME_SIZE 256

/* Most dimensions a header holds; the header record takes 1624 bytes. */
#define MD_MAX_DIMS 276

/* The header exchanged with the library: filled by the caller before
   writing, by the library when reading. */
typedef struct MD_header {
  char name[MD_NAME_SIZE];   /* the variable's full name */
  char domain[MD_NAME_SIZE]; /* its domain's name, empty for none */
  int type;                  /* storage type code */
  int ndim;                  /* number of dimensions */
  int sizes[MD_MAX_DIMS];    /* the ndim dimension sizes */
} MD_header;

/* Begins reading (mode "r": the header is read from the stream into
   `header`) or writing (mode "wb" binary, "wt" text, "wa" readable text:
   `header` is written to the stream). Returns a handle > 0, or 0 on a
   failure (unreadable or invalid header, write error, bad mode). */
STEPIO_API int MD_open(FILE *stream, MD_header *header, const char *mode);

/* Reads the next step: its time and the header's size elements of its
   storage type into `values`. Returns 1, or 0 when there is no further
   step (the end mark, or a damaged or cut-short series: see MD_failed). */
STEPIO_API int MD_read_step(int handle, double *time, void *values);

/* Writes one step: the time and the header's size elements from `values`.
   Returns 1, or 0 on failure (write error, bad handle). */
STEPIO_API int MD_write_step(int handle, double time, const void *values);

/* Non-zero when reading stopped at a damaged or cut-short step, or a
   write failed, rather than at the end of the data; 0 otherwise. */
STEPIO_API int MD_failed(int handle);

/* Number of elements of one step under `header` (product of the sizes,
   1 without dimensions); -1 for an invalid header. */
STEPIO_API long MD_step_size(const MD_header *header);

/* Ends the use of a handle; a written series gets its end mark and the
   stream is flushed. Returns 1 when everything written reached the
   stream, else 0. The caller closes the stream afterwards. */
STEPIO_API int MD_close(int handle);

#ifdef __cplusplus
}
#endif

#endif /* STEPIO_H */
