// Single-pass rate control: the controllers behind the encoder core's seam.
#pragma once

#include <memory>

#include "encoder/comp_params.h"
#include "encoder/rate_seam.h"

namespace jvt {

// Builds the controller that `params.rcType` selects; a RateControlFactory. Throws std::bad_alloc.
std::unique_ptr<RateControl> RC_Init(const compParams& params);

}  // namespace jvt
