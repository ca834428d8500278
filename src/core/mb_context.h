// The working context that the decoder's and the encoder's macroblock loops hand to every
// per-macroblock routine. There is one for each slice context, used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>

#include "core/coeff_levels.h"
#include "core/frame.h"
#include "core/mb_neighbour_info.h"
#include "core/mb_types.h"
#include "core/pred_weights.h"
#include "core/slice_type.h"

namespace jvt {

struct PicParamSet;
struct SliceHeader;

struct MbContext {
  // For each macroblock.
  int mbX = 0;
  int mbY = 0;
  int mbAddr = 0;
  // Left, above, above right, above left: null outside the picture or the slice.
  const MbNeighbourInfo* nbA = nullptr;
  const MbNeighbourInfo* nbB = nullptr;
  const MbNeighbourInfo* nbC = nullptr;
  const MbNeighbourInfo* nbD = nullptr;
  const MbNeighbourInfo* nbPrev = nullptr;  // The slice's previous macroblock, even a row higher.

  // The macroblock's own records. The encoder aims these at each candidate that it tries.
  MbTypeInfo* typeInfo = nullptr;
  MbPredInfo* predInfo = nullptr;
  MbNeighbourInfo* nbCur = nullptr;
  MbCoeffLevels* coeffLevels = nullptr;
  // Its final motion, complete with shape and modes: what prediction uses and the picture keeps.
  // predInfo holds the vector differences instead. The decoder turns those into vectors in place,
  // and so aims this at predInfo's records.
  MotionRecord* motion = nullptr;

  // For each slice.
  Frame* frame = nullptr;
  int PicWidthInMbs = 0;
  SliceType sliceType = SliceType::kI;
  bool entropy_coding_mode_flag = false;
  bool constrained_intra_pred_flag = false;
  bool direct_8x8_inference_flag = false;
  bool direct_spatial_mv_pred_flag = false;
  int chroma_qp_index_offset = 0;
  std::array<int, 2> num_ref_idx_active_minus1{};  // The slice header's: what the syntax allows.
  std::array<RefList, 2> refList{};
  std::array<int, 2> numRefActive{};  // The entries of each list that were really built.
  std::array<std::array<uint8_t, kRefListSize>, 2> refIdMap{};  // Pool ids; 0 at kNoRef.
  const PredWeights* weights = &kNoWeighting;
  const MotionRecord** mbRecordGrid = nullptr;  // The loop filter's.

  const PictureBuffer& Picture() const { return frame->picture; }
  uint8_t* MbLuma() const { return frame->picture.MbLuma(mbX, mbY); }
  uint8_t* MbChroma() const { return frame->picture.MbChroma(mbX, mbY); }
};

inline void SetMbContextRecords(MbTypeInfo& type, MbPredInfo& pred, MbNeighbourInfo& neighbour,
                                MbCoeffLevels& levels, MotionRecord* motion, MbContext& context) {
  context.typeInfo = &type;
  context.predInfo = &pred;
  context.nbCur = &neighbour;
  context.coeffLevels = &levels;
  context.motion = motion;
}

inline void SetMbContextFrame(Frame& frame, MbContext& context) {
  context.frame = &frame;
  context.PicWidthInMbs = frame.picture.WidthInMbs();
}

inline void SetMbAddress(int mb_addr, MbContext& context) {
  context.mbAddr = mb_addr;
  context.mbX = mb_addr % context.PicWidthInMbs;
  context.mbY = mb_addr / context.PicWidthInMbs;
}

// There is one slice group, so macroblocks follow in raster order.
inline void NextMbAddress(MbContext& context) {
  ++context.mbAddr;
  if (++context.mbX == context.PicWidthInMbs) {
    context.mbX = 0;
    ++context.mbY;
  }
}

// Takes the slice type, the reference counts and the flags of the PPS and the slice header.
void CopySlicePredParams(const PicParamSet& pps, const SliceHeader& header, MbContext& context);

// Fills refIdMap from refList.
inline void BuildRefIdMaps(MbContext& context) {
  for (int list = 0; list < 2; ++list) {
    for (int index = 0; index < kMaxRefs; ++index) {
      const Frame* reference = context.refList[list][index];
      context.refIdMap[list][index] = reference ? reference->poolId : 0;
    }
  }
}

// Names the pictures that the reference indices of `record` stand for in this slice.
inline void SetPictureIds(const MbContext& context, MotionRecord& record) {
  record.picId = {context.refIdMap[0][record.refIdx[0]], context.refIdMap[1][record.refIdx[1]]};
}

// The type and records of a skipped macroblock before its motion is derived.
inline void SetSkipMbPrediction(MbContext& context) {
  MbTypeInfo& type = *context.typeInfo;
  type.mbTypeInClass = 0;
  if (context.sliceType == SliceType::kB) {
    type.mbClass = MbClass::kBSkip;
    SetDirectMbMotion(context.direct_8x8_inference_flag, *context.predInfo);
  } else {
    type.mbClass = MbClass::kPSkip;
    SetPSkipMotion(*context.predInfo);
  }
  context.nbCur->cabac.mb_skip_flag = true;
}

struct IntraAvailability {
  bool left;
  bool top;
  bool topLeft;
  bool topRight;
};

inline IntraAvailability GetIntraNeighbourAvailability(const MbContext& context) {
  const bool constrained = context.constrained_intra_pred_flag;
  return {AvailableForIntra(context.nbA, constrained), AvailableForIntra(context.nbB, constrained),
          AvailableForIntra(context.nbD, constrained), AvailableForIntra(context.nbC, constrained)};
}

}  // namespace jvt
