// Views: names and ids, inserting and removing nodes with their refusals,
// unloading, the password digest, and what a model reload rebuilds.
#include <string.h>

#include "binding_hooks.h"
#include "notice.h"
#include "test_app.h"
#include "vm_fixture.h"

using Views = VmTest;

// Each EXPECT here leans on the views and nodes made before it, so the counts and the list order
// depend on the sequence of calls.
TEST_F(Views, NamesCountsAndLookups)
{
  root_pane();
  EXPECT_STREQ(view->name, "View1");
  // A null name asks for a generated one; root_pane has already used up View1, so the counter
  // gives View2.
  EXPECT_STREQ(gui_new_view(nullptr)->name, "View2");
  EXPECT_STREQ(view->menus, TESK_DEFAULT_VIEW_MASK);
  gui_new_view("Energy");
  // The three are the view of root_pane, View2 and Energy.
  EXPECT_EQ(gui_count_views(), 3);
  // New views go to the front of the list, so the one created last is the first.
  EXPECT_STREQ(gui_first_view()->name, "Energy");
  // The lookup wants the whole name; a prefix finds nothing.
  EXPECT_EQ(gui_find_view("Energ"), nullptr);
  EXPECT_EQ(gui_find_view("Energy"), gui_first_view());
  EXPECT_EQ(printed([] { EXPECT_EQ(gui_view_name(nullptr), nullptr); }), "Error: no view available\n");
  // A missing view gives -1, which a caller can tell apart from a real count.
  EXPECT_EQ(gui_count_objects(nullptr), -1);
  TESK_VIEWNODE *box = container(0.1f, 0.1f, 0.5f, 0.5f);
  TESK_VIEWNODE *graph = gui_create_item_named("main.X", 42, 20, 11, 1, 1, 0.2f, 0.2f, 0.1f, 0.1f, nullptr);
  // The root container counts as an object too, next to the box and the graph.
  EXPECT_EQ(gui_count_objects(view), 3);
  EXPECT_EQ(gui_find_vn_by_name(view, "main.X"), graph);
  EXPECT_EQ(gui_find_vn_by_id(view, 42), graph);
  EXPECT_EQ(gui_find_vn_by_id(view, box->id), box);
}

TEST_F(Views, IdsWithoutAViewComeFromAFallbackAfterAnErrorBox)
{
  TESK_VIEW *v = gui_new_view("V");
  // The value set is the next id to be handed out, not the last one used: 7 gives 7, then 8.
  gui_set_max_id(v, 7);
  EXPECT_EQ(gui_new_id(v), 7);
  EXPECT_EQ(gui_new_id(v), 8);
  // Without a view the ids run downwards from -1, which keeps them apart from the positive ids of
  // the view above.
  EXPECT_EQ(gui_new_id(nullptr), -1);
  EXPECT_EQ(gui_new_id(nullptr), -2);
  // Only the two calls without a view raise an error box; the fixture joins the three texts of
  // each box with bars.
  ASSERT_EQ(errors.size(), 2u);
  // rfind with position 0 tests for a prefix, so the wording after "Please contact" is left open.
  EXPECT_EQ(errors[0].rfind("Error in generating id|This error should never appear|Please contact", 0), 0u);
}

TEST_F(Views, RemovingNodesRefusesBadArgumentsAndChangesNothing)
{
  TESK_SCREEN *root = root_pane();
  TESK_VIEWNODE *box = container(0.1f, 0.1f, 0.5f, 0.5f);
  // This lies within the box, which spans 0.1 to 0.6, and so becomes its child; the removal
  // further down relies on that.
  TESK_VIEWNODE *graph = widget(0.2f, 0.2f, 0.1f, 0.1f);
  TESK_VIEW *other = gui_new_view("Other");
  // The root container has no father to be unlinked from, so it cannot be removed.
  EXPECT_EQ(printed([&] { EXPECT_EQ(gui_throw_vn2trash(view->root, view), 0); }),
            "Error: gui_throw_vn2trash, FATHER == NULL\n");
  // The graph belongs to the first view, so a search in the other one does not find it.
  EXPECT_EQ(printed([&] { EXPECT_EQ(gui_throw_vn2trash(graph, other), 0); }),
            "Error: gui_throw_vn2trash, widget not found\n");
  EXPECT_EQ(gui_count_objects(view), 3);
  // The graph is no container, yet its generated name is Container_2.
  EXPECT_EQ(printed([&] { EXPECT_EQ(gui_find_instance(graph, nullptr), nullptr); }),
            "gui_find_instance: screen not found for <Container_2>\n");
  EXPECT_EQ(printed([&] { EXPECT_EQ(gui_open_view(view, nullptr), 0); }),
            "gui_open_view: Trying to open a view with no display\n");
  EXPECT_EQ(printed([&] { EXPECT_EQ(gui_open_view(nullptr, root), 0); }),
            "gui_open_view: Trying to open empty view\n");
  EXPECT_EQ(printed([&] { EXPECT_EQ(gui_open_view(view, root), 0); }),
            "gui_open_view: Trying to reopen view\n");
  // After the split the view is shown by the two halves, and the former leaf only holds them.
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  EXPECT_EQ(printed([&] { EXPECT_EQ(gui_open_view(other, root), 0); }),
            "gui_open_view: Trying to open a view in a split screen\n");
  // The refused call must leave both sides as they were: no view on the split pane, no pane listed
  // in the other view.
  EXPECT_EQ(root->view, nullptr);
  EXPECT_EQ(other->panes, nullptr);
  // A removed container takes its children and their instances with it;
  // a pane zoomed into it goes back to the view's root.
  gui_zoom_in(gui_lookup_instance(box, root->first), 0);
  ASSERT_EQ(gui_throw_vn2trash(box, view), 1);
  // The box and the graph inside it are gone, and only the root container is left.
  EXPECT_EQ(gui_count_objects(view), 1);
  EXPECT_EQ(root->first->root, view->root);
  // Zooming in had selected the box's instance; a selection kept after the removal would point to
  // an instance that no longer exists.
  EXPECT_EQ(selected, nullptr);
}

