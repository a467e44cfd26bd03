// The Help menu, context help on the drawing area and the About box.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "cmdline.h"
#include "hypertext.h"
#include "mainwin.h"
#include "model_items.h"
#include "model_link.h"
#include "model_loader.h"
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

// The file an address under root_env names, when the documents are local
// files ("" when they come from a server, whose pages cannot be checked).
std::string local_file(const char *root_env, const std::string &doc)
{
  const char *url = getenv("TESK_URL"), *server = getenv("TESK_SERVER");
  if (url && *url && strcmp(url, "file://") != 0) return std::string();
  if (server && *server && strcmp(server, "localhost/") != 0 && strcmp(server, "localhost") != 0)
    return std::string();
  const char *root = root_env ? getenv(root_env) : nullptr;
  if (!doc.empty() && doc[0] == '/') return doc;
  return std::string(root && *root ? root : "") + "/" + doc;
}

bool file_exists(const std::string &path)
{
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The user guide's page about a kind of widget.
const char *guide_page_of(int type)
{
  switch (type) {
  case TESK_TYPE_CONTAINER: return "vora/VORA_31.htm";
  case TESK_TYPE_GRAPH: return "vora/VORA_32.htm";
  case TESK_TYPE_GRID: return "vora/VORA_34.htm";
  case TESK_TYPE_RASTER_MAP:
  case TESK_TYPE_VECTOR_MAP: return "vora/VORA_35.htm";
  case TESK_TYPE_BUTTON:
  case TESK_TYPE_DIAL:
  case TESK_TYPE_SLIDER:
  case TESK_TYPE_VALUE_SLIDER:
  case TESK_TYPE_TEXT:
  case TESK_TYPE_BAR_CHART:
  case TESK_TYPE_PIE_CHART: return "vora/VORA_33.htm";
  default: return "vora/VORA_30.htm";
  }
}

// A widget without a page of its own: what the model says of its variable
// (its equation), and the guide's page on widgets of its kind.
void show_fallback_help(TESK_VIEWNODE *node, const std::string &missing)
{
  const char *name = gui_node_name(node);
  const char *label = gui_node_label(node);
  std::string what = label && *label ? label : (name ? name : "this widget");
  for (char &c : what)
    if (c == '~') c = ' ';
  std::string equation;
  const int var = name && shell_model_loaded() ? gui_var_id(name) : -1;
  int n = 0;
  char **texts = nullptr;
  if (var >= 0 && gui_model_slots()->MS_get_var_equations(var, &n, &texts) && n > 0 && texts && texts[0])
    equation = texts[0];
  const std::string line1 =
      missing.empty() ? "There is no help page for " + what + "."
                      : "The help page of " + what + " (" + missing + ") is not there.";
  const std::string line2 = !equation.empty() ? std::string(name) + ": " + equation
                            : name && *name ? std::string("Variable ") + name
                                            : std::string();
  gui_message_box(line1.c_str(), line2.empty() ? nullptr : line2.c_str(),
                  "The user guide's page on this kind of widget opens instead.");
  gui_show_document("TESK_DOCROOT", guide_page_of(gui_node_type(node)), nullptr);
}

// Shows a viewnode's help text "document#anchor" under TESK_HELPROOT; a
// page that is not there falls back to what is known of the widget.
void show_node_help(TESK_VIEWNODE *node)
{
  if (!node) return;
  const char *help = gui_node_helptext(node);
  if (!help || !*help) {
    show_fallback_help(node, std::string());
    return;
  }
  std::string doc = help, anchor;
  size_t hash = doc.find('#');
  if (hash != std::string::npos) {
    anchor = doc.substr(hash + 1);
    doc.resize(hash);
  }
  const std::string file = local_file("TESK_HELPROOT", doc);
  if (!file.empty() && !file_exists(file)) {
    show_fallback_help(node, doc);
    return;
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
  if (!g) return;
  // Without a selected widget the model's own page is what there is.
  if (!g->selected) {
    gui_help_model_page();
    return;
  }
  show_node_help(gui_instance_node(g->selected));
}

void gui_help_model_page(void)
{
  TESK_GUI *g = gui_state();
  if (!g || !shell_model_loaded() || !g->model_base[0]) {
    gui_message_box("No model is loaded: there is no model page to show.", nullptr, nullptr);
    return;
  }
  // "<model>.htm" under the help root when it is there, else beside the
  // model itself.
  const char *slash = strrchr(g->model_base, '/');
  const std::string page = std::string(slash ? slash + 1 : g->model_base) + ".htm";
  const std::string under_root = local_file("TESK_HELPROOT", page);
  if (getenv("TESK_HELPROOT") && (under_root.empty() || file_exists(under_root))) {
    gui_show_document("TESK_HELPROOT", page.c_str(), nullptr);
    return;
  }
  const std::string beside = std::string(g->model_base) + ".htm";
  if (!file_exists(beside)) {
    gui_message_box("The model has no page of its own:", beside.c_str(), nullptr);
    return;
  }
  gui_show_document(nullptr, beside.c_str(), nullptr);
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
