// pk_forms.cpp - the ready-made modal forms (about, message, error,
// question, choice) and the file selector.
#include "pk_object.h"

#include <QApplication>
#include <QAbstractButton>
#include <QFileDialog>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QStringDecoder>

#include <string>

#ifdef PANELKIT_HAVE_OSPORT
#include "osport.h"
#else
#include <unistd.h>
#endif

namespace {

const size_t form_text_limit = 1023;

// Cuts text to the form's limit.  UTF-8 text is cut before a character
// the limit would split, so that it still reads as UTF-8 (and is not
// shown as Latin-1 for want of its last bytes).
void limit_text(std::string &text) {
  if (text.size() <= form_text_limit) return;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)utf8.decode(QByteArrayView(text));
  bool was_utf8 = !utf8.hasError();
  text.resize(form_text_limit);
  if (!was_utf8) return;
  size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return;
  unsigned char first = static_cast<unsigned char>(text[lead - 1]);
  size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (text.size() - (lead - 1) < length) text.resize(lead - 1);
}

// Line 1, then line 2 and line 3 on lines of their own; line 3 only
// follows a given line 2.
QString joined_lines(const char *line1, const char *line2, const char *line3) {
  std::string text = line1 ? line1 : "";
  if (line2) {
    text += "\n";
    text += line2;
    if (line3) {
      text += "\n";
      text += line3;
    }
  }
  limit_text(text);
  return pk_qstring(text.c_str());
}

// Without an icon the box still keeps an indent where the icon would sit;
// the text then spans the columns from the margin, as in every other form.
void drop_icon_indent(QMessageBox &box) {
  auto *grid = qobject_cast<QGridLayout *>(box.layout());
  QLabel *text = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
  if (!grid || !text) return;
  for (int i = grid->count() - 1; i >= 0; --i) {
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(i, &row, &column, &rows, &columns);
    if (row == 0 && column == 0 && grid->itemAt(i)->spacerItem()) delete grid->takeAt(i);
  }
  int index = grid->indexOf(text);
  if (index < 0) return;
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(index, &row, &column, &rows, &columns);
  grid->removeWidget(text);
  grid->addWidget(text, row, 0, rows, column + columns);
  grid->activate();
}

// A modal form that belongs to no window and comes to the front. It has
// a title bar with a close box only (a form to answer, not a window to
// minimise or maximise), and its buttons carry their words alone, like
// the buttons of every other form of the program.
int run_form(QMessageBox::Icon icon, const char *title, const QString &text,
             QMessageBox::StandardButtons buttons,
             QMessageBox::StandardButton default_button = QMessageBox::NoButton) {
  pk_app();
  QMessageBox box(icon, pk_qstring(title), text, buttons);
  if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
  // Set after the modality, which would reset the hints.
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowCloseButtonHint);
  for (QAbstractButton *button : box.buttons()) button->setIcon(QIcon());
  box.show();
  // Showing lays the box out afresh; the indent goes after that.
  if (icon == QMessageBox::NoIcon) drop_icon_indent(box);
  box.raise();
  box.activateWindow();
  return box.exec();
}

std::string current_directory() {
#ifdef PANELKIT_HAVE_OSPORT
  std::string buffer(OSPORT_PATH_MAX, '\0');
  if (!osport_getcurdir(buffer.data())) return std::string();
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
#else
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
#endif
}

void change_directory(const std::string &path) {
  if (path.empty()) return;
#ifdef PANELKIT_HAVE_OSPORT
  osport_chdir(path.c_str());
#else
  if (chdir(path.c_str()) != 0) return;
#endif
}

