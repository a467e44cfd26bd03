// A view with every widget type and template kind, built in code.
#include "test_views.h"

#include <stdio.h>

#include <vector>

#include "model_items.h"

namespace {

struct Widget {
  const char *name;  // a model variable, or null for a container
  int item_class, type, subtype;
  float x, y, w, h;
};

// One widget of every type, each on a variable of the sample model that
// suits it, with domains and dimensions from the model.
const Widget kWidgets[] = {
    {nullptr, 30, 2, 1, 0.02f, 0.52f, 0.46f, 0.46f},
    {"main.TechShare", 10, 11, 2, 0.05f, 0.55f, 0.2f, 0.2f},
    {"main.Supply", 10, 9, 1, 0.26f, 0.55f, 0.2f, 0.2f},
    {"main.LearnRate", 20, 19, 3, 0.05f, 0.76f, 0.1f, 0.2f},
    {"main.Elasticity", 20, 22, 2, 0.16f, 0.76f, 0.1f, 0.2f},
    {"main.NoiseLevel", 20, 21, 1, 0.27f, 0.76f, 0.1f, 0.2f},
    {"main.UseLearning", 20, 4, 2, 0.38f, 0.76f, 0.08f, 0.1f},
    {"main.RegionSupply", 10, 24, 2, 0.52f, 0.52f, 0.2f, 0.2f},
    {"main.TechRegion", 10, 25, 1, 0.74f, 0.52f, 0.2f, 0.2f},
    {"main.X", 10, 26, 3, 0.52f, 0.05f, 0.2f, 0.2f},
    {"main.Zone", 10, 29, 2, 0.74f, 0.05f, 0.2f, 0.2f},
    {"main.Mix", 10, 30, 2, 0.05f, 0.05f, 0.2f, 0.2f},
};

TESK_VIEWNODE *add_widget(TESK_VIEW *view, const Widget &w)
{
  gui_set_creation_view(view, nullptr);
  int id = w.name ? gui_var_id(w.name) : gui_new_id(view);
  TESK_VIEWNODE *n = gui_create_item_named(w.name, id, w.item_class, w.type, w.subtype, 1, w.x,
                                           w.y, w.w, w.h, nullptr);
  if (!n || !w.name) return n;
  gui_domains_from_model(n);
  gui_dims_from_model(n);
  for (int i = 0; i < n->ndims; i++) n->seldims[i] = 1;
  gui_set_range(n, gui_default_range_templ(n->id));
  return n;
}

// A view with every widget type and every kind of template entry: a
// nominal dimension with labels, an empty label, a map file and set line
// colours; a range in exponent notation with qualifiers and a unit; a
// domain with a unit; a selector; risk areas; optional strings; a name
// with a bar in it.
}  // namespace

TESK_VIEW *vftest::make_view(const char *name)
{
  TESK_VIEW *view = gui_new_view(name);
  gui_set_max_id(view, 0);
  gui_make_root_container(view, "Everything");
  std::vector<TESK_VIEWNODE *> nodes;
  for (const Widget &w : kWidgets) {
    nodes.push_back(add_widget(view, w));
    if (!nodes.back()) printf("make_view: %s not made\n", w.name ? w.name : "container");
  }
  TESK_VIEWNODE *graph = nodes[1];
  TESK_DIM_TEMPL *tech = gui_new_dim_templ("Tech|nologies", 5, TESK_DIM_NOMINAL);  // a bar, as a user may type
  const char *labels[] = {"Coal", "Gas", nullptr, "Wind", "Solar"};
  for (int i = 0; i < 5; i++) gui_set_dim_label(tech, i, labels[i]);
  gui_set_dim_templ_label(tech, "Technology");
  gui_set_dim_selected(tech, 1, 1);
  gui_set_dim_selected(tech, 3, 1);
  gui_dim_templ_change_color(tech, 0, 7);
  gui_dim_templ_change_color(tech, 4, 9);
  gui_add_dim_templ(nullptr, tech);
  gui_link_dim_node(graph, tech, 0);
  gui_change_item_risk(graph, 4);
  gui_change_item_risk_value(graph, 0, 10.0f);
  gui_change_item_risk_value(graph, 1, 0.25f);
  gui_change_item_macro(graph, "RUN main.Supply");
  gui_change_item_picture(graph, "sky.gif");
  gui_change_item_texture(graph, "paper.gif");
  gui_change_item_header_texture(graph, "bar.gif");
  gui_change_item_overlay(graph, "coast.vec");
  gui_change_item_label(graph, "");
  TESK_RANGE_TEMPL *share = gui_new_range_templ("Shares", 0, 1, 3, 2);
  gui_set_range_unit(share, "fraction");
  gui_add_qualifier(share, 0.0, "low", 3);
  gui_add_qualifier(share, 0.5, "half way", 4);
  gui_add_qualifier(share, 0.9, "", 5);
  gui_set_range(nodes[11], share);
  if (TESK_DOMAIN_TEMPL *t = gui_find_domain_templ("t")) gui_set_domain_unit(t, "years");
  TESK_DIM_TEMPL *grid = nodes[9]->ndims ? nodes[9]->dims[0] : nullptr;
  if (grid) gui_set_dim_map_file(grid, "trial1_cells.rst");
  gui_change_item_risk(nodes[3], 3);
  gui_change_item_risk_value(nodes[3], 1, 0.5f);
  gui_change_item_risk(nodes[4], 2);
  gui_change_item_risk_value(nodes[4], 0, 0.75f);
  // A selector of the technologies.
  gui_set_creation_view(view, nullptr);
  TESK_VIEWNODE *sel = gui_create_item_named("Technology", gui_new_id(view), 41, 4, 2, 1, 0.38f,
                                             0.87f, 0.08f, 0.1f, nullptr);
  if (sel) {
    gui_set_ndims(sel, 1);
    gui_link_dim_node(sel, tech, 0);
  }
  return view;
}

