/*
 * tesk_model.h - the model interface.
 *
 * Every model library (`*.mdl`) exports this interface twice: by name
 * (extern "C", default visibility) and by ordinal, through the data symbol
 * `MDL_ordinal_table` (entry n holds the address of the function or data
 * array of ordinal n, entry 0 is null). Ordinal numbers never change; they
 * are the MDL_ORD_* constants below.
 *
 * A model library is made of two halves that meet through this header:
 *   - the model code (generated, or written by hand; see the "supplied by
 *     the model code" groups below): description tables, count functions and
 *     table accessors, state vectors, MS_do_step, the save and size
 *     functions, MS_write_output, MDL_get_version and MU_get_rte_filename;
 *   - the runtime `teskrt` (everything else), linked whole into every model.
 *
 * The header is plain C so that a hand-written C model can include it.
 * Nothing here throws. Pointers returned point into the model's tables or
 * the runtime's store; the caller never frees them and must not keep them
 * across a call that may reallocate (the data functions).
 *
 * Runtime failures: MS_error (stop the run), MS_warning (write only) and
 * MS_error_exit (end the process; used for every failed allocation).
 *
 * Store figures for benchmarks: MS_set_var_data to build a series of any
 * length, MS_get_var_sel_data(var, t, t, NULL, ...) to read one time
 * point; after MS_run, MS_get_var_data of every computed variable gives
 * the raw bytes (ntime x (size x element size + 8)) stored results take.
 */
#ifndef TESK_MODEL_H
#define TESK_MODEL_H

#include <stddef.h>

#ifdef __cplusplus
#define MS_EXTERN_C extern "C"
#define MS_BEGIN_DECLS extern "C" {
#define MS_END_DECLS }
#else
#define MS_EXTERN_C extern
#define MS_BEGIN_DECLS
#define MS_END_DECLS
#endif

/* The one export macro of the model interface: every name below is
   exported from a model library with default visibility. */
#define MS_API __attribute__((visibility("default")))

#if defined(__GNUC__)
#define MS_NORETURN __attribute__((noreturn))
#else
#define MS_NORETURN
#endif

/* ------------------------------------------------------------------------
 * Constants
 * ---------------------------------------------------------------------- */

/* Interface version answered by MDL_get_version. */
#define MDL_INTERFACE_VERSION 3

/* Number of ordinals and of entries in MDL_ordinal_table (entry 0 null). */
#define MDL_NORDINALS 143
#define MDL_ORDINAL_TABLE_SIZE 144

/* Storage type codes; they are also the indices of the six built-in types
   at the start of every type table. */
#define MS_TYPE_REAL 0    /* 32-bit float */
#define MS_TYPE_INTEGER 1 /* 32-bit signed */
#define MS_TYPE_BOOLEAN 2 /* 32-bit signed, 0 or 1 */
#define MS_TYPE_VOID 3    /* no data; answer for an invalid dimension */
#define MS_TYPE_DOUBLE 4  /* 64-bit float */
#define MS_TYPE_BYTE 5    /* 8-bit unsigned */

/* Element size in bytes of a storage type code: 4 → 8 bytes, 5 → 1 byte,
   everything else 4 bytes. */
#define MS_ELEMENT_SIZE(type) ((type) == MS_TYPE_DOUBLE ? 8 : (type) == MS_TYPE_BYTE ? 1 : 4)

/* Integration method codes (field `method` of a domain). */
#define MS_METHOD_EULER 0
#define MS_METHOD_RK2 1
#define MS_METHOD_RK4 2
#define MS_METHOD_VARIABLE 3

/* Sources of a variable's initial data (field `init_kind`). */
#define MS_INIT_NONE 0    /* no initial data */
#define MS_INIT_BUILTIN 1 /* ninit time points in init_times / init_data */
#define MS_INIT_FILE 2    /* init_data: name of a step-data file */
#define MS_INIT_PROGRAM 3 /* init_data: command whose output is step data */

/* Most base steps (and steps of one domain, and base steps between two
   samples) a run can plan; time settings that need more are refused with
   the run-time error "Too many time steps for the time settings of the
   run". */
#define MS_MAX_STEPS (2147483647 / 2)

/* Default progress handler interval. */
#define MS_DEFAULT_HANDLER_EVERY 10000

/* ------------------------------------------------------------------------
 * Records of the description tables (field order is part of the
 * interface; pointers are native, integers 32-bit int)
 * ---------------------------------------------------------------------- */

/* One model variable. ntime/time/data are per dataset and owned by the
   runtime (allocated by MS_set_ndataset); everything else is written by
   the model code and read-only at run time, except the contents of
   `value` and the runtime's `hist` pointer. */
typedef struct TESK_VARIABLE {
  const char *name;   /* full name: instance, '.', own name ("main.X") */
  int id;             /* own index in the variable table */
  int modinst;        /* owning module instance */
  int type;           /* storage type code */
  int org_type;       /* declared type (type-table index) */
  int ndim;           /* number of dimensions, 0 for a scalar */
  int *dim_size;      /* ndim sizes, first dimension first */
  int *dim_lower;     /* ndim lowest index values */
  int *dim_type;      /* ndim index types (type-table indices) */
  int size;           /* elements of one value (product of dim_size) */
  int used;           /* non-zero when the equations read the variable */
  void *value;        /* current value storage, or a user function */
  int init_kind;      /* MS_INIT_* */
  int ninit;          /* built-in time points (MS_INIT_BUILTIN) */
  double *init_times; /* ninit ascending times */
  void *init_data;    /* ninit x size elements, or a file name/command */
  int *ntime;         /* per dataset: stored time points */
  double **time;      /* per dataset: the stored times, ascending */
  void **data;        /* per dataset: ntime x size elements */
  void *hist;         /* history storage, or null for no history */
  int neq;            /* number of equation texts */
  char **eq;          /* the equation texts as written in the source */
  int level;          /* 0 for inputs and parameters */
  int ndep;           /* number of variables this one depends on */
  int *dep;           /* their indices */
  int domain;         /* domain index, or -1 for no domain */
} TESK_VARIABLE;

