// The rate term of every motion search: the bits of a vector difference, weighed by lambda.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "core/motion_records.h"

namespace jvt {

// A larger component of a difference is charged like this one.
inline constexpr int kLargestRatedMvd = 2047;

constexpr int RatedMagnitude(int component) {
  return std::min(component < 0 ? -component : component, kLargestRatedMvd);
}

// The length of se(v) (H.264 9.1.1), by the value's magnitude.
inline constexpr auto kSeBits = [] {
  std::array<uint8_t, kLargestRatedMvd + 1> bits{};
  for (unsigned i = 0; i < bits.size(); ++i) bits[i] = 2 * std::bit_width(i) + 1;
  return bits;
}();

// What a search charges for naming one of `count` references.
constexpr int RefBits(int count) {
  return count < 2 ? 0 : 2 * std::bit_width(static_cast<unsigned>(count)) - 1;
}

// `lambda_mv` is a MotionLambda.
constexpr uint32_t MvRateCost(uint32_t lambda_mv, MotionVector mvd, int ref_bits = 0) {
  const uint32_t bits = kSeBits[RatedMagnitude(mvd.x)] + kSeBits[RatedMagnitude(mvd.y)] + ref_bits;
  return bits * lambda_mv >> 16;
}

// How the vectors of one block are charged.
struct MvRate {
  MotionVector predicted;
  uint32_t lambdaMv = 0;
  int refBits = 0;

  uint32_t Cost(MotionVector mv) const { return MvRateCost(lambdaMv, mv - predicted, refBits); }
};

}  // namespace jvt
