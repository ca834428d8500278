// Picks the weights of one partition out of its slice's tables (H.264 8.4.2.3).
#pragma once

#include "core/pred_weights.h"
#include "mc/weighted_prediction.h"

namespace jvt {

enum class SamplePlane { kLuma, kChroma };

// Implicit weighting leaves the partitions that use one list alone.
inline bool WeightsSingleLists(const PredWeights& weights) {
  return weights.weightedPred || weights.weightedBipred == BiPredWeighting::kExplicit;
}

inline int Log2WeightDenom(const PredWeights& weights, SamplePlane plane) {
  return plane == SamplePlane::kLuma ? weights.luma_log2_weight_denom
                                     : weights.chroma_log2_weight_denom;
}

// The pair holds the values for the even and odd bytes of a row, as chroma interleaves Cb and Cr.
// Luma has a single value, given twice so that both planes take the same form.
inline BytePair ComponentsOf(const int16_t (&values)[3], SamplePlane plane) {
  if (plane == SamplePlane::kLuma) return {values[0], values[0]};
  return {values[1], values[2]};
}

// `ref_idx` indexes the tables directly, so the partition must use `list`. The rounding term is
// half the divisor: 16 when log_wd is 5, and 0 when it is 0 and nothing is shifted out.
inline SingleWeights SingleWeightsOf(const PredWeights& weights, SamplePlane plane, int list,
                                     int ref_idx) {
  const int log_wd = Log2WeightDenom(weights, plane);
  return {.weight = ComponentsOf(weights.weight[list][ref_idx], plane),
          .offset = ComponentsOf(weights.offset[list][ref_idx], plane),
          .round = (1 << log_wd) >> 1,
          .shift = log_wd};
}

// Both lists must be in use. Weights are looked up by the pair of references, offsets by each
// list's own. Two weighted samples are summed, hence one more bit of shift: log_wd 5 gives round
// 32 and shift 6. The offsets are averaged rounding up, so 3 and 4 give 4.
inline BiWeights BiWeightsOf(const PredWeights& weights, SamplePlane plane, int ref_idx_l0,
                             int ref_idx_l1) {
  const int log_wd = Log2WeightDenom(weights, plane);
  const BytePair o0 = ComponentsOf(weights.offset[0][ref_idx_l0], plane);
  const BytePair o1 = ComponentsOf(weights.offset[1][ref_idx_l1], plane);
  return {.weight0 = ComponentsOf(weights.biWeight[0][ref_idx_l0][ref_idx_l1], plane),
          .weight1 = ComponentsOf(weights.biWeight[1][ref_idx_l0][ref_idx_l1], plane),
          .offset = {(o0[0] + o1[0] + 1) >> 1, (o0[1] + o1[1] + 1) >> 1},
          .round = 1 << log_wd,
          .shift = log_wd + 1};
}

}  // namespace jvt
