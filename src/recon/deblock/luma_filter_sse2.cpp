#include <emmintrin.h>

#include <bit>

#include "core/simd_sse2.h"
#include "recon/deblock/edge_lanes_sse2.h"
#include "recon/deblock/luma_filter.h"

namespace jvt {
namespace {

using namespace deblock_sse2;

// The filters take an edge as rows of 16 lanes: q[0] is q0, q[step] is q1, q[-step] is p0. These
// are rows of the picture for a horizontal edge and transposed columns for a vertical one. Each
// filter returns whether any line passed the tests.

// p1 moved by (p2 + edge_mean - 2 p1) >> 1, at most by `tc0`.
__m128i AdjustSecondSample(__m128i p2, __m128i p1, __m128i edge_mean, __m128i tc0) {
  const __m128i target = MeanDown(p2, edge_mean);
  return _mm_min_epu8(_mm_max_epu8(target, _mm_subs_epu8(p1, tc0)), _mm_adds_epu8(p1, tc0));
}

bool FilterNormally(__m128i* q, ptrdiff_t step, EdgeStrengths edge, const EdgeLimits& limits) {
  CentreLanes line{q[-2 * step], q[-step], q[0], q[step]};
  const __m128i strengths = StrengthLanes(edge);
  const __m128i untouched = Fails(Both(line.LooksBlocky(limits), strengths));
  if (AllSet(untouched)) return false;

  const __m128i p2 = q[-3 * step];
  const __m128i q2 = q[2 * step];
  const __m128i p_rough = Fails(MarginBelow(AbsDiffBytes(p2, line.p0), limits.Beta()));
  const __m128i q_rough = Fails(MarginBelow(AbsDiffBytes(q2, line.q0), limits.Beta()));
  const __m128i tc0 = _mm_andnot_si128(untouched, limits.Tc0(strengths));
  const __m128i edge_mean = _mm_avg_epu8(line.p0, line.q0);
  q[-2 * step] = AdjustSecondSample(p2, line.p1, edge_mean, _mm_andnot_si128(p_rough, tc0));
  q[step] = AdjustSecondSample(q2, line.q1, edge_mean, _mm_andnot_si128(q_rough, tc0));

  // A set mask counts as -1.
  const __m128i flat_sides = _mm_add_epi8(_mm_add_epi8(p_rough, q_rough), _mm_set1_epi8(2));
  line.CloseStep(_mm_add_epi8(tc0, _mm_andnot_si128(untouched, flat_sides)));
  q[-step] = line.p0;
  q[0] = line.q0;
  return true;
}

// A rounded sum >> kShift, from an `estimate` by nested averages, which is right or one too high,
// and from the sum modulo 256, which still has the result's lowest bit.
template <int kShift>
__m128i Settle(__m128i estimate, __m128i wrapped_sum) {
  const __m128i odd_one_out = _mm_xor_si128(estimate, _mm_srli_epi16(wrapped_sum, kShift));
  return _mm_sub_epi8(estimate, _mm_and_si128(odd_one_out, _mm_set1_epi8(1)));
}

// bS 4 on one side, named for the p side: p[0] is p0 and `outward` leads away from the edge.
void FilterSideStrongly(__m128i* p, ptrdiff_t outward, __m128i q0, __m128i q1, __m128i untouched,
                        __m128i small_step, __m128i beta) {
  const __m128i p0 = p[0];
  const __m128i p1 = p[outward];
  const __m128i p2 = p[2 * outward];
  const __m128i p3 = p[3 * outward];
  const __m128i rough = Fails(Both(small_step, MarginBelow(AbsDiffBytes(p2, p0), beta)));
  const __m128i edge_mean = _mm_avg_epu8(p0, q0);
  const __m128i inner = _mm_add_epi8(_mm_add_epi8(p0, q0), _mm_add_epi8(p1, _mm_set1_epi8(2)));

  const __m128i sum1 = _mm_add_epi8(inner, p2);  // p2 + p1 + p0 + q0 + 2
  const __m128i estimate1 = _mm_avg_epu8(_mm_avg_epu8(p2, p1), edge_mean);
  p[outward] = Select(rough, p1, Settle<2>(estimate1, sum1));

  const __m128i outer = _mm_add_epi8(_mm_add_epi8(p3, p2), _mm_set1_epi8(1));
  const __m128i sum2 = _mm_add_epi8(_mm_add_epi8(outer, outer), sum1);  // 2 p3 + 3 p2 + ... + 4
  const __m128i estimate2 = _mm_avg_epu8(_mm_avg_epu8(p3, p2), estimate1);
  p[2 * outward] = Select(rough, p2, Settle<3>(estimate2, sum2));

  const __m128i sum0 = _mm_add_epi8(_mm_add_epi8(sum1, inner), q1);  // p2 + 2 p1 + ... + q1 + 4
  const __m128i estimate0 = _mm_avg_epu8(_mm_avg_epu8(_mm_avg_epu8(p2, q1), p1), edge_mean);
  const __m128i short_form = Select(untouched, p0, SoftenEdgeLanes(p1, p0, q1));
  p[0] = Select(rough, short_form, Settle<3>(estimate0, sum0));
}

bool FilterStrongly(__m128i* q, ptrdiff_t step, const EdgeLimits& limits) {
  const CentreLanes line{q[-2 * step], q[-step], q[0], q[step]};
  const __m128i blocky = line.LooksBlocky(limits);
  const __m128i untouched = Fails(blocky);
  if (AllSet(untouched)) return false;
  const __m128i small_step =
      Both(blocky, MarginBelow(AbsDiffBytes(line.p0, line.q0), limits.SmallStep()));
  FilterSideStrongly(q - step, -step, line.q0, line.q1, untouched, small_step, limits.Beta());
  FilterSideStrongly(q, step, line.p0, line.p1, untouched, small_step, limits.Beta());
  return true;
}

bool FilterEdge(__m128i* q, ptrdiff_t step, EdgeStrengths edge, const EdgeLimits& limits) {
  return IsStrongEdge(edge) ? FilterStrongly(q, step, limits)
                            : FilterNormally(q, step, edge, limits);
}

// Interleaves the first half of `v` with the second, kRounds times. Each round rotates the bits of
// every byte's index in `v` left by one, so enough rounds exchange row and column number.
template <int kRounds, int kCount>
void Riffle(__m128i (&v)[kCount]) {
  __m128i mixed[kCount];
#pragma GCC unroll 4
  for (int i = 0; i < kCount / 2; ++i) {
    mixed[2 * i] = _mm_unpacklo_epi8(v[i], v[i + kCount / 2]);
    mixed[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + kCount / 2]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < kCount; ++i) v[i] = mixed[i];
  if constexpr (kRounds > 1) Riffle<kRounds - 1>(v);
}

// Eight columns of 16 rows, a column per vector.
using Strip = __m128i[8];

// The row pointers below advance by a stride: written as i * stride, each of the sixteen row
// addresses is kept for the stores, and most of them spill.
void LoadStrip(const uint8_t* samples, ptrdiff_t stride, Strip& columns) {
  const uint8_t* row = samples;
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i, row += stride) {
    columns[i] = _mm_unpacklo_epi8(LoadLow<8>(row), LoadLow<8>(row + 8 * stride));
  }
  Riffle<3>(columns);
}

void StoreStrip(uint8_t* samples, ptrdiff_t stride, Strip& columns) {
  Riffle<3>(columns);
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    StoreLow<8>(samples + 2 * i * stride, columns[i]);
    StoreLow<8>(samples + (2 * i + 1) * stride,
                _mm_shuffle_epi32(columns[i], _MM_SHUFFLE(3, 2, 3, 2)));
  }
}

