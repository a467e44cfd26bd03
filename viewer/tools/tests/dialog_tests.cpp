// The View Manager, Print dialog, Viewer Options, Protect View dialog and
// the table editor link, in this process on the offscreen platform, driven
// through their controls; the state each control changes is checked in the
// view model, the toolkit's print settings, the options and the model.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "celltool.h"
#include "mainwin.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "options.h"
#include "panelkit.h"
#include "pk_probe.h"
#include "print_dialog.h"
#include "model_manager.h"
#include "scenario_manager.h"
#include "time_control.h"
#include "view_manager.h"
#include "viewfiles.h"
#include "options_dialog.h"
#include "protect_dialog.h"
#include "startup.h"
#include "table_link.h"
#include "test_files.h"
#include "test_viewer.h"
#include "tools.h"
#include "viewmodel.h"

namespace fs = std::filesystem;

namespace {

// Base fixture of the tests below. The fixtures derived from it are test suites of their own, so
// the suite setup runs again for each of them in the same process: the main window is started, a
// fresh folder made and the sample model copied there. The model itself is loaded anew before
// every test.
class Dialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    tesk_test::start_main_window("dialog_tests");
    // The second argument is the answer given to questions, 1 for Yes and 0 for No. Tests that
    // switch it to 0 set it back to 1 before they end, since the setting lasts beyond the test.
    gui_set_unattended(1, 1);
    folder = tesk_test::make_temp_folder("dialogs");
    tesk_test::copy_sample_model(folder);
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override
  {
    ASSERT_EQ(gui_load_model((folder + "/trial1.mdl").c_str(), 0), 1) << gui_model_load_error();
    // The options belong to the process, not to the model. With freeze left on by an earlier test,
    // an applied table would go into the widget's edit buffer instead of the model.
    gui_options()->freeze = 0;
  }

  static TESK_GUI *g() { return gui_state(); }
  // A widget of model variable `name` in the current view, and its
  // instance in the current pane.
  static TESK_INSTANCE *widget_of(const char *name, int item_class, int type)
  {
    // Sets the view and pane that the next created item goes to, so it has to come before the
    // creation call.
    gui_set_creation_view(g()->current_view, g()->current_pane);
    TESK_VIEWNODE *n = gui_create_item_named(name, gui_var_id(name), item_class, type, 1, 1, 0.1f, 0.1f,
                                             0.3f, 0.3f, nullptr);
    if (!n) return nullptr;
    // gui_show_table reads the node's first domain for the decimals and heading of the times, and
    // its dimension templates for the labels of the other columns, so both are filled from the
    // model here.
    gui_domains_from_model(n);
    gui_dims_from_model(n);
    n->level = gui_model_slots()->MS_get_var_level(n->id);
    return gui_lookup_instance(n, g()->current_pane);
  }
  // The model's value `index` of variable `name` (real), base dataset.
  static float model_value(const char *name, long index, int *ntime = nullptr)
  {
    // The index runs flat over all values of the variable, times included, and is not checked
    // against their number. A variable without data gives -1. The model's current dataset stays at
    // 0 afterwards.
    int n = 0;
    double *times = nullptr;
    void *values = nullptr;
    gui_model_slots()->MS_set_dataset(0);
    gui_model_slots()->MS_get_var_data(gui_var_id(name), &n, &times, &values);
    if (ntime) *ntime = n;
    return values ? static_cast<const float *>(values)[index] : -1.0f;
  }

  static std::string folder;
};

std::string Dialogs::folder;

// Every tool dialog closed with its window's close box acts as its own
// Cancel or Dismiss: it is gone, the main window takes input again, the
// dialog knows it is closed, and it opens again afterwards.
TEST_F(Dialogs, TheCloseBoxOfEveryDialogCancelsItAndItOpensAgain)
{
  // Each case pairs the way to open a dialog with its window. The windows are fetched while this
  // table is built, before any open() has run, so the dialogs must exist, hidden, by then. is_open
  // is null for dialogs whose state is checked by visibility alone.
  const struct {
    const char *name;
    void (*open)();
    G_UI_object dialog;
    int (*is_open)();
  } cases[] = {
      {"Print", gui_open_print_dialog, gui_print_dialog_object(TESK_PD_DIALOG), gui_print_dialog_is_open},
      {"View Manager", gui_open_view_manager, gui_view_manager_object(TESK_VM_DIALOG), gui_view_manager_is_open},
      {"Scenario Manager", gui_open_scenario_manager, gui_scenario_manager_object(TESK_SM_DIALOG), nullptr},
      {"Time Control", gui_open_time_control, gui_time_control_object(TESK_TC_DIALOG), nullptr},
      {"Model Options", gui_open_model_manager, gui_model_manager_object(TESK_MM_DIALOG), nullptr},
      {"Viewer Options", gui_open_option_dialog, gui_options_dialog_object(TESK_OD_DIALOG), nullptr},
      {"Protect", gui_open_protect_dialog, gui_protect_dialog_object(TESK_PV_DIALOG), gui_protect_dialog_is_open},
      {"Save scenario",
       [] {
         // The Save form is reached through the manager's own Save button, so the manager has to
         // be opened first. Closing the form does not close the manager.
         gui_open_scenario_manager();
         gui_scenario_manager_use(TESK_SM_SAVE);
       },
       gui_scenario_manager_object(TESK_SS_DIALOG), nullptr},
      {"Equation", [] { gui_show_equations("main.NetCost"); }, gui_equation_window(), nullptr},
      {"Password",
       [] {
         // Without a password gui_protect_view would open the Protect dialog itself instead of
         // asking for one.
         gui_set_view_password(gui_state()->current_view, "secret");
         gui_protect_view();  // a protected view asks for its password
       },
       gui_protect_dialog_object(TESK_PW_DIALOG), gui_password_dialog_is_open},
  };
  G_UI_object main_window = g()->display->main_window;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.dialog, nullptr);
    // The second round shows that the close box left the dialog in a state from which it opens
    // again.
    for (int round = 0; round < 2; round++) {
      c.open();
      ASSERT_EQ(pk_probe_visible(c.dialog), 1) << "round " << round;
      if (c.is_open) {
        EXPECT_EQ(c.is_open(), 1);
      }
      EXPECT_EQ(pk_probe_close_box(c.dialog), 1);
      EXPECT_EQ(pk_probe_visible(c.dialog), 0) << "round " << round;
      EXPECT_EQ(pk_probe_enabled(main_window), 1) << "the main window stays disabled";
      if (c.is_open) {
        EXPECT_EQ(c.is_open(), 0);
      }
      // The menus take commands again.
      EXPECT_EQ(gui_menu_item_enabled(3), 1);
    }
  }
  // The cases leave two things behind: the password set on the current view and the manager that
  // was opened for its Save form. Both are undone here.
  gui_set_view_password(g()->current_view, nullptr);
  gui_scenario_manager_use(TESK_SM_DISMISS);
}

