/*
 * Checks that the block-clearing routine is in place before any setup call and zeroes just the
 * requested blocks, and that ProcessSetup sets the cache alignment.
 */
#include "core/process_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/aligned_memory.h"

namespace jvt {
namespace {

// The routine is set before main, by the library's load alone.
TEST(ProcessSetup, TheClearRoutineIsSetAtLoadAndClearsOnlyTheBlocksAskedFor) {
  ASSERT_NE(clearCoefficientBlocks, nullptr);
  for (const int count : {0, 1, 3}) {
    // One block more than the largest count, so an overrun is seen.
    int16_t blocks[4][16];
    std::fill_n(&blocks[0][0], 4 * 16, int16_t{0x7777});
    clearCoefficientBlocks(&blocks[0][0], count);
    for (int block = 0; block < 4; ++block) {
      const int16_t expected = block < count ? 0 : 0x7777;
      for (const int16_t value : blocks[block]) ASSERT_EQ(value, expected) << count << block;
    }
  }
}

TEST(ProcessSetup, SetsTheCacheAlignment) {
  // A wrong value first, so that the call has something to correct.
  cacheAlignment = 2 * kCacheAlignment;
  ProcessSetup();
  EXPECT_EQ(cacheAlignment, kCacheAlignment);
}

}  // namespace
}  // namespace jvt
