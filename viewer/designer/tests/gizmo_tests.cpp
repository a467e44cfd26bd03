// The gizmos worked through their controls: every field lands in the
// widget or its template, bad values are refused with their message and
// the old value stays; the colormap browser picks and edits colours.
#include <math.h>

#include <functional>
#include <string>

#include "design_fixture.h"

namespace {

// Looks a control up by name. A missing one is recorded as a failure but null is still returned,
// because the fatal ASSERT macros need a void function, so the caller carries on with it.
G_UI_object ctl(int gizmo, const char *name)
{
  G_UI_object o = gui_gizmo_control(gizmo, name);
  EXPECT_TRUE(o) << name;
  return o;
}

// Every test here starts in design mode with one button widget on the view, selected by a real
// click, because the gizmos show and change the selected widget.
class Gizmos : public DesignWindow {
 protected:
  void SetUp() override
  {
    DesignWindow::SetUp();
    gui_set_mode(TESK_MODE_DESIGN);
    node = add(TESK_CLASS_SELECTOR, TESK_TYPE_BUTTON, 0.1f, 0.1f, 0.3f, 0.3f);
    // The widget runs from 0.1 to 0.4 both ways, so 0.25 is its middle. Should the click fail to
    // select it, the fatal check below keeps the test body from running against the wrong widget.
    click(1, 0, px(0.25f), py(0.25f));
    ASSERT_EQ(gui_state()->selected_vn, node);
  }
  TESK_VIEWNODE *node = nullptr;
};

// The close box of every gizmo and of the colormap browser closes it as
// its own Dismiss: gone, known closed, the main window and its menus take
// input, and it opens again.
TEST_F(Gizmos, TheCloseBoxOfEveryGizmoClosesItAndItOpensAgain)
{
  // One row per window. The browser has no query for being open, so its is_open is null and those
  // checks are skipped; calling an empty std::function would throw.
  const struct {
    const char *name;
    std::function<void()> open, close;
    std::function<G_UI_object()> window;
    std::function<int()> is_open;
  } cases[] = {
      {"Domain", [] { gui_open_gizmo(TESK_GIZMO_DOMAIN); }, [] { gui_close_gizmo(TESK_GIZMO_DOMAIN); },
       [] { return gui_gizmo_control(TESK_GIZMO_DOMAIN, "dialog"); },
       [] { return gui_gizmo_open(TESK_GIZMO_DOMAIN); }},
      {"Dimension", [] { gui_open_gizmo(TESK_GIZMO_DIMENSION); }, [] { gui_close_gizmo(TESK_GIZMO_DIMENSION); },
       [] { return gui_gizmo_control(TESK_GIZMO_DIMENSION, "dialog"); },
       [] { return gui_gizmo_open(TESK_GIZMO_DIMENSION); }},
      {"Layout", [] { gui_open_gizmo(TESK_GIZMO_LAYOUT); }, [] { gui_close_gizmo(TESK_GIZMO_LAYOUT); },
       [] { return gui_gizmo_control(TESK_GIZMO_LAYOUT, "dialog"); },
       [] { return gui_gizmo_open(TESK_GIZMO_LAYOUT); }},
      {"Range", [] { gui_open_gizmo(TESK_GIZMO_RANGE); }, [] { gui_close_gizmo(TESK_GIZMO_RANGE); },
       [] { return gui_gizmo_control(TESK_GIZMO_RANGE, "dialog"); },
       [] { return gui_gizmo_open(TESK_GIZMO_RANGE); }},
      {"Widget", [] { gui_open_gizmo(TESK_GIZMO_WIDGET); }, [] { gui_close_gizmo(TESK_GIZMO_WIDGET); },
       [] { return gui_gizmo_control(TESK_GIZMO_WIDGET, "dialog"); },
       [] { return gui_gizmo_open(TESK_GIZMO_WIDGET); }},
      {"Adding Widgets", [] { gui_open_widget_adder(); }, [] { gui_close_gizmo(TESK_GIZMO_VARIABLE); },
       [] { return gui_gizmo_control(TESK_GIZMO_VARIABLE, "dialog"); },
       [] { return gui_gizmo_open(TESK_GIZMO_VARIABLE); }},
      {"Copy", [] { gui_open_copy_dialog(); }, [] { gui_close_gizmo(TESK_GIZMO_COPY); },
       [] { return gui_gizmo_control(TESK_GIZMO_COPY, "dialog"); },
       [] { return gui_gizmo_open(TESK_GIZMO_COPY); }},
      {"Colormap browser", [] { gui_open_colormap_browser(3); }, [] { gui_close_colormap_browser(); },
       [] { return gui_colormap_control("dialog"); }, nullptr},
  };
  G_UI_object main_window = d->main_window;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The second round is what proves that a window closed by its close box can be opened again.
    for (int round = 0; round < 2; round++) {
      c.open();
      G_UI_object w = c.window();
      ASSERT_TRUE(w && w != main_window);
      ASSERT_EQ(pk_probe_visible(w), 1) << "round " << round;
      if (c.is_open) {
        EXPECT_EQ(c.is_open(), 1);
      }
      EXPECT_EQ(pk_probe_close_box(w), 1);
      EXPECT_EQ(pk_probe_visible(w), 0) << "round " << round;
      if (c.is_open) {
        EXPECT_EQ(c.is_open(), 0);
      }
      // A window that vanished without giving input back would leave the viewer unusable, so the
      // main window and a menu item are checked after each close.
      EXPECT_EQ(pk_probe_enabled(main_window), 1) << "the main window stays disabled";
      EXPECT_EQ(gui_menu_item_enabled(3), 1);
    }
    // The close box has already closed the window, so this also runs the ordinary close on
    // something that is no longer open.
    c.close();
  }
}

