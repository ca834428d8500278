// Conversion, fills and quality figures of whole pictures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// A picture of one colour, built as a PictureBuffer so that it can go straight into the functions
// under test. The fill also covers the padding around the visible size, which lets a test see what
// a function left alone.
struct FlatPicture : PictureBuffer {
  FlatPicture(int columns, int rows, uint8_t y, uint8_t cb, uint8_t cr) {
    AllocPictureBuffer(columns, rows, *this);
    std::fill_n(lumaPlane, LumaBytes(), y);
    // Cb and Cr share one plane, Cb at the even offsets and Cr at the odd ones.
    for (int i = 0; i < ChromaBytes(); ++i) chromaPlane[i] = i % 2 == 0 ? cb : cr;
  }
};

std::vector<uint8_t> Bytes(const uint8_t* first, int count) { return {first, first + count}; }

TEST(Packed422, RoundTripKeepsLumaAndTheChromaOfEvenRows) {
  const ScopedKernelForm form(KernelForm::kSse2);
  constexpr int kRowBytes = 32;
  std::vector<uint8_t> source(4 * kRowBytes);
  // The 128 bytes are the distinct values 1 to 128, so a byte copied from the wrong place shows
  // up.
  std::iota(source.begin(), source.end(), 1);
  FlatPicture picture(16, 16, 0, 0, 0);
  ThreadPool pool(1);
  LoadSourcePicture(pool, picture, source.data(), kRowBytes, 4, 16);
  LumaTable inverse;
  // Filling from the back gives inverse[v] = 255 - v.
  std::iota(inverse.rbegin(), inverse.rend(), 0);

  for (const int misalignment : {0, 1}) {
    for (const bool mapped : {false, true}) {
      // Six rows leave room for the five that are compared, even from offset 1.
      const auto out = AllocAlignedZeroed<uint8_t>(6 * kRowBytes);
      ConvertPictureToPacked422(3, picture, &out[misalignment], kRowBytes,
                                mapped ? &inverse : nullptr);
      // The fifth row stays zero here, so writing past the fourth fails the comparison.
      std::vector<uint8_t> expected(5 * kRowBytes);
      for (int i = 0; i < 4 * kRowBytes; i += 2) {
        // Chroma sits at the even bytes. Clearing the bit worth 32 sends an odd row to the row
        // above: byte 34 expects source[2], because the picture keeps chroma only for every second
        // row.
        expected[i] = source[i & ~kRowBytes];
        expected[i + 1] = mapped ? 255 - source[i + 1] : source[i + 1];
      }
      EXPECT_EQ(Bytes(&out[misalignment], 5 * kRowBytes), expected) << misalignment << mapped;
    }
  }
}

// An odd row ends in the pair Cb 11, Y0 3, Cr 21, Y1 4, which the row may cut after its Y0; the
// pairs before it are 10, 1, 20, 2 and what follows in the row is 77. The one row is repeated.
TEST(Packed422, OddSizesTakeTheLastPairWhereTheRowHoldsItAndNeverReadOn) {
  // The 99s are the picture's own fill, which must survive. With width 1 in 2 bytes there is no Cr
  // at all, so 128 stands in; with width 3 in 6 bytes the Cr 20 of the pair before is used again.
  const struct {
    int width;
    int rowBytes;
    std::vector<uint8_t> lastLuma, lastChroma;  // From the last column on, as far as there is room.
  } cases[] = {{1, 2, {3, 3, 99}, {11, 128, 99}},  {1, 4, {3, 4, 99}, {11, 21, 99}},
               {3, 6, {3, 3, 99}, {11, 20, 99}},   {3, 8, {3, 4, 99}, {11, 21, 99}},
               {3, 16, {3, 4, 99}, {11, 21, 99}},  {31, 62, {3, 3, 99}, {11, 20, 99}},
               {31, 64, {3, 4, 99}, {11, 21, 99}}, {33, 80, {3, 4, 99}, {11, 21, 99}}};
  constexpr std::array<uint8_t, 4> kPair = {10, 1, 20, 2}, kLastPair = {11, 3, 21, 4};
  for (const KernelForm kernel_form : {KernelForm::kPlain, KernelForm::kSse2}) {
    const ScopedKernelForm form(kernel_form);
    for (const auto& c : cases) {
      // Exactly one row, so that the address sanitizer sees a read past it.
      std::vector<uint8_t> source(c.rowBytes, 77);
      const int last = 2 * (c.width - 1);
      for (int i = 0; i < last; i += 4) std::ranges::copy(kPair, &source[i]);
      // Width 3 in 6 bytes has last = 4, so only 11 and 3 fit.
      std::copy_n(kLastPair.begin(), std::min(4, c.rowBytes - last), &source[last]);
      FlatPicture picture(c.width, 1, 99, 99, 99);
      ThreadPool pool(1);
      LoadSourcePicture(pool, picture, source.data(), c.rowBytes, 1, c.width);

      std::vector<uint8_t> luma, chroma;
      for (int x = 0; x < c.width - 1; ++x) {
        luma.push_back(kPair[2 * (x % 2) + 1]);
        chroma.push_back(kPair[2 * (x % 2)]);
      }
      luma.insert(luma.end(), c.lastLuma.begin(), c.lastLuma.end());
      chroma.insert(chroma.end(), c.lastChroma.begin(), c.lastChroma.end());
      // Width 31 would ask for 33 columns, but the planes are padded to whole macroblocks, 32
      // columns here, so the final 99 is dropped.
      const int columns = std::min(c.width + 2, picture.paddedWidth);
      luma.resize(columns);
      chroma.resize(columns);
      SCOPED_TRACE(testing::Message() << "width " << c.width << " in " << c.rowBytes << " bytes, "
                                      << (kernel_form == KernelForm::kSse2 ? "SSE2" : "plain"));
      EXPECT_EQ(Bytes(picture.lumaPlane, columns), luma);
      EXPECT_EQ(Bytes(picture.lumaPlane + picture.stride, columns), luma);
      EXPECT_EQ(Bytes(picture.chromaPlane, columns), chroma);
      // The repetition stops after the second row.
      EXPECT_EQ(picture.lumaPlane[2 * picture.stride], 99);
    }
  }
}

