/*
 * Computes SADs for groups of candidate vectors around one macroblock. Aim comes first and fixes
 * the macroblock, the reference and the limits; a Place call then fills a group with vectors, and
 * a Measure call fetches a prediction for each and lets a kernel put the sums into the group.
 * Whole-sample vectors use the picture directly, finer ones a half-sample window that is kept from
 * call to call while it covers the area. The two functions at the end work without this state.
 */
#include "encoder/motion/block_matcher.h"

#include <algorithm>

#include "encoder/motion/sad_kernels.h"
#include "encoder/motion/search_pattern.h"
#include "mc/inter_prediction.h"
#include "platform/processor.h"

namespace jvt {
namespace {

// `room` has kMbLumaSamples.
LumaView PredictInto(const MbContext& mb, const Frame& reference, MotionVector mv,
                     PartitionRect rect, uint8_t* room) {
  PredictLumaBlock(reference, mv, mb.mbX, mb.mbY, rect.x, rect.y, rect.width, rect.height, room);
  return {room, room, kMbSize};
}

}  // namespace

void BlockMatcher::Aim(const EncoderMbContext& mb, const Frame& reference, const MvLimits& limits) {
  mb_ = &mb;
  reference_ = &reference;
  limits_ = limits;
  x_ = 4 * kMbSize * mb.mbX;
  y_ = 4 * kMbSize * mb.mbY;
  // The window may hold samples of another reference, and Covers is asked about positions only.
  window_.Forget();
}

void BlockMatcher::ReplaceForbidden(MotionVector centre, SadGroup& group) const {
  for (MotionVector& mv : group.mv) {
    if (!limits_.Allows(mv)) mv = centre;
  }
}

void BlockMatcher::PlacePattern(MotionVector centre, std::span<const MotionVector> offsets,
                                int reach, SadGroup& group) const {
  // Sums left from an earlier use of the group do not belong to the new vectors.
  group.detail = SadDetail::kNone;
  if (offsets.size() >= kGroupSize) {
    group.count = kGroupSize;
    std::array<MotionVector, kGroupSize> points;
    std::copy_n(offsets.begin(), kGroupSize, points.begin());
    for (MotionVector& point : points) point = point + centre;
    group.mv = points;
  } else {
    group.count = static_cast<int>(offsets.size());
    // Spare lanes repeat the first vector, since MeasureNeighbours predicts all eight lanes
    // whatever the count. `offsets` must therefore not be empty.
    group.mv.fill(centre + offsets[0]);
    for (int lane = 1; lane < group.count; ++lane) group.mv[lane] = centre + offsets[lane];
  }
  // One test of the whole area around the centre spares the test of each vector in the usual case.
  if (!limits_.AllowsAllAround(centre, reach)) ReplaceForbidden(centre, group);
}

void BlockMatcher::PlaceNeighbours(MotionVector centre, int step, SadGroup& group) const {
  static constexpr std::array kRings = {NeighboursOf({}, 1), NeighboursOf({}, 2),
                                        NeighboursOf({}, 4)};
  // Halving maps the steps 1, 2 and 4 to the indices 0, 1 and 2.
  PlacePattern(centre, kRings[step / 2], step, group);
}

void BlockMatcher::MeasureWhole(SadDetail detail, SadGroup& group) {
  const PictureBuffer& picture = reference_->picture;
  LumaView predictions[kGroupSize];
  for (int lane = 0; lane < group.count; ++lane) {
    const MotionVector mv = group.mv[lane];
    // The shift turns quarter samples into whole ones. Each lane has its own room because Measure
    // reads all the predictions together.
    predictions[lane] = WholeSampleBlock(picture, (x_ + mv.x) >> 2, (y_ + mv.y) >> 2, rooms_[lane]);
  }
  Measure(predictions, detail, group);
}

void BlockMatcher::MeasureNeighbours(MotionVector centre, int step, SadDetail detail,
                                     SadGroup& group) {
  // The OR has its low two bits clear only if all three values are multiples of 4. Centre (8, -4)
  // with step 4 stays on whole samples; with step 2 it needs the window.
  if (((centre.x | centre.y | step) & 3) == 0) return MeasureWhole(detail, group);
  if (!window_.Covers(x_ + centre.x, y_ + centre.y, step)) {
    window_.Load(reference_->picture, x_ + centre.x, y_ + centre.y);
  }
  LumaView predictions[kGroupSize];
  for (int lane = 0; lane < kGroupSize; ++lane) {
    predictions[lane] = window_.Block(x_ + group.mv[lane].x, y_ + group.mv[lane].y);
  }
  Measure(predictions, detail, group);
}

void BlockMatcher::Measure(const LumaView* predictions, SadDetail detail, SadGroup& group) const {
  if (detail == SadDetail::kAllPartitions) {
    (UseSse2() ? Sad4x4x16SSE2 : Sad4x4x16)(mb_->sourceBlockLuma, predictions, group);
  } else {
    (UseSse2() ? Sad8x8QuadsSSE2 : Sad8x8Quads)(mb_->sourceBlockLuma, predictions, group);
  }
}

LumaView BlockMatcher::Predict(MotionVector mv, PartitionRect rect) {
  // Outside the window the block is interpolated into the first room, which a later MeasureWhole
  // may overwrite.
  if (!window_.Covers(x_ + mv.x, y_ + mv.y, 0)) {
    return PredictInto(*mb_, *reference_, mv, rect, rooms_[0].samples);
  }
  // The partition's offset is in whole samples, hence the factor of 4.
  return window_.Block(x_ + 4 * rect.x + mv.x, y_ + 4 * rect.y + mv.y);
}

uint32_t BiPartitionSad(const EncoderMbContext& mb, PartitionRect rect, const LumaView& first,
                        const LumaView& second) {
  return (UseSse2() ? SadBiBlockSSE2 : SadBiBlock)(mb.sourceBlockLuma + rect.y * kMbSize + rect.x,
                                                   first, second, rect.width, rect.height);
}

uint32_t PartitionSad(const EncoderMbContext& mb, PartitionRect rect, const MotionRecord& motion) {
  alignas(16) uint8_t rooms[2][kMbLumaSamples];
  const auto predict = [&](int list) {
    return PredictInto(mb, *mb.refList[list][motion.refIdx[list]], motion.mv[list], rect,
                       rooms[list]);
  };
  // The comparison gives list 1 for list-1 motion and list 0 otherwise, including the bi-predicted
  // case.
  const LumaView first = predict(motion.predMode == PredMode::kList1);
  // With a single list the same block goes in twice; its average with itself is the block, so the
  // result is the plain SAD.
  return BiPartitionSad(mb, rect, first, motion.predMode == PredMode::kBi ? predict(1) : first);
}

}  // namespace jvt
