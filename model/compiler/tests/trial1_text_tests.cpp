// trial1 compiled from its model text against trial1 written by hand: the
// same description tables, and the same results for every variable with
// each of the four methods.
#include "model_client.h"
#include "run_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

using namespace teskc_test;

namespace {

rt_test::Model &by_hand() {
  static rt_test::Model m(build_dir() + "/models/trial1.mdl");
  return m;
}
rt_test::Model &from_text() {
  static rt_test::Model m(build_dir() + "/testmodels/trial1_tesk.mdl");
  return m;
}

std::vector<std::string> names(rt_test::Model &m, const TESK_VARIABLE *v) {
  std::vector<std::string> out;
  for (int k = 0; k < v->ndep; ++k)
    out.push_back(RT_CALL(m, MS_get_var_name)(v->dep[k]));
  return out;
}

std::vector<int> ints(const int *p, int n) { return p ? std::vector<int>(p, p + n) : std::vector<int>(); }

TEST(Trial1Text, HasTheTablesOfTheHandWrittenModel) {
  rt_test::Model &a = by_hand(), &b = from_text();
  ASSERT_EQ(RT_CALL(a, MS_get_nvar)(), RT_CALL(b, MS_get_nvar)());
  for (int i = 0; i < RT_CALL(a, MS_get_nvar)(); ++i) {
    const TESK_VARIABLE *x = RT_CALL(a, MS_var)(i), *y = RT_CALL(b, MS_var)(i);
    SCOPED_TRACE(x->name);
    EXPECT_STREQ(x->name, y->name);
    EXPECT_EQ(x->id, y->id);
    EXPECT_EQ(x->modinst, y->modinst);
    EXPECT_EQ(x->type, y->type);
    EXPECT_EQ(x->org_type, y->org_type);
    EXPECT_EQ(ints(x->dim_size, x->ndim), ints(y->dim_size, y->ndim));
    EXPECT_EQ(ints(x->dim_lower, x->ndim), ints(y->dim_lower, y->ndim));
    EXPECT_EQ(ints(x->dim_type, x->ndim), ints(y->dim_type, y->ndim));
    EXPECT_EQ(x->size, y->size);
    EXPECT_EQ(x->used, y->used);
    EXPECT_EQ(x->init_kind, y->init_kind);
    EXPECT_EQ(x->ninit, y->ninit);
    if (x->init_kind == MS_INIT_BUILTIN && x->ninit == y->ninit) {
      EXPECT_EQ(0, std::memcmp(x->init_times, y->init_times, sizeof(double) * x->ninit));
      EXPECT_EQ(0, std::memcmp(x->init_data, y->init_data,
                               static_cast<size_t>(x->ninit) * x->size * MS_ELEMENT_SIZE(x->type)));
    }
    EXPECT_EQ(x->level, y->level);
    EXPECT_EQ(x->domain, y->domain);
    EXPECT_EQ(x->hist == nullptr, y->hist == nullptr);
    ASSERT_EQ(x->neq, y->neq);
    for (int k = 0; k < x->neq; ++k)
      EXPECT_STREQ(x->eq[k], y->eq[k]);
    // Both list what the variable reads; the hand-written lists are not
    // always in the order of the text, so they are compared as sets.
    std::vector<std::string> da = names(a, x), db = names(b, y);
    EXPECT_EQ(std::set<std::string>(da.begin(), da.end()), std::set<std::string>(db.begin(), db.end()));
    EXPECT_EQ(da.size(), db.size());
  }
  ASSERT_EQ(RT_CALL(a, MS_get_ntype)(), RT_CALL(b, MS_get_ntype)());
  for (int k = 0; k < RT_CALL(a, MS_get_ntype)(); ++k)
    EXPECT_STREQ(RT_CALL(a, MS_type)(k)->name, RT_CALL(b, MS_type)(k)->name);
  ASSERT_EQ(RT_CALL(a, MS_get_ndomain)(), RT_CALL(b, MS_get_ndomain)());
  const TESK_DOMAIN *da = RT_CALL(a, MS_domain)(0), *db = RT_CALL(b, MS_domain)(0);
  EXPECT_STREQ(da->name, db->name);
  EXPECT_EQ(da->kind, db->kind);
  EXPECT_EQ(da->method, db->method);
  EXPECT_EQ(da->min, db->min);
  EXPECT_EQ(da->max, db->max);
  EXPECT_EQ(da->sample, db->sample);
  EXPECT_EQ(da->step, db->step);
  EXPECT_EQ(da->relerror, db->relerror);
  EXPECT_EQ(da->istime, db->istime);
  EXPECT_EQ(RT_CALL(a, MS_get_ntimedomain)(), RT_CALL(b, MS_get_ntimedomain)());
  ASSERT_EQ(RT_CALL(a, MS_get_nmodclass)(), RT_CALL(b, MS_get_nmodclass)());
  for (int k = 0; k < RT_CALL(a, MS_get_nmodclass)(); ++k)
    EXPECT_STREQ(RT_CALL(a, MS_modclass)(k)->name, RT_CALL(b, MS_modclass)(k)->name);
  ASSERT_EQ(RT_CALL(a, MS_get_nmodinst)(), RT_CALL(b, MS_get_nmodinst)());
  for (int k = 0; k < RT_CALL(a, MS_get_nmodinst)(); ++k) {
    EXPECT_STREQ(RT_CALL(a, MS_modinst)(k)->name, RT_CALL(b, MS_modinst)(k)->name);
    EXPECT_EQ(RT_CALL(a, MS_modinst)(k)->modclass, RT_CALL(b, MS_modinst)(k)->modclass);
    EXPECT_EQ(RT_CALL(a, MS_modinst)(k)->parent, RT_CALL(b, MS_modinst)(k)->parent);
  }
  EXPECT_EQ(RT_CALL(a, MS_get_nstate_float)(), RT_CALL(b, MS_get_nstate_float)());
  EXPECT_EQ(RT_CALL(a, MS_get_nstate_double)(), RT_CALL(b, MS_get_nstate_double)());
  EXPECT_EQ(ints(static_cast<const int *>(a.entry(MDL_ORD_MS_staterange_float)), 2),
            ints(static_cast<const int *>(b.entry(MDL_ORD_MS_staterange_float)), 2));
}

// Variables whose computation is the same operation for operation in both
// models (inputs, the constants of the run, whole-number results) are
// bit-identical. Every other one differs within 1e-5 of its size, because
// the hand-written code rounds some intermediate results to float where
// the compiler keeps every intermediate in double, and the integration
// carries those differences on. SupplyGrowth and CostGap, small
// differences of two large values (Supply - SupplyPrev, FossilCost -
// NetCost), are held to 1e-5 of the size of what they are the difference
// of (a random cost shock can bring the two costs close together).
const std::set<std::string> bit_identical = {
    "main.Demand_i",    "main.DemandGrowth", "main.CumLearn_i",   "main.Cost_i",       "main.LearnRate",
    "main.Reserves_i",  "main.Elasticity",   "main.NoiseLevel",   "main.UseLearning",  "main.StartYear",
    "main.EmFactor",    "main.TechCost_i",   "main.TechLearn",    "main.LandQuality",  "main.MaxShare",
    "main.Threshold",   "main.RegionWeight", "main.SubsidyOn",    "main.FuelPrice",    "main.CarbonTax",
    "main.PopIndex",    "main.Investment",   "main.Subsidy",      "main.LearnExp",     "main.Shock",
    "main.LandAvg",     "main.LandMax",      "main.EndYear",      "main.SuitableCells", "main.Year",
    "main.EffSubsidy",  "main.Zone",         "main.Phase",        "main.BreakEven",    "main.InvestTotal",
};

std::string variable_of(const std::string &column) { return column.substr(0, column.find('[')); }

class Trial1Results : public ::testing::TestWithParam<const char *> {};

TEST_P(Trial1Results, EqualThoseOfTheHandWrittenModel) {
  rt_test::TempDir dir;
  std::string err;
  const char *method = GetParam();
  // One seed for both, so that the random cost shock draws the same.
  ASSERT_EQ(run({build_dir() + "/bin/teskrun", build_dir() + "/models/trial1.mdl", "--method", method, "--seed", "1",
                 "--csv", dir.file("hand.csv")},
                &err),
            0)
      << err;
  ASSERT_EQ(run({build_dir() + "/bin/teskrun", build_dir() + "/testmodels/trial1_tesk.mdl", "--method", method,
                 "--seed", "1", "--csv", dir.file("text.csv")},
                &err),
            0)
      << err;
  Csv a = read_csv(dir.file("hand.csv")), b = read_csv(dir.file("text.csv"));
  ASSERT_EQ(a.columns, b.columns);
  ASSERT_EQ(a.rows.size(), b.rows.size());
  ASSERT_EQ(a.rows.size(), 101u); // t = 0, 1, ..., 100
  int supply = a.column("main.Supply"), fossil = a.column("main.FossilCost");
  for (size_t c = 0; c < a.columns.size(); ++c) {
    std::string var = variable_of(a.columns[c]);
    bool exact = var == "time" || bit_identical.count(var);
    for (size_t r = 0; r < a.rows.size(); ++r) {
      const std::string &x = a.rows[r][c], &y = b.rows[r][c];
      if (exact) {
        ASSERT_EQ(x, y) << a.columns[c] << " in row " << r;
        continue;
      }
      double u = std::strtod(x.c_str(), nullptr), v = std::strtod(y.c_str(), nullptr);
      double scale = std::max(std::fabs(u), std::fabs(v));
      if (var == "main.SupplyGrowth")
        scale = std::fabs(std::strtod(a.rows[r][supply].c_str(), nullptr));
      if (var == "main.CostGap")
        scale = std::fabs(std::strtod(a.rows[r][fossil].c_str(), nullptr));
      ASSERT_LE(std::fabs(u - v), 1e-5 * scale) << a.columns[c] << " in row " << r << ": " << x << " against " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, Trial1Results, ::testing::Values("euler", "rk2", "rk4", "rk5"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
