// Colormaps, the simple forms, the file selector and timers.
#include "tk_helpers.h"

#include "pk_probe.h"
#include "pk_timers.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

void expect_rgb(int index, float r, float g, float b) {
  const float *c = G_UI_get_rgb_color(index);
  EXPECT_NEAR(c[0], r, 1e-6) << index;
  EXPECT_NEAR(c[1], g, 1e-6) << index;
  EXPECT_NEAR(c[2], b, 1e-6) << index;
}

TEST(Colormaps, ViewerStartUpGrantsWhatItAsksFor) {
  tk_start();
  EXPECT_EQ(G_UI_get_num_color(), 64);
  EXPECT_GE(G_UI_detect_num_color(), 256);
  EXPECT_EQ(G_UI_detect_mode_colormap(), 0);
  G_UI_set_mode_colormap(0);
  G_UI_set_num_color(180);
  G_UI_disable_feedback();
  G_UI_create_colormap();
  G_UI_init_colormap();
  EXPECT_EQ(G_UI_get_num_color(), 180);
  EXPECT_EQ(G_UI_feedback_color(), 1);

  const float defaults[16][3] = {
      {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1},
      {.9f, .9f, .9f}, {.8f, .8f, .8f}, {.7f, .7f, .7f}, {.6f, .6f, .6f},
      {.5f, .5f, .5f}, {.4f, .4f, .4f}, {.3f, .3f, .3f}, {.2f, .2f, .2f}};
  for (int i = 0; i < 16; ++i) expect_rgb(i, defaults[i][0], defaults[i][1], defaults[i][2]);
  for (int i = 16; i < 180; ++i)
    for (int k = 0; k < 3; ++k) {
      float v = G_UI_get_rgb_color(i)[k] * 10.0f;
      EXPECT_NEAR(v, std::round(v), 1e-4) << i;  // multiples of 0.1
      EXPECT_LE(v, 9.0001f);
    }

  // The size is fixed once created; entries change one at a time.
  G_UI_set_num_color(20);
  G_UI_create_colormap();
  EXPECT_EQ(G_UI_get_num_color(), 180);
  G_UI_map_color(179, 0.25f, 0.5f, 0.75f);
  expect_rgb(179, 0.25f, 0.5f, 0.75f);
  struct {
    void (*call)();
    const char *expected;
  } refused[] = {
      {[] { G_UI_map_color(180, 0, 0, 0); },
       "\nFunction: G_UI_map_color, WARNING\nEntry in colormap out of range, 180\n"},
      {[] { G_UI_get_rgb_color(-1); },
       "\nFunction: G_UI_get_rgb_color, WARNING\nEntry in colormap out of range, -1\n"},
  };
  for (auto &r : refused) {
    testing::internal::CaptureStderr();
    r.call();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.expected);
  }
  EXPECT_EQ(G_UI_get_rgb_color(-1), G_UI_get_rgb_color(0));
}

TEST(Colormaps, SmallColormapHasNoRandomColours) {
  tk_start();
  G_UI_set_num_color(12);
  G_UI_create_colormap();
  G_UI_init_colormap();
  EXPECT_EQ(G_UI_get_num_color(), 12);
  // Each grey is the float nearest its tenth.
  const float greys[] = {.9f, .8f, .7f, .6f};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(G_UI_get_rgb_color(8 + i)[k], greys[i]) << 8 + i;
}

TEST(Colormaps, RgbModeHasWhiteAndBlackOnly) {
  tk_start();
  G_UI_set_mode_colormap(1);
  EXPECT_EQ(G_UI_get_num_color(), 2);
  G_UI_set_num_color(100);
  EXPECT_EQ(G_UI_get_num_color(), 2);
  G_UI_create_colormap();
  G_UI_init_colormap();
  G_UI_map_color(1, 1, 0, 0);  // nothing in RGB mode
  expect_rgb(0, 1, 1, 1);
  expect_rgb(1, 0, 0, 0);
  EXPECT_EQ(G_UI_feedback_color(), 0);

  // No palette was made in RGB mode: back in colormap mode it is made then.
  G_UI_set_mode_colormap(0);
  G_UI_set_num_color(40);
  G_UI_create_colormap();
  EXPECT_EQ(G_UI_get_num_color(), 40);
}

