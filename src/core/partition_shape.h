// How an inter macroblock is divided, and which motion record covers which block.
#pragma once

#include <array>
#include <cstdint>

#include "core/block_geometry.h"

namespace jvt {

// The division of one 8x8 quadrant. Bit 0 splits it into left and right, bit 1 into top and bottom.
enum class SubShape : uint8_t { k8x8, k4x8, k8x4, k4x4 };

// Values up to 255 are four quadrants, with the SubShape of quadrant q in bits 2q and 2q + 1.
// Records are numbered quadrant by quadrant, and within one in raster order.
enum class PartitionShape : uint16_t {
  kAll8x8 = 0,
  kAll4x4 = 255,
  k16x16 = 256,
  k8x16 = 257,
  k16x8 = 258,
  kNoMotion = 259,  // Laid out like 16x16.
};
inline constexpr int kPartitionShapeCount = 260;

constexpr SubShape SubShapeOf(PartitionShape shape, int quadrant) {
  return static_cast<SubShape>(static_cast<int>(shape) >> 2 * quadrant & 3);
}

// The four-quadrant shape that has `sub_shape` in `quadrant` and is otherwise like `shape`.
constexpr PartitionShape WithSubShape(PartitionShape shape, int quadrant, SubShape sub_shape) {
  const int others = static_cast<int>(shape) & 0xFF & ~(3 << 2 * quadrant);
  return static_cast<PartitionShape>(others | static_cast<int>(sub_shape) << 2 * quadrant);
}

constexpr int SubShapeColumns(SubShape shape) { return 1 + (static_cast<int>(shape) & 1); }
constexpr int SubShapeRows(SubShape shape) { return 1 + (static_cast<int>(shape) >> 1); }
constexpr int SubShapeRecords(SubShape shape) {
  return SubShapeColumns(shape) * SubShapeRows(shape);
}

// A partition, in luma samples from the macroblock's corner.
struct PartitionRect {
  uint8_t x, y, width, height;
};

struct PartitionLayout {
  std::array<uint8_t, kLumaBlocks> recordOfBlock;   // By block in block order.
  std::array<uint8_t, kLumaBlocks> recordOfRaster;  // By block at 4 * row + column.
  std::array<uint8_t, kLumaBlocks> firstBlock;      // By record: its top-left block.
  std::array<PartitionRect, kLumaBlocks> rect;      // By record.
  uint8_t recordCount;
};

extern const std::array<PartitionLayout, kPartitionShapeCount> PartitionShapeTable;

inline const PartitionLayout& LayoutOf(PartitionShape shape) {
  return PartitionShapeTable[static_cast<int>(shape)];
}

}  // namespace jvt
