// What a conferencing peer reports about the slices that it got, and what follows for each slice
// of the next P or B picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "encoder/comp_params.h"
#include "encoder/sub_frame_layout.h"

namespace jvt {

// Slices by their first macroblock. An empty list reports nothing.
struct SliceList {
  std::array<uint16_t, kMaxNumSlicesForPalaver> firstMbs{};
  uint32_t count = 0;

  std::span<const uint16_t> Entries() const { return std::span(firstMbs).first(count); }
};

struct SliceFeedback {
  SliceList received;
  SliceList skipped;
};

// What a slice is asked to do with all its macroblocks. Skipping holds over intra coding.
struct SliceRequest {
  bool forceIntra = false;
  bool skipSlice = false;
};

// A loss is healed by coding intra: the sub-frame that it hit, or else the whole picture. Where
// the peer reports no received slices, `flagged_intra` decides.
SliceRequest RequestForSlice(const SliceFeedback& feedback,
                             const std::optional<Palaver1x4Config>& layout, int slice_count,
                             int first_mb, bool flagged_intra);

}  // namespace jvt
