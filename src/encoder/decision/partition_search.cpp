/*
 * Finds motion for a committed candidate by one of three ways: an integer search where quadrants
 * may be split, a plain motion search, or the frame pass's motion where the constructor built
 * neither. BeginMb comes before a macroblock's candidates, because it hands the macroblock to
 * whichever search exists. Only the integer path can turn a found result into kNoCost afterwards,
 * when split vectors lie too far apart.
 */
#include "encoder/decision/partition_search.h"

#include <algorithm>
#include <span>

#include "core/parameter_sets.h"
#include "encoder/motion/frame_pass_motion.h"
#include "encoder/rd_cost.h"

namespace jvt {
namespace {

constexpr int kHighestLevelWithRectLimit = 30;

int SubMbRectLimit(const compParams& params) {
  // A level_idc of 0 or one above 30 leaves the candidates unlimited, as does any other profile.
  const bool limited = (params.profile_idc == kBaselineIdc || params.profile_idc == kExtendedIdc) &&
                       params.level_idc > 0 && params.level_idc <= kHighestLevelWithRectLimit;
  return limited ? params.maxSubMbRectSize : 0;
}

// Each component of the records' vectors in the list, as pick(a, b) folds them.
template <typename Pick>
MotionVector FoldVectorComponents(std::span<const MotionRecord> records, int list, Pick pick) {
  // Seeds the fold, so `records` must hold at least one record.
  MotionVector folded = records[0].mv[list];
  for (const MotionRecord& record : records.subspan(1)) {
    folded = {pick(folded.x, record.mv[list].x), pick(folded.y, record.mv[list].y)};
  }
  return folded;
}

MotionVector MinVectorComponents(std::span<const MotionRecord> records, int list) {
  return FoldVectorComponents(records, list, [](int16_t a, int16_t b) { return std::min(a, b); });
}

MotionVector MaxVectorComponents(std::span<const MotionRecord> records, int list) {
  return FoldVectorComponents(records, list, [](int16_t a, int16_t b) { return std::max(a, b); });
}

// In whole samples, with the taps of the interpolation filter.
int VectorSpread(int lowest, int highest) {
  constexpr int kFilterTaps = 6;
  // The shift floors, also below zero: quarter-sample vectors from -3 to 9 give 2 - (-1) + 6 = 9.
  return (highest >> 2) - (lowest >> 2) + kFilterTaps;
}

}  // namespace

PartitionSearch::PartitionSearch(const compParams& params)
    : max_sub_mb_rect_size_(SubMbRectLimit(params)) {
  if (SearchesSub8x8(params.interDecision)) {
    integer_search_.emplace(params);
  } else if (params.interDecision != InterDecision::kFast) {
    motion_search_.emplace(params);
  }
}

void PartitionSearch::BeginMb(const SearchOptions& options, const EncoderMbContext& mb) {
  if (integer_search_) integer_search_->SetUpIntegerSearch(options, mb);
  if (motion_search_) motion_search_->SearchMb(mb);
}

uint32_t PartitionSearch::SearchCandidate(EncoderMbContext& mb, PartitionCosts& costs) {
  if (motion_search_) {
    if (mb.typeInfo->HasSubMbTypes()) motion_search_->ChooseSubTypes8x8(mb);
    return motion_search_->CostCandidate(mb, costs);
  }
  if (!integer_search_) return ApplyFramePassMotion(mb, costs);
  const uint32_t cost = integer_search_->IntegerMotionSearchMb(mb, costs);
  // Checked only after the search, since it needs the vectors just chosen.
  const bool refused = max_sub_mb_rect_size_ != 0 && !CheckSubMbRectSize(mb, max_sub_mb_rect_size_);
  return refused ? kNoCost : cost;
}

bool CheckSubMbRectSize(const MbContext& mb, int limit) {
  // Four records or fewer mean that no quadrant is split.
  if (mb.predInfo->recordCount <= 4) return true;
  const MotionRecord* first = mb.motion;
  for (const uint8_t count : mb.typeInfo->subRecordCount) {
    const std::span records(first, count);
    // Advances for unsplit quadrants too, so that `first` stays in step with the counts.
    first += count;
    for (int list = 0; list < 2 && count > 1; ++list) {
      if (!UsesList(records[0].predMode, list)) continue;
      const MotionVector lowest = MinVectorComponents(records, list);
      const MotionVector highest = MaxVectorComponents(records, list);
      const int area = VectorSpread(lowest.x, highest.x) * VectorSpread(lowest.y, highest.y);
      if (area > limit) return false;
    }
  }
  return true;
}

}  // namespace jvt