// Problems of the view model take the viewer's message path: with the
// print_problem hook installed nothing goes to standard output.
TEST_F(Views, ProblemsGoThroughTheMessagePath)
{
  root_pane();
  // The hook is a plain function pointer, so its lambda cannot capture and reaches only variables
  // with static storage. Being static, the string must also be emptied before each use.
  static std::string lines;
  lines.clear();
  TESK_VIEWER_HOOKS *hooks = gui_viewer_hooks();
  // The hooks record outlives this test, so the former hook is kept and put back.
  void (*kept)(const char *) = hooks->print_problem;
  hooks->print_problem = [](const char *line) { lines += line; };
  std::string out = printed([&] {
    EXPECT_EQ(gui_open_view(view, nullptr), 0);
    gui_change_item_name(nullptr, "x");
  });
  hooks->print_problem = kept;
  EXPECT_EQ(out, "");
  EXPECT_EQ(lines, "gui_open_view: Trying to open a view with no display\n"
                   "gui_change_item_name: Setting name of NULL object.\n");
  // The last report holds just the latest message, without its line end.
  EXPECT_STREQ(gui_last_report(), "gui_change_item_name: Setting name of NULL object.");
}

TEST_F(Views, ANodeThatFitsNowhereIsAnnouncedAndDropped)
{
  root_pane();
  container(0.1f, 0.1f, 0.3f, 0.3f);
  TESK_VIEWNODE *inside = gui_new_viewnode(0.15f, 0.15f, 0.1f, 0.1f, 20, "a", nullptr);
  EXPECT_EQ(gui_add_vn_to_view(view, inside), 1);
  // The node spans 0.15 to 0.25 and the container 0.1 to 0.4, so the container, not the root,
  // becomes its father.
  EXPECT_STREQ(inside->father->name, "Container_1");
  EXPECT_EQ(gui_lookup_instance(inside, view->panes->pane) != nullptr, true);
  // 0.9 + 0.3 = 1.2 passes the edge of the view, so not even the root container can hold it.
  TESK_VIEWNODE *out = gui_new_viewnode(0.9f, 0.9f, 0.3f, 0.3f, 20, "b", nullptr);
  EXPECT_EQ(printed([&] { EXPECT_EQ(gui_add_vn_to_view(view, out), 0); }),
            "removing b with x y w h 0.900000 0.900000 0.300000 0.300000\n");
  EXPECT_EQ(gui_count_objects(view), 3);
}

TEST_F(Views, UnloadingAViewOpensTheNextOneInItsPanes)
{
  TESK_SCREEN *root = root_pane();
  EXPECT_EQ(gui_unload_view(view, root), nullptr);  // the only view
  TESK_VIEW *next = gui_new_view("Next");  // list: Next, View1
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  // Only the first half is named, but the second showed the same view and has to change with it.
  EXPECT_EQ(gui_unload_view(view, root->first), next);
  EXPECT_EQ(root->first->view, next);
  EXPECT_EQ(root->second->view, next);
  EXPECT_EQ(gui_count_views(), 1);
}

