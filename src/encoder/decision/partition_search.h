// The motion search that the options select, behind one face.
#pragma once

#include <cstdint>
#include <optional>

#include "encoder/comp_params.h"
#include "encoder/encoder_mb_context.h"
#include "encoder/motion/integer_search.h"
#include "encoder/motion/motion_search.h"

namespace jvt {

// Whether the search that the options select can split a quadrant.
constexpr bool SearchesSub8x8(InterDecision decision) {
  return decision == InterDecision::kRd || decision == InterDecision::kFastRd ||
         decision == InterDecision::kFastRdCoarse;
}

class PartitionSearch {
 public:
  // Throws std::bad_alloc.
  explicit PartitionSearch(const compParams& params);

  void BeginMb(const SearchOptions& options, const EncoderMbContext& mb);

  // Only where SearchesSub8x8.
  void AllowSub8x8() { integer_search_->AllowSub8x8(); }

  // Gives the committed candidate its motion and returns what that costs: kNoCost if there is none
  // that it may use.
  uint32_t SearchCandidate(EncoderMbContext& mb, PartitionCosts& costs);

 private:
  std::optional<IntegerSearchContext> integer_search_;
  std::optional<MotionSearch> motion_search_;  // Without either, the frame pass has the motion.
  int max_sub_mb_rect_size_;                   // 0: no limit.
};

// Whether the vectors of each split quadrant lie so close together that a decoder reads no more
// than `limit` reference samples for it (MaxSubMbRectSize, H.264 A.3.3).
bool CheckSubMbRectSize(const MbContext& mb, int limit);

}  // namespace jvt
