/* What the view model's files share among themselves: the process-wide
 * state of the view model and small helpers. Not part of the interface. */
#ifndef TESK_VM_INTERNAL_H
#define TESK_VM_INTERNAL_H

#include "viewmodel.h"

/* The state the view model keeps for the viewer state record. */
struct VmState {
  TESK_VIEW *views = nullptr;
  TESK_DOMAIN_TEMPL *domains = nullptr;
  TESK_DIM_TEMPL *dims = nullptr;
  TESK_RANGE_TEMPL *ranges = nullptr;
  TESK_DOMAIN_TEMPL *time_domain = nullptr;
  int view_counter = 0;
  int pane_counter = 0;
  int fallback_id = -1;
  int zoomed = 0;
  TESK_VIEW *creation_view = nullptr;
  TESK_SCREEN *creation_pane = nullptr;
  /* Used when the shell installed no hook for them. */
  TESK_SCREEN *current_pane = nullptr;
  TESK_VIEW *current_view = nullptr;
  TESK_INSTANCE *selection = nullptr;
  TESK_INSTANCE *hover = nullptr;
};

VmState &vm(void);
TESK_VIEWMODEL_HOOKS &vm_hooks(void);

/* A copy of s (null for null); ends the process on a failed allocation. */
char *vm_strdup(const char *s);
/* Replaces *field by a copy of s. */
void vm_set_string(char **field, const char *s);
/* calloc that ends the process with a message when it fails. */
void *vm_calloc(size_t n, size_t size, const char *what);
void *vm_realloc(void *p, size_t size, const char *what);

/* Viewer-state wrappers over the hooks. */
void vm_set_current_pane(TESK_SCREEN *pane);
void vm_set_current_view(TESK_VIEW *view);
TESK_INSTANCE *vm_selection(void);
void vm_set_selection(TESK_INSTANCE *instance);
int vm_design_mode(void);
int vm_double_buffer(void);
void vm_show_error(const char *l1, const char *l2, const char *l3);
void vm_redraw_all(void);
void vm_display_size(const TESK_SCREEN *pane, float *w, float *h);
TESK_SCREEN *vm_display_root(const TESK_SCREEN *pane);
TESK_SCREEN *vm_display_shown(const TESK_SCREEN *pane);
void vm_set_display_root(TESK_SCREEN *pane, TESK_SCREEN *root);
void vm_set_display_shown(TESK_SCREEN *pane, TESK_SCREEN *shown);

/* Instances of a pane, looked up by node (the pane's index). */
void vm_index_put(TESK_SCREEN *pane, const TESK_VIEWNODE *node, TESK_INSTANCE *instance);
void vm_index_erase(TESK_SCREEN *pane, const TESK_VIEWNODE *node);
TESK_INSTANCE *vm_index_get(const TESK_SCREEN *pane, const TESK_VIEWNODE *node);
void vm_index_free(TESK_SCREEN *pane);

/* Creates a closed instance of node for the pane entry (at the head of
 * the node's list) / removes and frees the node's instance for the pane. */
TESK_INSTANCE *vm_add_instance(TESK_VIEWNODE *node, TESK_PANE_ENTRY *entry);
void vm_remove_instance(TESK_VIEWNODE *node, TESK_SCREEN *pane);
/* Same for node and its whole subtree. */
void vm_remove_instances_tree(TESK_VIEWNODE *node, TESK_SCREEN *pane);
/* The deepest node below (and including) from whose box contains the box;
 * a node's children are searched only when it contains the box. */
TESK_VIEWNODE *vm_deepest_container(TESK_VIEWNODE *from, float x, float y, float w, float h);
/* Unlinks node from its father's child list; 0 when not listed. */
int vm_unlink_child(TESK_VIEWNODE *node);
/* Calls proc for node and every descendant (node first, children in
 * order). */
void vm_walk(TESK_VIEWNODE *node, void (*proc)(TESK_VIEWNODE *, void *), void *data);
/* Copies every node of from into into (parents first). */
void vm_copy_view_nodes(const TESK_VIEW *from, TESK_VIEW *into);
/* Frees a zoom stack. */
void vm_free_zoom_stack(TESK_ZOOM_ENTRY **stack);
/* The pane of a pane-list entry (null safe). */
inline TESK_SCREEN *vm_entry_pane(const TESK_PANE_ENTRY *e) { return e ? e->pane : nullptr; }

#endif