// The selector's filter: description and pattern pairs, each ended by a
// zero byte, the list ended by an extra zero.  A description that does not
// show its pattern in parentheses gets it appended, as Qt reads the
// patterns from there.
QStringList name_filters(const char *filter) {
  QStringList filters;
  if (!filter) return filters;
  const char *p = filter;
  while (*p) {
    QString description = pk_qstring(p);
    p += std::char_traits<char>::length(p) + 1;
    if (!*p) {
      filters << description;
      break;
    }
    QString pattern = pk_qstring(p);
    p += std::char_traits<char>::length(p) + 1;
    // Qt separates patterns with blanks; "*.*" is every file, with or
    // without a dot in its name.
    QStringList each = pattern.split(';', Qt::SkipEmptyParts);
    for (QString &one : each) {
      one = one.trimmed();
      if (one == QStringLiteral("*.*")) one = QStringLiteral("*");
    }
    QString patterns = each.join(' ');
    QString shown_group = QStringLiteral("(") + pattern + QStringLiteral(")");
    if (description.endsWith(shown_group)) description.chop(shown_group.size());
    else if (!description.isEmpty()) description += ' ';
    filters << description + QStringLiteral("(") + patterns + QStringLiteral(")");
  }
  return filters;
}

}  // namespace

void G_UI_create_simpleforms(void) {}

void G_UI_show_about(G_UI_object parent, const char *title, const char *text) {
  (void)parent;
  std::string shown = text ? text : "";
  limit_text(shown);
  run_form(QMessageBox::NoIcon, title, pk_qstring(shown.c_str()), QMessageBox::Ok);
}

void G_UI_show_message(G_UI_object parent, const char *title, const char *line1,
                       const char *line2, const char *line3) {
  (void)parent;
  run_form(QMessageBox::Information, title, joined_lines(line1, line2, line3), QMessageBox::Ok);
}

void G_UI_show_error(G_UI_object parent, const char *title, const char *line1,
                     const char *line2, const char *line3) {
  (void)parent;
  G_UI_beep();
  run_form(QMessageBox::Warning, title, joined_lines(line1, line2, line3), QMessageBox::Ok);
}

namespace {

int ask_question(const char *title, const char *line1, const char *line2, const char *line3,
                 QMessageBox::StandardButton default_button) {
  // The close box answers No.
  int answer = run_form(QMessageBox::Question, title, joined_lines(line1, line2, line3),
                        QMessageBox::Yes | QMessageBox::No, default_button);
  return answer == QMessageBox::Yes ? 1 : 0;
}

}  // namespace

int G_UI_show_question(G_UI_object parent, const char *title, const char *line1,
                       const char *line2, const char *line3) {
  (void)parent;
  return ask_question(title, line1, line2, line3, QMessageBox::Yes);
}

int G_UI_show_question_default_no(G_UI_object parent, const char *title, const char *line1,
                                  const char *line2, const char *line3) {
  (void)parent;
  // No has the focus and answers Enter, so a stray key press declines.
  return ask_question(title, line1, line2, line3, QMessageBox::No);
}

int G_UI_show_choice(G_UI_object parent, const char *title, const char *line1,
                     const char *line2, const char *line3) {
  (void)parent;
  // The close box answers Cancel.
  int answer = run_form(QMessageBox::Information, title, joined_lines(line1, line2, line3),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) return 1;
  if (answer == QMessageBox::No) return 0;
  return 2;
}

void G_UI_create_fileselector(void) {}

namespace {

const char *run_fileselector(const char *title, const char *directory, const char *filter,
                             const char *filename, bool save) {
  static std::string result;
  pk_app();
  std::string remembered = current_directory();
  result = filename ? filename : "";
  QFileDialog dialog(nullptr, pk_qstring(title), pk_qstring(directory));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The program asks before it replaces a file, in its own words.
  if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  QStringList filters = name_filters(filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
  }
  if (!result.empty()) dialog.selectFile(pk_qstring(result.c_str()));
  bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  // Whatever the user did, the program's current directory stays.
  change_directory(remembered);
  if (!chosen) return nullptr;
  result = dialog.selectedFiles().first().toStdString();
  return result.c_str();
}

}  // namespace

const char *G_UI_show_fileselector(G_UI_object parent, const char *title,
                                   const char *directory, const char *filter,
                                   const char *filename) {
  (void)parent;
  return run_fileselector(title, directory, filter, filename, false);
}

const char *G_UI_show_save_fileselector(G_UI_object parent, const char *title,
                                        const char *directory, const char *filter,
                                        const char *filename) {
  (void)parent;
  return run_fileselector(title, directory, filter, filename, true);
}
