// The sample model bound like a client (dlopen + MDL_ordinal_table): its
// description tables, the agreement of dependency lists, levels and used
// flags with the equation texts, and a run with each method.
#include "model_client.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using rt_test::Model;

// Loads the model library once and checks it from two sides. The table tests rebuild dependencies,
// levels and used flags from the equation texts and compare them with the variable records. The
// run tests set inputs, run the model and read results back through series() or MS_get_var_data.
// One loaded model serves all tests, so inputs, method and datasets left by one test are met by
// the next; each test that runs the model therefore calls MS_init first.
Model &sample()
{
    // Built on the first call and kept until the program ends, so the library is opened once
    // however often sample() is called. TESK_BUILD_DIR must be set by then, because a std::string
    // cannot be made from a null pointer.
    static Model model(std::string(std::getenv("TESK_BUILD_DIR")) + "/models/trial1.mdl");
    return model;
}

TESK_VARIABLE *var(int i) { return RT_CALL(sample(), MS_var)(i); }

int nvar() { return RT_CALL(sample(), MS_get_nvar)(); }

// Takes the full name with its module prefix. A name that is no variable has to give a negative
// id, since referenced() uses that to tell variables from other words.
int var_id(const char *name) { return RT_CALL(sample(), MS_get_var_id)(name); }

// Identifiers of an equation's right-hand side that name model variables.
std::set<int> referenced(const char *eq)
{
    std::set<int> out;
    // The scan starts after the first equals sign, so the variable's own name on the left is not
    // counted as a dependency. Later equals signs, as in SWITCH(UseLearning = 1 ? ...), lie inside
    // the scanned part and merely separate words.
    const char *p = std::strchr(eq, '=');
    std::string word;
    // The loop has no end condition of its own: it must also visit the terminating zero, so that a
    // word ending right at the end of the text is still looked up before the break. A text without
    // an equals sign is scanned whole.
    for (p = p ? p + 1 : eq;; ++p) {
        if (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) {
            word += *p;
            continue;
        }
        // Words that start with a digit are numbers. A point ends a word, so 0.02 arrives here as
        // 0 and 02, and both are dropped.
        if (!word.empty() && !std::isdigit(static_cast<unsigned char>(word[0]))) {
            // Equation texts use bare names while the table holds them under "main.". Function
            // names, index names and folded constants such as LAVG, i or NT match no variable and
            // fall out here.
            int id = var_id(("main." + word).c_str());
            if (id >= 0)
                out.insert(id);
        }
        word.clear();
        if (!*p)
            break;
    }
    return out;
}

// A plain substring search over all equations of the variable, so case and spacing count: "exp("
// is found only in lower case. An input has no equations and gives false.
bool has_construct(const TESK_VARIABLE *v, const char *construct)
{
    for (int k = 0; k < v->neq; ++k)
        if (std::strstr(v->eq[k], construct))
            return true;
    return false;
}

