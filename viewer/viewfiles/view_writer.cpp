// The writer of view files (.vdf) and interface files (.idf), and the saving
// procedures. Every file is built in memory, then written through a
// temporary file that is renamed into place.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "binding_hooks.h"
#include "notice.h"
#include "panelkit.h"
#include "vf_text.h"
#include "viewer_state.h"
#include "viewfiles.h"
#include "viewfiles_internal.h"
#include "viewmodel.h"

namespace {

// A string as one line of the file: a line end inside it would cut the
// record, so it becomes a blank.
std::string one_line(const char *s)
{
  // A null pointer gives an empty string, so callers may pass a field that was not set.
  std::string out = s ? s : "";
  // Each line end is replaced one for one: "a\r\nb" becomes "a", two blanks and "b".
  for (char &c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

// A name that is also an item of a "|" list: a bar inside it would split
// it, so it becomes "_" wherever the name is written.
std::string in_list(const char *s)
{
  // Line ends go first, so the result fits both a record and a list: "Cost|Time" becomes
  // "Cost_Time".
  std::string out = one_line(s);
  for (char &c : out)
    if (c == '|') c = '_';
  return out;
}

// True for a string that is neither null nor empty. The writers use it to leave an optional record
// out instead of writing it without a value.
bool set(const char *s)
{
  return s && *s;
}

// Adds templ unless the list has one with the same key. Keys are compared in the form in_list
// gives them, so "a|b" and "a_b", which look alike in the file, count as one and the template met
// first stays.
template <class T, class Key>
void collect(std::vector<T *> &list, T *templ, Key key)
{
  // A node may have an empty slot or no range, and neither gives a record.
  if (!templ) return;
  for (T *t : list)
    if (in_list(key(t)) == in_list(key(templ))) return;
  list.insert(list.begin(), templ);  // newest first
}

// The templates the tree uses, each once, in reverse order of first use.
struct Used {
  // Borrowed pointers: nothing here frees them, and the struct lives only while
  // gui_view_section_text builds its text.
  std::vector<TESK_DOMAIN_TEMPL *> domains;
  std::vector<TESK_DIM_TEMPL *> dims;
  std::vector<TESK_RANGE_TEMPL *> ranges;
};

// Goes along siblings in the loop and down to children by recursion. The keys are the strings by
// which write_node refers to a template: the label for a domain, the name for a dimension or a
// range.
void collect_tree(TESK_VIEWNODE *node, Used &u)
{
  for (; node; node = node->next) {
    for (int i = 0; i < node->ndomains; i++)
      collect(u.domains, node->domains[i], [](TESK_DOMAIN_TEMPL *t) { return t->label; });
    // A scenario dimension belongs to a pane, which provides it when a view is opened, so it is
    // not written as a template of the view.
    for (int i = 0; i < node->ndims; i++)
      if (node->dims[i] && !node->dims[i]->scenario)
        collect(u.dims, node->dims[i], [](TESK_DIM_TEMPL *t) { return t->name; });
    collect(u.ranges, node->range, [](TESK_RANGE_TEMPL *t) { return t->name; });
    collect_tree(node->child, u);
  }
}

// The label goes through in_list because nodes name their domains by it in a "|" list; the name
// stands alone on its line and needs only one_line.
void write_domain(std::string &o, const TESK_DOMAIN_TEMPL *d)
{
  o += "\n-----------------\nbegin domain\n";
  vf::append(o, "name: %s\n", one_line(d->name).c_str());
  vf::append(o, "label: %s\n", in_list(d->label).c_str());
  vf::append(o, "min: %f\nmax: %f\n", (double)d->min, (double)d->max);
  vf::append(o, "ndec: %d\nnticks: %d\nformat: %d\n", d->ndec, d->nticks, d->format);
  if (set(d->unit)) vf::append(o, "unit: %s\n", one_line(d->unit).c_str());
  o += "end domain\n-----------------\n";
}

// The selection must hold size entries, and line_colors too when line_set is on, as the loops
// index them without a test. The labels array may be missing.
void write_dim(std::string &o, const TESK_DIM_TEMPL *d)
{
  o += "\n-----------------\nbegin dimension\n";
  vf::append(o, "name: %s\nsize: %d\n", in_list(d->name).c_str(), d->size);
  if (set(d->label)) vf::append(o, "label: %s\n", in_list(d->label).c_str());
  vf::append(o, "type: %d\nsome: %d\n", d->type, d->some);
  if (set(d->map_file)) vf::append(o, "mapfile: %s\n", one_line(d->map_file).c_str());
  // Only this type writes its class labels. With size 3 and the labels "low", null and "high" the
  // record is "labels: |low| |high|".
  if (d->type == 1) {
    o += "labels: |";
    for (int i = 0; i < d->size; i++) {
      const char *l = d->labels ? d->labels[i] : nullptr;
      // The blank keeps an item between the bars for a missing label, so the labels after it keep
      // their positions.
      o += set(l) ? in_list(l) : std::string(" ");
      o += "|";
    }
    o += "\n";
  }
  o += "selclass: ";
  // A full selection is shortened to -1. With size 0 the loop does not run and all stays true, so
  // that also gives -1.
  bool all = true;
  for (int i = 0; i < d->size; i++) all = all && d->selection[i];
  if (all) {
    o += "-1\n";
  } else {
    // With size 4 and classes 0 and 2 selected the record is "selclass: 0 2 "; with nothing
    // selected it has no number.
    for (int i = 0; i < d->size; i++)
      if (d->selection[i]) vf::append(o, "%d ", i);
    o += "\n";
  }
  o += "lineset: ";
  // With line_set on, every index from 0 to size - 1 is listed, and linecol below gives one color
  // for each, so the two records have the same length. With it off both hold -1.
  if (d->line_set) {
    for (int i = 0; i < d->size; i++) vf::append(o, "%d ", i);
    o += "\n";
  } else {
    o += "-1\n";
  }
  o += "linecol: ";
  if (d->line_set) {
    for (int i = 0; i < d->size; i++) vf::append(o, "%d ", d->line_colors[i]);
    o += "\n";
  } else {
    o += "-1\n";
  }
  o += "\n";
  o += "end dimension\n-----------------\n";
}

void write_range(std::string &o, const TESK_RANGE_TEMPL *r)
{
  o += "\n-----------------\nbegin range\n";
  vf::append(o, "name: %s\n", one_line(r->name).c_str());
  // Format 2 writes exponents, the others nine decimals: 0.5 becomes "5.000000000e-01" or
  // "0.500000000". The exponent form keeps the leading digits of very small bounds.
  const char *number = r->format == 2 ? "%1.9e" : "%1.9f";
  o += "min: " + vf::format(number, (double)r->min) + "\n";
  o += "max: " + vf::format(number, (double)r->max) + "\n";
  vf::append(o, "ndec: %d\nnticks: %d\nformat: %d\n", r->ndec, r->nticks, r->format);
  if (set(r->unit)) vf::append(o, "unit: %s\n", one_line(r->unit).c_str());
  if (r->qualifiers) {
    o += "qualifiers:";
    // Value, color and label, closed by a bar: 1.5, 3 and "ok" add " 1.500000 3 ok|". The label
    // comes last because it may contain blanks.
    for (const TESK_QUALIFIER *q = r->qualifiers; q; q = q->next)
      vf::append(o, " %f %d %s|", q->value, q->color, in_list(q->label).c_str());
    o += "\n";
  }
  o += "end range\n-----------------\n";
}

// Writes the node's record, closes it and then writes its children, so the records lie one after
// another in depth-first order and are not nested. Siblings of n are left to the caller.
void write_node(std::string &o, const TESK_VIEWNODE *n)
{
  o += "\n+++++ VIEWNODE +++++\nbegin viewnode\n";
  vf::append(o, "class: %d\n", n->item_class);
  vf::append(o, "name: %s\n", one_line(n->name).c_str());
  // The star stands for a missing label, so the record still has a value.
  vf::append(o, "label: %s\n", set(n->label) ? one_line(n->label).c_str() : "*");
  vf::append(o, "box:  %f %f %f %f\n", (double)n->x, (double)n->y, (double)n->w, (double)n->h);
  vf::append(o, "used: %d\ntype: %d\nsubtype: %d\nboxtype: %d\n", n->used, n->type, n->subtype,
             n->boxtype);
  vf::append(o, "colors: %d %d\n", n->color1, n->color2);
  vf::append(o, "lblcolor: %d\nlblsize: %d\nlblstyle: %d\nlblalign: %d\n", n->label_color,
             n->label_size, n->label_style, n->label_align);
  vf::append(o, "linecolor: %d\naxiscolor: %d\ninput: %d\nmesh: %d\n", n->line_color,
             n->axis_color, n->input, n->mesh);
  if (set(n->helptext)) vf::append(o, "helptext: %s\n", one_line(n->helptext).c_str());
  if (set(n->picture)) vf::append(o, "picture: %s\n", one_line(n->picture).c_str());
  if (set(n->texture)) vf::append(o, "texture: %s\n", one_line(n->texture).c_str());
  if (set(n->macro)) vf::append(o, "macro: %s\n", one_line(n->macro).c_str());
  // The header record is built in pieces, since the texture is an optional third value on the same
  // line.
  vf::append(o, "header: %d %d", n->header, n->header_color);
  if (set(n->header_texture)) vf::append(o, " %s", one_line(n->header_texture).c_str());
  o += "\n";
  if (set(n->overlay)) vf::append(o, "overlay: %s\n", one_line(n->overlay).c_str());
  // The risk value decides which limits follow: 2 writes risk_x, 3 writes risk_y, 4 writes both,
  // and other values write no record. Risk 3 with risk_y 0.5 gives "risk: 3 0.500000".
  switch (n->risk) {
  case 2: vf::append(o, "risk: %d %f\n", n->risk, (double)n->risk_x); break;
  case 3: vf::append(o, "risk: %d %f\n", n->risk, (double)n->risk_y); break;
  case 4: vf::append(o, "risk: %d %f %f\n", n->risk, (double)n->risk_x, (double)n->risk_y); break;
  default: break;
  }
  // The numbers in seldoms are positions in the domains list below: with the first and third of
  // three domains selected it reads "0 2 ".
  if (n->ndomains > 0) {
    vf::append(o, "ndomains: %d\nseldoms: ", n->ndomains);
    for (int i = 0; i < n->ndomains; i++)
      if (n->seldoms[i]) vf::append(o, "%d ", i);
    o += "\ndomains: |";
    // An empty slot is written as an empty item, so that the positions given in seldoms still fit.
    for (int i = 0; i < n->ndomains; i++)
      o += in_list(n->domains[i] ? n->domains[i]->label : "") + "|";
    o += "\n";
  }
  // The cast is needed because gui_ndims takes a node that is not const. Its result is both
  // written and used as the bound of the loops, so the count and the list agree.
  int ndims = gui_ndims(const_cast<TESK_VIEWNODE *>(n));
  vf::append(o, "ndimensions: %d\n", ndims);
  if (ndims > 0) {
    // Nodes of item class 41 get no seldims record, though their dimensions are still listed.
    if (n->item_class != 41) {
      o += "seldims: ";
      for (int i = 0; i < ndims; i++)
        if (n->seldims[i]) vf::append(o, "%d ", i);
      o += "\n";
    }
    o += "dims: |";
    for (int i = 0; i < ndims; i++) o += in_list(n->dims[i] ? n->dims[i]->name : "") + "|";
    o += "\n";
  }
  if (n->range) vf::append(o, "range: %s\n", one_line(n->range->name).c_str());
  o += "end viewnode\n+++++ VIEWNODE +++++\n";
  for (const TESK_VIEWNODE *c = n->child; c; c = c->next) write_node(o, c);
}

const char kViewHeader[] = "\n++++++ TESK VORA VIEW DEFINITION FILE ++++++\n";
const char kViewFooter[] = "\n++++++ END TESK GUI DEFINITION FILE      ++++++\n";

// The view section between header and footer, as "Save view" writes it. gui_save_interface and
// gui_write_views_to write the section alone.
std::string view_file_text(TESK_VIEW *view)
{
  std::string o = kViewHeader;
  vf::append(o, "++++++ Version %s\t       ++++++\n", gui_shell_release_name());
  o += gui_view_section_text(view);
  o += kViewFooter;
  return o;
}

}  // namespace

// The templates come before the nodes, so a name is defined before a node record refers to it. The
// tree has to be collected before the first block, since each block opens with its count.
std::string gui_view_section_text(TESK_VIEW *view)
{
  std::string o = "\n++++++++ View +++++++\nbegin view\n";
  vf::append(o, "viewname: %s\n", one_line(view->name).c_str());
  vf::append(o, "no_of_objects: %d\n", gui_count_objects(view));
  if (set(view->menus)) vf::append(o, "menus: %s\n", one_line(view->menus).c_str());
  if (set(gui_view_password_digest(view))) vf::append(o, "passwd: %s\n", one_line(gui_view_password_digest(view)).c_str());
  vf::append(o, "maxid: %d\n", view->max_id);
  Used u;
  collect_tree(view->root, u);
  // The count is taken after duplicates were dropped, so it matches the number of records that
  // follow.
  vf::append(o, "\n+++++++++++++++++\nbegin domains\nno_domains: %zu\n", u.domains.size());
  for (TESK_DOMAIN_TEMPL *d : u.domains) write_domain(o, d);
  o += "\nend domains\n+++++++++++++++++\n";
  vf::append(o, "\n+++++++++++++++++\nbegin dimensions\nno_dimensions: %zu\n", u.dims.size());
  for (TESK_DIM_TEMPL *d : u.dims) write_dim(o, d);
  o += "\nend dimensions\n+++++++++++++++++\n";
  vf::append(o, "\n+++++++++++++++++\nbegin ranges\nno_ranges: %zu\n", u.ranges.size());
  for (TESK_RANGE_TEMPL *r : u.ranges) write_range(o, r);
  o += "\nend ranges\n+++++++++++++++++\n";
  o += "\n+++ viewnodes +++\n";
  // A view without a root keeps all its markers, with no node between them.
  if (view->root) write_node(o, view->root);
  o += "+++ viewnodes +++\n";
  o += "\nend view\n+++++++++++++++++\n";
  o += "\n++++++++ END VIEW ++++++++\n";
  return o;
}

std::string gui_view_file_text(TESK_VIEW *view)
{
  return view_file_text(view);
}

// A short write counts as a failure. The file stays open and remains the caller's.
int gui_write_view(TESK_VIEW *view, FILE *file)
{
  if (!view || !file) return 0;
  std::string text = gui_view_section_text(view);
  return fwrite(text.data(), 1, text.size(), file) == text.size() ? 1 : 0;
}

// "Results.VDF" becomes "results.vdf"; only the file's own name is lowered,
// so the folders it lies in are still found.
std::string gui_view_save_path(const char *chosen)
{
  std::string path = chosen ? chosen : "";
  // The file's own name starts after the last slash, or at 0 when there is none: "/Home/Trial"
  // becomes "/Home/trial.vdf".
  size_t name_at = path.find_last_of('/');
  name_at = name_at == std::string::npos ? 0 : name_at + 1;
  // The cast matters for bytes above 127: tolower is not defined for the negative values a plain
  // char may give.
  for (size_t i = name_at; i < path.size(); i++) path[i] = (char)tolower((unsigned char)path[i]);
  // The search starts at the file's name, so a folder called "old.vdf" does not pass for the
  // extension.
  if (path.find(".vdf", name_at) == std::string::npos) path += ".vdf";
  return path;
}

// The view is renamed only after its file was written, so a refused overwrite or a failed write
// leaves its name as it was.
int gui_save_view_file(TESK_VIEW *view, const char *chosen)
{
  if (!view || !chosen || !*chosen) return 0;
  std::string path = gui_view_save_path(chosen);
  if (vf::file_exists(path)) {
    std::string line = "View " + path + " exists.";
    if (!gui_question_box_titled("Save TESK View", line.c_str(), "Do you want to overwrite the view?",
                                 nullptr))
      return 0;
  }
  if (!vf::write_whole_file(path, view_file_text(view))) {
    gui_error_box("Unable to save View ", path.c_str(), nullptr);
    return 0;
  }
  // The view's name is the file's name without its last extension: "/tmp/costs.vdf" names the view
  // "costs".
  std::string name = vf::file_part(path);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  gui_set_view_name(view, name.c_str());
  gui_shell_refresh_tools();
  return 1;
}

// Description and pattern are separated by zero bytes, and the literal's own final zero ends the
// list. Pass it as a pointer: a string copy would stop at the first zero.
const char kViewFilter[] = "Views (*.vdf)\0*.vdf\0";

int gui_save_view(TESK_VIEW *view)
{
  if (!view) return 0;
  // Without a choose_file hook nothing is chosen, and the save ends as it does after a cancel.
  TESK_VIEWER_HOOKS *h = gui_viewer_hooks();
  const char *chosen = h->choose_file ? h->choose_file("Save TESK View", kViewFilter, nullptr, 1)
                                      : nullptr;
  if (!chosen || !*chosen) return 0;
  std::string path = chosen;  // the selector's text lasts only until its next use
  return gui_save_view_file(view, path.c_str());
}

// ---- interfaces -------------------------------------------------------------

namespace {

// Writes one line for each node with its open state in this pane. A node that has no instance here
// is written as closed.
void write_instances(std::string &o, const TESK_VIEWNODE *n, const TESK_SCREEN *pane)
{
  // The root and every node below it, each before its children.
  std::vector<const TESK_VIEWNODE *> stack{n};
  while (!stack.empty()) {
    const TESK_VIEWNODE *v = stack.back();
    stack.pop_back();
    const TESK_INSTANCE *i = gui_lookup_instance(v, pane);
    vf::append(o, "instance: %s|%d|\n", in_list(v->name).c_str(), i ? i->open : 0);
    // The children are pushed last to first because the stack returns the newest entry: for A and
    // B, B goes in before A, so A and all below it are written before B.
    std::vector<const TESK_VIEWNODE *> kids;
    for (const TESK_VIEWNODE *c = v->child; c; c = c->next) kids.push_back(c);
    for (size_t k = kids.size(); k-- > 0;) stack.push_back(kids[k]);
  }
}

// A split pane refers to its halves by id and closes its record before theirs follow, first half
// then second. A leaf carries its view and open states.
void write_panes(std::string &o, const TESK_SCREEN *p)
{
  if (!p) return;
  o += "\n++++++++++++++++++++\nbegin screen\n";
  vf::append(o, "id: %d\nsplittype: %d\n", p->id, p->split_type);
  if (p->split_type != 0 && p->first && p->second) {
    vf::append(o, "splitvalue: %f\n", (double)p->split_value);
    vf::append(o, "childs: %d %d\n", p->first->id, p->second->id);
    o += "end screen\n";
    write_panes(o, p->first);
    write_panes(o, p->second);
    return;
  }
  // The pane's root may lie below the view's root while the pane is zoomed into a node, so it is
  // written by name and the instances start from it. An empty pane has neither record.
  if (p->view) {
    vf::append(o, "view: %s\n", one_line(p->view->name).c_str());
    if (p->root) {
      vf::append(o, "root: %s\n", one_line(p->root->name).c_str());
      write_instances(o, p->root, p);
    }
  }
  o += "end screen\n";
}

// The size must be above 4, so a bare ".vdf" is not taken for an extension and cutting one leaves
// at least one character.
bool ends_with_vdf(const std::string &s)
{
  return s.size() > 4 && s.compare(s.size() - 4, 4, ".vdf") == 0;
}

// The name a view takes in an interface saved under base: "<base>_<view>.vdf".
// The view's own part is its name without the extension and without the
// prefix of the interface it came from, so that neither grows from one
// save under another name to the next ("trial1_Costs.vdf" of trial1.idf
// saved as x.idf is "x_Costs.vdf").
std::string interface_view_name(const std::string &base, const std::string &old_base, const char *view)
{
  std::string name = in_list(view);
  while (ends_with_vdf(name)) name.resize(name.size() - 4);
  // A name that already has the new prefix is kept, so saving twice as x.idf leaves "x_Costs.vdf"
  // as it is.
  std::string head = in_list(base.c_str()) + "_";
  if (name.size() > head.size() && name.compare(0, head.size(), head) == 0) return name + ".vdf";
  std::string old_head = in_list(old_base.c_str()) + "_";
  // An empty old base is ruled out because its prefix would be a lone "_", which would cut a
  // view's own leading underscore. The size test leaves at least one character of the name.
  if (!old_base.empty() && name.size() > old_head.size() && name.compare(0, old_head.size(), old_head) == 0)
    name.erase(0, old_head.size());
  return head + name + ".vdf";
}

}  // namespace

// Callers assign through the reference. As a local static the string is constructed on the first
// call, whatever the order in which globals are set up.
std::string &gui_interface_base(void)
{
  static std::string base;
  return base;
}

std::string gui_interface_layout_text(void)
{
  TESK_GUI *g = gui_state();
  TESK_DISPLAY *d = g ? g->display : nullptr;
  TESK_SCREEN *root = d ? d->root : nullptr;
  std::string o = "\n++++++  INTERFACE LAYOUT ++++++\n";
  // Only leaves are counted, while write_panes also writes a record for each split: one split pane
  // with two halves gives 2 here and three records.
  vf::append(o, "\nno_of_screens: %d\n", root ? gui_count_panes(root) : 0);
  write_panes(o, root);
  o += "\n++++++ END TESK VORA DEFINITION FILE ++++++\n";
  return o;
}

// Renames the views, asks about files to replace, writes the view files, then the interface file,
// and last remembers the base. A refusal or a failed view file gives the views their old names
// back.
int gui_save_interface(const char *path_given)
{
  if (!path_given || !*path_given) return 0;
  std::string path = path_given;
  std::string base = vf::file_part(path);
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".idf") == 0) base.resize(base.size() - 4);
  // The folder is put straight before each view's file name below, so it has to be empty or bring
  // its own slash.
  std::string folder = vf::folder_part(path);

