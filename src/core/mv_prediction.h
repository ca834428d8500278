// Prediction of a partition's motion vector from its neighbours (H.264 8.4.1.1 and 8.4.1.3), for
// the decoder and the encoder alike. Nothing here changes the macroblock's state.
#pragma once

#include <algorithm>

#include "core/mb_context.h"

namespace jvt {

// Stands for a neighbour that is not available. It reads like an intra one; only its address tells.
inline constexpr MotionRecord kUnavailableMotion{};

// The partitions left of, above and above right of a partition; where the last is not available,
// `c` is the one above left. Never null.
struct MvNeighbours {
  const MotionRecord* a;
  const MotionRecord* b;
  const MotionRecord* c;
};

// The motion of the block at (column, row) of a neighbouring macroblock, which may be null.
inline const MotionRecord* GetNeighbourPartitionMotion(const MbNeighbourInfo* neighbour, int column,
                                                       int row) {
  if (!neighbour) return &kUnavailableMotion;
  const MotionRecord* records = neighbour->motion;
  return records + LayoutOf(records->partitionShape).recordOfRaster[4 * row + column];
}

// The neighbours of the macroblock as a whole: of 16x16, skipped and direct partitions.
inline MvNeighbours GetMbMvNeighbours(const MbContext& context) {
  return {GetNeighbourPartitionMotion(context.nbA, 3, 0),
          GetNeighbourPartitionMotion(context.nbB, 0, 3),
          context.nbC ? GetNeighbourPartitionMotion(context.nbC, 0, 3)
                      : GetNeighbourPartitionMotion(context.nbD, 3, 3)};
}

// The partition above right of partition `record`, whose top row of blocks is `row` and which ends
// before block column `right`. Null where that is not available: right of the macroblock, not yet
// coded, or outside the slice.
inline const MotionRecord* GetNeighbourC(const MbContext& context, const PartitionLayout& layout,
                                         const MotionRecord* own_records, int record, int right,
                                         int row) {
  if (row > 0) {
    if (right == 4) return nullptr;
    const MotionRecord* c = own_records + layout.recordOfRaster[4 * (row - 1) + right];
    return c < own_records + record ? c : nullptr;
  }
  const MbNeighbourInfo* above_right = right < 4 ? context.nbB : context.nbC;
  return above_right ? GetNeighbourPartitionMotion(above_right, right % 4, 3) : nullptr;
}

// The partition above left of the block at (column, row), which stands in for C. Any partition of
// the macroblock there was coded before the one at (column, row).
inline const MotionRecord* GetNeighbourD(const MbContext& context, const PartitionLayout& layout,
                                         const MotionRecord* own_records, int column, int row) {
  if (row > 0) {
    return column > 0 ? own_records + layout.recordOfRaster[4 * (row - 1) + column - 1]
                      : GetNeighbourPartitionMotion(context.nbA, 3, row - 1);
  }
  return GetNeighbourPartitionMotion(column > 0 ? context.nbB : context.nbD, (column + 3) % 4, 3);
}

// The neighbours of partition `record` of a macroblock divided as `layout`. The entries of
// `own_records` before that one must be final; the others are not read.
inline MvNeighbours GetMvNeighbours(const MbContext& context, const PartitionLayout& layout,
                                    const MotionRecord* own_records, int record) {
  const PartitionRect rect = layout.rect[record];
  const int column = rect.x / 4, row = rect.y / 4, right = column + rect.width / 4;
  const MotionRecord* a = column > 0 ? own_records + layout.recordOfRaster[4 * row + column - 1]
                                     : GetNeighbourPartitionMotion(context.nbA, 3, row);
  const MotionRecord* b = row > 0 ? own_records + layout.recordOfRaster[4 * (row - 1) + column]
                                  : GetNeighbourPartitionMotion(context.nbB, column, 3);
  const MotionRecord* c = GetNeighbourC(context, layout, own_records, record, right, row);
  return {a, b, c ? c : GetNeighbourD(context, layout, own_records, column, row)};
}

constexpr int MedianOfThree(int a, int b, int c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The general rule (H.264 8.4.1.3.1) for a partition that uses entry `ref_idx` of `list`.
inline MotionVector PredictMvMedian(const MvNeighbours& neighbours, int list, int ref_idx) {
  const MotionRecord &a = *neighbours.a, &b = *neighbours.b, &c = *neighbours.c;
  if (&b == &kUnavailableMotion && &c == &kUnavailableMotion) return a.mv[list];
  // A neighbour that alone has the same reference takes the place of the median. Which of them do
  // is hard to foresee, so it is looked up and not branched on.
  static constexpr uint8_t kChoiceOfMatches[8] = {0, 1, 2, 0, 3, 0, 0, 0};
  const auto same = [&](const MotionRecord& record) { return record.refIdx[list] == ref_idx; };
  const MotionVector choices[] = {MakeMv(MedianOfThree(a.mv[list].x, b.mv[list].x, c.mv[list].x),
                                         MedianOfThree(a.mv[list].y, b.mv[list].y, c.mv[list].y)),
                                  a.mv[list], b.mv[list], c.mv[list]};
  return choices[kChoiceOfMatches[same(a) + 2 * same(b) + 4 * same(c)]];
}

// The predictor of partition `record` of any shape. The halves of a 16x8 or 8x16 macroblock each
// prefer one neighbour; everything else takes the median rule.
inline MotionVector PredictMvDirectional(const MvNeighbours& neighbours, PartitionShape shape,
                                         int record, int list, int ref_idx) {
  const MotionRecord* preferred = &kUnavailableMotion;
  if (shape == PartitionShape::k16x8) preferred = record == 0 ? neighbours.b : neighbours.a;
  if (shape == PartitionShape::k8x16) preferred = record == 0 ? neighbours.a : neighbours.c;
  if (preferred->refIdx[list] == ref_idx) return preferred->mv[list];
  return PredictMvMedian(neighbours, list, ref_idx);
}

// The vector of a P_Skip macroblock (H.264 8.4.1.1), from the neighbours of the whole macroblock.
inline MotionVector PredictPSkipMv(const MvNeighbours& neighbours) {
  const auto absent_or_still = [](const MotionRecord* neighbour) {
    return neighbour == &kUnavailableMotion ||
           (neighbour->refIdx[0] == 0 && neighbour->mv[0] == MotionVector{});
  };
  if (absent_or_still(neighbours.a) || absent_or_still(neighbours.b)) return {};
  return PredictMvMedian(neighbours, 0, 0);
}

}  // namespace jvt
