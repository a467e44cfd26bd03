// With the sample model: variable widgets placed through the "Adding
// Widgets" list get their default type; the Widget gizmo changes the type
// with the selection that goes with it; "Auto" of the Range gizmo fits a
// Filled graph's piles; a model load keeps domain windows inside the
// model's domains.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <string>
#include <vector>

#include "design_fixture.h"
#include "graphs.h"
#include "model_items.h"
#include "model_loader.h"
#include "viewfiles.h"

namespace {

class ModelGizmos : public DesignWindow {
 protected:
  void SetUp() override
  {
    DesignWindow::SetUp();
    std::string path = std::string(getenv("TESK_BUILD_DIR")) + "/models/trial1.mdl";
    ASSERT_EQ(gui_load_model(path.c_str(), 1), 1) << path;
    gui_set_mode(TESK_MODE_DESIGN);
  }
  void TearDown() override
  {
    gui_close_gizmo(TESK_GIZMO_VARIABLE);
    DesignWindow::TearDown();
    gui_unload_model();
  }
  // Places the adding list's current item by a drag.
  TESK_VIEWNODE *place(float x0, float y0, float x1, float y1)
  {
    TESK_GUI *g = gui_state();
    g->new_item_kind = TESK_TOOL_VARIABLE, g->designer_submode = TESK_SUB_ADDING;
    drag(1, 0, px(x0), py(y0), px(x1), py(y1));
    return g->selected_vn;
  }
};

TEST_F(ModelGizmos, AddedVariablesGetTheirDefaultWidgets)
{
  gui_open_widget_adder();
  ASSERT_TRUE(gui_gizmo_open(TESK_GIZMO_VARIABLE));
  pk_probe_type(gui_gizmo_control(TESK_GIZMO_VARIABLE, "filter"), "Tech");
  struct Case {
    const char *name;
    int type, subtype, input;
  } cases[] = {
      {"main.TechShare", TESK_TYPE_GRAPH, 1, 0},        // domain, one dimension, computed
      {"main.TechCost_i", TESK_TYPE_BAR_CHART, 1, 1},   // no domain, one dimension, input
      {"main.Demand_i", TESK_TYPE_VALUE_SLIDER, 2, 1},  // a scalar input
      {"main.UseLearning", TESK_TYPE_BUTTON, 2, 1},     // boolean
  };
  float x = 0.02f;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pk_probe_type(gui_gizmo_control(TESK_GIZMO_VARIABLE, "object"), c.name);
    TESK_VIEWNODE *n = place(x, 0.1f, x + 0.2f, 0.4f);
    x += 0.24f;
    ASSERT_TRUE(n);
    EXPECT_STREQ(n->name, c.name);
    EXPECT_EQ(n->type, c.type);
    EXPECT_EQ(n->subtype, c.subtype);
    EXPECT_EQ(n->input, c.input);
  }
  // A graph shows every scenario: the scenario dimension comes last.
  TESK_VIEWNODE *graph = gui_find_vn_by_name(view, "main.TechShare");
  ASSERT_EQ(graph->ndims, 2);
  EXPECT_TRUE(graph->dims[1]->scenario);
  // The list leaves out what the view shows, and follows the filter.
  G_UI_object list = gui_gizmo_control(TESK_GIZMO_VARIABLE, "list");
  for (int i = 0; G_UI_get_list_string(list, i); i++) {
    const std::string row = G_UI_get_list_string(list, i);
    EXPECT_NE(row.find("Tech"), std::string::npos) << row;
    EXPECT_NE(row, "main.TechShare");
  }
}

TEST_F(ModelGizmos, AGraphChangedToABarChartShowsItsFirstDimension)
{
  gui_set_adding_item("main.TechShare");
  TESK_VIEWNODE *n = place(0.1f, 0.1f, 0.5f, 0.5f);
  ASSERT_TRUE(n);
  gui_open_gizmo(TESK_GIZMO_WIDGET);
  G_UI_object type = gui_gizmo_control(TESK_GIZMO_WIDGET, "type");
  EXPECT_STREQ(G_UI_get_choice_string(type, 0), "Graph");
  EXPECT_STREQ(G_UI_get_choice_string(type, 1), "Bar chart");
  EXPECT_STREQ(G_UI_get_object_label(gui_gizmo_control(TESK_GIZMO_WIDGET, "widget")),
               "real TechShare[5](t)");
  ASSERT_TRUE(pk_probe_choose(type, 1));
  EXPECT_EQ(n->type, TESK_TYPE_BAR_CHART);
  // The widget stays selected and shows it: its red frame is drawn over
  // the new type's drawing.
  TESK_INSTANCE *chosen = gui_viewmodel_hooks()->selection();
  ASSERT_TRUE(chosen && chosen->node == n);
  float x, y, w, h;
  ASSERT_TRUE(gui_node_pixel_box(n, pane(), &x, &y, &w, &h));
  EXPECT_EQ(pk_probe_index(d->draw_area, (int)x, (int)(y + h / 2)), 2);
  EXPECT_EQ(pk_probe_index(d->draw_area, (int)(x + w / 2), (int)(y + h) - 1), 2);
  ASSERT_GE(n->ndims, 1);
  EXPECT_EQ(n->seldims[0], 1);
  for (int i = 1; i < n->ndims; i++) EXPECT_EQ(n->seldims[i], 0);
  for (int i = 0; i < n->ndomains; i++) EXPECT_EQ(n->seldoms[i], 0);
  // A style of the new type.
  ASSERT_TRUE(pk_probe_choose(gui_gizmo_control(TESK_GIZMO_WIDGET, "subtype"), 1));
  EXPECT_EQ(n->subtype, 2);
}

