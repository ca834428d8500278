/*
 * Checks the aligned allocators: where blocks start, that the requested bytes can be written, and
 * what happens to sizes that cannot be allocated. A cache-aligned block has, in the four bytes
 * before its start, its distance from the start of the underlying allocation, and the tests read
 * that back. One test changes the process-wide alignment and restores it at its end, because the
 * other tests expect the default.
 */
#include "platform/aligned_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace jvt {
namespace {

uint32_t StoredDistance(const void* block) {
  uint32_t distance;
  std::memcpy(&distance, static_cast<const uint8_t*>(block) - sizeof distance, sizeof distance);
  return distance;
}

TEST(CacheAligned, BlocksStartOnALineAndKeepTheirDistanceInsideTheAllocation) {
  // Kept until the end, so that the allocator hands out different addresses.
  std::vector<CacheAlignedArray<uint8_t>> blocks;
  // Size 0 must also give a real, aligned block instead of null.
  for (const size_t size : {0, 1, 4, 63, 64, 65, 1000, 4096, 100000}) {
    auto* block = static_cast<uint8_t*>(AllocCacheAligned(size));
    ASSERT_NE(block, nullptr) << size;
    blocks.emplace_back(block);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kCacheAlignment, 0U) << size;
    const uint32_t distance = StoredDistance(block);
    // Below four, the stored distance itself would begin before the allocation.
    EXPECT_GE(distance, sizeof distance) << size;
    EXPECT_LE(distance, kCacheAlignment) << size;
    // Stepping back by the distance must reach an address aligned as operator new aligns its
    // results.
    EXPECT_EQ((reinterpret_cast<uintptr_t>(block) - distance) % __STDCPP_DEFAULT_NEW_ALIGNMENT__,
              0U)
        << size;
    std::memset(block, 0xA5, size);  // The whole block is usable; the sanitizers watch the edges.
  }
}

// The alignment is read when a block is cut, and the block is freed by its stored distance alone.
TEST(CacheAligned, BlocksFollowTheProcessWideAlignmentAndOutliveAChangeOfIt) {
  std::vector<CacheAlignedArray<uint8_t>> blocks;
  for (const size_t alignment : {size_t{128}, size_t{256}, size_t{4096}}) {
    cacheAlignment = alignment;
    for (const size_t size : {0, 1, 100, 5000}) {
      auto* block = static_cast<uint8_t*>(AllocCacheAligned(size));
      ASSERT_NE(block, nullptr) << alignment << " " << size;
      blocks.emplace_back(block);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0U) << alignment << " " << size;
      EXPECT_LE(StoredDistance(block), alignment) << alignment << " " << size;
      std::memset(block, 0x5A, size);
    }
  }
  // This runs before `blocks` is destroyed, so the blocks cut for 128, 256 and 4096 are freed
  // while the default is in force again.
  cacheAlignment = kCacheAlignment;
}

// Sizes whose allocation, with the room for the alignment, would wrap round to a small one.
TEST(CacheAligned, ASizeThatCannotBeAllocatedGivesNull) {
  // The second size plus one kCacheAlignment is exactly SIZE_MAX + 1, which wraps to 0.
  for (const size_t size : {SIZE_MAX, SIZE_MAX - kCacheAlignment + 1}) {
    EXPECT_EQ(AllocCacheAligned(size), nullptr) << size;
  }
  // Here the byte count overflows already: SIZE_MAX / 4 elements of eight bytes are nearly twice
  // SIZE_MAX. The typed allocator throws where the untyped one returns null.
  EXPECT_THROW(AllocCacheAlignedZeroed<uint64_t>(SIZE_MAX / 4), std::bad_alloc);
}

TEST(CacheAligned, ZeroedArraysAreZeroAndNullIsFreedWithoutEffect) {
  struct alignas(32) Entry {
    uint32_t words[8];
  };
  const CacheAlignedArray<Entry> entries = AllocCacheAlignedZeroed<Entry>(33);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(entries.get()) % kCacheAlignment, 0U);
  for (int i = 0; i < 33; ++i) {
    for (const uint32_t word : entries[i].words) ASSERT_EQ(word, 0U) << i;
  }
  FreeCacheAligned{}(nullptr);
  FreeAligned{}(nullptr);
}

TEST(Aligned, BlocksStartOnSixteenBytesOrTheTypesOwnBoundary) {
  struct alignas(64) Line {
    uint8_t bytes[64];
  };
  for (const size_t count : {1, 3, 17, 1000}) {
    const AlignedArray<uint8_t> bytes = AllocAligned<uint8_t>(count);
    const AlignedArray<Line> lines = AllocAlignedZeroed<Line>(count);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.get()) % kSimdAlignment, 0U) << count;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lines.get()) % alignof(Line), 0U) << count;
    // The last byte of the last element shows that zeroing covers count * sizeof(Line) bytes, not
    // just count.
    EXPECT_EQ(lines[count - 1].bytes[63], 0) << count;
  }
}

}  // namespace
}  // namespace jvt
