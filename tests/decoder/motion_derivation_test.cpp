// Motion that the stream does not code, derived from what was decoded before.
#include "decoder/motion_derivation.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace jvt {
namespace {

// A B_Skip macroblock at the top left of a picture one macroblock large, under temporal direct.
// The co-located macroblock moves by (9, -3) from `named`, which is entry 0 of its own list 0.
class TemporalDirect : public testing::Test {
 protected:
  TemporalDirect() {
    Number(current_, 1, 10, 2);
    Number(colocated_, 2, 8, 4);
    Number(named_, 3, 6, 0);
    Number(other_, 4, 7, -4);
    colocated_.motionRecords.Init(kMbSize, kMbSize, 1);
    const MotionRecord moving = {.mv = {MakeMv(9, -3), {}},
                                 .refIdx = {0, kNoRef},
                                 .partitionShape = PartitionShape::k16x16,
                                 .picId = {named_.poolId, 0},
                                 .predMode = PredMode::kList0};
    const MotionRecord* grid[kLumaBlocks];
    colocated_.motionRecords.StoreMbMotionRecords(0, 0, 0, &moving, 1, grid);

    SetMbContextRecords(type_, pred_, neighbour_, levels_, pred_.records.data(), context_);
    context_.frame = &current_;
    context_.PicWidthInMbs = 1;
    context_.sliceType = SliceType::kB;
    context_.direct_8x8_inference_flag = true;
    context_.refList[1][0] = &colocated_;
    context_.numRefActive[1] = 1;
  }

  static void Number(Frame& frame, uint8_t pool_id, uint64_t serial, int poc) {
    frame.poolId = pool_id;
    frame.serial = serial;
    frame.pixInfo.poc = poc;
  }

  MotionRecord DeriveSkippedMb(std::initializer_list<Frame*> list0) {
    std::ranges::copy(list0, context_.refList[0].begin());
    context_.numRefActive[0] = static_cast<int>(list0.size());
    context_.num_ref_idx_active_minus1 = {context_.numRefActive[0] - 1, 0};
    BuildRefIdMaps(context_);
    SetSkipMbPrediction(context_);
    DeriveMbMotion(context_);
    EXPECT_EQ(pred_.recordCount, 1);
    return pred_.records[0];
  }

  Frame current_, colocated_, named_, other_;
  MbContext context_;
  MbTypeInfo type_;
  MbPredInfo pred_;
  MbNeighbourInfo neighbour_{};
  MbCoeffLevels levels_{};
};

// The index of the co-located block is that of another slice's lists; the picture counts.
TEST_F(TemporalDirect, FindsThePictureThatTheColocatedBlockUsed) {
  const MotionRecord motion = DeriveSkippedMb({&other_, &named_});
  EXPECT_THAT(motion.refIdx, testing::ElementsAre(1, 0));
  EXPECT_THAT(motion.picId, testing::ElementsAre(named_.poolId, colocated_.poolId));
  // Halfway between the two: DistScaleFactor 128.
  EXPECT_EQ(motion.mv[0], MakeMv(5, -1));
  EXPECT_EQ(motion.mv[1], MakeMv(-4, 2));
  EXPECT_EQ(motion.predMode, PredMode::kBi);
}

// The frame that held the picture has since been taken for a younger one, which is not meant.
TEST_F(TemporalDirect, DoesNotMistakeARecycledFrameForThePicture) {
  Frame younger;
  Number(younger, named_.poolId, 12, 1);
  EXPECT_THAT(DeriveSkippedMb({&other_, &younger}).refIdx, testing::ElementsAre(0, 0));
}

}  // namespace
}  // namespace jvt
