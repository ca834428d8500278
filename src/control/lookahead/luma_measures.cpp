/*
 * Plain loops gather sums of luma samples by block or over a whole run, and the correlation loop
 * also finishes the tail that the SSE2 version leaves.
 */
#include "control/lookahead/luma_measures.h"

#include <cstdlib>

namespace jvt {
namespace {

uint32_t Mean4x4AbsDeviation(const uint8_t* block, int stride, int mean) {
  uint32_t deviation = 0;
  for (int i = 0; i < 16; ++i) deviation += std::abs(block[i / 4 * stride + i % 4] - mean);
  return deviation;
}

}  // namespace

MbTexture MeasureMbTexture(const uint8_t* luma, int stride) {
  MbTexture texture;
  for (int block = 0; block < kLumaBlocks; ++block) {
    const uint8_t* samples = luma + BlockOffset(block, stride);
    const Moments moments = BlockMoments(samples, stride, 4);
    const uint32_t mean = moments.Mean(16);
    texture.deviation += Mean4x4AbsDeviation(samples, stride, static_cast<int>(mean));
    texture.sumOfMeans += mean;
    // Blocks 4 to 7 all add to quadrant 1, so BlockOffset has to go through the 4x4 blocks one 8x8
    // quarter at a time.
    texture.quadrants[block / 4].Add(moments);
  }
  return texture;
}

CorrelationSums SumForCorrelation(const uint8_t* a, const uint8_t* b, size_t size) {
  CorrelationSums sums;
  for (size_t i = 0; i < size; ++i) {
    sums.a += a[i];
    sums.b += b[i];
    sums.aa += a[i] * a[i];
    sums.bb += b[i] * b[i];
    sums.ab += a[i] * b[i];
  }
  return sums;
}

}  // namespace jvt
