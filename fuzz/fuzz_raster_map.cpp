// Raster map files: any bytes are read without a crash, for a small and a
// large dimension; a file that is read gives at most 20 windows, a cell
// size above 0 and positions only for the dimension's elements, and a
// refused one says which file and line.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fuzz_support.h"
#include "map_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  for (int count : {4, 900}) {
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!in) return 0;
    TESK_RASTER_DATA *d = nullptr;
    char msg[512];
    const int ok = tesk_read_raster_data(in, "fuzz.rst", count, 0, &d, msg, sizeof msg);
    fclose(in);
    if (!ok) {
      fuzz::check(d == nullptr, "a refused file keeps no map data");
      fuzz::check(std::strncmp(msg, "fuzz.rst, line ", 15) == 0, "a refusal names the file and line");
      continue;
    }
    fuzz::check(d->nwindows >= 1 && d->nwindows <= TESK_MAP_WINDOWS, "1 to 20 windows");
    fuzz::check(d->cw > 0 && d->ch > 0 && std::isfinite(d->cw) && std::isfinite(d->ch),
                "a cell size above 0");
    fuzz::check(d->count == count && d->placed <= count, "positions only for the elements");
    for (int i = 0; i < d->nwindows; i++) {
      const TESK_MAP_WINDOW &w = d->windows[i];
      fuzz::check(w.name && w.x1 > w.x0 && w.y1 > w.y0, "windows with a name and an extent");
      fuzz::check((double(w.x1) - w.x0) / d->cw <= TESK_MAP_MAX_CELLS &&
                      (double(w.y1) - w.y0) / d->ch <= TESK_MAP_MAX_CELLS,
                  "windows of a bounded number of cells");
    }
    int placed = 0;
    for (int k = 0; k < count; k++) {
      const float x = d->positions[2 * k], y = d->positions[2 * k + 1];
      fuzz::check(std::isnan(x) == std::isnan(y), "a position is whole or absent");
      if (!std::isnan(x)) {
        fuzz::check(std::isfinite(x) && std::isfinite(y), "finite positions");
        placed++;
      }
    }
    fuzz::check(placed == d->placed, "the count of placed elements");
    tesk_free_raster_data(d);
  }
  return 0;
}
