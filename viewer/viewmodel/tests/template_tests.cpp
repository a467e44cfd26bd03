// Templates: shared by counted reference, the last release frees; the rules
// of dimensions, ranges, qualifiers and the merge of a file's templates.
#include <string.h>

#include "vm_fixture.h"

using Templates = VmTest;

// The count goes from 2 to 1 to freed as the widgets are thrown away, and r must not be read after
// the second one.
TEST_F(Templates, ARangeSharedByTwoWidgetsIsFreedByTheLastRelease)
{
  root_pane();
  TESK_RANGE_TEMPL *r = gui_new_range_templ("main.X", 0, 1, 2, 1);
  TESK_VIEWNODE *a = widget(0.1f, 0.1f, 0.2f, 0.2f), *b = widget(0.5f, 0.5f, 0.2f, 0.2f);
  gui_set_range(a, r);
  gui_set_range(b, r);
  EXPECT_EQ(r->refcount, 2);
  ASSERT_EQ(gui_throw_vn2trash(a, view), 1);
  // Looking the range up first stops the test before it reads the count of a freed template.
  ASSERT_EQ(gui_find_range_templ("main.X"), r);
  EXPECT_EQ(r->refcount, 1);
  ASSERT_EQ(gui_throw_vn2trash(b, view), 1);
  EXPECT_EQ(gui_find_range_templ("main.X"), nullptr);
}

TEST_F(Templates, DimensionAndDomainReferencesAreCountedAndReleasedWithTheirNodes)
{
  root_pane();
  TESK_DIM_TEMPL *d = gui_new_dim_templ("regions", 4, TESK_DIM_NOMINAL);
  // A new dimension template is in no list until it is added, and nullptr stands for the global
  // list. Ranges and domains enter theirs on creation.
  gui_add_dim_templ(nullptr, d);
  TESK_DOMAIN_TEMPL *t = gui_new_domain_templ(-1, "t", "t", 0, 100, 0);
  EXPECT_EQ(gui_time_domain_templ(), t);
  TESK_VIEWNODE *a = widget(0.1f, 0.1f, 0.2f, 0.2f);
  gui_set_ndims(a, 1);
  gui_link_dim_node(a, d, 0);
  gui_link_dim_node(a, d, 0);  // relinking the same template counts once
  gui_set_ndomains(a, 1);
  gui_link_domain(a, t, 0);
  EXPECT_EQ(d->refcount, 1);
  EXPECT_EQ(t->refcount, 1);
  // Copying a node takes its own reference on the linked template, and freeing the copy gives it
  // back: 1, 2, 1.
  TESK_VIEWNODE *copy = gui_copy_viewnode(a, view);
  EXPECT_EQ(d->refcount, 2);
  gui_free_viewnode(copy);
  EXPECT_EQ(d->refcount, 1);
  gui_throw_vn2trash(a, view);
  EXPECT_EQ(gui_find_dim_templ("regions", nullptr), nullptr);
  EXPECT_EQ(gui_find_domain_templ("t"), nullptr);
  // Freeing the time domain must also clear this pointer, or it would dangle.
  EXPECT_EQ(gui_time_domain_templ(), nullptr);
}

TEST_F(Templates, DomainListStaysSortedByLabel)
{
  for (const char *l : {"m", "b", "z", "b", "a"}) gui_new_domain_templ(-1, "x", l, 0, 1, 0);
  std::string order;
  for (TESK_DOMAIN_TEMPL *t = *gui_domain_list(); t; t = t->next) order += t->label;
  EXPECT_EQ(order, "abbmz");
  // Relabelling has to move the entry: the head "a" becomes "zz" and goes last, giving b, b, m, z,
  // zz.
  gui_set_domain_label(*gui_domain_list(), "zz");
  order.clear();
  for (TESK_DOMAIN_TEMPL *t = *gui_domain_list(); t; t = t->next) order += t->label;
  EXPECT_EQ(order, "bbmzzz");
  EXPECT_EQ(gui_set_domain_unit(*gui_domain_list(), nullptr), 0);
}

