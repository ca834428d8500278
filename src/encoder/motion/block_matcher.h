// Matches one macroblock against one reference picture.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "encoder/encoder_mb_context.h"
#include "encoder/motion/mv_limits.h"
#include "encoder/motion/sad_group.h"
#include "mc/luma_window.h"

namespace jvt {

class BlockMatcher {
 public:
  // Turns to a macroblock, whose context must outlive the calls that follow.
  void Aim(const EncoderMbContext& mb, const Frame& reference, const MvLimits& limits);

  // Gives `group` the vectors at the first eight `offsets` from `centre`, not yet measured. No
  // offset exceeds `reach`. The centre, which the limits must allow, stands in for each vector they
  // forbid.
  void PlacePattern(MotionVector centre, std::span<const MotionVector> offsets, int reach,
                    SadGroup& group) const;
  // Likewise its neighbours at a step of 1, 2 or 4 quarter samples.
  void PlaceNeighbours(MotionVector centre, int step, SadGroup& group) const;

  // Measures a group of whole-sample vectors.
  void MeasureWhole(SadDetail detail, SadGroup& group);

  // Measures a group that holds some or all of those neighbours.
  void MeasureNeighbours(MotionVector centre, int step, SadDetail detail, SadGroup& group);

  // The prediction of one partition; valid until the next call of any kind.
  LumaView Predict(MotionVector mv, PartitionRect rect);

 private:
  void ReplaceForbidden(MotionVector centre, SadGroup& group) const;
  void Measure(const LumaView* predictions, SadDetail detail, SadGroup& group) const;

  const EncoderMbContext* mb_ = nullptr;
  const Frame* reference_ = nullptr;
  MvLimits limits_;
  int x_ = 0;  // Of the macroblock, in quarter samples.
  int y_ = 0;
  HalfSampleWindow window_;
  std::array<EdgeBlock, kGroupSize> rooms_;
};

// The SAD of a partition against the average of two predictions of it.
uint32_t BiPartitionSad(const EncoderMbContext& mb, PartitionRect rect, const LumaView& first,
                        const LumaView& second);

// The SAD of a partition with this final motion, from whichever references that names.
uint32_t PartitionSad(const EncoderMbContext& mb, PartitionRect rect, const MotionRecord& motion);

}  // namespace jvt