TEST_F(Gizmos, LayoutFieldsSetTheWidget)
{
  gui_open_gizmo(TESK_GIZMO_LAYOUT);
  ASSERT_TRUE(gui_gizmo_open(TESK_GIZMO_LAYOUT));
  const int L = TESK_GIZMO_LAYOUT;
  pk_probe_type(ctl(L, "label"), "Energy supply");
  EXPECT_STREQ(node->label, "Energy supply");
  // F1 over a control opens its section of the user guide.
  EXPECT_STREQ((const char *)G_UI_get_helpdata(ctl(L, "label")), "Setting Attributes/label");
  EXPECT_STREQ((const char *)G_UI_get_helpdata(ctl(L, "fontsize")), "Setting Attributes/maximum size");
  // The index is the position in the menu counted from 0, and want is the value stored. The two
  // are mapped separately for each menu: position 3 of fontstyle stores 3, position 1 of fontsize
  // stores 2, and position 6 of boxtype stores 8.
  struct Choice {
    const char *name;
    int index;
    int TESK_VIEWNODE::*field;
    int want;
  } choices[] = {{"fontstyle", 3, &TESK_VIEWNODE::label_style, 3},
                 {"fontsize", 1, &TESK_VIEWNODE::label_size, 2},
                 {"align", 2, &TESK_VIEWNODE::label_align, 3},
                 {"boxtype", 6, &TESK_VIEWNODE::boxtype, 8}};
  for (const Choice &c : choices) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pk_probe_choose(ctl(L, c.name), c.index));
    EXPECT_EQ(node->*c.field, c.want);
  }
  // The member pointers let one loop check four separate string fields. Each must be non-null
  // before it is compared.
  struct Text {
    const char *name;
    char *TESK_VIEWNODE::*field;
  } texts[] = {{"texture", &TESK_VIEWNODE::texture},
               {"picture", &TESK_VIEWNODE::picture},
               {"overlay", &TESK_VIEWNODE::overlay},
               {"macro", &TESK_VIEWNODE::macro}};
  for (const Text &t : texts) {
    SCOPED_TRACE(t.name);
    pk_probe_type(ctl(L, t.name), "demo.gif");
    ASSERT_TRUE(node->*t.field);
    EXPECT_STREQ(node->*t.field, "demo.gif");
  }
  // Each click flips the flag, so the first one turning it to 0 shows that the header was on to
  // begin with.
  pk_probe_click(ctl(L, "header"));
  EXPECT_EQ(node->header, 0);
  pk_probe_click(ctl(L, "header"));
  EXPECT_EQ(node->header, 1);
  // A selector shows no alignment "Center"; a new selection refills.
  TESK_VIEWNODE *box = add(TESK_CLASS_CONTAINER, TESK_TYPE_CONTAINER, 0.5f, 0.5f, 0.3f, 0.3f);
  // This point lies inside the container, which spans 0.5 to 0.8. The gizmo is still open, so its
  // controls must now follow the container and no longer the button.
  click(1, 0, px(0.6f), py(0.6f));
  EXPECT_STREQ(G_UI_get_object_label(ctl(L, "widget")), box->name);
  pk_probe_choose(ctl(L, "align"), 4);
  EXPECT_EQ(box->label_align, 5);
  // Use mode closes the Layout gizmo.
  gui_set_mode(TESK_MODE_USE);
  EXPECT_FALSE(gui_gizmo_open(TESK_GIZMO_LAYOUT));
}

