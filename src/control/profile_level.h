// Which profile and level the stream declares, and the options that they rule out.
// Both steps print what they decide. They expect parameters that passed CheckEncoderLimits.
#pragma once

#include "encoder/comp_params.h"

namespace jvt {

// Sets profile_idc and the constraint flags from `profileBits`, and level_idc to the lowest level
// that holds the picture size, frame rate, bit rate, buffer, slices and reference pictures (the
// highest level when none does), but never below `cpbLevel_idc`.
void DetermineProfileAndLevel(compParams& params);

// Bends the options so that the stream keeps the limits of its profile and level. Returns whether
// it changed any.
bool ValidateEncOptionsBasedOnProfileAndLevel(compParams& params);

}  // namespace jvt
