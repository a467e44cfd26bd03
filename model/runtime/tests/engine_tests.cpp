// The engine on the decay model (dy/dt = -y): run plans, handler and error
// flag, the order of each fixed-step method, the error bound of the
// variable-step method, user functions, messages and built-in functions.
#include "model_client.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using rt_test::Model;

std::string decay_path()
{
    return std::string(std::getenv("TESK_BUILD_DIR")) + "/testmodels/decay.mdl";
}

Model &decay()
{
    static Model model(decay_path());
    return model;
}

int &counter(const char *name)
{
    void *h = dlopen(decay_path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    return *static_cast<int *>(dlsym(h, name));
}

#define CALL(name) RT_CALL(decay(), name)

enum { V_y = 2, V_yf = 3, V_z = 4, V_sq = 5, V_triple = 6 };

// Fresh settings for every test: both time domains from 0 to 1.
class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        CALL(MS_init)();
        CALL(MS_set_handler)(nullptr, 0);
        CALL(MS_set_tmin)(0.0);
        CALL(MS_set_tmax)(1.0);
        set_steps(0.1, 0.1);
        CALL(MS_set_method)(0);
        counter("decay_handler_fail_at") = -1;
    }
    void set_steps(double step, double sample)
    {
        for (int d = 0; d < 2; ++d) {
            CALL(MS_set_domain_step)(d, step);
            CALL(MS_set_domain_sample)(d, sample);
        }
    }
    int run()
    {
        counter("decay_do_step_calls") = 0;
        counter("decay_slow_active_steps") = 0;
        CALL(MS_run)();
        return counter("decay_do_step_calls");
    }
    std::vector<double> times(int var)
    {
        int n = 0;
        double *t = nullptr;
        CALL(MS_get_var_time)(var, &n, &t);
        return std::vector<double>(t, t + n);
    }
    double last_value(int var)
    {
        int n = 0;
        double *t = nullptr;
        void *v = nullptr;
        CALL(MS_get_var_data)(var, &n, &t, &v);
        if (n == 0)
            return NAN;
        if (var == V_yf)
            return static_cast<float *>(v)[n - 1];
        return static_cast<double *>(v)[n - 1];
    }
};

TEST_F(Engine, RunPlanStepsAndSamples)
{
    struct Case {
        double tmax, step, sample;
        int do_steps; // Euler: one call per base step; 0: the run is refused
        int samples;
    } cases[] = {
        {100.0, 1.0, 1.0, 101, 101}, // every step sampled
        {0.9, 0.3, 0.3, 4, 4},       // 0, 0.3, 0.6, 0.9
        {9.0, 1.0, 3.0, 10, 4},      // a sample every 3 base steps: 0, 3, 6, 9
        {10.0, 1.0, 3.0, 11, 5},     // 0, 3, 6, 9 and the last step 10
        {-5.0, 1.0, 1.0, 1, 1},      // end before start: only the initial point
        // Settings under which samples would be stored at other times than
        // they were computed at are refused: an end the steps miss, a
        // sample interval that is no whole number of steps, no step.
        {1.0, 0.3, 0.3, 0, 0},
        {9.0, 1.0, 2.5, 0, 0},
        {9.0, 1.0, 0.5, 0, 0},
        {100.0, 0.0, 1.0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tmax);
        SCOPED_TRACE(c.step);
        SCOPED_TRACE(c.sample);
        CALL(MS_set_tmax)(c.tmax);
        set_steps(c.step, c.sample);
        EXPECT_EQ(run(), c.do_steps);
        if (c.do_steps > 0) {
            EXPECT_EQ(static_cast<int>(times(V_y).size()), c.samples);
        }
    }
    // Sample times are the decimals of the step, not sums of it (0.3, not
    // 0.30000000000000004), and the last one is the end.
    CALL(MS_set_tmax)(2.0);
    set_steps(0.1, 0.1);
    run();
    std::vector<double> t = times(V_y);
    ASSERT_EQ(t.size(), 21u);
    for (int i = 0; i <= 20; ++i)
        EXPECT_EQ(t[i], i / 10.0) << i;
}

TEST_F(Engine, SlowerDomainAdvancesEverySecondBaseStep)
{
    CALL(MS_set_domain_step)(1, 0.2);
    CALL(MS_set_domain_sample)(1, 0.2);
    CALL(MS_set_method)(0);
    EXPECT_EQ(run(), 11);
    EXPECT_EQ(counter("decay_slow_active_steps"), 5);
    EXPECT_EQ(times(V_y).size(), 11u);
    EXPECT_EQ(times(V_z).size(), 6u);
    // Euler with step 0.2 on z, 0.1 on y.
    EXPECT_NEAR(last_value(V_z), std::pow(0.8, 5), 1e-12);
    EXPECT_NEAR(last_value(V_y), std::pow(0.9, 10), 1e-12);
}

TEST_F(Engine, HandlerIntervalStopAndMethodsBeyondTheFour)
{
    static std::vector<int> seen;
    static int stop_at;
    seen.clear();
    stop_at = -1;
    auto handler = [](int step) {
        seen.push_back(step);
        return step == stop_at ? 0 : 1;
    };
    CALL(MS_set_handler)(handler, 3);
    run();
    EXPECT_EQ(seen, (std::vector<int>{0, 3, 6, 9}));

    stop_at = 0;
    run();
    EXPECT_EQ(times(V_y).size(), 1u) << "stopped at step 0: only the initial point";

    stop_at = 6;
    run();
    EXPECT_EQ(times(V_y).size(), 7u) << "results saved so far stay";

    CALL(MS_set_handler)(handler, 0); // an interval below 1 counts as 1
    seen.clear();
    stop_at = -1;
    run();
    EXPECT_EQ(seen.size(), 11u);

    CALL(MS_set_handler)(nullptr, 0);
    CALL(MS_set_method)(4);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(times(V_y).size(), 0u) << "storage prepared, nothing computed";
}

