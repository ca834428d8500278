/*
 * Takes the rounded variance of each 4x4 luma block in a macroblock and returns the smallest, that
 * of the flattest block.
 */
#include "encoder/block_statistics.h"

#include <algorithm>

namespace jvt {

int ComputeMbActivity(const uint8_t* luma, int stride) {
  uint32_t smallest = UINT32_MAX;
  for (int block = 0; block < kLumaBlocks; ++block) {
    smallest =
        std::min(smallest, BlockMoments(luma + BlockOffset(block, stride), stride, 4).Variance(16));
  }
  return static_cast<int>(smallest);
}

}  // namespace jvt