TEST_F(Templates, ChangingADimensionToAnotherSizeIsRefusedWithTheTwoLineBox)
{
  root_pane();
  TESK_VIEWNODE *n = widget(0.1f, 0.1f, 0.2f, 0.2f);
  TESK_DIM_TEMPL *four = gui_new_dim_templ("four", 4, 2), *five = gui_new_dim_templ("five", 5, 2);
  gui_add_dim_templ(nullptr, four);
  gui_add_dim_templ(nullptr, five);
  gui_set_ndims(n, 1);
  gui_link_dim_node(n, four, 0);
  // The return value is the template the node holds after the call, so a refusal gives back the
  // old one and leaves both counts alone.
  EXPECT_EQ(gui_change_dim(n, 0, "five"), four);
  EXPECT_EQ(n->dims[0], four);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "You tried to link a dimension template which|size does not match the current "
            "dimension.|");
  EXPECT_EQ(five->refcount, 0);
  // A new name makes a copy with the same selection, colours and labels.
  four->selection[2] = 1;
  gui_dim_templ_change_color(four, 1, 77);
  gui_set_dim_label(four, 3, "South");
  // No template has this name yet, so the current one is copied instead of being looked up.
  TESK_DIM_TEMPL *copy = gui_change_dim(n, 0, "four_copy");
  ASSERT_NE(copy, four);
  EXPECT_EQ(copy->size, 4);
  EXPECT_EQ(copy->selection[2], 1);
  EXPECT_EQ(copy->line_colors[1], 77);
  EXPECT_STREQ(copy->labels[3], "South");
  EXPECT_EQ(gui_find_dim_templ("four", nullptr), nullptr);  // its last user left it
  // The node has one dimension, so index 1 is the first invalid one.
  EXPECT_NE(printed([&] { gui_change_dim(n, 1, "x"); }).find("Error: index out of bounds, gui_change_dim\n"),
            std::string::npos);
}

TEST_F(Templates, DimensionRules)
{
  TESK_DIM_TEMPL *d = gui_new_dim_templ("d", 3, 2);
  EXPECT_STREQ(d->labels[0], "1");
  EXPECT_STREQ(d->labels[2], "3");
  // Default colours follow index % 254 + 2, which keeps them within 2 to 255: index 2 gives 4, and
  // index 299 gives 45 + 2 = 47.
  EXPECT_EQ(d->line_colors[2], 4);
  EXPECT_EQ(d->line_styles[1], -1);
  EXPECT_EQ(printed([&] { gui_change_dim_templ_type(d, 3); }),
            "Error: Trying to change type of dimension d to unknown type 3\n");
  EXPECT_EQ(d->type, 2);
  // With size 3 the last valid index is 2; the refused change must not set line_set either.
  EXPECT_EQ(printed([&] { gui_dim_templ_change_color(d, 3, 5); }),
            "error: gui_dim_templ_change_color, index out of bounds\n");
  EXPECT_EQ(d->line_set, 0);
  // Index -1 addresses all entries at once.
  gui_set_dim_selected(d, -1, 1);
  EXPECT_EQ(gui_dim_nselected(d), 3);
  // Single selection keeps the first selected entry and clears some.
  gui_set_single(d);
  EXPECT_EQ(gui_dim_first_selected(d), 0);
  EXPECT_EQ(gui_dim_last_selected(d), 0);
  EXPECT_EQ(d->some, 0);
  // Growing leaves the added entries unselected and without a label, unlike the numbered labels of
  // a new template.
  gui_set_dim_size(d, 300);
  EXPECT_EQ(d->line_colors[299], 299 % 254 + 2);
  EXPECT_EQ(d->labels[299], nullptr);
  EXPECT_EQ(d->selection[299], 0);
  gui_set_dim_selected(d, -1, 0);
  // With nothing selected, single selection falls back to entry 0.
  gui_set_single(d);
  EXPECT_EQ(gui_dim_first_selected(d), 0);
  // This template was never added to a list or linked to a node, so the test frees it itself.
  gui_free_dim_templ(d);
}

