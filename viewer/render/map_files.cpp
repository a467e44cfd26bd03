// The raster and vector map file readers: text in, records out, nothing
// drawn. Each line is split into tokens in place; numbers must be finite
// decimal text, so a damaged file is refused where it goes wrong.
#include "map_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The tokens of a line (pointers into it; the line is cut at their ends).
std::vector<char *> tokens(char *line)
{
  // The pointers stay valid only as long as the buffer behind line is neither reused nor freed.
  std::vector<char *> t;
  char *p = line;
  while (*p) {
    while (*p && blank(*p)) p++;
    if (!*p) break;
    t.push_back(p);
    while (*p && !blank(*p)) p++;
    // The step past the cut is taken only when a blank ended the token; at the end of the string p
    // must stay on the terminator, or the loop would run on beyond it.
    if (*p) *p++ = 0;
  }
  return t;
}

// A finite number written as decimal text (no hexadecimal, inf or nan).
bool number(const char *text, double *v)
{
  // strtod itself would accept "inf", "nan" and "0x10"; the letters i, n and x are not in the
  // list, so such text is refused before the call and *v is left unset.
  for (const char *p = text; *p; p++)
    if (!std::strchr("0123456789+-.eE", *p)) return false;
  char *end = nullptr;
  *v = std::strtod(text, &end);
  // Text without digits such as "+" leaves end at text, "1-2" leaves "-2" unread, and "1e999"
  // overflows to infinity; each is refused.
  return end && end != text && !*end && std::isfinite(*v);
}

// The limit lies just below the largest float, so a value that passes stays finite when it is
// cast.
bool fits_float(double v) { return std::fabs(v) <= 3.0e38; }

bool integer(const char *text, long *v)
{
  char *end = nullptr;
  *v = std::strtol(text, &end, 10);
  return end && end != text && !*end;
}

}  // namespace

int tesk_read_map_line(FILE *f, char buf[1024])
{
  if (!f || !std::fgets(buf, 1024, f)) return 0;
  size_t n = std::strlen(buf);
  // A carriage return before the line feed stays in buf; tokens() treats it as a blank.
  if (n && buf[n - 1] == '\n') buf[n - 1] = 0;
  return 1;
}

void tesk_free_raster_data(TESK_RASTER_DATA *data)
{
  if (!data) return;
  // nwindows counts only windows whose name was allocated, so a half-read record can be released
  // here too.
  for (int i = 0; i < data->nwindows; i++) std::free(data->windows[i].name);
  std::free(data->positions);
  std::free(data->cells);
  std::free(data);
}

