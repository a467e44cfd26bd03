// The viewer started on each sample model with its interface prints the
// designed layout into a PDF file without a complaint.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "vf_test_support.h"

namespace {

TEST(SampleInterface, PrintsFromTheCommandLine)
{
  for (const char *sample : {"trial1", "epidemic"}) {
    SCOPED_TRACE(sample);
    vftest::TempDir dir;
    std::string build = getenv("TESK_BUILD_DIR"), models = build + "/models/" + sample;
    std::string pdf = dir.file("out.pdf"), log = dir.file("out.txt");
    std::string cmd = "cd '" + dir.path() + "' && TESK_UNATTENDED=1 '" + build + "/bin/teskvora' '" +
                      models + ".mdl' -view '" + models + ".idf' -print '" + pdf + "' > '" + log +
                      "' 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << vftest::read_file(log);
    std::string out = vftest::read_file(log);
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    EXPECT_EQ(out.find("arning"), std::string::npos) << out;
    std::string page = vftest::read_file(pdf);
    EXPECT_EQ(page.rfind("%PDF", 0), 0u);
    EXPECT_GT(page.size(), 4000u);
  }
}

}  // namespace
