#include <emmintrin.h>

#include "core/block_geometry.h"
#include "core/simd_sse2.h"
#include "recon/transform/forward.h"
#include "recon/transform/lanes_sse2.h"

namespace jvt {
namespace {

Lines LoadRows(const int16_t* residual) {
  return {sse2::Load(residual), sse2::Load(residual + kMbSize), sse2::Load(residual + 2 * kMbSize),
          sse2::Load(residual + 3 * kMbSize)};
}

Lines ForwardButterfly(const Lines& x) {
  const __m128i a = _mm_add_epi16(x.v0, x.v3), b = _mm_add_epi16(x.v1, x.v2);
  const __m128i d = _mm_sub_epi16(x.v0, x.v3), e = _mm_sub_epi16(x.v1, x.v2);
  return {_mm_add_epi16(a, b), _mm_add_epi16(_mm_add_epi16(d, d), e), _mm_sub_epi16(a, b),
          _mm_sub_epi16(d, _mm_add_epi16(e, e))};
}

// `rows` holds block A left of block B.
[[gnu::always_inline]] inline void ForwardTransform4x4(const Lines& rows, int16_t* coeffs) {
  const Lines c = ForwardButterfly(TransposePair(ForwardButterfly(rows)));
  StoreBlock(coeffs, {_mm_unpacklo_epi64(c.v0, c.v1), _mm_unpacklo_epi64(c.v2, c.v3)});
  StoreBlock(coeffs + 16, {_mm_unpackhi_epi64(c.v0, c.v1), _mm_unpackhi_epi64(c.v2, c.v3)});
}

}  // namespace

void ForwardTransformMbPairSSE2(const int16_t* residual, int16_t* coeffs) {
  ForwardTransform4x4(LoadRows(residual), coeffs);
}

void ForwardTransformBlockPairSSE2(const int16_t* residual_a, const int16_t* residual_b,
                                   int16_t* coeffs) {
  const BlockLanes a = LoadBlock(residual_a), b = LoadBlock(residual_b);
  ForwardTransform4x4({_mm_unpacklo_epi64(a.low, b.low), _mm_unpackhi_epi64(a.low, b.low),
                       _mm_unpacklo_epi64(a.high, b.high), _mm_unpackhi_epi64(a.high, b.high)},
                      coeffs);
}

void ForwardTransformChromaSSE2(const int16_t* residual, int16_t* coeffs) {
  // A Cb entry and its Cr neighbour travel as one 32-bit lane.
  const Lines columns = ForwardButterfly(Transpose32(ForwardButterfly(LoadRows(residual))));
  StoreBlock(coeffs, {columns.v0, columns.v1});
  StoreBlock(coeffs + 16, {columns.v2, columns.v3});
}

void ForwardLumaDcHadamardSSE2(const int16_t* dc, int16_t* coeffs) {
  StoreBlock(coeffs, ScaledHadamard(LoadBlock(dc), /*scale=*/1, /*rounding=*/0, /*shift=*/1));
}

void ForwardChromaDcHadamardSSE2(const int16_t* dc, int16_t* coeffs) {
  // Combines the low half with the high one and deals the results out so that the next pass pairs
  // the other way.
  const auto pass = [](__m128i v) {
    const __m128i high = _mm_srli_si128(v, 8);
    return _mm_unpacklo_epi32(_mm_adds_epi16(v, high), _mm_subs_epi16(v, high));
  };
  sse2::Store(coeffs, pass(pass(sse2::Load(dc))));
}

}  // namespace jvt
