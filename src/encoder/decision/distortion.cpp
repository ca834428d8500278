/*
 * Scalar sums of squared differences: the three entry points hand a per-index difference to one
 * shared loop, and so differ only in what they subtract.
 */
#include "encoder/decision/distortion.h"

#include "core/block_geometry.h"

namespace jvt {
namespace {

template <typename Difference>
uint32_t SumSquares(int count, Difference difference) {
  uint32_t sum = 0;
  // A square is never negative, so adding it to the unsigned sum is exact; 256 samples that are
  // 255 apart give 16646400.
  for (int n = 0; n < count; ++n) sum += difference(n) * difference(n);
  return sum;
}

}  // namespace

uint32_t SsdBlock16(const uint8_t* a, const uint8_t* b, int rows) {
  return SumSquares(kMbSize * rows, [=](int n) { return a[n] - b[n]; });
}

uint32_t SsdResidual(const int16_t* a, const int16_t* b, int count) {
  return SumSquares(count, [=](int n) { return a[n] - b[n]; });
}

uint32_t SsdRecon4x4(const uint8_t* source, const uint8_t* prediction, const int16_t* residual) {
  return SumSquares(kBlockCoeffs,
                    [=](int n) { return source[n] - ReconSample(prediction[n], residual[n]); });
}

}  // namespace jvt
