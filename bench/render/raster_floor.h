// The Qt floor of the raster map benchmark, behind a header without Qt
// types.
#ifndef BENCH_RASTER_FLOOR_H
#define BENCH_RASTER_FLOOR_H

struct RasterFloor;
RasterFloor *raster_floor_new(int area_w, int area_h, int w, int h, const unsigned int *palette,
                              int entries);
// Writes the rows (w bytes each) into the image and draws it at (x, y)
// (top-left, device rows downwards).
void raster_floor_draw(RasterFloor *f, const unsigned char *rows, int x, int y);
void raster_floor_free(RasterFloor *f);

#endif
