// One quadrant of a B_8x8 candidate, predicted directly.
#pragma once

#include <array>
#include <cstdint>

#include "core/direct_prediction.h"
#include "encoder/encoder_mb_context.h"

namespace jvt {

struct DirectQuadrant {
  std::array<MotionRecord, 4> motion;  // Of its 4x4 blocks; with inference all are alike.
  uint32_t sad = 0;                    // Also its cost: no vector is written for it.
};

// The motion of the quadrant's 4x4 blocks, in block order.
std::array<MotionRecord, 4> DeriveDirectMotion(const MbContext& mb, const DirectPrediction& direct,
                                               int quadrant);

// That motion and what it costs.
DirectQuadrant DeriveDirectQuadrant(const EncoderMbContext& mb, const DirectPrediction& direct,
                                    int quadrant);

}  // namespace jvt
