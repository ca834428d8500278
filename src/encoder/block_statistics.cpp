#include "encoder/block_statistics.h"

namespace jvt {
namespace {

// Of the four blocks in one row of blocks. Whole columns are summed first, side by side.
std::array<Moments, 4> BlockRowMoments(const uint8_t* samples, int stride) {
  uint16_t sums[kMbSize] = {};
  uint32_t squares[kMbSize] = {};
  for (int y = 0; y < 4; ++y, samples += stride) {
    for (int x = 0; x < kMbSize; ++x) {
      sums[x] += samples[x];
      squares[x] += static_cast<uint16_t>(samples[x] * samples[x]);
    }
  }
  std::array<Moments, 4> blocks;
  for (int x = 0; x < kMbSize; ++x) blocks[x / 4].Add({sums[x], squares[x]});
  return blocks;
}

}  // namespace

MbActivity ComputeMbActivity(const uint8_t* luma, int stride) {
  MbActivity activity;
  std::array<Moments, 4> quadrants;
  for (int row = 0; row < 4; ++row, luma += 4 * stride) {
    const std::array<Moments, 4> blocks = BlockRowMoments(luma, stride);
    for (int column = 0; column < 4; ++column) {
      activity.variance4x4[4 * row + column] = blocks[column].Variance(16);
      quadrants[BlockAt(column, row) / 4].Add(blocks[column]);
    }
  }
  for (int q = 0; q < 4; ++q) activity.variance8x8[q] = quadrants[q].Variance(64);
  return activity;
}

}  // namespace jvt
