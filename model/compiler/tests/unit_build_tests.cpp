// A large model's code in units: the equation step cut into blocks in
// several units, built side by side, gives the results of the one-unit
// code bit for bit; the units' cache rebuilds only what a change touched
// and never trusts an entry that does not read back whole. TESKC_BLOCK
// lowers the size of the blocks, so small models take the path of large
// ones.
#include "model_client.h"
#include "run_helpers.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace teskc_test;

namespace {

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Sets an environment variable for the programs a test runs, and puts
// back what was there.
struct Env {
  std::string name;
  bool had;
  std::string old;
  Env(const char *n, const std::string &value) : name(n) {
    const char *o = getenv(n);
    had = o != nullptr;
    old = o ? o : "";
    setenv(n, value.c_str(), 1);
  }
  ~Env() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

std::vector<std::string> cache_entries(const std::string &dir) {
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.')
        out.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  return out;
}

// Every variable of a run of `mdl` with `method`, as teskrun writes it.
std::string results(const rt_test::TempDir &dir, const std::string &mdl, const std::string &method) {
  std::string err, csv = dir.file("out.csv");
  EXPECT_EQ(run({teskrun(), mdl, "--no-options", "--seed", "7", "--method", method, "--csv", csv}, &err), 0) << mdl << " " << err;
  return read_text(csv);
}

// Sites with storage of every kind (smooths, stage and pipeline delays,
// a trend), a lookup, states of both precisions, arrays, a reduction, a
// value of the last step and a constant computed at the start.
const char *const sites_model =
    "timedomain t = 0 to 12 step 0.25;\nconst N = 3;\ninput real k = 0.3;\ninput real xs[N] = {1, 2, 3};\n"
    "lookup Effect = {0: 1, 0.5: 0.8, 1: 0.3, 2: 0.1};\n"
    "double s[N](t);\ns[i] = INTEG(xs[i] * k - s[i] / (4 - i), xs[i]), i=1 to N;\n"
    "double total(t);\ntotal = LSUM(i=1 to N, s[i]);\n"
    "double sm(t);\nsm = SMTH1(total, 2) + DELAY3(total, 3);\n"
    "double d(t);\nd = DELAY(total, 1.5);\n"
    "real e(t);\ne = Effect(total / 10);\n"
    "real w(t);\nw = SWITCH(e > 0.5 ? e * 2 ELSE LAST(w, 0));\n"
    "double c;\nc = k * 2 + xs[2];\n"
    "real f(t);\nf = c * t + TREND(total, 2);\n"
    "real g(t);\ng = INTEG(f - g, 0);\n";

// A chain of stocks with auxiliaries, arrays and reductions, as large
// models are built.
std::string chain_model(int n) {
  std::string s = "timedomain t = 0 to 10 step 0.5;\nconst N = 4;\ninput real a[N] = {1, 2, 3, 4};\n"
                  "input real k = 0.5;\n";
  for (int i = 0; i < n; ++i) {
    std::string x = "x" + std::to_string(i), p = "x" + std::to_string(i - 1);
    switch (i % 4) {
    case 0: s += "double " + x + "(t);\n" + x + " = INTEG(-k * " + x + (i ? " + " + p : std::string()) + ", 1);\n"; break;
    case 1: s += "real " + x + "(t);\n" + x + " = SWITCH(" + p + " > 0.5 ? " + p + " * 2 ELSE LAST(" + x + ", 0) + 1);\n"; break;
    case 2: s += "real " + x + "[N](t);\n" + x + "[j] = a[j] * " + p + " + t, j=1 to N;\n"; break;
    case 3: s += "real " + x + "(t);\n" + x + " = LAVG(j=1 to N, " + p + "[j]) + ABS(x" + std::to_string(i - 3) + ");\n"; break;
    }
  }
  return s;
}

struct Case {
  const char *name;
  std::string text;   // the model text, or empty for `sample`
  const char *sample; // a shipped sample
  std::vector<const char *> methods;
};

TEST(UnitBuild, BlocksInUnitsGiveTheOneUnitResultsBitForBit) {
  const std::vector<const char *> all = {"euler", "rk2", "rk4", "rk5"};
  // The variable step gives up on the jumps of epidemic's interventions
  // and of a pipeline delay, so those run at the fixed steps only.
  const Case cases[] = {
      {"trial1", "", "trial1.tesk", all},
      {"epidemic", "", "epidemic.tesk", {"euler", "rk2", "rk4"}},
      {"sites", sites_model, nullptr, {"euler", "rk2", "rk4"}},
      {"chain", chain_model(41), nullptr, all},
  };
  rt_test::TempDir dir;
  Env cache("XDG_CACHE_HOME", dir.path);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.sample ? read_text(source_dir() + "/model/sample/" + c.sample) : c.text;
    if (c.sample) // the data files it reads beside the library
      write_file(dir.file("trial1_land.sdf"), read_text(source_dir() + "/model/sample/trial1_land.sdf"));
    std::string src = dir.file("m.tesk"), one = dir.file("one.mdl"), units = dir.file("units.mdl"), err;
    write_file(src, text);
    {
      Env block("TESKC_BLOCK", "1000000");
      ASSERT_EQ(run({teskc_test::teskc(), src, "-o", one}, &err), 0) << err;
    }
    {
      Env block("TESKC_BLOCK", "1");
      ASSERT_EQ(run({teskc_test::teskc(), src, "-o", units, "--emit-c", dir.file("units.c")}, &err), 0) << err;
    }
    // The blocks went into units of their own.
    EXPECT_TRUE(file_exists(dir.file("units-2.c")));
    EXPECT_NE(read_text(dir.file("units-1.c")).find("void tk_block1(int initial)"), std::string::npos);
    for (const char *m : c.methods) {
      std::string a = results(dir, one, m), b = results(dir, units, m);
      EXPECT_GT(a.size(), 100u) << m;
      EXPECT_TRUE(a == b) << m;
    }
    for (int u = 1; file_exists(dir.file(("units-" + std::to_string(u) + ".c").c_str())); ++u)
      unlink(dir.file(("units-" + std::to_string(u) + ".c").c_str()).c_str());
  }
}

TEST(UnitBuild, SameTextGivesTheSameCodeAndSmallModelsStayInOneUnit) {
  rt_test::TempDir dir;
  Env cache("XDG_CACHE_HOME", dir.path);
  std::string src = dir.file("m.tesk"), err;
  write_file(src, chain_model(41));
  for (const char *out : {"a.c", "b.c"}) {
    Env block("TESKC_BLOCK", "5");
    ASSERT_EQ(run({teskc_test::teskc(), src, "-o", dir.file("m.mdl"), "--emit-c", dir.file(out)}, &err), 0) << err;
  }
  EXPECT_EQ(read_text(dir.file("a.c")), read_text(dir.file("b.c")));
  EXPECT_EQ(read_text(dir.file("a-3.c")), read_text(dir.file("b-3.c")));
  // At the default size the model is one unit, as it always was.
  ASSERT_EQ(run({teskc_test::teskc(), src, "-o", dir.file("m.mdl"), "--emit-c", dir.file("c.c")}, &err), 0) << err;
  EXPECT_FALSE(file_exists(dir.file("c-1.c")));
  EXPECT_EQ(read_text(dir.file("c.c")).find("tk_block"), std::string::npos);
}

TEST(UnitBuild, ACachedRebuildCompilesOnlyTheChangedUnitAndDistrustsABrokenEntry) {
  rt_test::TempDir dir;
  Env cache("XDG_CACHE_HOME", dir.path);
  Env block("TESKC_BLOCK", "4");
  std::string store = dir.path + "/tesk/teskc", src = dir.file("m.tesk"), mdl = dir.file("m.mdl"), err;
  std::string text = chain_model(61);
  write_file(src, text);
  ASSERT_EQ(run({teskc_test::teskc(), "--fast", src, "-o", mdl}, &err), 0) << err;
  size_t first = cache_entries(store).size();
  EXPECT_GE(first, 3u);
  std::string before = results(dir, mdl, "rk4");
  // The same text again: every unit from the cache, the same library.
  ASSERT_EQ(run({teskc_test::teskc(), "--fast", src, "-o", mdl}, &err), 0) << err;
  EXPECT_EQ(cache_entries(store).size(), first);
  EXPECT_EQ(results(dir, mdl, "rk4"), before);
  // One equation changed: its block's unit and the first unit (whose
  // tables hold the equation's text) are compiled again, no other.
  std::string changed = text;
  const std::string from = "x39 = LAVG(j=1 to N, x38[j])";
  size_t at = changed.find(from);
  ASSERT_NE(at, std::string::npos);
  changed.replace(at, from.size(), from + " * 2");
  write_file(src, changed);
  ASSERT_EQ(run({teskc_test::teskc(), "--fast", src, "-o", mdl}, &err), 0) << err;
  EXPECT_EQ(cache_entries(store).size(), first + 2);
  EXPECT_NE(results(dir, mdl, "rk4"), before);
  // Every entry broken (cut short, or its bytes changed): the build
  // compiles them anew and the library runs as before.
  write_file(src, text);
  int k = 0;
  for (const std::string &entry : cache_entries(store)) {
    std::string bytes = read_text(entry);
    if (k++ % 2)
      bytes.resize(bytes.size() / 2);
    else
      bytes[bytes.size() / 3] ^= 0x5a;
    write_file(entry, bytes);
  }
  ASSERT_EQ(run({teskc_test::teskc(), "--fast", src, "-o", mdl}, &err), 0) << err;
  EXPECT_EQ(results(dir, mdl, "rk4"), before);
}

} // namespace
