// The conferencing client's composite pictures: two to four sub-frames stacked vertically.
#pragma once

#include <optional>

#include "encoder/comp_params.h"
#include "encoder/encoder_mb_context.h"

namespace jvt {

struct Palaver1x4Config {
  static constexpr int kMaxSubFrames = 4;

  int subFrameWidth = 0;  // Luma samples.
  int subFrameHeight = 0;

  int WidthInMbs() const { return subFrameWidth / kMbSize; }
  int MbsPerSubFrame() const { return WidthInMbs() * (subFrameHeight / kMbSize); }
  bool InFirstRow(int mb_addr) const { return mb_addr % MbsPerSubFrame() < WidthInMbs(); }

  // Of the sub-frame that holds the macroblock.
  SubFrameBounds BoundsAt(int mb_addr) const {
    const int first_row = mb_addr / MbsPerSubFrame() * subFrameHeight;
    const bool in_last_row = InFirstRow(mb_addr + WidthInMbs());
    return {first_row, first_row + subFrameHeight - 1, InFirstRow(mb_addr) || in_last_row};
  }
};

// The layout that the usage and the picture size imply, if any.
std::optional<Palaver1x4Config> DetectSubFrameLayout(const compParams& params);

}  // namespace jvt
