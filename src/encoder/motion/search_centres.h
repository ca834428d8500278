// Where the macroblock searches start, and how far they look.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "encoder/encoder_mb_context.h"
#include "encoder/motion/mv_limits.h"
#include "encoder/motion/search_pattern.h"
#include "encoder/motion/search_settings.h"

namespace jvt {

struct SearchCentre {
  MotionVector mv;             // Whole samples, in quarter-sample units; the limits allow it.
  bool firstRingOnly = false;  // The whole neighbourhood moves alike: a wide search is in vain.

  // The points of `pattern` that are worth trying.
  std::span<const MotionVector> PointsOf(const SearchPattern& pattern) const {
    return {pattern.data(), std::min(pattern.size(), firstRingOnly ? kFirstRingPoints : SIZE_MAX)};
  }
};

// The centre for each list that the slice has. Where the predicted vector promises more than the
// coarse pass's, this searches anew from it and rewrites the macroblock's MotionFieldEntry.
std::array<SearchCentre, 2> SearchCandidateMvs16x16(const EncoderMbContext& mb,
                                                    const SearchSettings& settings,
                                                    const MvLimits& limits, uint32_t lambda_mv);

}  // namespace jvt
