// The picture order count of a frame (H.264 8.2.1).
#pragma once

#include "core/parameter_sets.h"
#include "core/slice_header.h"
#include "platform/result.h"

namespace jvt {

inline constexpr int kMaxPocType = 2;

// What one picture leaves to the next; all zero before an IDR picture.
struct PocState {
  int gopPoc = 0;  // PicOrderCnt of the latest picture: the smaller of these two.
  int topFieldOrderCnt = 0;
  int bottomFieldOrderCnt = 0;
  int prevPicOrderCntMsb = 0;  // Type 0; of the latest reference picture.
  int prevPicOrderCntLsb = 0;
  int prevFrameNumOffset = 0;  // Types 1 and 2.
  int prevFrameNum = 0;
};

// Advances `state` over the picture of `header`. Counts that leave 32 bits, which only a damaged
// stream has, wrap. kUnsupported, and no change, for a type above kMaxPocType.
Result BufMgtDecodePoc(const SliceHeader& header, const SeqParamSet& sps, PocState& state);

// The state once the latest picture's marking reset has moved its order count to 0.
PocState PocStateAfterReset(const PocState& state);

}  // namespace jvt
