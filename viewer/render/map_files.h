/* The two map file formats, read without drawing anything: the raster file
 * that places the elements of a map dimension as cells, and the records of
 * a vector file (the polygons and lines of a vector map or an overlay).
 *
 * Raster file (text; blank lines and lines whose first token begins with
 * "#" are skipped; a line longer than 1023 characters continues as the
 * next line):
 *
 *     2                        window count N (1 to 20)
 *     Whole_map 0 30 0 30      N windows: name ("_" shows as a blank),
 *     North_west 0 15 15 30      x0 x1 y0 y1
 *     1 1                      cell width and height
 *     0 29                     x y of element 0, then of element 1, ...
 *
 * Reading stops after the position of the dimension's last element. What
 * is kept never depends on a count in the file beyond the 20 windows: the
 * positions take room for the dimension's elements, whatever the file says.
 *
 * Vector file (text, one record a line): "<code> [numbers]"; codes 7
 * colour, 8 x range, 9 y range, 10 begin polygon, 11 point, 15 point of a
 * new part, 12 end polygon, 13 begin line, 14 end line. A line starting
 * below the blank or with "#" is skipped; "EO..." or a line of blanks ends
 * the data. This header has no toolkit types: the fuzz harnesses link it
 * alone. */
#ifndef TESK_MAP_FILES_H
#define TESK_MAP_FILES_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TESK_MAP_WINDOWS 20
/* Cells along one side of a window at most: beyond it the cells could not
 * be told apart on any screen, and the cell arithmetic stays in int. */
#define TESK_MAP_MAX_CELLS 10000000.0

/* One map window: a part of the map by name. */
typedef struct TESK_MAP_WINDOW {
  char *name; /* owned; "_" read as blanks */
  float x0, x1, y0, y1;
} TESK_MAP_WINDOW;

/* What a raster file gives for a dimension of `count` elements. */
typedef struct TESK_RASTER_DATA {
  int count;        /* elements of the dimension */
  float *positions; /* x, y per element; NaN for an element the file misses */
  int placed;       /* elements with a position */
  TESK_MAP_WINDOW windows[TESK_MAP_WINDOWS];
  int nwindows;
  float cw, ch;     /* cell width and height (> 0) */
  /* Kept by the drawing for the window cells_window: each element's cell
     in the window's grid (owned), and in cells_rows the length of the
     rows when the elements come as rows of equal length in consecutive
     cells of the grid, each from its first column on (else 0). */
  int *cells;
  int cells_window;
  int cells_rows;
} TESK_RASTER_DATA;

/* Reads a raster file from f for a dimension of `count` elements into a
 * new record (*out; free with tesk_free_raster_data). With echo set every
 * line read is printed to standard output. Returns 1, or 0 with *out null
 * and a message naming `file` and the line into msg (size bytes) for a
 * file that is not a raster file (a window count outside 1 to 20, a line
 * with too few or unreadable numbers, a cell size or window that is empty,
 * not finite or too many cells wide, a file that ends before its positions
 * begin) or when memory runs out. */
int tesk_read_raster_data(FILE *f, const char *file, int count, int echo,
                          TESK_RASTER_DATA **out, char *msg, size_t size);
void tesk_free_raster_data(TESK_RASTER_DATA *data);

/* One parsed vector record line. */
typedef struct TESK_VECTOR_RECORD {
  int code;      /* 0 skipped line, -1 end of data, else the record code */
  int missing;   /* 1: a code 7, 8, 9, 11 or 15 without all its numbers */
  double v[2];   /* its numbers */
} TESK_VECTOR_RECORD;

/* Parses one line (without or with its line feed). */
void tesk_parse_vector_line(const char *line, TESK_VECTOR_RECORD *rec);

/* Reads one line of at most 1023 characters from f into buf (1024 bytes;
 * a longer line continues at the next call). 0 at the end of the file. */
int tesk_read_map_line(FILE *f, char buf[1024]);

#ifdef __cplusplus
}
#endif

#endif
