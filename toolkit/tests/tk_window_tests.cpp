// Windows, dialogs, modality, geometry, resize reports and menus.
#include "tk_helpers.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Windows, DefaultTitlesAndClientSizes) {
  tk_start();
  G_UI_object main = G_UI_bgn_main_window(600, 400);
  G_UI_end_main_window();
  G_UI_bgn_pulldown(main, "&File");
  G_UI_add_menu_item("&Open");
  G_UI_end_pulldown();
  G_UI_object form = G_UI_bgn_form(300, 200);
  G_UI_end_form();
  G_UI_object dialog = G_UI_bgn_dialog(200, 100);
  G_UI_end_dialog();
  EXPECT_STREQ(G_UI_get_title(main), "Main");
  EXPECT_STREQ(G_UI_get_title(form), "form");
  EXPECT_STREQ(G_UI_get_title(dialog), "Dialog");
  // The menu bar counts before the window first shows, too: the size a
  // program reads while it lays out its windows is the size they show in.
  int height_before_showing = G_UI_get_object_height(main);
  G_UI_open_win(main);
  G_UI_open_win(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk_widget(main)));

  // The width and height asked for are the client area: the frame (and for
  // the main window the menu bar) come on top.
  auto *mw = static_cast<QMainWindow *>(tk_widget(main));
  EXPECT_EQ(mw->centralWidget()->size(), QSize(600, 400));
  QWidget *f = tk_widget(form);
  EXPECT_EQ(f->size(), QSize(300, 200));
  int border = mw->geometry().x() - mw->frameGeometry().x();
  EXPECT_EQ(G_UI_get_object_width(main), 600 + 2 * border);
  EXPECT_GT(mw->menuBar()->height(), 0);
  EXPECT_EQ(mw->height(), 400 + mw->menuBar()->height());
  EXPECT_EQ(height_before_showing, mw->height());
  EXPECT_FALSE(tk_widget(dialog)->isVisible());  // dialogs start hidden
}

// A dialog narrower than its title grows so that the title shows whole;
// one wide enough keeps its size.
TEST(Windows, ADialogIsWideEnoughForItsTitle) {
  tk_start();
  G_UI_object narrow = G_UI_bgn_dialog(120, 80);
  G_UI_end_dialog();
  G_UI_set_title(narrow, "TESK: A Title Longer Than The Dialog Is Wide");
  QFont bold = QApplication::font();
  bold.setBold(true);
  EXPECT_GT(tk_widget(narrow)->width(),
            QFontMetrics(bold).horizontalAdvance("TESK: A Title Longer Than The Dialog Is Wide"));
  EXPECT_EQ(tk_widget(narrow)->height(), 80);
  G_UI_object wide = G_UI_bgn_dialog(600, 80);
  G_UI_end_dialog();
  G_UI_set_title(wide, "TESK: Short");
  EXPECT_EQ(tk_widget(wide)->width(), 600);
}

TEST(Windows, ModalDialogsDisableTheOtherWindows) {
  tk_start();
  G_UI_object main = G_UI_bgn_main_window(300, 200);
  G_UI_end_main_window();
  G_UI_object form = G_UI_bgn_form(100, 100);
  G_UI_end_form();
  G_UI_object first = G_UI_bgn_dialog(100, 100);
  G_UI_end_dialog();
  G_UI_object second = G_UI_bgn_dialog(100, 100);
  G_UI_end_dialog();
  G_UI_set_callback(first, tk_record, nullptr);
  G_UI_open_win(main);
  G_UI_open_win(form);

  tk_calls().clear();
  G_UI_open_dialog(first, 0);
  EXPECT_TRUE(tk_widget(first)->isVisible());
  EXPECT_TRUE(tk_widget(first)->isEnabled());
  EXPECT_FALSE(tk_widget(main)->isEnabled());
  EXPECT_FALSE(tk_widget(form)->isEnabled());
  G_UI_open_dialog(second, 0);
  EXPECT_FALSE(tk_widget(first)->isEnabled());
  EXPECT_TRUE(tk_widget(second)->isEnabled());
  G_UI_close_dialog(second);
  for (G_UI_object o : {main, form, first}) EXPECT_TRUE(tk_widget(o)->isEnabled());

  // The close box hides a dialog like G_UI_close_dialog and does not exit.
  tk_widget(first)->close();
  EXPECT_FALSE(tk_widget(first)->isVisible());
  ASSERT_EQ(tk_calls().size(), 2u);
  EXPECT_EQ(tk_calls()[0].reason, G_UI_REASON_OPEN);
  EXPECT_EQ(tk_calls()[1].reason, G_UI_REASON_CLOSE);
  G_UI_open_dialog(first, 1);  // built once, opened many times
  EXPECT_TRUE(tk_widget(first)->isVisible());
}

