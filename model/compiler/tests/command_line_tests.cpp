// teskc's command line: outputs that would overwrite the model text, a
// folder given as the text, the version, and texts too long for a parser
// that recurses once per term.
#include "compile.h"
#include "model_client.h"
#include "run_helpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace teskc_test;

namespace {

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each command names the text m.tesk in a folder that also holds the
// folder sub/ and the link alias.tesk -> m.tesk; none may change m.tesk or
// write a library.
struct ClashCase {
  std::vector<std::string> args; // "@" stands for the folder
  const char *message;
};

TEST(CommandLine, AnOutputThatIsAnInputAndAFolderAsTextAreRefused) {
  const ClashCase cases[] = {
      {{"@/m.tesk", "-o", "@/m.tesk"}, "is the model text itself"},
      {{"@/m.tesk", "-o", "@/alias.tesk"}, "is the model text itself"},
      {{"@/m.tesk", "--emit-c", "@/m.tesk"}, "--emit-c @/m.tesk is the model text itself"},
      {{"@/m.tesk", "--emit-c", "@/./m.tesk", "-o", "@/x.mdl"}, "is the model text itself"},
      {{"@/m.tesk", "-o", "@/x.mdl", "--emit-c", "@/x.mdl"}, "--emit-c and -o name the same file"},
      {{"@/sub"}, "@/sub is a folder"},
      {{"@/sub/"}, "is a folder"},
  };
  const std::string text = "real a;\na = 1;\n";
  for (const ClashCase &c : cases) {
    rt_test::TempDir dir;
    write_file(dir.file("m.tesk"), text);
    ASSERT_EQ(symlink("m.tesk", dir.file("alias.tesk").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    std::vector<std::string> argv = {teskc_test::teskc()};
    std::string shown;
    for (std::string a : c.args) {
      if (a[0] == '@')
        a = dir.path + a.substr(1);
      argv.push_back(a);
      shown += " " + a;
    }
    std::string expect = c.message;
    if (expect.find('@') != std::string::npos)
      expect.replace(expect.find('@'), 1, dir.path);
    std::string err;
    EXPECT_EQ(run(argv, &err), 2) << shown << "\n" << err;
    EXPECT_NE(err.find(expect), std::string::npos) << shown << "\n" << err;
    EXPECT_EQ(read_all(dir.file("m.tesk")), text) << shown;
    EXPECT_FALSE(file_exists(dir.file("x.mdl"))) << shown;
    EXPECT_FALSE(file_exists(dir.file("sub.mdl"))) << shown;
  }
}

TEST(CommandLine, VersionNamesTheCompilerAndTheModelInterface) {
  std::string out;
  ASSERT_EQ(run({"/bin/sh", "-c", "\"$0\" --version >&2", teskc_test::teskc()}, &out), 0);
  EXPECT_EQ(out.rfind("teskc ", 0), 0u) << out;
  EXPECT_NE(out.find("(model interface 3)\n"), std::string::npos) << out;
}

// A generated or pasted sum of many terms is a chain as long as the
// text; checking and emitting it must not take a stack frame per term.
TEST(CommandLine, LongOperatorChainsAreCheckedAndEmittedWithoutRecursion) {
  const char *const ops[] = {" + ", " * ", " - ", " AND ", " < "};
  for (const char *op : ops) {
    std::string text = "real a(t);\na = 1";
    for (int k = 0; k < 50000; ++k)
      text += std::string(op) + "t";
    text += ";\n";
    teskc::Compiled r = teskc::compile_text("long.tesk", text);
    EXPECT_TRUE(r.ok) << op << r.diagnostics.substr(0, 400);
    EXPECT_GT(r.c_code.size(), 50000u * 3) << op;
  }
  // The same through teskc, on the default stack of a process, and the
  // library built from it (the C compiler meets no deep nesting either)
  // computes the sum.
  rt_test::TempDir dir;
  std::string text = "timedomain t = 0 to 1;\nreal a(t);\na = 1";
  for (int k = 0; k < 50000; ++k)
    text += "+t";
  write_file(dir.file("sum.tesk"), text + ";\n");
  std::string err;
  EXPECT_EQ(run({teskc_test::teskc(), "--check", dir.file("sum.tesk")}, &err), 0) << err.substr(0, 400);
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("sum.tesk"), "-o", dir.file("sum.mdl")}, &err), 0) << err.substr(0, 400);
  ASSERT_EQ(run({build_dir() + "/bin/teskrun", dir.file("sum.mdl"), "--csv", dir.file("sum.csv")}, &err), 0) << err;
  Csv csv = read_csv(dir.file("sum.csv"));
  ASSERT_EQ(csv.rows.size(), 2u);
  EXPECT_EQ(csv.at(1, "main.a"), 50001);
}

} // namespace

namespace {

// The model language and teskrun --method know the same method names.
TEST(CommandLine, MethodNamesAreTheSameInTheLanguageAndForTeskrun) {
  rt_test::TempDir dir;
  std::string teskrun = build_dir() + "/bin/teskrun";
  const char *const known[] = {"euler", "midpoint", "rk2", "rk4", "variable", "rk5", "RK4", "Midpoint"};
  for (const char *name : known) {
    std::string text = std::string("timedomain t = 0 to 1 method ") + name + ";\nreal y(t);\ny = INTEG(1, 0);\n";
    teskc::Compiled r = teskc::compile_text("m.tesk", text);
    EXPECT_TRUE(r.ok) << name << r.diagnostics;
  }
  write_file(dir.file("m.tesk"), "timedomain t = 0 to 1;\nreal y(t);\ny = INTEG(1, 0);\n");
  std::string err;
  ASSERT_EQ(run({teskc_test::teskc(), dir.file("m.tesk"), "-o", dir.file("m.mdl")}, &err), 0) << err;
  for (const char *name : known)
    EXPECT_EQ(run({teskrun, dir.file("m.mdl"), "--method", name, "--csv", dir.file("o.csv")}, &err), 0)
        << name << ": " << err;
  EXPECT_FALSE(teskc::compile_text("m.tesk", "timedomain t = 0 to 1 method fast;\n").ok);
  EXPECT_EQ(run({teskrun, dir.file("m.mdl"), "--method", "fast", "--csv", dir.file("o.csv")}, &err), 2);
  EXPECT_NE(err.find("--method needs euler, midpoint (or rk2), rk4, or variable (or rk5)"), std::string::npos) << err;
}

} // namespace
