// One way to code the current macroblock, and the measuring of it.
#pragma once

#include <cstdint>

#include "core/entropy/mb_syntax.h"
#include "core/qp.h"
#include "encoder/encoder_mb_context.h"
#include "encoder/rd_cost.h"
#include "encoder/slice_coder.h"
#include "mc/prediction_records.h"

namespace jvt {

// What residual coding makes of a prediction. Trials work in these; only the winner's samples ever
// reach the picture.
struct MbCodingRecord {
  alignas(16) uint8_t reconLuma[kMbLumaSamples];  // The prediction, until the residual is added.
  alignas(16) uint8_t reconChroma[kMbChromaSamples];
  MbCoeffLevels levels;
  uint8_t lumaPattern;
  uint8_t chromaPattern;
  uint32_t distortion;
  // The QP of the levels: the macroblock's, or with CAVLC the least above it at which every level
  // can be written, since the levels of the DC transforms outgrow the escape code below QP 10
  // (luma) or QPc 4 (chroma).
  uint8_t qp;

  MbPlanes Planes() { return {reconLuma, kMbSize, reconChroma, kMbSize}; }
};

struct ModeCandidate {
  MbTypeInfo typeInfo;
  MbNeighbourInfo neighbourInfo;
  MbPredInfo predInfo;
  MbMotionRecords motion;
  // Partitions that come to the same motion share the record of the first of them.
  MbCodingRecord* coding = nullptr;
  MbCodingRecord ownCoding;
};

// Give a candidate its type for good. It must not move afterwards.
void InitIntraCandidate(uint8_t mb_type_in_class, ModeCandidate& candidate);
void InitInterCandidate(MbClass mb_class, uint8_t mb_type_in_class, bool direct_8x8_inference_flag,
                        ModeCandidate& candidate);

// Aims the context at the candidate's records; nothing is copied.
inline void CommitCandidate(ModeCandidate& candidate, MbContext& mb) {
  SetMbContextRecords(candidate.typeInfo, candidate.predInfo, candidate.neighbourInfo,
                      candidate.coding->levels, candidate.motion.data(), mb);
}

// A candidate that has been measured, or none at the empty cost.
struct Contender {
  ModeCandidate* candidate = nullptr;
  RdCost cost;
};

// The QP wraps round (H.264 7.4.5), so a difference within the element's range reaches any.
constexpr int8_t MbQpDelta(int qp, int previous_qp) {
  const int delta = qp - previous_qp;
  return static_cast<int8_t>((delta - kMinMbQpDelta + kQpCount) % kQpCount + kMinMbQpDelta);
}

// What all trials of one macroblock share.
struct MbTrial {
  EncoderMbContext& mb;
  SliceCoder& coder;
  uint8_t qp;          // The least at which candidates are coded.
  uint8_t previousQp;  // Of the slice's previous macroblock: what mb_qp_delta counts from.

  // The same trial, with candidates coded at `least_qp` or above.
  MbTrial From(int least_qp) const {
    return {mb, coder, static_cast<uint8_t>(least_qp), previousQp};
  }

  // Commits a candidate whose coding record is complete, and settles its QP and patterns.
  void Adopt(ModeCandidate& candidate) const {
    MbTypeInfo& type = candidate.typeInfo;
    type.QPY = candidate.coding->qp;
    type.mb_qp_delta = MbQpDelta(candidate.coding->qp, previousQp);
    type.CodedBlockPatternLuma = candidate.coding->lumaPattern;
    type.CodedBlockPatternChroma = candidate.coding->chromaPattern;
    CommitCandidate(candidate, mb);
  }

  // The cost of such a candidate. If its distortion alone does not beat `to_beat`, its bits are not
  // counted and the cost is the empty one.
  RdCost Measure(ModeCandidate& candidate, const RdCost& to_beat = {}) const {
    const uint32_t distortion = candidate.coding->distortion;
    if (distortion >= to_beat.cost) return {};
    Adopt(candidate);
    const bool skipped = IsSkip(candidate.typeInfo.mbClass);
    return ComputeRdCost(mb.lambda, skipped ? coder.CountSkipBits(mb) : coder.CountMbBits(mb),
                         distortion);
  }
};

}  // namespace jvt
