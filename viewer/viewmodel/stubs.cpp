// Operations not written yet: each answers as if nothing were there.
#include "viewmodel.h"
// The handler is not stored, so gui_type_handler still returns nullptr for the same number right
// after this call. Parameters in this group carry types without names, which C++ allows in a
// definition and which avoids unused-parameter warnings.
int gui_set_type_handler(int, TESK_EVENT_PROC) { return 0; }
int gui_set_type_procs(int, const TESK_TYPE_PROCS *) { return 0; }
// The result is a null pointer, not a pointer to an empty table, so a caller has to test it before
// reading a member.
const TESK_TYPE_PROCS * gui_type_procs(int) { return nullptr; }
TESK_EVENT_PROC gui_type_handler(int) { return nullptr; }
void gui_set_default_handler(TESK_EVENT_PROC) {}
TESK_EVENT_PROC gui_default_handler(void) { return nullptr; }
// With a void result, a caller can learn the outcome only from gui_viewmodel_hooks, which returns
// nullptr whatever was passed here.
void gui_set_viewmodel_hooks(const TESK_VIEWMODEL_HOOKS *) {}
TESK_VIEWMODEL_HOOKS * gui_viewmodel_hooks(void) { return nullptr; }
// The outer pointer itself is null, which differs from the address of an empty list head. Writing
// *gui_domain_list() would dereference null, so test the returned pointer before looking at the
// head. The same goes for the dim and range lists below.
TESK_DOMAIN_TEMPL ** gui_domain_list(void) { return nullptr; }
TESK_DIM_TEMPL ** gui_dim_list(void) { return nullptr; }
TESK_RANGE_TEMPL ** gui_range_list(void) { return nullptr; }
TESK_DOMAIN_TEMPL * gui_time_domain_templ(void) { return nullptr; }
// Nothing is allocated or linked: the list head passed in keeps its value, and a null result
// leaves the caller nothing to release.
TESK_DOMAIN_TEMPL * gui_new_domain_templ_in(TESK_DOMAIN_TEMPL **, int, const char *, const char *, float, float, int) { return nullptr; }
TESK_DOMAIN_TEMPL * gui_new_domain_templ(int, const char *, const char *, float, float, int) { return nullptr; }
TESK_DOMAIN_TEMPL * gui_default_domain_templ(int) { return nullptr; }
TESK_DOMAIN_TEMPL * gui_find_domain_templ(const char *) { return nullptr; }
// Neither argument is touched. A head that was null before the call is still null after it, and
// the template stays with whoever held it.
void gui_add_domain_templ(TESK_DOMAIN_TEMPL **, TESK_DOMAIN_TEMPL *) {}
void gui_unlink_domain_templ(TESK_DOMAIN_TEMPL **, TESK_DOMAIN_TEMPL *) {}
// The pointer is not read, so a null template gives the same 0 as a valid one. The same holds for
// the other domain setters that return int.
int gui_set_domain_label(TESK_DOMAIN_TEMPL *, const char *) { return 0; }
int gui_set_domain_unit(TESK_DOMAIN_TEMPL *, const char *) { return 0; }
int gui_set_domain_ndec(TESK_DOMAIN_TEMPL *, int) { return 0; }
int gui_set_domain_nticks(TESK_DOMAIN_TEMPL *, int) { return 0; }
int gui_set_domain_format(TESK_DOMAIN_TEMPL *, int) { return 0; }
int gui_set_domain_min(TESK_DOMAIN_TEMPL *, float) { return 0; }
int gui_set_domain_max(TESK_DOMAIN_TEMPL *, float) { return 0; }
int gui_set_domain_historical(TESK_DOMAIN_TEMPL *, int) { return 0; }
// The integer 0 converts to 0.0. Minimum, maximum and step are all 0.0 here, so a caller computing
// (max - min) / step gets 0.0 / 0.0, which is NaN in IEEE arithmetic; check the step before
// dividing.
double gui_domain_model_min(const TESK_DOMAIN_TEMPL *) { return 0; }
double gui_domain_model_max(const TESK_DOMAIN_TEMPL *) { return 0; }
double gui_domain_model_step(const TESK_DOMAIN_TEMPL *) { return 0; }
double gui_domain_model_sample(const TESK_DOMAIN_TEMPL *) { return 0; }
double gui_domain_model_relerror(const TESK_DOMAIN_TEMPL *) { return 0; }
int gui_domain_model_method(const TESK_DOMAIN_TEMPL *) { return 0; }
// The value is dropped: after setting 2.5, gui_domain_model_min still returns 0.0.
void gui_set_domain_model_min(TESK_DOMAIN_TEMPL *, double) {}
void gui_set_domain_model_max(TESK_DOMAIN_TEMPL *, double) {}
void gui_set_domain_model_step(TESK_DOMAIN_TEMPL *, double) {}
void gui_set_domain_model_sample(TESK_DOMAIN_TEMPL *, double) {}
void gui_set_domain_model_relerror(TESK_DOMAIN_TEMPL *, double) {}
void gui_set_domain_model_method(TESK_DOMAIN_TEMPL *, int) {}
// No memory is released, so a pointer that was valid before the call stays valid after it.
void gui_release_domain_templ(TESK_DOMAIN_TEMPL *) {}
void gui_free_domain_templ(TESK_DOMAIN_TEMPL *) {}
// The head is passed by address but is not reset to null, so a loop waiting for *list to become
// null would not end.
void gui_free_domain_list(TESK_DOMAIN_TEMPL **) {}
void gui_free_domain_templs(void) {}
TESK_DIM_TEMPL * gui_new_dim_templ(const char *, int, int) { return nullptr; }
TESK_DIM_TEMPL * gui_default_dim_templ(int, int) { return nullptr; }
void gui_add_dim_templ(TESK_DIM_TEMPL **, TESK_DIM_TEMPL *) {}
void gui_unlink_dim_templ(TESK_DIM_TEMPL *) {}
// The template given as second argument is not handed back as a fallback; the result is nullptr
// even when that argument is valid.
TESK_DIM_TEMPL * gui_find_dim_templ(const char *, TESK_DIM_TEMPL *) { return nullptr; }
int gui_change_dim_templ_type(TESK_DIM_TEMPL *, int) { return 0; }
int gui_set_dim_size(TESK_DIM_TEMPL *, int) { return 0; }
int gui_set_dim_label(TESK_DIM_TEMPL *, int, const char *) { return 0; }
int gui_set_dim_templ_label(TESK_DIM_TEMPL *, const char *) { return 0; }
int gui_set_dim_templ_name(TESK_DIM_TEMPL *, const char *) { return 0; }
int gui_dim_templ_change_color(TESK_DIM_TEMPL *, int, int) { return 0; }
int gui_set_dim_selected(TESK_DIM_TEMPL *, int, int) { return 0; }
void gui_set_single(TESK_DIM_TEMPL *) {}
int gui_set_dim_map_file(TESK_DIM_TEMPL *, const char *) { return 0; }
// The parameter is a pointer to a function that takes a TESK_DIM_TEMPL * and returns nothing. It
// is neither kept nor called here.
void gui_set_dim_map_free(void (*)(TESK_DIM_TEMPL *)) {}
// First, last and count are all 0. A loop from first to last inclusive would still run once, with
// index 0, while a loop bounded by gui_dim_nselected runs zero times, so test the count first.
int gui_dim_first_selected(const TESK_DIM_TEMPL *) { return 0; }
int gui_dim_last_selected(const TESK_DIM_TEMPL *) { return 0; }
int gui_dim_nselected(const TESK_DIM_TEMPL *) { return 0; }
int gui_node_nselected(const TESK_VIEWNODE *) { return 0; }
TESK_DIM_TEMPL * gui_change_dim(TESK_VIEWNODE *, int, const char *) { return nullptr; }
void gui_release_dim_templ(TESK_DIM_TEMPL *) {}
void gui_free_dim_templ(TESK_DIM_TEMPL *) {}
void gui_free_dim_list(TESK_DIM_TEMPL **) {}
void gui_free_dim_templs(void) {}
TESK_RANGE_TEMPL * gui_new_range_templ_in(TESK_RANGE_TEMPL **, const char *, float, float, int, int) { return nullptr; }
TESK_RANGE_TEMPL * gui_new_range_templ(const char *, float, float, int, int) { return nullptr; }
TESK_RANGE_TEMPL * gui_alloc_range_templ(const char *, float, float, int, int) { return nullptr; }
TESK_RANGE_TEMPL * gui_default_range_templ(int) { return nullptr; }
TESK_RANGE_TEMPL * gui_copy_range_templ(const TESK_RANGE_TEMPL *, const char *) { return nullptr; }
TESK_RANGE_TEMPL * gui_find_range_templ(const char *) { return nullptr; }
void gui_add_range_templ(TESK_RANGE_TEMPL **, TESK_RANGE_TEMPL *) {}
void gui_unlink_range_templ(TESK_RANGE_TEMPL **, TESK_RANGE_TEMPL *) {}
int gui_set_range_name(TESK_RANGE_TEMPL *, const char *) { return 0; }
int gui_set_range_unit(TESK_RANGE_TEMPL *, const char *) { return 0; }
int gui_set_range_limits(TESK_RANGE_TEMPL *, float, float) { return 0; }
int gui_set_range_ndec(TESK_RANGE_TEMPL *, int) { return 0; }
int gui_set_range_nticks(TESK_RANGE_TEMPL *, int) { return 0; }
int gui_set_range_format(TESK_RANGE_TEMPL *, int) { return 0; }
TESK_RANGE_TEMPL * gui_change_range(TESK_VIEWNODE *, const char *) { return nullptr; }
// No entry is added, so gui_qualifier_at returns nullptr for index 0 as for any other index.
int gui_add_qualifier(TESK_RANGE_TEMPL *, double, const char *, int) { return 0; }
int gui_change_qualifier_entry(TESK_RANGE_TEMPL *, int, double, const char *, int) { return 0; }
int gui_change_qualifier_label(TESK_QUALIFIER *, const char *) { return 0; }
int gui_delete_qualifier_entry(TESK_RANGE_TEMPL *, int) { return 0; }
TESK_QUALIFIER * gui_qualifier_at(const TESK_RANGE_TEMPL *, int) { return nullptr; }
TESK_QUALIFIER * gui_qualifier_for(const TESK_RANGE_TEMPL *, double) { return nullptr; }
void gui_release_range_templ(TESK_RANGE_TEMPL *) {}
void gui_free_range_templ(TESK_RANGE_TEMPL *) {}
void gui_free_range_list(TESK_RANGE_TEMPL **) {}
void gui_free_range_templs(void) {}
void gui_print_ranges(const TESK_RANGE_TEMPL *) {}
// The three list heads come in by address and keep their values, so no entry changes hands.
void gui_merge_templates(TESK_DIM_TEMPL **, TESK_RANGE_TEMPL **, TESK_DOMAIN_TEMPL **) {}
void gui_redraw_template_users(TESK_DOMAIN_TEMPL *, TESK_RANGE_TEMPL *, TESK_DIM_TEMPL *) {}
void gui_check_domain_dependency(TESK_VIEWNODE *) {}
// This returns nullptr rather than an empty string, and passing null to strlen or to a %s
// conversion is undefined; test the result before using it as text.
const char * gui_class_name(int) { return nullptr; }
const char * gui_type_name(int) { return nullptr; }
const char * gui_subtype_name(int, int) { return nullptr; }
// With a count of 0, a loop over subtypes from 0 up runs no pass and so does not reach the null
// result of gui_subtype_name.
int gui_subtype_count(int) { return 0; }
TESK_VIEWNODE * gui_new_viewnode(float, float, float, float, int, const char *, TESK_EVENT_PROC) { return nullptr; }
// No field is written, so the node keeps whatever its memory held before the call.
void gui_init_item(TESK_VIEWNODE *, int, int, float, float, float, float, TESK_EVENT_PROC) {}
void gui_set_item_defaults(TESK_VIEWNODE *) {}
// The pair is not remembered: gui_creation_view and gui_creation_pane return nullptr straight
// after this call.
void gui_set_creation_view(TESK_VIEW *, TESK_SCREEN *) {}
TESK_VIEW * gui_creation_view(void) { return nullptr; }
TESK_SCREEN * gui_creation_pane(void) { return nullptr; }
// Five int arguments come before the four floats. C++ converts between the two types implicitly,
// so a swapped argument still compiles; check the order at each call.
TESK_VIEWNODE * gui_create_item(int, int, int, int, int, float, float, float, float, TESK_EVENT_PROC) { return nullptr; }
TESK_VIEWNODE * gui_create_item_named(const char *, int, int, int, int, int, float, float, float, float, TESK_EVENT_PROC) { return nullptr; }
TESK_VIEWNODE * gui_create_widget(int, int, int, float, float, float, float, const char *) { return nullptr; }
TESK_INSTANCE * gui_find_instance(TESK_VIEWNODE *, TESK_SCREEN *) { return nullptr; }
TESK_INSTANCE * gui_lookup_instance(const TESK_VIEWNODE *, const TESK_SCREEN *) { return nullptr; }
TESK_SCREEN * gui_get_inst_screen(TESK_INSTANCE *) { return nullptr; }
TESK_INSTANCE * gui_hit_instance_box(float, float, TESK_SCREEN *) { return nullptr; }
// In a condition 0 reads as false, so a caller that tests this takes its refusal branch for any
// box.
int gui_placement_ok(TESK_VIEWNODE *, int, float, float, float, float, TESK_VIEWNODE *) { return 0; }
int gui_move_item(TESK_INSTANCE *, float, float) { return 0; }
void gui_open_instance(TESK_INSTANCE *, int) {}
void gui_set_open_recursive(TESK_INSTANCE *, int) {}
void gui_instance_event(TESK_INSTANCE *, int) {}
int gui_send_event(TESK_INSTANCE *, int, float, float) { return 0; }
TESK_EVENT_PROC gui_node_handler(const TESK_VIEWNODE *) { return nullptr; }
// The output pointer is not written. Set it before the call, and read it only when the result is
// nonzero.
int gui_closed_ancestor(TESK_INSTANCE *, TESK_VIEWNODE **) { return 0; }
void gui_redraw_item(TESK_VIEWNODE *) {}
void gui_redraw_instance(TESK_INSTANCE *) {}
// The count is not written along with the null array. A variable holding 5 before the call still
// holds 5 after it, and looping on it would index null, so start the count at 0 and test the
// pointer.
TESK_VIEWNODE ** gui_children(const TESK_VIEWNODE *, int *) { return nullptr; }
void gui_free_viewnode(TESK_VIEWNODE *) {}
// The four output floats keep their old contents; the 0 result is the sign not to read them.
int gui_node_pixel_box(const TESK_VIEWNODE *, const TESK_SCREEN *, float *, float *, float *, float *) { return 0; }
void gui_change_item_name(TESK_VIEWNODE *, const char *) {}
void gui_change_item_label(TESK_VIEWNODE *, const char *) {}
void gui_change_lsize(TESK_VIEWNODE *, int) {}
void gui_change_lstyle(TESK_VIEWNODE *, int) {}
void gui_change_item_align(TESK_VIEWNODE *, int) {}
int change_item_type(TESK_VIEWNODE *, int) { return 0; }
void change_item_used(TESK_VIEWNODE *, int) {}
void gui_change_item_boxtype(TESK_VIEWNODE *, int) {}
void gui_change_item_bw(TESK_VIEWNODE *, float) {}
void gui_change_item_par(TESK_VIEWNODE *, int) {}
void gui_change_item_risk(TESK_VIEWNODE *, int) {}
void gui_change_item_risk_value(TESK_VIEWNODE *, int, float) {}
void gui_change_item_helptext(TESK_VIEWNODE *, const char *) {}
void gui_change_item_picture(TESK_VIEWNODE *, const char *) {}
void gui_change_item_texture(TESK_VIEWNODE *, const char *) {}
void gui_change_item_header_texture(TESK_VIEWNODE *, const char *) {}
void gui_change_item_overlay(TESK_VIEWNODE *, const char *) {}
void gui_change_item_macro(TESK_VIEWNODE *, const char *) {}
void gui_change_item_color1(TESK_VIEWNODE *, int) {}
void gui_change_item_color2(TESK_VIEWNODE *, int) {}
void gui_change_item_header_color(TESK_VIEWNODE *, int) {}
void gui_change_item_axis_color(TESK_VIEWNODE *, int) {}
void gui_change_item_label_color(TESK_VIEWNODE *, int) {}
void gui_change_item_line_color(TESK_VIEWNODE *, int) {}
void gui_change_item_subtype(TESK_VIEWNODE *, int) {}
void gui_change_item_header(TESK_VIEWNODE *, int) {}
void gui_change_item_input(TESK_VIEWNODE *, int) {}
// The number is not kept: after passing 2, gui_ndims still returns 0 for that node.
void gui_set_ndims(TESK_VIEWNODE *, int) {}
void gui_set_ndomains(TESK_VIEWNODE *, int) {}
int gui_link_dim_node(TESK_VIEWNODE *, TESK_DIM_TEMPL *, int) { return 0; }
int gui_link_domain(TESK_VIEWNODE *, TESK_DOMAIN_TEMPL *, int) { return 0; }
void gui_set_range(TESK_VIEWNODE *, TESK_RANGE_TEMPL *) {}
int gui_dims_from_model(TESK_VIEWNODE *) { return 0; }
int gui_domains_from_model(TESK_VIEWNODE *) { return 0; }
int gui_ndims(const TESK_VIEWNODE *) { return 0; }
int gui_input_allowed(const TESK_VIEWNODE *) { return 0; }
int gui_set_reference(TESK_VIEWNODE *) { return 0; }
void gui_unset_reference(TESK_VIEWNODE *) {}
const char * gui_node_label(TESK_VIEWNODE *) { return nullptr; }
int gui_node_type(const TESK_VIEWNODE *) { return 0; }
int gui_node_class(const TESK_VIEWNODE *) { return 0; }
// The table pointer is null, so it needs a test before any member is read through it.
const TESK_NODE_ACCESS * gui_viewnode_access(void) { return nullptr; }
TESK_VIEW * gui_find_view(const char *) { return nullptr; }
TESK_VIEW * gui_unload_view(TESK_VIEW *, TESK_SCREEN *) { return nullptr; }
void gui_free_view(TESK_VIEW *) {}
int gui_count_views(void) { return 0; }
int gui_count_objects(const TESK_VIEW *) { return 0; }
const char * gui_view_name(const TESK_VIEW *) { return nullptr; }
int gui_set_view_name(TESK_VIEW *, const char *) { return 0; }
int gui_set_view_menus(TESK_VIEW *, const char *) { return 0; }
const char * gui_view_menus(const TESK_VIEW *) { return nullptr; }
// An empty password also yields 0 here, while the definition in password.cpp clears the stored
// digest and returns 1 for it. The signatures match, and a program may contain only one definition
// of such a function; this applies to the whole password group.
int gui_set_view_password(TESK_VIEW *, const char *) { return 0; }
int gui_check_view_password(const TESK_VIEW *, const char *) { return 0; }
// With 0 here, a caller that asks this first treats the view as having no password and does not
// reach gui_check_view_password, which returns 0 for every candidate.
int gui_view_protected(const TESK_VIEW *) { return 0; }
const char * gui_view_password_digest(const TESK_VIEW *) { return nullptr; }
int gui_set_view_password_digest(TESK_VIEW *, const char *) { return 0; }
// A const unsigned char * parameter is the same type as the field[10] form in password.cpp,
// because C++ adjusts array parameters to pointers; the length of ten is not checked by the
// compiler.
int gui_set_view_password_old(TESK_VIEW *, const unsigned char *) { return 0; }
// The output buffer receives not even a terminating zero, so a caller must fill it beforehand if
// it reads it as a string afterwards.
void gui_decode_old_password(const unsigned char *, char *) {}
int gui_is_password_digest(const char *) { return 0; }
// Two calls both give 0, and gui_set_max_id does not change that, so the result cannot tell two
// nodes apart.
int gui_new_id(TESK_VIEW *) { return 0; }
void gui_set_max_id(TESK_VIEW *, int) {}
TESK_VIEWNODE * gui_find_vn_by_name(const TESK_VIEW *, const char *) { return nullptr; }
TESK_VIEWNODE * gui_find_vn_by_id(const TESK_VIEW *, int) { return nullptr; }
// The node is not attached to the view, so responsibility for it stays with the caller.
int gui_add_vn_to_view(TESK_VIEW *, TESK_VIEWNODE *) { return 0; }
int gui_throw_vn2trash(TESK_VIEWNODE *, TESK_VIEW *) { return 0; }
TESK_VIEWNODE * gui_copy_viewnode(const TESK_VIEWNODE *, TESK_VIEW *) { return nullptr; }
void gui_dump_tree(const TESK_VIEW *) {}
void gui_dump_panes(const TESK_SCREEN *) {}
void gui_free_pane_tree(TESK_SCREEN *) {}
int gui_close_view_in_pane(TESK_VIEW *, TESK_SCREEN *) { return 0; }
int gui_set_pane_in_view(TESK_VIEW *, TESK_SCREEN *, TESK_SCREEN *) { return 0; }
int gui_split_pane_at(TESK_SCREEN *, float, float, int) { return 0; }
int gui_join_pane(TESK_SCREEN *, float, float, int) { return 0; }
int gui_add_view_at(TESK_SCREEN *, float, float, int) { return 0; }
int gui_border_event(TESK_SCREEN *, int, float, float, int, int) { return 0; }
int gui_count_panes(const TESK_SCREEN *) { return 0; }
TESK_SCREEN * gui_pane_by_id(TESK_SCREEN *, int) { return nullptr; }
void gui_redraw_pane(TESK_SCREEN *) {}
// Nothing is written and no status is returned, so the four floats must be initialised before the
// call.
void gui_pane_pixel_box(const TESK_SCREEN *, float *, float *, float *, float *) {}
// The conversions are not inverses of each other: 0.5 becomes pixel 0, and converting that back
// gives 0, not 0.5.
float gui_frac_to_pixel_x(const TESK_SCREEN *, float) { return 0; }
float gui_frac_to_pixel_y(const TESK_SCREEN *, float) { return 0; }
float gui_pixel_to_frac_x(const TESK_SCREEN *, float) { return 0; }
float gui_pixel_to_frac_y(const TESK_SCREEN *, float) { return 0; }
int gui_zoom_pane_in(TESK_SCREEN *) { return 0; }
int gui_zoom_pane_out(TESK_SCREEN *) { return 0; }
int gui_pane_zoomed(void) { return 0; }
int gui_zoom_in(TESK_INSTANCE *, int) { return 0; }
int gui_zoom_out(TESK_INSTANCE *, int) { return 0; }
int gui_next_view(TESK_SCREEN *) { return 0; }
int gui_previous_view(TESK_SCREEN *) { return 0; }
int gui_panel_command(int, TESK_SCREEN *, float, float, int) { return 0; }
void gui_viewmodel_init(void) {}
TESK_VIEWNODE * gui_make_root_container(TESK_VIEW *, const char *) { return nullptr; }
void gui_map_fixed_colors(void) {}
// This touches no state, so it can run before gui_viewmodel_init or repeatedly with the same lack
// of effect, and pointers the caller holds are unchanged.
void gui_free_view_model(void) {}