TEST(SampleTables, CountsDomainModulesAndStates)
{
    Model &m = sample();
    EXPECT_EQ(RT_CALL(m, MDL_get_version)(), 3);
    EXPECT_EQ(nvar(), 73);
    ASSERT_EQ(RT_CALL(m, MS_get_ntype)(), 6);
    const char *types[] = {"real", "integer", "boolean", "void", "double", "byte"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_STREQ(RT_CALL(m, MS_get_type_name)(k), types[k]);
        EXPECT_EQ(RT_CALL(m, MS_get_type_parent)(k), k);
        EXPECT_EQ(RT_CALL(m, MS_get_type_base)(k), k);
    }
    ASSERT_EQ(RT_CALL(m, MS_get_ndomain)(), 1);
    EXPECT_EQ(RT_CALL(m, MS_get_ntimedomain)(), 1);
    TESK_DOMAIN *d = RT_CALL(m, MS_domain)(0);
    EXPECT_STREQ(d->name, "t");
    EXPECT_EQ(d->method, 1);
    EXPECT_EQ(d->min, 0.0);
    EXPECT_EQ(d->max, 100.0);
    EXPECT_EQ(d->sample, 1.0);
    EXPECT_EQ(d->step, 1.0);
    EXPECT_EQ(d->relerror, 0.001);
    EXPECT_TRUE(d->istime);
    ASSERT_EQ(RT_CALL(m, MS_get_nmodclass)(), 2);
    EXPECT_STREQ(RT_CALL(m, MS_get_modclass_name)(0), "global");
    EXPECT_STREQ(RT_CALL(m, MS_get_modclass_name)(1), "MAIN");
    ASSERT_EQ(RT_CALL(m, MS_get_nmodinst)(), 2);
    EXPECT_STREQ(RT_CALL(m, MS_get_modinst_name)(0), "global");
    EXPECT_STREQ(RT_CALL(m, MS_get_modinst_name)(1), "main");
    EXPECT_EQ(RT_CALL(m, MS_get_modinst_parent)(1), 0);
    EXPECT_EQ(RT_CALL(m, MS_get_modinst_modclass)(1), 1);
    EXPECT_EQ(RT_CALL(m, MS_get_nstate_float)(), 2);
    EXPECT_EQ(RT_CALL(m, MS_get_nstate_double)(), 0);
    // This ordinal leads to a data array, not a function, so the entry is cast to int pointer. The
    // pair holds the first and last state index, both included: 0 and 1 for two states.
    auto *range = static_cast<int *>(m.entry(MDL_ORD_MS_staterange_float));
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 1);
    auto *drange = static_cast<int *>(m.entry(MDL_ORD_MS_staterange_double));
    // A last index below the first means an empty range, as there are no double states.
    EXPECT_LT(drange[1], drange[0]);
}

TEST(SampleTables, RecordsAreWellFormed)
{
    for (int i = 0; i < nvar(); ++i) {
        TESK_VARIABLE *v = var(i);
        SCOPED_TRACE(v->name);
        EXPECT_EQ(std::strncmp(v->name, "main.", 5), 0);
        EXPECT_EQ(v->id, i);
        EXPECT_EQ(v->modinst, 1);
        EXPECT_EQ(v->org_type, v->type);
        // Looking the name up again must lead back to the same index, which also shows that no two
        // variables share a name.
        EXPECT_EQ(var_id(v->name), i);
        // A scalar has no dimensions and keeps the size 1; a 30 x 30 grid comes to 900.
        int size = 1;
        for (int k = 0; k < v->ndim; ++k) {
            size *= v->dim_size[k];
            EXPECT_EQ(v->dim_lower[k], 1);
            EXPECT_EQ(v->dim_type[k], 1);
        }
        EXPECT_EQ(v->size, size);
        EXPECT_NE(v->value, nullptr);
        EXPECT_TRUE(v->domain == -1 || v->domain == 0);
        // Kind 1 is data held in the library, which needs at least one point and strictly rising
        // times; two points at the same time would fail.
        if (v->init_kind == 1) {
            ASSERT_GE(v->ninit, 1);
            for (int k = 1; k < v->ninit; ++k)
                EXPECT_LT(v->init_times[k - 1], v->init_times[k]);
        }
    }
}

// Dependency lists, levels and used flags must agree with the equations.
TEST(SampleTables, DependenciesLevelsAndUsedFlagsMatchTheEquations)
{
    int n = nvar();
    // Filled while the loop passes over the readers and compared only afterwards, since a variable
    // can be read by one that comes later in the table.
    std::vector<int> read_by_others(n, 0);
    for (int i = 0; i < n; ++i) {
        TESK_VARIABLE *v = var(i);
        SCOPED_TRACE(v->name);
        std::set<int> refs;
        // The references of all element equations are joined: the three texts of Mix together name
        // Supply, FossilUse and Demand.
        for (int k = 0; k < v->neq; ++k)
            for (int r : referenced(v->eq[k]))
                refs.insert(r);
        std::set<int> deps(v->dep, v->dep + v->ndep);
        EXPECT_EQ(deps, refs);
        // The set drops duplicates, so its size falls below ndep if the list names a variable
        // twice.
        EXPECT_EQ(static_cast<int>(deps.size()), v->ndep) << "a dependency is listed twice";
        if (v->neq == 0) {
            EXPECT_EQ(v->level, 0);
            EXPECT_NE(v->init_kind, 0) << "an input without data";
        } else {
            EXPECT_GT(v->level, 0);
            // The offset 5 skips "main.", because the texts carry the bare name.
            EXPECT_EQ(std::strncmp(v->eq[0], v->name + 5, std::strlen(v->name + 5)), 0)
                << "an equation text starts with the variable's own name";
        }
        // Integrators and LAST read values of the previous point, so only
        // plain equations must come after everything they read.
        bool delayed = has_construct(v, "INTEG(") || has_construct(v, "LAST(");
        for (int d : deps) {
            // A variable that reads its own previous value, as CumEmis does, does not count as
            // used for that reason alone; another variable has to read it.
            if (d != i)
                read_by_others[d] = 1;
            if (!delayed) {
                EXPECT_LT(var(d)->level, v->level) << "reads " << var(d)->name;
            }
        }
    }
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(var(i)->used != 0, read_by_others[i] != 0) << var(i)->name;
}