/* One entry of the type table. A range exists when its lower bound is
   strictly below its upper bound. */
typedef struct TESK_TYPE {
  const char *name; /* type name */
  int parent;       /* type this one derives from (itself for a root) */
  int base;         /* built-in type that stores it */
  int imin;         /* integer / enumeration range */
  int imax;
  double dmin;      /* real range */
  double dmax;
  char **elem;      /* element names for imin..imax, or null */
} TESK_TYPE;

/* One independent-variable domain; time domains come first. */
typedef struct TESK_DOMAIN {
  const char *name; /* the main time domain is "t" */
  int kind;         /* written by the model compiler, unused at run time */
  int method;       /* MS_METHOD_* */
  double min;       /* start */
  double max;       /* end */
  double sample;    /* sample interval of stored results */
  double step;      /* integration step */
  double relerror;  /* relative error bound of the variable-step method */
  int istime;       /* non-zero for a time domain */
} TESK_DOMAIN;

/* One module class ("global" at index 0). */
typedef struct TESK_MODCLASS {
  const char *name;
} TESK_MODCLASS;

/* One module instance ("global" at index 0, its own parent). */
typedef struct TESK_MODINST {
  const char *name;
  int modclass; /* module-class index */
  int parent;   /* enclosing instance (the root is its own parent) */
} TESK_MODINST;

/* Progress and abort callback of a run: called with the base-step number;
   returns non-zero to go on, 0 to stop the run. */
typedef int (*MS_handler)(int step);

/* The function a user-function variable keeps in its `value` field: one
   element's value at a domain value, returned in the variable's storage
   type (float, double, unsigned char for byte, int for the others); this
   is the form of a double variable. */
typedef double (*MS_user_function)(double x);

/* One selection entry: lowest and highest index value of a dimension. */
typedef int MS_selection[2];

/* ------------------------------------------------------------------------
 * Ordinal numbers
 * ---------------------------------------------------------------------- */
/* Ordinal number of every entry, spelled MDL_ORD_ followed by the entry's
 * own name. Clients bind by these numbers; they never change. */
