/*
 * Checks the step-halving search against a plain walk, and the frame-wide motion passes against
 * scenes whose motion is known beforehand. A SceneSlice holds the current picture and its
 * reference lists; its coarse pass leaves vectors and costs in the frame's motionField, its full
 * pass in mbMotionResults, and the tests read them there. The last test also feeds the full pass's
 * results through ApplyFramePassMotion, macroblock by macroblock.
 */
#include "encoder/motion/frame_motion_passes.h"

#include <gtest/gtest.h>

#include <random>

#include "encoder/motion/frame_pass_motion.h"
#include "encoder/motion/motion_scene.h"
#include "encoder/motion/mv_rate.h"
#include "encoder/motion/whole_mb_matcher.h"

namespace jvt::test {
namespace {

// The step-halving walk with every point of every round measured.
MatchedVector WalkWithoutShortcuts(const WholeMbMatcher& matcher, const Frame& reference,
                                   const StepHalvingSettings& settings, MotionVector start,
                                   uint32_t start_sad) {
  constexpr MotionVector kOrder[] = {{0, -1}, {0, 1},  {1, 0},   {1, -1},
                                     {1, 1},  {-1, 0}, {-1, -1}, {-1, 1}};
  MatchedVector best = {WholePart(start), {start_sad}};
  // Steps are in quarter samples, so the walk ends with moves of one whole sample and stays on
  // whole positions. A start_sad of 1200 gives steps 8 and 4, one of 1201 gives 32, 16, 8 and 4.
  for (int step = start_sad <= 1200 ? 8 : 32; step >= 4;) {
    const MotionVector centre = best.mv;
    for (const MotionVector direction : kOrder) {
      // The centre is fixed within a round, so this stops a round before its first point or not at
      // all. With range 8 and centre.x 12, step 32 gives 44 > 32 and the step is halved; 16 gives
      // 28 and passes.
      if (centre.x + step > 4 * settings.range || centre.y + step > 4 * settings.range) break;
      const MotionVector mv = centre + MakeMv(step * direction.x, step * direction.y);
      const uint32_t cost =
          matcher.CandidateCostUni(reference, mv) + MvRateCost(settings.lambdaMv, mv - start);
      // Equal costs keep the earlier point, so the order of kOrder decides ties.
      if (cost < best.cost.total) best = {mv, {cost}};
    }
    if (best.mv == centre) step /= 2;
  }
  return best;
}

TEST(PatternSearchStepHalving, ShortcutsChangeNoResult) {
  const auto reference = TexturedFrame();
  std::mt19937 random;
  const auto any_mv = [&] { return MakeMv(random() % 121 - 60, random() % 121 - 60); };
  for (int trial = 0; trial < 500; ++trial) {
    const int mb_x = trial % kSceneMbs, mb_y = trial / kSceneMbs % kSceneMbs;
    alignas(16) uint8_t source[kMbLumaSamples];
    PredictLumaBlock(*reference, any_mv(), mb_x, mb_y, 0, 0, kMbSize, kMbSize, source);
    const WholeMbMatcher matcher(source, mb_x, mb_y);
    const StepHalvingSettings settings = {8 + trial % 24, MvLimits(), MotionLambda(trial % 7 * 90)};
    const MotionVector start = trial % 2 ? any_mv() : WholePart(any_mv());
    // A whole start gets its measured cost; a fractional one gets a made-up cost below 4000, which
    // may fall on either side of the 1200 that picks the first step.
    const uint32_t sad =
        start == WholePart(start) ? matcher.CandidateCostUni(*reference, start) : random() % 4000;
    const MatchedVector found = PatternSearchStepHalving(matcher, *reference, settings, start, sad);
    const MatchedVector expected = WalkWithoutShortcuts(matcher, *reference, settings, start, sad);
    ASSERT_EQ(found.mv, expected.mv) << trial;
    ASSERT_EQ(found.cost.total, expected.cost.total) << trial;
  }
}

TEST(FrameMotionPasses, FindAPanInBothLists) {
  const auto current = TexturedFrame(), before = TexturedFrame(11, -6),
             after = TexturedFrame(-5, 9);
  // Content that lies 11 samples further right and 6 higher gives 4 * 11 = 44 and 4 * -6 = -24
  // quarter samples.
  const MvPair pan = {MakeMv(44, -24), MakeMv(-20, 36)};
  SceneSlice slice(*current, {before.get()}, {after.get()});
  slice.RunCoarsePass(32);
  slice.RunFullPass(32);
  for (int address = 0; address < kSceneMbs * kSceneMbs; ++address) {
    if (!IsInnerMb(address)) continue;
    const MotionFieldEntry& entry = current->encoder->motionField.GetEntry(address);
    EXPECT_EQ(entry.mv, pan) << address;
    EXPECT_EQ(entry.biCost.sad, 0);
    const MbMotionResult& result = current->encoder->mbMotionResults.mbs[address];
    const int list = result.refIdx[0] == kNoRef;
    EXPECT_EQ(result.mv[list], pan[list]) << address;
    EXPECT_EQ(result.sad, 0u);
  }
}

TEST(FrameMotionPasses, CoarseModeAndMeanFollowTheCosts) {
  // The expected cost is the level difference times 256 samples. In the third case the average of
  // 107 and 97 is 102, off by only 2, yet list 1 with its 3 must win; in the fourth the average
  // 101 is off by 1, and both lists win.
  const struct {
    int before, after;
    PredMode mode;
    uint32_t meanCost;
  } cases[] = {{103, -1, PredMode::kList0, 3 * 256},  // A P picture.
               {103, 107, PredMode::kList0, 3 * 256},
               {107, 97, PredMode::kList1, 3 * 256},
               {104, 98, PredMode::kBi, 1 * 256}};
  const auto flat = [](int level) { return PaintedFrame([level](int, int) { return level; }); };
  for (const auto& c : cases) {
    const auto current = flat(100), before = flat(c.before), after = flat(c.after);
    SceneSlice(*current, {before.get()}, std::vector(c.after < 0 ? 0 : 1, after.get()))
        .RunCoarsePass(16);
    EXPECT_EQ(current->encoder->motionField.GetEntry(9).predMode, c.mode) << c.after;
    EXPECT_EQ(current->encoder->motionField.meanCost, c.meanCost) << c.after;
  }
}

TEST(FrameMotionPasses, KeepToTheRangeWhenTheMotionExceedsIt) {
  constexpr int kRange = 5;
  for (const int speed : {-12, 12}) {
    const auto current = TexturedFrame(), reference = TexturedFrame(0, speed);
    SceneSlice slice(*current, {reference.get()});
    slice.RunCoarsePass(kRange, kRange);
    slice.RunFullPass(kRange);
    int coarse_reach = 0, full_reach = 0;
    for (int address = 0; address < kSceneMbs * kSceneMbs; ++address) {
      const EncoderFrameData& data = *current->encoder;
      coarse_reach = std::max(coarse_reach, std::abs(data.motionField.GetEntry(address).mv[0].y));
      full_reach = std::max(full_reach, std::abs(data.mbMotionResults.mbs[address].mv[0].y));
    }
    // The content moves 12 samples, so equality catches both a vector past 20 quarter samples and
    // a search that stops short of its range.
    EXPECT_EQ(coarse_reach, 4 * kRange) << speed;
    EXPECT_EQ(full_reach, 4 * kRange) << speed;
  }
}

TEST(FrameMotionPasses, FastCandidatesTakeTheReferenceAndListThatThePassChose) {
  const auto current = TexturedFrame(), same = TexturedFrame();
  const auto dark = PaintedFrame([](int, int) { return 70; });
  const auto black = PaintedFrame([](int, int) { return -1; });
  const auto bright = PaintedFrame([](int, int) { return 255; });
  PartitionCosts costs;

  SceneSlice p_slice(*current, {dark.get(), black.get(), same.get()});
  p_slice.RunFullPass(16);
  EXPECT_EQ(current->encoder->mbMotionResults.highestRefIdx, (std::array{2, 0}));
  p_slice.ForEachMb([&] {
    p_slice.Commit(kMbP16x16);
    ApplyFramePassMotion(p_slice.mb, costs);
    EXPECT_EQ(p_slice.mb.predInfo->records[0].refIdx[0], 2);
    EXPECT_EQ(p_slice.mb.motion[0].mv[0], MotionVector{});
  });

  SceneSlice b_slice(*current, {bright.get()}, {same.get()});
  b_slice.RunFullPass(16);
  b_slice.ForEachMb([&] {
    // Type 2 goes last, so that the list 1 motion stays in the context for later macroblocks. List
    // 1 matches exactly and costs 0; the types that need the bright list 0 get kNoCost.
    for (const int mb_type : {1, 3, 2}) {  // List 0, both, list 1.
      b_slice.Commit(mb_type);
      EXPECT_EQ(ApplyFramePassMotion(b_slice.mb, costs), mb_type == 2 ? 0 : kNoCost);
    }
  });
}

}  // namespace
}  // namespace jvt::test
