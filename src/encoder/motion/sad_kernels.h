// Block matching: sums of absolute differences between source samples and a prediction that is
// formed on the way. `source` has rows of 16 bytes, those of a macroblock 16-byte aligned.
#pragma once

#include <cstdint>

#include "encoder/motion/sad_group.h"
#include "mc/luma_window.h"

namespace jvt {

uint32_t Sad16x16(const uint8_t* source, const LumaView& prediction);
uint32_t Sad16x16SSE2(const uint8_t* source, const LumaView& prediction);

// Against the average of two predictions, rounded up, which may be the same. Width and height are
// 16, 8 or 4.
uint32_t SadBiBlock(const uint8_t* source, const LumaView& first, const LumaView& second, int width,
                    int height);
uint32_t SadBiBlockSSE2(const uint8_t* source, const LumaView& first, const LumaView& second,
                        int width, int height);

// Fill the rows of the large partitions from `group.count` predictions of the macroblock.
void Sad8x8Quads(const uint8_t* source, const LumaView* predictions, SadGroup& group);
void Sad8x8QuadsSSE2(const uint8_t* source, const LumaView* predictions, SadGroup& group);

// Likewise all rows.
void Sad4x4x16(const uint8_t* source, const LumaView* predictions, SadGroup& group);
void Sad4x4x16SSE2(const uint8_t* source, const LumaView* predictions, SadGroup& group);

// Derives the rows of the larger partitions from those of the 4x4 or the 8x8 blocks, for both
// forms: `add(sum, a, b)` makes row `sum` the sum of two others.
template <class AddRows>
void SumPartitionSads(SadDetail detail, AddRows add) {
  if (detail == SadDetail::kAllPartitions) {
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      const int block = kRow4x4 + 4 * quadrant, half = 2 * quadrant;
      add(kRow8x4 + half, block, block + 1);
      add(kRow8x4 + half + 1, block + 2, block + 3);
      add(kRow4x8 + half, block, block + 2);
      add(kRow4x8 + half + 1, block + 1, block + 3);
      add(kRow8x8 + quadrant, kRow8x4 + half, kRow8x4 + half + 1);
    }
  }
  add(kRow16x8, kRow8x8, kRow8x8 + 1);
  add(kRow16x8 + 1, kRow8x8 + 2, kRow8x8 + 3);
  add(kRow8x16, kRow8x8, kRow8x8 + 2);
  add(kRow8x16 + 1, kRow8x8 + 1, kRow8x8 + 3);
  add(kRow16x16, kRow16x8, kRow16x8 + 1);
}

}  // namespace jvt
