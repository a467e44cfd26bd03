// pk_controls.cpp - labels, buttons, input fields, lists, choices and
// sliders: the leaf objects of forms and dialogs.
#include "pk_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

const int slider_positions = 10000;

QColor object_color(G_UI_object obj) {
  return obj->color < 0 ? QColor(pk_button_face()) : QColor(pk_color_rgb(obj->color));
}

// A picture on a control is drawn unscaled and centred, first stored row
// at the bottom.
void paint_picture(QPainter &p, const QRect &area, G_UI_picture picture) {
  QImage image = pk_picture_image(picture);
  if (image.isNull()) return;
  image = image.mirrored(false, true);
  QPoint corner(area.x() + (area.width() - image.width()) / 2,
                area.y() + (area.height() - image.height()) / 2);
  p.drawImage(corner, image);
}

class label_widget : public QWidget {
 public:
  using QWidget::QWidget;
  void paintEvent(QPaintEvent *) override {
    G_UI_object obj = pk_object_of(this);
    if (!obj) return;
    QPainter p(this);
    p.fillRect(rect(), object_color(obj));
    if (obj->picture) paint_picture(p, rect(), obj->picture);
    QString text = pk_shown_text(obj->label).left(255);
    int h = obj->label_align == 2 ? Qt::AlignHCenter
                                  : obj->label_align == 3 ? Qt::AlignRight : Qt::AlignLeft;
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), h | Qt::AlignVCenter, text);
  }
};

// A push button painted by the platform; a colour fills its inside and a
// picture is drawn over it.
class push_button : public QPushButton {
 public:
  using QPushButton::QPushButton;
  void paintEvent(QPaintEvent *e) override {
    QPushButton::paintEvent(e);
    G_UI_object obj = pk_object_of(this);
    if (!obj || (obj->color < 0 && !obj->picture)) return;
    QPainter p(this);
    QRect inside = rect().adjusted(2, 2, -2, -2);
    if (obj->color >= 0) {
      p.fillRect(inside, object_color(obj));
      p.setPen(palette().color(QPalette::ButtonText));
      p.drawText(inside, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
    if (obj->picture) paint_picture(p, inside, obj->picture);
  }
  void mouseReleaseEvent(QMouseEvent *e) override {
    QPushButton::mouseReleaseEvent(e);
    G_UI_object obj = pk_object_of(this);
    if (obj && e->button() == Qt::LeftButton && (obj->color >= 0 || obj->picture)) update();
  }
};

// A text-less toggle that shows a picture.
class bitmap_button : public push_button {
 public:
  explicit bitmap_button(QWidget *parent) : push_button(parent) { setCheckable(true); }
};

G_UI_object button_of(QAbstractButton *b) { return pk_object_of(b); }

// With single selection a click always leaves exactly one row selected:
// Control with a click on the selected row does not deselect it.
class list_widget : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  // With single selection a press on a row first clears the selection
  // (quietly), so every click on a row is a selection change that the
  // program hears of, the selected row included.
  void mousePressEvent(QMouseEvent *e) override {
    if (selectionMode() == QAbstractItemView::SingleSelection && e->button() == Qt::LeftButton &&
        indexAt(e->position().toPoint()).isValid()) {
      QSignalBlocker quiet(this);
      clearSelection();
    }
    QListWidget::mousePressEvent(e);
  }
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                       const QEvent *event) const override {
    QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    if (selectionMode() == QAbstractItemView::SingleSelection &&
        (flags & QItemSelectionModel::Deselect))
      return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return flags;
  }
};

// Truncates a count of positions worked out from floats.  The floats hold
// their decimals only nearly (0.7f is 0.69999999), so the count is first
// raised by what that error can amount to at this magnitude and range:
// 0.7 of a range of 1 is position 7000, not 6999.  Counts beyond the
// positions are held to them; one that is not a number is 0.
int whole_positions(double positions, double magnitude, double range) {
  double tolerance = std::min(0.5, slider_positions * magnitude * FLT_EPSILON / std::fabs(range));
  double whole = std::floor(positions + tolerance);
  if (!(whole >= 0.0)) return 0;
  return static_cast<int>(std::min(whole, static_cast<double>(slider_positions)));
}

double slider_magnitude(G_UI_object obj, double value) {
  return std::fabs(value) + std::fabs(obj->slider_min) + std::fabs(obj->slider_max);
}

void slider_steps(G_UI_object obj) {
  auto *bar = qobject_cast<QScrollBar *>(obj->window.data());
  if (!bar) return;
  double range = static_cast<double>(obj->slider_max) - obj->slider_min;
  // A step wider than the range moves the whole way, as the position stops
  // at its ends anyway.
  int step = 0;
  if (range != 0.0)
    step = whole_positions(std::fabs(obj->slider_step / range) * slider_positions,
                           slider_magnitude(obj, obj->slider_step), range);
  bar->setSingleStep(step);
  bar->setPageStep(step);
}

