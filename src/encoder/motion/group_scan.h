// Finds the cheapest of the measured vectors: a partition's SAD plus the vector's rate term.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "encoder/motion/mv_rate.h"
#include "encoder/motion/sad_group.h"
#include "encoder/rd_cost.h"

namespace jvt {

struct BestVector {
  MotionVector mv;
  uint32_t cost = kNoCost;
};

// Of two equally cheap vectors the one nearer to the predictor is better; else `best` stays.
inline void KeepBetter(BestVector candidate, MotionVector predicted, BestVector& best) {
  const auto distance = [predicted](MotionVector mv) {
    return RatedMagnitude(mv.x - predicted.x) + RatedMagnitude(mv.y - predicted.y);
  };
  if (candidate.cost < best.cost ||
      (candidate.cost == best.cost && distance(candidate.mv) < distance(best.mv))) {
    best = candidate;
  }
}

// The best vector of a whole pattern for the partition of `row`, by that rule.
BestVector SearchAroundPredictor(std::span<const SadGroup> groups, int row, const MvRate& rate);
BestVector SearchAroundPredictorSSE2(std::span<const SadGroup> groups, int row, const MvRate& rate);

// The first of the group's cheapest vectors if it is strictly cheaper than `best`, else `best`.
BestVector ImproveVector(const SadGroup& group, int row, const MvRate& rate, BestVector best);
BestVector ImproveVectorSSE2(const SadGroup& group, int row, const MvRate& rate, BestVector best);

// The same for all large partitions at once; the arrays are by row.
using LargeRates = std::array<MvRate, kLargePartitionRows>;  // Alike but for their predictors.
using LargeVectors = std::array<BestVector, kLargePartitionRows>;
void ImproveLargeVectors(const SadGroup& group, const LargeRates& rates, LargeVectors& best);
void ImproveLargeVectorsSSE2(const SadGroup& group, const LargeRates& rates, LargeVectors& best);

}  // namespace jvt