TEST(SampleTables, EveryConstructAndEveryKindOfWidgetData)
{
    // The entries are searched as literal text, so each must be spelled as the equation texts
    // spell it. The blanks around "to" keep it from matching inside a longer word.
    const char *constructs[] = {"SWITCH(", "LAST(", "INTEG(", "UNIFORM(", "LAVG(", "LMAX(",
                                "ABS(", "LOG10(", "exp(", "**", " to "};
    for (const char *c : constructs) {
        bool found = false;
        for (int i = 0; i < nvar(); ++i)
            found = found || has_construct(var(i), c);
        EXPECT_TRUE(found) << c;
    }
    int const_inputs = 0, series_inputs = 0, booleans = 0, vectors = 0, grids = 0, maps = 0,
        integers = 0, bytes = 0, file_inputs = 0, element_eqs = 0, equality_tests = 0;
    for (int i = 0; i < nvar(); ++i) {
        TESK_VARIABLE *v = var(i);
        bool input = v->level == 0;
        // Each true condition adds 1, so the sums below count variables. One variable may add to
        // several of them: LandQuality is both a vector and a map.
        const_inputs += input && v->domain < 0 && v->init_kind == 1;
        series_inputs += input && v->domain == 0 && v->ninit > 1;
        booleans += input && v->type == MS_TYPE_BOOLEAN;
        vectors += v->ndim == 1;
        grids += v->ndim == 2;
        maps += v->ndim == 1 && v->size >= 900;
        integers += v->type == MS_TYPE_INTEGER;
        bytes += v->type == MS_TYPE_BYTE;
        // For kind 2 the data pointer holds a file name instead of numbers. The file must open
        // under exactly this name, whatever the working directory of the test.
        if (v->init_kind == 2) {
            ++file_inputs;
            std::ifstream f(static_cast<const char *>(v->init_data));
            EXPECT_TRUE(f.good()) << static_cast<const char *>(v->init_data);
        }
        element_eqs += v->neq > 1;
        for (int k = 0; k < v->neq; ++k)
            equality_tests += std::strstr(v->eq[k], " = 1 ?") != nullptr;
    }
    // Most counts are lower bounds, so the model may gain variables without a change here; only
    // the number of file inputs is exact.
    EXPECT_GE(const_inputs, 5);
    EXPECT_GE(series_inputs, 3);
    EXPECT_GE(booleans, 1);
    EXPECT_GE(vectors, 3);
    EXPECT_GE(grids, 2);
    EXPECT_GE(maps, 1);
    EXPECT_GE(integers, 2);
    EXPECT_GE(bytes, 1);
    EXPECT_EQ(file_inputs, 1);
    EXPECT_GE(element_eqs, 1);
    EXPECT_GE(equality_tests, 1);
}

// A view of one variable's data in the current dataset: n counts time points, not elements, and
// the pointers are not freed here. Element i of a vector of size s at point k is v[s * k + i].
struct Series {
    int n = 0;
    double *t = nullptr;
    float *v = nullptr;
};

// Fits real variables only, since the values are read as float. The result of the call is not
// checked, so callers look at n before they use the pointers.
Series series(const char *name)
{
    Series s;
    void *values = nullptr;
    RT_CALL(sample(), MS_get_var_data)(var_id(name), &s.n, &s.t, &values);
    s.v = static_cast<float *>(values);
    return s;
}

