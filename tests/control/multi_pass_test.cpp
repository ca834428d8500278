/*
 * Tests the multi-pass controller and its buffer control without coding a picture.
 * SimulatedEncoder takes the encoder's place: it asks the controller's plan for the QP of a frame,
 * works out the bits by a fixed formula and reports them back with AddFrame. After a whole pass,
 * PrepareForNextPass decides whether another follows, until the controller arrives at its output
 * pass. The last tests feed CPB and MPMetaData directly, with sizes small enough to follow the
 * buffer by hand.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "control/multipass/multi_pass_comp.h"
#include "core/qp.h"

namespace jvt {
namespace {

using ::testing::HasSubstr;

constexpr int kFps = 30;
constexpr int kGop = 30;

// A frame's bits at QP 26, and its masking strength.
struct Scene {
  double bits;
  uint32_t masking;
};
using Clip = std::vector<Scene>;

Clip SteadyClip(int frames) {
  Clip clip;
  // The bits run from 15,000 to 20,400 and repeat every seven frames, out of step with the groups
  // of 30; the masking strength stays between 600 and 1,099.
  for (int i = 0; i < frames; ++i) clip.push_back({15000.0 + i % 7 * 900, 600u + i * 37 % 500});
  return clip;
}

// Frames 120 to 179 cost `factor` times as much as the rest.
Clip BurstClip(double factor) {
  Clip clip = SteadyClip(300);
  // The burst fills exactly two groups, the ones that start at 120 and 150, so the groups around
  // it keep their ordinary cost.
  for (int i = 120; i < 180; ++i) clip[i] = {clip[i].bits * factor, clip[i].masking + 300};
  return clip;
}

compParams MultiPassParams(uint32_t rate) {
  compParams params;
  params.passes = 10;
  params.mpFasterEncode = true;
  params.refLumaSadForQpAdjustment = 800;
  params.initialBitsPerSec = rate;
  // A rate of 0 means that there is none to reach, so rate control is off as well.
  params.rcType = rate > 0 ? kRcPictureLevel : 0;
  return params;
}

// Stands in for the look-ahead and the core: six QP steps halve a frame, an IDR picture costs
// several frames, the fast options cost 4 % more, and each B picture is coded after its anchor.
class SimulatedEncoder {
 public:
  SimulatedEncoder(Clip clip, const compParams& options)
      : params(options), clip_(std::move(clip)), stored_(clip_.size()) {
    EXPECT_EQ(CreateMultiPassComp(clip_.size(), params, controller), Result::kOk);
  }

  // Runs a pass over `count` frames, which may be fewer or more than the clip has; tests use that
  // to provoke errors. Here k counts in decoding order and index in display order.
  void EncodeFrames(size_t count) {
    controller->BeginPass();
    for (size_t k = 0; k < count; ++k) {
      const size_t position = k % kGop;
      const bool unpaired = position == 0 || position == kGop - 1 || clip_.size() % kGop != 0;
      // Within a group the first and last frame keep their place and the others swap in pairs: 1
      // with 2, 3 with 4, up to 27 with 28. In a clip that does not consist of whole groups
      // nothing is swapped, since k + 1 could lie beyond its end.
      const uint32_t index = unpaired ? k : position % 2 ? k + 1 : k - 1;
      // A skipped frame keeps the data of the pass that last coded it, and the controller is told
      // of it all the same, because it expects data for all frames in each pass.
      if (!controller->qpPlan().GetSkipEncoding(index)) stored_[k] = Encode(index);
      ASSERT_EQ(controller->AddFrame(stored_[k]), Result::kOk);
    }
  }

  void RunPass() {
    EncodeFrames(clip_.size());
    // The count and the fast flag belong to the pass just run, so they are read before
    // PrepareForNextPass sets up the next one.
    frames_encoded.push_back(controller->qpPlan().numberOfFramesEncoded);
    last_pass_was_fast = controller->fastPass();
    ASSERT_EQ(controller->PrepareForNextPass(params), Result::kOk);
    if (controller->passKind() != PassKind::kOutput) controller->CopyResultsToParams(params);
  }

  // Returns what the controller printed.
  std::string RunToOutput() {
    testing::internal::CaptureStdout();
    while (controller->passKind() != PassKind::kOutput && frames_encoded.size() < 20) RunPass();
    EXPECT_LE(frames_encoded.size(), params.passes + 1u);
    return testing::internal::GetCapturedStdout();
  }

  double RateErrorPercent() const {
    // Sums the version of each frame that was coded last, skipped frames included, and needs a
    // clip and a rate that are not empty or zero. For 90 frames, 1,500,000 bits make 500,000 a
    // second.
    double bits = 0;
    for (const FrameMetaData& frame : stored_) bits += frame.frameBits;
    return (bits * kFps / stored_.size() / params.initialBitsPerSec - 1) * 100;
  }

  // A leaky bucket that starts full.
  bool Underflows(double rate, double seconds) const {
    double fullness = rate * seconds;
    for (const FrameMetaData& frame : stored_) {
      // A frame is taken out whole before the channel delivers for one more frame time. The one
      // bit of tolerance absorbs rounding.
      if (frame.frameBits > fullness + 1) return true;
      // The fullness stops at the buffer's size, so time with little to send earns no credit
      // beyond that.
      fullness = std::min(fullness - frame.frameBits + rate / kFps, rate * seconds);
    }
    return false;
  }

  compParams params;
  std::unique_ptr<MultiPassComp> controller;
  // May be changed after construction, as long as no pass has been run.
  double idr_cost = 4;
  std::vector<uint32_t> frames_encoded;  // By pass.
  bool last_pass_was_fast = false;

 private:
  FrameMetaData Encode(uint32_t index) {
    const bool idr = index % kGop == 0;
    // Types and masking strengths are handed over in the first pass alone; later passes work with
    // what the controller has kept.
    if (!controller->IsLaterPass()) {
      controller->metaData().SetFrameTypeFromPrecomp(index,
                                                     idr ? FrameTypeCode::kIdr : FrameTypeCode::kP);
      controller->metaData().SetFrameMaskingStrength(index, clip_[index].masking);
    }
    // Counts the frames really coded, which is how a test can tell a partial pass from a full one.
    controller->qpPlan().CountFrameEncoded();
    FrameMetaData frame;
    frame.pictureQp = ClipQp(controller->qpPlan().GetFrameQp(index));
    // At QP 32 a frame of 15,000 bits comes to 15,000 x 2^(-6/6) = 7,500, as an IDR picture to
    // 30,000, and with the fast options to 4 % more.
    frame.frameBits = clip_[index].bits * std::exp2((26 - frame.pictureQp) / 6.0) *
                      (idr ? idr_cost : 1) * (controller->fastPass() ? 1.04 : 1);
    frame.displayIndex = index;
    frame.displayDuration = 20;
    frame.framesPerSec = kFps;
    frame.precompMotionCost = 300;
    frame.psnr = 60 - frame.pictureQp / 2.0f;
    return frame;
  }

  Clip clip_;
  std::vector<FrameMetaData> stored_;  // Decoding order.
};

TEST(MultiPass, ReachesTheRateAndEndsOnASlowPass) {
  // At QP 26 throughout, the clip takes about 580,000 bits a second, so the rates call for a
  // higher QP as well as a lower one.
  for (const uint32_t rate : {100'000, 300'000, 500'000, 900'000, 2'000'000}) {
    // The three bits of the variant switch independently, which gives all eight combinations:
    // variant 5, for example, turns off the fast passes and sets the reference to -1.
    for (int variant = 0; variant < 8; ++variant) {
      compParams params = MultiPassParams(rate);
      if (variant & 1) params.mpFasterEncode = false;
      if (variant & 2) params.rcType = 0;
      if (variant & 4) params.refLumaSadForQpAdjustment = -1;
      SimulatedEncoder encoder(SteadyClip(90), params);
      encoder.RunToOutput();
      // The slow pass that follows a converged fast one saves 4 % and is not judged again.
      EXPECT_GT(encoder.RateErrorPercent(), params.mpFasterEncode ? -24 : -20)
          << rate << " variant " << variant;
      EXPECT_LT(encoder.RateErrorPercent(), 5) << rate << " variant " << variant;
      EXPECT_FALSE(encoder.last_pass_was_fast);
      EXPECT_EQ(encoder.controller->GetProgressStatus().nNormalSlowPassLeft, 0);
    }
  }
}

TEST(MultiPass, EndsWithoutAReachableRate) {
  // Even at QP 51 this clip needs about 32,000 bits a second, and at QP 0 it reaches about 12
  // million, so the first two rates lie outside what any QP gives. Without a rate there is no
  // error to correct, and with a single pass allowed the run ends whatever the error.
  const struct {
    uint32_t rate;
    int passes;
    const char* message;
  } cases[] = {{1000, 10, "We cannot possibly reach the requested bit rate!"},
               {4'000'000'000, 10, "We cannot possibly reach the requested bit rate!"},
               {0, 10, "terminated after pass 1 with error of 0 percent"},
               {50'000, 1, "terminated after pass 1 "}};
  for (const auto& c : cases) {
    compParams params = MultiPassParams(c.rate);
    params.passes = c.passes;
    SimulatedEncoder encoder(SteadyClip(60), params);
    EXPECT_THAT(encoder.RunToOutput(), HasSubstr(c.message)) << c.rate;
    EXPECT_FALSE(encoder.last_pass_was_fast) << c.rate;
  }
}

TEST(MultiPass, CopesWithTinyAndFlatClips) {
  // No frames, no neighbours, or no bits and no masking at all: averages and ratios over these
  // could divide by zero, which would show as nan in the printed report.
  for (const Clip& clip : {Clip(), SteadyClip(1), SteadyClip(2), Clip(30, {0, 0})}) {
    for (const int rc_type : {0, kRcPictureLevel}) {
      compParams params = MultiPassParams(500'000);
      params.rcType = rc_type;
      // At 500,000 bits a second this buffer holds 5,000 bits, less than a single frame at QP 26.
      params.cpbSizeInSecOfPlaybackTime = 0.01;
      SimulatedEncoder encoder(clip, params);
      EXPECT_THAT(encoder.RunToOutput(), testing::Not(HasSubstr("nan "))) << clip.size();
    }
  }
}

TEST(MultiPass, RefusesWhatItCannotSteer) {
  std::unique_ptr<MultiPassComp> controller;
  compParams params = MultiPassParams(500'000);
  params.mpcFileName = "plan";
  EXPECT_EQ(CreateMultiPassComp(9, params, controller), Result::kFailed);
  // The file name is still set, yet the result changes, so this parameter is checked before the
  // name.
  params.bq = 28;
  EXPECT_EQ(CreateMultiPassComp(9, params, controller), Result::kParamErr);

  SimulatedEncoder encoder(SteadyClip(9), MultiPassParams(500'000));
  encoder.EncodeFrames(8);
  EXPECT_EQ(encoder.controller->PrepareForNextPass(encoder.params), Result::kParamErr);
  // Begins the pass anew, so the eight frames from before do not count towards the nine.
  encoder.EncodeFrames(9);
  EXPECT_EQ(encoder.controller->AddFrame({}), Result::kParamErr);
  // One frame too many was offered, and the pass cannot be closed after that any more than with
  // one too few; the controller stays in its first pass.
  EXPECT_EQ(encoder.controller->PrepareForNextPass(encoder.params), Result::kParamErr);
  EXPECT_EQ(encoder.controller->passKind(), PassKind::kFirst);
}

compParams BufferedParams(uint32_t rate, uint32_t channel, double seconds) {
  compParams params = MultiPassParams(rate);
  // With a channel of 0 the average rate is also the highest at which the buffer fills, as the
  // second case of the next test shows.
  params.cpbMaxSustainableTransmissionBandWidthInBitPerSec = channel;
  params.cpbSizeInSecOfPlaybackTime = seconds;
  return params;
}

TEST(BufferControl, RemovesUnderflows) {
  // Each case leads buffer control down another path, recognised by what it prints. In the fourth
  // an IDR picture may take 600,000 bits at QP 26 against a buffer of 1,000,000 x 0.25 = 250,000.
  // In the last the size is 4,000,000,000 x 8, more than 32 bits can hold.
  const struct {
    double burst, idr_cost;
    uint32_t channel;
    double seconds;
    const char* message;
  } cases[] = {{5, 4, 600'000, 1, "Start buffer control"},
               {3, 4, 0, 1, "max input bit rate = 500000, cpb size in bits = 500000,"},
               {12, 4, 600'000, 0.5, "Switch to alternate masking"},
               {1, 40, 1'000'000, 0.25, "Doing big I-Frame processing"},
               {1, 4, 4'000'000'000, 8, "cpb size in bits = 32000000000,"}};
  for (const auto& c : cases) {
    // The controller may print while it is being created. Captures cannot be nested, so this one
    // ends before RunToOutput begins its own.
    testing::internal::CaptureStdout();
    SimulatedEncoder encoder(BurstClip(c.burst), BufferedParams(500'000, c.channel, c.seconds));
    const std::string creation = testing::internal::GetCapturedStdout();
    encoder.idr_cost = c.idr_cost;
    EXPECT_THAT(creation + encoder.RunToOutput(), HasSubstr(c.message));
    EXPECT_FALSE(encoder.Underflows(c.channel ? c.channel : 500'000, c.seconds)) << c.message;
  }
}

TEST(BufferControl, CodesOnlyTheGroupsConcernedUnlessAPassIsForced) {
  compParams params = BufferedParams(500'000, 600'000, 1);
  params.mpFasterEncode = false;
  SimulatedEncoder encoder(BurstClip(5), params);
  encoder.RunToOutput();
  const FrameQpPlan& plan = encoder.controller->qpPlan();
  for (uint32_t i = 0; i < 300; ++i) {
    // The first frame of the group stands for all of it: 95 is compared with 90. Coding part of a
    // group anew would change pictures from which the kept ones are predicted.
    EXPECT_EQ(plan.GetSkipEncoding(i), plan.GetSkipEncoding(i / kGop * kGop)) << i;
  }
  // Frames 89 and 210 are a whole group away from the burst at 120 to 179. The groups in between
  // may go either way and are not checked.
  EXPECT_TRUE(plan.GetSkipEncoding(89) && plan.GetSkipEncoding(210));
  EXPECT_FALSE(plan.GetSkipEncoding(120) || plan.GetSkipEncoding(179));

  encoder.controller->ForceAnotherPass();
  encoder.RunToOutput();
  // A forced pass codes the whole clip, including the groups skipped before.
  EXPECT_EQ(encoder.frames_encoded.back(), 300u);
}

TEST(BufferControl, ACorrectionTakesEffectAsEstimatedAlsoWhereItLowersTheQp) {
  // One frame as masked as the reference: its QP is the nominal one until corrected.
  const struct {
    int qp;
    SegmentCorrection correction;
    int corrected;
  } cases[] = {{30, {1.5, 1}, 35},
               {30, {0.5, 0}, 26},
               {30, {1, -2}, 28},
               // The nominal QP and the offset add up to 50 at most; the estimate clips at 51.
               {51, {1, 0}, 50},
               {51, {0.5, 0}, 46}};
  for (const auto& c : cases) {
    MPMetaData frames(1);
    frames.SetFrameMaskingStrength(0, 1000);
    const QpSetting setting = {c.qp, 1000};
    // The estimate has to come first, since applying the correction changes the frames it is based
    // on. The range {0, 0} is the one frame, as both ends belong to it.
    const double estimate = frames.EstimateSegmentAvgMaskedQp(setting, c.correction, {0, 0});
    frames.ApplySegmentCorrection(setting, c.correction, {0, 0});
    EXPECT_EQ(frames.GetAvgMaskedQp(setting), c.corrected) << c.qp << " " << c.corrected;
    if (c.qp < kMaxQp) {
      EXPECT_EQ(estimate, c.corrected) << c.qp << " " << c.corrected;
    }
  }
}

TEST(MultiPass, LevelFollowsTheCodedFrames) {
  // Level 1b is written as level_idc 11 with constraint_set3_flag set, which is why the two are
  // compared as a pair. The last clip is beyond the limits of all levels and gets the highest
  // listed, 5.1.
  const struct {
    double bits_per_frame;
    int level_idc;
    bool level_1b;
  } cases[] = {{2000, 10, false}, {4000, 11, true}, {60'000, 20, false}, {1e9, 51, false}};
  for (const auto& c : cases) {
    SimulatedEncoder encoder(Clip(300, {c.bits_per_frame, 0}), MultiPassParams(0));
    encoder.EncodeFrames(300);
    const LevelLimits& level = encoder.controller->CheckLevelAgainstCPB(kFps);
    EXPECT_EQ(std::pair(level.level_idc, level.constraint_set3_flag),
              std::pair(c.level_idc, c.level_1b));
  }
}

TEST(Cpb, OnlyAConstantRateChannelRunsAhead) {
  for (const bool is_cbr : {false, true}) {
    CPB cpb(1000, 500, is_cbr, 100);
    EXPECT_EQ(cpb.AddUnit(10), 490);
    // In 300 ms another 300 bits arrive. A constant-rate channel takes them all, 490 + 300 - 10 =
    // 780, and then 780 + 100 - 503 = 377; the other stops at 500, which leaves 490.
    EXPECT_EQ(cpb.AddUnit(10, 300), is_cbr ? 780 : 490);
    EXPECT_EQ(cpb.AddUnit(503), is_cbr ? 377 : -2);
  }
}

// At one bit per millisecond into a buffer of 500, with 20 bits per picture unless `big` says more.
Underflows SegmentsOf(std::initializer_list<std::pair<int, uint32_t>> big,
                      std::initializer_list<int> intra = {}) {
  constexpr int kFrames = 60;
  MPMetaData frames(kFrames);
  CPB cpb(1000, 500, false, 100);
  // The types have to be in place before the search, which uses the intra pictures as limits of a
  // segment.
  for (const int i : intra) frames.SetFrameTypeFromPrecomp(i, FrameTypeCode::kIdr);
  for (int i = 0; i < kFrames; ++i) {
    FrameMetaData frame{.frameBits = 20, .displayIndex = static_cast<uint32_t>(i)};
    for (const auto& [index, bits] : big) frame.frameBits = index == i ? bits : frame.frameBits;
    EXPECT_EQ(frames.AddFrameMetaData(frame), Result::kOk);
    // Both records get the same frames in the same order, so that a position in one means the same
    // picture in the other.
    cpb.AddUnit(frame.frameBits);
  }
  return FindUnderflowSegments(cpb, frames, 0);
}

std::vector<std::pair<int, int>> Ranges(const Underflows& found) {
  std::vector<std::pair<int, int>> ranges;
  for (const auto& s : found.segments) ranges.emplace_back(s.range.start, s.range.end);
  return ranges;
}

// A bit a millisecond into 100 bits: the first picture is due at 100 ms and the next each second
// after it. 1,100 bits arrive at 1,100 ms, 1,000 ms late; the next 50 from then on, 50 ms late;
// 10 more wait for the buffer's length before their time and are whole by then.
TEST(Cpb, TellsTheLatePicturesAndTheMostThatOneLacks) {
  CPB cpb(1000, 100, false, 1000);
  // With no units added there is nothing to be late.
  EXPECT_EQ(cpb.Underflows().pictures, 0u);
  for (const uint32_t bits : {1100, 50, 10}) cpb.AddUnit(bits);
  const CPBUnderflows late = cpb.Underflows();
  EXPECT_EQ(late.pictures, 2u);
  EXPECT_EQ(late.worstBits, 1000u);
}

TEST(Cpb, FindsUnderflowSegments) {
  using Pairs = std::vector<std::pair<int, int>>;
  // A full buffer holds 500, so a picture of just that size empties it without being late.
  EXPECT_EQ(Ranges(SegmentsOf({{10, 500}})), Pairs());
  // From the last full buffer to the latest picture, not to the last late one.
  EXPECT_EQ(Ranges(SegmentsOf({{10, 300}, {11, 400}, {12, 300}})), (Pairs{{9, 12}}));
  // After the first late picture the buffer gains 100 - 20 = 80 bits a picture and is full again
  // within seven, long before frame 40, so the two stay apart.
  EXPECT_EQ(Ranges(SegmentsOf({{10, 520}, {40, 520}})), (Pairs{{8, 10}, {38, 40}}));
  // The second underflow is only the aftermath of the first.
  EXPECT_EQ(Ranges(SegmentsOf({{10, 900}, {17, 300}})), (Pairs{{8, 10}}));
  // Neighbours merge, at the very start too.
  EXPECT_EQ(Ranges(SegmentsOf({{0, 510}, {2, 190}})), (Pairs{{0, 2}}));
  // A short segment with an intra picture reaches back to the intra picture before.
  EXPECT_EQ(Ranges(SegmentsOf({{40, 520}}, {0, 15, 40})), (Pairs{{16, 40}}));

  // The error stays unset where an intra picture lies between the first one and the late one, and
  // is set in the two cases where none does.
  EXPECT_EQ(SegmentsOf({{40, 520}}, {0, 15, 40}).bigIError, std::nullopt);
  EXPECT_EQ(SegmentsOf({{40, 520}}, {0, 40}).bigIError, 10.0);
  EXPECT_EQ(SegmentsOf({{0, 650}, {40, 650}}, {0, 40}).bigIError, 69.0);
}

}  // namespace
}  // namespace jvt
