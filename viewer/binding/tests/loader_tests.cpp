// The model loader: broken libraries are refused with their reason and
// leave the loaded model in place; reloads, replacements and remote models.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "binding_fixtures.h"
#include "model_loader.h"

using binding_test::fixture;
using binding_test::TempDir;

namespace {

// Loads stub libraries, plain files and remote targets through gui_load_model_library and checks
// its return value, the error text, the bound slots and whether a library is still mapped. The
// loader keeps one model for the whole process, so the fixture unloads it after each test by
// passing a null path. The remote fixture builds on this one and reads the counters that
// libfarlink.so exports, comparing them with values taken earlier in the same test.
class Loader : public ::testing::Test {
 protected:
  void TearDown() override { gui_load_model_library(nullptr); }

  // Compares byte for byte, so a single slot rebound by a refused load makes it fail.
  static bool same_slots(const TESK_MODEL_SLOTS &a, const TESK_MODEL_SLOTS &b) {
    return memcmp(&a, &b, sizeof a) == 0;
  }
};

// RTLD_NOLOAD gives a handle only if the library is already in the process. That handle is a
// reference of its own, so it is closed again; otherwise the check itself would keep the library
// mapped.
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

  // Each reason is a fragment searched for in the message. Two stop at the opening parenthesis, so
  // that the test does not depend on the detail that follows it.
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {fixture("stub_no_table"), "not a model library: it has no ordinal table"},
      {fixture("stub_short_table"), "ordinal table too short (40 entries, 75 needed)"},
      {fixture("stub_null_entry"), "ordinal 74 is missing"},
      {fixture("stub_version2"), "interface version 2 is too old (3 or later needed)"},
      {fixture("stub_stray_entry"), "ordinal 30 points outside every loaded library"},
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
    // rfind from position 0 tests for a prefix: the message has to begin with the path as it was
    // passed.
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;

    // With a model: refused, the model and its slots stay.
    ASSERT_EQ(gui_load_model_library(fixture("stub_good").c_str()), 1) << gui_model_load_error();
    // A copy, not the pointer: the slots are compared with what they held before the refused load,
    // not with themselves.
    TESK_MODEL_SLOTS before = *gui_model_slots();
    EXPECT_EQ(gui_load_model_library(c.path.c_str()), 0);
    EXPECT_TRUE(gui_model_library_loaded());
    EXPECT_TRUE(same_slots(before, *gui_model_slots()));
    EXPECT_NE(std::string(gui_model_load_error()).find(c.reason), std::string::npos);
    // A library opened for inspection and then refused has to be closed again.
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

  // A null path is a request to unload and counts as a success.
  EXPECT_EQ(gui_load_model_library(nullptr), 1);
  EXPECT_FALSE(gui_model_library_loaded());
  EXPECT_FALSE(library_still_mapped(fixture("stub_good")));
  // Slots keep what the last load bound.
  EXPECT_NE(gui_model_slots()->MS_init, nullptr);
}

TEST_F(Loader, ASecondLibraryReplacesTheFirstAndAReloadTakesAFreshCopy) {
  ASSERT_EQ(gui_load_model_library(fixture("stub_good").c_str()), 1);
  ASSERT_EQ(gui_load_model_library(fixture("stub_other").c_str()), 1);
  // Only one library stays mapped: loading the second has to release the first.
  EXPECT_FALSE(library_still_mapped(fixture("stub_good")));
  EXPECT_TRUE(library_still_mapped(fixture("stub_other")));

  // The same library again: unloaded first, so that it starts afresh.
  ASSERT_EQ(gui_load_model_library(fixture("stub_other").c_str()), 1);
  EXPECT_TRUE(gui_model_library_loaded());
}

// dlopen looks up a name without a slash on the library search path, not in the current folder, so
// the loader has to handle such a name itself.
TEST_F(Loader, ABareFileNameIsTheFileInTheCurrentFolder) {
  TempDir dir;
  std::string copy = dir.file("bare.mdl");
  ASSERT_TRUE(binding_test::write_text(copy, binding_test::read_text(fixture("stub_good"))));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // The result and its message are kept and checked only after the old folder is restored, because
  // a failing ASSERT leaves the test at once.
  int loaded = gui_load_model_library("bare.mdl");
  std::string error = gui_model_load_error();
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(loaded, 1) << error;
  EXPECT_TRUE(library_still_mapped(copy));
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
    // The tests call through these pointers without checking them, so a missing symbol has to stop
    // the test here.
    ASSERT_TRUE(last_target_ && connects_ && disconnects_);
  }
  // The model is unloaded while the client is still held open. The null check matters because
  // TearDown also runs after a failed SetUp.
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

  // Taken while the first connection is open. Replacing it gives one disconnect, and leaving
  // "other" for the local model gives the second, hence + 2 below.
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
  // Read after the local load, so that only the refused connect can raise it.
  int disconnects = disconnects_();
  EXPECT_EQ(gui_load_model_library("xlk:refuse"), 0);
  EXPECT_EQ(disconnects_(), disconnects + 1);  // a failed connect is disconnected too
  EXPECT_NE(std::string(gui_model_load_error()).find("could not connect to \"refuse\""), std::string::npos);
  EXPECT_TRUE(gui_model_library_loaded());
  EXPECT_FALSE(gui_model_is_remote());
}

}  // namespace
