// The row buffer through which the macroblocks of a slice see their neighbours.
#pragma once

#include <vector>

#include "core/mb_context.h"
#include "platform/processor.h"

namespace jvt {

// Entry x holds the macroblock last coded in column x: of the current row left of the current
// macroblock, of the row above from there on. One more entry holds the macroblock above left.
// An entry is handed out only after the slice has written it, so a new slice clears nothing.
class MbNeighbourRow {
 public:
  explicit MbNeighbourRow(int width_in_mbs) : entries_(width_in_mbs + 1) {}

  // Before a macroblock: aims the context at its neighbours and initialises its own record.
  void SetUpMbNeighbours(int first_mb_in_slice, MbContext& context) const;

  // After it: files its record here and its motion in the picture. `slot` is the index of the
  // slice context.
  void FinishMb(const MbContext& context, int slot) {
    UseSse2() ? StoreMbNeighbourInfoSSE2(context, slot) : StoreMbNeighbourInfo(context, slot);
  }

 private:
  void StoreMbNeighbourInfo(const MbContext& context, int slot);
  void StoreMbNeighbourInfoSSE2(const MbContext& context, int slot);
  // What the two share. `copy(to, from)` assigns one part of a record; `point_grid` is as
  // MotionRecordPool::StoreMbMotionRecords takes it.
  template <typename Copy, typename PointGrid>
  void StoreWith(const MbContext& context, int slot, Copy copy, PointGrid point_grid);

  std::vector<MbNeighbourInfo> entries_;
};

inline void MbNeighbourRow::SetUpMbNeighbours(int first_mb_in_slice, MbContext& context) const {
  const int x = context.mbX, width = context.PicWidthInMbs;
  const int coded = context.mbAddr - first_mb_in_slice;  // Macroblocks of the slice so far.
  const MbNeighbourInfo* row = entries_.data();
  context.nbPrev = coded > 0 ? &row[x > 0 ? x - 1 : width - 1] : nullptr;
  context.nbA = x > 0 ? context.nbPrev : nullptr;
  context.nbB = coded >= width ? &row[x] : nullptr;
  context.nbC = x + 1 < width && coded >= width - 1 ? &row[x + 1] : nullptr;
  context.nbD = x > 0 && coded > width ? &row[width] : nullptr;
  InitMbNeighbourInfo(context.entropy_coding_mode_flag, *context.nbCur);
}

template <typename Copy, typename PointGrid>
void MbNeighbourRow::StoreWith(const MbContext& context, int slot, Copy copy,
                               PointGrid point_grid) {
  MbNeighbourInfo& entry = entries_[context.mbX];
  // CABAC never looks above left.
  MbNeighbourCommon &common = entry, &above_left = entries_.back();
  copy(above_left, common);
  copy(common, *context.nbCur);
  if (context.entropy_coding_mode_flag) copy(entry.cabac, context.nbCur->cabac);

  MotionRecordPool& pool = context.frame->motionRecords;
  if (const int count = context.predInfo->recordCount; count > 0) {
    entry.motion = pool.StoreMbMotionRecords(context.mbX, context.mbY, slot, context.motion, count,
                                             context.mbRecordGrid, point_grid);
  } else {
    pool.MarkIntraMb(context.mbAddr);
    entry.motion = pool.DefaultRecord();
  }
}

}  // namespace jvt
