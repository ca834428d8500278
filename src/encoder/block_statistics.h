// The means and variances of luma blocks.
#pragma once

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

// Of a square block.
inline Moments BlockMoments(const uint8_t* block, int stride, int size) {
  Moments moments;
  for (int y = 0; y < size; ++y, block += stride) {
    for (int x = 0; x < size; ++x) moments.Add({block[x], uint32_t{block[x]} * block[x]});
  }
  return moments;
}

// The smallest variance among the 4x4 blocks of a macroblock's luma: what rate control measures
// texture by. For SSE2, `luma` and `stride` are multiples of 16.
int ComputeMbActivity(const uint8_t* luma, int stride);
int ComputeMbActivitySSE2(const uint8_t* luma, int stride);

}  // namespace jvt
