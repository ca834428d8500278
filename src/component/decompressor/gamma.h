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
  lumivex::Fixed ratio = lumivex::kFixedOne;  // Source over destination.
  std::array<uint8_t, 256> lumaTable{};       // For the ratio at the last BuildGammaTables.

  bool Needed() const { return ratio != lumivex::kFixedOne; }
};

// 2.22 counts as 2.2, and the ratio is kept within 0.25 and 4.
lumivex::Fixed GammaRatio(lumivex::Fixed source, lumivex::Fixed destination);

void BuildGammaTables(GammaCorrection& gamma);

}  // namespace jvt
