#include "osport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string temp_dir() {
  char tmpl[] = "/tmp/osport_test_XXXXXX";
  const char *d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

TEST(Osport, TextComparisonAndNumbers) {
  EXPECT_EQ(osport_strcasecmp("Main.X", "main.x"), 0);
  EXPECT_NE(osport_strcasecmp("main.x", "main.y"), 0);
  EXPECT_NE(osport_strcasecmp(nullptr, "a"), 0);
  EXPECT_EQ(osport_strcasecmp(nullptr, nullptr), 0);
  EXPECT_TRUE(osport_finite(1.5));
  EXPECT_FALSE(osport_finite(INFINITY));
  EXPECT_FALSE(osport_finite(-INFINITY));
  EXPECT_FALSE(osport_finite(NAN));
  for (int i = 0; i < 1000; i++) {
    double u = osport_drand48();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(Osport, FilesAndDirectories) {
  std::string dir = temp_dir();
  std::string path = dir + "/a.txt";
  FILE *f = osport_fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("hello\n", f);
  fclose(f);
  f = osport_fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {0};
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "hello\n");
  fclose(f);
  EXPECT_EQ(osport_fopen((dir + "/missing/x").c_str(), "r"), nullptr);

  char before[OSPORT_PATH_MAX];
  ASSERT_EQ(osport_getcurdir(before), 1);
  ASSERT_EQ(osport_chdir(dir.c_str()), 1);
  char now[OSPORT_PATH_MAX];
  ASSERT_EQ(osport_getcurdir(now), 1);
  EXPECT_EQ(std::string(now), dir);
  EXPECT_EQ(osport_chdir((dir + "/missing").c_str()), 0);
  EXPECT_EQ(osport_chdir(before), 1);
  unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST(Osport, PipesRunThroughTheShell) {
  FILE *p = osport_popen("printf 'a b\\n' | tr a-z A-Z", "rb");
  ASSERT_NE(p, nullptr);
  char buf[16] = {0};
  ASSERT_NE(fgets(buf, sizeof buf, p), nullptr);
  EXPECT_STREQ(buf, "A B\n");
  int status = osport_pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::string dir = temp_dir();
  std::string out = dir + "/out";
  p = osport_popen(("cat > '" + out + "'").c_str(), "wb");
  ASSERT_NE(p, nullptr);
  fputs("piped\n", p);
  osport_pclose(p); // waits for the command
  FILE *f = osport_fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "piped\n");
  fclose(f);

  p = osport_popen("exit 3", "r");
  ASSERT_NE(p, nullptr);
  status = osport_pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  EXPECT_EQ(osport_popen("true", "x"), nullptr);
  unlink(out.c_str());
  rmdir(dir.c_str());
}

} // namespace
