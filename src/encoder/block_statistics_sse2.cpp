#include "core/simd_sse2.h"
#include "encoder/block_statistics.h"

namespace jvt {
namespace {

using namespace sse2;

// The sums of neighbouring 32-bit lanes, those of `left` first.
__m128i AddNeighbours(__m128i left, __m128i right) {
  const __m128 a = _mm_castsi128_ps(left), b = _mm_castsi128_ps(right);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Of four blocks side by side, one in each 32-bit lane. A variance fits 15 bits.
__m128i BlockRowVariances(const uint8_t* luma, int stride) {
  __m128i left = _mm_setzero_si128(), right = left, left_squares = left, right_squares = left;
  for (int y = 0; y < 4; ++y, luma += stride) {
    const __m128i low = WidenLow(Load(luma)), high = WidenHigh(Load(luma));
    left = _mm_add_epi16(left, low);
    right = _mm_add_epi16(right, high);
    left_squares = _mm_add_epi32(left_squares, _mm_madd_epi16(low, low));
    right_squares = _mm_add_epi32(right_squares, _mm_madd_epi16(high, high));
  }
  const __m128i ones = _mm_set1_epi16(1), half = _mm_set1_epi32(8);
  const __m128i sum = AddNeighbours(_mm_madd_epi16(left, ones), _mm_madd_epi16(right, ones));
  const __m128i mean = _mm_srli_epi32(_mm_add_epi32(sum, half), 4);
  // The squared deviations are the squares less mean x (2 x sum - 16 x mean).
  const __m128i factor = _mm_sub_epi32(_mm_add_epi32(sum, sum), _mm_slli_epi32(mean, 4));
  const __m128i deviations =
      _mm_sub_epi32(AddNeighbours(left_squares, right_squares), _mm_madd_epi16(mean, factor));
  return _mm_srli_epi32(_mm_add_epi32(deviations, half), 4);
}

}  // namespace

int ComputeMbActivitySSE2(const uint8_t* luma, int stride) {
  __m128i smallest = _mm_set1_epi32(INT16_MAX);
  for (int row = 0; row < 4; ++row, luma += 4 * stride) {
    smallest = _mm_min_epi16(smallest, BlockRowVariances(luma, stride));
  }
  smallest = _mm_min_epi16(smallest, _mm_srli_si128(smallest, 8));
  return _mm_cvtsi128_si32(_mm_min_epi16(smallest, _mm_srli_si128(smallest, 4)));
}

}  // namespace jvt
