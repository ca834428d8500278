// The motion of the committed candidate: its predictors, its skipped and direct parts, and the two
// sets of records that hold it. `mb.motion` gets the vectors, as prediction and later macroblocks
// see them; `mb.predInfo` gets the differences and reference indices that are written.
//
// All derivation is the decoder's own (core/mv_prediction.h, core/direct_prediction.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/mv_prediction.h"
#include "encoder/encoder_mb_context.h"

namespace jvt {

using MvPair = std::array<MotionVector, 2>;  // By list.

// The motion cost of each prediction record of a candidate.
using PartitionCosts = std::array<uint32_t, kLumaBlocks>;

inline int ListCount(const MbContext& mb) { return mb.sliceType == SliceType::kB ? 2 : 1; }

// The entries of a list that exist and can be named.
inline int ActiveRefCount(const MbContext& mb, int list) {
  return std::min(mb.numRefActive[list], mb.num_ref_idx_active_minus1[list] + 1);
}

// The final motion of a P_Skip, B_Skip or B_Direct_16x16 candidate, whichever the slice type makes
// it. Sets predInfo's record count to that of `mb.motion`: direct blocks that move alike are
// merged.
void DeriveSkipDirectCandidates(EncoderMbContext& mb);

// The predictor of record `index` for entry `ref_idx` of `list`. The records of `mb.motion` before
// that one must be final.
inline MotionVector PredictPartitionMv(const MbContext& mb, PartitionShape shape, int index,
                                       int list, int ref_idx) {
  return PredictMvDirectional(GetMvNeighbours(mb, LayoutOf(shape), mb.motion, index), shape, index,
                              list, ref_idx);
}

// Predictors for reference index 0, before any vector of the macroblock is known. The second half
// of a macroblock is predicted as if the first had taken its predictor.
MotionVector PredictMv16x16(const MbContext& mb, int list);
std::array<MotionVector, 2> PredictMv16x8(const MbContext& mb, int list);
std::array<MotionVector, 2> PredictMv8x16(const MbContext& mb, int list);
MotionVector PredictMv8x8(const MbContext& mb, int list);  // Of the first quadrant.

// Makes `motion` record `index` of a macroblock of this shape.
inline void StorePartitionMotion(MbContext& mb, PartitionShape shape, int index,
                                 MotionRecord motion) {
  motion.partitionShape = shape;
  SetPictureIds(mb, motion);
  mb.motion[index] = motion;
}

// Sets what is written of record `index` from its final motion. Not for direct records.
inline void StoreMvd(MbContext& mb, int index, const MvPair& predicted) {
  const MotionRecord& motion = mb.motion[index];
  MotionRecord& coded = mb.predInfo->records[index];
  coded.refIdx = motion.refIdx;
  for (int list = 0; list < 2; ++list) {
    coded.mv[list] =
        motion.refIdx[list] == kNoRef ? MotionVector{} : motion.mv[list] - predicted[list];
  }
}

// Both of the above for the next record of a candidate whose predInfo is laid out. The record takes
// from `mv` and `ref_idx` the lists that its prediction mode uses.
void StoreCodedPartition(MbContext& mb, int index, const MvPair& mv,
                         std::array<uint8_t, 2> ref_idx);

}  // namespace jvt
