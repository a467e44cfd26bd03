// The model loader: broken libraries are refused with their reason and
// leave the loaded model in place; reloads, replacements and remote models.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding_fixtures.h"
#include "model_loader.h"

using binding_test::fixture;
using binding_test::TempDir;

namespace {

class Loader : public ::testing::Test {
 protected:
  void TearDown() override { gui_load_model_library(nullptr); }

  static bool same_slots(const TESK_MODEL_SLOTS &a, const TESK_MODEL_SLOTS &b) {
    return memcmp(&a, &b, sizeof a) == 0;
  }
};

bool library_still_mapped(const std::string &path) {
  void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

TEST_F(Loader, RefusesBrokenLibrariesAndKeepsTheModelItHad) {
  TempDir dir;
  std::string text_model = dir.file("notes.mdl");
  ASSERT_TRUE(binding_test::write_text(text_model, "this is a text file, not a model\n"));
  std::string folder_model = dir.file("folder.mdl");
  ASSERT_EQ(mkdir(folder_model.c_str(), 0700), 0);

  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {fixture("stub_no_table"), "not a model library: it has no ordinal table"},
      {fixture("stub_short_table"), "ordinal table too short (40 entries, 75 needed)"},
      {fixture("stub_null_entry"), "ordinal 74 is missing"},
      {fixture("stub_version2"), "interface version 2 is too old (3 or later needed)"},
      {fixture("stub_stray_entry"), "ordinal 30 points outside every loaded library"},
      {fixture("stub_data_entry"), "ordinal 30 points at data, not at a function of the library"},
      {fixture("stub_foreign_entry"), "ordinal 12 points into another library"},
      {fixture("stub_unsized_table"), "its ordinal table has no recorded size"},
      {text_model, "not a loadable shared library ("},
      {folder_model, "not a loadable shared library ("},
      {dir.file("missing.mdl"), "no such file"},
  };

  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // Without a model: refused, still none.
    gui_load_model_library(nullptr);
    EXPECT_EQ(gui_load_model_library(c.path.c_str()), 0);
    EXPECT_FALSE(gui_model_library_loaded());
    std::string error = gui_model_load_error();
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;

    // With a model: refused, the model and its slots stay.
    ASSERT_EQ(gui_load_model_library(fixture("stub_good").c_str()), 1) << gui_model_load_error();
    TESK_MODEL_SLOTS before = *gui_model_slots();
    EXPECT_EQ(gui_load_model_library(c.path.c_str()), 0);
    EXPECT_TRUE(gui_model_library_loaded());
    EXPECT_TRUE(same_slots(before, *gui_model_slots()));
    EXPECT_NE(std::string(gui_model_load_error()).find(c.reason), std::string::npos);
    EXPECT_FALSE(library_still_mapped(c.path));
  }
}

TEST_F(Loader, BindsEveryOrdinalOfAGoodLibraryAndUnloadsWithANullPath) {
  ASSERT_EQ(gui_load_model_library(fixture("stub_good").c_str()), 1);
  EXPECT_STREQ(gui_model_load_error(), "");
  const TESK_MODEL_SLOTS &slots = *gui_model_slots();
  EXPECT_NE(slots.MS_init, nullptr);
  EXPECT_NE(slots.MS_get_var_dim_range, nullptr);
  EXPECT_FALSE(gui_model_is_remote());

  EXPECT_EQ(gui_load_model_library(nullptr), 1);
  EXPECT_FALSE(gui_model_library_loaded());
  EXPECT_FALSE(library_still_mapped(fixture("stub_good")));
  // No slot points into the unloaded library.
  EXPECT_TRUE(same_slots(*gui_model_slots(), TESK_MODEL_SLOTS{}));
}

