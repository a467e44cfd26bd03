// Sweeps end to end: plans and their errors, the runs of a grid against
// single runs, Monte Carlo draws however the runs are split, statistics of
// a model with a known answer, failed runs, and the merged statistics
// loaded as scenarios.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding_fixtures.h"
#include "model_items.h"
#include "model_loader.h"
#include "scenarios.h"
#include "sweep_plan.h"

extern char **environ;

namespace {

using binding_test::TempDir;

// Absolute, since the commands run in the test's own folder.
std::string built(const char *path) { return std::filesystem::absolute(binding_test::build_dir() + path).string(); }
std::string teskrun() { return built("/bin/teskrun"); }
std::string trial1() { return built("/models/trial1.mdl"); }
std::string decay() { return built("/testmodels/sweep/sweep_decay.mdl"); }

std::string sh_word(const std::string &s) { return "'" + s + "'"; }

// Runs a shell command line in `dir`; its exit status, with what it wrote
// to standard output and error in *out.
int shell(const TempDir &dir, const std::string &command, std::string *out = nullptr) {
  std::string log = dir.file("shell.log");
  int rc = std::system(("cd " + sh_word(dir.path()) + " && " + command + " >" + sh_word(log) + " 2>&1").c_str());
  if (out) *out = binding_test::read_text(log);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The rows of every part-*.csv of a folder, in run order, without
// headings.
std::vector<std::string> run_rows(const std::string &dir) {
  std::vector<std::string> rows;
  std::string cmd = "cat " + sh_word(dir) + "/part-*.csv 2>/dev/null | grep -v '^run,' | sort -n";
  FILE *p = popen(cmd.c_str(), "r");
  char line[4096];
  while (p && fgets(line, sizeof line, p)) rows.push_back(line);
  if (p) pclose(p);
  return rows;
}

std::vector<double> read_doubles(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<double> v;
  double x;
  while (in.read(reinterpret_cast<char *>(&x), sizeof x)) v.push_back(x);
  return v;
}

TEST(SweepPlan, ListsRangesAndDistributions) {
  teskrun::SweepPlan plan;
  std::string error;
  ASSERT_TRUE(teskrun::parse_sweep_plan("# two on a grid, one drawn\n"
                                        "input main.A = 1, 2, 3\n"
                                        "input main.B = 0 to 1 step 0.25   # five values\n"
                                        "input main.C ~ triangular(0, 1, 4)\n"
                                        "runs 10\nseed 3\noutput main.X main.Y\n",
                                        "p.plan", &plan, &error))
      << error;
  EXPECT_EQ(plan.grid_points(), 15);
  EXPECT_EQ(plan.run_count(), 150);
  EXPECT_EQ(plan.inputs[1].values, (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  // Run 10 * 7 + 4: grid point 7 (A = 2, B = 0.5), its fifth draw.
  std::vector<double> v = plan.run_inputs(74);
  EXPECT_EQ(v[0], 2);
  EXPECT_EQ(v[1], 0.5);
  EXPECT_GE(v[2], 0);
  EXPECT_LE(v[2], 4);
  EXPECT_EQ(plan.run_inputs(74), v);  // the same draw every time it is asked for
  EXPECT_NE(plan.run_inputs(75)[2], v[2]);
}

TEST(SweepPlan, ErrorsTellFileLineAndColumn) {
  const struct {
    const char *text, *message;
  } cases[] = {
      {"input main.A = 1,\noutput main.X\n", "p.plan:1:18: expected a number"},
      {"input main.A = 1, x\noutput main.X\n", "p.plan:1:19: 'x' is not a number"},
      {"input main.A = 0 to 1 step -1\noutput main.X\n", "p.plan:1:28: the step must be non-zero"},
      {"input main.A ~ gamma(1, 2)\noutput main.X\n", "p.plan:1:16: unknown distribution 'gamma'"},
      {"input main.A ~ normal(1, 0)\nruns 5\nseed 1\noutput main.X\n", "p.plan:1:16: normal(MEAN, SD) needs SD"},
      {"input main.A ~ uniform(1 2)\n", "p.plan:1:26: expected ','"},
      {"input main.A = 1\ninput main.a = 2\noutput main.X\n", "p.plan:2:7: 'main.a' is already given on line 1"},
      {"input main.A = 1\nrunz 5\n", "p.plan:2:1: unknown keyword 'runz'"},
      {"input main.A = 1\nruns 0\n", "p.plan:2:6: expected a number of runs from 1"},
      {"input main.A ~ normal(1, 1)\nruns 5\noutput main.X\n", "p.plan:4:1: a plan with distributions needs a seed"},
      {"input main.A = 1\n", "p.plan:2:1: the plan names no output variable"},
      {"input main.A = 1 2\noutput main.X\n", "p.plan:1:18: unexpected '2'"},
  };
  for (const auto &c : cases) {
    teskrun::SweepPlan plan;
    std::string error;
    EXPECT_FALSE(teskrun::parse_sweep_plan(c.text, "p.plan", &plan, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << "\n gave: " << error;
  }
}

// Every run of a 3 x 2 grid on the sample model holds what a single
// teskrun with those inputs writes.
TEST(Sweep, GridRunsAreThoseOfSingleRuns) {
  TempDir dir;
  ASSERT_TRUE(binding_test::write_text(dir.file("grid.plan"), "input main.LearnRate = 0.1, 0.2, 0.3\n"
                                                              "input main.DemandGrowth = 0.01 to 0.02 step 0.01\n"
                                                              "output main.Supply\n"));
  std::string out;
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(trial1()) + " --sweep grid.plan --out res --jobs 2", &out),
            0)
      << out;
  std::vector<std::string> rows = run_rows(dir.file("res"));
  ASSERT_EQ(rows.size(), 6u);
  teskrun::SweepPlan plan;
  std::string error;
  ASSERT_TRUE(teskrun::read_sweep_plan(dir.file("grid.plan"), &plan, &error)) << error;
  std::vector<double> values = read_doubles(dir.file("res/part-000000000-000000003.bin"));
  std::vector<double> more = read_doubles(dir.file("res/part-000000003-000000006.bin"));
  values.insert(values.end(), more.begin(), more.end());
  ASSERT_EQ(values.size() % 6, 0u);
  size_t ntime = values.size() / 6;
  const double rates[] = {0.1, 0.2, 0.3}, growths[] = {0.01, 0.02};
  for (int run = 0; run < 6; ++run) {
    double rate = rates[run / 2], growth = growths[run % 2];
    char expect[80];
    snprintf(expect, sizeof expect, "%d,ok,%g,%g,\n", run, rate, growth);
    EXPECT_EQ(rows[static_cast<size_t>(run)], expect);
    char inputs[160];
    snprintf(inputs, sizeof inputs, "real main.LearnRate = %g;\nreal main.DemandGrowth = %g;\n", rate, growth);
    ASSERT_TRUE(binding_test::write_text(dir.file("in.dat"), inputs));
    // A run of a sweep is the single run of its inputs with its seed.
    std::string seed = std::to_string(plan.model_seed(run));
    ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(trial1()) + " --read in.dat --seed " + seed +
                             " --csv one.csv main.Supply", &out),
              0)
        << out;
    std::istringstream csv(binding_test::read_text(dir.file("one.csv")));
    std::string line;
    std::getline(csv, line);
    for (size_t k = 0; k < ntime; ++k) {
      ASSERT_TRUE(std::getline(csv, line)) << "run " << run;
      float single = std::strtof(line.substr(line.find(',') + 1).c_str(), nullptr);
      EXPECT_EQ(single, static_cast<float>(values[static_cast<size_t>(run) * ntime + k])) << "run " << run << " " << k;
    }
  }
}

const char kDecayPlan[] = "input main.Rate ~ normal(0.5, 0.05)\nruns 2000\nseed 7\noutput main.X\n";

// The draws and so the results do not depend on how the runs are split:
// one job, four jobs, three shards (by GNU parallel when it is there).
TEST(Sweep, MonteCarloDrawsDoNotDependOnTheSplit) {
  TempDir dir;
  ASSERT_TRUE(binding_test::write_text(dir.file("mc.plan"), kDecayPlan));
  std::string run = sh_word(teskrun()) + " " + sh_word(decay()) + " --sweep mc.plan --out ", out;
  ASSERT_EQ(shell(dir, run + "one --jobs 1", &out), 0) << out;
  ASSERT_EQ(shell(dir, run + "four --jobs 4", &out), 0) << out;
  for (int k = 1; k <= 3; ++k) ASSERT_EQ(shell(dir, run + "shards --shard " + std::to_string(k) + "/3", &out), 0) << out;
  std::vector<std::string> one = run_rows(dir.file("one"));
  ASSERT_EQ(one.size(), 2000u);
  EXPECT_EQ(run_rows(dir.file("four")), one);
  EXPECT_EQ(run_rows(dir.file("shards")), one);
  for (const char *folder : {"one", "shards"}) ASSERT_EQ(shell(dir, sh_word(teskrun()) + " --merge " + folder, &out), 0) << out;
  EXPECT_NE(out.find("merged 2000 of 2000 runs"), std::string::npos) << out;
  for (const char *stat : {"mean", "sd", "p5", "p50", "p95"})
    EXPECT_EQ(binding_test::read_text(dir.file(std::string("one/") + stat + ".dat")),
              binding_test::read_text(dir.file(std::string("shards/") + stat + ".dat")))
        << stat;

  // The shipped GNU parallel script, on this machine's cores, and the
  // Slurm script as one array task of three would run it.
  std::string scripts = std::string(TESK_SOURCE_DIR) + "/scripts/";
  std::string env = "TESKRUN=" + sh_word(teskrun()) + " ";
  ASSERT_EQ(shell(dir, env + "SLURM_ARRAY_TASK_ID=2 SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_COUNT=3 " +
                           sh_word(scripts + "sweep-slurm.sh") + " " + sh_word(decay()) + " mc.plan slurm", &out),
            0)
      << out;
  std::vector<std::string> middle = run_rows(dir.file("slurm"));
  ASSERT_EQ(middle.size(), 667u);
  EXPECT_EQ(middle.front(), one[666]);
  // --array=1-7:2 sets tasks 1, 3, 5 and 7: the four shares of four, so
  // that every run is done once.
  for (int task : {1, 3, 5, 7})
    ASSERT_EQ(shell(dir, env + "SLURM_ARRAY_TASK_ID=" + std::to_string(task) + " SLURM_ARRAY_TASK_MIN=1 "
                              "SLURM_ARRAY_TASK_MAX=7 SLURM_ARRAY_TASK_STEP=2 SLURM_ARRAY_TASK_COUNT=4 " +
                              sh_word(scripts + "sweep-slurm.sh") + " " + sh_word(decay()) + " mc.plan stepped",
                    &out),
              0)
        << out;
  EXPECT_EQ(run_rows(dir.file("stepped")), one);
  if (shell(dir, "command -v parallel") != 0) GTEST_SKIP() << "GNU parallel is not installed";
  ASSERT_EQ(shell(dir, env + sh_word(scripts + "sweep-parallel.sh") + " " + sh_word(decay()) + " mc.plan gnu 5", &out),
            0)
      << out;
  EXPECT_NE(out.find("merged 2000 of 2000 runs"), std::string::npos) << out;
  EXPECT_EQ(binding_test::read_text(dir.file("gnu/p95.dat")), binding_test::read_text(dir.file("one/p95.dat")));
  EXPECT_EQ(run_rows(dir.file("gnu")), one);
}

// The merged statistics load as scenarios through the template the merge
// wrote, and match the known answer: X(4) = exp(-4 Rate) with Rate normal
// (0.5, 0.05), a log-normal value.
TEST(Sweep, StatisticsLoadAsScenariosAndMatchTheKnownAnswer) {
  TempDir dir;
  ASSERT_TRUE(binding_test::write_text(dir.file("mc.plan"), kDecayPlan));
  std::string out;
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(decay()) + " --sweep mc.plan --out res", &out), 0) << out;
  // The model named: its link is made beside the statistics.
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(decay()) + " --merge res", &out), 0) << out;

  ASSERT_EQ(gui_load_model(dir.file("res/sweep_decay.mdl").c_str(), 0), 1) << gui_model_load_error();
  gui_reset_scenarios();
  std::vector<TESK_SCENARIO_DESCRIPTION> described;
  ASSERT_EQ(gui_read_scenario_descriptions(gui_scenario_description_file(), &described), 1);
  ASSERT_EQ(described.size(), 7u);
  const double mu = 0.5, s = 0.05, t = 4, n = 2000, z95 = 1.6448536;
  double mean = std::exp(-mu * t + s * s * t * t / 2), sd = mean * std::sqrt(std::exp(s * s * t * t) - 1);
  // Four standard errors: of the mean, and of a percentile of the rate
  // carried through X = exp(-4 Rate).
  double se_p5 = std::sqrt(0.05 * 0.95 / n) / 0.10314 * s * t;
  const struct {
    const char *name;
    double expect, tolerance;
  } stats[] = {
      {"mean", mean, 4 * sd / std::sqrt(n)},
      {"sd", sd, 4 * sd / std::sqrt(2 * n)},
      {"p50", std::exp(-mu * t), 4 * 1.2533 * s * t / std::sqrt(n) * std::exp(-mu * t)},
      {"p5", std::exp(-(mu + z95 * s) * t), 4 * se_p5 * std::exp(-(mu + z95 * s) * t)},
      {"p95", std::exp(-(mu - z95 * s) * t), 4 * se_p5 * std::exp(-(mu - z95 * s) * t)},
  };
  int x = gui_var_id("main.X");
  ASSERT_GE(x, 0);
  for (const auto &st : stats) {
    ASSERT_EQ(gui_load_described_scenario(st.name), 1) << st.name;
    TESK_SCENARIO entry;
    ASSERT_EQ(gui_get_scenario(gui_scenario_count() - 1, &entry), 1);
    EXPECT_STREQ(entry.label, st.name);
    const TESK_MODEL_SLOTS &ms = *gui_model_slots();
    ms.MS_set_dataset(entry.dataset);
    int ntime = 0;
    double *times = nullptr;
    void *values = nullptr;
    ASSERT_EQ(ms.MS_get_var_data(x, &ntime, &times, &values), 1);
    ASSERT_EQ(ntime, 9);
    EXPECT_EQ(times[8], 4);
    EXPECT_NEAR(gui_element_value(values, ms.MS_get_var_type(x), 8), st.expect, st.tolerance) << st.name;
    gui_unload_scenario(gui_scenario_count() - 1);
  }
  gui_unload_model();
}

