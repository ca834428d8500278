/*
 * Drives the encoder through its public front and checks what comes out. The clip tests hand a
 * synthetic clip to EncodeClip, then pass the stream and its source to FindRoundTripFault, where
 * an empty string means success; the preset tests repeat this for each entry of kPresets.
 * FrontTest instead makes the JVTLibComp calls one at a time and keeps encoder, picture and output
 * buffer between them. Its tests must therefore call Open before Encode or Drain, and they read
 * the outcome of a call from output_.
 */
#include "control/encoder_library.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "support/allocation_watch.h"
#include "support/clips.h"
#include "support/encoded_stream.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

// The name ends up in the name of the test, so it has to be unique and made of letters, digits or
// underscores.
struct Preset {
  const char* name;
  const char* options;
  // Where this is false, the tests below ask for no B pictures: the B count stays at 0 and the
  // drain test leaves out -06 3.
  bool takesB = true;
};

constexpr Preset kPresets[] = {{"SinglePass", "-74 -101 s -20 1000000"},
                               {"SinglePassByQuality", "-74 -101 s"},
                               {"Conferencing", "-68 -101 i -20 1000000", false},
                               {"Broadcasting", "-68 -101 b -20 1000000"},
                               {"Capture", "-68 -101 c"}};

class PresetTest : public testing::TestWithParam<Preset> {};
INSTANTIATE_TEST_SUITE_P(Usage, PresetTest, testing::ValuesIn(kPresets),
                         [](const auto& preset) { return preset.param.name; });

TEST_P(PresetTest, RoundTripsAtEverySize) {
  // Neither 60 nor 1080 is a multiple of 16, so at these sizes the last row of macroblocks is only
  // partly covered by the picture.
  const struct {
    int width, height, frames;
  } sizes[] = {{80, 60, 9},   {176, 144, 5},  {160, 384, 3},  {352, 288, 3},
               {640, 480, 2}, {1280, 720, 3}, {1920, 1080, 2}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.width);
    const Clip clip = MakeClip(Scene::kPan, size.width, size.height, size.frames);
    // A bit a pixel, so that no picture is skipped.
    const std::string rate = " -20 " + std::to_string(30 * size.width * size.height);
    std::string options = GetParam().options;
    // The new rate is appended behind the preset's own and counts on the later of two -20 options
    // taking effect. At 80x60 it is 30 x 80 x 60 = 144,000. A preset without -20 stays without
    // one, so that it is still tested in its own mode.
    if (options.find("-20") != std::string::npos) options += rate;
    const EncodedStream stream = EncodeClip(ParseOptions(options, size.width, size.height), clip);
    // Stops the test on a fault, because the lines below index the first decoded picture.
    ASSERT_EQ(FindRoundTripFault(stream, clip), "");
    const Clip decoded = DecodeStream(stream.AnnexB()).pictures;
    ASSERT_EQ(decoded[0].planes.size(), clip[0].planes.size());
    EXPECT_GT(LumaPsnr(decoded, clip), 28);
  }
}

TEST_P(PresetTest, RoundTripsForEveryLengthAndBCount) {
  const Clip clip = MakeClip(Scene::kObjects, 48, 32, 20);
  for (int b = 0; b <= (GetParam().takesB ? 5 : 0); ++b) {
    // An empty clip and clips too short for a whole run of B pictures must come through as well,
    // not just the steady state.
    for (const int frames : {0, 1, 2, 20}) {
      const std::string options = GetParam().options + (" -06 " + std::to_string(b));
      const auto start = std::span(clip).first(frames);
      const EncodedStream stream = EncodeClip(ParseOptions(options, 48, 32), start);
      EXPECT_EQ(FindRoundTripFault(stream, start), "") << options << ", frames: " << frames;
      // Clips of up to two frames end before the pattern can unfold, so the order of types is
      // checked on the long one alone.
      if (frames < 20) continue;
      // For b = 2 the types must start with KBBP, and for b = 0 the expression B{0} matches
      // nothing and leaves KP.
      EXPECT_THAT(stream.Types(), testing::ContainsRegex("^KB{" + std::to_string(b) + "}P"));
    }
  }
}

