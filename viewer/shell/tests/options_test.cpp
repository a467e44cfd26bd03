#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "options.h"
#include "test_support.h"

namespace {

// A stand-in for the loaded model's time domain, so the options module can
// be checked on its own; the program tests use the real model.
struct FakeModel {
  bool loaded = false;
  double t[TESK_TIME_COUNT] = {0, 5, 1, 0.5, 1e-4};
  int method = 1;
  std::vector<std::string> errors;
  std::vector<std::string> changes;
  int autosave_calls = 0, last_autosave = -1, time_changes = 0;
};
FakeModel *fm;

void install(FakeModel *m)
{
  fm = m;
  TESK_OPTION_EFFECTS e = {};
  e.freeze_changed = [](int v, int was) {
    fm->changes.push_back("freeze " + std::to_string(was) + ">" + std::to_string(v));
  };
  e.setting_changed = [](const char *k, int v) {
    fm->changes.push_back(std::string(k) + " " + std::to_string(v));
  };
  e.autosave_changed = [](int v) {
    fm->autosave_calls++;
    fm->last_autosave = v;
  };
  e.model_loaded = [] { return fm->loaded ? 1 : 0; };
  e.get_time = [](int w) { return fm->t[w]; };
  e.set_time = [](int w, double v) { fm->t[w] = v; };
  e.get_method = [] { return fm->method; };
  e.set_method = [](int m) { fm->method = m; };
  e.time_changed = [] { fm->time_changes++; };
  e.show_error = [](const char *a, const char *b, const char *) {
    fm->errors.push_back(std::string(a) + "|" + (b ? b : ""));
  };
  gui_set_option_effects(&e);
}

class Options : public ::testing::Test {
 protected:
  void SetUp() override
  {
    gui_reset_options();
    install(&model);
  }
  void TearDown() override { gui_set_option_effects(nullptr); }

  // Reads text as a model's options file; returns what was printed.
  std::string read(const std::string &text, int *result = nullptr)
  {
    write_file(dir.file("m.mop"), text);
    testing::internal::CaptureStdout();
    int r = gui_read_options(dir.file("m").c_str());
    if (result) *result = r;
    // Messages name the file by its path: shown here by its name.
    std::string out = testing::internal::GetCapturedStdout(), path = dir.file("m.mop");
    for (size_t at; (at = out.find(path)) != std::string::npos;) out.replace(at, path.size(), "m.mop");
    return out;
  }

  TempDir dir;
  FakeModel model;
};

TEST_F(Options, ReadsEverySettingAndSkipsWhatIsNoSetting)
{
  struct Case {
    const char *text;
    TESK_OPTIONS want;
    const char *printed;
  } cases[] = {
      {"freeze=1\nsinglegizmo=1\ninterpolation=0\nzoom=7\nautosave=2\nupdate=10\n",
       {1, 1, 0, 7, 2, 10, 1}, ""},
      // keys are matched by prefix; values give their leading number, and a
      // value without one is refused with the file and line
      {"freezeXYZ=1\nzoomfactor=12abc\nupdate=abc\nupdate=4\n", {1, 2, 1, 12, 5, 4, 1},
       "m.mop:3: Error: update: not a number: abc\n"},
      {"zoom=8\nfreeze=on\nautosave=x\n", {0, 2, 1, 8, 5, 0, 1},
       "m.mop:2: Error: freeze: not a number: on\nm.mop:3: Error: autosave: not a number: x\n"},
      // empty lines, control characters and bytes above 127 start no setting
      {"\n\tzoom=9\n\xe9zoom=9\n zoom=8\n", {0, 2, 1, 5, 5, 0, 1}, ""},
      // leading "=" are skipped; Windows line ends are accepted
      {"==zoom=8\r\nautosave=0\r\n", {0, 2, 1, 8, 0, 0, 1}, ""},
      // a malformed line is reported and ends the reading; what came
      // before it stays applied
      {"update=3\nzoom\nsinglegizmo=1\n", {0, 2, 1, 5, 5, 3, 1}, "m.mop:2: argument expected\n"},
      {"singlegizmo=1\n=\nzoom=4\n", {0, 1, 1, 5, 5, 0, 1}, "m.mop:2: syntax error:invalid line.\n"},
      {"zoom=4\nfreeze=\nupdate=3\n", {0, 2, 1, 4, 5, 0, 1}, "m.mop:2: argument expected\n"},
      // unknown keys are ignored
      {"colour=3\nzoom=6", {0, 2, 1, 6, 5, 0, 1}, ""},
      // the classic look without antialiasing
      {"antialias=0\n", {0, 2, 1, 5, 5, 0, 0}, ""},
  };
  for (const Case &c : cases) {
    gui_reset_options();
    int result = 0;
    std::string out = read(c.text, &result);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, c.printed);
    TESK_OPTIONS *o = gui_options();
    EXPECT_EQ(o->freeze, c.want.freeze);
    EXPECT_EQ(o->singlegizmo, c.want.singlegizmo);
    EXPECT_EQ(o->interpolation, c.want.interpolation);
    EXPECT_EQ(o->zoom, c.want.zoom);
    EXPECT_EQ(o->autosave, c.want.autosave);
    EXPECT_EQ(o->update, c.want.update);
    EXPECT_EQ(o->antialias, c.want.antialias);
  }
}

