// The weighted-prediction parameters of one slice (H.264 8.4.2.3).
#pragma once

#include <cstdint>

#include "core/motion_records.h"

namespace jvt {

enum class BiPredWeighting : uint8_t { kNone, kExplicit, kImplicit };  // weighted_bipred_idc

// Components are Y, Cb, Cr. The tables are filled only for the active references, and only when
// one of the two switches is on.
struct PredWeights {
  bool weightedPred = false;                                // In P slices only.
  BiPredWeighting weightedBipred = BiPredWeighting::kNone;  // In B slices only.
  int luma_log2_weight_denom = 0;
  int chroma_log2_weight_denom = 0;
  int16_t weight[2][kMaxRefs][3] = {};  // By list, reference index, component.
  int16_t offset[2][kMaxRefs][3] = {};
  // By list, list-0 index, list-1 index, component: that list's weight in a bi-prediction.
  int16_t biWeight[2][kMaxRefs][kMaxRefs][3] = {};
};

inline constexpr PredWeights kNoWeighting{};

}  // namespace jvt
