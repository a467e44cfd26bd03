/*
 * Exercises the step-data library through its public calls, with temporary files as streams. A
 * series is written through one handle, the handle is closed so that the end mark is written and
 * flushed, and the stream is rewound before a second handle reads it. The damage tests share a
 * pair of helpers: one returns a small series as bytes, and the other puts bytes, cut or patched,
 * back into a file and reports how many steps were read and whether reading failed. Expected
 * values are generated again from the step number rather than stored.
 */
#include "stepio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Builds a header for writing. The texts are copied without a length check, so name and domain
// must each stay under 256 characters and dims within MD_MAX_DIMS entries. Empty dims make a
// scalar.
MD_header make_header(const char *name, const char *domain, int type, std::vector<int> dims) {
  MD_header h;
  std::memset(&h, 0, sizeof h);
  std::strcpy(h.name, name);
  std::strcpy(h.domain, domain);
  h.type = type;
  h.ndim = static_cast<int>(dims.size());
  for (size_t i = 0; i < dims.size(); i++)
    h.sizes[i] = dims[i];
  return h;
}

// Bytes per element, the same mapping the library uses; the tests size their buffers by it.
int elem_size(int type) { return type == 4 ? 8 : type == 5 ? 1 : 4; }

// Values of step k for element i, in the storage type, including awkward
// ones: non-finite reals, extremes of each type, digits a short format loses.
void fill(int type, long n, int k, std::vector<unsigned char> &out) {
  out.assign(static_cast<size_t>(n * elem_size(type)), 0);
  for (long i = 0; i < n; i++) {
    double x = (k + 1) * 1.0 / 3.0 + static_cast<double>(i) * 1e-7;
    switch (type) {
    case 0: {
      // The special values sit in slots 1 to 3, so a scalar gets only the ordinary value and a
      // case needs four elements to cover them all. The smallest subnormal may raise a range error
      // in strtof, yet the text reader must accept it.
      float f = i == 1 ? NAN : i == 2 ? -INFINITY : i == 3 ? std::numeric_limits<float>::denorm_min() : static_cast<float>(x);
      std::memcpy(&out[i * 4], &f, 4);
      break;
    }
    case 4: {
      double d = i == 1 ? INFINITY : i == 2 ? -0.0 : i == 3 ? std::numeric_limits<double>::max() : x;
      std::memcpy(&out[i * 8], &d, 8);
      break;
    }
    case 5:
      // Wraps into 0 to 255: element 6 of step 4 gives 222 + 404 = 626, stored as 114.
      out[i] = static_cast<unsigned char>((i * 37 + k * 101) & 0xff);
      break;
    default: {
      int v = i == 1 ? std::numeric_limits<int>::min() : i == 2 ? std::numeric_limits<int>::max() : static_cast<int>(i * 1000 - k);
      std::memcpy(&out[i * 4], &v, 4);
    }
    }
  }
}

// Compares element by element; NaN equals NaN, -0.0 must stay -0.0.
bool same_values(int type, const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
  if (a.size() != b.size())
    return false;
  if (type == 0 || type == 4) {
    size_t es = elem_size(type);
    for (size_t off = 0; off < a.size(); off += es) {
      double x, y;
      if (type == 0) {
        float fx, fy;
        std::memcpy(&fx, &a[off], 4);
        std::memcpy(&fy, &b[off], 4);
        // Widening a float to double is exact, so one comparison serves both types.
        x = fx;
        y = fy;
      } else {
        std::memcpy(&x, &a[off], 8);
        std::memcpy(&y, &b[off], 8);
      }
      // A NaN matches another whatever its sign or payload bits. The sign test is needed because
      // -0.0 == 0.0 holds.
      if (std::isnan(x) ? !std::isnan(y) : (x != y || std::signbit(x) != std::signbit(y)))
        return false;
    }
    return true;
  }
  return a == b;
}

// One case of the round trip: the writing mode, the storage type code and the dimensions, where an
// empty list means a single element.
struct RoundTrip {
  const char *mode;
  int type;
  std::vector<int> dims;
};