TEST_P(PresetTest, EveryFramingCarriesTheSameUnits) {
  const Clip clip = MakeClip(Scene::kObjects, 48, 32, 5);
  // Slices of one macroblock at a low rate are short enough for a one-byte length. With several
  // threads, the frame-size limit would cut in at different macroblocks from run to run.
  compParams params = ParseOptions(GetParam().options + std::string(" -34 6 -35 1"), 48, 32);
  params.initialBitsPerSec = std::min(params.initialBitsPerSec, 20'000u);
  params.SetAllQps(32);
  const EncodedStream reference = EncodeClip(params, clip);
  ASSERT_EQ(FindRoundTripFault(reference, clip), "");
  for (const NalFraming framing : {NalFraming::kTaggedSlices, NalFraming::kLength1,
                                   NalFraming::kLength2, NalFraming::kLength4}) {
    params.outputDataFormat = framing;
    const EncodedStream stream = EncodeClip(params, clip);
    // The bytes as delivered have to differ from the reference. If they did not, the framing would
    // have had no effect and the comparison after conversion to Annex B would prove nothing.
    EXPECT_NE(stream.pictures.at(0).bytes, reference.pictures[0].bytes);
    EXPECT_EQ(stream.AnnexB(), reference.AnnexB()) << static_cast<int>(framing);
  }
}

// Coded at QP 0, the first picture of this stream ends in cabac_zero_words. Each framing carries
// them: unescaped as zero bytes, escaped as 00 00 03 each, which leaves no zero byte at the end of
// the unit (H.264 7.4.1).
TEST(EncoderLibrary, CabacZeroWordsComeThroughEveryFraming) {
  constexpr const char* kStream = "conformance/HCMP1_HHI_A";
  JVT_REQUIRE_STREAM(kStream);
  const Clip clip = DecodeClip(kStream, 1);
  compParams params = ParseOptions("-20 0 -08 0 -37 1", 352, 288);
  const EncodedStream reference = EncodeClip(params, clip);
  ASSERT_EQ(FindRoundTripFault(reference, clip), "");
  // Two words are looked for in each framing: 2 x 3 bytes where they are escaped, 2 x 2 where they
  // are not.
  const struct {
    NalFraming framing;
    std::vector<uint8_t> end;
  } framings[] = {{NalFraming::kStartCodes, {0, 0, 3, 0, 0, 3}},
                  {NalFraming::kLength4, {0, 0, 3, 0, 0, 3}},
                  {NalFraming::kTaggedSlices, {0, 0, 0, 0}}};
  for (const auto& [framing, end] : framings) {
    params.outputDataFormat = framing;
    const EncodedStream stream = EncodeClip(params, clip);
    // With at(), a stream without pictures throws instead of being read out of bounds.
    const std::vector<uint8_t>& bytes = stream.pictures.at(0).bytes;
    EXPECT_EQ(std::vector(bytes.end() - std::ssize(end), bytes.end()), end);
    EXPECT_EQ(stream.AnnexB(), reference.AnnexB()) << static_cast<int>(framing);
  }
}

TEST_P(PresetTest, GoesOnAfterDrainsInMidStream) {
  const Clip clip = MakeClip(Scene::kObjects, 48, 32, 16);
  const std::string options = GetParam().options + std::string(GetParam().takesB ? " -06 3" : "");
  // With three B pictures to a run, the drains after frames 2 and 3 fall inside a run, so it has
  // to be closed early and a new one begun with the next frame.
  const EncodedStream stream =
      EncodeClip(ParseOptions(options, 48, 32), clip, {.drainAfter = {0, 2, 3, 9}});
  EXPECT_EQ(FindRoundTripFault(stream, clip), "");
  // A drain must not restart the stream: the frames after it go on predicting from those before,
  // and the first picture stays the one key frame.
  EXPECT_EQ(std::ranges::count(stream.Types(), 'K'), 1);
}

TEST(EncoderLibrary, KeyFramesAndTheVariablePatternRoundTrip) {
  const Clip clip = MakeClip(Scene::kCut, 48, 32, 24);
  // Frames 0, 1, 11, 12, 22 and 23 are forced, so key frames follow one another directly and one
  // of them is the last frame of the clip.
  const auto force = [](int frame, rateParams& rate) { rate.forceKeyFrame = frame % 11 < 2; };
  for (const char* options :
       {"-06 3 -22 7 -23 3", "-06 14 -22 1", "-06 2 -66 1 -46 1 -73 0 1",
        "-06 4 -66 1 -46 2 -73 1 0 -22 9", "-06 1 -66 1 -46 2 -73 1 1 -22 5"}) {
    const compParams params = ParseOptions(std::string("-67 ") + options, 48, 32);
    // The drains after frames 5 and 16 lie between the forced key frames, which mixes the two ways
    // of cutting a run short.
    EXPECT_EQ(FindRoundTripFault(EncodeClip(params, clip, {force, {5, 16}}), clip), "") << options;
  }
}

// At QP 0 with CABAC, flat blocks of 0 and 255 with samples out of place end in so many
// cabac_zero_words that the picture takes more than 1000 bytes a macroblock. Whatever the framing
// and the slices, the room that the front gives is enough, and the picture comes back whole.
TEST(EncoderLibrary, TheCostliestPicturesFitTheirRoomInEveryFraming) {
  const struct {
    int width, height, inverted, slices;
  } cases[] = {{64, 64, 1, 1}, {64, 64, 3, 5}, {352, 288, 1, 1}, {352, 288, 2, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.inverted
                                    << " inverted, " << c.slices << " slices");
    const Clip clip = MakeFlatBlockClip(c.width, c.height, 2, c.inverted);
    compParams params = ParseOptions("-20 0 -08 0 -37 1 -06 0", c.width, c.height);
    params.slices = params.numberOfThreads = c.slices;
    const EncodedStream reference = EncodeClip(params, clip);
    // The reference has to succeed before its bytes can serve as the measure for the other
    // framings.
    ASSERT_EQ(reference.result, Result::kOk);
    EXPECT_EQ(FindRoundTripFault(reference, clip), "");
    for (const NalFraming framing :
         {NalFraming::kLength4, NalFraming::kTaggedSlices, NalFraming::kLength2}) {
      // A slice of CIF at QP 0 is longer than two bytes can tell, and none has one byte's length.
      if (framing == NalFraming::kLength2 && c.width > 64) continue;
      params.outputDataFormat = framing;
      const EncodedStream stream = EncodeClip(params, clip);
      ASSERT_EQ(stream.result, Result::kOk) << static_cast<int>(framing);
      EXPECT_EQ(stream.AnnexB(), reference.AnnexB()) << static_cast<int>(framing);
    }
  }
}

// A 40x24 encoder and a picture for it, for the tests that call the front themselves.
class FrontTest : public testing::Test {
 protected:
  // The fixed options come first, so a test's own, standing later in the string, can replace them.
  void Open(const std::string& options) { Open(ParseOptions("-67 -34 1 " + options, 40, 24)); }

  // May be called again within a test. It then replaces the encoder, restores the full buffer and
  // restarts the display index at 0, but it leaves rate_ as the test last set it.
  void Open(compParams params) {
    ASSERT_EQ(JVTLibCompOpen(0, params, encoder_), Result::kOk);
    // The bound is asked of the opened encoder and for a given framing, so this has to follow
    // JVTLibCompOpen.
    buffer_.resize(JVTLibCompMaxFrameBytes(*encoder_, NalFraming::kLength4));
    // Assigned after the resize, so that output_ gets the buffer at its new size.
    output_.buffer = buffer_;
    source_.displayIndex = 0;
  }

  Result Encode(NalFraming framing = NalFraming::kLength4) {
    const Result result = JVTLibCompEncodeFrame(*encoder_, &rate_, &source_, framing, output_);
    // The index moves on whatever the result. A test that copies an earlier source_ back also
    // brings back the earlier index.
    ++source_.displayIndex;
    return result;
  }

  // Null for both rate and source asks for held-back pictures. One call hands out at most one, so
  // emptying the encoder means calling until framesPending is false.
  Result Drain() {
    return JVTLibCompEncodeFrame(*encoder_, nullptr, nullptr, NalFraming::kLength4, output_);
  }

  // Exactly 40x24, so that reading the extension would show.
  const std::vector<uint8_t> pixels_ = MakeClip(Scene::kNoise, 40, 32, 1)[0].planes;
  // The planes of the 40x32 noise clip take 40 x 32 x 3 / 2 = 1920 bytes, which is exactly 24 rows
  // of 80 at two bytes a pixel. As members are initialised in the order of their declaration,
  // pixels_ must stay above this one.
  SourcePicture source_ = {
      .baseAddress = pixels_.data(), .rowBytes = 80, .width = 40, .height = 24};
  rateParams rate_;
  CompHandle encoder_;
  std::vector<uint8_t> buffer_;
  EncodeOutput output_;
};

TEST_F(FrontTest, OutputLagsByTheWindowAndCarriesItsFramesTiming) {
  Open("-06 1 -46 2 -08 30");
  // Draining an encoder that has had no frame is no error and yields nothing.
  ASSERT_EQ(Drain(), Result::kOk);
  EXPECT_FALSE(output_.metaData || output_.framesPending);
  for (int frame = 0; frame < 4; ++frame) {
    source_.displayTime = 100 * frame - 50;
    source_.displayDuration = 100 + frame;
    ASSERT_EQ(Encode(), Result::kOk);
    // These options hold back three frames: the first three calls return no picture, and the
    // fourth returns frame 0.
    EXPECT_EQ(output_.metaData.has_value(), frame == 3);
    EXPECT_TRUE(output_.framesPending);
  }
  std::vector<int32_t> values;
  for (uint32_t selector = 0; selector <= 16; ++selector) {
    // The -1 shows whether a refused selector leaves the value alone, which the list below expects
    // at positions 13 and 16.
    int32_t value = -1;
    const Result result =
        JVTLibCompGetFrameMetaData(*output_.metaData, MetaDataSelector{selector}, value);
    EXPECT_EQ(result, selector == 13 || selector == 16 ? Result::kParamErr : Result::kOk);
    values.push_back(value);
  }
  // The 100 and -50 are the duration and time passed with frame 0. The call that returned the
  // picture came with 103 and 250, so timing taken from the current call would show here.
  EXPECT_THAT(values, testing::ElementsAre(0, 1, 1, 0, 0, 1, 100, -50, testing::Gt(1000), 30, 30,
                                           testing::Gt(0), 0, -1, 0, 2, -1));
}

TEST_F(FrontTest, PicturesMayComeBeforeADrainHasFinished) {
  for (const char* options : {"-06 3 -46 2", "-06 4 -66 1 -46 3 -73 1 0"}) {
    Open(options);
    std::set<uint32_t> seen;
    const auto note = [&](Result result) {
      ASSERT_EQ(result, Result::kOk);
      if (!output_.metaData) return;
      // The insertion fails for an index already seen, which catches a picture handed out twice.
      EXPECT_TRUE(seen.insert(output_.metaData->displayIndex).second);
    };
    for (int frame = 0; frame < 30; ++frame) {
      note(Encode());
      // A single drain call follows frames 0, 1, 7, 8, 14 and so on, so the next frame can arrive
      // while others are still held back.
      if (frame % 7 < 2) note(Drain());
    }
    // The limit of 20 calls ends the test even if framesPending were never to clear.
    for (int call = 0; call < 20 && output_.framesPending; ++call) note(Drain());
    EXPECT_EQ(seen.size(), 30u) << options;
    EXPECT_FALSE(output_.framesPending);
  }
}

TEST_F(FrontTest, RefusesASourceThatIsNotThePictureAndThenStartsAfresh) {
  Open("-06 0");
  ASSERT_EQ(Encode(), Result::kOk);
  const SourcePicture good = source_;
  // One property is wrong at a time. The 33 rows and 50 columns exceed the 48x32 samples of the
  // whole macroblocks that cover 40x24; the width of 50 comes with matching rowBytes, so that the
  // width alone is at fault.
  const std::function<void(SourcePicture&)> faults[] = {
      [](SourcePicture& s) { s.width = 38; },
      [](SourcePicture& s) { s.height = 23; },
      [](SourcePicture& s) { s.height = 33; },
      [](SourcePicture& s) { s.width = 50, s.rowBytes = 100; },
      [](SourcePicture& s) { s.rowBytes = 79; },
      [](SourcePicture& s) { s.rowBytes = -80; },
      [](SourcePicture& s) { s.pixelFormat = 32; },
      [](SourcePicture& s) { s.baseAddress = nullptr; }};
  for (const auto& spoil : faults) {
    // The assignment yields source_ itself, so the fault is put into a freshly restored source and
    // does not add up with the one before.
    spoil(source_ = good);
    EXPECT_EQ(Encode(), Result::kParamErr);
    EXPECT_FALSE(output_.size != 0 || output_.metaData || output_.framesPending);
  }
  source_ = good;
  EXPECT_EQ(JVTLibCompEncodeFrame(*encoder_, nullptr, &source_, NalFraming::kLength4, output_),
            Result::kParamErr);
  // The index jumps ahead after the errors, and the encoder must take it and begin with an IDR
  // picture, independent of what was coded before.
  source_.displayIndex = 100;
  ASSERT_EQ(Encode(), Result::kOk);
  EXPECT_TRUE(output_.metaData->idrFlag);
}

TEST_F(FrontTest, OutputThatDoesNotFitIsAnErrorAndIsNotPredictedFrom) {
  Open("-06 0 -08 0");
  ASSERT_EQ(Encode(), Result::kOk);
  // Opening again gives a new encoder the same picture at index 0, so it needs the same number of
  // bytes each time.
  const size_t needed = output_.size;
  // Also the ground for the kLength1 case below: a length of one byte can tell 255 at most.
  ASSERT_GT(needed, 256u);
  // An exact fit must succeed and one byte less must fail; two bytes do not even hold a length
  // field of four.
  for (const size_t room : {needed, needed - 1, size_t{2}}) {
    Open("-06 0 -08 0");
    std::vector<uint8_t> tight(room);
    output_.buffer = tight;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Encode(), room == needed ? Result::kOk : Result::kParamErr);
    const std::string said = testing::internal::GetCapturedStdout();
    if (room == needed) continue;
    EXPECT_THAT(said, testing::HasSubstr("the output buffer holds " + std::to_string(room) +
                                         " bytes; the picture needs " + std::to_string(needed)));
  }
  Open("-06 0 -08 0");
  EXPECT_EQ(Encode(NalFraming::kRaw), Result::kFailed);

  Open("-06 0 -08 0");
  ASSERT_EQ(Encode(), Result::kOk);
  rate_.frameFlags = 1;  // All intra, and so too long.
  EXPECT_EQ(Encode(NalFraming::kLength1), Result::kParamErr);
  EXPECT_FALSE(output_.size != 0 || output_.metaData);
  // The picture that failed never reached the decoder, so the next one has to be an IDR picture
  // and not predict from it.
  ASSERT_EQ(Encode(), Result::kOk);
  EXPECT_TRUE(output_.metaData->idrFlag);
}

