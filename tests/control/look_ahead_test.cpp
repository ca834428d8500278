/*
 * Checks how the look-ahead measures pictures and which type it gives to each frame. The analysis
 * tests call single routines on samples made by hand and compare exact figures. The others send a
 * clip through EncodeClip, mostly by way of Analyse, and compare a string with one letter for each
 * picture in display order. The clips are built so that their motion or a cut settles the outcome,
 * which means that a change to a clip can change the expected strings.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "control/lookahead/picture_analysis.h"
#include "support/clips.h"
#include "support/encoded_stream.h"

namespace jvt::test {
namespace {

// The spaces at both ends let further options be joined on either side.
constexpr char kMotion[] = " -66 1 -46 2 ";

// Types the frames without coding them.
EncodedStream Analyse(const std::string& options, const Clip& clip, std::set<int> key_frames = {},
                      std::set<int> drains = {}) {
  const auto force = [&](int frame, rateParams& rate) {
    rate.forceKeyFrame = key_frames.contains(frame);
  };
  // The size is taken from the first picture, so the clip must not be empty.
  return EncodeClip(ParseOptions("-45 " + options, clip[0].width, clip[0].height), clip,
                    {force, drains});
}

// Moves two samples a frame, which the variable pattern takes for steady motion.
Clip SteadyPan(int frames) {
  // One wide picture serves all frames, each a window of 320 columns starting two further right.
  // For 12 frames it is 344 wide, and the last window covers columns 22 to 341.
  const DecodedPicture wide = MakeClip(Scene::kPan, 320 + 2 * frames, 48, 1)[0];
  Clip clip(frames, {.width = 320, .height = 48});
  for (int time = 0; time < frames; ++time) {
    for (int y = 0; y < 48; ++y) {
      const auto row = wide.Luma().subspan(y * wide.width + 2 * time, 320);
      clip[time].planes.insert(clip[time].planes.end(), row.begin(), row.end());
    }
    // Fills up with neutral chroma behind the 320 x 48 luma samples, so that only luma carries
    // motion.
    clip[time].planes.resize(320 * 48 * 3 / 2, 128);
  }
  return clip;
}

// A pan, and from `cut` on another that looks nothing like it.
Clip PanWithCut(int frames, int cut) {
  Clip clip = MakeClip(Scene::kPan, 176, 144, frames);
  // With `cut` equal to `frames` the loop does not run and the clip is a plain pan, which the
  // tests use as the case without a cut.
  for (int time = cut; time < frames; ++time) {
    // Reversing the luma samples turns the picture by 180 degrees: the content is as busy as
    // before, but in other places.
    std::reverse(clip[time].planes.begin(), clip[time].planes.begin() + 176 * 144);
  }
  // Smooth areas in stark contrast: cheap to code, and hard to predict from anything else.
  for (DecodedPicture& picture : clip) {
    // Samples up to 96 become 0 and those from 160 on become 255; between them the contrast is
    // four times as high, so 128 stays 128.
    for (uint8_t& sample : picture.planes) sample = std::clamp(4 * (sample - 96), 0, 255);
  }
  return clip;
}

TEST(PictureAnalysis, MeasuresTextureAndContrast) {
  // A flat macroblock of 28 beside one whose columns are 90 and 110 in turn.
  PictureBuffer picture;
  AllocPictureBuffer(32, 16, picture);
  for (int i = 0; i < 32 * 16; ++i) picture.lumaPlane[i] = i % 32 < 16 ? 28 : i % 2 ? 110 : 90;
  PrecompAnalysis analysis(2, 1);
  ThreadPool pool(2);
  ActivityPass(pool, picture, analysis);

  const MbAnalysis& striped = analysis.mbs[1];
  EXPECT_EQ(analysis.mbs[0].activity, 0u);
  // Each of the 256 samples lies 10 from the mean of 100, which makes 2560. The root of that,
  // about 50.6, is cut to 50, and the variance is 10 x 10.
  EXPECT_EQ(striped.activity, 2560u);
  EXPECT_EQ(striped.rootActivity, 50);
  EXPECT_THAT(striped.mean8x8, testing::Each(100));
  EXPECT_THAT(striped.variance8x8, testing::Each(100u));
  EXPECT_EQ(analysis.meanActivity, 1280u);
  EXPECT_EQ(analysis.meanLuma, 64u);
  // The first is 100 from the 128 round it; the second is 3 from its neighbours' mean.
  EXPECT_EQ(analysis.contrast, 114u);
  // The weights are 51 and 1: sqrt(2560 / 52) x 114.
  EXPECT_EQ(analysis.spatialMasking, 798u);
}

TEST(PictureAnalysis, MaskingFollowsTheCalmerSide) {
  // A side without costs is left out, and of two sides the lower decides: {399} against {99} gives
  // what {99} gives alone. The strengths in the table fit 200 + 2 x motion for a motion up to 200,
  // and 400 + motion above.
  const struct {
    std::vector<uint32_t> older, newer;
    uint32_t motion, strength;
  } cases[] = {{{}, {}, 0, 200},
               {{}, {99}, 160, 520},
               {{99}, {}, 160, 520},
               {{399}, {99}, 160, 520},
               {{199}, {9999}, 240, 640},
               {{}, {299, 599}, 320, 720},
               {{99999}, {99999}, 800, 1200}};
  for (const auto& c : cases) {
    PrecompAnalysis analysis(1, 1);
    // ComputeMaskingStrength builds on the spatial part, which ActivityPass is not there to supply
    // here.
    analysis.spatialMasking = 400;
    ComputeMaskingStrength(c.older, c.newer, analysis);
    EXPECT_EQ(analysis.motionMasking, c.motion) << c.strength;
    EXPECT_EQ(analysis.maskingStrength, c.strength);
  }
}

TEST(PictureAnalysis, CorrelationIgnoresSignAndIsUndefinedForFlatPictures) {
  alignas(16) uint8_t a[64], inverted[64], unrelated[64], flat[64];
  for (int i = 0; i < 64; ++i) {
    a[i] = i % 2 * 200;
    inverted[i] = 255 - a[i];
    // The pattern 0, 0, 200, 200 against 0, 200, 0, 200 agrees as often as it differs, so the
    // products cancel out.
    unrelated[i] = i / 2 % 2 * 200;
    flat[i] = 7;
  }
  EXPECT_EQ(ComputeBlockCorrelation(a, a, 64), 1);
  EXPECT_EQ(ComputeBlockCorrelation(a, inverted, 64), 1);
  EXPECT_EQ(ComputeBlockCorrelation(a, unrelated, 64), 0);
  // A flat block has no variance, and the division by it gives no finite number.
  EXPECT_FALSE(std::isfinite(ComputeBlockCorrelation(a, flat, 64)));
}

TEST(LookAhead, KeyFramesFallOnTheirPeriodsAndOnRequest) {
  const std::string variable = kMotion + std::string("-06 4 -73 1 0 ");
  const std::string shifting = kMotion + std::string("-06 4 -73 1 1 ");
  // Periods count from the last key frame: -22 8 with a request at 3 gives key frames at 3 and 11.
  // Periods in seconds are multiplied by the rate, so -21 10 with -75 0.5 gives one every 5
  // frames. A frame directly before a key frame is no B picture, as nothing after the key frame
  // may be used to predict it.
  const struct {
    std::string options;
    std::set<int> keyFrames;
    const char* types;
  } cases[] = {
      {"-06 2", {}, "KBBPBBPBBPBP"},
      {"-06 2 -46 5 -65 4", {}, "KBBPBBPBBPBP"},
      {"-06 2 -22 6", {}, "KBBPBPKBBPBP"},
      {"-06 1 -22 9 -23 4", {}, "KBPBIBPBIKBP"},
      {"-06 1 -21 10 -75 0.5", {}, "KBPBPKBPBPKP"},
      {"-06 0 -21 8 -76 0.5", {}, "KPPPIPPPIPPP"},
      {"-06 3 -22 1", {}, "KKKKKKKKKKKK"},
      {"-22 0 -75 0", {}, "KKKKKKKKKKKK"},
      {"-23 0 -76 0.001", {}, "KIIIIIIIIIII"},
      {"-06 3 -22 8", {3}, "KBPKBBBPBBPK"},  // The period starts again.
      {"-06 1", {1, 5, 6, 7}, "KIBPPKIKBPBP"},
      {variable, {}, "KBBBBPBBBBPP"},
      {variable + "-22 7", {}, "KBBBBPPKBBBP"},
      {variable + "-23 3", {}, "KBBIBBIBBIBP"},
      {variable, {3}, "KBPKBBBBPBBP"},
      {shifting + "-22 3", {}, "KBBBBPKBBBBP"},
      {shifting + "-23 3", {}, "KBBBBIBBBBIP"},
      {shifting + "-06 0 -22 5", {}, "KPPPPKPPPPKP"},
      {variable + "-06 2", {}, "KBBPBBPBBPBP"},  // No more than the window can hand on.
  };
  const Clip clip = SteadyPan(12);
  for (const auto& c : cases) {
    EXPECT_EQ(Analyse(c.options, clip, c.keyFrames).Types(), c.types) << c.options;
  }
}

TEST(LookAhead, PeriodsInSecondsFollowTheFirstFramesRate) {
  const auto slow = [](int, rateParams& rate) { rate.framesPerSec = 4; };
  const Clip clip = MakeClip(Scene::kPan, 16, 16, 9);
  // One second at 4 frames a second puts key frames at 0, 4 and 8.
  EXPECT_EQ(EncodeClip(ParseOptions("-45 -06 0 -22 0 -75 1", 16, 16), clip, {slow}).Types(),
            "KPPPKPPPK");
}

TEST(LookAhead, VariablePatternAlternatesOnAStillPictureAndSparesBaseline) {
  const std::string options = kMotion + std::string("-06 4 -73 1 0");
  const Clip still(7, MakeClip(Scene::kPan, 64, 48, 1)[0]);
  EXPECT_EQ(Analyse(options, still).Types(), "KBPBPBP");

  for (const char* passes : {" -10 0", " -10 1 -20 0"}) {
    compParams baseline = ParseOptions(options + passes, 64, 48);
    // Baseline has no B pictures, so the pattern options must give way to the profile, whatever
    // the number of passes.
    baseline.profileBits = kProfileBaseline;
    EXPECT_EQ(EncodeClip(baseline, still).Types(), "KPPPPPP") << passes;
  }
}

TEST(LookAhead, FlagsAHardCutAndNotAPan) {
  const std::string options = kMotion + std::string("-06 2 -73 0 1");
  const EncodedStream cut = Analyse(options, PanWithCut(9, 5));
  EXPECT_EQ(cut.Types(), "KBBPPKBBP");
  for (const tool::CodedPicture& picture : cut.pictures) {
    const uint32_t index = picture.meta.displayIndex;
    // The first picture counts as a scene change too, although nothing precedes it.
    EXPECT_EQ(picture.meta.sceneChangeFlag, index == 0 || index == 5) << index;
  }
  EXPECT_EQ(Analyse(options, PanWithCut(9, 9)).Types(), "KBBPBBPBP");
  // Key frames that may not move ignore the cut.
  EXPECT_EQ(Analyse(kMotion + std::string("-06 2"), PanWithCut(9, 5)).Types(), "KBBPBBPBP");
}

TEST(LookAhead, MotionRaisesTheMaskingStrength) {
  const auto strength = [](const char* options) {
    // The third of five pictures has neighbours on both sides to measure motion against. Without B
    // pictures its place in the stream is also its place in the clip.
    return Analyse(options, MakeClip(Scene::kObjects, 64, 48, 5)).pictures[2].meta.maskingStrength;
  };
  EXPECT_GT(strength("-06 0 -66 1 -46 2 -71 1"), strength("-06 0 -66 1 -46 2"));
}

TEST(LookAhead, ADrainEndsTheRunOfBPictures) {
  const Clip clip = SteadyPan(12);
  // The drain after frame 2 makes that frame a P picture instead of the second B. Frame 3 then
  // stands alone before the next drain and is a P picture as well; full runs of three follow.
  EXPECT_EQ(Analyse("-06 3 -46 2", clip, {}, {2, 3}).Types(), "KBPPBBBPBBBP");
  EXPECT_EQ(Analyse(kMotion + std::string("-06 4 -73 1 0"), clip, {}, {2}).Types(), "KBPPBBBBPBBP");
}

}  // namespace
}  // namespace jvt::test