TEST_F(Templates, QualifiersStaySortedAndAreFoundByValue)
{
  TESK_RANGE_TEMPL *r = gui_new_range_templ("r", 0, 30, 0, 2);
  EXPECT_EQ(gui_qualifier_for(r, 1), nullptr);
  gui_add_qualifier(r, 20, "high", 4);
  gui_add_qualifier(r, 0, "low", 2);
  gui_add_qualifier(r, 10, "mid", 3);
  // The order is now low 0, mid2 10, mid 10, high 20.
  gui_add_qualifier(r, 10, "mid2", 5);  // equal values go before the existing one
  EXPECT_STREQ(gui_qualifier_at(r, 1)->label, "mid2");
  struct {
    double value;
    const char *label;
  } cases[] = {{15, "mid"}, {-5, "low"}, {20, "high"}, {0, "low"}, {99, "high"}};
  // The last entry not above the value wins, so 15 finds mid at index 2, not mid2. A value below
  // all entries, such as -5, gets the first.
  for (const auto &c : cases) EXPECT_STREQ(gui_qualifier_for(r, c.value)->label, c.label) << c.value;
  // Four entries have indexes 0 to 3. Deleting at 4 exceeds them, while changing reports 4 as not
  // found and only 5 as exceeding.
  EXPECT_EQ(printed([&] { gui_delete_qualifier_entry(r, 4); }),
            "Error: value exceeded max. qualifier entries available\n");
  EXPECT_EQ(printed([&] { gui_change_qualifier_entry(r, 5, 1, "x", 1); }),
            "Error: value exceeded max. qualifier entries available\n");
  EXPECT_EQ(printed([&] { gui_change_qualifier_entry(r, 4, 1, "x", 1); }),
            "Error: no qualifier found for index 4\n");
  EXPECT_EQ(printed([] { gui_change_qualifier_entry(nullptr, 0, 1, "x", 1); }),
            "gui_change_qualifier_entry: NULL object\n");
  EXPECT_EQ(r->nqual, 4);
  // The copy owns its qualifiers, so emptying r leaves all four in place.
  TESK_RANGE_TEMPL *copy = gui_copy_range_templ(r, "copy");
  while (r->nqual) gui_delete_qualifier_entry(r, 0);
  EXPECT_EQ(r->qualifiers, nullptr);
  EXPECT_EQ(copy->nqual, 4);
  EXPECT_STREQ(gui_qualifier_for(copy, 15)->label, "mid");
  gui_free_range_templ(copy);
}

TEST_F(Templates, ChangingARangeCopiesItUnderTheNewNameOrLinksTheNamedOne)
{
  root_pane();
  TESK_VIEWNODE *n = widget(0.1f, 0.1f, 0.2f, 0.2f);
  TESK_RANGE_TEMPL *r = gui_new_range_templ("r", -2, 3.3f, 2, 1);
  gui_add_qualifier(r, 1, "one", 3);
  gui_set_range(n, r);
  // The unknown name "r2" yields a copy with limits and qualifiers, and "r" is freed because n was
  // its only user.
  TESK_RANGE_TEMPL *c = gui_change_range(n, "r2");
  ASSERT_NE(c, r);
  EXPECT_EQ(c->min, -2);
  EXPECT_EQ(c->nqual, 1);
  EXPECT_EQ(gui_find_range_templ("r"), nullptr);
  TESK_RANGE_TEMPL *other = gui_new_range_templ("other", 0, 1, 0, 2);
  // An existing name is linked as it is, without copying, and the private copy "r2" loses its last
  // reference.
  EXPECT_EQ(gui_change_range(n, "other"), other);
  EXPECT_EQ(other->refcount, 1);
  EXPECT_EQ(gui_find_range_templ("r2"), nullptr);
}

TEST_F(Templates, MergingAFilesTemplatesRenamesTakenNamesAndDropsUnreferencedOnes)
{
  gui_add_dim_templ(nullptr, gui_new_dim_templ("regions", 2, 1));
  gui_new_range_templ("main.X", 0, 1, 0, 2);
  gui_new_domain_templ(-1, "t", "t", 0, 1, 0);
  // These separate lists stand for the templates read from a file. Their counts are set by hand
  // before the merge, since it drops entries whose count is 0.
  TESK_DIM_TEMPL *dims = nullptr;
  TESK_RANGE_TEMPL *ranges = nullptr;
  TESK_DOMAIN_TEMPL *domains = nullptr;
  TESK_DIM_TEMPL *d1 = gui_new_dim_templ("regions", 2, 1), *d2 = gui_new_dim_templ("lost", 2, 1);
  gui_add_dim_templ(&dims, d2);
  gui_add_dim_templ(&dims, d1);
  d1->refcount = 1;
  TESK_RANGE_TEMPL *r1 = gui_new_range_templ_in(&ranges, "main.X", 0, 1, 0, 2);
  r1->refcount = 1;
  gui_new_range_templ_in(&ranges, "unused", 0, 1, 0, 2);
  TESK_DOMAIN_TEMPL *t1 = gui_new_domain_templ_in(&domains, -1, "t", "t", 0, 1, 0);
  t1->refcount = 2;
  std::string out = printed([&] { gui_merge_templates(&dims, &ranges, &domains); });
  EXPECT_NE(out.find("Removing dim template 'lost', not referenced 0\n"), std::string::npos);
  EXPECT_NE(out.find("Removing range template unused, not referenced\n"), std::string::npos);
  // The merge empties the source lists; the surviving templates move over as the same objects,
  // renamed with a "b" where the name was taken.
  EXPECT_EQ(dims, nullptr);
  EXPECT_EQ(ranges, nullptr);
  EXPECT_EQ(domains, nullptr);
  EXPECT_EQ(gui_find_dim_templ("regionsb", nullptr), d1);
  EXPECT_EQ(gui_find_range_templ("main.Xb"), r1);
  EXPECT_EQ(gui_find_domain_templ("tb"), t1);
  EXPECT_EQ(*gui_domain_list(), t1);
}

