// Bilinear chroma prediction at eighth-sample positions (H.264 8.4.2.2.2), straight from the
// reference picture's interleaved chroma plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/picture_buffer.h"
#include "mc/half_sample_cache.h"
#include "mc/prediction_records.h"

namespace jvt {

// Where a block lies in the chroma plane.
struct ChromaBlock {
  static constexpr int kColumnBytes = 16;

  ChromaBlock(const BlockRect& rect, const PictureBuffer& reference)
      : plane(reference.chromaPlane),
        edges(reference.halfSampleCache->chromaEdges),
        rowOffsets(edges.ChromaRowOffsets(rect.top >> 1)),
        firstByte(rect.left & ~1),
        rows(rect.height >> 1) {}

  // The window that holds the block's rows, and the place of their first byte in it.
  ChromaColumnFlags Window() const { return edges.Column(firstByte >> 4); }
  int OffsetInWindow() const { return firstByte & 15; }

  const uint8_t* plane;
  const ChromaEdgeTables& edges;
  const int32_t* rowOffsets;  // of the rows + 1 source rows
  int firstByte;              // of the first Cb in a row; may lie left of the plane
  int rows;
};

// Writes rect.height / 2 rows of rect.width bytes. `rect` is clamped to the picture's chroma
// bounds; the fractions are 0..7.
void PredictChroma(const BlockRect& rect, const PictureBuffer& reference, int fx, int fy,
                   uint8_t* dst, ptrdiff_t stride);
void PredictChromaSSE2(const BlockRect& rect, const PictureBuffer& reference, int fx, int fy,
                       uint8_t* dst, ptrdiff_t stride);

}  // namespace jvt
