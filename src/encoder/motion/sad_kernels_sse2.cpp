#include "core/simd_sse2.h"
#include "encoder/motion/sad_kernels.h"
#include "mc/block_width.h"

namespace jvt {
namespace {

using namespace sse2;

// Reads the rows of a prediction from the top down.
template <bool kAveraged, int kWidth = kMbSize>
class PredictedRows {
 public:
  explicit PredictedRows(const LumaView& view) : view_(view) {}

  void Skip(int rows) { offset_ += rows * view_.stride; }

  __m128i Next() {
    __m128i row = LoadLow<kWidth>(view_.a + offset_);
    if constexpr (kAveraged) row = _mm_avg_epu8(row, LoadLow<kWidth>(view_.b + offset_));
    offset_ += view_.stride;
    return row;
  }

 private:
  LumaView view_;
  ptrdiff_t offset_ = 0;
};

// Calls `body(lane, rows)` for each prediction of a group, which has at least one. The readers
// average only if one of them must; mostly all do or none.
template <class Body>
[[gnu::always_inline]] inline void ForEachLane(const LumaView* predictions, int count, Body body) {
  bool averaged = false;
  for (int lane = 0; lane < count; ++lane) averaged |= predictions[lane].a != predictions[lane].b;
  int lane = 0;
  if (averaged) {
    do body(lane, PredictedRows<true>(predictions[lane]));
    while (++lane < count);
  } else {
    do body(lane, PredictedRows<false>(predictions[lane]));
    while (++lane < count);
  }
}

// Half a macroblock of source samples.
class EightRows {
 public:
  explicit EightRows(const uint8_t* source) {
#pragma GCC unroll 8
    for (int y = 0; y < 8; ++y) rows_[y] = Load(source + y * kMbSize);
  }

  // The SADs of the left and the right 8x8 block against the next rows, in the two 64-bit lanes.
  template <class Rows>
  [[gnu::always_inline]] __m128i Sad(Rows& predicted) const {
    __m128i sum = _mm_sad_epu8(predicted.Next(), rows_[0]);
#pragma GCC unroll 7
    for (int y = 1; y < 8; ++y) sum = _mm_add_epi16(sum, _mm_sad_epu8(predicted.Next(), rows_[y]));
    return sum;
  }

 private:
  __m128i rows_[8];
};

uint32_t AddHalves(__m128i sums) {
  return _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_unpackhi_epi64(sums, sums)));
}

// The SADs of four blocks for each vector of a group, in 32-bit lanes.
using FourSads = __m128i[kGroupSize];

// Turns them into the rows of those blocks.
[[gnu::always_inline]] inline void StoreRows(const FourSads& sads, SadGroup& group, int first_row) {
  const auto four_vectors = [&](int first, __m128i& blocks01, __m128i& blocks23) {
    const __m128i even = _mm_packs_epi32(sads[first], sads[first + 2]);
    const __m128i odd = _mm_packs_epi32(sads[first + 1], sads[first + 3]);
    const __m128i low = _mm_unpacklo_epi16(even, odd), high = _mm_unpackhi_epi16(even, odd);
    blocks01 = _mm_unpacklo_epi32(low, high);
    blocks23 = _mm_unpackhi_epi32(low, high);
  };
  __m128i early01, early23, late01, late23;
  four_vectors(0, early01, early23);
  four_vectors(4, late01, late23);
  Store(&group.sad[first_row], _mm_unpacklo_epi64(early01, late01));
  Store(&group.sad[first_row + 1], _mm_unpackhi_epi64(early01, late01));
  Store(&group.sad[first_row + 2], _mm_unpacklo_epi64(early23, late23));
  Store(&group.sad[first_row + 3], _mm_unpackhi_epi64(early23, late23));
}

template <SadDetail kDetail>
[[gnu::always_inline]] inline void FinishGroup(SadGroup& group) {
  group.detail = kDetail;
  SumPartitionSads(kDetail, [&sad = group.sad](int sum, int a, int b) {
    Store(&sad[sum], _mm_add_epi16(Load(&sad[a]), Load(&sad[b])));
  });
}

// Two rows, arranged so that each 64-bit lane holds the samples of one 4x4 block.
struct RowPair {
  RowPair() = default;
  RowPair(__m128i upper, __m128i lower)
      : left(_mm_unpacklo_epi32(upper, lower)), right(_mm_unpackhi_epi32(upper, lower)) {}

