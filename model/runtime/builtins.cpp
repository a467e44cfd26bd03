// The built-in functions that model code calls: random draws, the floating
// remainder, the maximum, minimum and mean of a tagged value list, and the
// input history of pipeline delays.
#include "tesk_model.h"
#include "osport.h"
#include "runtime_internal.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>

namespace {

// gauss draws two deviates at a time and hands out the second on the next
// call.
bool gauss_kept = false;
double gauss_kept_value = 0.0;

enum class Fold { max, min, mean };

// Reads the tagged list (tag, value, ..., negative tag). Tags 0 and 4 carry
// a double, tags 1 and 5 an int; any other tag ends the list, because the
// type of what follows it is unknown and reading on would be undefined.
double fold_tagged(Fold how, int tag, va_list ap)
{
    double acc = 0.0;
    int count = 0;
    while (tag >= 0) {
        double v;
        if (tag == 0 || tag == 4)
            v = va_arg(ap, double);
        else if (tag == 1 || tag == 5)
            v = va_arg(ap, int);
        else
            break;
        if (count == 0)
            acc = v;
        else if (how == Fold::max)
            acc = v > acc ? v : acc;
        else if (how == Fold::min)
            acc = v < acc ? v : acc;
        else
            acc += v;
        ++count;
        tag = va_arg(ap, int);
    }
    if (how == Fold::mean && count > 0)
        acc /= count;
    return acc;
}

} // namespace

void teskrt::reset_random_pair()
{
    gauss_kept = false;
}

double uniform(double a, double b)
{
    return a + osport_drand48() * (b - a);
}

double gauss(double mean, double sd)
{
    if (gauss_kept) {
        gauss_kept = false;
        return mean + sd * gauss_kept_value;
    }
    double u, v, s;
    do {
        u = 2.0 * osport_drand48() - 1.0;
        v = 2.0 * osport_drand48() - 1.0;
        s = u * u + v * v;
    } while (!(s > 0.0 && s < 1.0));
    double f = std::sqrt(-2.0 * std::log(s) / s);
    gauss_kept_value = u * f;
    gauss_kept = true;
    return mean + sd * v * f;
}

double mod(double a, double b)
{
    return std::fmod(a, b);
}

double varmax(int type, ...)
{
    va_list ap;
    va_start(ap, type);
    double r = fold_tagged(Fold::max, type, ap);
    va_end(ap);
    return r;
}

double varmin(int type, ...)
{
    va_list ap;
    va_start(ap, type);
    double r = fold_tagged(Fold::min, type, ap);
    va_end(ap);
    return r;
}

double avg(int type, ...)
{
    va_list ap;
    va_start(ap, type);
    double r = fold_tagged(Fold::mean, type, ap);
    va_end(ap);
    return r;
}

void MS_pipe_clear(TESK_PIPE *p)
{
    p->n = 0;
    p->at = 0;
}

void MS_pipe_push(TESK_PIPE *p, double t, double v)
{
    while (p->n > 0 && !(t > p->t[p->n - 1]))
        --p->n;
    if (p->n == p->cap) {
        int cap = p->cap < 64 ? 64 : 2 * p->cap;
        double *nt = static_cast<double *>(std::realloc(p->t, sizeof(double) * static_cast<size_t>(cap)));
        if (nt)
            p->t = nt;
        double *nv = nt ? static_cast<double *>(std::realloc(p->v, sizeof(double) * static_cast<size_t>(cap))) : nullptr;
        if (!nt || !nv)
            MS_error_exit("Malloc failed", "for the history of a delay", 1);
        p->v = nv;
        p->cap = cap;
    }
    p->t[p->n] = t;
    p->v[p->n] = v;
    ++p->n;
}

double MS_pipe_at(TESK_PIPE *p, double t, double tol, double fallback)
{
    int n = p->n;
    if (n == 0)
        return fallback;
    if (!(t > p->t[0] + tol))
        return p->v[0];
    if (!(t < p->t[n - 1] - tol))
        return p->v[n - 1];
    // Runs ask for times that move a little at each step: start the search
    // where the last one ended.
    int j = p->at < 0 ? 0 : p->at > n - 2 ? n - 2 : p->at;
    while (j > 0 && p->t[j] > t)
        --j;
    while (j < n - 2 && p->t[j + 1] <= t)
        ++j;
    p->at = j;
    double t0 = p->t[j], t1 = p->t[j + 1];
    if (t - t0 <= tol)
        return p->v[j];
    if (t1 - t <= tol)
        return p->v[j + 1];
    return p->v[j] + (p->v[j + 1] - p->v[j]) * (t - t0) / (t1 - t0);
}

void MS_pipe_free(TESK_PIPE *p, int n)
{
    for (int k = 0; k < n; ++k) {
        std::free(p[k].t);
        std::free(p[k].v);
        p[k].t = p[k].v = nullptr;
        p[k].n = p[k].cap = p[k].at = 0;
    }
}
