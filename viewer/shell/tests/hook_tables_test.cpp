// The hook tables through which the lower rooms reach the viewer, as the
// program fills them: no entry is left empty unless its room has a default
// of its own for it. An empty entry a room relies on is a feature that
// silently never happens ("Edit table..." of the widget popups did so).
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binding_hooks.h"
#include "hypertext.h"
#include "mainwin.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "options.h"
#include "render.h"
#include "startup.h"
#include "table_link.h"
#include "test_files.h"
#include "test_viewer.h"
#include "viewmodel.h"

void shell_create_popups(G_UI_object area);

namespace {

typedef void (*AnyFunction)(void);

// An entry that may stay empty, by its place in the table, with the reason.
struct MayStayEmpty {
  size_t offset;
  const char *name;
};
#define MAY_STAY_EMPTY(table, entry) \
  MayStayEmpty { offsetof(table, entry), #entry }

// The entries of a table of function pointers that are empty and not
// allowed to be, as "byte N" (or the name, for an allowed one that is set,
// which is fine and not listed).
template <class Table>
std::vector<std::string> empty_entries(const Table &table, const std::vector<MayStayEmpty> &allowed)
{
  static_assert(sizeof(Table) % sizeof(AnyFunction) == 0, "a table of function pointers only");
  std::vector<std::string> out;
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&table);
  for (size_t at = 0; at < sizeof(Table); at += sizeof(AnyFunction)) {
    AnyFunction f;
    memcpy(&f, bytes + at, sizeof f);
    if (f) continue;
    bool ok = false;
    for (const MayStayEmpty &m : allowed) ok = ok || m.offset == at;
    if (!ok) out.push_back("entry at byte " + std::to_string(at));
  }
  return out;
}

// The viewer put together in the order the program does it.
TESK_DISPLAY *program_viewer()
{
  static TESK_DISPLAY *d = nullptr;
  if (!d) {
    d = tesk_test::start_main_window("hook_table_tests");
    gui_connect_renderer(1);
    shell_create_popups(d->draw_area);
    gui_set_unattended(1, 0);
  }
  return d;
}

TEST(HookTables, EveryEntryARoomReliesOnIsFilled)
{
  program_viewer();

  // The binding: the viewer's windows, options and redrawing. The entries
  // left empty have a default the binding names in binding_hooks.h.
  EXPECT_EQ(empty_entries(*gui_viewer_hooks(),
                          {
                              // standard output is where the viewer's consistency
                              // lines go
                              MAY_STAY_EMPTY(TESK_VIEWER_HOOKS, print_problem),
                          }),
            std::vector<std::string>{});

  // The view model: the main window, its drawing and the file rooms.
  EXPECT_EQ(empty_entries(*gui_viewmodel_hooks(),
                          {
                              // no option switches data editing off
                              MAY_STAY_EMPTY(TESK_VIEWMODEL_HOOKS, editing_enabled),
                              // a widget under the pointer is not highlighted
                              MAY_STAY_EMPTY(TESK_VIEWMODEL_HOOKS, draw_highlight),
                          }),
            std::vector<std::string>{});

  // The widgets: scenario labels and the table editor; the vector overlay
  // and the popup menus are the frame's own.
  EXPECT_EQ(empty_entries(*gui_render_hooks(),
                          {
                              MAY_STAY_EMPTY(TESK_RENDER_HOOKS, draw_overlay),
                              MAY_STAY_EMPTY(TESK_RENDER_HOOKS, choose),
                          }),
            std::vector<std::string>{});
  EXPECT_NE(gui_render_hooks()->edit_table, nullptr);

  // Macros and the browser link: forms, questions and the tool dialogs.
  EXPECT_EQ(empty_entries(*gui_hypertext_hooks(), {}), std::vector<std::string>{});

  // What applying an options file does: the time keys go to the loaded
  // model through the options' own defaults, the reader's lines to
  // standard output.
  EXPECT_EQ(empty_entries(*gui_option_effects(),
                          {
                              MAY_STAY_EMPTY(TESK_OPTION_EFFECTS, model_loaded),
                              MAY_STAY_EMPTY(TESK_OPTION_EFFECTS, get_time),
                              MAY_STAY_EMPTY(TESK_OPTION_EFFECTS, set_time),
                              MAY_STAY_EMPTY(TESK_OPTION_EFFECTS, get_method),
                              MAY_STAY_EMPTY(TESK_OPTION_EFFECTS, set_method),
                              MAY_STAY_EMPTY(TESK_OPTION_EFFECTS, print_line),
                          }),
            std::vector<std::string>{});
}

// The popup of a widget that shows a model variable offers "Edit table...",
// and choosing it opens the table of that widget.
std::vector<std::string> g_offered;
int choose_edit_table(const char *, const char *const *items, int count)
{
  g_offered.clear();
  int chosen = -1;
  for (int i = 0; i < count; i++) {
    g_offered.push_back(items[i] ? items[i] : "-");
    if (items[i] && strcmp(items[i], "Edit table...") == 0) chosen = i;
  }
  return chosen;
}

TEST(HookTables, TheWidgetPopupOpensTheTableEditor)
{
  program_viewer();
  std::string folder = tesk_test::make_temp_folder("hook_tables");
  tesk_test::copy_sample_model(folder);
  ASSERT_EQ(gui_load_model((folder + "/trial1.mdl").c_str(), 0), 1) << gui_model_load_error();
  TESK_GUI *g = gui_state();
  gui_set_creation_view(g->current_view, g->current_pane);
  const char *name = "main.FuelPrice";
  TESK_VIEWNODE *n = gui_create_item_named(name, gui_var_id(name), TESK_CLASS_DOMAIN_VAR, TESK_TYPE_BAR_CHART, 1,
                                           1, 0.1f, 0.1f, 0.3f, 0.3f, nullptr);
  ASSERT_NE(n, nullptr);
  gui_domains_from_model(n);
  gui_dims_from_model(n);
  TESK_INSTANCE *instance = gui_lookup_instance(n, g->current_pane);
  ASSERT_NE(instance, nullptr);

  TESK_RENDER_HOOKS shell = *gui_render_hooks();
  TESK_RENDER_HOOKS recording = shell;
  recording.choose = choose_edit_table;
  gui_set_render_hooks(&recording);
  EXPECT_EQ(gui_widget_popup(instance, 0.2f, 0.2f), 1);
  gui_set_render_hooks(&shell);
  ASSERT_FALSE(g_offered.empty());
  EXPECT_EQ(g_offered.back(), "Edit table...");
  EXPECT_NE(gui_table_editor(), nullptr) << "the table editor opened";
  gui_table_editor_done(0);
  gui_unload_model();
  std::filesystem::remove_all(folder);
}

}  // namespace
