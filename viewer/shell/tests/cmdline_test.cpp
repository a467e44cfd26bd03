/*
 * Checks how the viewer's command line is read into a TESK_STARTUP, without starting the toolkit.
 * Each test builds a Parsed from a list of words; its constructor sets the defaults, runs the
 * reader and catches both output streams, and the test then compares settings and texts. The cases
 * cover defaults, flags, sizes, repeated options, missing arguments and the options that end the
 * program.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline.h"

namespace {

// One run of the reader: the settings it left in s and what it printed. The destructor frees the
// settings, so views() and scens() return copies as strings.
struct Parsed {
  TESK_STARTUP s;
  std::string out, err;
  Parsed(std::vector<std::string> words)
  {
    // The reader expects the program's name as the first word, as in main.
    words.insert(words.begin(), "teskvora");
    std::vector<char *> argv;
    // argv points into the strings of words, so words must not change from here until the reader
    // is done.
    for (auto &w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    gui_startup_defaults(&s);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The count leaves out the ending null pointer, as argc does.
    gui_parse_command_line(&s, (int)words.size(), argv.data());
    err = testing::internal::GetCapturedStderr();
    out = testing::internal::GetCapturedStdout();
  }
  ~Parsed() { gui_startup_free(&s); }
  std::vector<std::string> views() const { return {s.views, s.views + s.nviews}; }
  std::vector<std::string> scens() const { return {s.scens, s.scens + s.nscens}; }
};

TEST(CommandLine, DefaultsWithoutArguments)
{
  Parsed p({});
  EXPECT_EQ(p.s.action, TESK_START_RUN);
  EXPECT_EQ(p.s.autorun, 1);
  EXPECT_EQ(p.s.ncolors, 180);
  EXPECT_EQ(p.s.indicator, 3);
  EXPECT_EQ(p.s.interpolation, 1);
  EXPECT_EQ(p.s.rcs, 0);
  EXPECT_STREQ(p.s.model, "");
  EXPECT_STREQ(p.s.default_scenario, "");
  EXPECT_EQ(p.out, "");
}

TEST(CommandLine, ModelAndFlags)
{
  Parsed p({"trial1.mdl", "-noaut", "-noint", "-indic", "-norcs", "-noleg", "-varhelp",
            "-print", "out.pdf", "-ncols", "64", "-scdef", "base"});
  EXPECT_EQ(p.s.action, TESK_START_RUN);
  EXPECT_STREQ(p.s.model, "trial1.mdl");
  EXPECT_EQ(p.s.autorun, 0);
  EXPECT_EQ(p.s.interpolation, 0);
  // -indic raises the indicator from its default 3 to 4.
  EXPECT_EQ(p.s.indicator, 4);
  EXPECT_EQ(p.s.nolegends, 1);
  EXPECT_EQ(p.s.varhelp, 1);
  EXPECT_STREQ(p.s.print_target, "out.pdf");
  EXPECT_EQ(p.s.ncolors, 64);
  EXPECT_STREQ(p.s.default_scenario, "base");
  // the number after -ncols is consumed, not reported
  EXPECT_EQ(p.out, "");
}

TEST(CommandLine, Sizes)
{
  struct Case {
    const char *arg;
    // A part that is missing or not usable is expected as 0: "800" has no height part and sets
    // neither, a height written "050" counts as 0, and so do a width too large for an int and a
    // negative height. Text after the height is ignored. gui_viewer_main replaces a 0 by the
    // screen's size less 1.
    int w, h;
  } cases[] = {{"800x600", 800, 600}, {"800x0", 800, 0}, {"800x050", 800, 0}, {"800", 0, 0},
               {"1024x768extra", 1024, 768}, {"99999999999x-5", 0, 0}};
  for (const Case &c : cases) {
    Parsed p({"-size", c.arg});
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(p.s.width, c.w);
    EXPECT_EQ(p.s.height, c.h);
  }
}

TEST(CommandLine, ViewsAndScenariosKeepTheirOrder)
{
  // -viewfile does the same as -view. Views and scenarios are mixed on purpose: each kind goes to
  // its own list, in the order given.
  Parsed p({"m.mdl", "-view", "a.vdf", "-scen", "high", "-viewfile", "b.vdf", "-scen", "low"});
  EXPECT_EQ(p.views(), (std::vector<std::string>{"a.vdf", "b.vdf"}));
  EXPECT_EQ(p.scens(), (std::vector<std::string>{"high", "low"}));
  EXPECT_EQ(p.out, "");

  // an option that needs an argument ends the reading when it is last
  for (const char *opt : {"-view", "-scen", "-print", "-size", "-html"}) {
    // -noaut comes first to show that the options before the incomplete one still count.
    Parsed q({"-noaut", opt});
    SCOPED_TRACE(opt);
    EXPECT_EQ(q.s.nviews + q.s.nscens, 0);
    EXPECT_EQ(q.s.autorun, 0);
    EXPECT_EQ(q.out, "");
  }
}

TEST(CommandLine, OptionalArgumentsAreNotTakenFromOptions)
{
  // -scdef and -ncols are each followed by another option, so they keep their defaults "" and 180,
  // and -noaut and -noleg take effect as usual.
  Parsed p({"-scdef", "-noaut", "-ncols", "-noleg"});
  EXPECT_STREQ(p.s.default_scenario, "");
  EXPECT_EQ(p.s.autorun, 0);
  EXPECT_EQ(p.s.ncolors, 180);
  EXPECT_EQ(p.s.nolegends, 1);
}

TEST(CommandLine, Browsers)
{
  // The start of a name is enough, as "nets" shows. An unknown name leaves the default browser
  // with browser_set 0 and prints a message, but does not end the program.
  struct Case {
    const char *arg;
    int browser, set;
    const char *out;
  } cases[] = {{"netscape", TESK_BROWSER_NETSCAPE, 1, ""},
               {"iexplore", TESK_BROWSER_IEXPLORE, 1, ""},
               {"none", TESK_BROWSER_NONE, 1, ""},
               {"nets", TESK_BROWSER_NETSCAPE, 1, ""},
               {"opera", TESK_BROWSER_DEFAULT, 0, "Unknown option argument for -h\n"}};
  for (const Case &c : cases) {
    Parsed p({"-html", c.arg});
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(p.s.browser, c.browser);
    EXPECT_EQ(p.s.browser_set, c.set);
    EXPECT_EQ(p.out, c.out);
  }
}

TEST(CommandLine, EndingOptions)
{
  Parsed help({"m.mdl", "-help", "-noaut"});
  EXPECT_EQ(help.s.action, TESK_START_EXIT);
  EXPECT_EQ(help.s.exit_status, 0);
  // rfind with position 0 can match only at the very start, so this tests that the help begins
  // with these lines.
  EXPECT_EQ(help.out.rfind("Usage: vora [model.mdl] options\nOptions:\n", 0), 0u);
  // every option the reader knows is listed
  for (const char *option : {"-varhelp", "-help", "-view", "-scen", "-print", "-norcs", "-noint", "-indic",
                             "-html", "-ncols", "-noaut", "-size", "-noleg", "-version", "-scdef"})
    EXPECT_NE(help.out.find(std::string("\n   ") + option + " "), std::string::npos) << option;
  // -noaut stands after -help and is not read, so autorun keeps its default 1.
  EXPECT_EQ(help.s.autorun, 1);

  // The spelling other programs understand.
  Parsed dashes({"--help"});
  EXPECT_EQ(dashes.s.action, TESK_START_EXIT);
  EXPECT_EQ(dashes.s.exit_status, 0);
  EXPECT_EQ(dashes.out, help.out);

  Parsed version({"-version"});
  EXPECT_EQ(version.s.action, TESK_START_EXIT);
  EXPECT_EQ(version.s.exit_status, 0);
  EXPECT_EQ(version.out, std::string("version: ") + gui_release_name() + ", " +
                             gui_release_label() + "\n");

  // As the first word -remote is known and ends the program with status 1 and no text on standard
  // output; compare the case below where it comes second and is reported as unknown.
  Parsed remote({"-remote", "x", "y"});
  EXPECT_EQ(remote.s.action, TESK_START_EXIT);
  EXPECT_EQ(remote.s.exit_status, 1);
  EXPECT_EQ(remote.out, "");

}

// An option the viewer does not know ends the program before any window:
// the option and the usage on standard error, status 2, nothing read after.
TEST(CommandLine, UnknownOptionsAndLongPaths)
{
  // Its output is the usage text expected after each "Unknown option" line.
  Parsed help({"-help"});
  struct Case {
    std::vector<std::string> words;
    const char *unknown;
  } cases[] = {
      {{"--version"}, "--version"},
      {{"-x", "-noaut"}, "-x"},
      {{"m.mdl", "-h"}, "-h"},
      {{"m.mdl", "-remote"}, "-remote"},  // -remote counts only as the first word
      {{"m.mdl", "later.mdl", "-noaut"}, "later.mdl"},
  };
  for (const Case &c : cases) {
    Parsed p(c.words);
    EXPECT_EQ(p.s.action, TESK_START_EXIT) << c.unknown;
    EXPECT_EQ(p.s.exit_status, 2) << c.unknown;
    EXPECT_EQ(p.out, "") << c.unknown;
    EXPECT_EQ(p.err, std::string("Unknown option: ") + c.unknown + "\n" + help.out);
    // Shows that reading stopped: in the "-x" and "later.mdl" cases a -noaut follows, which would
    // have set autorun to 0.
    EXPECT_EQ(p.s.autorun, 1) << c.unknown;
  }

  // The path has 304 characters, over the limit of 255. It is dropped whole, not cut short, and
  // the message goes to standard output.
  Parsed longpath({std::string(300, 'm') + ".mdl"});
  EXPECT_STREQ(longpath.s.model, "");
  EXPECT_NE(longpath.out.find("model path longer than 255 characters"), std::string::npos);
}

}  // namespace
