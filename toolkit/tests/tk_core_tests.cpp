// Application, reports, object tree, callbacks, the loop and the help key.
#include "tk_helpers.h"

#include <QCursor>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Identification, StringsAndVersion) {
  // These two are read before tk_start, so they must work without a running application.
  EXPECT_STREQ(G_UI_get_sccs_id(), "@(#) G_UI: Release: 5.1 Created: 95/12/20");
  EXPECT_EQ(G_UI_get_version_id(), 3);
  tk_start();
  // The real size depends on the display the tests run on; only a positive value can be required.
  EXPECT_GT(G_UI_get_screen_width(), 0);
  EXPECT_GT(G_UI_get_screen_height(), 0);
}

// Each misuse ends the process with status -1 and the fatal form.
struct fatal_case {
  const char *name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*misuse)();
  const char *expected;  // regular expression over standard error
};

// Where a case ends a window before the bad call, it does so to reach the intended check;
// otherwise the report could be about the window still open. The patterns are regular expressions:
// a dot matches any character, and the $ in one of them demands that nothing follows, not even a
// line feed.
const fatal_case fatal_cases[] = {
    {"control without parent", [] { G_UI_add_label(0, 0, 10, 10, "x"); },
     "\nFunction: G_UI_GetCurParent, FATAL ERROR\nNo current parent object available"},
    {"form inside dialog",
     [] {
       // The dialog is deliberately left without its end call; that is the misuse being tested.
       G_UI_bgn_dialog(100, 100);
       G_UI_bgn_form(100, 100);
     },
     "Function: G_UI_bgn_form, FATAL ERROR\nG_UI_end... not called for previous window\n"},
    {"panel inside panel",
     [] {
       G_UI_bgn_form(100, 100);
       G_UI_bgn_panel(0, 0, 50, 50);
       G_UI_bgn_panel(0, 0, 50, 50);
     },
     "Function: G_UI_bgn_panel, FATAL ERROR\nG_UI_end... not called for previous panel\n"},
    {"bgn_window on a control",
     [] {
       // The form is ended before G_UI_bgn_window, which leaves the label's type as the only thing
       // wrong.
       G_UI_bgn_form(100, 100);
       G_UI_object label = G_UI_add_label(0, 0, 10, 10, "x");
       G_UI_end_form();
       G_UI_bgn_window(label);
     },
     "Function: G_UI_bgn_window, FATAL ERROR\nIncorrect object type$"},
    {"menu item in a form",
     [] {
       G_UI_bgn_form(100, 100);
       G_UI_add_menu_item("x");
     },
     "Function: G_UI_add_menu_item, FATAL ERROR\ncurrent parent must be a popup or pulldown menu\n"},
    {"pulldown of a form",
     [] {
       G_UI_object form = G_UI_bgn_form(100, 100);
       G_UI_end_form();
       G_UI_bgn_pulldown(form, "File");
     },
     "Function: G_UI_bgn_pulldown, FATAL ERROR\nowner must be a main window\n"},
    {"control in a popup",
     [] {
       // A popup owned by an ended form is correct use, so the failure must come from the input
       // field added to it.
       G_UI_object form = G_UI_bgn_form(100, 100);
       G_UI_end_form();
       G_UI_bgn_popup(form, 0);
       G_UI_add_input(0, 0, 50, 20, 10);
     },
     "Function: G_UI_add_input, FATAL ERROR\nCan't create input field\n"},
    {"label in a pulldown",
     [] {
       // Main window and pulldown are both set up correctly here, so the report has to come from
       // the label. The panel and drawing area cases below are built the same way.
       G_UI_object main = G_UI_bgn_main_window(100, 100);
       G_UI_end_main_window();
       G_UI_bgn_pulldown(main, "File");
       G_UI_add_label(0, 0, 10, 10, "x");
     },
     "Function: G_UI_add_label, FATAL ERROR\nCan't create label\n"},
    {"panel in a pulldown",
     [] {
       G_UI_object main = G_UI_bgn_main_window(100, 100);
       G_UI_end_main_window();
       G_UI_bgn_pulldown(main, "File");
       G_UI_bgn_panel(0, 0, 10, 10);
     },
     "Function: G_UI_bgn_panel, FATAL ERROR\nCan't create panel\n"},
    {"drawing area in a pulldown",
     [] {
       G_UI_object main = G_UI_bgn_main_window(100, 100);
       G_UI_end_main_window();
       G_UI_bgn_pulldown(main, "File");
       G_UI_add_draw_area(0, 0, 10, 10);
     },
     "Function: G_UI_add_draw_area, FATAL ERROR\nCan't create drawing area\n"},
    {"show_popup of a form",
     [] {
       G_UI_object form = G_UI_bgn_form(100, 100);
       G_UI_end_form();
       G_UI_show_popup(form);
     },
     "Function: G_UI_show_popup, FATAL ERROR\nobject must be a popup menu\n"},
};

