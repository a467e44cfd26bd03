// User functions: variables over a non-time domain whose value is a model
// function of the domain value. After every run each is tabulated over its
// domain into the current dataset, so clients read it like any series.
#include "tesk_model.h"
#include "runtime_internal.h"

#include <cstdlib>

namespace {

// Most points one tabulation makes; a domain with a tiny or broken sample
// interval is cut here instead of exhausting memory.
const double max_points = 10000000.0;

bool is_user_function(const TESK_VARIABLE *v)
{
    if (v->domain < 0 || v->neq < 1 || !v->value)
        return false;
    const TESK_DOMAIN *d = MS_domain(v->domain);
    return d && !d->istime;
}

// The model's function returns the variable's storage type, so it is
// called through a pointer of that return type: a float or an int comes
// back in another register than a double would.
double call(const TESK_VARIABLE *v, double x)
{
    switch (v->type) {
    case MS_TYPE_REAL:
        return reinterpret_cast<float (*)(double)>(v->value)(x);
    case MS_TYPE_DOUBLE:
        return reinterpret_cast<double (*)(double)>(v->value)(x);
    case MS_TYPE_BYTE:
        return reinterpret_cast<unsigned char (*)(double)>(v->value)(x);
    default:
        return reinterpret_cast<int (*)(double)>(v->value)(x);
    }
}

void tabulate(int var, TESK_VARIABLE *v)
{
    const TESK_DOMAIN *d = MS_domain(v->domain);
    double min = d->min, max = d->max, sample = d->sample;
    double count = (max - min) / sample + 1.01;
    if (!(count >= 1.0))
        count = 1.0;
    if (count > max_points)
        count = max_points;
    int n = static_cast<int>(count);
    int esize = MS_ELEMENT_SIZE(v->type);
    int size = v->size > 0 ? v->size : 1;
    const char *msg = "Malloc failed for usr function";
    auto *times = static_cast<double *>(teskrt::alloc_or_exit(sizeof(double) * n, msg, v->name));
    void *values = teskrt::alloc_or_exit(teskrt::byte_count(n, size, esize), msg, v->name);
    double x = min;
    for (int k = 0; k < n; ++k) {
        double at = k == n - 1 ? max : x;
        times[k] = at;
        double y = call(v, at);
        for (int e = 0; e < size; ++e) // one function value serves every element
            teskrt::store_element(v->type, values, static_cast<size_t>(k) * size + e, y);
        x += sample;
    }
    MS_set_var_data(var, n, times, values);
    free(times);
    free(values);
}

} // namespace

void MS_fill_usr_funcs(void)
{
    int nvar = MS_get_nvar();
    for (int var = 0; var < nvar; ++var) {
        TESK_VARIABLE *v = MS_var(var);
        if (v && is_user_function(v))
            tabulate(var, v);
    }
}
