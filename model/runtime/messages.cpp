// Error reporting and tracing of the model runtime: run-time errors (which
// stop a run at the next handler test), warnings, fatal errors, the operand
// guard of the model's functions and the trace lines of traced builds.
#include "tesk_model.h"
#include "rt_messages.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
// Sticky: once MS_error sets it, it stays 1 until rt_clear_error_flag runs. Warnings and trace
// lines leave it alone.
int error_flag = 0;
}

int rt_error_flag() { return error_flag; }

void rt_clear_error_flag() { error_flag = 0; }

void rt_rte_printf(const char *fmt, ...)
{
    FILE *out = rt_rte_stream();
    va_list ap;
    va_start(ap, fmt);
    vfprintf(out, fmt, ap);
    va_end(ap);
    // Flushed after each message, so the text is already out if the process stops abruptly
    // afterwards.
    fflush(out);
}

void MS_error(const char *msg)
{
    rt_rte_printf("Run time error: %s\n", msg ? msg : "");
    error_flag = 1;
}

void MS_warning(const char *msg, const char *detail)
{
    if (detail && *detail)
        rt_rte_printf("%s: %s\n", msg ? msg : "", detail);
    else
        rt_rte_printf("%s\n", msg ? msg : "");
}

// Leaves through exit, so it doesn't return and callers need no code for the failed case after it.
void MS_error_exit(const char *msg, const char *detail, int status)
{
    rt_rte_printf("%s: %s\n", msg ? msg : "", detail ? detail : "");
    exit(status);
}

// Returns x unchanged when it passes. Otherwise it reports the error and returns a substitute, so
// the calling expression can still finish its evaluation.
double MS_check_float_range(double x, int check, double bound, const char *what,
                            const char *where)
{
    // Written so that a NaN fails every check.
    const char *text;
    switch (check) {
    case 1:
        if (std::fabs(x) >= bound)
            return x;
        text = "zero operand";
        break;
    case 2:
        if (std::fabs(x) <= 1.0)
            return x;
        text = "operand outside unit range";
        break;
    case 3:
        if (x >= bound)
            return x;
        text = "positive operand expected";
        break;
    case 4:
        if (x >= 0.0)
            return x;
        text = "non-negative operand expected";
        break;
    default:
        text = "range error";
        break;
    }
    char line[1200];
    // A longer text is cut to fit the buffer and stays terminated.
    snprintf(line, sizeof line, "%s, %s: %s", where ? where : "", what ? what : "", text);
    MS_error(line);
    // Check 3 with bound 0.001 and x = -2 gives 0.001; with bound 0 it gives 1e10. Check 4 returns
    // its bound even when that is 0.
    return (check == 4 || bound != 0.0) ? bound : 1e10;
}

void MS_trace_time(double t, const char *name)
{
    rt_rte_printf("---------------------------------- %s = %6.5g\n", name ? name : "", t);
}

// Hands v back unchanged, so a traced value can stay inside a larger expression.
double MS_trace_double(double v, const char *name)
{
    rt_rte_printf("%s = %6.5g\n", name ? name : "", v);
    return v;
}

float MS_trace_float(float v, const char *name)
{
    rt_rte_printf("%s = %6.5g\n", name ? name : "", static_cast<double>(v));
    return v;
}

int MS_trace_int(int v, const char *name)
{
    rt_rte_printf("%s = %3d\n", name ? name : "", v);
    return v;
}
