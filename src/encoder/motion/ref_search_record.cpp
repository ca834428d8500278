#include "encoder/motion/ref_search_record.h"

#include <algorithm>
#include <bit>

#include "platform/processor.h"

namespace jvt {
namespace {

constexpr size_t GroupsFor(size_t points) { return (points + kGroupSize - 1) / kGroupSize; }

uint64_t KeyOf(MotionVector mv, int tag) {
  return static_cast<uint64_t>(tag) << 32 | std::bit_cast<uint32_t>(mv);
}

// The index of `key` among the first `count` keys, or `count`.
int FindKey(const uint64_t* keys, int count, uint64_t key) {
  int index = 0;
  while (index < count && keys[index] != key) ++index;
  return index;
}

}  // namespace

RefSearchRecord::RefSearchRecord(const SearchSettings& settings, size_t pattern_count)
    : settings_(settings),
      pattern_table_(AllocAligned<SadGroup>(GroupsFor(pattern_count))),
      neighbours_(AllocAligned<SadGroup>(kNeighbourSlots + 1)) {}

void RefSearchRecord::Reset(const EncoderMbContext& mb, const Frame& reference,
                            const MvLimits& limits, const ListSearchPlan& plan) {
  plan_ = plan;
  matcher_.Aim(mb, reference, limits);
  pattern_detail_ = SadDetail::kNone;
  neighbour_count_ = result_count_ = 0;
}

BestVector RefSearchRecord::SearchPartitionCached(int row, const MvRate& rate, bool keep) {
  if (!keep) return RefinePartitionSearch(row, rate);
  const uint64_t key = KeyOf(rate.predicted, row);
  const int slot = FindKey(result_keys_.data(), result_count_, key);
  if (slot < result_count_) return results_[slot];
  const BestVector best = RefinePartitionSearch(row, rate);
  if (slot < kResultSlots) {
    result_keys_[slot] = key;
    results_[slot] = best;
    ++result_count_;
  }
  return best;
}

BestVector RefSearchRecord::RefinePartitionSearch(int row, const MvRate& rate) {
  const SadDetail detail =
      row < kLargePartitionRows ? plan_.leastDetail : SadDetail::kAllPartitions;
  const auto scan = UseSse2() ? SearchAroundPredictorSSE2 : SearchAroundPredictor;
  BestVector best = scan(FillPatternSadTable(detail), row, rate);
  if (!plan_.refine) return best;
  const auto improve = UseSse2() ? ImproveVectorSSE2 : ImproveVector;
  RefineByStep(settings_, best.mv, [&](int step) {
    best = improve(ComputeNeighbourSads(best.mv, step, detail), row, rate, best);
  });
  return best;
}

std::span<const SadGroup> RefSearchRecord::FillPatternSadTable(SadDetail detail) {
  const std::span table(pattern_table_.get(), GroupsFor(plan_.pattern.size()));
  if (pattern_detail_ >= detail) return table;
  pattern_detail_ = detail;
  for (size_t i = 0; i < table.size(); ++i) {
    matcher_.PlacePattern(plan_.centre, plan_.pattern.subspan(i * kGroupSize), 4 * settings_.radius,
                          table[i]);
    matcher_.MeasureWhole(detail, table[i]);
  }
  return table;
}

const SadGroup& RefSearchRecord::ComputeNeighbourSads(MotionVector centre, int step,
                                                      SadDetail detail) {
  const uint64_t key = KeyOf(centre, step);
  const int slot = FindKey(neighbour_keys_.data(), neighbour_count_, key);
  SadGroup& group = neighbours_[slot];
  if (slot == neighbour_count_) {
    matcher_.PlaceNeighbours(centre, step, group);
    if (slot < kNeighbourSlots) neighbour_keys_[neighbour_count_++] = key;
  }
  if (group.detail < detail) matcher_.MeasureNeighbours(centre, step, detail, group);
  return group;
}

}  // namespace jvt
