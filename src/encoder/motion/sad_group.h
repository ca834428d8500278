// The unit in which the macroblock searches measure and compare: eight vectors, and for each the
// sum of absolute differences (SAD) of every partition that a macroblock can have. A partition's
// eight SADs fill one SSE2 register.
#pragma once

#include <array>
#include <cstdint>

#include "core/motion_records.h"

namespace jvt {

// The first row of each kind of partition. Within a kind the partitions follow in coding order.
inline constexpr int kRow16x16 = 0, kRow16x8 = 1, kRow8x16 = 3, kRow8x8 = 5;
inline constexpr int kRow8x4 = 9, kRow4x8 = 17, kRow4x4 = 25;
inline constexpr int kLargePartitionRows = kRow8x4;
inline constexpr int kPartitionRows = kRow4x4 + kLumaBlocks;

constexpr int PartitionRow(PartitionRect rect) {
  if (rect.width == 16) return rect.height == 16 ? kRow16x16 : kRow16x8 + rect.y / 8;
  if (rect.height == 16) return kRow8x16 + rect.x / 8;
  const int block = BlockAt(rect.x / 4, rect.y / 4);
  if (rect.width == 8) return rect.height == 8 ? kRow8x8 + block / 4 : kRow8x4 + block / 2;
  return rect.height == 8 ? kRow4x8 + block / 4 * 2 + block % 2 : kRow4x4 + block;
}

// Which rows have been measured.
enum class SadDetail : uint8_t { kNone, kLargePartitions, kAllPartitions };

inline constexpr int kGroupSize = 8;

// The lanes from `count` on repeat lane 0. Among equals the earlier lane wins, so they never do.
struct SadGroup {
  alignas(16) std::array<MotionVector, kGroupSize> mv;
  int count;
  SadDetail detail;
  alignas(16) std::array<std::array<uint16_t, kGroupSize>, kPartitionRows> sad;
};

}  // namespace jvt
