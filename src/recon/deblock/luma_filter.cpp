/*
 * Deblocks luma in place, one line of samples at a time, and picks between this plain form and the
 * SSE2 one on each window call. The walk goes by macroblock, edge and segment; a segment's four
 * lines are each tested, then rewritten by the strong or the normal filter. Later edges read
 * samples that earlier ones changed, so the order of the walk affects the result.
 */
#include "recon/deblock/luma_filter.h"

#include <algorithm>
#include <cstdlib>

#include "platform/processor.h"

namespace jvt {
namespace {

// The two routines below are written for the p side: `p` points at p0 and `outward` leads away from
// the edge. The q side is the mirror image.

void FilterSideStrongly(uint8_t* p, ptrdiff_t outward, int q0, int q1, bool smooth) {
  const int p0 = p[0];
  const int p1 = p[outward];
  if (!smooth) {
    p[0] = SoftenEdgeSample(p1, p0, q1);
    return;
  }
  const int p2 = p[2 * outward];
  const int p3 = p[3 * outward];
  p[0] = static_cast<uint8_t>((p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
  p[outward] = static_cast<uint8_t>((p2 + p1 + p0 + q0 + 2) >> 2);
  p[2 * outward] = static_cast<uint8_t>((2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
}

// The result lies between p1 and the mean of p2 and `edge_mean`, so it needs no clipping. With p2
// 60, `edge_mean` 70, p1 50 and `tc0` 4, the delta of 15 is cut to 4, giving 54.
void AdjustSecondSample(uint8_t* p, ptrdiff_t outward, int edge_mean, int tc0) {
  const int p1 = p[outward];
  const int delta = std::clamp((p[2 * outward] + edge_mean - 2 * p1) >> 1, -tc0, tc0);
  p[outward] = static_cast<uint8_t>(p1 + delta);
}

// One line across an edge: `q` is its first sample past the edge, `step` leads to the next.
void FilterLumaLine(uint8_t* q, ptrdiff_t step, const LineParams& params) {
  const LineCentre line(q, step);
  if (!line.LooksBlocky(params)) return;
  uint8_t* p = q - step;
  const bool p_flat = std::abs(p[-2 * step] - line.p0) < params.beta;
  const bool q_flat = std::abs(q[2 * step] - line.q0) < params.beta;
  if (params.strength == kStrongFilter) {
    const bool small_step = std::abs(line.p0 - line.q0) < (params.alpha >> 2) + 2;
    // This call overwrites the p side, so the next one takes the unfiltered p0 and p1 from `line`.
    FilterSideStrongly(p, -step, line.q0, line.q1, p_flat && small_step);
    FilterSideStrongly(q, step, line.p0, line.p1, q_flat && small_step);
    return;
  }
  const int edge_mean = (line.p0 + line.q0 + 1) >> 1;
  if (p_flat) AdjustSecondSample(p, -step, edge_mean, params.tc0);
  if (q_flat) AdjustSecondSample(q, step, edge_mean, params.tc0);
  // Each flat side widens the bound by one. `line` still holds the old p1 and q1, so the
  // adjustments above don't alter this step.
  line.CloseStep(q, step, params.tc0 + p_flat + q_flat);
}

void DeblockLumaMb(const LoopFilterContext& context, uint8_t* samples, int mb_x, int mb_y,
                   ptrdiff_t stride, const MbStrengths& strengths) {
  ForEachSegment<LumaThresholds>(
      context, mb_x, mb_y, strengths, 1,
      [=](EdgeDirection direction, int edge, int segment, const LineParams& params) {
        const ptrdiff_t across = direction == EdgeDirection::kVertical ? 1 : stride;
        const ptrdiff_t along = direction == EdgeDirection::kVertical ? stride : 1;
        // For a vertical edge 2, segment 1 starts at column 8, row 4.
        uint8_t* first = samples + 4 * (edge * across + segment * along);
        for (int line = 0; line < 4; ++line) FilterLumaLine(first + line * along, across, params);
      });
}

}  // namespace

void DeblockLumaWindowPlain(const LoopFilterContext& context, uint8_t* plane, ptrdiff_t stride,
                            MbWindow window) {
  FilterWindow<kMbSize, DeblockLumaMb>(context, plane, stride, window);
}

void DeblockLumaWindow(const LoopFilterContext& context, PictureBuffer& picture, MbWindow window) {
  const auto filter = UseSse2() ? DeblockLumaWindowSSE2 : DeblockLumaWindowPlain;
  filter(context, picture.lumaPlane, picture.stride, window);
}

}  // namespace jvt
