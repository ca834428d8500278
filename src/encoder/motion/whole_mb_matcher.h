// The cost of one whole-sample vector for a whole macroblock, and the search that is built on it.
#pragma once

#include <cstdint>

#include "core/frame.h"
#include "encoder/motion/motion_field.h"
#include "encoder/motion/mv_limits.h"
#include "encoder/motion/sad_kernels.h"
#include "platform/processor.h"

namespace jvt {

// Reads the references' samples in place, so a picture that is only analysed is never interpolated.
class WholeMbMatcher {
 public:
  // `source` has aligned rows of 16 bytes, and must outlive the matcher.
  WholeMbMatcher(const uint8_t* source, int mb_x, int mb_y)
      : source_(source), left_(kMbSize * mb_x), top_(kMbSize * mb_y) {}

  uint32_t CandidateCostUni(const Frame& reference, MotionVector mv) const {
    EdgeBlock room;
    return (UseSse2() ? Sad16x16SSE2 : Sad16x16)(source_, Block(reference, mv, room));
  }

  uint32_t CandidateCostBi(const Frame& reference0, MotionVector mv0, const Frame& reference1,
                           MotionVector mv1) const {
    EdgeBlock room0, room1;
    return (UseSse2() ? SadBiBlockSSE2 : SadBiBlock)(
        source_, Block(reference0, mv0, room0), Block(reference1, mv1, room1), kMbSize, kMbSize);
  }

 private:
  LumaView Block(const Frame& reference, MotionVector mv, EdgeBlock& room) const {
    return WholeSampleBlock(reference.picture, left_ + (mv.x >> 2), top_ + (mv.y >> 2), room);
  }

  const uint8_t* source_;
  int left_;
  int top_;
};

// The whole-sample vector at or before `mv`.
constexpr MotionVector WholePart(MotionVector mv) { return MakeMv(mv.x & ~3, mv.y & ~3); }

// A start that matches no better than this is probably far from the true motion.
inline constexpr uint32_t kWideSearchSad = 1200;

struct StepHalvingSettings {
  int range;  // Whole samples. It bounds the search to the right and downwards only.
  MvLimits limits;
  uint32_t lambdaMv;
};

struct MatchedVector {
  MotionVector mv;
  MotionCost cost;
};

// Walks downhill in steps of 8, 4, 2 and 1 samples, or from 2 if the start matches well. Rates
// count from `start`, which may be fractional; the result is a whole-sample vector.
MatchedVector PatternSearchStepHalving(const WholeMbMatcher& matcher, const Frame& reference,
                                       const StepHalvingSettings& settings, MotionVector start,
                                       uint32_t start_sad);

}  // namespace jvt
