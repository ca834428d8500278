// The vectors that a search may return.
#pragma once

#include <algorithm>

#include "core/motion_records.h"
#include "encoder/encoder_mb_context.h"

namespace jvt {

// The vertical range of the highest levels, in whole samples (H.264 Table A-1).
inline constexpr int kLargestMvRange = 511;

// Of compParams::mvRangeMax, which is 0 where no level has been decided.
constexpr int VerticalMvRange(int mv_range_max) {
  return mv_range_max > 0 ? std::min(mv_range_max, kLargestMvRange) : kLargestMvRange;
}

// Every limit admits the zero vector.
class MvLimits {
 public:
  // `mv_range_max` is compParams::mvRangeMax: the vertical range in whole samples.
  explicit MvLimits(int mv_range_max = kLargestMvRange) {
    const int range = VerticalMvRange(mv_range_max);
    whole_y_ = fractional_y_ = {-4 * range, 4 * range};
  }

  // Also keeps a P macroblock of a sub-frame, filter taps included, from reading outside it.
  MvLimits For(const EncoderMbContext& mb) const {
    if (!mb.subFrame || mb.sliceType == SliceType::kB) return *this;
    const int top = kMbSize * mb.mbY, bottom = top + kMbSize - 1;
    MvLimits limits = *this;
    limits.whole_y_.Narrow(4 * (mb.subFrame->firstRow - top), 4 * (mb.subFrame->lastRow - bottom));
    limits.fractional_y_.Narrow(4 * (mb.subFrame->FirstInnerRow() - top),
                                4 * (mb.subFrame->LastInnerRow() - bottom) + 3);
    return limits;
  }

  bool Allows(MotionVector mv) const {
    return kX.Holds(mv.x, 0) && (mv.y & 3 ? fractional_y_ : whole_y_).Holds(mv.y, 0);
  }

  // True only if it allows every vector within `reach` quarter samples of `centre`.
  bool AllowsAllAround(MotionVector centre, int reach) const {
    return kX.Holds(centre.x, reach) && fractional_y_.Holds(centre.y, reach);
  }

  // The allowed vector nearest to a whole-sample one.
  MotionVector ClampWhole(MotionVector mv) const {
    return MakeMv(std::clamp<int>(mv.x, kX.low, kX.high & ~3),
                  std::clamp<int>(mv.y, whole_y_.low, whole_y_.high));
  }

 private:
  struct Span {
    int low, high;  // Quarter samples, both inclusive.

    bool Holds(int value, int reach) const { return value - reach >= low && value + reach <= high; }
    void Narrow(int other_low, int other_high) {
      low = std::max(low, other_low);
      high = std::min(high, other_high);
    }
  };

  // A quarter of what every level allows, so that no difference of two vectors is too large to
  // code.
  static constexpr Span kX = {-2048, 2047};

  Span whole_y_;
  Span fractional_y_;
};

// Whether the eight neighbours at `step` lie strictly within `range` each way; quarter samples.
constexpr bool IsMvInsideWindow(MotionVector mv, int range, int step) {
  return mv.x - step > -range && mv.y - step > -range && mv.x + step < range && mv.y + step < range;
}

}  // namespace jvt