enum MDL_ordinal {
  MDL_ORD_MDL_get_version = 1,
  MDL_ORD_MS_init = 2,
  MDL_ORD_MS_run = 3,
  MDL_ORD_MS_set_handler = 4,
  MDL_ORD_MS_get_nvar = 5,
  MDL_ORD_MS_get_var_id = 6,
  MDL_ORD_MS_get_var_type = 7,
  MDL_ORD_MS_get_var_domains = 8,
  MDL_ORD_MS_get_var_size = 9,
  MDL_ORD_MS_get_var_name = 10,
  MDL_ORD_MS_get_var_level = 11,
  MDL_ORD_MS_get_var_dimensions = 12,
  MDL_ORD_MS_get_var_dependency = 13,
  MDL_ORD_MS_get_var_equations = 14,
  MDL_ORD_MS_get_var_data = 15,
  MDL_ORD_MS_get_var_time = 16,
  MDL_ORD_MS_set_var_data = 17,
  MDL_ORD_MS_reset_var_data = 18,
  MDL_ORD_MS_get_var_min = 19,
  MDL_ORD_MS_get_var_max = 20,
  MDL_ORD_MS_get_var_sel_data = 21,
  MDL_ORD_MS_edit_var_data = 22,
  MDL_ORD_MS_check_infinite_data = 23,
  MDL_ORD_MS_clear_var_lazy_data = 24,
  MDL_ORD_MS_write_var_data = 25,
  MDL_ORD_MS_read_var_data = 26,
  MDL_ORD_MS_get_ndomain = 27,
  MDL_ORD_MS_get_domain_name = 28,
  MDL_ORD_MS_get_domain_istime = 29,
  MDL_ORD_MS_get_domain_method = 30,
  MDL_ORD_MS_set_domain_method = 31,
  MDL_ORD_MS_get_domain_min = 32,
  MDL_ORD_MS_set_domain_min = 33,
  MDL_ORD_MS_get_domain_max = 34,
  MDL_ORD_MS_set_domain_max = 35,
  MDL_ORD_MS_get_domain_step = 36,
  MDL_ORD_MS_set_domain_step = 37,
  MDL_ORD_MS_get_domain_sample = 38,
  MDL_ORD_MS_set_domain_sample = 39,
  MDL_ORD_MS_get_domain_relerror = 40,
  MDL_ORD_MS_set_domain_relerror = 41,
  MDL_ORD_MS_set_tmin = 42,
  MDL_ORD_MS_set_tmax = 43,
  MDL_ORD_MS_set_tsamp = 44,
  MDL_ORD_MS_set_tstep = 45,
  MDL_ORD_MS_set_method = 46,
  MDL_ORD_MS_get_tmin = 47,
  MDL_ORD_MS_get_tmax = 48,
  MDL_ORD_MS_get_tstep = 49,
  MDL_ORD_MS_get_tsamp = 50,
  MDL_ORD_MS_get_method = 51,
  MDL_ORD_MS_get_nmodclass = 52,
  MDL_ORD_MS_get_nmodinst = 53,
  MDL_ORD_MS_get_modclass_name = 54,
  MDL_ORD_MS_get_modinst_name = 55,
  MDL_ORD_MS_get_var_parent = 56,
  MDL_ORD_MS_get_modinst_parent = 57,
  MDL_ORD_MS_get_modinst_modclass = 58,
  MDL_ORD_MS_set_ndataset = 59,
  MDL_ORD_MS_get_ndataset = 60,
  MDL_ORD_MS_set_dataset = 61,
  MDL_ORD_MS_get_dataset = 62,
  MDL_ORD_MS_load_scenario = 63,
  MDL_ORD_MS_save_scenario = 64,
  MDL_ORD_MS_get_var_org_type = 65,
  MDL_ORD_MS_get_ntype = 66,
  MDL_ORD_MS_get_type_name = 67,
  MDL_ORD_MS_get_type_parent = 68,
  MDL_ORD_MS_get_type_base = 69,
  MDL_ORD_MS_get_type_element_name = 70,
  MDL_ORD_MS_get_type_range_int = 71,
  MDL_ORD_MS_get_type_range_double = 72,
  MDL_ORD_MS_get_var_dim_type = 73,
  MDL_ORD_MS_get_var_dim_range = 74,
  MDL_ORD_MS_get_ntimedomain = 75,
  MDL_ORD_MS_var = 76,
  MDL_ORD_MS_modinst = 77,
  MDL_ORD_MS_modclass = 78,
  MDL_ORD_MS_domain = 79,
  MDL_ORD_MS_do_step = 80,
  MDL_ORD_MS_get_total_save_var_hist_size = 81,
  MDL_ORD_MS_get_save_var_size = 82,
  MDL_ORD_MS_get_save_var_hist_size = 83,
  MDL_ORD_MS_do_save_data = 84,
  MDL_ORD_MS_do_save_hist_data = 85,
  MDL_ORD_MS_write_output = 86,
  MDL_ORD_MS_type = 87,
  MDL_ORD_MU_get_rte_filename = 88,
  MDL_ORD_MS_state_float = 89,
  MDL_ORD_MS_dstate_float = 90,
  MDL_ORD_MS_staterange_float = 91,
  MDL_ORD_MS_get_nstate_float = 92,
  MDL_ORD_MS_state_double = 93,
  MDL_ORD_MS_dstate_double = 94,
  MDL_ORD_MS_staterange_double = 95,
  MDL_ORD_MS_get_nstate_double = 96,
  MDL_ORD_MS_do_reset_var_data = 97,
  MDL_ORD_MS_init_input_values = 98,
  MDL_ORD_MS_set_defaults_time_domains = 99,
  MDL_ORD_uniform = 100,
  MDL_ORD_gauss = 101,
  MDL_ORD_mod = 102,
  MDL_ORD_varmax = 103,
  MDL_ORD_varmin = 104,
  MDL_ORD_avg = 105,
  MDL_ORD_MS_get_nhist_step_saved = 106,
  MDL_ORD_MS_get_hist_tlist = 107,
  MDL_ORD_MS_init_save_hist = 108,
  MDL_ORD_MS_save_hist_data = 109,
  MDL_ORD_MS_make_var_data_available = 110,
  MDL_ORD_MS_adapt_lazy_for_ndataset_change = 111,
  MDL_ORD_MS_set_lazy_filename = 112,
  MDL_ORD_MS_init_save_var = 113,
  MDL_ORD_MS_save_time_step_data = 114,
  MDL_ORD_MS_RK1 = 115,
  MDL_ORD_MS_RK2 = 116,
  MDL_ORD_MS_RK4 = 117,
  MDL_ORD_MS_RKV = 118,
  MDL_ORD_MS_save_step_data = 119,
  MDL_ORD_MS_error = 120,
  MDL_ORD_MS_test_handler = 121,
  MDL_ORD_MS_check_float_range = 122,
  MDL_ORD_MS_trace_time = 123,
  MDL_ORD_MS_trace_double = 124,
  MDL_ORD_MS_trace_float = 125,
  MDL_ORD_MS_trace_int = 126,
  MDL_ORD_MS_error_exit = 127,
  MDL_ORD_MS_warning = 128,
  MDL_ORD_MS_rte_start = 129,
  MDL_ORD_MS_rte_flush = 130,
  MDL_ORD_MS_rte_stop = 131,
  MDL_ORD_MS_set_curval_float = 132,
  MDL_ORD_MS_set_curval_double = 133,
  MDL_ORD_MS_set_curval_int = 134,
  MDL_ORD_MS_set_curval_Byte = 135,
  MDL_ORD_MS_ipol_hist_float = 136,
  MDL_ORD_MS_ipol_hist_double = 137,
  MDL_ORD_MS_ipol_hist_int = 138,
  MDL_ORD_MS_nlast_int = 139,
  MDL_ORD_MS_nlast_float = 140,
  MDL_ORD_MS_nlast_double = 141,
  MDL_ORD_MS_fill_usr_funcs = 142,
  MDL_ORD_MS_write_var_to_file = 143,
};

MS_BEGIN_DECLS

/* The ordinal table: entry n is the address of ordinal n, entry 0 null.
   Defined by the runtime; a client binds the model through it alone. */
MS_API extern void *MDL_ordinal_table[MDL_ORDINAL_TABLE_SIZE];

/* ========================================================================
 * Supplied by the model code: tables, counts, accessors, version
 * ====================================================================== */

