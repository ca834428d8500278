// The sums of squared differences by which trials are measured. Every array starts on a 16-byte
// boundary.
#pragma once

#include <cstdint>

#include "core/block_geometry.h"
#include "platform/processor.h"

namespace jvt {

// Of two blocks of `rows` (at most 16) rows of 16 samples, back to back.
uint32_t SsdBlock16(const uint8_t* a, const uint8_t* b, int rows);
uint32_t SsdBlock16SSE2(const uint8_t* a, const uint8_t* b, int rows);

// Of `count` residual samples (a multiple of 16, at most 256) and what coding has made of them.
// The two differ by less than 2048.
uint32_t SsdResidual(const int16_t* a, const int16_t* b, int count);
uint32_t SsdResidualSSE2(const int16_t* a, const int16_t* b, int count);

// The two sizes that trials measure, in the form that the processor runs best.
inline uint32_t SsdResidual16x16(const int16_t* a, const int16_t* b) {
  return (UseSse2() ? SsdResidualSSE2 : SsdResidual)(a, b, kMbLumaSamples);
}
inline uint32_t Ssd4x4Residual(const int16_t* a, const int16_t* b) {
  return (UseSse2() ? SsdResidualSSE2 : SsdResidual)(a, b, kBlockCoeffs);
}

// Of the sixteen samples of a block and their reconstruction from prediction and residual.
uint32_t SsdRecon4x4(const uint8_t* source, const uint8_t* prediction, const int16_t* residual);
uint32_t SsdRecon4x4SSE2(const uint8_t* source, const uint8_t* prediction, const int16_t* residual);

}  // namespace jvt