// The scenario browser waits in its own loop: its close box ends the wait
// as Cancel does (nothing loaded), and it opens again.
TEST_F(Dialogs, TheScenarioBrowsersCloseBoxEndsItsWaitAsCancel)
{
  // Shared between the test and the timer callback: the number of ticks in this round, and whether
  // the close box was delivered.
  struct Ticks {
    int count = 0;
    bool closed = false;
  } ticks;
  // gui_choose_described_scenario does not return until the browser is closed, so the test can
  // only act on it from a timer that fires inside that wait.
  G_UI_timer timer = G_UI_create_timer();
  G_UI_set_timer_interval(timer, 20);
  G_UI_set_timerproc(
      timer,
      [](G_UI_timer t, void *data) {
        Ticks *k = static_cast<Ticks *>(data);
        G_UI_object browser = gui_scenario_manager_object(TESK_SB_DIALOG);
        // The first tick finds count 0, raises it to 1 and closes the box. If the wait goes on, a
        // second tick raises it to 2 and cancels the browser, so the test fails on the count below
        // instead of hanging.
        if (k->count++ == 0) {
          k->closed = pk_probe_close_box(browser) == 1;
        } else {
          gui_scenario_manager_use(TESK_SB_CANCEL);  // the close box did not end it
          G_UI_stop_timer(t);
        }
      },
      &ticks);
  const int before = gui_scenario_count();
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    // Assigned in place, so the pointer held by the timer stays valid while the counters start
    // again from 0.
    ticks = Ticks{};
    G_UI_start_timer(timer);
    EXPECT_EQ(gui_choose_described_scenario("TESK: Load Scenario"), 0);
    // The timer is stopped before the checks, so no late tick can change the count or use the
    // browser's Cancel after the wait is over.
    G_UI_stop_timer(timer);
    EXPECT_TRUE(ticks.closed);
    EXPECT_EQ(ticks.count, 1) << "the close box did not end the wait";
    EXPECT_EQ(pk_probe_visible(gui_scenario_manager_object(TESK_SB_DIALOG)), 0);
    EXPECT_EQ(gui_scenario_count(), before);
    EXPECT_EQ(gui_menu_item_enabled(3), 1);
  }
  // The callback holds a pointer to the local ticks, so it is detached before that goes out of
  // scope.
  G_UI_set_timerproc(timer, nullptr, nullptr);
}

// Follows an edit all the way: the cell is changed in the editor, Apply writes the values with
// MS_set_var_data and reruns the model, and the table is closed. Reading the model before and
// after Apply shows at which step the value arrives.
TEST_F(Dialogs, TableEditorEditsA2DInputAndTheModelTakesIt)
{
  // Investment: 3 time points x 5 technologies.
  TESK_INSTANCE *inst = widget_of("main.Investment", TESK_CLASS_DOMAIN_VAR, TESK_TYPE_GRAPH);
  ASSERT_NE(inst, nullptr);
  int ntime = 0;
  const float before = model_value("main.Investment", 7, &ntime);
  ASSERT_EQ(ntime, 3);
  ASSERT_EQ(gui_show_table(inst), 1);
  TE_editor *e = gui_table_editor();
  ASSERT_NE(e, nullptr);
  // 5 values at each of 3 times make 15, so the valid cells are 0 to 14 and cell 15 is the first
  // one refused.
  EXPECT_EQ(TE_get_data_count(e), 15);
  EXPECT_EQ(TE_edit_cell(e, 7, "1234.5"), 1);
  EXPECT_EQ(TE_edit_cell(e, 8, "lots"), 0);  // refused: the cell keeps its value
  EXPECT_EQ(TE_edit_cell(e, 15, "1"), 0);    // past the variable's values
  EXPECT_FLOAT_EQ(model_value("main.Investment", 7), before);  // nothing written before Apply
  // This is the function the editor's callback forwards to, called directly as if the user had
  // pressed Apply. It also destroys the table, which is why gui_table_editor() is null afterwards.
  gui_table_editor_done(TE_APPLY);
  EXPECT_EQ(gui_table_editor(), nullptr);
  EXPECT_FLOAT_EQ(model_value("main.Investment", 7), 1234.5f);
  // model_value answers -1 when there is no data, so this checks that the value beside the edited
  // one can still be read after the rerun.
  EXPECT_NE(model_value("main.Investment", 8), -1.0f);
}

