// The built-in functions that model code calls: random draws, the floating
// remainder and the maximum, minimum and mean of a tagged value list.
#include "tesk_model.h"
#include "osport.h"
#include "runtime_internal.h"

#include <cmath>
#include <cstdarg>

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
