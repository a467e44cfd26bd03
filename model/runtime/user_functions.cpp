// User functions: variables over a non-time domain whose value is a model
// function of the domain value. After every run each is tabulated over its
// domain into the current dataset, so clients read it like any series.
#include "tesk_model.h"
#include "rt_messages.h"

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

void store_element(void *values, int type, int k, double x)
{
    switch (type) {
    case MS_TYPE_REAL:
        static_cast<float *>(values)[k] = static_cast<float>(x);
        break;
    case MS_TYPE_DOUBLE:
        static_cast<double *>(values)[k] = x;
        break;
    case MS_TYPE_BYTE:
        static_cast<unsigned char *>(values)[k] = static_cast<unsigned char>(x);
        break;
    default:
        static_cast<int *>(values)[k] = static_cast<int>(x);
        break;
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
    auto *times = static_cast<double *>(malloc(sizeof(double) * n));
    int size = v->size > 0 ? v->size : 1;
    void *values = malloc(static_cast<size_t>(n) * size * esize);
    if (!times || !values)
        MS_error_exit("Malloc failed for usr function", v->name, 1);
    auto fn = reinterpret_cast<MS_user_function>(v->value);
    double x = min;
    for (int k = 0; k < n; ++k) {
        double at = k == n - 1 ? max : x;
        times[k] = at;
        double y = fn(at);
        for (int e = 0; e < size; ++e) // one function value serves every element
            store_element(values, v->type, k * size + e, y);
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