int tesk_read_raster_data(FILE *f, const char *file, int count, int echo,
                          TESK_RASTER_DATA **out, char *msg, size_t size)
{
  if (!out) return 0;
  *out = nullptr;
  if (msg && size) msg[0] = 0;
  const char *name = file ? file : "";
  auto fail = [&](TESK_RASTER_DATA *d, int line, const char *what) {
    if (msg && size) std::snprintf(msg, size, "%s, line %d: %s", name, line, what);
    tesk_free_raster_data(d);
    return 0;
  };
  if (!f || count < 0) return fail(nullptr, 0, "no file to read");
  // Zeroed memory gives null pointers and no windows, which lets fail() release the record at
  // whatever stage reading stops.
  auto *d = static_cast<TESK_RASTER_DATA *>(std::calloc(1, sizeof(TESK_RASTER_DATA)));
  if (!d) return fail(nullptr, 0, "out of memory");
  d->count = count;
  // Room for the dimension's elements only: the file cannot ask for more.
  d->positions = static_cast<float *>(std::malloc(sizeof(float) * 2 * (size_t)(count ? count : 1)));
  if (!d->positions) return fail(d, 0, "out of memory");
  for (int i = 0; i < 2 * count; i++) d->positions[i] = NAN;

  enum { COUNT, WINDOWS, CELL, POSITIONS } stage = COUNT;
  long nwin = 0;
  int line = 0, k = 0;
  char buf[1024];
  // With count 0 the loop ends right after the cell size line.
  while (stage != POSITIONS || k < count) {
    if (!tesk_read_map_line(f, buf)) break;
    line++;
    // The echo has to come before tokens(), which writes terminators into buf.
    if (echo) std::printf("%s\n", buf);
    std::vector<char *> t = tokens(buf);
    if (t.empty() || t[0][0] == '#') continue;
    double v[4];
    switch (stage) {
    case COUNT:
      // This check also keeps nwin within the fixed windows array filled below.
      if (!integer(t[0], &nwin) || nwin < 1 || nwin > TESK_MAP_WINDOWS)
        return fail(d, line, "the window count must be a number from 1 to 20");
      stage = WINDOWS;
      break;
    case WINDOWS: {
      if (t.size() < 5) return fail(d, line, "a window needs a name and four numbers x0 x1 y0 y1");
      for (int i = 0; i < 4; i++)
        if (!number(t[1 + i], &v[i]) || !fits_float(v[i]))
          return fail(d, line, "a window's x0 x1 y0 y1 must be numbers");
      if (!(v[1] > v[0]) || !(v[3] > v[2]))
        return fail(d, line, "a window must have x1 above x0 and y1 above y0");
      TESK_MAP_WINDOW &w = d->windows[d->nwindows];
      // The token points into buf, which the next line overwrites, so the name needs its own copy.
      w.name = strdup(t[0]);
      if (!w.name) return fail(d, line, "out of memory");
      for (char *p = w.name; *p; p++)
        if (*p == '_') *p = ' ';
      w.x0 = (float)v[0], w.x1 = (float)v[1], w.y0 = (float)v[2], w.y1 = (float)v[3];
      if (++d->nwindows == nwin) stage = CELL;
      break;
    }
    case CELL:
      if (t.size() < 2 || !number(t[0], &v[0]) || !number(t[1], &v[1]))
        return fail(d, line, "the cell size line needs a width and a height");
      // A width like 1e-60 is above 0 as a double but becomes 0 as a float, and the cell count
      // below divides by the float.
      if (!(v[0] > 0) || !(v[1] > 0) || !fits_float(v[0]) || !fits_float(v[1]) ||
          (float)v[0] <= 0 || (float)v[1] <= 0)
        return fail(d, line, "the cell width and height must be above 0");
      d->cw = (float)v[0], d->ch = (float)v[1];
      for (int i = 0; i < d->nwindows; i++) {
        const TESK_MAP_WINDOW &w = d->windows[i];
        // The difference is taken in double, where two large floats cannot overflow. A window from
        // 0 to 30 with cells 0.000001 wide would have about 30000000 cells and is refused.
        if ((double(w.x1) - w.x0) / d->cw > TESK_MAP_MAX_CELLS ||
            (double(w.y1) - w.y0) / d->ch > TESK_MAP_MAX_CELLS)
          return fail(d, line, "a window is more than 10000000 cells wide or high");
      }
      stage = POSITIONS;
      break;
    case POSITIONS:
      if (t.size() < 2 || !number(t[0], &v[0]) || !number(t[1], &v[1]) || !fits_float(v[0]) ||
          !fits_float(v[1]))
        return fail(d, line, "a position line needs two numbers x y");
      d->positions[2 * k] = (float)v[0];
      d->positions[2 * k + 1] = (float)v[1];
      d->placed++;
      k++;
      break;
    }
  }
  // Running out of lines among the positions is no failure: the remaining elements keep NaN and
  // placed stays below count.
  if (stage != POSITIONS)
    return fail(d, line, stage == CELL ? "the file ends before the cell size line"
                                       : "the file ends before its windows are complete");
  *out = d;
  return 1;
}

void tesk_parse_vector_line(const char *line, TESK_VECTOR_RECORD *rec)
{
  if (!rec) return;
  *rec = TESK_VECTOR_RECORD{};
  if (!line) {
    rec->code = -1;
    return;
  }
  // Read as unsigned, a byte above 127 does not count as below the blank. An empty line or one
  // starting with a tab does, and leaves code 0.
  const unsigned char first = (unsigned char)line[0];
  if (first < ' ' || first == '#') return;
  if (line[0] == 'E' && line[1] == 'O') {
    rec->code = -1;
    return;
  }
  char buf[1024];
  // tokens() cuts its input, so it works on a copy; text beyond 1023 characters is dropped.
  std::snprintf(buf, sizeof buf, "%s", line);
  std::vector<char *> t = tokens(buf);
  if (t.empty()) {
    rec->code = -1;
    return;
  }
  long code = 0;
  // A first token that is no whole number reads as far as it goes, as a
  // number read from text does: "7x" is 7, "x" is 0 (a record that does
  // nothing).
  code = std::strtol(t[0], nullptr, 10);
  // The bounds make the cast to int exact; a code outside them becomes a record that does nothing.
  if (code < -1000000 || code > 1000000) code = 0;
  rec->code = (int)code;
  int need = 0;
  switch (rec->code) {
  case 7:
    need = 1;
    break;
  case 8:
  case 9:
  case 11:
  case 15:
    need = 2;
    break;
  default:
    break;
  }
  // The token count is tested before the token is used. For "11 5" two numbers are needed: v[0]
  // becomes 5, then i = 1 finds only two tokens and sets missing, so v is complete only while
  // missing is 0.
  for (int i = 0; i < need; i++)
    if ((size_t)(i + 1) >= t.size() || !number(t[i + 1], &rec->v[i]) || !fits_float(rec->v[i])) {
      rec->missing = 1;
      return;
    }
}
