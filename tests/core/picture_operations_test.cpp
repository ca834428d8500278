// Conversion, fills and quality figures of whole pictures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/packed_422.h"
#include "core/picture_fills.h"
#include "core/picture_statistics.h"
#include "platform/processor.h"

namespace jvt {
namespace {

using testing::ElementsAre;

struct FlatPicture : PictureBuffer {
  FlatPicture(int columns, int rows, uint8_t y, uint8_t cb, uint8_t cr) {
    AllocPictureBuffer(columns, rows, *this);
    std::fill_n(lumaPlane, LumaBytes(), y);
    for (int i = 0; i < ChromaBytes(); ++i) chromaPlane[i] = i % 2 == 0 ? cb : cr;
  }
};

std::vector<uint8_t> Bytes(const uint8_t* first, int count) { return {first, first + count}; }

TEST(Packed422, RoundTripKeepsLumaAndTheChromaOfEvenRows) {
  const ScopedKernelForm form(KernelForm::kSse2);
  constexpr int kRowBytes = 32;
  std::vector<uint8_t> source(4 * kRowBytes);
  std::iota(source.begin(), source.end(), 1);
  FlatPicture picture(16, 16, 0, 0, 0);
  ThreadPool pool(1);
  LoadSourcePicture(pool, picture, source.data(), kRowBytes, 4, 16);
  LumaTable inverse;
  std::iota(inverse.rbegin(), inverse.rend(), 0);

  for (const int misalignment : {0, 1}) {
    for (const bool mapped : {false, true}) {
      const auto out = AllocAlignedZeroed<uint8_t>(6 * kRowBytes);
      ConvertPictureToPacked422(3, picture, &out[misalignment], kRowBytes,
                                mapped ? &inverse : nullptr);
      std::vector<uint8_t> expected(5 * kRowBytes);
      for (int i = 0; i < 4 * kRowBytes; i += 2) {
        expected[i] = source[i & ~kRowBytes];
        expected[i + 1] = mapped ? 255 - source[i + 1] : source[i + 1];
      }
      EXPECT_EQ(Bytes(&out[misalignment], 5 * kRowBytes), expected) << misalignment << mapped;
    }
  }
}

TEST(Packed422, OddSizesRepeatTheLastPixelInsteadOfReadingOn) {
  const std::vector<uint8_t> source = {10, 1, 20, 2, 11, 3};
  FlatPicture picture(3, 1, 99, 99, 99);
  ThreadPool pool(1);
  LoadSourcePicture(pool, picture, source.data(), 6, 1, 3);
  EXPECT_THAT(Bytes(picture.lumaPlane, 5), ElementsAre(1, 2, 3, 3, 99));
  EXPECT_THAT(Bytes(picture.lumaPlane + picture.stride, 5), ElementsAre(1, 2, 3, 3, 99));
  EXPECT_THAT(Bytes(picture.chromaPlane, 5), ElementsAre(10, 20, 11, 20, 99));
  EXPECT_EQ(picture.lumaPlane[2 * picture.stride], 99);
}

TEST(PictureFills, CoverExactlyTheirMacroblocks) {
  FlatPicture picture(60, 40, 0, 0, 0);
  ConcealCopyMbs(3, 8, 4, FlatPicture(60, 40, 7, 7, 7), picture);
  ConcealGreyMbs(10, 10, 4, picture);
  const int expected[] = {0, 0, 0, 7, 7, 7, 7, 7, 7, 0, 128, 0};
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(picture.lumaPlane[y * 64 + x], expected[y / 16 * 4 + x / 16]) << x << "," << y;
      ASSERT_EQ(picture.chromaPlane[y / 2 * 64 + x], picture.lumaPlane[y * 64 + x]);
    }
  }
  FillPictureGrey(picture);
  EXPECT_THAT(Bytes(picture.lumaPlane, 64 * 72), testing::Each(128));
}

TEST(PictureStatistics, PsnrSpansZeroToInfinityWithoutOverflow) {
  const FlatPicture black(1280, 720, 0, 0, 0), white(1280, 720, 255, 255, 255);
  for (const KernelForm kernel_form : {KernelForm::kPlain, KernelForm::kSse2}) {
    const ScopedKernelForm form(kernel_form);
    EXPECT_EQ(ComputeFramePsnr(black, white), 0);
    EXPECT_TRUE(std::isinf(ComputeFramePsnr(white, white)));
  }
}

TEST(PictureStatistics, TableKeepsAveragesAndTotalsByPictureType) {
  const FlatPicture source(16, 16, 0, 0, 0), good(16, 16, 1, 2, 4), poor(16, 16, 10, 2, 4);
  PsnrTotals totals;
  testing::internal::CaptureStdout();
  const float psnr = ReportFramePsnr({0, SliceType::kI, 900, 20}, good, source, totals);
  ReportFramePsnr({4, SliceType::kP, 2'000'000'000, 21}, poor, source, totals);
  ReportFramePsnr({2, SliceType::kB, 70, 22}, good, source, totals);
  ReportFramePsnr({6, SliceType::kP, 2'000'000'000, 23}, good, source, totals);
  // clang-format off
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
      "                                              |   avg for all frames |  avg for P frames |  avg for B frames |\n"
      "   POC    Bit/pic QP    SnrY    SnrU    SnrV  |   SnrY   SnrU   SnrV |  SnrY        Bits |  SnrY        Bits |\n"
      "   0(I)       900 20    48.131   42.110   36.090 |  48.13  42.11  36.09 |                   |                   |\n"
      "   4(P)  2000000000 21    28.131   42.110   36.090 |  38.13  42.11  36.09 |  28.13 2000000000 |                   |\n"
      "   2(B)        70 22    48.131   42.110   36.090 |  41.46  42.11  36.09 |                   |  48.13         70 |\n"
      "   6(P)  2000000000 23    48.131   42.110   36.090 |  43.13  42.11  36.09 |  38.13 4000000000 |                   |\n");
  // clang-format on
  EXPECT_NEAR(psnr, 45.12, 0.01);
}

}  // namespace
}  // namespace jvt
