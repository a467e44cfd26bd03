// The macro interpreter against a viewer with the sample model, offscreen:
// tables of macro texts and what each changed (files written and read back,
// a run made, the messages shown, programs started or not).
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "binding_hooks.h"
#include "hypertext.h"
#include "mainwin.h"
#include "model_items.h"
#include "model_loader.h"
#include "scenarios.h"
#include "time_control.h"
#include "viewmodel.h"
#include "notice.h"
#include "panelkit.h"
#include "startup.h"
#include "hypertext_test_support.h"

namespace {

// Runs macro texts in a live viewer and checks what they leave behind: files, variable values,
// views, scenarios, the time control, redraw counts and notices. A test sets the answer to
// questions, calls run(), which captures the notices while gui_run_macro() works, and then looks
// at the viewer's state or the test's folder. Viewer, model and hooks belong to the process and
// outlive a test, so the fixture loads the sample model if none is there, ends a pause and moves
// to a fresh folder. Tests that count redraws or recorded settings clear the record first.
std::string sample_model()
{
  return build_dir() + "/models/trial1.mdl";
}

int g_redraws = 0;
void (*g_shell_redraw)(void) = nullptr;
// Stands in the viewer's redraw hook, counts the call and passes it on to the function that was
// there before, so drawing still takes place.
void counting_redraw()
{
  g_redraws++;
  if (g_shell_redraw) g_shell_redraw();
}

class Macro : public ::testing::Test {
 protected:
  void SetUp() override
  {
    start_viewer();
    TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
    // The hook is taken over just when another function is in it. Saving counting_redraw as the
    // shell's function would make it call itself without end.
    if (h->redraw_all != counting_redraw) {
      g_shell_redraw = h->redraw_all;
      h->redraw_all = counting_redraw;
    }
    // A test may leave the viewer without a model, so this is checked before each test and not
    // once for the process.
    if (!gui_model_loaded()) {
      ASSERT_EQ(gui_load_model(sample_model().c_str(), 0), 1);
    }
    gui_set_unattended(1, 0);
    // A pause outlasts the macro that asked for it, and under it runs and redraws are held back.
    gui_run_macro("vora(action=resume)");
    // With both unset the built-in player name and shell are used until a test names a recording
    // script.
    unsetenv("TESK_SFPLAY");
    unsetenv("TESK_SHELL");
    // Relative file names in the macros now mean files in this test's own folder.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  void TearDown() override
  {
    // Steps out of the folder before dir is destroyed.
    if (chdir("/") != 0) {
    }
  }
  // Runs a macro and gives the messages it showed (lines joined by "\n").
  std::string run(const std::string &macro)
  {
    notices.clear();
    // The answer is handed over on every call, so a test changes it by setting the member before
    // run(): 0 answers No, 1 answers Yes.
    gui_set_unattended(1, answer);
    // Notices of the unattended viewer go to standard output. Google Test allows one capture at a
    // time, so run() must not be called while another is open.
    testing::internal::CaptureStdout();
    gui_run_macro(macro.c_str());
    return testing::internal::GetCapturedStdout();
  }
  // Reads the value at the first stored time point. The result is -1 when the variable has no
  // data, and the name must be one of the loaded model, as its id is used unchecked.
  double first_value(const char *var)
  {
    int id = gui_var_id(var);
    const TESK_MODEL_SLOTS *s = gui_model_slots();
    int n = 0;
    double *times = nullptr;
    void *data = nullptr;
    s->MS_get_var_data(id, &n, &times, &data);
    return n > 0 && data ? gui_element_value(data, s->MS_get_var_type(id), 0) : -1;
  }
  TempDir dir;
  int answer = 0;
  std::string notices;
};

TEST_F(Macro, ArgumentsAreFoundByNameAmongTheStatementsArguments)
{
  // An argument stands behind the opening parenthesis or a comma, and its name must match as a
  // whole. The word before the parenthesis is no argument. Blanks around a name are dropped but
  // those of a value are kept, and a missing closing parenthesis does not hide the argument.
  struct Case {
    const char *statement, *name;
    int found;
    const char *value;
  } cases[] = {
      {"vora(action=zoomin,object=Population)", "object", 1, "Population"},
      {"vora(object=Population,action=zoomin)", "action", 1, "zoomin"},
      {"vora(action=load,file=a.dat)", "view", 0, ""},
      {"vora(action=load,object=x,file=)", "file", 1, ""},
      // a name inside another value is no argument
      {"vora(action=save,file=preview.dat)", "view", 0, ""},
      {"vora(action=save,object=main.Supply,file=/home/u/review/x.dat)", "view", 0, ""},
      {"vora(action=zoomin,object=main.timeline)", "time", 0, ""},
      {"vora(action=load,object=main.X,file=mymodel.dat)", "model", 0, ""},
      {"vora(action=load,object=view,file=a.dat)", "view", 0, ""},
      {"vora(action=save,file=preview.dat,view=Costs)", "view", 1, "Costs"},
      // names are whole: "viewer" is not "view", nor "act" "action"
      {"vora(action=next,viewer=Costs)", "view", 0, ""},
      {"vora(action=next)", "act", 0, ""},
      {"vora(action=save,object=a,object=b)", "object", 1, "a"},  // repeated: the first
      {"vora( action = run , view=Costs)", "action", 1, " run "},  // blanks around a name
      {"vora(action==run)", "action", 1, "run"},
      {"vora(view,action=next)", "view", 1, ""},  // no "=": present, empty
      {"vora(action", "action", 1, ""},
      {"vora", "vora", 0, ""},
  };
  for (const Case &c : cases) {
    char buf[64] = "unset";
    EXPECT_EQ(gui_macro_argument(c.statement, c.name, buf, sizeof buf), c.found) << c.statement;
    // The buffer is compared only for arguments that were found; for the others the return value 0
    // is the whole result.
    if (c.found) {
      EXPECT_STREQ(buf, c.value) << c.statement;
    }
  }
}

TEST_F(Macro, SaveWritesDataThatLoadReadsBack)
{
  // an input written, changed on disk, read back
  std::string out = run("vora(action=save,object=main.LearnRate,file=rate.dat)");
  EXPECT_EQ(out, "");
  std::string text = read_file(dir.file("rate.dat"));
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the words.
  ASSERT_EQ(text.rfind("real main.LearnRate", 0), 0u) << text;
  // A different value in the file shows that the load really reads it: 0.375 can only come from
  // here, and it is exact in binary.
  write_file(dir.file("rate.dat"), "real main.LearnRate = 0.375;\n");
  EXPECT_EQ(run("vora(action=load,object=main.LearnRate,file=rate.dat)"), "");
  EXPECT_DOUBLE_EQ(first_value("main.LearnRate"), 0.375);

  // every variable to the "scenario" file
  EXPECT_EQ(run("vora(action=save,scenario=all.dat)"), "");
  EXPECT_NE(read_file(dir.file("all.dat")).find("main.Supply"), std::string::npos);
}

TEST_F(Macro, MessagesOfTheActions)
{
  // A plain file used as a folder makes "blocker/n.dat" impossible to create, whatever rights the
  // user running the tests has.
  write_file(dir.file("blocker"), "x");
  // The shown text is the complete output, so an extra line fails too, and an empty string means
  // that the macro must stay silent. A blank or a capital letter before "vora" is enough to make
  // it unknown.
  struct Case {
    const char *macro, *shown;
  } cases[] = {
      {"vora(action=load,object=main.LearnRate)",
       "The filename is empty for macro: load.\nPlease check your macro definition.\n"},
      {"vora(action=load,object=main.LearnRate,file=)",
       "The filename is empty for macro: load.\nPlease check your macro definition.\n"},
      {"vora(action=save,object=main.LearnRate)",
       "The filename is empty for macro save.\nPlease check your macro definition.\n"},
      {"vora(action=load,object=main.Nope,file=nothing.dat)", "Failed to load variable main.Nope\n"},
      {"vora(action=save,object=main.Nope,file=n.dat)", "Failed to save variable\n"},
      {"vora(action=save,object=main.Supply,file=blocker/n.dat)", "Failed to save variable\n"},
      {"vora(action=save,scenario=blocker/s.dat)", "Failed to save scenario blocker/s.dat.\n"},
      {"vora(action=set,video=tnow)",
       "Syntax error in macro\nvora(action=set,video=tnow)\nSpecify a value by: video=...,value=...\n"},
      {"vora(action=set,video=rewind,value=3)",
       "Syntax error in macro\nvora(action=set,video=rewind,value=3)\n"
       "Valid is tnow/tmin/speed/play/bplay/stop/pause/repeat\n"},
      // outside the vocabulary: nothing at all
      {"vora(action=Zoomin,object=main.Supply)", ""},
      {"vora(action=zoomin,view=trial1)", ""},
      {"vora(object=main.Supply)", ""},
      {"vora(action=set,time=4)", ""},
      {"vora(action=set)", ""},
      {" vora(action=save,object=main.Supply)", ""},
      {"Vora(action=save,object=main.Supply)", ""},
      {"print(action=run)", ""},
      {";;;", ""},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.macro), c.shown) << c.macro;
}

TEST_F(Macro, StatementsRunInOrderPastEmptyPiecesAndFailures)
{
  // The statement has 280 characters, above the limit of 255, but its file name has only 238,
  // which common file systems accept. If the file is missing below, the statement was refused and
  // not the name.
  std::string long_one = "vora(action=save,object=main.Supply,file=long" + std::string(230, 'x') + ".dat)";
  ASSERT_GT(long_one.size(), 255u);
  // Five statements with an empty piece between the first two. The load of an unknown variable and
  // the long statement both fail, and the saves after them must still run.
  std::string out = run("vora(action=save,object=main.Supply,file=a.dat);;"
                        "vora(action=load,object=main.Nope,file=a.dat);" +
                        long_one +
                        ";vora(action=save,object=main.Supply,file=b.dat);"
                        "vora(action=save,object=main.Supply,file=preview.dat)");
  EXPECT_TRUE(exists(dir.file("a.dat")));
  EXPECT_TRUE(exists(dir.file("b.dat")));
  // the longer statement is refused whole, with its beginning shown
  EXPECT_NE(out.find("Syntax error in macro\n" + long_one.substr(0, 60) +
                     "...\nA statement may be at most 255 characters long.\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(exists(dir.file("long" + std::string(230, 'x') + ".dat")));
  // "view" inside "preview.dat" is no view argument: the variable is saved
  EXPECT_TRUE(exists(dir.file("preview.dat")));
}

TEST_F(Macro, RunPauseAndResume)
{
  // a run starts from the initial value that was just read
  write_file(dir.file("demand.dat"), "real main.Demand_i = 123.5;\n");
  run("vora(action=load,object=main.Demand_i,file=demand.dat)");
  // Loading the initial value alone does not change the computed variable, so the new value seen
  // after the next macro must come from a run.
  ASSERT_NE(first_value("main.Demand"), 123.5);

  // The load above may have drawn, so counting starts afresh here.
  g_redraws = 0;
  run("vora(action=run)");
  EXPECT_DOUBLE_EQ(first_value("main.Demand"), 123.5) << "a run was made";
  EXPECT_EQ(g_redraws, 1);

  // while paused a change is not drawn; resume draws and runs
  g_redraws = 0;
  // The load names a file that does not exist; even its failure must not cause a redraw during the
  // pause.
  run("vora(action=pause);vora(action=run);vora(action=load,object=main.LearnRate,file=none.dat)");
  EXPECT_EQ(g_redraws, 0);
  EXPECT_EQ(gui_macro_paused(), 1);
  run("vora(action=resume)");
  EXPECT_EQ(gui_macro_paused(), 0);
  // One redraw is for the resume and one for the run, which draws once as shown above.
  EXPECT_EQ(g_redraws, 2);
  run("vora(action=redraw)");
  // The counter was not cleared after the resume, so the explicit redraw takes it from 2 to 3.
  EXPECT_EQ(g_redraws, 3);
}

// Loading a library runs its code: a link asks first, showing the file in
// full, and No (the default) leaves the loaded model as it was.
TEST_F(Macro, LoadModelAsksFirstThenGoesThroughTheOpenModelCommand)
{
  char real[PATH_MAX];
  // The question shows the resolved path, so the expected text needs the same resolution of links
  // and relative parts.
  ASSERT_NE(realpath(sample_model().c_str(), real), nullptr);
  answer = 0;
  std::string out = run("vora(action=load,model=" + sample_model() + ")");
  EXPECT_EQ(out, "A help page asks to load the model\n" + std::string(real) +
                     "\nLoading a model runs its code. Do you want to load it?\n");
  EXPECT_EQ(gui_model_loaded(), 1);
  out = run("vora(action=load,model=nosuch.mdl)");
  EXPECT_EQ(out.find("Failed to load model."), std::string::npos) << out;
  // A file that does not exist has no resolved path, and the question shows the name as it was
  // written.
  EXPECT_NE(out.find("\nnosuch.mdl\n"), std::string::npos) << out;
  EXPECT_EQ(gui_model_loaded(), 1) << "answered no: the loader was not called";

  answer = 1;
  out = run("vora(action=load,model=nosuch.mdl)");
  EXPECT_NE(out.find("Failed to load model."), std::string::npos) << out;
  // A load that was agreed to and then fails leaves no model at all: the former one is gone by
  // then. The sample model is therefore loaded again below.
  EXPECT_EQ(gui_model_loaded(), 0);
  out = run("vora(action=load,model=" + sample_model() + ")");
  // Only the start is compared, as a load that goes ahead may print more after the question.
  EXPECT_EQ(out.rfind("A help page asks to load the model\n", 0), 0u) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  EXPECT_EQ(gui_model_loaded(), 1);
}

// An FMU is code as much as a model library: the same question first.
TEST_F(Macro, LoadingAnFmuFromALinkAsksTheSameQuestion)
{
  std::string fmu = build_dir() + "/testfmus/decay.fmu";
  char real[PATH_MAX];
  ASSERT_NE(realpath(fmu.c_str(), real), nullptr);
  answer = 0;
  std::string out = run("vora(action=load,model=" + fmu + ")");
  EXPECT_EQ(out, "A help page asks to load the model\n" + std::string(real) +
                     "\nLoading a model runs its code. Do you want to load it?\n");
  EXPECT_EQ(gui_model_is_fmu(), 0) << "answered no: the FMU was not opened";
  answer = 1;
  run("vora(action=load,model=" + fmu + ")");
  EXPECT_EQ(gui_model_is_fmu(), 1);
  // A variable of the FMU can be looked up, so its contents were read and not just its kind noted.
  EXPECT_GE(gui_var_id("main.x"), 0);
}

TEST_F(Macro, SaveAsksBeforeReplacingAFileThatIsNotTheViewers)
{
  // Three files that differ in how they begin: foreign text, variable data starting with "real",
  // and a view definition with its header line. The first lines decide whether a save has to ask.
  write_file(dir.file("notes.txt"), "my notes\n");
  write_file(dir.file("old.dat"), "real main.LearnRate = 0.5;\n");
  write_file(dir.file("old.vdf"), "++++++ TESK VORA VIEW DEFINITION FILE ++++++\n");
  answer = 0;
  std::string out = run("vora(action=save,object=main.LearnRate,file=notes.txt)");
  EXPECT_NE(out.find("A help page asks to replace the file\n" + std::string("notes.txt")),
            std::string::npos)
      << out;
  EXPECT_EQ(read_file(dir.file("notes.txt")), "my notes\n");
  // Saving a scenario goes through the same question as saving one variable, and No keeps the file
  // here too.
  run("vora(action=save,scenario=notes.txt)");
  EXPECT_EQ(read_file(dir.file("notes.txt")), "my notes\n");
  // the viewer's own files are replaced without a question
  EXPECT_EQ(run("vora(action=save,object=main.LearnRate,file=old.dat)"), "");
  EXPECT_EQ(run("vora(action=save,scenario=old.vdf)"), "");
  // The view file was overwritten with variable data: being one of the viewer's kinds is enough,
  // even if the new contents are of another kind.
  EXPECT_EQ(read_file(dir.file("old.vdf")).rfind("real ", 0), 0u);
  answer = 1;
  run("vora(action=save,object=main.LearnRate,file=notes.txt)");
  EXPECT_EQ(read_file(dir.file("notes.txt")).rfind("real main.LearnRate", 0), 0u);
}

TEST_F(Macro, ShellAndPlayAskFirstShowingTheWholeCommand)
{
  std::string player = recorder(dir, "player");
  std::string shell = recorder(dir, "shell");

  // answered no: nothing runs
  answer = 0;
  std::string out = run("shell(action=touch ran.txt&)");
  // The trailing "&" is replaced by a blank, which is why a blank stands before the line break.
  EXPECT_EQ(out, "A help page asks to run:\ntouch ran.txt \nDo you want to run it?\n");
  EXPECT_FALSE(exists(dir.file("ran.txt")));
  out = run("play(file=run1.avi)");
  // With TESK_SFPLAY unset the question names teskplayer as the program.
  EXPECT_EQ(out, "A help page asks to run:\nteskplayer run1.avi\nDo you want to run it?\n");

  // answered yes: the command runs through the shell and the viewer waits
  answer = 1;
  run("shell(action=touch ran.txt&)");
  // No waiting is needed here, because the macro returns after the command has ended. With the "&"
  // left in, the check could come too early.
  EXPECT_TRUE(exists(dir.file("ran.txt")));
  setenv("TESK_SHELL", shell.c_str(), 1);
  // only a trailing "&" is taken away; one inside belongs to the command
  struct Amp {
    const char *action, *command;
  } amps[] = {
      {"echo a&b&", "echo a&b "},
      {"make && ./run", "make && ./run"},
      {"a & b", "a & b"},
      {"sleep 1 & ", "sleep 1   "},
      {"a &&", "a &&"},
  };
  // A last "&" becomes a blank even with blanks behind it, so "sleep 1 & " ends in three blanks.
  // The end of "a &&" is left alone, since that "&" is half of an operator.
  for (const Amp &a : amps) {
    // Removes the record of the previous command, so that a command that was not started cannot
    // pass with old arguments.
    unlink((shell + ".args").c_str());
    std::string out = run(std::string("shell(action=") + a.action + ")");
    EXPECT_NE(out.find(std::string("A help page asks to run:\n") + a.command + "\n"), std::string::npos)
        << out;
    // The recording shell gets two arguments, "-c" and the command, each on its own line. The
    // command must match what the question showed, character for character.
    EXPECT_EQ(read_file(shell + ".args"), std::string("-c\n") + a.command + "\n") << a.action;
  }

  // the player gets the file as its one argument, no shell between
  setenv("TESK_SFPLAY", player.c_str(), 1);
  // The script writes one argument a line, so a name split at its blanks would give three lines.
  // The backquotes arrive as plain characters, and the file "bad" is not created.
  run("play(file=run1.avi `touch bad`)");
  EXPECT_EQ(read_file(player + ".args"), "run1.avi `touch bad`\n");
  EXPECT_FALSE(exists(dir.file("bad")));
  // statements without their argument do nothing
  EXPECT_EQ(run("play(name=x);shell(command=x)"), "");
}

// What reaches the time control: a hook records the settings.
std::vector<std::pair<int, double>> g_video;
// Keeps the settings in the order they arrive, as the test compares the order as well as the
// values.
int record_video(int setting, double value)
{
  g_video.push_back({setting, value});
  return 1;
}

TEST_F(Macro, VideoKeywordsMatchByTheirLength)
{
  // All other hooks stay null while this set is in use, so the macros below are limited to video
  // settings.
  TESK_HYPERTEXT_HOOKS h = {};
  h.video = record_video;
  gui_set_hypertext_hooks(&h);
  g_video.clear();
  // Longer words count by their beginning: "tmaximum" is taken as tmax and "playback" as play,
  // while "bplay" is a keyword of its own. The pause value 1.9 arrives as 1, and keywords without
  // a value arrive with 0.
  run("vora(action=set,video=tnow,value=12.5);vora(action=set,video=tmaximum,value=80);"
      "vora(action=set,video=tmin,value=2);vora(action=set,video=speed,value=0.5);"
      "vora(action=set,video=pause,value=1.9);vora(action=set,video=repeat,value=0);"
      "vora(action=set,video=playback);vora(action=set,video=bplay);vora(action=set,video=stop)");
  std::vector<std::pair<int, double>> want = {
      {TESK_VIDEO_TNOW, 12.5}, {TESK_VIDEO_TMAX, 80}, {TESK_VIDEO_TMIN, 2},
      {TESK_VIDEO_SPEED, 0.5}, {TESK_VIDEO_PAUSE, 1}, {TESK_VIDEO_REPEAT, 0},
      {TESK_VIDEO_PLAY, 0},    {TESK_VIDEO_BPLAY, 0}, {TESK_VIDEO_STOP, 0}};
  EXPECT_EQ(g_video, want);
  // Connects the viewer again, so that later video macros reach the time control and not the
  // recorder.
  gui_connect_viewer();
}

}  // namespace

namespace {

TEST_F(Macro, ZoomOpenCloseSwitchAndDeleteViews)
{
  TESK_GUI *g = gui_state();
  TESK_SCREEN *pane = g->current_pane;
  ASSERT_TRUE(pane && pane->view && pane->view->root);
  TESK_VIEW *main_view = pane->view;
  std::string main_name = main_view->name;
  // Has to come before the items are created, since it names the view and pane they go into.
  gui_set_creation_view(main_view, pane);
  TESK_VIEWNODE *box = gui_create_item_named("Box", gui_new_id(main_view), TESK_CLASS_CONTAINER,
                                             TESK_TYPE_CONTAINER, 2, 1, 0.1f, 0.1f, 0.6f, 0.6f,
                                             nullptr);
  ASSERT_TRUE(box);
  // The graph covers 0.2 to 0.5 and so lies inside Box, which covers 0.1 to 0.7. That makes it
  // part of what openall on Box has to open.
  TESK_VIEWNODE *graph = gui_create_item_named("main.Supply", gui_var_id("main.Supply"),
                                               TESK_CLASS_VARIABLE, TESK_TYPE_GRAPH, 1, 1, 0.2f,
                                               0.2f, 0.3f, 0.3f, nullptr);
  ASSERT_TRUE(graph);
  // The open flag belongs to the instance, the node as it appears in one pane, and not to the node
  // itself.
  TESK_INSTANCE *box_in = gui_lookup_instance(box, pane);
  TESK_INSTANCE *graph_in = gui_lookup_instance(graph, pane);
  ASSERT_TRUE(box_in && graph_in);

  run("vora(action=zoomin,object=Box,view=Nothing)");
  EXPECT_EQ(pane->root, main_view->root) << "no view begins with Nothing";
  // A view argument matches by the beginning of the name, so three letters are enough. The one
  // above matched nothing and left the pane as it was.
  run("vora(action=zoomin,object=Box,view=" + main_name.substr(0, 3) + ")");
  EXPECT_EQ(pane->root, box);
  run("vora(action=zoomout,object=Box)");
  EXPECT_EQ(pane->root, main_view->root);

  run("vora(action=close,object=Box)");
  EXPECT_EQ(box_in->open, 0);
  run("vora(action=open,object=Box)");
  EXPECT_EQ(box_in->open, 1);
  run("vora(action=closeall)");
  // The flags are 0 or 1, so a sum of 0 means both are closed, and the 2 further down that both
  // are open.
  EXPECT_EQ(box_in->open + graph_in->open, 0);
  // With an object given, openall opens that container together with the graph inside it.
  run("vora(action=openall,object=Box)");
  EXPECT_EQ(box_in->open + graph_in->open, 2);

  // A second view is needed to have somewhere to switch to, and one to delete without removing the
  // last.
  TESK_VIEW *second = gui_new_view("Second");
  gui_make_root_container(second, "Heron");
  g_redraws = 0;
  run("vora(action=next)");  // after the last view comes the first
  EXPECT_EQ(pane->view, second);
  EXPECT_GE(g_redraws, 1);
  // With a view argument, next goes straight to the named view.
  run("vora(action=next,view=" + main_name + ")");
  EXPECT_EQ(pane->view, main_view);
  run("vora(action=next,view=Second)");
  EXPECT_EQ(pane->view, second);
  run("vora(action=delete,view=Second)");
  EXPECT_EQ(gui_find_view("Second"), nullptr);
  // The pane was showing the deleted view, so it has to be given a remaining one and must not keep
  // pointing at the old.
  EXPECT_EQ(pane->view, main_view);
  run("vora(action=delete,view=" + main_name + ")");
  EXPECT_EQ(gui_find_view(main_name.c_str()), main_view) << "the only view stays";
}

}  // namespace

namespace {

TEST_F(Macro, ScenariosLoadByNameAndOpenLoadsOnlyOnce)
{
  // Scenarios loaded earlier in the process stay in the list, so the test compares with the count
  // at its start.
  int before = gui_scenario_count();
  run("vora(action=load,scenario=trial1_high_learning)");
  EXPECT_EQ(gui_scenario_count(), before + 1);
  // Opening a scenario that is already loaded adds none, while opening one that is not, as below,
  // loads it.
  run("vora(action=open,scenario=trial1_high_learning)");
  EXPECT_EQ(gui_scenario_count(), before + 1);
  run("vora(action=open,scenario=trial1_low_learning)");
  EXPECT_EQ(gui_scenario_count(), before + 2);
  run("vora(action=load,scenario=nosuch)");
  EXPECT_EQ(gui_scenario_count(), before + 2);
}

TEST_F(Macro, VideoSettingsMoveThePlayTime)
{
  // Points at the live time control, so each check below reads the state after the latest macro
  // without asking for it again.
  const TESK_TIME_CONTROL *tc = gui_time_control();
  ASSERT_TRUE(tc->has_model);
  run("vora(action=set,video=tnow,value=40)");
  EXPECT_DOUBLE_EQ(tc->now, 40);
  // The new end of 30 lies before the play time of 40, so the play time is pulled back to 30.
  run("vora(action=set,video=tmax,value=30)");
  EXPECT_DOUBLE_EQ(tc->stop, 30);
  EXPECT_DOUBLE_EQ(tc->now, 30) << "the play time stays within the window";
  // The end of -5 is not accepted and 30 stays, yet the speed in the next statement is still set.
  run("vora(action=set,video=tmax,value=-5);vora(action=set,video=speed,value=2.5)");
  EXPECT_DOUBLE_EQ(tc->stop, 30);
  EXPECT_DOUBLE_EQ(tc->speed, 2.5);
  run("vora(action=set,video=repeat,value=1);vora(action=set,video=playback)");
  EXPECT_EQ(tc->repeat, 1);
  EXPECT_EQ(tc->play_state, TESK_PLAY_FORWARD);
  run("vora(action=set,video=stop)");
  EXPECT_EQ(tc->play_state, TESK_PLAY_STOPPED);
}

}  // namespace

namespace {

TEST_F(Macro, TheSampleInterfaceLoadsAndItsWidgetsZoom)
{
  // the files are found beside the model, not in the current folder
  ASSERT_EQ(gui_find_view("trial1_Costs"), nullptr);
  // The current folder is the test's empty one, so the view can only be found through the model's
  // place.
  run("vora(action=load,view=trial1_Costs)");
  EXPECT_NE(gui_find_view("trial1_Costs"), nullptr);
  std::string out = run("vora(action=load,interface=trial1.idf)");
  TESK_GUI *g = gui_state();
  EXPECT_EQ(gui_count_panes(g->display->root), 3) << out;
  // Views loaded by the interface keep the ".vdf" in their name. The macros below leave it out and
  // still match, as the beginning of a name is enough.
  TESK_VIEW *supply = gui_find_view("trial1_Supply.vdf");
  ASSERT_TRUE(supply);
  TESK_VIEWNODE *map = gui_find_vn_by_name(supply, "main.X");
  ASSERT_TRUE(map && supply->panes);
  // Takes the first pane in the view's list, the one in which the zoom is then checked.
  TESK_SCREEN *pane = supply->panes->pane;
  run("vora(action=zoomin,object=main.X,view=trial1_Supply)");
  EXPECT_EQ(pane->root, map);
  run("vora(action=zoomout,object=main.X,view=trial1_Supply)");
  EXPECT_EQ(pane->root, supply->root);

  // saved: the interface and its view files, which load again
  EXPECT_EQ(run("vora(action=save,interface=copy.idf)"), "");
  EXPECT_NE(read_file(dir.file("copy.idf")).find("TESK's GUI INTERFACE"), std::string::npos);
  // This copy is read from the current folder, where the save has put it. The count stays at 3, so
  // loading an interface replaces the panes and does not add to them.
  run("vora(action=load,interface=copy.idf)");
  EXPECT_EQ(gui_count_panes(g->display->root), 3);
}

}  // namespace
