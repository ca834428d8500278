/*
 * Plays tiny synthetic streams, one macroblock high, through the decompressor and compares the
 * luma of each macroblock with the values the stream was made from. A frame goes through Begin, an
 * optional Decode, Draw and End; without the Decode, the draw does the decoding. Pictures come out
 * in display order, so a frame may draw a picture that another frame's data carried. The tests
 * change the shared request between frames to reach draining, gamma tables and slice reports, and
 * feed damaged, mismatched and partly loaded data.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <limits>
#include <thread>
#include <utility>

#include "flat_stream.h"
#include "lumivex/decompression_sequence.h"
#include "support/plug_in_test.h"

namespace jvt::test {
namespace {

using namespace lumivex;
using lumivex::FrameType;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr Status kOk = Status::kOk;
// A macroblock with no value of its own takes it from the reference pictures. In a P picture that
// is the earlier value; in a B picture between 20 and 40 it is their mean, 30.
constexpr std::nullopt_t kSkip = std::nullopt;

// Cropping counts in steps of two pixels: two macroblocks with cropLeft 1 are 32 - 2 = 30 wide,
// and cropBottom 3 leaves 16 - 6 = 10 lines.
Owned<ImageDescription> Describe(const FlatFormat& format) {
  return NewAvcDescription(kCodecTypeAvc1, 16 * format.widthInMbs - 2 * format.cropLeft,
                           16 - 2 * format.cropBottom, FlatAvcC(format));
}

struct Player : DecompressionSequence {
  // The luma of each macroblock of the picture that a draw gives; empty if it gives none.
  Bytes Show(SequenceFrame& frame) {
    const int row_bytes = 2 * request().decodedWidth;
    Bytes pixels(16 * row_bytes), luma;
    if (Draw(frame, pixels.data(), row_bytes)) {
      // Pixels lie as chroma, luma, chroma, luma, so luma is at the odd bytes. A step of 32 bytes
      // is 16 pixels, one sample for each macroblock, taken from the bottom row.
      for (int x = 1; x < row_bytes; x += 32) luma.push_back(pixels[15 * row_bytes + x]);
    }
    return luma;
  }

  // Leaves the decoding to the draw.
  Bytes Play(const Bytes& sample, SequenceFrame frame = {}) {
    // A frame that could not begin is neither drawn nor ended, and shows as an empty result.
    if (Begin(frame, sample) != kOk) return {};
    const Bytes luma = Show(frame);
    EXPECT_EQ(End(frame), kOk);
    return luma;
  }
};

class Bands : public PlugInTest {
 protected:
  // The third number of a sample sets its place in display order: 0, 4 and 2. b_ is therefore
  // decoded last but shown between the two others.
  const Bytes idr_ = FlatSample({'I', 0, 0, {10, 20}});
  const Bytes p_ = FlatSample({'P', 1, 4, {kSkip, 40}});
  const Bytes b_ = FlatSample({'B', 2, 2, {50, kSkip}});
  Player player_;
};

TEST_F(Bands, PreflightTellsWhatWillBeDrawn) {
  ASSERT_EQ(player_.Open(Describe({.cropLeft = 1, .cropBottom = 3})), kOk);
  const DecompressionRequest& r = player_.request();
  const CodecCapabilities& c = player_.capabilities();
  EXPECT_THAT((std::array{r.decodedWidth, r.decodedHeight}), ElementsAre(32, 16));
  EXPECT_THAT((std::array{r.crop.left, r.crop.top, r.crop.right, r.crop.bottom}),
              ElementsAre(2, 0, 32, 10));
  EXPECT_THAT((std::array{c.extraWidth, c.extraHeight, c.minBandHeight}), ElementsAre(2, 6, 16));
  EXPECT_EQ(c.flags, 0x812000u);
  const auto* formats = reinterpret_cast<const Code*>(r.acceptedPixelFormats->bytes);
  EXPECT_THAT((std::array{formats[0], formats[1]}), ElementsAre(kPixelFormat2vuy, 0));

  // Twenty zero bytes are no decoder configuration, and the failure comes from Open, before a
  // sample is seen.
  EXPECT_EQ(Player().Open(NewAvcDescription(kCodecTypeAvc1, 16, 16, Bytes(20))), Status{-666});
}

TEST_F(Bands, EveryFramingIsDecoded) {
  // Both descriptions hold a configuration with two-byte lengths, yet the second stream has start
  // codes: for kCodecTypeH264 the framing does not follow from the configuration.
  for (const auto& [codec_type, framing] : {std::pair{kCodecTypeAvc1, NalFraming::kLength2},
                                            {kCodecTypeH264, NalFraming::kStartCodes}}) {
    Player player;
    ASSERT_EQ(
        player.Open(NewAvcDescription(codec_type, 32, 16, FlatAvcC({}, NalFraming::kLength2))),
        kOk);
    EXPECT_THAT(player.Play(FlatSample({'I', 0, 0, {1, 2}}, framing)), ElementsAre(1, 2));
  }
  Bytes three_byte_lengths = FlatAvcC({});
  // The low two bits of this byte are the length size less one, so 0xFE means three bytes, which
  // the format does not allow. Open lets it pass, and the first sample is refused.
  three_byte_lengths[4] = 0xFE;
  ASSERT_EQ(player_.Open(NewAvcDescription(kCodecTypeAvc1, 32, 16, three_byte_lengths)), kOk);
  SequenceFrame frame;
  EXPECT_EQ(player_.Begin(frame, idr_), Status{-1});
}

TEST_F(Bands, DrawsComeInDisplayOrderAndAnUndrawnBandDiscardsOne) {
  ASSERT_EQ(player_.Open(Describe({})), kOk);
  SequenceFrame frames[3];
  std::vector<FrameType> types;
  // The three samples are decoded before a draw takes place, so that the decoder holds all of them
  // and can put them in display order.
  for (SequenceFrame* frame = frames; const Bytes* sample : {&idr_, &p_, &b_}) {
    ASSERT_EQ(player_.Begin(*frame, *sample), kOk);
    ASSERT_TRUE(player_.Decode(*frame));
    types.push_back(frame++->band.frameType);
  }
  EXPECT_THAT(types, ElementsAre(FrameType::kKey, FrameType::kDifference, FrameType::kDroppable));
  // Ended without a draw, this frame uses up the first picture in display order, the key picture.
  // The next frame, which brought the P, therefore draws the B.
  EXPECT_EQ(player_.End(frames[0]), kOk);
  EXPECT_THAT(player_.Show(frames[1]), ElementsAre(50, 30));
  EXPECT_EQ(player_.End(frames[1]), kOk);
  EXPECT_THAT(player_.Show(frames[2]), ElementsAre(10, 40));
  EXPECT_THAT(player_.Show(frames[2]), IsEmpty());
}

TEST_F(Bands, DrainTakesWhatWaitsAndThenRepeats) {
  ASSERT_EQ(player_.Open(Describe({})), kOk);
  EXPECT_THAT(player_.Play(idr_), ElementsAre(10, 20));
  SequenceFrame waiting;
  ASSERT_EQ(player_.Begin(waiting, p_), kOk);
  ASSERT_TRUE(player_.Decode(waiting));

  const BandSchedule drain = {BandSchedule::kDrain};
  // The request points at the local schedule, which has to outlive the plays below.
  player_.request().schedule = &drain;
  EXPECT_THAT(player_.Play(b_), ElementsAre(10, 40));  // Its data is not decoded.
  EXPECT_THAT(player_.Play({}), IsEmpty());
  player_.request().frameId = 0;
  // Asks for a picture by number. The last one drawn was 10, 40, so this is the key picture once
  // more and not just a repeat of the latest.
  EXPECT_THAT(player_.Play({}), ElementsAre(10, 20));
}

TEST_F(Bands, DamageIsNoFailureButShowsInTheOutcome) {
  ASSERT_EQ(player_.Open(Describe({})), kOk);
  // The cases run on one player in this order, and the third builds on the second. It has data for
  // one macroblock of two, so the other keeps the 20 of the key picture. Damage is told by the
  // outcome alone; the request answers kOk.
  const struct {
    Bytes sample, luma;
    bool damaged;
  } cases[] = {{{0, 0, 0, 2, 0x41, 0}, {}, true},
               {idr_, {10, 20}, false},
               {FlatSample({'P', 1, 2, {70}}), {70, 20}, true}};
  for (const auto& c : cases) {
    SequenceFrame frame;
    ASSERT_EQ(player_.Begin(frame, c.sample), kOk);
    EXPECT_EQ(Send(player_.instance(), request::kDecodeBand(&frame.band, 0)), kOk);
    EXPECT_EQ(frame.band.outcome.damaged, c.damaged);
    EXPECT_EQ(player_.Show(frame), c.luma);
  }
}

TEST_F(Bands, OtherPictureSizesAndImpossibleDataSizesAreRefused) {
  ASSERT_EQ(player_.Open(Describe({})), kOk);
  // waiting holds a decoded picture throughout the refusals, and its draw at the end shows that
  // they left the decoder's state alone.
  SequenceFrame waiting, refused;
  ASSERT_EQ(player_.Begin(waiting, idr_), kOk);
  ASSERT_TRUE(player_.Decode(waiting));

  DecompressionRequest& request = player_.request();
  ImageDescription* opened_with = request.description;
  // In the first, the stated size and the configuration are both one macroblock wide. In the two
  // others only one of them differs from what was opened, and either is enough for a refusal.
  const Owned<ImageDescription> others[] = {
      Describe({.widthInMbs = 1}), NewAvcDescription(kCodecTypeAvc1, 16, 16, FlatAvcC({})),
      NewAvcDescription(kCodecTypeAvc1, 32, 16, FlatAvcC({.widthInMbs = 1}))};
  for (const auto& other : others) {
    request.description = other.get();
    EXPECT_EQ(player_.Begin(refused, p_), Status::kParamErr);
    EXPECT_THAT(player_.Show(refused), IsEmpty());
    EXPECT_EQ(player_.End(refused), kOk);
  }
  request.description = opened_with;
  for (const int32_t size : {-1, std::numeric_limits<int32_t>::max()}) {
    opened_with->dataSize = size;
    EXPECT_EQ(Send(player_.instance(), request::kBeginBand(&request, &refused.band, 0)),
              Status::kParamErr);
  }
  bool same = false;
  // The description still carries the impossible size of the last turn, so the size of the data
  // plays no part in the comparison.
  ASSERT_EQ(Send(player_.instance(), request::kIsSameDescription(opened_with, &same)), kOk);
  EXPECT_TRUE(same);
  EXPECT_THAT(player_.Show(waiting), ElementsAre(10, 20));
}

TEST_F(Bands, ConferencingClientHearsOfRefreshedAndSkippedSlices) {
  ASSERT_EQ(player_.Open(Describe({.widthInMbs = 12})), kOk);
  Owned<FrameOptions> options;
  ASSERT_EQ(Lumivex::HubFrameOptionsNew(player_.instance(), Out(options)), kOk);
  const uint32_t usage = 1;
  ASSERT_EQ(
      Lumivex::HubFrameOptionsSetProperty(options.get(), FourCC("h264"), FourCC("usag"), 4, &usage),
      kOk);
  player_.request().frameOptions = options.get();
  const auto reported = [&](Code id) {
    std::vector<uint16_t> slices(8);
    uint32_t used = 0;
    EXPECT_EQ(Lumivex::HubFrameOptionsGetProperty(options.get(), FourCC("h264"), id, 16,
                                                  slices.data(), &used),
              kOk);
    slices.resize(used / 2);
    return slices;
  };

  testing::internal::CaptureStdout();
  // Twelve macroblocks in twelve slices, more than the eight that a report can hold. The list is
  // cut to the first eight, and the log says so.
  player_.Play(FlatSample({'I', 0, 0, std::vector<std::optional<uint8_t>>(12, 90)}));
  EXPECT_THAT(
      testing::internal::GetCapturedStdout(),
      testing::AllOf(testing::HasSubstr("{JVTDecoBeginBand} SetReport*: 12\n"),
                     testing::HasSubstr(
                         "{JVTDecoDecodeBand} InstanceDeco__Get_nRefreshedSlices(decPtr) (12) > "
                         "kMaxNumSlicesForPalaver ( 8) Reset back to max\n")));
  EXPECT_THAT(reported(FourCC("fmbs")), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));

  // The macroblocks with a value count as refreshed and those without one as skipped, each named
  // by its position.
  player_.Play(FlatSample({'P', 1, 2, {kSkip, 5, kSkip, 5}}));
  EXPECT_THAT(reported(FourCC("fmbs")), ElementsAre(1, 3));
  EXPECT_THAT(reported(FourCC("fmss")), ElementsAre(0, 2));

  player_.Play(FlatSample({'P', 2, 4, {5}}));
  // Each picture replaces the report of the one before: the skipped 0 and 2 are gone.
  EXPECT_THAT(reported(FourCC("fmss")), IsEmpty());
}

TEST_F(Bands, GammaMapsLuma) {
  // In 16.16 fixed point these are 2.2, about 2.222 and 1.
  constexpr Fixed k22 = 0x23333, k222 = 0x238e4, k1 = kFixedOne;
  // Luma is raised to source / destination over its range. For 128 with 2.2, the video range gives
  // ((128 - 16) / 219)^2.2 * 219 + 16 = 66, the full range (128 / 255)^2.2 * 255 = 56. The last
  // two rows ask for 8 and 1/8, but their 31 and 201 match exponents of 4 and 1/4, so the ratio is
  // limited.
  const struct {
    Fixed source, destination;
    bool fullRange;
    Bytes luma;
  } cases[] = {
      {k222, k22, false, {1, 38, 128, 255}},      {k22, k1, false, {14, 19, 66, 254}},
      {k22, k1, true, {0, 6, 56, 255}},           {4 * k1, k1 / 2, false, {16, 16, 31, 254}},
      {k1 / 2, 4 * k1, false, {1, 90, 201, 240}},
  };
  for (const auto& c : cases) {
    Player player;
    ASSERT_EQ(player.Open(Describe({.widthInMbs = 4, .fullRange = c.fullRange})), kOk);
    bool corrects = false;
    ASSERT_EQ(Send(player.instance(), request::kGammaRatio(c.source, c.destination, &corrects)),
              kOk);
    EXPECT_TRUE(corrects);
    player.request().flags = DecompressionRequest::kNewGamma;
    EXPECT_EQ(player.Play(FlatSample({'I', 0, 0, {1, 38, 128, 255}})), c.luma);
  }

  // A ratio takes effect with the first band that asks for new tables, and not before.
  ASSERT_EQ(player_.Open(Describe({})), kOk);
  bool corrects = false;
  for (const Fixed destination : {k1, k1 * 2}) {
    ASSERT_EQ(Send(player_.instance(), request::kGammaRatio(k22, destination, &corrects)), kOk);
    EXPECT_THAT(player_.Play(FlatSample({'I', 0, 0, {38, 128}})), ElementsAre(38, 128));
    player_.request().flags = DecompressionRequest::kNewGamma;
    EXPECT_THAT(player_.Play(FlatSample({'I', 0, 0, {38, 128}})),
                testing::Not(ElementsAre(38, 128)));
    // With the flag cleared, the next round shows that a new ratio does not go on using the tables
    // of the last: its first play gives plain 38 and 128.
    player_.request().flags = 0;
  }

  for (const auto& [transfer, expected] : {std::pair<uint16_t, Fixed>{1, k222}, {2, k22}}) {
    auto description = Describe({});
    const ColorParameters color = {kColorParametersId, 1, transfer, 1};
    ASSERT_EQ(Lumivex::HubImageDescPropertySet(description.get(), kImageDescriptionClass,
                                               kColorParametersId, sizeof color, &color),
              kOk);
    Player player;
    ASSERT_EQ(player.Open(std::move(description)), kOk);
    Fixed gamma = 0;
    ASSERT_EQ(Send(player.instance(), request::kSourceGamma(&gamma)), kOk);
    EXPECT_EQ(gamma, expected);
  }
}

// A file of which only a window is in memory at a time.
struct WindowedFile {
  // With data given, the position advances by how far the reader's pointer has moved in the
  // window, and the pointer goes back to the window's start. Without it, the position moves by
  // bytes, which may be negative. Each call is logged before it can fail.
  static Status Load(const uint8_t** data, int32_t bytes, void* reference) {
    auto& self = *static_cast<WindowedFile*>(reference);
    self.calls.push_back(bytes);
    if (self.calls.size() == self.failingCall) return Status::kNotFound;
    self.position += data != nullptr ? *data - self.window.data() : bytes;
    if (data != nullptr) *data = self.window.data();
    return self.Fill();
  }

  Status Fill() {
    const size_t count = std::min(window.size(), contents.size() - position);
    std::copy_n(contents.begin() + position, count, window.begin());
    // A window that is not filled is the end of the data only for a forward step, or for the first
    // fill, before there are calls. Standing still or stepping back answers kOk.
    return count < window.size() && (calls.empty() || calls.back() > 0) ? Status::kEndOfData : kOk;
  }

  Bytes contents;
  Bytes window = Bytes(32768);
  ptrdiff_t position = 0;
  std::vector<int32_t> calls;
  // Counts calls from 1, so 0 means that none fails.
  size_t failingCall = 0;
};

TEST_F(Bands, LongSampleIsLoadedPiecemealAndTheStreamPutBack) {
  Bytes luma(180);
  for (size_t mb = 0; mb < luma.size(); ++mb) luma[mb] = mb + 1;
  WindowedFile file = {FlatSample({'I', 0, 0, {luma.begin(), luma.end()}})};
  file.Fill();
  ASSERT_EQ(player_.Open(Describe({.widthInMbs = 180})), kOk);
  SequenceFrame frame = {{.loader = {WindowedFile::Load, &file}}};
  // States the length of the whole sample although only the first 32768 bytes are behind the
  // pointer. The decoder has to go through the loader for the rest.
  const std::span<const uint8_t> sample(file.window.data(), file.contents.size());

  ASSERT_EQ(player_.Begin(frame, sample), kOk);
  // The -65536 takes back the two steps of 32768, so the stream stands at the start of the sample
  // again, and the second Begin below can read it anew.
  EXPECT_THAT(file.calls, ElementsAre(32768, 32768, 0, -65536, 32768));
  EXPECT_EQ(player_.Show(frame), luma);

  // Picks the second call of the next Begin, when part of the sample is loaded already.
  file.failingCall = file.calls.size() + 2;
  EXPECT_EQ(player_.Begin(frame, sample), Status::kNotFound);
}

TEST_F(Bands, InstancesRunSideBySide) {
  std::vector<std::jthread> threads;
  for (uint8_t i = 1; i <= 8; ++i) {
    // i is copied, since the loop changes it while the threads run, and each thread has its own
    // luma, so pictures mixed up between instances would show. p_ is shared but only read. The
    // threads join when the vector goes, before the fixture does.
    threads.emplace_back([this, i] {
      Player player;
      ASSERT_EQ(player.Open(Describe({})), kOk);
      EXPECT_THAT(player.Play(FlatSample({'I', 0, 0, {i, i}})), ElementsAre(i, i));
      EXPECT_THAT(player.Play(p_), ElementsAre(i, 40));
    });
  }
}

}  // namespace
}  // namespace jvt::test
