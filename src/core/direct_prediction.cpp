/*
 * Derives direct motion in two stages: the constructor settles what holds for the whole
 * macroblock, and the per-block calls refine or compute the rest from the co-located macroblock in
 * entry 0 of list 1. In spatial mode one motion comes from the neighbours, and a block can only
 * have vectors zeroed in its copy. In temporal mode each block scales its co-located vector by
 * display distance. DeriveMb runs the per-block step over a macroblock and folds equal results
 * into one record.
 */
#include "core/direct_prediction.h"

#include <algorithm>
#include <cstdlib>

#include "core/mv_prediction.h"

namespace jvt {
namespace {

// Order counts may lie anywhere in 32 bits, so their difference needs more.
int ClippedPocDistance(const PixInfo& to, const PixInfo& from) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{to.poc} - from.poc, -128, 127));
}

// The outer corner of the quadrant that holds `block`: 0, 5, 10 or 15.
constexpr int CornerBlock(int block) { return block / 4 * 5; }

// Picture ids and modes are not compared: within one macroblock they follow from the reference
// indices.
bool CanMergeDirectRecords(const MotionRecord* records, int count) {
  return std::all_of(records + 1, records + count, [records](const MotionRecord& record) {
    return record.mv[0] == records->mv[0] && record.mv[1] == records->mv[1] &&
           record.refIdx[0] == records->refIdx[0] && record.refIdx[1] == records->refIdx[1];
  });
}

}  // namespace

std::optional<int> DistScaleFactor(const PixInfo& current, const PixInfo& first,
                                   const PixInfo& second) {
  // With order counts 0, 2 and 8 for first, current and second, tb is 2 and td is 8, so tx is
  // 16388 / 8 = 2048 and the result is 4128 >> 6 = 64, a quarter of 256.
  const int tb = ClippedPocDistance(current, first);
  const int td = ClippedPocDistance(second, first);
  // This has to precede the division by td.
  if (first.isLongTerm || td == 0) return std::nullopt;
  const int tx = (16384 + std::abs(td / 2)) / td;
  return std::clamp((tb * tx + 32) >> 6, -1024, 1023);
}

[[gnu::flatten]] DirectPrediction::DirectPrediction(const MbContext& context)
    : context_(context), colocated_frame_(*context.refList[1][0]) {
  if (context.direct_spatial_mv_pred_flag) {
    DeriveSpatialDirectRefs();
    // All that a still co-located block does is to zero the vectors into entry 0 of a list.
    const auto can_be_zeroed = [this](int list) {
      // A vector that is already zero, or one into another entry, comes out the same whatever the
      // co-located block does.
      return spatial_.refIdx[list] == 0 && spatial_.mv[list] != MotionVector{};
    };
    // A long-term co-located picture never zeroes vectors. The null pointer left by this return
    // tells the later calls to use spatial_ unchanged.
    if (colocated_frame_.pixInfo.isLongTerm || !(can_be_zeroed(0) || can_be_zeroed(1))) return;
  }
  // Temporal mode always gets here, since it has no motion without these records.
  colocated_records_ = colocated_frame_.motionRecords.MbRecords(context.mbAddr);
}

MotionRecord DirectPrediction::DeriveDirectBlockMotion(int block) const {
  return context_.direct_spatial_mv_pred_flag ? DeriveSpatialDirectBlock(block)
                                              : ScaleTemporalDirect(block);
}

// The array needs room for all 4 or 16 records even when 1 is returned, because merging happens
// after they are written. Only the first record is given the shape.
[[gnu::flatten]] int DirectPrediction::DeriveMb(MotionRecord* records) const {
  const bool inference = context_.direct_8x8_inference_flag;
  int count = 1;
  records[0] = DeriveDirectBlockMotion(0);
  // A co-located macroblock with a single record gives every block the same input, so block 0
  // speaks for all.
  if (colocated_records_ && colocated_records_->mbRecordCount > 1) {
    count = inference ? 4 : kLumaBlocks;
    // With inference, i from 1 to 3 stands for blocks 4, 8 and 12, the first of each remaining
    // quadrant.
    for (int i = 1; i < count; ++i) records[i] = DeriveDirectBlockMotion(inference ? 4 * i : i);
    if (CanMergeDirectRecords(records, count)) count = 1;
  }
  const PartitionShape split = inference ? PartitionShape::kAll8x8 : PartitionShape::kAll4x4;
  records[0].partitionShape = count == 1 ? PartitionShape::k16x16 : split;
  return count;
}