/* Interface version of the model (MDL_INTERFACE_VERSION, 3).
   Ordinal 1; a client refuses a model that answers less. */
MS_API int MDL_get_version(void);

/* Number of variables in the variable table; valid variable indices
   run from 0 to this count minus 1. */
MS_API int MS_get_nvar(void);

/* Number of domains, the time domains first; valid domain indices run
   from 0 to this count minus 1. */
MS_API int MS_get_ndomain(void);

/* Number of time domains: the first entries of the domain table. The
   per-domain arrays of a run have this many entries. */
MS_API int MS_get_ntimedomain(void);

/* Number of types, the six built-in types (codes 0..5) first; valid
   type indices run from 0 to this count minus 1. */
MS_API int MS_get_ntype(void);

/* Number of module classes ("global" at index 0); valid class
   indices run from 0 to this count minus 1. */
MS_API int MS_get_nmodclass(void);

/* Number of module instances ("global" at index 0); valid instance
   indices run from 0 to this count minus 1. */
MS_API int MS_get_nmodinst(void);

/* Variable record of index `var`; null for an invalid index.
   The record belongs to the model and lives as long as it is loaded. */
MS_API TESK_VARIABLE *MS_var(int var);

/* Module instance record of index `inst`; null for an invalid index.
   Owned by the model. */
MS_API TESK_MODINST *MS_modinst(int inst);

/* Module class record of index `c`; null for an invalid index.
   Owned by the model. */
MS_API TESK_MODCLASS *MS_modclass(int c);

/* Domain record of index `d`; null for an invalid index.
   Owned by the model; the domain setters change its fields. */
MS_API TESK_DOMAIN *MS_domain(int d);

/* Type record of index `t`; null for an invalid index.
   Owned by the model. */
MS_API TESK_TYPE *MS_type(int t);

/* Name of the run-time error file chosen when the model was built, or
   null for the standard error stream. Owned by the model. */
MS_API const char *MU_get_rte_filename(void);

/* ========================================================================
 * Supplied by the model code: state vectors and step code
 * ====================================================================== */

/* Float states of all integrated "real" variables, contiguous; the engine
   integrates them in place. */
MS_API extern float MS_state_float[];

/* Derivatives of the float states, same length and order; written by
   MS_do_step. */
MS_API extern float MS_dstate_float[];

/* Per time domain d a pair: entries 2d and 2d+1 are the first and last
   float state index owned by d (inclusive; last < first when empty). */
MS_API extern int MS_staterange_float[];

/* Number of float states: the length of MS_state_float and
   MS_dstate_float. */
MS_API int MS_get_nstate_float(void);

/* Double states of all integrated "double" variables, contiguous; the
   engine integrates them in place. Owned by the model code. */
MS_API extern double MS_state_double[];

/* Derivatives of the double states, same length and order; written by
   MS_do_step. Owned by the model code. */
MS_API extern double MS_dstate_double[];

/* Per time domain d the pair (entries 2d, 2d+1) of first and last double
   state index owned by d (inclusive; last < first when empty). */
MS_API extern int MS_staterange_double[];

/* Number of double states: the length of MS_state_double and
   MS_dstate_double. */
MS_API int MS_get_nstate_double(void);

/* Evaluates the model's equations once. `initial` is 1 on the first call
   of a run; `active` holds one flag per time domain (does it advance in
   this base step) and `times` the time of each time domain. */
MS_API void MS_do_step(int initial, const int *active, const double *times);

/* Bytes of history storage for all time domains, with `nsteps[d]`
   history points for domain d. */
MS_API int MS_get_total_save_var_hist_size(const int *nsteps);

/* Bytes needed to store `nsample` samples of every computed variable of
   `domain` (-1: one sample of the variables without a domain); 0 for a
   domain that saves nothing. */
MS_API int MS_get_save_var_size(int domain, int nsample);

/* Bytes of history storage of one domain for `nsteps` history points;
   0 when no variable of it keeps history. */
MS_API int MS_get_save_var_hist_size(int domain, int nsteps);

/* Copies current values into sample slot `slot` of the current dataset
   (domain -1, slot 0: the computed variables without a domain) and
   increments each saved variable's count. */
MS_API void MS_do_save_data(int domain, int slot);

/* Copies the current values needed later (LAST references, history
   variables) into history slot `slot` of `domain`. */
MS_API void MS_do_save_hist_data(int domain, int slot);

/* End-of-run output hook of the model code (may be empty); called by
   MS_run after the last step. Returns nothing. */
MS_API void MS_write_output(void);

/* ========================================================================
 * Description queries (runtime)
 * ====================================================================== */

/* Index of the variable whose full name equals `name` ignoring letter
   case (first match in table order); -1 when there is none. */
MS_API int MS_get_var_id(const char *name);

/* Storage type code (MS_TYPE_*) of a variable; -1 for an invalid
   index. */
MS_API int MS_get_var_type(int var);

/* Declared type of a variable, as an index into the type table; -1
   for an invalid index. */
MS_API int MS_get_var_org_type(int var);

/* Domains of a variable: with a domain *n = 1 and *domains points at the
   record's `domain` field; without one *n = 0 and *domains is untouched.
   Returns 1 for a valid variable, 0 (with *n = 0) for an invalid one. */
MS_API int MS_get_var_domains(int var, int *n, int **domains);

/* Elements of one value of a variable (the product of its dimension
   sizes, 1 for a scalar); -1 for an invalid index. */
MS_API int MS_get_var_size(int var);

/* Full name of a variable ("main.X"); null for an invalid index.
   The text belongs to the model. */
