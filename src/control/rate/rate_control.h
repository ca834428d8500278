// Single-pass rate control: the controllers behind the encoder core's seam.
#pragma once

#include <cstdint>
#include <memory>

#include "encoder/comp_params.h"
#include "encoder/rate_seam.h"

namespace jvt {

// Builds the controller that `params.rcType` selects; a RateControlFactory. Throws std::bad_alloc.
std::unique_ptr<RateControl> RC_Init(const compParams& params);

// How the settings lay out I, P and B pictures, as the macroblock model plans its targets for them.
struct KeyFramePattern {
  uint32_t idrPeriod = 0;  // Frames from one IDR picture to the next; 0: none after the first.
  uint32_t iPeriod = 0;    // Frames from an I or IDR picture to the next I picture; 0: none.
  int bPictures = 1;       // The longest run of B pictures between two references.
};

// The factor on the macroblock model's picture targets (10, 1.5 and 0.5 times the frame's share of
// the rate for I, P and B pictures) that makes the targets of a period add up to its frames' share.
double MbModelTargetScale(const KeyFramePattern& pattern);

}  // namespace jvt
