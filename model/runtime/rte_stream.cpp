// The run-time error stream: the file the model names through
// MU_get_rte_filename while it is open, standard error otherwise.
#include "tesk_model.h"
#include "rt_messages.h"
#include "osport.h"

#include <cstdio>

namespace {
FILE *rte_file = nullptr; // null: standard error
}

FILE *rt_rte_stream() { return rte_file ? rte_file : stderr; }

void MS_rte_start(void)
{
    if (rte_file) {
        fclose(rte_file);
        rte_file = nullptr;
    }
    const char *name = MU_get_rte_filename();
    if (!name)
        return;
    rte_file = osport_fopen(name, "w");
    if (!rte_file) {
        fprintf(stderr, "Failed to open %s for run time errors\n", name);
        fflush(stderr);
    }
}

void MS_rte_flush(void) { fflush(rt_rte_stream()); }

void MS_rte_stop(void)
{
    if (rte_file) {
        fclose(rte_file);
        rte_file = nullptr;
    }
}
