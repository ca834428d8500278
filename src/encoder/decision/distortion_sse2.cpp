/*
 * SSE2 counterparts of the scalar sums: each takes sixteen values per step, keeps four running
 * 32-bit sums and adds those together only at the end.
 */
#include "core/block_geometry.h"
#include "core/simd_sse2.h"
#include "encoder/decision/distortion.h"

namespace jvt {
namespace {

using namespace sse2;

// Sixteen 16-bit values, squared and summed into four lanes.
inline __m128i Squares(__m128i low, __m128i high) {
  // Each multiply-add squares eight values and adds neighbouring pairs, so a lane of the result
  // holds four squares.
  return _mm_add_epi32(_mm_madd_epi16(low, low), _mm_madd_epi16(high, high));
}

inline __m128i SquaredDifferences(__m128i a, __m128i b) {
  // Squaring discards the sign, so absolute differences do, and they still fit in bytes before
  // widening.
  const __m128i differences = AbsDiffBytes(a, b);
  return Squares(WidenLow(differences), WidenHigh(differences));
}

}  // namespace

uint32_t SsdBlock16SSE2(const uint8_t* a, const uint8_t* b, int rows) {
  __m128i sums = _mm_setzero_si128();
#pragma GCC unroll 4
  for (int n = 0; n < kMbSize * rows; n += kMbSize) {
    sums = _mm_add_epi32(sums, SquaredDifferences(Load(a + n), Load(b + n)));
  }
  return SumLanes(sums);
}

uint32_t SsdResidualSSE2(const int16_t* a, const int16_t* b, int count) {
  __m128i sums = _mm_setzero_si128();
  for (int n = 0; n < count; n += 16) {
    // With differences below 2048, 256 values put 64 squares in each lane, under 2^28 in total.
    sums = _mm_add_epi32(sums, Squares(_mm_sub_epi16(Load(a + n), Load(b + n)),
                                       _mm_sub_epi16(Load(a + n + 8), Load(b + n + 8))));
  }
  return SumLanes(sums);
}

uint32_t SsdRecon4x4SSE2(const uint8_t* source, const uint8_t* prediction,
                         const int16_t* residual) {
  return SumLanes(SquaredDifferences(Load(source), AddResidual(Load(prediction), residual)));
}

}  // namespace jvt
