// From the compressor's settings, the host's preferences and a usage preset to encoder parameters.
#pragma once

#include "component/compressor/settings.h"
#include "encoder/comp_params.h"
#include "platform/result.h"

namespace jvt {

// Writes over the defaults in `params`, whose width and height are set. What the preferences say,
// and a bit rate that the peak rate forces down, are written back into `settings`.
Result SetCompParameters(CompSettings& settings, compParams& params);

}  // namespace jvt