TEST_F(Engine, AHandlerCannotStartASecondRun)
{
    auto handler = [](int step) {
        if (step == 3)
            CALL(MS_run)();
        return 1;
    };
    CALL(MS_set_handler)(handler, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 11);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("MS_run: refused inside a running MS_run"), std::string::npos) << err;
    EXPECT_EQ(times(V_y).size(), 11u);
    CALL(MS_set_handler)(nullptr, 0);
}

TEST_F(Engine, RunTimeErrorStopsAtTheNextHandlerTest)
{
    counter("decay_handler_fail_at") = 4; // during base step 3
    testing::internal::CaptureStderr();
    run();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Run time error: decay, y: non-negative operand expected"),
              std::string::npos)
        << err;
    EXPECT_EQ(times(V_y).size(), 3u)
        << "the step with the error holds values no one computed: it is not saved, those before are";
    EXPECT_EQ(CALL(MS_test_handler)(1), 0);
    counter("decay_handler_fail_at") = -1;
    run();
    EXPECT_EQ(times(V_y).size(), 11u) << "the next run clears the flag";
    EXPECT_EQ(CALL(MS_test_handler)(1), 1);
}

// Error at t = 1 for y' = -y, y(0) = 1.
double error_at_one(int method, double h, int var)
{
    CALL(MS_set_method)(method);
    for (int d = 0; d < 2; ++d) {
        CALL(MS_set_domain_step)(d, h);
        CALL(MS_set_domain_sample)(d, h);
    }
    CALL(MS_run)();
    int n = 0;
    double *t = nullptr;
    void *v = nullptr;
    CALL(MS_get_var_data)(var, &n, &t, &v);
    double y = var == V_yf ? static_cast<float *>(v)[n - 1] : static_cast<double *>(v)[n - 1];
    return std::fabs(y - std::exp(-1.0));
}

TEST_F(Engine, FixedStepMethodsConvergeWithTheirOrder)
{
    const int order[] = {1, 2, 4};
    for (int method = 0; method < 3; ++method) {
        SCOPED_TRACE(method);
        double e1 = error_at_one(method, 0.1, V_y);
        double e2 = error_at_one(method, 0.05, V_y);
        double e3 = error_at_one(method, 0.025, V_y);
        double p1 = std::log2(e1 / e2), p2 = std::log2(e2 / e3);
        EXPECT_NEAR(p1, order[method], 0.15);
        EXPECT_NEAR(p2, order[method], 0.1);
    }
    // The float state follows the same method within float precision.
    EXPECT_LT(error_at_one(2, 0.1, V_yf), 1e-6);
}

TEST_F(Engine, VariableStepMeetsItsErrorBound)
{
    const double bounds[] = {1e-3, 1e-6, 1e-9};
    for (double eps : bounds) {
        SCOPED_TRACE(eps);
        CALL(MS_set_domain_relerror)(0, eps);
        CALL(MS_set_domain_relerror)(1, eps);
        // A single large base step forces the method to divide it.
        double err = error_at_one(3, 0.5, V_y);
        EXPECT_LT(err / std::exp(-1.0), eps);
    }
    CALL(MS_set_domain_relerror)(0, 0.001);
    CALL(MS_set_domain_relerror)(1, 0.001);
}

TEST_F(Engine, UserFunctionIsTabulatedOverItsDomain)
{
    run();
    const double expect[] = {0.0, 2.5, 5.0, 7.5, 10.0};
    for (int var : {V_sq, V_triple}) { // a float and an int function
        SCOPED_TRACE(var);
        int n = 0;
        double *t = nullptr;
        void *v = nullptr;
        ASSERT_EQ(CALL(MS_get_var_data)(var, &n, &t, &v), 1);
        ASSERT_EQ(n, 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ(t[i], expect[i]);
            if (var == V_sq)
                EXPECT_FLOAT_EQ(static_cast<float *>(v)[i], static_cast<float>(expect[i] * expect[i]));
            else
                EXPECT_EQ(static_cast<int *>(v)[i], 3 * static_cast<int>(expect[i]));
        }
    }
}

TEST_F(Engine, TimeDomainDefaultsAreCopiedAtEveryRun)
{
    CALL(MS_domain)(1)->max = 7.0;
    CALL(MS_domain)(1)->method = 3;
    run();
    EXPECT_EQ(CALL(MS_domain)(1)->max, 1.0);
    EXPECT_EQ(CALL(MS_domain)(1)->method, 0);
    EXPECT_EQ(CALL(MS_domain)(1)->step, 0.1) << "steps stay each domain's own";
}

} // namespace

namespace {

TEST(StatelessModel, RunsWithTheEulerDriverWhateverTheMethod)
{
    std::string path = std::string(std::getenv("TESK_BUILD_DIR")) + "/testmodels/clock.mdl";
    Model clock(path);
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    int &calls = *static_cast<int *>(dlsym(h, "clock_do_step_calls"));
    RT_CALL(clock, MS_init)();
    for (int method = 0; method < 4; ++method) {
        SCOPED_TRACE(method);
        RT_CALL(clock, MS_set_method)(method);
        calls = 0;
        RT_CALL(clock, MS_run)();
        EXPECT_EQ(calls, 11) << "one evaluation per base step";
        int n = 0;
        double *t = nullptr;
        void *v = nullptr;
        ASSERT_EQ(RT_CALL(clock, MS_get_var_data)(0, &n, &t, &v), 1);
        ASSERT_EQ(n, 11);
        EXPECT_EQ(static_cast<double *>(v)[10], 10.0);
    }
}

} // namespace
