// teskrun end to end on the sample model: CSV and data files, the time
// options, one-line failures with their exit status, and Ctrl+C.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding_fixtures.h"
#include "model_items.h"
#include "model_loader.h"
#include "osport.h"
#include "progress_bar.h"

extern char **environ;

namespace {

using binding_test::TempDir;

std::string teskrun() { return binding_test::build_dir() + "/bin/teskrun"; }
std::string trial1() { return binding_test::build_dir() + "/models/trial1.mdl"; }

struct Result {
  int status = -1;     // exit status, or -1 when killed by a signal
  std::string out, err;
  std::vector<std::string> own_lines;  // stderr lines teskrun wrote itself
};

// Runs teskrun with `args`; with `interrupt_after` > 0 seconds, sends it
// `sig` after that long: to teskrun alone, or (`to_group`) to its process
// group, as a terminal's Ctrl+C or a job engine reaches every process.
Result run(const TempDir &dir, std::vector<std::string> args, double interrupt_after = 0, int sig = SIGINT,
           bool to_group = false) {
  args.insert(args.begin(), teskrun());
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The test runner may ignore SIGINT for its children; teskrun must see it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | (to_group ? POSIX_SPAWN_SETPGROUP : 0));
  pid_t pid = 0;
  Result r;
  int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return r;
  if (interrupt_after > 0) {
    usleep(static_cast<useconds_t>(interrupt_after * 1e6));
    kill(to_group ? -pid : pid, sig);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = binding_test::read_text(out);
  r.err = binding_test::read_text(err);
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("teskrun:", 0) == 0) r.own_lines.push_back(line);
  return r;
}

// A CSV file as rows of cells.
std::vector<std::vector<std::string>> read_csv(const std::string &path) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(binding_test::read_text(path));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream cellstream(line);
    for (std::string cell; std::getline(cellstream, cell, ',');) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.push_back("");
    rows.push_back(cells);
  }
  return rows;
}

TEST(Teskrun, CsvParsesBackToTheStoredValues) {
  TempDir dir;
  std::string csv = dir.file("out.csv");
  Result r = run(dir, {trial1(), "--seed", "3", "--csv", csv, "main.Supply", "main.TechShare", "main.Demand_i",
                       "main.Year"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.own_lines.empty()) << r.err;
  auto rows = read_csv(csv);
  ASSERT_EQ(rows.size(), 102u);  // heading and t = 0, 1, ..., 100
  EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "main.Supply", "main.TechShare[1]", "main.TechShare[2]",
                                               "main.TechShare[3]", "main.TechShare[4]", "main.TechShare[5]",
                                               "main.Demand_i", "main.Year"}));

  // The same run in this process, through the same binding, with the same
  // random numbers.
  ASSERT_EQ(gui_load_model(trial1().c_str(), 0), 1);
  osport_seed_random(3);
  ASSERT_EQ(gui_run_model(), 1);
  const TESK_MODEL_SLOTS &ms = *gui_model_slots();
  struct Column {
    const char *var;
    int first_cell, width;
  } columns[] = {{"main.Supply", 1, 1}, {"main.TechShare", 2, 5}, {"main.Demand_i", 7, 1}, {"main.Year", 8, 1}};
  for (const Column &c : columns) {
    SCOPED_TRACE(c.var);
    int var = gui_var_id(c.var);
    int n = 0;
    double *times = nullptr;
    void *values = nullptr;
    ASSERT_EQ(ms.MS_get_var_data(var, &n, &times, &values), 1);
    int type = ms.MS_get_var_type(var);
    for (size_t row = 1; row < rows.size(); ++row) {
      ASSERT_EQ(rows[row].size(), 9u);
      double t = std::stod(rows[row][0]);
      EXPECT_EQ(t, static_cast<double>(row - 1));
      // A constant has one stored point, shown on every row.
      size_t point = n == 1 ? 0 : row - 1;
      ASSERT_LT(point, static_cast<size_t>(n));
      for (int e = 0; e < c.width; ++e) {
        double stored = gui_element_value(values, type, static_cast<long>(point) * c.width + e);
        double parsed = type == MS_TYPE_REAL ? std::stof(rows[row][c.first_cell + e]) : std::stod(rows[row][c.first_cell + e]);
        if (std::isinf(stored))
          EXPECT_EQ(parsed, stored);
        else
          ASSERT_EQ(parsed, stored) << "row " << row << " element " << e;
      }
    }
  }
  gui_unload_model();
}

