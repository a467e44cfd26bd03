// Colormap files: the user-editable part of the colormap of one model,
// "<model base>.mcm", written on request and read after every model load.
#include <stdio.h>

#include <string>

#include "notice.h"
#include "osport.h"
#include "panelkit.h"
#include "vf_text.h"
#include "viewer_state.h"
#include "viewfiles.h"
#include "window_adapter.h"

namespace {

// The first 16 colours belong to the system; the file carries the entries
// from 8 on all the same, and only those from 16 on are applied.
constexpr int kFirstWritten = 8;
constexpr int kFirstApplied = 16;

// Without viewer state the result is just ".mcm", a name relative to the working directory.
std::string colormap_path()
{
  TESK_GUI *g = gui_state();
  return std::string(g ? g->model_base : "") + ".mcm";
}

int to_byte(float part)
{
  // The cast cuts the fraction off: 0.5 gives 127.5 and so 127, while 1.0 gives 255. Parts outside
  // 0..1 end at 0 or 255.
  int v = (int)(part * 255.0f);
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

std::string gui_colormap_text(void)
{
  int n = G_UI_get_num_color();
  std::string out = "\n++++++ TESK VORA COLORMAP DEFINITION FILE ++++++\n";
  vf::append(out, "++++++ Version %s\t\t     ++++++\n", gui_shell_release_name());
  // The count is of entries, not the highest index: 180 colours give 172, numbered 8 to 179.
  vf::append(out, "colors: %d\n", n - kFirstWritten);
  for (int i = kFirstWritten; i < n; i++) {
    const float *rgb = G_UI_get_rgb_color(i);
    if (!rgb) break;
    vf::append(out, "%5d %5d %5d %5d\n", i, to_byte(rgb[0]), to_byte(rgb[1]), to_byte(rgb[2]));
  }
  return out;
}

int gui_save_colormap(void)
{
  std::string path = colormap_path();
  // Only an existing file raises the question; a No returns 0 without an error box.
  if (vf::file_exists(path) &&
      !gui_question_box("Colormap already saved for model in", path.c_str(),
                        "Do you want to overwrite this definition?"))
    return 0;
  if (!vf::write_whole_file(path, gui_colormap_text())) {
    gui_error_box("Unable to save colormap", path.c_str(), nullptr);
    return 0;
  }
  return 1;
}

int gui_load_colormap_file(const char *path)
{
  if (!path) return 0;
  FILE *f = osport_fopen_regular(path, "rb");
  // A file that cannot be opened is no error to the user, since a model need not have a colormap.
  if (!f) return 0;
  vf::LineReader in(f, path);
  int ncolors = G_UI_get_num_color();
  int result = 1;
  std::string line;
  while (result && in.next(line)) {
    if (vf::is_blank_line(line)) continue;
    std::vector<std::string> t = vf::tokens(line);
    if (t.empty()) {
      in.problem("Syntax error in TESK definition file, aborting load operation");
      gui_error_box("Syntax error in TESK definition", "file, aborting load operation",
                    in.where().c_str());
      result = 0;
      break;
    }
    if (t[0][0] == '+' || t[0][0] == '-') continue;
    // Lines with another first word are skipped, so text without a "colors:" line loads nothing
    // and still returns 1.
    if (!vf::key_is(t[0], "colors:")) continue;
    int count = 0;
    if (t.size() < 2 || !vf::to_int(t[1], &count)) {
      in.problem("Expected number for colors in Colormap definition file");
      gui_error_box("Expected number for colors in", " Colormap definition file", in.where().c_str());
      result = 0;
      break;
    }
    // The entries follow as whitespace-separated numbers, four to an entry,
    // over as many lines as they take.
    std::vector<int> pending;
    // Counts entries read, including those not applied. Numbers left over carry into the next
    // entry: a line of six gives one entry and leaves two waiting for the following line.
    for (int read = 0; read < count;) {
      while (pending.size() < 4 && in.next(line)) {
        for (const std::string &tok : vf::tokens(line)) {
          int v;
          if (!vf::to_int(tok, &v)) {
            in.problem("Expected number for colors in Colormap definition file");
            gui_error_box("Expected number for colors in", " Colormap definition file",
                          in.where().c_str());
            // Leaves from inside three loops, past the fclose at the end, so the file is closed
            // here. Entries applied before the bad number stay set.
            fclose(f);
            return 0;
          }
          pending.push_back(v);
        }
      }
      // The text ended before a full entry; this alone does not make the load fail.
      if (pending.size() < 4) break;
      int index = pending[0];
      auto part = [&](size_t k) { return pending[k] < 0 ? 0 : pending[k] > 255 ? 255 : pending[k]; };
      // An index outside the range is passed over silently but still uses up one of the counted
      // entries.
      if (index >= kFirstApplied && index < ncolors) gui_set_map_color(index, part(1), part(2), part(3));
      pending.erase(pending.begin(), pending.begin() + 4);
      read++;
    }
  }
  // The loops also end when reading fails, which only this check tells apart from the end of the
  // file.
  if (in.failed()) result = 0;
  fclose(f);
  return result;
}

int gui_load_colormap(void)
{
  return gui_load_colormap_file(colormap_path().c_str());
}

void gui_read_model_colormap(const char *model_name)
{
  // The name comes without its extension; the load's result is ignored, so a model without a
  // colormap file loads as usual.
  std::string path = std::string(model_name ? model_name : "") + ".mcm";
  gui_load_colormap_file(path.c_str());
}