TEST_F(Loader, ASecondLibraryReplacesTheFirstAndAReloadTakesAFreshCopy) {
  ASSERT_EQ(gui_load_model_library(fixture("stub_good").c_str()), 1);
  ASSERT_EQ(gui_load_model_library(fixture("stub_other").c_str()), 1);
  EXPECT_FALSE(library_still_mapped(fixture("stub_good")));
  EXPECT_TRUE(library_still_mapped(fixture("stub_other")));

  // The same library again: unloaded first, so that it starts afresh.
  ASSERT_EQ(gui_load_model_library(fixture("stub_other").c_str()), 1);
  EXPECT_TRUE(gui_model_library_loaded());
}

// A model rebuilt at the same path is what a reload runs: teskc puts a new
// file in place, and the system loader, asked for a name it has loaded
// already, would hand back the old library with its old code. Also when
// something else in the process still holds the old library open.
TEST_F(Loader, AReloadOfARebuiltModelRunsTheNewCode) {
  TempDir dir;
  std::string text = dir.file("m.tesk");
  std::string model = dir.file("m.mdl");
  std::string teskc = binding_test::build_dir() + "/bin/teskc";
  // Each version has one variable more than the one before.
  auto build = [&](int nvars) {
    std::string source = "timedomain t = 0 to 1 step 0.5;\n";
    for (int i = 0; i < nvars; ++i) source += "input real V" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    if (!binding_test::write_text(text, source)) return false;
    std::string cmd = "'" + teskc + "' '" + text + "' -o '" + model + "' > '" + dir.file("teskc.txt") + "' 2>&1";
    return system(cmd.c_str()) == 0;
  };
  ASSERT_TRUE(build(1)) << binding_test::read_text(dir.file("teskc.txt"));
  ASSERT_EQ(gui_load_model_library(model.c_str()), 1) << gui_model_load_error();
  EXPECT_EQ(gui_model_slots()->MS_get_nvar(), 1);

  ASSERT_TRUE(build(2)) << binding_test::read_text(dir.file("teskc.txt"));
  ASSERT_EQ(gui_load_model_library(model.c_str()), 1) << gui_model_load_error();
  EXPECT_EQ(gui_model_slots()->MS_get_nvar(), 2);

  // The test holds the loaded library open as well: closing the model does
  // not unload it, and the next reload still gets the file now on disk.
  void *held = dlopen(model.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(build(3)) << binding_test::read_text(dir.file("teskc.txt"));
  ASSERT_EQ(gui_load_model_library(model.c_str()), 1) << gui_model_load_error();
  EXPECT_EQ(gui_model_slots()->MS_get_nvar(), 3);
  // Through another name of the same folder as well (a link to the file).
  std::string alias = dir.file("alias.mdl");
  ASSERT_EQ(symlink(model.c_str(), alias.c_str()), 0);
  ASSERT_TRUE(build(4)) << binding_test::read_text(dir.file("teskc.txt"));
  ASSERT_EQ(gui_load_model_library(alias.c_str()), 1) << gui_model_load_error();
  EXPECT_EQ(gui_model_slots()->MS_get_nvar(), 4);
  gui_load_model_library(nullptr);
  dlclose(held);
  // Nothing is left beside the model.
  std::string listing;
  FILE *ls = popen(("ls -A '" + dir.path() + "'").c_str(), "r");
  char line[256];
  while (ls && fgets(line, sizeof line, ls)) listing += line;
  if (ls) pclose(ls);
  EXPECT_EQ(listing, "alias.mdl\nm.mdl\nm.tesk\nteskc.txt\n");
}

TEST_F(Loader, ABareFileNameIsTheFileInTheCurrentFolder) {
  TempDir dir;
  std::string copy = dir.file("bare.mdl");
  ASSERT_TRUE(binding_test::write_text(copy, binding_test::read_text(fixture("stub_good"))));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  int loaded = gui_load_model_library("bare.mdl");
  std::string error = gui_model_load_error();
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(loaded, 1) << error;
  EXPECT_TRUE(library_still_mapped(copy));
}

// A model copied away from the build (its search path for the runtime's
// libraries then leads nowhere) loads as well as one in place: every model
// finds the runtime the host uses.
TEST_F(Loader, AModelCopiedAwayFromItsFolderFindsTheRuntime) {
  TempDir dir;
  for (const char *model : {"epidemic.mdl", "trial1.mdl"}) {
    SCOPED_TRACE(model);
    const std::string copy = dir.file(std::string("away_") + model);
    ASSERT_TRUE(binding_test::write_text(
        copy, binding_test::read_text(std::string(getenv("TESK_BUILD_DIR")) + "/models/" + model)));
    EXPECT_EQ(gui_load_model_library(copy.c_str()), 1) << gui_model_load_error();
    gui_load_model_library(nullptr);
  }
}

// A file that is no regular file is refused before anything opens it for
// the system loader, which would wait for a writer of a FIFO for good.
TEST_F(Loader, AFifoNamedLikeAModelIsRefusedAtOnce) {
  TempDir dir;
  std::string fifo = dir.file("x.mdl");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(gui_load_model_library(fixture("stub_good").c_str()), 1);
  EXPECT_EQ(gui_load_model_library(fifo.c_str()), 0);
  EXPECT_EQ(std::string(gui_model_load_error()), fifo + ": not a loadable shared library (a FIFO, not a regular file)");
  EXPECT_TRUE(gui_model_library_loaded());
}

// Copies of the sample model cut short anywhere are refused with a reason;
// the whole copy still loads.
TEST_F(Loader, TruncatedCopiesOfTheSampleModelAreRefusedAtEveryLength) {
  TempDir dir;
  std::string model = binding_test::read_text(binding_test::build_dir() + "/models/trial1.mdl");
  ASSERT_GT(model.size(), 100000u);
  std::string copy = dir.file("cut.mdl");
  std::vector<size_t> lengths = {0, 1, 4, 63, 64, 120, 567, 568, 600, 4096, model.size() - 1};
  for (size_t n = 700; n < model.size(); n += model.size() / 300) lengths.push_back(n);
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(binding_test::write_text(copy, model.substr(0, n)));
    EXPECT_EQ(gui_load_model_library(copy.c_str()), 0);
    EXPECT_NE(std::string(gui_model_load_error()).find(copy + ": not a loadable shared library ("), std::string::npos)
        << gui_model_load_error();
  }
  ASSERT_TRUE(binding_test::write_text(copy, model));
  EXPECT_EQ(gui_load_model_library(copy.c_str()), 1) << gui_model_load_error();
}

