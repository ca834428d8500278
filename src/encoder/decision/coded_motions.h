// The motions that have been coded for the current macroblock. Different types often come to the
// same motion, and so to the same prediction, levels and distortion; only their bits differ.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "encoder/decision/inter_candidates.h"

namespace jvt {

class CodedMotions {
 public:
  void Clear() { count_ = 0; }

  // Aims the candidate at the record of an earlier one with its motion, and returns true; or else
  // at its own record, which the caller then has to fill.
  bool Share(ModeCandidate& candidate) {
    candidate.coding = &candidate.ownCoding;
    const PartitionShape shape = candidate.motion[0].partitionShape;
    if (shape != PartitionShape::kAll8x8 && shape < PartitionShape::k16x16) return false;

    Entry& own = entries_[count_];
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      const MotionRecord& record = RecordOfBlock(candidate.motion.data(), 4 * quadrant);
      own.vectors[quadrant] = std::bit_cast<uint64_t>(record.mv);
      own.refIdx[quadrant] = std::bit_cast<uint16_t>(record.refIdx);
    }
    for (int i = 0; i < count_; ++i) {
      if (entries_[i].refIdx != own.refIdx || entries_[i].vectors != own.vectors) continue;
      candidate.coding = entries_[i].coding;
      return true;
    }
    own.coding = candidate.coding;
    ++count_;
    return false;
  }

 private:
  // By quadrant, both lists together. Motion that splits a quadrant is not kept.
  struct Entry {
    std::array<uint64_t, 4> vectors;
    std::array<uint16_t, 4> refIdx;
    MbCodingRecord* coding;
  };

  int count_ = 0;
  std::array<Entry, kMaxPartitionCandidates + 2> entries_{};  // With direct and the follow-up.
};

}  // namespace jvt
