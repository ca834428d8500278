/*
 * Checks the encoder's numeric rules against tables of inputs and expected figures, without coding
 * a picture. The rules turn quality, key frame intervals, block activity and masking strength into
 * QPs, lambdas, a rate control window and a number of reference frames. The tests share no state,
 * and each walks its table with checks that do not stop at a failure, so one run shows every wrong
 * row.
 */
#include "encoder/comp_params.h"

#include <gtest/gtest.h>

#include "encoder/lambda.h"
#include "encoder/masked_qp.h"
#include "encoder/mb_qp.h"

namespace jvt {
namespace {

// QP falls as quality rises. Values beyond either end are clamped rather than refused: 5000 gives
// the same 12 as 1023, and INT32_MIN the same 40 as 0.
TEST(CompParams, SpatialQualityMapsOntoQp) {
  const struct {
    int quality, qp;
  } cases[] = {{5000, 12}, {1023, 12}, {1000, 13}, {900, 15}, {767, 19}, {600, 24},
               {512, 26},  {511, 26},  {256, 33},  {100, 37}, {0, 40},   {INT32_MIN, 40}};
  for (const auto& c : cases) EXPECT_EQ(ConvertSpatialQualityToQp(c.quality), c.qp) << c.quality;
}

// Under the second rule the shorter interval sets the window: intra 15 within IDR 60 gives 15,
// while intra 90 gives 60. An intra interval of 0 counts as none, and without an IDR interval the
// window is 31 even if intra is 15.
TEST(CompParams, RateControlWindowFollowsKeyFramePeriods) {
  const struct {
    void (*rule)(compParams&);
    uint32_t idr, intra;
    int window, delay;
    float factor;
  } cases[] = {{SetRCWindowFromIdrInterval, 0, 0, 1, 1, 1.5f},
               {SetRCWindowFromIdrInterval, 1, 0, 1, 1, 1.5f},
               {SetRCWindowFromIdrInterval, 3, 0, 2, 2, 1.5f},
               {SetRCWindowFromIdrInterval, 6, 0, 6, 5, 1.25f},
               {SetRCWindowFromIdrInterval, kIntervalNotSet, 0, 31, 31, 1.25f},
               {SetRCWindowFromKeyFrameIntervals, 60, 1, 1, 1, 1.5f},
               {SetRCWindowFromKeyFrameIntervals, 60, 15, 15, 30, 1.5f},
               {SetRCWindowFromKeyFrameIntervals, 60, 0, 60, 30, 1.5f},
               {SetRCWindowFromKeyFrameIntervals, 60, 90, 60, 30, 1.5f},
               {SetRCWindowFromKeyFrameIntervals, kIntervalNotSet, 15, 31, 30, 1.5f}};
  for (const auto& c : cases) {
    // The rule writes its results into the parameters, so each row needs a fresh set, or figures
    // of the row before could pass for its own.
    compParams params;
    params.idrIntervalInFrames = c.idr;
    params.ifrmIntervalInFrames = c.intra;
    c.rule(params);
    EXPECT_EQ(std::tuple(params.numFrmsToCode, params.numDelayFramesForRCdecision,
                         params.limitFactorForQpOfIdrInRC),
              std::tuple(c.window, c.delay, c.factor))
        << "row " << &c - cases;
  }
}

// No round trip shows this: both sides fall back on the same picture if the right one is gone.
TEST(CompParams, TemporalDirectKeepsOneFrameMoreWhereverThereAreBPictures) {
  using enum FrameTypeSelection;
  // With three references, one B picture makes it 4 frames. A variable pattern does so even with
  // no B pictures set, since some may still be chosen. Sixteen stays 16, the most that H.264
  // allows.
  const struct {
    int references, b_pictures;
    FrameTypeSelection pattern;
    int frames;
  } cases[] = {{1, 2, kFixed, 2},
               {3, 0, kFixed, 3},
               {3, 1, kFixed, 4},
               {3, 0, kVariable, 4},
               {16, 1, kFixed, 16}};
  for (const auto& c : cases) {
    const compParams params = {.num_non_ref_frames = c.b_pictures,
                               .numberOfActiveRefIdx = c.references,
                               .direct_spatial_mv_pred_flag = false,
                               .precompFrameTypeSelection = c.pattern};
    EXPECT_EQ(NumRefFrames(params), c.frames) << "row " << &c - cases;
  }
}

// A round trip codes whatever QP and lambda it is given; only the figures show a wrong rule.
TEST(MbQp, FollowsActivityWithinAQuarterOfTheQp) {
  // The limit is a whole number: a quarter of 28 is 7, hence 35, and of 2 it is 0, hence no
  // change. The scale applies after the limit, so 26 moves by 6 x 0.5 = 3 to 29. An average of 0
  // leaves the QP alone, and 51 is the ceiling.
  const struct {
    int qp, average, activity;
    float scale;
    int expected;
  } cases[] = {{28, 100, 300, 1.0f, 35}, {28, 100, 0, 1.0f, 24}, {26, 100, 300, 0.5f, 29},
               {28, 100, 150, 2.0f, 32}, {30, 0, 500, 1.0f, 30}, {50, 10, 1000, 1.0f, 51},
               {4, 100, 0, 1.0f, 3},     {2, 100, 0, 1.0f, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(OffsetQpByActivity(c.qp, c.average, c.activity, c.scale), c.expected)
        << c.qp << " " << c.activity << " " << c.scale;
  }
}

// The figures are multiples of 1/1024, so they can be compared exactly. From QP 12 to 30 lambda
// doubles six times, from about 0.68 to 43.52. In B pictures with activity above 0 it is further
// multiplied, by 2 at QP 18, 3 at 30 and 4 at 51.
TEST(ModeLambda, DoublesEveryThreeStepsAndMoreForTexturedB) {
  const struct {
    int qp, activity;
    bool isB;
    double lambda;
  } cases[] = {{12, 0, false, 0.6796875},   {30, 50, true, 130.5595703125},
               {30, 0, true, 43.51953125},  {30, 50, false, 43.51953125},
               {18, 1, true, 5.4404296875}, {51, 1, true, 22282.240234375},
               {0, 0, false, 0.04296875}};
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeModeLambda(c.qp, c.activity, c.isB), c.lambda) << c.qp << " " << c.isB;
  }
}

// Strength above the reference raises the QP and strength below it lowers it, with the alternate
// mode often going further: 1500 against 1000 takes 26 to 30 or 32. A reference of 0 leaves the QP
// as it is, and neither mode passes 51.
TEST(MaskedQp, FollowsStrengthWithinLimits) {
  const struct {
    int qp, reference, strength, normal, alternate;
  } cases[] = {{26, 1000, 1500, 30, 32}, {26, 1000, 100, 19, 19}, {26, 1000, 32766, 34, 39},
               {12, 1000, 0, 8, 6},      {48, 100, 900, 51, 51},  {26, 0, 900, 26, 26}};
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeMaskedQp(c.qp, c.reference, c.strength), c.normal);
    EXPECT_EQ(ComputeMaskedQp(c.qp, c.reference, c.strength, MaskMode::kAlternate), c.alternate);
  }
}

}  // namespace
}  // namespace jvt
