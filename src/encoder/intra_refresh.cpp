/*
 * Tells which macroblocks of a P picture are due for intra coding, and moves the positions on by
 * one, with wrap-around, after it.
 */
#include "encoder/intra_refresh.h"

#include <algorithm>

namespace jvt {

bool IntraRefreshPositions::Refreshes(const MbRange& slice, int slice_index, int mb_addr) const {
  switch (mode_) {
    case IntraRefresh::kPerFrame:
      return mb_addr == position_;
    case IntraRefresh::kTwoPerFrame:
      return mb_addr == position_ || mb_addr == position_ + mb_count_ / 2;
    case IntraRefresh::kPerSlice:
      return mb_addr - slice.firstMb ==
             (slice_index < std::ssize(slice_offsets_) ? slice_offsets_[slice_index] : 0);
    default:
      return false;
  }
}

void IntraRefreshPositions::Advance(std::span<const MbRange> slices) {
  if (mode_ == IntraRefresh::kPerSlice) {
    // New slices start at 0 and the others keep their offset; the modulo pulls it back if the
    // slice has shrunk.
    slice_offsets_.resize(slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
      slice_offsets_[i] = (slice_offsets_[i] + 1) % slices[i].mbCount;
    }
    return;
  }
  // With 396 macroblocks, position_ runs over 0..197 and its partner over 198..395.
  const int period = mode_ == IntraRefresh::kTwoPerFrame ? std::max(mb_count_ / 2, 1) : mb_count_;
  position_ = (position_ + 1) % period;
}

}  // namespace jvt
