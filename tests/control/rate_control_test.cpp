// The rate controllers, with a formula in place of the encoder.
#include "control/rate/rate_control.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "control/rate/bit_alloc.h"
#include "control/rate/pic_rc.h"
#include "control/rate/qp_limits.h"
#include "control/rate/qstep.h"
#include "control/rate/rate_qp_model.h"
#include "encoder/frame_data.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

using enum SliceType;
using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::Ge;
using testing::Le;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kMbCount = 12;
constexpr uint32_t kRate = 24'000;  // A quarter of a bit per pixel.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Starts from a default PictureRate and lets it follow the given rate, so tests get their rates by
// the same call that takes up a change.
PictureRate Rate(uint32_t bits_per_sec, float frames_per_sec = 30) {
  return PictureRate().Follow(bits_per_sec, frames_per_sec);
}

// Every measure of the picture rises with `detail`; 0 is flat.
std::unique_ptr<Frame> MakeFrame(SliceType type, int detail) {
  // The samples alternate between 0 and `detail`, which lie `detail` / 2 from their mean. That
  // gives the variance of `detail` squared / 4 set below, 25 for a detail of 10. A detail above
  // 255 would wrap in the cast to a byte.
  auto frame = CreateFrame({.width = kWidth, .height = kHeight, .outfit = OutfitEncoderFrame});
  frame->pixInfo.sliceType = type;
  for (int i = 0; i < frame->picture.LumaBytes(); ++i) {
    frame->picture.lumaPlane[i] = static_cast<uint8_t>(i % 2 * detail);
  }
  PrecompAnalysis& analysis = frame->encoder->precompAnalysis;
  for (MbAnalysis& mb : analysis.mbs) {
    mb.activity = 128 * detail;
    mb.variance8x8.fill(detail * detail / 4);
  }
  // These sums must agree with the macroblocks: a detail of 10 gives 12 x 1280 = 15360, and a
  // masking of 800. The expected log in SkippedPictureDrainsTheBufferButTeachesNothing holds both
  // numbers, so a new factor here changes that text too.
  analysis.activitySum = frame->encoder->motionField.costSum = 128 * detail * kMbCount;
  analysis.spatialMasking = analysis.motionMasking = 80 * detail;
  return frame;
}

// `window` becomes numFrmsToCode. The initial rate is kRate, which a test that runs at another
// rate from the start has to overwrite.
compParams Params(int rc_type, int b_pictures, int window, bool infinite_gop = false) {
  compParams params;
  params.width = kWidth;
  params.height = kHeight;
  params.initialBitsPerSec = kRate;
  params.rcType = rc_type;
  params.num_non_ref_frames = b_pictures;
  params.numFrmsToCode = window;
  params.infiniteGOP = infinite_gop;
  return params;
}

// Codes groups of an I picture and runs of a P picture with its B pictures. The size of a
// macroblock halves with every six steps of its QP.
class SimulatedEncoder {
 public:
  // An anchor comes every num_non_ref_frames + 1 pictures. One frame for each type is made here
  // and used again for every picture of that type, so what a controller writes into a frame is
  // still there the next time.
  SimulatedEncoder(const compParams& params, int key_period, int detail = 10)
      : control_(RC_Init(params)),
        anchor_distance_(params.num_non_ref_frames + 1),
        key_period_(key_period),
        detail_(detail),
        frames_{MakeFrame(kI, detail), MakeFrame(kP, detail), MakeFrame(kB, detail)} {}

  // Returns the bits per second at 30 frames a second.
  double Code(int pictures, uint32_t bits_per_sec = kRate, float frames_per_sec = 30) {
    // The mute lasts until the return, so the controllers' messages don't flood the test output.
    const MutedDiagnostics muted;
    double bits = 0;
    for (int i = 0; i < pictures; ++i) {
      // The position comes from the number of QPs so far, not from `i`, so a second call goes on
      // within the same group. With one B picture the coding order is I P B P B, each P picture
      // ahead of the B picture that refers to it.
      const int position = static_cast<int>(qps.size()) % key_period_;
      Frame& frame = *frames_[position == 0                            ? kI
                              : (position - 1) % anchor_distance_ == 0 ? kP
                                                                       : kB];
      // The frame carries the rate to the controller, so a test can change it between any two
      // pictures.
      frame.encoder->bitsPerSec = bits_per_sec;
      frame.encoder->framesPerSec = frames_per_sec;
      bits += CodePicture(frame);
    }
    // The factor is 30 even if `frames_per_sec` differs, so compare the result with a rate meant
    // for 30 frames a second. `pictures` must be above 0.
    return bits * 30 / pictures;
  }