TEST(SampleRun, EveryMethodGivesAPlausibleRun)
{
    Model &m = sample();
    RT_CALL(m, MS_init)();
    for (int method = 0; method <= 3; ++method) {
        SCOPED_TRACE(method);
        RT_CALL(m, MS_set_method)(method);
        RT_CALL(m, MS_run)();
        Series land = series("main.LandQuality");
        ASSERT_EQ(land.n, 1);
        Series supply = series("main.Supply");
        // Sampling from 0 to 100 in steps of 1 saves both ends, hence 101 points.
        ASSERT_EQ(supply.n, 101);
        EXPECT_EQ(supply.t[100], 100.0);
        Series learn = series("main.CumLearn"), reserves = series("main.Reserves");
        Series prev = series("main.SupplyPrev"), demand = series("main.Demand");
        Series mix = series("main.Mix"), xavg = series("main.Xavg");
        Series share = series("main.TechShare");
        ASSERT_EQ(learn.n, 101);
        EXPECT_EQ(learn.v[0], series("main.CumLearn_i").v[0]) << "INTEG starts at its initial value";
        EXPECT_EQ(prev.v[0], 0.0f);
        // Supply is positive, so its integral must rise at each point, while reserves can only
        // fall or stay level. The comparison with the previous point starts at 1, because point 0
        // takes the default of LAST.
        for (int k = 1; k < 101; ++k) {
            EXPECT_GT(learn.v[k], learn.v[k - 1]);
            EXPECT_LE(reserves.v[k], reserves.v[k - 1]);
            EXPECT_EQ(prev.v[k], supply.v[k - 1]) << "LAST is the previous point";
        }
        for (int k = 0; k < 101; ++k) {
            // The three parts of Mix lie side by side for each point and add up to demand. The
            // tolerance grows with demand because the values are floats.
            EXPECT_NEAR(mix.v[3 * k] + mix.v[3 * k + 1] + mix.v[3 * k + 2], demand.v[k],
                        1e-3 * demand.v[k]);
            // The map spreads the whole supply over 900 cells, so its mean is supply / 900
            // whatever the land quality.
            EXPECT_NEAR(xavg.v[k], supply.v[k] / 900.0f, 1e-4 * supply.v[k]);
            float sum = 0;
            for (int i = 0; i < 5; ++i)
                sum += share.v[5 * k + i];
            EXPECT_NEAR(sum, 1.0f, 1e-5);
        }
        // Starting at -1 makes the check fail if the call leaves n untouched.
        int n = -1, *vars = nullptr;
        double *times = nullptr;
        RT_CALL(m, MS_check_infinite_data)(&n, &vars, &times);
        EXPECT_EQ(n, 0);
        for (int i = 0; i < nvar(); ++i) {
            if (var(i)->level > 0) {
                // Index 0 is the first dataset. Since each method runs anew into it, a count above
                // 101 would mean that an earlier run's points were not cleared.
                EXPECT_EQ(var(i)->ntime[0], var(i)->domain == 0 ? 101 : 1) << var(i)->name;
            }
        }
    }
    // Back to method 1, the one the domain table names, for the tests that follow.
    RT_CALL(m, MS_set_method)(1);
}

TEST(SampleRun, AnInputOutOfRangeStopsTheRunWithAMessage)
{
    Model &m = sample();
    RT_CALL(m, MS_init)();
    int rate = var_id("main.LearnRate");
    // A learning rate of 1 makes 1 - LearnRate zero, which has no logarithm.
    double t0 = 0.0;
    float one = 1.0f;
    RT_CALL(m, MS_set_var_data)(rate, 1, &t0, &one);
    testing::internal::CaptureStderr();
    RT_CALL(m, MS_run)();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Run time error: LOG10, 1 - LearnRate: positive operand expected"),
              std::string::npos)
        << err;
    EXPECT_EQ(series("main.Supply").n, 0)
        << "the run stops in its first step, whose values no one computed: nothing is saved";
    RT_CALL(m, MS_init)();
}