// Where the headers of a good library sit, to damage them one at a time.
struct ElfLayout {
  std::string bytes;
  ElfW(Ehdr) *header() { return reinterpret_cast<ElfW(Ehdr) *>(&bytes[0]); }
  ElfW(Phdr) *segment(unsigned type) {
    for (int i = 0; i < header()->e_phnum; ++i) {
      auto *p = reinterpret_cast<ElfW(Phdr) *>(&bytes[header()->e_phoff + i * sizeof(ElfW(Phdr))]);
      if (p->p_type == type) return p;
    }
    return nullptr;
  }
  ElfW(Dyn) *dynamic(long tag) {
    ElfW(Phdr) *d = segment(PT_DYNAMIC);
    for (size_t off = d->p_offset; off + sizeof(ElfW(Dyn)) <= d->p_offset + d->p_filesz; off += sizeof(ElfW(Dyn))) {
      auto *e = reinterpret_cast<ElfW(Dyn) *>(&bytes[off]);
      if (e->d_tag == tag) return e;
    }
    return nullptr;
  }
};

TEST_F(Loader, DamagedElfHeadersAreRefusedBeforeTheSystemLoader) {
  struct Case {
    const char *what;
    std::function<void(ElfLayout &)> damage;
    const char *reason;
  } cases[] = {
      {"signature", [](ElfLayout &e) { e.bytes[1] = 'X'; }, "not an ELF file"},
      {"32-bit class", [](ElfLayout &e) { e.bytes[EI_CLASS] = ELFCLASS32; }, "built for another kind of machine"},
      {"byte order", [](ElfLayout &e) { e.bytes[EI_DATA] = ELFDATA2MSB; }, "built for another kind of machine"},
      {"machine", [](ElfLayout &e) { e.header()->e_machine = EM_SPARC; }, "built for another kind of machine"},
      {"program", [](ElfLayout &e) { e.header()->e_type = ET_EXEC; }, "not a shared object"},
      {"no program headers", [](ElfLayout &e) { e.header()->e_phnum = 0; }, "no program headers"},
      {"program header size", [](ElfLayout &e) { e.header()->e_phentsize = 32; }, "program headers of the wrong size"},
      {"program headers far away", [](ElfLayout &e) { e.header()->e_phoff = 1ull << 40; },
       "its program headers lie beyond the end of the file"},
      {"too many program headers", [](ElfLayout &e) { e.header()->e_phnum = 60000; },
       "its program headers lie beyond the end of the file"},
      {"section headers far away", [](ElfLayout &e) { e.header()->e_shoff = 1ull << 40; },
       "its section headers lie beyond the end of the file"},
      {"segment past the end", [](ElfLayout &e) { e.segment(PT_LOAD)->p_filesz = 1ull << 30; },
       "cut short: segment 0 ends at byte"},
      {"segment offset wraps", [](ElfLayout &e) { e.segment(PT_LOAD)->p_offset = ~0ull - 8; }, "cut short: segment 0"},
      {"dynamic section outside the image", [](ElfLayout &e) { e.segment(PT_DYNAMIC)->p_vaddr += 1ull << 30; },
       "lies outside the loaded image"},
      {"no dynamic section", [](ElfLayout &e) { e.segment(PT_DYNAMIC)->p_type = PT_NOTE + 0x100; },
       "no dynamic section"},
      {"string table outside", [](ElfLayout &e) { e.dynamic(DT_STRTAB)->d_un.d_ptr = 1ull << 33; },
       "dynamic entry 5 points outside the library"},
      {"string table too long", [](ElfLayout &e) { e.dynamic(DT_STRSZ)->d_un.d_val = 1ull << 31; },
       "dynamic entry 5 points outside the library"},
      {"init array outside", [](ElfLayout &e) { e.dynamic(DT_INIT_ARRAY)->d_un.d_ptr = 1ull << 35; },
       "dynamic entry 25 points outside the library"},
      {"search path name", [](ElfLayout &e) { e.dynamic(DT_RUNPATH)->d_un.d_val = 1u << 30; },
       "a library name points outside its string table"},
      {"no end of the dynamic section",
       [](ElfLayout &e) {
         while (ElfW(Dyn) *end = e.dynamic(DT_NULL)) end->d_tag = DT_DEBUG;
       },
       "its dynamic section has no end"},
  };
  TempDir dir;
  std::string good = binding_test::read_text(fixture("stub_good"));
  std::string bad = dir.file("bad.mdl");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ElfLayout e{good};
    c.damage(e);
    ASSERT_TRUE(binding_test::write_text(bad, e.bytes));
    EXPECT_EQ(gui_load_model_library(bad.c_str()), 0);
    std::string error = gui_model_load_error();
    EXPECT_NE(error.find(std::string("not a loadable shared library (")), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// With a helper program the load is tried there first: a library that
// crashes or hangs while it loads is refused and this process goes on.
class ProbedLoader : public Loader {
 protected:
  void SetUp() override { gui_set_model_probe((binding_test::build_dir() + "/bin/teskrun").c_str(), 2000); }
  void TearDown() override {
    gui_set_model_probe(nullptr, 0);
    Loader::TearDown();
  }
};

TEST_F(ProbedLoader, ALibraryThatCrashesOrHangsWhileLoadingIsRefused) {
  ASSERT_EQ(gui_load_model_library(fixture("stub_good").c_str()), 1) << gui_model_load_error();
  struct Case {
    const char *name;
    const char *reason;
  } cases[] = {
      // Under AddressSanitizer the helper reports the crash and exits with
      // a status instead of dying of the signal.
      {"stub_crash", ": not a usable model library: "},
      {"stub_hang", ": not a usable model library: loading it took longer than 2 seconds"},
      {"stub_version2", ": interface version 2 is too old (3 or later needed)"},
      {"stub_data_entry", ": ordinal 30 points at data, not at a function of the library"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gui_load_model_library(fixture(c.name).c_str()), 0);
    EXPECT_EQ(std::string(gui_model_load_error()).find(fixture(c.name) + c.reason), 0u) << gui_model_load_error();
    EXPECT_TRUE(gui_model_library_loaded());
    EXPECT_FALSE(library_still_mapped(fixture(c.name)));
  }
  ASSERT_EQ(gui_load_model_library(fixture("stub_other").c_str()), 1) << gui_model_load_error();
  EXPECT_TRUE(library_still_mapped(fixture("stub_other")));
}

TEST_F(ProbedLoader, AHelperThatCannotStartRefusesTheLoadWithTheReason) {
  gui_set_model_probe("/nonexistent/teskrun", 0);
  EXPECT_EQ(gui_load_model_library(fixture("stub_good").c_str()), 0);
  EXPECT_EQ(std::string(gui_model_load_error()),
            fixture("stub_good") + ": the load check could not be started (No such file or directory)");
}

class RemoteLoader : public Loader {
 protected:
  void SetUp() override {
    // Holding the client open keeps its records across the loader's
    // dlclose calls.
    client_ = dlopen("libfarlink.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(client_, nullptr) << dlerror();
    last_target_ = reinterpret_cast<const char *(*)(void)>(dlsym(client_, "remote_last_target"));
    connects_ = reinterpret_cast<int (*)(void)>(dlsym(client_, "remote_connects"));
    disconnects_ = reinterpret_cast<int (*)(void)>(dlsym(client_, "remote_disconnects"));
    ASSERT_TRUE(last_target_ && connects_ && disconnects_);
  }
  void TearDown() override {
    Loader::TearDown();
    if (client_) dlclose(client_);
  }

  void *client_ = nullptr;
  const char *(*last_target_)(void) = nullptr;
  int (*connects_)(void) = nullptr;
  int (*disconnects_)(void) = nullptr;
};

TEST_F(RemoteLoader, PrefixInAnyCaseConnectsWithTheRestOfThePath) {
  int connects = connects_();
  ASSERT_EQ(gui_load_model_library("XLK:modelhost:7000/trial1"), 1) << gui_model_load_error();
  EXPECT_TRUE(gui_model_is_remote());
  EXPECT_STREQ(last_target_(), "modelhost:7000/trial1");
  EXPECT_EQ(connects_(), connects + 1);

  int disconnects = disconnects_();
  ASSERT_EQ(gui_load_model_library("xLk:other"), 1);
  EXPECT_EQ(disconnects_(), disconnects + 1);  // one connection at a time
  EXPECT_STREQ(last_target_(), "other");

  // Switching to a local model disconnects the remote one.
  ASSERT_EQ(gui_load_model_library(fixture("stub_good").c_str()), 1);
  EXPECT_EQ(disconnects_(), disconnects + 2);
  EXPECT_FALSE(gui_model_is_remote());
}

TEST_F(RemoteLoader, AFailedConnectIsRefusedAndKeepsALocalModel) {
  ASSERT_EQ(gui_load_model_library(fixture("stub_good").c_str()), 1);
  int disconnects = disconnects_();
  EXPECT_EQ(gui_load_model_library("xlk:refuse"), 0);
  EXPECT_EQ(disconnects_(), disconnects + 1);  // a failed connect is disconnected too
  EXPECT_NE(std::string(gui_model_load_error()).find("could not connect to \"refuse\""), std::string::npos);
  EXPECT_TRUE(gui_model_library_loaded());
  EXPECT_FALSE(gui_model_is_remote());
}

}  // namespace
