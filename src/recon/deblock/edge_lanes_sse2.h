// What the SSE2 luma and chroma filters share. An edge is 16 lines, one in each byte lane, and all
// arithmetic stays in bytes: saturation and rounding averages stand in for wider sums.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>

#include "core/simd_sse2.h"
#include "recon/deblock/edge_walk.h"

namespace jvt::deblock_sse2 {

using namespace sse2;

// Bit e for each vertical, bit 4 + e for each horizontal edge e with a segment to filter.
inline unsigned LiveEdges(const MbStrengths& strengths, int mb_x, int mb_y) {
  const auto idle = [](const DirectionStrengths& direction) {
    static_assert(kEdgeOff << 26 == 0x80000000U);
    const __m128i edges = Load(direction.data());
    const __m128i empty = _mm_cmpeq_epi32(edges, _mm_setzero_si128());
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(empty, _mm_slli_epi32(edges, 26))));
  };
  const int vertical = idle(strengths.vertical) | (mb_x == 0);
  const int horizontal = idle(strengths.horizontal) | (mb_y == 0);
  return (vertical | horizontal << 4) ^ 0xFF;
}

// One threshold in all lanes. Loading it is cheaper than spreading a byte, which takes SSE2 three
// shuffles.
struct alignas(16) Lanes : std::array<uint8_t, 16> {};

// Padded to 128 bytes, so that a row is found by a shift rather than a multiplication.
struct alignas(128) LanesOfIndex {
  Lanes alpha, beta;
  Lanes smallStep;  // The bound on |p0 - q0| of the long bS 4 filter.
  Lanes tc0[3];     // By bS - 1.
};
static_assert(sizeof(LanesOfIndex) == 128);

// Twice the largest slice_alpha_c0_offset_div2 or slice_beta_offset_div2 that a slice may carry.
constexpr int kMaxFilterOffset = 12;

// By qp + FilterOffsetA (or B) + kMaxFilterOffset. The rows beyond both ends repeat indexA (or B)
// 0 and 51, so that no index needs clamping.
inline constexpr auto kLanesOfIndex = [] {
  std::array<LanesOfIndex, kDeblockIndexCount + 2 * kMaxFilterOffset> table{};
  for (int row = 0; row < std::ssize(table); ++row) {
    const int index = std::clamp(row - kMaxFilterOffset, 0, kDeblockIndexCount - 1);
    table[row].alpha.fill(DeblockAlphaTable[index]);
    table[row].beta.fill(DeblockBetaTable[index]);
    table[row].smallStep.fill((DeblockAlphaTable[index] >> 2) + 2);
    for (int i = 0; i < 3; ++i) table[row].tc0[i].fill(DeblockTc0Table[index][i + 1]);
  }
  return table;
}();

// Each segment's bS in its four lanes.
inline __m128i StrengthLanes(EdgeStrengths edge) {
  const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(edge));
  const __m128i pairs = _mm_unpacklo_epi8(bytes, bytes);
  return _mm_unpacklo_epi16(pairs, pairs);
}

// The thresholds of an edge.
class EdgeLimits {
 public:
  // The rows of indexA and indexB.
  EdgeLimits(const LanesOfIndex* a, const LanesOfIndex* b) : a_(a), b_(b) {}

  // False at low QPs, where no line can pass.
  bool CanFilter() const {
    return std::min(a_, b_) >= &kLanesOfIndex[kMaxFilterOffset + kFirstFilteringIndex];
  }

  __m128i Alpha() const { return Load(&a_->alpha); }
  __m128i Beta() const { return Load(&b_->beta); }
  __m128i SmallStep() const { return Load(&a_->smallStep); }

  // For lanes of bS 1..3. tC0 never falls as bS rises, so the largest that applies is the one.
  __m128i Tc0(__m128i strengths) const {
    const auto from = [&](int strength) {
      const __m128i reached = _mm_cmpgt_epi8(strengths, _mm_set1_epi8(strength - 1));
      return _mm_and_si128(reached, Load(&a_->tc0[strength - 1]));
    };
    return _mm_max_epu8(_mm_max_epu8(from(2), from(3)), Load(&a_->tc0[0]));
  }

 private:
  const LanesOfIndex* a_;
  const LanesOfIndex* b_;
};