MS_API const char *MS_get_var_name(int var);

/* Evaluation level of a variable: 0 for inputs and parameters, higher
   for computed variables; -1 for an invalid index. */
MS_API int MS_get_var_level(int var);

/* Module instance that owns a variable (its name is the prefix of the
   variable's name); -1 for an invalid index. */
MS_API int MS_get_var_parent(int var);

/* Number of dimensions and the size list (owned by the model); returns 1.
   Invalid index: returns 0 with *ndim = 0 and *sizes = null. */
MS_API int MS_get_var_dimensions(int var, int *ndim, int **sizes);

/* Dependency count and list of variable indices (owned by the model);
   returns 1. Invalid index: returns 0 with *n = 0. */
MS_API int MS_get_var_dependency(int var, int *n, int **deps);

/* Equation count and texts (owned by the model); returns 1 when the text
   list exists, else 0. Invalid index: returns 0 with *n = 0. */
MS_API int MS_get_var_equations(int var, int *n, char ***texts);

/* Index type (type-table index) of dimension `dim` (0-based) of a
   variable; 3 ("void") for an invalid variable or dimension number. */
MS_API int MS_get_var_dim_type(int var, int dim);

/* Index range of dimension `dim`: *lo = its lowest index value, *hi = that
   plus its size minus 1; returns 1. Both are set to 0 first; an invalid
   variable or dimension returns 0. */
MS_API int MS_get_var_dim_range(int var, int dim, int *lo, int *hi);

/* Name of a type; "???" for an invalid index. The text belongs to the
   model and is never freed by the caller. */
MS_API const char *MS_get_type_name(int t);

/* Type that type `t` derives from (itself for a root type); 0 for an
   invalid index. */
MS_API int MS_get_type_parent(int t);

/* Built-in type (storage type code) that stores type `t`; 0 for an
   invalid index. */
MS_API int MS_get_type_base(int t);

/* Name of element `value` of an enumeration type, searching up the parent
   chain for the first type with element names; null when there is none or
   the value is outside its range. Owned by the model. */
MS_API const char *MS_get_type_element_name(int t, int value);

/* Writes imin/imax of a type to each non-null pointer; returns 1 when
   imin < imax, else 0. Invalid index: 0 and nothing written. */
MS_API int MS_get_type_range_int(int t, int *min, int *max);

/* Writes dmin/dmax of a type to each non-null pointer; returns 1 when
   dmin < dmax, else 0. Invalid index: 0 and nothing written. */
MS_API int MS_get_type_range_double(int t, double *min, double *max);

/* Name of module class `c` (a valid index is required; null otherwise).
   The text belongs to the model. */
MS_API const char *MS_get_modclass_name(int c);

/* Name of module instance `inst` (a valid index is required; null
   otherwise). The text belongs to the model. */
MS_API const char *MS_get_modinst_name(int inst);

/* Enclosing instance of module instance `inst` (the root is its own
   parent); a valid index is required (-1 otherwise). */
MS_API int MS_get_modinst_parent(int inst);

/* Module class of module instance `inst`; a valid index is required
   (-1 otherwise). */
MS_API int MS_get_modinst_modclass(int inst);

/* ========================================================================
 * Domains (runtime). Method, start and end of every time domain resolve
 * to the first domain named exactly "t" (else domain 0); step, sample and
 * relative error are each domain's own. Valid indices required.
 * ====================================================================== */

/* Name of domain `d` ("t" for the main time domain); null for an
   invalid index. The text belongs to the model. */
MS_API const char *MS_get_domain_name(int d);

/* Non-zero when domain `d` is a time domain, 0 otherwise (also for an
   invalid index). */
MS_API int MS_get_domain_istime(int d);

/* Integration method (MS_METHOD_*) of domain `d`; every time domain
   answers that of domain "t". */
MS_API int MS_get_domain_method(int d);

/* Sets the integration method of domain `d`; for a time domain it is
   the method of domain "t" that changes. Unchecked. */
MS_API void MS_set_domain_method(int d, int method);

/* Start of domain `d`; every time domain answers the start of domain
   "t". */
MS_API double MS_get_domain_min(int d);

/* Sets the start of domain `d`; for a time domain it is the start of
   domain "t" that changes. Unchecked. */
MS_API void MS_set_domain_min(int d, double v);

/* End of domain `d`; every time domain answers the end of domain
   "t". */
MS_API double MS_get_domain_max(int d);

/* Sets the end of domain `d`; for a time domain it is the end of
   domain "t" that changes. Unchecked. */
MS_API void MS_set_domain_max(int d, double v);

/* Integration step of domain `d` itself (0 for an invalid index).
   The engine's base step is the smallest over the time domains. */
MS_API double MS_get_domain_step(int d);

/* Sets the integration step of domain `d` itself, unchecked; the run
   plan handles steps that are not positive. */
MS_API void MS_set_domain_step(int d, double v);

/* Sample interval (spacing of stored results) of domain `d` itself; 0
   for an invalid index. */
MS_API double MS_get_domain_sample(int d);

/* Sets the sample interval of domain `d` itself, unchecked; the run
   plan raises it to at least one integration step. */
MS_API void MS_set_domain_sample(int d, double v);

/* Relative error bound of the variable-step method for domain `d`; 0
   for an invalid index. */
MS_API double MS_get_domain_relerror(int d);

/* Stores `v` as the relative error bound of domain `d` when v > 0,
   else 0.00001. */
MS_API void MS_set_domain_relerror(int d, double v);