TEST(Teskrun, TimeOptionsReachTheRun) {
  TempDir dir;
  std::string csv = dir.file("short.csv");
  Result r = run(dir, {trial1(), "--start", "10", "--end=30", "--sample", "5", "--method", "rk4", "--csv", csv,
                       "main.Supply"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = read_csv(csv);
  ASSERT_EQ(rows.size(), 6u);  // 10, 15, 20, 25, 30
  EXPECT_EQ(rows[1][0], "10");
  EXPECT_EQ(rows[5][0], "30");

  // The model's own options file sets the time settings at its load; the
  // command line overrides them.
  std::string model = dir.file("trial1.mdl");
  ASSERT_EQ(symlink(trial1().c_str(), model.c_str()), 0);
  ASSERT_TRUE(binding_test::write_text(dir.file("trial1.mop"), "update=5\nt.max=20\nt.sample=4\n"));
  struct Case {
    std::vector<std::string> extra;
    std::vector<std::string> times;
  } cases[] = {{{}, {"0", "4", "8", "12", "16", "20"}}, {{"--end", "8"}, {"0", "4", "8"}}};
  for (const Case &c : cases) {
    std::vector<std::string> args = {model};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.insert(args.end(), {"--csv", csv, "main.Supply"});
    Result with_file = run(dir, args);
    ASSERT_EQ(with_file.status, 0) << with_file.err;
    std::vector<std::string> times;
    for (const auto &row : read_csv(csv)) times.push_back(row[0]);
    times.erase(times.begin());
    EXPECT_EQ(times, c.times);
  }
}

TEST(Teskrun, DataFilesAreReadBeforeAndWrittenAfterTheRun) {
  TempDir dir;
  std::string input = dir.file("input.dat"), csv = dir.file("out.csv"), dat = dir.file("out.dat");
  ASSERT_TRUE(binding_test::write_text(input, "real main.Demand_i = 800;\n"));
  Result plain = run(dir, {trial1(), "--end", "10", "--csv", csv, "main.Demand"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  double before = std::stod(read_csv(csv)[11][1]);

  Result r = run(dir, {trial1(), "--end", "10", "--read", input, "--csv", csv, "main.Demand", "main.Demand_i",
                       "--write", dat, "main.Demand_i", "main.Supply"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = read_csv(csv);
  EXPECT_EQ(rows[11][2], "800");
  EXPECT_FLOAT_EQ(std::stof(rows[11][1]), static_cast<float>(2 * before));
  std::string text = binding_test::read_text(dat);
  EXPECT_NE(text.find("real main.Demand_i =  800;"), std::string::npos) << text;
  EXPECT_NE(text.find("real main.Supply(t) = ["), std::string::npos) << text;
}

// An entry declared without data (as the writer puts a variable that has
// none) reads as nothing to change: a file teskrun wrote reads back, and
// a real fault beside such an entry is still told, alone.
TEST(Teskrun, EntriesWithoutDataAreNoFault) {
  TempDir dir;
  std::string written = dir.file("written.dat"), mixed = dir.file("mixed.dat"), csv = dir.file("out.csv");
  std::string fixture = binding_test::build_dir() + "/testmodels/rtfixture.mdl";
  Result wrote = run(dir, {fixture, "--write", written, "main.k", "main.on"});
  ASSERT_EQ(wrote.status, 0) << wrote.err;
  ASSERT_NE(binding_test::read_text(written).find("boolean main.on;"), std::string::npos);
  ASSERT_TRUE(binding_test::write_text(mixed, "real main.Demand_i;\nreal main.LearnRate = x;\nreal main.Supply(t);\n"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the whole of standard error
  } cases[] = {
      {{fixture, "--read", written}, 0, ""},
      {{trial1(), "--read", mixed, "--csv", csv, "main.Supply"}, 1,
       "teskrun: " + mixed + ", line 2: Failed to read floating point number; Failed to load data: main.LearnRate\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[2]);
    Result r = run(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Teskrun, FailuresGiveOneLineAndANonZeroStatus) {
  TempDir dir;
  std::string keep = dir.file("keep.csv");
  ASSERT_TRUE(binding_test::write_text(keep, "old content\n"));
  chmod(dir.path().c_str(), 0700);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{trial1(), "--bogus"}, 2, "teskrun: unknown option '--bogus'"},
      {{trial1(), "--end", "soon"}, 2, "teskrun: --end: 'soon' is not a number"},
      {{trial1(), "--step", "0"}, 2, "teskrun: --step must be above 0"},
      {{trial1(), "--start", "50", "--end", "20"}, 2, "teskrun: the end time 20 lies before the start time 50"},
      {{}, 2, "teskrun: no model given"},
      {{binding_test::fixture("stub_null_entry")}, 1, "teskrun: cannot load model " +
                                                          binding_test::fixture("stub_null_entry") +
                                                          ": ordinal 74 is missing"},
      {{trial1(), "--csv", keep, "main.Nothing"}, 1, "teskrun: unknown variable 'main.Nothing'"},
      {{trial1(), "--csv", dir.file("no/such/folder/out.csv"), "main.Supply"}, 1, "teskrun: cannot write"},
      {{trial1(), "--write", dir.path(), "main.Supply"}, 1, "teskrun: cannot write " + dir.path() + ": it is a folder"},
      {{trial1(), "--read", dir.file("absent.dat")}, 1, "teskrun: cannot read " + dir.file("absent.dat")},
      {{trial1(), "--csv", keep, "main.Sup\nply\x1b[2J"}, 1, "teskrun: unknown variable 'main.Sup?ply?[2J'"},
      // An output never replaces an input, or another output.
      {{trial1(), "--csv", trial1()}, 2, "teskrun: cannot write " + trial1() + ": it is one of the run's inputs"},
      {{trial1(), "--read", keep, "--write", keep}, 2, "teskrun: cannot write " + keep + ": it is one of the run's inputs"},
      {{trial1(), "--csv", keep, "--write", dir.path() + "/./keep.csv"}, 2, "teskrun: cannot write " + dir.path() +
                                                                            "/./keep.csv twice in one run"},
      // A full disk is told by its name.
      {{trial1(), "--csv", "/dev/full", "main.Supply"}, 1, "teskrun: cannot write /dev/full: No space left on device"},
      {{trial1(), "--write", "/dev/full", "main.Supply"}, 1, "teskrun: cannot write /dev/full: No space left on device"},
      // Sweeps.
      {{trial1(), "--sweep", keep}, 2, "teskrun: --sweep needs --out DIR"},
      {{trial1(), "--sweep", keep, "--out", dir.path(), "--csv", keep}, 2, "teskrun: a sweep keeps the variables"},
      {{trial1(), "--jobs", "0"}, 2, "teskrun: --jobs needs a number of processes from 1 to 4096"},
      {{trial1(), "--jobs", "3"}, 2, "teskrun: --jobs and --shard go with --sweep"},
      {{trial1(), "--sweep", keep, "--out", dir.path(), "--shard", "4/3"}, 2, "teskrun: --shard needs K/N"},
      {{"--merge", dir.path(), "--read", keep}, 2, "teskrun: --merge takes the folder of a sweep"},
      {{"--merge", dir.path()}, 1, "teskrun: " + dir.path() + " holds no sweep results"},
      {{trial1(), "--sweep", dir.file("absent.plan"), "--out", dir.path()}, 1, "teskrun: cannot read the sweep plan"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    Result r = run(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    ASSERT_EQ(r.own_lines.size(), 1u) << r.err;
    EXPECT_EQ(r.own_lines[0].rfind(c.message, 0), 0u) << r.own_lines[0];
  }
  EXPECT_EQ(binding_test::read_text(keep), "old content\n");

  // A run-time error stops the run and the status tells; the step it
  // happened in holds values no one computed and is not written: an error
  // in the first step leaves nothing to write.
  std::string bad = dir.file("bad.dat"), cut = dir.file("cut.csv");
  ASSERT_TRUE(binding_test::write_text(bad, "real main.LearnRate = 2;\n"));
  Result stopped = run(dir, {trial1(), "--read", bad, "--csv", cut, "main.Supply"});
  EXPECT_EQ(stopped.status, 1);
  ASSERT_EQ(stopped.own_lines.size(), 1u) << stopped.err;
  EXPECT_EQ(stopped.own_lines[0], "teskrun: the run computed nothing, so no file was written");
  struct stat st;
  EXPECT_NE(stat(cut.c_str(), &st), 0) << "no file written";

  Result help = run(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: teskrun MODEL.mdl [options]", 0), 0u);
  Result version = run(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("teskrun ", 0), 0u) << version.out;
}

// What a new user tries first: the short help options, a faulty data file
// and a step too small for any run each get one line, and nothing runs or
// is written when the answer is no.
TEST(Teskrun, EveryAnswerIsOneLineOnStandardError) {
  TempDir dir;
  std::string faulty = dir.file("faulty.dat"), csv = dir.file("out.csv");
  ASSERT_TRUE(binding_test::write_text(faulty, "real main.Demand_i = 800;\nreall main.Demand_i = 5;\n"
                                               "real main.DemandGrowth = [10, 1, 0, 2];\n"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the whole of standard error
  } cases[] = {
      {{trial1(), "--read", faulty, "--csv", csv}, 1,
       "teskrun: " + faulty + ", line 2: Unknown type keyword: reall (and 1 more faulty entry)\n"},
      {{trial1(), "--step", "1e-9", "--csv", csv, "main.Supply"}, 2,
       "teskrun: the step 1e-09 makes 1e+11 steps from t = 0 to 100, more than a run can take (1073741823)\n"},
      {{trial1(), "--step", "1e-3", "--sample", "1e10", "--csv", csv, "main.Supply"}, 2,
       "teskrun: the sample interval 1e+10 is more than 1073741823 steps of 0.001\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.err);
    Result r = run(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(access(csv.c_str(), F_OK), -1) << "no file is written";
  }
  for (const char *help : {"-h", "-help", "--help"}) {
    Result r = run(dir, {help});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.out.rfind("Usage: teskrun MODEL.mdl [options]", 0), 0u) << help;
    EXPECT_EQ(r.err, "") << help;
  }
}

std::string decay() { return binding_test::build_dir() + "/testmodels/sweep/sweep_decay.mdl"; }

// The first column of a CSV file, without its heading.
std::vector<std::string> csv_times(const std::string &path) {
  std::vector<std::string> times;
  for (const auto &row : read_csv(path)) times.push_back(row.empty() ? "" : row[0]);
  if (!times.empty()) times.erase(times.begin());
  return times;
}

// Names in data files: an entry that names no variable is told with the
// file, the line, the name and the nearest name the model has, and fails
// the command, unless it is to be passed over; step-data files (such as
// the statistics of a merge) and the standard input read as well.
TEST(Teskrun, DataFileEntriesMustNameVariables) {
  TempDir dir;
  std::string csv = dir.file("out.csv");
  std::string typo = dir.file("typo.dat"), keyword = dir.file("keyword.dat"), steps = dir.file("fuel.dat"),
              unknown_steps = dir.file("unknown.dat");
  ASSERT_TRUE(binding_test::write_text(typo, "real main.Demand_i = 800;\nreal main.Demand_j = 3e6;\n"));
  ASSERT_TRUE(binding_test::write_text(keyword, "reall main.LearnRatte = 0.3;\n"));
  ASSERT_TRUE(binding_test::write_text(steps, "TESKSTEP text 1\nname main.FuelPrice\ndomain t\ntype 0\ndims 0\n"
                                              "step 0\n10\nstep 10\n30\nend\n"));
  ASSERT_TRUE(binding_test::write_text(unknown_steps, "TESKSTEP text 1\nname main.FuelPrize\ndomain t\ntype 0\n"
                                                      "dims 0\nstep 0\n10\nend\n"));
  // A header of a quarter of a billion values in a file of a few bytes.
  std::string huge = dir.file("huge.dat");
  ASSERT_TRUE(binding_test::write_text(huge, "TESKSTEP text 1\nname main.FuelPrice\ndomain t\ntype 0\n"
                                             "dims 2 16000 16000\nstep 0\n1\nend\n"));
  struct Case {
    std::vector<std::string> args;
    const char *input;  // the standard input, or null
    int status;
    std::string err;     // the start of teskrun's one line ("": none)
    std::string value;   // the second cell of the CSV's row at t = 5
  } cases[] = {
      {{"--read", typo}, nullptr, 1,
       "teskrun: " + typo + ", line 2: no variable 'main.Demand_j' in the model (nearest: main.Demand_i); "
       "--ignore-unknown passes over such entries", ""},
      {{"--read", typo, "--ignore-unknown"}, nullptr, 0, "", "800"},
      {{"--read", "-"}, "real main.Demand_i = 700;\nreal main.demand_J = 1;\n", 1,
       "teskrun: standard input, line 2: no variable 'main.demand_J' in the model (nearest: main.Demand_i)", ""},
      {{"--read", "-", "--ignore-unknown"}, "real main.Demand_i = 700;\nreal main.demand_J = 1;\n", 0, "", "700"},
      {{"--read", keyword}, nullptr, 1,
       "teskrun: " + keyword + ", line 1: unknown type keyword 'reall' and no variable 'main.LearnRatte' in the "
       "model (nearest: main.LearnRate)", ""},
      {{"--read", steps}, nullptr, 0, "", "20"},
      {{"--read", unknown_steps}, nullptr, 1,
       "teskrun: " + unknown_steps + ", series 1: no variable 'main.FuelPrize' in the model (nearest: main.FuelPrice)",
       ""},
      {{"--csv", csv, "main.Demand_j"}, nullptr, 1, "teskrun: unknown variable 'main.Demand_j' (nearest: main.Demand_i)",
       ""},
      {{"--read", huge}, nullptr, 1,
       "teskrun: " + huge + ", series 1 (main.FuelPrice): its header says more values than the file holds", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.err);
    unlink(csv.c_str());
    std::vector<std::string> args = {trial1(), "--end", "5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    bool has_csv = std::find(args.begin(), args.end(), "--csv") != args.end();
    if (!has_csv) args.insert(args.end(), {"--csv", csv, c.value == "800" || c.value == "700" ? "main.Demand_i" : "main.FuelPrice"});
    if (c.input) {
      std::string in = dir.file("stdin.txt");
      ASSERT_TRUE(binding_test::write_text(in, c.input));
      std::string command = "'" + teskrun() + "'";
      for (const std::string &a : args) command += " '" + a + "'";
      command += " < '" + in + "' 2> '" + dir.file("err.txt") + "'";
      int rc = system(command.c_str());
      EXPECT_EQ(WEXITSTATUS(rc), c.status);
      std::string err = binding_test::read_text(dir.file("err.txt"));
      if (c.err.empty()) EXPECT_EQ(err, "");
      else EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
    } else {
      Result r = run(dir, args);
      EXPECT_EQ(r.status, c.status);
      if (c.err.empty()) EXPECT_EQ(r.err, "");
      else EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    }
    if (c.status != 0) {
      EXPECT_EQ(access(csv.c_str(), F_OK), -1) << "nothing is run";
      continue;
    }
    auto rows = read_csv(csv);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[6][0], "5");
    EXPECT_EQ(rows[6][1], c.value);
  }
}

// Times in CSV files: the rows are the run's sample times, whatever is
// asked for; the data points of an input add none (its value is read at
// each row as the model reads it), and a user function, whose x values
// are no times, is refused or left out. Two points of an input at one
// time (a step) are kept by every reader and writer alike.
TEST(Teskrun, CsvRowsAreTheRunsSampleTimes) {
  TempDir dir;
  std::string csv = dir.file("out.csv"), input = dir.file("fuel.dat"), written = dir.file("written.dat");
  ASSERT_TRUE(binding_test::write_text(input, "real main.FuelPrice(t) = [0, 50, 2.5, 55, 4, 60, 4, 80, 10, 80];\n"));
  const std::vector<std::string> every = {"0", "1", "2", "3", "4", "5", "6"};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> times;
  } cases[] = {
      {{trial1(), "--end", "6", "--read", input, "--csv", csv, "main.FuelPrice"}, every},
      {{trial1(), "--end", "6", "--read", input, "--csv", csv, "main.FuelPrice", "main.Supply"}, every},
      {{trial1(), "--end", "6", "--csv", csv, "main.Demand_i"}, every},
      {{decay(), "--csv", csv}, {"0", "0.5", "1", "1.5", "2", "2.5", "3", "3.5", "4"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.back());
    Result r = run(dir, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> times = csv_times(csv);
    ASSERT_EQ(times.size(), c.times.size());
    for (size_t k = 0; k < times.size(); ++k) EXPECT_DOUBLE_EQ(std::stod(times[k]), std::stod(c.times[k]));
  }
  // Between data points the input is read as the model reads it.
  run(dir, {trial1(), "--end", "6", "--read", input, "--csv", csv, "main.FuelPrice"});
  EXPECT_EQ(read_csv(csv)[4][1], "56.666668");  // t = 3: 55 + 5 * 0.5 / 1.5
  EXPECT_EQ(read_csv(csv)[6][1], "80");    // t = 5
  // The user function has no place among the rows.
  EXPECT_EQ(read_csv(csv).size(), 8u);
  Result refused = run(dir, {decay(), "--csv", csv, "main.X", "main.Half"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("teskrun: cannot write main.Half as CSV: it is a user function", 0), 0u) << refused.err;
  // The step at t = 4 is written, and read back, with both its points.
  Result step = run(dir, {trial1(), "--end", "6", "--read", input, "--write", written, "main.FuelPrice"});
  ASSERT_EQ(step.status, 0) << step.err;
  std::string text = binding_test::read_text(written);
  EXPECT_NE(text.find("4, 60,\n\t4, 80,"), std::string::npos) << text;
  Result again = run(dir, {trial1(), "--end", "6", "--read", written, "--write", dir.file("again.dat"), "main.FuelPrice"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(binding_test::read_text(dir.file("again.dat")), text);
}

// What a run reads beside the model: a faulty options file refuses the
// run with its file and line unless it is not to be read, and a damaged
// data file of the model fails the command.
TEST(Teskrun, FilesBesideTheModelAreReadWholeOrTheRunIsRefused) {
  TempDir dir;
  std::string model = dir.file("trial1.mdl"), csv = dir.file("out.csv");
  std::string models = binding_test::build_dir() + "/models/";
  ASSERT_EQ(system(("cp '" + models + "trial1.mdl' '" + models + "trial1_land.sdf' '" + dir.path() + "'").c_str()), 0);
  ASSERT_TRUE(binding_test::write_text(dir.file("trial1.mop"), "zoom=3\nt.max=abc\n"));
  Result refused = run(dir, {model, "--csv", csv, "main.Supply"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "teskrun: " + dir.file("trial1.mop") +
                             ":2: Error: t.max: not a number: abc; the run is refused (--no-options runs without the "
                             "options file)\n");
  EXPECT_EQ(access(csv.c_str(), F_OK), -1);
  Result ignored = run(dir, {model, "--no-options", "--csv", csv, "main.Supply"});
  EXPECT_EQ(ignored.status, 0) << ignored.err;
  EXPECT_EQ(read_csv(csv).size(), 102u);

  // Cut short, the map's land quality cannot be read.
  ASSERT_EQ(truncate(dir.file("trial1_land.sdf").c_str(), 200), 0);
  Result damaged = run(dir, {model, "--no-options", "--csv", csv, "main.Supply"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err, "teskrun: the model's data could not be read: FILE " + dir.file("trial1_land.sdf") +
                             ": <Read/write data> Incomplete step data for reading main.LandQuality\n");
}

// The integration methods by the names the model language gives them, and
// the variable step's error bound.
TEST(Teskrun, MethodsHaveTheLanguagesNames) {
  TempDir dir;
  auto supply = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {trial1(), "--end", "5", "--seed", "1", "--csv", dir.file("m.csv"), "main.Supply"};
    args.insert(args.end(), extra.begin(), extra.end());
    Result r = run(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return binding_test::read_text(dir.file("m.csv"));
  };
  EXPECT_EQ(supply({"--method", "midpoint"}), supply({"--method", "rk2"}));
  EXPECT_EQ(supply({"--method", "variable"}), supply({"--method", "rk5"}));
  EXPECT_NE(supply({"--method", "variable", "--relerror", "1e-2"}), supply({"--method", "variable", "--relerror", "1e-9"}));
  EXPECT_NE(supply({"--method", "midpoint"}), supply({"--method", "euler"}));
  Result bad = run(dir, {trial1(), "--method", "simpson"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err.rfind("teskrun: --method needs euler, midpoint (or rk2), rk4, or variable (or rk5)", 0), 0u) << bad.err;
}

// The progress line fits the terminal: never as wide as its width, the
// bar narrowed and then left out as the terminal narrows.
TEST(Teskrun, ProgressLineFitsTheTerminal) {
  struct Case {
    int columns;
    std::string line;
  } cases[] = {
      {120, "teskrun: [###############---------------]  50%  t = 50"},
      {50, "teskrun: [########-------]  50%  t = 50"},
      {40, "teskrun: [###--]  50%  t = 50"},
      {38, "teskrun:  50%  t = 50"},
      {12, "teskrun:  5"},
      {1, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(teskrun::progress_line(c.columns, 0.5, 50), c.line) << c.columns;
    EXPECT_LT(teskrun::progress_line(c.columns, 1.0, 12345.678).size(), static_cast<size_t>(c.columns));
  }
}

// Output into a pipe: "-" and a link to the standard output (as /dev/stdout
// is; a link of the test's own, so that a fault cannot replace the
// system's) reach the reader, and the link stays.
TEST(Teskrun, OutputReachesAPipeThroughDashAndLinks) {
  TempDir dir;
  std::string link = dir.file("stdout");
  ASSERT_EQ(symlink("/proc/self/fd/1", link.c_str()), 0);
  struct Case {
    const char *option, *target, *expected_start;
  } cases[] = {
      {"--csv", "-", "time,main.Supply\n0,"},
      {"--csv", link.c_str(), "time,main.Supply\n0,"},
      {"--write", "-", "real main.Supply(t) = ["},
      {"--write", link.c_str(), "real main.Supply(t) = ["},
  };
  for (const Case &c : cases) {
    std::string out = dir.file("piped.txt");
    std::string command = "'" + teskrun() + "' '" + trial1() + "' --end 3 " + c.option + " '" + c.target +
                          "' main.Supply | cat > '" + out + "'; exit ${PIPESTATUS:-0}";
    EXPECT_EQ(system(("/bin/bash -c \"" + command + "\"").c_str()), 0) << c.option << " " << c.target;
    EXPECT_EQ(binding_test::read_text(out).rfind(c.expected_start, 0), 0u) << c.option << " " << c.target;
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
  // The options file's messages keep off the standard output it carries.
  std::string model = dir.file("trial1.mdl");
  ASSERT_EQ(symlink(trial1().c_str(), model.c_str()), 0);
  ASSERT_TRUE(binding_test::write_text(dir.file("trial1.mop"), "t.step=0\n"));
  Result r = run(dir, {model, "--end", "2", "--csv", "-", "main.Supply"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("teskrun: " + dir.file("trial1.mop") + ":1: Error: t.step: must be above 0: 0; the run is refused", 0), 0u) << r.err;
}

TEST(Teskrun, CtrlCStopsTheRunAndKeepsTheSamplesSoFar) {
  TempDir dir;
  std::string csv = dir.file("long.csv");
  // About a minute of work, stopped after half a second (later on a busy
  // machine, where the model may not have been loaded yet, or the run may
  // not have reached its third sample).
  Result r;
  for (double after : {0.5, 2.0, 5.0}) {
    r = run(dir, {trial1(), "--end", "1e7", "--sample", "1e4", "--csv", csv, "main.Year"}, after);
    if (r.err.find("stopped before the run") == std::string::npos && read_csv(csv).size() >= 3)
      break;
  }
  ASSERT_EQ(r.status, 130) << r.err;
  ASSERT_EQ(r.own_lines.size(), 1u) << r.err;
  EXPECT_NE(r.own_lines[0].find("run stopped at t = "), std::string::npos);
  auto rows = read_csv(csv);
  ASSERT_GE(rows.size(), 3u);
  ASSERT_LT(rows.size(), 1002u);  // fewer than the 1001 samples of a full run
  for (size_t row = 1; row < rows.size(); ++row) {
    EXPECT_EQ(std::stod(rows[row][0]), (row - 1) * 1e4);
    EXPECT_FALSE(rows[row][1].empty());
  }
}

// The limit of --max-memory is the runtime's TESK_MAX_MEMORY: a run whose
// results would take more is refused before it starts, and the files it
// would have written are left as they were.
TEST(Teskrun, MaxMemoryRefusesARunThatWouldNotFit) {
  TempDir dir;
  std::string keep = dir.file("keep.csv");
  ASSERT_TRUE(binding_test::write_text(keep, "old content\n"));
  Result refused = run(dir, {trial1(), "--max-memory", "20M", "--step", "0.01", "--sample", "0.01", "--csv", keep});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Run refused: its results would need 46.1 MiB of memory, and TESK_MAX_MEMORY allows "
                             "20.0 MiB; store fewer samples"),
            std::string::npos)
      << refused.err;
  ASSERT_EQ(refused.own_lines.size(), 1u) << refused.err;
  EXPECT_EQ(refused.own_lines[0], "teskrun: the run computed nothing, so no file was written");
  EXPECT_EQ(binding_test::read_text(keep), "old content\n");

  Result fits = run(dir, {trial1(), "--max-memory=20M", "--csv", keep, "main.Supply"});
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(read_csv(keep).size(), 102u);

  Result bad = run(dir, {trial1(), "--max-memory", "plenty"});
  EXPECT_EQ(bad.status, 2);
  ASSERT_EQ(bad.own_lines.size(), 1u) << bad.err;
  EXPECT_EQ(bad.own_lines[0].rfind("teskrun: --max-memory needs a size such as 512M or 4G", 0), 0u);
}

}  // namespace
