#include "encoder/motion/search_centres.h"

#include <cstdlib>

#include "encoder/motion/block_matcher.h"
#include "encoder/motion/mv_predictors.h"
#include "encoder/motion/mv_rate.h"
#include "encoder/motion/whole_mb_matcher.h"

namespace jvt {
namespace {

// In quarter samples: a predictor this near to the coarse vector adds nothing, and one this far
// from it wins whatever it matches, or the difference would be dearer than the rate term can tell.
constexpr int kNearPredictor = 8;
constexpr int kFarPredictor = 4000;

constexpr int kLargestRefinementRange = 64;  // Whole samples.

int LargestDifference(MotionVector a, MotionVector b) {
  return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// Larger pictures have larger vectors for the same motion. In quarter samples.
int AgreementThreshold(int mb_count) {
  return mb_count > 1200 ? 16 : mb_count > 396 ? 8 : mb_count > 99 ? 4 : 0;
}

// Whether the macroblocks all round move like this one.
bool NeighboursAgree(const EncoderMbContext& mb, int list) {
  const MotionField& field = mb.FrameData().motionField;
  const MotionFieldEntry& own = field.GetEntry(mb.mbAddr);
  if (!UsesList(own.predMode, list)) return false;
  const int threshold = AgreementThreshold(field.MbCount()), width = field.WidthInMbs();
  const int last_x = std::min(mb.mbX + 1, width - 1);
  const int last_y = std::min(mb.mbY + 1, mb.Picture().HeightInMbs() - 1);
  for (int y = std::max(mb.mbY - 1, 0); y <= last_y; ++y) {
    for (int x = std::max(mb.mbX - 1, 0); x <= last_x; ++x) {
      const MotionVector mv = field.GetEntry(y * width + x).mv[list];
      if (LargestDifference(mv, own.mv[list]) > threshold) return false;
    }
  }
  return true;
}

// Moves a centre up or down until the pattern round it keeps to the sub-frame, if it can.
int KeepPatternInSubFrame(const EncoderMbContext& mb, int y, int radius) {
  const SubFrameBounds& bounds = *mb.subFrame;
  const int first_row = bounds.edgeRow ? bounds.firstRow : bounds.FirstInnerRow();
  const int last_row = bounds.edgeRow ? bounds.lastRow : bounds.LastInnerRow();
  const int top = kMbSize * mb.mbY;
  return std::max(std::min(y, last_row - radius - top - kMbSize), first_row + radius - top);
}

struct ListStart {
  MotionVector mv;
  bool searchedAnew = false;
};

// The coarse pass's vector, or a new one from the predictor where that promises more.
ListStart ReviewCoarseVector(const EncoderMbContext& mb, const StepHalvingSettings& settings,
                             int list) {
  MotionFieldEntry& entry = mb.FrameData().motionField.GetEntry(mb.mbAddr);
  const MotionVector predicted = PredictMv16x16(mb, list), coarse = entry.mv[list];
  const bool has_coarse = entry.refIdx[list] != kNoRef;
  const int distance = LargestDifference(predicted, coarse);
  if (has_coarse && !UsesList(entry.predMode, list)) return {predicted};
  if (has_coarse && distance <= kNearPredictor) return {coarse};

  MotionRecord motion = {.predMode = list == 0 ? PredMode::kList0 : PredMode::kList1};
  motion.mv[list] = predicted;
  motion.refIdx[list] = 0;
  const uint32_t sad = PartitionSad(mb, {0, 0, kMbSize, kMbSize}, motion);
  if (has_coarse && distance <= kFarPredictor) {
    const uint32_t rate =
        MvRateCost(settings.lambdaMv, predicted - coarse, RefBits(ActiveRefCount(mb, list)));
    if (sad >= entry.cost[list].sad + rate) return {coarse};
  }
  const MatchedVector found = PatternSearchStepHalving(
      {mb.sourceBlockLuma, mb.mbX, mb.mbY}, *mb.refList[list][0], settings, predicted, sad);
  entry.refIdx[list] = 0;
  entry.mv[list] = found.mv;
  entry.cost[list] = found.cost;
  return {found.mv, true};
}

}  // namespace

std::array<SearchCentre, 2> SearchCandidateMvs16x16(const EncoderMbContext& mb,
                                                    const SearchSettings& settings,
                                                    const MvLimits& limits, uint32_t lambda_mv) {
  const StepHalvingSettings halving = {
      std::min(settings.mvRangeMax - settings.mvRangeRefinement, kLargestRefinementRange), limits,
      lambda_mv};
  const int lists = ListCount(mb);
  const bool composite = mb.subFrame && lists == 1;
  const bool heeds_neighbours = settings.refinesMotionField && mb.sliceInterior && !mb.subFrame;
  std::array<SearchCentre, 2> centres;
  for (int list = 0; list < lists; ++list) {
    const ListStart start = settings.refinesMotionField ? ReviewCoarseVector(mb, halving, list)
                                                        : ListStart{PredictMv16x16(mb, list)};
    const int y = composite ? KeepPatternInSubFrame(mb, start.mv.y >> 2, settings.mvRangeRefinement)
                            : start.mv.y / 4;
    centres[list].mv = limits.ClampWhole(MakeMv(start.mv.x / 4 * 4, 4 * y));
    if (!heeds_neighbours || start.searchedAnew || !NeighboursAgree(mb, list)) continue;
    centres[list].firstRingOnly = true;
    // If the coarse pass had no use for the other list, a wide search there is in vain too.
    if (mb.FrameData().motionField.GetEntry(mb.mbAddr).predMode != PredMode::kBi) {
      centres[1 - list].firstRingOnly = true;
    }
  }
  return centres;
}

}  // namespace jvt