// The table is headed by what it shows: a series by the widget's label
// with its times as rows, a constant without a time axis.
TEST_F(Dialogs, TableEditorHeadsTheTableByTheWidget)
{
  // axes is the number of columns with a heading, so gui_table_heading(axes) asks for the first
  // one past the last and must give null.
  const struct {
    const char *name;
    int item_class;
    const char *label;
    int axes;
  } cases[] = {{"main.FuelPrice", TESK_CLASS_DOMAIN_VAR, "Fuel price", 1},
               {"main.LearnRate", TESK_CLASS_VARIABLE, "Learning rate", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TESK_INSTANCE *inst = widget_of(c.name, c.item_class, TESK_TYPE_GRAPH);
    ASSERT_NE(inst, nullptr);
    // widget_of gives the node the model's domains. gui_show_table takes even a single stored time
    // as an axis when the node has a domain; with none, and no dimensions, it falls back to one
    // column with one entry, headed by the label.
    if (c.item_class == TESK_CLASS_VARIABLE) gui_set_ndomains(inst->node, 0);
    // The label has to be set before the table opens, because the title and heading strings are
    // built once in gui_show_table.
    gui_change_item_label(inst->node, c.label);
    ASSERT_EQ(gui_show_table(inst), 1);
    EXPECT_STREQ(gui_table_title(), (std::string("TESK: Table Editor - ") + c.label).c_str());
    EXPECT_STREQ(gui_table_heading(0), c.label);
    EXPECT_EQ(gui_table_heading(c.axes), nullptr);
    gui_table_editor_done(TE_CLOSED);
  }
}

TEST_F(Dialogs, TableEditorClosedOrFrozenLeavesTheModelAlone)
{
  TESK_INSTANCE *inst = widget_of("main.FuelPrice", TESK_CLASS_DOMAIN_VAR, TESK_TYPE_GRAPH);
  ASSERT_NE(inst, nullptr);
  const float before = model_value("main.FuelPrice", 1);
  // Closed without applying.
  ASSERT_EQ(gui_show_table(inst), 1);
  // The edit is accepted by the editor but lives only there: TE_CLOSED skips apply_table, and the
  // values go away with the table.
  EXPECT_EQ(TE_edit_cell(gui_table_editor(), 1, "99"), 1);
  gui_table_editor_done(TE_CLOSED);
  EXPECT_FLOAT_EQ(model_value("main.FuelPrice", 1), before);
  // Frozen: the widget holds the edited data, the model does not.
  gui_options()->freeze = 1;
  // With freeze on, apply_table copies the values and their times into the node's data, marks it
  // dirty and returns before it reaches the model.
  ASSERT_EQ(gui_show_table(inst), 1);
  EXPECT_EQ(TE_edit_cell(gui_table_editor(), 1, "99"), 1);
  gui_table_editor_done(TE_APPLY);
  EXPECT_FLOAT_EQ(model_value("main.FuelPrice", 1), before);
  const TESK_ITEM_DATA &d = inst->node->data;
  ASSERT_NE(d.edit, nullptr);
  // The count is the variable's size times the number of times, here 1 x 4 = 4, so both numbers
  // agree for a series without dimensions.
  EXPECT_EQ(d.edit_count, 4);
  EXPECT_EQ(d.edit_ntime, 4);
  EXPECT_FLOAT_EQ(static_cast<const float *>(d.edit)[1], 99.0f);
  EXPECT_EQ(d.dirty, 1);
  // A widget that may not edit shows a read-only table.
  gui_options()->freeze = 0;
  // Without permission for input gui_show_table opens the table read-only. The table still opens;
  // only the edit is refused.
  gui_change_item_input(inst->node, 0);
  ASSERT_EQ(gui_show_table(inst), 1);
  EXPECT_EQ(TE_edit_cell(gui_table_editor(), 1, "5"), 0);
  gui_table_editor_done(TE_CLOSED);
  // Containers have no table.
  TESK_INSTANCE *root = gui_lookup_instance(g()->current_view->root, g()->current_pane);
  // gui_show_table turns containers away by their class, before it looks for a variable or closes
  // a table that is open.
  EXPECT_EQ(gui_show_table(root), 0);
}

// A printed page rendered back, 3 bytes a pixel.
struct Page {
  // The three print formats are rendered to this same size, whatever resolution they were written
  // in, so two pages can be compared byte by byte.
  static const int W = 210, H = 297;  // one pixel a millimetre
  std::vector<unsigned char> rgb = std::vector<unsigned char>(W * H * 3);
  bool load(const std::string &file) { return pk_probe_page_rgb(file.c_str(), W, H, rgb.data()) == 1; }
  // Pixels that are not near white.
  int inked() const
  {
    int n = 0;
    // A pixel counts when its three channels add up to less than 690. For example 240, 240, 240
    // makes 720 and is taken as paper, while 200, 230, 230 makes 660 and counts as ink.
    for (size_t i = 0; i < rgb.size(); i += 3) n += rgb[i] + rgb[i + 1] + rgb[i + 2] < 3 * 230;
    return n;
  }
  // Mean difference per channel (0..255) to another page.
  double difference(const Page &o) const
  {
    // The absolute differences are averaged over the bytes of all pixels, white ones included. If
    // a tenth of the pixels were black on one page and white on the other, the result would be
    // 25.5.
    double sum = 0;
    for (size_t i = 0; i < rgb.size(); ++i) sum += std::abs(int(rgb[i]) - int(o.rgb[i]));
    return sum / rgb.size();
  }
};

// Prints one view in three formats and compares the renderings in pairs, so a format that drops or
// shifts part of the picture stands out against the other two.
TEST_F(Dialogs, PrintedPdfSvgAndPngShowTheSamePicture)
{
  ASSERT_NE(widget_of("main.Investment", TESK_CLASS_DOMAIN_VAR, TESK_TYPE_GRAPH), nullptr);
  Page pages[3];
  const char *const names[3] = {"view.pdf", "view.svg", "view.png"};
  for (int i = 0; i < 3; ++i) {
    const std::string file = folder + "/" + names[i];
    ASSERT_EQ(gui_print_view_to_file(file.c_str()), 1) << file;
    ASSERT_TRUE(pages[i].load(file)) << file;
    // The picture fills the printable width of the page: far from blank.
    EXPECT_GT(pages[i].inked(), Page::W * Page::H / 10) << file;
  }
  // A mean of 6 out of 255 allows about 2.4 percent of the pixels to be fully inverted, which
  // leaves room for small differences in rendering but not for a missing picture.
  EXPECT_LT(pages[0].difference(pages[1]), 6.0);
  EXPECT_LT(pages[0].difference(pages[2]), 6.0);
  EXPECT_LT(pages[1].difference(pages[2]), 6.0);
  // Each file is what its name says.
  auto head = [&](const char *name) {
    // A file that cannot be opened leaves eight zero bytes, which match none of the signatures, so
    // the check fails with a readable result.
    std::string bytes(8, '\0');
    FILE *f = fopen((folder + "/" + name).c_str(), "rb");
    if (f) {
      bytes.resize(fread(&bytes[0], 1, 8, f));
      fclose(f);
    }
    return bytes;
  };
  EXPECT_EQ(head("view.pdf").substr(0, 5), "%PDF-");
  // A PNG file begins with a byte that is not a letter; the three letters follow from index 1.
  EXPECT_EQ(head("view.png").substr(1, 3), "PNG");
  EXPECT_NE(head("view.svg").find("<?xml"), std::string::npos);
}

}  // namespace