TEST_F(FrontTest, RefusesMoreSliceFeedbackThanItHolds) {
  compParams params = ParseOptions("-06 0", 40, 24);
  params.useReceivedSlices = params.useSkippedSlices = true;
  Open(params);
  rate_ = {.nReceivedSlices = 9};
  EXPECT_EQ(Encode(), Result::kBadData);
  // Assigning rate_ anew clears the received count, so the skipped count has to be refused on its
  // own account.
  rate_ = {.nSkippedSlices = 9};
  EXPECT_EQ(Encode(), Result::kBadData);
  // In contrast to a refused source, after which nothing is pending, this error leaves
  // framesPending set.
  EXPECT_TRUE(output_.framesPending);
}

TEST_F(FrontTest, ParameterSetsComeRawOrWithStartCodes) {
  Open("");
  const auto get = [&](auto getter, NalFraming framing, Result expected, size_t room = 256) {
    // The getter takes the span as room and narrows it to the unit written, or to nothing on
    // failure, so the vector returned is the unit itself.
    std::span<uint8_t> unit = std::span(buffer_).first(room);
    EXPECT_EQ(getter(*encoder_, framing, unit), expected);
    return std::vector(unit.begin(), unit.end());
  };
  using testing::IsEmpty;
  EXPECT_EQ(NalUnitTypeOf(get(JVTLibCompGetSPS, NalFraming::kRaw, Result::kOk)), NalUnitType::kSps);
  // The framing kLength4 yields start codes for the PPS, while the SPS getter below refuses it.
  EXPECT_EQ(get(JVTLibCompGetPPS, NalFraming::kLength4, Result::kOk),
            get(JVTLibCompGetPPS, NalFraming::kStartCodes, Result::kOk));
  EXPECT_THAT(get(JVTLibCompGetSPS, NalFraming::kLength4, Result::kFailed), IsEmpty());
  EXPECT_THAT(get(JVTLibCompGetSPS, NalFraming::kStartCodes, Result::kParamErr, 6), IsEmpty());
}

