// Reads a drawing area's backing store through the toolkit's inside.
#include "pk_probe.h"

#include "draw_area.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const QImage *backing_of(G_UI_object area)
{
  if (!area || !area->draw || area->draw->backing.isNull()) return nullptr;
  return &area->draw->backing;
}

}  // namespace

int pk_probe_index(G_UI_object area, int x, int y)
{
  const QImage *img = backing_of(area);
  if (!img || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return -2;
  const QRgb px = img->pixel(x, img->height() - 1 - y);
  return pk_is_code(px) ? pk_code_index(px) : -1;
}

int pk_probe_save_png(G_UI_object area, const char *file)
{
  const QImage *img = backing_of(area);
  if (!img || !file) return 0;
  QImage out(img->size(), QImage::Format_RGB32);
  for (int y = 0; y < img->height(); ++y)
    for (int x = 0; x < img->width(); ++x) {
      const QRgb px = img->pixel(x, y);
      if (pk_is_code(px)) {
        const float *rgb = G_UI_get_rgb_color(pk_code_index(px));
        out.setPixel(x, y, rgb ? qRgb(int(rgb[0] * 255 + 0.5f), int(rgb[1] * 255 + 0.5f),
                                      int(rgb[2] * 255 + 0.5f))
                               : qRgb(0, 0, 0));
      } else {
        out.setPixel(x, y, px);
      }
    }
  return out.save(QString::fromLocal8Bit(file), "PNG") ? 1 : 0;
}

int pk_probe_page_rgb(const char *file, int width, int height, unsigned char *rgb)
{
  if (!file || !rgb || width <= 0 || height <= 0) return 0;
  const QString name = QString::fromLocal8Bit(file);
  const QString ext = QFileInfo(name).suffix().toLower();
  QImage page;
  if (ext == QLatin1String("svg")) {
    QSvgRenderer renderer(name);
    if (!renderer.isValid()) return 0;
    page = QImage(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    renderer.render(&p);
  } else if (ext == QLatin1String("pdf")) {
    QTemporaryDir dir;
    if (!dir.isValid()) return 0;
    const std::string prefix = (dir.path() + QStringLiteral("/page")).toStdString();
    const std::string cmd = "pdftoppm -png -singlefile -scale-to-x " + std::to_string(width) + " -scale-to-y " +
                            std::to_string(height) + " '" + std::string(file) + "' '" + prefix + "'";
    if (std::system(cmd.c_str()) != 0) return 0;
    page = QImage(QString::fromStdString(prefix + ".png"));
  } else {
    page = QImage(name);
    if (!page.isNull()) page = page.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (page.isNull() || page.width() != width || page.height() != height) return 0;
  page = page.convertToFormat(QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    std::memcpy(rgb + static_cast<size_t>(y) * width * 3, page.constScanLine(y), static_cast<size_t>(width) * 3);
  return 1;
}
