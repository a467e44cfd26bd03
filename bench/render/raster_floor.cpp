// The floor of a raster map: rows already worked out, written into an
// indexed QImage and drawn once onto an image the size of the drawing
// area, the way the toolkit's backing store takes it.
#include "raster_floor.h"

#include <QImage>
#include <QPainter>

#include <cstring>

struct RasterFloor {
  QImage target;
  QImage image;
};

RasterFloor *raster_floor_new(int area_w, int area_h, int w, int h, const unsigned int *palette,
                              int entries)
{
  auto *f = new RasterFloor;
  f->target = QImage(area_w, area_h, QImage::Format_RGB32);
  f->target.fill(0);
  f->image = QImage(w, h, QImage::Format_Indexed8);
  QVector<QRgb> table(256, 0u);
  for (int i = 0; i < entries && i < 256; i++) table[i] = palette[i];
  f->image.setColorTable(table);
  return f;
}

void raster_floor_draw(RasterFloor *f, const unsigned char *rows, int x, int y)
{
  const int w = f->image.width();
  for (int r = 0; r < f->image.height(); r++) std::memcpy(f->image.scanLine(r), rows + (size_t)r * w, w);
  QPainter p(&f->target);
  p.drawImage(QPoint(x, y), f->image);
}

void raster_floor_free(RasterFloor *f) { delete f; }
