/*
 * Copies reference luma into small buffers with plain rows. GatherEdgeBlock takes one whole-sample
 * block from the picture, while Load fills the window's planes from the half-sample tiles for
 * later Block calls. Both clamp coordinates where they fetch, so a position may lie outside the
 * picture.
 */
#include "mc/luma_window.h"

#include <algorithm>
#include <cstring>

namespace jvt {

LumaView GatherEdgeBlock(const PictureBuffer& picture, int left, int top, EdgeBlock& room) {
  // Each row gets the nearest sixteen samples of the picture, and beside them repeats of the edge.
  const int inner_left = std::clamp(left, 0, picture.paddedWidth - kMbSize);
  // Beyond sixteen columns the block is all edge. At left = -5 the picture's samples start at
  // column 16 of the row and the view at column 11, giving five repeats and then eleven samples.
  const int overhang = std::clamp(left - inner_left, -kMbSize, kMbSize);
  const int inner_column = overhang < 0 ? kMbSize : 0;
  const int edge_column = overhang < 0 ? 0 : kMbSize - 1;
  const uint8_t* const plane = picture.lumaPlane + inner_left;
  const int stride = picture.stride, last_row = picture.paddedHeight - 1;
  for (int y = 0; y < kMbSize; ++y) {
    const uint8_t* from = plane + std::clamp(top + y, 0, last_row) * stride;
    uint8_t* to = room.samples + y * EdgeBlock::kStride;
    std::memcpy(to + inner_column, from, kMbSize);
    if (overhang != 0) std::memset(to + kMbSize - inner_column, from[edge_column], kMbSize);
  }
  const uint8_t* samples = room.samples + inner_column + overhang;
  return {samples, samples, EdgeBlock::kStride};
}

// The outermost border tiles only repeat the edge, so they stand for everything beyond them.
void HalfSampleWindow::Load(const PictureBuffer& picture, int x, int y) {
  const HalfSampleCache& cache = CurrentHalfSampleCache(picture);
  // Puts the block 8 to 23 columns into the 48 of the window: for whole-sample x 100 the first
  // tile is 5, left_ is 80 and the block starts at column 20.
  const int first_tile = ((x >> 2) - kTileSize / 2) >> 4;
  // Stays unclamped, since Block and Covers measure from it.
  left_ = first_tile * kTileSize;
  top_ = (y >> 2) - kRowsAbove;

  std::array<ptrdiff_t, kTileColumns> tile_offsets;
  for (int i = 0; i < kTileColumns; ++i) {
    tile_offsets[i] = kTileBytes * std::clamp(first_tile + i, -kBorderTiles,
                                              picture.WidthInMbs() + kBorderTiles - 1);
  }
  constexpr int kBorderRows = kBorderTiles * kTileSize;
  const uint8_t* const origin = cache.Tile(0, 0);
  const ptrdiff_t tile_row_bytes = cache.tileRowBytes;
  const int top = top_, last_row = picture.paddedHeight + kBorderRows - 1;
  for (int row = 0; row < kRows; ++row) {
    const int from_row = std::clamp(top + row, -kBorderRows, last_row);
    const uint8_t* line = origin + (from_row >> 4) * tile_row_bytes + (from_row & 15) * kTileSize;
#pragma GCC unroll 12
    for (int i = 0; i < kTileColumns * kTilePlanes; ++i) {
      const int plane = i / kTileColumns, column = i % kTileColumns;
      std::memcpy(samples_ + plane * kPlaneBytes + row * kStride + column * kTileSize,
                  line + tile_offsets[column] + plane * kTilePlaneBytes, kTileSize);
    }
  }
}

}  // namespace jvt
