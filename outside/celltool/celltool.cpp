// celltool: the table editor, a QTableView over a model that holds a copy
// of the variable's values and converts every edit to the storage type.
#include "celltool.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Beyond this many values a table is refused: nobody edits it cell by cell
// and the copy would only cost memory.
const long kMaxValues = 50L * 1000 * 1000;

// Bytes one value takes in storage. The 0 for an unknown type serves as the test in valid(), so
// the model is built only for types with a real size.
size_t element_size(int type)
{
  switch (type) {
  case TE_REAL: return sizeof(float);
  case TE_INTEGER:
  case TE_BOOLEAN: return sizeof(int32_t);
  case TE_DOUBLE: return sizeof(double);
  case TE_BYTE: return 1;
  default: return 0;
  }
}

QString text_of(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// The whole text as a number: blanks around it allowed, nothing else.
bool parse_double(const QString &text, double *out)
{
  // The byte array has to outlive the parse, because end points into it. Trimming first lets the
  // check on *end demand that the number reaches the very end of the text: "1.5x" stops at the x
  // and is refused.
  const QByteArray bytes = text.trimmed().toUtf8();
  if (bytes.isEmpty()) return false;
  char *end = nullptr;
  errno = 0;
  double v = std::strtod(bytes.constData(), &end);
  if (end == bytes.constData() || *end) return false;
  *out = v;
  // Overflow is not refused here: "1e999" comes back as infinity, as "inf" does, and store() turns
  // both away with its out-of-range message.
  return true;
}

// Like parse_double, but base 10 and integers only, so "12.0" stops at the point and fails. Text
// too large for long long also fails here, which lets store() compare the result with its limits
// without overflow.
bool parse_whole(const QString &text, long long *out)
{
  const QByteArray bytes = text.trimmed().toUtf8();
  if (bytes.isEmpty()) return false;
  char *end = nullptr;
  // strtoll sets errno on failure but does not reset it on success; without this an old ERANGE
  // would refuse a good number.
  errno = 0;
  long long v = std::strtoll(bytes.constData(), &end, 10);
  if (end == bytes.constData() || *end || errno == ERANGE) return false;
  *out = v;
  return true;
}

// Shows an array of one or more axes as a flat table. The last axis runs across the columns and
// the others together form the rows; with one axis the values stand in a single column. Edits
// change data_, the model's own copy, not the caller's array.
class TableModel : public QAbstractTableModel {
 public:
  // Expects a descriptor that passed valid(): at least one axis, no empty axis, a known type and a
  // non-null values pointer. The divisions and the memcpy below rely on that.
  TableModel(const TE_descriptor &d, QObject *parent) : QAbstractTableModel(parent)
  {
    type_ = d.type;
    ndec_ = d.ndec;
    read_only_ = d.read_only != 0;
    for (int k = 0; k < d.ncolumns; ++k) {
      Axis a;
      a.label = text_of(d.columns[k].label);
      for (int i = 0; i < d.columns[k].nentries; ++i) {
        // An entry without text, or an axis without an entries array, is labelled with its
        // position counted from 1.
        const char *e = d.columns[k].entries ? d.columns[k].entries[i] : nullptr;
        a.entries << (e ? text_of(e) : QString::number(i + 1));
      }
      axes_.push_back(a);
    }
    // Axes of 2, 3 and 4 entries give count_ 24, cols_ 4 and rows_ 6. The division leaves no
    // remainder, since cols_ is either 1 or one of the factors.
    count_ = 1;
    for (const Axis &a : axes_) count_ *= a.entries.size();
    cols_ = axes_.size() == 1 ? 1 : static_cast<int>(axes_.back().entries.size());
    rows_ = static_cast<int>(count_ / cols_);
    // The caller's array must hold this many bytes. The buffer is not resized after this, so
    // pointers from bytes() stay good as long as the model lives.
    data_.resize(static_cast<size_t>(count_) * element_size(type_));
    std::memcpy(data_.data(), d.values, data_.size());
  }

  // A valid parent is a cell, and cells have no children in a flat table, so both counts must be 0
  // for it.
  int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : cols_; }

  QVariant data(const QModelIndex &index, int role) const override
  {
    if (!index.isValid()) return {};
    const long i = value_index(index);
    // The displayed text may be rounded to ndec_; the editor gets the exact form, so committing an
    // untouched cell does not store the rounded value.
    if (role == Qt::DisplayRole) return format(i, false);
    if (role == Qt::EditRole) return format(i, true);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override
  {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
      if (axes_.size() == 1) return axes_[0].label.isEmpty() ? QStringLiteral("Value") : axes_[0].label;
      return axes_.back().entries.value(section);
    }
    // A row stands for one entry of every axis but the last.
    QStringList parts;
    // Takes the row number apart like a number with mixed digits, last row axis first because it
    // changes fastest. With axes of 2, 3 and 4 entries, row 5 gives 5 % 3 = 2, then 5 / 3 = 1 and
    // 1 % 2 = 1: second entry of the first axis, third of the second.
    long rest = section;
    const size_t n = axes_.size() == 1 ? 1 : axes_.size() - 1;
    std::vector<int> idx(n);
    for (size_t k = n; k-- > 0;) {
      const int size = static_cast<int>(axes_[k].entries.size());
      idx[k] = static_cast<int>(rest % size);
      rest /= size;
    }
    for (size_t k = 0; k < n; ++k) parts << axes_[k].entries.value(idx[k]);
    return parts.join(QStringLiteral(" / "));
  }

  Qt::ItemFlags flags(const QModelIndex &index) const override
  {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!read_only_) f |= Qt::ItemIsEditable;
    return f;
  }

  // Called by the view's cell editor and by TE_edit_cell, so both follow the same rules. On
  // refusal the stored bytes stay as they were and message_ holds the reason.
  bool setData(const QModelIndex &index, const QVariant &value, int role) override
  {
    if (!index.isValid() || role != Qt::EditRole || read_only_) return false;
    QString why;
    if (!store(value_index(index), value.toString(), &why)) {
      message_ = why;
      return false;
    }
    message_.clear();
    // Views redraw on this signal; without it an edit made through TE_edit_cell would not reliably
    // appear.
    emit dataChanged(index, index);
    return true;
  }

  // Why the last edit was refused ("" after an accepted one).
  const QString &message() const { return message_; }
  const unsigned char *bytes() const { return data_.data(); }
  long count() const { return count_; }
  long size() const { return static_cast<long>(data_.size()); }
  QString axis_summary() const
  {
    if (axes_.size() == 1) return axes_[0].label;
    QStringList rows;
    for (size_t k = 0; k + 1 < axes_.size(); ++k) rows << axes_[k].label;
    return QStringLiteral("Rows: %1    Columns: %2").arg(rows.join(QStringLiteral(" / ")), axes_.back().label);
  }

 private:
  struct Axis {
    QString label;
    QStringList entries;
  };

  // Position in data_, counted in values, with the last axis varying fastest. In a table of 4
  // columns, row 5 and column 3 give 5 * 4 + 3 = 23.
  long value_index(const QModelIndex &index) const { return static_cast<long>(index.row()) * cols_ + index.column(); }

  // With exact set, 9 or 17 significant digits are used, enough to tell neighbouring float or
  // double values apart: 0.1 stored as a float reads 0.100000001 in the editor but 0.1 with the
  // default display. ndec_ of 0 or less means 6 significant digits, not zero decimals.
  QString format(long i, bool exact) const
  {
    const unsigned char *p = data_.data() + i * element_size(type_);
    switch (type_) {
    case TE_REAL: {
      float v;
      // data_ is a plain byte buffer, so values go in and out by memcpy rather than through a cast
      // pointer, which would break the aliasing rules.
      std::memcpy(&v, p, sizeof v);
      return exact || ndec_ <= 0 ? QString::number(v, 'g', exact ? 9 : 6) : QString::number(v, 'f', ndec_);
    }
    case TE_DOUBLE: {
      double v;
      std::memcpy(&v, p, sizeof v);
      return exact || ndec_ <= 0 ? QString::number(v, 'g', exact ? 17 : 6) : QString::number(v, 'f', ndec_);
    }
    case TE_INTEGER:
    case TE_BOOLEAN: {
      int32_t v;
      std::memcpy(&v, p, sizeof v);
      return QString::number(v);
    }
    case TE_BYTE: return QString::number(*p);
    default: return {};
    }
  }

  // Converts text to the storage type and stores it as value i; refuses
  // (with the reason) what the type cannot hold.
  bool store(long i, const QString &text, QString *why)
  {
    unsigned char *p = data_.data() + i * element_size(type_);
    const QString shown = text.trimmed();
    if (type_ == TE_REAL || type_ == TE_DOUBLE) {
      double v = 0;
      if (!parse_double(shown, &v)) {
        *why = QStringLiteral("Not a number: \"%1\"; the cell keeps its value.").arg(shown);
        return false;
      }
      // Tested before narrowing, since a double beyond the float range cannot be converted
      // meaningfully: 1e39 is fine as a double but refused as a real. This also catches the
      // infinities and NaN that parse_double lets through.
      if (!std::isfinite(v) || (type_ == TE_REAL && std::fabs(v) > FLT_MAX)) {
        *why = QStringLiteral("%1 is out of range for a %2 value; the cell keeps its value.")
                   .arg(shown, type_ == TE_REAL ? QStringLiteral("real") : QStringLiteral("double"));
        return false;
      }
      if (type_ == TE_REAL) {
        const float f = static_cast<float>(v);
        std::memcpy(p, &f, sizeof f);
      } else {
        std::memcpy(p, &v, sizeof v);
      }
      return true;
    }
    long long v = 0;
    if (!parse_whole(shown, &v)) {
      *why = QStringLiteral("Not a whole number: \"%1\"; the cell keeps its value.").arg(shown);
      return false;
    }
    // The limits start as those of a 32-bit integer and are narrowed by type, so "2" is refused
    // for a boolean and "256" for a byte. Past this check the casts below lose nothing.
    long long lo = INT32_MIN, hi = INT32_MAX;
    const char *name = "integer";
    if (type_ == TE_BOOLEAN) lo = 0, hi = 1, name = "boolean";
    if (type_ == TE_BYTE) lo = 0, hi = 255, name = "byte";
    if (v < lo || v > hi) {
      *why = QStringLiteral("%1 is out of range for a %2 value (%3 to %4); the cell keeps its value.")
                 .arg(shown, QLatin1String(name))
                 .arg(lo)
                 .arg(hi);
      return false;
    }
    if (type_ == TE_BYTE) {
      *p = static_cast<unsigned char>(v);
    } else {
      const int32_t w = static_cast<int32_t>(v);
      std::memcpy(p, &w, sizeof w);
    }
    return true;
  }

  int type_ = TE_REAL;
  int ndec_ = 0;
  bool read_only_ = false;
  std::vector<Axis> axes_;
  long count_ = 0;
  int rows_ = 0, cols_ = 0;
  std::vector<unsigned char> data_;
  QString message_;
};