TEST_F(FrontTest, ASinglePassHasNoPassRoutines) {
  Open("");
  ProgressStatus status;
  EXPECT_EQ(JVTLibCompGetPassKind(*encoder_), PassKind::kSingle);
  EXPECT_EQ(JVTLibCompSetFinalPass(*encoder_), Result::kFailed);
  EXPECT_EQ(JVTLibCompGetProgressStatus(*encoder_, status), Result::kFailed);
  // The calls that frame a pass succeed even so, which lets a caller run the same sequence for one
  // pass or several.
  EXPECT_EQ(JVTLibCompBeginPass(*encoder_), Result::kOk);
  EXPECT_EQ(JVTLibCompBetweenPass(*encoder_), Result::kOk);
  EXPECT_EQ(Encode(), Result::kOk);
}

TEST(EncoderLibrary, BufferingPeriodPrecedesEachIdrPicture) {
  const Clip clip = MakeClip(Scene::kPan, 32, 32, 6);
  compParams params = ParseOptions("-67 -22 3", 32, 32);
  params.writeVuiAndHrd = true;
  params.outputDataFormat = NalFraming::kLength2;
  const EncodedStream stream = EncodeClip(params, clip);
  EXPECT_EQ(FindRoundTripFault(stream, clip), "");
  for (const tool::CodedPicture& picture : stream.pictures) {
    // The first two bytes are the length field, and the byte after them starts the first unit. An
    // IDR picture must begin with its SEI, any other directly with a slice.
    EXPECT_EQ(NalUnitTypeOf(std::span(picture.bytes).subspan(2)),
              picture.meta.idrFlag ? NalUnitType::kSei : NalUnitType::kSlice);
  }
}

