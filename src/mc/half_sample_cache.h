// A picture's luma, interpolated once at every half-sample position, and the other tables that
// motion compensation keeps with a picture.
//
// The tiles are built when the picture is first read as a reference after its last change, in two
// halves that two threads can build at once. A picture that nobody predicts from costs nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/frame.h"
#include "core/picture_buffer.h"
#include "mc/chroma_edge_tables.h"
#include "mc/tile_interpolation.h"
#include "mc/tile_layout.h"
#include "platform/aligned_memory.h"
#include "platform/semaphore.h"

namespace jvt {

// The source rows of a tile row, by the place of that row.
struct HalfSampleRowTables {
  StripRowOffsets rowOffsetsAbove;  // The border row above the picture; counts from row 0.
  StripRowOffsets rowOffsetsBelow;  // The border row below it.
  StripRowOffsets rowOffsetsMiddle;
  StripRowOffsets rowOffsetsTop;
  StripRowOffsets rowOffsetsBottom;
  StripRowOffsets rowOffsetsSingle;  // Top and bottom at once.
};

struct HalfSampleCache {
  // Reads only the picture's geometry. Throws std::bad_alloc.
  explicit HalfSampleCache(const PictureBuffer& picture);

  // The tile that covers a macroblock, which may lie up to kBorderTiles outside the picture.
  uint8_t* Tile(int mb_x, int mb_y) const {
    return tiles.get() + (mb_y + kBorderTiles) * tileRowBytes + (mb_x + kBorderTiles) * kTileBytes;
  }

  ptrdiff_t tileRowBytes;
  AlignedArray<uint8_t> tiles;  // Undefined until built.
  // From a plane's first line to each of its lines, and on to those of the tile below: with these
  // a block runs over the edge of a tile row without a test.
  std::array<int32_t, 2 * kTileSize> lineOffsets;
  ChromaEdgeTables chromaEdges;
  HalfSampleRowTables rowOffsetTables;
  SemaphoreObject topLock;  // Held while that half is built.
  SemaphoreObject bottomLock;
};

HalfSampleRowTables InitHalfSampleRowTables(int stride);

// The cache of a picture whose padded size and stride are set; its tiles are stale. Throws
// std::bad_alloc. The owner frees it with DestroyHalfSampleCache, which ignores null.
Attached<HalfSampleCache> CreateHalfSampleCache(const PictureBuffer& picture);
void DestroyHalfSampleCache(HalfSampleCache* cache);

// A frame pool's outfitter: readies a frame that has a picture for use as a reference.
// Throws std::bad_alloc.
void AttachHalfSampleCache(Frame& frame);

// Returns when both halves match the picture's samples, whichever threads built them.
void UpdateHalfSampleCache(const PictureBuffer& picture);

// The picture's cache, ready to be read without a lock.
inline const HalfSampleCache& CurrentHalfSampleCache(const PictureBuffer& picture) {
  if (picture.halfSampleStaleness.pending.load(std::memory_order_acquire)) [[unlikely]] {
    UpdateHalfSampleCache(picture);
  }
  return *picture.halfSampleCache;
}

}  // namespace jvt