TEST_F(Gizmos, RangeRefusesBadValuesAndKeepsTheOldOnes)
{
  TESK_RANGE_TEMPL *r = gui_new_range_templ("test_range", 0, 10, 1, 1);
  gui_set_range(node, r);
  gui_open_gizmo(TESK_GIZMO_RANGE);
  const int R = TESK_GIZMO_RANGE;
  // The rows build on each other, as they all type into the same template. Each gives the full
  // state expected afterwards: min goes from 0 to 2, then 10 is refused because it equals the
  // maximum, and min stays 2. Reordering rows changes the expected values.
  struct Case {
    const char *field, *text;
    float min, max;
    int nticks;
    const char *notice;  // null: accepted
  } cases[] = {
      {"min", "2", 2, 10, 10, nullptr},
      {"min", "10", 2, 10, 10, "Error: minimum value exceeds current\nmaximum value for range"},
      {"min", "abc", 2, 10, 10, "The minimum should be a number."},
      {"max", "2", 2, 10, 10, "Error: maximum value exceeded current\nminimum value for range"},
      {"max", "20", 2, 20, 10, nullptr},
      {"nticks", "0", 2, 20, 10,
       "Error in specifying number of ticks:\nfor range template test_range\nThe number should "
       "be bigger or equal to 1"},
      {"nticks", "4", 2, 20, 4, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.text);
    gui_message_box("", nullptr, nullptr);  // the last box so far: none
    pk_probe_type(ctl(R, c.field), c.text);
    EXPECT_FLOAT_EQ(r->min, c.min);
    EXPECT_FLOAT_EQ(r->max, c.max);
    EXPECT_EQ(r->nticks, c.nticks);
    // The empty box shown before typing resets the last notice, so an accepted value must leave it
    // empty and a message from an earlier row can't pass for this one.
    EXPECT_STREQ(gui_last_notice(), c.notice ? c.notice : "");
  }
  EXPECT_EQ(r->nticks, 4);
  pk_probe_type(ctl(R, "unit"), "PJ");
  EXPECT_STREQ(r->unit, "PJ");
  pk_probe_choose(ctl(R, "format"), 1);
  EXPECT_EQ(r->format, 2);
  // A new template name links a copy.
  pk_probe_type(ctl(R, "template"), "other_range");
  ASSERT_TRUE(node->range);
  EXPECT_STREQ(node->range->name, "other_range");
  // The 20 was typed into the first template by the table above, so finding it here shows that the
  // new template took over the old values.
  EXPECT_FLOAT_EQ(node->range->max, 20);
  // Qualifiers: add one.
  pk_probe_click(ctl(R, "qadd"));
  pk_probe_type(ctl(R, "qvalue"), "5");
  pk_probe_type(ctl(R, "qlabel"), "high");
  pk_probe_click(ctl(R, "qok"));
  ASSERT_EQ(node->range->nqual, 1);
  EXPECT_STREQ(node->range->qualifiers->label, "high");
}

