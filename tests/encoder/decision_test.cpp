// The rules by which the decisions narrow their search. A round trip cannot tell if these are
// wrong.
#include <gmock/gmock.h>

#include "encoder/block_statistics.h"
#include "encoder/decision/b_partition_pruning.h"
#include "encoder/decision/early_termination.h"
#include "encoder/decision/inter_candidates.h"
#include "encoder/decision/mb_class_map.h"
#include "encoder/decision/mode_candidate.h"
#include "encoder/decision/partition_search.h"

namespace jvt {
namespace {

using testing::Each;
using testing::ElementsAre;

// The rate term is truncated, and formed wide enough that no product wraps round to a cheap cost.
TEST(Decision, RdCostNeverWrapsAndNeverReachesTheEmptyCost) {
  // In the third row 0.68 x 3 = 2.04 adds 2 to the distortion of 10. In the sixth and seventh the
  // product passes 32 bits and is held at kNoCost - 1. In the last the product still fits, but
  // adding 3 gives 0xFFFFFFFF, so the sum needs the same limit.
  const struct {
    float lambda;
    uint32_t bits, distortion, cost;
  } cases[] = {{0.0f, 5000, 7, 7},
               {12.5f, 0, 7, 7},
               {0.68f, 3, 10, 12},
               {1.5f, 0x80000000u, 0, 0xC0000000u},  // Unsigned, however large.
               {2.0f, 0x7FFFFFFFu, 0, 0xFFFFFFFEu},
               {2.5f, 0x80000000u, 9, kNoCost - 1},
               {5570.0f, 1000000, 123, kNoCost - 1},
               {4.0f, 0x3FFFFFFFu, 3, kNoCost - 1}};
  for (const auto& c : cases) {
    const RdCost cost = ComputeRdCost(c.lambda, c.bits, c.distortion);
    EXPECT_EQ(cost.distortion, c.distortion);
    EXPECT_EQ(cost.cost, c.cost) << c.lambda << " x " << c.bits;
    // A computed cost must beat the empty one, or a search that starts from it could end without a
    // choice.
    EXPECT_TRUE(CompareRdCost(cost, RdCost{}));
  }
  // Both cost 10, and a tie is not an improvement, so the candidate found first stays.
  EXPECT_FALSE(CompareRdCost(ComputeRdCost(1.0f, 4, 6), ComputeRdCost(2.0f, 2, 6)));
}

TEST(Decision, MacroblocksAreClassifiedByTextureAndQp) {
  PictureBuffer picture;
  AllocPictureBuffer(80, 16, picture);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 80; ++x) {
      // Five macroblocks side by side: flat, stripes along the rows, stripes along the columns, a
      // checkerboard, and flat again. Samples are 0 or 100.
      const int pattern[] = {0, y, x, x + y, 0};
      picture.lumaPlane[y * picture.stride + x] = pattern[x / 16] % 2 * 100;
    }
  }
  PrecompAnalysis analysis(5, 1);
  // The variances are set by hand and do not follow from the samples. The last macroblock averages
  // 110 against the picture's 102, which makes it busy although its samples are as flat as the
  // first one's.
  for (MbAnalysis& mb : analysis.mbs) mb.variance8x8.fill(100);
  analysis.mbs[4].variance8x8[3] = 140;  // The mean is 102.
  MbClassMap map(5, 1);

  using enum MbTexture;
  ClassifyMbs(picture, 34, analysis, map);
  EXPECT_THAT(map.classes, ElementsAre(kFlat, kHorizontal, kVertical, kQuiet, kBusy));
  // One step of QP turns busy into coarse busy. One more and texture no longer counts, as all five
  // come out coarse and quiet.
  ClassifyMbs(picture, 35, analysis, map);
  EXPECT_EQ(map.classes[4], kCoarseBusy);
  ClassifyMbs(picture, 36, analysis, map);
  EXPECT_THAT(map.classes, Each(kCoarseQuiet));
}

TEST(Decision, BlockVariancesAreAboutTheRoundedMean) {
  uint8_t luma[kMbLumaSamples] = {};
  // Eight samples of 255 sum to 2040. Over 64 samples the mean is 31.875, taken as 32, and the
  // squared differences of 455176 give 7112.125. A mean cut to 31 would give 7112.875, hence 7113.
  // Over 16 samples the result is 16256.5, which is rounded up.
  for (int y = 0; y < 4; ++y) luma[y * kMbSize + 8] = luma[y * kMbSize + 9] = 255;
  EXPECT_EQ(BlockMoments(luma + 8, kMbSize, 8).Variance(64), 7112u);
  EXPECT_EQ(BlockMoments(luma + 8, kMbSize, 4).Variance(16), 16257u);
}