// What the screen shows of a widget: the window's backing store, not a
// fresh rendering, so a repaint that never happened shows.
QColor shown_pixel(G_UI_object obj, QPoint at) {
  QWidget *w = tk_widget(obj);
  QPoint in_window = w->mapTo(w->window(), at);
  QImage screen = QGuiApplication::primaryScreen()->grabWindow(w->window()->winId()).toImage();
  return screen.pixelColor(in_window);
}

TEST(Colormaps, AnEntryChangeRepaintsTheWindowsThatShowIt) {
  tk_start();
  G_UI_create_colormap();
  G_UI_init_colormap();
  G_UI_object form = G_UI_bgn_form(120, 80);
  G_UI_object in_form = G_UI_add_label(0, 0, 120, 80, "");
  G_UI_end_form();
  G_UI_object dialog = G_UI_bgn_dialog(120, 80);
  G_UI_object in_dialog = G_UI_add_label(0, 0, 120, 80, "");  // straight in a dialog
  G_UI_end_dialog();
  G_UI_set_object_color(in_form, 20);
  G_UI_set_object_color(in_dialog, 20);
  G_UI_map_color(20, 1, 0, 0);
  G_UI_open_win(form);
  G_UI_open_dialog(dialog, 1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk_widget(form)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk_widget(dialog)));
  for (G_UI_object label : {in_form, in_dialog})
    ASSERT_TRUE(tk_pump_until([=] { return shown_pixel(label, {10, 10}) == QColor(255, 0, 0); }));
  G_UI_map_color(20, 0, 0, 1);  // no drawing by the program
  for (G_UI_object label : {in_form, in_dialog})
    EXPECT_TRUE(tk_pump_until([=] { return shown_pixel(label, {10, 10}) == QColor(0, 0, 255); }, 2000))
        << (label == in_form ? "form" : "dialog");
}

// ---- Simple forms -----------------------------------------------------------------------

// Answers the next modal message box from the event loop: presses the
// button with that text, or closes the box with its close box when null.
void answer_form(const char *button, QString *text_seen, QString *title_seen = nullptr) {
  tk_later(30, [=] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    if (text_seen) *text_seen = box->text();
    if (title_seen) *title_seen = box->windowTitle();
    if (!button) {
      box->close();
      return;
    }
    for (QAbstractButton *b : box->buttons())
      if (b->text().remove('&') == button) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no button " << button;
    box->close();
  });
}

TEST(SimpleForms, AnswersAndCloseBoxes) {
  tk_start();
  struct {
    int (*ask)();
    const char *button;  // null: the close box
    int answer;
  } cases[] = {
      {[] { return G_UI_show_question(nullptr, "Q", "Sure?", nullptr, nullptr); }, "Yes", 1},
      {[] { return G_UI_show_question(nullptr, "Q", "Sure?", nullptr, nullptr); }, "No", 0},
      {[] { return G_UI_show_question(nullptr, "Q", "Sure?", nullptr, nullptr); }, nullptr, 0},
      {[] { return G_UI_show_choice(nullptr, "C", "Save?", nullptr, nullptr); }, "Yes", 1},
      {[] { return G_UI_show_choice(nullptr, "C", "Save?", nullptr, nullptr); }, "No", 0},
      {[] { return G_UI_show_choice(nullptr, "C", "Save?", nullptr, nullptr); }, "Cancel", 2},
      {[] { return G_UI_show_choice(nullptr, "C", "Save?", nullptr, nullptr); }, nullptr, 2},
  };
  for (auto &c : cases) {
    answer_form(c.button, nullptr);
    EXPECT_EQ(c.ask(), c.answer) << (c.button ? c.button : "close box");
  }
}

