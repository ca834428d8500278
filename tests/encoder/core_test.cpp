// What the core does with pictures and slices, and what it obeys.
#include <gmock/gmock.h>

#include <algorithm>

#include "decoder/headers/sps_parser.h"
#include "encoder/core_driver.h"
#include "platform/processor.h"
#include "support/allocation_watch.h"

namespace jvt::test {
namespace {

using testing::Each;
using testing::ElementsAre;

// The clip gets one picture for each type letter. The default size is three by three macroblocks,
// so addresses run from 0 to 8, row by row.
EncodeJob SmallJob(const std::string& types, Scene scene = Scene::kObjects, int width = 48,
                   int height = 48) {
  EncodeJob job(MakeClip(scene, width, height, static_cast<int>(types.size())), types);
  job.params.interDecision = InterDecision::kFastRd;
  return job;
}

std::unique_ptr<CompCore> MakeCore(compParams params) {
  std::unique_ptr<CompCore> core;
  EXPECT_EQ(CompNew(params, nullptr, core), Result::kOk);
  return core;
}

std::vector<int> IntraMbs(const EncodedPicture& picture) {
  std::vector<int> addresses;
  for (int mb_addr = 0; mb_addr < std::ssize(picture.mbClasses); ++mb_addr) {
    if (IsIntra(picture.mbClasses[mb_addr])) addresses.push_back(mb_addr);
  }
  return addresses;
}

TEST(Core, SlicesCoverThePictureAndNoneIsEmpty) {
  // In the uneven split of 396 macroblocks the first four slices take 79 each, or 316. The 80 left
  // over are shared as four times 20, or go whole to a fifth slice. Asking for no slices gives
  // one, and asking for more slices than macroblocks gives one per macroblock.
  const struct {
    int mbs, slices;
    bool uneven;
    std::vector<int> counts;
  } cases[] = {{396, 4, false, {99, 99, 99, 99}},
               {396, 8, true, {79, 79, 79, 79, 20, 20, 20, 20}},
               {396, 5, true, {79, 79, 79, 79, 80}},
               {8, 8, true, {1, 1, 1, 1, 1, 1, 1, 1}},
               {9, 0, false, {9}},
               {1, 6, true, {1}}};
  for (const auto& c : cases) {
    std::vector<int> counts;
    int next = 0;
    for (const MbRange& slice : SplitIntoSlices(c.mbs, c.slices, c.uneven)) {
      // The exchange yields the end of the slice before and stores the end of this one, so a gap
      // or an overlap fails here.
      EXPECT_EQ(slice.firstMb, std::exchange(next, slice.EndMb()));
      counts.push_back(slice.mbCount);
    }
    EXPECT_EQ(counts, c.counts);
  }
}

TEST(Core, BPicturesWaitForTheAnchorAfterThem) {
  // Pictures 1 and 2 wait for the P picture 3, and picture 4 waits for 5, so an intra picture that
  // is not IDR serves as an anchor too.
  EXPECT_THAT(Encode(SmallJob("IBBPBiIP")).codingOrder, ElementsAre(0, 3, 1, 2, 5, 4, 6, 7));
}

TEST(Core, FullGroupRefusesAFrame) {
  const EncodeJob job = SmallJob("I" + std::string(Gop::kCapacity, 'B'), Scene::kNoise, 16, 16);
  const auto core = MakeCore(job.params);
  // Nothing is coded in between, so the group only fills. The refusal below is kBadData, not the
  // kOutOfMemory that AddPicture gives without a free frame, so it comes from CompAddFrame.
  for (size_t i = 0; i < Gop::kCapacity; ++i) ASSERT_EQ(AddPicture(job, i, *core), Result::kOk);
  EXPECT_EQ(AddPicture(job, Gop::kCapacity, *core), Result::kBadData);
}

TEST(Core, SpsAndSeiReadBack) {
  compParams params = {.width = 350, .height = 286, .profile_idc = kBaselineIdc, .level_idc = 11};
  params.constraint_set3_flag = params.writeVuiAndHrd = true;
  params.cpb_size_value_minus1 = 3'000'000;
  params.initial_cpb_removal_delay = 0xABCDEF;
  params.numberOfThreads = 1;
  const auto core = MakeCore(params);
  uint8_t bytes[128] = {};

  std::span<uint8_t> unit = bytes;
  ASSERT_EQ(CompGetSPS(*core, unit), Result::kOk);
  SeqParamSet sps;
  BitReader reader(unit);
  ASSERT_EQ(PullParamSetSPS(reader, sps), Result::kOk);
  EXPECT_TRUE(sps.constraint_set3_flag);
  // The size is coded as 352 by 288. The two surplus columns and two surplus rows are one cropping
  // unit each, as a unit is two luma samples in 4:2:0.
  EXPECT_EQ(sps.frame_crop_right_offset + sps.frame_crop_bottom_offset, 2);
  EXPECT_EQ(sps.vui.hrd.cpb_size_value_minus1[0], 3'000'000u);
  // The span had shrunk to exactly the unit's size, so one byte less must be refused, not cut
  // short.
  unit = unit.first(unit.size() - 1);
  EXPECT_EQ(CompGetSPS(*core, unit), Result::kParamErr);

  unit = bytes;
  ASSERT_EQ(CompGetBufferingPeriodSEI(*core, unit), Result::kOk);
  // After the header, payload type 0 and size 7, the payload begins with a single 1 bit for
  // parameter set 0. This shifts the 24-bit delay: 0xABCDEF becomes D5 E6 F7 and a leading 1 in
  // the next byte. Then come 24 zero bits, and a 1 with zeros fills the last byte, 0x40. The final
  // 0x80 ends the unit.
  EXPECT_THAT(std::vector(unit.begin(), unit.end()),
              ElementsAre(6, 0, 7, 0xD5, 0xE6, 0xF7, 0x80, 0, 0, 0x40, 0x80));
}

TEST(Core, NothingIsPredictedFromAFailedPicture) {
  const EncodeJob job = SmallJob("IPPIP");
  const auto core = MakeCore(job.params);
  CompFrameResult result;
  const auto code = [&](int index, int64_t failing = AllocationWatch::kNever) {
    EXPECT_EQ(AddPicture(job, index, *core), Result::kOk);
    // The watch starts after the picture is added, so the failing allocation is one made while
    // coding.
    const AllocationWatch watch(failing);
    return CompEncodeFrame(*core, {}, result);
  };
  EXPECT_EQ(code(0), Result::kOk);
  EXPECT_EQ(code(1, 0), Result::kOutOfMemory);
  // No allocation fails this time; the P picture is refused because the one before it failed. The
  // IDR picture 3 needs no reference and ends the trouble.
  EXPECT_EQ(code(2), Result::kBadData);
  // The result object is reused, so the failed call must have cleared what the first success left
  // in it.
  EXPECT_TRUE(!result.coded && result.nalUnits.empty());
  EXPECT_EQ(code(3), Result::kOk);
  EXPECT_EQ(code(4), Result::kOk);
}

TEST(Core, SliceThatOverflowsGivesNoUnit) {
  uint8_t bytes[2];
  MbContext mb;
  mb.entropy_coding_mode_flag = true;
  BitWriter writer(bytes);
  // Sixteen bits fill both bytes, leaving no room for what Finish has to add.
  writer.WriteBits(0xFFFF, 16);
  EXPECT_TRUE(SliceCoder(writer, mb, 26).Finish().empty());
}

TEST(Core, RefreshAndFeedbackOverruleTheDecision) {
  EncodeJob job = SmallJob("IPPPPP", Scene::kPan);
  // Keeps the mode decision from choosing intra, so the intra macroblocks found below come from
  // the refresh, the feedback or the flags.
  job.params.forceInterInP = true;
  job.params.intraRefresh = IntraRefresh::kTwoPerFrame;
  job.params.slices = 3;
  job.beforePicture = [](int coded, CompCore& core, CompFrameRequest& request) {
    // Cleared on each call so that feedback meant for one picture does not carry over to the next.
    // Without B pictures the count of coded ones is also the index of the picture about to be
    // coded.
    core.sliceFeedback = {};
    // Three slices of three macroblocks start at 0, 3 and 6. Here the one at 6 is not listed as
    // received, and the whole picture turns intra; in the next case all three are listed as
    // skipped.
    if (coded == 3) core.sliceFeedback.received = {{0, 3}, 2};
    if (coded == 4) core.sliceFeedback.skipped = {{0, 3, 6}, 3};
    request.flags = coded == 5 ? 8 : 0;
  };
  const auto pictures = ExpectRoundTrip(job).pictures;
  // The refresh moves on by one address per picture, from 0 and 4 to 1 and 5.
  EXPECT_THAT(IntraMbs(pictures[1]), ElementsAre(0, 4));
  EXPECT_THAT(IntraMbs(pictures[2]), ElementsAre(1, 5));
  EXPECT_THAT(pictures[3].mbClasses, Each(MbClass::kIntra));
  EXPECT_THAT(pictures[4].mbClasses, Each(MbClass::kPSkip));
  EXPECT_THAT(pictures[5].mbClasses, Each(MbClass::kIntra));
  EXPECT_EQ(pictures[5].meta.frameFlags, 8u);
}

// The option takes any number, and every value but the two quick ones codes each mode on trial,
// within the restriction to one kind of intra mode that only that decision obeys.
TEST(Core, OnlyTheQuickIntraValuesDecideQuickly) {
  EncodeJob job = SmallJob("IP");
  const auto stream = [&](int decision, bool only_16x16) {
    job.params.intraDecision = static_cast<IntraDecision>(decision);
    job.params.intra16x16Only = only_16x16;
    return Encode(job).stream;
  };
  for (const bool only_16x16 : {false, true}) {
    const std::vector<uint8_t> thorough = stream(0, only_16x16);
    // Unless a quick value gives another stream, the equalities below would prove nothing.
    EXPECT_NE(stream(2, only_16x16), thorough);
    for (const int decision : {3, -1, 127}) {
      EXPECT_EQ(stream(decision, only_16x16), thorough) << decision << " " << only_16x16;
    }
  }
}

// The thorough decisions get a thread more than there are processors.
TEST(Core, QuickDecisionsGetNoSpareThread) {
  const struct {
    // One quick decision is enough to lose the spare thread, be it intra (1, 0) or inter (0, 1).
    // Intra values 3 and -1 count as thorough, as in the test above.
    int intra, inter, spare;
  } cases[] = {{0, 0, 1}, {3, 0, 1}, {-1, 2, 1}, {1, 0, 0}, {2, 5, 0}, {0, 1, 0}};
  compParams params = SmallJob("I").params;
  // Zero leaves the number of threads to the core.
  params.numberOfThreads = 0;
  for (const auto& c : cases) {
    params.intraDecision = static_cast<IntraDecision>(c.intra);
    params.interDecision = static_cast<InterDecision>(c.inter);
    EXPECT_EQ(MakeCore(params)->threadPool->ThreadCount(), GetProcessorCount() + c.spare)
        << c.intra << " " << c.inter;
  }
}

TEST(Core, SubFramesAreNotPredictedFromOneAnother) {
  EncodeJob job = SmallJob("IPP", Scene::kPan, 80, 128);
  job.params.usage = Usage::kPalaver;
  job.params.slices = 2;
  for (const InterDecision decision : {InterDecision::kFastRd, InterDecision::kFastRd8x8}) {
    job.params.interDecision = decision;
    const auto motion = Encode(job).pictures[2].mbMotion;
    // The picture is 5 by 8 macroblocks, so addresses 20 to 24 are the top row of the lower half.
    // A negative vertical vector there would reach into the upper sub-frame. Intra macroblocks
    // have no records and pass unchecked.
    for (int mb_addr = 20; mb_addr < 25; ++mb_addr) {
      for (const MotionRecord& record : motion[mb_addr]) EXPECT_GE(record.mv[0].y, 0);
    }
  }
}

// Swings every macroblock from one end of the QP range to the other, and skips the third picture.
template <bool kByMacroblock>
class FakeRateControl : public RateControl {
 public:
  static std::unique_ptr<RateControl> Make(const compParams&) {
    return std::make_unique<FakeRateControl>();
  }
  int RC_BeforeEncoding(const PictureToCode& picture) override {
    picture.frame.encoder->isSkipped = picture.frame.encoder->displayIndex == 2;
    return 20;
  }
  float RC_AfterEncoding(Frame&, int qp, int64_t, int64_t) override { return qp; }
  bool ControlsMacroblocks() const override { return kByMacroblock; }
  // 60 lies beyond the highest QP, so the core has to clamp it to 51.
  int ComputeMbQp(int mb_addr) override { return mb_addr % 2 ? 60 : 0; }
  void UpdateMb(int, const MbBits&) override {}
};

TEST(Core, RateControlsQpsAreCodedAndItsSkipsObeyed) {
  EncodeJob job = SmallJob("IPP", Scene::kNoise, 64, 16);
  job.params.rcType = kRcMacroblockModel;
  // Intra 16x16 macroblocks carry a QP difference even without coefficients, so the swing reaches
  // the decoder at each of the four. The step from 0 to 51 is coded modulo 52, as -1.
  job.params.intra16x16Only = true;
  job.makeRateControl = FakeRateControl<true>::Make;
  for (const bool cabac : {false, true}) {
    job.params.entropyCodingMode = cabac;
    job.params.tryPSkippedMode = cabac;  // Without a skip candidate, intra is all that is left.
    const auto pictures = ExpectRoundTrip(job).pictures;
    EXPECT_THAT(pictures[0].mbQps, ElementsAre(0, 51, 0, 51));
    EXPECT_THAT(pictures[2].mbClasses, Each(cabac ? MbClass::kPSkip : MbClass::kIntra));
  }
}

TEST(Core, QpDoublesOnceThePictureIsOverItsLimit) {
  EncodeJob job = SmallJob("I", Scene::kNoise, 64, 16);
  job.params.rcType = kRcPictureLevel;
  job.params.initialBitsPerSec = 3000;
  job.params.intra16x16Only = true;
  job.makeRateControl = FakeRateControl<false>::Make;
  job.beforePicture = [](int, CompCore&, CompFrameRequest& request) {
    // The first macroblock alone exceeds two bits. It is coded at the picture's QP of 20, the
    // second at 40, and the next doubling to 80 is held at 51.
    request.limitFrameSizeInBits = 2;
  };
  EXPECT_THAT(ExpectRoundTrip(job).pictures[0].mbQps, ElementsAre(20, 40, 51, 51));
}

}  // namespace
}  // namespace jvt::test
