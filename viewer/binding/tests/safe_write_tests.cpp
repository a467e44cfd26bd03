// Replacing a user's file: only after a complete write, through links, with
// the old file's rights, and never leaving a temporary file behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "binding_fixtures.h"
#include "safe_write.h"

namespace {

int write_new(const char *temp, void *) {
  FILE *f = fopen(temp, "w");
  if (!f) return 0;
  fputs("new\n", f);
  return fclose(f) == 0;
}

int write_then_fail(const char *temp, void *) {
  write_new(temp, nullptr);
  return 0;
}

int entries(const std::string &dir) {
  int n = 0;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) n += e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.');
    closedir(d);
  }
  return n;
}

TEST(SafeWrite, ReplacesOnlyAfterACompleteWrite) {
  binding_test::TempDir dir;
  std::string file = dir.file("data.txt"), link = dir.file("link.txt");
  ASSERT_TRUE(binding_test::write_text(file, "old\n"));
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);

  EXPECT_EQ(gui_replace_file(file.c_str(), write_then_fail, nullptr), 0);
  EXPECT_EQ(binding_test::read_text(file), "old\n");
  EXPECT_EQ(entries(dir.path()), 2);  // no temporary file left

  EXPECT_EQ(gui_replace_file(link.c_str(), write_new, nullptr), 1);
  EXPECT_EQ(binding_test::read_text(file), "new\n");
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link still points at the file
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  EXPECT_EQ(gui_replace_file(dir.file("missing/x.txt").c_str(), write_new, nullptr), 0);
  EXPECT_NE(errno, 0);
}

// A writer that opens its file by name still reaches a FIFO's reader, with
// the whole data, and the FIFO stays one.
TEST(SafeWrite, AFifoGetsTheDataInPlace) {
  binding_test::TempDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(gui_replace_file(fifo.c_str(), write_new, nullptr), 1);
  char buf[16] = {0};
  EXPECT_EQ(read(reader, buf, sizeof buf - 1), 4);
  EXPECT_STREQ(buf, "new\n");
  close(reader);
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(entries(dir.path()), 1);
}

}  // namespace
