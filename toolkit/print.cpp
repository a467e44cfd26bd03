// Printing: the print settings, and the printer page that replays the
// program's drawing onto the CUPS default printer or into a file: PDF
// (vector), SVG (vector) or PNG (pixels at the page's resolution), chosen
// by the file name's extension (PDF for any other).
#include "draw_area.h"
#include "print_mapping.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace {

struct print_settings {
  std::string filename;
  std::string command;
  int to_file;
  int landscape;
  float line_factor;
  int black_lines;
  int maintain_ratio;
  float lma, tma, width, height;
  G_UI_pr_status_proc status = nullptr;
  G_UI_pr_valid_proc valid = nullptr;
};

void reset(print_settings &s) {
  s.filename = "image.ps";
  s.command = "lpr";
  s.to_file = 0;
  s.landscape = 1;
  s.line_factor = 0.5f;
  s.black_lines = 0;
  s.maintain_ratio = 1;
  s.lma = 2.5f;
  s.tma = 2.5f;
  s.width = 16.0f;
  s.height = 24.7f;
}

print_settings &settings() {
  static print_settings *s = [] {
    auto *p = new print_settings;
    reset(*p);
    return p;
  }();
  return *s;
}

// Text settings keep at most 255 characters.
std::string limited(const char *text) {
  std::string s = text ? text : "";
  if (s.size() > 255) s.resize(255);
  return s;
}

// May a page go into the print file? A new file always may; over an
// existing one the validation procedure decides (it asks the user), and
// without one the file is kept.
bool file_allowed(const print_settings &s) {
  if (!QFileInfo::exists(QString::fromLocal8Bit(s.filename.c_str()))) return true;
  return s.valid && s.valid(s.filename.c_str()) != 0;
}

}  // namespace

pk_print_format pk_print_format_for(const QString &file_name) {
  const QString ext = QFileInfo(file_name).suffix().toLower();
  if (ext == QLatin1String("svg")) return PK_PRINT_SVG;
  if (ext == QLatin1String("png")) return PK_PRINT_PNG;
  return PK_PRINT_PDF;
}

namespace {

// Pages printed into files have this resolution: the PDF's device, the
// SVG's coordinate grid and the PNG's pixels.
const int kFileDpi = 300;

// An A4 page at kFileDpi in the printed orientation, in pixels.
QSize a4_pixels(bool landscape) {
  const int w = qRound(21.0 / 2.54 * kFileDpi), h = qRound(29.7 / 2.54 * kFileDpi);
  return landscape ? QSize(h, w) : QSize(w, h);
}

// Opens the device of a page printed into a file: a temporary file beside
// the final name, renamed into place when the page is done, so a failed
// print never leaves half a file. Returns the page size in pixels, or an
// empty size when nothing could be opened.
QSize open_file_device(pk_draw_area *a, const print_settings &s) {
  const QString final_name = QFileInfo(QString::fromLocal8Bit(s.filename.c_str())).absoluteFilePath();
  QTemporaryFile temp(final_name + QStringLiteral(".XXXXXX"));
  temp.setAutoRemove(false);
  if (!temp.open()) return QSize();
  a->print_temp = temp.fileName();
  a->print_final = final_name;
  temp.close();
  a->print_format = pk_print_format_for(final_name);
  const QSize page = a4_pixels(s.landscape != 0);
  switch (a->print_format) {
    case PK_PRINT_SVG: {
      auto svg = std::make_unique<QSvgGenerator>();
      svg->setFileName(a->print_temp);
      svg->setSize(page);
      svg->setViewBox(QRect(QPoint(0, 0), page));
      svg->setResolution(kFileDpi);
      svg->setTitle(QStringLiteral("GUI Print"));
      a->printer = std::move(svg);
      break;
    }
    case PK_PRINT_PNG: {
      a->print_image = QImage(page, QImage::Format_RGB32);
      if (a->print_image.isNull()) return QSize();
      const int per_metre = qRound(kFileDpi / 0.0254);
      a->print_image.setDotsPerMeterX(per_metre);
      a->print_image.setDotsPerMeterY(per_metre);
      a->print_image.fill(Qt::white);
      break;
    }
    default: {
      auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setResolution(kFileDpi);
      printer->setOutputFileName(a->print_temp);
      a->printer = std::move(printer);
      break;
    }
  }
  return page;
}

void drop_temp(pk_draw_area *a) {
  if (!a->print_temp.isEmpty()) std::remove(a->print_temp.toLocal8Bit().constData());
  a->print_temp.clear();
  a->print_final.clear();
}

}  // namespace

