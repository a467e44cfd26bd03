// Widgets of model variables on the sample model: default templates from
// the model, help texts, the domain dependency check and input rights.
#include <stdlib.h>

#include <string>

#include "model_items.h"
#include "model_loader.h"
#include "vm_fixture.h"

// Tests that a widget named after a model variable gets its domains, dimensions, ranges and input
// right from the loaded sample model. Each test loads the model in SetUp, which needs
// TESK_BUILD_DIR to be set, and unloads it in TearDown after the base fixture is torn down, so the
// model is still loaded while that runs. A failed assertion in SetUp skips the test body, but
// TearDown still runs. The tests create widgets with gui_create_item_named, let the viewmodel fill
// or repair them from the model, and then compare the node's fields and its shared templates.
class ModelWidgets : public VmTest {
 protected:
  void SetUp() override
  {
    VmTest::SetUp();
    const char *dir = getenv("TESK_BUILD_DIR");
    ASSERT_NE(dir, nullptr);
    std::string path = std::string(dir) + "/models/trial1.mdl";
    ASSERT_EQ(gui_load_model(path.c_str(), 1), 1) << path;
  }
  void TearDown() override
  {
    VmTest::TearDown();
    gui_unload_model();
  }
};

TEST_F(ModelWidgets, AVariablesWidgetTakesItsTemplatesFromTheModel)
{
  root_pane();
  TESK_VIEWNODE *n = gui_create_item_named("main.Investment", gui_var_id("main.Investment"),
                                           TESK_CLASS_DOMAIN_VAR, TESK_TYPE_GRAPH, 1, 1, 0.1f,
                                           0.1f, 0.3f, 0.3f, nullptr);
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(n->helptext, "Investment.htm");
  ASSERT_EQ(gui_domains_from_model(n), 1);
  ASSERT_EQ(n->ndomains, 1);
  EXPECT_STREQ(n->domains[0]->label, "t");
  // The pointer comparison shows that the time template is the very object the widget links, not
  // an equal copy.
  EXPECT_EQ(gui_time_domain_templ(), n->domains[0]);
  EXPECT_EQ(n->seldoms[0], 1);
  ASSERT_EQ(gui_dims_from_model(n), 1);
  ASSERT_EQ(n->ndims, 1);
  EXPECT_STREQ(n->dims[0]->name, "main.Investment_dim0");
  EXPECT_EQ(n->dims[0]->size, 5);
  // Of the five entries only index 0 starts selected, so the node's count of selected entries is
  // 1.
  EXPECT_EQ(gui_dim_first_selected(n->dims[0]), 0);
  EXPECT_EQ(gui_node_nselected(n), 1);
  // A second widget of the same domain shares its template.
  TESK_VIEWNODE *m = gui_create_item_named("main.FuelPrice", gui_var_id("main.FuelPrice"),
                                           TESK_CLASS_DOMAIN_VAR, TESK_TYPE_GRAPH, 1, 1, 0.5f,
                                           0.5f, 0.3f, 0.3f, nullptr);
  gui_domains_from_model(m);
  EXPECT_EQ(m->domains[0], n->domains[0]);
  EXPECT_EQ(n->domains[0]->refcount, 2);
  // The level comes from the model by the widget's id and is set before the first input check, so
  // that only the later gui_change_item_input call changes the answer from 1 to 0.
  n->level = gui_model_slots()->MS_get_var_level(n->id);
  EXPECT_EQ(gui_input_allowed(n), 1);
  gui_change_item_input(n, 0);
  EXPECT_EQ(gui_input_allowed(n), 0);
  gui_set_max_id(view, 0);
  EXPECT_EQ(view->max_id, gui_model_slots()->MS_get_nvar());
}

TEST_F(ModelWidgets, DefaultRangesFollowTheData)
{
  TESK_RANGE_TEMPL *r = gui_default_range_templ(gui_var_id("main.TechLearn"));
  ASSERT_NE(r, nullptr);
  double lo = 0, hi = 0;
  gui_var_min_max(gui_var_id("main.TechLearn"), &lo, &hi);
  // Data within 0 up to but not including 1 gives the range 0 to 1; otherwise the maximum lies a
  // tenth above the data, so 3 would give 3.3.
  if (lo >= 0 && hi < 1) {
    EXPECT_FLOAT_EQ(r->min, 0);
    EXPECT_FLOAT_EQ(r->max, 1);
  } else {
    EXPECT_FLOAT_EQ(r->max, (float)(hi * 1.1));
  }
  EXPECT_EQ(r->ndec, 2);  // a real variable
  EXPECT_EQ(r->format, 1);
  EXPECT_STREQ(r->name, "main.TechLearn");
  // This must be checked before the next template is made, while r is still the newest one.
  EXPECT_EQ(*gui_range_list(), r);
  TESK_RANGE_TEMPL *i = gui_default_range_templ(gui_var_id("main.StartYear"));
  EXPECT_EQ(i->ndec, 0);  // an integer variable
}

TEST_F(ModelWidgets, ADomainDependencyThatChangedIsFixed)
{
  root_pane();
  // Stored without domains, the variable has one now: a graph.
  TESK_VIEWNODE *n = gui_create_item_named("main.FuelPrice", gui_var_id("main.FuelPrice"),
                                           TESK_CLASS_VARIABLE, TESK_TYPE_VALUE_SLIDER, 2, 1,
                                           0.1f, 0.1f, 0.3f, 0.3f, nullptr);
  std::string out = printed([&] { gui_check_domain_dependency(n); });
  EXPECT_EQ(out, "Warning: domain dependency has been changed for variable main.FuelPrice: fixed\n");
  EXPECT_EQ(n->item_class, TESK_CLASS_DOMAIN_VAR);
  EXPECT_EQ(n->type, TESK_TYPE_GRAPH);
  ASSERT_EQ(n->ndomains, 1);
  EXPECT_EQ(n->seldoms[0], 1);
  // Stored with a domain, the variable has none: a bar chart with its
  // dimension, a value slider without.
  TESK_VIEWNODE *m = gui_create_item_named("main.TechLearn", gui_var_id("main.TechLearn"),
                                           TESK_CLASS_DOMAIN_VAR, TESK_TYPE_GRAPH, 1, 1, 0.5f,
                                           0.5f, 0.3f, 0.3f, nullptr);
  // The outdated state is built by hand: the dimension comes from the model, but the domain is
  // linked explicitly. The time template exists by now because the check on n has linked it.
  gui_dims_from_model(m);
  gui_set_ndomains(m, 1);
  gui_link_domain(m, gui_time_domain_templ(), 0);
  printed([&] { gui_check_domain_dependency(m); });
  EXPECT_EQ(m->item_class, TESK_CLASS_VARIABLE);
  EXPECT_EQ(m->type, TESK_TYPE_BAR_CHART);
  EXPECT_EQ(m->ndomains, 0);
  // A second check finds class and domains in agreement, so it prints nothing.
  EXPECT_EQ(printed([&] { gui_check_domain_dependency(m); }), "");
}
