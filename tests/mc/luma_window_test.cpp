/*
 * Compares luma prediction blocks fetched from a small noise picture with the sample-by-sample
 * model. Each random position is tried first as a whole-sample block, then through a window loaded
 * there, which is probed again at nearby positions it still covers.
 */
#include "mc/luma_window.h"

#include <gtest/gtest.h>

#include "mc/prediction_model.h"

namespace jvt::test {
namespace {

// `x` and `y` are the block's position in quarter samples.
testing::AssertionResult MatchesModel(const LumaView& view, const PictureBuffer& picture, int x,
                                      int y) {
  for (int i = 0; i < kMbLumaSamples; ++i) {
    const int column = i % kMbSize, row = i / kMbSize;
    const ptrdiff_t at = row * view.stride + column;
    // A view is two sources with a common stride, averaged with rounding; if both hold the same
    // value v, (v + v + 1) >> 1 gives v back.
    if ((view.a[at] + view.b[at] + 1) >> 1 != ModelLuma(picture, column, row, MakeMv(x, y))) {
      return testing::AssertionFailure() << "sample " << i << " of the block at " << x << ", " << y;
    }
  }
  return testing::AssertionSuccess();
}

TEST(LumaWindow, ShowsThePredictionInsideAndFarOutsideThePicture) {
  std::mt19937 random;
  const auto frame = NoiseFrame(48, 32, random);
  const PictureBuffer& picture = frame->picture;
  const auto between = [&](int low, int high) {
    return std::uniform_int_distribution(low, high)(random);
  };
  for (int trial = 0; trial < 400; ++trial) {
    const int x = between(-4 * 60, 4 * 92), y = between(-4 * 60, 4 * 76);
    EdgeBlock room;
    // Both forms floor: x = -5 gives x >> 2 = -2, and x & ~3 = -8 is the same place in quarter
    // samples.
    ASSERT_TRUE(
        MatchesModel(WholeSampleBlock(picture, x >> 2, y >> 2, room), picture, x & ~3, y & ~3));

    HalfSampleWindow window;
    window.Load(picture, x, y);
    ASSERT_TRUE(window.Covers(x, y, 8));
    for (int probe = 0; probe < 4; ++probe) {
      const int near_x = x + between(-100, 100), near_y = y + between(-12, 12);
      if (!window.Covers(near_x, near_y, 0)) continue;
      ASSERT_TRUE(MatchesModel(window.Block(near_x, near_y), picture, near_x, near_y));
    }
  }
}

}  // namespace
}  // namespace jvt::test
