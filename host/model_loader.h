/*
 * model_loader.h - loading a model library and binding its interface.
 *
 * The viewer never links a model. It opens the library at run time, checks
 * its interface version (ordinal 1) and copies ordinals 2 to 74 of the
 * model interface into the model slots, through the library's ordinal table
 * alone (never by name). Every later call into the model goes through
 * gui_model_slots().
 *
 * A path that begins with "xlk:" (any letter case) names a remote model:
 * the loader opens the remote client library libfarlink.so through the
 * normal library search path, connects it with its ordinal 1 and binds its
 * ordinals 2 to 74 the same way.
 *
 * A path that ends in ".fmu" (any letter case) names an FMU: the loader
 * opens the FMU adapter libteskfmu.so the same way, has it open the FMU
 * through its ordinal 1 (fmu_adapter.h) and binds its ordinals 2 to 74. The
 * adapter holds one FMU, so loading an FMU unloads an FMU loaded before it
 * first.
 *
 * A library that cannot be bound is refused and leaves the model that was
 * loaded before in place; gui_model_load_error() tells why. Before the
 * system loader sees a local model's file, the loader checks that it is a
 * regular file holding a shared object for this machine that is whole
 * (every segment, the dynamic section and what it points at inside the
 * file); after it, that the ordinal table is the library's own with a
 * recorded size and that every bound ordinal is a function of the library.
 * In a program that calls gui_model_probe_main, each local load is tried
 * first in a helper process (the program itself, started again), so that
 * a library that crashes or hangs the loading takes down only the helper.
 */
#ifndef TESK_MODEL_LOADER_H
#define TESK_MODEL_LOADER_H

#include "binding_export.h"
#include "tesk_model.h"

/* Ordinals 2..74 of the model interface, in order: the model slots. The
   ordinal of each is MDL_ORD_ followed by its name. */
#define GUI_MODEL_SLOT_LIST(X)                                           \
  X(MS_init)                                            \
  X(MS_run)                                              \
  X(MS_set_handler)                              \
  X(MS_get_nvar)                                    \
  X(MS_get_var_id)                                \
  X(MS_get_var_type)                            \
  X(MS_get_var_domains)                      \
  X(MS_get_var_size)                            \
  X(MS_get_var_name)                            \
  X(MS_get_var_level)                          \
  X(MS_get_var_dimensions)                \
  X(MS_get_var_dependency)                \
  X(MS_get_var_equations)                  \
  X(MS_get_var_data)                            \
  X(MS_get_var_time)                            \
  X(MS_set_var_data)                            \
  X(MS_reset_var_data)                        \
  X(MS_get_var_min)                              \
  X(MS_get_var_max)                              \
  X(MS_get_var_sel_data)                    \
  X(MS_edit_var_data)                          \
  X(MS_check_infinite_data)              \
  X(MS_clear_var_lazy_data)              \
  X(MS_write_var_data)                        \
  X(MS_read_var_data)                          \
  X(MS_get_ndomain)                              \
  X(MS_get_domain_name)                      \
  X(MS_get_domain_istime)                  \
  X(MS_get_domain_method)                  \
  X(MS_set_domain_method)                  \
  X(MS_get_domain_min)                        \
  X(MS_set_domain_min)                        \
  X(MS_get_domain_max)                        \
  X(MS_set_domain_max)                        \
  X(MS_get_domain_step)                      \
  X(MS_set_domain_step)                      \
  X(MS_get_domain_sample)                  \
  X(MS_set_domain_sample)                  \
  X(MS_get_domain_relerror)              \
  X(MS_set_domain_relerror)              \
  X(MS_set_tmin)                                    \
  X(MS_set_tmax)                                    \
  X(MS_set_tsamp)                                  \
  X(MS_set_tstep)                                  \
  X(MS_set_method)                                \
  X(MS_get_tmin)                                    \
  X(MS_get_tmax)                                    \
  X(MS_get_tstep)                                  \
  X(MS_get_tsamp)                                  \
  X(MS_get_method)                                \
  X(MS_get_nmodclass)                          \
  X(MS_get_nmodinst)                            \
  X(MS_get_modclass_name)                  \
  X(MS_get_modinst_name)                    \
  X(MS_get_var_parent)                        \
  X(MS_get_modinst_parent)                \
  X(MS_get_modinst_modclass)            \
  X(MS_set_ndataset)                            \
  X(MS_get_ndataset)                            \
  X(MS_set_dataset)                              \
  X(MS_get_dataset)                              \
  X(MS_load_scenario)                          \
  X(MS_save_scenario)                          \
  X(MS_get_var_org_type)                    \
  X(MS_get_ntype)                                  \
  X(MS_get_type_name)                          \
  X(MS_get_type_parent)                      \
  X(MS_get_type_base)                          \
  X(MS_get_type_element_name)          \
  X(MS_get_type_range_int)                \
  X(MS_get_type_range_double)          \
  X(MS_get_var_dim_type)                    \
  X(MS_get_var_dim_range)