TEST(SampleRun, UniformShockIsDrawnOncePerRun)
{
    Model &m = sample();
    RT_CALL(m, MS_init)();
    RT_CALL(m, MS_run)();
    // The value is copied before the second run, whose result is then compared with it.
    float first = series("main.Shock").v[0];
    RT_CALL(m, MS_run)();
    Series again = series("main.Shock");
    ASSERT_EQ(again.n, 1);
    EXPECT_NE(again.v[0], first);
    // The bound is the built-in NoiseLevel.
    EXPECT_LE(std::fabs(again.v[0]), 0.05f);
}

TEST(SampleRun, SuitableCellsCountsEveryCellAboveTheThreshold)
{
    Model &m = sample();
    RT_CALL(m, MS_init)();
    int land = var_id("main.LandQuality");
    // 0 and 900 are the two ends. With 115 the mean times 900 lands just below the whole number,
    // so a truncating conversion would report 114.
    for (int count : {0, 115, 229, 333, 900}) {
        SCOPED_TRACE(count);
        // The two qualities lie on either side of the built-in threshold of 0.6.
        std::vector<float> cells(900, 0.2f);
        for (int c = 0; c < count; ++c)
            cells[c] = 0.9f;
        double t0 = 0.0;
        RT_CALL(m, MS_set_var_data)(land, 1, &t0, cells.data());
        RT_CALL(m, MS_run)();
        void *values = nullptr;
        int n = 0;
        double *times = nullptr;
        // Read directly instead of through series(), because this variable is stored as int.
        ASSERT_EQ(RT_CALL(m, MS_get_var_data)(var_id("main.SuitableCells"), &n, &times, &values), 1);
        EXPECT_EQ(static_cast<int *>(values)[0], count);
    }
    RT_CALL(m, MS_init)();
}

} // namespace

namespace {

// A scenario saved through the shipped template and loaded into another
// dataset brings back its inputs and the results of its run.
TEST(SampleScenario, SaveAndLoadThroughTheShippedTemplate)
{
    Model &m = sample();
    std::string tpl = std::string(std::getenv("TESK_BUILD_DIR")) + "/models/trial1.sce";
    // mkdtemp writes the final name over the six X, so this must be a writable array.
    char dir[] = "/tmp/tesk_trial1_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Files the scenario calls write under relative names land in the temporary folder. The
    // template path is used after this change, so TESK_BUILD_DIR has to be absolute.
    ASSERT_EQ(chdir(dir), 0);

    RT_CALL(m, MS_init)();
    RT_CALL(m, MS_set_ndataset)(2);
    RT_CALL(m, MS_set_dataset)(0);
    int tax = var_id("main.CarbonTax");
    double times[] = {0.0, 100.0};
    float values[] = {0.0f, 300.0f};
    RT_CALL(m, MS_set_var_data)(tax, 2, times, values);
    RT_CALL(m, MS_run)();
    Series supply = series("main.Supply");
    // Copied out of dataset 0, so the later comparison does not hang on pointers obtained before
    // the load.
    std::vector<float> saved(supply.v, supply.v + supply.n);
    char name[] = "hightax";
    char *argv[] = {name};
    ASSERT_EQ(RT_CALL(m, MS_save_scenario)(tpl.c_str(), 1, argv), 1);

    // Loading into the other dataset shows that the values come from the files and not from what
    // the run left in dataset 0.
    RT_CALL(m, MS_set_dataset)(1);
    ASSERT_EQ(RT_CALL(m, MS_load_scenario)(tpl.c_str(), 1, argv), 1);
    Series loaded_tax = series("main.CarbonTax");
    ASSERT_EQ(loaded_tax.n, 2);
    EXPECT_EQ(loaded_tax.v[1], 300.0f);
    Series loaded = series("main.Supply");
    // Compared exactly: saving and loading must not lose a bit of any float.
    EXPECT_EQ(std::vector<float>(loaded.v, loaded.v + loaded.n), saved);

    // Dataset 0 is selected first, because dataset 1 ceases to exist when the count drops to one.
    RT_CALL(m, MS_set_dataset)(0);
    RT_CALL(m, MS_set_ndataset)(1);
    // The old working directory is restored before the temporary one is removed.
    ASSERT_EQ(chdir(cwd), 0);
    std::string rm = std::string("rm -rf '") + dir + "'";
    ASSERT_EQ(system(rm.c_str()), 0);
}

} // namespace