// Declared ahead because TE_editor holds a pointer to the window, while the window's code needs
// the members of TE_editor.
class EditorWindow;

}  // namespace

// The handle callers hold. The window is deleted separately through deleteLater, and the model is
// a child of the window, so neither is freed by deleting this struct. message keeps the bytes that
// TE_get_message hands out.
struct TE_editor {
  EditorWindow *window = nullptr;
  QByteArray message;
  TableModel *model = nullptr;
  void (*callback)(TE_editor *, int) = nullptr;
  void *user_data = nullptr;
};

namespace {

class EditorWindow : public QWidget {
 public:
  EditorWindow(TE_editor *editor, const TE_descriptor &d) : editor_(editor)
  {
    setWindowTitle(d.title ? QString::fromUtf8(d.title) : QStringLiteral("Table Editor"));
    auto *model = new TableModel(d, this);
    // Handed to the editor here, so the TE_ functions reach the same model that the view shows.
    editor->model = model;
    auto *layout = new QVBoxLayout(this);
    auto *axes = new QLabel(model->axis_summary(), this);
    axes->setObjectName(QStringLiteral("te_axes"));
    layout->addWidget(axes);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("te_table"));
    view_->setModel(model);
    // d.width counts characters, with 10 when it is not positive; the 12 are extra pixels per
    // column.
    const int width = fontMetrics().horizontalAdvance(QLatin1Char('0')) * (d.width > 0 ? d.width : 10) + 12;
    view_->horizontalHeader()->setDefaultSectionSize(width);
    layout->addWidget(view_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("te_status"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    auto *buttons = new QHBoxLayout;
    auto *apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("te_apply"));
    apply->setEnabled(!d.read_only);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("te_close"));
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    if (d.read_only) status_->setText(QStringLiteral("These values may not be edited here."));
    // A refused edit leaves the cell as it was; the reason shows below the
    // table (no modal box in the middle of typing).
    connect(view_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this, model] { status_->setText(model->message()); });
    // Apply only notifies. The caller's variable is unchanged until the caller fetches the values,
    // for instance with TE_get_data inside the callback.
    connect(apply, &QPushButton::clicked, this, [this] { report(TE_APPLY); });
    connect(close, &QPushButton::clicked, this, [this] { report(TE_CLOSED); });
    // Grows with the number of columns up to 900 pixels; beyond that the view scrolls.
    resize(qMin(120 + width * model->columnCount({}), 900), 420);
  }

  void show_message(const QString &text) { status_->setText(text); }

  // The editor is going: later events of the window reach no one.
  void detach() { editor_ = nullptr; }

 protected:
  // Reached when the window itself is closed, for example from its title bar. The event is
  // accepted before reporting, because the callback may destroy the editor.
  void closeEvent(QCloseEvent *event) override
  {
    event->accept();
    report(TE_CLOSED);
  }

 private:
  // Tells the caller; the callback may destroy the editor, so nothing of
  // it is touched afterwards.
  void report(int code)
  {
    // Null after detach(), when the window still exists but its editor is gone. With a callback,
    // the Close button does not hide the window; that is left to the callback. Without one the
    // window hides and can be shown again.
    TE_editor *e = editor_;
    if (!e) return;
    if (e->callback)
      e->callback(e, code);
    else if (code == TE_CLOSED)
      hide();
  }

  TE_editor *editor_;
  QTableView *view_ = nullptr;
  QLabel *status_ = nullptr;
};

