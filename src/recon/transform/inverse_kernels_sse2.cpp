/*
 * Two blocks go through the inverse transform at once, one in each half of every register. Levels
 * are first multiplied in scan order, where the DC is still lane 0 and can be rounded or replaced
 * cheaply. A partial unscan then leaves the rows in the order 0 3 1 2, which the first butterfly
 * tolerates because it works lane by lane, and the order is repaired between the passes by
 * renaming registers. The entry points differ in their DC source and in how they rearrange the
 * finished rows for storing. The DC Hadamard functions fold their rounding and reordering into the
 * same kind of lane shuffles.
 */
#include <emmintrin.h>

#include "core/block_geometry.h"
#include "core/simd_sse2.h"
#include "recon/transform/inverse_kernels.h"
#include "recon/transform/lanes_sse2.h"

namespace jvt {
namespace {

// Keeps the low 16 bits of each product, which is the same wrap as the scalar cast. Both arrays
// are in scan order, so no shuffle is needed before multiplying.
BlockLanes Dequantize(const int16_t* levels, const LevelScales& scales) {
  const BlockLanes block = LoadBlock(levels), factors = LoadBlock(scales.data());
  return {_mm_mullo_epi16(block.low, factors.low), _mm_mullo_epi16(block.high, factors.high)};
}

BlockLanes DequantizeAndRound(const int16_t* levels, const LevelScales& scales) {
  const BlockLanes block = Dequantize(levels, scales);
  // The constant occupies lane 0 and the other lanes are zero, so only the DC receives the
  // rounding.
  return {_mm_add_epi16(block.low, _mm_cvtsi32_si128(kInverseRounding)), block.high};
}

BlockLanes DequantizeWithDc(int16_t dc, const int16_t* levels, const LevelScales& scales) {
  const BlockLanes block = Dequantize(levels, scales);
  // Inserting after the multiplication discards the product of levels[0], so that level has no
  // influence; `dc` must already be scaled and rounded.
  return {_mm_insert_epi16(block.low, dc, 0), block.high};
}

// Most of the way from the scan to column-major order: each half comes out as 0 3 4 7 1 2 5 6, so
// its even 32-bit lanes hold one column and its odd ones the next, rows in the order 0 3 1 2.
BlockLanes Unscan(BlockLanes scanned) {
  const auto unscan_half = [](__m128i half) {
    // A half arrives as the pairs 04 12 56 37. The 32-bit shuffle makes them 04 37 12 56, and the
    // 16-bit one turns the leading 0 4 3 7 into 0 3 4 7.
    return _mm_shufflelo_epi16(_mm_shuffle_epi32(half, _MM_SHUFFLE(2, 1, 3, 0)),
                               _MM_SHUFFLE(3, 1, 2, 0));
  };
  const BlockLanes halves = ExchangeScanMiddle(scanned);
  return {unscan_half(halves.low), unscan_half(halves.high)};
}

Lines InverseButterfly(const Lines& d) {
  const __m128i e0 = _mm_add_epi16(d.v0, d.v2), e1 = _mm_sub_epi16(d.v0, d.v2);
  const __m128i e2 = _mm_sub_epi16(_mm_srai_epi16(d.v1, 1), d.v3);
  const __m128i e3 = _mm_add_epi16(d.v1, _mm_srai_epi16(d.v3, 1));
  return {_mm_add_epi16(e0, e3), _mm_add_epi16(e1, e2), _mm_sub_epi16(e1, e2),
          _mm_sub_epi16(e0, e3)};
}

// Two blocks of coefficients in scan order into four rows of samples, A left of B.
[[gnu::always_inline]] inline Lines Inverse4x4Pair(BlockLanes scanned_a, BlockLanes scanned_b) {
  const BlockLanes a = Unscan(scanned_a), b = Unscan(scanned_b);
  // Each register now holds one column of A in its low half and the same column of B in its high
  // half.
  const Lines columns = {EvenLanes32(a.low, b.low), OddLanes32(a.low, b.low),
                         EvenLanes32(a.high, b.high), OddLanes32(a.high, b.high)};
  // Combining whole columns is the horizontal pass, done for all rows of both blocks together.
  // After the transpose the registers hold rows 0, 3, 1 and 2, so the vertical pass takes v0, v2,
  // v3, v1 to see them in order.
  const Lines rows_0312 = TransposePair(InverseButterfly(columns));
  const Lines rows = InverseButterfly({rows_0312.v0, rows_0312.v2, rows_0312.v3, rows_0312.v1});
  // No rounding is added here, since the DC of each block brought it along.
  return {_mm_srai_epi16(rows.v0, kInverseShift), _mm_srai_epi16(rows.v1, kInverseShift),
          _mm_srai_epi16(rows.v2, kInverseShift), _mm_srai_epi16(rows.v3, kInverseShift)};
}

void StoreRows(int16_t* out, const Lines& rows) {
  sse2::Store(out, rows.v0);
  sse2::Store(out + kMbSize, rows.v1);
  sse2::Store(out + 2 * kMbSize, rows.v2);
  sse2::Store(out + 3 * kMbSize, rows.v3);
}

// Turns four Cb samples followed by four Cr samples into Cb and Cr alternating.
__m128i InterleaveHalves(__m128i row) { return _mm_unpacklo_epi16(row, _mm_srli_si128(row, 8)); }

}  // namespace

void DequantInversePairSSE2(const int16_t* levels, const LevelScales& scales, int16_t* out) {
  StoreRows(out, Inverse4x4Pair(DequantizeAndRound(levels, scales),
                                DequantizeAndRound(levels + 16, scales)));
}

void DequantInversePairWithDcSSE2(const int16_t* dc, const int16_t* levels,
                                  const LevelScales& scales, int16_t* out) {
  StoreRows(out, Inverse4x4Pair(DequantizeWithDc(dc[0], levels, scales),
                                DequantizeWithDc(dc[1], levels + 16, scales)));
}

void DequantInverseChromaAcPairSSE2(const int16_t* dc, const int16_t* cb_levels,
                                    const int16_t* cr_levels, const LevelScales& scales,
                                    int16_t* out) {
  const Lines rows = Inverse4x4Pair(DequantizeWithDc(dc[0], cb_levels, scales),
                                    DequantizeWithDc(dc[1], cr_levels, scales));
  StoreRows(out, {InterleaveHalves(rows.v0), InterleaveHalves(rows.v1), InterleaveHalves(rows.v2),
                  InterleaveHalves(rows.v3)});
}

void DequantInverseBlockPairSSE2(const int16_t* levels_a, const int16_t* levels_b,
                                 const LevelScales& scales, int16_t* out_a, int16_t* out_b) {
  const Lines rows =
      Inverse4x4Pair(DequantizeAndRound(levels_a, scales), DequantizeAndRound(levels_b, scales));
  // The low halves of two successive rows are eight consecutive raster entries of A; the high
  // halves are those of B.
  StoreBlock(out_a, {_mm_unpacklo_epi64(rows.v0, rows.v1), _mm_unpacklo_epi64(rows.v2, rows.v3)});
  StoreBlock(out_b, {_mm_unpackhi_epi64(rows.v0, rows.v1), _mm_unpackhi_epi64(rows.v2, rows.v3)});
}

void InverseLumaDcHadamardSSE2(const int16_t* levels, int dc_scale, int16_t* dc) {
  // Finishes what Unscan leaves open: 0 3 4 7 1 2 5 6 becomes 0 3 1 2 4 7 5 6, then 0 1 2 3 4 5 6
  // 7, two whole columns.
  const auto to_columns = [](__m128i unscanned) {
    constexpr int kRowOrder = _MM_SHUFFLE(1, 3, 2, 0);
    const __m128i columns = _mm_shuffle_epi32(unscanned, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(columns, kRowOrder), kRowOrder);
  };
  const BlockLanes unscanned = Unscan(LoadBlock(levels));
  const LumaDcScaling scaling(dc_scale);
  // Columns go in and the helper transposes, so rows come out. The final rounding is shifted left
  // to survive the right shift: with shift 2 the addend is 2 + 128 = 130, and the 128 contributes
  // exactly 32.
  const BlockLanes raster =
      ScaledHadamard({to_columns(unscanned.low), to_columns(unscanned.high)}, scaling.scale,
                     scaling.rounding + (kInverseRounding << scaling.shift), scaling.shift);
  // Swapping the middle pairs turns raster entries 0 1 2 3 4 5 6 7 into 0 1 4 5 2 3 6 7, the upper
  // two quadrants one after the other.
  constexpr int kCodingOrder = _MM_SHUFFLE(3, 1, 2, 0);
  StoreBlock(dc, {_mm_shuffle_epi32(raster.low, kCodingOrder),
                  _mm_shuffle_epi32(raster.high, kCodingOrder)});
}

void InverseChromaDcHadamardSSE2(const int16_t* levels, int dc_scale, int16_t* dc) {
  const __m128i both_planes = sse2::Load(levels);
  const __m128i scale = _mm_set1_epi16(static_cast<int16_t>(dc_scale));
  const __m128i alternating_scale =
      _mm_mullo_epi16(scale, _mm_setr_epi16(1, -1, 1, -1, 1, -1, 1, -1));
  // Multiplying and adding neighbours gives (c0 + c1) and (c2 + c3) times the scale for each
  // plane; the alternating signs give the differences.
  const __m128i sums = _mm_madd_epi16(both_planes, scale);
  const __m128i differences = _mm_madd_epi16(both_planes, alternating_scale);
  // `top` has the c0, c1 results and `bottom` the c2, c3 results, each with Cb and Cr alternating,
  // so their sum and difference are already in output order.
  const __m128i top = EvenLanes32(sums, differences), bottom = OddLanes32(sums, differences);
  // Keeps bits 1 to 16 with sign extension, so the pack below cannot saturate: 140000 halves to
  // 70000 and wraps to 4464, as in the scalar version, instead of clamping to 32767.
  const auto halve_and_wrap = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 15), 16); };
  const __m128i halved = _mm_packs_epi32(halve_and_wrap(_mm_add_epi32(top, bottom)),
                                         halve_and_wrap(_mm_sub_epi32(top, bottom)));
  sse2::Store(dc, _mm_add_epi16(halved, _mm_set1_epi16(kInverseRounding)));
}

}  // namespace jvt