  __m128i left, right;
};

// The SADs of the four 4x4 blocks of the next four rows.
template <class Rows>
[[gnu::always_inline]] inline RowPair SadFourRows(const RowPair* source, Rows& rows) {
  RowPair sums;
#pragma GCC unroll 2
  for (int pair = 0; pair < 2; ++pair) {
    const __m128i upper = rows.Next();
    const RowPair predicted(upper, rows.Next());
    const __m128i left = _mm_sad_epu8(predicted.left, source[pair].left);
    const __m128i right = _mm_sad_epu8(predicted.right, source[pair].right);
    sums.left = pair == 0 ? left : _mm_add_epi16(sums.left, left);
    sums.right = pair == 0 ? right : _mm_add_epi16(sums.right, right);
  }
  return sums;
}

}  // namespace

uint32_t Sad16x16SSE2(const uint8_t* source, const LumaView& prediction) {
  const auto sad = [source](auto rows) {
    const __m128i upper = EightRows(source).Sad(rows);
    return AddHalves(_mm_add_epi16(upper, EightRows(source + 8 * kMbSize).Sad(rows)));
  };
  return prediction.a == prediction.b ? sad(PredictedRows<false>(prediction))
                                      : sad(PredictedRows<true>(prediction));
}

uint32_t SadBiBlockSSE2(const uint8_t* source, const LumaView& first, const LumaView& second,
                        int width, int height) {
  __m128i sum = _mm_setzero_si128();
  WithBlockWidth(width, [&](auto block_width) {
    PredictedRows<true, block_width> first_rows(first), second_rows(second);
    for (int y = 0; y < height; y += 4) {
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i, source += kMbSize) {
        const __m128i predicted = _mm_avg_epu8(first_rows.Next(), second_rows.Next());
        sum = _mm_add_epi16(sum, _mm_sad_epu8(predicted, LoadLow<block_width>(source)));
      }
    }
  });
  return AddHalves(sum);
}

void Sad8x8QuadsSSE2(const uint8_t* source, const LumaView* predictions, SadGroup& group) {
  FourSads quadrants;
  const int count = group.count;
  // Half a macroblock at a time, so that its source rows stay in registers for all predictions.
  const EightRows upper(source);
  ForEachLane(predictions, count, [&](int lane, auto rows) { quadrants[lane] = upper.Sad(rows); });
  const EightRows lower(source + 8 * kMbSize);
  ForEachLane(predictions, count, [&](int lane, auto rows) {
    rows.Skip(8);
    quadrants[lane] = _mm_packs_epi32(quadrants[lane], lower.Sad(rows));
  });
  for (int lane = count; lane < kGroupSize; ++lane) quadrants[lane] = quadrants[0];
  StoreRows(quadrants, group, kRow8x8);
  FinishGroup<SadDetail::kLargePartitions>(group);
}

void Sad4x4x16SSE2(const uint8_t* source, const LumaView* predictions, SadGroup& group) {
  RowPair paired_source[kMbSize / 2];
  for (int pair = 0; pair < kMbSize / 2; ++pair, source += 2 * kMbSize) {
    paired_source[pair] = RowPair(Load(source), Load(source + kMbSize));
  }
  FourSads blocks[4];  // By quadrant.
  const int count = group.count;
  ForEachLane(predictions, count, [&](int lane, auto rows) {
#pragma GCC unroll 2
    for (int quadrant = 0; quadrant < 4; quadrant += 2) {
      const RowPair upper = SadFourRows(paired_source + 2 * quadrant, rows);
      const RowPair lower = SadFourRows(paired_source + 2 * quadrant + 2, rows);
      blocks[quadrant][lane] = _mm_packs_epi32(upper.left, lower.left);
      blocks[quadrant + 1][lane] = _mm_packs_epi32(upper.right, lower.right);
    }
  });
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    for (int lane = count; lane < kGroupSize; ++lane) blocks[quadrant][lane] = blocks[quadrant][0];
    StoreRows(blocks[quadrant], group, kRow4x4 + 4 * quadrant);
  }
  FinishGroup<SadDetail::kAllPartitions>(group);
}

}  // namespace jvt
