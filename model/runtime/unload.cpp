// Unloading: a model library is opened and closed again whenever the user
// reloads a model (and once per worker in a sweep), so the runtime must
// give back its results, history and work arrays when the library goes;
// the interface has no call for it, so the library's destructor does it.
// Models are built without unique global symbols, so dlclose really runs
// it; it also runs at process exit, where it touches nothing but the
// runtime's own state and the model's tables.
#include "runtime_internal.h"

namespace {

__attribute__((destructor)) void release_runtime()
{
    teskrt::release_engine();
    teskrt::release_results();
    teskrt::release_store();
    // The run-time error file is the runtime's own stream, open only while
    // a run is (a run ended by MS_error_exit leaves it open).
    MS_rte_stop();
}

} // namespace