QListWidget *list_of(G_UI_object obj) {
  return obj ? qobject_cast<QListWidget *>(obj->window.data()) : nullptr;
}

QComboBox *choice_of(G_UI_object obj) {
  return obj ? qobject_cast<QComboBox *>(obj->window.data()) : nullptr;
}

QScrollBar *slider_of(G_UI_object obj) {
  return obj ? qobject_cast<QScrollBar *>(obj->window.data()) : nullptr;
}

QLineEdit *input_of(G_UI_object obj) {
  return obj ? qobject_cast<QLineEdit *>(obj->window.data()) : nullptr;
}

// Each row keeps the program's own bytes, so that a getter hands back
// exactly the text it was given, whatever encoding it came in.
const int bytes_role = Qt::UserRole + 1;

void fill_items(QWidget *w, int count, const char *const *items, bool list) {
  QSignalBlocker quiet(w);
  auto *l = list ? static_cast<QListWidget *>(w) : nullptr;
  auto *c = list ? nullptr : static_cast<QComboBox *>(w);
  if (l) l->clear();
  else c->clear();
  for (int i = 0; items && i < count; ++i) {
    const char *text = items[i] ? items[i] : "";
    QByteArray bytes(text);
    if (l) {
      auto *item = new QListWidgetItem(pk_qstring(text), l);
      item->setData(bytes_role, bytes);
    } else {
      c->addItem(pk_qstring(text), bytes);
    }
  }
  if (c) c->setCurrentIndex(-1);
}

}  // namespace

// ---- Shared by the controls ---------------------------------------------------------

QFont pk_fixed_font() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// ---- Labels and buttons ----------------------------------------------------------------

G_UI_object G_UI_add_label(int x, int y, int width, int height, const char *text) {
  G_UI_object obj = nullptr;
  pk_make_control<label_widget>("G_UI_add_label", "Can't create label\n", G_UI_TYPE_LABEL, x, y,
                                width, height, &obj);
  obj->label = pk_crlf(text);
  return obj;
}

void G_UI_set_label_align(G_UI_object label, int alignment) {
  if (!label) return;
  label->label_align = alignment;
  if (label->window) label->window->update();
}

// Every button: its text (none for a bitmap button) and the reason a
// click reports; a toggle's click has inverted its state by then.
template <class W>
W *add_button(const char *function, const char *failure, int type, int x, int y, int width,
              int height, const char *text, int reason, G_UI_object *out) {
  W *b = pk_make_control<W>(function, failure, type, x, y, width, height, out);
  if (text) {
    (*out)->label = pk_crlf(text);
    b->setText(pk_shown_text((*out)->label));
  }
  QObject::connect(b, &QAbstractButton::clicked, [b, reason]() { pk_dispatch(button_of(b), reason); });
  return b;
}

G_UI_object G_UI_add_push_button(int x, int y, int width, int height, const char *text) {
  G_UI_object obj = nullptr;
  add_button<push_button>("G_UI_add_push_button", "Can't create push button\n",
                          G_UI_TYPE_PUSH_BUTTON, x, y, width, height, text ? text : "",
                          G_UI_REASON_ACTIVATE, &obj)
      ->setAutoDefault(false);
  return obj;
}

G_UI_object G_UI_add_bitmap_button(int x, int y, int width, int height) {
  G_UI_object obj = nullptr;
  add_button<bitmap_button>("G_UI_add_bitmap_button", "Can't create bitmap button\n",
                            G_UI_TYPE_BITMAP_BUTTON, x, y, width, height, nullptr,
                            G_UI_REASON_VALUE_CHANGED, &obj)
      ->setAutoDefault(false);
  return obj;
}

G_UI_object G_UI_add_toggle_button(int x, int y, int width, int height, const char *text) {
  G_UI_object obj = nullptr;
  add_button<QCheckBox>("G_UI_add_toggle_button", "Can't create toggle button\n",
                        G_UI_TYPE_TOGGLE_BUTTON, x, y, width, height, text ? text : "",
                        G_UI_REASON_VALUE_CHANGED, &obj);
  return obj;
}

G_UI_object G_UI_add_radio_button(int x, int y, int width, int height, const char *text) {
  G_UI_object obj = nullptr;
  // No automatic grouping: the program keeps its groups exclusive, and a
  // click on a ticked radio button clears it.
  add_button<QRadioButton>("G_UI_add_radio_button", "Can't create radio button\n",
                           G_UI_TYPE_RADIO_BUTTON, x, y, width, height, text ? text : "",
                           G_UI_REASON_VALUE_CHANGED, &obj)
      ->setAutoExclusive(false);
  return obj;
}