  std::vector<float> qps;  // As the controller reports them.

 private:
  // Follows the controller's order of calls: RC_BeforeEncoding, then ComputeMbQp and UpdateMb in
  // turn for each macroblock if it controls them, then RC_AfterEncoding with the totals. Returns
  // the size of the picture in bits.
  int CodePicture(Frame& frame) {
    constexpr int kHeaderBits = 4;
    constexpr ByPictureType<double> kTextureBitsAtQp30 = {.i = 30, .p = 6, .b = 3};
    const SliceType type = frame.pixInfo.sliceType;
    // Both lists name the one P frame, so the two references of a B picture are alike in every
    // measure.
    const std::array<RefList, 2> lists = {{{frames_.p.get()}, {frames_.p.get()}}};
    const int qp = control_->RC_BeforeEncoding({frame, lists, nullptr, last_qps_});
    int texture_bits = 0;
    for (int mb = 0; mb < kMbCount; ++mb) {
      const bool by_mb = control_->ControlsMacroblocks();
      // The scale is 1 at QP 30, 2 at QP 24 and a half at QP 36. A controller of macroblocks sets
      // each size through its own QPs, and the picture's `qp` then has no say in it.
      const double scale = std::exp2((30 - (by_mb ? control_->ComputeMbQp(mb) : qp)) / 6.0);
      // At QP 30 and a detail of 10, a macroblock takes 300 bits in an I, 60 in a P and 30 in a B
      // picture. A skipped picture has no texture but still pays for its headers.
      const int bits = frame.encoder->isSkipped
                           ? 0
                           : static_cast<int>(kTextureBitsAtQp30[type] * detail_ * scale);
      if (by_mb) control_->UpdateMb(mb, {.total = bits + kHeaderBits, .texture = bits});
      texture_bits += bits;
    }
    // Equals the sum of the totals given to UpdateMb. A P picture at QP 30 and a detail of 10
    // takes 12 x (60 + 4) = 768 bits, or 23,040 a second, which is close to kRate.
    const int bits = texture_bits + kHeaderBits * kMbCount;
    qps.push_back(control_->RC_AfterEncoding(frame, qp, bits, texture_bits));
    // Noted after the picture is coded, so RC_BeforeEncoding sees the QPs of earlier pictures
    // only.
    last_qps_.Note(type, qp);
    return bits;
  }

  std::unique_ptr<RateControl> control_;
  int anchor_distance_;
  int key_period_;
  int detail_;
  ByPictureType<std::unique_ptr<Frame>> frames_;
  LastQps last_qps_;
};

// Checks the table against its formula, the way back from a step to a QP, and the limits that the
// picture-level controller puts on a converted quantiser.
TEST(RateControl, StepsMapToTheNearestQp) {
  for (int qp = 0; qp <= kMaxQp; ++qp) {
    EXPECT_NEAR(QstepTable[qp] / std::exp2((qp - 12) / 6.0), 1, 0.005) << qp;
    EXPECT_EQ(QstepToQp(QstepTable[qp]), qp);
  }
  // The neighbours are 2 at QP 18 and 2.25 at QP 19; a tie goes to the higher QP.
  EXPECT_EQ(QstepToQp(2.125), 19);  // Midway.
  EXPECT_EQ(QstepToQp(2.124), 18);

  // A numeric quantiser moves the QP by two at most from the last one, and the result then stays
  // within 18 and 48. So 80 after 29 gives 31, 0 after 19 gives 18 rather than 17, and 8 after 51
  // gives 48 rather than 49. NaN after 19 gives 17, below that floor.
  const struct {
    double quantiser;
    int lastQp, qp;
  } cases[] = {{8, 29, 30}, {80, 29, 31},  {0, 29, 27}, {0, 19, 18},
               {0, 12, 18}, {1e9, 47, 48}, {8, 51, 48}, {kNan, 19, 17}};
  for (const auto& c : cases) {
    EXPECT_EQ(PicRC_QuantiserToQp(c.quantiser, kP, c.lastQp), c.qp)
        << c.quantiser << " " << c.lastQp;
  }
  // For a B picture, NaN also prints a message to stdout. The capture must begin before the call,
  // and reading it back ends it.
  testing::internal::CaptureStdout();
  EXPECT_EQ(PicRC_QuantiserToQp(kNan, kB, 19), 18);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ZR: Error in qnt index.. should be quitting but as a kludge reset to 1!!\n");
}