  // Every view takes its file's name first, so that the list, the view
  // files and the layout all carry the same names.
  std::vector<TESK_VIEW *> views;
  std::vector<std::string> old_names;
  for (TESK_VIEW *v = gui_first_view(); v; v = v->next) {
    views.push_back(v);
    old_names.push_back(v->name ? v->name : "");
  }
  // gui_interface_base() still holds the base of the previous load or save here, which is the
  // prefix to strip. It must not be set before this loop.
  for (TESK_VIEW *v : views) gui_set_view_name(v, interface_view_name(base, gui_interface_base(), v->name).c_str());
  auto restore_names = [&] {
    for (size_t i = 0; i < views.size(); i++) gui_set_view_name(views[i], old_names[i].c_str());
  };
  // A view file beside the interface that the viewer did not write is the
  // user's: it is replaced only when the user agrees, as the interface is.
  for (TESK_VIEW *v : views) {
    // All questions are asked before the first write, so a "no" to any of them leaves the files as
    // they were.
    std::string file = folder + v->name;
    if (!gui_viewer_may_replace(file.c_str()) &&
        !gui_caution_box("Saving the interface replaces the file", file.c_str(),
                         "It is not a file of the viewer. Replace it?")) {
      restore_names();
      return 0;
    }
  }

  std::string o = "\n++++++ TESK's GUI INTERFACE DEFINITION FILE ++++++\n";
  vf::append(o, "++++++ Version %s\t       ++++++\n", gui_shell_release_label());
  o += "\n++++++ VIEW DEFINITION ++++++\n";
  vf::append(o, "\nbegin views\nno_of_views: %zu\nviews: |", views.size());
  for (TESK_VIEW *v : views) o += one_line(v->name) + "|";
  o += "\nend views\n";

