// Messages, tracing, operand checks and built-in functions of the runtime,
// called through the decay model's ordinal table.
#include "model_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using rt_test::Model;

// Loaded on first use and then shared by all tests here, so settings made by one test stay for the
// next. TESK_BUILD_DIR must be set, since a std::string cannot be built from a null pointer.
Model &decay()
{
    static Model model(std::string(std::getenv("TESK_BUILD_DIR")) + "/testmodels/decay.mdl");
    return model;
}

TEST(Messages, FormatsOfErrorsWarningsTracesAndOperandChecks)
{
    Model &m = decay();
    testing::internal::CaptureStderr();
    RT_CALL(m, MS_warning)("Could not open", "x.dat");
    RT_CALL(m, MS_warning)("Identifier expected", "");
    RT_CALL(m, MS_trace_time)(2.5, "t");
    EXPECT_EQ(RT_CALL(m, MS_trace_double)(1.25, "a"), 1.25);
    EXPECT_EQ(RT_CALL(m, MS_trace_int)(7, "n"), 7);
    // This call and the next pass without a message; the five after them print one line each.
    // Check 1 accepts 0.0 when the third argument is 0.0, but with 0.0001 it reports a zero
    // operand and returns 0.0001.
    EXPECT_EQ(RT_CALL(m, MS_check_float_range)(0.0, 1, 0.0, "b", "f"), 0.0);
    EXPECT_EQ(RT_CALL(m, MS_check_float_range)(0.5, 2, 0.0, "b", "f"), 0.5);
    EXPECT_EQ(RT_CALL(m, MS_check_float_range)(-1.0, 4, 0.25, "b", "f"), 0.25);
    EXPECT_EQ(RT_CALL(m, MS_check_float_range)(0.0, 1, 0.0001, "b", "f"), 0.0001);
    EXPECT_EQ(RT_CALL(m, MS_check_float_range)(-3.0, 3, 0.0, "b", "f"), 1e10);
    EXPECT_EQ(RT_CALL(m, MS_check_float_range)(NAN, 4, 0.0, "b", "log"), 0.0);
    EXPECT_EQ(RT_CALL(m, MS_check_float_range)(1.0, 9, 2.0, "b", "f"), 2.0);
    std::string err = testing::internal::GetCapturedStderr();
    // The whole text is compared, so order and padding count too. An empty second argument also
    // drops the colon.
    EXPECT_EQ(err,
              "Could not open: x.dat\n"
              "Identifier expected\n"
              "---------------------------------- t =    2.5\n"
              "a =   1.25\n"
              "n =   7\n"
              "Run time error: f, b: non-negative operand expected\n"
              "Run time error: f, b: zero operand\n"
              "Run time error: f, b: positive operand expected\n"
              "Run time error: log, b: non-negative operand expected\n"
              "Run time error: f, b: range error\n");
}

TEST(Messages, RunTimeErrorFileHoldsTheMessagesOfTheLastRun)
{
    std::string file = testing::TempDir() + "decay_rte.txt";
    // The variable has to be set before MS_rte_start, and the file is read only after MS_rte_stop.
    setenv("DECAY_RTE_FILE", file.c_str(), 1);
    Model &m = decay();
    RT_CALL(m, MS_rte_start)();
    RT_CALL(m, MS_error)("inside");
    RT_CALL(m, MS_rte_stop)();
    unsetenv("DECAY_RTE_FILE");
    FILE *f = fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[100] = {0};
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    fclose(f);
    EXPECT_STREQ(line, "Run time error: inside\n");
    remove(file.c_str());
}

TEST(MessagesDeathTest, ErrorExitEndsTheProcessWithItsStatus)
{
    // The call runs in a child process, so its exit does not end the test program.
    EXPECT_EXIT(RT_CALL(decay(), MS_error_exit)("Malloc failed", "for Runge-Kutta", 3),
                testing::ExitedWithCode(3), "Malloc failed: for Runge-Kutta");
}

TEST(Builtins, RandomRemainderAndTaggedLists)
{
    Model &m = decay();
    for (int i = 0; i < 1000; ++i) {
        double u = RT_CALL(m, uniform)(2.0, 5.0);
        EXPECT_GE(u, 2.0);
        EXPECT_LT(u, 5.0);
    }
    // The remainder has the sign of the first operand: -7 = -2 * 3 - 1.
    EXPECT_DOUBLE_EQ(RT_CALL(m, mod)(-7.0, 3.0), -1.0);
    EXPECT_DOUBLE_EQ(RT_CALL(m, mod)(7.5, 2.0), 1.5);

    auto varmax_ = RT_CALL(m, varmax);
    auto varmin_ = RT_CALL(m, varmin);
    auto avg_ = RT_CALL(m, avg);
    // Each value follows a tag with its type number, and -1 ends the list. The tag must fit the
    // argument passed: a double after 0 and 4, an int after 1 and 5, as variable arguments are
    // promoted.
    EXPECT_DOUBLE_EQ(varmax_(0, 1.5, 1, 7, 4, -2.0, 5, 200, -1), 200.0);
    EXPECT_DOUBLE_EQ(varmin_(0, 1.5, 1, 7, 4, -2.0, 5, 200, -1), -2.0);
    EXPECT_DOUBLE_EQ(avg_(0, 1.0, 1, 2, 4, 3.0, -1), 2.0);
    EXPECT_DOUBLE_EQ(avg_(-1), 0.0);
    EXPECT_DOUBLE_EQ(varmax_(-1), 0.0);
    EXPECT_DOUBLE_EQ(varmax_(3, 1.0, -1), 0.0) << "a tag that is not allowed ends the list";

    // Deviates of the polar method have the asked mean and spread.
    double sum = 0.0, sum2 = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        double g = RT_CALL(m, gauss)(3.0, 2.0);
        sum += g;
        sum2 += g * g;
    }
    double mean = sum / n, var = sum2 / n - mean * mean;
    // The standard error of the mean is 2 / sqrt(20000), about 0.014, and that of the variance
    // about 0.04. The tolerances are over four times as wide, so a chance failure is rare.
    EXPECT_NEAR(mean, 3.0, 0.06);
    EXPECT_NEAR(var, 4.0, 0.2);
}

} // namespace
