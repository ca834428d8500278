// Multi-pass work through the library front, with the real encoder.
#include <gmock/gmock.h>

#include <algorithm>

#include "control/instance_comp.h"
#include "support/clips.h"
#include "support/encoded_stream.h"

namespace jvt::test {
namespace {

// The trailing blank lets further options be appended directly. One side of that + must be a
// std::string, since two character arrays cannot be added.
constexpr char kMultiPass[] = "-74 -101 m ";

// Average rate: the bits of the coded pictures spread over the time they are shown. 24 pictures at
// 24 fps last one second, so there the sum itself is the rate. The stream must hold at least one
// picture, or the quotient is 0/0.
double BitRate(const EncodedStream& stream, double frame_rate) {
  double bits = 0;
  for (const tool::CodedPicture& picture : stream.pictures) bits += picture.meta.frameBits;
  return bits * frame_rate / static_cast<double>(stream.pictures.size());
}

// Relies on the sequence parameter set coming first: after its start code stand the NAL header,
// profile_idc, the constraint flags and then level_idc, hence the offset 3. level_idc is ten times
// the level number, so 30 means level 3.
int LevelOf(const EncodedStream& stream) { return stream.parameterSets.at(kStartCode.size() + 3); }

TEST(Passes, MeetTheRateWithEitherStorage) {
  const Clip clip = MakeClip(Scene::kObjects, 96, 64, 24);
  compParams params = ParseOptions(kMultiPass + std::string("-20 100000"), 96, 64, 24);
  const EncodedStream stream = EncodeClip(params, clip);
  EXPECT_EQ(FindRoundTripFault(stream, clip), "");
  EXPECT_GE(stream.passes, 2);
  EXPECT_THAT(BitRate(stream, 24), testing::AllOf(testing::Gt(84'000), testing::Lt(110'250)));

  // Where the data between passes is kept must not sway any decision, so the bytes have to be
  // equal and not just the rate.
  params.internalMultiPassStorage = false;
  EXPECT_EQ(EncodeClip(params, clip).AnnexB(), stream.AnnexB());
}

// Five option sets, four lengths and two drain plans make 40 encodes. The drains after 5 and 6
// leave a single frame between them; clips of two frames or fewer end before either.
TEST(Passes, PutOutEveryFrameOnceForEveryLengthAndPattern) {
  const Clip clip = MakeClip(Scene::kCut, 32, 32, 11);
  for (const char* options : {"-20 40000 -06 0", "-20 40000 -06 1", "-20 40000 -06 3", "-06 2",
                              "-20 40000 -22 6 -73 1 0"}) {
    for (const int frames : {0, 1, 2, 11}) {
      for (const std::set<int>& drains : {std::set<int>{}, {0, 5, 6}}) {
        const auto start = std::span(clip).first(frames);
        const compParams params = ParseOptions(kMultiPass + std::string(options), 32, 32, frames);
        EXPECT_EQ(FindRoundTripFault(EncodeClip(params, start, {.drainAfter = drains}), start), "")
            << options << ", frames: " << frames << ", drains: " << drains.size();
      }
    }
  }
}

TEST(Passes, LaterPassesReplayTheFirstOnesDecisions) {
  const Clip clip = MakeClip(Scene::kPan, 32, 32, 12);
  const auto force = [](int frame, rateParams& rate) { rate.forceKeyFrame = frame == 3; };
  const compParams params = ParseOptions("-67 -10 1 -20 0 -06 3 -22 8", 32, 32);
  // Frame 3 is a forced key, so the run before it is cut short to B P. The IDR interval of 8
  // counts anew from there, which puts the next key at 3 + 8 = 11; in between, three B pictures
  // and a P fill frames 4 to 7, and only B B P fits into 8 to 10.
  EXPECT_EQ(EncodeClip(params, clip, {force}).Types(), "KBPKBBBPBBPK");
}

TEST(Passes, OutputAskedForEarlyDecodesToWhatWasCoded) {
  const Clip clip = MakeClip(Scene::kObjects, 48, 32, 10);
  const compParams params = ParseOptions(kMultiPass + std::string("-20 30000 -06 2"), 48, 32, 10);
  const int passes = EncodeClip(params, clip).passes;
  ASSERT_GE(passes, 3);
  for (int last = 1; last < passes; ++last) {
    // Counts down in the hook, which asks for the output when it reaches 0, that is after exactly
    // this many passes. It has to be set again for each run.
    int left = last;
    const EncodedStream stream =
        EncodeClip(params, clip, {.afterPass = [&](auto&) { return --left == 0; }});
    EXPECT_EQ(stream.passes, last);
    EXPECT_EQ(FindRoundTripFault(stream, clip), "") << last;
  }
  // Without rate control the first pass codes nothing.
  const EncodePlan at_once = {.afterPass = [](auto&) { return true; }};
  EXPECT_EQ(EncodeClip(ParseOptions(kMultiPass, 48, 32, 10), clip, at_once).result,
            Result::kParamErr);
}

TEST(Passes, ALevelRiseForcesAnotherPassOnlyIfItChangesAnOption) {
  // Noise at QP 0 overruns the buffer of any level that its size and frame rate call for.
  const Clip clip = MakeClip(Scene::kNoise, 176, 144, 2);
  const EncodedStream mild =
      EncodeClip(ParseOptions("-67 -10 1 -20 0 -08 0 -21 1", 176, 144), clip);
  EXPECT_EQ(FindRoundTripFault(mild, clip), "");
  EXPECT_EQ(mild.passes, 2);
  EXPECT_GT(LevelOf(mild), 10);

  // Level 3 rules out the small partitions of B pictures.
  const Clip fast = MakeClip(Scene::kNoise, 176, 144, 14);
  // 176x144 is 99 macroblocks, and 99 x 120 = 11,880 a second is within level 1.3, so the rise to
  // level 3 comes from the coded bits and costs a third pass.
  const EncodedStream forced =
      EncodeClip(ParseOptions("-67 -10 1 -20 0 -08 0 -21 120 -48", 176, 144), fast);
  EXPECT_EQ(FindRoundTripFault(forced, fast), "");
  EXPECT_EQ(forced.passes, 3);
  EXPECT_GE(LevelOf(forced), 30);
}

TEST(Passes, BufferControlKeepsTheGroupsThatDoNotUnderflow) {
  Clip clip = MakeClip(Scene::kPan, 64, 48, 48);
  const Clip burst = MakeClip(Scene::kNoise, 64, 48, 8);
  // The noise fills frames 24 to 31. With an IDR interval of 8 that is exactly group 3, the one
  // that must be coded again, while the calm group 0 must be reused. The other groups may go
  // either way and are not checked.
  std::ranges::copy(burst, clip.begin() + 24);
  const compParams params =
      ParseOptions("-67 -10 10 -104 1 -62 800 -20 80000 -22 8 -72 0.5 110000", 64, 48);
  const EncodedStream stream = EncodeClip(params, clip);
  EXPECT_EQ(FindRoundTripFault(stream, clip), "");
  for (const tool::CodedPicture& picture : stream.pictures) {
    const uint32_t group = picture.meta.displayIndex / 8;
    if (group == 0 || group == 3) {
      EXPECT_EQ(picture.reused, group == 0) << picture.meta.displayIndex;
    }
  }

  // A drain that the earlier passes did not have ends runs of B pictures, kept ones too.
  EncodePlan plan;
  // Adds the drains once all passes but the last are done, so only the final pass sees them. Frame
  // 1 lies in the reused group 0 and frame 25 in the recoded group 3. The hook holds plan by
  // reference because it alters the plan in mid-run.
  plan.afterPass = [&, pass = 0](auto&) mutable {
    if (++pass == stream.passes - 1) plan.drainAfter = {1, 25};
    return false;
  };
  EXPECT_EQ(FindRoundTripFault(EncodeClip(params, clip, plan), clip), "");
}

TEST(Passes, TheFirstPassIsFastAndMayBeBegunAgain) {
  compParams params = ParseOptions(kMultiPass + std::string("-20 1000000"), 1280, 720, 1);
  params.precompLookAhead = 1;
  params.precompExtraLookBehind = 0;
  CompHandle encoder;
  ASSERT_EQ(JVTLibCompOpen(1, params, encoder), Result::kOk);
  // The second round begins a pass without ending the first. The rate must again be 1,000,000 x
  // 1.05 = 1,050,000 and not be raised twice to 1,102,500, and savedParams must still hold the
  // caller's slower setting and not the fast one put into params.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(JVTLibCompBeginPass(*encoder), Result::kOk);
    EXPECT_EQ(encoder->params.initialBitsPerSec, 1'050'000u);
    EXPECT_TRUE(encoder->params.interP16x16Only);
    EXPECT_EQ(encoder->params.interDecision, InterDecision::kFastRd);
    EXPECT_EQ(encoder->savedParams->interDecision, InterDecision::kFastRdCoarse8x8);
  }
  ProgressStatus left;
  ASSERT_EQ(JVTLibCompGetProgressStatus(*encoder, left), Result::kOk);
  // FieldsAre goes by position, so reordering or adding members of ProgressStatus affects this
  // line.
  EXPECT_THAT(left, testing::FieldsAre(1, 2, 1, 1));
}

TEST(Passes, TheSlowOptionsComeBackButForTwo) {
  compParams next;
  // Copies the settings after a pass and returns false so that the encode goes on; if there are
  // more passes, the last copy counts.
  const auto look = [&](tool::SequenceEncoder& encoder) {
    next = encoder.instance().params;
    return false;
  };
  EncodeClip(ParseOptions("-10 1 -20 0", 16, 16), MakeClip(Scene::kPan, 16, 16, 2),
             {.afterPass = look});
  EXPECT_EQ(next.interDecision, InterDecision::kRd);
  EXPECT_TRUE(next.tryBSubMode && !next.onlySubMbIs8x8InP && !next.precompOnly);
  EXPECT_TRUE(next.onlySubMbIs8x8InB && next.noLoopFiltB);
}

// The clip length is declared as 2. Ending after one frame is refused, and so is asking for
// output; a new BeginPass starts the count at zero, takes two frames and refuses a third. The
// callback fails the test if any picture comes out.
TEST(Passes, APassMustHaveTheCountedFrames) {
  const DecodedPicture frame = MakeClip(Scene::kPan, 16, 16, 1)[0];
  tool::SequenceEncoder encoder([](const tool::CodedPicture&) { ADD_FAILURE(); });
  ASSERT_EQ(encoder.Open(ParseOptions(kMultiPass + std::string("-20 9000"), 16, 16, 2)),
            Result::kOk);
  const auto encode = [&] { return encoder.Encode(frame.planes, encoder.UsualRate()); };
  ASSERT_EQ(encoder.BeginPass(), Result::kOk);
  EXPECT_EQ(encode(), Result::kOk);
  EXPECT_EQ(encoder.EndPass(), Result::kParamErr);
  EXPECT_EQ(encoder.OutputNow(), Result::kParamErr);

  ASSERT_EQ(encoder.BeginPass(), Result::kOk);
  EXPECT_EQ(encode(), Result::kOk);
  EXPECT_EQ(encode(), Result::kOk);
  EXPECT_EQ(encode(), Result::kParamErr);
}

}  // namespace
}  // namespace jvt::test
