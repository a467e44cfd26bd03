// Controls: buttons, input fields, lists, choices, sliders, tables and text
// editors, driven by injected mouse and key events.
#include "tk_helpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A shown form holding whatever the test adds; ended by the caller.
G_UI_object open_form(int w = 400, int h = 300) {
  // Leaves the form as the current parent, so the G_UI_add_ calls that follow in a test put their
  // controls into it. The form is opened before it has any children, and the caller must still
  // call G_UI_end_form.
  tk_start();
  G_UI_object form = G_UI_bgn_form(w, h);
  G_UI_open_win(form);
  return form;
}

// A negative x stands for "no point given" and selects the centre of the widget; y is not looked
// at. The press and release are delivered before this returns, so a test can check the recorded
// calls straight after it.
void click(G_UI_object obj, QPoint at = QPoint(-1, -1)) {
  QWidget *w = tk_widget(obj);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.x() < 0 ? w->rect().center() : at);
}

TEST(Buttons, ClicksInvertStateThenReport) {
  open_form();
  G_UI_object push = G_UI_add_push_button(0, 0, 80, 25, "Push");
  G_UI_object toggle = G_UI_add_toggle_button(0, 30, 80, 25, "Toggle");
  G_UI_object radio = G_UI_add_radio_button(0, 60, 80, 25, "Radio");
  G_UI_object other = G_UI_add_radio_button(0, 90, 80, 25, "Other");
  G_UI_end_form();
  // Static because the callback below must convert to a plain function pointer, which a lambda
  // with captures cannot do.
  static int state_in_callback = -1;
  for (G_UI_object o : {push, toggle, radio, other})
    G_UI_set_callback(o, [](G_UI_object o, void *d) {
      tk_record(o, d);
      // The state is read while the callback still runs. That is what shows the button changed
      // before the report and not after it.
      state_in_callback = G_UI_get_button_state(o);
    }, nullptr);

  // The steps run in order and build on each other. The toggle goes 0, 1, 0, and the first radio
  // button is cleared by its second click, while the one ticked between those clicks keeps its
  // state.
  struct {
    G_UI_object button;
    int reason;
    int state_after;
  } steps[] = {
      {push, G_UI_REASON_ACTIVATE, 0},
      {toggle, G_UI_REASON_VALUE_CHANGED, 1},
      {toggle, G_UI_REASON_VALUE_CHANGED, 0},
      {radio, G_UI_REASON_VALUE_CHANGED, 1},
      {other, G_UI_REASON_VALUE_CHANGED, 1},  // no automatic grouping
      {radio, G_UI_REASON_VALUE_CHANGED, 0},  // a ticked radio button clears
  };
  for (auto &s : steps) {
    // Emptying the record before the click lets the size check prove one report per click.
    tk_calls().clear();
    click(s.button);
    ASSERT_EQ(tk_calls().size(), 1u);
    EXPECT_EQ(tk_calls()[0].reason, s.reason);
    EXPECT_EQ(G_UI_get_button_state(s.button), s.state_after);
    // For the push button the table gives the state after the click only, so the value seen inside
    // its callback is not compared.
    if (s.button != push) {
      EXPECT_EQ(state_in_callback, s.state_after);
    }
  }
  // Clearing the first radio button left this one ticked, which confirms that the two are
  // independent in both directions.
  EXPECT_EQ(G_UI_get_button_state(other), 1);
  tk_calls().clear();
  G_UI_set_button_state(toggle, 1);
  EXPECT_EQ(G_UI_get_button_state(toggle), 1);
  // The toggle is ticked at this point, so reading 0 afterwards shows that 2 clears it and is not
  // merely ignored.
  G_UI_set_button_state(toggle, 2);  // only 1 ticks
  EXPECT_EQ(G_UI_get_button_state(toggle), 0);
  EXPECT_TRUE(tk_calls().empty());  // the program's changes are not reported
}

