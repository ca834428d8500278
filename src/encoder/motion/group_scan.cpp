/*
 * Scans measured groups lane by lane for the cheapest vector in plain code, which the SSE2 forms
 * fall back on when their 16-bit costs saturate.
 */
#include "encoder/motion/group_scan.h"

namespace jvt {

BestVector SearchAroundPredictor(std::span<const SadGroup> groups, int row, const MvRate& rate) {
  BestVector best;
  for (const SadGroup& group : groups) {
    for (int lane = 0; lane < group.count; ++lane) {
      // A SAD equal to the best cost is not skipped: with a rate of zero it would tie, and
      // KeepBetter then decides by distance.
      if (group.sad[row][lane] > best.cost) continue;
      const MotionVector mv = group.mv[lane];
      KeepBetter({mv, group.sad[row][lane] + rate.Cost(mv)}, rate.predicted, best);
    }
  }
  return best;
}

BestVector ImproveVector(const SadGroup& group, int row, const MvRate& rate, BestVector best) {
  for (int lane = 0; lane < group.count; ++lane) {
    // The comparison below is strict, so the earliest lane wins a tie and an equal `best` stays.
    const uint32_t cost = group.sad[row][lane] + rate.Cost(group.mv[lane]);
    if (cost < best.cost) best = {group.mv[lane], cost};
  }
  return best;
}

void ImproveLargeVectors(const SadGroup& group, const LargeRates& rates, LargeVectors& best) {
  for (int row = 0; row < kLargePartitionRows; ++row) {
    best[row] = ImproveVector(group, row, rates[row], best[row]);
  }
}

}  // namespace jvt
