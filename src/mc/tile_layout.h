// The layout of interpolated luma: 16x16 tiles, each with its four half-sample phases side by side
// (H.264 8.4.2.2.1), and a border of two tiles round the picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jvt {

inline constexpr int kTileSize = 16;  // samples in a line, and lines in a plane
inline constexpr int kTilePlaneBytes = kTileSize * kTileSize;
inline constexpr int kTilePlanes = 4;
inline constexpr int kTileBytes = kTilePlanes * kTilePlaneBytes;

// Two tiles hold a block at the farthest clamped position, with its extra column and row.
inline constexpr int kBorderTiles = 2;

enum class TilePlane : uint8_t {
  kFull,        // G at (x, y)
  kHorizontal,  // b at (x + 1/2, y)
  kVertical,    // h at (x, y + 1/2)
  kCentre,      // j at (x + 1/2, y + 1/2)
};

constexpr int PlaneOffset(TilePlane plane) { return static_cast<int>(plane) * kTilePlaneBytes; }

// The 6-tap filter reaches this many samples before and after the one it stands on.
inline constexpr int kTapsBefore = 2;
inline constexpr int kTapsAfter = 3;

}  // namespace jvt
