// What a run keeps in memory on the decay model: history times only where
// something reads them, one sample time list per domain shared by its
// variables, and runs whose storage would not fit refused before anything
// is allocated.
#include "model_client.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using rt_test::Model;

Model &decay()
{
    static Model model(std::string(std::getenv("TESK_BUILD_DIR")) + "/testmodels/decay.mdl");
    return model;
}

#define CALL(name) RT_CALL(decay(), name)

enum { V_y = 2, V_yf = 3, V_z = 4 };

void run(double step, double sample, double tmax = 1.0)
{
    CALL(MS_set_tmin)(0.0);
    CALL(MS_set_tmax)(tmax);
    for (int d = 0; d < 2; ++d) {
        CALL(MS_set_domain_step)(d, step);
        CALL(MS_set_domain_sample)(d, sample);
    }
    CALL(MS_set_method)(0);
    CALL(MS_run)();
}

size_t heap_in_use()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

class RunStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("TESK_MAX_MEMORY");
        CALL(MS_set_ndataset)(1);
        CALL(MS_init)();
    }
    void TearDown() override { unsetenv("TESK_MAX_MEMORY"); }
};

TEST_F(RunStorage, AModelWithoutHistoryKeepsNoMemoryPerBaseStep)
{
    run(0.1, 0.5);
    size_t small = heap_in_use();
    run(1e-6, 0.5); // 10^6 base steps in each of the two domains, 3 samples
    size_t large = heap_in_use();
    EXPECT_LT(large, small + (1u << 20)) << "a stored history time list takes 8 MB per domain here";
    std::vector<double> times;
    rt_test::series_values<double>(decay(), V_y, &times);
    EXPECT_EQ(times, (std::vector<double>{0.0, 0.5, 1.0}));
    // The history times are still there for a client that asks.
    EXPECT_EQ(CALL(MS_get_nhist_step_saved)(0), 1000001);
    EXPECT_EQ(CALL(MS_get_hist_tlist)(0)[250000], 0.25);
}

TEST_F(RunStorage, ComputedVariablesOfADomainShareOneSampleTimeList)
{
    CALL(MS_set_ndataset)(2);
    for (int ds : {0, 1}) {
        CALL(MS_set_dataset)(ds);
        run(0.125, 0.25 * (ds + 1));
    }
    CALL(MS_set_dataset)(0);
    int n = 0, nf = 0, nz = 0;
    double *t = nullptr, *tf = nullptr, *tz = nullptr;
    CALL(MS_get_var_time)(V_y, &n, &t);
    CALL(MS_get_var_time)(V_yf, &nf, &tf);
    CALL(MS_get_var_time)(V_z, &nz, &tz);
    EXPECT_EQ(t, tf);
    EXPECT_NE(t, tz) << "each domain has its own list";
    EXPECT_EQ(std::vector<double>(tf, tf + nf), (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    // Replacing one series (same count) leaves the others' times alone.
    std::vector<double> other{0, 1, 2, 3, 4}, values(5, 7.0);
    ASSERT_EQ(CALL(MS_set_var_data)(V_y, 5, other.data(), values.data()), 1);
    std::vector<double> yf_times;
    rt_test::series_values<float>(decay(), V_yf, &yf_times);
    EXPECT_EQ(yf_times, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    std::vector<double> y_times;
    EXPECT_EQ(rt_test::series_values<double>(decay(), V_y, &y_times), values);
    EXPECT_EQ(y_times, other);
    // Dataset 1 has its own list; dropping the dataset frees it once.
    CALL(MS_set_dataset)(1);
    CALL(MS_get_var_time)(V_yf, &nf, &tf);
    EXPECT_EQ(std::vector<double>(tf, tf + nf), (std::vector<double>{0.0, 0.5, 1.0}));
    CALL(MS_set_ndataset)(1);
    run(0.1, 0.5); // a rerun replaces the list of dataset 0
    CALL(MS_get_var_time)(V_yf, &nf, &tf);
    EXPECT_EQ(nf, 3);
}

// The limit is set through TESK_MAX_MEMORY, as teskrun --max-memory does.
TEST_F(RunStorage, ARunThatWouldNotFitIsRefusedAndKeepsTheEarlierResults)
{
    run(0.1, 0.1);
    std::vector<double> times_before;
    std::vector<double> before = rt_test::series_values<double>(decay(), V_y, &times_before);
    ASSERT_EQ(before.size(), 11u);

    struct Case {
        const char *limit;
        double step;
        bool refused;
        const char *says;
    } cases[] = {
        {"64K", 1e-5, true, "TESK_MAX_MEMORY allows 64.0 KiB"}, // 10^5 samples of 3 variables
        {"0.5 MiB", 1e-5, true, "Run refused: its results would need 3.4 MiB of memory"},
        {"64K", 0.01, false, ""},
        {"lots", 1e-3, false, "TESK_MAX_MEMORY is not a memory size"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        setenv("TESK_MAX_MEMORY", c.limit, 1);
        testing::internal::CaptureStderr();
        run(c.step, c.step);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        std::vector<double> times;
        std::vector<double> now = rt_test::series_values<double>(decay(), V_y, &times);
        if (c.refused) {
            EXPECT_NE(err.find("store fewer samples"), std::string::npos) << err;
            EXPECT_EQ(CALL(MS_test_handler)(0), 0) << "a refused run is a run-time error";
            EXPECT_EQ(now, before);
            EXPECT_EQ(times, times_before);
        } else {
            EXPECT_EQ(err.find("Run refused"), std::string::npos) << err;
            EXPECT_EQ(times.size(), static_cast<size_t>(1.0 / c.step + 1.5));
            run(0.1, 0.1);
        }
    }
}

} // namespace