// Guards everything the model's constructor takes for granted.
bool valid(const TE_descriptor *d)
{
  if (!d || !d->values || d->ncolumns < 1 || d->ncolumns > TE_MAX_COLUMNS) return false;
  if (element_size(d->type) == 0) return false;
  long count = 1;
  for (int k = 0; k < d->ncolumns; ++k) {
    const int n = d->columns[k].nentries;
    // Divides instead of multiplying so the product cannot overflow. After 10000 values the next
    // axis may have at most 50000000 / 10000 = 5000 entries. count never drops below 1, so the
    // division is defined.
    if (n < 1 || n > kMaxValues / count) return false;
    count *= n;
  }
  return true;
}

}  // namespace

// Returns null for a bad descriptor or when no application object exists, as widgets need one. The
// window stays hidden until TE_show_table_editor, and the caller releases the result with
// TE_destroy_table_editor.
TE_editor *TE_create_table_editor(const TE_descriptor *descriptor)
{
  if (!valid(descriptor) || !qApp) return nullptr;
  auto *editor = new TE_editor;
  editor->callback = descriptor->callback;
  editor->user_data = descriptor->user_data;
  editor->window = new EditorWindow(editor, *descriptor);
  return editor;
}

void TE_show_table_editor(TE_editor *editor)
{
  if (!editor || !editor->window) return;
  editor->window->show();
  editor->window->raise();
  editor->window->activateWindow();
}