TEST(Reports, FatalErrorsExitWithStatusMinusOne) {
  // This style runs the test program anew for each death test instead of continuing in a forked
  // copy, which is unreliable once the process has several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const fatal_case &c : fatal_cases) {
    SCOPED_TRACE(c.name);
    // The block runs in the child process, so the toolkit is started there and windows left open
    // do not reach the next case. An exit status keeps only its low 8 bits on POSIX systems, which
    // turns -1 into 255.
    EXPECT_EXIT(
        {
          tk_start();
          c.misuse();
        },
        testing::ExitedWithCode(255), c.expected);
  }
}

// Unlike the fatal cases these calls return, so all of them run in this process and their output
// is compared exactly, not by pattern.
struct warning_case {
  const char *name;
  void (*misuse)();
  const char *expected;  // exact standard error
};

const warning_case warning_cases[] = {
    {"end_form with nothing current", [] { G_UI_end_form(); },
     "\nFunction: G_UI_end_form, WARNING\nNo current window available\n"},
    {"end_window with nothing current", [] { G_UI_end_window(); },
     "\nFunction: G_UI_end_window, WARNING\nNo current window available\n"},
    {"end_panel with nothing current", [] { G_UI_end_panel(); },
     "\nFunction: G_UI_end_panel, WARNING\nNo current panel available\n"},
    {"colormap mode 2", [] { G_UI_set_mode_colormap(2); },
     "\nFunction: G_UI_set_mode_colormap, WARNING\nInvalid mode colormap\n"},
    {"colormap of 300", [] { G_UI_set_num_color(300); },
     "\nFunction: G_UI_set_num_color, WARNING\nInvalid size colormap\n"},
    {"feedback colour", [] { G_UI_feedback_color(); },
     "\nFunction: G_UI_feedback_color, WARNING\nNot implemented\n"},
};

TEST(Reports, WarningsHaveTheirFormAndChangeNothing) {
  tk_start();
  // The toolkit is started once for the whole table. A case must therefore leave no window or
  // panel open, or the later "nothing current" cases would change.
  for (const warning_case &c : warning_cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    c.misuse();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
  }
  // The refused size of 300 must not have been stored; the colormap still counts 64 entries.
  EXPECT_EQ(G_UI_get_num_color(), 64);
}

TEST(Reports, PlaceholdersPrintTheirNameOnStandardOutput) {
  tk_start();
  // Five functions are called but only three lines are expected: the two for GL windows return
  // null and 0 without printing on standard output.
  testing::internal::CaptureStdout();
  EXPECT_EQ(G_UI_get_html_title(nullptr), nullptr);
  EXPECT_EQ(G_UI_goto_html_pos(nullptr, 3), 0);
  EXPECT_EQ(G_UI_set_icon_picture(nullptr, nullptr), 0);
  EXPECT_EQ(G_UI_bgn_gl_window(10, 10), nullptr);
  EXPECT_EQ(G_UI_get_gl_window_xpos(nullptr), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "G_UI_get_html_title: not implemented\n"
            "G_UI_goto_html_pos: not implemented\n"
            "G_UI_set_icon_picture: not implemented\n");
}