TEST(PictureFills, CoverExactlyTheirMacroblocks) {
  FlatPicture picture(60, 40, 0, 0, 0);
  // Both ends of the range count. At 4 macroblocks a row, 3 to 8 is the end of the first row, the
  // whole second row and the start of the third.
  ConcealCopyMbs(3, 8, 4, FlatPicture(60, 40, 7, 7, 7), picture);
  ConcealGreyMbs(10, 10, 4, picture);
  const int expected[] = {0, 0, 0, 7, 7, 7, 7, 7, 7, 0, 128, 0};
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Sample (40, 33) falls in entry 33 / 16 * 4 + 40 / 16 = 10, the grey one.
      ASSERT_EQ(picture.lumaPlane[y * 64 + x], expected[y / 16 * 4 + x / 16]) << x << "," << y;
      ASSERT_EQ(picture.chromaPlane[y / 2 * 64 + x], picture.lumaPlane[y * 64 + x]);
    }
  }
  FillPictureGrey(picture);
  // The 64 x 48 luma samples are followed directly by 64 x 24 of chroma, so 72 rows read from
  // lumaPlane cover both planes.
  EXPECT_THAT(Bytes(picture.lumaPlane, 64 * 72), testing::Each(128));
}

TEST(PictureStatistics, PsnrSpansZeroToInfinityWithoutOverflow) {
  // The squared error adds up to 1280 * 720 * 255 * 255, about 59.9 billion, which does not fit in
  // 32 bits.
  const FlatPicture black(1280, 720, 0, 0, 0), white(1280, 720, 255, 255, 255);
  for (const KernelForm kernel_form : {KernelForm::kPlain, KernelForm::kSse2}) {
    const ScopedKernelForm form(kernel_form);
    EXPECT_EQ(ComputeFramePsnr(black, white), 0);
    EXPECT_TRUE(std::isinf(ComputeFramePsnr(white, white)));
  }
}

TEST(PictureStatistics, TableKeepsAveragesAndTotalsByPictureType) {
  // Luma errors of 1 and 10 give 48.131 and 28.131 dB; the chroma errors 2 and 4 give 42.110 and
  // 36.090.
  const FlatPicture source(16, 16, 0, 0, 0), good(16, 16, 1, 2, 4), poor(16, 16, 10, 2, 4);
  PsnrTotals totals;
  testing::internal::CaptureStdout();
  // The returned figure weighs the planes 4:1:1: (4 * 48.131 + 42.110 + 36.090) / 6 = 45.12. The
  // table columns average the dB values instead, so the second row shows (48.131 + 28.131) / 2 =
  // 38.13.
  const float psnr = ReportFramePsnr({0, SliceType::kI, 900, 20}, good, source, totals);
  ReportFramePsnr({4, SliceType::kP, 2'000'000'000, 21}, poor, source, totals);
  ReportFramePsnr({2, SliceType::kB, 70, 22}, good, source, totals);
  // The two P pictures bring the bit total to 4000000000, more than a signed 32-bit integer holds.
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