void TE_destroy_table_editor(TE_editor *editor)
{
  if (!editor) return;
  if (editor->window) {
    // Must come before the editor is deleted: the window lives on until the event loop runs, and a
    // late click would otherwise report through a dangling pointer.
    editor->window->detach();
    editor->window->hide();
    // Later: the call may come from inside one of the window's own
    // signals.
    editor->window->deleteLater();
  }
  delete editor;
}

// Copies the current values, accepted edits included. The destination needs room for
// TE_get_data_size bytes.
void TE_get_data(const TE_editor *editor, void *destination)
{
  if (!editor || !editor->model || !destination) return;
  std::memcpy(destination, editor->model->bytes(), static_cast<size_t>(editor->model->size()));
}

// Points at the live buffer, not a snapshot: later edits show through it, and it must not be used
// once the editor is destroyed.
const void *TE_get_data_ptr(const TE_editor *editor)
{
  return editor && editor->model ? editor->model->bytes() : nullptr;
}

// Edits a value by its position in storage order, as if typed into the table. Returns 1 if stored
// and 0 if not. Null text counts as empty, which no type accepts.
int TE_edit_cell(TE_editor *editor, long index, const char *text)
{
  if (!editor || !editor->model || index < 0 || index >= editor->model->count()) return 0;
  const int cols = editor->model->columnCount({});
  // Reverses value_index(): with 4 columns, index 9 becomes row 2, column 1.
  const QModelIndex cell = editor->model->index(static_cast<int>(index / cols), static_cast<int>(index % cols));
  const bool ok = editor->model->setData(cell, QString::fromUtf8(text ? text : ""), Qt::EditRole);
  editor->window->show_message(editor->model->message());
  return ok ? 1 : 0;
}

const char *TE_get_message(const TE_editor *editor)
{
  if (!editor || !editor->model) return "";
  // The text is kept in the editor so the returned pointer outlives this call. It holds until the
  // next TE_get_message on the same editor or its destruction; the cast is needed because the
  // interface takes a const editor.
  const_cast<TE_editor *>(editor)->message = editor->model->message().toUtf8();
  return editor->message.constData();
}

// Counts values, while the next function counts bytes: 24 doubles give 24 here and 192 there.
long TE_get_data_count(const TE_editor *editor) { return editor && editor->model ? editor->model->count() : 0; }
long TE_get_data_size(const TE_editor *editor) { return editor && editor->model ? editor->model->size() : 0; }
void *TE_get_user_data(const TE_editor *editor) { return editor ? editor->user_data : nullptr; }