TEST(Windows, ResizeFrameAndPositions) {
  tk_start();
  G_UI_object main = G_UI_bgn_main_window(300, 200);
  G_UI_end_main_window();
  G_UI_object form = G_UI_bgn_form(200, 100);
  G_UI_object label = G_UI_add_label(10, 20, 50, 20, "x");
  G_UI_end_form();
  G_UI_open_win(form);

  // A window with a sizing frame keeps its size.
  int w = G_UI_get_object_width(main), h = G_UI_get_object_height(main);
  G_UI_enable_resize(main);
  EXPECT_EQ(G_UI_get_object_width(main), w);
  EXPECT_EQ(G_UI_get_object_height(main), h);

  // A form gains the frame, and loses it again, keeping its corner.
  G_UI_set_pref_pos(form, 40, 50);
  int fw = G_UI_get_object_width(form), fh = G_UI_get_object_height(form);
  G_UI_enable_resize(form);
  int gw = G_UI_get_object_width(form) - fw, gh = G_UI_get_object_height(form) - fh;
  EXPECT_GT(gw, 0);
  EXPECT_EQ(gw, gh);
  G_UI_enable_resize(form);  // already resizable: nothing
  EXPECT_EQ(G_UI_get_object_width(form), fw + gw);
  G_UI_disable_resize(form);
  EXPECT_EQ(G_UI_get_object_width(form), fw);
  int x = -1, y = -1;
  G_UI_get_pref_pos(form, &x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);

  // Controls: relative to the parent's client area; one coordinate at a time.
  G_UI_get_object_pos(label, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  G_UI_set_object_y(label, 33);
  EXPECT_EQ(G_UI_get_object_x(label), 10);
  EXPECT_EQ(G_UI_get_object_y(label), 33);
  G_UI_set_object_width(label, 70);
  EXPECT_EQ(G_UI_get_object_width(label), 70);
  EXPECT_EQ(G_UI_get_object_height(label), 20);
  G_UI_get_object_size(label, nullptr, &y);
  EXPECT_EQ(y, 20);

  // A size the program sets before the main window first shows is kept
  // (the frame is not known before then, so it all goes to the window).
  G_UI_set_object_size(main, 450, 280);
  G_UI_open_win(main);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk_widget(main)));
  EXPECT_EQ(tk_widget(main)->size(), QSize(450, 280));
}

TEST(Windows, FrameDragReportsResizeOnceAndIconsReportOpenClose) {
  tk_start();
  G_UI_object main = G_UI_bgn_main_window(300, 200);
  G_UI_end_main_window();
  G_UI_set_callback(main, tk_record, nullptr);
  G_UI_open_win(main);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk_widget(main)));
  tk_pump(50);
  tk_calls().clear();
  QWidget *w = tk_widget(main);
  QElapsedTimer drag;
  drag.start();
  for (int i = 1; i <= 5; ++i) {
    w->resize(300 + 10 * i, 260);
    QCoreApplication::processEvents();
  }
  qint64 drag_ms = drag.elapsed();
  ASSERT_TRUE(tk_pump_until([] { return !tk_calls().empty(); }));
  tk_pump(400);  // long after the settle time: nothing more comes
  // A drag that stalled for longer than the settle time (a busy machine)
  // may fairly report each stall; a quick one reports exactly once.
  if (drag_ms < 100) {
    EXPECT_EQ(tk_calls().size(), 1u);
  }
  for (auto &c : tk_calls()) EXPECT_EQ(c.reason, G_UI_REASON_RESIZE);

  tk_calls().clear();
  G_UI_close_win(main);
  // The platform's own word on the new state is queued by now; it is taken
  // before the restore, as a user's restore always comes later.
  ASSERT_TRUE(tk_pump_until([] { return !tk_calls().empty(); }));
  tk_pump(20);
  G_UI_open_win(main);
  ASSERT_TRUE(tk_pump_until([] { return tk_calls().size() >= 2; }));
  tk_pump(300);  // the size change that follows the restore is not reported
  std::vector<int> reasons;
  for (auto &c : tk_calls()) reasons.push_back(c.reason);
  EXPECT_EQ(reasons, (std::vector<int>{G_UI_REASON_CLOSE, G_UI_REASON_OPEN}));
}

