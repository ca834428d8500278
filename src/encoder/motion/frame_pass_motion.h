// The motion "search" of the fast inter decision: what the full frame pass found is taken as it is.
#pragma once

#include <cstdint>

#include "encoder/encoder_mb_context.h"
#include "encoder/motion/mv_predictors.h"

namespace jvt {

// Gives the committed 16x16 candidate, of which only the class and the type within it need be set,
// the motion in the frame's MbMotionResults: lays out and fills predInfo and `mb.motion`. Returns
// the motion cost, or kNoCost if no pass has run or the candidate needs a list that it did not use.
uint32_t ApplyFramePassMotion(EncoderMbContext& mb, PartitionCosts& costs);

}  // namespace jvt
