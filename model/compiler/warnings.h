// Warnings about a model that compiles but likely does not do what its
// author meant: an input no equation reads, elements no equation assigns,
// units that disagree.
#pragma once

#include "diagnostics.h"
#include "model.h"

namespace teskc {

struct WarningOptions {
  bool unit_check = true;
};

// Adds the warnings about `model`, checked without error from `src`.
void warn_model(const Model &model, Source &src, const WarningOptions &options);

} // namespace teskc
