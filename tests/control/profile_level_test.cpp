/*
 * Checks how the encoder settles profile and level, how it then bends options to fit them, and
 * which settings it refuses outright. The tests fill a compParams, usually by a small change
 * function, and call DetermineProfileAndLevel, which writes its choice into the same object.
 * ValidateEncOptionsBasedOnProfileAndLevel needs that choice, so Validated runs the two in this
 * order. CheckEncoderLimits is tried on its own, with neither of them run first. The tables sit on
 * the edges of the H.264 limits, one value inside and the next outside.
 */
#include "control/profile_level.h"

#include <gmock/gmock.h>

#include <string>
#include <tuple>

#include "control/encoder_limits.h"

namespace jvt {
namespace {

using ::testing::HasSubstr;
using Change = void (*)(compParams&);

// Bit 0 asks for Baseline (66) and wins over bit 1, as 3 gives the same result as 1; no bits at
// all give Main (77). constraint_set1_flag is expected in all the rows, which is why the table has
// no column for it.
TEST(Profile, FollowsTheRequestedBits) {
  const struct {
    uint32_t bits;
    int profile_idc;
    bool set0, set2;
  } cases[] = {{0, 77, false, false},
               {1, 66, true, true},
               {2, 77, false, false},
               {3, 66, true, true},
               {4, 77, false, true}};
  for (const auto& c : cases) {
    compParams p;
    p.profileBits = c.bits;
    DetermineProfileAndLevel(p);
    EXPECT_EQ(std::tuple(p.profile_idc, p.constraint_set0_flag, p.constraint_set1_flag,
                         p.constraint_set2_flag),
              std::tuple(c.profile_idc, c.set0, true, c.set2))
        << c.bits;
  }
}

// Rows mostly come in pairs around a limit. Width 177 rounds up to 12 macroblocks, and 12 x 9 =
// 108 exceeds the 99 of level 1. A boost of 1.05 is taken out first, so 2,100,000 counts as
// 2,000,000 and still fits level 2. Three seconds at 700,000 bit/s need a 2,100,000 bit buffer,
// too much for level 2. At 25 fps level 3 allows 40,500 / (25 x 22) = 73 slices and level 3.1 only
// 108,000 / (25 x 60) = 72, so 74 slices go to level 3.2.
TEST(Level, LowestThatFitsIsChosen) {
  constexpr int k1b = 9;
  const struct {
    int width, height;
    float fps;
    uint32_t rate;
    int level;
    // Does nothing by default, so that the loop can call it for rows without a tweak.
    Change change = [](compParams&) {};
  } cases[] = {
      {176, 144, 15, 64'000, 10},
      {176, 144, 15, 100'000, k1b},
      {177, 144, 15, 64'000, 11},
      {352, 288, 30, 2'000'000, 20},
      {352, 288, 30, 2'000'001, 21},
      {352, 288, 0, 200'000, 13},
      {1920, 1080, 30, 8'000'000, 40},
      {1920, 1080, 1e30f, 8'000'000, 51},
      {352, 288, 30, 2'100'000, 20, [](compParams& p) { p.bitRateBoost = 1.05f; }},
      {352, 288, 30, 700'000, 21, [](compParams& p) { p.cpbSizeInSecOfPlaybackTime = 3; }},
      {352, 288, 30, 700'000, 30,
       [](compParams& p) { p.cpbMaxSustainableTransmissionBandWidthInBitPerSec = 5'000'000; }},
      // Main limits the slices from level 3 on.
      {720, 576, 25, 4'000'000, 30, [](compParams& p) { p.slices = 73; }},
      {720, 576, 25, 4'000'000, 32, [](compParams& p) { p.slices = 74; }},
      // The references must fit.
      {352, 288, 30, 200'000, 13, [](compParams& p) { p.numberOfActiveRefIdx = 6; }},
      {352, 288, 30, 200'000, 21, [](compParams& p) { p.numberOfActiveRefIdx = 7; }},
      // Headroom at a fixed QP.
      {352, 288, 30, 0, 13, [](compParams& p) { p.jvtLibNominalQp = 24; }},
      {352, 288, 30, 0, 20, [](compParams& p) { p.jvtLibNominalQp = 19; }},
      {352, 288, 30, 0, 30, [](compParams& p) { p.jvtLibNominalQp = 7; }},
      {352, 576, 25, 0, 30, [](compParams& p) { p.jvtLibNominalQp = 20; }},
      // The floor that an analysis pass found.
      {720, 576, 25, 4'000'000, 31, [](compParams& p) { p.cpbLevel_idc = 31; }},
      {176, 144, 15, 100'000, 11, [](compParams& p) { p.cpbLevel_idc = 11; }},
  };
  for (const auto& c : cases) {
    compParams p;
    std::tie(p.width, p.height) = std::pair(c.width, c.height);
    p.initialFramesPerSec = c.fps;
    p.initialBitsPerSec = c.rate;
    // Runs after the common columns are set, so a row can override them, and before the level is
    // chosen.
    c.change(p);
    DetermineProfileAndLevel(p);
    // Level 1b has no level_idc of its own in these profiles; constraint_set3_flag marks it, so
    // the flag is looked at before the number.
    EXPECT_EQ(p.constraint_set3_flag ? k1b : p.level_idc, c.level) << "row " << &c - cases;
  }
}

// At 64,000 bit/s and one frame a second every row holds the rate and the macroblock rate, so the
// frame size and its sides alone pick the level; the rate also keeps the fixed-QP headroom out.
TEST(Level, BothSidesMustFit) {
  constexpr int kNone = 0;  // No level holds the sides: the highest is assumed, with a diagnostic.
  const struct {
    int width, height, level;
  } cases[] = {
      // Ordinary sizes: the lowest MaxFS that holds the frame decides.
      {176, 144, 10},
      {352, 288, 11},
      {720, 576, 22},
      {1280, 720, 31},
      {1920, 1080, 40},
      // Up to MaxFS 396 a side holds 56 macroblocks; 57 need level 2.1.
      {896, 16, 11},
      {912, 16, 21},
      {16, 912, 21},
      {1280, 96, 22},
      {1920, 128, 31},
      // Level 4 holds exactly 256, level 5 holds 420 and level 5.1 543; the encoder refuses 544 at
      // open, but the search must still not settle on a level that the sides break.
      {4096, 16, 40},
      {4112, 16, 50},
      {16, 8192, 51},
      {16, 8688, 51},
      {8704, 16, kNone},
      {16, 8704, kNone},
  };
  for (const auto& c : cases) {
    compParams p;
    std::tie(p.width, p.height) = std::pair(c.width, c.height);
    p.initialFramesPerSec = 1;
    p.initialBitsPerSec = 64'000;
    testing::internal::CaptureStdout();
    DetermineProfileAndLevel(p);
    // The message is needed to tell the cases apart: 5.1 is both a proper answer, as for 16x8192,
    // and the one assumed when nothing fits.
    const bool assumed =
        testing::internal::GetCapturedStdout().find("Cannot determine level") != std::string::npos;
    EXPECT_EQ(std::tuple(p.level_idc, p.constraint_set3_flag, assumed),
              std::tuple(c.level == kNone ? 51 : c.level, false, c.level == kNone))
        << c.width << "x" << c.height;
  }
}

// The first validation must change something and the second must find nothing left, so one
// correction may not give rise to another. A change that needs no correction fails the first
// expectation.
compParams Validated(Change change) {
  compParams p;
  change(p);
  DetermineProfileAndLevel(p);
  EXPECT_TRUE(ValidateEncOptionsBasedOnProfileAndLevel(p));
  EXPECT_FALSE(ValidateEncOptionsBasedOnProfileAndLevel(p));
  return p;
}

TEST(Validation, BaselineLosesCabacAndBPictures) {
  testing::internal::CaptureStdout();
  const compParams p = Validated([](compParams& q) {
    q.profileBits = kProfileBaseline;
    q.entropyCodingMode = true;
  });
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              HasSubstr("profile: 66 level:  1.3: disabling cabac because of baseline profile\n"));
  // Baseline has no B pictures, so their count must drop to 0 along with CABAC.
  EXPECT_FALSE(p.entropyCodingMode || p.num_non_ref_frames != 0 || p.onlySubMbIs8x8InP);
  EXPECT_TRUE(p.direct_8x8_inference_flag && p.onlySubMbIs8x8InB);
  EXPECT_EQ(p.maxSubMbRectSize, 576);
}

TEST(Validation, MotionStaysWithinTheLevel) {
  compParams p = Validated([](compParams& q) { q.width = 1280, q.height = 720, q.mvr = 512; });
  // The vertical range of level 3.1 ends just below 512, hence 511. mvr is cut further, to 509.
  EXPECT_EQ(std::tuple(p.mvRangeMax, p.mvr), std::tuple(511, 509));
  EXPECT_TRUE(p.onlySubMbIs8x8InP && p.onlySubMbIs8x8InB && p.direct_8x8_inference_flag);

  p = Validated([](compParams& q) { q.mvrRefine = 200, q.mvRangeMax = 1000; });
  // The refinement is cut to the range first, 200 to 127, and the main search gets what is left:
  // 127 - 127 = 0.
  EXPECT_EQ(std::tuple(p.mvRangeMax, p.mvr, p.mvrRefine), std::tuple(127, 0, 127));
}

TEST(Validation, ReferencesThatFitNoLevelAreCut) {
  const compParams p = Validated([](compParams& q) {
    q.width = 4096, q.height = 2304, q.numberOfActiveRefIdx = 16;
    q.direct_spatial_mv_pred_flag = false;
  });
  // 4096x2304 is 256 x 144 = 36,864 macroblocks, and the picture buffer of level 5.1 holds
  // 184,320, which makes 5 frames of the 16 asked for.
  EXPECT_EQ(NumRefFrames(p), 5);
}

// Each row gives the last value accepted and the first refused. At width 4096 the height ends at
// 2304, since 2305 starts another macroblock row and passes the 36,864 macroblocks of level 5.1.
TEST(EncoderLimits, EachIsCheckedAtItsEdge) {
  const struct {
    void (*set)(compParams&, int);
    int accepted, refused;
  } cases[] = {
      {[](compParams& p, int n) { p.width = n; }, 1, 0},
      {[](compParams& p, int n) { p.height = n; }, 8688, 8689},
      {[](compParams& p, int n) { p.width = 4096, p.height = n; }, 2304, 2305},
      {[](compParams& p, int n) { p.frame_cropping_flag = true, p.topdiv2 = n; }, 0, -1},
      {[](compParams& p, int n) { p.frame_cropping_flag = true, p.leftdiv2 = p.rightdiv2 = n; }, 87,
       88},
      {[](compParams& p, int n) { p.slices = n; }, 1, 0},
      {[](compParams& p, int n) { p.slices = n; }, 396, 397},
      {[](compParams& p, int n) { p.width = p.height = 16, p.slices = n; }, 9, 10},
      {[](compParams& p, int n) { p.num_non_ref_frames = n; }, 14, 15},
      {[](compParams& p, int n) { p.numberOfActiveRefIdx = 16, p.num_non_ref_frames = n; }, 5, 6},
      {[](compParams& p, int n) { p.precompLookAhead = n; }, 0, -1},
      {[](compParams& p, int n) { p.precompLookAhead = p.precompExtraLookBehind = n; }, 125, 126},
      {[](compParams& p, int n) {
         p.loopFilterParmsSentJVTLib = DeblockMode::kOffsets, p.betaOffsetDiv2 = n;
       },
       -6, -7},
      {[](compParams& p, int n) { p.mvrRefine = n; }, 0, -1},
      {[](compParams& p, int n) { p.writeVuiAndHrd = true, p.initial_cpb_removal_delay = n; },
       (1 << 24) - 1, 1 << 24},
      {[](compParams& p, int n) { p.writeVuiAndHrd = true, p.cpb_size_scale = n; }, 15, 16},
      {[](compParams& p, int n) {
         // Counts down from the top: 1 gives UINT32_MAX - 1, which is accepted, and 0 gives
         // UINT32_MAX, whose real size, one more, would no longer fit in 32 bits.
         p.writeVuiAndHrd = true, p.cpb_size_value_minus1 = UINT32_MAX - n;
       },
       1, 0},
  };
  for (const auto& c : cases) {
    compParams p;
    c.set(p, c.accepted);
    EXPECT_EQ(CheckEncoderLimits(p), Result::kOk) << "row " << &c - cases;
    // Reuses the object that was just accepted, so the setter must overwrite all that it set
    // before; the refusal then comes from the one changed value.
    c.set(p, c.refused);
    EXPECT_EQ(CheckEncoderLimits(p), Result::kParamErr) << "row " << &c - cases;
  }
  // Without an HRD in the stream these values go nowhere.
  compParams p;
  p.initial_cpb_removal_delay = p.cpb_size_value_minus1 = p.cpb_size_scale = UINT32_MAX;
  EXPECT_EQ(CheckEncoderLimits(p), Result::kOk);
}

}  // namespace
}  // namespace jvt
