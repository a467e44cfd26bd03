// Description-table queries: variables, types, modules and domains.
// Everything here reads the model's tables through the count functions and
// accessors the model code supplies, and answers invalid indices with the
// neutral values of the interface instead of failing.
#include "runtime_internal.h"

#include "osport.h"

using teskrt::var_or_null;

namespace {

// The index is tested before the accessor is called, so MS_type gets only indices from 0 to the
// count less one. The two helpers below follow the same pattern, and callers test the result for
// null.
TESK_TYPE *type_or_null(int t) { return t >= 0 && t < MS_get_ntype() ? MS_type(t) : nullptr; }

TESK_DOMAIN *domain_or_null(int d) { return d >= 0 && d < MS_get_ndomain() ? MS_domain(d) : nullptr; }

TESK_MODINST *modinst_or_null(int i) { return i >= 0 && i < MS_get_nmodinst() ? MS_modinst(i) : nullptr; }

// Index of the domain that holds method, start and end for every time
// domain: the first domain named exactly "t", else domain 0. The tables do
// not change while the model is loaded, so it is looked up once.
int time_domain_index() {
  // -1 means not looked up yet. The scan starts by setting 0, so later calls skip it even when no
  // domain is named "t".
  static int found = -1;
  if (found < 0) {
    int n = MS_get_ndomain();
    found = 0;
    for (int d = 0; d < n; d++) {
      const TESK_DOMAIN *dom = MS_domain(d);
      const char *name = dom ? dom->name : nullptr;
      // Both characters are compared, so "T" or "time" does not match.
      if (name && name[0] == 't' && name[1] == '\0') {
        found = d;
        break;
      }
    }
  }
  return found;
}

// The record that holds method, start and end of domain `d`.
TESK_DOMAIN *shared_settings(int d) {
  // The caller's own index is checked first, so an invalid d gives null and not the shared record.
  // With domains x (0), t (1) and a second time domain (2), asking for 2 yields record 1, while
  // asking for 0 yields record 0.
  TESK_DOMAIN *dom = domain_or_null(d);
  if (dom && dom->istime)
    dom = domain_or_null(time_domain_index());
  return dom;
}

} // namespace