TEST_F(Gizmos, DomainLimitsAndHistoricalStayInOrder)
{
  TESK_DOMAIN_TEMPL *t = gui_new_domain_templ(-1, "t", "t_test", 0, 100, 0);
  // The count is set first so that slot 0 exists when the template is linked into it.
  gui_set_ndomains(node, 1);
  gui_link_domain(node, t, 0);
  gui_open_gizmo(TESK_GIZMO_DOMAIN);
  const int D = TESK_GIZMO_DOMAIN;
  pk_probe_type(ctl(D, "min"), "100");  // equal to the maximum: accepted
  EXPECT_FLOAT_EQ(t->min, 100);
  pk_probe_type(ctl(D, "min"), "101");
  EXPECT_FLOAT_EQ(t->min, 100);
  EXPECT_STREQ(gui_last_notice(), "Error: minimum value exceeded current\nmaximum value for domain");
  // With the minimum back at 10, a maximum of 5 would turn the window round, so it is refused and
  // 100 stays.
  pk_probe_type(ctl(D, "min"), "10");
  pk_probe_type(ctl(D, "max"), "5");
  EXPECT_FLOAT_EQ(t->max, 100);
  // 50 lies between 10 and 100 and is taken; 5 is below the minimum, so the 50 is kept.
  pk_probe_type(ctl(D, "historical"), "50");
  EXPECT_EQ(t->historical, 50);
  pk_probe_type(ctl(D, "historical"), "5");
  EXPECT_EQ(t->historical, 50);
  EXPECT_STREQ(gui_last_notice(), "Error: historic value exceeded current\nminimum value for domain");
  pk_probe_type(ctl(D, "ndec"), "2");
  EXPECT_EQ(t->ndec, 2);
  // Changing the number of decimals also rewrites the limits on show: the minimum of 10 now reads
  // 10.00.
  EXPECT_STREQ(G_UI_get_input_string(ctl(D, "min")), "10.00");
  pk_probe_type(ctl(D, "unit"), "years");
  EXPECT_STREQ(t->unit, "years");
}

TEST_F(Gizmos, CopyGizmoButtonsAreThePasteOptions)
{
  gui_designer_copy();
  ASSERT_TRUE(gui_gizmo_open(TESK_GIZMO_COPY));
  const int C = TESK_GIZMO_COPY;
  pk_probe_click(ctl(C, "all"));
  // "All" can't turn on options that exclude each other, such as 0 and 2 below, so 1, 2, 5 and 6
  // stay off and the other 24 go on.
  for (int i = 0; i < 28; i++) EXPECT_EQ(gui_paste_option(i), i != 1 && i != 2 && i != 5 && i != 6) << i;
  pk_probe_click(ctl(C, "o2"));  // "right" switches "left" off
  EXPECT_EQ(gui_paste_option(0), 0);
  EXPECT_EQ(gui_paste_option(2), 1);
  pk_probe_click(ctl(C, "clear"));
  for (int i = 0; i < 28; i++) EXPECT_EQ(gui_paste_option(i), 0) << i;
}

TEST_F(Gizmos, ANameLongerThan26IsShortened)
{
  // The name has 30 characters. The label keeps the first 5, puts in four dots and ends with the
  // last 17, which makes 26. The rename comes before the gizmo opens, so the gizmo fills in with
  // the long name.
  gui_change_item_name(node, "abcdefghijklmnopqrstuvwxyz1234");
  gui_open_gizmo(TESK_GIZMO_LAYOUT);
  EXPECT_STREQ(G_UI_get_object_label(ctl(TESK_GIZMO_LAYOUT, "widget")), "abcde....nopqrstuvwxyz1234");
}