TEST(Decision, MixedBTypesNeedBothHalvesToHaveDoneWell) {
  constexpr int kL0L0 = 4, kL1L1 = 6, kBiBi = 20, kL0L1 = 8, kL1L0 = 10, kBiL0 = 16;
  const struct {
    uint32_t list0, list1, bi;  // Of the upper half; the lower one costs 1000 in each.
    std::vector<bool> allowed;  // With list 0, list 1 and both in the upper half.
  } cases[] = {{1200, 2400, 1000, {true, true, true}},
               {1199, 1300, 1000, {true, true, false}},
               {1200, 2401, 100, {true, false, false}},
               {6400, 6399, 100, {false, true, false}}};
  for (const auto& c : cases) {
    BPartitionPruning pruning;
    // The costs of the three types with one mode in both halves must be noted first, since the
    // mixed types are judged by them.
    pruning.Note(kBMbTypes[kL0L0], std::array{c.list0, 1000u});
    pruning.Note(kBMbTypes[kL1L1], std::array{c.list1, 1000u});
    pruning.Note(kBMbTypes[kBiBi], std::array{c.bi, 1000u});
    const std::vector allowed = {pruning.Allows(kBMbTypes[kL0L1]), pruning.Allows(kBMbTypes[kL1L0]),
                                 pruning.Allows(kBMbTypes[kBiL0])};
    EXPECT_EQ(allowed, c.allowed) << c.list0 << ' ' << c.list1;
  }
}

// Whatever the coder: a type is out if either half would use the mode. P pictures keep theirs.
TEST(Decision, ForbiddenModeLeavesTheBTypesThatUseItOut) {
  compParams params;
  params.forbiddenPredModeInB = ForbiddenPredMode::kList1;
  const auto types_of = [&](SliceType slice_type) {
    std::vector<int> types;
    for (const ModeCandidate& candidate : InterCandidates(params, slice_type).partitions) {
      types.push_back(candidate.typeInfo.mbTypeInClass);
    }
    return types;
  };
  // Types that use both lists in a half, such as 3 and 20, remain; only list 1 alone is forbidden.
  // The order matters too: 4 and 20 come before the mixed 12 and 16, which BPartitionPruning
  // judges by the costs of unmixed types.
  EXPECT_THAT(types_of(SliceType::kB), ElementsAre(1, 3, 4, 20, 12, 16, 5, 21, 13, 17, kMbB8x8));
  EXPECT_THAT(types_of(SliceType::kP), ElementsAre(kMbP16x16, kMbP16x8, kMbP8x16, kMbP8x8));
}

TEST(Decision, VectorsOfAQuadrantMustStayClose) {
  ModeCandidate candidate;
  InitInterCandidate(MbClass::kP, kMbP8x8, false, candidate);
  // Sub-type 3 splits the second quadrant into four 4x4 blocks, records 4 to 7. The others stay
  // whole.
  candidate.typeInfo.sub_mb_type = {0, 3, 0, 0};
  // The records follow from the sub-types, so this must come after setting them and before the
  // copy into the motion.
  ExpandSubMbTypes(false, candidate.typeInfo, candidate.predInfo);
  candidate.motion = candidate.predInfo.records;
  MbContext mb;
  // The macroblock sees later changes to the candidate's motion without another commit, so the
  // candidate has to outlive its use here.
  CommitCandidate(candidate, mb);
  // Far off, but in a quadrant with a single vector, which has nothing to stay close to.
  candidate.motion[0].mv[0] = {400, 400};
  // In whole samples this is 18 right and 18 up. With the other three vectors at zero, the blocks
  // span 22 by 26 = 572 samples, within 576. At -73 the vector reaches row -19, and 22 by 27 = 594
  // is too much.
  candidate.motion[4].mv[0] = {75, -72};
  EXPECT_TRUE(CheckSubMbRectSize(mb, 576));
  candidate.motion[4].mv[0] = {75, -73};
  EXPECT_FALSE(CheckSubMbRectSize(mb, 576));
}