TEST(Windows, BeginWindowAddsToAnExistingForm) {
  tk_start();
  G_UI_object form = G_UI_bgn_form(200, 100);
  G_UI_end_form();
  G_UI_bgn_window(form);
  G_UI_object later = G_UI_add_push_button(0, 0, 50, 20, "later");
  G_UI_end_window();
  EXPECT_EQ(G_UI_get_num_children(form), 1);
  EXPECT_EQ(G_UI_get_child_object(form, 0), later);
  // Any end call clears the current window, whatever kind it is.
  G_UI_bgn_form(10, 10);
  G_UI_end_dialog();
  testing::internal::CaptureStderr();
  G_UI_end_form();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No current window available"),
            std::string::npos);
}

// ---- Menus ------------------------------------------------------------------------------

QAction *bar_action(G_UI_object main, int menu, int item) {
  auto *mw = static_cast<QMainWindow *>(tk_widget(main));
  QMenu *m = mw->menuBar()->actions().at(menu)->menu();
  return m->actions().at(item);
}

TEST(Menus, PulldownItemsTogglesAndSeparators) {
  tk_start();
  G_UI_object main = G_UI_bgn_main_window(300, 200);
  G_UI_end_main_window();
  G_UI_bgn_pulldown(main, "&File");
  G_UI_object open = G_UI_add_menu_item("&Open");
  G_UI_object sep = G_UI_add_menu_separator();
  G_UI_object toggle = G_UI_add_menu_toggle("&Grid");
  G_UI_end_pulldown();
  G_UI_object mode = G_UI_bgn_pulldown(main, "&Mode");
  G_UI_object design = G_UI_add_menu_item("&Design");
  G_UI_end_pulldown();
  for (G_UI_object o : {open, sep, toggle, design}) G_UI_set_callback(o, tk_record, o);
  EXPECT_EQ(G_UI_get_object_type(sep), G_UI_TYPE_MENU_ITEM);
  EXPECT_TRUE(bar_action(main, 0, 1)->isSeparator());

  tk_calls().clear();
  bar_action(main, 1, 0)->trigger();
  bar_action(main, 0, 0)->trigger();
  ASSERT_EQ(tk_calls().size(), 2u);
  EXPECT_EQ(tk_calls()[0].object, design);
  EXPECT_EQ(tk_calls()[1].object, open);
  EXPECT_EQ(tk_calls()[1].reason, G_UI_REASON_ACTIVATE);

  // A toggle in a pulldown starts plain; the program sets its check mark,
  // and choosing the item does not change it.
  QAction *grid = bar_action(main, 0, 2);
  EXPECT_FALSE(grid->isChecked());
  // Any non-zero state, -1 too, sets it.
  for (int state : {2, -1}) {
    G_UI_set_menu_state(toggle, state);
    EXPECT_TRUE(grid->isChecked()) << state;
    grid->trigger();
    EXPECT_TRUE(grid->isChecked()) << state;
  }
  G_UI_set_menu_state(toggle, 0);
  EXPECT_FALSE(grid->isChecked());

  G_UI_disable_object(design);
  EXPECT_FALSE(bar_action(main, 1, 0)->isEnabled());
  G_UI_enable_object(design);
  EXPECT_TRUE(bar_action(main, 1, 0)->isEnabled());
  // A disabled pulldown greys its title in the menu bar.
  auto *mw = static_cast<QMainWindow *>(tk_widget(main));
  G_UI_disable_object(mode);
  EXPECT_FALSE(mw->menuBar()->actions().at(1)->isEnabled());
  G_UI_enable_object(mode);
  EXPECT_TRUE(mw->menuBar()->actions().at(1)->isEnabled());
  G_UI_set_object_label(open, "&Open Model");
  EXPECT_EQ(bar_action(main, 0, 0)->text(), QStringLiteral("&Open Model"));
}

// Chooses, from the event loop, the shown popup's entry with that text
// (null: dismisses it); records the texts and check marks shown.
struct popup_answer {
  QString choose;
  QStringList shown;
  QList<bool> checked;
};

void answer_popup(popup_answer *answer) {
  tk_later(30, [answer] {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction *a : menu->actions()) {
      answer->shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
      answer->checked << a->isChecked();
    }
    for (QAction *a : menu->actions())
      if (!answer->choose.isEmpty() && a->text() == answer->choose) {
        menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    menu->close();
  });
}

