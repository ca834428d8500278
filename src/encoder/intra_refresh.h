// Intra refresh: a few macroblocks of every P picture are coded intra, at positions that move on
// picture by picture, so that damage at the receiver heals without a key frame.
#pragma once

#include <span>
#include <vector>

#include "encoder/comp_params.h"
#include "encoder/slice_split.h"

namespace jvt {

class IntraRefreshPositions {
 public:
  IntraRefreshPositions(IntraRefresh mode, int mb_count) : mode_(mode), mb_count_(mb_count) {}

  // Whether this macroblock of the current P picture is due.
  bool Refreshes(const MbRange& slice, int slice_index, int mb_addr) const;

  // After a P picture that had these slices.
  void Advance(std::span<const MbRange> slices);

 private:
  IntraRefresh mode_;
  int mb_count_;
  int position_ = 0;
  std::vector<int> slice_offsets_;  // From each slice's first macroblock; 0 where absent.
};

}  // namespace jvt