TEST_F(Options, OverlongLineIsCutNotReadAsTwoLines)
{
  std::string text = "zoom=" + std::string(2000, '7') + "update=9\nautosave=3\n";
  std::string out = read(text);
  EXPECT_EQ(out, "");
  EXPECT_EQ(gui_options()->update, 0);
  EXPECT_EQ(gui_options()->autosave, 3);
}

TEST_F(Options, MissingFileAndNullNameChangeNothing)
{
  EXPECT_EQ(gui_read_options(nullptr), 0);
  EXPECT_EQ(gui_read_options(dir.file("nothing-here").c_str()), 0);
  // a folder named like an options file is no file that can be read
  ASSERT_EQ(mkdir(dir.file("folder.mop").c_str(), 0700), 0);
  EXPECT_EQ(gui_read_options(dir.file("folder").c_str()), 0);
  in_dir(dir.path(), [] { EXPECT_EQ(gui_read_options(""), 0); });
  EXPECT_EQ(gui_options()->zoom, 5);
  EXPECT_TRUE(model.changes.empty());
}

TEST_F(Options, EffectsAreCalledWithTheNewValues)
{
  read("freeze=1\nautosave=0\nautosave=2\nzoom=3\nfreeze=0\n");
  EXPECT_EQ(model.autosave_calls, 2);
  EXPECT_EQ(model.last_autosave, 2);
  std::vector<std::string> want = {"freeze 0>1", "zoom 3", "freeze 1>0"};
  EXPECT_EQ(model.changes, want);
}

