// Printing: the print settings, and the printer page that replays the
// program's drawing onto the CUPS default printer or into a PDF file.
#include "draw_area.h"
#include "print_mapping.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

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

// May a page go into the print file? The validation procedure decides;
// without one only a file that does not exist yet may be written.
bool file_allowed(const print_settings &s) {
  if (s.valid) return s.valid(s.filename.c_str()) != 0;
  return !QFileInfo::exists(QString::fromLocal8Bit(s.filename.c_str()));
}

}  // namespace

bool pk_print_open(pk_draw_area *a) {
  print_settings &s = settings();
  if (s.to_file && !file_allowed(s)) {
    if (s.status) s.status(1);
    return false;
  }
  std::unique_ptr<QPrinter> printer;
  if (s.to_file && s.filename.empty()) return false;
  if (s.to_file) {
    // The page is written beside its final name and renamed into place
    // when the page is done, so a failed print never leaves half a file.
    const QString final_name = QFileInfo(QString::fromLocal8Bit(s.filename.c_str())).absoluteFilePath();
    QTemporaryFile temp(final_name + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open()) return false;
    a->print_temp = temp.fileName();
    a->print_final = final_name;
    temp.close();
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(300);
    printer->setOutputFileName(a->print_temp);
  } else {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || info.printerName().isEmpty()) {
      pk_warning("G_UI_bgn_page", "No default printer available\n");
      return false;
    }
    printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    a->print_temp.clear();
    a->print_final.clear();
  }
  printer->setDocName(QStringLiteral("GUI Print"));
  printer->setFullPage(true);
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (!a->printer_painter.begin(printer.get())) {
    if (!a->print_temp.isEmpty()) std::remove(a->print_temp.toLocal8Bit().constData());
    return false;
  }
  const pk_print_frame frame{s.lma, s.tma, s.width, s.height, s.landscape != 0, s.maintain_ratio != 0};
  const double per_cm = printer->resolution() / 2.54;
  const pk_print_map m = pk_print_mapping(frame, per_cm, printer->width(), a->width, a->height);
  // Drawing code hands over rows already flipped (0 = top row), so the
  // page transform is a plain scale and shift. Pixel row y becomes the
  // band from y0 - (y + 1) * sy to y0 - y * sy, as column x becomes the
  // band from x0 + x * sx: the whole area fills the rectangle from
  // (x0, y0 - H * sy) to (x0 + W * sx, y0) and nothing lies outside it.
  QTransform t;
  t.translate(m.x0, m.y0 - a->height * m.sy);
  t.scale(m.sx, m.sy);
  a->printer_painter.setTransform(t);
  a->printer = std::move(printer);
  return true;
}

void pk_print_close(pk_draw_area *a) {
  const bool ok = a->printer_painter.end();
  a->printer.reset();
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
