// Drawing areas as objects: events and their details, the backing store and
// its INIT, double buffering, and colormap changes shown without drawing.
#include "draw_fixture.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The tests drive one drawing area with synthetic Qt events, window changes and drawing calls,
// then check what its callback was told and which pixels result. Where events matter, the callback
// appends a snapshot to one shared list, and the test compares reasons, order and details. Where
// drawing matters, the backing store and the window are read separately, since either can hold
// something the other lacks. The list outlives a single test, so it has to be cleared before the
// events of interest.
struct Seen {
  int reason;
  int button, mod, key;
  float x, y;
  bool current;  // the area was the current drawing area in the callback
};

std::vector<Seen> seen;

// The details are read here, inside the callback, because they are reset once it returns. The
// values follow the member order of Seen, so a new member has to be added at the same place in
// both.
void record(G_UI_object obj, void *) {
  seen.push_back({G_UI_get_reason(obj), G_UI_get_draw_area_but(obj), G_UI_get_draw_area_mod(obj),
                  G_UI_get_draw_area_key(obj), G_UI_get_draw_area_xpos(obj), G_UI_get_draw_area_ypos(obj),
                  G_UI_get_draw_area() == obj});
}

// Delivery is synchronous: what the event triggers directly is already in the list when this
// returns. `button` is the one that changed and `held` is the state after the event, so a move
// passes NoButton and a release leaves its own button out of `held`.
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, mods);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace

TEST_F(DrawAreaTest, FirstEventIsPrecededByInitAndPositionsAreFlipped) {
  seen.clear();
  G_UI_set_callback(area_, record, nullptr);
  QWidget *w = area_->window;
  mouse(w, QEvent::MouseButtonPress, QPoint(7, 0), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  // One press gives two records, because the area's first event brings INIT ahead of it. The
  // assertion stops the test before the indexing below could run past the end.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].reason, G_UI_REASON_INIT);
  EXPECT_FALSE(backing().isNull());
  EXPECT_EQ(seen[1].reason, G_UI_REASON_BUTTON_PRESS);
  EXPECT_EQ(seen[1].button, 1);
  EXPECT_EQ(seen[1].mod, 1);
  EXPECT_EQ(seen[1].x, 7.0f);
  // Drawing coordinates count rows from the bottom: widget row 0 becomes H - 1 - 0, while column 7
  // stays 7.
  EXPECT_EQ(seen[1].y, H - 1.0f);  // the top row
  EXPECT_TRUE(seen[1].current);
  // After the callback the details are cleared and no area is current.
  EXPECT_EQ(G_UI_get_draw_area_but(area_), 0);
  EXPECT_EQ(G_UI_get_draw_area(), nullptr);
  testing::internal::CaptureStderr();
  G_UI_draw_point(1, 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Function: G_UI_draw_point, WARNING\nNo valid drawing area available\n"),
            std::string::npos);
}

TEST_F(DrawAreaTest, ButtonsDragsAndTracking) {
  seen.clear();
  G_UI_set_callback(area_, record, nullptr);
  QWidget *w = area_->window;
  struct Case {
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    int expected;
  } cases[] = {{Qt::LeftButton, Qt::NoModifier, 1},
               {Qt::LeftButton, Qt::AltModifier, 2},
               {Qt::MiddleButton, Qt::ControlModifier, 2},
               {Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, 3}};
  // Alt turns the left button into button 2, and the other modifiers leave the number alone. The
  // first release also brings INIT, so the checks look at the last record instead of a fixed
  // index.
  for (const Case &c : cases) {
    seen.clear();
    mouse(w, QEvent::MouseButtonRelease, QPoint(3, 4), c.button, Qt::NoButton, c.mods);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().reason, G_UI_REASON_BUTTON_RELEASE);
    EXPECT_EQ(seen.back().button, c.expected);
  }
  // This is the last case only: Shift counts 1 and Control 2, together 3.
  EXPECT_EQ(seen.back().mod, 3);

  seen.clear();
  mouse(w, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(seen.empty());  // no button held, no tracking
  // With two buttons held, the lower number is reported: left and right give 1, right and middle
  // give 2.
  mouse(w, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
  mouse(w, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::RightButton | Qt::MiddleButton);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].reason, G_UI_REASON_DRAG);
  EXPECT_EQ(seen[0].button, 1);
  EXPECT_EQ(seen[1].button, 2);

  seen.clear();
  G_UI_enable_tracking(area_);
  mouse(w, QEvent::MouseMove, QPoint(6, 6), Qt::NoButton, Qt::NoButton);
  // Under tracking a held button does not make the move a DRAG; both moves come back as MOTION.
  mouse(w, QEvent::MouseMove, QPoint(6, 6), Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].reason, G_UI_REASON_MOTION);
  EXPECT_EQ(seen[1].reason, G_UI_REASON_MOTION);
  G_UI_disable_tracking(area_);

  // Hover: moves without a button and the leave are reported, drags stay
  // drags.
  seen.clear();
  G_UI_set_hover(area_, 1);
  mouse(w, QEvent::MouseMove, QPoint(7, 7), Qt::NoButton, Qt::NoButton);
  mouse(w, QEvent::MouseMove, QPoint(8, 8), Qt::NoButton, Qt::LeftButton);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(w, &leave);
  G_UI_set_hover(area_, 0);
  mouse(w, QEvent::MouseMove, QPoint(9, 9), Qt::NoButton, Qt::NoButton);
  QCoreApplication::sendEvent(w, &leave);
  // Five events give three records: once hover is off, the last move and the second leave add
  // nothing.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].reason, G_UI_REASON_HOVER);
  EXPECT_EQ(seen[1].reason, G_UI_REASON_DRAG);
  EXPECT_EQ(seen[2].reason, G_UI_REASON_LEAVE);
}

