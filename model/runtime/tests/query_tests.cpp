// Description queries of the fixture model, bound through its ordinal table.
#include "model_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>

using rt_test::fixture;

namespace {

TEST(OrdinalTable, EveryEntryIsBoundAndMatchesItsName) {
  const rt_test::Model &m = fixture();
  // Ordinals start at 1, so slot 0 stays empty.
  EXPECT_EQ(m.table()[0], nullptr);
  // The table and the by-name export must agree entry for entry.
  void *h = dlopen(rt_test::fixture_path().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  // RTLD_NOLOAD gives a handle only if the library is already loaded, which the call of fixture()
  // above ensures. Both lookups thus see the same image, and their addresses can be compared.
  ASSERT_NE(h, nullptr);
  static const struct {
    int ord;
    const char *name;
  } probes[] = {{MDL_ORD_MDL_get_version, "MDL_get_version"},
                {MDL_ORD_MS_get_var_id, "MS_get_var_id"},
                {MDL_ORD_MS_get_var_dim_range, "MS_get_var_dim_range"},
                {MDL_ORD_MS_var, "MS_var"},
                {MDL_ORD_MS_state_float, "MS_state_float"},
                {MDL_ORD_uniform, "uniform"},
                {MDL_ORD_MS_set_curval_Byte, "MS_set_curval_Byte"},
                {MDL_ORD_MS_write_var_to_file, "MS_write_var_to_file"}};
  for (const auto &p : probes)
    EXPECT_EQ(m.table()[p.ord], dlsym(h, p.name)) << p.name;
  for (int n = 1; n < MDL_ORDINAL_TABLE_SIZE; n++)
    EXPECT_NE(m.table()[n], nullptr) << "ordinal " << n;
  // This drops only the reference taken here; the one held by the model keeps the library loaded.
  dlclose(h);
  EXPECT_EQ(RT_CALL(m, MDL_get_version)(), 3);
}

TEST(VariableQueries, NamesIndicesAndInvalidAnswers) {
  const rt_test::Model &m = fixture();
  auto id = RT_CALL(m, MS_get_var_id);
  // Case does not matter in a lookup, but the module prefix does: "grid" alone is not found.
  EXPECT_EQ(id("main.grid"), 2);
  EXPECT_EQ(id("MAIN.Grid"), 2);
  EXPECT_EQ(id("grid"), -1);
  EXPECT_EQ(id(nullptr), -1);

  // Expected answers per variable. The indices -1 and 11 lie just outside the table and must give
  // -1 for every number and null for the name. For main.colour the two type queries differ: type
  // is the built-in integer, org the declared type 7, "shade".
  struct Case {
    int var, type, size, level, parent, org;
    const char *name;
  } cases[] = {
      {0, MS_TYPE_REAL, 1, 0, 1, 0, "main.k"},     {2, MS_TYPE_REAL, 12, 1, 1, 0, "main.grid"},
      {4, MS_TYPE_BYTE, 5, 0, 1, 5, "main.flags"}, {5, MS_TYPE_DOUBLE, 2, 1, 1, 4, "main.dd"},
      {8, MS_TYPE_INTEGER, 1, 0, 1, 7, "main.colour"}, {-1, -1, -1, -1, -1, -1, nullptr},
      {11, -1, -1, -1, -1, -1, nullptr},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RT_CALL(m, MS_get_var_type)(c.var), c.type) << c.var;
    EXPECT_EQ(RT_CALL(m, MS_get_var_size)(c.var), c.size) << c.var;
    EXPECT_EQ(RT_CALL(m, MS_get_var_level)(c.var), c.level) << c.var;
    EXPECT_EQ(RT_CALL(m, MS_get_var_parent)(c.var), c.parent) << c.var;
    EXPECT_EQ(RT_CALL(m, MS_get_var_org_type)(c.var), c.org) << c.var;
    const char *name = RT_CALL(m, MS_get_var_name)(c.var);
    if (c.name)
      EXPECT_STREQ(name, c.name);
    else
      EXPECT_EQ(name, nullptr);
  }
  EXPECT_EQ(RT_CALL(m, MS_get_nvar)(), 11);
}

TEST(VariableQueries, DomainsDimensionsDependenciesEquations) {
  const rt_test::Model &m = fixture();
  // A value no query returns, so the check below proves that n was written.
  int n = -7;
  int *list = nullptr;
  EXPECT_EQ(RT_CALL(m, MS_get_var_domains)(1, &n, &list), 1);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(list[0], 0);
  // Any non-null address will do as a marker, as it is only compared and never read through. A
  // variable without a domain is a valid question: the answer is 1 with a count of 0, and the list
  // pointer is left alone.
  int *untouched = reinterpret_cast<int *>(&n);
  list = untouched;
  EXPECT_EQ(RT_CALL(m, MS_get_var_domains)(0, &n, &list), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(list, untouched);
  // n is made nonzero first to show that a failed query clears it.
  n = 5;
  EXPECT_EQ(RT_CALL(m, MS_get_var_domains)(99, &n, &list), 0);
  EXPECT_EQ(n, 0);

  int *sizes = nullptr;
  EXPECT_EQ(RT_CALL(m, MS_get_var_dimensions)(2, &n, &sizes), 1);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(sizes[0], 3);
  EXPECT_EQ(sizes[1], 4);
  // Here a failed query clears the pointer as well as the count.
  EXPECT_EQ(RT_CALL(m, MS_get_var_dimensions)(-1, &n, &sizes), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(sizes, nullptr);

  int *deps = nullptr;
  EXPECT_EQ(RT_CALL(m, MS_get_var_dependency)(10, &n, &deps), 1);
  ASSERT_EQ(n, 2);
  // The entries are variable indices: prev depends on y, number 7.
  EXPECT_EQ(deps[0], 7);
  EXPECT_EQ(RT_CALL(m, MS_get_var_dependency)(12, &n, &deps), 0);
  EXPECT_EQ(n, 0);

  char **texts = nullptr;
  EXPECT_EQ(RT_CALL(m, MS_get_var_equations)(5, &n, &texts), 1);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(texts[1], "dd[2]\t= 2 * t;");
  EXPECT_EQ(RT_CALL(m, MS_get_var_equations)(0, &n, &texts), 0); // an input has no texts
  EXPECT_EQ(RT_CALL(m, MS_get_var_equations)(-3, &n, &texts), 0);
  EXPECT_EQ(n, 0);

  auto dim_type = RT_CALL(m, MS_get_var_dim_type);
  EXPECT_EQ(dim_type(2, 0), 1);
  EXPECT_EQ(dim_type(2, 2), MS_TYPE_VOID); // one past the last dimension
  EXPECT_EQ(dim_type(0, 0), MS_TYPE_VOID);
  EXPECT_EQ(dim_type(-1, 0), MS_TYPE_VOID);

  auto range = RT_CALL(m, MS_get_var_dim_range);
  int lo = -1, hi = -1;
  // Dimensions are numbered from 0, and both bounds are inclusive. The second one of grid starts
  // at 1 and has 4 elements, so it ends at 1 + 4 - 1 = 4; dd starts at 0 and ends at 1.
  EXPECT_EQ(range(2, 1, &lo, &hi), 1);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 4);
  EXPECT_EQ(range(5, 0, &lo, &hi), 1);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1);
  // Dimension 2 does not exist, and the bounds left from the last call must be overwritten with 0.
  EXPECT_EQ(range(2, 2, &lo, &hi), 0);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
}

TEST(TypeQueries, NamesParentsRangesAndElementNames) {
  const rt_test::Model &m = fixture();
  EXPECT_STREQ(RT_CALL(m, MS_get_type_name)(4), "double");
  // An invalid type gives a printable text, where an invalid variable gives a null name.
  EXPECT_STREQ(RT_CALL(m, MS_get_type_name)(-1), "???");
  EXPECT_STREQ(RT_CALL(m, MS_get_type_name)(9), "???");
  // The parent is one level up, the base is the built-in type at the end: "shade" (7) has parent
  // "colour" (6) and base "integer" (1).
  EXPECT_EQ(RT_CALL(m, MS_get_type_parent)(7), 6);
  // The answer for an invalid type is 0, the same as for a type whose parent is "real", so it does
  // not reveal the error.
  EXPECT_EQ(RT_CALL(m, MS_get_type_parent)(-1), 0);
  EXPECT_EQ(RT_CALL(m, MS_get_type_base)(8), 0);
  EXPECT_EQ(RT_CALL(m, MS_get_type_base)(7), 1);

  auto elem = RT_CALL(m, MS_get_type_element_name);
  // Elements are numbered from 1, so 0 and 4 are both outside the three colours.
  EXPECT_STREQ(elem(6, 1), "red");
  EXPECT_STREQ(elem(7, 3), "blue"); // found through the parent
  EXPECT_EQ(elem(6, 4), nullptr);
  EXPECT_EQ(elem(6, 0), nullptr);
  EXPECT_EQ(elem(1, 1), nullptr); // built-in: its own parent, no names
  EXPECT_EQ(elem(42, 1), nullptr);

  int lo = 9, hi = 9;
  // A valid type without a range answers 0 but still sets both bounds to 0. An invalid type,
  // tested below with -2, leaves them unchanged.
  EXPECT_EQ(RT_CALL(m, MS_get_type_range_int)(1, &lo, &hi), 0);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  // Either bound may be left out by passing null.
  EXPECT_EQ(RT_CALL(m, MS_get_type_range_int)(6, &lo, nullptr), 1);
  EXPECT_EQ(lo, 1);
  lo = 9;
  EXPECT_EQ(RT_CALL(m, MS_get_type_range_int)(-2, &lo, &hi), 0);
  EXPECT_EQ(lo, 9);
  double dlo = -1, dhi = -1;
  EXPECT_EQ(RT_CALL(m, MS_get_type_range_double)(8, &dlo, &dhi), 1);
  EXPECT_EQ(dhi, 100.0);
  EXPECT_EQ(RT_CALL(m, MS_get_type_range_double)(0, &dlo, &dhi), 0);
}

TEST(ModuleQueries, ClassesAndInstances) {
  const rt_test::Model &m = fixture();
  EXPECT_STREQ(RT_CALL(m, MS_get_modclass_name)(1), "MAIN");
  EXPECT_STREQ(RT_CALL(m, MS_get_modinst_name)(0), "global");
  EXPECT_EQ(RT_CALL(m, MS_get_modinst_parent)(1), 0);
  EXPECT_EQ(RT_CALL(m, MS_get_modinst_modclass)(1), 1);
  // The id stored in a row must agree with the index used to fetch it.
  EXPECT_EQ(RT_CALL(m, MS_var)(3)->id, 3);
  EXPECT_EQ(RT_CALL(m, MS_var)(11), nullptr);
  EXPECT_EQ(RT_CALL(m, MS_domain)(3), nullptr);
  EXPECT_EQ(RT_CALL(m, MS_modinst)(-1), nullptr);
}

TEST(DomainQueries, TimeDomainsShareMethodStartAndEnd) {
  const rt_test::Model &m = fixture();
  // Setting the end through domain 1 must show in domain 0 as well. Start and method are shared in
  // the same way, while the step belongs to each domain alone: domain 0 keeps 1.0 when domain 1
  // gets 0.25.
  RT_CALL(m, MS_set_domain_max)(1, 42.0);
  EXPECT_EQ(RT_CALL(m, MS_domain)(0)->max, 42.0);
  EXPECT_EQ(RT_CALL(m, MS_get_domain_max)(1), 42.0);
  RT_CALL(m, MS_set_domain_step)(1, 0.25);
  EXPECT_EQ(RT_CALL(m, MS_get_domain_step)(1), 0.25);
  EXPECT_EQ(RT_CALL(m, MS_get_domain_step)(0), 1.0);
  RT_CALL(m, MS_set_domain_method)(1, 2);
  EXPECT_EQ(RT_CALL(m, MS_get_domain_method)(0), 2);
  // A domain that is not a time domain keeps its own settings.
  RT_CALL(m, MS_set_domain_min)(2, -1.0);
  EXPECT_EQ(RT_CALL(m, MS_get_domain_min)(2), -1.0);
  EXPECT_EQ(RT_CALL(m, MS_get_domain_min)(0), 0.0);
  EXPECT_STREQ(RT_CALL(m, MS_get_domain_name)(1), "t2");
  EXPECT_EQ(RT_CALL(m, MS_get_domain_istime)(2), 0);

  auto set_rel = RT_CALL(m, MS_set_domain_relerror);
  auto get_rel = RT_CALL(m, MS_get_domain_relerror);
  // Zero and negative errors are replaced by 0.00001, not stored.
  for (double v : {0.0, -3.0}) {
    set_rel(0, v);
    EXPECT_EQ(get_rel(0), 0.00001);
  }
  set_rel(0, 0.001);
  EXPECT_EQ(get_rel(0), 0.001);
  // The fixture model lives as long as the process, so the end, step and method are put back for
  // tests that run later. Setting the end and the method through domain 0 restores them for domain
  // 1 too.
  RT_CALL(m, MS_set_domain_max)(0, 10.0);
  RT_CALL(m, MS_set_domain_step)(1, 0.5);
  RT_CALL(m, MS_set_domain_method)(0, 1);
}

} // namespace
