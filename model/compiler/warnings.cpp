#include "warnings.h"

#include "units.h"

#include <set>
#include <vector>

namespace teskc {

namespace {

// Inputs the model declares for nothing: a client may set them, but no
// run changes with them.
void unread_inputs(const Model &m, Source &src) {
  for (const Variable &v : m.vars)
    if (v.input && !v.used)
      src.warning(v.loc, "input '" + v.name + "' is read by no equation");
}

// Elements of an array that no equation assigns keep 0 for the whole run,
// most often because an equation for them was forgotten.
void unassigned_elements(const Model &m, Source &src) {
  for (const Variable &v : m.vars) {
    if (v.input || v.size <= 1 || v.equations.empty() || v.user_function)
      continue;
    std::vector<char> set(static_cast<size_t>(v.size), 0);
    bool whole = false;
    for (int k : v.equations) {
      const Equation &eq = m.program.equations[k];
      if (eq.indices.empty() && eq.except_offsets.empty()) {
        whole = true; // a plain assignment covers every element
        break;
      }
      // Each index is a range of the equation or one constant element; a
      // plain assignment with exceptions ranges over every element.
      std::vector<long long> lo, hi;
      if (eq.indices.empty()) {
        for (int n : v.dims) {
          lo.push_back(1);
          hi.push_back(n);
        }
      }
      for (const ExprP &ix : eq.indices) {
        if (ix->ref == Ref::LoopIndex) {
          lo.push_back(ix->lo);
          hi.push_back(ix->hi);
        } else {
          lo.push_back(static_cast<long long>(ix->value));
          hi.push_back(static_cast<long long>(ix->value));
        }
      }
      if (lo.size() != v.dims.size())
        continue;
      std::set<long long> holes(eq.except_offsets.begin(), eq.except_offsets.end());
      std::vector<long long> at = lo;
      for (;;) {
        long long offset = 0;
        for (size_t d = 0; d < at.size(); ++d)
          offset = offset * v.dims[d] + (at[d] - 1);
        if (offset >= 0 && offset < v.size && !holes.count(offset))
          set[static_cast<size_t>(offset)] = 1;
        size_t d = at.size();
        while (d > 0 && at[d - 1] == hi[d - 1]) {
          at[d - 1] = lo[d - 1];
          --d;
        }
        if (d == 0)
          break;
        ++at[d - 1];
      }
    }
    if (whole)
      continue;
    long long missing = 0;
    std::string shown;
    for (int e = 0; e < v.size; ++e) {
      if (set[static_cast<size_t>(e)])
        continue;
      if (++missing <= 3) {
        // The element's indices, first dimension first.
        std::vector<int> ix(v.dims.size());
        int rest = e;
        for (size_t d = v.dims.size(); d-- > 0;) {
          ix[d] = rest % v.dims[d] + 1;
          rest /= v.dims[d];
        }
        std::string name = v.name + "[";
        for (size_t d = 0; d < ix.size(); ++d)
          name += (d ? ", " : "") + std::to_string(ix[d]);
        shown += (shown.empty() ? "" : ", ") + name + "]";
      }
    }
    if (missing == 0)
      continue;
    src.warning(v.loc, "no equation assigns " + std::string(missing == 1 ? "element " : "elements ") + shown +
                           (missing > 3 ? " and " + std::to_string(missing - 3) + " more" : "") + " of '" + v.name +
                           "' (" + (missing == 1 ? "it stays" : "they stay") + " 0)");
  }
}

} // namespace

void warn_model(const Model &model, Source &src, const WarningOptions &options) {
  unread_inputs(model, src);
  unassigned_elements(model, src);
  if (options.unit_check)
    check_units(model, src);
}

} // namespace teskc
