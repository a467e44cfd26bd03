// pk_text.cpp - the multi-line text editor and the table (read-only text
// in a fixed-pitch font whose cells are chosen with the mouse).
//
// Positions are counted the way the program sees the text: every line ends
// in carriage return plus line feed, so a line end counts two characters.
// The editor widget itself holds bare line feeds; the two helpers below map
// between the two counts.
#include "pk_controls.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

// Model behind a table. A cell is found by arithmetic, at row * row_length + start[column], which
// holds only while the rows are as long as the first one. The widget shows the same text, so a
// change must reach both.
struct pk_table {
  std::string text;        // the whole text, line ends as CR LF
  int row_length = 0;      // characters per row, line end included
  int rows = 0;
  // Offsets within a row from 0, the end included: 5 to 9 is five characters. Both vectors are
  // filled together and have the same length.
  std::vector<int> start, end;
  // -1 means none chosen. A click between two columns sets the row and leaves the column at -1.
  int selected_row = -1, selected_column = -1;
};

namespace {

// Program position (CR LF counted twice) -> widget position.
int widget_position(const QString &shown, int position) {
  // With ab, line feed, cd shown, program position 4 is the c: a and b count 1 each and the line
  // feed 2, so the loop stops at widget position 3. Position 3, between CR and LF, ends there too.
  // A position past the text gives its end.
  int counted = 0, i = 0;
  for (; i < shown.size() && counted < position; ++i) counted += shown[i] == '\n' ? 2 : 1;
  return i;
}

// Widget position -> program position.
int program_position(const QString &shown, int position) {
  // Adds one for each line feed before the position: in the same text widget position 3 gives 3 +
  // 1 = 4.
  position = std::clamp(position, 0, static_cast<int>(shown.size()));
  return position + static_cast<int>(shown.left(position).count('\n'));
}

// While the library itself moves the selection or scrolls, no callbacks.
struct quiet_notify {
  G_UI_object obj;
  int saved;
  // Guards can nest: an inner one saves 0 and puts 0 back, so callbacks stay off until the
  // outermost one ends. The object must outlive the guard, whose destructor writes to it.
  explicit quiet_notify(G_UI_object o) : obj(o), saved(o->notify) { o->notify = 0; }
  ~quiet_notify() { obj->notify = saved; }
};

void select_range(G_UI_object obj, int from, int to);

class text_widget : public QPlainTextEdit {
 public:
  explicit text_widget(QWidget *parent) : QPlainTextEdit(parent) {
    setFont(pk_fixed_font());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent *e) override {
    // The base class goes first, so that the caret is where this release left it when the cell is
    // worked out.
    QPlainTextEdit::mouseReleaseEvent(e);
    G_UI_object obj = pk_object_of(this);
    if (!obj || e->button() != Qt::LeftButton) return;
    if (obj->type == G_UI_TYPE_TABLE) choose_cell(obj);
    else if (obj->notify) pk_dispatch(obj, G_UI_REASON_ACTIVATE);
  }