  // The view files first, each replaced whole; the interface file last, so
  // it never lists a view file that was not written.
  for (TESK_VIEW *v : views) {
    std::string file = folder + v->name;
    if (!vf::write_whole_file(file, gui_view_section_text(v))) {
      gui_error_box("Unable to save interface.", file.c_str(), nullptr);
      restore_names();
      return 0;
    }
  }
  // The layout names each pane's view, so it has to be built while the views carry their new
  // names.
  o += gui_interface_layout_text();
  if (!vf::write_whole_file(path, o)) {
    gui_error_box("Unable to save interface.", path.c_str(), nullptr);
    return 0;
  }
  // Set only after the interface file was written, so the next save strips the prefix the views
  // really have.
  gui_interface_base() = base;
  gui_shell_refresh_tools();
  return 1;
}

// Works on a copy of each name, so the views keep theirs, unlike in gui_save_interface.
int gui_write_views_to(const char *prefix)
{
  int written = 0;
  for (TESK_VIEW *v = gui_first_view(); v; v = v->next) {
    // A view read from a file is named after it ("trial1_Controls.vdf"):
    // the copy gets one extension, and a name's slashes stay inside the
    // folder.
    std::string name = v->name ? v->name : "";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vdf") == 0) name.resize(name.size() - 4);
    for (char &c : name)
      if (c == '/') c = '_';
    std::string file = std::string(prefix ? prefix : "") + name + ".vdf";
    written += vf::write_whole_file(file, gui_view_section_text(v));
  }
  return written;
}

// Uses the same text functions as saving, so a change that no file would hold does not alter the
// digest. View names are in the text, so a save that renames views does alter it.
unsigned long long gui_interface_digest(void)
{
  // FNV-1a over what a saved interface would hold: every view and the
  // pane layout.
  unsigned long long h = 1469598103934665603ull;
  auto add = [&h](const std::string &text) {
    // The hash relies on the product wrapping at 64 bits, which unsigned arithmetic guarantees.
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    // The extra byte closes each text, so "ab" followed by "c" does not feed the same bytes as "a"
    // followed by "bc".
    h = (h ^ 0xff) * 1099511628211ull;
  };
  for (TESK_VIEW *v = gui_first_view(); v; v = v->next) add(gui_view_section_text(v));
  add(gui_interface_layout_text());
  return h;
}