// A run whose result is not finite is kept with its inputs and left out
// of the statistics; the rest of the sweep goes on.
TEST(Sweep, FailedRunsAreRecordedAndLeftOut) {
  TempDir dir;
  ASSERT_TRUE(binding_test::write_text(dir.file("f.plan"), "input main.Rate = 0.5, -1000, 1\noutput main.X\n"));
  std::string out;
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(decay()) + " --sweep f.plan --out res --jobs 1", &out), 0)
      << out;
  EXPECT_NE(out.find("1 of 3 runs failed"), std::string::npos) << out;
  std::vector<std::string> rows = run_rows(dir.file("res"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].rfind("1,failed,-1000,", 0), 0u) << rows[1];
  EXPECT_NE(rows[1].find("main.X is not finite"), std::string::npos) << rows[1];
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " --merge res", &out), 0) << out;
  EXPECT_NE(out.find("merged 2 of 3 runs into res: 1 failed and left out"), std::string::npos) << out;
  // The maximum over the two good runs at t = 0.5: exp(-0.25).
  std::string max = binding_test::read_text(dir.file("res/max.dat"));
  EXPECT_NE(max.find("0.778800"), std::string::npos) << max;

  // A FIFO in place of a part's layout or data is refused at once, not
  // waited on.
  std::string stem;
  for (const auto &e : std::filesystem::directory_iterator(dir.file("res")))
    if (e.path().extension() == ".layout") stem = e.path().string().substr(0, e.path().string().size() - 7);
  ASSERT_FALSE(stem.empty());
  for (const char *ext : {".bin", ".layout"}) {
    const std::string part = stem + ext, kept = part + ".kept";
    ASSERT_EQ(rename(part.c_str(), kept.c_str()), 0);
    ASSERT_EQ(mkfifo(part.c_str(), 0600), 0);
    EXPECT_EQ(shell(dir, sh_word(teskrun()) + " --merge res", &out), 1) << ext << out;
    EXPECT_NE(out.find(std::string("part-")), std::string::npos) << ext << out;
    ASSERT_EQ(unlink(part.c_str()), 0);
    ASSERT_EQ(rename(kept.c_str(), part.c_str()), 0);
  }

  // A run-time error (a learning rate of 2 stops trial1 at its start), on
  // a worker of its own.
  ASSERT_TRUE(binding_test::write_text(dir.file("rte.plan"), "input main.LearnRate = 2, 0.2\noutput main.Supply\n"));
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(trial1()) + " --sweep rte.plan --out rte --jobs 2", &out), 0)
      << out;
  rows = run_rows(dir.file("rte"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].rfind("0,failed,2,the run stopped at t = 0 before its end", 0), 0u) << rows[0];
  EXPECT_EQ(rows[1].rfind("1,ok,0.2,", 0), 0u) << rows[1];
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " --merge rte", &out), 0) << out;
  EXPECT_NE(out.find("merged 1 of 2 runs into rte: 1 failed"), std::string::npos) << out;
}

