// The boundary strengths of a picture: what the strength pass hands to the sample filters.
#pragma once

#include <array>
#include <cstdint>

#include "platform/aligned_memory.h"

namespace jvt {

// One edge of a macroblock: byte s holds bS (0..4) of the edge's s-th segment of four lines, from
// the top or from the left. The first byte also carries the flags below.
using EdgeStrengths = uint32_t;

constexpr EdgeStrengths kEdgeOff = 0x20;       // The edge is not filtered, whatever else it holds.
constexpr EdgeStrengths kDirectionOff = 0x40;  // On edge 0: all four edges have kEdgeOff.
constexpr EdgeStrengths kMbOff = 0x80;         // On the left edge: the macroblock is not filtered.

constexpr EdgeStrengths UniformEdge(int strength) { return 0x01010101U * strength; }

// bS 4 holds for a whole macroblock edge or not at all.
constexpr int kStrongFilter = 4;
constexpr bool IsStrongEdge(EdgeStrengths edge) { return (edge & 0xFF) == kStrongFilter; }

// For an edge without flags.
constexpr int SegmentStrength(EdgeStrengths edge, int segment) {
  return static_cast<int>((edge >> (8 * segment)) & 0xFF);
}

enum class EdgeDirection { kVertical, kHorizontal };

// The edges at luma column, or row, 0, 4, 8 and 12. Edge 0 borders on the neighbouring macroblock.
using DirectionStrengths = std::array<EdgeStrengths, 4>;

// Aligned so that an entry never straddles a cache line and each direction is one SSE2 load.
struct alignas(32) MbStrengths {
  DirectionStrengths vertical;
  DirectionStrengths horizontal;

  const DirectionStrengths& Edges(EdgeDirection direction) const {
    return direction == EdgeDirection::kVertical ? vertical : horizontal;
  }
  bool IsOff() const {
    return ((vertical[0] & kMbOff) | (vertical[0] & horizontal[0] & kDirectionOff)) != 0;
  }
  bool operator==(const MbStrengths&) const = default;
};
static_assert(sizeof(MbStrengths) == 32);

// One entry per macroblock, in raster order, from a cache line on: each line holds two whole
// entries.
using BoundaryStrengthMap = CacheAlignedArray<MbStrengths>;

}  // namespace jvt