// Thirty pictures in groups of twelve, whose content turns three times as costly, and moves more,
// at a scene change before the second key frame, and turns cheap again at the third.
std::string ScriptedQps(const compParams& params) {
  constexpr ByPictureType<double> kBitsAtQp30 = {.i = 3000, .p = 700, .b = 300};
  PicRcModel model(params, Rate(kRate));
  std::string qps;
  for (int i = 0; i < 30; ++i) {
    // With B pictures, each even index that is not a multiple of 12 is one, so the order is I P B
    // P B and so on.
    const bool is_b = params.num_non_ref_frames > 0 && i % 2 == 0;
    const SliceType type = i % 12 == 0 ? kI : is_b ? kB : kP;
    // Pictures 7 to 23 cost three times as much. The flag below marks both edges, and picture 24
    // is a key frame as well as a scene cut.
    const int cost = i < 7 || i >= 24 ? 1 : 3;
    const auto frame = MakeFrame(type, 6 * cost);
    frame->encoder->sceneCutFlag = i == 7 || i == 24;
    // Each picture is a fresh frame, so only the model carries anything over. The size must be
    // reported before the next choice, since it depends on the QP just chosen and steers the one
    // that follows.
    const int qp = model.PicRC_ChooseQp(*frame, nullptr, Rate(kRate));
    const double bits = cost * kBitsAtQp30[type] * std::exp2((30 - qp) / 6.0);
    model.PicRC_UpdateAfterPicture(type, qp, std::round(bits));
    if (i > 0) qps += ' ';
    qps += std::to_string(qp);
  }
  return qps;
}

// Pins the exact choices, so any change to the arithmetic of the picture-level rules shows up
// here, even one that holds the rate just as well.
TEST(RateControl, PictureLevelRulesGiveKnownQps) {
  const struct {
    int bPictures;
    bool infiniteGop, regression, hintAndCare;
    const char* qps;
  } cases[] = {
      {1, false, true, false,
       "27 31 32 30 32 30 31 30 32 32 34 30 30 32 34 34 36 36 38 38 40 40 42 42 33 44 44 46 46 46"},
      {1, false, false, true,
       "27 31 32 29 32 27 30 30 32 37 37 42 34 44 44 46 46 47 47 47 47 47 47 47 35 42 47 37 43 32"},
      {0, true, true, false,
       "27 30 28 27 27 29 31 33 37 43 48 46 50 45 44 43 42 42 41 41 41 41 41 41 36 41 39 37 35 34"},
      {1, true, true, false,
       "27 30 33 28 32 27 29 27 51 31 51 40 51 39 45 38 43 40 42 39 42 38 41 37 36 37 39 35 39 33"},
      {1, true, false, false,
       "27 30 33 28 32 27 29 26 27 35 46 44 51 51 51 51 51 51 51 50 51 49 50 48 36 47 48 46 47 "
       "45"}};
  for (const auto& c : cases) {
    // A window of 12 matches the script's groups of twelve; the endless group of pictures gets 31,
    // one more than the script has.
    compParams params =
        Params(kRcPictureLevel, c.bPictures, c.infiniteGop ? 31 : 12, c.infiniteGop);
    params.rcLinRegression = c.regression;
    params.rcMotionHint = params.rcExtraCareForSceneChange = c.hintAndCare;
    EXPECT_EQ(ScriptedQps(params), c.qps) << "case " << &c - cases;
  }
}