// Starts teskrun in `dir` in a process group of its own and, once `after`
// seconds have passed, sends `sig` to it alone or to its whole group (as a
// terminal's Ctrl+C and a job engine's stop reach every process). Returns
// the exit status; standard error in *err.
int run_signalled(const TempDir &dir, std::vector<std::string> args, double after, int sig, bool to_group,
                  std::string *err) {
  args.insert(args.begin(), teskrun());
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  std::string log = dir.file("signalled.log");
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ);
  std::filesystem::current_path(here);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -1;
  usleep(static_cast<useconds_t>(after * 1e6));
  kill(to_group ? -pid : pid, sig);
  int status = 0;
  waitpid(pid, &status, 0);
  *err = binding_test::read_text(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> folder_names(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Signals: Ctrl+C (to every process), SIGTERM to teskrun alone (kill) and
// to every process (a job engine's time limit) stop a sweep on two
// workers with the status that tells the signal; the runs finished are
// kept, no temporary part is left, and the runs the stop names finish the
// sweep into the same folder.
TEST(Sweep, SignalsStopASweepAndItResumes) {
  struct Case {
    const char *name;
    int sig;
    bool to_group;
    int status;
  } cases[] = {{"ctrl-c", SIGINT, true, 130}, {"kill", SIGTERM, false, 143}, {"scancel", SIGTERM, true, 143}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(binding_test::write_text(dir.file("slow.plan"), "input main.Rate = 0.1 to 1.5 step 0.01\noutput main.X\n"));
    std::vector<std::string> command = {decay(), "--step", "2e-5", "--sweep", "slow.plan", "--out", "res", "--jobs", "2"};
    std::string err;
    EXPECT_EQ(run_signalled(dir, command, 0.6, c.sig, c.to_group, &err), c.status) << err;
    for (const std::string &name : folder_names(dir.file("res"))) EXPECT_NE(name.rfind(".part-", 0), 0u) << name;
    size_t at = err.find("to finish it, run the same command once with each of:");
    ASSERT_NE(at, std::string::npos) << err;
    std::istringstream rest(err.substr(at));
    std::vector<std::string> ranges;
    for (std::string word; rest >> word;)
      if (word == "--runs" && rest >> word) ranges.push_back(word.substr(0, word.find(',')));
    EXPECT_FALSE(ranges.empty()) << err;
    std::string out;
    for (const std::string &r : ranges) {
      std::string line = sh_word(teskrun());
      for (const std::string &a : command) line += " " + sh_word(a);
      ASSERT_EQ(shell(dir, line + " --runs " + r, &out), 0) << out;
    }
    ASSERT_EQ(shell(dir, sh_word(teskrun()) + " --merge res", &out), 0) << out;
    EXPECT_NE(out.find("merged 141 of 141 runs into res: 0 failed and left out\n"), std::string::npos) << out;
  }
}

// Merge inputs: the merge reads data only (the library a layout names is
// never loaded, no file beside it is linked), and damaged results folders
// are refused with the file and line, or merged, never crash or hang.
TEST(Sweep, MergeReadsDataOnlyAndRefusesDamagedParts) {
  TempDir dir;
  ASSERT_TRUE(binding_test::write_text(dir.file("f.plan"), "input main.Rate = -1000, -1000, 0.5, 1\noutput main.X\n"));
  std::string out, run = sh_word(teskrun()) + " " + sh_word(decay()) + " --sweep f.plan --out ";
  // Four workers: two parts whose every run failed, two good ones.
  ASSERT_EQ(shell(dir, run + "good --jobs 4", &out), 0) << out;
  const std::string part = "part-000000003-000000004", failed_part = "part-000000000-000000001";
  struct Case {
    const char *name;
    std::string file, text;  // written over good/FILE ("fifo": a FIFO put there)
    int status;
    std::string message;  // the start of the one line of standard error, or of the output
  } cases[] = {
      {"parts whose runs all failed", "", "", 0, "merged 2 of 4 runs into res: 2 failed and left out\n"},
      {"a model that is no library", part + ".layout", "", 0, "merged 2 of 4 runs"},
      {"a size times 8 that wraps", part + ".layout", "var main.X 2305843009213693952 9 0 t\n", 1,
       "teskrun: res/" + part + ".layout:4: a faulty variable line"},
      {"sizes whose product wraps", part + ".layout", "var main.X 2147483647 100000000 0 t\n", 1,
       "teskrun: res/" + part + ".layout:4: the variables hold more values than a part can"},
      {"a FIFO for a layout", part + ".layout", "fifo", 1,
       "teskrun: cannot read res/" + part + ".layout: it is not a regular file"},
      {"a FIFO for the values", part + ".bin", "fifo", 1, "teskrun: cannot read res/" + part + ".bin: it is not a regular file"},
      {"every run failed", "", "", 1, "teskrun: every run failed: there is nothing to merge"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(shell(dir, "rm -rf res && cp -r good res"), 0);
    std::string target = dir.file("res/" + c.file);
    if (std::string(c.name) == "a model that is no library") {
      // The layout names a file beside it that would be loaded as code.
      ASSERT_TRUE(binding_test::write_text(dir.file("res/evil.mdl"), "not a library\n"));
      ASSERT_TRUE(binding_test::write_text(dir.file("res/evil.mop"), "t.max=1\n"));
      ASSERT_EQ(shell(dir, "for f in res/part-*.layout; do sed -i \"s|^model .*|model $PWD/res/evil.mdl|\" $f; done"), 0);
    } else if (std::string(c.name) == "every run failed") {
      ASSERT_EQ(shell(dir, "rm res/part-000000002-* res/part-000000003-*"), 0);
    } else if (c.text == "fifo") {
      ASSERT_EQ(unlink(target.c_str()), 0);
      ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    } else if (!c.text.empty()) {
      // The variable line of the layout replaced.
      ASSERT_EQ(shell(dir, "sed -i '4s/.*/" + c.text.substr(0, c.text.size() - 1) + "/' " + sh_word(target)), 0);
    }
    int status = shell(dir, "timeout 20 " + sh_word(teskrun()) + " --merge res", &out);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
    if (c.status == 0) {
      // Nothing beside the model was linked: the statistics, their template
      // and descriptions only.
      for (const std::string &name : folder_names(dir.file("res")))
        EXPECT_TRUE(name.rfind("part-", 0) == 0 || name.rfind("evil.m", 0) == 0 ||
                    (name.size() > 4 && (name.substr(name.size() - 4) == ".dat" || name.substr(name.size() - 4) == ".sce" ||
                                         name.substr(name.size() - 4) == ".msd")))
            << name;
    }
  }
}

// The statistics read back with --read, and the merge writes them as CSV
// too, one file per statistic laid out as teskrun --csv lays out a run.
TEST(Sweep, StatisticsReadBackAndAreWrittenAsCsv) {
  TempDir dir;
  ASSERT_TRUE(binding_test::write_text(dir.file("mc.plan"), "input main.Rate ~ normal(0.5, 0.05)\nruns 40\nseed 7\n"
                                                            "output main.X main.Rate\n"));
  std::string out;
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(decay()) + " --sweep mc.plan --out res --jobs 2", &out), 0)
      << out;
  ASSERT_EQ(shell(dir, sh_word(teskrun()) + " --merge res --csv", &out), 0) << out;
  for (const char *stat : {"mean", "p5", "p95"}) {
    SCOPED_TRACE(stat);
    std::string dat = dir.file(std::string("res/") + stat + ".dat");
    ASSERT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(decay()) + " --read " + sh_word(dat) +
                             " --write back.dat main.Rate --csv back.csv main.X",
                    &out),
              0)
        << out;
    std::string csv = binding_test::read_text(dir.file(std::string("res/") + stat + ".csv"));
    std::istringstream lines(csv);
    std::string heading, first, line;
    std::getline(lines, heading);
    EXPECT_EQ(heading, "time,main.X,main.Rate");
    std::getline(lines, first);
    int rows = 1;
    while (std::getline(lines, line)) ++rows;
    EXPECT_EQ(rows, 9);  // t = 0, 0.5, ..., 4
    EXPECT_EQ(first.rfind("0,1,", 0), 0u) << first;  // X starts at 1 in every run
    // The statistic of the input read back is the one in its CSV.
    std::string back = binding_test::read_text(dir.file("back.dat"));
    size_t at = back.find("main.Rate = ");
    ASSERT_NE(at, std::string::npos) << back;
    EXPECT_FLOAT_EQ(std::stof(back.substr(at + 12)), std::stof(first.substr(first.rfind(',') + 1))) << back;
  }
}