TEST(Menus, PopupsAreRebuiltAtEveryShowing) {
  tk_start();
  G_UI_object form = G_UI_bgn_form(200, 150);
  G_UI_end_form();
  G_UI_object popup = G_UI_bgn_popup(form, 1);
  G_UI_object a = G_UI_add_menu_item("Alpha");
  G_UI_object b = G_UI_add_menu_item("Beta");
  G_UI_object sep = G_UI_add_menu_separator();
  G_UI_object c = G_UI_add_menu_toggle("Gamma");
  G_UI_end_popup();
  for (G_UI_object o : {popup, a, b, c}) G_UI_set_callback(o, tk_record, o);
  G_UI_open_win(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk_widget(form)));

  // A right-button release over the form shows its popup.
  popup_answer first{QStringLiteral("Gamma"), {}, {}};
  answer_popup(&first);
  tk_calls().clear();
  QTest::mouseClick(tk_widget(form), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_EQ(first.shown, (QStringList{"Alpha", "Beta", "-", "Gamma"}));
  ASSERT_EQ(tk_calls().size(), 3u);
  EXPECT_EQ(tk_calls()[0].object, popup);
  EXPECT_EQ(tk_calls()[0].reason, G_UI_REASON_OPEN);
  EXPECT_EQ(tk_calls()[1].object, c);
  EXPECT_EQ(tk_calls()[1].reason, G_UI_REASON_ACTIVATE);
  EXPECT_EQ(tk_calls()[2].object, popup);
  EXPECT_EQ(tk_calls()[2].reason, G_UI_REASON_CLOSE);

  // Hidden items are left out, the others keep their numbers; state 1
  // shows a check mark, state 2 does not; labels change at the showing.
  G_UI_hide_object(a);
  G_UI_set_menu_state(c, 1);
  G_UI_set_object_label(b, "Beta 2");
  popup_answer second{QStringLiteral("Gamma"), {}, {}};
  answer_popup(&second);
  tk_calls().clear();
  G_UI_show_popup(popup);
  EXPECT_EQ(second.shown, (QStringList{"Beta 2", "-", "Gamma"}));
  EXPECT_EQ(second.checked, (QList<bool>{false, false, true}));
  ASSERT_GE(tk_calls().size(), 2u);
  EXPECT_EQ(tk_calls()[1].object, c);

  G_UI_set_menu_state(c, 2);
  popup_answer third{QString(), {}, {}};  // dismissed: no choice, no CLOSE
  answer_popup(&third);
  tk_calls().clear();
  G_UI_show_popup(popup);
  EXPECT_EQ(third.checked.last(), false);
  ASSERT_EQ(tk_calls().size(), 1u);
  EXPECT_EQ(tk_calls()[0].reason, G_UI_REASON_OPEN);

  // A separator given a label is a string item at the next showing.
  G_UI_set_object_label(sep, "Delta");
  popup_answer fourth{QString(), {}, {}};
  answer_popup(&fourth);
  G_UI_show_popup(popup);
  EXPECT_EQ(fourth.shown, (QStringList{"Beta 2", "Delta", "Gamma"}));
}

TEST(Menus, RightButtonOverADrawingAreaShowsItsPopupInstead) {
  tk_start();
  G_UI_object main = G_UI_bgn_main_window(200, 150);
  G_UI_object area = G_UI_add_draw_area(0, 0, 200, 150);
  G_UI_end_main_window();
  G_UI_object popup = G_UI_bgn_popup(area, 1);
  G_UI_object item = G_UI_add_menu_item("Properties");
  G_UI_end_popup();
  for (G_UI_object o : {area, popup, item}) G_UI_set_callback(o, tk_record, nullptr);
  G_UI_open_win(main);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk_widget(main)));
  tk_pump(20);
  popup_answer answer{QStringLiteral("Properties"), {}, {}};
  answer_popup(&answer);
  tk_calls().clear();
  QTest::mouseClick(tk_widget(area), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
  std::vector<std::pair<G_UI_object, int>> seen;
  for (auto &c : tk_calls())
    if (c.reason != G_UI_REASON_EXPOSE && c.reason != G_UI_REASON_INIT) seen.push_back({c.object, c.reason});
  using call = std::pair<G_UI_object, int>;
  EXPECT_EQ(seen, (std::vector<call>{{area, G_UI_REASON_BUTTON_PRESS},
                                     {popup, G_UI_REASON_OPEN},
                                     {item, G_UI_REASON_ACTIVATE},
                                     {popup, G_UI_REASON_CLOSE}}));
}

}  // namespace

// The main window's icon name is the iconified window's text and the class
// of the program's windows; a form's icon name is its own.
TEST(Windows, IconNameNamesTheWindowAndTheProgramsClass) {
  tk_start();
  G_UI_object main = G_UI_bgn_main_window(300, 200);
  G_UI_end_main_window();
  G_UI_object form = G_UI_bgn_form(100, 100);
  G_UI_end_form();
  G_UI_set_icon_name(main, "TESK Viewer");
  G_UI_set_icon_name(form, "Scenario Manager");
  EXPECT_EQ(tk_widget(main)->windowIconText(), QStringLiteral("TESK Viewer"));
  EXPECT_EQ(tk_widget(form)->windowIconText(), QStringLiteral("Scenario Manager"));
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("TESK Viewer"));
}