TEST(Stepio, SeriesReadBackWithSameHeaderTimesAndValues) {
  const RoundTrip cases[] = {
      {"wb", 0, {}},     {"wt", 0, {3, 4}}, {"wa", 0, {2, 3}}, {"wb", 4, {5}},    {"wt", 4, {}},
      {"wa", 4, {2, 2}}, {"wb", 1, {4}},    {"wt", 2, {}},     {"wa", 1, {2, 5}}, {"wb", 5, {7}},
      {"wt", 5, {3}},    {"wa", 5, {}},
  };
  const double times[] = {0.0, 0.1, 1.0 / 3.0, 1e-300, 12345.678901234567};
  for (const RoundTrip &c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " type " + std::to_string(c.type));
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    // Scalars go without a domain, so both the empty and the filled domain field are read back.
    MD_header h = make_header("main.X", c.dims.empty() ? "" : "t", c.type, c.dims);
    long n = MD_step_size(&h);
    ASSERT_GT(n, 0);
    int w = MD_open(f, &h, c.mode);
    ASSERT_GT(w, 0);
    std::vector<unsigned char> vals;
    for (int k = 0; k < 5; k++) {
      fill(c.type, n, k, vals);
      ASSERT_EQ(MD_write_step(w, times[k], vals.data()), 1);
    }
    EXPECT_EQ(MD_close(w), 1);
    // Besides going back to the start, this is the repositioning that C requires between writing
    // and reading on one stream.
    rewind(f);

    MD_header back;
    // Fills the header with junk so that a field MD_open left unset would show up in the
    // comparisons below.
    std::memset(&back, 0x55, sizeof back);
    int r = MD_open(f, &back, "r");
    ASSERT_GT(r, 0);
    EXPECT_STREQ(back.name, h.name);
    EXPECT_STREQ(back.domain, h.domain);
    EXPECT_EQ(back.type, h.type);
    ASSERT_EQ(back.ndim, h.ndim);
    for (int i = 0; i < h.ndim; i++)
      EXPECT_EQ(back.sizes[i], h.sizes[i]);
    std::vector<unsigned char> got(vals.size()), want;
    double t = -1;
    for (int k = 0; k < 5; k++) {
      ASSERT_EQ(MD_read_step(r, &t, got.data()), 1) << "step " << k;
      EXPECT_EQ(t, times[k]);
      fill(c.type, n, k, want);
      EXPECT_TRUE(same_values(c.type, got, want)) << "step " << k;
    }
    // The sixth read meets the end mark. It returns 0 just as damage would, so MD_failed has to
    // confirm a regular end.
    EXPECT_EQ(MD_read_step(r, &t, got.data()), 0);
    EXPECT_EQ(MD_failed(r), 0);
    MD_close(r);
    fclose(f);
  }
}

// Writes a two-step series of a 3-element real variable in `mode` and
// returns the bytes.
std::string two_steps(const char *mode) {
  FILE *f = tmpfile();
  // The tests below cut and patch the result by position, so they depend on this name, size and
  // type. In binary form the header takes 542 bytes, each step 1 + 8 + 12 = 21 and the end mark 1,
  // which makes 585.
  MD_header h = make_header("main.v", "t", 0, {3});
  int w = MD_open(f, &h, mode);
  float v[3] = {1, 2, 3};
  MD_write_step(w, 0.0, v);
  MD_write_step(w, 1.0, v);
  MD_close(w);
  std::string bytes;
  rewind(f);
  int c;
  while ((c = getc(f)) != EOF)
    bytes += static_cast<char>(c);
  fclose(f);
  return bytes;
}

// Reads all steps of `bytes`; returns the count and whether it failed.
std::pair<int, int> read_all(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  MD_header h;
  int r = MD_open(f, &h, "r");
  if (r <= 0) {
    fclose(f);
    return {-1, 1};
  }
  // MD_read_step is not told the buffer's size, so one step of the given series must fit into
  // these 12 bytes.
  float v[3];
  double t;
  int n = 0;
  while (MD_read_step(r, &t, v))
    n++;
  // Must come before MD_close: MD_failed returns 1 for a handle no longer in use.
  int failed = MD_failed(r);
  MD_close(r);
  fclose(f);
  return {n, failed};
}

