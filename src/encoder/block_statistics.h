// The variances of a macroblock's luma blocks: what rate control measures activity by.
#pragma once

#include <array>
#include <cstdint>

#include "core/block_geometry.h"

namespace jvt {

// Each is taken about the block's own rounded mean, and is rounded itself. Both in raster order.
struct MbActivity {
  std::array<uint32_t, 4> variance8x8;
  std::array<uint32_t, kLumaBlocks> variance4x4;
};

MbActivity ComputeMbActivity(const uint8_t* luma, int stride);

}  // namespace jvt
