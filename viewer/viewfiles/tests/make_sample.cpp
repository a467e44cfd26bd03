// Makes the sample interface of the sample model: three views (supply,
// costs, controls) in a split layout with every widget open, saved by the
// interface writer as trial1.idf with its view files in the folder given.
// The files it wrote are kept in model/sample/; run it again after a change
// of the layout: viewfiles_make_sample model/sample
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "model_items.h"
#include "vf_test_support.h"
#include "viewfiles.h"

namespace {

struct Item {
  const char *name;
  int item_class, type, subtype;
  float x, y, w, h;
  const char *label;
};

TESK_DIM_TEMPL *nominal(const char *name, const char *label, std::vector<const char *> elements)
{
  TESK_DIM_TEMPL *t = gui_new_dim_templ(name, (int)elements.size(), TESK_DIM_NOMINAL);
  for (size_t i = 0; i < elements.size(); i++) gui_set_dim_label(t, (int)i, elements[i]);
  gui_set_dim_templ_label(t, label);
  gui_set_dim_selected(t, -1, 1);
  for (size_t i = 0; i < elements.size(); i++) gui_dim_templ_change_color(t, (int)i, 2 + (int)i);
  gui_add_dim_templ(nullptr, t);
  return t;
}

TESK_VIEWNODE *add(TESK_VIEW *view, const Item &it)
{
  gui_set_creation_view(view, nullptr);
  int id = gui_var_id(it.name);
  TESK_VIEWNODE *n = gui_create_item_named(it.name, id, it.item_class, it.type, it.subtype, 1,
                                           it.x, it.y, it.w, it.h, nullptr);
  if (!n) {
    fprintf(stderr, "make_sample: %s does not fit\n", it.name);
    return nullptr;
  }
  gui_domains_from_model(n);
  gui_dims_from_model(n);
  for (int i = 0; i < n->ndims; i++) {
    n->seldims[i] = 1;
    gui_set_dim_selected(n->dims[i], -1, 1);
  }
  // Axes of quantities that cannot fall below zero start at zero.
  TESK_RANGE_TEMPL *r = gui_default_range_templ(n->id);
  if (r && r->min > 0) gui_set_range_limits(r, 0, r->max);
  gui_set_range(n, r);
  if (it.label) gui_change_item_label(n, it.label);
  return n;
}

TESK_VIEW *make(const char *name, const char *title, const std::vector<Item> &items)
{
  TESK_VIEW *view = gui_new_view(name);
  gui_set_max_id(view, 0);
  // A light grey ground under the widgets instead of the bright default.
  TESK_VIEWNODE *root = gui_make_root_container(view, title);
  if (root) gui_change_item_color1(root, 8);
  for (const Item &it : items) add(view, it);
  return view;
}

void link_dim(TESK_VIEW *view, const char *node, TESK_DIM_TEMPL *t)
{
  TESK_VIEWNODE *n = gui_find_vn_by_name(view, node);
  if (n && n->ndims > 0) gui_link_dim_node(n, t, 0);
}

void open_all(TESK_SCREEN *pane)
{
  if (!pane) return;
  if (pane->split_type) {
    open_all(pane->first);
    open_all(pane->second);
    return;
  }
  std::vector<TESK_VIEWNODE *> stack;
  if (pane->root) stack.push_back(pane->root);
  while (!stack.empty()) {
    TESK_VIEWNODE *n = stack.back();
    stack.pop_back();
    if (TESK_INSTANCE *i = gui_lookup_instance(n, pane)) i->open = 1;
    for (TESK_VIEWNODE *c = n->child; c; c = c->next) stack.push_back(c);
  }
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc < 2) {
    fprintf(stderr, "usage: viewfiles_make_sample DIR\n");
    return 2;
  }
  TESK_DISPLAY *d = vftest::viewer();
  if (!gui_model_loaded()) return 3;
  gui_run_model();

  TESK_VIEW *supply = make("Supply", "Energy supply",
                           {{"main.Supply", 10, 11, 1, 0.03f, 0.52f, 0.45f, 0.40f, "Renewable supply"},
                            {"main.TechShare", 10, 11, 1, 0.52f, 0.52f, 0.45f, 0.40f, "Technology shares"},
                            {"main.RegionSupply", 10, 24, 1, 0.03f, 0.04f, 0.30f, 0.42f, "Supply by region"},
                            {"main.Mix", 10, 30, 1, 0.35f, 0.04f, 0.30f, 0.42f, "Energy mix"},
                            {"main.X", 10, 26, 1, 0.67f, 0.04f, 0.30f, 0.42f, "Supply on the land"}});
  TESK_VIEW *costs = make("Costs", "Costs and climate",
                          {{"main.NetCost", 10, 11, 1, 0.03f, 0.06f, 0.45f, 0.86f, "Renewable cost"},
                           {"main.FossilCost", 10, 11, 1, 0.52f, 0.52f, 0.45f, 0.40f, "Fossil cost"},
                           {"main.TempRise", 10, 9, 2, 0.52f, 0.06f, 0.45f, 0.40f, "Temperature rise"}});
  TESK_VIEW *controls = make("Controls", "Policy and learning",
                             {{"main.LearnRate", 20, 19, 2, 0.03f, 0.76f, 0.45f, 0.16f, "Learning rate"},
                              {"main.DemandGrowth", 20, 19, 2, 0.52f, 0.76f, 0.45f, 0.16f, "Demand growth"},
                              {"main.Elasticity", 20, 22, 2, 0.03f, 0.56f, 0.45f, 0.16f, "Price elasticity"},
                              {"main.MaxShare", 20, 22, 2, 0.52f, 0.56f, 0.45f, 0.16f, "Largest share"},
                              {"main.UseLearning", 20, 4, 2, 0.03f, 0.36f, 0.45f, 0.16f, "Learning on"},
                              {"main.SubsidyOn", 20, 4, 2, 0.52f, 0.36f, 0.45f, 0.16f, "Subsidy on"},
                              {"main.CarbonTax", 10, 11, 1, 0.03f, 0.04f, 0.62f, 0.28f, "Carbon tax"},
                              {"main.EmFactor", 20, 21, 1, 0.69f, 0.04f, 0.28f, 0.28f, "Emission factor"}});
  link_dim(supply, "main.TechShare",
           nominal("Technologies", "Technology", {"Wind", "Solar", "Hydro", "Biomass", "Geothermal"}));
  link_dim(supply, "main.RegionSupply", nominal("Regions", "Region", {"North", "East", "South", "West"}));
  link_dim(supply, "main.Mix", nominal("Mix", "Source", {"Renewable", "Fossil", "Unmet"}));
  if (TESK_VIEWNODE *x = gui_find_vn_by_name(supply, "main.X"))
    if (x->ndims > 0) gui_set_dim_map_file(x->dims[0], "trial1_cells.rst");
  if (TESK_DOMAIN_TEMPL *t = gui_find_domain_templ("t")) gui_set_domain_unit(t, "years");

  // Supply on the left; controls over costs on the right.
  TESK_SCREEN *root = d->root;
  gui_open_view(supply, root);
  gui_split_pane(root, 1, 0.58f);
  gui_open_view(controls, root->second);
  gui_split_pane(root->second, 2, 0.45f);
  gui_open_view(costs, root->second->first);
  open_all(d->root);
  // The first view of a fresh viewer has no use in the sample.
  if (TESK_VIEW *first = gui_find_view("View1")) gui_unload_view(first, nullptr);

  if (chdir(argv[1]) != 0) return 4;
  return gui_save_interface("trial1.idf") ? 0 : 5;
}