TEST(Stepio, DamagedFilesAreToldApartFromTheirEnd) {
  for (const char *mode : {"wb", "wt", "wa"}) {
    SCOPED_TRACE(mode);
    std::string whole = two_steps(mode);
    EXPECT_EQ(read_all(whole), std::make_pair(2, 0));
    // Cut inside the last step (after its time, before its last value).
    std::string cut = whole.substr(0, whole.size() - (mode[1] == 'b' ? 5 : 7));
    // In binary, 5 bytes are the end mark and the last float, leaving 8 of 12 value bytes. In
    // text, 7 characters are the separator, "3", the newline and "end" with its newline, so the
    // third value is missing.
    EXPECT_EQ(read_all(cut), std::make_pair(1, 1));
    // Cut after a whole step: the missing end mark tells.
    std::string unended = whole.substr(0, whole.size() - (mode[1] == 'b' ? 1 : 4));
    EXPECT_EQ(read_all(unended), std::make_pair(2, 1));
  }
  std::string text = two_steps("wt");
  // The last '2' is the middle value of the second step, so the first step still reads.
  text.replace(text.rfind('2'), 1, "x");
  EXPECT_EQ(read_all(text), std::make_pair(1, 1));
  // A header that is not one: no handle at all.
  EXPECT_EQ(read_all("hello\n").first, -1);
  EXPECT_EQ(read_all("TESKSTEP text 1\nname a\ndomain\ntype 3\ndims 0\n").first, -1);
  EXPECT_EQ(read_all("TESKSTEP text 1\nname a\ndomain\ntype 0\ndims 1 -4\n").first, -1);
  EXPECT_EQ(read_all("").first, -1);
  // First lines as long as the form line may be, and one longer.
  EXPECT_EQ(read_all("TESKSTEP text TESKSTEP text 123\n").first, -1);
  // The 31 characters above just fill MD_open's 32-byte buffer and fail the comparison with the
  // form lines; these 32 are already refused by read_line.
  EXPECT_EQ(read_all("TESKSTEP text TESKSTEP text 1234\n").first, -1);
  EXPECT_EQ(read_all("TESKSTEP text 1 \nname a\ndomain\ntype 0\ndims 0\nend\n").first, -1);
}

