// Views written, read back and written again; interfaces saved and loaded
// with their panes; the saving procedures' names and questions.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_views.h"
#include "vf_test_support.h"
#include "viewfiles.h"
#include "vf_text.h"
#include "viewfiles_internal.h"

namespace {

// Unloads a view with the root pane of the shared display passed along, as the tests need for
// views that may be shown in a pane.
void unload(TESK_VIEW *view)
{
  TESK_DISPLAY *d = vftest::viewer();
  gui_unload_view(view, d->root);
}

// The viewer and its views outlive a single test, so a test unloads what it made; a view left
// behind would hold its name and change what later loads are called. The folder belongs to one
// test and exists before SetUp runs, being a member.
class ViewFiles : public ::testing::Test {
 protected:
  void SetUp() override
  {
    d = vftest::viewer();
    // The loader checks names such as main.LearnRate against the model, so without a model these
    // tests would mean nothing.
    ASSERT_TRUE(gui_model_loaded());
    // File names in the tests are relative, so "rt.vdf" and the like land in the temporary folder.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  void TearDown() override
  {
    // The members are destroyed after TearDown, so the process has left the temporary folder
    // before its TempDir object goes.
    if (chdir("/") != 0) {
    }
  }
  TESK_DISPLAY *d = nullptr;
  vftest::TempDir dir;
};

// Writes a view, reads it back and writes it again; the two texts must agree to the byte.
TEST_F(ViewFiles, EveryWidgetTypeAndTemplateComesBackByteForByte)
{
  TESK_VIEW *view = vftest::make_view("rt");
  std::string first = gui_view_file_text(view);
  EXPECT_EQ(gui_count_objects(view), 14);
  // Comparing the two texts would not notice a field that is lost in both. These parts pin the
  // written form itself, such as "*" for an empty label and a blank between bars for an element
  // without one.
  for (const char *part : {"\nmenus: ooooooooxxxxoxoooooxxxoooooooooooooooooo\n", "\nlabel: *\n",
                           "\nrisk: 4 10.000000 0.250000\n", "\nmin: 0.000000000e+00\n",
                           "qualifiers: 0.000000 3 low| 0.500000 4 half way| 0.900000 5 |\n",
                           "labels: |Coal|Gas| |Wind|Solar|\n", "\nmapfile: trial1_cells.rst\n",
                           "\nheader: 1 9 bar.gif\n", "\nunit: years\n", "\nclass: 41\n",
                           "\nname: Tech_nologies\n", "\ndims: |Tech_nologies|\n"})
    EXPECT_NE(first.find(part), std::string::npos) << part;
  // This view has no password, and then the line is left out altogether.
  EXPECT_EQ(first.find("passwd:"), std::string::npos);
  // The name has to be free before the file is loaded, or the new view would become "rt_" and
  // gui_find_view("rt") would return the old one.
  unload(view);
  vftest::write_file("rt.vdf", first);
  // The current folder is the temporary one, so VF_DUMP should hold a full path if the copy is to
  // be found afterwards.
  if (getenv("VF_DUMP")) vftest::write_file(getenv("VF_DUMP"), first);
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui_load_view_file("rt.vdf"), 1);
  std::string out = testing::internal::GetCapturedStdout();
  TESK_VIEW *back = gui_find_view("rt");
  ASSERT_NE(back, nullptr) << out;
  std::string second = gui_view_file_text(back);
  EXPECT_EQ(first, second) << out;
  unload(back);
}

TEST_F(ViewFiles, SaveViewLowersTheFileNameAndRenamesTheView)
{
  TESK_VIEW *view = vftest::make_view("Saved");
  // The extension is recognised in capitals too: "Results.VDF" gives the file results.vdf and the
  // view name "results", not "results.vdf.vdf".
  ASSERT_EQ(gui_save_view_file(view, "Results.VDF"), 1);
  EXPECT_STREQ(view->name, "results");
  std::string text = vftest::read_file("results.vdf");
  // rfind with position 0 can match at the very start alone, so this asks whether the text begins
  // with the banner.
  EXPECT_EQ(text.rfind("\n++++++ TESK VORA VIEW DEFINITION FILE ++++++\n++++++ Version ", 0), 0u);
  EXPECT_NE(text.find("\n++++++ END TESK GUI DEFINITION FILE      ++++++\n"), std::string::npos);
  // An existing file is replaced only after a yes.
  gui_set_unattended(1, 0);
  // The name without an extension leads to the same results.vdf as before, so the question comes
  // up. The second argument of gui_set_unattended is the answer given to it, here no, and the save
  // reports 0.
  EXPECT_EQ(gui_save_view_file(view, "results"), 0);
  EXPECT_NE(std::string(gui_last_notice()).find("View results.vdf exists."), std::string::npos);
  // The answer is shared by the whole program, so it goes back to yes before anything else asks.
  gui_set_unattended(1, 1);
  // A view file loaded while its name is taken gets a "_".
  TESK_DISPLAY *disp = vftest::viewer();
  testing::internal::CaptureStdout();
  gui_load_view_file_in(disp->root, "results.vdf");
  testing::internal::GetCapturedStdout();
  TESK_VIEW *again = gui_find_view("results_");
  ASSERT_NE(again, nullptr);
  // The loading call that takes a pane also shows the view in it, under the changed name.
  EXPECT_EQ(disp->root->view, again);
  unload(again);
  unload(view);
}

TEST_F(ViewFiles, ARefusedFileLeavesTheViewsAsTheyWere)
{
  // The state is noted before the three failing loads and compared after them, so a view left over
  // from a half-finished load would show in the count.
  int before = gui_count_views();
  TESK_VIEW *shown = d->root->view;
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui_load_view_file(vftest::fixture("refused_cut_short.vdf").c_str()), 0);
  EXPECT_EQ(gui_load_view_file(vftest::fixture("refused_binary.vdf").c_str()), 0);
  EXPECT_EQ(gui_load_view_file("no_such_file.vdf"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui_count_views(), before);
  EXPECT_EQ(d->root->view, shown);
  EXPECT_NE(out.find("refused_cut_short.vdf:18:"), std::string::npos) << out;
  // The user is told in a box, with the file and the place.
  EXPECT_NE(std::string(gui_last_notice()).find("Unable to load view definition file"),
            std::string::npos);
  // The missing file was tried after the binary one, yet the last box has to name
  // refused_binary.vdf. The box about a refused file must not be replaced when a later file cannot
  // be opened.
  EXPECT_NE(std::string(gui_last_notice()).find("refused_binary.vdf"), std::string::npos);
}

TEST_F(ViewFiles, HandWrittenFilesLoadWithTheirRepairs)
{
  testing::internal::CaptureStdout();
  // The fixture is the one the parser test reads, taken here through the loader into real widgets,
  // so the repairs of both stages show.
  ASSERT_EQ(gui_load_view_file(vftest::fixture("repairs.vdf").c_str()), 1);
  std::string out = testing::internal::GetCapturedStdout();
  TESK_VIEW *view = gui_find_view("repairs");
  ASSERT_NE(view, nullptr) << out;
  TESK_VIEWNODE *box = gui_find_vn_by_name(view, "Box");
  ASSERT_NE(box, nullptr) << out;
  EXPECT_EQ(box->item_class, 30);
  EXPECT_EQ(box->color1, 44);
  EXPECT_EQ(box->color2, -1);
  TESK_VIEWNODE *slider = gui_find_vn_by_name(view, "main.LearnRate");
  ASSERT_NE(slider, nullptr) << out;
  EXPECT_FLOAT_EQ(slider->h, 0.01f);  // a height of 0 in a placed widget
  EXPECT_EQ(slider->risk, 3);
  EXPECT_FLOAT_EQ(slider->risk_y, 0.5f);
  // The parser passed this widget on with the id -1; the loader leaves it out and says so in the
  // output checked below.
  EXPECT_EQ(gui_find_vn_by_name(view, "main.NoSuchVariable"), nullptr);
  // This widget is not among the four the parser keeps from the file, so it has no node in the
  // view.
  EXPECT_EQ(gui_find_vn_by_name(view, "main.RegionWeight"), nullptr);
  TESK_VIEWNODE *inner = gui_find_vn_by_name(view, "Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->input, 1);  // containers always take input
  EXPECT_NE(out.find("main.NoSuchVariable is no variable of the model"), std::string::npos) << out;
  unload(view);
}

// The file shows main.Supply as class 20, type 22, with no domain line. The model's variable has a
// domain, so the loader changes the widget to class 10, type 11, selects the one domain and prints
// a warning.
TEST_F(ViewFiles, AVariableThatGainedADomainBecomesAGraph)
{
  std::string text =
      "begin view\nviewname: gained\nno_of_objects: 2\nmaxid: 1\nbegin domains\nno_domains: 0\n"
      "end domains\nbegin dimensions\nno_dimensions: 0\nend dimensions\nbegin ranges\n"
      "no_ranges: 0\nend ranges\nbegin viewnode\nclass: 30\nname: B\nbox: 0 0 1 1\nused: 1\n"
      "type: 2\nend viewnode\nbegin viewnode\nclass: 20\nname: main.Supply\nbox: 0.1 0.1 0.3 0.3\n"
      "used: 1\ntype: 22\nend viewnode\n";
  vftest::write_file("gained.vdf", text);
  testing::internal::CaptureStdout();
  ASSERT_EQ(gui_load_view_file("gained.vdf"), 1);
  std::string out = testing::internal::GetCapturedStdout();
  TESK_VIEW *view = gui_find_view("gained");
  ASSERT_NE(view, nullptr);
  TESK_VIEWNODE *n = gui_find_vn_by_name(view, "main.Supply");
  ASSERT_NE(n, nullptr) << out;
  EXPECT_EQ(n->item_class, 10);
  EXPECT_EQ(n->type, 11);
  // Fatal, because the next line reads the first entry of seldoms.
  ASSERT_EQ(n->ndomains, 1);
  EXPECT_EQ(n->seldoms[0], 1);
  EXPECT_NE(out.find("Warning: domain dependency has been changed for variable main.Supply"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("init range . not specified"), std::string::npos);
  unload(view);
}

// A view of many containers side by side, some nested and some
// overlapping, is read into the tree the view model's own search builds:
// every node under the same father as when inserted one by one.
TEST_F(ViewFiles, ManyNodesSideBySideGetTheFathersOfTheOneByOneSearch)
{
  // C_0 covers the whole view and comes first, so the boxes that follow have a container to lie
  // in. With the 300 from the loop that makes the 301 objects announced.
  std::string text = "begin view\nviewname: many\nno_of_objects: 301\nmaxid: 1\nbegin domains\n"
                     "no_domains: 0\nend domains\nbegin dimensions\nno_dimensions: 0\nend dimensions\n"
                     "begin ranges\nno_ranges: 0\nend ranges\nbegin viewnode\nclass: 30\nname: C_0\n"
                     "box: 0 0 1 1\nused: 1\ntype: 2\nend viewnode\n";
  // A fixed seed gives the same boxes on each run, so a failure can be repeated.
  unsigned seed = 12345;
  // A linear congruential generator. Unsigned arithmetic wraps around by definition, and the shift
  // drops the lowest eight bits, which repeat after short periods in such a generator. The result
  // lies between 0 and 65535.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xffff; };
  for (int k = 1; k <= 300; k++) {
    // Boxes from a cell's size up to a third of the view, anywhere in it.
    float w = 0.01f + (next() % 330) / 1000.0f, h = 0.01f + (next() % 330) / 1000.0f;
    // Scaling by 1 - w keeps the box inside the view. The widest box has w = 0.01 + 0.329 = 0.339;
    // its x is at most 0.999 * 0.661, about 0.660, so its right edge stays just below 1.
    float x = (next() % 1000) / 1000.0f * (1 - w), y = (next() % 1000) / 1000.0f * (1 - h);
    // A node takes about 107 characters, with four numbers of eight characters each, so 200 leaves
    // room.
    char node[200];
    snprintf(node, sizeof node,
             "begin viewnode\nclass: 30\nname: C_%d\nbox: %f %f %f %f\nused: 1\ntype: 2\nend viewnode\n", k,
             x, y, w, h);
    text += node;
  }
  vftest::write_file("many.vdf", text);
  testing::internal::CaptureStdout();
  ASSERT_EQ(gui_load_view_file("many.vdf"), 1);
  std::string out = testing::internal::GetCapturedStdout();
  TESK_VIEW *view = gui_find_view("many");
  ASSERT_NE(view, nullptr) << out;
  // The second view is filled through gui_add_vn_to_view, one node at a time, and serves as the
  // measure for the tree the loader built in one go.
  TESK_VIEW *oracle = gui_new_view("many_oracle");
  int nested = 0;
  // The copies go in by rising number, the order of the file. Which box becomes the father of
  // another can depend on what is already there, so another order could give another tree.
  for (int k = 0; k <= 300; k++) {
    std::string name = "C_" + std::to_string(k);
    TESK_VIEWNODE *n = gui_find_vn_by_name(view, name.c_str());
    ASSERT_NE(n, nullptr) << name;
    // A copy is inserted, so that n stays linked in the loaded view while the two are compared.
    TESK_VIEWNODE *copy = gui_copy_viewnode(n, oracle);
    ASSERT_EQ(gui_add_vn_to_view(oracle, copy), 1) << name;
    // Both must have a father or both must lack one. This is fatal because the names of both
    // fathers are read two lines on.
    ASSERT_EQ(!n->father, !copy->father) << name;
    if (!n->father) continue;
    EXPECT_STREQ(n->father->name, copy->father->name) << name;
    // Counts the nodes whose father has a father itself, that is, those at least two levels below
    // the root.
    nested += n->father->father != nullptr;
  }
  EXPECT_GT(nested, 10);  // the case covers nesting below the root
  EXPECT_GT(gui_count_objects(view), 300);
  unload(view);
  // The comparison view was not opened in a pane, so there is no pane to pass.
  gui_unload_view(oracle, nullptr);
}

// Tick and decimal counts beyond what an axis or a dial can draw are held
// to what can be drawn when the view is read.
TEST_F(ViewFiles, HugeTickAndDecimalCountsAreHeldToWhatCanBeDrawn)
{
  // 2147483647 is still a valid int, so the counts pass as numbers and must be cut down by the
  // limits. The range template shares its name with the dial's variable, and the dial's range line
  // asks for it by that name.
  std::string text =
      "begin view\nviewname: huge_ticks\nno_of_objects: 2\nmaxid: 1\nbegin domains\nno_domains: 1\n"
      "begin domain\nname: t\nlabel: t\nmin: 0\nmax: 100\nndec: 2147483647\nnticks: 2147483647\n"
      "format: 1\nend domain\nend domains\nbegin dimensions\nno_dimensions: 0\nend dimensions\n"
      "begin ranges\nno_ranges: 1\nbegin range\nname: main.LearnRate\nmin: 0\nmax: 0.5\n"
      "ndec: 2147483647\nnticks: 2147483647\nformat: 1\nend range\nend ranges\nbegin viewnode\n"
      "class: 30\nname: B\nbox: 0 0 1 1\nused: 1\ntype: 2\nend viewnode\nbegin viewnode\n"
      "class: 20\nname: main.LearnRate\nbox: 0.1 0.1 0.3 0.3\nused: 1\ntype: 9\n"
      "range: main.LearnRate\nend viewnode\n";
  vftest::write_file("huge_ticks.vdf", text);
  testing::internal::CaptureStdout();
  ASSERT_EQ(gui_load_view_file("huge_ticks.vdf"), 1);
  std::string out = testing::internal::GetCapturedStdout();
  TESK_VIEW *view = gui_find_view("huge_ticks");
  ASSERT_NE(view, nullptr) << out;
  TESK_VIEWNODE *dial = gui_find_vn_by_name(view, "main.LearnRate");
  ASSERT_NE(dial, nullptr) << out;
  // The dial must have been joined to its range template before the limits on it can be read.
  ASSERT_NE(dial->range, nullptr);
  EXPECT_EQ(dial->range->nticks, TESK_MAX_TICKS);
  EXPECT_EQ(dial->range->ndec, TESK_MAX_DECIMALS);
  unload(view);
}

// The panes of the display as text: split type and value, or view, root
// and the open flags of every instance.
std::string panes_text(const TESK_SCREEN *p)
{
  // Splits are written as nested brackets. The layout of the interface test below has the shape
  // "(1 0.500 [..] (2 0.400 [..] [..]))", so two displays can be compared as plain strings. A
  // missing pane becomes "-".
  if (!p) return "-";
  if (p->split_type)
    return vf::format("(%d %.3f %s %s)", p->split_type, (double)p->split_value,
                      panes_text(p->first).c_str(), panes_text(p->second).c_str());
  // A pane that is not split. The walk starts at the pane's own root, so a pane zoomed to an inner
  // container lists just that container and what lies below it.
  std::string s = std::string("[") + (p->view ? p->view->name : "?") + " " +
                  (p->root ? p->root->name : "?");
  // An explicit stack in place of recursion. Children are pushed in order and popped from the end,
  // so the last child is listed first; the order is odd but the same for equal trees, which is
  // enough for comparing.
  std::vector<const TESK_VIEWNODE *> stack;
  if (p->root) stack.push_back(p->root);
  while (!stack.empty()) {
    const TESK_VIEWNODE *n = stack.back();
    stack.pop_back();
    // The open state belongs to a widget in one pane, not to the widget itself, so the same view
    // can differ between panes. -1 shows a widget that has no instance in this pane.
    const TESK_INSTANCE *i = gui_lookup_instance(n, p);
    s += vf::format(" %s=%d", n->name, i ? i->open : -1);
    for (const TESK_VIEWNODE *c = n->child; c; c = c->next) stack.push_back(c);
  }
  return s + "]";
}

// Builds a layout of two nested splits, saves it twice, loads it again and compares the display
// through panes_text.
TEST_F(ViewFiles, AnInterfaceComesBackWithItsPanesViewsRootsAndOpenStates)
{
  TESK_VIEW *a = vftest::make_view("View1x");
  TESK_VIEW *b = vftest::make_view("Map");
  TESK_SCREEN *root = d->root;
  gui_open_view(a, root);
  // After this root is no longer a pane with a view but a split with the halves first and second;
  // the next split is made in second.
  ASSERT_EQ(gui_split_pane(root, 1, 0.5f), 1);
  gui_open_view(b, root->second);
  ASSERT_EQ(gui_split_pane(root->second, 2, 0.4f), 1);
  // Open states that differ between panes; a zoomed root in one pane.
  TESK_VIEWNODE *inner = b->root->child;
  ASSERT_NE(inner, nullptr);
  gui_lookup_instance(inner, root->second->first)->open = 1;
  // Moving the root of the last pane to an inner container zooms it. Both lower panes show the
  // view Map, so just the pane's root and open flags set them apart.
  root->second->second->root = inner;
  gui_lookup_instance(inner, root->second->second)->open = 1;
  std::string before = panes_text(d->root);
  ASSERT_EQ(gui_save_interface("layout.idf"), 1);
  std::string itf = vftest::read_file("layout.idf");
  // Two splits give three panes that show a view. The split nodes themselves are not in this
  // count, or it would be 5.
  EXPECT_NE(itf.find("\nno_of_screens: 3\n"), std::string::npos);
  // The file of a view is named after the interface and the view: "layout" and "View1x" give
  // layout_View1x.vdf, and the view takes that name too.
  EXPECT_NE(itf.find("layout_View1x.vdf|"), std::string::npos);
  EXPECT_NE(itf.find("layout_Map.vdf|"), std::string::npos);
  EXPECT_STREQ(a->name, "layout_View1x.vdf");
  EXPECT_STREQ(b->name, "layout_Map.vdf");
  EXPECT_EQ(vftest::read_file("layout_Map.vdf").rfind("\n++++++++ View +++++++\n", 0), 0u);
  before = panes_text(d->root);  // with the new names

  // Saving again keeps the names.
  ASSERT_EQ(gui_save_interface("layout.idf"), 1);
  EXPECT_STREQ(a->name, "layout_View1x.vdf");
  // The second save must give the same bytes. If the prefix were added again, the list would name
  // layout_layout_View1x.vdf.
  EXPECT_EQ(vftest::read_file("layout.idf"), itf);

  // Loaded into a viewer whose views were unloaded.
  gui_set_view_name(a, "old_a");
  gui_set_view_name(b, "old_b");
  testing::internal::CaptureStdout();
  // The two old views were just renamed, so the names in the file are free again. Otherwise the
  // loaded views would get other names, and panes_text, which prints them, would differ from
  // before.
  ASSERT_EQ(gui_load_interface_file("layout.idf"), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(panes_text(d->root), before) << out;
  // The views list keeps the file's order.
  ASSERT_EQ(gui_save_interface("again.idf"), 1);
  unload(a);
  unload(b);
}

// Saved under another name, the views take the new prefix in place of the
// old one, and a view file beside the interface that the viewer did not
// write is replaced only when the user agrees.
TEST_F(ViewFiles, AnInterfaceSavedUnderAnotherNameKeepsShortNamesAndAsksBeforeReplacing)
{
  // One name comes without the extension and one with it; both must end up with a single ".vdf".
  TESK_VIEW *a = vftest::make_view("Costs");
  TESK_VIEW *b = vftest::make_view("Plain.vdf");
  ASSERT_EQ(gui_save_interface("trial1.idf"), 1);
  EXPECT_STREQ(a->name, "trial1_Costs.vdf");
  EXPECT_STREQ(b->name, "trial1_Plain.vdf");
  // The first round changes the prefix from trial1_ to x_, the second saves under the same name
  // again. Names that kept growing would show as x_trial1_Costs.vdf in the first or x_x_Costs.vdf
  // in the second.
  for (int round = 0; round < 2; round++) {
    ASSERT_EQ(gui_save_interface("x.idf"), 1) << round;
    EXPECT_STREQ(a->name, "x_Costs.vdf") << round;
    EXPECT_STREQ(b->name, "x_Plain.vdf") << round;
  }
  const std::string itf = vftest::read_file("x.idf");
  EXPECT_NE(itf.find("|x_Costs.vdf|"), std::string::npos) << itf;
  EXPECT_NE(itf.find("|x_Plain.vdf|"), std::string::npos) << itf;

  vftest::write_file("y_Costs.vdf", "my own notes\n");
  gui_set_unattended(1, 0);  // the user says no
  testing::internal::CaptureStdout();
  // One no stops the whole save. The checks below find neither y.idf nor y_Plain.vdf and the old
  // view names, so the question has to come before the first file is written and before a view is
  // renamed.
  EXPECT_EQ(gui_save_interface("y.idf"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  gui_set_unattended(1, 1);
  EXPECT_NE(out.find("y_Costs.vdf"), std::string::npos) << out;
  EXPECT_EQ(vftest::read_file("y_Costs.vdf"), "my own notes\n");
  EXPECT_FALSE(std::filesystem::exists("y.idf"));
  EXPECT_FALSE(std::filesystem::exists("y_Plain.vdf"));
  EXPECT_STREQ(a->name, "x_Costs.vdf");
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui_save_interface("y.idf"), 1);  // the user says yes
  testing::internal::GetCapturedStdout();
  // After a yes the notes are gone and the file begins with the head of a view section.
  EXPECT_EQ(vftest::read_file("y_Costs.vdf").rfind("\n++++++++ View +++++++\n", 0), 0u);
  unload(a);
  unload(b);
}

// Each case spoils one place of an interface that was just saved and would load. After the refusal
// the panes and the number of views must be what they were, so nothing may be shown before the
// whole file has proved good.
TEST_F(ViewFiles, ABrokenInterfaceChangesNothing)
{
  TESK_VIEW *a = vftest::make_view("Keep");
  gui_open_view(a, d->root);
  ASSERT_EQ(gui_save_interface("good.idf"), 1);
  std::string good = vftest::read_file("good.idf");
  std::string before = panes_text(d->root);
  int views = gui_count_views();
  // Opened as it stands, a FIFO without a writer would hold the load.
  ASSERT_EQ(mkfifo("fifo.vdf", 0600), 0);
  EXPECT_EQ(gui_load_view_file("fifo.vdf"), 0);
  struct Case {
    // Just the first place where from occurs is replaced. The bar at the end of "good_Keep.vdf|"
    // picks the entry in the views list and not the "view:" line of the layout, which the third
    // case changes by itself.
    const char *what, *from, *to;
  } cases[] = {
      {"a missing view file", "good_Keep.vdf|", "missing.vdf|"},
      {"a FIFO named as a view file", "good_Keep.vdf|", "fifo.vdf|"},
      {"a view the layout does not know", "view: good_Keep.vdf", "view: other.vdf"},
      {"a split outside its pane", "splittype: 0", "splittype: 1\nsplitvalue: 7\nchilds: 1 2"},
      {"a cut-short layout", "\nend screen", ""},
  };
  for (const Case &c : cases) {
    std::string text = good;
    size_t at = text.find(c.from);
    // If the written form changes and a from text no longer occurs, the test stops here instead of
    // loading an unspoiled file.
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, strlen(c.from), c.to);
    vftest::write_file("bad.idf", text);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui_load_interface_file("bad.idf"), 0) << c.what;
    std::string out = testing::internal::GetCapturedStdout();
    // The output has to name the interface even where the trouble lies in a view file it lists.
    EXPECT_NE(out.find("bad.idf"), std::string::npos) << c.what << out;
    EXPECT_EQ(panes_text(d->root), before) << c.what;
    EXPECT_EQ(gui_count_views(), views) << c.what;
  }
  unload(a);
}

// Backups go into the user's state folder, one extension each, and never
// into the current folder.
TEST_F(ViewFiles, BackupsHoldTheViewSectionAlone)
{
  // SetUp has moved into the temporary folder, so this is a full path inside it and the user's own
  // backups are left alone.
  const std::string state = std::filesystem::current_path().string() + "/state";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  EXPECT_EQ(std::string(gui_backup_folder()), state + "/tesk/backup");
  TESK_VIEW *a = vftest::make_view("Backed");
  // The name already ends in .vdf, and the backup must not add a second one; "Backed" above gets
  // it added.
  TESK_VIEW *b = vftest::make_view("trial1_Controls.vdf");
  gui_backup_views();
  std::string text = vftest::read_file(state + "/tesk/backup/Backed.vdf");
  EXPECT_EQ(text.rfind("\n++++++++ View +++++++\nbegin view\nviewname: Backed\n", 0), 0u);
  // A backup holds the section without the banner that gui_save_view_file puts around it.
  EXPECT_EQ(text.find("DEFINITION FILE"), std::string::npos);
  EXPECT_EQ(text, gui_view_section_text(a));
  EXPECT_EQ(vftest::read_file(state + "/tesk/backup/trial1_Controls.vdf"), gui_view_section_text(b));
  EXPECT_FALSE(std::filesystem::exists(state + "/tesk/backup/trial1_Controls.vdf.vdf"));
  // A folder of this name in the current directory would mean the backups went to the wrong place.
  EXPECT_FALSE(std::filesystem::exists("backup"));
  // Without XDG_STATE_HOME: below HOME.
  unsetenv("XDG_STATE_HOME");
  const char *home = getenv("HOME");
  // The fallback is compared for a full path in HOME; if HOME is unset, empty or relative, nothing
  // is claimed about the folder.
  if (home && *home == '/') {
    EXPECT_EQ(std::string(gui_backup_folder()), std::string(home) + "/.local/state/tesk/backup");
  }
  unload(b);
  unload(a);
}

}  // namespace

namespace {

// The sample interface beside the sample model loads without a complaint
// and shows its three views in three panes, every widget open.
TEST_F(ViewFiles, TheSampleInterfaceLoadsCleanly)
{
  // The interface goes through the call used for view files, so that call has to recognise an .idf
  // and load the whole layout.
  std::string itf = std::string(getenv("TESK_BUILD_DIR")) + "/models/trial1.idf";
  testing::internal::CaptureStdout();
  ASSERT_EQ(gui_load_view_file(itf.c_str()), 1);
  std::string out = testing::internal::GetCapturedStdout();
  // Leaving off the first letter finds "Error" and "error" alike, and the next line does the same
  // for warnings.
  EXPECT_EQ(out.find("rror"), std::string::npos) << out;
  EXPECT_EQ(out.find("arning"), std::string::npos) << out;
  EXPECT_EQ(out.find("not specified"), std::string::npos) << out;
  EXPECT_EQ(gui_count_panes(d->root), 3);
  std::string panes = panes_text(d->root);
  // The parts are in the form panes_text writes: view name, name of the pane's root, then each
  // widget with its open flag. The root comes first in the walk, hence "Container Container=1".
  for (const char *part : {"[trial1_Supply.vdf Container Container=1", "main.TechShare=1", "main.LandQuality=1",
                           "main.RegionSupply=1", "main.Zone=1", "[trial1_Controls.vdf", "main.LearnRate=1",
                           "[trial1_Costs.vdf"})
    EXPECT_NE(panes.find(part), std::string::npos) << part << "\n" << panes;
  for (const char *v : {"trial1_Supply.vdf", "trial1_Costs.vdf", "trial1_Controls.vdf"}) {
    TESK_VIEW *view = gui_find_view(v);
    ASSERT_NE(view, nullptr) << v;
    EXPECT_GT(gui_count_objects(view), 3) << v;
  }
}

}  // namespace

namespace {

// passwd_line goes between the menus and maxid lines and has to end with its own line break, or
// maxid would run into it.
std::string protected_view_file(const std::string &passwd_line)
{
  return "begin view\nviewname: p\nno_of_objects: 1\nmenus: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxoxxxxxxxxx\n" +
         passwd_line +
         "maxid: 1\nbegin domains\nno_domains: 0\nend domains\nbegin dimensions\nno_dimensions: 0\n"
         "end dimensions\nbegin ranges\nno_ranges: 0\nend ranges\nbegin viewnode\nclass: 30\n"
         "name: B\nbox: 0 0 1 1\nused: 1\ntype: 2\nend viewnode\n";
}

// A protected view keeps its password as a digest through a save, and the
// older ten-character form of a file is turned into one.
TEST_F(ViewFiles, PasswordsTravelAsDigests)
{
  // The first half saves and reloads a view with a password, the second loads a file with the
  // older form.
  TESK_VIEW *view = vftest::make_view("locked");
  ASSERT_EQ(gui_set_view_password(view, "secret"), 1);
  std::string text = gui_view_file_text(view);
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_NE(text.find("\npasswd: $"), std::string::npos);
  unload(view);
  vftest::write_file("locked.vdf", text);
  ASSERT_EQ(gui_load_view_file("locked.vdf"), 1);
  TESK_VIEW *back = gui_find_view("locked");
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(gui_check_view_password(back, "secret"));
  EXPECT_FALSE(gui_check_view_password(back, "Secret"));
  // The loaded digest must be written out as it was read. Treating it as a plain password and
  // digesting it again would change the text and lock the user out.
  EXPECT_TRUE(gui_view_file_text(back) == text);
  unload(back);

  std::string old = "passwd: ";
  const char *plain = "open####";  // "open", then "#" up to ten bytes
  // The older form fills the password with "#" to ten bytes and combines each byte with its
  // position by exclusive or. For "open" that gives o, q, g, m: "o" with 0 is unchanged, "p" with
  // 1 becomes "q", "e" with 2 "g" and "n" with 3 "m". The loop supplies the last two "#" itself,
  // since plain holds eight characters.
  for (int i = 0; i < 10; i++) old += (char)((i < 8 ? plain[i] : '#') ^ i);
  vftest::write_file("old.vdf", protected_view_file(old + "\n"));
  ASSERT_EQ(gui_load_view_file("old.vdf"), 1);
  // The text calls the view "p", but it is found as "old": a view loaded from its own file is
  // named after that file.
  TESK_VIEW *older = gui_find_view("old");
  ASSERT_NE(older, nullptr);
  EXPECT_TRUE(gui_check_view_password(older, "open"));
  // The menu flags of a protected view must come through the change of the password form
  // untouched.
  EXPECT_STREQ(older->menus, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxoxxxxxxxxx");
  unload(older);
}

}  // namespace

namespace {

// Counts a list linked through next, whatever its element type; a null head gives 0.
template <class T>
int length(T *t)
{
  int n = 0;
  for (; t; t = t->next) n++;
  return n;
}

// Loading and unloading again and again leaves no templates behind.
TEST_F(ViewFiles, LoadingAgainAndAgainKeepsTheTemplateListsBounded)
{
  std::string itf = std::string(getenv("TESK_BUILD_DIR")) + "/models/trial1.idf";
  std::string view = std::string(getenv("TESK_BUILD_DIR")) + "/models/trial1_Supply.vdf";
  // The first row holds the list lengths after round 1, the second those after round 11; the
  // columns are dimensions, ranges and domains.
  int sizes[2][3] = {};
  for (int round = 0; round < 12; round++) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(gui_load_view_file(itf.c_str()), 1);
    ASSERT_EQ(gui_load_view_file(view.c_str()), 1);
    testing::internal::GetCapturedStdout();
    // Everything but one view goes again.
    TESK_VIEW *keep = gui_find_view("trial1_Supply");
    // This is the view loaded by itself, named after its file without the extension. Those from
    // the interface keep the ".vdf" in their names, so the two do not clash.
    ASSERT_NE(keep, nullptr);
    for (TESK_VIEW *v = gui_first_view(); v;) {
      // Taken before the unload, after which v may no longer be read.
      TESK_VIEW *next = v->next;
      if (v != keep) gui_unload_view(v, d->root);
      v = next;
    }
    // From round 1 on, each round begins with the view kept from the one before, so the state
    // repeats. A single template left behind per round would make the second row larger by ten.
    if (round == 1 || round == 11) {
      int *s = sizes[round == 1 ? 0 : 1];
      s[0] = length(*gui_dim_list());
      s[1] = length(*gui_range_list());
      s[2] = length(*gui_domain_list());
    }
    // Frees the name for the next round, where the file is loaded again and the view now called
    // "kept" is unloaded with the rest.
    gui_set_view_name(keep, "kept");
  }
  for (int k = 0; k < 3; k++) EXPECT_EQ(sizes[0][k], sizes[1][k]) << k;
}

}  // namespace

namespace {

// Containers nested without end stop at a depth every walk of the tree
// can take.
TEST_F(ViewFiles, DeeplyNestedContainersAreCut)
{
  std::string text =
      "begin view\nviewname: deep\nno_of_objects: 300\nmaxid: 1\nbegin domains\nno_domains: 0\n"
      "end domains\nbegin dimensions\nno_dimensions: 0\nend dimensions\nbegin ranges\n"
      "no_ranges: 0\nend ranges\n";
  // The boxes are all equal and cover the whole view, so each container lies inside the one before
  // and the nesting grows by one with every node.
  for (int i = 0; i < 300; i++)
    text += "begin viewnode\nclass: 30\nname: C" + std::to_string(i) +
            "\nbox: 0 0 1 1\nused: 1\ntype: 2\nend viewnode\n";
  vftest::write_file("deep.vdf", text);
  testing::internal::CaptureStdout();
  ASSERT_EQ(gui_load_view_file("deep.vdf"), 1);
  std::string out = testing::internal::GetCapturedStdout();
  TESK_VIEW *view = gui_find_view("deep");
  ASSERT_NE(view, nullptr);
  // C0 is the root and C256 has 256 containers around it, which is still allowed; that makes 257
  // objects. C257 would have 257 around it and is the first to be left out, as the message says.
  EXPECT_EQ(gui_count_objects(view), 257);
  EXPECT_NE(out.find("C257 lies inside more than 256 containers"), std::string::npos) << out.substr(0, 2000);
  unload(view);
}

}  // namespace