TEST_F(DrawAreaTest, TypedCharactersAreReportedAsSignedBytes) {
  seen.clear();
  G_UI_set_callback(area_, record, nullptr);
  QWidget *w = area_->window;
  QKeyEvent ctrl_b(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"));
  QCoreApplication::sendEvent(w, &ctrl_b);
  QKeyEvent e_acute(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xe9)));
  QCoreApplication::sendEvent(w, &e_acute);
  QInputMethodEvent composed;
  // Composed text arrives as an input method commit with no key press, so it takes a separate way
  // into the same KEY report.
  composed.setCommitString(QString(QChar(0xfc)));  // a dead key and u
  QCoreApplication::sendEvent(w, &composed);
  QKeyEvent arrow(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &arrow);
  // Tab in an area among other controls is a character, not a focus move.
  G_UI_object form = G_UI_bgn_form(100, 100);
  // The button gives Tab another control to move to; without it the focus could not go anywhere
  // else.
  G_UI_add_push_button(0, 0, 40, 20, "next");
  G_UI_object child = G_UI_add_draw_area(0, 30, 50, 50);
  G_UI_end_form();
  G_UI_set_callback(child, record, nullptr);
  form->window->show();
  child->window->setFocus();
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QCoreApplication::sendEvent(child->window, &tab);
  form->window->hide();
  ASSERT_GE(seen.size(), 6u);  // INIT, three characters, the arrow's own code, then the tab
  // The first five records are kept whole so their order is still checked. Showing the form can
  // add INIT or EXPOSE for the child area, so after them only KEY records stay, which leaves the
  // tab as the sixth.
  seen.erase(std::remove_if(seen.begin() + 5, seen.end(), [](const Seen &s) { return s.reason != G_UI_REASON_KEY; }),
             seen.end());
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[1].reason, G_UI_REASON_KEY);
  EXPECT_EQ(seen[1].key, 2);
  EXPECT_EQ(seen[1].mod, 2);
  // As a signed byte 0xe9 is 233 - 256 = -23, and 0xfc below is -4; a comparison with the unsigned
  // values would fail.
  EXPECT_EQ(seen[2].key, static_cast<signed char>(0xe9));
  EXPECT_EQ(seen[3].key, static_cast<signed char>(0xfc));
  EXPECT_EQ(seen[4].key, G_UI_KEY_LEFT);
  EXPECT_EQ(seen[5].key, '\t');
}