namespace {

// Null stands for a cancelled choice. Only the pointer is kept, so a test that sets it has to keep
// the string alive until the dialog has used it.
const char *g_chosen = nullptr;  // what the print file chooser answers
int g_choices = 0;
// Ignores the name it is offered and counts the call, so that a test can tell a cancelled choice
// from one that was never asked for.
const char *choose(const char *)
{
  ++g_choices;
  return g_chosen;
}

// Fixture that puts the toolkit's print settings into a known state and opens the Print dialog on
// them. The settings outlast the dialog, so they are reset before each test.
class PrintDialog : public Dialogs {
 protected:
  void SetUp() override
  {
    Dialogs::SetUp();
    gui_set_print_file_chooser(choose);
    g_choices = 0;
    G_UI_reset_pr_setup();
    // The toolkit's own default is landscape, as the Reset check below shows, so portrait is set
    // explicitly. All settings are made before the dialog is shown, since opening it fills the
    // controls from them.
    G_UI_set_pr_landscape(0);
    G_UI_set_pr_filename("tesk_image.pdf");
    gui_show_print_dialog();
  }
  void TearDown() override
  {
    // Some tests end with the dialog already closed by Ok or Cancel.
    if (gui_print_dialog_is_open()) use(TESK_PD_CANCEL);
    gui_set_print_file_chooser(nullptr);
  }
  static G_UI_object pd(int which) { return gui_print_dialog_object(which); }
  static void use(int which) { gui_print_dialog_use(which); }
  // A user's click flips the button before the dialog hears of it, so the state is flipped first.
  // A click on the ticked half of a radio pair thus arrives as unticked, and the dialog has to
  // tick it again.
  static void click(int which)
  {
    G_UI_set_button_state(pd(which), !G_UI_get_button_state(pd(which)));
    use(which);
  }
  // Only fills the field. The dialog reads its fields on Save or Ok, so unlike in the options
  // dialog no use() follows.
  static void type(int which, const char *text) { G_UI_set_input_string(pd(which), text); }
  static std::string field(int which) { return G_UI_get_input_string(pd(which)); }
  static int ticked(int which) { return G_UI_get_button_state(pd(which)); }
};

TEST_F(PrintDialog, OpeningShowsTheSettingsAndRadioPairsKeepOneTicked)
{
  EXPECT_TRUE(gui_print_dialog_is_open());
  // The defaults centre the picture on the page: 2.5 + 16.0 + 2.5 makes 21.0 across and 2.5 + 24.7
  // + 2.5 makes 29.7 down.
  EXPECT_EQ(field(TESK_PD_LMA), "2.5");
  EXPECT_EQ(field(TESK_PD_WIDTH), "16.0");
  EXPECT_EQ(field(TESK_PD_TMA), "2.5");
  EXPECT_EQ(field(TESK_PD_HEIGHT), "24.7");
  EXPECT_EQ(ticked(TESK_PD_PORTRAIT), 1);
  EXPECT_EQ(ticked(TESK_PD_PRINTER), 1);
  // Clicking the ticked one leaves it ticked and the other clear.
  click(TESK_PD_PORTRAIT);
  EXPECT_EQ(ticked(TESK_PD_PORTRAIT), 1);
  EXPECT_EQ(ticked(TESK_PD_LANDSCAPE), 0);
  click(TESK_PD_LANDSCAPE);
  EXPECT_EQ(ticked(TESK_PD_LANDSCAPE), 1);
  EXPECT_EQ(ticked(TESK_PD_PORTRAIT), 0);
  click(TESK_PD_TOFILE);
  EXPECT_EQ(ticked(TESK_PD_TOFILE), 1);
  EXPECT_EQ(ticked(TESK_PD_PRINTER), 0);
  // Nothing is stored before Save.
  EXPECT_EQ(G_UI_get_pr_landscape(), 0);
  use(TESK_PD_SAVE);
  EXPECT_EQ(G_UI_get_pr_landscape(), 1);
  EXPECT_EQ(G_UI_get_pr_to_file(), 1);
  EXPECT_TRUE(gui_print_dialog_is_open());  // Save keeps the dialog open
  // Reset: the toolkit's defaults.
  type(TESK_PD_WIDTH, "10");
  click(TESK_PD_PORTRAIT);
  use(TESK_PD_RESET);
  EXPECT_EQ(field(TESK_PD_LMA), "2.5");
  EXPECT_EQ(field(TESK_PD_TMA), "2.5");
  EXPECT_EQ(field(TESK_PD_WIDTH), "16.0");
  EXPECT_EQ(field(TESK_PD_HEIGHT), "24.7");
  EXPECT_EQ(ticked(TESK_PD_LANDSCAPE), 1);
  // Save stored printing to a file just before, so the ticked printer shows that Reset returns to
  // the toolkit's defaults and not to the last saved settings.
  EXPECT_EQ(ticked(TESK_PD_PRINTER), 1);
}

TEST_F(PrintDialog, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
  const std::string file = folder + "/existing.pdf";
  FILE *f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("keep", f);
  fclose(f);
  // Set directly in the toolkit, because gui_print_now prints with the stored settings and not
  // with the dialog's fields.
  G_UI_set_pr_to_file(1);
  G_UI_set_pr_filename(file.c_str());
  gui_set_unattended(1, 0);  // No
  EXPECT_EQ(gui_print_now(), 0);
  EXPECT_NE(std::string(gui_last_notice()).find("Replace it?"), std::string::npos);
  // The four bytes of "keep" are still there, so declining left the file untouched.
  EXPECT_EQ(fs::file_size(file), 4u);
  gui_set_unattended(1, 1);  // Yes
  EXPECT_EQ(gui_print_now(), 1);
  EXPECT_GT(fs::file_size(file), 100u);
}

// A refused Save must store none of the four values and put the kept ones back into the fields.
// Each case relies on this, because it changes one field and expects the other three to be good.
TEST_F(PrintDialog, FieldsRefuseWhatThePageCannotHold)
{
  struct Case {
    int which;
    const char *text;
    const char *message;  // part of the error shown
  } cases[] = {
      {TESK_PD_WIDTH, "wide", "not a number"},
      {TESK_PD_LMA, "6", "exceed the page width"},
      {TESK_PD_HEIGHT, "28", "exceed the page height"},
      {TESK_PD_TMA, "-1", "must not be negative"},
      {TESK_PD_WIDTH, "0", "above 0"},
      {TESK_PD_HEIGHT, "nan", "finite"},
  };
  // The two sums that fail are 6 + 16.0 = 22.0, over the 21.0 of the page width, and 2.5 + 28 =
  // 30.5, over the 29.7 of its height. The text "nan" gets the message about finite numbers, not
  // the one for text.
  for (const Case &c : cases) {
    type(c.which, c.text);
    use(TESK_PD_SAVE);
    EXPECT_NE(std::string(gui_last_notice()).find(c.message), std::string::npos) << c.text << ": " << gui_last_notice();
    EXPECT_FLOAT_EQ(G_UI_get_pr_lma(), 2.5f) << c.text;
    EXPECT_FLOAT_EQ(G_UI_get_pr_width(), 16.0f) << c.text;
    EXPECT_FLOAT_EQ(G_UI_get_pr_tma(), 2.5f) << c.text;
    EXPECT_FLOAT_EQ(G_UI_get_pr_height(), 24.7f) << c.text;
    // The fields show the kept settings again.
    EXPECT_EQ(field(TESK_PD_LMA) + field(TESK_PD_WIDTH) + field(TESK_PD_TMA) + field(TESK_PD_HEIGHT),
              "2.516.02.524.7")
        << c.text;
  }
  // A geometry that fits is stored.
  type(TESK_PD_LMA, " 1.0 ");
  // Both fields are filled before Save because they are checked together: 1.0 + 19 = 20 fits into
  // 21.0. The blanks around the first number do no harm.
  type(TESK_PD_WIDTH, "19");
  use(TESK_PD_SAVE);
  EXPECT_FLOAT_EQ(G_UI_get_pr_lma(), 1.0f);
  EXPECT_FLOAT_EQ(G_UI_get_pr_width(), 19.0f);
}

// Ok prints with what the dialog shows but puts the stored settings back afterwards; only Save
// makes them last. The test tells the two apart by the width shown when the dialog is opened
// again.
TEST_F(PrintDialog, OkPrintsWithTheDialogsValuesWithoutKeepingThem)
{
  // Cancelled file choice: nothing printed, the dialog stays open.
  click(TESK_PD_TOFILE);
  g_chosen = nullptr;
  use(TESK_PD_OK);
  EXPECT_EQ(g_choices, 1);
  EXPECT_TRUE(gui_print_dialog_is_open());
  // A chosen file is printed with the new width; the width is not kept.
  const std::string file = folder + "/dialog.svg";
  g_chosen = file.c_str();
  type(TESK_PD_WIDTH, "8");
  use(TESK_PD_OK);
  EXPECT_FALSE(gui_print_dialog_is_open());
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FLOAT_EQ(G_UI_get_pr_width(), 16.0f);
  // The destination and the file name were also changed for this one print only, so they are back
  // at what the setup stored.
  EXPECT_EQ(G_UI_get_pr_to_file(), 0);
  EXPECT_STREQ(G_UI_get_pr_filename(), "tesk_image.pdf");
  gui_show_print_dialog();
  EXPECT_EQ(field(TESK_PD_WIDTH), "16.0");
  // After Save and Ok the new width stays.
  type(TESK_PD_WIDTH, "8");
  use(TESK_PD_SAVE);
  click(TESK_PD_TOFILE);
  // The chooser still answers dialog.svg, which exists by now; a question about replacing it would
  // get the unattended Yes.
  use(TESK_PD_OK);
  gui_show_print_dialog();
  EXPECT_EQ(field(TESK_PD_WIDTH), "8.0");
  // Cancel changes nothing.
  type(TESK_PD_WIDTH, "5");
  use(TESK_PD_CANCEL);
  EXPECT_FALSE(gui_print_dialog_is_open());
  EXPECT_FLOAT_EQ(G_UI_get_pr_width(), 8.0f);
}

}  // namespace