// What a reader would otherwise take for something else is refused: a
// type code beyond 32 bits, a number beyond its type's range, a NUL or a
// line end inside a name.
TEST(Stepio, NothingIsMisread) {
  using namespace std::string_literals;
  const std::string text = "TESKSTEP text 1\nname a\ndomain\n";
  const struct {
    // Inputs with a NUL need the s suffix, since a plain literal would end there. The type codes
    // are chosen so that cutting them to 32 bits would give valid ones: 4294967296 becomes 0 and
    // 4294967300 becomes 4.
    std::string bytes;
    std::pair<int, int> expected;  // steps read and failure; -1: no header
  } cases[] = {
      {text + "type 4294967296\ndims 0\nend\n", {-1, 1}},
      {text + "type 4294967300\ndims 0\nend\n", {-1, 1}},
      {text + "type 0\ndims 0\nstep 0 1e39\nend\n", {0, 1}},
      {text + "type 0\ndims 0\nstep 0 -1e39\nend\n", {0, 1}},
      {text + "type 0\ndims 0\nstep 0 1e-50\nend\n", {0, 1}},
      {text + "type 4\ndims 0\nstep 0 1e400\nend\n", {0, 1}},
      {text + "type 4\ndims 0\nstep 0 1e-400\nend\n", {0, 1}},
      {text + "type 4\ndims 0\nstep 1e400 1\nend\n", {0, 1}},
      {text + "type 1\ndims 0\nstep 0 4294967296\nend\n", {0, 1}},
      // The smallest numbers, zero and the infinities read as written.
      {text + "type 0\ndims 0\nstep 0 1.40129846e-45\nstep 1 -inf\nstep 2 0\nend\n", {3, 0}},
      {text + "type 4\ndims 0\nstep 0 4.9406564584124654e-324\nstep 1 1e-400x\nend\n", {1, 1}},
      {"TESKSTEP text 1\nname a\0b\ndomain\ntype 0\ndims 0\nend\n"s, {-1, 1}},
      {"TESKSTEP text 1\nname a\ndomain t\0u\ntype 0\ndims 0\nend\n"s, {-1, 1}},
      {"TESKSTEP text 1\nname a\ndomain\ntype 0\ndims 0\nstep 0 1\0 2\nend\n"s, {0, 1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(read_all(c.bytes), c.expected);
  }
  // Binary names: a line end (which the writer refuses), no terminator,
  // or bytes after it.
  std::string binary = two_steps("wb");
  const size_t name = strlen("TESKSTEP binary 1\n");
  ASSERT_EQ(read_all(binary), std::make_pair(2, 0));
  // Offset 2 falls inside "main.v" and is refused as a line end. Offsets 100 and 255 lie in the
  // name's zero padding and 511 is the last byte of the domain's, where any non-zero byte is
  // refused.
  for (size_t at : {name + 2, name + 100, name + 255, name + 256 + 255}) {
    std::string damaged = binary;
    damaged[at] = at == name + 2 ? '\n' : 'x';
    EXPECT_EQ(read_all(damaged).first, -1) << at;
  }
  FILE *f = tmpfile();
  for (const char *bad : {"main\nv", "main.v\r"}) {
    MD_header h = make_header(bad, "", 0, {});
    EXPECT_EQ(MD_open(f, &h, "wb"), 0);
  }
  fclose(f);
}

TEST(Stepio, RefusesBadModesHeadersAndHandles) {
  FILE *f = tmpfile();
  MD_header h = make_header("main.v", "", 3, {});
  EXPECT_EQ(MD_open(f, &h, "wb"), 0); // void has no data
  // Each refusal below needs the earlier fault corrected first, or it would pass for the wrong
  // reason.
  h.type = 0;
  EXPECT_EQ(MD_open(f, &h, "wx"), 0);
  h.ndim = MD_MAX_DIMS + 1;
  EXPECT_EQ(MD_open(f, &h, "wb"), 0);
  h.ndim = 2;
  // The product is 2^40 elements, beyond the INT_MAX / 8 limit (268435455) of MD_step_size,
  // although each size alone is valid.
  h.sizes[0] = 1 << 20;
  h.sizes[1] = 1 << 20;
  EXPECT_EQ(MD_open(f, &h, "wt"), 0);
  double t = 0;
  float v = 0;
  EXPECT_EQ(MD_read_step(12345, &t, &v), 0);
  EXPECT_EQ(MD_write_step(-1, 0.0, &v), 0);
  EXPECT_EQ(MD_close(0), 0);
  // 256 + 256 + 4 + 4 + 276 * 4 = 1624.
  EXPECT_EQ(sizeof(MD_header), 1624u);
  fclose(f);
}

TEST(Stepio, TextFormIsReadable) {
  std::string text = two_steps("wa");
  EXPECT_EQ(text, "TESKSTEP text 1\nname main.v\ndomain t\ntype 0\ndims 1 3\n"
                  "step 0\n1 2 3\nstep 1\n1 2 3\nend\n");
}

TEST(Stepio, SeriesFollowEachOtherInOneStream) {
  for (const char *mode : {"wb", "wt"}) {
    SCOPED_TRACE(mode);
    FILE *f = tmpfile();
    for (int k = 0; k < 2; k++) {
      MD_header h = make_header(k ? "main.b" : "main.a", "t", 4, {});
      int w = MD_open(f, &h, mode);
      ASSERT_GT(w, 0);
      // The first series gets one step and the second two, so reading across a boundary would
      // change the counts.
      for (int i = 0; i <= k; i++) {
        double v = 10.0 * k + i;
        MD_write_step(w, i, &v);
      }
      ASSERT_EQ(MD_close(w), 1);
    }
    rewind(f);
    for (int k = 0; k < 2; k++) {
      MD_header h;
      int r = MD_open(f, &h, "r");
      ASSERT_GT(r, 0);
      EXPECT_STREQ(h.name, k ? "main.b" : "main.a");
      double t, v;
      int n = 0;
      // The loop has to run until 0 is returned: that last call consumes the end mark, and in text
      // form its newline too, leaving the stream at the first line of the next series.
      while (MD_read_step(r, &t, &v)) {
        EXPECT_EQ(v, 10.0 * k + n);
        n++;
      }
      EXPECT_EQ(n, k + 1);
      EXPECT_EQ(MD_failed(r), 0);
      MD_close(r);
    }
    fclose(f);
  }
}

} // namespace
