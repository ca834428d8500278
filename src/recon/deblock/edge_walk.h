// What the luma and the chroma filter share: the walk over macroblocks and edges, the table indexes
// of an edge, and the steps that both line filters take.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/prefetch.h"
#include "recon/deblock/filter_tables.h"
#include "recon/deblock/loop_filter.h"

namespace jvt {

// The macroblocks of columns [x0, x1) in rows [y0, y1).
struct MbWindow {
  int x0, x1, y0, y1;
};

// indexA and indexB of an edge (H.264 8.7.2.2).
struct FilterIndexes {
  int a, b;
};

// The QPs of one macroblock's edges in one plane. `kQp` names that plane's QP.
template <uint8_t MbDeblockRecord::*kQp>
class MbEdgeQps {
 public:
  MbEdgeQps(const LoopFilterContext& context, int mb_x, int mb_y)
      : mb_(&context.mbs[context.MbAddress(mb_x, mb_y)]), width_(context.widthInMbs) {}

  const SliceDeblockRecord& Slice(const LoopFilterContext& context) const {
    return context.sliceRecords[mb_->mbSliceIndex];
  }

  int Inner() const { return mb_->*kQp; }

  // The neighbour must exist. The edge takes the mean of the two QPs.
  int Outer(EdgeDirection direction) const {
    const MbDeblockRecord& other = mb_[direction == EdgeDirection::kVertical ? -1 : -width_];
    return (other.*kQp + mb_->*kQp + 1) >> 1;
  }

 private:
  const MbDeblockRecord* mb_;
  int width_;
};

// The thresholds of one macroblock's edges in one plane. An outer edge adds the neighbour's QP, but
// not its slice's offsets.
template <uint8_t MbDeblockRecord::*kQp>
class MbThresholds {
 public:
  MbThresholds(const LoopFilterContext& context, int mb_x, int mb_y)
      : qps_(context, mb_x, mb_y), slice_(qps_.Slice(context)) {}

  FilterIndexes Inner() const { return For(qps_.Inner()); }
  FilterIndexes Outer(EdgeDirection direction) const { return For(qps_.Outer(direction)); }

 private:
  FilterIndexes For(int qp) const {
    return {std::clamp(qp + slice_.FilterOffsetA, 0, kDeblockIndexCount - 1),
            std::clamp(qp + slice_.FilterOffsetB, 0, kDeblockIndexCount - 1)};
  }

  MbEdgeQps<kQp> qps_;
  SliceDeblockRecord slice_;
};

using LumaThresholds = MbThresholds<&MbDeblockRecord::mbQp>;
using ChromaThresholds = MbThresholds<&MbDeblockRecord::mbChromaQp>;

// Calls kFilterMb, in raster order, for each macroblock of `window` that the map does not switch
// off. In either plane a macroblock is 16 bytes wide; it is kRows high.
template <int kRows, auto kFilterMb>
void FilterWindow(const LoopFilterContext& context, uint8_t* plane, ptrdiff_t stride,
                  MbWindow window) {
  for (int y = window.y0; y < window.y1; ++y) {
    const MbStrengths* strengths = &context.bsMap[context.MbAddress(0, y)];
    uint8_t* row = plane + stride * kRows * y;
    for (int x = window.x0; x < window.x1; ++x) {
      PrefetchMbRows<kRows>(row + kRows * stride + kMbSize * x, stride, x);
      if (!strengths[x].IsOff()) kFilterMb(context, row + kMbSize * x, x, y, stride, strengths[x]);
    }
  }
}

// The thresholds of the four lines of one segment.
struct LineParams {
  int strength, alpha, beta, tc0;
};

// Calls `filter(direction, edge, segment, params)` for each segment to be filtered, in the order of
// H.264 8.7. `edge_step` is 1 for luma, and 2 for chroma, which has only the even edges.
template <typename Thresholds, typename Filter>
void ForEachSegment(const LoopFilterContext& context, int mb_x, int mb_y,
                    const MbStrengths& strengths, int edge_step, Filter filter) {
  const Thresholds thresholds(context, mb_x, mb_y);
  for (const EdgeDirection direction : {EdgeDirection::kVertical, EdgeDirection::kHorizontal}) {
    const DirectionStrengths& edges = strengths.Edges(direction);
    if (edges[0] & kDirectionOff) continue;
    const bool at_border = (direction == EdgeDirection::kVertical ? mb_x : mb_y) == 0;
    for (int edge = at_border ? edge_step : 0; edge < 4; edge += edge_step) {
      if (edges[edge] & kEdgeOff) continue;
      const FilterIndexes index = edge == 0 ? thresholds.Outer(direction) : thresholds.Inner();
      for (int segment = 0; segment < 4; ++segment) {
        const int strength = SegmentStrength(edges[edge], segment);
        if (strength == 0) continue;
        const int tc0 = strength < kStrongFilter ? DeblockTc0Table[index.a][strength] : 0;
        filter(direction, edge, segment,
               LineParams{strength, DeblockAlphaTable[index.a], DeblockBetaTable[index.b], tc0});
      }
    }
  }
}

// The four samples of a line that lie nearest to the edge, before filtering.
struct LineCentre {
  LineCentre(const uint8_t* q, ptrdiff_t step)
      : p1(q[-2 * step]), p0(q[-step]), q0(q[0]), q1(q[step]) {}

  // A larger step is taken for a real edge of the picture and is kept.
  bool LooksBlocky(const LineParams& params) const {
    return std::abs(p0 - q0) < params.alpha && std::abs(p1 - p0) < params.beta &&
           std::abs(q1 - q0) < params.beta;
  }

  // Moves p0 and q0 towards each other by at most `tc` (H.264 8.7.2.3).
  void CloseStep(uint8_t* q, ptrdiff_t step, int tc) const {
    const int delta = std::clamp((4 * (q0 - p0) + (p1 - q1) + 4) >> 3, -tc, tc);
    q[-step] = ClipSample(p0 + delta);
    q[0] = ClipSample(q0 - delta);
  }

  int p1, p0, q0, q1;
};

// The three-tap form of bS 4 (H.264 8.7.2.4), for either side: the new p0.
constexpr uint8_t SoftenEdgeSample(int p1, int p0, int q1) {
  return static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
}

}  // namespace jvt