void G_UI_set_button_state(G_UI_object button, int state) {
  auto *b = button ? qobject_cast<QAbstractButton *>(button->window.data()) : nullptr;
  if (!b) return;
  b->setCheckable(true);
  b->setChecked(state == 1);
}

int G_UI_get_button_state(G_UI_object button) {
  auto *b = button ? qobject_cast<QAbstractButton *>(button->window.data()) : nullptr;
  return b && b->isChecked() ? 1 : 0;
}

void G_UI_set_object_bitmap(G_UI_object object, int width, int height,
                            const unsigned char *bits) {
  if (!object) return;
  G_UI_picture picture = G_UI_create_bitmap(width, height, bits, 1, object->color);
  if (!picture) return;
  pk_set_control_picture(object, picture, true);
}

void G_UI_set_object_picture(G_UI_object object, G_UI_picture picture) {
  if (!object) return;
  pk_set_control_picture(object, picture, false);
}

void pk_set_control_picture(G_UI_object obj, G_UI_picture picture, bool owned) {
  if (obj->picture_owned && obj->picture && obj->picture != picture)
    G_UI_free_picture(obj->picture);
  obj->picture = picture;
  obj->picture_owned = owned ? 1 : 0;
  obj->label.clear();
  if (auto *b = qobject_cast<QAbstractButton *>(obj->window.data())) b->setText(QString());
  if (obj->window) obj->window->repaint();
}

// ---- Input fields ------------------------------------------------------------------------

G_UI_object G_UI_add_input(int x, int y, int width, int height, int maxlen) {
  G_UI_object obj = nullptr;
  // The field sits inside the given rectangle, within its sunken frame.
  auto *e = pk_make_control<QLineEdit>("G_UI_add_input", "Can't create input field\n",
                                       G_UI_TYPE_INPUT, x + 4, y + 4, width - 6, height - 6, &obj);
  if (maxlen > 0) e->setMaxLength(maxlen);
  obj->input_limit = e->maxLength();
  QObject::connect(e, &QLineEdit::returnPressed,
                   [e]() { pk_dispatch(pk_object_of(e), G_UI_REASON_VALUE_CHANGED); });
  return obj;
}

void G_UI_set_input_string(G_UI_object input, const char *text) {
  QLineEdit *e = input_of(input);
  if (!e) return;
  // The length limit holds the user's typing only: a longer text from the
  // program is kept whole (Qt would cut it to the limit).
  QString shown = pk_qstring(text);
  e->setMaxLength(std::max(input->input_limit, static_cast<int>(shown.size())));
  e->setText(shown);
}

std::string pk_input_text(G_UI_object input) {
  QLineEdit *e = input_of(input);
  return e ? e->text().toStdString() : std::string();
}

const char *G_UI_get_input_string(G_UI_object input) {
  static std::string buffer;
  return pk_keep(buffer, pk_input_text(input));
}