/* Copies method, start and end of domain 0 into every other time domain
   (each keeps its own step, sample interval and error bound). */
MS_API void MS_set_defaults_time_domains(void);

/* Sets the start time: MS_set_domain_min on domain 0 (and so on every
   time domain). Unchecked. */
MS_API void MS_set_tmin(double v);
/* Sets the end time: MS_set_domain_max on domain 0 (and so on every
   time domain). Unchecked. */
MS_API void MS_set_tmax(double v);
/* Sets the sample interval of domain 0: MS_set_domain_sample on
   domain 0. Unchecked. */
MS_API void MS_set_tsamp(double v);
/* Sets the integration step of domain 0: MS_set_domain_step on
   domain 0. Unchecked. */
MS_API void MS_set_tstep(double v);
/* Sets the integration method: MS_set_domain_method on domain 0 (and
   so on every time domain). Unchecked. */
MS_API void MS_set_method(int method);
/* Start time: MS_get_domain_min of domain 0.
   Returns the start of the time domains. */
MS_API double MS_get_tmin(void);
/* End time: MS_get_domain_max of domain 0.
   Returns the end of the time domains (may lie below the start). */
MS_API double MS_get_tmax(void);
/* Integration step of domain 0: MS_get_domain_step of domain 0.
   Returns that domain's own step. */
MS_API double MS_get_tstep(void);
/* Sample interval of domain 0: MS_get_domain_sample of domain 0.
   Returns that domain's own interval. */
MS_API double MS_get_tsamp(void);
/* Integration method: MS_get_domain_method of domain 0.
   Returns an MS_METHOD_* code. */
MS_API int MS_get_method(void);

/* ========================================================================
 * Engine (runtime)
 * ====================================================================== */

/* Prepares a loaded model: one dataset when there is none, error flag
   cleared, every input's initial data loaded. */
MS_API void MS_init(void);

/* Runs the model once over its time domains into the current dataset,
   calling the progress handler; errors stop it at the next handler call. */
MS_API void MS_run(void);

/* Installs a progress handler called every `every` base steps (at least
   1); a null handler installs the default one (always 1, every 10000). */
MS_API void MS_set_handler(MS_handler handler, int every);

/* 0 when the error flag is set; 1 when `step` is not a multiple of the
   interval; otherwise the handler's answer for `step`. */
MS_API int MS_test_handler(int step);

/* The four methods, called by MS_run only: Euler, midpoint, classical
   fourth order, variable step. `step[d]` is domain d's effective step and
   `step_mult[d]` its step in base steps. */
MS_API void MS_RK1(double tmin, double dt, int nsteps, const double *step, const int *step_mult);
/* Second-order Runge-Kutta (midpoint) over the run; arguments as
   MS_RK1. Called by MS_run only. */
MS_API void MS_RK2(double tmin, double dt, int nsteps, const double *step, const int *step_mult);
/* Classical fourth-order Runge-Kutta over the run; arguments as
   MS_RK1. Called by MS_run only. */
MS_API void MS_RK4(double tmin, double dt, int nsteps, const double *step, const int *step_mult);
/* Variable-step fourth-order method with step doubling over the run;
   arguments as MS_RK1. Called by MS_run only. */
MS_API void MS_RKV(double tmin, double dt, int nsteps, const double *step, const int *step_mult);

/* Saves the samples and history points due at base step `step` (time
   `t`) into the current dataset. Called by the methods. */
MS_API void MS_save_step_data(int step, double t);

/* ========================================================================
 * Messages and tracing (runtime). Every message goes to the run-time
 * error stream (the model's file, else standard error).
 * ====================================================================== */

/* Reports a run-time error and sets the error flag, which stops the run
   at the next handler call. */
MS_API void MS_error(const char *msg);

/* Writes a warning line to the run-time error stream: "msg: detail",
   or "msg" when the detail is empty. Does not stop a run. */
MS_API void MS_warning(const char *msg, const char *detail);

/* Writes the message and detail and ends the process with `status`;
   used for every failed allocation. Does not return. */
MS_API MS_NORETURN void MS_error_exit(const char *msg, const char *detail, int status);

/* Returns `x` when it passes the operand check `check`, else reports the
   check's message with `what` and `where` and returns `fallback`. */
MS_API double MS_check_float_range(double x, int check, double fallback, const char *what, const char *where);

/* Writes a trace line with the time `t` and the name to the run-time
   error stream (builds with tracing). */
MS_API void MS_trace_time(double t, const char *name);
/* Writes a trace line for a double value and its name; returns `v`
   unchanged, so it wraps an expression. */
MS_API double MS_trace_double(double v, const char *name);
/* Writes a trace line for a float value and its name; returns `v`
   unchanged, so it wraps an expression. */
MS_API float MS_trace_float(float v, const char *name);
/* Writes a trace line for an int value and its name; returns `v`
   unchanged, so it wraps an expression. */
MS_API int MS_trace_int(int v, const char *name);

/* Opens the run-time error stream (the file MU_get_rte_filename names,
   else standard error). */
MS_API void MS_rte_start(void);
/* Flushes the run-time error stream, so what was written so far can
   be read. */
MS_API void MS_rte_flush(void);
/* Closes the run-time error stream (unless it is standard error);
   later messages go to standard error. */
MS_API void MS_rte_stop(void);

/* ========================================================================
 * Scenario templates and user functions (runtime)
 * ====================================================================== */

/* Runs a scenario template in load direction with the arguments ($1...)
   into the current dataset; 1 when no error was reported, else 0. */
MS_API int MS_load_scenario(const char *template_file, int argc, char **argv);

