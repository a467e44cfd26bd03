// A model without states: one computed variable, the time itself. The
// engine evaluates such a model step by step whatever method is set.
#include "tesk_model.h"

extern "C" {
// Seen by the tests through dlsym.
MS_API int clock_do_step_calls = 0;
}

namespace {

// Holds the current value of the one variable: record points here, MS_do_step writes it and
// MS_do_save_data reads it.
double now_t;
const char *eq_c[] = {"c\t= t;"};
TESK_VARIABLE record = {"main.c", 0, 1, MS_TYPE_DOUBLE, MS_TYPE_DOUBLE, 0, nullptr, nullptr,
                        nullptr, 1, 0, &now_t, 0, 0, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 1, const_cast<char **>(eq_c), 1, 0, nullptr, 0};
TESK_TYPE types[] = {
    {"real", 0, 0, 0, 0, 0.0, 0.0, nullptr},   {"integer", 1, 1, 0, 0, 0.0, 0.0, nullptr},
    {"boolean", 2, 2, 0, 0, 0.0, 0.0, nullptr}, {"void", 3, 3, 0, 0, 0.0, 0.0, nullptr},
    {"double", 4, 4, 0, 0, 0.0, 0.0, nullptr}, {"byte", 5, 5, 0, 0, 0.0, 0.0, nullptr},
};
// Runs from 0 to 10 in steps of 1, so a full run has 11 points, both ends counted.
TESK_DOMAIN domain = {"t", 4, 2, 0.0, 10.0, 1.0, 1.0, 0.001, 1};
TESK_MODCLASS modclasses[] = {{"global"}, {"MAIN"}};
TESK_MODINST modinsts[] = {{"global", 0, 0}, {"main", 1, 0}};

} // namespace

float MS_state_float[1];
float MS_dstate_float[1];
// A last index below the first makes the range empty. The state arrays still have one element,
// because standard C++ has no arrays of length zero.
int MS_staterange_float[2] = {0, -1};
double MS_state_double[1];
double MS_dstate_double[1];
int MS_staterange_double[2] = {0, -1};

int MDL_get_version(void) { return MDL_INTERFACE_VERSION; }
int MS_get_nvar(void) { return 1; }
int MS_get_ntype(void) { return 6; }
int MS_get_ndomain(void) { return 1; }
int MS_get_ntimedomain(void) { return 1; }
int MS_get_nmodclass(void) { return 2; }
int MS_get_nmodinst(void) { return 2; }
int MS_get_nstate_float(void) { return 0; }
int MS_get_nstate_double(void) { return 0; }
const char *MU_get_rte_filename(void) { return nullptr; }
TESK_VARIABLE *MS_var(int v) { return v == 0 ? &record : nullptr; }
TESK_TYPE *MS_type(int t) { return t >= 0 && t < 6 ? &types[t] : nullptr; }
TESK_DOMAIN *MS_domain(int d) { return d == 0 ? &domain : nullptr; }
TESK_MODCLASS *MS_modclass(int c) { return c >= 0 && c < 2 ? &modclasses[c] : nullptr; }
TESK_MODINST *MS_modinst(int m) { return m >= 0 && m < 2 ? &modinsts[m] : nullptr; }

void MS_do_step(int, const int *, const double *times)
{
    // Entry 0 is the time of domain 0, the only domain here.
    now_t = times[0];
    ++clock_do_step_calls;
}

void MS_do_save_data(int domain, int slot)
{
    if (domain != 0)
        return;
    int ds = MS_get_dataset();
    // The slot is an index in doubles, not bytes, which fits the 8 bytes per sample that
    // MS_get_save_var_size reports.
    static_cast<double *>(record.data[ds])[slot] = now_t;
    // Counts the stored samples of this dataset, so each slot must be saved once per run.
    record.ntime[ds]++;
}

void MS_do_save_hist_data(int, int) {}
// Must agree with what MS_do_save_data stores: 11 samples of one double take 88 bytes.
int MS_get_save_var_size(int domain, int nsample) { return domain == 0 ? 8 * nsample : 0; }
int MS_get_save_var_hist_size(int, int) { return 0; }
int MS_get_total_save_var_hist_size(const int *) { return 0; }
void MS_write_output(void) {}
