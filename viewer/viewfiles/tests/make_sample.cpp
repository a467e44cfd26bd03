// Makes the sample interfaces: for trial1.mdl three views (supply with its
// maps and grids, costs, controls), for epidemic.mdl two (the epidemic by
// region, its controls), each in a split layout with every widget open,
// saved by the interface writer as trial1.idf / epidemic.idf with their
// view files in the folder given. The files it wrote are kept in
// model/sample/; run it again after a change of the layout (TESK_BUILD_DIR
// names the build tree whose models it loads):
//     viewfiles_make_sample model/sample            (trial1)
//     viewfiles_make_sample model/sample epidemic
#include <stdio.h>
#include <unistd.h>

#include <stdlib.h>
#include <string.h>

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

// Opens every widget and saves the interface `file` with its views.
int save(TESK_DISPLAY *d, const char *file)
{
  open_all(d->root);
  // The first view of a fresh viewer has no use in a sample.
  if (TESK_VIEW *first = gui_find_view("View1")) gui_unload_view(first, nullptr);
  return gui_save_interface(file) ? 0 : 5;
}

// A widget's dimension `index` takes the map file `file`.
void set_map_file(TESK_VIEW *view, const char *node, int index, const char *file)
{
  TESK_VIEWNODE *n = gui_find_vn_by_name(view, node);
  if (n && n->ndims > index) gui_set_dim_map_file(n->dims[index], file);
}

// Qualifiers `labels` at the values 1, 2, 3 ... of a node's range, in the
// colours `colors`.
void qualify(TESK_VIEW *view, const char *node, std::vector<const char *> labels, std::vector<int> colors)
{
  TESK_VIEWNODE *n = gui_find_vn_by_name(view, node);
  if (!n || !n->range) return;
  for (size_t i = 0; i < labels.size() && i < colors.size(); i++)
    gui_add_qualifier(n->range, (double)(i + 1), labels[i], colors[i]);
}

// A node's axis from 0 to `max` with `ndec` decimals, for values far below
// the default range's.
void set_axis(TESK_VIEW *view, const char *node, double max, int ndec)
{
  TESK_VIEWNODE *n = gui_find_vn_by_name(view, node);
  if (!n || !n->range) return;
  gui_set_range_limits(n->range, 0, (float)max);
  n->range->ndec = ndec;
}

int make_trial1(TESK_DISPLAY *d)
{
  // Graphs and the mix chart above; the regions, the land and the supply
  // spread over it below, as maps and grids at the display time.
  TESK_VIEW *supply = make("Supply", "Energy supply",
                           {{"main.Supply", 10, 11, 1, 0.02f, 0.48f, 0.30f, 0.39f, "Renewable supply"},
                            {"main.TechShare", 10, 11, 1, 0.33f, 0.48f, 0.36f, 0.39f, "Technology shares"},
                            {"main.Mix", 10, 30, 1, 0.70f, 0.48f, 0.28f, 0.39f, "Energy mix"},
                            {"main.RegionSupply", 10, 29, 1, 0.02f, 0.02f, 0.235f, 0.42f, "Supply by region"},
                            {"main.LandQuality", 10, 26, 1, 0.265f, 0.02f, 0.235f, 0.42f, "Land quality"},
                            {"main.X", 10, 25, 1, 0.51f, 0.02f, 0.225f, 0.42f, "Supply on the land"},
                            {"main.Zone", 10, 25, 2, 0.745f, 0.02f, 0.235f, 0.42f, "Land zones"}});
  TESK_VIEW *costs = make("Costs", "Costs and climate",
                          {{"main.NetCost", 10, 11, 1, 0.02f, 0.03f, 0.47f, 0.83f, "Renewable cost"},
                           {"main.FossilCost", 10, 11, 1, 0.51f, 0.45f, 0.47f, 0.41f, "Fossil cost"},
                           {"main.TempRise", 10, 9, 2, 0.51f, 0.03f, 0.47f, 0.40f, "Temperature rise"}});
  TESK_VIEW *controls = make("Controls", "Policy and learning",
                             {{"main.LearnRate", 20, 19, 2, 0.02f, 0.72f, 0.47f, 0.15f, "Learning rate"},
                              {"main.DemandGrowth", 20, 19, 2, 0.51f, 0.72f, 0.47f, 0.15f, "Demand growth"},
                              {"main.Elasticity", 20, 22, 2, 0.02f, 0.55f, 0.47f, 0.15f, "Price elasticity"},
                              {"main.MaxShare", 20, 22, 2, 0.51f, 0.55f, 0.47f, 0.15f, "Largest share"},
                              {"main.UseLearning", 20, 4, 2, 0.02f, 0.38f, 0.47f, 0.15f, "Learning on"},
                              {"main.SubsidyOn", 20, 4, 2, 0.51f, 0.38f, 0.47f, 0.15f, "Subsidy on"},
                              {"main.CarbonTax", 10, 11, 1, 0.02f, 0.02f, 0.62f, 0.34f, "Carbon tax"},
                              {"main.EmFactor", 20, 21, 1, 0.66f, 0.02f, 0.32f, 0.34f, "Emission factor"}});
  link_dim(supply, "main.TechShare",
           nominal("Technologies", "Technology", {"Wind", "Solar", "Hydro", "Biomass", "Geothermal"}));
  link_dim(supply, "main.RegionSupply", nominal("Regions", "Region", {"North", "East", "South", "West"}));
  link_dim(supply, "main.Mix", nominal("Mix", "Source", {"Renewable", "Fossil", "Unmet"}));
  set_map_file(supply, "main.LandQuality", 0, "trial1_cells.rst");
  set_map_file(supply, "main.RegionSupply", 0, "trial1_regions.vec");
  // The region borders over the land and over the regions, which show as
  // one colour while their values are close.
  for (const char *name : {"main.LandQuality", "main.RegionSupply"})
    if (TESK_VIEWNODE *n = gui_find_vn_by_name(supply, name)) gui_change_item_overlay(n, "trial1_borders.vec");
  qualify(supply, "main.Zone", {"Poor", "Suitable", "Above average"}, {5, 3, 2});
  if (TESK_DOMAIN_TEMPL *t = gui_find_domain_templ("t")) gui_set_domain_unit(t, "years");

  // Supply on the left; controls over costs on the right.
  TESK_SCREEN *root = d->root;
  gui_open_view(supply, root);
  gui_split_pane(root, 1, 0.62f);
  gui_open_view(controls, root->second);
  gui_split_pane(root->second, 2, 0.42f);
  gui_open_view(costs, root->second->first);
  return save(d, "trial1.idf");
}