// Four columns of 16 rows, from `first` on.
void StoreFourColumns(uint8_t* first, ptrdiff_t stride, const __m128i* columns) {
  __m128i rows[4] = {columns[0], columns[1], columns[2], columns[3]};
  Riffle<2>(rows);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) StoreFourRows(first + 4 * i * stride, stride, rows[i]);
}

// Transposes only the eight columns round a vertical edge, and back only those that changed: p2..q2
// for bS 4, else p1..q1.
[[gnu::noinline, gnu::flatten]] void FilterLoneVerticalEdge(uint8_t* q, ptrdiff_t stride,
                                                            EdgeStrengths edge,
                                                            const EdgeLimits& limits) {
  Strip columns;
  LoadStrip(q - 4, stride, columns);
  if (IsStrongEdge(edge)) {
    if (FilterStrongly(columns + 4, 1, limits)) StoreStrip(q - 4, stride, columns);
  } else if (FilterNormally(columns + 4, 1, edge, limits)) {
    StoreFourColumns(q - 2, stride, columns + 2);
  }
}

// The left macroblock edge, between the neighbour in the picture and the first four of `own`.
void FilterLeftEdge(uint8_t* samples, ptrdiff_t stride, __m128i* own, EdgeStrengths edge,
                    const EdgeLimits& limits) {
  Strip left;
  LoadStrip(samples - 8, stride, left);
  Strip columns = {left[4], left[5], left[6], left[7], own[0], own[1], own[2], own[3]};
  if (!FilterEdge(columns + 4, 1, edge, limits)) return;
  own[0] = columns[4];
  own[1] = columns[5];
  own[2] = columns[6];
  StoreFourColumns(samples - 4, stride, columns);
}