TEST(Buttons, BitmapButtonShowsItsPictureFirstRowAtTheBottom) {
  G_UI_object form = open_form(100, 100);
  G_UI_object button = G_UI_add_bitmap_button(10, 10, 36, 36);
  G_UI_end_form();
  G_UI_create_colormap();
  G_UI_init_colormap();
  // Row 0 all set (black, colour 1), the other seven clear (button face).
  const unsigned char bits[8] = {0xff, 0, 0, 0, 0, 0, 0, 0};
  G_UI_set_object_bitmap(button, 8, 8, bits);
  // The assertion ends the test here if the window never appears, before any pixels are compared.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk_widget(form)));
  QImage shown = tk_widget(button)->grab().toImage();
  // The picture sits centred in the inside of the 36 x 36 button.
  int left = 2 + (32 - 8) / 2, top = 2 + (32 - 8) / 2;
  // The offset works out as 2 + (32 - 8) / 2 = 14, so the picture covers columns 14 to 21 and rows
  // 14 to 21. Bitmap row 0 must be at y = 21, the lowest row, and the clear row 7 at y = 14.
  for (int x = left; x < left + 8; ++x) {
    EXPECT_EQ(shown.pixelColor(x, top + 7), QColor(0, 0, 0)) << x;
    EXPECT_NE(shown.pixelColor(x, top), QColor(0, 0, 0)) << x;
  }
  EXPECT_STREQ(G_UI_get_object_label(button), "");
}

TEST(Inputs, EnterReportsAndIsNotInserted) {
  open_form();
  G_UI_object input = G_UI_add_input(10, 10, 120, 30, 5);
  G_UI_end_form();
  G_UI_set_callback(input, tk_record, nullptr);
  // The cast gives null for any other widget class, and the assertion then stops the test before
  // the pointer is used.
  auto *e = qobject_cast<QLineEdit *>(tk_widget(input));
  ASSERT_NE(e, nullptr);
  // The edit is placed inside the requested 10, 10, 120 x 30 rectangle: 4 pixels in from the left
  // and top, 2 from the right and bottom. That gives a width of 120 - 6 = 114 and a height of 30 -
  // 6 = 24.
  EXPECT_EQ(e->geometry(), QRect(14, 14, 114, 24));
  G_UI_set_input_string(input, "abc");
  // The typing goes on after the program's "abc". Only d and e still fit, and f, g and h are
  // dropped.
  QTest::keyClicks(e, "defgh");  // at most five characters
  EXPECT_STREQ(G_UI_get_input_string(input), "abcde");
  tk_calls().clear();
  // Return must give one report and leave the text as it was, without a line end added to it.
  QTest::keyClick(e, Qt::Key_Return);
  ASSERT_EQ(tk_calls().size(), 1u);
  EXPECT_EQ(tk_calls()[0].reason, G_UI_REASON_VALUE_CHANGED);
  EXPECT_STREQ(G_UI_get_input_string(input), "abcde");

  // The limit holds the user's typing, not the program's text.
  G_UI_set_input_string(input, "abcdefgh");
  EXPECT_STREQ(G_UI_get_input_string(input), "abcdefgh");
  // The End key puts the cursor behind the text, so the x would be appended if it were accepted.
  // At eight characters the field is already over its limit of five: it takes no more, but what it
  // holds is not cut.
  QTest::keyClick(e, Qt::Key_End);
  QTest::keyClicks(e, "x");
  EXPECT_STREQ(G_UI_get_input_string(input), "abcdefgh");
  // With a short text the limit works again for typing: two characters are there, c, d and e fill
  // it to five, and f and g are refused.
  G_UI_set_input_string(input, "ab");
  QTest::keyClick(e, Qt::Key_End);
  QTest::keyClicks(e, "cdefg");
  EXPECT_STREQ(G_UI_get_input_string(input), "abcde");

  // A masked field shows masks but keeps and reports its text.
  G_UI_set_input_masked(input, 1);
  EXPECT_EQ(e->echoMode(), QLineEdit::Password);
  // Only a difference from the real text is required, because the mask character depends on the
  // widget style.
  EXPECT_NE(e->displayText(), QStringLiteral("abcde"));
  EXPECT_STREQ(G_UI_get_input_string(input), "abcde");
  G_UI_set_input_masked(input, 0);
  EXPECT_EQ(e->displayText(), QStringLiteral("abcde"));
}

