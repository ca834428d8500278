// The motion search that serves all partitions down to 8x8 at once, on the first reference of each
// list: every vector that it tries is offered to all nine blocks of the four layouts.
#pragma once

#include <array>
#include <cstdint>

#include "encoder/comp_params.h"
#include "encoder/encoder_mb_context.h"
#include "encoder/motion/block_matcher.h"
#include "encoder/motion/direct_quadrant.h"
#include "encoder/motion/group_scan.h"
#include "encoder/motion/mv_predictors.h"
#include "encoder/motion/search_centres.h"
#include "encoder/motion/search_pattern.h"
#include "encoder/motion/search_settings.h"
#include "encoder/motion/visited_set.h"

namespace jvt {

// Belongs to one slice context.
class MotionSearch {
 public:
  // Throws std::bad_alloc.
  explicit MotionSearch(const compParams& params);

  // Once for a macroblock, when its source samples and lambda are set; which candidate is committed
  // does not matter. May refine the macroblock's MotionFieldEntry.
  void SearchMb(const EncoderMbContext& mb);

  // Before an 8x8 candidate is costed: decides how each quadrant of a B macroblock is predicted.
  void ChooseSubTypes8x8(const EncoderMbContext& mb);

  // Gives the committed candidate, of which only the class and the type within it need be set, the
  // motion that was found: lays out and fills predInfo and `mb.motion`. Returns the sum of the
  // costs (SAD plus vector rate), or kNoCost if the candidate needs a search that was given up.
  uint32_t CostCandidate(EncoderMbContext& mb, PartitionCosts& costs) const;

 private:
  // The search in one list. The arrays are by block, numbered like the rows of a SadGroup.
  struct ListSearch {
    BlockMatcher matcher;
    LargeRates rates;
    LargeVectors best;
    std::array<bool, kLargePartitionRows> wanted;
  };

  void SetUpMb(const EncoderMbContext& mb, const MvLimits& limits, uint32_t lambda_mv, int list);
  void SearchPatternPoints(const SearchCentre& centre, ListSearch& search);
  void RefineSubpel(ListSearch& search);
  void TryNeighbours(MotionVector centre, int step, ListSearch& search);
  bool PruneBiLists(int block);
  uint32_t BiPredCost(const EncoderMbContext& mb, int block);
  uint32_t BlockCost(int block, PredMode mode) const;

  SearchSettings settings_;
  SearchPattern points_;

  std::array<ListSearch, 2> lists_;
  std::array<uint32_t, kLargePartitionRows> bi_cost_{};
  std::array<uint8_t, 4> sub_mb_type_{};
  std::array<DirectQuadrant, 4> direct_;
  ForbiddenPredMode forbidden_;  // For the quadrants that are not direct.

  SadGroup group_;
  VisitedSet visited_points_;
  std::array<VisitedSet, 3> visited_centres_;  // By half the step.
};

}  // namespace jvt