TEST_F(ModelGizmos, DimensionGizmoSelectsClassesAndEditsTheTemplate)
{
  gui_set_adding_item("main.TechShare");
  TESK_VIEWNODE *n = place(0.1f, 0.1f, 0.5f, 0.5f);
  ASSERT_TRUE(n && n->ndims >= 1);
  TESK_DIM_TEMPL *t = n->dims[0];
  ASSERT_EQ(t->size, 5);
  t->some = 1;
  gui_open_gizmo(TESK_GIZMO_DIMENSION);
  auto c = [](const char *name) { return gui_gizmo_control(TESK_GIZMO_DIMENSION, name); };
  pk_probe_click(c("all"));
  EXPECT_EQ(gui_dim_nselected(t), 5);
  pk_probe_click(c("clear"));
  EXPECT_EQ(gui_dim_nselected(t), 0);
  pk_probe_click(c("one"));  // "One": some off, one element kept
  EXPECT_EQ(t->some, 0);
  EXPECT_EQ(gui_dim_nselected(t), 1);
  pk_probe_click(c("all"));  // refused while "One" is on
  EXPECT_EQ(gui_dim_nselected(t), 1);
  // Renaming a class of an ordinal dimension makes it nominal.
  ASSERT_EQ(t->type, TESK_DIM_ORDINAL);
  pk_probe_click(c("next"));
  pk_probe_type(c("class"), "Wind");
  EXPECT_STREQ(t->labels[1], "Wind");
  EXPECT_EQ(t->type, TESK_DIM_NOMINAL);
  pk_probe_type(c("label"), "Technology");
  EXPECT_STREQ(t->label, "Technology");
}

// A view designed with model widgets, saved and read back in the same
// viewer, writes out the same (its templates included).
TEST_F(ModelGizmos, ADesignedViewReadsBackAsItWasSaved)
{
  gui_set_view_name(view, "Roundtrip");
  TESK_GUI *g = gui_state();
  g->new_item_kind = TESK_TOOL_CONTAINER, g->designer_submode = TESK_SUB_ADDING;
  drag(1, 0, px(0.05f), py(0.05f), px(0.6f), py(0.6f));
  gui_set_adding_item("main.TechShare");
  ASSERT_TRUE(place(0.1f, 0.1f, 0.5f, 0.5f));
  gui_set_adding_item("main.Demand_i");
  ASSERT_TRUE(place(0.7f, 0.1f, 0.9f, 0.5f));
  auto written = [](TESK_VIEW *v) {
    char path[] = "/tmp/tesk-designer-XXXXXX";
    FILE *f = fdopen(mkstemp(path), "w");
    EXPECT_EQ(gui_write_view(v, f), 1);
    fclose(f);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    unlink(path);
    return ss.str();
  };
  std::string first = written(view);
  char dir[] = "/tmp/tesk-view-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string path = std::string(dir) + "/roundtrip.vdf";
  ASSERT_EQ(gui_save_view_file(view, path.c_str()), 1);  // the view is now "roundtrip"
  first = written(view);
  // As in a fresh viewer: the view and its templates are gone first.
  ASSERT_TRUE(gui_unload_view(view, pane()));
  view = nullptr;
  ASSERT_EQ(gui_load_view_file_in(pane(), path.c_str()), 1);
  TESK_VIEW *read = gui_find_view("roundtrip");
  ASSERT_TRUE(read);
  // The reader numbers the widgets that show no variable again, from the
  // number of variables on, so only the next free id may differ.
  auto without_maxid = [](std::string text) {
    size_t at = text.find("maxid: ");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
    return text;
  };
  EXPECT_EQ(without_maxid(written(read)), without_maxid(first));
  EXPECT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0);
}

