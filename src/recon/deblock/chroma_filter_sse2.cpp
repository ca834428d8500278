/*
 * Deblocks chroma a whole macroblock edge at a time, with the 16 bytes along the edge in one
 * register. A horizontal edge loads its rows directly, while a vertical one is transposed into the
 * same p1, p0, q0, q1 layout, so both share FilterLanes. Its result tells them whether there is
 * anything to store.
 */
#include <emmintrin.h>

#include "core/simd_sse2.h"
#include "recon/deblock/chroma_filter.h"
#include "recon/deblock/edge_lanes_sse2.h"

namespace jvt {
namespace {

using namespace deblock_sse2;

// The 16 lanes of an edge are 8 pairs of Cb and Cr, so a segment is four lanes, as in luma.
// Changes p0 and q0, and returns whether any line passed the tests.
bool FilterLanes(CentreLanes& line, EdgeStrengths edge, const EdgeLimits& limits) {
  const __m128i strengths = StrengthLanes(edge);
  // A lane is left alone if it fails the sample tests or its strength is 0.
  const __m128i untouched = Fails(Both(line.LooksBlocky(limits), strengths));
  if (AllSet(untouched)) return false;
  if (IsStrongEdge(edge)) {
    line.p0 = Select(untouched, line.p0, SoftenEdgeLanes(line.p1, line.p0, line.q1));
    line.q0 = Select(untouched, line.q0, SoftenEdgeLanes(line.q1, line.q0, line.p1));
  } else {
    const __m128i tc = _mm_add_epi8(limits.Tc0(strengths), _mm_set1_epi8(1));
    // The 1 was added in every lane, also those with strength 0, so the limit must be cleared in
    // the untouched ones.
    line.CloseStep(_mm_andnot_si128(untouched, tc));
  }
  return true;
}

// Transposes 8 rows of 4 pairs.
CentreLanes LoadColumns(const uint8_t* p1, ptrdiff_t stride) {
  // Row by row from a running pointer, which keeps fewer addresses alive.
  const auto two_rows = [&] {
    const __m128i upper = LoadLow<8>(p1);
    const __m128i lower = LoadLow<8>(p1 + stride);
    p1 += 2 * stride;
    // Interleaving 16-bit units keeps each Cb/Cr pair together.
    return _mm_unpacklo_epi16(upper, lower);
  };
  // Each call advances p1 by two rows, so these four must stay in this order.
  const __m128i rows01 = two_rows();
  const __m128i rows23 = two_rows();
  const __m128i rows45 = two_rows();
  const __m128i rows67 = two_rows();
  const __m128i upper_p = _mm_unpacklo_epi32(rows01, rows23);
  const __m128i upper_q = _mm_unpackhi_epi32(rows01, rows23);
  const __m128i lower_p = _mm_unpacklo_epi32(rows45, rows67);
  const __m128i lower_q = _mm_unpackhi_epi32(rows45, rows67);
  // Each 64-bit half holds one column of four rows: upper_p has p1 of rows 0 to 3 below p0 of the
  // same rows.
  return {_mm_unpacklo_epi64(upper_p, lower_p), _mm_unpackhi_epi64(upper_p, lower_p),
          _mm_unpacklo_epi64(upper_q, lower_q), _mm_unpackhi_epi64(upper_q, lower_q)};
}

void FilterVerticalEdge(uint8_t* q, ptrdiff_t stride, EdgeStrengths edge,
                        const EdgeLimits& limits) {
  if (!limits.CanFilter()) return;
  CentreLanes line = LoadColumns(q - 4, stride);
  if (!FilterLanes(line, edge, limits)) return;
  // Each row gets back four bytes, the p0 pair and then the q0 pair; p1 and q1 never change. The
  // low half holds rows 0 to 3, the high half rows 4 to 7.
  StoreFourRows(q - 2, stride, _mm_unpacklo_epi16(line.p0, line.q0));
  StoreFourRows(q - 2 + 4 * stride, stride, _mm_unpackhi_epi16(line.p0, line.q0));
}

void FilterHorizontalEdge(uint8_t* q, ptrdiff_t stride, EdgeStrengths edge,
                          const EdgeLimits& limits) {
  CentreLanes line{Load(q - 2 * stride), Load(q - stride), Load(q), Load(q + stride)};
  if (!FilterLanes(line, edge, limits)) return;
  Store(q - stride, line.p0);
  Store(q, line.q0);
}

void DeblockChromaMbSSE2(const LoopFilterContext& context, uint8_t* samples, int mb_x, int mb_y,
                         ptrdiff_t stride, const MbStrengths& strengths) {
  // Bit n stands for vertical edge n and bit 4 + n for horizontal edge n, so 0x04 goes with
  // strengths.vertical[2].
  constexpr unsigned kLeft = 0x01, kInnerVertical = 0x04, kTop = 0x10, kInnerHorizontal = 0x40;
  const unsigned live = LiveEdges(strengths, mb_x, mb_y);
  if ((live & (kLeft | kInnerVertical | kTop | kInnerHorizontal)) == 0) return;
  const ChromaLaneThresholds thresholds(context, mb_x, mb_y);
  const EdgeLimits inner = thresholds.Inner();
  if (live & kLeft) {
    FilterVerticalEdge(samples, stride, strengths.vertical[0],
                       thresholds.Outer(EdgeDirection::kVertical));
  }
  if (live & kInnerVertical) FilterVerticalEdge(samples + 8, stride, strengths.vertical[2], inner);
  // The horizontal edges must follow both vertical ones, because they read samples which those may
  // have changed, such as bytes 6 to 9 of a row at the inner edge.
  if (live & kTop) {
    FilterHorizontalEdge(samples, stride, strengths.horizontal[0],
                         thresholds.Outer(EdgeDirection::kHorizontal));
  }
  if (live & kInnerHorizontal) {
    FilterHorizontalEdge(samples + 4 * stride, stride, strengths.horizontal[2], inner);
  }
}

}  // namespace

[[gnu::flatten]] void DeblockChromaWindowSSE2(const LoopFilterContext& context, uint8_t* plane,
                                              ptrdiff_t stride, MbWindow window) {
  FilterWindow<kMbChromaRows, DeblockChromaMbSSE2>(context, plane, stride, window);
}

}  // namespace jvt