TEST(Lists, PoliciesSelectionAndRows) {
  open_form();
  G_UI_object list = G_UI_add_list(0, 0, 150, 120);
  G_UI_end_form();
  const char *rows[] = {"zero", "one", "two", "three"};
  G_UI_new_list_items(list, 4, rows);
  G_UI_set_callback(list, tk_record, nullptr);
  auto *l = qobject_cast<QListWidget *>(tk_widget(list));
  ASSERT_NE(l, nullptr);
  // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to the
  // list widget itself.
  auto click_row = [&](int r) {
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier,
                      l->visualItemRect(l->item(r)).center());
  };
  // One slot for each of the four rows. G_UI_get_list_items is not told the size of the array, so
  // it must have room for the largest possible selection.
  int count = -1, got[4] = {};

  click_row(1);
  click_row(3);  // single: every click leaves exactly one row
  G_UI_get_list_items(list, &count, got);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(got[0], 3);
  QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    l->visualItemRect(l->item(3)).center());  // even with Control
  G_UI_get_list_items(list, &count, got);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(got[0], 3);
  // Only the last of the reports so far is checked; the number made by the three clicks is left
  // open. The exact count is tested on the next click, after the record is emptied.
  EXPECT_FALSE(tk_calls().empty());
  EXPECT_EQ(tk_calls().back().reason, G_UI_REASON_ACTIVATE);
  tk_calls().clear();
  click_row(3);  // the selected row again: the press cleared it first
  ASSERT_EQ(tk_calls().size(), 1u);
  EXPECT_EQ(tk_calls()[0].reason, G_UI_REASON_ACTIVATE);
  G_UI_get_list_items(list, &count, got);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(got[0], 3);

  G_UI_set_list_policy(list, 2);
  G_UI_get_list_items(list, &count, got);
  EXPECT_EQ(count, 0);  // a new policy clears the selection
  // The selection goes {2}, {0, 2}, {0, 2, 3} and then {0, 3}, as the second click on row 2 takes
  // it out again. Rows come back in ascending order, whatever the order of the clicks.
  click_row(2);
  click_row(0);
  click_row(3);
  click_row(2);  // clicks add and remove rows
  G_UI_get_list_items(list, &count, got);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 3);

  tk_calls().clear();
  // Given in descending order on purpose: they read back as 1, 2. The call also replaces the
  // earlier selection of rows 0 and 3 and does not add to it.
  const int wanted[] = {2, 1};
  G_UI_set_list_items(list, 2, wanted);
  G_UI_get_list_items(list, &count, got);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[1], 2);
  EXPECT_TRUE(tk_calls().empty());
  EXPECT_STREQ(G_UI_get_list_string(list, 2), "two");
  // Index 4 is one past the last row and gives null, not an empty string.
  EXPECT_EQ(G_UI_get_list_string(list, 4), nullptr);

  // Rows show Latin-1 text as such and hand back the program's bytes.
  const char *names[] = {"Gr\xf6\xdf" "e", "Gr\xc3\xb6\xc3\x9f" "e"};
  // The first name is in Latin-1 and the second is the same word in UTF-8. The literals are split
  // before the final e because a hex escape would otherwise take that letter as another digit.
  G_UI_new_list_items(list, 2, names);
  EXPECT_EQ(l->item(0)->text(), l->item(1)->text());
  EXPECT_STREQ(G_UI_get_list_string(list, 0), names[0]);
  EXPECT_STREQ(G_UI_get_list_string(list, 1), names[1]);

  // The capture surrounds just the refused call, so the comparison covers everything that call
  // prints and nothing else.
  testing::internal::CaptureStderr();
  G_UI_set_list_policy(list, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nFunction: G_UI_set_list_policy, WARNING\nInvalid policy, 3\n");
}

