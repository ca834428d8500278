/*
 * Computes the same two sums as SumSquaredErrors, 16 bytes per step, by gathering squares in
 * 32-bit lanes and moving them to the 64-bit totals after each run of kRunBytes.
 */
#include <emmintrin.h>

#include <algorithm>

#include "core/picture_statistics.h"
#include "core/simd_sse2.h"

namespace jvt {

using namespace sse2;

namespace {

// A 32-bit lane gains at most 2 * 255 * 255 for every 16 bytes, so it holds a run of this size.
constexpr size_t kRunBytes = size_t{1} << 18;

uint64_t SumOfLanes(__m128i lanes) {
  alignas(16) uint32_t parts[4];
  Store(parts, lanes);
  // The first operand is widened because four nearly full lanes add up to more than 32 bits hold.
  return uint64_t{parts[0]} + parts[1] + parts[2] + parts[3];
}

}  // namespace

SquaredErrors SumSquaredErrorsSSE2(const uint8_t* a, const uint8_t* b, size_t size) {
  SquaredErrors errors;
  // A full run is 16384 steps of at most 130050 per lane, or 2130739200, which still fits.
  for (size_t start = 0; start < size; start += kRunBytes) {
    const size_t end = std::min(start + kRunBytes, size);
    __m128i even_sums = _mm_setzero_si128();
    __m128i odd_sums = _mm_setzero_si128();
    for (size_t i = start; i < end; i += 16) {
      // Squaring drops the sign, so the absolute difference, which fits a byte, is enough.
      const __m128i distance = AbsDiffBytes(Load(a + i), Load(b + i));
      const __m128i even = _mm_and_si128(distance, _mm_set1_epi16(0xFF));
      const __m128i odd = _mm_srli_epi16(distance, 8);
      even_sums = _mm_add_epi32(even_sums, _mm_madd_epi16(even, even));
      odd_sums = _mm_add_epi32(odd_sums, _mm_madd_epi16(odd, odd));
    }
    errors.even += SumOfLanes(even_sums);
    errors.odd += SumOfLanes(odd_sums);
  }
  return errors;
}

}  // namespace jvt
