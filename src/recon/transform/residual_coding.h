// The encoder's way from a prediction residual to levels, and on to the residual that a decoder
// will reconstruct from them.
//
// Residuals lie in -255..255. Those of a macroblock have rows of 16 entries, those of a block are
// 16 entries in raster order. Every array starts on a 16-byte boundary, and every output is written
// whatever the result.
#pragma once

#include <cstdint>

#include "core/coeff_levels.h"
#include "core/qp.h"
#include "core/slice_type.h"
#include "recon/transform/inverse.h"
#include "recon/transform/quantize.h"

namespace jvt {

// Two 4x4 luma blocks of an intra macroblock; to code one, pass the same arrays for A and B.
// Nothing is dropped for its cost.
NonzeroPair EncodeLumaBlockPair(const int16_t* residual_a, const int16_t* residual_b, PackedQp qp,
                                SliceType slice_type, int16_t* recon_a, int16_t* recon_b,
                                int16_t* levels_a, int16_t* levels_b);

// Fills `lumaDc` and `luma`, and returns the luma pattern: 15 if there is an AC level, else 0.
// Below QP 10 a DC level may be more than CAVLC can write; the encoder then codes the macroblock
// at a higher QP.
int EncodeIntra16x16Luma(const int16_t* residual, PackedQp qp, int16_t* recon,
                         MbCoeffLevels& levels);

// The luma of an inter macroblock. Fills `luma`, drops what is not worth its bits and returns the
// luma pattern. A quadrant that the pattern leaves out may still hold levels; they do not count.
int EncodeLumaMb(const int16_t* residual, PackedQp qp, int16_t* recon, MbCoeffLevels& levels);

// One coding of a macroblock's chroma. Cb and Cr alternate in the sample arrays.
struct ChromaCodingRecord {
  // Set by the caller.
  SliceType sliceType;
  PackedQp qpc;

  // Written by ChooseIntraChromaMode. Otherwise the caller sets `residual`.
  uint8_t intraChromaMode;
  int cost;
  alignas(16) uint8_t prediction[kMbChromaSamples];
  alignas(16) int16_t residual[kMbChromaSamples];

  // Written by EncodeChromaMb.
  int codedPattern;
  alignas(16) int16_t reconResidual[kMbChromaSamples];
  alignas(16) ChromaAcLevels acLevels;
  alignas(16) ChromaDcLevels dcLevels;
};

// The AC levels of a component are dropped if they are not worth their bits; DC levels never are.
// Below QPc 4 a DC level may be more than CAVLC can write, as for Intra 16x16 luma.
void EncodeChromaMb(ChromaCodingRecord& record);

void StoreChromaLevels(const ChromaCodingRecord& record, MbCoeffLevels& levels);

}  // namespace jvt
