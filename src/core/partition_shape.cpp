/*
 * Builds, at compile time, the table that gives the motion records of each partition shape and the
 * record that covers each 4x4 block. MakeLayout cuts the macroblock or its quadrants into grids,
 * AddGrid walks a grid in raster order, and AddRecord gives the next free number to one rectangle
 * and marks its blocks. The order of these calls therefore fixes the record numbering.
 */
#include "core/partition_shape.h"

namespace jvt {
namespace {

constexpr void AddRecord(PartitionLayout& layout, int x, int y, int width, int height) {
  const uint8_t record = layout.recordCount++;
  layout.firstBlock[record] = static_cast<uint8_t>(BlockAt(x / 4, y / 4));
  layout.rect[record] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                         static_cast<uint8_t>(width), static_cast<uint8_t>(height)};
  for (int row = y / 4; row < (y + height) / 4; ++row) {
    for (int column = x / 4; column < (x + width) / 4; ++column) {
      layout.recordOfBlock[BlockAt(column, row)] = record;
      layout.recordOfRaster[4 * row + column] = record;
    }
  }
}

// Cuts the square of `size` samples at (x, y) into equal records.
constexpr void AddGrid(PartitionLayout& layout, int x, int y, int size, int columns, int rows) {
  const int width = size / columns, height = size / rows;
  for (int i = 0; i < columns * rows; ++i) {
    AddRecord(layout, x + i % columns * width, y + i / columns * height, width, height);
  }
}

constexpr PartitionLayout MakeLayout(PartitionShape shape) {
  PartitionLayout layout{};
  // Values from 256 up are not quadrant codes and must leave before SubShapeOf reads their low
  // bits: k16x8, 258, would decode as k8x4 in quadrant 0.
  if (shape >= PartitionShape::k16x16) {
    AddGrid(layout, 0, 0, kMbSize, shape == PartitionShape::k8x16 ? 2 : 1,
            shape == PartitionShape::k16x8 ? 2 : 1);
    return layout;
  }
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const SubShape sub_shape = SubShapeOf(shape, quadrant);
    // Shape 1 splits quadrant 0 into two 4x8 records, 0 and 1, and gives the other quadrants one
    // each, five in all.
    AddGrid(layout, 8 * (quadrant & 1), 8 * (quadrant >> 1), 8, SubShapeColumns(sub_shape),
            SubShapeRows(sub_shape));
  }
  return layout;
}

}  // namespace

constinit const std::array<PartitionLayout, kPartitionShapeCount> PartitionShapeTable = [] {
  std::array<PartitionLayout, kPartitionShapeCount> table{};
  for (int shape = 0; shape < kPartitionShapeCount; ++shape) {
    table[shape] = MakeLayout(static_cast<PartitionShape>(shape));
  }
  return table;
}();

}  // namespace jvt