TEST(Decision, TrialsCountWhatIsThenWritten) {
  for (const bool cabac : {false, true}) {
    MbContext mb = {.sliceType = SliceType::kP, .entropy_coding_mode_flag = cabac};
    SliceCoder coder({}, mb, 26);
    ModeCandidate skip, coded = {};
    InitInterCandidate(MbClass::kPSkip, 0, false, skip);
    InitInterCandidate(MbClass::kP, kMbP16x16, false, coded);
    coded.typeInfo.CodedBlockPatternLuma = kAllQuadrants;
    for (int n = 0; n < 40; ++n) {
      // The levels pile up from round to round, with values from -30 to 1491, so short and long
      // codes are both met.
      coded.coding->levels.luma[n % 16][n % 7] = static_cast<int16_t>(n * n - 30);
      coder.BeginMb();
      CommitCandidate(skip, mb);
      // Both counts are taken before the write and must leave the coder's state as it was, or the
      // written total would differ.
      const int skip_bits = static_cast<int>(coder.CountSkipBits(mb));
      CommitCandidate(coded, mb);
      const int coded_bits = static_cast<int>(coder.CountMbBits(mb));
      // One coded macroblock is followed by three skipped ones, so that CAVLC has a run to write
      // with the next coded one.
      const bool skipped = n % 4 != 0;
      // The coded candidate was committed last, so a skip has to be committed again before
      // writing.
      if (skipped) CommitCandidate(skip, mb);
      // CAVLC writes a run only when it ends.
      EXPECT_EQ(coder.WriteMb(mb).total, !skipped ? coded_bits : cabac ? skip_bits : 0) << n;
    }
  }
}

// The second macroblock of a row, after a skipped one with the same motion and texture.
struct AfterASkip : testing::Test {
  AfterASkip() {
    SetMbContextFrame(*frame, mb);
    SetMbAddress(1, mb);
    mb.sliceType = SliceType::kP;
    mb.nbA = &left;
    for (const int mb_addr : {0, 1}) {
      data.motionField.GetEntry(mb_addr) = {
          .refIdx = {0, kNoRef}, .predMode = PredMode::kList0, .mv{}, .cost = {{{.sad = 100}}}};
      data.precompAnalysis.mbs[mb_addr] = {.rootActivity = 20, .variance8x8 = {9, 9, 9, 9}};
    }
    // Only the left macroblock has a mode so far. Its distortion of 400 and cost of 999 are what a
    // skip is measured against.
    data.motionField.SetModeEntry(0, MbClass::kPSkip, {.distortion = 400, .cost = 999});
  }

  // Must be declared before the reference below, which is bound to this frame's data during
  // construction.
  std::unique_ptr<Frame> frame =
      CreateFrame({.width = 32, .height = 16, .outfit = OutfitEncoderFrame});
  EncoderFrameData& data = *frame->encoder;
  MbNeighbourInfo left;
  EncoderMbContext mb;
};

TEST_F(AfterASkip, IntraIsTriedOnlyIfTheNeighbourIsUnlike) {
  // Against this macroblock's 100, a neighbour's 145 still counts as alike and 146 does not.
  data.motionField.GetEntry(0).cost[0].sad = 145;
  EXPECT_FALSE(IntraNeededByNeighboursAndStats(mb));
  // One quadrant's variance of 2 against 9 is enough for the check that uses the statistics; the
  // other check ignores it.
  data.precompAnalysis.mbs[1].variance8x8[2] = 2;
  EXPECT_TRUE(IntraNeededByNeighboursAndStats(mb));
  EXPECT_FALSE(IntraNeededByNeighbours(mb));
  data.motionField.GetEntry(0).cost[0].sad = 146;
  EXPECT_TRUE(IntraNeededByNeighbours(mb));
}

TEST_F(AfterASkip, SkipIsTakenIfItCostsAboutTheSame) {
  // The distortion may be up to twice the neighbour's 400, and the cost about a tenth above 999.
  // At 801 the skip is too costly even with a cost of 900, so distortion is a bound of its own.
  EXPECT_EQ(AcceptSkipEarly(mb, {800, 1098}), SkipVerdict::kAccepted);
  EXPECT_EQ(AcceptSkipEarly(mb, {800, 1100}), SkipVerdict::kOpen);
  EXPECT_EQ(AcceptSkipEarly(mb, {801, 900}), SkipVerdict::kTooCostly);
  // A vector one whole sample apart leaves the question open, however cheap the skip.
  data.motionField.GetEntry(0).mv[0].x = 4;
  EXPECT_EQ(AcceptSkipEarly(mb, {400, 500}), SkipVerdict::kOpen);
}

}  // namespace
}  // namespace jvt