extern "C" {

// A linear scan in table order: if several names match, the lowest index is returned. Entries
// without a record or name are skipped.
MS_API int MS_get_var_id(const char *name) {
  if (!name)
    return -1;
  int n = MS_get_nvar();
  for (int i = 0; i < n; i++) {
    const TESK_VARIABLE *v = MS_var(i);
    if (v && v->name && osport_strcasecmp(v->name, name) == 0)
      return i;
  }
  return -1;
}

MS_API int MS_get_var_type(int var) {
  const TESK_VARIABLE *v = var_or_null(var);
  return v ? v->type : -1;
}

MS_API int MS_get_var_org_type(int var) {
  const TESK_VARIABLE *v = var_or_null(var);
  return v ? v->org_type : -1;
}

// The result tells whether the variable exists, not whether it has a domain: a variable without
// one returns 1 with *n set to 0. *domains is written only when there is a domain, so read *n
// first.
MS_API int MS_get_var_domains(int var, int *n, int **domains) {
  TESK_VARIABLE *v = var_or_null(var);
  if (!v) {
    if (n)
      *n = 0;
    return 0;
  }
  if (v->domain >= 0) {
    if (n)
      *n = 1;
    // Points at the field inside the variable's own record, so there is nothing to free, and a
    // write through it would change the table.
    if (domains)
      *domains = &v->domain;
  } else if (n) {
    *n = 0;
  }
  return 1;
}

MS_API int MS_get_var_size(int var) {
  const TESK_VARIABLE *v = var_or_null(var);
  return v ? v->size : -1;
}

MS_API const char *MS_get_var_name(int var) {
  const TESK_VARIABLE *v = var_or_null(var);
  return v ? v->name : nullptr;
}

MS_API int MS_get_var_level(int var) {
  const TESK_VARIABLE *v = var_or_null(var);
  return v ? v->level : -1;
}

MS_API int MS_get_var_parent(int var) {
  const TESK_VARIABLE *v = var_or_null(var);
  return v ? v->modinst : -1;
}

// Both outputs are written even for an invalid index, as 0 and null.
MS_API int MS_get_var_dimensions(int var, int *ndim, int **sizes) {
  const TESK_VARIABLE *v = var_or_null(var);
  if (ndim)
    *ndim = v ? v->ndim : 0;
  if (sizes)
    *sizes = v ? v->dim_size : nullptr;
  return v ? 1 : 0;
}

// For an invalid index only *n is set; *deps keeps whatever the caller had in it. The array handed
// out is the table's own.
MS_API int MS_get_var_dependency(int var, int *n, int **deps) {
  const TESK_VARIABLE *v = var_or_null(var);
  if (!v) {
    if (n)
      *n = 0;
    return 0;
  }
  if (n)
    *n = v->ndep;
  if (deps)
    *deps = v->dep;
  return 1;
}

MS_API int MS_get_var_equations(int var, int *n, char ***texts) {
  const TESK_VARIABLE *v = var_or_null(var);
  if (!v) {
    if (n)
      *n = 0;
    return 0;
  }
  if (n)
    *n = v->neq;
  if (texts)
    *texts = v->eq;
  // Zero means either an invalid index or a variable without equation texts. In the second case *n
  // still holds the record's neq.
  return v->eq ? 1 : 0;
}

MS_API int MS_get_var_dim_type(int var, int dim) {
  const TESK_VARIABLE *v = var_or_null(var);
  if (!v || dim < 0 || dim >= v->ndim || !v->dim_type)
    return MS_TYPE_VOID;
  return v->dim_type[dim];
}

MS_API int MS_get_var_dim_range(int var, int dim, int *lo, int *hi) {
  // Cleared up front so that each failing path leaves defined values. The range 0 to 0 can also be
  // a real one, so the return value must be checked.
  if (lo)
    *lo = 0;
  if (hi)
    *hi = 0;
  const TESK_VARIABLE *v = var_or_null(var);
  if (!v || dim < 0 || dim >= v->ndim || !v->dim_lower || !v->dim_size)
    return 0;
  if (lo)
    *lo = v->dim_lower[dim];
  // The upper bound is inclusive: a lower bound of 1 and a size of 5 give 1 to 5.
  if (hi)
    *hi = v->dim_lower[dim] + v->dim_size[dim] - 1;
  return 1;
}

MS_API const char *MS_get_type_name(int t) {
  const TESK_TYPE *ty = type_or_null(t);
  // Never null, unlike the other name queries here, so the result can be printed directly.
  return ty && ty->name ? ty->name : "???";
}

MS_API int MS_get_type_parent(int t) {
  const TESK_TYPE *ty = type_or_null(t);
  // The 0 for an invalid type is also a possible type index, so callers that need to tell them
  // apart must check t themselves.
  return ty ? ty->parent : 0;
}

MS_API int MS_get_type_base(int t) {
  const TESK_TYPE *ty = type_or_null(t);
  return ty ? ty->base : 0;
}

MS_API const char *MS_get_type_element_name(int t, int value) {
  const TESK_TYPE *ty = type_or_null(t);
  // Walk up the parent chain to the first type with element names; a type
  // that is its own parent ends the walk. The step count bounds a table
  // whose parent links form a loop.
  for (int steps = MS_get_ntype(); ty && !ty->elem && steps > 0; steps--) {
    // t moves up together with ty, so this compares the parent with the type now being looked at,
    // not with the one first asked for.
    if (ty->parent == t)
      return nullptr;
    t = ty->parent;
    ty = type_or_null(t);
  }
  // Reached with a null ty when a parent index was out of range, and with no element names when
  // the steps ran out. The limits tested are those of the type that supplies the names, which may
  // be an ancestor.
  if (!ty || !ty->elem || value < ty->imin || value > ty->imax)
    return nullptr;
  // The names start at imin: with imin 1, value 3 reads elem[2].
  return ty->elem[value - ty->imin];
}

MS_API int MS_get_type_range_int(int t, int *min, int *max) {
  const TESK_TYPE *ty = type_or_null(t);
  if (!ty)
    return 0;
  if (min)
    *min = ty->imin;
  if (max)
    *max = ty->imax;
  // The limits are written even when the result is 0. An equal or reversed pair counts as no
  // range, so a type with the single value 4 to 4 also returns 0.
  return ty->imin < ty->imax ? 1 : 0;
}

MS_API int MS_get_type_range_double(int t, double *min, double *max) {
  const TESK_TYPE *ty = type_or_null(t);
  if (!ty)
    return 0;
  if (min)
    *min = ty->dmin;
  if (max)
    *max = ty->dmax;
  return ty->dmin < ty->dmax ? 1 : 0;
}

MS_API const char *MS_get_modclass_name(int c) {
  const TESK_MODCLASS *mc = c >= 0 && c < MS_get_nmodclass() ? MS_modclass(c) : nullptr;
  return mc ? mc->name : nullptr;
}

MS_API const char *MS_get_modinst_name(int inst) {
  const TESK_MODINST *mi = modinst_or_null(inst);
  return mi ? mi->name : nullptr;
}

MS_API int MS_get_modinst_parent(int inst) {
  const TESK_MODINST *mi = modinst_or_null(inst);
  return mi ? mi->parent : -1;
}

MS_API int MS_get_modinst_modclass(int inst) {
  const TESK_MODINST *mi = modinst_or_null(inst);
  return mi ? mi->modclass : -1;
}

MS_API const char *MS_get_domain_name(int d) {
  const TESK_DOMAIN *dom = domain_or_null(d);
  return dom ? dom->name : nullptr;
}

MS_API int MS_get_domain_istime(int d) {
  const TESK_DOMAIN *dom = domain_or_null(d);
  return dom ? dom->istime : 0;
}

MS_API int MS_get_domain_method(int d) {
  const TESK_DOMAIN *dom = shared_settings(d);
  return dom ? dom->method : 0;
}

// For a time domain this writes the shared record, so the change shows in all time domains. The
// start and end setters below behave the same way.
MS_API void MS_set_domain_method(int d, int method) {
  if (TESK_DOMAIN *dom = shared_settings(d))
    dom->method = method;
}

MS_API double MS_get_domain_min(int d) {
  const TESK_DOMAIN *dom = shared_settings(d);
  return dom ? dom->min : 0.0;
}

MS_API void MS_set_domain_min(int d, double v) {
  if (TESK_DOMAIN *dom = shared_settings(d))
    dom->min = v;
}

MS_API double MS_get_domain_max(int d) {
  const TESK_DOMAIN *dom = shared_settings(d);
  return dom ? dom->max : 0.0;
}

MS_API void MS_set_domain_max(int d, double v) {
  if (TESK_DOMAIN *dom = shared_settings(d))
    dom->max = v;
}

// Step, sample and relative error belong to each domain itself, so these accessors use
// domain_or_null and do not redirect time domains to the shared record.
MS_API double MS_get_domain_step(int d) {
  const TESK_DOMAIN *dom = domain_or_null(d);
  return dom ? dom->step : 0.0;
}

MS_API void MS_set_domain_step(int d, double v) {
  if (TESK_DOMAIN *dom = domain_or_null(d))
    dom->step = v;
}

MS_API double MS_get_domain_sample(int d) {
  const TESK_DOMAIN *dom = domain_or_null(d);
  return dom ? dom->sample : 0.0;
}

MS_API void MS_set_domain_sample(int d, double v) {
  if (TESK_DOMAIN *dom = domain_or_null(d))
    dom->sample = v;
}

MS_API double MS_get_domain_relerror(int d) {
  const TESK_DOMAIN *dom = domain_or_null(d);
  return dom ? dom->relerror : 0.0;
}

// Zero, a negative value or a NaN fails the v > 0 test and is stored as 0.00001, so the setter
// always leaves a positive tolerance.
MS_API void MS_set_domain_relerror(int d, double v) {
  if (TESK_DOMAIN *dom = domain_or_null(d))
    dom->relerror = v > 0 ? v : 0.00001;
}

} // extern "C"