namespace {
// The drawing hook captures nothing, so it records the nodes here; clear it before each redraw.
std::vector<TESK_VIEWNODE *> g_drawn;

// A drawing area on the offscreen platform, so that pages and viewports
// have somewhere to go.
void make_draw_area()
{
  // The area is created once and kept for later calls, which only select it again. The arguments
  // are static too, so their addresses stay valid after the return.
  static G_UI_object area = nullptr;
  if (!area) {
    static int argc = 1;
    static char name[] = "viewmodel_tests";
    static char *argv[] = {name, nullptr};
    G_UI_init_app(&argc, argv);
    G_UI_bgn_main_window(200, 100);
    area = G_UI_add_draw_area(0, 0, 200, 100);
    G_UI_end_main_window();
  }
  G_UI_set_draw_area(area);
}
}  // namespace

TEST_F(Templates, AnEditedTemplateRedrawsItsUsersInEveryPane)
{
  TESK_SCREEN *root = root_pane();
  TESK_RANGE_TEMPL *r = gui_new_range_templ("r", 0, 1, 0, 2);
  TESK_DOMAIN_TEMPL *t = gui_new_domain_templ(-1, "t", "t", 0, 1, 0);
  TESK_VIEWNODE *ranged = widget(0.1f, 0.1f, 0.1f, 0.1f);
  TESK_VIEWNODE *timed = widget(0.3f, 0.1f, 0.1f, 0.1f);
  TESK_VIEWNODE *hidden = widget(0.5f, 0.1f, 0.1f, 0.1f);  // its domain is not shown
  // A widget without any template, which must appear in neither result.
  widget(0.7f, 0.1f, 0.1f, 0.1f);
  gui_set_range(ranged, r);
  for (TESK_VIEWNODE *n : {timed, hidden}) {
    gui_set_ndomains(n, 1);
    gui_link_domain(n, t, 0);
  }
  // Only timed selects the domain; hidden links it too but must not be redrawn.
  timed->seldoms[0] = 1;
  // Two leaf panes give each node two instances, hence each user is expected twice.
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  make_draw_area();
  TESK_VIEWMODEL_HOOKS *h = gui_viewmodel_hooks();
  h->bgn_page = [](int) { return 1; };
  h->draw_instance = [](TESK_INSTANCE *i) { g_drawn.push_back(i->node); };
  g_drawn.clear();
  gui_redraw_template_users(nullptr, r, nullptr);
  EXPECT_EQ(g_drawn, (std::vector<TESK_VIEWNODE *>{ranged, ranged}));
  g_drawn.clear();
  gui_redraw_template_users(t, nullptr, nullptr);
  EXPECT_EQ(g_drawn, (std::vector<TESK_VIEWNODE *>{timed, timed}));
}

TEST_F(Templates, DefaultRangeLimits)
{
  struct {
    double lo, hi, want_lo, want_hi;
  } cases[] = {
      {0, 0.5, 0, 1}, {-2, 3, -2, 3.3}, {0, 0, 0, 1}, {0.2, 0.9, 0, 1},
      {0, 1, 0, 1.1}, {-5, -1, -5, -1}, {1e6, 2e6, 1e6, 2.2e6},
  };
  for (const auto &c : cases) {
    double lo = c.lo, hi = c.hi;
    gui_default_range_limits(&lo, &hi);
    EXPECT_DOUBLE_EQ(lo, c.want_lo) << c.lo << ".." << c.hi;
    // The tolerance scales with the limit because the factor 1.1 rounds; for -1 it is zero, so
    // that case must match exactly.
    EXPECT_NEAR(hi, c.want_hi, 1e-9 * (1 + c.want_hi)) << c.lo << ".." << c.hi;
  }
}
