// The host's named preferences. One that is missing or cannot be read changes nothing.
#pragma once

#include "component/compressor/settings.h"
#include "encoder/comp_params.h"

namespace jvt {

// The B pictures in a row, and the period of the I pictures.
void ReadFramePatternPreferences(CompSettings& settings);

void ReadUsagePreference(CompSettings& settings);

// The model of the coded picture buffer, its size and its channel rate.
void ReadBufferingPreferences(compParams& params);

}  // namespace jvt
