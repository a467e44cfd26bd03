// Unloading a model library gives back everything its runtime allocated:
// a model reloaded again and again (File > Open Model, a sweep's workers)
// must not keep the results of every earlier load.
#include "tesk_model.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <cstdlib>
#include <string>

namespace {

size_t heap_in_use()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

std::string decay_path() { return std::string(std::getenv("TESK_BUILD_DIR")) + "/testmodels/decay.mdl"; }

template <typename F> F entry(void *const *table, int n) { return reinterpret_cast<F>(table[n]); }
#define CALL(table, name) entry<decltype(&name)>(table, MDL_ORD_##name)

// What a load does before the library is closed again.
enum class Use { never_initialised, refused_run, large_run };

// Loads the decay model, uses it as `use` says, closes it; false when the
// library could not be loaded or stayed in memory after dlclose.
bool load_use_unload(Use use)
{
    void *lib = dlopen(decay_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
    auto table = static_cast<void *const *>(dlsym(lib, "MDL_ordinal_table"));
    if (table && use != Use::never_initialised) {
        CALL(table, MS_set_ndataset)(2);
        CALL(table, MS_init)();
        CALL(table, MS_set_tmin)(0.0);
        CALL(table, MS_set_tmax)(1.0);
        for (int d = 0; d < 2; ++d) {
            CALL(table, MS_set_domain_step)(d, 1e-6);
            CALL(table, MS_set_domain_sample)(d, 1e-6);
        }
        CALL(table, MS_set_method)(0);
        if (use == Use::refused_run)
            setenv("TESK_MAX_MEMORY", "1", 1);
        // A million samples of every computed variable in both datasets:
        // some 70 MB of results held when the library is closed.
        for (int ds : {0, 1}) {
            CALL(table, MS_set_dataset)(ds);
            CALL(table, MS_run)();
        }
        unsetenv("TESK_MAX_MEMORY");
        int n = 0;
        double *t = nullptr;
        CALL(table, MS_get_var_time)(2, &n, &t);
        EXPECT_EQ(n, use == Use::large_run ? 1000001 : 0);
    }
    dlclose(lib);
    return dlopen(decay_path().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD) == nullptr;
}

TEST(ModelUnload, RepeatedLoadsKeepNoMemoryOfEarlierOnes)
{
    for (Use use : {Use::never_initialised, Use::refused_run, Use::large_run}) {
        SCOPED_TRACE(static_cast<int>(use));
        ASSERT_TRUE(load_use_unload(use)) << "the model library must really unload";
        size_t after_first = heap_in_use();
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(load_use_unload(use));
        size_t after_all = heap_in_use();
        EXPECT_LT(after_all, after_first + (1u << 20)) << "every load kept " << (after_all - after_first) / 20
                                                       << " bytes after unloading";
    }
}

} // namespace
