// The table editor link: builds the descriptor of the selected widget's
// variable (time column, one column per dimension) and takes the edited
// values back.
#include "table_link.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "celltool.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "options.h"
#include "tools.h"

namespace {

// What an open table shows: the strings the descriptor points to, the
// widget and variable it came from, and the times it was read at.
struct open_table {
  TE_editor *editor = nullptr;
  TESK_VIEWNODE *node = nullptr;
  int var = -1;
  int dataset = 0;
  int editable = 0;
  long count = 0;  // values in the table
  std::vector<double> times;
  std::vector<std::string> labels;       // every entry label
  std::vector<std::vector<const char *>> entries;
  std::vector<std::string> column_labels;
  std::string title;
};

open_table g_table;

const TESK_MODEL_SLOTS &ms()
{
  return *gui_model_slots();
}

// The widget is still in one of the views (the table may outlive it).
bool node_alive(const TESK_VIEWNODE *node)
{
  for (TESK_VIEW *v = gui_first_view(); v; v = v->next)
    if (node && node->name && gui_find_vn_by_name(v, node->name) == node) return true;
  return false;
}

void close_table()
{
  if (g_table.editor) TE_destroy_table_editor(g_table.editor);
  g_table = open_table();
}

void on_editor(TE_editor *, int code)
{
  gui_table_editor_done(code);
}

// The dimension template of the node that stands for the variable's
// dimension k with n elements, or null when the widget has none that fits.
TESK_DIM_TEMPL *dim_for(const TESK_VIEWNODE *node, int k, int n)
{
  if (k >= gui_ndims(node) || !node->dims) return nullptr;
  TESK_DIM_TEMPL *t = node->dims[k];
  return t && !t->scenario && t->size == n ? t : nullptr;
}

// Writes the applied values into the model, or with the model frozen into
// the widget's own edit buffer.
void apply_table()
{
  if (!g_table.editable || !gui_model_loaded() || !node_alive(g_table.node)) return;
  TESK_VIEWNODE *node = g_table.node;
  const int ntime = static_cast<int>(g_table.times.size());
  const double *times = ntime ? g_table.times.data() : nullptr;
  if (gui_options()->freeze) {
    TESK_ITEM_DATA *d = &node->data;
    const int type = ms().MS_get_var_type(g_table.var);
    void *buffer = malloc(static_cast<size_t>(TE_get_data_size(g_table.editor)));
    double *copy = ntime ? static_cast<double *>(malloc(sizeof(double) * ntime)) : nullptr;
    if (!buffer || (ntime && !copy) || gui_get_sizeof(type) <= 0) {
      free(buffer);
      free(copy);
      gui_error_box("Error: not enough memory for the edited values", "Nothing was changed.", nullptr);
      return;
    }
    TE_get_data(g_table.editor, buffer);
    if (ntime) memcpy(copy, times, sizeof(double) * ntime);
    free(d->edit);
    free(d->edit_times);
    d->edit = buffer;
    d->edit_count = g_table.count;
    d->edit_times = copy;
    d->edit_ntime = ntime;
    d->replace = 1;
    d->dirty = 1;
    return;
  }
  const int saved = ms().MS_get_dataset();
  ms().MS_set_dataset(g_table.dataset);
  const int ok = ms().MS_set_var_data(g_table.var, ntime, times, TE_get_data_ptr(g_table.editor));
  ms().MS_set_dataset(saved);
  if (!ok) {
    gui_error_box("Error: the model did not take the edited values of", gui_node_name(node), nullptr);
    return;
  }
  gui_shell_rerun_model();
}

}  // namespace

TE_editor *gui_table_editor(void)
{
  return g_table.editor;
}

void gui_table_editor_done(int code)
{
  if (!g_table.editor || (code != TE_CLOSED && code != TE_APPLY)) return;
  TESK_VIEWNODE *node = g_table.node;
  if (code == TE_APPLY) apply_table();
  const bool alive = node_alive(node);
  close_table();
  if (!alive) return;
  for (TESK_INSTANCE *i = node->instances; i; i = i->next) gui_redraw_instance(i);
}

