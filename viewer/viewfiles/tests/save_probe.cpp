// Saves an interface of several views again and again, for the test that
// kills it while it saves. "save_probe DIR ref" writes the two versions it
// alternates between into DIR/a and DIR/b and ends; "save_probe DIR loop"
// saves them in turn into DIR/live until it is killed.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_views.h"
#include "vf_test_support.h"
#include "viewfiles.h"

namespace {

void set_generation(const std::vector<TESK_VIEW *> &views, const char *label)
{
  for (TESK_VIEW *v : views)
    if (v->root) gui_change_item_label(v->root, label);
}

bool save_in(const std::string &dir)
{
  if (chdir(dir.c_str()) != 0) return false;
  return gui_save_interface("itf.idf") == 1;
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc < 3) return 2;
  std::string dir = argv[1];
  vftest::viewer();
  if (!gui_model_loaded()) return 3;
  std::vector<TESK_VIEW *> views;
  for (const char *name : {"Energy", "Costs", "Land", "Regions"}) views.push_back(vftest::make_view(name));
  if (strcmp(argv[2], "ref") == 0) {
    set_generation(views, "generation A");
    if (!save_in(dir + "/a")) return 4;
    set_generation(views, "generation B");
    if (!save_in(dir + "/b")) return 4;
    return 0;
  }
  // The first save names the views after the interface, as the reference
  // saves did; from then on every save writes one of the two versions.
  for (unsigned i = 0;; i++) {
    set_generation(views, i % 2 ? "generation B" : "generation A");
    if (!save_in(dir + "/live")) return 4;
    if (i == 0) {
      // Tell the test that a first whole version is on disk.
      FILE *f = fopen((dir + "/started").c_str(), "w");
      if (f) fclose(f);
    }
  }
}
