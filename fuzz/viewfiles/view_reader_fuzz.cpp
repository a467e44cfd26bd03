// Fuzzing the readers of view and interface files: each input is read as a
// view file into the viewer (with the sample model loaded, so widgets are
// built, repaired and inserted) and as an interface file, then everything
// it made is unloaded again. Run it as the README says.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "mainwin.h"
#include "model_items.h"
#include "notice.h"
#include "panelkit.h"
#include "startup.h"
#include "vf_parse.h"
#include "viewer_state.h"
#include "viewfiles.h"
#include "viewmodel.h"

namespace {

TESK_VIEW *g_base = nullptr;
std::string g_file;

void write_input(const uint8_t *data, size_t size)
{
  FILE *f = fopen(g_file.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

// Unloads every view but the base one.
void unload_others()
{
  for (TESK_VIEW *v = gui_first_view(); v;) {
    TESK_VIEW *next = v->next;
    if (v != g_base) gui_unload_view(v, nullptr);
    v = next;
  }
}

}  // namespace

// Fontconfig keeps the fonts it loads for the life of the process; the
// first label of a new size loads one, which is not a leak of the readers.
extern "C" const char *__lsan_default_suppressions()
{
  return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  G_UI_init_app(argc, *argv);
  G_UI_set_num_color(180);
  G_UI_create_colormap();
  gui_init_state();
  gui_connect_viewer();
  gui_viewmodel_init();
  // A main window, so that interfaces replace a real pane tree.
  TESK_DISPLAY *d = gui_add_panel("TESK Viewer", 2, 320, 240);
  gui_build_main_window(d);
  gui_set_unattended(1, 1);
  const char *model = getenv("TESK_FUZZ_MODEL");
  if (!gui_load_model(model ? model : TESK_FUZZ_DEFAULT_MODEL, 0)) {
    fprintf(stderr, "view_reader_fuzz: cannot load the model (set TESK_FUZZ_MODEL)\n");
    exit(1);
  }
  g_base = gui_new_view("base");
  // A folder of its own with the sample's view files, so that interfaces
  // naming them get as far as their layout.
  std::string dir = "/tmp/view_reader_fuzz." + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  for (const char *name : {"trial1_Supply.vdf", "trial1_Costs.vdf", "trial1_Controls.vdf"}) {
    std::string from = std::string(TESK_FUZZ_SAMPLE_DIR) + "/" + name, to = dir + "/" + name;
    FILE *in = fopen(from.c_str(), "rb"), *out = fopen(to.c_str(), "wb");
    int c;
    while (in && out && (c = getc(in)) != EOF) putc(c, out);
    if (in) fclose(in);
    if (out) fclose(out);
  }
  // The input lies beside them: an interface finds its view files there.
  g_file = dir + "/input.vdf";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  write_input(data, size);
  gui_load_view_file(g_file.c_str());
  unload_others();
  // The same bytes as an interface: its views list, the view files named
  // in it and its layout, which replaces the main window's panes.
  std::string itf = g_file.substr(0, g_file.size() - 4) + ".idf";
  rename(g_file.c_str(), itf.c_str());
  gui_load_interface_file(itf.c_str());
  unload_others();
  unlink(itf.c_str());
  vf::version_text().clear();
  return 0;
}
