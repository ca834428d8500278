/*
 * Checks the cached half-sample planes of a picture against ModelLuma. TilesMatchModel compares
 * sample by sample, for noise pictures of several sizes and for painted patterns; the last test
 * has threads request the cache at the same moment. A test that repaints a picture calls
 * InvalidateHalfSampleCache before it reads the cache again, since the tiles are derived from the
 * old samples.
 */
#include "mc/half_sample_cache.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "mc/prediction_model.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

// Every plane of every tile, the border included.
testing::AssertionResult TilesMatchModel(const PictureBuffer& picture) {
  const HalfSampleCache& cache = CurrentHalfSampleCache(picture);
  const int border = kBorderTiles * kTileSize;
  for (int y = -border; y < picture.paddedHeight + border; ++y) {
    for (int x = -border; x < picture.paddedWidth + border; ++x) {
      // The shift and the mask also work in the border to the left and above: x = -1 gives tile
      // -1, column 15, where a division would give tile 0.
      const uint8_t* sample = cache.Tile(x >> 4, y >> 4) + (y & 15) * kTileSize + (x & 15);
      for (int plane = 0; plane < kTilePlanes; ++plane) {
        // Vectors are in quarter samples, so 2 is a half. Bit 0 of the plane moves across and bit
        // 1 down: plane 3 is (2, 2).
        const MotionVector phase = MakeMv(2 * (plane & 1), plane & 2);
        if (sample[plane * kTilePlaneBytes] != ModelLuma(picture, x, y, phase)) {
          return testing::AssertionFailure() << "plane " << plane << " at " << x << ", " << y;
        }
      }
    }
  }
  return testing::AssertionSuccess();
}

TEST(HalfSampleCache, HoldsTheFilteredPictureWhateverItsSize) {
  const struct { int width, height; } sizes[] = {{16, 16}, {16, 48}, {32, 16}, {48, 32}, {90, 50}};
  std::mt19937 random;
  for (const KernelForm form : {KernelForm::kPlain, KernelForm::kSse2}) {
    const ScopedKernelForm imposed(form);
    for (const auto& size : sizes) {
      EXPECT_TRUE(TilesMatchModel(NoiseFrame(size.width, size.height, random)->picture))
          << size.width << "x" << size.height;
    }
  }
}

// The patterns follow the signs of the taps, and so give the largest and the smallest sums.
TEST(HalfSampleCache, IsRebuiltAfterInvalidationAndSurvivesTheExtremeSums) {
  const ScopedKernelForm imposed(KernelForm::kSse2);
  std::mt19937 random;
  const auto frame = NoiseFrame(48, 32, random);
  for (const bool inverse : {false, true}) {
    // The taps are 1, -5, 20, 20, -5, 1. Laid from x = 0, the negative ones fall on x = 1 and 4,
    // where x % 3 is 1, so a row lit just there sums to -10 * 255 and its inverse to 42 * 255.
    Paint(frame->picture,
          [&](int x, int y) { return 255 * ((x % 3 == 1) ^ (y % 3 == 1) ^ inverse); });
    InvalidateHalfSampleCache(frame->picture);
    EXPECT_TRUE(TilesMatchModel(frame->picture));
  }
}

TEST(HalfSampleCache, ThreadsThatArriveTogetherAllSeeBothHalvesBuilt) {
  const ScopedKernelForm imposed(KernelForm::kSse2);
  constexpr int kThreads = 3, kWidthInMbs = 20, kHeightInMbs = 16;
  std::mt19937 random;
  const auto frame = NoiseFrame(kMbSize * kWidthInMbs, kMbSize * kHeightInMbs, random);
  for (int level = 1; level <= 30; ++level) {
    Paint(frame->picture, [&](int, int) { return level; });
    InvalidateHalfSampleCache(frame->picture);
    std::latch start(kThreads);
    const auto read_last_tile_of_each_half = [&] {
      start.arrive_and_wait();
      const HalfSampleCache& cache = CurrentHalfSampleCache(frame->picture);
      // In a flat picture each filtered sample equals the level, and the level changes every
      // round, so a tile left from the round before would show.
      EXPECT_EQ(*cache.Tile(kWidthInMbs + 1, kHeightInMbs / 2 - 1), level);
      EXPECT_EQ(*cache.Tile(kWidthInMbs + 1, kHeightInMbs + 1), level);
    };
    // Declared after the latch and the lambda, so the threads are joined before either is
    // destroyed, and before the next round repaints the picture.
    std::vector<std::jthread> threads(kThreads);
    for (std::jthread& thread : threads) thread = std::jthread(read_last_tile_of_each_half);
  }
}

}  // namespace
}  // namespace jvt::test