TEST_F(Views, PasswordsAreKeptAsSaltedDigests)
{
  TESK_VIEW *v = gui_new_view("V");
  EXPECT_EQ(gui_check_view_password(v, ""), 0);
  ASSERT_EQ(gui_set_view_password(v, "s3cret"), 1);
  ASSERT_TRUE(gui_view_protected(v));
  EXPECT_TRUE(gui_is_password_digest(v->password));
  // The password must not be readable anywhere in the stored text.
  EXPECT_EQ(strstr(v->password, "s3cret"), nullptr);
  EXPECT_EQ(gui_check_view_password(v, "s3cret"), 1);
  EXPECT_EQ(gui_check_view_password(v, "s3cre"), 0);
  // The digest is copied, because setting the password again replaces the stored one.
  std::string first = v->password;
  gui_set_view_password(v, "s3cret");
  EXPECT_NE(first, v->password);  // salted: the same password, another digest
  // Text that does not have the form of a digest is refused, and the password set before stays
  // valid.
  EXPECT_EQ(gui_set_view_password_digest(v, "plain text"), 0);
  EXPECT_EQ(gui_check_view_password(v, "s3cret"), 1);
  gui_set_view_password(v, nullptr);
  EXPECT_FALSE(gui_view_protected(v));
}

TEST_F(Views, TheOlderTenByteFormIsDecodedAndReplacedByItsDigest)
{
  struct {
    const char *password;
  } cases[] = {{"abc"}, {"0123456789"}, {"x"}};
  for (const auto &c : cases) {
    // Each byte of the field is a character XORed with its index, and short passwords are filled
    // up with '#'. For "abc" the bytes begin 'a'^0 = 'a', 'b'^1 = 'c', 'c'^2 = 'a' and '#'^3 = a
    // space. "0123456789" uses all ten places and has no filling.
    unsigned char field[10];
    for (int i = 0; i < 10; i++) {
      char ch = i < (int)strlen(c.password) ? c.password[i] : '#';
      field[i] = (unsigned char)(ch ^ i);
    }
    // Ten characters and the terminating null.
    char decoded[11];
    gui_decode_old_password(field, decoded);
    EXPECT_STREQ(decoded, c.password);
    TESK_VIEW *v = gui_new_view(nullptr);
    ASSERT_EQ(gui_set_view_password_old(v, field), 1);
    // What the view keeps is a digest made from the decoded password, not the ten bytes.
    EXPECT_TRUE(gui_is_password_digest(gui_view_password_digest(v)));
    EXPECT_EQ(gui_check_view_password(v, c.password), 1) << c.password;
  }
}

TEST_F(Views, ReloadingAnotherModelRecreatesTheMainViewLayout)
{
  gui_viewmodel_init();
  TESK_SCREEN *root = root_pane();
  widget(0.1f, 0.1f, 0.1f, 0.1f);
  // The extra view and the split are what the reload has to undo.
  gui_new_view("Extra");
  gui_split_pane(root, TESK_SPLIT_X, 0.5f);
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  ASSERT_NE(h->close_views, nullptr);
  h->close_views();
  // With 0 the model counts as another one and the layout is made anew; 1, used below, means the
  // same model.
  h->rebuild_views(0);
  // The pane record itself is kept and becomes a single leaf again.
  EXPECT_EQ(display.root, root);
  EXPECT_EQ(root->split_type, 0);
  EXPECT_EQ(gui_count_views(), 1);
  ASSERT_NE(root->view, nullptr);
  EXPECT_STREQ(root->view->name, "View1");
  ASSERT_NE(root->view->root, nullptr);
  // This is the text the fixture's release_name hook answers.
  EXPECT_STREQ(root->view->root->label, "Heron");
  EXPECT_EQ(gui_lookup_instance(root->view->root, root)->open, 1);
  // The same model keeps the views.
  TESK_VIEW *kept = root->view;
  h->rebuild_views(1);
  EXPECT_EQ(root->view, kept);
  // Both registrations are taken back so that they do not reach into later tests.
  gui_set_viewer_hooks(nullptr);
  gui_set_node_access(nullptr);
}

TEST_F(Views, TheFixedColoursAndTheRainbowRampAreMapped)
{
  tesk_test::init_test_app("viewmodel_tests");
  tesk_test::make_viewer_colormap();
  gui_map_fixed_colors();
  // Indexes 64 to 127 are the ramp: blue at 64, cyan at 80, green at 96, yellow at 111 and red at
  // 127. The lower ones are fixed colours.
  struct {
    int index, r, g, b;
  } cases[] = {
      {10, 240, 240, 240}, {13, 88, 88, 88},   {34, 248, 0, 0},   {56, 0, 72, 0},
      {63, 216, 216, 216}, {64, 0, 0, 255},    {127, 255, 0, 0},  {80, 0, 255, 255},
      {96, 0, 255, 0},     {111, 255, 255, 0},
  };
  for (const auto &c : cases) {
    const float *rgb = G_UI_get_rgb_color(c.index);
    ASSERT_NE(rgb, nullptr) << c.index;
    // The components run from 0 to 1 and are scaled to 255 for the comparison; the tolerance of
    // 8.5 leaves room for a coarser colour resolution.
    EXPECT_NEAR(rgb[0] * 255, c.r, 8.5) << c.index;
    EXPECT_NEAR(rgb[1] * 255, c.g, 8.5) << c.index;
    EXPECT_NEAR(rgb[2] * 255, c.b, 8.5) << c.index;
  }
}
