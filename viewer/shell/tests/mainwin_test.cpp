// The main window in this process, on the offscreen platform: the menu
// table and masks, modes, shortcuts, popups, title and the exit question.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "binding_hooks.h"
#include "designer.h"
#include "hypertext.h"
#include "mainwin.h"
#include "model_items.h"
#include "model_link.h"
#include "model_loader.h"
#include "notice.h"
#include "options.h"
#include "render.h"
#include "item_data.h"
#include "panelkit.h"
#include "pk_probe.h"
#include "startup.h"
#include "test_support.h"
#include "viewmodel.h"
#include "window_adapter.h"

void shell_create_popups(G_UI_object area);

namespace {

TESK_DISPLAY *display()
{
  static TESK_DISPLAY *d = nullptr;
  if (!d) {
    static int argc = 1;
    static char name[] = "shell_gui_tests";
    static char *argv[] = {name, nullptr};
    G_UI_init_app(&argc, argv);
    gui_init_state();
    gui_connect_viewer();
    d = gui_add_panel("TESK Viewer", 2, 640, 480);
    gui_build_main_window(d);
    shell_create_popups(d->draw_area);
    gui_set_unattended(1, 0);
  }
  return d;
}

std::string flags()
{
  std::string s;
  for (int i = 0; i < TESK_MENU_ITEMS; i++) s += gui_menu_item_enabled(i) ? 'o' : 'x';
  return s;
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override
  {
    d = display();
    gui_reset_options();
    gui_set_mode(TESK_MODE_USE);
    gui_apply_menu_mask(TESK_DEFAULT_VIEW_MASK);
  }
  TESK_DISPLAY *d = nullptr;
};

TEST_F(MainWindow, MenuTableRowsAndTitles)
{
  std::string titles;
  for (int i = 0; i < TESK_MENU_ITEMS; i++)
    if (gui_menu_item(i)->title) titles += std::to_string(i) + " ";
  EXPECT_EQ(titles, "0 5 8 12 22 26 31 35 ");
  EXPECT_STREQ(gui_menu_item(30)->name, "Protect");
  EXPECT_STREQ(gui_menu_item(4)->label, "E&xit\tAlt+F4");
  EXPECT_STREQ(gui_menu_item(4)->label2, "&Exit");
  EXPECT_EQ(gui_menu_item(40), nullptr);
  EXPECT_EQ(gui_menu_item(-1), nullptr);
}

TEST_F(MainWindow, DrawingAreaHasTheAskedSize)
{
  int w = 0, h = 0;
  G_UI_get_object_size(d->draw_area, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_FLOAT_EQ(d->width, 640);
  EXPECT_FLOAT_EQ(d->window->height, 480);
  EXPECT_EQ(G_UI_get_object_type(d->main_window), G_UI_TYPE_MAIN_WINDOW);
}

TEST_F(MainWindow, MasksAndModes)
{
  // a view opened in use mode has the default mask
  EXPECT_EQ(flags(), TESK_DEFAULT_VIEW_MASK);
  // design mode enables everything, use mode brings the view's mask back
  gui_set_mode(TESK_MODE_DESIGN);
  EXPECT_EQ(gui_get_mode(), TESK_MODE_DESIGN);
  EXPECT_EQ(flags().substr(0, 30) + flags().substr(31), std::string(39, 'o'));
  gui_set_mode(TESK_MODE_USE);
  EXPECT_EQ(flags(), TESK_DEFAULT_VIEW_MASK);

  // a short mask changes only its own positions, after the six titles
  // were switched off
  gui_apply_menu_mask("xxxx");
  std::string want = std::string("xxxx") + std::string(TESK_DEFAULT_VIEW_MASK).substr(4);
  for (int t : {5, 8, 12, 31, 35}) want[(size_t)t] = 'x';
  EXPECT_EQ(flags(), want);

  // masks applied on a mode change never touch Protect
  gui_apply_menu_mask(std::string(40, 'o').replace(30, 1, "x").c_str());
  ASSERT_EQ(gui_menu_item_enabled(30), 0);
  gui_set_mode(TESK_MODE_DESIGN);
  gui_set_mode(TESK_MODE_USE);
  EXPECT_EQ(gui_menu_item_enabled(30), 0);
  gui_set_menu_item(30, 1);
  EXPECT_EQ(gui_menu_item_enabled(30), 0);
}

TEST_F(MainWindow, DesignModeRunsTheAutosaveTimer)
{
  gui_options()->autosave = 2;
  gui_set_mode(TESK_MODE_DESIGN);
  EXPECT_EQ(G_UI_timer_running(gui_autosave_timer()), 1);
  gui_set_autosave_period(0);
  EXPECT_EQ(G_UI_timer_running(gui_autosave_timer()), 0);
  gui_set_autosave_period(3);
  EXPECT_EQ(G_UI_timer_running(gui_autosave_timer()), 1);
  // A negative period stops it as 0 does; a huge one runs at the longest
  // interval the timer can count.
  gui_set_autosave_period(-4);
  EXPECT_EQ(G_UI_timer_running(gui_autosave_timer()), 0);
  gui_set_autosave_period(INT_MAX);
  EXPECT_EQ(G_UI_timer_running(gui_autosave_timer()), 1);
  gui_set_autosave_period(2);
  gui_set_mode(TESK_MODE_USE);
  EXPECT_EQ(G_UI_timer_running(gui_autosave_timer()), 0);
}

TEST_F(MainWindow, ShortcutsFollowTheMenuFlags)
{
  TESK_INSTANCE *widget = (TESK_INSTANCE *)&d;  // any widget under the pointer
  struct Case {
    int key, shift, mode;
    int want;
    const char *notice;
  } cases[] = {
      {1, 0, TESK_MODE_USE, 1, nullptr},  // the Domain gizmo opens
      {3, 0, TESK_MODE_USE, 0, nullptr},   // Copy is off in the default mask
      {3, 0, TESK_MODE_DESIGN, 1, nullptr},
      {12, 0, TESK_MODE_USE, 0, nullptr},  // Layout needs design mode
      {12, 0, TESK_MODE_DESIGN, 1, nullptr},  // the Layout gizmo opens
      {14, 0, TESK_MODE_USE, 0, nullptr},
      {14, 0, TESK_MODE_DESIGN, 1, nullptr},  // the variable list opens
      {19, 0, TESK_MODE_USE, 1, nullptr},  // the Scenario Manager opens
      {24, 0, TESK_MODE_USE, 0, nullptr},
      {25, 0, TESK_MODE_USE, 1, nullptr},  // the View Manager opens
      {8, 0, TESK_MODE_USE, 0, nullptr},
      {10, 0, TESK_MODE_USE, 0, nullptr},
      {11, 0, TESK_MODE_USE, 0, nullptr},
      {17, 0, TESK_MODE_USE, 0, nullptr},
      {26, 0, TESK_MODE_USE, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    gui_set_mode(c.mode);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui_run_shortcut(c.key, c.shift, widget), c.want);
    testing::internal::GetCapturedStdout();
    if (c.notice) {
      EXPECT_STREQ(gui_last_notice(), c.notice);
    }
  }
  gui_set_mode(TESK_MODE_USE);
  // Ctrl+D switches to design mode, Ctrl+U back
  EXPECT_EQ(gui_run_shortcut(4, 0, widget), 1);
  EXPECT_EQ(gui_get_mode(), TESK_MODE_DESIGN);
  EXPECT_EQ(gui_run_shortcut(21, 0, widget), 1);
  EXPECT_EQ(gui_get_mode(), TESK_MODE_USE);
  // Ctrl+F toggles freeze
  EXPECT_EQ(gui_run_shortcut(6, 0, widget), 1);
  EXPECT_EQ(gui_options()->freeze, 1);
  gui_run_shortcut(6, 0, widget);
  EXPECT_EQ(gui_options()->freeze, 0);
}

TEST_F(MainWindow, NextAndPreviousViewWrap)
{
  TESK_GUI *g = gui_state();
  TESK_SCREEN *pane = d->root;
  // the list holds the start view; add two more (new views go to the head)
  TESK_VIEW *start = pane->view;
  TESK_VIEW *b = gui_new_view("B");
  TESK_VIEW *c = gui_new_view("C");
  ASSERT_EQ(gui_first_view(), c);
  g->current_pane = pane;
  TESK_INSTANCE *widget = (TESK_INSTANCE *)&d;
  // the start view is last in the list: next wraps to the first
  EXPECT_EQ(gui_run_shortcut(14, 1, widget), 1);
  EXPECT_EQ(pane->view, c);
  // previous from the first wraps to the last
  EXPECT_EQ(gui_run_shortcut(16, 1, widget), 1);
  EXPECT_EQ(pane->view, start);
  EXPECT_EQ(gui_run_shortcut(16, 1, widget), 1);
  EXPECT_EQ(pane->view, b);
}

TEST_F(MainWindow, AViewOpenedInDesignModeGetsItsMaskOnlyInUseMode)
{
  TESK_VIEW *before = d->root->view;
  TESK_VIEW *locked = gui_new_view("Locked");
  free(locked->menus);
  locked->menus = strdup("oooooooxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
  gui_set_mode(TESK_MODE_DESIGN);
  ASSERT_EQ(gui_open_view(locked, d->root), 1);
  EXPECT_EQ(flags().substr(0, 30), std::string(30, 'o'));
  gui_set_mode(TESK_MODE_USE);
  EXPECT_EQ(flags().substr(0, 30), std::string("ooooooo") + std::string(23, 'x'));
  // Ctrl+A is blocked now that Domain (14) is off
  EXPECT_EQ(gui_run_shortcut(1, 0, (TESK_INSTANCE *)&d), 0);
  gui_open_view(before, d->root);
}

TEST_F(MainWindow, OptionsSaveWritesTheGlobalFileWithoutAModel)
{
  TempDir dir;
  gui_options()->zoom = 7;
  in_dir(dir.path(), [] { EXPECT_EQ(gui_menu_command(29), 1); });
  EXPECT_EQ(read_file(dir.file("teskvora.mop")),
            "freeze=0\nsinglegizmo=2\ninterpolation=1\nzoom=7\nautosave=5\nupdate=0\n");
  gui_options()->zoom = 1;
  in_dir(dir.path(), [] { EXPECT_EQ(gui_read_options(""), 1); });
  EXPECT_EQ(gui_options()->zoom, 7);
}

TEST_F(MainWindow, DisabledItemsAndPulldownsDoNotRun)
{
  EXPECT_EQ(gui_menu_command(0), 0);   // a pulldown
  EXPECT_EQ(gui_menu_command(19), 0);  // Copy, off in use mode
  EXPECT_EQ(gui_menu_command(40), 0);
  std::string before = gui_last_notice();
  EXPECT_EQ(gui_menu_command(27), 1);  // the Model Manager opens, without a notice
  EXPECT_EQ(gui_last_notice(), before);
}

TEST_F(MainWindow, TitleAndAbout)
{
  gui_set_model_title("/models/v1.2/trial1.mdl");
  EXPECT_STREQ(gui_state()->model_base, "/models/v1.2/trial1");
  EXPECT_STREQ(G_UI_get_title(d->main_window), "TESK Viewer: trial1");
  // Design mode shows in the title, and leaves it again with use mode.
  gui_set_mode(TESK_MODE_DESIGN);
  EXPECT_STREQ(G_UI_get_title(d->main_window), "TESK Viewer: trial1 [Design mode]");
  gui_set_mode(TESK_MODE_USE);
  EXPECT_STREQ(G_UI_get_title(d->main_window), "TESK Viewer: trial1");
  gui_set_model_title(nullptr);
  EXPECT_STREQ(G_UI_get_title(d->main_window), "TESK Viewer: No model loaded");
  gui_menu_command(39);
  EXPECT_EQ(std::string(gui_last_notice()).rfind("TESK\n\nVersion ", 0), 0u);
}

TEST_F(MainWindow, PopupsHaveTheirItems)
{
  struct Case {
    int which, items;
  } cases[] = {{TESK_POPUP_PANEL, 12}, {TESK_POPUP_MAP, 8}, {TESK_POPUP_GRID, 8},
               {TESK_POPUP_BUTTON, 5}, {TESK_POPUP_CONTAINER, 11}, {TESK_POPUP_GRAPH, 7},
               {TESK_POPUP_GRAPH2, 10}, {TESK_POPUP_PIE, 10}, {TESK_POPUP_SLIDER, 10},
               {TESK_POPUP_CHOICE, 20}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.which);
    ASSERT_NE(gui_popup(c.which), nullptr);
    EXPECT_NE(gui_popup_item(c.which, c.items), nullptr);
    EXPECT_EQ(gui_popup_item(c.which, c.items + 1), nullptr);
  }
  EXPECT_STREQ(G_UI_get_object_label(gui_popup_item(TESK_POPUP_GRAPH2, 3)), "Scale X     ");
  testing::internal::CaptureStdout();
  gui_set_common_menu_label(20, "x", nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: gui_set_common_menu_label\n");
  gui_set_common_menu_label(3, "Low", nullptr, nullptr);
  EXPECT_STREQ(G_UI_get_object_label(gui_popup_item(TESK_POPUP_CHOICE, 4)), "Low");
}

TEST_F(MainWindow, LabelFonts)
{
  struct Case {
    int style, size, font;
  } cases[] = {{0, 2, 1}, {0, 6, 5}, {1, 4, 9}, {2, 1, 18}, {3, 9, 24}, {4, 5, 58}};
  for (const Case &c : cases) EXPECT_EQ(gui_set_label_font(c.style, c.size), c.font);
}

TEST_F(MainWindow, ClipNarrowsTheViewport)
{
  gui_win_make_current(d->window);
  EXPECT_EQ(G_UI_get_draw_area(), d->draw_area);
  float x0, y0, x1, y1;
  gui_set_viewport(10, 20, 300, 200);
  G_UI_get_viewport(&x0, &y0, &x1, &y1);
  EXPECT_FLOAT_EQ(x0, 10);
  EXPECT_FLOAT_EQ(y1, 200);
  gui_clip_on(50, 0, 100, 150);
  gui_set_viewport(10, 20, 300, 200);
  G_UI_get_viewport(&x0, &y0, &x1, &y1);
  EXPECT_FLOAT_EQ(x0, 50);
  EXPECT_FLOAT_EQ(y0, 20);
  EXPECT_FLOAT_EQ(x1, 100);
  EXPECT_FLOAT_EQ(y1, 150);
  gui_clip_off();
  gui_set_viewport(0, 0, 639, 479);
  testing::internal::CaptureStdout();
  gui_win_set_size(nullptr, 1, 1);
  gui_win_hide(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Window Error: setting size of NULL window\nWindow Error: hide non-existing window\n");
}

// Loads a copy of the sample model in dir (with the file it reads) as
// start-up does, with or without its first run.
bool load_sample_copy(const TempDir &dir, int autorun)
{
  std::string models = build_dir() + "/models/";
  std::string cmd = "cp '" + models + "trial1.mdl' '" + models + "trial1_land.sdf' '" +
                    dir.path() + "/'";
  if (system(cmd.c_str()) != 0) return false;
  testing::internal::CaptureStdout();
  int loaded = shell_load_startup_model(dir.file("trial1.mdl").c_str(), autorun, 0);
  testing::internal::GetCapturedStdout();
  return loaded == 1;
}

// A help page's request to run a command is declined by Enter: a stray
// key press runs nothing.
TEST_F(MainWindow, EnterDeclinesAHelpPageCommand)
{
  TempDir dir;
  shell_link_hypertext();
  gui_set_unattended(0, 0);
  int entered = pk_probe_forms_entered();
  pk_probe_enter_next_form();
  in_dir(dir.path(), [] { gui_run_macro("shell(action=touch ran.txt)"); });
  gui_set_unattended(1, 0);
  EXPECT_EQ(pk_probe_forms_entered(), entered + 1);
  EXPECT_STREQ(gui_last_notice(), "A help page asks to run:\ntouch ran.txt\nDo you want to run it?");
  EXPECT_NE(access(dir.file("ran.txt").c_str(), F_OK), 0) << "the command ran";
}

// With -varhelp, help on a widget asks for the variable's page and names
// the page and key it asked for on standard output.
TEST_F(MainWindow, VariableHelpNamesThePageAndKey)
{
  TempDir dir;
  ASSERT_TRUE(load_sample_copy(dir, 0));
  float x = -1, y = -1;
  for (float fy = 0.02f; fy < 1 && x < 0; fy += 0.02f)
    for (float fx = 0.02f; fx < 1 && x < 0; fx += 0.02f) {
      TESK_SCREEN *pane = gui_find_pane(d->shown, fx, fy);
      if (pane && gui_hit_instance(fx, fy, pane)) x = fx * d->width, y = fy * d->height;
    }
  ASSERT_GE(x, 0) << "no widget in the sample's first view";
  gui_startup()->varhelp = 1;
  testing::internal::CaptureStdout();
  gui_context_help(x, y);
  std::string out = testing::internal::GetCapturedStdout();
  gui_startup()->varhelp = 0;
  EXPECT_EQ(out.rfind("doc ", 0), 0u) << out;
  EXPECT_NE(out.find(".htm, key"), std::string::npos) << out;
  shell_unload_model();
}

// A widget whose help page is not shipped falls back to what the model
// says of its variable; Help > Model page finds the model's own page
// beside it, or says there is none.
TEST_F(MainWindow, HelpWithoutAPageFallsBackToTheVariable)
{
  TempDir dir;
  ASSERT_TRUE(load_sample_copy(dir, 0));
  setenv("TESK_HELPROOT", dir.path().c_str(), 1);
  unsetenv("TESK_URL");
  unsetenv("TESK_SERVER");
  gui_default_view(d->root);
  TESK_VIEW *v = d->root->view;
  ASSERT_NE(v, nullptr);
  // The first widget of a variable in the default view.
  TESK_VIEWNODE *n = nullptr;
  struct Find {
    static TESK_VIEWNODE *var(TESK_VIEWNODE *at)
    {
      for (; at; at = at->next) {
        if (at->item_class != TESK_CLASS_CONTAINER && at->name && strcmp(at->name, "main.CarbonTax") == 0) return at;
        if (TESK_VIEWNODE *c = var(at->child)) return c;
      }
      return nullptr;
    }
  };
  n = Find::var(v->root);
  ASSERT_NE(n, nullptr);
  gui_change_item_helptext(n, "CarbonTax.htm");
  gui_state()->selected = gui_lookup_instance(n, d->root);
  ASSERT_NE(gui_state()->selected, nullptr);
  testing::internal::CaptureStdout();
  gui_menu_command(36);
  testing::internal::GetCapturedStdout();
  std::string notice = gui_last_notice();
  EXPECT_NE(notice.find("(CarbonTax.htm) is not there"), std::string::npos) << notice;
  EXPECT_NE(notice.find("main.CarbonTax"), std::string::npos) << notice;
  gui_state()->selected = nullptr;

  // The model's page: none beside the copy, then one.
  unsetenv("TESK_HELPROOT");
  testing::internal::CaptureStdout();
  gui_help_model_page();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(gui_last_notice()).rfind("The model has no page of its own:", 0), 0u) << gui_last_notice();
  FILE *page = fopen(dir.file("trial1.htm").c_str(), "w");
  ASSERT_NE(page, nullptr);
  fputs("<html></html>\n", page);
  fclose(page);
  gui_message_box("before", nullptr, nullptr);
  testing::internal::CaptureStdout();
  gui_help_model_page();
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(gui_last_notice(), "before");
  EXPECT_NE(gui_extra_menu_item(2), nullptr);
  shell_unload_model();
}

// File > Save Interface As writes the views and the layout and remembers
// the file; changes made after it are noted at exit.
TEST_F(MainWindow, SaveInterfaceKeepsTrackOfChanges)
{
  TempDir dir;
  ASSERT_TRUE(load_sample_copy(dir, 0));
  gui_default_view(d->root);
  gui_mark_interface_saved(nullptr);
  EXPECT_EQ(gui_interface_changed(), 0);
  gui_change_item_label(d->root->view->root, "Changed");
  EXPECT_EQ(gui_interface_changed(), 1);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  testing::internal::CaptureStdout();
  const int saved = gui_save_interface_to(dir.file("mine").c_str());
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(access(dir.file("mine.idf").c_str(), F_OK), 0);
  EXPECT_EQ(std::string(gui_interface_path()), dir.file("mine.idf"));
  EXPECT_EQ(gui_interface_changed(), 0);
  // A later change is noted when the user asks to exit (and declines).
  gui_change_item_label(d->root->view->root, "Changed again");
  gui_set_unattended(1, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui_ask_exit(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("The views have changes that are not saved"), std::string::npos) << out;
  EXPECT_NE(gui_extra_menu_item(0), nullptr);
  EXPECT_NE(gui_extra_menu_item(1), nullptr);
  shell_unload_model();
}

TEST_F(MainWindow, SampleModelOptionsRoundTrip)
{
  TempDir dir;
  ASSERT_TRUE(load_sample_copy(dir, 1));
  EXPECT_STREQ(G_UI_get_title(d->main_window), "TESK Viewer: trial1");
  EXPECT_EQ(gui_menu_item_enabled(27), 1);

  // Options > Save writes the model's file with its time settings
  const TESK_MODEL_SLOTS *m = gui_model_slots();
  double tmax = m->MS_get_domain_max(0);
  EXPECT_EQ(gui_menu_command(29), 1);
  std::string text = read_file(dir.file("trial1.mop"));
  char line[64];
  snprintf(line, sizeof line, "t.max=%g\n", tmax);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_NE(text.find("t.method="), std::string::npos) << text;

  // a changed file read back changes the model
  write_file(dir.file("trial1.mop"), "t.max=" + std::to_string(tmax + 10) + "\nt.method=2\n");
  EXPECT_EQ(gui_read_options(dir.file("trial1").c_str()), 1);
  EXPECT_DOUBLE_EQ(m->MS_get_domain_max(0), tmax + 10);
  EXPECT_EQ(m->MS_get_method(), 2);
  shell_unload_model();
}

// The Panel popup's "Default view": a new view of the model in the pane,
// every widget open, the views before it kept; without a model a message
// and nothing else.
TEST_F(MainWindow, DefaultViewShowsTheModelInThePane)
{
  TempDir dir;
  ASSERT_TRUE(load_sample_copy(dir, 1));
  TESK_SCREEN *pane = d->root;
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(gui_find_view("View1"), nullptr);
  const int views = gui_count_views();
  gui_default_view(pane);
  TESK_VIEW *v = gui_find_view("Default");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(pane->view, v);
  EXPECT_NE(gui_find_view("View1"), nullptr);
  EXPECT_EQ(gui_count_views(), views + 1);
  int closed = 0, widgets = 0;
  struct Walk {
    static void count(TESK_VIEWNODE *n, TESK_SCREEN *p, int *widgets, int *closed)
    {
      for (; n; n = n->next, ++*widgets) {
        TESK_INSTANCE *i = gui_lookup_instance(n, p);
        if (!i || !i->open) ++*closed;
        count(n->child, p, widgets, closed);
      }
    }
  };
  Walk::count(v->root, pane, &widgets, &closed);
  EXPECT_GT(widgets, 40);
  EXPECT_EQ(closed, 0);
  shell_unload_model();
  testing::internal::CaptureStdout();
  gui_default_view(pane);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui_count_views(), views + 1);
  EXPECT_EQ(pane->view, v);
}

// File > Open Model into an empty viewer shows the model's default view,
// as a start-up without -view does; the start view says what to do while
// no model is loaded.
TEST_F(MainWindow, OpenModelIntoAnEmptyViewerShowsItsDefaultView)
{
  shell_unload_model();
  TESK_SCREEN *pane = d->root;
  TESK_VIEW *start = gui_find_view("View1");
  ASSERT_NE(start, nullptr);
  gui_open_view(start, pane);
  gui_label_start_view();
  EXPECT_NE(std::string(start->root->label).find("File > Open Model"), std::string::npos);
  TESK_VIEW *old_default = gui_find_view("Default");
  TempDir dir;
  std::string models = build_dir() + "/models/";
  std::string cmd = "cp '" + models + "trial1.mdl' '" + models + "trial1_land.sdf' '" + dir.path() + "/'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  testing::internal::CaptureStdout();
  shell_open_model(dir.file("trial1.mdl").c_str());
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(shell_model_loaded());
  ASSERT_NE(pane->view, nullptr);
  EXPECT_STREQ(pane->view->name, "Default");
  ASSERT_NE(pane->view->root, nullptr);
  EXPECT_NE(pane->view->root->child, nullptr);
  (void)old_default;
  start = gui_find_view("View1");
  ASSERT_NE(start, nullptr);
  EXPECT_STREQ(start->root->label, gui_release_name());
}

// Last: answering yes ends the viewer.
TEST_F(MainWindow, ZExitAsksFirst)
{
  gui_set_unattended(1, 0);
  EXPECT_EQ(gui_menu_command(4), 1);
  EXPECT_STREQ(gui_last_notice(), "Exit TESK. Are you sure?");
  EXPECT_EQ(gui_state()->exiting, 0);
  EXPECT_EQ(gui_exit_check(nullptr), 0);
  gui_set_unattended(1, 1);

  // Confirmed during a run: the run stops at its next step, and the model
  // is unloaded once it has returned.
  TempDir dir;
  ASSERT_TRUE(load_sample_copy(dir, 0));
  gui_options()->update = 1;
  static int asked;
  asked = 0;
  gui_viewer_hooks()->dispatch_events = [] {
    if (asked++ == 3) {
      EXPECT_EQ(gui_ask_exit(), 1);
    }
  };
  ASSERT_EQ(gui_run_model(), 1);
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(gui_state()->exiting, 1);
  EXPECT_EQ(gui_state()->current_view, nullptr);
  EXPECT_EQ(gui_exit_check(nullptr), 1);
  EXPECT_EQ(gui_model_loaded(), 0);
}

}  // namespace

namespace {

// -size gives the whole window, menu bar included; the drawing area takes
// what is left.
TEST_F(MainWindow, ASizeForTheWholeWindowLeavesTheMenuBarInside)
{
  gui_set_window_size(800, 600);
  int ow = 0, oh = 0, aw = 0, ah = 0;
  G_UI_get_object_size(d->main_window, &ow, &oh);
  G_UI_get_object_size(d->draw_area, &aw, &ah);
  EXPECT_EQ(ow, 800);
  EXPECT_EQ(oh, 600);
  EXPECT_EQ(aw, 800);
  EXPECT_LT(ah, 600);
  EXPECT_GT(ah, 500);
  EXPECT_FLOAT_EQ(d->height, (float)ah);
}

// After every resize of the main window, and after resizing it back, the
// drawing area fills the client area below the menu bar: none of its rows
// lies under the window's bottom edge, and the pane's outline is drawn in
// the bottom row.
TEST_F(MainWindow, TheDrawingAreaFillsTheWindowAfterEveryResize)
{
  G_UI_open_win(d->main_window);
  // A ticking timer keeps the event steps short while the resize settles.
  static G_UI_timer tick = nullptr;
  if (!tick) {
    tick = G_UI_create_timer();
    G_UI_set_timerproc(tick, [](G_UI_timer t, void *) { G_UI_start_timer(t); }, nullptr);
    G_UI_set_timer_interval(tick, 10);
  }
  G_UI_start_timer(tick);
  int ow = 0, oh = 0;
  G_UI_get_object_size(d->main_window, &ow, &oh);
  for (const auto &size : {std::pair<int, int>{700, 420}, {900, 640}, {ow, oh}}) {
    G_UI_set_object_size(d->main_window, size.first, size.second);
    int cw = 0, ch = 0, aw = 0, ah = 0;
    // A resize is reported once the size has settled.
    for (int i = 0; i < 100; i++) {
      G_UI_next_event();
      G_UI_get_client_size(d->main_window, &cw, &ch);
      G_UI_get_object_size(d->draw_area, &aw, &ah);
      if (aw == cw && ah == ch && d->height == (float)ch && i > 20) break;
    }
    EXPECT_EQ(aw, cw) << size.first << "x" << size.second;
    EXPECT_EQ(ah, ch) << size.first << "x" << size.second;
    EXPECT_FLOAT_EQ(d->height, (float)ch);
    gui_redraw_all();
    // The bottom row (drawing y 0) is drawn.
    EXPECT_GE(pk_probe_index(d->draw_area, aw / 2, 0), 0);
  }
  G_UI_stop_timer(tick);
}

// Before a long first run the window is on the screen and drawn.
TEST_F(MainWindow, TheWindowIsDrawnBeforeTheStartUpRun)
{
  gui_state()->full_redraw = 1;
  gui_show_window_busy();
  EXPECT_EQ(gui_state()->full_redraw, 0);
  gui_set_busy(0);
}

}  // namespace

namespace {

// File > Print on a machine without a printer says so and names the way
// to print into a file.
TEST_F(MainWindow, PrintWithoutAPrinterSaysSo)
{
  setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  G_UI_set_pr_to_file(0);
  ASSERT_EQ(gui_menu_command(2), 1);
  std::string notice = gui_last_notice();
  EXPECT_EQ(notice.rfind("There is no printer to print on: nothing was printed.\n", 0), 0u) << notice;
  EXPECT_NE(notice.find("-print FILE.pdf"), std::string::npos) << notice;
}

}  // namespace

namespace {

// The first open instance of a widget type in the pane, depth first.
TESK_INSTANCE *first_of(TESK_VIEWNODE *n, TESK_SCREEN *pane, int type)
{
  for (; n; n = n->next) {
    TESK_INSTANCE *i = gui_lookup_instance(n, pane);
    if (n->type == type && i && i->open) return i;
    if (TESK_INSTANCE *c = first_of(n->child, pane, type)) return c;
  }
  return nullptr;
}

// "t , v" of a readout or value box, without the unit before it.
std::string pair_of(const std::string &s)
{
  const size_t comma = s.find(" , ");
  if (comma == std::string::npos || comma == 0) return s;
  const size_t space = s.rfind(' ', comma - 1);
  return space == std::string::npos ? s : s.substr(space + 1);
}

}  // namespace

// Moving the pointer over a graph shows the time and the curve's own value
// there (as Show Value reads it), not the pointer's height; it goes when
// the pointer leaves, and design mode shows none.
TEST_F(MainWindow, HoveringAGraphReadsTheCurveUnderThePointer)
{
  TempDir dir;
  ASSERT_TRUE(load_sample_copy(dir, 1));
  gui_default_view(d->root);
  gui_redraw_all();
  TESK_INSTANCE *graph = first_of(d->root->view->root, d->root, TESK_TYPE_GRAPH);
  ASSERT_NE(graph, nullptr);
  float plot[4];
  ASSERT_EQ(gui_graph_plot(graph, plot), 1);
  const int x = (int)(plot[0] + 0.6f * plot[2]);
  const int low = (int)(plot[1] + 0.1f * plot[3]), high = (int)(plot[1] + 0.9f * plot[3]);
  EXPECT_STREQ(gui_graph_readout(), "");
  ASSERT_EQ(pk_probe_hover(d->draw_area, x, low), 1);
  const std::string at_low = gui_graph_readout();
  ASSERT_NE(at_low, "");
  if (graph->node->data.nelem == 1) {
    pk_probe_hover(d->draw_area, x, high);
    EXPECT_EQ(std::string(gui_graph_readout()), at_low);  // the curve's value, not the pointer's
  }
  // The value is the curve's at the time shown.
  const std::string pair = pair_of(at_low);
  TESK_VIEWNODE *n = graph->node;
  const TESK_DOMAIN_TEMPL *D = n->domains[0];
  const double t = D->min + (x - plot[0]) / plot[2] * (D->max - D->min);
  ASSERT_NE(gui_read_vn_data(n, nullptr, t), 0);
  bool found = false;
  for (long e = 0; e < n->data.nelem; e++) {
    char v[64];
    gui_format_number(v, sizeof v,
                      gui_element_value(n->data.values, gui_node_var_type(n), e) *
                          gui_unit_factor(n->range->unit),
                      n->range->format, n->range->ndec);
    found = found || pair.substr(pair.find(" , ") + 3) == v;
  }
  EXPECT_TRUE(found) << at_low;
  // A press takes it away.
  pk_probe_mouse(d->draw_area, 0, 1, 0, x, low);
  EXPECT_EQ(gui_graph_readout(), std::string());
  pk_probe_mouse(d->draw_area, 2, 1, 0, x, low);
  pk_probe_hover(d->draw_area, x, low);
  EXPECT_EQ(std::string(gui_graph_readout()), at_low);
  pk_probe_hover(d->draw_area, -1, -1);
  EXPECT_STREQ(gui_graph_readout(), "");
  // In design mode, nothing.
  gui_set_mode(TESK_MODE_DESIGN);
  pk_probe_hover(d->draw_area, x, low);
  EXPECT_STREQ(gui_graph_readout(), "");
  gui_set_mode(TESK_MODE_USE);
  shell_unload_model();
}

// The arrow keys move the last pressed slider by a hundredth of its range
// (Shift: a tenth) and rerun the model; Space presses the last pressed
// button as a click does.
TEST_F(MainWindow, ArrowKeysStepTheSelectedSliderAndSpacePressesAButton)
{
  TempDir dir;
  ASSERT_TRUE(load_sample_copy(dir, 1));
  gui_default_view(d->root);
  gui_redraw_all();
  TESK_INSTANCE *slider = first_of(d->root->view->root, d->root, TESK_TYPE_SLIDER);
  if (!slider) slider = first_of(d->root->view->root, d->root, TESK_TYPE_VALUE_SLIDER);
  if (!slider) slider = first_of(d->root->view->root, d->root, TESK_TYPE_DIAL);
  ASSERT_NE(slider, nullptr);
  TESK_VIEWNODE *n = slider->node;
  auto value = [&] {
    gui_read_vn_data(n, nullptr, -1.0);
    return gui_element_value(n->data.values, gui_node_var_type(n), 0);
  };
  double lo = 0, hi = 0;
  gui_range_limits(n, &lo, &hi);
  ASSERT_LT(lo, hi);
  // Put it in the middle first, so both directions have room.
  ASSERT_EQ(gui_start_edit(n, d->root), 1);
  gui_end_edit(slider, gui_edit_value(slider, gui_displayed_value(n, lo + 0.5 * (hi - lo))));
  gui_state()->selected = slider;
  const double before = value();
  ASSERT_EQ(pk_probe_key(d->draw_area, G_UI_KEY_RIGHT, 0), 1);
  const double step = value() - before;
  EXPECT_GT(step, 0);
  EXPECT_LE(step, 0.011 * (hi - lo) + std::pow(10.0, -n->range->ndec));
  pk_probe_key(d->draw_area, G_UI_KEY_LEFT, 0);
  EXPECT_NEAR(value(), before, 1e-6 * (hi - lo));
  pk_probe_key(d->draw_area, G_UI_KEY_DOWN, 1);
  EXPECT_NEAR(before - value(), 0.1 * (hi - lo), 0.01 * (hi - lo) + std::pow(10.0, -n->range->ndec));
  // Never past the end of its range.
  for (int i = 0; i < 30; i++) pk_probe_key(d->draw_area, G_UI_KEY_UP, 1);
  EXPECT_NEAR(value(), hi, 1e-6 * (hi - lo));
  // Design mode leaves the keys alone.
  gui_set_mode(TESK_MODE_DESIGN);
  pk_probe_key(d->draw_area, G_UI_KEY_LEFT, 1);
  EXPECT_NEAR(value(), hi, 1e-6 * (hi - lo));
  gui_set_mode(TESK_MODE_USE);

  // Space on each button: the first whose variable takes input toggles,
  // and a second Space puts it back.
  std::vector<TESK_INSTANCE *> buttons;
  struct Walk {
    static void all(TESK_VIEWNODE *n, TESK_SCREEN *p, std::vector<TESK_INSTANCE *> *out)
    {
      for (; n; n = n->next) {
        TESK_INSTANCE *i = gui_lookup_instance(n, p);
        if (n->type == TESK_TYPE_BUTTON && n->item_class != TESK_CLASS_SELECTOR && i && i->open)
          out->push_back(i);
        all(n->child, p, out);
      }
    }
  };
  Walk::all(d->root->view->root, d->root, &buttons);
  int toggled = 0;
  for (TESK_INSTANCE *button : buttons) {
    TESK_VIEWNODE *b = button->node;
    auto on = [&] {
      std::vector<double> v;
      gui_read_vn_data(b, nullptr, -1.0);
      for (long e = 0; e < b->data.nelem; e++)
        v.push_back(gui_element_value(b->data.values, gui_node_var_type(b), e));
      return v;
    };
    gui_state()->selected = button;
    const std::vector<double> was = on();
    pk_probe_key(d->draw_area, ' ', 0);
    if (on() == was) continue;
    pk_probe_key(d->draw_area, ' ', 0);
    EXPECT_EQ(on(), was);
    toggled++;
    break;
  }
  EXPECT_EQ(toggled, 1) << buttons.size() << " buttons";
  gui_state()->selected = nullptr;
  shell_unload_model();
}