TEST(Choices, SelectionAndStrings) {
  open_form();
  G_UI_object choice = G_UI_add_choice(0, 0, 120, 25);
  G_UI_end_form();
  const char *items[] = {"red", "green", "blue"};
  G_UI_new_choice_items(choice, 3, items);
  // With nothing selected the answer is 0, the same as for the first entry, so this value alone
  // cannot tell the two cases apart.
  EXPECT_EQ(G_UI_get_choice_item(choice), 0);  // none selected
  G_UI_set_choice_item(choice, 2);
  EXPECT_EQ(G_UI_get_choice_item(choice), 2);
  EXPECT_STREQ(G_UI_get_choice_string(choice, 1), "green");
  EXPECT_EQ(G_UI_get_choice_string(choice, 3), nullptr);
  // Set only after the program's own selection, and followed by a clear, so that the one recorded
  // call can only come from the key press.
  G_UI_set_callback(choice, tk_record, nullptr);
  tk_calls().clear();
  auto *c = qobject_cast<QComboBox *>(tk_widget(choice));
  c->setFocus();
  // On the closed box the Up key moves the selection from entry 2 to entry 1, which the user sees
  // and the callback must hear of.
  QTest::keyClick(c, Qt::Key_Up);
  EXPECT_EQ(G_UI_get_choice_item(choice), 1);
  ASSERT_EQ(tk_calls().size(), 1u);
  EXPECT_EQ(tk_calls()[0].reason, G_UI_REASON_ACTIVATE);
}

