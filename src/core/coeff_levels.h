// The coefficient levels of one macroblock, and the residual that they stand for.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/block_geometry.h"

namespace jvt {

// Every block is in zig-zag order. Position 0 of a block whose DC is coded apart (Intra 16x16
// luma, chroma) carries no level. Levels mean something only where the coded block pattern says
// so; elsewhere they may be left over from an earlier macroblock.
//
// An I_PCM macroblock keeps its samples here, in raster order across `luma`, `chromaAc[0]` (Cb)
// and `chromaAc[1]` (Cr).
struct alignas(16) MbCoeffLevels {
  int16_t lumaDc[kBlockCoeffs];
  int16_t luma[kLumaBlocks][kBlockCoeffs];           // Blocks in block order.
  int16_t chromaAc[2][kChromaBlocks][kBlockCoeffs];  // Cb, Cr; blocks in raster order.
  int16_t chromaDc[2][kChromaBlocks];
};

// Residual samples in rows of 16, chroma interleaved like the picture's. They are never clipped;
// the sum with the prediction is.
struct alignas(16) MbResidualBuffer {
  int16_t luma[kMbLumaSamples];
  int16_t chroma[kMbChromaSamples];
};

// Zeroes `count` blocks of sixteen values.
inline void ClearCoefficientBlocks(int16_t* blocks, int count) {
  std::memset(blocks, 0, sizeof(int16_t) * kBlockCoeffs * count);
}

}  // namespace jvt
