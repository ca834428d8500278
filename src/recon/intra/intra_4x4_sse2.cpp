/*
 * Builds 4x4 intra predictions from a pool of ready-made rows. FillPool lays the neighbours out as
 * one line of bytes, filters the whole line at once and stores the results; a mode is then just
 * four 4-byte loads at the offsets in kRowStart. ReconBlockSSE2 does all of this in one call.
 * GatherNeighboursSSE2 fills the pool once, so that PredictBlockSSE2 can try several modes without
 * reading the picture again, and AddResidualSSE2 completes a prediction kept from it.
 */
#include <emmintrin.h>

#include "core/simd_sse2.h"
#include "recon/intra/intra_4x4_kernels.h"

namespace jvt::intra4x4 {
namespace {

using namespace sse2;

__m128i FromBytes(uint64_t low, uint64_t high) {
  return _mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low));
}

// The line runs from the lowest byte of `left` through the corner to the end of `topRight`. The
// high half starts at the second byte of `above`, so there is no gap only with kL3 at 2, kQ at 6
// and kT0 at 7. Both end samples are repeated to give the three-tap filter an outer neighbour.
__m128i EdgeOf(const Neighbours& samples) {
  const uint64_t left = samples.left, corner = samples.corner;
  const uint64_t above = samples.top | uint64_t{samples.topRight} << 32;
  return FromBytes(
      (left & 0xFF) * 0x0101 | left << (8 * kL3) | corner << (8 * kQ) | above << (8 * kT0),
      above >> 8 | above >> 56 << 56);
}

// (before + 2 * centre + after + 2) >> 2: the outer mean must be rounded down.
__m128i ThreeTap(__m128i before, __m128i centre, __m128i after) {
  // _mm_avg_epu8 rounds up, so 1 comes off where the outer sum is odd. For 1, 1, 2 the outer mean
  // becomes 2 - 1 = 1 and the result 1, as in (1 + 2 + 2 + 2) >> 2; an outer mean of 2 would give
  // 2.
  const __m128i odd = _mm_and_si128(_mm_xor_si128(before, after), _mm_set1_epi8(1));
  return _mm_avg_epu8(_mm_sub_epi8(_mm_avg_epu8(before, after), odd), centre);
}

__m128i DcRow(const Neighbours& samples) {
  const __m128i both_sides = FromBytes(samples.left | uint64_t{samples.top} << 32, 0);
  // The difference from zero sums all eight bytes. The divisor is fixed at 8, so both sides must
  // hold usable values by now.
  const uint32_t sum = _mm_cvtsi128_si32(_mm_sad_epu8(both_sides, _mm_setzero_si128()));
  return FromBytes(((sum + 4) >> 3) * kEveryByte, 0);
}

// The last two rows of vertical-right: its first two, moved right by one sample.
__m128i RightRows(__m128i two, __m128i three) {
  const __m128i first_rows = _mm_unpacklo_epi32(_mm_srli_si128(two, kQ), _mm_srli_si128(three, kQ));
  // The first bytes of the two rows: three-tap values centred on the two left samples nearest the
  // corner.
  const __m128i lead_ins = _mm_unpacklo_epi32(_mm_srli_si128(three, 5), _mm_srli_si128(three, 4));
  return _mm_or_si128(_mm_slli_epi32(first_rows, 8), _mm_and_si128(lead_ins, _mm_set1_epi32(0xFF)));
}