TEST(Sliders, RangeValuesAndSteps) {
  open_form();
  G_UI_object slider = G_UI_add_slider(0, 0, 300, 20);
  G_UI_end_form();
  auto *bar = qobject_cast<QScrollBar *>(tk_widget(slider));
  ASSERT_NE(bar, nullptr);
  // The bar works in 0 to 10000 positions: (set - min) / (max - min) * 10000. For the reversed
  // range 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75, hence 7500. Values outside the range
  // stop at its ends, so 150 in 0 to 100 gives 10000.
  struct {
    float min, max, set;
    int position;
    float read;
  } cases[] = {
      {0, 100, 150, 10000, 100},   {0, 100, -5, 0, 0},      {0, 100, 25, 2500, 25},
      {-1, 1, 0.5f, 7500, 0.5f},   {10, 0, 2.5f, 7500, 2.5f},
      {0, 1, 0.7f, 7000, 0.7f},    {-1, 1, 0.4f, 7000, 0.4f},  // nearly-held decimals
      {0, 1, 0.70005f, 7000, 0.7f},  // between positions: the one below
      {0, 1, NAN, 7000, 0.7f},  // not a number: nothing
  };
  // The order of the rows matters for the last one: NAN must leave the bar where the row before
  // put it, at 7000. In that earlier row 0.70005 works out near 7000.5 and goes down, while 0.7f,
  // held slightly below 0.7, must still reach 7000.
  for (auto &c : cases) {
    G_UI_set_slider_range(slider, c.min, c.max);
    G_UI_set_slider_value(slider, c.set);
    EXPECT_EQ(bar->value(), c.position) << c.set;
    EXPECT_NEAR(G_UI_get_slider_value(slider), c.read, 1e-3) << c.set;
  }
  // An empty range ignores values and reads back its minimum.
  int kept = bar->value();
  // A range of zero width has no scale to place a value on, so the position has to stay as it was.
  G_UI_set_slider_range(slider, 5, 5);
  G_UI_set_slider_value(slider, 1);
  EXPECT_EQ(bar->value(), kept);
  EXPECT_EQ(G_UI_get_slider_value(slider), 5.0f);

  G_UI_set_slider_range(slider, 0, 100);
  testing::internal::CaptureStderr();
  // A step of 150 is larger than the whole range of 100 and is refused with a warning.
  G_UI_set_slider_step(slider, 150);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nFunction: G_UI_set_slider_step, WARNING\nIncorrect slider step\n");
  EXPECT_EQ(bar->singleStep(), 1000);  // the old step of 10 stays
  // 2.5 of a range of 100 is a fortieth, and 10000 / 40 = 250 positions.
  G_UI_set_slider_step(slider, 2.5f);
  EXPECT_EQ(bar->singleStep(), 250);
  // The step of 2.5 is kept when the range changes. Over a width of 1e-7 it would come to about
  // 2.5e11 positions, more than an int holds, so it must be limited to the full 10000.
  G_UI_set_slider_range(slider, 0, 1e-7f);  // the step spans the range many times
  EXPECT_EQ(bar->singleStep(), 10000);
  G_UI_set_slider_range(slider, 0, 1);
  // 0.7f is stored slightly below 0.7, so plain truncation would give 6999 here.
  G_UI_set_slider_step(slider, 0.7f);
  EXPECT_EQ(bar->singleStep(), 7000);
  // Puts back the range and step that the user actions below count on: one step from 50 must reach
  // 52.5.
  G_UI_set_slider_range(slider, 0, 100);
  G_UI_set_slider_step(slider, 2.5f);

  // User actions: a step is a change, the thumb reports drags then a change.
  G_UI_set_slider_value(slider, 50);
  G_UI_set_callback(slider, tk_record, nullptr);
  tk_calls().clear();
  // Works like a click on the bar's arrow: triggerAction emits Qt's actionTriggered signal, which
  // a plain setValue does not.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_NEAR(G_UI_get_slider_value(slider), 52.5f, 1e-3);
  // Holding the thumb, moving it and letting go must give a drag report and then a final change.
  // With the change from the single step before, that makes three. Position 6000 of 10000 reads as
  // 60.
  bar->setSliderDown(true);
  bar->setSliderPosition(6000);
  bar->setSliderDown(false);
  std::vector<int> reasons;
  for (auto &c : tk_calls()) reasons.push_back(c.reason);
  EXPECT_EQ(reasons, (std::vector<int>{G_UI_REASON_VALUE_CHANGED, G_UI_REASON_VALUE_DRAG,
                                       G_UI_REASON_VALUE_CHANGED}));
  EXPECT_NEAR(G_UI_get_slider_value(slider), 60.0f, 1e-3);

  // The mouse wheel moves it without a held thumb: a finished change.
  tk_calls().clear();
  QPoint centre = bar->rect().center();
  // An angle delta of -120 is one ordinary wheel notch towards the user. No button is pressed, so
  // the thumb is not held.
  QWheelEvent wheel(centre, bar->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(bar, &wheel);
  // How far one notch moves the bar depends on the desktop's wheel setting, so the test requires
  // only some movement and at least one report.
  EXPECT_NE(bar->value(), 6000);
  ASSERT_FALSE(tk_calls().empty());
  for (auto &c : tk_calls()) EXPECT_EQ(c.reason, G_UI_REASON_VALUE_CHANGED);
}

// Three rows of ten characters, columns 0-3 and 5-9.
G_UI_object three_row_table() {
  open_form();
  G_UI_object table = G_UI_add_table(0, 0, 300, 120);
  G_UI_end_form();
  // The text ends in a line feed, yet the table must count three rows and not a fourth, empty one.
  G_UI_set_table_string(table, "aaaa bbbbb\ncccc ddddd\neeee fffff\n");
  // Both ends are inclusive: the columns are 4 and 5 characters wide, and character 4, the blank
  // between them, belongs to neither.
  const int start[] = {0, 5}, end[] = {3, 9};
  G_UI_set_table_columns(table, 2, start, end);
  return table;
}

// Clicks the table just left of character `column` of row `row`.
void click_cell(G_UI_object table, int row, int column) {
  auto *t = static_cast<QPlainTextEdit *>(tk_widget(table));
  // The cursor starts at the beginning of the row's block and is moved on by the column. A column
  // equal to the row length, here 10, is still valid and means the line end.
  QTextCursor c(t->document()->findBlockByNumber(row));
  c.setPosition(c.position() + column);
  QRect r = t->cursorRect(c);
  // One pixel to the right of the cursor's edge, so that the click hits the wanted character and
  // not the end of the one before.
  QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.x() + 1, r.center().y()));
}

