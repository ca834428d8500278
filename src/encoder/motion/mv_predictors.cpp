/*
 * Predicts vectors from the motion around a macroblock, and stores the motion that was chosen. The
 * PredictMv functions serve a search before anything is decided: they assume reference 0 and leave
 * mb.motion alone. StoreCodedPartition repeats the prediction with the real references and the
 * partitions already stored.
 */
#include "encoder/motion/mv_predictors.h"

#include "core/direct_prediction.h"

namespace jvt {
namespace {

std::array<MotionVector, 2> PredictHalves(const MbContext& mb, PartitionShape shape, int list) {
  std::array<MotionRecord, 2> halves;
  const auto predict = [&](int index) {
    return PredictMvDirectional(GetMvNeighbours(mb, LayoutOf(shape), halves.data(), index), shape,
                                index, list, 0);
  };
  // The second half has the first as a neighbour, so the first is assumed to move exactly as
  // predicted, with reference 0.
  halves[0].mv[list] = predict(0);
  halves[0].refIdx[list] = 0;
  return {halves[0].mv[list], predict(1)};
}

}  // namespace

void DeriveSkipDirectCandidates(EncoderMbContext& mb) {
  if (mb.sliceType == SliceType::kB) {
    // DeriveMb fills mb.motion itself and returns the number of records.
    mb.predInfo->recordCount = static_cast<uint8_t>(DirectPrediction(mb).DeriveMb(mb.motion));
    return;
  }
  mb.predInfo->recordCount = 1;
  StorePartitionMotion(mb, PartitionShape::k16x16, 0,
                       {.mv = {PredictPSkipMv(GetMbMvNeighbours(mb)), {}},
                        .refIdx = {0, kNoRef},
                        .predMode = PredMode::kList0});
}

MotionVector PredictMv16x16(const MbContext& mb, int list) {
  return PredictMvMedian(GetMbMvNeighbours(mb), list, 0);
}

std::array<MotionVector, 2> PredictMv16x8(const MbContext& mb, int list) {
  return PredictHalves(mb, PartitionShape::k16x8, list);
}

std::array<MotionVector, 2> PredictMv8x16(const MbContext& mb, int list) {
  return PredictHalves(mb, PartitionShape::k8x16, list);
}

MotionVector PredictMv8x8(const MbContext& mb, int list) {
  return PredictPartitionMv(mb, PartitionShape::kAll8x8, 0, list, 0);
}

void StoreCodedPartition(MbContext& mb, int index, const MvPair& mv,
                         std::array<uint8_t, 2> ref_idx) {
  const PartitionShape shape = mb.predInfo->records[0].partitionShape;
  // Reads earlier partitions from mb.motion, so the calls must follow partition order, after
  // predInfo has been laid out.
  const MvNeighbours neighbours = GetMvNeighbours(mb, LayoutOf(shape), mb.motion, index);
  MotionRecord motion = {.predMode = mb.predInfo->records[index].predMode};
  MvPair predicted{};
  for (int list = 0; list < 2; ++list) {
    if (!UsesList(motion.predMode, list)) continue;
    motion.mv[list] = mv[list];
    motion.refIdx[list] = ref_idx[list];
    predicted[list] = PredictMvDirectional(neighbours, shape, index, list, ref_idx[list]);
  }
  StorePartitionMotion(mb, shape, index, motion);
  // Only the predictors are passed, so the vectors must already be stored.
  StoreMvd(mb, index, predicted);
}

}  // namespace jvt