TEST(EncoderLibrary, OpeningRefusesWhatTheEncoderCannotHonour) {
  compParams params = ParseOptions("-06 100", 32, 32);
  CompHandle encoder;
  EXPECT_EQ(JVTLibCompOpen(0, params, encoder), Result::kParamErr);
  params = ParseOptions("-10 2 -27 10", 32, 32);
  EXPECT_EQ(JVTLibCompOpen(5, params, encoder), Result::kParamErr);
  // A refused opening leaves the handle null.
  EXPECT_EQ(encoder, nullptr);
}

TEST(EncoderLibrary, EveryFailedAllocationIsReportedAndLeaksNothing) {
  const Clip clip = MakeClip(Scene::kPan, 16, 16, 3);
  for (const char* options : {"-74 -101 s -20 50000 -46 1 -65 0", "-67 -10 1 -20 0"}) {
    const compParams params = ParseOptions(options + std::string(" -35 1"), 16, 16);
    // Encodes once with the allocation of the given number failing and returns how many were
    // counted. Clip and parameters are made outside, so their allocations are not among those that
    // fail.
    const auto run = [&](int64_t failing) {
      const AllocationWatch watch(failing);
      const Result result = CatchOutOfMemory([&] { return EncodeClip(params, clip).result; });
      // A run whose numbered allocation is never reached must succeed.
      EXPECT_EQ(result, watch.HasFailedOne() ? Result::kOutOfMemory : Result::kOk) << failing;
      return watch.Count();
    };
    // The order matters: the first run counts the allocations and leaves behind whatever lives on
    // after an encode, and the live bytes are taken after it as the measure for all later runs.
    const int64_t allocations = run(AllocationWatch::kNever), live = LiveBytes();
    // One whole encode for each allocation, hence the tiny clip. The single thread set by -35 1
    // keeps the numbering the same from run to run.
    for (int64_t failing = 0; failing < allocations; ++failing) run(failing);
    EXPECT_EQ(LiveBytes(), live);
  }
}

}  // namespace
}  // namespace jvt::test