 private:
  // Turns the caret into a cell. With rows of 12 characters, line end included, and columns 0-3
  // and 5-9, position 17 is row 17 / 12 = 1 at offset 5, so column 1, and positions 17 up to but
  // not including 22 are selected. Where columns overlap the first match wins.
  void choose_cell(G_UI_object obj) {
    pk_table *t = obj->table;
    QTextCursor caret = textCursor();
    int p = program_position(toPlainText(), caret.position());
    caret.clearSelection();
    {
      // The guard has its own block because notify must be restored before the test at the end of
      // the method, or the choice would not be reported.
      quiet_notify quiet(obj);
      setTextCursor(caret);
    }
    // No line end in the text or no columns means no cells. The test also keeps a row length of 0
    // out of the division below.
    if (t->row_length <= 0 || t->start.empty()) return;
    int row = p / t->row_length;
    if (row >= t->rows) return;
    t->selected_row = row;
    int offset = p % t->row_length;
    int column = -1;
    for (size_t k = 0; k < t->start.size(); ++k)
      if (t->start[k] <= offset && offset <= t->end[k]) {
        column = static_cast<int>(k);
        break;
      }
    t->selected_column = column;
    if (column >= 0) {
      int from = row * t->row_length + t->start[static_cast<size_t>(column)];
      int to = row * t->row_length + t->end[static_cast<size_t>(column)] + 1;
      select_range(obj, from, std::min(to, static_cast<int>(t->text.size())));
    }
    if (obj->notify) pk_dispatch(obj, G_UI_REASON_ACTIVATE);
  }
};

text_widget *text_of(G_UI_object obj) {
  // The class has no Q_OBJECT macro, so qobject_cast cannot single it out. Gives null for a null
  // object or a widget of another kind.
  return obj ? dynamic_cast<text_widget *>(obj->window.data()) : nullptr;
}

G_UI_object add_text(const char *function, int type, int x, int y, int width, int height) {
  G_UI_object obj = nullptr;
  auto *w = pk_make_control<text_widget>(function, "Can't create text editor\n", type, x, y,
                                         width, height, &obj);
  if (type == G_UI_TYPE_TABLE) {
    obj->table = new pk_table;
    // Read-only stops the user's typing; G_UI_replace_table_cell still changes the document
    // through a text cursor.
    w->setReadOnly(true);
    w->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    w->setCenterOnScroll(false);
    QObject::connect(w->horizontalScrollBar(), &QScrollBar::valueChanged, [w](int) {
      // Looked up and tested at each signal, so a quiet_notify that is active at that moment
      // silences the callback.
      G_UI_object o = pk_object_of(w);
      if (o && o->notify) pk_dispatch(o, G_UI_REASON_HSCROLL);
    });
    QObject::connect(w->verticalScrollBar(), &QScrollBar::valueChanged, [w](int) {
      G_UI_object o = pk_object_of(w);
      if (o && o->notify) pk_dispatch(o, G_UI_REASON_VSCROLL);
    });
  }
  return obj;
}

// Selects program positions [from, to) without callbacks.
void select_range(G_UI_object obj, int from, int to) {
  // There is no null test here: callers make sure first that the object has a text widget.
  text_widget *w = text_of(obj);
  QString shown = w->toPlainText();
  QTextCursor c(w->document());
  c.setPosition(widget_position(shown, from));
  c.setPosition(widget_position(shown, to), QTextCursor::KeepAnchor);
  // Needed before the next two lines, since both can scroll the widget and so set off the scroll
  // callbacks.
  quiet_notify quiet(obj);
  w->setTextCursor(c);
  w->ensureCursorVisible();
}

pk_table *table_or_warn(G_UI_object obj, const char *function) {
  if (!obj || obj->type != G_UI_TYPE_TABLE || !obj->table) {
    pk_warning(function, "Invalid object\n");
    return nullptr;
  }
  return obj->table;
}

bool cell_ok(pk_table *t, const char *function, int row, int column) {
  if (row < 0 || row >= t->rows) {
    pk_warning(function, "Row %d is outside the table\n", row);
    return false;
  }
  size_t k = static_cast<size_t>(column);
  // A column must also lie inside the row, or the cell would reach into
  // the next row or outside the text.
  if (column < 0 || k >= t->start.size() || t->start[k] < 0 || t->end[k] < t->start[k] ||
      t->end[k] >= t->row_length) {
    pk_warning(function, "Column %d is outside the row\n", column);
    return false;
  }
  // Rows shorter than the first one end the text early.
  if (static_cast<size_t>(row) * t->row_length + t->end[k] >= t->text.size()) {
    pk_warning(function, "Row %d is outside the table\n", row);
    return false;
  }
  return true;
}

int cell_start(pk_table *t, int row, int column) {
  return row * t->row_length + t->start[static_cast<size_t>(column)];
}

int cell_width(pk_table *t, int column) {
  return t->end[static_cast<size_t>(column)] - t->start[static_cast<size_t>(column)] + 1;
}

}  // namespace

// ---- Tables --------------------------------------------------------------------------

G_UI_object G_UI_add_table(int x, int y, int width, int height) {
  return add_text("G_UI_add_table", G_UI_TYPE_TABLE, x, y, width, height);
}

