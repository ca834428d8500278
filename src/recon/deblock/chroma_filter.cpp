/*
 * Deblocks interleaved Cb/Cr samples one line at a time, and picks the form that filters a whole
 * picture. DeblockChromaPicture asks UseSse2 once and hands the full macroblock window to the
 * chosen form. In the plain form, DeblockChromaMb turns each edge segment into the lines that
 * cross it, and FilterChromaColumn reads two samples on either side of the edge and changes at
 * most the nearest one.
 */
#include "recon/deblock/chroma_filter.h"

#include "platform/processor.h"

namespace jvt {
namespace {

// One component's line across an edge: `q` is its first sample past the edge.
void FilterChromaColumn(uint8_t* q, ptrdiff_t step, const LineParams& params) {
  const LineCentre line(q, step);
  if (!line.LooksBlocky(params)) return;
  if (params.strength == kStrongFilter) {
    q[-step] = SoftenEdgeSample(line.p1, line.p0, line.q1);
    q[0] = SoftenEdgeSample(line.q1, line.q0, line.p1);
  } else {
    // The limit is one more than tc0, so a tc0 of 0 still leaves room for a change of 1.
    line.CloseStep(q, step, params.tc0 + 1);
  }
}

// Cb and Cr of one row across a vertical edge, each on its own.
void FilterChromaRowPair(uint8_t* q, const LineParams& params) {
  FilterChromaColumn(q, 2, params);
  FilterChromaColumn(q + 1, 2, params);
}

void DeblockChromaMb(const LoopFilterContext& context, uint8_t* samples, int mb_x, int mb_y,
                     ptrdiff_t stride, const MbStrengths& strengths) {
  ForEachSegment<ChromaThresholds>(
      context, mb_x, mb_y, strengths, 2,
      [=](EdgeDirection direction, int edge, int segment, const LineParams& params) {
        if (direction == EdgeDirection::kVertical) {
          // A segment is two rows high, and edges keep their luma numbers: edge 2 with segment 3
          // starts at row 6, byte 8, which is the fifth Cb/Cr pair.
          uint8_t* first = samples + 2 * segment * stride + 4 * edge;
          FilterChromaRowPair(first, params);
          FilterChromaRowPair(first + stride, params);
        } else {
          uint8_t* first = samples + 2 * edge * stride + 4 * segment;
          for (int byte = 0; byte < 4; ++byte) FilterChromaColumn(first + byte, stride, params);
        }
      });
}

}  // namespace

void DeblockChromaWindowPlain(const LoopFilterContext& context, uint8_t* plane, ptrdiff_t stride,
                              MbWindow window) {
  FilterWindow<kMbChromaRows, DeblockChromaMb>(context, plane, stride, window);
}

void DeblockChromaPicture(const LoopFilterContext& context, PictureBuffer& picture) {
  const auto filter = UseSse2() ? DeblockChromaWindowSSE2 : DeblockChromaWindowPlain;
  filter(context, picture.chromaPlane, picture.stride,
         {0, context.widthInMbs, 0, context.heightInMbs});
}

}  // namespace jvt
