/*
 * Forms luma predictions in plain C++, by copying one tile plane or averaging two. TileBlock finds
 * the samples, and GatheredRow joins a row from two neighbouring tiles, so neither loop needs a
 * case for blocks that cross a tile edge.
 */
#include "mc/luma_prediction.h"

#include <cstring>

namespace jvt {
namespace {

// One row of a block, gathered from a tile line and the same line of the tile to its right.
class GatheredRow {
 public:
  GatheredRow(const TileBlock& block, int row) : column_(block.column) {
    const uint8_t* line = block.plane + block.lineOffsets[row];
    std::memcpy(lines_, line, kTileSize);
    // Copied even when the block ends in the left tile, so there must be a tile to the right. At
    // column 13, a row of 8 is bytes 13..20, the last five from here.
    std::memcpy(lines_ + kTileSize, line + kTileBytes, kTileSize);
  }

  const uint8_t* samples() const { return lines_ + column_; }

 private:
  uint8_t lines_[2 * kTileSize];
  int column_;
};

}  // namespace

void FetchLumaBlock(const BlockRect& rect, const HalfSampleCache& cache, TilePlane plane,
                    uint8_t* dst, ptrdiff_t stride) {
  const TileBlock block(cache, rect, {plane, 0, 0});
  for (int row = 0; row < rect.height; ++row) {
    std::memcpy(dst + row * stride, GatheredRow(block, row).samples(), rect.width);
  }
}

void PredictLumaQpel(const BlockRect& rect, const HalfSampleCache& cache, const PositionCode& code,
                     uint8_t* dst, ptrdiff_t stride) {
  const TileBlock block_a(cache, rect, code.a);
  const TileBlock block_b(cache, rect, code.b);
  const int width = rect.width;
  for (int row = 0; row < rect.height; ++row) {
    const GatheredRow a(block_a, row);
    const GatheredRow b(block_b, row);
    uint8_t* out = dst + row * stride;
    for (int x = 0; x < width; ++x) out[x] = (a.samples()[x] + b.samples()[x] + 1) >> 1;
  }
}

}  // namespace jvt
