// Help addresses, the topic table, the browser command and the help of
// dialog controls (a recording script stands in for the browser).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <string.h>

#include <string>

#include "hypertext.h"
#include "hypertext_test_support.h"
#include "model_items.h"
#include "model_manager.h"
#include "options_dialog.h"
#include "print_dialog.h"
#include "scenario_manager.h"
#include "viewer_state.h"
#include "viewmodel.h"
#include "time_control.h"

namespace {

// Builds help addresses from the environment, looks up topics in the help table, and checks what a
// browser command receives when help is asked for. The address and topic tests call their
// functions directly. The Browser tests go the whole way: a help call finds a page, forms the
// address and starts the command in TESK_BROWSER, here a script whose recorded arguments opened()
// reads back. The environment, the browser link and the viewer outlive a single test, so each
// Browser test sets its variables first and then calls gui_init_browser_link().
struct Env {
  const char *url, *server, *docroot;
};

// Puts all three variables into a known state: a null member removes its variable, while an empty
// string sets it to empty. The address builder treats the two differently.
void set_env(const Env &e)
{
  auto put = [](const char *name, const char *value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  };
  put("TESK_URL", e.url);
  put("TESK_SERVER", e.server);
  put("TESK_DOCROOT", e.docroot);
}

TEST(Address, FromTheSettingsTheDocumentAndTheAnchor)
{
  struct Case {
    Env env;
    const char *root, *doc, *anchor, *address;
  } cases[] = {
      {{nullptr, nullptr, "C:\\tesk\\doc"}, "TESK_DOCROOT", "vora/VORA_13.htm", "run",
       "file://localhost/C:/tesk/doc/vora/VORA_13.htm#run"},
      {{nullptr, nullptr, nullptr}, "TESK_DOCROOT", "vora/VORA_9.htm", nullptr,
       "file://localhost///vora/VORA_9.htm"},
      {{nullptr, nullptr, "/usr/share/doc/tesk"}, "TESK_DOCROOT", nullptr, nullptr,
       "file://localhost//usr/share/doc/tesk/unknown.htm"},
      {{"http://", "docs.example.org/", "/guide"}, "TESK_DOCROOT", "a.htm", "",
       "http://docs.example.org//guide/a.htm#"},
      {{nullptr, "", "/d"}, nullptr, "x.htm", "y", "file:////x.htm#y"},
  };
  for (const Case &c : cases) {
    set_env(c.env);
    char buf[1100];
    EXPECT_EQ(gui_make_address(buf, sizeof buf, c.root, c.doc, c.anchor), 1) << c.address;
    EXPECT_STREQ(buf, c.address);
  }
  set_env({nullptr, nullptr, nullptr});
  char buf[2100];
  std::string doc(1000, 'd');
  // 1000 letters make an address of 1019 characters, which is accepted. Ten more make 1029, which
  // is refused although the buffer holds 2100, so the limit does not come from the buffer.
  EXPECT_EQ(gui_make_address(buf, sizeof buf, "TESK_DOCROOT", doc.c_str(), nullptr), 1);
  doc += std::string(10, 'd');
  EXPECT_EQ(gui_make_address(buf, sizeof buf, "TESK_DOCROOT", doc.c_str(), nullptr), 0);
}

TEST(Address, TopicTable)
{
  // Entries are "label:page" strings counted from 0, so 54 of them end at index 53, and the index
  // after that gives null.
  EXPECT_EQ(gui_topic_count(), 54);
  EXPECT_STREQ(gui_topic_entry(0), "Introduction:vora/VORA_2.htm");
  EXPECT_STREQ(gui_topic_entry(53), "Installation TESK environment:vora/VORA_55.htm");
  EXPECT_EQ(gui_topic_entry(54), nullptr);
  // A topic matches the first label that begins with it, case and blanks included. "View"
  // therefore stops at an earlier entry than "View Manager", the empty topic matches entry 0, and
  // a topic longer than its label, such as "Model Managers", gets the unknown page.
  struct Case {
    const char *topic, *page;
  } cases[] = {
      {"View", "vora/VORA_6.htm"},          // the first label that begins with it
      {"View Manager", "vora/VORA_9.htm"},
      {"Print", "vora/vora7.htm"},
      {"Model Manager", "vora/VORA_13.htm"},
      {"Macro's", "vora/VORA_46.htm"},      // behind the marker
      {"<A NAME=0>", "/vora/unknown.html"},
      {"Colormap Browser ", "vora/VORA_27.htm"},
      // the entry " Installing TESK" begins with a blank: the next one that
      // begins with the topic is taken
      {"Installing TESK", "vora/VORA_54.htm"},
      {"Installing TESK environment", "/vora/unknown.html"},
      {" Installing TESK", "vora/VORA_52.htm"},
      {" Vector", "vora/VORA_51.htm"},
      {"Installing TESK's VORA", "vora/VORA_54.htm"},
      {"Model Managers", "/vora/unknown.html"},
      {"model manager", "/vora/unknown.html"},
      {"", "vora/VORA_2.htm"},
  };
  for (const Case &c : cases) EXPECT_STREQ(gui_topic_page(c.topic), c.page) << c.topic;
}

// Gives each test its own folder and recording script, while the viewer is started once for the
// process.
class Browser : public ::testing::Test {
 protected:
  void SetUp() override
  {
    start_viewer();
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    script = recorder(dir, "browser");
    // The variable holds a command with a word of its own, so the tests can see that such words
    // come before the address.
    setenv("TESK_BROWSER", (script + " --new-window").c_str(), 1);
    setenv("TESK_DOCROOT", "/doc", 1);
    unsetenv("TESK_URL");
    unsetenv("TESK_SERVER");
  }
  void TearDown() override
  {
    // Closes the link while the folder and the script it was set up with still exist, as members
    // are destroyed after TearDown().
    gui_close_browser_link();
    unsetenv("TESK_BROWSER");
    unsetenv("XDG_RUNTIME_DIR");
  }
  // Gives the arguments of the last start, one a line, or an empty string when none came within
  // the wait. The record is deleted after reading, so that the next call cannot take an old one
  // for a new start.
  std::string opened()
  {
    std::string args = script + ".args";
    if (!wait_for_file(args)) return "";
    std::string text = read_file(args);
    unlink(args.c_str());
    return text;
  }
  TempDir dir;
  std::string script;
};

TEST_F(Browser, OpensAddressesWithTheCommandsWordsAndTheAddressLast)
{
  gui_init_browser_link(0);
  EXPECT_EQ(gui_browser_link_on(), 1);
  gui_show_document("TESK_DOCROOT", "vora/vorafront.htm", nullptr);
  EXPECT_EQ(opened(), "--new-window\nfile://localhost//doc/vora/vorafront.htm\n");
  // an address with blanks and quotes stays one argument
  EXPECT_EQ(gui_open_address("file:///a b'c\".htm"), 1);
  EXPECT_EQ(opened(), "--new-window\nfile:///a b'c\".htm\n");
  // An address of 1024 characters is refused with 0 and no start.
  EXPECT_EQ(gui_open_address(std::string(1024, 'a').c_str()), 0);
}

TEST_F(Browser, DialogControlHelpOnlyWithABrowserChosenOnTheCommandLine)
{
  // With 0 the link is on for documents, but the help of dialog controls stays off. With 1 both
  // work.
  gui_init_browser_link(0);
  gui_control_help("Model Manager/run");
  gui_show_document("TESK_DOCROOT", "marker.htm", nullptr);
  // only the document opened after it arrives: the help did nothing
  EXPECT_EQ(opened(), "--new-window\nfile://localhost//doc/marker.htm\n");

  gui_init_browser_link(1);
  // The text before the slash is the topic looked up in the table, the text after it the anchor:
  // "Model Manager" gives vora/VORA_13.htm and "run" gives "#run".
  gui_control_help("Model Manager/run");
  EXPECT_EQ(opened(), "--new-window\nfile://localhost//doc/vora/VORA_13.htm#run\n");
  // Without a slash the whole text becomes the anchor of the unknown page. That page's name begins
  // with a slash of its own, hence "/doc//vora".
  gui_control_help("Orientation");
  EXPECT_EQ(opened(), "--new-window\nfile://localhost//doc//vora/unknown.html#Orientation\n");
  gui_dialog_help_proc(nullptr, (void *)"Print/Orientation");
  EXPECT_EQ(opened(), "--new-window\nfile://localhost//doc/vora/vora7.htm#Orientation\n");
}

TEST_F(Browser, TheToolDialogsControlsOpenTheirSections)
{
  gui_init_browser_link(1);
  // The address is the part behind the document root. Anchors are compared with their case, so
  // "play" and "Speed" must be spelled as they stand here.
  struct Case {
    G_UI_object object;
    const char *address;
  } cases[] = {
      {gui_time_control_object(TESK_TC_PLAY), "vora/VORA_14.htm#play"},
      {gui_time_control_object(TESK_TC_SPEED_FIELD), "vora/VORA_14.htm#Speed"},
      {gui_model_manager_object(TESK_MM_RUN), "vora/VORA_13.htm#run"},
      {gui_model_manager_object(TESK_MM_DIALOG), "vora/VORA_13.htm#model"},
      {gui_print_dialog_object(TESK_PD_LANDSCAPE), "vora/vora7.htm#Orientation"},
      {gui_options_dialog_object(TESK_OD_FREEZE), "vora/VORA_11.htm#Freeze"},
      {gui_scenario_manager_object(TESK_SM_UNLOAD), "vora/VORA_12.htm#unload"},
      {gui_scenario_manager_object(TESK_SB_OK), "vora/VORA_12.htm#browser"},
      {gui_scenario_manager_object(TESK_SS_COLOR), "vora/VORA_12.htm#color"},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(c.object);
    // Passes on the help text stored with the control itself, so a control whose text is missing
    // or names another section fails here.
    gui_dialog_help_proc(c.object, G_UI_get_helpdata(c.object));
    EXPECT_EQ(opened(), std::string("--new-window\nfile://localhost//doc/") + c.address + "\n");
  }
}

TEST_F(Browser, WidgetHelpAndVariableHelp)
{
  gui_init_browser_link(0);
  // The widget's page is there under the help root.
  const std::string help = dir.file("help");
  mkdir(help.c_str(), 0700);
  FILE *file = fopen((help + "/supply.htm").c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("<html></html>\n", file);
  fclose(file);
  setenv("TESK_HELPROOT", help.c_str(), 1);
  // The folder is an absolute path, so its own slash follows the one after "localhost". The anchor
  // stays in the address but is no part of the file name: "supply.htm#top" is found as supply.htm.
  const std::string want = "--new-window\nfile://localhost/" + help + "/supply.htm#top\n";
  TESK_GUI *g = gui_state();
  TESK_SCREEN *pane = g->current_pane;
  ASSERT_TRUE(pane && pane->view);
  // Names the view and pane that the item created next goes into.
  gui_set_creation_view(pane->view, pane);
  TESK_VIEWNODE *node = gui_create_item_named("main.Supply", 1, TESK_CLASS_VARIABLE,
                                              TESK_TYPE_GRAPH, 1, 1, 0.2f, 0.2f, 0.3f, 0.3f, nullptr);
  ASSERT_TRUE(node);
  gui_change_item_helptext(node, "supply.htm#top");
  // gui_help_model() works on the selected instance, which is the node's appearance in this pane.
  g->selected = gui_lookup_instance(node, pane);
  gui_help_model();
  EXPECT_EQ(opened(), want);

  // F1 over the widget: its help text, or with -varhelp the variable's page
  float w = g->display->width, h = g->display->height;
  // The widget starts at 0.2 and is 0.3 wide and high, so 0.35 of the display is its middle.
  gui_context_help(0.35f * w, 0.35f * h);
  EXPECT_EQ(opened(), want);
  // The flag belongs to the whole process and is set back before the next help call, which expects
  // the widget's own text to count again.
  gui_startup()->varhelp = 1;
  testing::internal::CaptureStdout();
  gui_context_help(0.35f * w, 0.35f * h);
  testing::internal::GetCapturedStdout();
  gui_startup()->varhelp = 0;
  std::string page = opened();
  EXPECT_NE(page.find("/main/Supply.htm#Supply\n"), std::string::npos) << page;
  // A page that is not there: the guide's page on graphs instead, and a
  // box that says so.
  gui_change_item_helptext(node, "missing.htm");
  testing::internal::CaptureStdout();
  gui_help_model();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(opened(), "--new-window\nfile://localhost//doc/vora/VORA_32.htm\n");
  // The selection and the help root would otherwise carry over into later tests.
  g->selected = nullptr;
  unsetenv("TESK_HELPROOT");
}

TEST_F(Browser, NoneOrAMissingCommandLeavesTheLinkOff)
{
  // The value 3 turns the link off even though TESK_BROWSER names a script that works.
  gui_init_browser_link(3);
  EXPECT_EQ(gui_browser_link_on(), 0);
  EXPECT_EQ(gui_open_address("file:///x.htm"), 0);
  setenv("TESK_BROWSER", dir.file("nosuch-browser").c_str(), 1);
  testing::internal::CaptureStdout();
  gui_init_browser_link(1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui_browser_link_on(), 0);
  EXPECT_NE(out.find("No help browser found"), std::string::npos) << out;
  EXPECT_EQ(gui_open_address("file:///x.htm"), 0);

  // a command that goes away after start-up is reported when it is needed
  setenv("TESK_BROWSER", script.c_str(), 1);
  gui_init_browser_link(1);
  ASSERT_EQ(gui_browser_link_on(), 1);
  // The link was set up while the script was there, so the failure shows first when an address is
  // opened: the call gives 0 and a notice.
  unlink(script.c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui_open_address("file:///x.htm"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Helpserver NETSCAPE cannot be started\nPlease check your environment settings\n"
            "or select another browser.\n");
}

}  // namespace