namespace {

// The view file procedures with a fixed file instead of the selector.
std::string g_view_file;
// Reads g_view_file when it is called, so a test sets the name just before it uses Load or Save.
int load_view(TESK_SCREEN *pane) { return gui_load_view_file_in(pane, g_view_file.c_str()); }
int save_view(TESK_VIEW *view) { return gui_save_view_file(view, g_view_file.c_str()); }

// Fixture with three named views and the View Manager open. The helpers work the controls and then
// read either the controls or the view model, so the tests can check that the two agree.
class ViewManager : public Dialogs {
 protected:
  void SetUp() override
  {
    Dialogs::SetUp();
    // Three views: the one shown, "Second" and "Third".
    while (gui_count_views() > 1) gui_unload_view(gui_first_view()->next ? gui_first_view()->next : gui_first_view(), pane());
    gui_set_view_name(pane()->view, "Main");
    // A new view goes to the front of the list, so making "Third" before "Second" gives the order
    // Second, Third, Main.
    gui_make_root_container(gui_new_view("Third"), "Third");
    gui_make_root_container(gui_new_view("Second"), "Second");
    gui_set_view_file_procs(load_view, save_view);
    gui_show_view_manager();
  }
  void TearDown() override { use(TESK_VM_DISMISS); }
  static TESK_SCREEN *pane() { return g()->current_pane; }
  static G_UI_object vm(int which) { return gui_view_manager_object(which); }
  static void use(int which) { gui_view_manager_use(which); }
  static std::vector<std::string> listed()
  {
    // The number of rows comes from the view model and the texts from the list control, so a list
    // that was not refreshed shows up as a wrong text.
    std::vector<std::string> names;
    for (TESK_VIEW *v = gui_first_view(); v; v = v->next)
      names.push_back(G_UI_get_list_string(vm(TESK_VM_LIST), (int)names.size()));
    return names;
  }
  static int selected_row()
  {
    // Gives -1 unless exactly one row is selected. There is room for a single index here, so it
    // relies on a list in which one row is selected at a time.
    int n = 0, row = -1;
    G_UI_get_list_items(vm(TESK_VM_LIST), &n, &row);
    return n == 1 ? row : -1;
  }
  static void click_row(int row)
  {
    // Setting the selection does not tell the manager anything; use() then runs what a user's
    // click on the list would.
    G_UI_set_list_items(vm(TESK_VM_LIST), 1, &row);
    use(TESK_VM_LIST);
  }
  static void name(const char *text)
  {
    G_UI_set_input_string(vm(TESK_VM_NAME), text);
    use(TESK_VM_NAME);
  }
  static std::string field() { return G_UI_get_input_string(vm(TESK_VM_NAME)); }
};

TEST_F(ViewManager, ListsTheViewsAndShowsTheChosenOne)
{
  EXPECT_EQ(listed(), (std::vector<std::string>{"Second", "Third", "Main"}));
  EXPECT_EQ(selected_row(), 2);
  EXPECT_EQ(field(), "Main");
  click_row(1);
  // A click on a row changes only which view is managed. The pane follows on Select.
  EXPECT_STREQ(gui_managed_view()->name, "Third");
  EXPECT_EQ(field(), "Third");
  EXPECT_STREQ(pane()->view->name, "Main");  // not shown before Select
  use(TESK_VM_SELECT);
  EXPECT_STREQ(pane()->view->name, "Third");
  // Sync Zoom sets the managed view's flag, and the field follows rows.
  G_UI_set_button_state(vm(TESK_VM_SYNC), 1);
  use(TESK_VM_SYNC);
  EXPECT_EQ(gui_find_view("Third")->sync_zoom, 1);
  // The button shows the flag of the managed view: row 0, Second, was never set, while row 1,
  // Third, keeps its 1.
  click_row(0);
  EXPECT_EQ(G_UI_get_button_state(vm(TESK_VM_SYNC)), 0);
  click_row(1);
  EXPECT_EQ(G_UI_get_button_state(vm(TESK_VM_SYNC)), 1);
}

TEST_F(ViewManager, RenamesRefusesEmptyNamesAndShowsATakenOne)
{
  name("Overview");
  EXPECT_STREQ(pane()->view->name, "Overview");
  EXPECT_EQ(listed()[2], "Overview");
  // An empty name: the form, the old name again.
  name("");
  EXPECT_NE(std::string(gui_last_notice()).find("A string should be entered"), std::string::npos);
  EXPECT_EQ(field(), "Overview");
  EXPECT_NE(gui_find_view("Overview"), nullptr);
  // The name of another view shows that view instead of renaming.
  name("Second");
  // A taken name acts as a choice: the pane switches at once, without Select, and the view that
  // was to be renamed keeps its old name.
  EXPECT_STREQ(pane()->view->name, "Second");
  EXPECT_NE(gui_find_view("Overview"), nullptr);
  EXPECT_EQ(gui_count_views(), 3);
  EXPECT_EQ(field(), "Second");
}

TEST_F(ViewManager, UnloadAsksAndTheReplacementIsManaged)
{
  gui_set_unattended(1, 0);  // No
  use(TESK_VM_UNLOAD);
  EXPECT_EQ(gui_count_views(), 3);
  EXPECT_NE(std::string(gui_last_notice()).find("Unload view\nMain\nAre you sure?"), std::string::npos);
  gui_set_unattended(1, 1);  // Yes
  use(TESK_VM_UNLOAD);
  EXPECT_EQ(gui_count_views(), 2);
  EXPECT_EQ(gui_find_view("Main"), nullptr);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Second", "Third"}));
  // The pane never stays empty: another view takes the place of the unloaded one and becomes the
  // managed view as well.
  EXPECT_EQ(gui_managed_view(), pane()->view);
  EXPECT_EQ(field(), pane()->view->name);
  use(TESK_VM_UNLOAD);
  EXPECT_EQ(gui_count_views(), 1);
  // Refused although questions are answered with Yes, so the rule does not depend on the user's
  // answer.
  use(TESK_VM_UNLOAD);  // the only view stays
  EXPECT_EQ(gui_count_views(), 1);
  EXPECT_NE(std::string(gui_last_notice()).find("only view"), std::string::npos);
}

TEST_F(ViewManager, SaveAndLoadGoThroughViewFiles)
{
  // Save the managed view: it takes the file's name.
  g_view_file = folder + "/saved_view.vdf";
  // Any earlier file is removed, so that its existence below proves this Save wrote it.
  fs::remove(g_view_file);
  TESK_VIEW *saved = gui_managed_view();
  use(TESK_VM_SAVE);
  ASSERT_TRUE(fs::exists(g_view_file));
  EXPECT_EQ(field(), saved->name);
  // Loading it again opens it in the current pane as the managed view.
  click_row(0);
  // Another view is shown first, so that the change made by Load can be seen in the pane.
  use(TESK_VM_SELECT);
  ASSERT_NE(pane()->view, saved);
  const int before = gui_count_views();
  use(TESK_VM_LOAD);
  // Loading adds a view even though the one that was saved is still loaded; it does not replace
  // that one.
  EXPECT_EQ(gui_count_views(), before + 1);
  EXPECT_EQ(gui_managed_view(), pane()->view);
  EXPECT_NE(pane()->view, saved);
  EXPECT_EQ(field(), pane()->view->name);
  EXPECT_EQ(listed().size(), (size_t)gui_count_views());
}

TEST_F(ViewManager, OpeningWithoutACurrentPaneDoesNothing)
{
  use(TESK_VM_DISMISS);
  EXPECT_FALSE(gui_view_manager_is_open());
  TESK_SCREEN *keep = g()->current_pane;
  g()->current_pane = nullptr;
  gui_show_view_manager();
  EXPECT_FALSE(gui_view_manager_is_open());
  // Put back by hand, because the pane belongs to the shared state that later tests work with.
  g()->current_pane = keep;
}

}  // namespace