int gui_show_table(TESK_INSTANCE *instance)
{
  TESK_VIEWNODE *node = gui_instance_node(instance);
  if (!node || !gui_model_loaded()) return 0;
  if (node->item_class == TESK_CLASS_CONTAINER || node->item_class == TESK_CLASS_SELECTOR) return 0;
  const int var = gui_var_id(node->name);
  if (var < 0) return 0;
  close_table();

  // The data of the scenario the widget's pane shows.
  TESK_SCREEN *pane = instance->entry ? instance->entry->pane : nullptr;
  const int dataset = pane ? pane->scenario : ms().MS_get_dataset();
  const int saved = ms().MS_get_dataset();
  ms().MS_set_dataset(dataset);
  int ntime = 0;
  double *times = nullptr;
  void *values = nullptr;
  const int have = ms().MS_get_var_data(var, &ntime, &times, &values);
  const int size = ms().MS_get_var_size(var);
  int ndim = 0;
  int *sizes = nullptr;
  ms().MS_get_var_dimensions(var, &ndim, &sizes);
  ms().MS_set_dataset(saved);
  if (!have || !values || size <= 0 || ntime < 0) {
    gui_message_box("The variable has no data to show:", gui_node_name(node), nullptr);
    return 0;
  }
  long product = 1;
  for (int k = 0; k < ndim; ++k) product *= sizes[k] > 0 ? sizes[k] : 0;
  if (ndim > 0 && product != size) {
    gui_error_box("Error: the dimensions of the variable do not match its size:", gui_node_name(node), nullptr);
    return 0;
  }
  if (ndim + (ntime > 0 ? 1 : 0) > TE_MAX_COLUMNS) {
    gui_error_box("The variable has too many dimensions for the table editor:", gui_node_name(node), nullptr);
    return 0;
  }

  open_table &t = g_table;
  t.node = node;
  t.var = var;
  t.dataset = dataset;
  t.editable = gui_input_allowed(node);
  t.times.assign(times, times + ntime);
  t.count = static_cast<long>(size) * (ntime > 0 ? ntime : 1);

  // Every label first (the descriptor points into these vectors, which
  // must not grow afterwards).
  std::vector<std::pair<size_t, size_t>> ranges;  // first label and count per column
  auto add_column = [&](const std::string &label, int n, const std::vector<std::string> &names) {
    t.column_labels.push_back(label);
    ranges.push_back({t.labels.size(), static_cast<size_t>(n)});
    for (int i = 0; i < n; ++i) t.labels.push_back(i < (int)names.size() ? names[i] : std::to_string(i + 1));
  };
  // What the table shows: the widget's label, else the variable's name.
  std::string what = gui_node_label(node) && *gui_node_label(node) ? gui_node_label(node) : gui_node_name(node);
  for (char &c : what)
    if (c == '~') c = ' ';
  // A constant's one stored time is no axis of the table; a series has its
  // times as rows, and a table of one column is headed by what it shows.
  const bool over_time = ntime > 1 || (ntime == 1 && node->ndomains > 0);
  if (over_time) {
    TESK_DOMAIN_TEMPL *dom = node->ndomains > 0 && node->domains ? node->domains[0] : nullptr;
    std::vector<std::string> names;
    for (int i = 0; i < ntime; ++i) {
      char text[64];
      snprintf(text, sizeof text, "%.*f", dom ? dom->ndec : 3, times[i]);
      names.push_back(text);
    }
    add_column(ndim == 0 ? what : dom && dom->label && *dom->label ? dom->label : "Time", ntime, names);
  }
  for (int k = 0; k < ndim; ++k) {
    TESK_DIM_TEMPL *d = dim_for(node, k, sizes[k]);
    std::vector<std::string> names;
    for (int i = 0; d && i < d->size; ++i) names.push_back(d->labels && d->labels[i] ? d->labels[i] : std::to_string(i + 1));
    add_column(d && d->label ? d->label : " ", sizes[k], names);
  }
  if (ranges.empty()) add_column(what, 1, {});

  TE_descriptor desc{};
  t.title = "TESK: Table Editor - " + what;
  desc.title = t.title.c_str();
  desc.ncolumns = static_cast<int>(ranges.size());
  t.entries.resize(ranges.size());
  for (size_t c = 0; c < ranges.size(); ++c) {
    for (size_t i = 0; i < ranges[c].second; ++i) t.entries[c].push_back(t.labels[ranges[c].first + i].c_str());
    desc.columns[c].label = t.column_labels[c].c_str();
    desc.columns[c].nentries = static_cast<int>(ranges[c].second);
    desc.columns[c].entries = t.entries[c].data();
  }
  desc.type = ms().MS_get_var_type(var);
  desc.values = values;
  desc.width = 10;
  desc.ndec = node->range ? node->range->ndec : 3;
  desc.read_only = t.editable ? 0 : 1;
  desc.callback = on_editor;
  t.editor = TE_create_table_editor(&desc);
  if (!t.editor) {
    close_table();
    gui_error_box("The table editor cannot show the variable", gui_node_name(node), nullptr);
    return 0;
  }
  TE_show_table_editor(t.editor);
  return 1;
}

const char *gui_table_title(void)
{
  return g_table.editor ? g_table.title.c_str() : nullptr;
}

const char *gui_table_heading(int c)
{
  if (!g_table.editor || c < 0 || c >= (int)g_table.column_labels.size()) return nullptr;
  return g_table.column_labels[(size_t)c].c_str();
}
