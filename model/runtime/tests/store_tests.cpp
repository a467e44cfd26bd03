// The data store of the fixture model, bound through its ordinal table:
// datasets, series, resets, selections, edits, extremes, non-finite values,
// lazily loaded data, results and history of a run.
#include "model_client.h"

#include "stepio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using rt_test::fixture;
using rt_test::TempDir;

namespace {

// Positions in the fixture's variable table, which the numbers must follow. Order matters beyond
// lookup: the non-finite report lists DD before Y because it comes first in the table.
enum { K = 0, INP = 1, GRID = 2, COUNT = 3, FLAGS = 4, DD = 5, ON = 6, Y = 7, COLOUR = 8, F = 9, PREV = 10 };

const rt_test::Model &m() { return fixture(); }

// The count is set first, because selecting a dataset beyond the present count leaves the current
// one unchanged.
void datasets(int n, int current) {
  RT_CALL(m(), MS_set_ndataset)(n);
  RT_CALL(m(), MS_set_dataset)(current);
}

// Returns the points one after another in a flat vector, so three points of the two-element DD
// give six values. T has to be the storage type of the variable: float for INP, double for DD, int
// for COUNT, unsigned char for FLAGS.
template <typename T> std::vector<T> values_of(int var, std::vector<double> *times = nullptr) {
  return rt_test::series_values<T>(m(), var, times);
}

// Sets samples 0, 1, ..., 10 on main.inp with the value 10 t.
void ramp_on_inp() {
  std::vector<double> t;
  std::vector<float> v;
  for (int i = 0; i <= 10; i++) {
    t.push_back(i);
    v.push_back(10.0f * i);
  }
  // A failed ASSERT in a helper returns from the helper only; the test that called it goes on.
  ASSERT_EQ(RT_CALL(m(), MS_set_var_data)(INP, 11, t.data(), v.data()), 1);
}

// Writes a step-data file of a scalar real variable with the given steps;
// `cut` bytes are taken off the end to make a damaged file.
void write_steps(const std::string &file, const char *name, int type, const std::vector<std::pair<double, float>> &steps,
                 const char *mode = "wb", long cut = 0) {
  FILE *f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  MD_header h;
  // Zeroing the header leaves the number of dimensions at 0, which makes the series a scalar.
  std::memset(&h, 0, sizeof h);
  std::strcpy(h.name, name);
  std::strcpy(h.domain, "t");
  h.type = type;
  int w = MD_open(f, &h, mode);
  ASSERT_GT(w, 0);
  for (const auto &s : steps)
    MD_write_step(w, s.first, &s.second);
  MD_close(w);
  std::fclose(f);
  // The length is taken after the file was closed, so that buffered bytes are counted, and the
  // last `cut` bytes are then removed.
  if (cut) {
    long size = 0;
    FILE *g = std::fopen(file.c_str(), "rb");
    std::fseek(g, 0, SEEK_END);
    size = std::ftell(g);
    std::fclose(g);
    ASSERT_EQ(truncate(file.c_str(), size - cut), 0);
  }
}

TEST(Datasets, ShrinkingDropsDataAndMovesTheCurrentDataset) {
  // Dataset 2 is current when the count goes from 3 to 2, so the current dataset has to move to 1,
  // the last one left.
  datasets(3, 2);
  double t = 1.0;
  float v = 7.0f;
  ASSERT_EQ(RT_CALL(m(), MS_set_var_data)(K, 1, &t, &v), 1);
  EXPECT_EQ(RT_CALL(m(), MS_get_dataset)(), 2);
  RT_CALL(m(), MS_set_ndataset)(2);
  EXPECT_EQ(RT_CALL(m(), MS_get_ndataset)(), 2);
  EXPECT_EQ(RT_CALL(m(), MS_get_dataset)(), 1);
  // The call returns its argument even when it is out of range; only MS_get_dataset tells that the
  // current dataset is still 1.
  EXPECT_EQ(RT_CALL(m(), MS_set_dataset)(5), 5);
  EXPECT_EQ(RT_CALL(m(), MS_get_dataset)(), 1);
  RT_CALL(m(), MS_set_ndataset)(0); // ignored
  EXPECT_EQ(RT_CALL(m(), MS_get_ndataset)(), 2);
  // Growing again creates an empty dataset 2: the 7 stored before the shrinking does not come
  // back. An empty variable gives the result 0 and sets the count to 0, and the pointers that are
  // not wanted may be null.
  datasets(3, 2);
  int n = -1;
  EXPECT_EQ(RT_CALL(m(), MS_get_var_data)(K, &n, nullptr, nullptr), 0);
  EXPECT_EQ(n, 0);
  // Datasets are parallel copies: dataset 0 keeps its own series.
  RT_CALL(m(), MS_set_dataset)(0);
  float w = 3.0f;
  RT_CALL(m(), MS_set_var_data)(K, 1, &t, &w);
  RT_CALL(m(), MS_set_dataset)(1);
  EXPECT_EQ(RT_CALL(m(), MS_get_var_data)(K, &n, nullptr, nullptr), 0);
  RT_CALL(m(), MS_set_dataset)(0);
  EXPECT_EQ(values_of<float>(K), std::vector<float>{3.0f});
}

TEST(Series, SetGetAndReuse) {
  datasets(1, 0);
  double t[] = {0, 1, 2};
  // DD has two elements, so three points need six values, ordered by time.
  double dd[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(RT_CALL(m(), MS_set_var_data)(DD, 3, t, dd), 1);
  std::vector<double> times;
  EXPECT_EQ(values_of<double>(DD, &times), std::vector<double>(dd, dd + 6));
  EXPECT_EQ(times, std::vector<double>(t, t + 3));
  // Passing the store's own arrays back, shortened, keeps the values.
  int n;
  double *st;
  void *sv;
  RT_CALL(m(), MS_get_var_data)(DD, &n, &st, &sv);
  // Drops the first point by passing pointers into the store's own arrays: one time further and,
  // with two elements per point, two values further. Source and destination overlap, so the values
  // must survive being moved onto themselves.
  ASSERT_EQ(RT_CALL(m(), MS_set_var_data)(DD, 2, st + 1, static_cast<double *>(sv) + 2), 1);
  EXPECT_EQ(values_of<double>(DD, &times), (std::vector<double>{3, 4, 5, 6}));
  EXPECT_EQ(times, (std::vector<double>{1, 2}));
  RT_CALL(m(), MS_get_var_data)(DD, &n, &st, &sv);
  ASSERT_EQ(RT_CALL(m(), MS_set_var_data)(DD, 2, st, sv), 1); // same count, same arrays
  EXPECT_EQ(values_of<double>(DD), (std::vector<double>{3, 4, 5, 6}));

  // An unknown variable and a negative count are refused with 0. A count of 0 is valid: it empties
  // the variable and returns 1, and the arrays may then be null.
  EXPECT_EQ(RT_CALL(m(), MS_set_var_data)(-1, 1, t, dd), 0);
  EXPECT_EQ(RT_CALL(m(), MS_set_var_data)(DD, -2, t, dd), 0);
  EXPECT_EQ(RT_CALL(m(), MS_set_var_data)(DD, 0, nullptr, nullptr), 1);
  EXPECT_EQ(RT_CALL(m(), MS_get_var_data)(DD, &n, &st, &sv), 0);
  EXPECT_EQ(n, 0);
  // For an unknown variable the output is not written at all, whereas an empty variable has its
  // count set to 0.
  int untouched = 99;
  EXPECT_EQ(RT_CALL(m(), MS_get_var_time)(77, &untouched, nullptr), 0);
  EXPECT_EQ(untouched, 99);
}

TEST(Series, ResetRestoresBuiltInData) {
  datasets(1, 0);
  auto reset = RT_CALL(m(), MS_reset_var_data);
  double t = 4;
  float v = 9;
  // One foreign point replaces the built-in series, so that the three points found after the reset
  // must come from the model's initial data.
  RT_CALL(m(), MS_set_var_data)(INP, 1, &t, &v);
  EXPECT_EQ(reset(INP), 1);
  std::vector<double> times;
  EXPECT_EQ(values_of<float>(INP, &times), (std::vector<float>{1, 3, 2}));
  EXPECT_EQ(times, (std::vector<double>{0, 5, 10}));
  EXPECT_EQ(reset(FLAGS), 1);
  EXPECT_EQ(values_of<unsigned char>(FLAGS), (std::vector<unsigned char>{1, 2, 3, 4, 250}));
  EXPECT_EQ(reset(ON), 0); // no initial data: stays empty
  EXPECT_EQ(values_of<int>(ON).size(), 0u);
  // The temporary vector lives until the end of the full statement, which covers the call. GRID
  // has 3 x 4 = 12 elements.
  RT_CALL(m(), MS_set_var_data)(GRID, 1, &t, std::vector<float>(12, 1.0f).data());
  EXPECT_EQ(reset(GRID), 0); // a computed variable is left alone
  EXPECT_EQ(values_of<float>(GRID).size(), 12u);
  EXPECT_EQ(reset(-1), 0);
  // Gives the inputs their built-in data in one call; K comes back as 2.5.
  RT_CALL(m(), MS_init_input_values)();
  EXPECT_EQ(values_of<float>(K), std::vector<float>{2.5f});
}

TEST(Series, ResetFromFilesAndPrograms) {
  datasets(1, 0);
  TempDir dir;
  // This is the model's own variable record, not a private copy. The two fields changed below are
  // saved here and put back at the end, otherwise later tests would reset main.inp from deleted
  // files.
  TESK_VARIABLE *inp = RT_CALL(m(), MS_var)(INP);
  int kind = inp->init_kind;
  void *data = inp->init_data;
  std::string good = dir.file("inp.stp");
  write_steps(good, "main.inp", MS_TYPE_REAL, {{0, 1.5f}, {2, 2.5f}, {4, 3.5f}});

  inp->init_kind = MS_INIT_FILE;
  // The record holds a bare pointer into this string, so the string must stay alive and unchanged
  // until the reset has run.
  inp->init_data = const_cast<char *>(good.c_str());
  EXPECT_EQ(RT_CALL(m(), MS_reset_var_data)(INP), 1);
  EXPECT_EQ(values_of<float>(INP), (std::vector<float>{1.5f, 2.5f, 3.5f}));

  // The program's standard output is read as step data, so cat on the good file must give the same
  // series as reading it directly.
  std::string cmd = "cat '" + good + "'";
  inp->init_kind = MS_INIT_PROGRAM;
  inp->init_data = const_cast<char *>(cmd.c_str());
  // Emptied first, because the program yields the values that are already stored and a reset that
  // did nothing would go unnoticed.
  RT_CALL(m(), MS_set_var_data)(INP, 0, nullptr, nullptr);
  EXPECT_EQ(RT_CALL(m(), MS_reset_var_data)(INP), 1);
  EXPECT_EQ(values_of<float>(INP), (std::vector<float>{1.5f, 2.5f, 3.5f}));

  // Damaged, mismatched, backwards or missing sources leave no data.
  std::string cut = dir.file("cut.stp"), wrong = dir.file("wrong.stp"), back = dir.file("back.stp");
  // The sources are bad in different ways: the text file loses its last 3 bytes, the second
  // declares double where main.inp is real, the third goes from time 2 back to 1, and the fourth
  // is never created.
  write_steps(cut, "main.inp", MS_TYPE_REAL, {{0, 1}, {1, 2}}, "wt", 3);
  write_steps(wrong, "main.inp", MS_TYPE_DOUBLE, {{0, 1}});
  write_steps(back, "main.inp", MS_TYPE_REAL, {{0, 1}, {2, 2}, {1, 3}});
  std::string missing = dir.file("none.stp");
  inp->init_kind = MS_INIT_FILE;
  for (const std::string *f : {&cut, &wrong, &back, &missing}) {
    inp->init_data = const_cast<char *>(f->c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(RT_CALL(m(), MS_reset_var_data)(INP), 0) << *f;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("<Read/write data>"), std::string::npos) << err;
    // A failed reset leaves the variable empty; it does not keep the series it had before.
    EXPECT_EQ(values_of<float>(INP).size(), 0u) << *f;
  }
  testing::internal::CaptureStderr();
  inp->init_data = const_cast<char *>(wrong.c_str());
  RT_CALL(m(), MS_reset_var_data)(INP);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("FILE " + wrong + ": <Read/write data> Mismatch in type for reading main.inp"),
            std::string::npos);
  inp->init_kind = kind;
  inp->init_data = data;
  // With the original fields restored, this puts the built-in series back for the tests that
  // follow.
  RT_CALL(m(), MS_reset_var_data)(INP);
}

// Appends one series to an open stream.
void append_series(FILE *f, const char *name, int type, double t, const void *value) {
  MD_header h;
  std::memset(&h, 0, sizeof h);
  std::strcpy(h.name, name);
  std::strcpy(h.domain, "t");
  h.type = type;
  // Closing the writer ends the series but leaves the stream open, so the caller can append
  // another series behind it and closes the stream itself.
  int w = MD_open(f, &h, "wb");
  ASSERT_GT(w, 0);
  MD_write_step(w, t, value);
  MD_close(w);
}

TEST(Series, ARefusedSeriesIsReadOverSoTheNextOneIsFound) {
  datasets(1, 0);
  // Gives main.inp and main.k known values: the first must survive the refused series, the second
  // must change.
  RT_CALL(m(), MS_init_input_values)();
  TempDir dir;
  std::string data = dir.file("two.stp"), tmpl = dir.file("two.sce");
  FILE *f = std::fopen(data.c_str(), "wb");
  double wrong = 1.0;
  float k = 42.0f;
  // The step is stored as a double although main.inp is real. To find the next header the reader
  // has to skip by the type in the file, not by the type of the variable.
  append_series(f, "main.inp", MS_TYPE_DOUBLE, 0.0, &wrong);
  append_series(f, "main.k", MS_TYPE_REAL, 0.0, &k);
  std::fclose(f);
  // The temporary stream is destroyed at the end of this statement, which writes the template to
  // disk before it is loaded.
  std::ofstream(tmpl) << "DIRECTORY(\"" << dir.path << "\");\nFILE(\"two.stp\", \"r\") = main.inp, main.k;\n";
  testing::internal::CaptureStderr();
  RT_CALL(m(), MS_load_scenario)(tmpl.c_str(), 0, nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Mismatch in type for reading main.inp"), std::string::npos) << err;
  // A series refused during a scenario load leaves the old data in place, unlike a failed reset,
  // which empties the variable.
  EXPECT_EQ(values_of<float>(INP), (std::vector<float>{1, 3, 2})); // as before
  EXPECT_EQ(values_of<float>(K), std::vector<float>{42.0f});
}

// A step-data file can claim any step size; one beyond the memory at hand
// is refused with a message, never the end of the process.
TEST(SeriesDeathTest, AnOversizedSeriesIsRefusedNotFatal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  datasets(1, 0);
  TempDir dir;
  std::string file = dir.file("huge.stp");
  FILE *f = std::fopen(file.c_str(), "wb");
  MD_header h;
  std::memset(&h, 0, sizeof h);
  std::strcpy(h.name, "main.inp");
  h.type = MS_TYPE_REAL;
  h.ndim = 2;
  // The exact size is 16000 x 16000 x 4 = 1,024,000,000 bytes. No step is written, so the file
  // stays tiny and the claim is in the header alone.
  h.sizes[0] = h.sizes[1] = 16000; // 1 GB a step
  int w = MD_open(f, &h, "wb");
  ASSERT_GT(w, 0);
  MD_close(w);
  std::fclose(f);
  // Runs in the child process of the death test. The memory limit and the changed variable record
  // therefore vanish with the child, and the parent needs no clean-up.
  auto reset_with_little_memory = [&file] {
    struct rlimit lim;
    // 512 << 20 bytes is 512 MiB, about half of one step as claimed, so an attempt to allocate the
    // step cannot succeed.
    lim.rlim_cur = lim.rlim_max = 512u << 20;
    setrlimit(RLIMIT_AS, &lim);
    TESK_VARIABLE *inp = RT_CALL(m(), MS_var)(INP);
    inp->init_kind = MS_INIT_FILE;
    inp->init_data = const_cast<char *>(file.c_str());
    // The exit code carries the result to the parent: 0 if the reset was refused, 3 if it claimed
    // success. Dying on the allocation would give neither.
    std::exit(RT_CALL(m(), MS_reset_var_data)(INP) == 0 ? 0 : 3);
  };
  // The refusal names the dimensions, since main.inp is a scalar and the header declares two.
  EXPECT_EXIT(reset_with_little_memory(), testing::ExitedWithCode(0),
              "Mismatch in number of dims for reading main.inp");
#endif
}

struct Window {
  double t0, t1;
  // The expected return code: 0 for no data in the window, 1 when both ends are stored points, 2
  // when the first point is interpolated, 3 when the last one is, and 4 when both are.
  int code;
  std::vector<double> times;
  std::vector<float> values;
};

TEST(Selection, TimeWindowsOnASampledSeries) {
  datasets(1, 0);
  ramp_on_inp();
  // The ramp makes the expected values easy to read: at 2.5 it lies between 20 and 30 and gives
  // 25. An end outside the samples is clipped, not extrapolated, so -5 .. 1 starts at the stored
  // time 0 and still has code 1.
  const Window cases[] = {
      {2.5, 4, 2, {2.5, 3, 4}, {25, 30, 40}},
      {3, 4.5, 3, {3, 4, 4.5}, {30, 40, 45}},
      {2.5, 3.5, 4, {2.5, 3, 3.5}, {25, 30, 35}},
      {2.2, 2.7, 4, {2.2, 2.7}, {22, 27}}, // both ends inside one interval
      {-5, 1, 1, {0, 1}, {0, 10}},
      {9, 50, 1, {9, 10}, {90, 100}},
      {6.5, 6.5, 2, {6.5}, {65}},
      {7, 7, 1, {7}, {70}},
      {-3, -1, 0, {}, {}},  // ends before the first sample
      {11, 12, 0, {}, {}},  // starts after the last one
      {5, 2, 1, {5}, {50}}, // reversed: the point at t0
  };
  for (const Window &w : cases) {
    SCOPED_TRACE(std::to_string(w.t0) + " .. " + std::to_string(w.t1));
    int n = -1, ne = -1;
    double *t = nullptr;
    void *v = nullptr;
    int code = RT_CALL(m(), MS_get_var_sel_data)(INP, w.t0, w.t1, nullptr, &n, &ne, &t, &v);
    EXPECT_EQ(code, w.code);
    // The number of elements is reported even for a window without data.
    EXPECT_EQ(ne, 1);
    if (!w.code)
      continue;
    ASSERT_EQ(n, static_cast<int>(w.times.size()));
    for (int i = 0; i < n; i++) {
      EXPECT_DOUBLE_EQ(t[i], w.times[i]);
      EXPECT_FLOAT_EQ(static_cast<float *>(v)[i], w.values[i]);
    }
  }
}

// A read at one time agrees with a plain scan of the stored times whatever
// their spacing, also when the times were rewritten in place: a new series
// of the same count reuses the arrays, and a rerun writes its sample times
// into the arrays of the last run.
TEST(Selection, OnePointReadsAgreeWithAScanOfTheTimes) {
  datasets(1, 0);
  const int n = 40;
  // Times that a search may treat differently: even spacing, spacing that is only nearly even in
  // floating point, even spacing broken at the end or in the middle, and a time that occurs twice.
  // The lambdas capture nothing, so they convert to plain function pointers.
  const struct {
    const char *name;
    double (*time)(int);
  } shapes[] = {
      {"even", [](int i) { return 1.0 * i; }},
      {"tenths", [](int i) { return 0.1 * i; }},
      {"even but the last", [](int i) { return i == 39 ? 38.5 : 1.0 * i; }},
      {"a gap in the middle", [](int i) { return i < 20 ? 1.0 * i : i + 0.25; }},
      {"shifted and wider", [](int i) { return 100.0 + 2.0 * i; }},
      {"a repeated time", [](int i) { return i <= 10 ? 1.0 * i : i - 1.0; }},
  };
  std::vector<double> t(n);
  std::vector<float> v(n);
  for (const auto &shape : shapes) {
    SCOPED_TRACE(shape.name);
    for (int i = 0; i < n; i++) {
      t[i] = shape.time(i);
      v[i] = static_cast<float>(i * i);
    }
    ASSERT_EQ(RT_CALL(m(), MS_set_var_data)(INP, n, t.data(), v.data()), 1);
    // Besides one step outside either end, times of 1e300 are probed: a position computed from
    // time and spacing would not fit an int there.
    std::vector<double> at = {t[0] - 1, t[n - 1] + 1, -1e300, 1e300};
    for (int i = 0; i < n; i++) {
      at.push_back(t[i]);
      if (i + 1 < n)
        at.push_back((t[i] + t[i + 1]) / 2);
    }
    for (double q : at) {
      SCOPED_TRACE(q);
      // The reference answer: the first stored time that is not before q. With a repeated time the
      // earlier point wins, so at 10 the shape with points 10 and 11 both at 10 must give 10 x 10
      // = 100 and not 121.
      int first = 0;
      while (first < n && t[first] < q)
        first++;
      int count = -1, ne = -1;
      double *ot = nullptr;
      void *ov = nullptr;
      int code = RT_CALL(m(), MS_get_var_sel_data)(INP, q, q, nullptr, &count, &ne, &ot, &ov);
      // Every stored time lies before q, so there is nothing to read and the outputs are not
      // looked at.
      if (first == n) {
        EXPECT_EQ(code, 0);
        continue;
      }
      ASSERT_NE(code, 0);
      ASSERT_EQ(count, 1);
      float got = *static_cast<float *>(ov);
      // A time before the first sample gives the first sample under its own time, not under q. An
      // exact hit must return the stored value unchanged, hence EXPECT_EQ instead of a tolerance.
      if (q < t[0] || t[first] == q) {
        EXPECT_EQ(ot[0], t[first]);
        EXPECT_EQ(got, v[first]);
      } else {
        // Here q lies strictly between two neighbouring times, so the divisor cannot be 0. The
        // midpoint of a repeated time equals that time and was handled as an exact hit above.
        double w = (q - t[first - 1]) / (t[first] - t[first - 1]);
        EXPECT_EQ(ot[0], q);
        EXPECT_FLOAT_EQ(got, static_cast<float>((1 - w) * v[first - 1] + w * v[first]));
      }
    }
  }

  // Two runs of three samples, from 0 and from 10: the second run's times
  // go into the first run's arrays.
  RT_CALL(m(), MS_init_input_values)();
  for (double tmin : {0.0, 10.0}) {
    // Domain 0 gets three result points, one every 2 base steps; the second domain stores none.
    int nsample[] = {3, 0}, mult[] = {2, 1};
    RT_CALL(m(), MS_init_save_var)(2, nsample, mult, tmin, tmin + 4, 1.0);
    int active[] = {1, 1};
    for (int step = 0; step <= 4; step += 2) {
      double times[] = {tmin + step, tmin + step};
      // The first argument is true only on the first step of a run. The slot step / 2 then goes 0,
      // 1, 2.
      RT_CALL(m(), MS_do_step)(step == 0, active, times);
      RT_CALL(m(), MS_save_time_step_data)(0, tmin + step, step / 2);
    }
    int count, ne;
    double *ot;
    void *ov;
    // In the first run 2 is a stored time. In the second the times are 10, 12, 14, so 2 lies
    // before the first sample and gives the point at 10 with dd[1] = 20. Anything remembered about
    // the times of the first run would give a wrong answer here.
    ASSERT_EQ(RT_CALL(m(), MS_get_var_sel_data)(DD, 2, 2, nullptr, &count, &ne, &ot, &ov), 1);
    EXPECT_EQ(ot[0], tmin == 0 ? 2.0 : 10.0);
    EXPECT_EQ(static_cast<double *>(ov)[1], tmin == 0 ? 4.0 : 20.0); // dd[1] = 2 t
  }
}

TEST(Selection, SinglePointAndIntegerTruncation) {
  datasets(1, 0);
  double t = 3;
  float v = 8;
  RT_CALL(m(), MS_set_var_data)(INP, 1, &t, &v);
  int n, ne;
  double *ot;
  void *ov;
  // A single stored point counts as constant over time, so the window 0 .. 5 yields two points, at
  // its own ends, both with the value 8.
  EXPECT_NE(RT_CALL(m(), MS_get_var_sel_data)(INP, 0, 5, nullptr, &n, &ne, &ot, &ov), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ot[0], 0);
  EXPECT_EQ(ot[1], 5);
  EXPECT_EQ(static_cast<float *>(ov)[0], 8);
  EXPECT_EQ(static_cast<float *>(ov)[1], 8);
  EXPECT_NE(RT_CALL(m(), MS_get_var_sel_data)(INP, 5, 5, nullptr, &n, &ne, &ot, &ov), 0);
  EXPECT_EQ(n, 1);

  RT_CALL(m(), MS_reset_var_data)(COUNT); // 1 at t = 0, 2 at t = 10
  // Halfway between 1 and 2 the interpolated value is 1.5, which is cut to 1 for an integer
  // variable. The code is 2, as the time is not a stored one.
  EXPECT_EQ(RT_CALL(m(), MS_get_var_sel_data)(COUNT, 5, 5, nullptr, &n, &ne, &ot, &ov), 2);
  EXPECT_EQ(static_cast<int *>(ov)[0], 1);
  TESK_VARIABLE *count = RT_CALL(m(), MS_var)(COUNT);
  // Setting the current value of a variable follows the same rule and writes the result to its
  // value field: 1.5 becomes 1 at t = 5, and the stored 2 is taken at t = 10.
  RT_CALL(m(), MS_set_curval_int)(count, 5.0);
  EXPECT_EQ(*static_cast<int *>(count->value), 1);
  RT_CALL(m(), MS_set_curval_int)(count, 10.0);
  EXPECT_EQ(*static_cast<int *>(count->value), 2);
}

TEST(Selection, ElementsOfATwoDimensionalVariable) {
  datasets(1, 0);
  // grid is 3 x 4 with index values 1..3 and 1..4; element (i, j) holds
  // 10 i + j at t = 0 and 100 + 10 i + j at t = 1.
  std::vector<float> v;
  // The last index runs fastest, matching the order in which the expected elements are listed
  // below.
  for (int k = 0; k < 2; k++)
    for (int i = 1; i <= 3; i++)
      for (int j = 1; j <= 4; j++)
        v.push_back(100.0f * k + 10 * i + j);
  double t[] = {0, 1};
  ASSERT_EQ(RT_CALL(m(), MS_set_var_data)(GRID, 2, t, v.data()), 1);
  struct Case {
    // Lower and upper index value of each dimension, both inclusive. {2, 3} by {2, 3} picks (2,2),
    // (2,3), (3,2) and (3,3), which at t = 1 are 122, 123, 132 and 133.
    MS_selection sel[2];
    std::vector<float> at1;
  } cases[] = {
      {{{2, 3}, {2, 3}}, {122, 123, 132, 133}},
      {{{1, 3}, {4, 4}}, {114, 124, 134}},
      {{{2, 3}, {1, 4}}, {121, 122, 123, 124, 131, 132, 133, 134}},
      {{{3, 3}, {1, 1}}, {131}},
  };
  for (const Case &c : cases) {
    int n, ne;
    double *ot;
    void *ov;
    // The window starts between the two samples, so its first point is interpolated (code 2) and
    // its second is the stored one at t = 1.
    ASSERT_EQ(RT_CALL(m(), MS_get_var_sel_data)(GRID, 0.5, 1, c.sel, &n, &ne, &ot, &ov), 2);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(ne, static_cast<int>(c.at1.size()));
    const float *out = static_cast<float *>(ov);
    for (int e = 0; e < ne; e++) {
      // The output is packed to the selected elements: the first ne values belong to t = 0.5, the
      // next ne to t = 1. The two samples differ by 100 everywhere, so the halfway values are 50
      // lower.
      EXPECT_FLOAT_EQ(out[ne + e], c.at1[e]);
      EXPECT_FLOAT_EQ(out[e], c.at1[e] - 50.0f); // halfway
    }
  }
  // Index values start at 1, so a selection that begins at 0 is refused as a whole instead of
  // being clipped. A lower bound above the upper one gives no data either.
  MS_selection outside[2] = {{0, 2}, {1, 4}};
  int n = -1, ne = -1;
  double *ot;
  void *ov;
  EXPECT_EQ(RT_CALL(m(), MS_get_var_sel_data)(GRID, 0, 1, outside, &n, &ne, &ot, &ov), 0);
  EXPECT_EQ(n, 0);
  MS_selection reversed[2] = {{3, 2}, {1, 4}};
  EXPECT_EQ(RT_CALL(m(), MS_get_var_sel_data)(GRID, 0, 1, reversed, &n, &ne, &ot, &ov), 0);
}

TEST(Editing, SelectedElementsOfStoredPoints) {
  datasets(1, 0);
  ramp_on_inp();
  auto edit = RT_CALL(m(), MS_edit_var_data);
  double t1[] = {9, 10, 11, 12};
  float v1[] = {-9, -10, -11, -12};
  // The times 9 and 10 match stored points and take the first two values.
  EXPECT_EQ(edit(INP, 4, nullptr, t1, v1), 1); // past the last point: ignored
  std::vector<float> now = values_of<float>(INP);
  EXPECT_EQ(now[8], 80);
  EXPECT_EQ(now[9], -9);
  EXPECT_EQ(now[10], -10);
  double t2[] = {2.5};
  EXPECT_EQ(edit(INP, 1, nullptr, t2, v1), 0); // no stored time 2.5
  double t3[] = {3, 5};
  // The edit would skip the stored point 4. It is refused completely, so the value at 3 is still
  // 30.
  EXPECT_EQ(edit(INP, 2, nullptr, t3, v1), 0); // not consecutive
  EXPECT_EQ(values_of<float>(INP)[3], 30);

  double t = 0;
  std::vector<float> grid(12, 0.0f);
  RT_CALL(m(), MS_set_var_data)(GRID, 1, &t, grid.data());
  // Row 2, columns 3 and 4, lie at (2 - 1) x 4 + (3 - 1) = 6 and at 7 in the flat array. Element
  // 5, just before them, must stay as it was.
  MS_selection sel[2] = {{2, 2}, {3, 4}};
  float two[] = {5, 6};
  EXPECT_EQ(edit(GRID, 1, sel, &t, two), 1);
  std::vector<float> g = values_of<float>(GRID);
  EXPECT_EQ(g[6], 5);
  EXPECT_EQ(g[7], 6);
  EXPECT_EQ(g[5], 0);

  // Without a domain: one point at most, written into stored point 0.
  RT_CALL(m(), MS_reset_var_data)(K);
  float k = 4;
  // The time is not compared with anything when the variable has no domain; 123 is as good as any
  // other.
  double any = 123;
  EXPECT_EQ(edit(K, 1, nullptr, &any, &k), 1);
  EXPECT_EQ(values_of<float>(K)[0], 4);
  double two_t[] = {0, 1};
  EXPECT_EQ(edit(K, 2, nullptr, two_t, v1), 0);
  // A user function's data is computed, not edited.
  RT_CALL(m(), MS_set_var_data)(F, 1, &t, &k);
  EXPECT_EQ(edit(F, 1, nullptr, &t, &k), 0);
  EXPECT_EQ(edit(42, 1, nullptr, &t, &k), 0);
}

TEST(Extremes, MinimumAndMaximumInTheStorageType) {
  datasets(1, 0);
  RT_CALL(m(), MS_reset_var_data)(FLAGS);
  unsigned char b = 0;
  EXPECT_EQ(RT_CALL(m(), MS_get_var_max)(FLAGS, &b), 1);
  // Taken as a signed char, 250 would be -6 and the maximum would come out as 4.
  EXPECT_EQ(b, 250); // bytes compare unsigned
  EXPECT_EQ(RT_CALL(m(), MS_get_var_min)(FLAGS, &b), 1);
  EXPECT_EQ(b, 1);
  double t[] = {0, 1};
  // Two points of two elements; the extremes are taken over both. The values 1e300 and -1e300 do
  // not fit a float, so a detour through float would spoil them.
  double dd[] = {-2.5, 7, 1e300, -1e300};
  RT_CALL(m(), MS_set_var_data)(DD, 2, t, dd);
  double d = 0;
  RT_CALL(m(), MS_get_var_max)(DD, &d);
  EXPECT_EQ(d, 1e300);
  RT_CALL(m(), MS_get_var_min)(DD, &d);
  EXPECT_EQ(d, -1e300);
  int count[] = {-4, 3};
  RT_CALL(m(), MS_set_var_data)(COUNT, 2, t, count);
  int i = 0;
  RT_CALL(m(), MS_get_var_min)(COUNT, &i);
  EXPECT_EQ(i, -4);
  RT_CALL(m(), MS_set_var_data)(ON, 0, nullptr, nullptr);
  // An empty variable gives the result 0 and a zeroed output, so the 77 must be gone afterwards.
  i = 77;
  EXPECT_EQ(RT_CALL(m(), MS_get_var_max)(ON, &i), 0);
  EXPECT_EQ(i, 0);
}

TEST(NonFinite, ReportedByFirstTimeThenLevel) {
  datasets(1, 0);
  // Clears the variables first, because data left by earlier tests could otherwise add entries to
  // the report.
  for (int v = 0; v < RT_CALL(m(), MS_get_nvar)(); v++)
    RT_CALL(m(), MS_set_var_data)(v, 0, nullptr, nullptr);
  double t[] = {0, 1, 2, 3};
  float inp[] = {1, 2, 3, NAN};
  RT_CALL(m(), MS_set_var_data)(INP, 4, t, inp);
  // With two elements per point, the infinity at position 2 belongs to t = 1 and the one at
  // position 5 to t = 2. The variable is reported once, at the earlier time.
  double dd[] = {0, 0, INFINITY, 0, 0, -INFINITY, 0, 0};
  RT_CALL(m(), MS_set_var_data)(DD, 4, t, dd);
  float y[] = {0, NAN, 0, 0};
  RT_CALL(m(), MS_set_var_data)(Y, 4, t, y);
  float prev[] = {0, NAN, 0, 0};
  RT_CALL(m(), MS_set_var_data)(PREV, 4, t, prev);
  int count[] = {1, 2, 3, 4}; // integers are never checked
  RT_CALL(m(), MS_set_var_data)(COUNT, 4, t, count);
  int n = 0;
  int *vars = nullptr;
  double *times = nullptr;
  RT_CALL(m(), MS_check_infinite_data)(&n, &vars, &times);
  // Four variables, although DD has two bad values, and COUNT is not among them. INP comes last in
  // spite of its low ordinal, because its first bad value is at t = 3.
  ASSERT_EQ(n, 4);
  // t = 1: dd (level 1) and y (level 1) in table order, then prev (level 2).
  EXPECT_EQ(vars[0], DD);
  EXPECT_EQ(vars[1], Y);
  EXPECT_EQ(vars[2], PREV);
  EXPECT_EQ(vars[3], INP);
  EXPECT_EQ(times[0], 1);
  EXPECT_EQ(times[2], 1);
  EXPECT_EQ(times[3], 3);
}

TEST(LazyData, ReadOnFirstUseAndAgainAfterClearing) {
  // Dataset 1 is made current so that the test can tell a lazy file of one dataset from one that
  // applies to them all.
  datasets(2, 1);
  TempDir dir;
  std::string file = dir.file("lazy.stp");
  write_steps(file, "main.inp", MS_TYPE_REAL, {{0, 5}, {1, 6}});
  EXPECT_EQ(RT_CALL(m(), MS_set_lazy_filename)(INP, file.c_str()), 1);
  TESK_VARIABLE *inp = RT_CALL(m(), MS_var)(INP);
  // Looks at the stored count directly, because values_of() would itself cause the file to be
  // read.
  EXPECT_EQ(inp->ntime[1], 0); // nothing read yet
  EXPECT_EQ(values_of<float>(INP), (std::vector<float>{5, 6}));
  write_steps(file, "main.inp", MS_TYPE_REAL, {{0, 7}});
  EXPECT_EQ(values_of<float>(INP), (std::vector<float>{5, 6})); // loaded data stays
  // Clearing drops the loaded data but keeps the file name, so the next use reads the rewritten
  // file.
  RT_CALL(m(), MS_clear_var_lazy_data)(INP);
  EXPECT_EQ(values_of<float>(INP), (std::vector<float>{7}));
  // Another dataset has no lazy file.
  RT_CALL(m(), MS_set_dataset)(0);
  RT_CALL(m(), MS_set_var_data)(INP, 0, nullptr, nullptr);
  EXPECT_EQ(RT_CALL(m(), MS_make_var_data_available)(INP), 0);
  RT_CALL(m(), MS_set_dataset)(1);
  // The null name takes away the loaded series together with the registration; the 7 is no longer
  // available afterwards.
  EXPECT_EQ(RT_CALL(m(), MS_set_lazy_filename)(INP, nullptr), 1);
  EXPECT_EQ(RT_CALL(m(), MS_make_var_data_available)(INP), 0);
  // Datasets added later start without lazy files.
  RT_CALL(m(), MS_set_lazy_filename)(INP, file.c_str());
  datasets(3, 2);
  EXPECT_EQ(RT_CALL(m(), MS_make_var_data_available)(INP), 0);
  // The registration made for dataset 1 has survived the change of the dataset count.
  RT_CALL(m(), MS_set_dataset)(1);
  EXPECT_EQ(RT_CALL(m(), MS_make_var_data_available)(INP), 1);
  // Registering a name does not open the file. That it is missing comes out only when the data are
  // asked for, with a message and the result 0.
  RT_CALL(m(), MS_set_lazy_filename)(INP, (dir.path + "/gone").c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(RT_CALL(m(), MS_make_var_data_available)(INP), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to open file"), std::string::npos);
  // The registration is removed because the temporary folder goes away at the end of the test
  // while the model stays.
  RT_CALL(m(), MS_set_lazy_filename)(INP, nullptr);
}

// Drives the fixture through result and history storage as a run does:
// domain 0 sampled every 2 of 5 base steps, history every step.
TEST(Results, SamplesAndHistoryOfARun) {
  datasets(1, 0);
  RT_CALL(m(), MS_init_input_values)();
  // One entry per domain. Domain 0 gets three result points, for the base steps 0, 2 and 4, and
  // five history points, for the steps 0 to 4; domain 1 stores nothing.
  int nsample[] = {3, 0}, mult[] = {2, 1}, nhist[] = {5, 0};
  RT_CALL(m(), MS_init_save_var)(2, nsample, mult, 0.0, 4.0, 1.0);
  RT_CALL(m(), MS_init_save_hist)(2, nhist);
  TESK_VARIABLE *dd = RT_CALL(m(), MS_var)(DD);
  // The result slots are prepared, but a point counts only once it has been saved.
  EXPECT_EQ(dd->ntime[0], 0);
  EXPECT_NE(dd->hist, nullptr);
  int active[] = {1, 1};
  int slot = 0;
  for (int step = 0; step <= 4; step++) {
    double times[] = {static_cast<double>(step), static_cast<double>(step)};
    RT_CALL(m(), MS_do_step)(step == 0, active, times);
    if (step % 2 == 0)
      RT_CALL(m(), MS_save_time_step_data)(0, step, slot++);
    // History is saved at each base step, after the step has computed its values, while the
    // results above take every second one.
    RT_CALL(m(), MS_save_hist_data)(0, step, step);
  }
  RT_CALL(m(), MS_save_time_step_data)(0, 9, 7); // outside the prepared slots
  std::vector<double> times;
  // The element pairs are (t, 2 t) at 0, 2 and 4. The save into slot 7 at time 9 has left no
  // trace, as only slots 0 to 2 exist.
  EXPECT_EQ(values_of<double>(DD, &times), (std::vector<double>{0, 0, 2, 4, 4, 8}));
  EXPECT_EQ(times, (std::vector<double>{0, 2, 4}));
  EXPECT_EQ(RT_CALL(m(), MS_get_nhist_step_saved)(0), 5);
  EXPECT_EQ(RT_CALL(m(), MS_get_hist_tlist)(0)[4], 4.0);
  // An unknown domain gives a null list.
  EXPECT_EQ(RT_CALL(m(), MS_get_hist_tlist)(5), nullptr);

  // Earlier values from the history of dd (dd[1] = 2 t).
  EXPECT_DOUBLE_EQ(RT_CALL(m(), MS_ipol_hist_double)(dd, 1, 1.5), 3.0);
  EXPECT_DOUBLE_EQ(RT_CALL(m(), MS_ipol_hist_double)(dd, 1, 9.0), 8.0); // current value
  // The count starts with 1 for the current point, so 2 is the value one step back: dd[1] = 6 at t
  // = 3. For 0, and for 6 when only five points are saved, the last argument comes back as the
  // default.
  EXPECT_EQ(RT_CALL(m(), MS_nlast_double)(dd, 1, 2, -1.0), 6.0);
  EXPECT_EQ(RT_CALL(m(), MS_nlast_double)(dd, 1, 0, -1.0), -1.0);
  EXPECT_EQ(RT_CALL(m(), MS_nlast_double)(dd, 1, 6, -1.0), -1.0);
  // An input reads its own series (inp: 1 at 0, 3 at 5).
  TESK_VARIABLE *inp = RT_CALL(m(), MS_var)(INP);
  EXPECT_FLOAT_EQ(RT_CALL(m(), MS_ipol_hist_float)(inp, 0, 2.5), 2.0f);
  // The current time is 4, so point 1 of the input is its series at t = 4, which is 1 + 2 x 4 / 5
  // = 2.6.
  EXPECT_FLOAT_EQ(RT_CALL(m(), MS_nlast_float)(inp, 0, 1, -1.0), 1.0f + 2.0f * 4.0f / 5.0f);
  // y keeps one history copy per step too; grid keeps none.
  EXPECT_EQ(RT_CALL(m(), MS_var)(GRID)->hist, nullptr);
  EXPECT_EQ(RT_CALL(m(), MS_nlast_float)(RT_CALL(m(), MS_var)(GRID), 0, 1, -3.0), -3.0f);

  // A second run rebuilds the history from the model's own marks.
  RT_CALL(m(), MS_init_save_hist)(2, nhist);
  EXPECT_NE(dd->hist, nullptr);
  // Preparing the history again starts it empty; the five points of the previous run no longer
  // count.
  EXPECT_EQ(RT_CALL(m(), MS_get_nhist_step_saved)(0), 0);
}

// LAST(y, k) reads y of the base step before, and the runtime's history of
// dd and of the input inp answers for earlier points, however many base
// steps the run has (the history times are then no longer stored per step).
TEST(Results, LastReadsThePreviousPointAtEveryStepCount) {
  datasets(1, 0);
  RT_CALL(m(), MS_init)();
  // The step sizes give 11, 1001 and 100001 points, from a handful up to far more than one would
  // store separately.
  for (double step : {1.0, 0.01, 1e-4}) {
    SCOPED_TRACE(step);
    RT_CALL(m(), MS_set_tmin)(0.0);
    RT_CALL(m(), MS_set_tmax)(10.0);
    // Both domains get the same base and sample step, so the results contain every computed point
    // and neighbours can be compared directly.
    for (int d = 0; d < 2; d++) {
      RT_CALL(m(), MS_set_domain_step)(d, step);
      RT_CALL(m(), MS_set_domain_sample)(d, step);
    }
    RT_CALL(m(), MS_set_method)(0);
    RT_CALL(m(), MS_run)();
    std::vector<double> times;
    std::vector<float> y = values_of<float>(Y, &times), prev = values_of<float>(PREV);
    // The number of intervals plus 1 for the starting point; the other 0.5 rounds to nearest,
    // since 10 / step may fall just below a whole number.
    size_t n = static_cast<size_t>(10.0 / step + 1.5);
    ASSERT_EQ(y.size(), n);
    ASSERT_EQ(prev.size(), n);
    EXPECT_EQ(prev[0], 2.5f) << "LAST gives its initial value at the first point";
    // Mismatches are counted and checked once, so a fault does not print up to 100000 failures.
    size_t wrong = 0;
    for (size_t i = 1; i < n; i++)
      wrong += prev[i] != y[i - 1];
    EXPECT_EQ(wrong, 0u);
    TESK_VARIABLE *dd = RT_CALL(m(), MS_var)(DD);
    EXPECT_EQ(RT_CALL(m(), MS_get_nhist_step_saved)(0), static_cast<int>(n));
    // Point 1 is the final one at t = 10, so point 3 lies two steps earlier, and dd[1] is twice
    // that time.
    EXPECT_NEAR(RT_CALL(m(), MS_nlast_double)(dd, 1, 3, -1.0), 2.0 * (10.0 - 2 * step), 1e-9);
    // The time lies midway between two history points, so the value has to be interpolated; dd[0]
    // is the time itself.
    EXPECT_NEAR(RT_CALL(m(), MS_ipol_hist_double)(dd, 0, 10.0 - 1.5 * step), 10.0 - 1.5 * step, 1e-9);
    // inp runs from 3 at t = 5 to 2 at t = 10.
    TESK_VARIABLE *inp = RT_CALL(m(), MS_var)(INP);
    // The input falls by 1 over 5 time units, so two steps before the end it is still 2 x step / 5
    // above 2. The wider tolerance allows for float precision.
    EXPECT_NEAR(RT_CALL(m(), MS_nlast_float)(inp, 0, 3, -1.0), 2.0 + 2 * step / 5.0, 1e-4);
    // Index n - 2 is the last point but one, a single step before t = 10.
    EXPECT_DOUBLE_EQ(RT_CALL(m(), MS_get_hist_tlist)(0)[n - 2], 10.0 - step);
    EXPECT_DOUBLE_EQ(RT_CALL(m(), MS_get_hist_tlist)(1)[n - 2], 10.0 - step) << "t2 keeps no history; its list is made on request";
  }
  // The model outlives this test, so it is initialised again instead of being left as the run with
  // the smallest step set it up.
  RT_CALL(m(), MS_init)();
}

} // namespace
