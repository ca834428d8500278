#include "core/simd_sse2.h"
#include "mc/block_width.h"
#include "mc/weighted_prediction.h"

namespace jvt {
namespace {

using namespace sse2;

// Replaces each row with new_row(row, its offset in a block with rows of 16 bytes).
template <int kWidth, class NewRow>
void RewriteRows(PredictedBlock block, NewRow new_row) {
  uint8_t* row = block.samples;
  for (int y = 0; y < block.rows; y += 2) {
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i, row += block.stride) {
      StoreLow<kWidth>(row, new_row(LoadLow<kWidth>(row), (y + i) * 16));
    }
  }
}

// Two 16-bit values in one 32-bit lane, the first in the low half.
constexpr int LanePair(int first, int second) { return second * 0x10000 | (first & 0xFFFF); }

__m128i AlternateLanes16(BytePair values) { return _mm_set1_epi32(LanePair(values[0], values[1])); }
__m128i AlternateLanes32(int even, int odd) { return _mm_setr_epi32(even, odd, even, odd); }

}  // namespace

// 255 * 128 plus the rounding term, and that plus an offset, still fit 16 signed bits.
void WeightRowsSSE2(const PredictedBlock& block, const SingleWeights& weights) {
  const __m128i weight = AlternateLanes16(weights.weight);
  const __m128i offset = AlternateLanes16(weights.offset);
  const __m128i round = _mm_set1_epi16(static_cast<int16_t>(weights.round));
  const __m128i shift = _mm_cvtsi32_si128(weights.shift);
  const auto weigh = [=](__m128i samples) {
    const __m128i scaled = _mm_add_epi16(_mm_mullo_epi16(samples, weight), round);
    return _mm_adds_epi16(_mm_sra_epi16(scaled, shift), offset);
  };
  WithBlockWidth(block.width, [&](auto width) {
    constexpr int kWidth = width;
    RewriteRows<kWidth>(block, [&](__m128i row, int /*at*/) {
      const __m128i low = weigh(WidenLow(row));
      return _mm_packus_epi16(low, kWidth == 16 ? weigh(WidenHigh(row)) : low);
    });
  });
}

// The sum of two products needs 32 bits. The offset goes in before the shift, with the rounding.
void WeightBiRowsSSE2(const PredictedBlock& block, const uint8_t* list1, const BiWeights& weights) {
  const __m128i weight_pairs = AlternateLanes32(LanePair(weights.weight0[0], weights.weight1[0]),
                                                LanePair(weights.weight0[1], weights.weight1[1]));
  const __m128i bias = AlternateLanes32(weights.round + (weights.offset[0] << weights.shift),
                                        weights.round + (weights.offset[1] << weights.shift));
  const __m128i shift = _mm_cvtsi32_si128(weights.shift);
  const auto weigh_four = [=](__m128i pairs) {
    return _mm_sra_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weight_pairs), bias), shift);
  };
  const auto weigh_eight = [=](__m128i pairs) {
    return _mm_packs_epi32(weigh_four(WidenLow(pairs)), weigh_four(WidenHigh(pairs)));
  };
  WithBlockWidth(block.width, [&](auto width) {
    constexpr int kWidth = width;
    RewriteRows<kWidth>(block, [&](__m128i p0, int at) {
      const __m128i p1 = LoadLow<kWidth>(list1 + at);
      const __m128i low = weigh_eight(_mm_unpacklo_epi8(p0, p1));
      return _mm_packus_epi16(low, kWidth == 16 ? weigh_eight(_mm_unpackhi_epi8(p0, p1)) : low);
    });
  });
}

void CombineBiPredictionSSE2(const PredictedBlock& block, const uint8_t* list1) {
  WithBlockWidth(block.width, [&](auto width) {
    constexpr int kWidth = width;
    RewriteRows<kWidth>(
        block, [&](__m128i p0, int at) { return _mm_avg_epu8(p0, LoadLow<kWidth>(list1 + at)); });
  });
}

}  // namespace jvt