TEST_F(Options, TimeKeysApplyOnlyWithAModel)
{
  read("t.min=1\nt.max=9\nt.method=3\n");
  EXPECT_EQ(model.t[TESK_TIME_MIN], 0);
  EXPECT_EQ(model.method, 1);

  model.loaded = true;
  read("t.sample=0.25\nt.step=0.125\nt.error=1e-6\nt.method=2.9\n");
  EXPECT_DOUBLE_EQ(model.t[TESK_TIME_SAMPLE], 0.25);
  EXPECT_DOUBLE_EQ(model.t[TESK_TIME_STEP], 0.125);
  EXPECT_DOUBLE_EQ(model.t[TESK_TIME_ERROR], 1e-6);
  EXPECT_EQ(model.method, 2);
  EXPECT_EQ(model.time_changes, 4);

  // numbers that are no numbers are refused
  std::string out = read("t.step=nan\nt.max=inf\n");
  EXPECT_DOUBLE_EQ(model.t[TESK_TIME_STEP], 0.125);
  EXPECT_DOUBLE_EQ(model.t[TESK_TIME_MAX], 5);
  EXPECT_EQ(out, "m.mop:1: Error: t.step: not a finite number: nan\nm.mop:2: Error: t.max: not a finite number: inf\n");
  // nor values that hold no number, or more than one: a start and end of
  // 0 would make a run of no time at all
  out = read("t.max=abc\nt.step=0.5O\nt.min=\t2 \n");
  EXPECT_DOUBLE_EQ(model.t[TESK_TIME_MAX], 5);
  EXPECT_DOUBLE_EQ(model.t[TESK_TIME_STEP], 0.125);
  EXPECT_DOUBLE_EQ(model.t[TESK_TIME_MIN], 2);
  EXPECT_EQ(out, "m.mop:1: Error: t.max: not a number: abc\nm.mop:2: Error: t.step: not a number: 0.5O\n");
  EXPECT_EQ(gui_options_faults(), 2);
  // nor are method numbers no int holds
  out = read("t.method=nan\nt.method=-inf\nt.method=1e10\n");
  EXPECT_EQ(model.method, 2);
  EXPECT_EQ(out, "m.mop:1: Error: t.method: not a method number: nan\nm.mop:2: Error: t.method: not a method number: -inf\n"
                 "m.mop:3: Error: t.method: not a method number: 1e10\n");
  // nor methods the engine does not have, and steps that make no run
  out = read("t.method=7\nt.method=-1\nt.step=0\nt.step=-0.5\nt.sample=0\n");
  EXPECT_EQ(model.method, 2);
  EXPECT_DOUBLE_EQ(model.t[TESK_TIME_STEP], 0.125);
  EXPECT_DOUBLE_EQ(model.t[TESK_TIME_SAMPLE], 0.25);
  EXPECT_EQ(out, "m.mop:1: Error: t.method: not a method number: 7\nm.mop:2: Error: t.method: not a method number: -1\n"
                 "m.mop:3: Error: t.step: must be above 0: 0\nm.mop:4: Error: t.step: must be above 0: -0.5\n"
                 "m.mop:5: Error: t.sample: must be above 0: 0\n");
  EXPECT_EQ(gui_options_faults(), 5);
  read("t.step=0.25\n");
  EXPECT_EQ(gui_options_faults(), 0);
}

TEST_F(Options, TimeRangeIsCheckedInFileOrder)
{
  model.loaded = true;
  // start above the current end: refused with the error box
  read("t.min=10\n");
  EXPECT_EQ(model.t[TESK_TIME_MIN], 0);
  ASSERT_EQ(model.errors.size(), 1u);
  EXPECT_EQ(model.errors[0],
            "Error: minimum value exceeded current|maximum value for simulated domain");
  // end below the start: refused
  read("t.max=-1\n");
  EXPECT_EQ(model.t[TESK_TIME_MAX], 5);
  ASSERT_EQ(model.errors.size(), 2u);
  EXPECT_EQ(model.errors[1], "Error: maximum value |");
  // a new end first lets a start above the old end through
  read("t.max=20\nt.min=10\n");
  EXPECT_EQ(model.t[TESK_TIME_MIN], 10);
  EXPECT_EQ(model.t[TESK_TIME_MAX], 20);
  EXPECT_EQ(model.errors.size(), 2u);
  // and so does a new start first: one file's range is applied whole
  read("t.min=150\nt.max=300\n");
  EXPECT_EQ(model.t[TESK_TIME_MIN], 150);
  EXPECT_EQ(model.t[TESK_TIME_MAX], 300);
  EXPECT_EQ(model.errors.size(), 2u);
  // a start after the file's own end is still refused
  read("t.min=400\nt.max=350\n");
  EXPECT_EQ(model.t[TESK_TIME_MIN], 150);
  EXPECT_EQ(model.t[TESK_TIME_MAX], 350);
  ASSERT_EQ(model.errors.size(), 3u);
  EXPECT_EQ(model.errors[2], "Error: minimum value exceeded current|maximum value for simulated domain");
}