TEST(Tables, GeometryCellsAndClicks) {
  G_UI_object table = three_row_table();
  EXPECT_EQ(G_UI_get_table_num_row(table), 3);
  EXPECT_EQ(G_UI_get_table_num_column(table), 2);
  EXPECT_EQ(G_UI_get_table_row(table), -1);
  EXPECT_STREQ(G_UI_get_table_cell_string(table, 1, 1), "ddddd");
  G_UI_set_callback(table, tk_record, nullptr);

  // Character 6 lies in the second column, 5 to 9. Character 4 and the line end at 10 lie in no
  // column: the row is still chosen there, the column reads -1, and the click is reported all the
  // same.
  struct {
    int row, character;
    int chosen_row, chosen_column;
  } clicks[] = {
      {1, 6, 1, 1}, {2, 0, 2, 0}, {0, 4, 0, -1}, {1, 10, 1, -1},  // separator, line end
  };
  for (auto &c : clicks) {
    tk_calls().clear();
    click_cell(table, c.row, c.character);
    EXPECT_EQ(G_UI_get_table_row(table), c.chosen_row) << c.row << "," << c.character;
    EXPECT_EQ(G_UI_get_table_column(table), c.chosen_column) << c.row << "," << c.character;
    ASSERT_EQ(tk_calls().size(), 1u);
    EXPECT_EQ(tk_calls()[0].reason, G_UI_REASON_ACTIVATE);
  }

  tk_calls().clear();
  // The new string has exactly the width of column 0, which is 3 - 0 + 1 = 4 characters.
  G_UI_replace_table_cell(table, 2, 0, "EEEE");
  EXPECT_STREQ(G_UI_get_table_cell_string(table, 2, 0), "EEEE");
  EXPECT_STREQ(G_UI_get_text_string(table),
               "aaaa bbbbb\r\ncccc ddddd\r\nEEEE fffff\r\n");
  // The third column, 8 to 14, reaches past the rows' last character at index 9, which sets up the
  // "outside the row" case below.
  const int wide_start[] = {0, 5, 8}, wide_end[] = {3, 9, 14};
  G_UI_set_table_columns(table, 3, wide_start, wide_end);
  struct {
    int row, column;
    const char *text, *message;
  } bad[] = {
      {1, 0, "TOOLONG", "Incorrect string length for column\n"},
      {3, 0, "XXXX", "Row 3 is outside the table\n"},
      {0, 2, "XXXX", "Column 2 is outside the row\n"},
      {0, 3, "XXX", "Column 3 is outside the row\n"},  // beyond the row
  };
  // The third case also has the wrong length, 4 characters for a column of 7, but the message
  // expected is the one about the row. The position is therefore judged before the length.
  for (auto &b : bad) {
    testing::internal::CaptureStderr();
    G_UI_replace_table_cell(table, b.row, b.column, b.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("\nFunction: G_UI_replace_table_cell, WARNING\n") + b.message);
  }
  // This cell was the target of the string that was too long; a refused replacement must leave the
  // old text whole.
  EXPECT_STREQ(G_UI_get_table_cell_string(table, 1, 0), "cccc");
  EXPECT_TRUE(tk_calls().empty());  // the library's own changes are silent

  // A new text forgets the chosen cell; other objects are refused.
  G_UI_set_table_string(table, "x\n");
  EXPECT_EQ(G_UI_get_table_row(table), -1);
  testing::internal::CaptureStderr();
  // The value passed in is not a table, so the count is 0 and the warning carries the name of the
  // function that was called.
  EXPECT_EQ(G_UI_get_table_num_row(G_UI_get_parent_object(table)), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nFunction: G_UI_get_table_num_row, WARNING\nInvalid object\n");
}

TEST(Tables, ScrollingReportsOnlyTheUsersScrolls) {
  open_form(200, 100);
  G_UI_object table = G_UI_add_table(0, 0, 120, 60);
  G_UI_end_form();
  std::string text;
  // Counting from 100 keeps the numbers at three digits, so the rows have equal length. Forty of
  // them in a table of 120 x 60 pixels give both scroll bars something to scroll.
  for (int i = 0; i < 40; ++i) text += "row " + std::to_string(100 + i) + " of a wide table\n";
  G_UI_set_table_string(table, text.c_str());
  G_UI_set_callback(table, tk_record, nullptr);
  tk_calls().clear();
  G_UI_set_table_vsbar(table, 5);
  G_UI_set_table_hsbar(table, 3);
  EXPECT_EQ(G_UI_get_table_vsbar(table), 5);
  EXPECT_EQ(G_UI_get_table_hsbar(table), 3);
  EXPECT_TRUE(tk_calls().empty());
  auto *t = static_cast<QPlainTextEdit *>(tk_widget(table));
  // From here the bars are moved as a user would move them, and each movement must give one report
  // with the reason for its direction.
  t->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  t->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  std::vector<int> reasons;
  for (auto &c : tk_calls()) reasons.push_back(c.reason);
  EXPECT_EQ(reasons, (std::vector<int>{G_UI_REASON_VSCROLL, G_UI_REASON_HSCROLL}));
}

TEST(TextEditors, PositionsCountLineEndsAsTwo) {
  open_form();
  G_UI_object editor = G_UI_add_text_edit(0, 0, 300, 200);
  G_UI_end_form();
  // The input mixes a bare line feed with a full pair; both must read back as a carriage return
  // and line feed.
  G_UI_set_text_string(editor, "first\nsecond\r\nthird");
  EXPECT_STREQ(G_UI_get_text_string(editor), "first\r\nsecond\r\nthird");
  EXPECT_EQ(G_UI_set_text_linenr(editor, 2), 15);
  EXPECT_EQ(G_UI_get_text_linenr(editor), 2);
  // A line number that is too large goes to the end of the text, 15 + 5 = 20.
  EXPECT_EQ(G_UI_set_text_linenr(editor, 9), 20);  // past the end
  EXPECT_STREQ(G_UI_get_text_line(editor, 1), "second");
  // The second line starts at 7, so 8 is its second letter. Setting a position also selects the
  // character there, which the cursor check below relies on.
  G_UI_set_text_position(editor, 8);
  EXPECT_EQ(G_UI_get_text_position(editor), 8);
  EXPECT_EQ(G_UI_get_text_linenr(editor), 1);
  auto *t = static_cast<QPlainTextEdit *>(tk_widget(editor));
  EXPECT_EQ(t->textCursor().selectedText(), QStringLiteral("e"));
  G_UI_select_text_line(editor, 1);
  EXPECT_EQ(t->textCursor().selectedText(), QStringLiteral("second"));
  // With a whole line selected, the position reported is the start of the selection and not its
  // end.
  EXPECT_EQ(G_UI_get_text_position(editor), 7);

  // A left-button release reports while the editor notifies.
  G_UI_set_callback(editor, tk_record, nullptr);
  tk_calls().clear();
  QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_EQ(tk_calls().size(), 1u);
  EXPECT_EQ(tk_calls()[0].reason, G_UI_REASON_ACTIVATE);

  G_UI_disable_text_edit(editor);
  EXPECT_TRUE(t->isReadOnly());
  G_UI_enable_text_edit(editor);
  // Where the cursor stands after the click is not fixed here, so the test looks for the X
  // anywhere in the text.
  QTest::keyClicks(t, "X");
  EXPECT_NE(std::string(G_UI_get_text_string(editor)).find('X'), std::string::npos);
}

}  // namespace