void G_UI_set_table_string(G_UI_object table, const char *text) {
  text_widget *w = text_of(table);
  if (!w || !table->table) return;
  pk_table *t = table->table;
  t->text = pk_crlf(text);
  // For a first line of ab, CR, LF the line feed is at index 3 and the row length is 4. A last
  // line without a line end is not counted in rows.
  size_t first = t->text.find('\n');
  t->row_length = first == std::string::npos ? 0 : static_cast<int>(first) + 1;
  t->rows = static_cast<int>(std::count(t->text.begin(), t->text.end(), '\n'));
  t->selected_row = t->selected_column = -1;
  quiet_notify quiet(table);
  w->setPlainText(pk_shown_text(t->text));
}

void G_UI_set_table_columns(G_UI_object table, int count, const int *start, const int *end) {
  if (!table || !table->table) return;
  pk_table *t = table->table;
  t->start.clear();
  t->end.clear();
  // A null array leaves the table without columns. The ranges are stored as given; cell_ok tests
  // them when a cell is used.
  for (int i = 0; start && end && i < count; ++i) {
    t->start.push_back(start[i]);
    t->end.push_back(end[i]);
  }
  t->selected_row = t->selected_column = -1;
}

void G_UI_replace_table_cell(G_UI_object table, int row, int column, const char *text) {
  const char *fn = "G_UI_replace_table_cell";
  if (!table || !table->table || !text_of(table)) return;
  pk_table *t = table->table;
  if (!cell_ok(t, fn, row, column)) return;
  int width = cell_width(t, column);
  // A text of another length would shift the cells behind it and break the row arithmetic, so it
  // is refused.
  if (!text || static_cast<int>(std::string(text).size()) != width) {
    pk_warning(fn, "Incorrect string length for column\n");
    return;
  }
  int from = cell_start(t, row, column);
  t->text.replace(static_cast<size_t>(from), static_cast<size_t>(width), text);
  // Selects the old cell in the widget; insertText() below replaces that selection, which brings
  // the widget in line with the model.
  select_range(table, from, from + width);
  text_widget *w = text_of(table);
  QTextCursor c = w->textCursor();
  quiet_notify quiet(table);
  c.insertText(pk_qstring(text));
  w->setTextCursor(c);
}

void G_UI_select_table_cell(G_UI_object table, int row, int column) {
  if (!table || !table->table || !text_of(table)) return;
  pk_table *t = table->table;
  if (!cell_ok(t, "G_UI_select_table_cell", row, column)) return;
  int from = cell_start(t, row, column);
  select_range(table, from, from + cell_width(t, column));
}

int G_UI_get_table_num_row(G_UI_object table) {
  pk_table *t = table_or_warn(table, "G_UI_get_table_num_row");
  return t ? t->rows : 0;
}

int G_UI_get_table_num_column(G_UI_object table) {
  pk_table *t = table_or_warn(table, "G_UI_get_table_num_column");
  return t ? static_cast<int>(t->start.size()) : 0;
}

int G_UI_get_table_row(G_UI_object table) {
  pk_table *t = table_or_warn(table, "G_UI_get_table_row");
  // -1 stands for an invalid table as well as for no row chosen; the warning tells them apart.
  return t ? t->selected_row : -1;
}

int G_UI_get_table_column(G_UI_object table) {
  pk_table *t = table_or_warn(table, "G_UI_get_table_column");
  return t ? t->selected_column : -1;
}

const char *G_UI_get_table_cell_string(G_UI_object table, int row, int column) {
  static std::string buffer;
  const char *fn = "G_UI_get_table_cell_string";
  pk_table *t = table_or_warn(table, fn);
  if (!t || !cell_ok(t, fn, row, column)) return nullptr;
  size_t from = static_cast<size_t>(cell_start(t, row, column));
  return pk_keep(buffer, t->text.substr(from, static_cast<size_t>(cell_width(t, column))));
}

void G_UI_set_table_hsbar(G_UI_object table, int position) {
  text_widget *w = text_of(table);
  if (!w) return;
  // Without the guard setValue() would set off the scroll handler and report the program's own
  // move as G_UI_REASON_HSCROLL.
  quiet_notify quiet(table);
  w->horizontalScrollBar()->setValue(position);
}

int G_UI_get_table_hsbar(G_UI_object table) {
  text_widget *w = text_of(table);
  return w ? w->horizontalScrollBar()->value() : 0;
}

void G_UI_set_table_vsbar(G_UI_object table, int position) {
  text_widget *w = text_of(table);
  if (!w) return;
  quiet_notify quiet(table);
  w->verticalScrollBar()->setValue(position);
}