/* Highest ordinal the viewer binds. */
#define GUI_LAST_BOUND_ORDINAL 74

/* The model slots: one function pointer per ordinal 2..74, named after the
   function bound to it and typed as the model interface declares it. */
typedef struct TESK_MODEL_SLOTS {
#define GUI_MODEL_SLOT_MEMBER(fn) decltype(&::fn) fn;
  GUI_MODEL_SLOT_LIST(GUI_MODEL_SLOT_MEMBER)
#undef GUI_MODEL_SLOT_MEMBER
} TESK_MODEL_SLOTS;

/* Loads the model library at `path` ("xlk:..." for a remote model, a
   ".fmu" file for an FMU) and binds its slots; a null path only unloads
   the current model. Returns 1 on success, 0 when the library is refused:
   the model loaded before then stays loaded, except when `path` names that
   same library (a reload: the same file, or the same file name, whose file
   may have been rebuilt), both are FMUs or both are remote, which unloads
   it first. A reload binds the file as it is on disk now, never a copy the
   process still holds. While a run from the viewer is
   going on nothing is loaded or unloaded and the result is 0. */
TESK_BINDING_API int gui_load_model_library(const char *path);

/* 1 while a model library is loaded (local or remote), else 0. The
   model items' gui_model_loaded is the flag the viewer tests. */
TESK_BINDING_API int gui_model_library_loaded(void);

/* 1 while the loaded model is a remote one, bound through the remote
   client libfarlink.so, else 0. */
TESK_BINDING_API int gui_model_is_remote(void);

/* 1 while the loaded model is an FMU, presented by the FMU adapter,
   else 0. */
TESK_BINDING_API int gui_model_is_fmu(void);

/* Why the last gui_load_model_library call failed, naming the file
   ("" after a success). The text belongs to the loader and stays valid
   until the next load. */
TESK_BINDING_API const char *gui_model_load_error(void);

/* Call first in main() of a program that loads models. Started as the
   load helper ("PROGRAM --probe-model PATH"), it loads and binds the
   library with every check, calls its version function and returns the
   exit status for main to return: 0 usable, 1 refused (the reason written
   to descriptor 3). Otherwise it makes the program its own helper
   (/proc/self/exe, unless gui_set_model_probe chose another) and returns
   -1: main goes on. */
TESK_BINDING_API int gui_model_probe_main(int argc, char **argv);

/* The program started to try each local load first (it must hand its
   arguments to gui_model_probe_main), and how long it may take before
   the library is refused (timeout_ms <= 0: 5 seconds). A null program
   loads without a helper. */
TESK_BINDING_API void gui_set_model_probe(const char *program, int timeout_ms);

/* The model slots. Never null; the entries are those of the loaded
   model, and all null while none is loaded. Owned by the loader. */
TESK_BINDING_API const TESK_MODEL_SLOTS *gui_model_slots(void);

#endif
