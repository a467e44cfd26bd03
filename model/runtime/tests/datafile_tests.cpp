// Text data files and step-data output of the fixture model, bound through
// its ordinal table: layout, round trips, malformed files.
#include "model_client.h"
#include "text_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using rt_test::fixture;
using rt_test::TempDir;

namespace {

// Ordinals in the variable table of the fixture model. They run from 0 to 10 without a gap, which
// is why the loops below go up to 11.
enum { K = 0, INP = 1, GRID = 2, COUNT = 3, FLAGS = 4, DD = 5, ON = 6, Y = 7, COLOUR = 8, F = 9, PREV = 10 };

const rt_test::Model &m() { return fixture(); }

// Binary mode keeps line ends as they are in the file, so layouts can be compared byte by byte. A
// file that can't be opened gives an empty string.
std::string slurp(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so the text is
// in the file before the model opens it.
void put(const std::string &file, const std::string &text) { std::ofstream(file, std::ios::binary) << text; }

// The stored series of a variable as bytes: count, times, values.
std::string snapshot(int var) {
  int n = 0;
  double *t = nullptr;
  void *v = nullptr;
  RT_CALL(m(), MS_get_var_data)(var, &n, &t, &v);
  TESK_VARIABLE *rec = RT_CALL(m(), MS_var)(var);
  size_t es = MS_ELEMENT_SIZE(rec->type);
  // The count comes first, so an empty series still gives four bytes and never equals a filled
  // one.
  std::string s(reinterpret_cast<char *>(&n), sizeof n);
  if (n) {
    s.append(reinterpret_cast<char *>(t), sizeof(double) * n);
    // Each time point holds rec->size elements: a grid of 3 by 4 floats takes 48 bytes per time.
    s.append(static_cast<char *>(v), es * rec->size * n);
  }
  return s;
}

// Fills every variable of the current dataset with data that a short
// number format would spoil.
void fill_awkward_data() {
  // Shared by all series below, each of which uses as many leading times as it has points. 0.1 and
  // 1/3 have no exact binary form, so a lost digit shows up in the times too.
  double t3[] = {0, 0.1, 1.0 / 3.0};
  float k = 0.1f;
  RT_CALL(m(), MS_set_var_data)(K, 1, t3, &k);
  // The last value lies just under the largest float, about 3.403e38, so rounding it up in the
  // text could overflow.
  float inp[] = {1.0f / 3.0f, -1e-30f, 3.4e38f};
  RT_CALL(m(), MS_set_var_data)(INP, 3, t3, inp);
  std::vector<float> grid;
  // Two times of 12 elements each.
  for (int i = 0; i < 24; i++)
    grid.push_back(static_cast<float>(i) / 7.0f);
  RT_CALL(m(), MS_set_var_data)(GRID, 2, t3, grid.data());
  // The smallest int is written as a difference because 2147483648 by itself doesn't fit an int.
  int count[] = {-2147483647 - 1, 0, 2147483647};
  RT_CALL(m(), MS_set_var_data)(COUNT, 3, t3, count);
  // 127 and 128 lie on both sides of the sign bit, so a byte handled as signed would come back
  // wrong.
  unsigned char flags[] = {0, 1, 127, 128, 255};
  RT_CALL(m(), MS_set_var_data)(FLAGS, 1, t3, flags);
  // Three times of two elements. 1e-310 is below the normal range of a double and has fewer
  // significant bits.
  double dd[] = {0.1, 1e-310, NAN, -INFINITY, 2.0 / 3.0, 1e300};
  RT_CALL(m(), MS_set_var_data)(DD, 3, t3, dd);
  // An empty series is still written, as a declaration without values.
  RT_CALL(m(), MS_set_var_data)(ON, 0, nullptr, nullptr);
  int colour = 3;
  double five = 5;
  RT_CALL(m(), MS_set_var_data)(COLOUR, 1, &five, &colour); // time 5 is not written
  for (int v : {Y, F, PREV})
    RT_CALL(m(), MS_set_var_data)(v, 0, nullptr, nullptr);
}

TEST(DataFile, EveryVariableReadsBackExactly) {
  // Two datasets let the file be written from one and read into the other.
  RT_CALL(m(), MS_set_ndataset)(2);
  RT_CALL(m(), MS_set_dataset)(0);
  fill_awkward_data();
  TempDir dir;
  std::string file = dir.file("all.dat");
  ASSERT_EQ(RT_CALL(m(), MS_write_var_data)(file.c_str(), 0, nullptr), 11);
  std::vector<std::string> before;
  for (int v = 0; v < 11; v++)
    before.push_back(snapshot(v));

  // The target dataset is emptied first, so whatever is found there afterwards came from the file.
  RT_CALL(m(), MS_set_dataset)(1);
  for (int v = 0; v < 11; v++)
    RT_CALL(m(), MS_set_var_data)(v, 0, nullptr, nullptr);
  testing::internal::CaptureStderr();
  // Eleven entries less the four that were emptied: ON, Y, F and PREV.
  EXPECT_EQ(RT_CALL(m(), MS_read_var_data)(file.c_str(), 0, nullptr), 7);
  std::string err = testing::internal::GetCapturedStderr();
  // Entries without data warn and stay empty.
  EXPECT_NE(err.find("Failed to load data: main.on"), std::string::npos) << err;
  for (int v = 0; v < 11; v++) {
    // Its time 5 comes back as 0, so the bytes differ by design; the end of the test checks it by
    // value.
    if (v == COLOUR)
      continue;
    std::string got = snapshot(v);
    if (v == DD) {
      // NaN payloads aside, the doubles must be the same.
      ASSERT_EQ(got.size(), before[v].size());
      // Four bytes of count and three times of eight bytes must match exactly; the values are
      // looked at one by one below.
      EXPECT_EQ(got.substr(0, 4 + 24), before[v].substr(0, 4 + 24));
      continue;
    }
    EXPECT_EQ(got, before[v]) << "variable " << v;
  }
  int n;
  double *t;
  void *val;
  RT_CALL(m(), MS_get_var_data)(DD, &n, &t, &val);
  const double *dd = static_cast<double *>(val);
  EXPECT_EQ(dd[0], 0.1);
  EXPECT_EQ(dd[1], 1e-310);
  // NaN is unequal to itself, so EXPECT_EQ would fail even after a correct read.
  EXPECT_TRUE(std::isnan(dd[2]));
  EXPECT_EQ(dd[3], -INFINITY);
  RT_CALL(m(), MS_get_var_data)(COLOUR, &n, &t, &val);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(t[0], 0.0); // one point reads back at time 0
  EXPECT_EQ(*static_cast<int *>(val), 3);
}

TEST(DataFile, WrittenLayout) {
  RT_CALL(m(), MS_set_ndataset)(1);
  RT_CALL(m(), MS_set_dataset)(0);
  // Brings back the model's own series, the points (0, 1), (5, 3) and (10, 2) in the expected
  // text.
  RT_CALL(m(), MS_reset_var_data)(INP);
  RT_CALL(m(), MS_set_var_data)(ON, 0, nullptr, nullptr);
  std::vector<float> grid;
  // Twelve values are enough to show the line break after the sixth.
  for (int i = 1; i <= 12; i++)
    grid.push_back(static_cast<float>(i));
  double t0 = 0;
  RT_CALL(m(), MS_set_var_data)(GRID, 1, &t0, grid.data());
  RT_CALL(m(), MS_reset_var_data)(FLAGS);
  double t2[] = {0, 1.5};
  double dd[] = {1, 2, 3, 4};
  RT_CALL(m(), MS_set_var_data)(DD, 2, t2, dd);
  TempDir dir;
  std::string file = dir.file("layout.dat");
  // ON stands before GRID though its ordinal is higher: the file has to follow this list, not the
  // table.
  int vars[] = {INP, ON, GRID, FLAGS, DD};
  ASSERT_EQ(RT_CALL(m(), MS_write_var_data)(file.c_str(), 5, vars), 5);
  // A series of several points is bracketed, with the time leading each line. A single point has
  // neither brackets nor time, and a variable without data ends after its declaration, yet still
  // counts in the 5.
  EXPECT_EQ(slurp(file), "real main.inp(t) = [\n\t0, 1,\n\t5, 3,\n\t10, 2];\n\n"
                         "boolean main.on;\n\n"
                         "real main.grid[3, 4](t) = \n\t 1, 2, 3, 4, 5, 6,\n\t 7, 8, 9, 10, 11, 12;\n\n"
                         "byte main.flags[5] =     1,    2,    3,    4,  250;\n\n"
                         "double main.dd[2](t) = [\n\t0, 1, 2,\n\t1.5, 3, 4];\n\n");
  // Inputs only: every level 0 variable, in table order.
  ASSERT_EQ(RT_CALL(m(), MS_write_var_data)(file.c_str(), -1, nullptr), 6);
  // The previous write put main.grid into this same file, so its absence also shows that the old
  // text was replaced, not added to.
  EXPECT_EQ(slurp(file).find("main.grid"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RT_CALL(m(), MS_write_var_data)((dir.path + "/no/such/dir.dat").c_str(), 0, nullptr), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not open"), std::string::npos);
}

// The smallest "%.Pg" from `floor` digits up that reads back exactly: the
// text the data files had before numbers were formatted by to_chars.
std::string printf_shortest(double x, bool single, int floor) {
  char buf[64];
  // 9 significant digits always identify a float and 17 a double, so the last pass reads back for
  // every finite value. The floor must not exceed that limit, or the buffer would never be filled.
  for (int digits = floor; digits <= (single ? 9 : 17); digits++) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, x);
    // A float has to be parsed as a float: 0.1f widened to double is 0.10000000149..., which "0.1"
    // read as a double doesn't equal, while strtof gives 0.1f again and stops the search.
    if (single ? std::strtof(buf, nullptr) == static_cast<float>(x) : std::strtod(buf, nullptr) == x)
      break;
  }
  return buf;
}

std::string shortest(double x, bool single, int precision) {
  char buf[64];
  // The returned length sets the end of the string, so no terminating zero is needed in the
  // buffer.
  return std::string(buf, static_cast<size_t>(tesk_text::shortest_text(buf, x, single, precision)));
}

// Data files keep the text they always had (byte for byte); CSV keeps the
// layout of "%.9g" and "%.17g" but drops digits that are not needed.
TEST(NumberText, ShortestTextsKeepTheLayoutOfTheirPrintfForm) {
  // As with %g, the exponent form is used once the decimal exponent reaches the number of digits.
  // 1e7f has exponent 7 and becomes 1e+07 at 6 digits but 10000000 at 9. 16777216 needs 8 digits
  // to read back, and 7 is below 8, so it stays written out even with precision 6.
  struct Case {
    double x;
    bool single;
    int precision;
    const char *text;
  } cases[] = {
      {0.1f, true, 6, "0.1"},          {0.1f, true, 9, "0.1"},         {1e7f, true, 6, "1e+07"},
      {1e7f, true, 9, "10000000"},     {123456789.0f, true, 9, "123456790"}, {1e-5, false, 15, "1e-05"},
      {0.0001, false, 17, "0.0001"},   {1e17, false, 17, "1e+17"},     {1e16, false, 17, "10000000000000000"},
      {0.1, false, 17, "0.1"},         {0.30000000000000004, false, 15, "0.30000000000000004"},
      {-0.0, false, 15, "-0"},         {-2.5e-300, false, 15, "-2.5e-300"}, {1e300 * 1e10, false, 15, "inf"},
      {-1e300 * 1e10, true, 6, "-inf"}, {std::nan(""), false, 17, "nan"}, {1.5f, true, 9, "1.5"},
      {16777216.0f, true, 6, "16777216"},      {2.38139464e-40f, true, 6, "2.38139e-40"},
      {4.9e-324, false, 15, "4.94065645841247e-324"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(shortest(c.x, c.single, c.precision), c.text) << c.text;

  // Random bit patterns of both widths against the printf forms.
  uint64_t seed = 0x9e3779b97f4a7c15ull;
  // Gives up after five failures, so that a general fault doesn't flood the log.
  int mismatches = 0;
  for (int i = 0; i < 40000 && mismatches < 5; i++) {
    // Unsigned overflow wraps, which makes this a generator modulo 2^64 with the same sequence in
    // every run; a failure can be repeated.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    bool single = i % 2 == 0;
    double x;
    if (single) {
      // The high half is taken because the low bits of such a generator repeat after short
      // periods.
      uint32_t bits = static_cast<uint32_t>(seed >> 32);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      x = f;
    } else {
      std::memcpy(&x, &seed, sizeof x);
    }
    // Infinities and NaN have fixed texts, covered by the table above, and a NaN would fail each
    // read-back comparison.
    if (!std::isfinite(x))
      continue;
    // Data files start at 6 or 15 digits and CSV is laid out for 9 or 17, so the two texts may
    // differ for the same number.
    std::string data = shortest(x, single, single ? 6 : 15);
    std::string csv = shortest(x, single, single ? 9 : 17);
    bool reads_back = single ? std::strtof(csv.c_str(), nullptr) == static_cast<float>(x) : std::strtod(csv.c_str(), nullptr) == x;
    // Where every digit of the printf form is needed, CSV is unchanged.
    std::string full = printf_shortest(x, single, single ? 9 : 17);
    // A search from one digit up finds the shortest form. If that equals the full form, no digit
    // can be dropped and the CSV text must be the same.
    bool needs_all = printf_shortest(x, single, 1) == full;
    if (data != printf_shortest(x, single, single ? 6 : 15) || !reads_back || (needs_all && csv != full)) {
      ADD_FAILURE() << "x = " << full << ": data " << data << ", csv " << csv;
      mismatches++;
    }
  }
}

TEST(DataFile, SavingReplacesTheFileWhole) {
  RT_CALL(m(), MS_set_ndataset)(1);
  RT_CALL(m(), MS_set_dataset)(0);
  // Puts main.k back to its default of 2.5, whatever earlier tests stored.
  RT_CALL(m(), MS_init_input_values)();
  TempDir dir;
  std::string real = dir.file("real.dat"), link = dir.file("link.dat");
  put(real, "old");
  // The mode is set explicitly, so the check below doesn't depend on the umask of the process.
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  int k[] = {K};
  // Written through the link on purpose: replacing the path as given would turn the link into a
  // plain file.
  ASSERT_EQ(RT_CALL(m(), MS_write_var_data)(link.c_str(), 1, k), 1);
  struct stat st;
  // lstat describes the link itself, whereas the stat call further down follows a path to its
  // file.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)); // the link stays, its file is replaced
  EXPECT_EQ(slurp(real), "real main.k =  2.5;\n\n");
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The -A option lists names that begin with a dot as well, so a hidden temporary file would be
  // counted; the two expected entries are real.dat and link.dat.
  std::string cmd = "ls -A '" + dir.path + "' | wc -l";
  FILE *p = popen(cmd.c_str(), "r");
  int entries = 0;
  ASSERT_EQ(fscanf(p, "%d", &entries), 1);
  pclose(p);
  EXPECT_EQ(entries, 2); // no temporary file left behind
}

struct Malformed {
  const char *text;
  // Parts of the text expected on stderr. An empty list means that nothing may be printed at all.
  std::vector<const char *> warnings;
  int stored; // the last entry of every text is good: main.k = 7
};

// A number counts as far as it forms one, as the C formats read it: a
// fraction in an integer field is cut off, a byte keeps its low 8 bits.
TEST(DataFile, NumbersReadAsFarAsTheyFormANumber) {
  RT_CALL(m(), MS_set_ndataset)(1);
  RT_CALL(m(), MS_set_dataset)(0);
  TempDir dir;
  std::string file = dir.file("loose.dat");
  // The count reads 2.5 as 2, and at time 10 it takes 1 from "1e3", stopping at the e. The byte
  // 300 becomes 300 - 256 = 44, and 1.5.3 ends at the second point.
  put(file, "integer main.count(t) = [0, 2.5, 10 1e3];\n"
            "byte main.flags[5] = 1 2 3 4 300;\n"
            "real main.k = 1.5.3;\n"
            "real main.inp(t) = [0, infinity, 1, -Infinity, 2, inf];\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(RT_CALL(m(), MS_read_var_data)(file.c_str(), 0, nullptr), 4);
  // Cutting a number short is accepted silently, unlike the entries of the next test.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::vector<double> times;
  EXPECT_EQ(rt_test::series_values<int>(m(), COUNT, &times), (std::vector<int>{2, 1}));
  EXPECT_EQ(times, (std::vector<double>{0, 10}));
  EXPECT_EQ(rt_test::series_values<unsigned char>(m(), FLAGS), (std::vector<unsigned char>{1, 2, 3, 4, 44}));
  EXPECT_EQ(rt_test::series_values<float>(m(), K), (std::vector<float>{1.5f}));
  EXPECT_EQ(rt_test::series_values<float>(m(), INP), (std::vector<float>{INFINITY, -INFINITY, INFINITY}));
}

TEST(DataFile, MalformedEntriesWarnAndChangeNothing) {
  RT_CALL(m(), MS_set_ndataset)(1);
  RT_CALL(m(), MS_set_dataset)(0);
  // Follows each case, so a result of 7 in main.k proves that reading went on after the bad entry.
  const char *good = "\nreal main.k = 7;\n";
  // With warnings, a stored count of 1 is the good entry alone. The "rael" case has 2, because
  // main.k = 2 was stored before the bad keyword and is then overwritten by 7.
  const Malformed cases[] = {
      {"real main.grid[3, 5](t) = 1;", {"Dimensions not the same size", "Mismatch in array declaration: main.grid"}, 1},
      {"real main.grid[3 4](t) = 1;", {"Missing ','", "Mismatch in array declaration: main.grid"}, 1},
      {"real main.grid(t) = 1;", {"Missing '['"}, 1},
      {"real main.inp(x) = 1;", {"Mismatch in domain names", "Mismatch in domain declaration: main.inp"}, 1},
      {"real main.inp = 1;", {"Missing '('"}, 1},
      {"double main.inp(t) = 1;", {"Mismatch in type variable: main.inp"}, 1},
      {"real main.grid[3,4](t) = 1, 2 x;", {"Failed to read floating point number", "Failed to load data: main.grid"}, 1},
      {"real main.inp(t) = [0, 1, 1, x];", {"Expected value", "Failed to load data: main.inp"}, 1},
      {"real main.inp(t) = [0, 1 1 2 ) ;", {"Expected ']' instead of: )"}, 1},
      {"real main.inp(t) = [0 ];", {"Expected value"}, 1},
      {"real main.inp(t) = [, 1];", {"Floating point number expected"}, 1},
      {"real main.inp(t) = [0, 1, 1, 2]", {"Expected ';'", "Failed to load data: main.inp"}, 1},
      {"real main.inp(t) : 3;", {"Expected '=' or ';'"}, 1},
      {"integer main.count(t) = [0, -];", {"Expected value"}, 1},
      {"byte main.flags[5] = 1 2 3 4 .5;", {"Failed to read integer number"}, 1},
      {"real main.inp(t) = [0, 1e39];", {"Expected value"}, 1},
      {"real main.inp(t) = 1e-50;", {"Failed to read floating point number"}, 1},
      {"double main.dd[2](t) = 1 1e400;", {"Failed to read floating point number"}, 1},
      {"real main.inp(t) = [1e400, 1];", {"Floating point number expected"}, 1},
      {"integer main.count(t) = [0, 1, 2 99999999999];", {"Expected value"}, 1},
      {"real 7 = 1;", {"Identifier expected"}, 1},
      {"real main.inp(t) = [10, 1, 0, 2, 5, 3];", {"Times not ascending: 0", "Failed to load data: main.inp"}, 1},
      {"real main.inp(t) = [0, 1, nan, 2];", {"Times not ascending: nan"}, 1},
      {"real main.inp(t) = [0, 1, -inf, 2];", {"Times not ascending: -inf"}, 1},
      {"reall main.inp(t) = [0, 1];", {"Unknown type keyword: reall"}, 1},
      {"real main.k = 2; rael main.inp(t) = 3;", {"Unknown type keyword: rael"}, 2},
      {"real main.inp(t) = [0, 4, 0, 5];", {}, 2},    // equal times are a step, as in step data
      {"real main.nothere(t) = [0, 1, 2, 3];", {}, 1}, // skipped silently
      {"REAL Main.Inp(T) = [0 4, 1 5];", {}, 2},      // letter case is free
  };
  TempDir dir;
  std::string file = dir.file("bad.dat");
  for (const Malformed &c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from the same inputs. GRID is emptied separately in the next statement, so
    // nothing stored by one case reaches the next.
    RT_CALL(m(), MS_init_input_values)();
    RT_CALL(m(), MS_set_var_data)(GRID, 0, nullptr, nullptr);
    std::vector<std::string> before;
    for (int v = 0; v < 11; v++)
      before.push_back(snapshot(v));
    put(file, std::string("# data\n") + c.text + good);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RT_CALL(m(), MS_read_var_data)(file.c_str(), 0, nullptr), c.stored);
    std::string err = testing::internal::GetCapturedStderr();
    for (const char *w : c.warnings)
      EXPECT_NE(err.find(w), std::string::npos) << err;
    if (c.warnings.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find("Error in data file: " + file + ", line "), std::string::npos) << err;
      // Starts at 1 because variable 0 is main.k, which the good entry changes in every case.
      for (int v = 1; v < 11; v++)
        EXPECT_EQ(snapshot(v), before[v]) << "variable " << v;
    }
    float k = 0;
    int n;
    double *t;
    void *v;
    RT_CALL(m(), MS_get_var_data)(K, &n, &t, &v);
    k = *static_cast<float *>(v);
    EXPECT_EQ(k, 7.0f);
  }
  // Lines ended by a carriage return alone are counted too.
  put(file, "\r\r\rreal main.inp(t) = [0, x];\r");
  testing::internal::CaptureStderr();
  EXPECT_EQ(RT_CALL(m(), MS_read_var_data)(file.c_str(), 0, nullptr), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(file + ", line 4"), std::string::npos);
  // Only listed variables are read.
  put(file, "real main.k = 1; real main.inp(t) = 9;");
  int only[] = {INP};
  // The file also sets main.k to 1; the value 7 left by the loop must survive because K isn't
  // listed.
  EXPECT_EQ(RT_CALL(m(), MS_read_var_data)(file.c_str(), 1, only), 1);
  int n;
  double *t;
  void *v;
  RT_CALL(m(), MS_get_var_data)(K, &n, &t, &v);
  EXPECT_EQ(*static_cast<float *>(v), 7.0f);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RT_CALL(m(), MS_read_var_data)(dir.file("missing.dat").c_str(), 0, nullptr), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not open"), std::string::npos);
}

TEST(StepDataOutput, FilesInEveryFormatAndCommands) {
  RT_CALL(m(), MS_set_ndataset)(1);
  RT_CALL(m(), MS_set_dataset)(0);
  TempDir dir;
  TESK_VARIABLE *grid = RT_CALL(m(), MS_var)(GRID);
  std::vector<float> g;
  // Three times of 12 elements.
  for (int i = 0; i < 36; i++)
    g.push_back(i * 0.1f);
  double t[] = {0, 1, 2.5};
  RT_CALL(m(), MS_set_var_data)(GRID, 3, t, g.data());
  std::string want = snapshot(GRID);
  auto write = RT_CALL(m(), MS_write_var_to_file);
  // The null pointer checks that a call without a format also writes a file that can be read back.
  for (const char *format : {"a", "b", "t", "binary", static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(format ? format : "(none)");
    std::string file = dir.file("grid.stp");
    write(MS_INIT_FILE, grid, file.c_str(), format);
    // With the series emptied, the snapshot after the next call can only get its data from the
    // file.
    RT_CALL(m(), MS_set_var_data)(GRID, 0, nullptr, nullptr);
    ASSERT_EQ(RT_CALL(m(), MS_set_lazy_filename)(GRID, file.c_str()), 1);
    EXPECT_EQ(snapshot(GRID), want);
    // The file name is withdrawn before the data is set again, so that the next format is written
    // from memory.
    RT_CALL(m(), MS_set_lazy_filename)(GRID, nullptr);
    RT_CALL(m(), MS_set_var_data)(GRID, 3, t, g.data());
  }
  std::string out = dir.file("piped.stp");
  // The command reads the step data from its standard input; the redirection shows that a shell
  // runs it.
  write(MS_INIT_PROGRAM, grid, ("cat > '" + out + "'").c_str(), "t");
  RT_CALL(m(), MS_set_lazy_filename)(GRID, out.c_str());
  EXPECT_EQ(snapshot(GRID), want);
  RT_CALL(m(), MS_set_lazy_filename)(GRID, nullptr);
  RT_CALL(m(), MS_set_var_data)(GRID, 3, t, g.data());

  testing::internal::CaptureStderr();
  std::string never = dir.file("never.stp");
  write(MS_INIT_FILE, grid, never.c_str(), "x");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unknown format x for variable main.grid"), std::string::npos) << err;
  // The format must be refused before the file is opened, or an empty file would be left.
  EXPECT_NE(access(never.c_str(), F_OK), 0);

  // A command that reads nothing: reported, and this process lives on.
  std::vector<float> big(12 * 20000, 1.0f);
  // 20000 times of 12 values are several hundred kilobytes even as text, more than a pipe normally
  // buffers, so the writer is sure to notice that nobody reads.
  std::vector<double> bt(20000);
  for (size_t i = 0; i < bt.size(); i++)
    bt[i] = static_cast<double>(i);
  RT_CALL(m(), MS_set_var_data)(GRID, 20000, bt.data(), big.data());
  testing::internal::CaptureStderr();
  // The command itself succeeds, so the reported failure has to come from the writing and not from
  // the exit status.
  write(MS_INIT_PROGRAM, grid, "exit 0", "t");
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Failed to write main.grid"), std::string::npos) << err;
  testing::internal::CaptureStderr();
  write(MS_INIT_FILE, grid, (dir.path + "/no/dir/x.stp").c_str(), "b");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to open file"), std::string::npos);
}

} // namespace
