// The slices here have no data, so every picture is concealed: grey.
#include <gmock/gmock.h>

#include "common/annex_b.h"
#include "decoder/decoder_library.h"
#include "support/header_syntax.h"

namespace jvt {
namespace {

using test::IdrSlice;
using test::Pps;
using test::PSlice;
using test::Sps;
using test::Syntax;
using testing::FieldsAre;

// Push and Peek both frame their samples with this value and also pass it to the library, so what
// is declared always matches how the bytes were laid out.
constexpr NalFraming kFraming = NalFraming::kLength2;

std::vector<uint8_t> SampleOf(const std::vector<Syntax>& syntaxes) {
  std::vector<EscapedUnit> units;
  for (const Syntax& syntax : syntaxes) units.push_back(syntax.Escaped());
  return FrameSample(units, kFraming);
}

class LibraryFront : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(JVTLibDecoOpen(Sps().Rbsp(), Pps().Rbsp(), 1, 0, decoder_), Result::kOk);
  }

  void Push(uint32_t id, const std::vector<Syntax>& units) {
    std::vector<uint8_t> sample = SampleOf(units);
    EXPECT_EQ(JVTLibDecoPushSample(*decoder_, id, kFraming, sample), Result::kOk);
  }

  // The slice starts as 99 and true, and 99 is a type that no test expects, so a call that reports
  // success without filling it in shows up as a mismatch.
  PeekedSlice Peek(const std::vector<Syntax>& units) {
    std::vector<uint8_t> sample = SampleOf(units);
    PeekedSlice slice = {99, true};
    EXPECT_EQ(JVTLibDecoPeekSliceType(*decoder_, kFraming, sample, slice), Result::kOk);
    return slice;
  }

  // With repeat set, a picture that was already taken may be handed out again. A picture that
  // comes is written into pixels_, and desc_.window is filled with its size.
  bool Get(uint32_t id, bool repeat) {
    return JVTLibDecoGetPicture(*decoder_, id, repeat, &desc_, nullptr);
  }

  InstanceDecoPtr decoder_;
  // Two bytes for each pixel of a 64 x 48 picture, all zero at first. It must stay declared ahead
  // of desc_, whose initializer takes the address of this buffer.
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(2 * 64 * 48);
  OutputPictureDesc desc_ = {.base = pixels_.data(), .rowBytes = 2 * 64};
};

TEST_F(LibraryFront, RefusesBadParameterSetsAndFramings) {
  for (const NalFraming framing : {NalFraming::kRaw, NalFraming{6}}) {
    std::vector<uint8_t> sample = IdrSlice().Rbsp();
    PeekedSlice slice;
    EXPECT_EQ(JVTLibDecoPushSample(*decoder_, 0, framing, sample), Result::kFailed);
    EXPECT_EQ(JVTLibDecoPeekSliceType(*decoder_, framing, sample, slice), Result::kFailed);
  }
  // This open goes into the pointer that SetUp filled. When it fails the pointer ends up null, so
  // the earlier decoder is gone and must not be used after it.
  EXPECT_EQ(JVTLibDecoOpen(Sps().Rbsp(), Pps().With("slice_groups", 1).Rbsp(), 1, 0, decoder_),
            Result::kUnsupported);
  EXPECT_EQ(decoder_, nullptr);
}

TEST_F(LibraryFront, OnlyAPushStoresParameterSets) {
  const std::vector<Syntax> sample = {Pps().With("id", 1), PSlice().With("pps", 1)};
  EXPECT_THAT(Peek({Sps(), IdrSlice()}), FieldsAre(7, true));
  // The PPS travels in the same sample as the slice that names it, yet the peek finds no type and
  // gives -1, because a peek does not take in the sets that it passes.
  EXPECT_THAT(Peek(sample), FieldsAre(-1, false));
  // This sample has parameter sets but no slice. The push still succeeds and stores PPS 1, so the
  // same peek now gives type 0, while there is still no picture to get, even as a repeat.
  Push(0, {Sps().With("frames_only", 0), sample[0]});
  EXPECT_THAT(Peek(sample), FieldsAre(0, false));
  EXPECT_FALSE(Get(0, true));
}

TEST_F(LibraryFront, PicturesAreDroppedWrittenOrRepeated) {
  Push(10, {IdrSlice()});
  Push(11, {PSlice()});
  // Without a description the picture of sample 10 is taken but written nowhere. The buffer
  // therefore still holds zeros when picture 11 is fetched, and the 128s can only come from that
  // one.
  EXPECT_TRUE(JVTLibDecoGetPicture(*decoder_, 10, false, nullptr, nullptr));
  EXPECT_TRUE(Get(11, false));
  EXPECT_THAT(pixels_, testing::Each(128));
  // A picture is handed out once, so asking for 11 again fails without repeat. With repeat, 10 is
  // answered although it was taken before, but 12, which was never pushed, is not.
  EXPECT_FALSE(Get(11, false));
  EXPECT_FALSE(Get(12, true));
  EXPECT_TRUE(Get(10, true));
}

// The first SPS has an order count type that the decoder refuses; a picture counts by its own.
TEST_F(LibraryFront, PicturesFollowTheSpsThatTheirSlicesName) {
  ASSERT_EQ(JVTLibDecoOpen(Sps().With("poc_type", 3).Without("log2_lsb").Rbsp(), Pps().Rbsp(), 1, 0,
                           decoder_),
            Result::kOk);
  Push(0, {Sps().With("id", 1), Pps().With("id", 1).With("sps", 1), IdrSlice().With("pps", 1)});
  EXPECT_TRUE(Get(0, false));
  // This slice names PPS 0 and through it the refused SPS 0. The push reports success all the
  // same, and the failure shows only in that no picture comes.
  Push(1, {IdrSlice().Without("lsb")});
  EXPECT_FALSE(Get(1, false));
}

TEST_F(LibraryFront, ReportsTheSizeThatItWrites) {
  Push(0, {Sps().With("cropping", 1, {{"", 3, 7}, {"bottom", test::kUe, 4}}), IdrSlice()});
  EXPECT_TRUE(Get(0, false));
  // The bottom offset of 4 counts in steps of two luma rows, as 4:2:0 frames have it, so 8 rows go
  // and the window ends at 48 - 8 = 40. The full height stays 48.
  EXPECT_EQ(desc_.window, (PictureWindow{64, 48, 0, 64, 0, 40}));
  // A newer SPS of another width must not alter what is reported for the picture of sample 0,
  // which is still 64 wide when it is repeated.
  Push(1, {Sps().With("width", 9), IdrSlice()});
  EXPECT_TRUE(Get(0, true));
  EXPECT_EQ(desc_.window.width, 64);
}

}  // namespace
}  // namespace jvt
