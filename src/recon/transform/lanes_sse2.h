// Lane permutations and the Hadamard transform that the forward and the inverse SSE2 kernels share.
#pragma once

#include <emmintrin.h>

#include "core/simd_sse2.h"

namespace jvt {

// The four rows, or the four columns, of what is being transformed.
struct Lines {
  __m128i v0, v1, v2, v3;
};

// The sixteen 16-bit entries of one block.
struct BlockLanes {
  __m128i low, high;
};

inline BlockLanes LoadBlock(const int16_t* block) {
  return {sse2::Load(block), sse2::Load(block + 8)};
}

inline void StoreBlock(int16_t* block, BlockLanes lanes) {
  sse2::Store(block, lanes.low);
  sse2::Store(block + 8, lanes.high);
}

// The 32-bit lanes 0 and 2 of `a` followed by those of `b`; likewise lanes 1 and 3.
inline __m128i EvenLanes32(__m128i a, __m128i b) {
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
inline __m128i OddLanes32(__m128i a, __m128i b) {
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Transposes a 4x4 array of 32-bit lanes.
inline Lines Transpose32(const Lines& in) {
  const __m128i a = _mm_unpacklo_epi32(in.v0, in.v1), b = _mm_unpacklo_epi32(in.v2, in.v3);
  const __m128i c = _mm_unpackhi_epi32(in.v0, in.v1), d = _mm_unpackhi_epi32(in.v2, in.v3);
  return {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b), _mm_unpacklo_epi64(c, d),
          _mm_unpackhi_epi64(c, d)};
}

// Transposes two 4x4 blocks of 16-bit lanes that lie side by side; they stay side by side.
inline Lines TransposePair(const Lines& in) {
  const __m128i a01 = _mm_unpacklo_epi16(in.v0, in.v1), a23 = _mm_unpacklo_epi16(in.v2, in.v3);
  const __m128i b01 = _mm_unpackhi_epi16(in.v0, in.v1), b23 = _mm_unpackhi_epi16(in.v2, in.v3);
  const __m128i a_low = _mm_unpacklo_epi32(a01, a23), a_high = _mm_unpackhi_epi32(a01, a23);
  const __m128i b_low = _mm_unpacklo_epi32(b01, b23), b_high = _mm_unpackhi_epi32(b01, b23);
  return {_mm_unpacklo_epi64(a_low, b_low), _mm_unpackhi_epi64(a_low, b_low),
          _mm_unpacklo_epi64(a_high, b_high), _mm_unpackhi_epi64(a_high, b_high)};
}

// Within either half of a column-major block the zig-zag scan visits the entries in the order
// 0 4 1 2 5 6 3 7, and it takes five of the first half, three of the second, then the rest of each.
// Exchanging the last three lanes of `low` with the first three of `high` therefore leads from two
// halves in that order to the scan, and back.
inline BlockLanes ExchangeScanMiddle(BlockLanes in) {
  const __m128i first_five = _mm_setr_epi16(-1, -1, -1, -1, -1, 0, 0, 0);
  const __m128i last_five = _mm_setr_epi16(0, 0, 0, -1, -1, -1, -1, -1);
  return {_mm_or_si128(_mm_and_si128(in.low, first_five), _mm_slli_si128(in.high, 10)),
          _mm_or_si128(_mm_srli_si128(in.low, 10), _mm_and_si128(in.high, last_five))};
}

inline Lines HadamardButterfly32(const Lines& x) {
  const __m128i u0 = _mm_add_epi32(x.v0, x.v1), u1 = _mm_add_epi32(x.v2, x.v3);
  const __m128i u2 = _mm_sub_epi32(x.v0, x.v1), u3 = _mm_sub_epi32(x.v2, x.v3);
  return {_mm_add_epi32(u0, u1), _mm_sub_epi32(u0, u1), _mm_sub_epi32(u2, u3),
          _mm_add_epi32(u2, u3)};
}

// (H * in * H * scale + rounding) >> shift for the 4x4 Hadamard matrix H, formed in 32 bits,
// saturated to 16 and transposed.
inline BlockLanes ScaledHadamard(BlockLanes in, int scale, int rounding, int shift) {
  const __m128i factor = _mm_set1_epi32(scale);  // The zero high halves cancel the doubled lanes.
  const Lines scaled = {_mm_madd_epi16(_mm_unpacklo_epi16(in.low, in.low), factor),
                        _mm_madd_epi16(_mm_unpackhi_epi16(in.low, in.low), factor),
                        _mm_madd_epi16(_mm_unpacklo_epi16(in.high, in.high), factor),
                        _mm_madd_epi16(_mm_unpackhi_epi16(in.high, in.high), factor)};
  const Lines sums = HadamardButterfly32(Transpose32(HadamardButterfly32(scaled)));
  const auto round = [&](__m128i sum) {
    return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(rounding)), shift);
  };
  return {_mm_packs_epi32(round(sums.v0), round(sums.v1)),
          _mm_packs_epi32(round(sums.v2), round(sums.v3))};
}

}  // namespace jvt
