// The Help menu, context help on the drawing area and the About box.
#include <stdio.h>
#include <string.h>

#include <string>

#include "cmdline.h"
#include "hypertext.h"
#include "mainwin.h"
#include "model_link.h"
#include "notice.h"
#include "startup.h"
#include "viewmodel.h"

#ifndef TESK_ORGANISATION
#define TESK_ORGANISATION "The TESK developers"
#endif
#ifndef TESK_WEB_SITE
#define TESK_WEB_SITE "https://tesk.example.org"
#endif
#ifndef TESK_SUPPORT_ADDRESS
#define TESK_SUPPORT_ADDRESS "support@tesk.example.org"
#endif

namespace {

// Shows a viewnode's help text "document#anchor" under TESK_HELPROOT.
void show_node_help(TESK_VIEWNODE *node)
{
  const char *help = gui_node_helptext(node);
  if (!help || !*help) return;
  std::string doc = help, anchor;
  size_t hash = doc.find('#');
  if (hash != std::string::npos) {
    anchor = doc.substr(hash + 1);
    doc.resize(hash);
  }
  gui_show_document("TESK_HELPROOT", doc.c_str(), anchor.empty() ? nullptr : anchor.c_str());
}

// With -varhelp: the page named after the variable in the model's folder,
// with the last part of the name as anchor.
void show_variable_help(TESK_VIEWNODE *node)
{
  const char *name = gui_node_name(node);
  if (!name || !*name) return;
  std::string key = name;
  for (char &c : key)
    if (c == '.') c = '/';
  char dir[4096];
  shell_model_dir(dir, sizeof dir);
  std::string doc = std::string(dir) + "/" + key + ".htm";
  const char *last = strrchr(name, '.');
  const char *anchor = last ? last + 1 : name;
  gui_report("doc %s, key%s\n", doc.c_str(), key.c_str());
  gui_show_document(nullptr, doc.c_str(), anchor);
}

}  // namespace

void gui_help_model(void)
{
  TESK_GUI *g = gui_state();
  if (!g || !g->selected) return;
  show_node_help(gui_instance_node(g->selected));
}

void gui_show_about_box(void)
{
  char text[1024];
  snprintf(text, sizeof text,
           "TESK\n\nVersion %s (%s). \n\n%s\n%s\nContact address: %s", gui_release_name(),
           gui_release_label(), TESK_ORGANISATION, TESK_WEB_SITE, TESK_SUPPORT_ADDRESS);
  gui_about_box("About TESK", text);
}

void gui_context_help(float x, float y)
{
  TESK_GUI *g = gui_state();
  if (!g || !g->display) return;
  float w = g->display->width > 0 ? g->display->width : 1;
  float h = g->display->height > 0 ? g->display->height : 1;
  float fx = x / w, fy = y / h;
  TESK_SCREEN *pane = gui_find_pane(g->display->shown, fx, fy);
  if (!pane) return;
  int side = 0, low = 0;
  if (gui_on_border(pane, fx, fy, &side, &low)) {
    gui_report("In screen border, no help available\n");
    return;
  }
  TESK_INSTANCE *instance = gui_hit_instance(fx, fy, pane);
  if (!instance) return;
  TESK_VIEWNODE *node = gui_instance_node(instance);
  if (gui_startup()->varhelp) show_variable_help(node);
  else show_node_help(node);
}

// The toolkit's help procedure on the drawing area (F1).
void shell_context_help_proc(G_UI_object, void *)
{
  gui_context_help((float)G_UI_get_help_xpos(), (float)G_UI_get_help_ypos());
}