bool pk_print_open(pk_draw_area *a) {
  print_settings &s = settings();
  if (s.to_file && !file_allowed(s)) {
    if (s.status) s.status(1);
    return false;
  }
  if (s.to_file && s.filename.empty()) return false;
  a->print_format = PK_PRINT_PRINTER;
  QPrinter *printer = nullptr;
  if (s.to_file) {
    if (open_file_device(a, s).isEmpty()) {
      drop_temp(a);
      return false;
    }
    if (a->print_format == PK_PRINT_PDF) printer = static_cast<QPrinter *>(a->printer.get());
  } else {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || info.printerName().isEmpty()) {
      pk_warning("G_UI_bgn_page", "No default printer available\n");
      return false;
    }
    auto own = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer = own.get();
    a->printer = std::move(own);
    a->print_temp.clear();
    a->print_final.clear();
  }
  if (printer) {
    printer->setDocName(QStringLiteral("GUI Print"));
    printer->setFullPage(true);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  }
  QPaintDevice *device = a->print_format == PK_PRINT_PNG ? static_cast<QPaintDevice *>(&a->print_image)
                                                         : a->printer.get();
  if (!a->printer_painter.begin(device)) {
    a->printer.reset();
    a->print_image = QImage();
    drop_temp(a);
    return false;
  }
  // An SVG page has no paper of its own: it gets a white sheet.
  if (a->print_format == PK_PRINT_SVG)
    a->printer_painter.fillRect(QRect(0, 0, device->width(), device->height()), Qt::white);
  const pk_print_frame frame{s.lma, s.tma, s.width, s.height, s.landscape != 0, s.maintain_ratio != 0};
  const double per_cm = (printer ? printer->resolution() : kFileDpi) / 2.54;
  const pk_print_map m = pk_print_mapping(frame, per_cm, device->width(), a->width, a->height);
  // Drawing code hands over rows already flipped (0 = top row), so the
  // page transform is a plain scale and shift. Pixel row y becomes the
  // band from y0 - (y + 1) * sy to y0 - y * sy, as column x becomes the
  // band from x0 + x * sx: the whole area fills the rectangle from
  // (x0, y0 - H * sy) to (x0 + W * sx, y0) and nothing lies outside it.
  a->print_scale = std::min(m.sx, m.sy);
  QTransform t;
  t.translate(m.x0, m.y0 - a->height * m.sy);
  t.scale(m.sx, m.sy);
  a->printer_painter.setTransform(t);
  return true;
}

void pk_print_close(pk_draw_area *a) {
  bool ok = a->printer_painter.end();
  a->printer.reset();  // an SVG generator finishes its file here
  if (a->print_format == PK_PRINT_PNG) {
    ok = ok && a->print_image.save(a->print_temp, "PNG");
    a->print_image = QImage();
  }
  if (a->print_temp.isEmpty()) return;
  const QByteArray temp = a->print_temp.toLocal8Bit();
  // The temporary file was made private; the printout gets the rights
  // any new file of the user gets.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(temp.constData(), 0666 & ~mask);
  if (!ok || std::rename(temp.constData(), a->print_final.toLocal8Bit().constData()) != 0)
    std::remove(temp.constData());
  a->print_temp.clear();
  a->print_final.clear();
}

// ---- Settings --------------------------------------------------------------------------

void G_UI_reset_pr_setup(void) { reset(settings()); }

void G_UI_reset_pr_page(G_UI_object area) {
  if (!area || !area->draw) return;
  print_settings &s = settings();
  const pk_print_frame f = pk_print_fit_a4(area->draw->width, area->draw->height, s.landscape != 0, false);
  s.width = static_cast<float>(f.width);
  s.height = static_cast<float>(f.height);
  s.lma = static_cast<float>(f.left_margin);
  s.tma = static_cast<float>(f.top_margin);
}

void G_UI_set_pr_status_func(G_UI_pr_status_proc proc) { settings().status = proc; }
void G_UI_set_pr_valid_func(G_UI_pr_valid_proc proc) { settings().valid = proc; }

void G_UI_set_pr_filename(const char *filename) { settings().filename = limited(filename); }
const char *G_UI_get_pr_filename(void) { return settings().filename.c_str(); }
void G_UI_set_pr_command(const char *command) { settings().command = limited(command); }
const char *G_UI_get_pr_command(void) { return settings().command.c_str(); }

void G_UI_set_pr_to_file(int flag) { settings().to_file = flag ? 1 : 0; }
int G_UI_get_pr_to_file(void) { return settings().to_file; }
void G_UI_set_pr_landscape(int flag) { settings().landscape = flag ? 1 : 0; }
int G_UI_get_pr_landscape(void) { return settings().landscape; }
void G_UI_set_pr_line_factor(float factor) { settings().line_factor = factor; }
float G_UI_get_pr_line_factor(void) { return settings().line_factor; }
void G_UI_set_pr_black_lines(int flag) { settings().black_lines = flag ? 1 : 0; }
int G_UI_get_pr_black_lines(void) { return settings().black_lines; }
void G_UI_set_pr_maintain_ratio(int flag) { settings().maintain_ratio = flag ? 1 : 0; }
int G_UI_get_pr_maintain_ratio(void) { return settings().maintain_ratio; }

void G_UI_set_pr_lma(float margin) { settings().lma = margin; }
float G_UI_get_pr_lma(void) { return settings().lma; }
void G_UI_set_pr_tma(float margin) { settings().tma = margin; }
float G_UI_get_pr_tma(void) { return settings().tma; }
void G_UI_set_pr_width(float width) { settings().width = width; }
float G_UI_get_pr_width(void) { return settings().width; }
void G_UI_set_pr_height(float height) { settings().height = height; }
float G_UI_get_pr_height(void) { return settings().height; }