// The colormap browser: pages wrap, clicks pick cells, the editor changes
// entries from 16 on and refuses the system's.
TEST_F(Gizmos, ColormapBrowserPagesPicksAndEdits)
{
  // A page holds 64 colours and starts at a multiple of 64, so asking for 70 opens the page that
  // begins at 64.
  gui_open_colormap_browser(70);
  EXPECT_EQ(gui_colormap_page(), 64);
  G_UI_object area = gui_colormap_control("area");
  // Top-left cell of page 64 is 64, bottom-right 127.
  pk_probe_mouse(area, 0, 1, 0, 2, 253);
  EXPECT_EQ(gui_colormap_selected(), 64);
  pk_probe_mouse(area, 0, 1, 0, 253, 2);
  EXPECT_EQ(gui_colormap_selected(), 127);
  // Going back twice passes 0 and wraps to the last page, 192; one step forward wraps to 0 again.
  pk_probe_click(gui_colormap_control("<<"));
  pk_probe_click(gui_colormap_control("<<"));
  EXPECT_EQ(gui_colormap_page(), 192);
  pk_probe_click(gui_colormap_control(">>"));
  EXPECT_EQ(gui_colormap_page(), 0);
  // Editing a system colour is refused.
  pk_probe_mouse(area, 0, 1, 0, 2, 253);
  EXPECT_EQ(gui_colormap_selected(), 0);
  pk_probe_click(gui_colormap_control("Edit..."));
  // Searching backwards from position 0 can only match at the start, so this tests the beginning
  // of the message.
  EXPECT_EQ(std::string(gui_last_notice()).rfind("The first 16 colors", 0), 0u);
  // Colour 20 is edited by slider and by typing.
  pk_probe_mouse(area, 0, 1, 0, 4 * 32 + 5, 256 - 2 * 32 - 5);
  EXPECT_EQ(gui_colormap_selected(), 20);
  pk_probe_click(gui_colormap_control("Edit..."));
  pk_probe_slide(gui_colormap_control("Red"), 255);
  pk_probe_type(gui_colormap_control("Green input"), "128");
  pk_probe_slide(gui_colormap_control("Blue"), 0);
  // The colour is read before "Ok" is clicked, so the edits must take effect while they are being
  // made. Levels from 0 to 255 are stored as fractions, 128 as 128 / 255.
  const float *rgb = G_UI_get_rgb_color(20);
  EXPECT_NEAR(rgb[0], 1.0, 1e-6);
  EXPECT_NEAR(rgb[1], 128 / 255.0, 1e-6);
  EXPECT_NEAR(rgb[2], 0.0, 1e-6);
  // Red was set by its slider alone, so this shows that the input field follows the slider.
  EXPECT_STREQ(G_UI_get_input_string(gui_colormap_control("Red input")), "255");
  pk_probe_click(gui_colormap_control("Ok"));
}

// A colour button waits on the browser; "Ok" answers with the cell chosen.
TEST_F(Gizmos, AColourButtonWaitsForThePick)
{
  gui_open_gizmo(TESK_GIZMO_LAYOUT);
  // The click on the colour button doesn't return until the browser is answered, so the answer has
  // to come from a timer started beforehand. Without it the test would hang.
  G_UI_timer t = G_UI_create_timer();
  G_UI_set_timer_interval(t, 20);
  G_UI_set_timerproc(t, [](G_UI_timer, void *) {
    G_UI_object area = gui_colormap_control("area");
    pk_probe_mouse(area, 0, 1, 0, 3 * 32 + 5, 256 - 5);  // row 0, column 3
    pk_probe_click(gui_colormap_control("Ok"));
  }, nullptr);
  G_UI_start_timer(t);
  // The timer fires during this call, picks cell 3 and clicks "Ok"; only then does the call
  // return, with the choice already stored in the widget.
  pk_probe_click(gui_gizmo_control(TESK_GIZMO_LAYOUT, "color1"));
  EXPECT_EQ(node->color1, 3);
}

}  // namespace