int G_UI_get_table_vsbar(G_UI_object table) {
  text_widget *w = text_of(table);
  return w ? w->verticalScrollBar()->value() : 0;
}

// ---- Text editors ----------------------------------------------------------------------

G_UI_object G_UI_add_text_edit(int x, int y, int width, int height) {
  return add_text("G_UI_add_text", G_UI_TYPE_TEXT_EDIT, x, y, width, height);
}

void G_UI_set_text_string(G_UI_object editor, const char *text) {
  text_widget *w = text_of(editor);
  if (!w) return;
  quiet_notify quiet(editor);
  w->setPlainText(pk_shown_text(pk_crlf(text)));
}

std::string pk_editor_text(G_UI_object editor) {
  text_widget *w = text_of(editor);
  return w ? pk_bytes_crlf(w->toPlainText()) : std::string();
}

const char *G_UI_get_text_string(G_UI_object editor) {
  static std::string buffer;
  return pk_keep(buffer, pk_editor_text(editor));
}

void G_UI_set_text_position(G_UI_object editor, int position) {
  if (!text_of(editor)) return;
  // Selects one character. At a line end that is the whole CR LF pair: in ab, CR, LF, cd position
  // 2 selects widget positions 2 to 3.
  select_range(editor, position, position + 1);
}

int G_UI_get_text_position(G_UI_object editor) {
  text_widget *w = text_of(editor);
  if (!w) return 0;
  // Uses the start of the selection, not the caret, which G_UI_set_text_position leaves one
  // character further on.
  return program_position(w->toPlainText(), w->textCursor().selectionStart());
}

int G_UI_set_text_linenr(G_UI_object editor, int line) {
  text_widget *w = text_of(editor);
  if (!w) return 0;
  QString shown = w->toPlainText();
  QTextBlock block = line >= 0 ? w->document()->findBlockByNumber(line) : QTextBlock();
  int position = block.isValid() ? block.position() : static_cast<int>(shown.size());
  QTextCursor c = w->textCursor();
  c.setPosition(position);
  quiet_notify quiet(editor);
  w->setTextCursor(c);
  return program_position(shown, position);
}

int G_UI_get_text_linenr(G_UI_object editor) {
  text_widget *w = text_of(editor);
  if (!w) return 0;
  QString shown = w->toPlainText();
  // The line feeds before the selection give its line number from 0; a selection over several
  // lines reports the first.
  return static_cast<int>(shown.left(w->textCursor().selectionStart()).count('\n'));
}

const char *G_UI_get_text_line(G_UI_object editor, int line) {
  static std::string buffer;
  text_widget *w = text_of(editor);
  // A missing line gives an empty string, just as an empty line does. The text comes without its
  // line end.
  QTextBlock block = w && line >= 0 ? w->document()->findBlockByNumber(line) : QTextBlock();
  return pk_keep(buffer, block.isValid() ? block.text().toStdString() : std::string());
}

void G_UI_select_text_line(G_UI_object editor, int line) {
  text_widget *w = text_of(editor);
  if (!w) return;
  QTextBlock block = line >= 0 ? w->document()->findBlockByNumber(line) : QTextBlock();
  if (!block.isValid()) return;
  QTextCursor c(w->document());
  c.setPosition(block.position());
  // A block's length counts its line end, so one is taken off: the line abc has length 4 and three
  // characters are selected.
  c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  quiet_notify quiet(editor);
  w->setTextCursor(c);
  w->ensureCursorVisible();
}

void G_UI_enable_text_edit(G_UI_object editor) {
  if (text_widget *w = text_of(editor)) w->setReadOnly(false);
}

void G_UI_disable_text_edit(G_UI_object editor) {
  if (text_widget *w = text_of(editor)) w->setReadOnly(true);
}

G_UI_object G_UI_add_html_window(int x, int y, int width, int height) {
  pk_not_implemented("G_UI_add_html_window");
  // The caller still gets a working object, one that the text editor calls accept.
  return G_UI_add_text_edit(x, y, width, height);
}

void G_UI_set_html_info(G_UI_object editor, const char *reference, const char *text) {
  (void)reference;
  pk_not_implemented("G_UI_set_html_info");
  // Shown as plain text, so markup in it is not interpreted.
  G_UI_set_text_string(editor, text);
}
