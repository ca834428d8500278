// From the levels of a macroblock to its residual, for the decoder and for the encoder's
// reconstruction.
//
// A residual has rows of 16 entries (chroma: Cb and Cr alternating), starts on a 16-byte boundary
// and is written whole. It is not clipped.
#pragma once

#include <cstdint>

#include "core/coeff_levels.h"
#include "core/qp.h"

namespace jvt {

// The luma blocks that may have levels. Blocks 2k and 2k + 1 are transformed together, so if one of
// them is marked the levels of both must be valid.
struct CodedBlockMask {
  uint16_t blocks = 0;  // Bit n is block n in block order.

  static constexpr uint16_t Quadrant(int quadrant) { return 0xF << (4 * quadrant); }
};

// The chroma coded block patterns.
inline constexpr int kChromaNotCoded = 0, kChromaDcOnly = 1, kChromaDcAndAc = 2;

using ChromaDcLevels = decltype(MbCoeffLevels::chromaDc);
using ChromaAcLevels = decltype(MbCoeffLevels::chromaAc);

// Reads `luma`. The residual of the blocks that are not marked is 0.
void DequantInverseLumaBlocks(const MbCoeffLevels& levels, CodedBlockMask mask, PackedQp qp,
                              int16_t* residual);

// Reads `lumaDc`, and `luma` of the blocks that are marked; the others are flat.
void DequantInverseIntra16x16Luma(const MbCoeffLevels& levels, CodedBlockMask mask, PackedQp qp,
                                  int16_t* residual);

// Reads only the levels that `pattern` says are coded.
void DequantInverseChromaMb(const ChromaDcLevels& dc_levels, const ChromaAcLevels& ac_levels,
                            int pattern, PackedQp qpc, int16_t* residual);

}  // namespace jvt