/* Runs a scenario template in save direction from the current dataset;
   1 when no error was reported, else 0. */
MS_API int MS_save_scenario(const char *template_file, int argc, char **argv);

/* Tabulates every user-function variable over its domain into the
   current dataset (called at the end of MS_run). */
MS_API void MS_fill_usr_funcs(void);

/* ========================================================================
 * Built-in functions for the model code (runtime)
 * ====================================================================== */

/* Uniform random number: a + u * (b - a) with u uniform in [0, 1).
   Returns a double. */
MS_API double uniform(double a, double b);
/* Normally distributed random number of mean `mean` and deviation
   `sd` (polar method; every second call uses the kept second value). */
MS_API double gauss(double mean, double sd);
/* Floating remainder of a / b, with the sign of a.
   Returns a double. */
MS_API double mod(double a, double b);
/* Largest of a list of tagged values: tag (0/4: a double follows, 1/5: an
   int follows), value, ..., ended by a negative tag; 0 for none. */
MS_API double varmax(int type, ...);
/* Smallest value of a tagged list as for varmax, as a double; 0 when
   the list is empty. */
MS_API double varmin(int type, ...);
/* Arithmetic mean of a tagged list as for varmax, as a double; 0 for
   an empty list. */
MS_API double avg(int type, ...);

/* A lookup's value at x: element `element` of the series of `v` in the
   current dataset read as points (x, y), x ascending. kind 0: linear
   between the points, the first or last y outside them; 1: linear also
   outside them, along the first or last two points; 2: the y of the last
   point at or before x (the first y before the first point). 0 when the
   series is empty. */
MS_API double MS_lookup(const TESK_VARIABLE *v, int element, double x, int kind);

/* The history of a pipeline delay's input (the model code's DELAY): the
   input's value at every base step of the run, times ascending. The model
   code keeps one zeroed record per call and element. */
typedef struct TESK_PIPE {
    double *t, *v; /* times and values */
    int n, cap;    /* points held, room */
    int at;        /* where the last search ended */
} TESK_PIPE;
/* Forgets the points (at the start of a run); keeps the memory. */
MS_API void MS_pipe_clear(TESK_PIPE *p);
/* Adds the point (t, v); a time not after the last point replaces the
   points from that time on. */
MS_API void MS_pipe_push(TESK_PIPE *p, double t, double v);
/* The value at time t, linear between the points; a point within `tol` of
   t gives its own value, times before the first or after the last point
   the first or last value; `fallback` when there is no point. */
MS_API double MS_pipe_at(TESK_PIPE *p, double t, double tol, double fallback);
/* Frees the memory of n records. */
MS_API void MS_pipe_free(TESK_PIPE *p, int n);

/* ========================================================================
 * Data store: datasets (runtime)
 * ====================================================================== */

/* Sets the number of datasets (n <= 0 and the current number are
   ignored): removed datasets lose their data, new ones start empty; the
   current dataset becomes n - 1 when it no longer exists. */
MS_API void MS_set_ndataset(int n);

/* Number of datasets: 0 before MS_init, which makes it 1; valid
   dataset numbers run from 0 to this count minus 1. */
MS_API int MS_get_ndataset(void);

/* Makes dataset `i` current when 0 <= i < number of datasets; returns `i`
   in every case. */
MS_API int MS_set_dataset(int i);

/* The current dataset: the one every read and write of the store
   acts on. */
MS_API int MS_get_dataset(void);

/* ========================================================================
 * Data store: reading and writing series of the current dataset (runtime)
 * ====================================================================== */

/* Count, times and values of a variable's series (loaded lazily when
   needed); the arrays belong to the store. Returns 1 when there is at
   least one time point; an invalid variable gives count 0 and 0. */
MS_API int MS_get_var_data(int var, int *ntime, double **times, void **values);

/* Count and times of a variable's series (store-owned); returns 1 when
   there is a time point. An invalid variable returns 0, outputs untouched. */
MS_API int MS_get_var_time(int var, int *ntime, double **times);

/* Replaces a variable's series with copies of `ntime` times and
   ntime x size elements; 1 on success, 0 for an invalid variable or a
   failed allocation (the variable is then left without data). */
MS_API int MS_set_var_data(int var, int ntime, const double *times, const void *values);

/* Restores an input's initial data (MS_do_reset_var_data); 0 for an
   invalid variable. */
MS_API int MS_reset_var_data(int var);

/* Restores the initial data of an input (level 0) from its built-in
   points, data file or program; returns 1 when the source was read, 0 for
   a computed variable or an input without a source. */
MS_API int MS_do_reset_var_data(TESK_VARIABLE *v);

/* MS_do_reset_var_data for every variable in index order: every
   input of the current dataset back at its initial data. */
MS_API void MS_init_input_values(void);

/* Smallest element over all stored time points, written to `out` in the
   storage type; 1 on success, 0 with a zero value when there is no data. */
MS_API int MS_get_var_min(int var, void *out);

/* Largest element over all stored time points, written to `out` in
   the storage type; 1 on success, 0 with a zero value without data. */
MS_API int MS_get_var_max(int var, void *out);

/* Selected elements (`sel`: ndim pairs of lowest/highest index value, or
   null for all) over the time window [t0, t1], interpolating at the ends.
   Times and values go into buffers owned by the runtime and replaced at
   the next call. Returns 0 for nothing, else 1..4 (see the store). */
MS_API int MS_get_var_sel_data(int var, double t0, double t1, const MS_selection *sel,
                               int *ntime, int *nelem, double **times, void **values);

