// The variances of a macroblock's luma blocks: what rate control measures activity by.
#pragma once

#include <array>
#include <cstdint>

#include "core/block_geometry.h"

namespace jvt {

// The sum of a block's samples and of their squares.
struct Moments {
  uint32_t sum = 0;
  uint32_t squares = 0;

  void Add(Moments other) {
    sum += other.sum;
    squares += other.squares;
  }

  uint32_t Mean(uint32_t count) const { return (sum + count / 2) / count; }

  uint32_t Variance(uint32_t count) const {
    const uint32_t mean = Mean(count);
    return (squares + count * mean * mean - 2 * mean * sum + count / 2) / count;
  }
};

// Each is taken about the block's own rounded mean, and is rounded itself. Both in raster order.
struct MbActivity {
  std::array<uint32_t, 4> variance8x8;
  std::array<uint32_t, kLumaBlocks> variance4x4;
};

MbActivity ComputeMbActivity(const uint8_t* luma, int stride);

}  // namespace jvt