TEST_F(ModelGizmos, AutoRangeOfAFilledGraphFitsItsStackedCurves)
{
  ASSERT_EQ(gui_run_model(), 1);
  gui_set_adding_item("main.TechShare");
  TESK_VIEWNODE *n = place(0.1f, 0.1f, 0.5f, 0.5f);
  ASSERT_TRUE(n && n->range && n->ndims >= 1);
  // All five technologies, piled up.
  n->subtype = TESK_GRAPH_FILLED;
  n->dims[0]->some = 1;
  for (int i = 0; i < n->dims[0]->size; i++) n->dims[0]->selection[i] = 1;
  // The highest pile of the run's shares, and the largest single share.
  const TESK_MODEL_SLOTS *ms = gui_model_slots();
  const int var = gui_var_id("main.TechShare"), size = ms->MS_get_var_size(var);
  int count = 0;
  double *times = nullptr;
  void *values = nullptr;
  ASSERT_TRUE(ms->MS_get_var_data(var, &count, &times, &values) && count > 0 && size == 5);
  double pile = 0, single = 0;
  for (int i = 0; i < count; i++) {
    double sum = 0;
    for (int k = 0; k < size; k++) {
      const double v = gui_element_value(values, ms->MS_get_var_type(var), (long)i * size + k);
      sum += v;
      single = std::max(single, v);
    }
    pile = std::max(pile, sum);
  }
  ASSERT_GT(pile, single + 0.01);
  gui_open_gizmo(TESK_GIZMO_RANGE);
  pk_probe_click(gui_gizmo_control(TESK_GIZMO_RANGE, "auto"));
  EXPECT_FLOAT_EQ(n->range->min, 0);
  EXPECT_NEAR(n->range->max, pile, 1e-4 * pile);
  // A Line graph of the same shares fits the shares themselves.
  n->subtype = TESK_GRAPH_LINE;
  pk_probe_click(gui_gizmo_control(TESK_GIZMO_RANGE, "auto"));
  EXPECT_NEAR(n->range->max, single, 1e-4);
}

TEST_F(ModelGizmos, AModelLoadLimitsDomainWindowsToTheModelsDomain)
{
  const int t = gui_domain_index("t");
  ASSERT_GE(t, 0);
  const TESK_MODEL_SLOTS *ms = gui_model_slots();
  const float lo = (float)ms->MS_get_domain_min(t), hi = (float)ms->MS_get_domain_max(t);
  struct Case {
    const char *label;
    float min, max;      // the window before the load
    float want_min, want_max;
  } cases[] = {
      {"t_inside", lo + 10, hi - 10, lo + 10, hi - 10},
      {"t_wider", lo - 50, hi + 50, lo, hi},
      {"t_later", hi + 10, hi + 20, lo, hi},  // wholly outside: the whole domain
  };
  std::vector<TESK_DOMAIN_TEMPL *> made;
  for (const Case &c : cases) made.push_back(gui_new_domain_templ(t, "t", c.label, c.min, c.max, 0));
  // The same model again, as Open Model does with its own path.
  std::string path = std::string(getenv("TESK_BUILD_DIR")) + "/models/trial1.mdl";
  ASSERT_EQ(gui_load_model(path.c_str(), 1), 1);
  for (size_t i = 0; i < made.size(); i++) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_FLOAT_EQ(made[i]->min, cases[i].want_min);
    EXPECT_FLOAT_EQ(made[i]->max, cases[i].want_max);
    gui_unlink_domain_templ(nullptr, made[i]);
    gui_free_domain_templ(made[i]);
  }
}

// The sample interface file: its graphs compare scenarios through the
// pane's scenario dimension, which the Dimension gizmo offers and expands.
TEST_F(ModelGizmos, GraphsOfAnInterfaceFileOfferTheScenarioDimension)
{
  const std::string idf = std::string(getenv("TESK_BUILD_DIR")) + "/models/trial1.idf";
  ASSERT_EQ(gui_load_view_file_in(pane(), idf.c_str()), 1);
  view = nullptr;  // the file's views replaced the test's
  TESK_VIEW *supply = gui_find_view("trial1_Supply.vdf");
  ASSERT_TRUE(supply && supply->panes);
  TESK_SCREEN *shown = supply->panes->pane;
  ASSERT_TRUE(shown && shown->scenario_dim);
  TESK_VIEWNODE *n = gui_find_vn_by_name(supply, "main.Supply");
  ASSERT_TRUE(n);
  ASSERT_EQ(n->ndims, 1);
  EXPECT_EQ(n->dims[0], shown->scenario_dim);
  TESK_INSTANCE *i = gui_lookup_instance(n, shown);
  ASSERT_TRUE(i);
  gui_viewmodel_hooks()->set_selection(i);
  gui_open_gizmo(TESK_GIZMO_DIMENSION);
  auto c = [](const char *name) { return gui_gizmo_control(TESK_GIZMO_DIMENSION, name); };
  EXPECT_STREQ(G_UI_get_choice_string(c("dimension"), 0), shown->scenario_dim->name);
  EXPECT_TRUE(pk_probe_enabled(c("one")));
  EXPECT_STREQ(G_UI_get_list_string(c("classes"), 0), "Base run");  // not a blank row
  pk_probe_click(c("one"));  // "One" off: every scenario as its own curve
  EXPECT_EQ(gui_scenario_expanded(n), 1);
  gui_close_gizmo(TESK_GIZMO_DIMENSION);
}

}  // namespace
