// A small model with a known solution for the engine tests: exponential
// decay dy/dt = -k y, integrated as a double state (y) and a float state
// (yf) on the time domain "t", and as a double state (z) on a second time
// domain "slow" with its own step. A user function sq(x) = x * x lives on
// the non-time domain "x". Counters let the tests see how the engine
// drives the model.
#include "tesk_model.h"

#include <cstdlib>

extern "C" {
// Seen by the tests through dlsym.
MS_API int decay_do_step_calls = 0;
// Goes up on each initial call and is not reset by the model; a test that wants the count of one
// run must clear it first.
MS_API int decay_initial_calls = 0;
// Leaves out the initial call, so a run from 0 to 1 with steps of 0.1 and 0.2 counts 5.
MS_API int decay_slow_active_steps = 0;
MS_API int decay_handler_fail_at = -1; // MS_check_float_range fails at this call
}

namespace {

// These values index records and fill the dependency lists, so their order must be that of the
// table. NVAR, being last, is the number of variables.
enum { V_k, V_y_i, V_y, V_yf, V_z, V_sq, V_triple, NVAR };

float k;
float y_i;

double t_now;

// User functions return their variable's storage type.
float sq(double x)
{
    float f = static_cast<float>(x);
    return f * f;
}
// The cast cuts off the fraction before the multiplication: 2.5 gives 6, not 7.
int triple(double x) { return 3 * static_cast<int>(x); }

double t0[] = {0.0};
float d_k[] = {1.0f};
float d_y_i[] = {1.0f};

const char *eq_y[] = {"y\t= INTEG(-k * y, y_i);"};
const char *eq_yf[] = {"yf\t= INTEG(-k * yf, y_i);"};
const char *eq_z[] = {"z\t= INTEG(-k * z, y_i);"};
const char *eq_sq[] = {"sq(x)\t= x ** 2;"};
const char *eq_triple[] = {"triple(x)\t= 3 * INT(x);"};
// STATE states a length of 3 for each of these lists, so a change in length has to be made there
// too.
int dep_y[] = {V_k, V_y, V_y_i};
int dep_yf[] = {V_k, V_yf, V_y_i};
int dep_z[] = {V_k, V_z, V_y_i};

} // namespace

double MS_state_double[2];
double MS_dstate_double[2];
// One pair of first and last index per time domain, both inclusive: y at index 0 belongs to "t", z
// at index 1 to "slow".
int MS_staterange_double[4] = {0, 0, 1, 1};
float MS_state_float[1];
float MS_dstate_float[1];
// The second pair ends before it starts, so "slow" has no float state.
int MS_staterange_float[4] = {0, 0, 0, -1};