int make_epidemic(TESK_DISPLAY *d)
{
  // The compartments over time by region above; where the infection
  // stands at the display time, region by region, below.
  TESK_VIEW *course = make("Course", "The epidemic by region",
                           {{"main.I", 10, 11, 1, 0.02f, 0.46f, 0.31f, 0.41f, "Infected"},
                            {"main.V", 10, 11, 1, 0.345f, 0.46f, 0.31f, 0.41f, "Vaccinated"},
                            {"main.D", 10, 11, 1, 0.67f, 0.46f, 0.31f, 0.41f, "Died"},
                            {"main.InfShare", 10, 29, 1, 0.02f, 0.02f, 0.31f, 0.42f, "Share infected"},
                            {"main.NoBed", 10, 11, 1, 0.345f, 0.02f, 0.31f, 0.42f, "Short of beds"},
                            {"main.HospTotal", 10, 11, 1, 0.67f, 0.02f, 0.31f, 0.42f, "Beds needed, all"}});
  TESK_VIEW *controls = make("Controls", "Vaccination and capacity",
                             {{"main.Contact", 20, 19, 2, 0.02f, 0.73f, 0.47f, 0.13f, "Contacts per day"},
                              {"main.Mixing", 20, 19, 2, 0.51f, 0.73f, 0.47f, 0.13f, "Mixing"},
                              {"main.Lockdown", 20, 22, 2, 0.02f, 0.58f, 0.47f, 0.13f, "Contacts in lockdown"},
                              {"main.HospShare", 20, 22, 2, 0.51f, 0.58f, 0.47f, 0.13f, "Share needing a bed"},
                              {"main.VaccRate", 10, 11, 1, 0.02f, 0.29f, 0.47f, 0.27f, "Vaccination rate"},
                              {"main.Doses", 10, 11, 1, 0.51f, 0.29f, 0.47f, 0.27f, "Doses per day"},
                              {"main.Beds", 10, 24, 1, 0.02f, 0.02f, 0.47f, 0.25f, "Hospital beds"},
                              {"main.Deaths", 10, 11, 1, 0.51f, 0.02f, 0.47f, 0.25f, "Deaths, all"}});
  TESK_DIM_TEMPL *regions = nominal("Regions", "Region", {"North", "East", "South", "West"});
  for (const char *n : {"main.I", "main.V", "main.D", "main.InfShare", "main.NoBed"}) link_dim(course, n, regions);
  link_dim(controls, "main.Beds", regions);
  // The regions lie as the trial model's do: its region and border files
  // draw them.
  set_map_file(course, "main.InfShare", 0, "trial1_regions.vec");
  if (TESK_VIEWNODE *n = gui_find_vn_by_name(course, "main.InfShare")) gui_change_item_overlay(n, "trial1_borders.vec");
  set_axis(course, "main.InfShare", 0.02, 3);
  set_axis(controls, "main.VaccRate", 0.01, 3);
  if (TESK_DOMAIN_TEMPL *t = gui_find_domain_templ("t")) gui_set_domain_unit(t, "days");

  // The course on the left, the controls on the right.
  TESK_SCREEN *root = d->root;
  gui_open_view(course, root);
  gui_split_pane(root, 1, 0.62f);
  gui_open_view(controls, root->second);
  return save(d, "epidemic.idf");
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc < 2 || !getenv("TESK_BUILD_DIR")) {
    fprintf(stderr, "usage: TESK_BUILD_DIR=BUILD viewfiles_make_sample DIR [epidemic]\n");
    return 2;
  }
  bool epidemic = argc > 2 && strcmp(argv[2], "epidemic") == 0;
  TESK_DISPLAY *d = vftest::viewer(!epidemic);
  if (epidemic) {
    std::string model = std::string(getenv("TESK_BUILD_DIR")) + "/models/epidemic.mdl";
    gui_load_model(model.c_str(), 0);
  }
  if (!gui_model_loaded()) return 3;
  gui_run_model();
  if (chdir(argv[1]) != 0) return 4;
  return epidemic ? make_epidemic(d) : make_trial1(d);
}