namespace {

// Fixture for the Viewer Options dialog. Its controls change the process-wide options at once,
// without waiting for Ok, so the options are reset both before the dialog opens and after it
// closes.
class OptionsDialog : public Dialogs {
 protected:
  void SetUp() override
  {
    Dialogs::SetUp();
    gui_reset_options();
    gui_show_options_dialog();
  }
  void TearDown() override
  {
    use(TESK_OD_OK);
    gui_reset_options();
  }
  static G_UI_object od(int which) { return gui_options_dialog_object(which); }
  static void use(int which) { gui_options_dialog_use(which); }
  static void click(int which)
  {
    G_UI_set_button_state(od(which), !G_UI_get_button_state(od(which)));
    use(which);
  }
  // Each field is applied as soon as it is used, so the text is followed by use(), unlike in the
  // print dialog.
  static void type(int which, const char *text)
  {
    G_UI_set_input_string(od(which), text);
    use(which);
  }
  static std::string field(int which) { return G_UI_get_input_string(od(which)); }
};

TEST_F(OptionsDialog, ControlsSetTheOptionsAndOptionsSaveWritesThem)
{
  // The controls show the defaults.
  EXPECT_EQ(G_UI_get_button_state(od(TESK_OD_FREEZE)), 0);
  EXPECT_EQ(G_UI_get_button_state(od(TESK_OD_INTERPOLATION)), 1);
  EXPECT_EQ(G_UI_get_button_state(od(TESK_OD_SINGLE_GIZMO)), 0);
  EXPECT_EQ(field(TESK_OD_ZOOM), "5");
  click(TESK_OD_FREEZE);
  click(TESK_OD_INTERPOLATION);
  click(TESK_OD_SINGLE_GIZMO);
  type(TESK_OD_ZOOM, "12");
  type(TESK_OD_AUTOSAVE, " 0 ");
  type(TESK_OD_UPDATE, "250");
  // A reference to the live options, so the checks after later clicks see the new values without
  // fetching them again.
  const TESK_OPTIONS &o = *gui_options();
  EXPECT_EQ(o.freeze, 1);
  EXPECT_EQ(o.interpolation, 0);
  EXPECT_EQ(o.singlegizmo, 1);
  EXPECT_EQ(o.zoom, 12);
  EXPECT_EQ(o.autosave, 0);
  EXPECT_EQ(o.update, 250);
  click(TESK_OD_SINGLE_GIZMO);
  EXPECT_EQ(o.singlegizmo, 2);  // clear means "any number of gizmos"

  ASSERT_EQ(gui_menu_command(29), 1);  // Options > Save
  const std::string file = folder + "/trial1.mop";
  FILE *f = fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr) << file;
  std::string text(4096, '\0');
  // Cuts the buffer to the bytes really read; the options file is expected to fit into 4096.
  text.resize(fread(&text[0], 1, text.size(), f));
  fclose(f);
  // The folder is shared by the tests of this suite, so the saved options are taken away before
  // the next test loads the model from it.
  fs::remove(file);
  // The line end is part of each text, so the whole value has to match: "zoom=12" followed by a
  // line end is not found in "zoom=120".
  for (const char *line : {"freeze=1\n", "singlegizmo=2\n", "interpolation=0\n", "zoom=12\n", "autosave=0\n", "update=250\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(OptionsDialog, NumberFieldsRefuseTextAndKeepTheOldValue)
{
  // Moves zoom away from its default of 5, so that keeping the old value can be told apart from
  // falling back to the default.
  type(TESK_OD_ZOOM, "7");
  // kept is what the field must show after the refusal: the 7 just entered for zoom, and the
  // untouched defaults 5 and 0 for the other two. The last text, 99999999999, is larger than a
  // 32-bit integer can hold.
  struct Case {
    int which;
    const char *text, *kept, *message;
  } cases[] = {
      {TESK_OD_ZOOM, "many", "7", "not a whole number"},
      {TESK_OD_ZOOM, "3.5", "7", "not a whole number"},
      {TESK_OD_ZOOM, "", "7", "not a whole number"},
      {TESK_OD_AUTOSAVE, "-5", "5", "between 0 and"},
      {TESK_OD_UPDATE, "99999999999", "0", "between 0 and"},
  };
  for (const Case &c : cases) {
    type(c.which, c.text);
    EXPECT_EQ(field(c.which), c.kept) << c.text;
    EXPECT_NE(std::string(gui_last_notice()).find(c.message), std::string::npos) << gui_last_notice();
  }
  EXPECT_EQ(gui_options()->zoom, 7);
  EXPECT_EQ(gui_options()->autosave, 5);
  EXPECT_EQ(gui_options()->update, 0);
  // A setting applied elsewhere shows in the dialog.
  gui_apply_option("zoom", "9");
  EXPECT_EQ(field(TESK_OD_ZOOM), "9");
}

}  // namespace

namespace {

// Fixture for protecting the current view: it starts and ends without a password and with the
// default menu mask. The protect and the password dialog share one set of control numbers, so the
// helpers serve both.
class ProtectView : public Dialogs {
 protected:
  void SetUp() override
  {
    Dialogs::SetUp();
    view = g()->current_view;
    gui_set_view_password(view, nullptr);
    gui_set_view_menus(view, TESK_DEFAULT_VIEW_MASK);
  }
  void TearDown() override
  {
    if (gui_password_dialog_is_open()) use(TESK_PW_CANCEL);
    // Cancel in this dialog still applies the selected rows to the menus, so the default mask is
    // restored only after both dialogs are closed.
    if (gui_protect_dialog_is_open()) use(TESK_PV_CANCEL);
    gui_set_view_password(view, nullptr);
    gui_set_view_menus(view, TESK_DEFAULT_VIEW_MASK);
    // Setting the mask changes the view alone; this call carries it over to the menus, which the
    // other tests use too.
    gui_apply_view_menus(view);
  }
  static G_UI_object pv(int which) { return gui_protect_dialog_object(which); }
  static void use(int which) { gui_protect_dialog_use(which); }
  static void type(int which, const char *text)
  {
    G_UI_set_input_string(pv(which), text);
    use(which);
  }
  static std::vector<int> selected_rows()
  {
    int n = 0;
    // One place for each of the 40 menu rows, which is also the length of the mask, so even a full
    // selection fits. The vector is then cut to the number selected.
    std::vector<int> rows(40);
    G_UI_get_list_items(pv(TESK_PV_LIST), &n, rows.data());
    rows.resize(n);
    return rows;
  }
  static void select_rows(std::vector<int> rows) { G_UI_set_list_items(pv(TESK_PV_LIST), (int)rows.size(), rows.data()); }
  // Sets a password through the dialogs as a user does.
  static void confirm(const char *password)
  {
    // Using the password field does not set anything yet: it opens a second dialog, whose empty
    // field has to receive the same text again.
    type(TESK_PV_PASSWORD, password);
    ASSERT_TRUE(gui_password_dialog_is_open());
    EXPECT_STREQ(G_UI_get_title(pv(TESK_PW_DIALOG)), "TESK: Confirm Password");
    EXPECT_STREQ(G_UI_get_input_string(pv(TESK_PW_FIELD)), "");
    type(TESK_PW_FIELD, password);
  }

  TESK_VIEW *view = nullptr;
};

TEST_F(ProtectView, APasswordAndARestrictedMenu)
{
  gui_protect_view();
  ASSERT_TRUE(gui_protect_dialog_is_open());
  EXPECT_FALSE(gui_password_dialog_is_open());
  EXPECT_STREQ(G_UI_get_list_string(pv(TESK_PV_LIST), 0), "-File");
  EXPECT_STREQ(G_UI_get_list_string(pv(TESK_PV_LIST), 1), " Open Model");
  std::vector<int> expected;  // the rows the default mask enables
  for (int i = 0; i < 40; ++i)
    if (TESK_DEFAULT_VIEW_MASK[i] == 'o') expected.push_back(i);
  EXPECT_EQ(selected_rows(), expected);

  // A confirmation that differs: the message, the dialog stays open.
  type(TESK_PV_PASSWORD, "secret");
  // Differs from the first entry only in the case of its last letter, so the comparison has to
  // tell capitals from small letters.
  type(TESK_PW_FIELD, "secreT");
  EXPECT_NE(std::string(gui_last_notice()).find("The password confirmation does not match"), std::string::npos);
  EXPECT_TRUE(gui_password_dialog_is_open());
  use(TESK_PW_CANCEL);
  confirm("secret");
  EXPECT_FALSE(gui_password_dialog_is_open());

  select_rows({1, 22, 23});  // Open Model, Tools, View Manager
  use(TESK_PV_OK);
  EXPECT_FALSE(gui_protect_dialog_is_open());
  EXPECT_TRUE(gui_view_protected(view));
  EXPECT_EQ(gui_check_view_password(view, "secret"), 1);
  // One letter for each row, "o" for enabled and "x" for disabled. Rows 1, 22 and 23 were
  // selected; rows 0, 4 and 39 are enabled as well without having been chosen.
  EXPECT_STREQ(gui_view_menus(view), "ooxxoxxxxxxxxxxxxxxxxxooxxxxxxxxxxxxxxxo");
  EXPECT_EQ(gui_menu_item_enabled(23), 1);  // View Manager
  EXPECT_EQ(gui_menu_item_enabled(24), 0);  // Scenario Manager
  // The command itself is refused too, not just the menu item shown as disabled.
  EXPECT_EQ(gui_menu_command(24), 0);
  // What is stored for the view must not contain the typed password as readable text.
  EXPECT_EQ(gui_view_password_digest(view) ? strstr(gui_view_password_digest(view), "secret") : nullptr, nullptr);
}

TEST_F(ProtectView, AWrongPasswordOpensNothingTheRightOneUnlocks)
{
  gui_protect_view();
  confirm("pass1");
  select_rows({22, 23});
  use(TESK_PV_OK);
  ASSERT_TRUE(gui_view_protected(view));

  gui_protect_view();
  ASSERT_TRUE(gui_password_dialog_is_open());
  EXPECT_STREQ(G_UI_get_title(pv(TESK_PW_DIALOG)), "TESK: Unprotect view");
  // Kept for comparison: a wrong password must leave the last notice as it was.
  const std::string notice = gui_last_notice();
  type(TESK_PW_FIELD, "pass2");
  EXPECT_TRUE(gui_password_dialog_is_open());  // no message, nothing opened
  EXPECT_FALSE(gui_protect_dialog_is_open());
  EXPECT_EQ(gui_last_notice(), notice);
  type(TESK_PW_FIELD, "pass1");
  EXPECT_FALSE(gui_password_dialog_is_open());
  ASSERT_TRUE(gui_protect_dialog_is_open());
  // Only 22 and 23 were selected before Ok. Rows 0, 4 and 39 come back selected because the list
  // is filled from the stored mask.
  EXPECT_EQ(selected_rows(), (std::vector<int>{0, 4, 22, 23, 39}));
  // Cancel applies the rows but leaves the password.
  select_rows({22, 24});
  use(TESK_PV_CANCEL);
  EXPECT_EQ(gui_check_view_password(view, "pass1"), 1);
  // Row 24 is on and row 23 off, the reverse of what was stored before, so the new selection did
  // reach the menus on Cancel.
  EXPECT_EQ(gui_menu_item_enabled(24), 1);
  EXPECT_EQ(gui_menu_item_enabled(23), 0);

  // Unlocked again, an empty password confirmed clears the protection.
  gui_protect_view();
  type(TESK_PW_FIELD, "pass1");
  // The empty text goes through the same confirmation as any other password; the Ok after it then
  // takes the protection off.
  confirm("");
  use(TESK_PV_OK);
  EXPECT_FALSE(gui_view_protected(view));
}

}  // namespace
