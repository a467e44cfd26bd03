/* The reading of view and interface files into plain descriptions, before
 * anything of the view model is made. A file is first read whole into these
 * records (every syntax rule and its message, the lookups of the templates
 * a widget names); only a file read without a fatal error is then built
 * into views (view_reader.cpp). So a refused file leaves nothing behind.
 * Internal to viewfiles. */
#ifndef TESK_VIEWFILES_VF_PARSE_H
#define TESK_VIEWFILES_VF_PARSE_H

#include <memory>
#include <string>
#include <vector>

#include "vf_text.h"

namespace vf {

/* Limits that keep a hostile file from taking unbounded memory or stack. */
constexpr int kMaxDimSize = 1 << 20;   /* elements of one dimension */
constexpr int kMaxNodeArrays = 256;    /* domains or dimensions of one widget */
constexpr int kMaxObjects = 50000;     /* widgets of one view */
constexpr int kMaxDepth = 256;         /* containers inside containers */
constexpr int kMaxScreens = 256;       /* panes of one interface */
constexpr int kMaxViews = 256;         /* view files of one interface */
constexpr long kMaxElements = 1 << 22; /* dimension elements of one read */
constexpr int kMaxId = 1 << 30;        /* largest max id taken from a file */

struct PDomain {
  int line = 0;
  std::string name, label, unit;
  bool has_unit = false;
  int model_domain = -1;
  double min = 0, max = 0;
  int ndec = 0, nticks = 10, format = 1;
  void *made = nullptr;  /* the template built from it */
};

struct PDim {
  int line = 0;
  std::string name, label, mapfile;
  bool has_label = false, has_map = false;
  int size = 0;
  int scenario = 0;
  int type = 2;
  int some = 1;
  std::vector<std::string> labels;  /* size entries */
  std::vector<char> selected;       /* size entries */
  int lineset = 0;
  std::vector<int> colors;          /* size entries */
  void *made = nullptr;
};

struct PQualifier {
  double value = 0;
  int color = 2;
  std::string label;
};

struct PRange {
  int line = 0;
  std::string name, unit;
  bool has_unit = false;
  double min = 0, max = 0;
  int ndec = 0, nticks = 10, format = 2;
  std::vector<PQualifier> qualifiers; /* in value order */
  void *made = nullptr;
};

/* One widget as read; has_* tells which keys the file gave. */
struct PNode {
  int line = 0;        /* its "begin viewnode" line */
  std::string name;
  int id = -1;         /* the model variable's index, or -1 */
  bool has_label = false;
  std::string label;
  bool has_box = false;
  float x = 0, y = 0, w = 0, h = 0;
  bool has_used = false, has_class = false, has_type = false, has_subtype = false;
  bool has_boxtype = false;
  int used = 2, vclass = 30, type = 0, subtype = 0, boxtype = 2;
  bool has_colors = false;
  int color1 = 9, color2 = 9;
  bool has_header = false, header_off = false;
  int header = 1, header_color = 9;
  bool has_header_texture = false;
  std::string header_texture;
  bool has_lblcolor = false, has_axiscolor = false, has_lblsize = false, has_lblstyle = false;
  bool has_lblalign = false, has_linecolor = false, has_mesh = false, has_input = false;
  int lblcolor = 1, axiscolor = 1, lblsize = 6, lblstyle = 0, lblalign = 1, linecolor = 2;
  int mesh = 0, input = 1;
  bool has_risk = false;
  int risk = 1;
  bool has_riskx = false, has_risky = false;
  float riskx = 0, risky = 0;
  bool has_picture = false, has_texture = false, has_overlay = false, has_macro = false;
  bool has_helptext = false;
  std::string picture, texture, overlay, macro, helptext;
  int range = -1;             /* index into the range load list */
  bool has_ndims = false;
  int ndims = 0;
  std::vector<int> dims;      /* indices into the dimension load list */
  std::vector<char> seldims;
  bool has_ndomains = false;
  int ndomains = 0;
  std::vector<int> domains;   /* indices into the domain load list */
  std::vector<char> seldoms;
};

/* One view section. */
struct PView {
  std::string file;     /* where it was read from */
  int line = 0;         /* its "begin view" line */
  std::string name;
  bool has_menus = false, has_passwd = false;
  std::string menus, passwd;
  int nobjs = 0;
  int max_id = -1;
  std::vector<PNode> nodes;   /* in reading order, broken nodes left out */
};

/* The templates read so far (the load lists); shared by the view files of
 * one interface. A widget's references are indices into these vectors; a
 * lookup takes the latest entry of the name, as a list with the newest
 * template at its head would. */
struct LoadLists {
  long elements = 0;  /* dimension elements read so far */
  std::vector<PDomain> domains;
  std::vector<PDim> dims;
  std::vector<PRange> ranges;
};

/* What tells the reader about the model: the default ones ask the loaded
 * model through the binding. */
struct ModelInfo {
  bool loaded = false;
  int (*var_id)(const char *name) = nullptr;       /* -1 when unknown */
  int (*domain_index)(const char *name) = nullptr; /* -1 when unknown */
};
ModelInfo loaded_model();

/* Reads one view section from in into view, with its templates added to
 * lists. Returns false on a fatal error (the message was given); view and
 * the templates it added must then be thrown away. */
bool read_view_section(LineReader &in, LoadLists &lists, PView &view, const ModelInfo &model);

/* The last version text seen in a banner ("" at start), kept across files. */
std::string &version_text();

/* One pane block of an interface's layout. */
struct PScreen {
  int line = 0;
  int id = 0;
  int splittype = 0;
  float splitvalue = 0.5f;
  int child1 = 0, child2 = 0;
  bool has_view = false, has_root = false;
  std::string view, root;
  std::vector<std::pair<std::string, int>> instances;  /* name, open flag */
};

/* An interface file as read. */
struct PInterface {
  std::string file;
  std::vector<std::string> view_files;
  int nscreens = 0;
  std::vector<PScreen> screens;  /* pre-order */
};

/* Reads the views list of an interface (up to the end of the list). */
bool read_views_list(LineReader &in, PInterface &out);
/* Reads the layout part of an interface. */
bool read_layout(LineReader &in, PInterface &out);

/* Shows an error box of up to three lines with the place appended to the
 * last, and prints the same with the place on standard output. */
void box(const LineReader &in, const char *l1, const char *l2, const char *l3);

}  // namespace vf

#endif