// The edges of one direction that have something to filter.
struct Edges {
  unsigned live;  // Bit e for edge e.
  const DirectionStrengths& strengths;
  EdgeLimits outer, inner;
};

// `first` is the macroblock's row, or column, 0.
bool FilterInnerEdges(__m128i* first, ptrdiff_t step, const Edges& edges) {
  bool changed = false;
  for (unsigned rest = edges.live & ~1U; rest != 0; rest &= rest - 1) {
    const int edge = std::countr_zero(rest);
    changed |= FilterNormally(first + 4 * edge * step, step, edges.strengths[edge], edges.inner);
  }
  return changed;
}

// Adjacent edges share columns, so the whole macroblock is transposed once for all of them.
[[gnu::noinline, gnu::flatten]] void FilterAdjacentVerticalEdges(uint8_t* samples, ptrdiff_t stride,
                                                                 const Edges& edges) {
  __m128i columns[16];
  Strip left, right;
  LoadStrip(samples, stride, left);
  std::copy_n(left, 8, columns);
  LoadStrip(samples + 8, stride, right);
  std::copy_n(right, 8, columns + 8);

  if (edges.live & 1) FilterLeftEdge(samples, stride, columns, edges.strengths[0], edges.outer);
  FilterInnerEdges(columns, 1, edges);

  std::copy_n(columns, 8, left);
  Riffle<3>(left);
  std::copy_n(columns + 8, 8, right);
  Riffle<3>(right);
  // Whole rows, so that the horizontal edges can load them straight from the store buffer.
  uint8_t* row = samples;
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i, row += 2 * stride) {
    Store(row, _mm_unpacklo_epi64(left[i], right[i]));
    Store(row + stride, _mm_unpackhi_epi64(left[i], right[i]));
  }
}

// The two forms above are out of line and each saves only the registers it needs: the lone edge,
// half of all calls, would otherwise pay the prologue of the whole-block transpose.
void FilterVerticalEdges(uint8_t* samples, ptrdiff_t stride, const Edges& edges) {
  if (edges.live & (edges.live >> 1)) {
    FilterAdjacentVerticalEdges(samples, stride, edges);
    return;
  }
  for (unsigned rest = edges.live; rest != 0; rest &= rest - 1) {
    const int edge = std::countr_zero(rest);
    FilterLoneVerticalEdge(samples + 4 * edge, stride, edges.strengths[edge],
                           edge == 0 ? edges.outer : edges.inner);
  }
}

void FilterHorizontalEdges(uint8_t* samples, ptrdiff_t stride, const Edges& edges) {
  auto* rows = reinterpret_cast<__m128i*>(samples);
  const ptrdiff_t step = stride >> 4;
  if (edges.live & 1) FilterEdge(rows, step, edges.strengths[0], edges.outer);
  FilterInnerEdges(rows, step, edges);
}

Edges EdgesToFilter(EdgeDirection direction, unsigned live, const MbStrengths& strengths,
                    const LumaLaneThresholds& thresholds) {
  const EdgeLimits inner = thresholds.Inner();
  const EdgeLimits outer = live & 1 ? thresholds.Outer(direction) : inner;
  const unsigned possible = (outer.CanFilter() ? 0b0001 : 0) | (inner.CanFilter() ? 0b1110 : 0);
  return {live & possible, strengths.Edges(direction), outer, inner};
}

void DeblockLumaMbSSE2(const LoopFilterContext& context, uint8_t* samples, int mb_x, int mb_y,
                       ptrdiff_t stride, const MbStrengths& strengths) {
  const unsigned live = LiveEdges(strengths, mb_x, mb_y);
  if (live == 0) return;
  const LumaLaneThresholds thresholds(context, mb_x, mb_y);
  const Edges vertical = EdgesToFilter(EdgeDirection::kVertical, live, strengths, thresholds);
  const Edges horizontal =
      EdgesToFilter(EdgeDirection::kHorizontal, live >> 4, strengths, thresholds);
  if (vertical.live != 0) FilterVerticalEdges(samples, stride, vertical);
  FilterHorizontalEdges(samples, stride, horizontal);
}

}  // namespace

[[gnu::flatten]] void DeblockLumaWindowSSE2(const LoopFilterContext& context, uint8_t* plane,
                                            ptrdiff_t stride, MbWindow window) {
  FilterWindow<kMbSize, DeblockLumaMbSSE2>(context, plane, stride, window);
}

}  // namespace jvt
