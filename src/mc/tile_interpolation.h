// Fills one row of tiles with the 6-tap filter of H.264 8.4.2.2.1. Samples outside the padded
// picture are those of its nearest edge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "mc/tile_layout.h"

namespace jvt {

// Byte offsets of the source rows for lines -2 .. 18 of a tile row, each clamped into the picture.
using StripRowOffsets = std::array<int32_t, kTapsBefore + kTileSize + kTapsAfter>;

// The luma rows that one tile row is made from.
struct LumaStrip {
  const uint8_t* base;  // what the offsets count from; 16-byte aligned like every row
  const StripRowOffsets* rowOffsets;

  const uint8_t* Line(int line) const { return base + (*rowOffsets)[line + kTapsBefore]; }
  LumaStrip AtTile(int mb_x) const { return {base + mb_x * kTileSize, rowOffsets}; }
};

// Writes all planes of the width_in_mbs + 4 tiles at `tile_row`.
void InterpolateTileRow(uint8_t* tile_row, LumaStrip strip, int width_in_mbs);
void InterpolateTileRowSSE2(uint8_t* tile_row, LumaStrip strip, int width_in_mbs);

// Fills every line of each plane of `tiles` tiles with line `line` of the same plane in `source`.
void FillBorderTileRow(int tiles, const uint8_t* source, uint8_t* target, int line);
void FillBorderTileRowSSE2(int tiles, const uint8_t* source, uint8_t* target, int line);

}  // namespace jvt