TEST_F(Options, WrittenFilesReadBack)
{
  TESK_OPTIONS *o = gui_options();
  *o = TESK_OPTIONS{1, 1, 0, 9, 3, 25, 1};
  // global file without a model: the six viewer settings only
  in_dir(dir.path(), [] { EXPECT_EQ(gui_write_options(""), 1); });
  EXPECT_EQ(read_file(dir.file("teskvora.mop")),
            "freeze=1\nsinglegizmo=1\ninterpolation=0\nzoom=9\nautosave=3\nupdate=25\n");

  // a model's file carries the time settings as well
  model.loaded = true;
  model.t[TESK_TIME_MAX] = 12.5;
  model.method = 3;
  EXPECT_EQ(gui_write_options(dir.file("trial1").c_str()), 1);
  EXPECT_EQ(read_file(dir.file("trial1.mop")),
            "freeze=1\nsinglegizmo=1\ninterpolation=0\nzoom=9\nautosave=3\nupdate=25\n"
            "t.min=0\nt.max=12.5\nt.sample=1\nt.step=0.5\nt.error=0.0001\nt.method=3\n");
  // even with a model, the global file keeps to the viewer settings
  in_dir(dir.path(), [] { EXPECT_EQ(gui_write_options(""), 1); });
  EXPECT_EQ(read_file(dir.file("teskvora.mop")).find("t.min"), std::string::npos);
  // the classic look is the one setting written only when it is chosen
  o->antialias = 0;
  in_dir(dir.path(), [] { EXPECT_EQ(gui_write_options(""), 1); });
  EXPECT_EQ(read_file(dir.file("teskvora.mop")),
            "freeze=1\nsinglegizmo=1\ninterpolation=0\nzoom=9\nautosave=3\nupdate=25\nantialias=0\n");

  gui_reset_options();
  model.t[TESK_TIME_MAX] = 1;
  model.method = 0;
  EXPECT_EQ(gui_read_options(dir.file("trial1").c_str()), 1);
  EXPECT_EQ(o->zoom, 9);
  EXPECT_EQ(o->update, 25);
  EXPECT_EQ(model.t[TESK_TIME_MAX], 12.5);
  EXPECT_EQ(model.method, 3);

  // Times read back exactly, in the plain form, whatever their digits;
  // a range beyond the old end too.
  const double times[TESK_TIME_COUNT] = {1234567, 2345678.25, 0.1, 1.0 / 3.0, 1e-300};
  for (int i = 0; i < TESK_TIME_COUNT; i++) model.t[i] = times[i];
  EXPECT_EQ(gui_write_options(dir.file("trial1").c_str()), 1);
  EXPECT_NE(read_file(dir.file("trial1.mop")).find("t.min=1234567\nt.max=2345678.25\nt.sample=0.1\n"),
            std::string::npos);
  double old[TESK_TIME_COUNT] = {0, 100, 1, 1, 1};
  for (int i = 0; i < TESK_TIME_COUNT; i++) model.t[i] = old[i];
  EXPECT_EQ(gui_read_options(dir.file("trial1").c_str()), 1);
  for (int i = 0; i < TESK_TIME_COUNT; i++) EXPECT_EQ(model.t[i], times[i]) << i;
  EXPECT_TRUE(model.errors.empty());
}

TEST_F(Options, FailedWriteLeavesTheOldFileAndNoLitter)
{
  EXPECT_EQ(gui_write_options(dir.file("no/such/folder/m").c_str()), 0);
  write_file(dir.file("m.mop"), "zoom=2\n");
  gui_options()->zoom = 8;
  EXPECT_EQ(gui_write_options(dir.file("m").c_str()), 1);
  // only the target remains: the temporary file was renamed into place
  std::string ls;
  FILE *p = popen(("ls -A '" + dir.path() + "'").c_str(), "r");
  char buf[256];
  while (fgets(buf, sizeof buf, p)) ls += buf;
  pclose(p);
  EXPECT_EQ(ls, "m.mop\n");
  EXPECT_NE(read_file(dir.file("m.mop")).find("zoom=8"), std::string::npos);
}

}  // namespace