TEST(ObjectTree, ChildrenInCreationOrderAndOwners) {
  tk_start();
  // Made before the form exists, so there is no window that could own it. The check at the end
  // expects null for its parent.
  G_UI_object early_dialog = G_UI_bgn_dialog(50, 50);
  G_UI_end_dialog();
  G_UI_object form = G_UI_bgn_form(300, 200);
  G_UI_object label = G_UI_add_label(0, 0, 50, 20, "a");
  G_UI_object panel = G_UI_bgn_panel(10, 30, 200, 100);
  G_UI_object button = G_UI_add_push_button(5, 5, 60, 20, "b");
  G_UI_object toggle = G_UI_add_toggle_button(5, 30, 60, 20, "c");
  G_UI_end_panel();
  G_UI_object input = G_UI_add_input(0, 150, 100, 30, 20);
  G_UI_end_form();
  G_UI_object dialog = G_UI_bgn_dialog(100, 80);
  G_UI_end_dialog();

  // Only direct children count: the form has the label, the panel and the input field, while the
  // two buttons belong to the panel.
  struct {
    G_UI_object obj;
    int type;
    int children;
  } expect[] = {
      {form, G_UI_TYPE_FORM, 3},          {label, G_UI_TYPE_LABEL, 0},
      {panel, G_UI_TYPE_PANEL, 2},        {button, G_UI_TYPE_PUSH_BUTTON, 0},
      {toggle, G_UI_TYPE_TOGGLE_BUTTON, 0}, {input, G_UI_TYPE_INPUT, 0},
      {dialog, G_UI_TYPE_DIALOG, 0},
  };
  for (auto &e : expect) {
    EXPECT_EQ(G_UI_get_object_type(e.obj), e.type);
    EXPECT_EQ(G_UI_get_num_children(e.obj), e.children);
  }
  EXPECT_EQ(G_UI_get_child_object(form, 0), label);
  EXPECT_EQ(G_UI_get_child_object(form, 1), panel);
  EXPECT_EQ(G_UI_get_child_object(form, 2), input);
  // Index 3 is one past the last child. It gives null, as does the negative index below.
  EXPECT_EQ(G_UI_get_child_object(form, 3), nullptr);
  EXPECT_EQ(G_UI_get_child_object(panel, 1), toggle);
  EXPECT_EQ(G_UI_get_child_object(panel, -1), nullptr);

  // The form was already ended when this dialog was made, and it still becomes the owner.
  EXPECT_EQ(G_UI_get_parent_object(dialog), form);
  EXPECT_EQ(G_UI_get_parent_object(early_dialog), nullptr);
  // The parent query gives null for a button although it sits in a panel, so it cannot be used to
  // climb from a control to its container.
  EXPECT_EQ(G_UI_get_parent_object(button), nullptr);
  EXPECT_EQ(G_UI_get_parent_object(form), nullptr);
}