// The thresholds of one macroblock's edges in one plane, as rows of kLanesOfIndex. `kQp` names
// that plane's QP. The slice's offsets are added once, to the rows' bases.
template <uint8_t MbDeblockRecord::*kQp>
class LaneThresholds {
 public:
  LaneThresholds(const LoopFilterContext& context, int mb_x, int mb_y) : qps_(context, mb_x, mb_y) {
    const SliceDeblockRecord& slice = qps_.Slice(context);
    assert(std::abs(slice.FilterOffsetA) <= kMaxFilterOffset);
    assert(std::abs(slice.FilterOffsetB) <= kMaxFilterOffset);
    a_ = &kLanesOfIndex[kMaxFilterOffset + slice.FilterOffsetA];
    b_ = &kLanesOfIndex[kMaxFilterOffset + slice.FilterOffsetB];
  }

  EdgeLimits Inner() const { return At(qps_.Inner()); }
  EdgeLimits Outer(EdgeDirection direction) const { return At(qps_.Outer(direction)); }

 private:
  EdgeLimits At(int qp) const {
    assert(qp < kDeblockIndexCount);
    return {a_ + qp, b_ + qp};
  }

  MbEdgeQps<kQp> qps_;
  const LanesOfIndex* a_;
  const LanesOfIndex* b_;
};

using LumaLaneThresholds = LaneThresholds<&MbDeblockRecord::mbQp>;
using ChromaLaneThresholds = LaneThresholds<&MbDeblockRecord::mbChromaQp>;

// Tests are carried as margins, which are non-zero where the test holds, so that a minimum joins
// two of them and one comparison at the end makes the lane mask.
inline __m128i MarginBelow(__m128i value, __m128i bound) { return _mm_subs_epu8(bound, value); }
inline __m128i Both(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
inline __m128i Fails(__m128i margin) { return _mm_cmpeq_epi8(margin, _mm_setzero_si128()); }
inline bool AllSet(__m128i mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }

// Four rows of four bytes.
inline void StoreFourRows(uint8_t* first, ptrdiff_t stride, __m128i rows) {
  StoreLow<4>(first, rows);
  StoreLow<4>(first + stride, _mm_shuffle_epi32(rows, 1));
  StoreLow<4>(first + 2 * stride, _mm_shuffle_epi32(rows, 2));
  StoreLow<4>(first + 3 * stride, _mm_shuffle_epi32(rows, 3));
}

// (a + b) >> 1.
inline __m128i MeanDown(__m128i a, __m128i b) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// (2 p1 + p0 + q1 + 2) >> 2.
inline __m128i SoftenEdgeLanes(__m128i p1, __m128i p0, __m128i q1) {
  return _mm_avg_epu8(p1, MeanDown(p0, q1));
}

// The four samples of each line that lie nearest to the edge.
struct CentreLanes {
  // The margin of the alpha and beta tests.
  __m128i LooksBlocky(const EdgeLimits& limits) const {
    const __m128i sides = _mm_max_epu8(AbsDiffBytes(p1, p0), AbsDiffBytes(q1, q0));
    return Both(MarginBelow(AbsDiffBytes(p0, q0), limits.Alpha()),
                MarginBelow(sides, limits.Beta()));
  }

  // Moves p0 and q0 by (4 (q0 - p0) + (p1 - q1) + 4) >> 3, at most by `tc`. That is the rounded
  // mean of q0 - p0 and (p1 - q1) >> 2, which are formed with a bias of 128. Where the first
  // saturates, the mean is at least 32 in size, beyond any tC, so the result is still exact.
  void CloseStep(__m128i tc) {
    const __m128i bias = _mm_set1_epi8(-128);
    const __m128i half_slope = _mm_avg_epu8(p1, _mm_xor_si128(q1, _mm_set1_epi8(-1)));
    const __m128i quarter_slope = _mm_avg_epu8(half_slope, _mm_set1_epi8(127));
    const __m128i step =
        _mm_subs_epu8(_mm_adds_epu8(_mm_subs_epu8(q0, p0), bias), _mm_subs_epu8(p0, q0));
    const __m128i delta = _mm_avg_epu8(step, quarter_slope);
    const __m128i up = _mm_min_epu8(_mm_subs_epu8(delta, bias), tc);
    const __m128i down = _mm_min_epu8(_mm_subs_epu8(bias, delta), tc);
    p0 = _mm_subs_epu8(_mm_adds_epu8(p0, up), down);
    q0 = _mm_subs_epu8(_mm_adds_epu8(q0, down), up);
  }

  __m128i p1, p0, q0, q1;
};

}  // namespace jvt::deblock_sse2
