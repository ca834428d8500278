// The Lagrangian multipliers that weigh bits against distortion.
#pragma once

#include <cmath>
#include <cstdint>

namespace jvt {

// Halves go away from zero.
inline double RoundToNearest1024th(double value) { return std::round(value * 1024) / 1024; }

// For squared errors. A textured B picture, or a picture treated like one, pays more for its bits.
double ComputeModeLambda(int qp, int activity, bool is_b);

// For sums of absolute differences, in 16.16 fixed point.
inline uint32_t MotionLambda(double mode_lambda) {
  return static_cast<uint32_t>(std::lround(std::sqrt(mode_lambda) * 65536));
}

}  // namespace jvt