TEST(RateControl, PictureLevelHoldsTheRateWhateverItsWindow) {
  const struct {
    int bPictures, window, keyPeriod;
    bool infiniteGop;
  } cases[] = {{1, 150, 150, false},       {0, 30, 30, false},         {3, 60, 60, false},
               {1, 31, 150, false},        {0, 31, 9999, false},       {1, 0, 150, false},
               {1, INT32_MAX, 150, false}, {0, INT32_MAX, 150, false}, {0, 31, 9999, true},
               {0, 31, 150, true},         {1, 31, 150, true},         {1, 31, 100, true},
               {1, 30, 30, true},          {1, 1, 150, true},          {1, 0, 150, true},
               {1, INT32_MAX, 150, true}};
  for (const auto& c : cases) {
    for (const bool regression : {false, true}) {
      compParams params = Params(kRcPictureLevel, c.bPictures, c.window, c.infiniteGop);
      params.rcLinRegression = regression;
      SimulatedEncoder encoder(params, c.keyPeriod);
      // The first 600 pictures are left out of the measure, so the start has no part in the rate
      // checked below.
      encoder.Code(600);
      // The delay rules leave the QP alone while a P picture takes 0.72 of its share or more.
      const double lowest = c.infiniteGop && regression ? 0.72 : 0.9;
      EXPECT_THAT(encoder.Code(600) / kRate, AllOf(Ge(lowest), Le(1.1)))
          << "case " << &c - cases << " " << regression;
    }
  }
}

