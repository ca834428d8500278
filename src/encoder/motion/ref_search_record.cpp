/*
 * Finds the best vector for a partition row by scanning a table of pattern SADs, then stepping
 * round the winner. SADs are measured when a row first needs them, at the detail it needs, and are
 * reused by later rows. Reset must come before the first search of each macroblock, since it aims
 * the matcher and empties the caches.
 */
#include "encoder/motion/ref_search_record.h"

#include "platform/processor.h"

namespace jvt {
namespace {

constexpr size_t GroupsFor(size_t points) { return (points + kGroupSize - 1) / kGroupSize; }

}  // namespace

RefSearchRecord::RefSearchRecord(const SearchSettings& settings, size_t pattern_count)
    : settings_(settings),
      pattern_table_(AllocAligned<SadGroup>(GroupsFor(pattern_count))),
      neighbours_(AllocAligned<SadGroup>(kNeighbourSlots + 1)) {}

// The plan's pattern may hold no more points than the constructor was told, since the table was
// sized for that, and its storage must outlive the searches.
void RefSearchRecord::Reset(const EncoderMbContext& mb, const Frame& reference,
                            const MvLimits& limits, const ListSearchPlan& plan) {
  plan_ = plan;
  matcher_.Aim(mb, reference, limits);
  pattern_detail_ = SadDetail::kNone;
  neighbour_slots_.Clear();
  result_slots_.Clear();
}

BestVector RefSearchRecord::RefinePartitionSearch(int row, const MvRate& rate) {
  const SadDetail detail =
      row < kLargePartitionRows ? plan_.leastDetail : SadDetail::kAllPartitions;
  const auto scan = UseSse2() ? SearchAroundPredictorSSE2 : SearchAroundPredictor;
  BestVector best = scan(FillPatternSadTable(detail), row, rate);
  if (!plan_.refine) return best;
  const auto improve = UseSse2() ? ImproveVectorSSE2 : ImproveVector;
  // Each call looks round the best vector so far, so a gain at one step moves the centre of the
  // next.
  RefineByStep(settings_, best.mv, [&](int step) {
    best = improve(ComputeNeighbourSads(best.mv, step, detail), row, rate, best);
  });
  return best;
}

std::span<const SadGroup> RefSearchRecord::FillPatternSadTable(SadDetail detail) {
  const std::span table(pattern_table_.get(), GroupsFor(plan_.pattern.size()));
  // A finer table also holds the large rows, so it serves either request; a coarser one is
  // measured afresh.
  if (pattern_detail_ >= detail) return table;
  pattern_detail_ = detail;
  for (size_t i = 0; i < table.size(); ++i) {
    matcher_.PlacePattern(plan_.centre, plan_.pattern.subspan(i * kGroupSize), 4 * settings_.radius,
                          table[i]);
    matcher_.MeasureWhole(detail, table[i]);
  }
  return table;
}

// The result may be the spare entry, which a later call can overwrite.
const SadGroup& RefSearchRecord::ComputeNeighbourSads(MotionVector centre, int step,
                                                      SadDetail detail) {
  const auto slot = neighbour_slots_.Find(centre, step);
  SadGroup& group = neighbours_[slot.index];
  if (slot.isNew) matcher_.PlaceNeighbours(centre, step, group);
  if (group.detail < detail) matcher_.MeasureNeighbours(centre, step, detail, group);
  return group;
}

}  // namespace jvt