TEST(ObjectTree, LabelsTitlesAndText) {
  tk_start();
  G_UI_object form = G_UI_bgn_form(300, 200);
  G_UI_object label = G_UI_add_label(0, 0, 100, 40, "one\ntwo");
  G_UI_object button = G_UI_add_push_button(0, 50, 100, 20, "\xe9t\xe9");  // Latin-1
  G_UI_object list = G_UI_add_list(0, 80, 100, 60);
  G_UI_object input = G_UI_add_input(0, 150, 100, 30, 20);
  G_UI_end_form();

  // Each getter has its own buffer: another getter that reads the same
  // kind of text leaves it alone.
  G_UI_set_input_string(input, "typed");
  // This pointer and the next are held across many later calls and compared only further down. A
  // buffer shared between the getters would have been overwritten by then.
  const char *title = G_UI_get_title(form);
  const char *typed = G_UI_get_input_string(input);
  EXPECT_STREQ(G_UI_get_object_text(label), "one\r\ntwo");
  EXPECT_STREQ(G_UI_get_object_label(input), "typed");
  // The field changes after its text was fetched. The earlier pointer must keep "typed", since
  // G_UI_get_input_string is not called again.
  G_UI_set_input_string(input, "other");
  EXPECT_STREQ(G_UI_get_object_label(input), "other");
  G_UI_object dialog = G_UI_bgn_dialog(50, 50);
  G_UI_end_dialog();
  // No title was set, so the window reports a default one that depends on its kind: "Dialog" here,
  // "form" and "Draw" for the others.
  EXPECT_STREQ(G_UI_get_object_text(dialog), "Dialog");
  EXPECT_STREQ(title, "form");
  EXPECT_STREQ(typed, "typed");

  G_UI_object area = G_UI_bgn_draw_area(80, 60);
  G_UI_end_draw_area();
  EXPECT_STREQ(G_UI_get_title(area), "Draw");
  EXPECT_STREQ(G_UI_get_object_text(area), "Draw");
  EXPECT_STREQ(G_UI_get_title(form), "form");
  EXPECT_STREQ(G_UI_get_object_text(form), "form");
  G_UI_set_title(form, "Settings");
  EXPECT_STREQ(G_UI_get_title(label), "Settings");  // the label's top-level window
  EXPECT_STREQ(G_UI_get_object_text(label), "one\r\ntwo");
  // A list has no single text of its own and gives null.
  EXPECT_EQ(G_UI_get_object_text(list), nullptr);

  // Bare line feeds get a carriage return; existing pairs stay as they are.
  G_UI_set_object_label(label, "a\r\nb\nc");
  EXPECT_STREQ(G_UI_get_object_label(label), "a\r\nb\r\nc");

  auto *b = qobject_cast<QPushButton *>(tk_widget(button));
  ASSERT_NE(b, nullptr);
  // The label was given as Latin-1 bytes and is compared with the same word in UTF-8; both
  // spellings must reach the button as equal text.
  EXPECT_EQ(b->text(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
  G_UI_set_object_label(button, "\xc3\xa9t\xc3\xa9");  // UTF-8
  EXPECT_EQ(b->text(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
}

TEST(Callbacks, ReasonOnlyWhileTheCallbackRuns) {
  tk_start();
  // The callbacks use these from inside lambdas without captures, so they have to be static. The
  // -1 marks a callback that never ran, as 0 is what G_UI_get_reason gives outside one.
  static G_UI_object outer_button, inner_button;
  static int seen_outer = -1, seen_inner_from_outer = -1, seen_inner = -1;
  G_UI_bgn_form(200, 100);
  outer_button = G_UI_add_push_button(0, 0, 80, 30, "outer");
  inner_button = G_UI_add_push_button(100, 0, 80, 30, "inner");
  G_UI_end_form();
  G_UI_set_callback(inner_button, [](G_UI_object o, void *) {
    seen_inner = G_UI_get_reason(o);
    // Reads the outer button's reason from within the inner callback, to show that a nested report
    // does not overwrite it.
    seen_inner_from_outer = G_UI_get_reason(outer_button);
  }, nullptr);
  G_UI_set_callback(outer_button, [](G_UI_object o, void *data) {
    seen_outer = G_UI_get_reason(o);
    EXPECT_EQ(data, reinterpret_cast<void *>(42));
    // The click runs the inner callback to its end before this one returns, which is how the two
    // come to be nested.
    static_cast<QPushButton *>(tk_widget(inner_button))->click();
  }, reinterpret_cast<void *>(42));

  // Outside a callback the reason is 0. The same is required again after the click, for both
  // buttons.
  EXPECT_EQ(G_UI_get_reason(outer_button), 0);
  static_cast<QPushButton *>(tk_widget(outer_button))->click();
  EXPECT_EQ(seen_outer, G_UI_REASON_ACTIVATE);
  EXPECT_EQ(seen_inner, G_UI_REASON_ACTIVATE);
  EXPECT_EQ(seen_inner_from_outer, G_UI_REASON_ACTIVATE);  // outer's own, still running
  EXPECT_EQ(G_UI_get_reason(outer_button), 0);
  EXPECT_EQ(G_UI_get_reason(inner_button), 0);
}

TEST(Loop, WorkProcedureRunsOnlyWhileTheQueueIsEmpty) {
  tk_start();
  static int work_runs = 0;
  static std::vector<int> order;  // 1 = event, 0 = work
  // The first run queues three timers, so the record must read 0, 1, 1, 1, 0: work, the whole
  // burst, then work again. The third run removes the procedure.
  G_UI_set_workproc([](void *) {
    ++work_runs;
    order.push_back(0);
    if (work_runs == 1) {
      // A burst of events: every one is processed before the next work step.
      for (int i = 0; i < 3; ++i) QTimer::singleShot(0, [] { order.push_back(1); });
    }
    if (work_runs >= 3) {
      G_UI_set_workproc(nullptr, nullptr);
      QTimer::singleShot(0, [] {});  // something to wake the blocking wait
    }
  }, nullptr);
  // The limit of ten turns keeps the test from running on if the work procedure is never called.
  for (int i = 0; i < 10 && work_runs < 3; ++i) G_UI_next_event();
  // Stops the test before the entries are read, as indexing a shorter vector would be undefined.
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[2], 1);
  EXPECT_EQ(order[3], 1);
  EXPECT_EQ(order[4], 0);
}

TEST(Loop, PendingEventSeesWithoutTaking) {
  tk_start();
  static int delivered = 0;
  // Clears events left over from the start, without which the first query could already answer 1.
  QCoreApplication::processEvents();
  EXPECT_EQ(G_UI_pending_event(), 0);
  QTimer::singleShot(0, [] { ++delivered; });
  tk_pump(5);
  QTimer::singleShot(0, [] { ++delivered; });
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(G_UI_pending_event(), 1);
  // Asked a second time with nothing in between: the answer stays 1 because the query must not
  // consume the event.
  EXPECT_EQ(G_UI_pending_event(), 1);
  while (G_UI_pending_event()) G_UI_next_event();
  // Both timers were delivered, and once each, however often the queue was queried.
  EXPECT_EQ(delivered, 2);
}

TEST(Loop, ExitEndsTheLoopUnlessVetoed) {
  tk_start();
  static int veto = 1;
  static int asked = 0;
  G_UI_object form = G_UI_bgn_form(100, 100);
  G_UI_end_form();
  // A result of 0 forbids the exit and 1 allows it; the static flag lets the test change the
  // answer later on.
  G_UI_set_exitproc([](void *) {
    ++asked;
    return veto ? 0 : 1;
  }, nullptr);
  G_UI_open_win(form);
  // Called with no loop running: the procedure is asked once, refuses, and the form must still
  // exist and be visible.
  G_UI_exit();
  EXPECT_EQ(asked, 1);
  EXPECT_NE(tk_widget(form), nullptr);
  EXPECT_TRUE(tk_widget(form)->isVisible());

  veto = 0;
  // G_UI_main_loop blocks, so the exit has to be scheduled before it starts.
  tk_later(10, [] { G_UI_exit(); });
  G_UI_main_loop();  // returns once the quit message arrives
  EXPECT_EQ(asked, 2);
  // Once the loop has ended, the form's handle no longer leads to a widget.
  EXPECT_EQ(tk_widget(form), nullptr);  // windows destroyed
}

TEST(Loop, AQuitTakenInsideACallbackEndsTheMainLoop) {
  tk_start();
  static int steps_inside = 0;
  G_UI_object form = G_UI_bgn_form(100, 100);
  G_UI_object button = G_UI_add_push_button(0, 0, 50, 20, "run");
  G_UI_end_form();
  // A long run keeps the windows alive by stepping the loop itself.
  G_UI_set_callback(button, [](G_UI_object, void *) {
    // The quit is requested first and then taken by the inner loop below, not by the main loop.
    // The main loop must still notice it, or G_UI_main_loop would never return.
    G_UI_exit();
    while (G_UI_pending_event()) {
      G_UI_next_event();
      ++steps_inside;
    }
  }, nullptr);
  // The click comes from a timer so that it happens inside the main loop, with the callback's own
  // stepping nested in it. The handle is copied into the lambda.
  tk_later(10, [=] { static_cast<QPushButton *>(tk_widget(button))->click(); });
  G_UI_main_loop();
  EXPECT_GE(steps_inside, 1);
  EXPECT_EQ(tk_widget(form), nullptr);
}

TEST(Loop, MainLoopShowsWindowsByShowState) {
  tk_start();
  G_UI_object shown = G_UI_bgn_form(100, 100);
  G_UI_end_form();
  G_UI_object hidden = G_UI_bgn_form(100, 100);
  G_UI_end_form();
  // Show states are set before the loop starts: this form is to stay hidden, the next one to
  // appear as an icon, while the first has none set and is shown.
  G_UI_hide_win(hidden);
  G_UI_object iconified = G_UI_bgn_form(100, 100);
  G_UI_end_form();
  G_UI_close_win(iconified);
  G_UI_object dialog = G_UI_bgn_dialog(100, 100);
  G_UI_end_dialog();
  // The checks must run while the loop is running, as its end destroys the windows. The exit at
  // the end of this function is also what lets the test finish.
  tk_later(20, [=] {
    EXPECT_TRUE(tk_widget(shown)->isVisible());
    EXPECT_FALSE(tk_widget(hidden)->isVisible());
    EXPECT_TRUE(tk_widget(iconified)->isMinimized());
    // The loop does not show a dialog by itself, although no call has hidden it.
    EXPECT_FALSE(tk_widget(dialog)->isVisible());
    G_UI_exit();
  });
  G_UI_main_loop();
}

TEST(Loop, CloseBoxQuitsAndExits) {
  tk_start();
  static bool veto = true;
  G_UI_object form = G_UI_bgn_form(100, 100);
  G_UI_end_form();
  G_UI_set_callback(form, tk_record, nullptr);
  G_UI_set_exitproc([](void *) { return veto ? 0 : 1; }, nullptr);
  G_UI_open_win(form);
  tk_calls().clear();
  // The close box first reports the quit reason to the form's callback and is then subject to the
  // exit procedure, so a refused close still gives one report.
  tk_widget(form)->close();
  ASSERT_EQ(tk_calls().size(), 1u);
  EXPECT_EQ(tk_calls()[0].reason, G_UI_REASON_QUIT);
  EXPECT_TRUE(tk_widget(form)->isVisible());  // vetoed: nothing beyond the reason
  veto = false;
  tk_widget(form)->close();
  // The second close was allowed, so the next event taken is the quit: the call returns 0 and the
  // windows are gone.
  EXPECT_EQ(G_UI_next_event(), 0);
  EXPECT_EQ(tk_widget(form), nullptr);
}

TEST(Help, F1WalksUpToTheFirstHelpProcedure) {
  tk_start();
  static G_UI_object helped = nullptr;
  static void *helped_data = nullptr;
  G_UI_object form = G_UI_bgn_form(300, 200);
  G_UI_bgn_panel(50, 40, 200, 120);
  G_UI_object button = G_UI_add_push_button(10, 20, 100, 30, "no help");
  G_UI_end_panel();
  G_UI_end_form();
  // Only the form has a help procedure. F1 on the button must therefore pass the button and the
  // panel, and the object handed over is the form, not the button.
  G_UI_set_helpproc(form, [](G_UI_object o, void *data) {
    helped = o;
    helped_data = data;
  }, reinterpret_cast<void *>(7));
  G_UI_open_win(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk_widget(form)));

  QWidget *b = tk_widget(button);
  // The help position is taken from the pointer and a key event carries none, so the pointer must
  // be placed before F1 is sent.
  QCursor::setPos(b->mapToGlobal(QPoint(5, 6)));
  QTest::keyClick(b, Qt::Key_F1);
  EXPECT_EQ(helped, form);
  EXPECT_EQ(helped_data, reinterpret_cast<void *>(7));
  EXPECT_EQ(G_UI_get_helpdata(form), reinterpret_cast<void *>(7));
  // Relative to the form: panel at (50, 40), button at (10, 20) in it.
  EXPECT_EQ(G_UI_get_help_xpos(), 50 + 10 + 5);
  EXPECT_EQ(G_UI_get_help_ypos(), 40 + 20 + 6);

  // A drawing area counts its rows from the bottom.
  G_UI_bgn_window(form);
  G_UI_object area = G_UI_add_draw_area(0, 0, 40, 30);
  G_UI_end_window();
  G_UI_set_helpproc(area, [](G_UI_object o, void *) { helped = o; }, nullptr);
  // The pointer is on the area's top row. Counted from the bottom of an area 30 pixels high, that
  // is 30 - 1 - 0 = 29.
  QCursor::setPos(tk_widget(area)->mapToGlobal(QPoint(3, 0)));
  QTest::keyClick(tk_widget(area), Qt::Key_F1);
  EXPECT_EQ(helped, area);
  EXPECT_EQ(G_UI_get_help_xpos(), 3);
  EXPECT_EQ(G_UI_get_help_ypos(), 29);

  // The button's own procedure wins once it has one.
  QCursor::setPos(b->mapToGlobal(QPoint(5, 6)));
  G_UI_set_helpproc(button, [](G_UI_object o, void *) { helped = o; }, nullptr);
  QTest::keyClick(b, Qt::Key_F1);
  EXPECT_EQ(helped, button);
  // The position is now relative to the button itself, so the same pointer spot that gave 65 for
  // the form gives 5.
  EXPECT_EQ(G_UI_get_help_xpos(), 5);
}

TEST(Keys, CharactersTypedIntoAWindowReachItsDrawingAreas) {
  tk_start();
  static std::vector<int> keys;
  G_UI_object form = G_UI_bgn_form(200, 100);
  G_UI_bgn_panel(0, 0, 200, 100);
  G_UI_object area = G_UI_add_draw_area(10, 10, 50, 50);
  G_UI_end_panel();
  G_UI_end_form();
  G_UI_set_callback(area, [](G_UI_object o, void *) {
    // The area may be called for other reasons as well, such as drawing; only key reports are
    // collected.
    if (G_UI_get_reason(o) == G_UI_REASON_KEY) keys.push_back(G_UI_get_draw_area_key(o));
  }, nullptr);
  G_UI_open_win(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk_widget(form)));
  // The key is sent to the form, not to the area. It has to find its way down through the panel
  // and arrive exactly once.
  QTest::keyClick(tk_widget(form), 'q');
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], 'q');
}

}  // namespace