void G_UI_set_input_masked(G_UI_object input, int masked) {
  if (QLineEdit *e = input_of(input)) e->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

// ---- Lists ----------------------------------------------------------------------------------

G_UI_object G_UI_add_list(int x, int y, int width, int height) {
  G_UI_object obj = nullptr;
  auto *l = pk_make_control<list_widget>("G_UI_add_list", "Can't create list\n", G_UI_TYPE_LIST, x,
                                         y, width, height, &obj);
  l->setFont(pk_fixed_font());
  l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  QObject::connect(l, &QListWidget::itemSelectionChanged,
                   [l]() { pk_dispatch(pk_object_of(l), G_UI_REASON_ACTIVATE); });
  return obj;
}

void G_UI_new_list_items(G_UI_object list, int count, const char *const *items) {
  if (QListWidget *l = list_of(list)) fill_items(l, count, items, true);
}

void G_UI_set_list_items(G_UI_object list, int count, const int *rows) {
  QListWidget *l = list_of(list);
  if (!l) return;
  QSignalBlocker quiet(l);
  l->clearSelection();
  for (int i = 0; rows && i < count; ++i)
    if (QListWidgetItem *item = l->item(rows[i])) item->setSelected(true);
}

void G_UI_get_list_items(G_UI_object list, int *count, int *rows) {
  QListWidget *l = list_of(list);
  std::vector<int> selected;
  if (l)
    for (int r = 0; r < l->count(); ++r)
      if (l->item(r)->isSelected()) selected.push_back(r);
  if (rows) std::copy(selected.begin(), selected.end(), rows);
  if (count) *count = static_cast<int>(selected.size());
}

const char *G_UI_get_list_string(G_UI_object list, int row) {
  static std::string buffer;
  QListWidget *l = list_of(list);
  QListWidgetItem *item = l ? l->item(row) : nullptr;
  if (!item) return nullptr;
  return pk_keep(buffer, item->data(bytes_role).toByteArray().toStdString());
}

void G_UI_set_list_policy(G_UI_object list, int policy) {
  if (policy != 1 && policy != 2) {
    pk_warning("G_UI_set_list_policy", "Invalid policy, %d\n", policy);
    return;
  }
  QListWidget *l = list_of(list);
  if (!l) return;
  list->list_policy = policy;
  QSignalBlocker quiet(l);
  l->clearSelection();
  l->setSelectionMode(policy == 1 ? QAbstractItemView::SingleSelection
                                  : QAbstractItemView::MultiSelection);
}

// ---- Choices --------------------------------------------------------------------------------

G_UI_object G_UI_add_choice(int x, int y, int width, int height) {
  G_UI_object obj = nullptr;
  auto *c = pk_make_control<QComboBox>("G_UI_add_choice", "Can't create choice\n",
                                       G_UI_TYPE_CHOICE, x, y, width, height, &obj);
  // The opened list is about five times the closed field's height.
  c->setMaxVisibleItems(4);
  QObject::connect(c, QOverload<int>::of(&QComboBox::activated),
                   [c](int) { pk_dispatch(pk_object_of(c), G_UI_REASON_ACTIVATE); });
  return obj;
}

void G_UI_new_choice_items(G_UI_object choice, int count, const char *const *items) {
  if (QComboBox *c = choice_of(choice)) fill_items(c, count, items, false);
}

void G_UI_set_choice_item(G_UI_object choice, int index) {
  QComboBox *c = choice_of(choice);
  if (!c) return;
  QSignalBlocker quiet(c);
  c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

int G_UI_get_choice_item(G_UI_object choice) {
  QComboBox *c = choice_of(choice);
  return c && c->currentIndex() > 0 ? c->currentIndex() : 0;
}

const char *G_UI_get_choice_string(G_UI_object choice, int index) {
  static std::string buffer;
  QComboBox *c = choice_of(choice);
  if (!c || index < 0 || index >= c->count()) return nullptr;
  return pk_keep(buffer, c->itemData(index).toByteArray().toStdString());
}

// ---- Sliders --------------------------------------------------------------------------------

G_UI_object G_UI_add_slider(int x, int y, int width, int height) {
  G_UI_object obj = nullptr;
  auto *s = pk_make_control<QScrollBar>("G_UI_add_slider", "Can't create slider\n",
                                        G_UI_TYPE_SLIDER, x, y, width, height, &obj);
  s->setOrientation(Qt::Horizontal);
  s->setRange(0, slider_positions);
  slider_steps(obj);
  // When an action is reported the position has moved already.  A move
  // with the thumb held is a drag; one without (the mouse wheel) is a
  // finished change like a step, or the program would never hear of it.
  QObject::connect(s, &QScrollBar::actionTriggered, [s](int action) {
    G_UI_object o = pk_object_of(s);
    if (action == QAbstractSlider::SliderMove && s->isSliderDown())
      pk_dispatch(o, G_UI_REASON_VALUE_DRAG);
    else if (action != QAbstractSlider::SliderNoAction)
      pk_dispatch(o, G_UI_REASON_VALUE_CHANGED);
  });
  QObject::connect(s, &QScrollBar::sliderReleased,
                   [s]() { pk_dispatch(pk_object_of(s), G_UI_REASON_VALUE_CHANGED); });
  return obj;
}

void G_UI_set_slider_range(G_UI_object slider, float minimum, float maximum) {
  if (!slider_of(slider)) return;
  slider->slider_min = minimum;
  slider->slider_max = maximum;
  slider_steps(slider);
}

void G_UI_set_slider_step(G_UI_object slider, float step) {
  if (!slider_of(slider)) return;
  if (!(step >= 0.0f && step <= std::fabs(slider->slider_max - slider->slider_min))) {
    pk_warning("G_UI_set_slider_step", "Incorrect slider step\n");
    return;
  }
  slider->slider_step = step;
  slider_steps(slider);
}

void G_UI_set_slider_value(G_UI_object slider, float value) {
  QScrollBar *s = slider_of(slider);
  if (!s) return;
  float lo = slider->slider_min, hi = slider->slider_max;
  if (lo == hi || std::isnan(value)) return;
  value = std::clamp(value, std::min(lo, hi), std::max(lo, hi));
  double range = static_cast<double>(hi) - lo;
  double position = (static_cast<double>(value) - lo) / range * slider_positions;
  QSignalBlocker quiet(s);
  s->setValue(whole_positions(position, slider_magnitude(slider, value), range));
}

float G_UI_get_slider_value(G_UI_object slider) {
  QScrollBar *s = slider_of(slider);
  if (!s) return 0.0f;
  float lo = slider->slider_min, hi = slider->slider_max;
  if (lo == hi) return lo;
  double value = lo + (static_cast<double>(hi) - lo) * s->sliderPosition() * 0.0001;
  return static_cast<float>(value);
}