TEST_F(DrawAreaTest, ResizeReplacesTheBackingStoreWithABlankOne) {
  seen.clear();
  G_UI_set_callback(area_, record, nullptr);
  page();
  G_UI_set_draw_color(2);
  // The whole area is filled with colour 2, so any old content carried into the new store would
  // show at pixel (0, 0), where colour 0 is expected.
  G_UI_fill_rect(0, 0, W - 1, H - 1);
  G_UI_end_page();
  area_->window->show();
  area_->window->resize(W + 10, H + 5);
  QCoreApplication::processEvents();
  // The resize is reported, then the window asks to be redrawn.
  std::vector<int> reasons;
  for (const Seen &s : seen)
    if (s.reason == G_UI_REASON_RESIZE || s.reason == G_UI_REASON_EXPOSE) reasons.push_back(s.reason);
  ASSERT_GE(reasons.size(), 2u);
  // Only the last two are compared, because showing the window may already have produced an EXPOSE
  // before the resize.
  EXPECT_EQ(reasons[reasons.size() - 2], G_UI_REASON_RESIZE);
  EXPECT_EQ(reasons.back(), G_UI_REASON_EXPOSE);
  EXPECT_EQ(backing().size(), QSize(W + 10, H + 5));
  EXPECT_EQ(backing().pixel(0, 0), pk_code(0));
  G_UI_set_draw_area(area_);
  EXPECT_EQ(G_UI_get_image_width(), W + 10.0f);
  EXPECT_EQ(G_UI_get_image_height(), H + 5.0f);
}

TEST_F(DrawAreaTest, WindowTargetsFollowDoubleBufferAndBackup) {
  QWidget *w = area_->window;
  w->show();
  // Image rows count from the top, so drawing row 1 is read at H - 2.
  auto shown_at = [&](int x, int y) { return pk_window_pixels(area_->draw).pixel(x, H - 1 - y); };
  // Backup: both the window and the backing store get the drawing.
  page();
  G_UI_set_draw_color(3);
  G_UI_draw_point(1, 1);
  G_UI_end_page();
  EXPECT_EQ(index_at(1, 1), 3);
  EXPECT_EQ(shown_at(1, 1), pk_code(3));

  // Neither: only the window.
  G_UI_disable_backup();
  page();
  G_UI_set_draw_color(4);
  G_UI_draw_point(1, 1);
  G_UI_end_page();
  EXPECT_EQ(index_at(1, 1), 3);  // the backing store keeps the last page
  EXPECT_EQ(shown_at(1, 1), pk_code(4));

  // Double buffering with the window hidden: the backing store gets the
  // page and the end of the page copies it onto the window.
  w->hide();
  G_UI_enable_double_buffer();
  page();
  G_UI_set_draw_color(5);
  G_UI_draw_point(2, 2);
  // The page is still open, so the window must not show the point yet.
  EXPECT_EQ(shown_at(2, 2), pk_code(0));
  G_UI_end_page();
  EXPECT_EQ(index_at(2, 2), 5);
  EXPECT_EQ(shown_at(2, 2), pk_code(5));
  G_UI_disable_double_buffer();
}

TEST_F(DrawAreaTest, ColormapChangeRecoloursWhatIsShownWithoutDrawing) {
  QWidget *w = area_->window;
  w->show();
  page();
  G_UI_set_draw_color(20);
  G_UI_fill_rect(0, 0, 9, 9);
  G_UI_set_draw_color(21);
  G_UI_fill_rect(10, 0, 19, 9);
  G_UI_end_page();
  G_UI_map_color(20, 1.0f, 0.5f, 0.0f);
  G_UI_map_color(21, 0.0f, 0.0f, 1.0f);
  const QImage shot = w->grab().toImage();
  // A component of 0.5 gives 127, as 127.5 is cut, not rounded. Image row H - 5 is drawing row 4,
  // inside the filled rows 0 to 9.
  EXPECT_EQ(shot.pixel(5, H - 5), qRgb(255, 127, 0));
  EXPECT_EQ(shot.pixel(15, H - 5), qRgb(0, 0, 255));
  // Changing the same entry again checks that the first recolouring did not lose which pixels
  // belong to colour 20.
  G_UI_map_color(20, 0.0f, 0.5f, 0.0f);
  EXPECT_EQ(w->grab().toImage().pixel(5, H - 5), qRgb(0, 127, 0));
}

