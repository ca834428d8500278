// Corrects luma from the gamma of the stream to that of the destination.
#pragma once

#include <array>
#include <cstdint>

#include "lumivex/types.h"

namespace jvt {

using lumivex::kGamma22;
inline constexpr lumivex::Fixed kGamma222 = 0x238e4;  // The transfer function of ITU-R BT.709.

struct GammaCorrection {
  bool fullRange = false;  // Of the stream's luma.
  lumivex::Fixed source = kGamma22;
  lumivex::Fixed ratio = lumivex::kFixedOne;       // Source over destination.
  std::array<uint8_t, 256> lumaTable{};            // For `tableRatio`.
  lumivex::Fixed tableRatio = lumivex::kFixedOne;  // 1 until a table is built.

  bool Needed() const { return ratio != lumivex::kFixedOne; }
  // Null unless a table has been built for the present ratio: a ratio that has changed since would
  // otherwise be drawn with the old table, or with one that was never built.
  const std::array<uint8_t, 256>* Table() const {
    return Needed() && tableRatio == ratio ? &lumaTable : nullptr;
  }
};

// 2.22 counts as 2.2, and the ratio is kept within 0.25 and 4.
lumivex::Fixed GammaRatio(lumivex::Fixed source, lumivex::Fixed destination);

void BuildGammaTables(GammaCorrection& gamma);

}  // namespace jvt