[[gnu::always_inline]] inline void FillPool(const Neighbours& samples, Intra4x4RowPool& pool) {
  const __m128i edge = EdgeOf(samples), next = _mm_srli_si128(edge, 1);
  // Byte i of `two` averages edge bytes i and i + 1; byte i of `three` is centred on i. The shifts
  // bring in zeros, so byte 15 of both and byte 0 of `three` are not usable samples.
  const __m128i two = _mm_avg_epu8(edge, next);
  const __m128i three = ThreeTap(_mm_slli_si128(edge, 1), edge, next);
  Store(pool.bytes + kEdge, edge);
  Store(pool.bytes + kTwoTap, two);
  Store(pool.bytes + kThreeTap, three);

  const __m128i left = _mm_srli_si128(edge, kL3), left_twice = _mm_unpacklo_epi8(left, left);
  Store(pool.bytes + kHorizontal, _mm_unpacklo_epi16(left_twice, left_twice));

  // Horizontal-down alternates two-tap and three-tap values, but its top row ends in two three-tap
  // ones, so bytes 12 and 13 are replaced by bytes 7 and 8 of `three`.
  const __m128i next_three = _mm_srli_si128(three, 1);
  Store(pool.bytes + kDown,
        _mm_insert_epi16(_mm_unpacklo_epi8(two, next_three), _mm_extract_epi16(next_three, 3), 6));
  // Swapping whole pairs makes the run lead away from the corner; its last pair is the end sample
  // of the left side, twice.
  const __m128i upwards = _mm_srli_si128(_mm_unpacklo_epi8(two, three), 2);
  StoreLow<8>(pool.bytes + kUp, _mm_shufflelo_epi16(upwards, _MM_SHUFFLE(0, 1, 2, 3)));
  StoreLow<8>(pool.bytes + kRight, RightRows(two, three));
  StoreLow<4>(pool.bytes + kDc, DcRow(samples));
}

// The four bytes at each of row(0) to row(3).
template <typename Row>
__m128i LoadBlock(Row row) {
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(LoadLow<4>(row(0)), LoadLow<4>(row(1))),
                            _mm_unpacklo_epi32(LoadLow<4>(row(2)), LoadLow<4>(row(3))));
}

[[gnu::always_inline]] inline __m128i Prediction(const Intra4x4RowPool& pool, int mode) {
  return LoadBlock([&](int y) { return pool.bytes + kRowStart[mode][y]; });
}

[[gnu::always_inline]] inline void StoreBlock(uint8_t* dst, int stride, __m128i block) {
  StoreLow<4>(dst, block);
  StoreLow<4>(dst + stride, _mm_srli_si128(block, 4));
  StoreLow<4>(dst + 2 * stride, _mm_srli_si128(block, 8));
  StoreLow<4>(dst + 3 * stride, _mm_srli_si128(block, 12));
}

}  // namespace

void ReconBlockSSE2(uint8_t* dst, int stride, const int16_t* residual, Intra4x4EdgeFlags flags,
                    int mode) {
  // Residual rows are kMbSize entries apart here, whereas AddResidualSSE2 takes them packed.
  const auto two_rows = [&](int y) {
    return _mm_unpacklo_epi64(LoadLow<8>(residual + y * kMbSize),
                              LoadLow<8>(residual + (y + 1) * kMbSize));
  };
  Intra4x4RowPool pool;
  // The neighbours are read from `dst` itself, so the adjoining blocks must be finished first.
  FillPool(ReadNeighbours(dst, stride, flags), pool);
  const __m128i prediction = Prediction(pool, mode);
  StoreBlock(dst, stride,
             _mm_packus_epi16(_mm_add_epi16(WidenLow(prediction), two_rows(0)),
                              _mm_add_epi16(WidenHigh(prediction), two_rows(2))));
}

void GatherNeighboursSSE2(const uint8_t* block, int stride, Intra4x4EdgeFlags flags,
                          Intra4x4EdgeSamples& samples) {
  FillPool(ReadNeighbours(block, stride, flags), samples.pool);
  Store(samples.source, LoadBlock([&](int y) { return block + y * stride; }));
}

void PredictBlockSSE2(const Intra4x4EdgeSamples& samples, uint8_t* prediction, int16_t* residual,
                      int mode) {
  const __m128i predicted = Prediction(samples.pool, mode);
  Store(prediction, predicted);
  StoreResidual(residual, Load(samples.source), predicted);
}

void AddResidualSSE2(uint8_t* dst, int stride, const uint8_t* prediction, const int16_t* residual) {
  StoreBlock(dst, stride, AddResidual(Load(prediction), residual));
}

}  // namespace jvt::intra4x4
