// The pixel kernels of the look-ahead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "encoder/block_statistics.h"

namespace jvt {

// Of one macroblock's luma.
struct MbTexture {
  uint32_t deviation = 0;  // The sum, over its 4x4 blocks, of |sample - the block's rounded mean|.
  uint32_t sumOfMeans = 0;
  std::array<Moments, 4> quadrants;
};

// For SSE2, `luma` and `stride` are multiples of 16.
MbTexture MeasureMbTexture(const uint8_t* luma, int stride);
MbTexture MeasureMbTextureSSE2(const uint8_t* luma, int stride);

struct CorrelationSums {
  uint64_t a = 0;
  uint64_t b = 0;
  uint64_t aa = 0;
  uint64_t bb = 0;
  uint64_t ab = 0;
};

// Over `size` bytes. For SSE2, both addresses are multiples of 16.
CorrelationSums SumForCorrelation(const uint8_t* a, const uint8_t* b, size_t size);
CorrelationSums SumForCorrelationSSE2(const uint8_t* a, const uint8_t* b, size_t size);

}  // namespace jvt