/* Writes selected elements of stored time points: given times must match
   consecutive stored times from the first given one. Returns 1 when
   written, 0 for an invalid variable, a user function or no match. */
MS_API int MS_edit_var_data(int var, int ntime, const MS_selection *sel, const double *times,
                            const void *values);

/* Finds "real" and "double" variables holding non-finite values: *n
   entries of variable index and time of the first such value, ordered by
   time, then level. The arrays belong to the runtime. */
MS_API void MS_check_infinite_data(int *n, int **vars, double **times);

/* ========================================================================
 * Data store: lazily loaded input data (runtime)
 * ====================================================================== */

/* Registers (null: removes) the step-data file from which the variable's
   data of the current dataset is read on first use, and empties the
   current data; 1 on success, 0 without datasets or for an invalid var. */
MS_API int MS_set_lazy_filename(int var, const char *file);

/* Loads the lazily registered data when the current dataset has none;
   1 when data is present afterwards. */
MS_API int MS_make_var_data_available(int var);

/* Drops the current data of a variable that has a lazy file for the
   current dataset, so that it is read again on next use. */
MS_API void MS_clear_var_lazy_data(int var);

/* Resizes the lazy file table from `old_n` to `new_n` datasets; new
   entries are empty. */
MS_API void MS_adapt_lazy_for_ndataset_change(int old_n, int new_n);

/* ========================================================================
 * Data store: results and history of a run (runtime, called by MS_run)
 * ====================================================================== */

/* Prepares result storage of the current dataset: per time domain d
   `nsample[d]` samples every `sample_mult[d]` base steps of `dt` from
   `tmin`, the last at `tend`. */
MS_API void MS_init_save_var(int ndomain, const int *nsample, const int *sample_mult, double tmin,
                             double tend, double dt);

/* Saves one sample of `domain` (-1: the variables without a domain) into
   slot `slot` through the model's MS_do_save_data. */
MS_API void MS_save_time_step_data(int domain, double t, int slot);

/* Prepares history storage for a run: `nsteps[d]` history points per
   time domain; the variables that keep history get their part. */
MS_API void MS_init_save_hist(int ndomain, const int *nsteps);

/* Saves one history point of `domain` at time `t` into slot `slot`
   (through the model's MS_do_save_hist_data). */
MS_API void MS_save_hist_data(int domain, double t, int slot);

/* History points of time domain `domain` saved so far in this run;
   0 for any other domain. */
MS_API int MS_get_nhist_step_saved(int domain);

/* History time list of time domain `domain` (owned by the runtime,
   valid until the next run), or null. */
MS_API double *MS_get_hist_tlist(int domain);

/* ========================================================================
 * Data store: values for the model code (runtime)
 * ====================================================================== */

/* Sets an input's current value from its series at time `t`
   (interpolated; zeros without data). One function per storage type. */
MS_API void MS_set_curval_float(TESK_VARIABLE *v, double t);
/* As MS_set_curval_float for "double" variables: the current value
   at time `t`, interpolated; zeros without data. */
MS_API void MS_set_curval_double(TESK_VARIABLE *v, double t);
/* As MS_set_curval_float for "integer" and "boolean" variables;
   interpolated values are truncated toward zero. */
MS_API void MS_set_curval_int(TESK_VARIABLE *v, double t);
/* As MS_set_curval_float for "byte" variables; interpolated values
   are truncated toward zero. */
MS_API void MS_set_curval_Byte(TESK_VARIABLE *v, double t);

/* Value of element `element` at an earlier time `t`, from the history of
   a computed variable or the series of an input. */
MS_API float MS_ipol_hist_float(TESK_VARIABLE *v, int element, double t);
/* As MS_ipol_hist_float for "double" variables: element `element`
   at the earlier time `t`. */
MS_API double MS_ipol_hist_double(TESK_VARIABLE *v, int element, double t);
/* As MS_ipol_hist_float for integer variables; the interpolated value
   is truncated toward zero. */
MS_API int MS_ipol_hist_int(TESK_VARIABLE *v, int element, double t);

/* Value of element `element` `n` history points back, or `fallback` when
   there is no such point. */
MS_API int MS_nlast_int(TESK_VARIABLE *v, int element, int n, int fallback);
/* As MS_nlast_int for "real" variables: element `element` `n`
   history points back, else `fallback`. */
MS_API float MS_nlast_float(TESK_VARIABLE *v, int element, int n, double fallback);
/* As MS_nlast_int for "double" variables: element `element` `n`
   history points back, else `fallback`. */
MS_API double MS_nlast_double(TESK_VARIABLE *v, int element, int n, double fallback);

/* ========================================================================
 * Data files (runtime)
 * ====================================================================== */

/* Writes variables to a text data file: the `n` listed ones (n > 0),
   every variable (n = 0) or every input (n < 0). Returns the number of
   entries written; 0 with a warning when the file cannot be opened. */
MS_API int MS_write_var_data(const char *file, int n, const int *vars);

/* Reads entries of a text data file into the current dataset (only the
   `n` listed variables when n > 0); returns how many variables were read.
   A faulty entry is skipped with warnings and changes nothing. */
MS_API int MS_read_var_data(const char *file, int n, const int *vars);

/* Writes a variable's series through the step-data library into a file
   (kind 2) or the standard input of a command (other kinds); `format`
   "a", "b" or "t" (null: "a" for a file, "b" for a command). */
MS_API void MS_write_var_to_file(int kind, TESK_VARIABLE *v, const char *target, const char *format);

MS_END_DECLS

#endif /* TESK_MODEL_H */
