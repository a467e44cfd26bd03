// The reading of hand-written view files into descriptions: what is read,
// what is corrected, and the files that are refused with file and line.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "notice.h"
#include "vf_parse.h"

namespace {

// Boxes are written on standard output instead of shown.
const bool g_unattended = (gui_set_unattended(1, 1), true);

// Stands in for the model's variable lookup. The match is exact and case-sensitive, and -1 stands
// for a name the model does not have.
int fake_var(const char *name)
{
  // The tests lean on these ids: the second node of small.vdf is expected to carry 49, the entry
  // for main.TechShare.
  static const struct { const char *name; int id; } vars[] = {
      {"main.LearnRate", 4}, {"main.RegionWeight", 16}, {"main.Cost", 33}, {"main.TechShare", 49}};
  for (const auto &v : vars)
    if (strcmp(v.name, name) == 0) return v.id;
  return -1;
}

// The one domain known here is "t", at index 0; other names give -1, the same answer fake_var
// gives for an unknown variable.
int fake_domain(const char *name)
{
  return strcmp(name, "t") == 0 ? 0 : -1;
}

// The two lookups are plain function pointers, so the reader can be tested without a real model
// behind it.
vf::ModelInfo fake_model()
{
  vf::ModelInfo m;
  m.loaded = true;
  m.var_id = fake_var;
  m.domain_index = fake_domain;
  return m;
}

// TESK_SOURCE_DIR has to be set in the environment. The path is built from it, so the tests find
// their fixtures from whatever folder they are started in.
std::string fixture(const char *name)
{
  return std::string(getenv("TESK_SOURCE_DIR")) + "/viewer/viewfiles/tests/fixtures/" + name;
}

// What one call of read_view_section leaves behind: its result, the view, the templates of the
// three blocks and the text it printed. ok starts as false, so a fixture that could not be opened
// looks like a refused file, and the failed expectation in read() tells the two apart.
struct Read {
  bool ok = false;
  vf::PView view;
  vf::LoadLists lists;
  std::string out;
};

// The reader gets the bare file name, not the path. Its messages therefore begin with
// "repairs.vdf:19:" wherever the sources lie, which is the form the expected texts below rely on.
Read read(const char *name)
{
  Read r;
  std::string path = fixture(name);
  FILE *f = fopen(path.c_str(), "rb");
  // A fatal ASSERT cannot be used in a function that returns a value, so a missing fixture is
  // reported here and the function then leaves with an empty Read.
  EXPECT_NE(f, nullptr) << path;
  if (!f) return r;
  vf::LineReader in(f, name);
  testing::internal::CaptureStdout();
  r.ok = vf::read_view_section(in, r.lists, r.view, fake_model());
  r.out = testing::internal::GetCapturedStdout();
  fclose(f);
  return r;
}

// A view of no widgets whose three template blocks are given.
Read read_blocks(const std::string &blocks)
{
  // Works like read(), with the file kept in memory and named blocks.vdf in the messages.
  Read r;
  std::string text = "begin view\nviewname: v\nno_of_objects: 0\nmaxid: 1\n" + blocks;
  // The stream reads straight from the bytes of text, so text has to live until fclose. The cast
  // drops the const that data() adds; the stream is opened for reading and does not write there.
  FILE *f = fmemopen((void *)text.data(), text.size(), "rb");
  vf::LineReader in(f, "blocks.vdf");
  testing::internal::CaptureStdout();
  r.ok = vf::read_view_section(in, r.lists, r.view, fake_model());
  r.out = testing::internal::GetCapturedStdout();
  fclose(f);
  return r;
}

// Takes domains, dimensions and ranges through the same three mishaps: the block's end inside a
// template, the end of the file inside a template, and a template without a name. The first drops
// one template and the read succeeds; the other two fail the whole read.
TEST(ViewParse, TemplateBlocksNameTheirKindInEveryMessage)
{
  // Empty but valid blocks. The blocks stand in the order domains, dimensions, ranges, so a case
  // about a later block puts these in front of it to get the reader that far.
  const std::string domains0 = "begin domains\nno_domains: 0\nend domains\n";
  const std::string dims0 = "begin dimensions\nno_dimensions: 0\nend dimensions\n";
  const std::string ranges0 = "begin ranges\nno_ranges: 0\nend ranges\n";
  struct Case {
    std::string blocks;
    bool ok;
    // Looked up as a part of the output, so a case may give the place as well or just the wording.
    const char *message;
  } cases[] = {
      // The block's end inside a template drops the template only.
      {"begin domains\nno_domains: 2\nbegin domain\nname: t\nend domains\n" + dims0 + ranges0,
       true,
       "Error while reading domains in view definition / encountered end domains while reading "
       "domain / Discarding domain entry"},
      {domains0 + "begin dimensions\nno_dimensions: 1\nbegin dimension\nsize: 2\nend dimensions\n" +
           ranges0,
       true,
       "Error while reading dimensions in view definition / encountered end dimensions while "
       "reading dimension / Discarding dimension entry"},
      {domains0 + dims0 + "begin ranges\nno_ranges: 1\nbegin range\nname: r\nend ranges\n", true,
       "Error while reading ranges in view definition / encountered end ranges while reading "
       "range / Discarding range entry"},
      {"begin domains\nno_domains: 1\nbegin domain\nname: t\n", false,
       "blocks.vdf:8: Error: end of file inside a domain template"},
      {domains0 + "begin dimensions\nno_dimensions: 1\nbegin dimension\n", false,
       "Error: end of file inside a dimension template"},
      {domains0 + dims0 + "begin ranges\nno_ranges: 1\nbegin range\nmin: 0\n", false,
       "Error: end of file inside a range template"},
      {"begin domains\nno_domains: 1\nbegin domain\nlabel:\n", false,
       "blocks.vdf:8: Syntax Error in TESK definition file / Undefined name for domain / "
       "Aborting load operation"},
      {domains0 + "begin dimensions\nno_dimensions: 1\nbegin dimension\nname:\n", false,
       "Undefined name for dimension"},
      {domains0 + dims0 + "begin ranges\nno_ranges: 1\nbegin range\nname:\n", false,
       "Undefined name for range"},
  };
  // The cases have no names, so the text that was read is printed with a failure to show which one
  // it was.
  for (const Case &c : cases) {
    Read r = read_blocks(c.blocks);
    EXPECT_EQ(r.ok, c.ok) << c.blocks << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.blocks << "\n" << r.out;
  }
  // A template that ends normally is kept, with its "begin" lines skipped.
  Read r = read_blocks(domains0 + dims0 +
                       "begin ranges\nno_ranges: 1\nbegin range\nname: r\nbegin x\nmax: 5\n"
                       "end range\nend ranges\n");
  // These two checks are fatal because the last line indexes ranges[0], which must exist.
  ASSERT_TRUE(r.ok) << r.out;
  ASSERT_EQ(r.lists.ranges.size(), 1u);
  EXPECT_EQ(r.lists.ranges[0].max, 5);
}

TEST(ViewParse, ReadsAWrittenFileWithItsTemplates)
{
  Read r = read("small.vdf");
  ASSERT_TRUE(r.ok) << r.out;
  EXPECT_EQ(r.view.name, "small");
  EXPECT_EQ(r.view.max_id, 80);
  ASSERT_EQ(r.view.nodes.size(), 3u);
  ASSERT_EQ(r.lists.dims.size(), 1u);
  const vf::PDim &d = r.lists.dims[0];
  // The third element has an empty label but keeps its place. Labels and selection flags are
  // matched by position, so dropping the empty one would shift the flags of Wind and Solar.
  EXPECT_EQ(d.labels, (std::vector<std::string>{"Coal", "Gas", "", "Wind", "Solar"}));
  EXPECT_EQ(d.selected, (std::vector<char>{1, 1, 0, 1, 0}));
  ASSERT_EQ(r.lists.ranges.size(), 1u);
  ASSERT_EQ(r.lists.ranges[0].qualifiers.size(), 2u);
  EXPECT_EQ(r.lists.ranges[0].qualifiers[1].label, "high");
  EXPECT_EQ(r.lists.ranges[0].qualifiers[1].color, 2);
  const vf::PNode &g = r.view.nodes[1];
  EXPECT_EQ(g.id, 49);
  // has_label tells a label that was given as empty from one that was not given; the text alone is
  // "" in both cases.
  EXPECT_TRUE(g.has_label);
  EXPECT_EQ(g.label, "");  // "*" is the empty label
  EXPECT_EQ(g.risk, 4);
  EXPECT_FLOAT_EQ(g.riskx, 1.0f);
  EXPECT_FLOAT_EQ(g.risky, 2.0f);
  EXPECT_EQ(g.dims, std::vector<int>{0});
  EXPECT_EQ(g.domains, std::vector<int>{0});
  EXPECT_EQ(g.range, 0);
  EXPECT_EQ(r.view.nodes[2].macro, "RUN");
}

// Two kinds of trouble are told apart: a value out of range is replaced and the widget stays,
// while a widget whose lines cannot be made sense of is dropped with a message. Neither fails the
// read.
TEST(ViewParse, CorrectsValuesAndDropsOnlyTheBrokenWidgets)
{
  Read r = read("repairs.vdf");
  ASSERT_TRUE(r.ok) << r.out;
  // The widget with seldims 2 of two dimensions and the one with a bad
  // label size are left out; the others stay, in order.
  ASSERT_EQ(r.view.nodes.size(), 4u) << r.out;
  // The indexes below count the widgets that are left, so they also check that dropping two of
  // them did not disturb the order of the rest.
  const vf::PNode &box = r.view.nodes[0];
  EXPECT_EQ(box.vclass, 30);  // class 7
  EXPECT_EQ(box.used, 1);     // used 5
  EXPECT_EQ(box.color1, 44);  // 300 mod 256
  EXPECT_EQ(box.color2, -1);
  const vf::PNode &slider = r.view.nodes[1];
  EXPECT_EQ(slider.risk, 3);
  // This widget gives one of the two risk numbers. The flags keep the missing one distinct from a
  // number given as 0.
  EXPECT_TRUE(slider.has_risky);
  EXPECT_FLOAT_EQ(slider.risky, 0.5f);
  EXPECT_FALSE(slider.has_riskx);
  EXPECT_EQ(r.view.nodes[2].name, "main.NoSuchVariable");
  // The reader keeps a widget whose variable is unknown and marks it with -1. Leaving it out is
  // the loader's work, as HandWrittenFilesLoadWithTheirRepairs in the round trip tests shows.
  EXPECT_EQ(r.view.nodes[2].id, -1);
  EXPECT_EQ(r.view.nodes[3].name, "Inner");
  EXPECT_EQ(r.view.max_id, 3);  // the older key
  // A successful read still has to report its corrections, with the line at which each was
  // noticed.
  for (const char *m : {"repairs.vdf:19: Unknown used flag for Box.. fixing",
                        "repairs.vdf:39: Error: index out of bounds",
                        "repairs.vdf:55: Error: number expected for lsize"})
    EXPECT_NE(r.out.find(m), std::string::npos) << m << "\n" << r.out;
}

TEST(ViewParse, RefusesBrokenFilesNamingFileAndLine)
{
  struct Case {
    const char *file;
    // For the binary file the name and colon are all that is pinned. The count of 2000000000 still
    // fits a 32-bit int, whose largest value is 2147483647, so that file is refused for its size
    // and not as an unreadable number.
    const char *message;
  } cases[] = {
      {"refused_cut_short.vdf", "refused_cut_short.vdf:18: Error: end of file inside a viewnode"},
      {"refused_unknown_begin.vdf", "refused_unknown_begin.vdf:5: Syntax Error in TESK def. file / "
                                    "Encountered unknown begin statement"},
      {"refused_missing_begin.vdf", "refused_missing_begin.vdf:1: missing: begin"},
      {"refused_huge_count.vdf", "refused_huge_count.vdf:3: Error: a view of 2000000000 widgets"},
      {"refused_huge_dimension.vdf", "refused_huge_dimension.vdf:12: In dim -size"},
      {"refused_missing_begin_block.vdf", "refused_missing_begin_block.vdf:7: Syntax Error in TESK "
                                          "definition file / Missing begin"},
      {"refused_wrong_number.vdf", "refused_wrong_number.vdf:10: In domain - min"},
      {"refused_long_line.vdf", "refused_long_line.vdf:2: Error: line longer than 65536"},
      {"refused_binary.vdf", "refused_binary.vdf:"},
      {"refused_too_many_elements.vdf", "refused_too_many_elements.vdf:28: Error: more than 4194304 "
                                        "dimension elements in one read"},
  };
  for (const Case &c : cases) {
    Read r = read(c.file);
    // Not fatal, so one wrong case does not hide the results of those after it.
    EXPECT_FALSE(r.ok) << c.file;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.file << ":\n" << r.out;
  }
}

TEST(ViewParse, OlderFilesWithoutHeaderLinesGiveWidgetsWithoutHeaders)
{
  // The version line stands before "begin view", and the single viewnode has no header line.
  std::string text =
      "++++++ Version 2.4 ++++++\nbegin view\nviewname: old\nno_of_objects: 1\nmaxid: 1\n"
      "begin domains\nno_domains: 0\nend domains\nbegin dimensions\nno_dimensions: 0\n"
      "end dimensions\nbegin ranges\nno_ranges: 0\nend ranges\n"
      "begin viewnode\nclass: 30\nname: B\nbox: 0 0 1 1\nused: 1\ntype: 2\nend viewnode\n";
  FILE *f = fmemopen((void *)text.data(), text.size(), "rb");
  vf::LineReader in(f, "old.vdf");
  vf::LoadLists lists;
  vf::PView view;
  testing::internal::CaptureStdout();
  bool ok = vf::read_view_section(in, lists, view, fake_model());
  // The text is not looked at, but the capture has to be ended: googletest allows one capture of
  // standard output at a time.
  testing::internal::GetCapturedStdout();
  fclose(f);
  // The version text outlives the read, so it is cleared here or the next test would start with
  // the 2.4 of this file. This comes before the ASSERT, which would leave the test on failure and
  // skip it.
  vf::version_text().clear();
  ASSERT_TRUE(ok);
  ASSERT_EQ(view.nodes.size(), 1u);
  EXPECT_TRUE(view.nodes[0].header_off);
}

TEST(ViewParse, AHeaderWithoutMaxIdEndsAtTheTemplates)
{
  // "begin domains" follows directly on the object count, where a maxid line would otherwise
  // stand. The reader has to take it as the start of the templates without losing the line.
  std::string text =
      "begin view\nviewname: short\nno_of_objects: 1\nbegin domains\nno_domains: 0\nend domains\n"
      "begin dimensions\nno_dimensions: 0\nend dimensions\nbegin ranges\nno_ranges: 0\n"
      "end ranges\nbegin viewnode\nclass: 30\nname: B\nbox: 0 0 1 1\nused: 1\ntype: 2\n"
      "end viewnode\n";
  FILE *f = fmemopen((void *)text.data(), text.size(), "rb");
  vf::LineReader in(f, "short.vdf");
  vf::LoadLists lists;
  vf::PView view;
  testing::internal::CaptureStdout();
  bool ok = vf::read_view_section(in, lists, view, fake_model());
  std::string out = testing::internal::GetCapturedStdout();
  fclose(f);
  EXPECT_TRUE(ok) << out;
  // -1 marks a maximum that the file did not give.
  EXPECT_EQ(view.max_id, -1);
  EXPECT_EQ(view.nodes.size(), 1u);

  // A max id that new ids would run over is held lower.
  std::string huge = "begin view\nviewname: h\nno_of_objects: 0\nmaxid: 2147483647\n";
  f = fmemopen((void *)huge.data(), huge.size(), "rb");
  vf::LineReader in2(f, "huge.vdf");
  vf::PView view2;
  testing::internal::CaptureStdout();
  // The result is ignored: the text stops after the header, without its template blocks, and what
  // matters here is the max id read before that point.
  vf::read_view_section(in2, lists, view2, fake_model());
  testing::internal::GetCapturedStdout();
  fclose(f);
  // 2147483647 is the largest 32-bit int, so the next id counted up from it would overflow.
  EXPECT_EQ(view2.max_id, vf::kMaxId);
}

TEST(ViewParse, InterfaceLayoutNeedsItsNumbers)
{
  struct Case {
    const char *text;
    bool ok;
    const char *message;
  } cases[] = {
      {"\nbegin views\nno_of_views: 1\nviews: |a.vdf|\nend views\nno_of_screens: 1\nbegin screen\n"
       "id: 0\nsplittype: 0\nview: a.vdf\nroot: R\ninstance: R|1|\nend screen\n",
       true, ""},
      {"begin views\nno_of_views: 1\nviews: |a.vdf|\nno_of_screens: x\n", false,
       "itf:4: Number expected fo #screens"},
      {"begin views\nno_of_views: 1\nviews: |a.vdf|\nno_of_screens: 1\nid: 0\n", false,
       "itf:5: missing: begin"},
      {"begin views\nno_of_views: 1\nviews: |a.vdf|\nno_of_screens: 1\nbegin screen\n"
       "instance: R\n",
       false, "itf:6: Open field expected for inst R"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    FILE *f = fmemopen((void *)text.data(), text.size(), "rb");
    vf::LineReader in(f, "itf");
    vf::PInterface itf;
    testing::internal::CaptureStdout();
    // Both calls share one reader, so the layout goes on where the views list stopped and the line
    // numbers run through. If the list fails, the layout is not tried.
    bool ok = vf::read_views_list(in, itf) && vf::read_layout(in, itf);
    std::string out = testing::internal::GetCapturedStdout();
    fclose(f);
    EXPECT_EQ(ok, c.ok) << c.text << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    // A refused layout may be half filled, so its contents are checked for the good case alone.
    if (c.ok) {
      ASSERT_EQ(itf.screens.size(), 1u);
      EXPECT_EQ(itf.screens[0].instances.size(), 1u);
      EXPECT_EQ(itf.view_files, std::vector<std::string>{"a.vdf"});
    }
  }
}

}  // namespace
