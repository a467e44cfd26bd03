// A sweep plan of teskrun: any text is read without a crash, into a plan
// or a reason with its place; an accepted plan's runs draw finite inputs.
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "sweep_plan.h"

// The bytes are parsed as a plan, and an accepted one is asked for the inputs of its first, middle
// and last run. Each of these runs is drawn twice to show that the draw repeats, and its values
// are matched by position with plan.inputs to find the limits that apply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  teskrun::SweepPlan plan;
  std::string error;
  bool ok = teskrun::parse_sweep_plan(text, "f.plan", &plan, &error);
  fuzz::check(ok || error.rfind("f.plan:", 0) == 0, "a refusal says where");
  if (!ok) return 0;
  fuzz::check(!plan.inputs.empty() && !plan.outputs.empty(), "a plan has inputs and outputs");
  long long runs = plan.run_count();
  fuzz::check(runs >= 1 && runs <= teskrun::kMaxSweepRuns, "a plan has runs, not too many");
  // Ten runs give 0, 5 and 9; a single run gives 0 three times.
  for (long long run : {0LL, runs / 2, runs - 1}) {
    std::vector<double> v = plan.run_inputs(run);
    fuzz::check(v == plan.run_inputs(run), "a run's inputs are the same when asked again");
    for (size_t k = 0; k < v.size(); ++k) {
      const teskrun::SweepInput &in = plan.inputs[k];
      if (in.kind == teskrun::SweepInput::kUniform || in.kind == teskrun::SweepInput::kTriangular) {
        // The upper end is b for a uniform input but c for a triangular one.
        double hi = in.kind == teskrun::SweepInput::kUniform ? in.b : in.c;
        fuzz::check(v[k] >= in.a && v[k] <= hi, "a bounded draw stays in its range");
      }
      // The two unbounded kinds are let through even when a draw overflows to infinity.
      fuzz::check(std::isfinite(v[k]) || in.kind == teskrun::SweepInput::kLogNormal ||
                      in.kind == teskrun::SweepInput::kNormal,
                  "list, range and bounded values are finite");
    }
  }
  return 0;
}