TEST(RateControl, PictureLevelSurvivesAWindowOfMoreThan32Bits) {
  compParams params = Params(kRcPictureLevel, 1, 150);
  params.rcMotionHint = true;
  // A window holds 150 x 100,000,000 = 15,000,000,000 bits, well above the 4,294,967,295 that 32
  // bits can hold.
  PicRcRateState window(params, Rate(3'000'000'000));
  for (int group = 0; group < 3; ++group) {
    for (int i = 0; i < 150; ++i) {
      // A key frame opens each group of 150, the length of the window, so the three rounds also
      // take the state across two window ends.
      const SliceType type = i == 0 ? kI : i % 2 == 1 ? kP : kB;
      (void)window.PicRC_SetPictureTargets(type, Rate(3'000'000'000));
      // Every picture takes exactly its share of 3,000,000,000 / 30 bits, so the plan for those
      // left must stay at that share. A sum that wrapped would move it.
      window.PicRC_UpdateComplexity(type, 26, 1e8);
    }
    EXPECT_NEAR(window.PlannedBitsPerPicture(), 1e8, 1) << group;
  }
}

// Three pictures are coded, I P B, so qps[2] belongs to the first B picture. It may lie up to 3
// above the higher QP of its two anchors, but not below it.
TEST(RateControl, FirstBPictureFollowsTheOnlyAnchors) {
  for (const bool infinite_gop : {false, true}) {
    SimulatedEncoder encoder(Params(kRcPictureLevel, 1, 31, infinite_gop), 150, 2);
    encoder.Code(3);
    EXPECT_THAT(encoder.qps[2] - std::max(encoder.qps[0], encoder.qps[1]), AllOf(Ge(0), Le(3)));
  }
}

TEST(RateControl, UnusableRatesKeepThePreviousOne) {
  for (const compParams& params :
       {Params(kRcPictureLevel, 1, 60), Params(kRcPictureLevel, 0, 31, true),
        Params(kRcMacroblockModel, 1, 60), Params(kRcBitAlloc, 1, 60)}) {
    // Both runs code 200 pictures. `steady` gets a valid rate throughout, while `upset` gets it
    // for 40 pictures and then 4 x 40 with a zero bit rate and an unusable frame rate. Equal lists
    // mean that the 40 valid pictures settled the rate for the rest.
    SimulatedEncoder steady(params, 60), upset(params, 60);
    steady.Code(200, kRate / 2, 15);
    upset.Code(40, kRate / 2, 15);
    for (const float frames_per_sec : {0.0f, -30.0f, kNan, kInfinity})
      upset.Code(40, 0, frames_per_sec);
    EXPECT_EQ(upset.qps, steady.qps) << params.rcType;
  }
}

// Mostly a matter for the sanitizers.
TEST(RateControl, ExtremeRatesAndFlatVideoGiveValidQps) {
  for (const int rc_type : {kRcPictureLevel, kRcMacroblockModel, kRcBitAlloc, 19}) {
    // The bits of `variant` choose the B pictures, the endless group, the initial rate and the
    // content. Variant 13, for one, has a B picture, a finite group, 1 bit a second and flat
    // video.
    for (int variant = 0; variant < 16; ++variant) {
      compParams params = Params(rc_type, variant % 2, 31, variant & 2);
      params.rcMotionHint = params.rcExtraCareForSceneChange = true;
      params.initialBitsPerSec = variant & 4 ? 1 : UINT32_MAX;
      params.numDelayFramesForRCdecision = 0;
      SimulatedEncoder encoder(params, 40, variant & 8 ? 0 : 255);
      // UINT32_MAX bits over 1e-44 pictures a second is more than a float can hold, and 1 bit over
      // 3e38 is too small for a normal one. One encoder goes through all six pairs, so what an
      // extreme leaves behind meets the next. Each stretch of 45 pictures includes a key frame.
      for (const float frames_per_sec : {1e-44f, 3e38f, 30.0f}) {
        for (const uint32_t bits_per_sec : {UINT32_MAX, 1u})
          encoder.Code(45, bits_per_sec, frames_per_sec);
      }
      EXPECT_THAT(encoder.qps, Each(AllOf(Ge(12), Le(51)))) << rc_type << " " << variant;
    }
  }
}

TEST(RateControl, LimitModeKeepsTheTypesTogether) {
  const struct {
    SliceType type;
    int qp, lastI, lastP;
    bool lowRate;
    int limited;
  } cases[] = {
      {kB, 35, 20, 20, false, 22}, {kB, 34, 20, 20, false, 34}, {kB, 34, 20, 20, true, 27},
      {kB, 50, 40, 40, true, 42},  {kP, 45, 20, 20, false, 45}, {kP, 45, 20, 20, true, 25},
      {kP, 45, 40, 20, true, 45},  {kP, 46, 40, 20, true, 40},  {kI, 40, 45, 30, true, 35}};
  for (const auto& c : cases) {
    EXPECT_EQ(LimitQpByOtherTypes(c.type, c.qp, {.p = c.lastP, .i = c.lastI}, c.lowRate), c.limited)
        << "case " << &c - cases;
  }
  // With no QPs noted yet there is nothing to stay close to, so the QP stands.
  EXPECT_EQ(LimitQpByOtherTypes(kI, 50, {}, true), 50);

  // The limit is not a fixed number of bits a picture: 11,000 are not low at 30 pictures a second,
  // yet 26,400 are at 10. At 61 pictures a second even 1000 bits a second do not count as low.
  EXPECT_TRUE(IsLowRate(Rate(329'000), 396));
  EXPECT_FALSE(IsLowRate(Rate(330'000), 396));
  EXPECT_TRUE(IsLowRate(Rate(264'000, 10), 396));
  EXPECT_FALSE(IsLowRate(Rate(1000, 61), 396));
}

TEST(BitAlloc, ModelPredictsFromItsAverages) {
  BitAllocModel model;
  model.Update({20, 400, 999, 100, 2000});
  // After the first picture, the newest has three quarters of the weight: (20 + 3 x 28) / 4 = 26,
  // and likewise 700, 175 and 1250.
  model.Update({28, 800, 999, 200, 1000});
  EXPECT_THAT(model, testing::FieldsAre(26, 700, 999, 175, 1250));
  // The rows fit 6 x log2(masking / 701), cut toward zero and added to 26. That is 0.99 for 786
  // and 1.002 for 787, so only the latter adds a step. The rise stops at 8, which gives 34.
  for (const auto& [masking, qp] : {std::pair{786, 26}, {787, 27}, {526, 24}, {9999, 34}}) {
    EXPECT_EQ(model.QpForMasking(masking), qp) << masking;
  }
  // The first part of the size, 175, stays, and the second grows with the residual energy: 175 +
  // 1250 x 1500 / 1000 = 2050.
  EXPECT_EQ(model.PredictFrameSize(700, 1499), 2050);
  EXPECT_EQ(model.PredictFrameSize(300, 999), 1384);  // 1425 x (1 - 20 / 701)

  // A mean of zero, as flat video gives, must not upset the ratio; the QP stays at its mean.
  model.maskingStrength = 0;
  EXPECT_EQ(model.QpForMasking(0), 26);
}

TEST(BitAlloc, LowBufferRaisesTheQpAndThenSkips) {
  // The first picture leaves 2.5 seconds, less its size; the target is 1.8.
  const struct {
    int firstBits, qp;
    bool skipsP, skipsB;
  } cases[] = {{0, 25, false, false},
               {7000, 26, false, false},
               {12'000, 27, false, false},
               {18'000, 29, true, false},
               {22'000, 30, true, true}};
  const MutedDiagnostics muted;
  for (const auto& c : cases) {
    // At this rate 1000 bits last 0.1 seconds, as long as a picture. So 7000 bits leave 1.8
    // seconds, just the target, and the P picture's 1000 bits then cancel out. The last two rows
    // leave 0.7 and 0.3 seconds.
    const PictureRate rate = Rate(10'000, 10);
    const auto i = MakeFrame(kI, 10), p = MakeFrame(kP, 10), b = MakeFrame(kB, 10);
    BitAlloc control(rate, 1);
    EXPECT_EQ(control.ChooseFrameQp(*i, {}, rate), 26);
    control.Update(*i, 26, 0, c.firstBits);
    control.Update(*p, 26, 0, 1000);
    EXPECT_EQ(control.ChooseFrameQp(*p, {}, rate), c.qp) << c.firstBits;
    EXPECT_EQ(p->encoder->isSkipped, c.skipsP) << c.firstBits;
    // The B picture keeps 26 while the P picture's QP goes from 25 to 30: a low buffer can skip it
    // but doesn't raise its QP here.
    EXPECT_EQ(control.ChooseFrameQp(*b, {{{p.get()}, {i.get()}}}, rate), 26);
    EXPECT_EQ(b->encoder->isSkipped, c.skipsB) << c.firstBits;
  }
}

TEST(BitAlloc, BPictureFollowsTheReferenceMostLikeIt) {
  const auto before = MakeFrame(kP, 10), after = MakeFrame(kP, 20);
  before->encoder->bitAllocQpIndex = 10;
  after->encoder->bitAllocQpIndex = 30;
  after->encoder->isSkipped = true;
  BitAlloc control(Rate(kRate), 1);
  // A detail of 14 is nearer to the 10 of `before`, whose index of 10 comes out as QP 12. Then 15,
  // midway, goes to `after` and its 30. The B picture is skipped in both cases, even where its QP
  // comes from the reference that is not.
  for (const auto& [detail, qp] : {std::pair{14, 12}, {15, 30}}) {
    const auto b = MakeFrame(kB, detail);
    EXPECT_EQ(control.ChooseFrameQp(*b, {{{before.get()}, {after.get()}}}, Rate(kRate)), qp);
    EXPECT_TRUE(b->encoder->isSkipped);
  }
}

TEST(BitAlloc, SkippedPictureDrainsTheBufferButTeachesNothing) {
  const auto p = MakeFrame(kP, 10);
  BitAlloc control(Rate(10'000, 10), 1);
  testing::internal::CaptureStderr();
  control.Update(*p, 30, 500, 1500);
  p->encoder->isSkipped = true;
  control.Update(*p, 40, 3000, 0);
  // The last number is the buffer in seconds. The first picture's 2000 bits take 0.2 from 2.5; the
  // next one's 3000 take 0.3, less the 0.1 that a picture's time brings in. The averages in
  // brackets stay the same after the skipped picture, though its QP and size differ.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\t10000\t0.1\t0.2\t2.3\n"
            "{BitAlloc::Update} sliceType=0 qp=30(30) maskingStrength=800(800) "
            "residualEnergy=15360(15360) frameSize=500,1500(500,1500) isSkipped=0\n"
            "\t10000\t0.1\t0.3\t2.1\n"
            "{BitAlloc::Update} sliceType=0 qp=40(30) maskingStrength=800(800) "
            "residualEnergy=15360(15360) frameSize=3000,0(500,1500) isSkipped=1\n");
}

TEST(BitAlloc, FollowsAJumpAndADriftOfTheRate) {
  SimulatedEncoder encoder(Params(kRcBitAlloc, 0, 0), 9999);
  encoder.Code(300);
  // The measure starts with the jump itself, so the pictures that the controller needs to adapt
  // count against the 10%.
  EXPECT_NEAR(encoder.Code(1200, kRate / 2) / (kRate / 2), 1, 0.1);
  // The drift goes from 12,000 to 48,000 in steps of 100, one picture each, so it lasts 360
  // pictures.
  for (uint32_t rate = kRate / 2; rate < 2 * kRate; rate += 100) encoder.Code(1, rate);
  EXPECT_NEAR(encoder.Code(1200, 2 * kRate) / (2 * kRate), 1, 0.1);
}

// The QPs of a first P picture whose macroblocks each take `bits`.
std::vector<int> MbQps(int detail, int target_bits, const MbBits& bits, int count) {
  const auto frame = MakeFrame(kP, detail);
  RateQpModel model(kMbCount);
  model.BeginFrame(frame->encoder->mbMotionResults, frame->encoder->precompAnalysis, kP,
                   target_bits);
  std::vector<int> qps;
  // Each UpdateMb must come before the next ComputeMbQp, which works from what is left of the
  // target. The bits are the same whatever the QP, so the caller alone decides how far the picture
  // overruns.
  for (int mb = 0; mb < count; ++mb) {
    qps.push_back(model.ComputeMbQp(mb));
    model.UpdateMb(mb, bits);
  }
  return qps;
}

TEST(RateQpModel, StepFollowsTheBitsLeft) {
  // A complexity of 26 and 100 bits a macroblock: the first step is 41.7, which is QP 44.
  EXPECT_THAT(MbQps(10, 1200, {.total = 100, .texture = 80}, 3), ElementsAre(44, 45, 45));
  // The first macroblock alone takes 1800 of the picture's 1200 bits. With nothing left, the
  // others get the coarsest QP.
  EXPECT_THAT(MbQps(10, 1200, {.total = 1800, .texture = 1800}, 3), ElementsAre(44, 51, 51));
  EXPECT_THAT(MbQps(0, 120'000, {.total = 1}, kMbCount), Each(12));
}

// A macroblock coded above the QP that the model chose, so that CAVLC could write its levels, is
// learnt from, and counted in the mean, at the QP that it was coded at.
TEST(RateQpModel, LearnsFromTheQpAsCoded) {
  const auto frame = MakeFrame(kP, 10);
  // Returns by how much the QPs counted in the mean exceed those that were asked for. The mean is
  // over all 12 macroblocks though two have a QP so far, so times 12 it gives their sum. The model
  // is new in each call, so the two runs share nothing.
  const auto mean_after_first = [&](int qp_rise, int& next_qp) {
    RateQpModel model(kMbCount);
    model.BeginFrame(frame->encoder->mbMotionResults, frame->encoder->precompAnalysis, kP, 1200);
    const int qp = model.ComputeMbQp(0);
    model.UpdateMb(0, {.total = 100, .texture = 80, .qpRise = qp_rise});
    next_qp = model.ComputeMbQp(1);
    return model.GetAverageQp() * kMbCount - next_qp - qp;
  };
  int asked_next = 0, raised_next = 0;
  EXPECT_NEAR(mean_after_first(0, asked_next), 0, 0.1);
  EXPECT_NEAR(mean_after_first(3, raised_next), 3, 0.1);
  // The same bits at a coarser step tell of more complex content.
  EXPECT_GT(raised_next, asked_next);
}

TEST(RateQpModel, SpendsItsTarget) {
  const struct {
    int detail;
    uint32_t bitsPerSec;
  } cases[] = {{10, kRate / 4}, {10, kRate}, {10, 4 * kRate}, {40, kRate}, {40, 4 * kRate}};
  for (const auto& c : cases) {
    compParams params = Params(kRcMacroblockModel, 1, 0);
    params.initialBitsPerSec = c.bitsPerSec;
    SimulatedEncoder encoder(params, 9999, c.detail);
    // Thirty pictures to learn from, outside the measure. At the lowest rate the headers alone
    // take 48 x 30 = 1440 of 6000 bits a second, so the model has to allow for them.
    encoder.Code(30, c.bitsPerSec);
    EXPECT_NEAR(encoder.Code(300, c.bitsPerSec) / c.bitsPerSec, 1, 0.15)
        << c.detail << " " << c.bitsPerSec;
  }
}

TEST(RateQpModel, TargetsOfAPeriodAddUpToItsFrames) {
  // The sums of 10 for each I, 1.5 for each P and 0.5 for each B picture, over the period.
  const struct {
    KeyFramePattern pattern;
    double frames, sum;
  } cases[] = {
      {{.bPictures = 0}, 1, 1.5},
      {{.bPictures = 1}, 2, 2},
      {{.bPictures = 3}, 4, 3},
      {{.idrPeriod = 15, .bPictures = 0}, 15, 10 + 14 * 1.5},
      {{.idrPeriod = 15, .bPictures = 1}, 15, 10 + 7 * 1.5 + 7 * 0.5},
      // The last B picture before an IDR picture becomes a P picture: IBBPBBPBBPBBPBP.
      {{.idrPeriod = 15, .bPictures = 2}, 15, 10 + 5 * 1.5 + 9 * 0.5},
      {{.idrPeriod = 15, .bPictures = 3}, 15, 10 + 4 * 1.5 + 10 * 0.5},
      // Before an I picture, the run is only cut short: IBBBPBBBPBBBPBB.
      {{.iPeriod = 15, .bPictures = 3}, 15, 10 + 3 * 1.5 + 11 * 0.5},
      // Two stretches of 12 that an I picture ends, then one of 6 before the IDR picture.
      {{.idrPeriod = 30, .iPeriod = 12, .bPictures = 1}, 30, 3 * 10 + 13 * 1.5 + 14 * 0.5},
      {{.idrPeriod = 15, .iPeriod = 15, .bPictures = 1}, 15, 10 + 7 * 1.5 + 7 * 0.5},
      {{.idrPeriod = 15, .iPeriod = 40, .bPictures = 1}, 15, 10 + 7 * 1.5 + 7 * 0.5},
      {{.idrPeriod = 2, .bPictures = 1}, 2, 10 + 1.5},
      {{.idrPeriod = 1, .bPictures = 3}, 1, 10},
      {{.iPeriod = 1, .bPictures = 3}, 1, 10},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(MbModelTargetScale(c.pattern), c.frames / c.sum)
        << c.pattern.idrPeriod << " " << c.pattern.iPeriod << " " << c.pattern.bPictures;
  }
  // These targets stay as they were, to the bit.
  EXPECT_EQ(MbModelTargetScale({.bPictures = 1}), 1.0);
}

TEST(RateQpModel, LargeMacroblockTargetsDoNotWrap) {
  // Macroblocks that stay under a target just above 16 bits must not look like an overrun.
  const MbBits bits = {.total = 30'000, .texture = 30'000};
  // In 16 bits, 65,600 would become 64, and 30,000 bits would look like a huge overrun. The target
  // of 65,530 still fits, so its QPs show what the larger one must give.
  EXPECT_EQ(MbQps(255, 65'600 * kMbCount, bits, kMbCount),
            MbQps(255, 65'530 * kMbCount, bits, kMbCount));
}

}  // namespace
}  // namespace jvt
