/*
 * Sends short generated clips and hand-made buffers through the compressor and checks the samples,
 * the decoded pictures and what the host still holds. Most tests use the fixture's clip and
 * driver, or a new driver for each case where the sessions must not share settings. Decoded
 * pictures lead back to their samples by index, which ties content, time and type together. The
 * host's census of source frames and locks shows whether queued frames were let go. Two tests need
 * no session and call the frame rate and color conversion functions directly.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <map>

#include "component/compression_driver.h"
#include "component/compressor/argb_conversion.h"
#include "component/compressor/rate_record.h"

namespace jvt::test {
namespace {

using namespace lumivex;
using enum Status;
using testing::ElementsAre;

class CompressorFrames : public PlugInTest {
 protected:
  // Makes buffers apart from the session's own, so that a test can choose format, size and padding
  // itself.
  static Owned<PixelBuffer> NewBuffer(const PixelBufferLayout& layout) {
    Owned<PixelBuffer> buffer;
    EXPECT_EQ(Lumivex::RxBufferNew(layout, Out(buffer)), kOk);
    return buffer;
  }

  // Every frame of `clip_` has come out once, with its own time, and looks like its source.
  void ExpectWholeClip(const CompressionDriver& driver, const CompressionPlan& plan = {}) const {
    std::vector<int64_t> times, expected;
    for (const EmittedSample& sample : driver.samples) times.push_back(sample.timing.displayTime);
    for (int i = 0; i < std::ssize(clip_); ++i) expected.push_back(plan.timing(i).displayTime);
    // The order is left open because samples come in coding order, which differs from display
    // order once there are B pictures.
    EXPECT_THAT(times, testing::UnorderedElementsAreArray(expected));
    const Clip decoded = driver.Decode();
    // This has to be an ASSERT, since the loop below indexes `expected` by decoded picture.
    ASSERT_EQ(decoded.size(), clip_.size());
    EXPECT_GT(LumaPsnr(clip_, decoded), 30);
    for (size_t i = 0; i < decoded.size(); ++i) {
      // The check of the times above would pass if two frames had swapped theirs. This one takes
      // the picture at display place i, finds its sample and compares that sample's time.
      EXPECT_EQ(driver.samples.at(decoded[i].sampleId).timing.displayTime, expected[i]);
    }
  }

  const Clip clip_ = MakeClip(Scene::kPan, 64, 48, 13);
  CompressionDriver driver_;
};

// The intervals put a partial sync frame at 6 and a key frame at 12. Between the P at 9 and the
// key frame only frames 10 and 11 are left; 11 becomes a P, so just one B fits there instead of
// two.
TEST_F(CompressorFrames, SamplesHaveTheirFlagsTypesAndTimes) {
  driver_.SetBFrames(2);
  driver_.SetOption(option::kMaxKeyFrameInterval, 12);
  driver_.SetOption(option::kMaxPartialSyncFrameInterval, 6);
  ASSERT_EQ(driver_.RunSinglePass(clip_), kOk);
  ExpectWholeClip(driver_);
  EXPECT_EQ(driver_.Types(), "KBBPBBIBBPBPK");

  // The keys are letters of Types, where K stands for a sync sample. The sample's own type is 'I'
  // for both K and I, so only the flags tell these two apart.
  const std::map<char, std::pair<char, uint32_t>> kExpected = {{'K', {'I', 0x40000000}},
                                                               {'I', {'I', 0x40010001}},
                                                               {'P', {'P', 0x40000001}},
                                                               {'B', {'B', 0x08000001}}};
  for (const EmittedSample& sample : driver_.samples) {
    // The string has one letter per frame and the times start at 0, so time 120 / 20 finds letter
    // 6, the 'I'.
    const char type = driver_.Types().at(sample.timing.displayTime / kFrameDuration);
    EXPECT_EQ(std::pair(sample.type, sample.flags), kExpected.at(type));
  }
}

TEST_F(CompressorFrames, KeyFramesAreForced) {
  using enum ClientUsage;
  for (const ClientUsage usage : {kDefaultSinglePass, kPalaver, kAirstage, kCapture}) {
    CompressionDriver driver;
    driver.SetUsage(usage);
    ASSERT_EQ(driver.RunSinglePass(clip_, {.forceKey = {3, 8}}), kOk);
    ExpectWholeClip(driver);
    // The thirteen letters have K at 0, 3 and 8. The frame before each forced key frame, and the
    // last of the clip, must be a P, as no later anchor of its group is left for a B. [BP] leaves
    // the other places open, since the usages may differ in their B pictures.
    EXPECT_THAT(driver.Types(), testing::MatchesRegex("K[BP]PK[BP]{3}PK[BP]{3}P"));
  }
  driver_.SetOption(option::kAllowTemporalCompression, 0);
  ASSERT_EQ(driver_.RunSinglePass(clip_), kOk);
  EXPECT_EQ(driver_.Types(), std::string(clip_.size(), 'K'));
}

TEST_F(CompressorFrames, CompletingInMidStreamBringsAllFramesOut) {
  driver_.SetBFrames(3);
  driver_.SetBitRate(200000);
  ASSERT_EQ(driver_.Start(64, 48), kOk);
  for (size_t i = 0; i < clip_.size(); ++i) {
    ASSERT_EQ(driver_.Encode(clip_[i], TimingOf(i)), kOk);
    // Frames are completed after 0, 2, 9 and 12, so the runs between are of 1, 2, 7 and 3 frames.
    // In between, frames may wait for a later anchor, and the number of samples is not checked.
    if (i != 0 && i != 2 && i != 9 && i != 12) continue;
    ASSERT_EQ(driver_.sequence.Complete(TimingOf(i).displayTime), kOk);
    EXPECT_EQ(driver_.samples.size(), i + 1);
    EXPECT_EQ(Lumivex::HostCensus().sourceFrames, 0);
  }
  ExpectWholeClip(driver_);
  // Completing brings frames out but starts no new group: the only key frame is the first.
  EXPECT_EQ(std::ranges::count(driver_.Types(), 'K'), 1);
}

TEST_F(CompressorFrames, SamplesFindTheirFramesAtAnyTime) {
  // Each start lies 100 ticks, or five frames, before a boundary: frame 5 falls exactly on 0, 2^31
  // or 2^32. Times that were cut to 32 bits or taken as unsigned would lose their frames here. The
  // durations are 0 as well.
  for (const int64_t start : {int64_t{-100}, (int64_t{1} << 31) - 100, (int64_t{1} << 32) - 100}) {
    const CompressionPlan plan = {.timing = [&](int frame) {
      return FrameTiming{start + frame * kFrameDuration, 0, kTimeScale};
    }};
    CompressionDriver driver;
    ASSERT_EQ(driver.RunSinglePass(clip_, plan), kOk);
    ExpectWholeClip(driver, plan);
  }
}

TEST(FrameRate, ComesFromWhatIsKnown) {
  // A duration decides first: 600 / 24 = 25. Without one, the index and time give the mean so far:
  // 5 * 600 / 100 = 30, and 72000 * 1000000 / 3000000000 = 24, whose product needs more than 32
  // bits. At time 0 or index 0 the expected rate of 15 is taken, and with no time scale and no
  // expected rate the answer is 30.
  const struct {
    SourceTiming timing;
    uint32_t index;
    double expectedRate;
    float rate;
  } cases[] = {{{100, 24, 600}, 5, 15, 25}, {{100, 0, 600}, 5, 15, 30},
               {{0, 0, 600}, 5, 15, 15},    {{100, 0, 600}, 0, 15, 15},
               {{100, 24, 0}, 5, 0, 30},    {{3000000000, 0, 1000000}, 72000, 15, 24}};
  for (const auto& c : cases) EXPECT_EQ(FrameRateOf(c.timing, c.index, c.expectedRate), c.rate);
}

TEST_F(CompressorFrames, BitRateFollowsTheSessionOption) {
  const Clip clip = MakeClip(Scene::kObjects, 96, 64, 40);
  driver_.SetUsage(ClientUsage::kPalaver);
  driver_.SetBitRate(300000);
  const CompressionPlan plan = {.timing = [&](int frame) {
    // The rate falls in mid-session, just before frame 15 is sent.
    if (frame == 15) driver_.SetBitRate(40000);
    return TimingOf(frame);
  }};
  ASSERT_EQ(driver_.RunSinglePass(clip, plan), kOk);
  // Sample 14 is the last one sent at the high rate and sample 39 the last of all, by which time
  // the rate control has had 25 frames to adapt. The later must be less than half as large.
  EXPECT_LT(2 * driver_.samples.at(39).bytes.size(), driver_.samples.at(14).bytes.size());
}

// A frame whose sample the client refuses stays queued.
TEST_F(CompressorFrames, QueueHoldsAHundredFramesWhichAreDroppedOnce) {
  constexpr auto kRefused = Status{-34};
  driver_.SetUsage(ClientUsage::kPalaver);
  driver_.sinkAnswer = kRefused;
  ASSERT_EQ(driver_.Start(64, 48), kOk);
  // Encode hands back the sink's own answer, yet the frame has been taken in. The next call fails
  // with kParamErr instead, because the queue is full.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(driver_.Encode(clip_[0], TimingOf(i)), kRefused);
  EXPECT_EQ(driver_.Encode(clip_[0], TimingOf(100)), kParamErr);
  EXPECT_EQ(Lumivex::HostCensus().sourceFrames, 100);

  // Completing up to frame 59 drops frames 0 to 59, which makes 60 letters; EndPass drops the
  // other 40. A total of exactly 100 shows that none is reported twice. The sink still refuses,
  // but the driver records dropped frames regardless.
  EXPECT_EQ(driver_.sequence.Complete(TimingOf(59).displayTime), kOk);
  EXPECT_EQ(driver_.Types(), std::string(60, '-'));
  EXPECT_EQ(driver_.sequence.EndPass(), kOk);
  EXPECT_EQ(driver_.Types(), std::string(100, '-'));
  EXPECT_EQ(Lumivex::HostCensus().locks, 0);
}

TEST_F(CompressorFrames, WrongBuffersAreRefusedWithoutHarm) {
  // The session is 64x48. The first layout reaches a width of 64 only with its 16 columns of
  // padding, the next two have the wrong height, and the last has the right size but another
  // format.
  const PixelBufferLayout layouts[] = {{kPixelFormat2vuy, 48, 48, 16, 0},
                                       {kPixelFormat2vuy, 64, 64},
                                       {kPixelFormatArgb, 64, 32},
                                       {FourCC("BGRA"), 64, 48}};
  const CompressionPlan plan = {.timing = [&](int frame) {
    const auto buffer = frame < std::ssize(layouts) ? NewBuffer(layouts[frame]) : nullptr;
    // A wrong buffer, or null from frame 4 on, is offered ahead of each good frame. Its time is
    // that of frame 100, so it would show up as a foreign time in ExpectWholeClip if it were
    // taken.
    EXPECT_EQ(driver_.sequence.Encode(buffer.get(), TimingOf(100)), kParamErr) << frame;
    return TimingOf(frame);
  }};
  ASSERT_EQ(driver_.RunSinglePass(clip_, plan), kOk);
  ExpectWholeClip(driver_);
  EXPECT_EQ(driver_.Types(), "KBPBPBPBPBPBP");
}

TEST_F(CompressorFrames, NoiseAndTinyPicturesFitTheirBuffers) {
  // A size of 2 is far below a macroblock, and 18 reaches just two samples into a second one.
  for (const int size : {2, 18}) {
    const Clip clip = MakeClip(Scene::kNoise, size, size, 4);
    CompressionDriver driver;
    driver.SetOption(option::kQuality, 1023);
    ASSERT_EQ(driver.RunSinglePass(clip), kOk);
    EXPECT_GT(LumaPsnr(clip, driver.Decode()), 30);
    if (size == 2) {
      // For 2x2 the bound is 4 * 4 + 16 = 32 bytes. The sample exceeds it because a whole 16x16
      // macroblock is coded, so a buffer measured by the visible pixels alone would be too small.
      EXPECT_GT(driver.samples.at(0).bytes.size(), 4u * size * size + 16);
    }
  }
}

TEST_F(CompressorFrames, SessionAsksForPaddedBuffersAndNamesItsColors) {
  // The padding fills up to whole macroblocks: 1918 + 2 = 1920, 1078 + 10 = 1088 and 647 + 9 =
  // 656, while 720x576 needs none. The second and third cases differ by a single line, which moves
  // the colors from 709 to 601.
  const struct {
    int width, height, right, bottom, primaries;
    std::string matrix;
  } cases[] = {{1918, 1078, 2, 10, 1, "709_2"},
               {840, 648, 8, 8, 1, "709_2"},
               {840, 647, 8, 9, 6, "601_4"},
               {720, 576, 0, 0, 6, "601_4"}};
  for (const auto& c : cases) {
    CompressionDriver driver;
    ASSERT_EQ(driver.Start(c.width, c.height), kOk);
    Session* session = driver.sequence.session();
    const auto value = [&](const char* key) {
      return Lumivex::PnDictionaryValue(Lumivex::HubSessionPixelBufferAttributes(session), key);
    };
    EXPECT_EQ(Lumivex::PnNumberValue(value("ExtendedPixelsRight")), c.right);
    EXPECT_EQ(Lumivex::PnNumberValue(value("ExtendedPixelsBottom")), c.bottom);
    EXPECT_NEAR(Lumivex::PnNumberValue(value("RxImageBufferGammaLevel")), 2.2, 1e-4);
    EXPECT_EQ(Lumivex::PnStringText(value("RxImageBufferYCbCrMatrix")),
              "RxImageBufferYCbCrMatrix_ITU_R_" + c.matrix);
    // Cleared first, so that a property that is not found fails the check below, where none of the
    // expected values is 0.
    ColorParameters colors{};
    Lumivex::HubImageDescPropertyGet(Lumivex::HubSessionImageDescription(session), FourCC("idsc"),
                                     FourCC("nclc"), sizeof colors, &colors, nullptr);
    EXPECT_THAT((std::array{colors.primaries, colors.transferFunction, colors.matrix}),
                ElementsAre(c.primaries, 1, c.primaries));
  }
}

TEST_F(CompressorFrames, ClosingOrANewSessionLetsGoOfQueuedFrames) {
  for (const int width : {32, 64}) {
    ASSERT_EQ(driver_.Start(width, 48), kOk);
    // In the second round, three frames of the first session were still queued when Start was
    // called; none may be left afterwards.
    EXPECT_EQ(Lumivex::HostCensus().sourceFrames, 0);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(driver_.Encode(MakeClip(Scene::kPan, width, 48, 1)[0], TimingOf(i)), kOk);
    }
    // Each queued frame keeps its buffer locked, so three locks mean that nothing has been let go
    // yet.
    EXPECT_EQ(Lumivex::HostCensus().locks, 3);
  }
  ASSERT_EQ(driver_.RunSinglePass(clip_), kOk);
  ExpectWholeClip(driver_);
  ASSERT_EQ(driver_.Encode(clip_[0], TimingOf(13)), kOk);  // For the fixture's census.
}

// A '2vuy' row of odd width holds the whole of its last pair, and so the Cr of the last column.
TEST_F(CompressorFrames, OddWidthKeepsTheColorOfItsLastColumn) {
  constexpr int kWidth = 35, kHeight = 16;
  constexpr std::array<uint8_t, 4> kPair = {128, 100, 128, 100}, kLastPair = {90, 100, 200, 100};
  driver_.SetOption(option::kQuality, 1023);
  ASSERT_EQ(driver_.Start(kWidth, kHeight), kOk);
  const auto buffer = NewBuffer({kPixelFormat2vuy, kWidth, kHeight, 0, 0});
  Lumivex::RxBufferLockBase(buffer.get(), 0);
  // 35 columns need 36 * 2 = 72 bytes, since the last pair is stored whole. The copy of kLastPair
  // below writes bytes 68 to 71.
  ASSERT_GE(Lumivex::RxBufferRowBytes(buffer.get()), 2 * (kWidth + 1));
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row =
        Lumivex::RxBufferBaseAddress(buffer.get()) + y * Lumivex::RxBufferRowBytes(buffer.get());
    for (int x = 0; x + 1 < kWidth; x += 2) std::ranges::copy(kPair, row + 2 * x);
    std::ranges::copy(kLastPair, row + 2 * (kWidth - 1));
  }
  Lumivex::RxBufferUnlockBase(buffer.get(), 0);
  ASSERT_EQ(driver_.sequence.Encode(buffer.get(), TimingOf(0)), kOk);
  ASSERT_EQ(driver_.sequence.Complete(), kOk);

  const Clip decoded = driver_.Decode();
  ASSERT_EQ(decoded.size(), 1u);
  const DecodedPicture& picture = decoded[0];
  // The result is 18 whether the decoder reports a width of 35 or 36, and each chroma plane has 18
  // * 8 = 144 bytes.
  const int chroma_width = (picture.width + 1) / 2, chroma_bytes = chroma_width * kHeight / 2;
  ASSERT_EQ(chroma_width, (kWidth + 1) / 2);
  for (int y = 0; y < kHeight / 2; ++y) {
    // The last two columns of Cb, and chroma_bytes further on those of Cr.
    const uint8_t* cb = &picture.planes[picture.width * kHeight + (y + 1) * chroma_width - 2];
    const uint8_t* cr = cb + chroma_bytes;
    EXPECT_NEAR(cb[0], kPair[0], 2) << y;
    EXPECT_NEAR(cb[1], kLastPair[0], 2) << y;
    EXPECT_NEAR(cr[0], kPair[2], 2) << y;
    EXPECT_NEAR(cr[1], kLastPair[2], 2) << y;
  }
}

// Flat blocks of 0 and 255 with a sample out of place are about the costliest pictures there are;
// at the finest quality that the settings reach (QP 12), they take some two bytes a pixel. The
// output block holds them.
TEST_F(CompressorFrames, TheCostliestPicturesFitTheOutputBlock) {
  const Clip clip = MakeFlatBlockClip(64, 64, 3, 1);
  driver_.SetOption(option::kQuality, 1023);
  ASSERT_EQ(driver_.RunSinglePass(clip), kOk);
  ASSERT_EQ(driver_.samples.size(), clip.size());
  // More than a byte a pixel, so the clip is as costly as the test needs; the raw 4:2:0 picture
  // would take 6144 bytes.
  EXPECT_GT(driver_.samples[0].bytes.size(), 64 * 64);
  const Clip decoded = driver_.Decode();
  ASSERT_EQ(decoded.size(), clip.size());
  EXPECT_GT(LumaPsnr(clip, decoded), 40);
}

// A source pixel and the Y, Cb and Cr expected of it. The alpha values vary between bars and must
// have no effect: white comes out white with an alpha of 0.
struct Bar {
  std::array<uint8_t, 4> argb;
  std::array<int, 3> ycbcr;
};
constexpr Bar kBars[] = {{{0, 255, 255, 255}, {234, 128, 128}},
                         {{9, 255, 0, 0}, {81, 91, 240}},
                         {{255, 0, 255, 0}, {144, 55, 34}},
                         {{0, 0, 0, 255}, {41, 240, 110}},
                         {{255, 0, 0, 0}, {16, 128, 128}}};

TEST_F(CompressorFrames, ArgbColorBarsComeThrough) {
  constexpr int kWidth = 78, kHeight = 18, kLuma = kWidth * kHeight;
  driver_.SetOption(option::kQuality, 1023);
  ASSERT_EQ(driver_.Start(kWidth, kHeight), kOk);
  // Each buffer has its own padding, so row length must be read per buffer and not once per
  // session. The padding also serves as the frame number, which gives three rising times.
  for (const int extension : {0, 2, 40}) {
    const auto buffer = NewBuffer({kPixelFormatArgb, kWidth, kHeight, extension, extension});
    Lumivex::RxBufferLockBase(buffer.get(), 0);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row =
          Lumivex::RxBufferBaseAddress(buffer.get()) + y * Lumivex::RxBufferRowBytes(buffer.get());
      for (int x = 0; x < kWidth; ++x) std::ranges::copy(kBars[x / 16].argb, row + 4 * x);
    }
    Lumivex::RxBufferUnlockBase(buffer.get(), 0);
    ASSERT_EQ(driver_.sequence.Encode(buffer.get(), TimingOf(extension)), kOk);
  }
  ASSERT_EQ(driver_.sequence.Complete(), kOk);
  const Clip decoded = driver_.Decode();
  ASSERT_EQ(decoded.size(), 3u);
  for (const DecodedPicture& picture : decoded) {
    // Samples the bars at columns 8, 24, 40, 56 and 72, away from their edges, where coding would
    // blend neighbors. The last bar is only 14 wide.
    for (int x = 8; x < kWidth; x += 16) {
      // Row 4 of Cb, which belongs to luma row 8. A chroma plane is 39 * 9 = 351 bytes, or kLuma /
      // 4, so Cr lies that much further on.
      const uint8_t* chroma = &picture.planes[kLuma + 4 * (kWidth / 2) + x / 2];
      EXPECT_NEAR(picture.planes[8 * kWidth + x], kBars[x / 16].ycbcr[0], 1);
      EXPECT_NEAR(chroma[0], kBars[x / 16].ycbcr[1], 1);
      EXPECT_NEAR(chroma[kLuma / 4], kBars[x / 16].ycbcr[2], 1);
    }
  }
}

TEST(ArgbConversion, IsExactAndRepeatsTheEdgeOfAnOddPicture) {
  // Nine luma samples, then 2x2 of Cb and 2x2 of Cr, as 3 / 2 is rounded up.
  std::vector<uint8_t> source, samples(9 + 2 * 4);
  for (const int bar : {1, 1, 2, 1, 1, 2, 3, 3, 0}) {
    source.insert(source.end(), kBars[bar].argb.begin(), kBars[bar].argb.end());
  }
  const auto tables = NewColorConversionTables();
  MakeGammaTables(kGamma22, *tables);
  // The rows are red, red, green twice, then blue, blue, white, at 12 bytes each. The right and
  // bottom chroma samples have only one column or row to draw on, so the edge counts twice: the
  // second Cb is pure green's 55 and the last is white's 128.
  ConvertARGBToYCbCr420(source.data(), 12, *tables, {samples.data(), 3, 3});
  EXPECT_THAT(samples, ElementsAre(81, 81, 144, 81, 81, 144, 41, 41, 234,  //
                                   91, 55, 240, 128, 240, 34, 110, 128));

  // A low gamma lifts the sums, but not beyond the tables that they index.
  MakeGammaTables(kGamma22 / 8, *tables);
  // An eighth of the gamma raises the smallest step steeply: 255 * (1 / 255)^(1 / 8) is about
  // 127.6.
  EXPECT_EQ(tables->gamma8[1], 128);
  EXPECT_EQ(tables->gamma10.back(), kMaxComponentSum);
}

}  // namespace
}  // namespace jvt::test
