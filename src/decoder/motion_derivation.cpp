/*
 * Turns parsed vector differences into final motion, in place in the context's predInfo.
 * DeriveMbMotion picks one of three ways: a direct macroblock gets all its records derived anew,
 * one with a single record is predicted as a whole, and the rest go partition by partition.
 * Outside direct prediction, FinishRecord adds the predictors and then sets the picture ids.
 */
#include "decoder/motion_derivation.h"

#include <optional>

#include "core/direct_prediction.h"
#include "core/mv_prediction.h"

namespace jvt {
namespace {

// `predict(list, ref_idx)` gives the predictor for each list that the record uses.
template <typename Predict>
void FinishRecord(const MbContext& context, MotionRecord& record, Predict predict) {
  for (int list = 0; list < 2; ++list) {
    const int ref_idx = record.refIdx[list];
    // The vector holds the difference until here, so a second pass over the same record would add
    // the predictor twice.
    if (ref_idx != kNoRef) record.mv[list] = record.mv[list] + predict(list, ref_idx);
  }
  SetPictureIds(context, record);
}

void DeriveWholeMb(const MbContext& context, MotionRecord& record) {
  const MvNeighbours neighbours = GetMbMvNeighbours(context);
  const bool skipped = context.typeInfo->mbClass == MbClass::kPSkip;
  FinishRecord(context, record, [&](int list, int ref_idx) {
    return skipped ? PredictPSkipMv(neighbours) : PredictMvMedian(neighbours, list, ref_idx);
  });
}

// In order, since a partition is predicted from those before it.
void DerivePartitions(const MbContext& context, MbPredInfo& pred) {
  const PartitionShape shape = pred.records[0].partitionShape;
  const PartitionLayout& layout = LayoutOf(shape);
  // Built at the first direct partition and shared by later ones.
  std::optional<DirectPrediction> direct;
  for (int index = 0; index < pred.recordCount; ++index) {
    MotionRecord& record = pred.records[index];
    if (record.predMode == PredMode::kDirect) {
      if (!direct) direct.emplace(context);
      record = direct->DeriveDirectBlockMotion(layout.firstBlock[index]);
      // The assignment has just replaced the whole record, its shape included.
      record.partitionShape = shape;
      continue;
    }
    const MvNeighbours neighbours = GetMvNeighbours(context, layout, pred.records.data(), index);
    FinishRecord(context, record, [&](int list, int ref_idx) {
      return PredictMvDirectional(neighbours, shape, index, list, ref_idx);
    });
  }
}

}  // namespace

void DeriveMbMotion(const MbContext& context) {
  MbPredInfo& pred = *context.predInfo;
  if (pred.predKind == PredMode::kDirect) {
    pred.recordCount =
        static_cast<uint8_t>(DirectPrediction(context).DeriveMb(pred.records.data()));
  } else if (pred.recordCount == 1) {
    DeriveWholeMb(context, pred.records[0]);
  } else {
    DerivePartitions(context, pred);
  }
}

}  // namespace jvt