// H.264 8.4.1.2.2, up to colZeroFlag.
void DirectPrediction::DeriveSpatialDirectRefs() {
  const MvNeighbours neighbours = GetMbMvNeighbours(context_);
  for (int list = 0; list < 2; ++list) {
    // The minimum is kNoRef only if no neighbour uses the list, which relies on kNoRef being
    // greater than any real index.
    const uint8_t ref_idx = std::min(
        {neighbours.a->refIdx[list], neighbours.b->refIdx[list], neighbours.c->refIdx[list]});
    spatial_.refIdx[list] = ref_idx;
    if (ref_idx != kNoRef) spatial_.mv[list] = PredictMvMedian(neighbours, list, ref_idx);
  }
  // This must come before the picture ids and the mode are set: with both lists at entry 0, the
  // mode below becomes kBi.
  if (spatial_.refIdx[0] == kNoRef && spatial_.refIdx[1] == kNoRef) spatial_.refIdx = {0, 0};
  SetPictureIds(context_, spatial_);
  spatial_.predMode = spatial_.refIdx[0] == kNoRef   ? PredMode::kList1
                      : spatial_.refIdx[1] == kNoRef ? PredMode::kList0
                                                     : PredMode::kBi;
}

DirectPrediction::ColocatedMotion DirectPrediction::GetColocatedMotion(int block) const {
  // With inference, blocks 4 to 7 all read block 5, the top right corner of the macroblock.
  const MotionRecord& record = RecordOfBlock(
      colocated_records_, context_.direct_8x8_inference_flag ? CornerBlock(block) : block);
  // The comparison doubles as the list number: 1 when list 0 is unused.
  const int list = record.refIdx[0] == kNoRef;
  return {record.mv[list], record.refIdx[list], record.picId[list]};
}

MotionRecord DirectPrediction::DeriveSpatialDirectBlock(int block) const {
  MotionRecord motion = spatial_;
  if (!colocated_records_) return motion;
  const ColocatedMotion colocated = GetColocatedMotion(block);
  // The co-located block counts as still if it refers to entry 0 and moves by at most one unit
  // each way. An intra block fails the index test.
  if (colocated.refIdx == 0 && std::abs(colocated.mv.x) <= 1 && std::abs(colocated.mv.y) <= 1) {
    for (int list = 0; list < 2; ++list) {
      if (motion.refIdx[list] == 0) motion.mv[list] = {};
    }
  }
  return motion;
}

// H.264 8.4.1.2.3.
MotionRecord DirectPrediction::ScaleTemporalDirect(int block) const {
  const ColocatedMotion colocated = GetColocatedMotion(block);
  const int ref_idx = MapColToList0(colocated);
  // These vectors are the result when no scale exists: the co-located one unchanged for list 0,
  // and zero for list 1.
  MotionRecord motion = {.mv = {colocated.mv, {}},
                         .refIdx = {static_cast<uint8_t>(ref_idx), 0},
                         .predMode = PredMode::kBi};
  SetPictureIds(context_, motion);
  // Scaling a zero vector would give zero again, as 128 >> 8 is 0.
  if (colocated.mv == MotionVector{}) return motion;

  if (const auto scale =
          DistScaleFactor(context_.frame->pixInfo, context_.refList[0][ref_idx]->pixInfo,
                          colocated_frame_.pixInfo)) {
    // With a scale of 64 and a co-located x of 10, list 0 gets 768 >> 8 = 3 and list 1 gets 3 - 10
    // = -7.
    motion.mv[0] =
        MakeMv((*scale * colocated.mv.x + 128) >> 8, (*scale * colocated.mv.y + 128) >> 8);
    motion.mv[1] = motion.mv[0] - colocated.mv;
  }
  return motion;
}

// The first entry of list 0 that is the picture to which the co-located block referred. Its index
// there says nothing: that slice had other lists. 0 for an intra block, and if the picture is gone.
int DirectPrediction::MapColToList0(const ColocatedMotion& colocated) const {
  // The search stays within both counts, and the lowest index wins if a picture is listed twice.
  const int size = std::min(context_.numRefActive[0], context_.num_ref_idx_active_minus1[0] + 1);
  for (int index = 0; index < size; ++index) {
    if (IsPictureNamedBy(*context_.refList[0][index], colocated_frame_, colocated.picId)) {
      return index;
    }
  }
  return 0;
}

}  // namespace jvt