// Every part's values of a sweep folder, in run order.
std::vector<double> all_values(const std::string &dir) {
  std::vector<std::string> parts;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("part-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".bin")
      parts.push_back(entry.path().string());
  }
  std::sort(parts.begin(), parts.end());
  std::vector<double> all;
  for (const std::string &p : parts) {
    std::vector<double> v = read_doubles(p);
    all.insert(all.end(), v.begin(), v.end());
  }
  return all;
}

// The model's own random numbers: the sample's Shock = UNIFORM(-0.05,
// 0.05) is drawn from a seeded generator (not from the C library's fixed
// start, whose first number is 4e-14 and gives -0.05 every time), the
// same seed gives the same draws and another seed others, and in a sweep
// every run has a stream of its own however the runs are split.
TEST(Sweep, TheModelsRandomNumbersFollowTheSeedAndEveryRunHasItsOwn) {
  TempDir dir;
  std::string out;
  auto shock = [&](const std::string &options) {
    EXPECT_EQ(shell(dir, sh_word(teskrun()) + " " + sh_word(trial1()) + " --end 0 " + options +
                             " --csv s.csv main.Shock", &out),
              0)
        << out;
    std::istringstream csv(binding_test::read_text(dir.file("s.csv")));
    std::string line;
    std::getline(csv, line);
    std::getline(csv, line);
    return std::strtod(line.substr(line.find(',') + 1).c_str(), nullptr);
  };
  double a = shock(""), b = shock("");
  EXPECT_NE(a, b) << "two runs without a seed draw other numbers";
  for (double x : {a, b}) {
    EXPECT_GT(x, -0.05);
    EXPECT_LT(x, 0.05);
  }
  EXPECT_EQ(shock("--seed 11"), shock("--seed 11"));
  EXPECT_NE(shock("--seed 11"), shock("--seed 12"));

  ASSERT_TRUE(binding_test::write_text(dir.file("mc.plan"), "input main.LearnRate = 0.1, 0.2\nruns 3\nseed 4\n"
                                                            "output main.Shock\n"));
  std::string run = sh_word(teskrun()) + " " + sh_word(trial1()) + " --end 0 --sweep mc.plan --out ";
  ASSERT_EQ(shell(dir, run + "one --jobs 1", &out), 0) << out;
  ASSERT_EQ(shell(dir, run + "three --jobs 3", &out), 0) << out;
  for (int k = 1; k <= 2; ++k) ASSERT_EQ(shell(dir, run + "shards --shard " + std::to_string(k) + "/2", &out), 0) << out;
  ASSERT_EQ(shell(dir, run + "other --jobs 1 --seed 5", &out), 0) << out;
  std::vector<double> one = all_values(dir.file("one"));
  ASSERT_EQ(one.size(), 6u);
  EXPECT_EQ(all_values(dir.file("three")), one);
  EXPECT_EQ(all_values(dir.file("shards")), one);
  std::vector<double> distinct = one;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "every run draws its own numbers";
  std::vector<double> other = all_values(dir.file("other"));
  ASSERT_EQ(other.size(), 6u);
  for (size_t k = 0; k < 6; ++k) EXPECT_NE(other[k], one[k]) << "run " << k << " with another seed";
}

}  // namespace
