// The search of one macroblock in one reference picture. Every vector that is tried is measured
// for all partitions at once and kept, so that each shape after the first finds its SADs waiting.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "encoder/motion/block_matcher.h"
#include "encoder/motion/group_scan.h"
#include "encoder/motion/search_settings.h"
#include "encoder/motion/slot_index.h"
#include "platform/aligned_memory.h"

namespace jvt {

// What is the same for all references of a list in one macroblock.
struct ListSearchPlan {
  MotionVector centre;
  std::span<const MotionVector> pattern;
  SadDetail leastDetail = SadDetail::kLargePartitions;  // Finer rows are measured when asked for.
  bool refine = true;
};

class RefSearchRecord {
 public:
  // Throws std::bad_alloc.
  RefSearchRecord(const SearchSettings& settings, size_t pattern_count);

  // Forgets the last macroblock.
  void Reset(const EncoderMbContext& mb, const Frame& reference, const MvLimits& limits,
             const ListSearchPlan& plan);

  // The best vector for the partition of `row`. The result is remembered if `keep` is set: only the
  // rate's predictor may differ between the calls for one macroblock.
  BestVector SearchPartitionCached(int row, const MvRate& rate, bool keep) {
    if (!keep) return RefinePartitionSearch(row, rate);
    const auto slot = result_slots_.Find(rate.predicted, row);
    if (slot.isNew) results_[slot.index] = RefinePartitionSearch(row, rate);
    return results_[slot.index];
  }

  BlockMatcher& Matcher() { return matcher_; }

 private:
  static constexpr int kNeighbourSlots = 64;
  static constexpr int kResultSlots = 20;

  BestVector RefinePartitionSearch(int row, const MvRate& rate);
  std::span<const SadGroup> FillPatternSadTable(SadDetail detail);
  const SadGroup& ComputeNeighbourSads(MotionVector centre, int step, SadDetail detail);

  SearchSettings settings_;
  ListSearchPlan plan_;
  BlockMatcher matcher_;

  AlignedArray<SadGroup> pattern_table_;
  SadDetail pattern_detail_ = SadDetail::kNone;

  // Each cache has one entry more than its slots, for what no longer fits.
  AlignedArray<SadGroup> neighbours_;
  SlotIndex<kNeighbourSlots> neighbour_slots_;  // By centre and step.
  std::array<BestVector, kResultSlots + 1> results_;
  SlotIndex<kResultSlots> result_slots_;  // By predictor and row.
};

}  // namespace jvt