namespace {

// The name is pasted into V_name and d_name and its address is taken, so all three must exist. The
// closing -1 stands where the other records have a domain index.
#define INPUT(name)                                                                     \
    {"main." #name, V_##name, 1, 0, 0, 0, nullptr, nullptr, nullptr, 1, 1, &name, 1, 1, t0, \
     d_##name, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0, nullptr, -1}
// The value pointer leads straight into the state arrays, so the record always shows the state as
// it stands, without a copy.
#define STATE(name, type, value, domain)                                                   \
    {"main." #name, V_##name, 1, type, type, 0, nullptr, nullptr, nullptr, 1, 0, value, 0, 0, \
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, const_cast<char **>(eq_##name), \
     1, 3, dep_##name, domain}

// The two functions store their own address where the other records point to a value; their type
// field is the type they return.
TESK_VARIABLE records[NVAR] = {
    INPUT(k),
    INPUT(y_i),
    STATE(y, MS_TYPE_DOUBLE, &MS_state_double[0], 0),
    STATE(yf, MS_TYPE_REAL, &MS_state_float[0], 0),
    STATE(z, MS_TYPE_DOUBLE, &MS_state_double[1], 1),
    {"main.sq", V_sq, 1, MS_TYPE_REAL, MS_TYPE_REAL, 0, nullptr, nullptr, nullptr, 1, 0,
     reinterpret_cast<void *>(&sq), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     1, const_cast<char **>(eq_sq), 1, 0, nullptr, 2},
    {"main.triple", V_triple, 1, MS_TYPE_INTEGER, MS_TYPE_INTEGER, 0, nullptr, nullptr, nullptr, 1, 0,
     reinterpret_cast<void *>(&triple), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     1, const_cast<char **>(eq_triple), 1, 0, nullptr, 2},
};

TESK_TYPE types[] = {
    {"real", 0, 0, 0, 0, 0.0, 0.0, nullptr},   {"integer", 1, 1, 0, 0, 0.0, 0.0, nullptr},
    {"boolean", 2, 2, 0, 0, 0.0, 0.0, nullptr}, {"void", 3, 3, 0, 0, 0.0, 0.0, nullptr},
    {"double", 4, 4, 0, 0, 0.0, 0.0, nullptr}, {"byte", 5, 5, 0, 0, 0.0, 0.0, nullptr},
};
// The time domains come first, as MS_get_ntimedomain gives only their number. The default step of
// "slow" is twice that of "t", and "x" has 5 points: 0, 2.5, 5, 7.5 and 10.
TESK_DOMAIN domains[] = {
    {"t", 4, 2, 0.0, 1.0, 0.1, 0.1, 0.001, 1},
    {"slow", 4, 2, 0.0, 1.0, 0.2, 0.2, 0.001, 1},
    {"x", 4, 0, 0.0, 10.0, 2.5, 2.5, 0.001, 0},
};
TESK_MODCLASS modclasses[] = {{"global"}, {"MAIN"}};
TESK_MODINST modinsts[] = {{"global", 0, 0}, {"main", 1, 0}};

void save(TESK_VARIABLE *v, int ds, int slot)
{
    int bytes = MS_ELEMENT_SIZE(v->type);
    // Widened before the multiplication, so a large slot can't overflow an int. Slot 3 of a double
    // starts at byte 24, of a float at byte 12.
    char *dst = static_cast<char *>(v->data[ds]) + static_cast<size_t>(slot) * bytes;
    // Copying bytes serves float and double states alike.
    for (int b = 0; b < bytes; ++b)
        dst[b] = static_cast<const char *>(v->value)[b];
    v->ntime[ds]++;
}

} // namespace

int MDL_get_version(void) { return MDL_INTERFACE_VERSION; }
int MS_get_nvar(void) { return NVAR; }
int MS_get_ntype(void) { return 6; }
int MS_get_ndomain(void) { return 3; }
int MS_get_ntimedomain(void) { return 2; }
int MS_get_nmodclass(void) { return 2; }
int MS_get_nmodinst(void) { return 2; }
int MS_get_nstate_float(void) { return 1; }
int MS_get_nstate_double(void) { return 2; }
// Gives null while the environment variable is unset.
const char *MU_get_rte_filename(void) { return std::getenv("DECAY_RTE_FILE"); }

TESK_VARIABLE *MS_var(int v) { return v >= 0 && v < NVAR ? &records[v] : nullptr; }
TESK_TYPE *MS_type(int t) { return t >= 0 && t < 6 ? &types[t] : nullptr; }
TESK_DOMAIN *MS_domain(int d) { return d >= 0 && d < 3 ? &domains[d] : nullptr; }
TESK_MODCLASS *MS_modclass(int c) { return c >= 0 && c < 2 ? &modclasses[c] : nullptr; }
TESK_MODINST *MS_modinst(int m) { return m >= 0 && m < 2 ? &modinsts[m] : nullptr; }

void MS_do_step(int initial, const int *active, const double *times)
{
    t_now = times[0];
    ++decay_do_step_calls;
    if (initial) {
        ++decay_initial_calls;
        // The inputs must be fetched before the states are set, since y_i is the starting value of
        // all three.
        MS_set_curval_float(&records[V_k], 0.0);
        MS_set_curval_float(&records[V_y_i], 0.0);
        MS_state_double[0] = y_i;
        MS_state_double[1] = y_i;
        MS_state_float[0] = y_i;
    } else if (active[1]) {
        ++decay_slow_active_steps;
    }
    // The call has been counted already, so the initial call is number 1 and a setting of 4 hits
    // base step 3 under Euler. The count never gets to -1, which turns the check off.
    if (decay_do_step_calls == decay_handler_fail_at)
        MS_check_float_range(-1.0, 4, 0.5, "y", "decay");
    // Computed on the initial call as well, from the states just set. With k = 1 and y = 1 the
    // derivative is -1, and an Euler step of 0.1 leads to 0.9.
    MS_dstate_double[0] = -k * MS_state_double[0];
    MS_dstate_double[1] = -k * MS_state_double[1];
    MS_dstate_float[0] = -k * MS_state_float[0];
}

void MS_do_save_data(int domain, int slot)
{
    int ds = MS_get_dataset();
    if (domain == 0) {
        save(&records[V_y], ds, slot);
        save(&records[V_yf], ds, slot);
    } else if (domain == 1) {
        save(&records[V_z], ds, slot);
    }
}

void MS_do_save_hist_data(int, int) {}

int MS_get_save_var_size(int domain, int nsample)
{
    // A double for y and a float for yf. The sum must match what MS_do_save_data stores for this
    // domain: 11 samples take 132 bytes.
    if (domain == 0)
        return (8 + 4) * nsample;
    if (domain == 1)
        return 8 * nsample;
    return 0;
}

int MS_get_save_var_hist_size(int, int) { return 0; }
int MS_get_total_save_var_hist_size(const int *) { return 0; }
void MS_write_output(void) {}
