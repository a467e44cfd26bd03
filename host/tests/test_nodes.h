// A small widget record for the binding tests, read through the node
// access the view model would fill, and a recorder of viewer hook calls.
#ifndef BINDING_TEST_NODES_H
#define BINDING_TEST_NODES_H

#include <string>
#include <vector>

#include "binding_hooks.h"

struct TESK_VIEWNODE {
  std::string name;
  int item_class = 20;
  int type = 11;
  int subtype = 1;
  int instances = 1;
  std::vector<TESK_NODE_DOMAIN> domains;
  std::vector<TESK_NODE_DIM> dims;
  std::vector<TESK_VIEWNODE *> children;
  TESK_VIEWNODE *father = nullptr;
  TESK_ITEM_DATA data = {};

  explicit TESK_VIEWNODE(const std::string &n) : name(n) {}
  ~TESK_VIEWNODE() { gui_free_item_data(&data); }
  TESK_VIEWNODE(const TESK_VIEWNODE &) = delete;
  TESK_VIEWNODE &operator=(const TESK_VIEWNODE &) = delete;

  void add(TESK_VIEWNODE *child) {
    child->father = this;
    children.push_back(child);
  }
};

namespace binding_test {

// Installs the node access for TESK_VIEWNODE above.
void install_node_access();

// Every viewer hook call, as "name" or "name(args)", in order; getters
// answer from the fields below.
struct HookLog {
  std::vector<std::string> calls;
  std::vector<std::string> errors;    // show_error lines, joined by " | "
  std::vector<std::string> problems;  // printed consistency lines
  std::vector<double> shown_times;    // set_display_time with redraw
  int update = 0;
  int frozen = 0;
  int interpolation = 1;
  int auto_run = 1;
  double display_time = 0;
  const char *chosen_file = nullptr;
  void (*inside_run)() = nullptr;  // called from dispatch_events
  int dispatches = 0;

  bool called(const std::string &name) const;
};

// Installs hooks that record into `log` (which must outlive their use).
void install_hook_log(HookLog *log);

}  // namespace binding_test

#endif