TEST_F(DrawAreaTest, DrawingNeedsAnOpenPage) {
  testing::internal::CaptureStderr();
  G_UI_set_draw_area(nullptr);
  EXPECT_EQ(G_UI_bgn_page(1), 0);
  EXPECT_EQ(G_UI_get_font_height(), 1.0f);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Function: G_UI_bgn_page, WARNING\nNo valid drawing area available\n"), std::string::npos);
  G_UI_set_draw_area(area_);
  EXPECT_EQ(G_UI_get_font_height(), 1.0f);  // outside a page
  EXPECT_EQ(G_UI_get_string_width("abc"), 1.0f);
}

TEST_F(DrawAreaTest, DestroyedWindowDropsTheBackingStoreAndDrawingStaysSafe) {
  page();
  G_UI_draw_point(1, 1);
  // The page is left open on purpose: the widget goes away in the middle of drawing, while the
  // object and its drawing state live on.
  delete area_->window.data();  // as G_UI_exit does
  EXPECT_TRUE(backing().isNull());
  EXPECT_FALSE(area_->draw->in_page);
  G_UI_set_draw_area(area_);
  ASSERT_EQ(G_UI_bgn_page(1), 1);
  G_UI_draw_point(1, 1);
  // Switched on inside the page, so that ending it calls for a copy to a window that no longer
  // exists.
  G_UI_enable_double_buffer();
  G_UI_end_page();
  G_UI_copy_backup();
  G_UI_enable_tracking(area_);
  EXPECT_EQ(index_at(1, 1), 1);
}

TEST_F(DrawAreaTest, MaximisingReportsOneResize) {
  QWidget *w = area_->window;
  w->show();
  // The events of the first showing are drained before the list is cleared, so only those of
  // maximising are counted.
  QCoreApplication::processEvents();
  seen.clear();
  G_UI_set_callback(area_, record, nullptr);
  w->showMaximized();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  int resizes = 0;
  for (const Seen &s : seen) resizes += s.reason == G_UI_REASON_RESIZE;
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(backing().size(), w->size());
}

// The callback may do anything on EXPOSE, so it must not run inside a paint.
TEST_F(DrawAreaTest, ShowingAsksForARedrawFromTheEventLoop) {
  // Both variables are static because the callback is a lambda without captures, as a plain
  // function pointer requires. `painting` starts as true, so the final check cannot pass unless
  // EXPOSE was really handled.
  static std::vector<int> reasons;
  static bool painting = true;
  reasons.clear();
  G_UI_set_callback(
      area_,
      [](G_UI_object obj, void *) {
        reasons.push_back(G_UI_get_reason(obj));
        if (G_UI_get_reason(obj) == G_UI_REASON_EXPOSE) {
          painting = obj->window->paintingActive();
          G_UI_bgn_page(1);
          G_UI_set_draw_color(3);
          G_UI_fill_rect(0, 0, 9, 9);
          G_UI_end_page();
        }
      },
      nullptr);
  QWidget *w = area_->window;
  w->show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // Exactly two: the page drawn inside the callback must not cause another EXPOSE, which would
  // repeat without end.
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_EQ(reasons[0], G_UI_REASON_INIT);
  EXPECT_EQ(reasons[1], G_UI_REASON_EXPOSE);
  EXPECT_FALSE(painting);
  EXPECT_EQ(w->grab().toImage().pixel(5, H - 5), qRgb(0, 255, 0));  // what the callback drew
}

TEST_F(DrawAreaTest, ObjectColourErasesTheWindowAndAsksForARedraw) {
  QWidget *w = area_->window;
  w->show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(w->grab().toImage().pixel(3, 3), qRgb(255, 255, 255));  // white until drawn
  seen.clear();
  G_UI_set_callback(area_, record, nullptr);
  G_UI_set_object_color(area_, 6);
  // Read before the event loop runs again, so the erasure has to be visible at once, while the
  // request to redraw is only looked for after the loop has run.
  EXPECT_EQ(w->grab().toImage().pixel(3, 3), qRgb(0, 255, 255));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().reason, G_UI_REASON_EXPOSE);
  EXPECT_EQ(index_at(3, 3), 0);  // the backing store is not touched
}