// Enter answers a question with its default button: Yes for a plain
// question, No for one asked before something that must not happen by a
// stray key press.
TEST(SimpleForms, EnterAnswersWithTheDefaultButton) {
  tk_start();
  struct {
    int (*ask)(G_UI_object, const char *, const char *, const char *, const char *);
    int answer;
  } cases[] = {{G_UI_show_question, 1}, {G_UI_show_question_default_no, 0}};
  for (auto &c : cases) {
    int entered = pk_probe_forms_entered();
    pk_probe_enter_next_form();
    EXPECT_EQ(c.ask(nullptr, "Q", "Run it?", nullptr, nullptr), c.answer);
    EXPECT_EQ(pk_probe_forms_entered(), entered + 1) << "Enter left the form open";
  }
}

// Forms have a close box but no minimise or maximise button, their
// buttons show words without stock icons, and the About box (no icon)
// starts its text at the margin instead of leaving room for an icon.
TEST(SimpleForms, FormsAreDialogsWithPlainButtonsAndNoIconGap) {
  tk_start();
  struct Seen {
    Qt::WindowFlags flags;
    bool button_icons = false;
    int text_left = -1, margin = -1;
  };
  auto look = [](Seen *seen) {
    tk_later(30, [=] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen->flags = box->windowFlags();
      for (QAbstractButton *b : box->buttons()) seen->button_icons |= !b->icon().isNull();
      if (QLabel *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        seen->text_left = text->geometry().left();
        seen->margin = box->layout()->contentsMargins().left();
      }
      box->close();
    });
  };
  Seen question, about;
  look(&question);
  G_UI_show_question(nullptr, "Q", "Sure?", nullptr, nullptr);
  look(&about);
  G_UI_show_about(nullptr, "About", "TESK\nRelease 1");
  for (const Seen *s : {&question, &about}) {
    EXPECT_FALSE(s->flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(s->flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(s->flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(s->flags & Qt::CustomizeWindowHint);  // tells the window manager the buttons
    EXPECT_FALSE(s->button_icons);
  }
  ASSERT_GE(about.margin, 0);
  EXPECT_EQ(about.text_left, about.margin);
}

TEST(SimpleForms, LinesJoinedOnlyAfterASecondLine) {
  tk_start();
  QString text, title;
  answer_form("OK", &text, &title);
  G_UI_show_message(nullptr, "TESK Viewer", "one", "two", "three");
  EXPECT_EQ(text, QStringLiteral("one\ntwo\nthree"));
  EXPECT_EQ(title, QStringLiteral("TESK Viewer"));
  answer_form("OK", &text);
  G_UI_show_error(nullptr, "TESK Viewer", "one", nullptr, "three");
  EXPECT_EQ(text, QStringLiteral("one"));
  answer_form("OK", &text);
  G_UI_show_about(nullptr, "About", "TESK\nRelease 1");
  EXPECT_EQ(text, QStringLiteral("TESK\nRelease 1"));
  std::string longer(2000, 'x');
  answer_form("OK", &text);
  G_UI_show_message(nullptr, "T", longer.c_str(), nullptr, nullptr);
  EXPECT_EQ(text.size(), 1023);
  // UTF-8 text is cut before the character the limit would split, and
  // still reads as UTF-8.
  std::string accents;
  for (int i = 0; i < 1000; ++i) accents += "\xc3\xa9";
  answer_form("OK", &text);
  G_UI_show_message(nullptr, "T", accents.c_str(), nullptr, nullptr);
  EXPECT_EQ(text, QString(511, QChar(0xe9)));
}

// ---- File selector ---------------------------------------------------------------------

std::string cwd() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(FileSelector, ReturnsThePathAndKeepsTheCurrentDirectory) {
  tk_start();
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("tk_files_" + std::to_string(getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "map.gif") << "GIF89a";
  std::string before = cwd();
  static const char filter[] = "Gif files (*.gif)\0*.gif\0All files\0*\0";

  // Cancelled, after the user wandered off to another directory.
  tk_later(50, [dir] {
    auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->selectedNameFilter(), QStringLiteral("Gif files (*.gif)"));
    ASSERT_EQ(chdir((dir / "sub").c_str()), 0);
    d->reject();
  });
  EXPECT_EQ(G_UI_show_fileselector(nullptr, "Open", dir.c_str(), filter, nullptr), nullptr);
  EXPECT_EQ(cwd(), before);

  // "*.*" is every file, names without a dot included.
  static const char every[] = "All files (*.*)\0*.*\0Views\0*.vdf;*.idf\0";
  tk_later(50, [] {
    auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nameFilters(),
              (QStringList{QStringLiteral("All files (*)"), QStringLiteral("Views (*.vdf *.idf)")}));
    d->reject();
  });
  EXPECT_EQ(G_UI_show_fileselector(nullptr, "Open", dir.c_str(), every, nullptr), nullptr);

  tk_later(50, [] {
    auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    QMetaObject::invokeMethod(d, "accept");
  });
  const char *chosen = G_UI_show_fileselector(nullptr, "Open", dir.c_str(), filter, "map.gif");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(fs::path(chosen), dir / "map.gif");
  EXPECT_EQ(cwd(), before);
  fs::remove_all(dir);
}

// ---- File handlers -----------------------------------------------------------------------

// The procedure runs from the event loop when the descriptor has data or
// has reached its end, never while the handler is stopped, and may stop
// its own handler; the descriptor is the caller's to read and close.
TEST(FileHandlers, TheProcedureRunsWhenThereIsSomethingToRead) {
  tk_start();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  G_UI_filehdr h = G_UI_create_filehdr();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(G_UI_start_filehdr(h), 0);  // neither descriptor nor procedure
  static std::string got;
  static int calls = 0;
  static bool stop_inside = false;
  EXPECT_EQ(G_UI_set_filehdrproc(h, [](G_UI_filehdr handler, void *data) {
    calls++;
    char buf[64];
    ssize_t n = read(*static_cast<int *>(data), buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    if (n == 0 || stop_inside) G_UI_stop_filehdr(handler);
  }, &fds[0]), 1);
  EXPECT_EQ(G_UI_start_filehdr(h), 0);  // no descriptor yet
  EXPECT_EQ(G_UI_set_filehdr_fd(h, fds[0]), 1);
  EXPECT_EQ(G_UI_start_filehdr(h), 1);
  EXPECT_EQ(G_UI_filehdr_running(h), 1);
  tk_pump(30);
  EXPECT_EQ(calls, 0);  // nothing to read: not called

  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  ASSERT_TRUE(tk_pump_until([] { return got == "abc"; }));
  // Stopped: data waits in the pipe.
  EXPECT_EQ(G_UI_stop_filehdr(h), 1);
  EXPECT_EQ(G_UI_filehdr_running(h), 0);
  int before = calls;
  ASSERT_EQ(write(fds[1], "de", 2), 2);
  tk_pump(30);
  EXPECT_EQ(calls, before);
  // Started again it is read; stopped from inside its own procedure.
  stop_inside = true;
  EXPECT_EQ(G_UI_start_filehdr(h), 1);
  ASSERT_TRUE(tk_pump_until([h] { return !G_UI_filehdr_running(h); }));
  EXPECT_EQ(got, "abcde");
  // The end of the pipe is something to read too.
  stop_inside = false;
  close(fds[1]);
  before = calls;
  EXPECT_EQ(G_UI_start_filehdr(h), 1);
  ASSERT_TRUE(tk_pump_until([h] { return !G_UI_filehdr_running(h); }));
  EXPECT_EQ(calls, before + 1);
  close(fds[0]);
  EXPECT_EQ(G_UI_set_filehdr_fd(h, -1), 1);
  EXPECT_EQ(G_UI_start_filehdr(h), 0);
  EXPECT_EQ(G_UI_set_filehdr_fd(nullptr, 3), 0);
  EXPECT_EQ(G_UI_stop_filehdr(nullptr), 0);
  EXPECT_EQ(G_UI_filehdr_running(nullptr), 0);
}

// ---- Timers ----------------------------------------------------------------------------

TEST(Timers, TicksKeepToTheIntervalAndStopInside) {
  tk_start();
  G_UI_timer t = G_UI_create_timer();
  EXPECT_EQ(G_UI_timer_running(t), 0);
  EXPECT_EQ(t->interval, 1000);
  static int ticks = 0;
  static G_UI_timer seen = nullptr;
  G_UI_set_timerproc(t, [](G_UI_timer timer, void *data) {
    seen = timer;
    EXPECT_EQ(data, reinterpret_cast<void *>(5));
    if (++ticks == 3) G_UI_stop_timer(timer);
  }, reinterpret_cast<void *>(5));
  G_UI_set_timer_interval(t, 20);
  G_UI_start_timer(t);
  G_UI_start_timer(t);  // running already: nothing
  EXPECT_EQ(G_UI_timer_running(t), 1);
  ASSERT_TRUE(tk_pump_until([t] { return !G_UI_timer_running(t); }));
  tk_pump(100);  // several intervals more
  EXPECT_EQ(ticks, 3);  // stopped inside its own procedure: not set again
  EXPECT_EQ(seen, t);

  // Stopped and started again inside its procedure, then busy a while:
  // armed with the interval, not with the interval plus a correction.
  static int restarts = 0;
  G_UI_set_timerproc(t, [](G_UI_timer timer, void *) {
    EXPECT_EQ(timer->current_period, 50) << restarts;  // as the last tick left it
    G_UI_stop_timer(timer);
    if (++restarts < 3) G_UI_start_timer(timer);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // work after the restart
  }, nullptr);
  G_UI_set_timer_interval(t, 50);
  G_UI_start_timer(t);
  ASSERT_TRUE(tk_pump_until([t] { return !G_UI_timer_running(t); }));
  EXPECT_EQ(restarts, 3);
}

TEST(Timers, ALateTickShortensTheNextPeriod) {
  tk_start();
  // The rule itself, on the tick counts: interval 100, armed at 1000 with
  // a period of 100.
  struct {
    unsigned int now;
    int period;
  } rule[] = {
      {1130, 70},   // 30 ms late: the next one comes 30 ms sooner
      {1080, 120},  // 20 ms early: later by as much
      {1100, 100},  // on time
      {1300, 0},    // later than a whole interval: at once, never below 0
      {1000, 100},  // no time gone by: no correction
      {900, 100},   // the clock before the start tick: no correction
  };
  G_UI_timer t = G_UI_create_timer();
  G_UI_set_timer_interval(t, 100);
  t->current_period = 100;
  t->start_tick = 1000;
  for (auto &r : rule) EXPECT_EQ(pk_timer_next_period(t, r.now), r.period) << r.now;

  // A real timer whose procedure makes its first tick 30 ms late.  The
  // second tick reads the period the first one set, and stops the timer,
  // so how long the machine takes to deliver the ticks does not matter.
  static int periods[2] = {0, 0};
  static int ticks = 0;
  G_UI_set_timerproc(t, [](G_UI_timer timer, void *) {
    if (ticks == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    periods[ticks] = timer->current_period;
    if (++ticks == 2) G_UI_stop_timer(timer);
  }, nullptr);
  G_UI_start_timer(t);
  EXPECT_EQ(t->current_period, 100);
  ASSERT_TRUE(tk_pump_until([] { return ticks == 2; }));
  EXPECT_EQ(periods[0], 100);
  // At least 30 ms late (a busy machine only makes it later still), so at
  // least that much sooner; 1 ms for the millisecond rounding.
  EXPECT_GE(periods[1], 0);
  EXPECT_LE(periods[1], 71);
}

}  // namespace
